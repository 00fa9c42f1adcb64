// The Database and Query popups' commands.
#include "database/menu/menu.h"

#include <climits>

int32_t QueryMenuAction(uint16_t, TriggerControls&) { return INT32_MIN; }

int32_t QueryMenuPlain(uint16_t, uint16_t) { return INT32_MIN; }

ErrCode QueryPopupEnable(uint16_t) { return kErrOk; }

ErrCode QueryMenuGray(uint16_t) { return kErrOk; }

ErrCode QueryDialogClosed(uint16_t) { return kErrOk; }
