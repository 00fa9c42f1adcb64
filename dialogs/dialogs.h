// Dialog toolkit: what start-up, the main loop, the frame and the error box
// need of it. The toolkit starts when the resource library holds its context
// definition; until then the frame is the one toolkit window: it accepts
// input once the frame is bound and pages are only noted.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "dialogs/windows/windows.h"
#include "platform/types.h"

constexpr uint16_t kPageWelcome = 518;   // "Velkommen til Calcora"

// Installs the dialog resource handler and loads the shared dialog library.
ErrCode DialogLibLoad(HINSTANCE instance);
// Starts the dialog system once the resource library is loaded; nonzero
// makes the resource-library load fail.
int DialogSystemStart();
ErrCode DlgFrameBind(HWND frame, HWND mdiClient);
// Installs the main menu and accelerators; the main loop translates with
// the accelerators from then on.
ErrCode DlgMenuInstall(HMENU menu, HACCEL accel);
HACCEL DlgCurrentAccel();
LRESULT DlgMenuState(UINT message, WPARAM wParam, LPARAM lParam);
// Bit 1 of the flags of the current toolkit window's root object: it takes
// input. 0 when no toolkit window is current.
uint16_t DlgModalActive();
HWND DlgModalStackEntry(int n);
// Pending toolkit painting (shell services 100 and 101): a toolkit window
// that must be painted asks with DlgPaintRequest; the screen update finishes
// it.
int DlgPaintPending();
void DlgPaintFinish();
void DlgPaintRequest();
// WM_NCHITTEST of a main window: the hit code, or HTERROR when refused.
// Without a window the frame's hit is judged.
int DlgInputFilterCheck(int answer, UINT message, WPARAM wParam, LPARAM lParam);
int DlgInputFilterCheck(HWND window, int answer, UINT message, WPARAM wParam, LPARAM lParam);
int DlgInputFilterSet(int mode, HWND window);
// The input filter follows the cell entry: while the edit line holds an
// entry, a click may leave it only where the entry allows (the control
// panel, the active sheet window, a reference being pointed at), so that
// menus, other windows and the frame's borders refuse it; with the entry
// ended the filter is off again. Filters that a dialog or a range field
// set are left alone.
void DlgEntryFilterFollow();
// A control-panel command for the top window's current object.
LRESULT DlgSend(DlgWindowRecord* record, uint16_t id, UINT message, LPARAM argument);
LRESULT DlgDefaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Replaces the top toolkit window's content by a dialog page.
ErrCode DlgShowPage(uint16_t page);
uint16_t DlgLastPageShown();     // 0 when none was shown
// A message in the frame's title bar; null restores the title.
void TitleBarShowText(const char* text);
int EditLevelIsBaseFwd();
// Tears the toolkit down (frame end, tests).
void DialogsReset();
// True when the toolkit runs on a context from the resource library.
bool DialogsStarted();
// The toolkit's continuation: steps the current window's program until it
// waits for the user, then gives it its idle pass (pages opened by the steps
// get their windows there). Nothing before the toolkit has started.
void DlgContinue();
// The interaction at ready: the toolkit steps the current window with the
// keys that wait (its key map hands the keys it does not take itself on to
// the classic handler's pending slot). Answers the ready-state word: 0 when
// the classic interaction has a key or a mode to run, 1 when it rests.
uint16_t DlgReadyInputLoop();
