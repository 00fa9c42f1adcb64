// Least forms of the query library's commands until they are in.
#include "database/connect/querycmds.h"

// The query library is not in yet: its commands cannot run.
ErrCode QueryCommandRun(const QueryTableArgs&) { return kErrCannotLoad; }
ErrCode QueryOptionSet(uint16_t, int32_t, int32_t) { return kErrCannotLoad; }
ErrCode QuerySortKey(uint16_t, const char*, int32_t, int32_t) { return kErrCannotLoad; }
ErrCode QueryTableRename(const char*) { return kErrCannotLoad; }
ErrCode QueryExternalRequest(const char*, uint32_t, const ArgSlot*, const ArgSlot*) { return kErrCannotLoad; }
