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
void FrameControlsReset();
