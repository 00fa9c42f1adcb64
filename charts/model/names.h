// Named charts: the program-wide chart name table, chart names with an
// optional <<file>> prefix, creation, copies, use and deletion.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/openfiles.h"

// The file chart names are looked up in by default.
FileId ChartNameFile();
void ChartNameFileSet(FileId file);
ErrCode ChartNameParse(const char* text, FileId* file, char name[16]);
ErrCode ChartNameLookup(const char* text, uint8_t** out);
ErrCode ChartNameLookupIn(FileId file, const char* text, uint8_t** out);
ErrCode ChartNameFindOrCreate(const char* name, uint8_t** out);
char* ChartUniqueName(char* buffer);
uint8_t* ChartFindByKey(int key, int id);
ErrCode ChartCreateFromSelection(const char* name, int setType, int typeArgument);
ErrCode ChartDelete(uint8_t* chart);
ErrCode ChartPartsRelease(uint8_t* chart, FileId file);
ErrCode ChartDeepCopy(FileId sourceFile, FileId targetFile, uint8_t* target, const uint8_t* source);
ErrCode ChartSaveAs(const char* name);
ErrCode ChartUseNamed(const char* name);
ErrCode ChartDeleteNamed(const char* name);
ErrCode ChartDeleteAll();
ErrCode ChartWorkingDelete(FileId file);
