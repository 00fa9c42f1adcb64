// Column layout: the width of each of a sheet's 256 columns (in characters
// of the default font), the sheet's default width, which columns were set
// explicitly and which follow the default, and hidden columns with the
// width they get back. The display keeps these fields in each sheet's view;
// the model reaches them through one access slot, records every change as
// a view undo record (the layout of each touched sheet, whole) and keeps
// the layout right when columns are inserted or deleted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"

// The column fields of one view, as the display keeps them.
struct ColumnLayout {
    uint8_t* widths = nullptr;          // 256 widths; 0 = hidden
    uint8_t* savedWidths = nullptr;     // 256: the width a hidden column gets back
    uint16_t* explicitWords = nullptr;  // 16 words: column n is bit 15 - n % 16 of word n / 16
    uint8_t* hiddenCount = nullptr;
    uint8_t* defaultWidth = nullptr;
    uint8_t* flags = nullptr;           // bit 0: the layout changed
};
constexpr uint8_t kLayoutChanged = 0x01;
constexpr uint8_t kColWidthMax = 240;
// A width above 240: refused without a message of its own.
constexpr ErrCode kColWidthRefused = 0xFFFF;

// The display's side: the layout of a sheet in view table 0 or 1 (false
// when that view does not exist), and the repaint after a change.
struct ColumnLayoutHooks {
    bool (*layoutOf)(int table, int sheet, ColumnLayout* out) = nullptr;
    void (*changed)(int firstSheet, int lastSheet) = nullptr;
};
void ColumnLayoutHooksSet(const ColumnLayoutHooks& hooks);
// The layout of a sheet in view table 0 or 1 through the display's slot
// (false when the slot is empty or that view does not exist).
bool ColumnLayoutOf(int table, int sheet, ColumnLayout* out);

bool ColExplicit(const ColumnLayout& v, int column);
void ColExplicitSet(const ColumnLayout& v, int column, bool on);

// Makes room for count columns at column (count > 0) or removes -count
// columns there: widths, saved widths and explicit bits move (bits pushed
// past column IV are lost); columns that come in take newWidth, no saved
// width and follow the default.
void ColShiftInView(const ColumnLayout& v, int column, int count, uint8_t newWidth);

// The commands, over sheets first..last (view table 0) and columns
// firstColumn..lastColumn. Each records the whole layout of every sheet it
// changes first (0, or 9218 and nothing changed).
ErrCode ColWidthSet(int firstSheet, int lastSheet, int firstColumn, int lastColumn, uint8_t width);
ErrCode ColWidthReset(int firstSheet, int lastSheet, int firstColumn, int lastColumn);
// Every column without an explicit width takes the new default (a hidden
// one in its saved width).
ErrCode ColDefaultWidthSet(int sheet, uint8_t width);
// 9232 when no column of a sheet would stay visible.
ErrCode ColHide(int firstSheet, int lastSheet, int firstColumn, int lastColumn);
ErrCode ColUnhide(int firstSheet, int lastSheet, int firstColumn, int lastColumn);
// Columns inserted (count > 0) or deleted at column on sheets first..last,
// in both view tables: the slot the structure commands call.
void ColShiftSheets(int firstSheet, int lastSheet, int column, int count);

// The view undo subtypes kept here: the layout of one sheet before a
// column insertion (9), a deletion (10) or another change (11).
constexpr uint16_t kViewUndoColumnsInserted = 9;
constexpr uint16_t kViewUndoColumnsDeleted = 10;
constexpr uint16_t kViewUndoLayout = 11;
void ColumnLayoutUndoRegister();

// The bodies of the three column records of a worksheet file (after the
// 4-byte head): the default width (type 6, one byte), the explicit widths
// as pairs {column - firstColumn, width} (type 7; a hidden column gives its
// saved width) and the hidden columns, one byte each (type 8). Each writer
// answers the body's length (0: no record to write).
size_t ColRecDefaultBody(const ColumnLayout& v, uint8_t* out, size_t size);
size_t ColRecWidthsBody(const ColumnLayout& v, int firstColumn, uint8_t* out, size_t size);
size_t ColRecHiddenBody(const ColumnLayout& v, int firstColumn, uint8_t* out, size_t size);
// The readers apply a body; a column or count out of range is skipped.
void ColRecReadDefault(const ColumnLayout& v, const uint8_t* body, size_t length);
void ColRecReadWidths(const ColumnLayout& v, int firstColumn, const uint8_t* body, size_t length);
void ColRecReadHidden(const ColumnLayout& v, int firstColumn, const uint8_t* body, size_t length);
