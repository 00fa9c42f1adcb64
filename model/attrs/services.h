// Attribute services of the display, the format dialogs, sorting and the
// control panel: property queries over a selection, border widths, style
// pointers of a row, row comparisons, named styles, format descriptions,
// clearing sheets and the label alignment commands.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "model/attrs/attrs.h"

// Properties compared by RangePropertyMixed.
enum class AttrProperty {
    Alignment,      // style byte 5 bits 2-4
    Byte5Low,       // byte 5 bits 0-1
    Byte4Field,     // byte 4 bits 2-7
    ColourA,        // byte 2 with flag bit 1 of byte 4
    ColourB,        // byte 3 with flag bit 0 of byte 4
    FontFace,       // face name of the style's font description
    FontSize,       // word 0 of the font description
    FontWord2,      // word 2 (bytes 4-5)
    FontByte8,      // byte 8
    FontFlags,      // bit 0 of byte 9 and byte 16
    Bold,           // built-in font bit 3, or style flag bit 0 of a table font
    Italic,         // built-in font bit 4, or style flag bit 1
    BoldItalic,
    BorderBottom,   // byte 9 bits 2-5
    BorderTop,      // byte 10 low nibble
    BorderSides,    // byte 10 high nibble, byte 11 low nibble
    BorderAll,
    NumberFormat,   // type (all 7 bits for special codes), currency byte, 0x7F resolved
    Decimals,
    Negative,       // word bit 8
    Parens,         // word bit 9
    Protection,     // word bit 7
};
// True when the cells of the range differ in the property (9313 ranges: false).
bool RangePropertyMixed(const RangeRecord& r, AttrProperty p);
// Widest border line per edge (top, bottom, side of byte 11, side of byte
// 10 high nibble): type 2 counts 3, type 3 counts 2, other types 1. Answers
// nonzero when any border exists.
int RangeBorderWidths(const RangeRecord& r, int* widths4);
// Per column the border word (bytes 9-10 of its style), ended by 0; answers
// the OR of them.
uint16_t RowBorderWords(int sheet, int row, uint16_t* out257);
// The style record of each word (equal neighbours share the pointer).
void StylePtrsExpand(int sheet, const AttrWord* words, const uint8_t** out, int n);
// Sorting: copies count words of a source row into a target row, and tells
// whether rows first..last differ in the first n columns from the address.
ErrCode RowColumnsCopy(CellAddr targetRow, CellAddr sourceRow, int firstColumn, int count);
bool RowsAttrDiffer(CellAddr a, int columns, int lastRow);
// The named style of a cell: its number - 1 and description, -1 when none.
int CellNamedStyleGet(CellAddr a, char* description, int size);
// Format abbreviation of a cell for the control panel.
int CellFormatDescription(CellAddr a, char* buffer);
// The edit text of a date or time cell in a sheet whose default format is
// Automatic: 1 and the text, else 0.
int CellDateEditText(CellAddr a, char* buffer);
// Attributes of sheets first..last back to the shared default (event 416).
ErrCode SheetAttrsClear(int first, int last);
// Label alignment: the prefix of every label cell of a range.
ErrCode RangeLabelAlign(const RangeRecord& r, char prefix);

// Marks a word's style record used in its file's pool and its font in the
// file's font table (before writing).
void StyleMarkUsed(int file, AttrWord word);
// The style record of count columns of a row for the painter (the record of
// index 0 past the runs and for rows from 8192 on), then the end marker;
// answers 2, or 3 when the row has no runs, with bit 1 cleared when some
// column has a style index.
int RowStylePtrs(CellAddr a, int firstColumn, int count, const uint8_t** out);
const uint8_t* RowStyleEndMarker();
// Calls fn for every row of a sheet whose row flag 0x10 is set.
void RowsMarkedWalk(int sheet, void (*fn)(void* ctx, int sheet, int row), void* ctx);
