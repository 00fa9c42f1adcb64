// The user's recalculation settings: automatic or manual, the order
// (natural, column-wise, row-wise) and the iteration count. Each change is
// recorded whole for undo first, and starts or finishes a recalculation
// where the new setting needs it.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// The block recorded for undo (record 46).
struct RecalcSettingsBlock {
    uint16_t automatic = 1;
    uint16_t order = 0;
    uint16_t iterations = 1;
    uint16_t file = 0;
};
constexpr uint16_t kUndoRecalcSettings = 46;

RecalcSettingsBlock RecalcSettingsGet();
// Each answers 0 or 9218 (the undo record could not be written: nothing
// changed). Switching to manual first runs a pending recalculation;
// switching to automatic keeps what manual mode left pending as owed.
ErrCode RecalcSettingAutomatic();
ErrCode RecalcSettingManual();
// The order it already has records nothing and only asks for a
// recalculation; the natural order has its chain rebuilt.
ErrCode RecalcSettingOrder(uint8_t order);
ErrCode RecalcSettingIterations(uint16_t count);
// Keeps the iteration count aside and sets it back (no undo).
void RecalcSaveIterations();
void RecalcRestoreIterations();

// Status texts of the mode (6677 automatic, 6678 manual) and the order
// (6679 natural, 6680 column-wise, 6681 row-wise).
ResTextId RecalcModeText();
ResTextId RecalcOrderText();
// Whether a recalculation is owed, or manual mode has work pending.
bool RecalcNeeded();
// Forgets what switching to automatic left owed (a new session, tests).
void RecalcOwedClear();

void RecalcSettingsUndoRegister();
