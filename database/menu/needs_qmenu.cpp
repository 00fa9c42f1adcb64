/*
 * Answers each query library call with kErrDbNotSupported and hands statuses back unchanged.
 */
#include "database/menu/needs_qmenu.h"

uint16_t QueryLibCall(uint16_t, const uint32_t*, uint16_t) { return kErrDbNotSupported; }

ErrCode QueryLibStatus(uint16_t status) { return status; }
