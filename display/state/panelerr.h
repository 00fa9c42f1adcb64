// Errors and beeps that wait for the panel. Code deep inside a move or a
// repaint cannot stop to show an error: it posts the code here, and the
// next panel update shows it in the control panel's message line. Refused
// keys beep the same way (the deferred beep of the pointer movement), and
// every beep goes through the beep setting, so that a user who turned the
// beep off hears none.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// Keeps a code for the next panel update (a later one replaces it); 0
// takes a pending one back. Answers the code.
ErrCode PanelErrorPost(ErrCode code);
// A prepared text instead of a message number (cut to 255 bytes).
void PanelErrorPostText(const char* text);
// The pending code: 0 none, 1 a prepared text, else a message number.
ErrCode PanelErrorPending();
// Shows the pending error now and clears it; answers what was shown (0
// when nothing was pending, or while it runs already).
ErrCode PanelErrorShow();

// Beeps of a kind (2 the refusal beep) unless beeping is off; 1 when a
// beep sounded.
int BeepKind(int kind);
int BeepDefault();
void BeepOff();
void BeepOn();
bool BeepEnabled();
// The number of beeps sounded so far (tests count them).
uint32_t BeepCount();

// Back to the state after start-up.
void PanelErrorsReset();
