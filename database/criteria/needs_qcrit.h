// Entries of other parts of the query engine that criteria building calls,
// until their owners' headers land.
#pragma once

#include "database/criteria/tree.h"

// Whether the table's driver can evaluate the whole tree itself.
bool DbCanPushCriteria(TableObject* table, const CriteriaNode* tree);

// The query library's current query, as criteria texts need it.
struct CritGrid;
// Its record criteria and its join criteria; null when it has none.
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
