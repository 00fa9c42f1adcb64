// Criteria texts: a query's criteria as the program shows, edits and
// records them. A criteria object of the criteria library holds the
// conditions node by node; here its operands become display texts and
// back, formula-like values typed by the user become the query library's
// expressions, and the whole criteria becomes one text for the recorder, a
// quoted value holding a double quote written with that quote doubled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"
#include "platform/outside/QZWDCRIT/criteria_api.h"
#include "platform/types.h"

// Which criteria CriteriaText writes.
constexpr int kCriteriaTextJoin = 1;    // the current query's join criteria
constexpr int kCriteriaTextQuery = 2;   // the current query's record criteria
constexpr int kCriteriaTextGiven = 3;   // the criteria handed in

// Writing flag: a condition "<>" is written "!=".
constexpr int kCriteriaTextBang = 2;

// Operand buffers: a text operand, an expression operand, a field text.
constexpr size_t kCriteriaTextOperand = 513;
constexpr size_t kCriteriaExpressionOperand = 1101;
constexpr size_t kCriteriaFieldText = 688;
// The recorder's criteria text.
constexpr size_t kCriteriaRecordedText = 512;

// Fills the object's nodes from the criteria, every operand as display
// text. 11300 when memory is short.
ErrCode CriteriaLoadTexts(CritObject* object, CritGrid* criteria);
// Every node whose value is a formula-like text gets the query library's
// expression for it; when one fails, all values go back to texts and the
// failing node is deleted, and its error is answered.
ErrCode CriteriaFormulaValues(CritObject* object);
// The node's value, when an expression, as text (at most 511 characters).
ErrCode CriteriaValueToText(CritNode* node);
// CriteriaValueToText on every node.
ErrCode CriteriaAllToText(CritObject* object, int mode);
// Empties the operand texts of one node (or of all nodes when null); with
// flag 1 the library's own reset of the node follows.
ErrCode CriteriaResetTexts(CritObject* object, CritNode* node, int flag);
// Each expression value of the criteria checked by the query library.
ErrCode CriteriaCheckValues(CritObject* object, CritGrid* criteria);
// Checks the criteria's values and frees it.
ErrCode CriteriaRelease(CritGrid* criteria);
// The criteria as one text of at most size - 1 bytes; `given` for kind 3.
// A text that needs quotes is written in double quotes with each inner
// quote doubled; a value that would not fit is an error, never cut. An
// empty criteria gives an empty text.
ErrCode CriteriaText(char* out, size_t size, int kind, int flag, CritGrid* given = nullptr);
// The criteria object of a dialog's grid, drawn in HELV 8 points, normal
// and bold.
ErrCode CriteriaGridCreate(HWND window, const RECT& rect, CritObject** out);
// 1 when the text is formula-like (begins with # ( + - = @), else 0.
int CriteriaFormulaStart(const char* text);
// Pass-through notifications to the query library: range names changed
// (106), and its other notice (107).
void CriteriaNamesChanged();
void CriteriaNotice();
