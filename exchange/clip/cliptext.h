// Cells as clipboard text and back: a range is written sheet by sheet and
// row by row, its cells separated by tabs, its rows ended by CR LF and its
// sheets by a form feed and CR LF, each cell as the cell shows it (labels
// without their prefix, formulas as their values), converted to the
// Windows character set. Text read back is split the same way (a lone LF
// or CR also ends a row) and each field is entered as if typed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"

// A whole-column or whole-row range of one sheet shrinks to the sheet's
// used area (never before its start).
RangeRecord ClipCopyRangeTrim(const RangeRecord& ordered);
// The text of an ordered range. 9218 when it would not fit in memory.
ErrCode ClipRangeText(const RangeRecord& ordered, std::string* out);
// The fields of a clipboard text: sheets of rows of fields, each field
// converted to the program's character set and cut to what a cell holds.
using ClipTextGrid = std::vector<std::vector<std::vector<std::string>>>;
constexpr size_t kClipFieldMax = 512;
void ClipTextSplit(const std::string& text, ClipTextGrid* sheets);
// The largest rows and columns over the sheets of a clipboard text, and the
// sheets (at least 1 each).
void ClipTextExtent(const std::string& text, int* rows, int* columns, int* sheets);
// What the cells of a range hold now, reduced to one number: contents and
// attribute words, but not the computed values of formulas.
uint64_t ClipRangeFingerprint(const RangeRecord& ordered);

// [Clipboard] StripLeadingBlanks: leading blanks of each pasted field are
// dropped before it is read (read once, at the first paste).
bool ClipStripLeadingBlanks();
void ClipStripLeadingBlanksReset();

// The file of the transfer through a file (set by the command that asks
// for it; "" when none).
void ClipTransferFileSet(const char* dosPath);
std::string ClipTransferFileName();
// Writes the range's text into the file, or enters the file's text at the
// target. 9304 when the file cannot be written or read.
ErrCode ClipRangeToFile(const RangeRecord& ordered, const std::string& dosPath);
ErrCode ClipFileToRange(const std::string& dosPath, const RangeRecord& target, uint16_t parts, bool selectionGiven);
