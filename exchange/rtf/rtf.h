// Rich-text export of a cell range: the whole document that another
// program's word processor or spreadsheet reads as a formatted table. One
// table row per worksheet row, one cell per column, with each cell's shown
// text, its font, style, colour and alignment, and the column widths.
#pragma once

#include <string>

#include "base/addr.h"
#include "core/errcode.h"

// Writes the RTF document of the range (the current sheet's cells) to out,
// replacing what out held. 9218 when memory runs out.
ErrCode RtfRangeWrite(const RangeRecord& range, std::string* out);
