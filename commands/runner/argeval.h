// Evaluating macro text: an argument, a condition or a subroutine argument
// is compiled as a formula and run, its value left on the value stack.
#pragma once

#include <string>

#include "base/addr.h"
#include "core/errcode.h"

// Leaves the value of text on the value stack: a plain number directly, any
// other text compiled at base and evaluated. 0, or nonzero (nothing pushed)
// when the text does not compile.
ErrCode MacroEvaluate(const char* text, CellAddr base);
// Whether text compiles as an expression at base.
bool MacroTextIsExpression(const char* text, CellAddr base);
// Takes the top string of the value stack into out (the entry is dropped).
void MacroPopString(std::string* out);
