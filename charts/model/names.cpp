// Least forms until the chart model lands: they change nothing and answer
// as if there were nothing to do.
#include "charts/model/names.h"

FileId ChartNameFile() { return 0; }
void ChartNameFileSet(FileId) {}
ErrCode ChartNameParse(const char*, FileId*, char*) { return kErrOk; }
ErrCode ChartNameLookup(const char*, uint8_t**) { return kErrOk; }
ErrCode ChartNameLookupIn(FileId, const char*, uint8_t**) { return kErrOk; }
ErrCode ChartNameFindOrCreate(const char*, uint8_t**) { return kErrOk; }
char* ChartUniqueName(char*) { return nullptr; }
uint8_t* ChartFindByKey(int, int) { return nullptr; }
ErrCode ChartCreateFromSelection(const char*, int, int) { return kErrOk; }
ErrCode ChartDelete(uint8_t*) { return kErrOk; }
ErrCode ChartPartsRelease(uint8_t*, FileId) { return kErrOk; }
ErrCode ChartDeepCopy(FileId, FileId, uint8_t*, const uint8_t*) { return kErrOk; }
ErrCode ChartSaveAs(const char*) { return kErrOk; }
ErrCode ChartUseNamed(const char*) { return kErrOk; }
ErrCode ChartDeleteNamed(const char*) { return kErrOk; }
ErrCode ChartDeleteAll() { return kErrOk; }
ErrCode ChartWorkingDelete(FileId) { return kErrOk; }
