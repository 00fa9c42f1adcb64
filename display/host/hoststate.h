// What the display keeps for the formatting module while its classic menus
// run: the module talks to the program as an add-in would, so the host
// record it was started with, the screen size it was told, the keys it left
// for the next read and the flags its prompts and menus raise live here,
// program-wide, from its display start until its menus end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/addr.h"

#include "core/addin/abi.h"
#include "core/errcode.h"

struct FmtHostState {
    HostServiceVector* host = nullptr;   // given at the display start
    uint16_t addinId = 0;                // the module's add-in id (0: not registered)
    uint8_t menusEnabled = 0;            // the classic menus are enabled
    uint8_t menuActive = 0;              // the classic main menu runs
    uint8_t pendingKey = 0;              // a key for the next read; 0 none
    uint16_t pointPending = 0;           // a key has started pointing
    uint16_t nestedPrompts = 0;          // range prompts since the menu key
    uint16_t screenWidth = 80;           // the classic screen, in characters
    uint16_t screenHeight = 25;
    uint16_t lastKey = 0;                // the last key the menu filter saw
    uint16_t callbackHigh = 0;           // the high word of the last callback value
    uint8_t keyReading = 0;              // a panel key is being read
    uint8_t keyCancelled = 0;            // the last key prompt was cancelled
    uint8_t notice = 0;                  // the module's notice flag
    uint16_t glueWord = 0;               // the module's glue word
    int16_t helpTopic = -1;              // the help topic of the running menu
    // The module's callback FmtHostCallback hands the high word to (its
    // mouse routine is the mouse pump's, display/host/mousepump.h).
    int (*callback)(uint16_t value) = nullptr;
    // What the panel's repaint runs in the prompt area (the display start
    // makes it the idle display update).
    int (*promptAreaRoutine)() = nullptr;
    // What the pointing filter asks of the layers around it; an empty slot
    // answers 0 (no input mode, the key starts nothing, nothing edited).
    int (*inputMode)() = nullptr;            // the pane's input mode
    int (*formatDisplayFlags)() = nullptr;   // bit 5: pointing keys end the entry
    int (*keyStartsPointing)(uint16_t key) = nullptr;
    int (*entryEditing)() = nullptr;         // an entry is being edited
    // A command sequence of the frame's command glue runs (empty: one runs,
    // so a range prompt never clears the selection on its own).
    int (*commandSequenceRunning)() = nullptr;
    // A macro runs (empty: none).
    int (*macroRunning)() = nullptr;
    // A modal state of the frame holds the mouse (empty: none).
    int (*modalActive)() = nullptr;
};
FmtHostState& FmtHost();
// Back to the state before any display start.
void FmtHostReset();
// The pane's input mode: the inputMode slot's answer when it is set, else
// the mouse-cursor kind below 14, else -1.
int FmtInputMode();

// The display side of the module starts: the host record and the classic
// screen's size are kept, the display and the format layer are started and,
// when both succeed, the classic menus are enabled. A failure leaves the
// menus off and its text (formatting texts 4356, 4401, 4413) as the
// start-up message. 0.
int FmtDisplayStart(HostServiceVector* host, uint16_t screenWidth, uint16_t screenHeight);
// The start-up message the display start left ("" none).
const char* FmtStartupMessage();

// The panel's repaint: the classic menu lines while the classic menus run,
// then the pending prompt-area routine (not the idle display update) with
// the prompt area marked for drawing; the mark is as before afterwards. 0.
int PendingPromptRun();
// The pending prompt-area routine, unless it is the idle display update
// and bit 1 of the display option byte is clear. Answers that bit.
int PendingRoutineRun();

// ---- the busy bit and the notice ----
int FmtBusyClear();
int FmtBusyBitSet(int flag);   // the previous bit
void FmtNoticeSet();
void FmtNoticeClear();

// ---- answers of the selection and ranges ----
// Unless b is set or nothing is selected: *out := the current selection's
// corners, and with a nonzero a (and a glue word of 0) the pending key
// becomes 11 (Enter); 1. Else 0.
int SelectionAsAnswer(RangeRect* out, int b, int a);
void SelectionClearHook();
// The range's formats back to the sheet's: 0, or 9218 when they could not be
// reset.
ErrCode RangeFormatReset(const RangeRecord& range);
// The range as the panel writes it: sheet letters, ':', column letters and
// row number of its start and, when its end differs, ".." and the end.
// Answers the length (out is terminated, cut to size).
size_t PanelRangeTextFormat(const RangeRect& range, char* out, size_t size);

// ---- small hooks ----
// While the classic menu runs: out := its help topic. 0.
int FmtHelpTopicQuery(int16_t* out);
// Keeps the value's high word; with a low word of 0 hands it to the
// module's callback when one is set and answers 1, else 0.
int FmtHostCallback(uint16_t, uint16_t, uint32_t value);
// The cell pointer of the active pane and the sheet of the current view.
int PointerColumn();
int PointerRow();
int PointerSheet();
// Waits in the program's message loop while the module's print job runs;
// ends when none runs, or when the program is ending.
void HostWaitLoop();
