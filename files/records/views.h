// The view records of the current family between a file and the display:
// the window's pane layout (type 4), each sheet's view in both view tables
// (type 5: cell pointer, top-left cell, titles, the hidden mark) and the
// hidden sheets (type 34). The bodies are the model's (viewrecs.h); this
// file says where they come from and where they go. Sheets count from the
// file's first sheet.
//
// The layout and the hidden sheets belong to the window that shows the
// file; a program without one keeps the layout with the open file and
// shows nothing hidden.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "files/records/current.h"

// Type 4: a layout of the wrong length is a damaged file; one that makes
// no sense (no panes, more than three) is passed over.
ErrCode WsWindowLayoutRecordRead(WsLoad& load, const uint8_t* data, uint16_t length);
// Type 5: the view goes into the sheet's view at once (the second table's
// only when the layout read before split the window in two).
ErrCode WsViewRecordRead(WsLoad& load, const uint8_t* data, uint16_t length);
// Type 34.
ErrCode WsHiddenSheetsRecordRead(WsLoad& load, const uint8_t* data, uint16_t length);
// The end record of an open: the file's window takes the layout and the
// hidden sheets. A file that would hide every sheet shows them all.
void WsViewsLoadFinish(WsLoad& load);

ErrCode WsWindowLayoutRecordWrite(WsStreamWriter& out, const WsSave& save);
ErrCode WsViewRecordsWrite(WsStreamWriter& out, const WsSave& save);
// Nothing when no saved sheet is hidden.
ErrCode WsHiddenSheetsRecordWrite(WsStreamWriter& out, const WsSave& save);
