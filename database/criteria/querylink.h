// The query library as criteria texts reach it: the current query's
// criteria and join criteria, whether a value is written in quotes, and
// the notices passed through. Grids cross the library as 32-bit handles
// (critlib.h). What the library does not offer — field display texts and
// its expression form — is kept as the text itself.
#pragma once

#include <cstddef>

#include "core/errcode.h"

struct CritGrid;
// Its record criteria and its join criteria; null when it has none or the
// library cannot be had.
CritGrid* QueryLibCriteria();
CritGrid* QueryLibJoinCriteria();
// A field operand's display text.
ErrCode QueryLibFieldText(const char* field, char* out, size_t size);
// A formula-like text in the query library's expression form, and back.
ErrCode QueryLibTextToExpression(const char* text, char* out, size_t size);
ErrCode QueryLibExpressionToText(const char* expression, char* out, size_t size);
// Whether an expression is one the query can use.
ErrCode QueryLibCheckExpression(const char* expression);
// Whether a value is a text that is written in quotes.
bool QueryLibNeedsQuotes(const char* value);
// A notice passed to the query library by its ordinal.
void QueryLibNotify(int ordinal);
