// Table files through the database layer.
#include "database/connect/tablefile.h"

ErrCode DatabaseTableOpenDriver(const char*, int16_t type, int, uint16_t, FileId* out) {
    if (out) *out = -1;
    // No driver reads dBase files; an SQLite file needs the SQLite driver's
    // table reader, which is not in yet.
    if (type == kTableFileDbase) return kErrCannotLoad;
    return kErrCannotLoad;
}

ErrCode DatabaseTableSaveDriver(FileId, const char*, int16_t, uint16_t) { return kErrCannotLoad; }
