// The view records of the current family between a file and the display:
// the window's pane layout (type 4), each sheet's view in both view tables
// (type 5: cell pointer, top-left cell, titles, the hidden mark) and the
// hidden sheets (type 34); the file's display option (type 30). The bodies
// are the model's (viewrecs.h); this file says where they come from and
// where they go. Sheets count from the file's first sheet.
//
// The layout and the hidden sheets belong to the window that shows the
// file; a file no window shows keeps them with the open file until one
// does.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "files/records/current.h"
#include "model/views/viewrecs.h"

// A sheet's view in a view table as the view records carry it (false:
// the sheet has no view there), and the same fields put into it (9218
// when no view can be had).
bool WsSheetViewFieldsGet(int table, int sheet, ViewRecordFields* out);
ErrCode WsSheetViewFieldsSet(int table, int sheet, const ViewRecordFields& fields);

// Type 4: a layout of the wrong length is a damaged file; one that makes
// no sense (no panes, more than three) is passed over.
ErrCode WsWindowLayoutRecordRead(WsLoad& load, const uint8_t* data, uint16_t length);
// Type 5: the view goes into the sheet's view at once (the second table's
// only when the layout read before split the window in two).
ErrCode WsViewRecordRead(WsLoad& load, const uint8_t* data, uint16_t length);
// Type 34.
ErrCode WsHiddenSheetsRecordRead(WsLoad& load, const uint8_t* data, uint16_t length);
// The end record of an open: the file's window takes the layout and the
// hidden sheets. A file that would hide every sheet shows them all. A file
// no window shows keeps its hidden sheets with it (9218 when it cannot).
ErrCode WsViewsLoadFinish(WsLoad& load);
// A window has started to show the file: it takes the layout and the
// hidden sheets the file kept while no window showed it.
void WsViewsShowInWindow(FileId file);
// Type 30, the file's display option word: a body of one byte or the word.
ErrCode WsViewOptionRecordRead(WsLoad& load, const uint8_t* data, uint16_t length);
ErrCode WsViewOptionRecordWrite(WsStreamWriter& out, const WsSave& save);

ErrCode WsWindowLayoutRecordWrite(WsStreamWriter& out, const WsSave& save);
// The layout of the window that shows a file of sheets firstSheet..lastSheet,
// pane sheets counted from firstSheet: the window's own panes, or without a
// window the layout the file keeps (one pane on its first sheet when none).
WindowLayoutRecord WsWindowLayoutOf(FileId file, int firstSheet, int lastSheet);
// A layout read from a file of the older family: the file keeps it, and
// the window that shows the file is laid out by it, now or when a window
// starts to show the file (9218 when it cannot be kept).
ErrCode WsWindowLayoutTake(FileId file, int firstSheet, int sheets, const WindowLayoutRecord& layout);
ErrCode WsViewRecordsWrite(WsStreamWriter& out, const WsSave& save);
// Nothing when no saved sheet is hidden.
ErrCode WsHiddenSheetsRecordWrite(WsStreamWriter& out, const WsSave& save);
