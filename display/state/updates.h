// Display updates: after every command, key or mouse action the display is
// brought up to date in one place, by three update handlers called in a
// fixed order (cell pointer, window, panel). Add-ins, macros and the command
// layer replace a handler for a while and restore it later; that is how the
// window or the control panel is frozen during long operations. Each slot
// keeps a save stack of 4 entries: a fifth save is refused rather than
// written past the stack.
//
// The same module keeps the status indicators (wanted, shown and forced
// words, told to the status bar through a display hook) and the request
// bytes that the pointer movement shares.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// Refusals of a handler replacement.

using ViewUpdateHandler = void (*)();

// Slot kinds (also bits of the replaced-slots byte and of the pop bits).
constexpr int kHandlerPointer = 1;
constexpr int kHandlerWindow = 2;
constexpr int kHandlerPanel = 4;
constexpr int kHandlerAll = 7;        // push: window routine given, the others emptied
constexpr int kHandlerPanelOnly = 16; // push: only the stock panel routine
constexpr int kPopAdvanceMode = 8;    // pop: advance the interaction mode too
constexpr int kPopAll = 0x10;
constexpr int kHandlerStackDepth = 4;

// The update request bytes; the first word is the pointer-key state.
struct UpdateRequests {
    uint8_t bytes[3] = {};
};
UpdateRequests& ViewRequests();
constexpr uint8_t kReq0ResendAll = 0x04;
constexpr uint8_t kReq0ScrollLock = 0x08;
constexpr uint8_t kReq0EndMode = 0x10;
constexpr uint8_t kReq1IndicatorLine = 0x01;
constexpr uint8_t kReq1Redraw = 0x02;
constexpr uint8_t kReq1Frozen = 0x08;
constexpr uint8_t kReq1FrozenCleared = 0x10;
constexpr uint8_t kReq1WindowAsked = 0x20;
constexpr uint8_t kReq1PanelAsked = 0x40;
constexpr uint8_t kReq2ModeAdvanced = 0x02;

// Installs the defaults (start-up and tests).
void ViewUpdateHandlersInit();
ViewUpdateHandler ViewUpdateHandlerGet(int kind);   // kind 1, 2 or 4
int ViewUpdateStackDepth(int kind);
uint8_t ViewHandlersReplaced();
// Saves and replaces slots; 0, 9486 / 9485 when frozen or held, 9218 when
// a stack to save on is full (nothing changes then).
ErrCode ViewUpdateHandlerPush(int kind, ViewUpdateHandler routine);
void ViewUpdateHandlersPop(int bits);
void ViewUpdateRun();
void ViewRedrawRequest();

// The default handlers.
void ViewPointerUpdate();
void ViewWindowUpdate();
void ViewPanelUpdate();
// The stock panel routine installed by push kind 16.
void ViewPanelErrorOnly();

// ---- the interaction mode ----
uint16_t ViewMode();
void ViewModeSet(uint16_t mode);
void ViewModeAdvance();
void ViewModeReset();

// ---- indicators ----
constexpr uint16_t kIndCalc = 0x08;       // changes wait for recalculation (manual mode)
constexpr uint16_t kIndCirc = 0x100;      // a circular reference
constexpr uint16_t kIndTellNow = 0x8000;  // IndicatorClear: tell the status bar at once
void IndicatorSet(uint16_t bits);
void IndicatorClear(uint16_t bits);
void IndicatorSetOrClear(bool on, uint16_t bits);
uint16_t IndicatorsWanted();
uint16_t IndicatorsShown();
constexpr uint16_t kIndZoom = 0x10;       // the active pane is zoomed
constexpr uint16_t kIndGroup = 0x20;      // the file is in group mode
// Takes the recalculation indicators from the model's state.
void RecalcIndicatorsUpdate();
// The indicators of the file a window shows: GROUP from the file's group
// mode, ZOOM from the window's zoomed pane.
void FileIndicatorsUpdate(int file);
void IndicatorLineRefresh();
void IndicatorsResend();
// The same for an add-in that redrew the bars itself: every indicator is
// told to the status bar again at the next panel update.
void IndicatorsResendAll();
void EndIndicatorUpdate();

// Everything back as after start-up.
void ViewUpdatesReset();
