// Frame controls (edit line, key translation, character display, status
// bar): what start-up, the scheduler and the shut-down ladder need. Until
// the controls are built, the edit line stays at its base level and the
// start-up steps succeed.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "platform/types.h"

// The character display (classic control panel); nonzero is a failure.
int CharDisplayStart();
void CharDisplayStop();
bool CharDisplayRunning();
// Key translation with the country driver's keyboard data; the wake routine
// requests task 4 when a key waits.
using KeyWakeRoutine = void (*)();
ErrCode KeyTranslateStart(const void* keyboardData, uint16_t flags, KeyWakeRoutine wake);
// Ends it; its pending key state and count are cleared.
void KeyTranslateEnd();
bool KeyTranslateRunning();
ErrCode EditLineStart();
int EditLevelIsBase();
// Task 4: continues the pending prompt or command of the edit line.
void PromptContinue();
uint32_t PromptContinueCount();
// Binds the status-bar library when it is loaded (before the welcome page).
ErrCode StatusBarPrepare();

// The @function selector lists (ids 241 and 812) are owner-drawn; an item is
// one line of the system font high.
constexpr UINT kListAtFunctions = 241;
constexpr UINT kListAtFunctionsPanel = 812;
struct MEASUREITEMSTRUCT;
void AtFunctionListMeasure(MEASUREITEMSTRUCT* item);

// The control panel (shell services 300 and 302): shown (how != 0) or hidden,
// and its texts by number. ControlPanelShow answers the previous state.
constexpr int kControlPanelTexts = 8;
constexpr int kControlPanelTextMax = 256;   // bytes kept of a text, with its zero
int ControlPanelShow(int how);
int ControlPanelShown();
// Keeps text n (0 .. kControlPanelTexts - 1; null clears it); 0 for another n.
int ControlPanelText(int n, const char* text);
const char* ControlPanelTextGet(int n);   // "" for an n out of range

void FrameControlsReset();
