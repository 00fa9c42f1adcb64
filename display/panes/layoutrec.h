// The layout of a worksheet window as a record of 28 bytes: pane count,
// the sheet and place of each pane, the active pane, linked scrolling and
// zoom. The window's file keeps it (and saves it with the file); each
// layout command writes it first, with an undo step that brings the
// layout back; a file read or an undo step lays the window out from it.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// The window's layout is kept in its file's record (saved with the file)
// and, around each layout command, in the undo log. Undo steps of the
// view record type (the subtypes are the display's):
constexpr uint16_t kViewUndoWindowLayout = 12;   // the layout before a split or clear
constexpr uint16_t kViewUndoLinkedWasOff = 20;   // linked scrolling switched on
constexpr uint16_t kViewUndoLinkedWasOn = 21;    // linked scrolling switched off
constexpr uint16_t kViewUndoPaneZoom = 25;       // the zoom toggled
// Writes the active window's layout into its file's record and, with
// undo, the step that puts the layout and the record back. 0 or the undo
// log's error (the command then does not run).
ErrCode WindowLayoutSave(bool undo);
// Lays the active window out as a stored record says (28 bytes, sheets
// counted from base): pane count, sheets, the split's place, the active
// pane, linked scrolling and zoom. keepSecond leaves the second pane's
// views as they are (a file's view records have filled them); otherwise
// they are copied from the first pane's. A split the window's grid cannot
// hold gives one pane. 0, or the error of making the views.
ErrCode PaneLayoutApply(const uint8_t* record, int base, bool keepSecond);
// Whether a stored record can be laid out in the active window as it
// stands: a pane count of 1..3, an active pane within it (0: another
// file's) and, for a split, each pane's grid area inside the window's
// grid. A record that fails opens the window with one pane.
bool PaneLayoutRecordSound(const uint8_t* record, int gridRows, int gridColumns);
// The layout commands as host services of the add-ins, by their service
// numbers.
enum PaneService : uint16_t {
    kServicePaneActivate = 86,
    kServiceLinkedScrollOn = 87,
    kServiceLinkedScrollOff = 88,
    kServiceSplitClear = 197,
    kServiceSplitAbove = 198,
    kServiceSplitSideBySide = 199,
    kServicePerspective = 200,
    kServiceLayoutKind = 201,
    kServiceLinkedScrollQuery = 202,
    kServicePaneGeometry = 204,
    kServiceNothing = 224,   // the command-table slot that does nothing
};
void PaneHostServicesInstall();
// Registers the replays of the undo steps above (once, at start-up).
void PaneLayoutUndoRegister();

