// The Database popup and the Query popup: each command opens one of the
// program's dialogs; when the user confirms, the dialog's command hands
// this module the menu id and the dialog's controls. The module runs the
// query operation or asks the query library to change the current query
// table, and records the macro line that plays the command back. It also
// keeps the Query popup's items enabled or grayed.
#pragma once

#include <cstdint>

#include "core/errcode.h"

class TriggerControls;

// The dialog commands of the query pages (resources/toolkit/pages_query.py
// names the same numbers).
constexpr uint16_t kActionQueryFind = 1990;       // Finn poster: table, criteria
constexpr uint16_t kActionQueryDelete = 1991;     // Slett poster: table, criteria
constexpr uint16_t kActionQueryAppend = 1992;     // Legg inn poster: table, records
// Angi valg (670): the four option boxes, and their showing as the page
// opens; the page itself is still to be drawn.
constexpr uint16_t kActionQueryOptions = 1993;
constexpr uint16_t kActionQueryOptionsShow = 1988;

// A dialog command of the query pages: the dialog's answer (1 done, 2
// failed and the dialog stays, 0), or INT32_MIN for a command not ours.
int32_t QueryMenuAction(uint16_t action, TriggerControls& controls);
// A command without dialog (the Query popup's two refresh items, the clear
// command of a selected query table, 734): 0 or the error, INT32_MIN for
// another item.
int32_t QueryMenuPlain(uint16_t flag, uint16_t menuId);
// The Query popup (its menu handle) opens: its items are enabled or grayed
// from the query options, update mode ending unless a modify is pending.
ErrCode QueryPopupEnable(uint16_t menu);
// Any popup of the menu bar opens: the Query popup (its first item 663)
// is brought up to date; a failure becomes the current error.
void QueryPopupOpened(uint16_t popup);
ErrCode QueryMenuGray(uint16_t menu);
ErrCode QueryDialogClosed(uint16_t dialog);
// A Query popup command is about to open its dialog: the undo log goes
// (unless a macro paused on a dialog has nothing pending), the fields' and
// criteria's dialogs begin a change of the query, and the join dialog
// remembers whether the query had a join.
ErrCode QueryCommandStarting(uint16_t menuId);
// Whether the query had a join when the join dialog opened.
bool QueryJoinAtStart();

// Update mode ends unless a modify of records is pending (11270 then).
ErrCode QueryLeaveUpdateMode();
// Set while a command started from the menu runs (the connection and
// create commands record themselves once and report driver messages as
// errors then).
bool QueryMenuActionRunning();
// The options dialog: its four boxes (update mode, unique records,
// samples, automatic refresh) become the query's options and four option
// lines are recorded; 11270 tells the user that update mode went on.
ErrCode QueryOptionsFromDialog(TriggerControls& controls);
ErrCode QueryOptionsShow(TriggerControls& controls);
