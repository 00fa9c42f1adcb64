// Attribute services of the display, the format dialogs, sorting and the
// control panel: property queries over a selection, border widths, style
// pointers of a row, row comparisons, named styles, format descriptions,
// clearing sheets and the label alignment commands.
#pragma once

#include <cstdint>
#include <string>

#include "core/errcode.h"
#include "model/attrs/attrs.h"

// Properties compared by RangePropertyUniform.
enum class AttrProperty {
    Alignment,      // style byte 5 bits 2-4
    Byte5Low,       // byte 5 bits 0-1
    Byte4Field,     // byte 4 bits 2-7
    Byte1Field,     // byte 1 bits 5-7
    Byte1FieldZero, // whether byte 1 bits 5-7 are all clear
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
    Byte6Bit0,      // flags of byte 6, one query each
    Byte6Bit3,
    Byte6Bit4,
    Word6Field,     // 5-bit fields: bits 5-9 of the word at byte 6
    Byte7Field,     // byte 7 bits 2-6
    Byte8Field,     // byte 8 bits 0-4
    Word8Field,     // bits 5-9 of the word at byte 8
    BorderBottom,   // byte 9 bits 2-5
    BorderTop,      // byte 10 low nibble
    BorderSides,    // byte 10 high nibble, byte 11 low nibble
    BorderAll,
    NumberFormat,   // type (all 7 bits for special codes), currency byte, 0x7F resolved
    Decimals,
    Negative,       // word bit 8
    Parens,         // word bit 9
    Protection,     // word bit 7
    // The prefix of label cells (other cells are passed over) as an
    // alignment of byte 5: quotation mark 2, caret 3, bar 5, apostrophe 1;
    // a reference of 0 (no alignment: the sheet's prefix applies) also
    // matches the apostrophe. The repeat prefix has no alignment and
    // matches only itself.
    LabelAlignment,
};
// A query of one property: the reference value (taken from the first cell)
// and the mixed flag set by the first cell that differs.
struct RangePropertyQuery {
    AttrProperty property = AttrProperty::Alignment;
    bool started = false;
    uint32_t reference = 0;
    std::string referenceFace;
    bool mixed = false;
};
// Nonzero when the cells differ in the query's property. Mode 1 compares
// the cells of the reference alone; mode 2 is one range of a selection:
// the selection walk hands the same query to each of its ranges, so every
// cell is compared with the selection's first cell. A caller with a
// reference of its own sets it with `started` and passes mode 2. A
// reference that does not resolve adds nothing.
int RangePropertyUniform(const RangeRecord& r, RangePropertyQuery* query, int mode);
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
// Format abbreviation of a cell, followed by its protection text.
int CellFormatDescription(CellAddr a, char* buffer);
// The same text for the control panel and the status line.
int CellFormatPanelText(CellAddr a, char* buffer);
// The edit text of a date or time cell in a sheet whose default format is
// Automatic: 1 and the text, else 0.
int CellDateEditText(CellAddr a, char* buffer);
// Attributes of sheets first..last back to the shared default (event 416).
ErrCode SheetAttrsClear(int first, int last);
// Label alignment: every label cell of a range gets the pending label
// prefix, or with RangeLabelAlignDefault the default prefix of the range's
// sheet (events 81, 82, 83 by the prefix bracket it).
ErrCode RangeLabelAlign(const RangeRecord& r);
ErrCode RangeLabelAlignDefault(const RangeRecord& r);

// Marks a word's style record used in its file's pool and its font in the
// file's font table (before writing).
void StyleMarkUsed(int file, AttrWord word);
// The style record of count columns of a row for the painter (the record of
// index 0 past the runs and for rows from 8192 on), then the end marker;
// answers 2, or 3 when the row has no runs, with bit 1 cleared when some
// column has a style index.
int RowStylePtrs(CellAddr a, int firstColumn, int count, const uint8_t** out);
const uint8_t* RowStyleEndMarker();
// The font runs of the rows of a sheet for the format companion file: for
// each row up to the last one with attributes, fn gets the runs of equal
// font number (the font id of the cell's style; 0 the sheet's default font)
// as {first column, font number}, from column 0 on. The first nonzero
// answer of fn stops the walk and is returned.
struct RowFontRun {
    uint16_t column;
    uint16_t font;
};
using RowFontRunFn = ErrCode (*)(void* ctx, int row, const RowFontRun* runs, int count);
ErrCode RowFontRunsWrite(int sheet, RowFontRunFn fn, void* ctx);
// Calls fn for every row of a sheet whose row flag 0x10 is set.
void RowsMarkedWalk(int sheet, void (*fn)(void* ctx, int sheet, int row), void* ctx);
