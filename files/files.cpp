// Worksheet files entry points used by the scheduler.
#include "files/files.h"

#include "files/documents/document.h"

ErrCode WsSaveAllAuto() { return DocSaveAll(true); }

int FileDialogRun(void*, uint16_t, uint16_t) { return 1; }
