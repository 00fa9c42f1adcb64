// Worksheet files entry points used by the scheduler.
#include "files/files.h"

#include "files/documents/document.h"
#include "files/records/views.h"

ErrCode WsSaveAllAuto() { return DocSaveAll(true); }

int FileDialogRun(void*, uint16_t, uint16_t) { return 1; }

void WsWindowOpenedForFile(int16_t file) { WsViewsShowInWindow(file); }
