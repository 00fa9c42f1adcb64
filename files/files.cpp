// Worksheet files entry points used by the scheduler.
#include "files/files.h"

ErrCode WsSaveAllAuto() { return kErrOk; }

int FileDialogRun(void*, uint16_t, uint16_t) { return 1; }
