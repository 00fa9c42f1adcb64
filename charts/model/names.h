// Named charts: the program-wide chart name table, chart names with an
// optional <<file>> prefix, creation, copies, use and deletion.
//
// The table holds one 486-byte chart record per name and file. Each chart
// gets a key byte 2-255 (its hidden range names are built from it) or,
// once all 254 keys of its file are used, key 0 and a 16-bit chart id. A
// file's working chart has key 1 and hangs off its open-file record.
#pragma once

#include <cstdint>
#include <vector>

#include "core/errcode.h"
#include "core/files/openfiles.h"
#include "model/names/namecmds.h"

struct NameTable;

constexpr int kChartFirstKey = 2;
constexpr int kChartKeys = 254;            // keys 2-255
constexpr uint32_t kChartFilePartMax = 157;

// The file chart names are looked up in by default.
FileId ChartNameFile();
void ChartNameFileSet(FileId file);
void ChartNameFileReset();
// The table itself (null while no chart is named).
NameTable* ChartNameTable();
ErrCode ChartNameParse(const char* text, FileId* file, char name[16]);
ErrCode ChartNameLookup(const char* text, uint8_t** out);
ErrCode ChartNameLookupIn(FileId file, const char* text, uint8_t** out);
// 0, 2 for a bare file prefix naming another file, or the parse error.
int ChartNameCheck(const char* text);
// ChartNameCheck, then (outside a command sequence of the glue) the lookup.
ErrCode ChartNameExists(const char* text);
// References to charts are written "*name" (print ranges, the edit line).
// The chart a range-name node's text names, in the node's file: 9305 when
// the text does not start with "*", 9318 when no such chart exists.
ErrCode ChartRefFromName(uint32_t node, uint8_t** out);
// Reads "*name" at the cursor for the edit line: the name must be of an
// existing chart; without a node yet, an undefined range name of the text
// is declared for it. The cursor moves up to an argument separator that
// follows, else to the end of the text.
ErrCode ChartRefParse(const char** cursor, uint32_t* node);
// The name of a chart the table holds (16 bytes, zero-padded; all zero for
// a working chart or a chart the table does not hold).
void ChartNameGet(const uint8_t* chart, char name[16]);
ErrCode ChartIdAllocate(uint8_t* key, uint16_t* id);
ErrCode ChartNameFindOrCreate(const char* name, uint8_t** out);
char* ChartUniqueName(char* buffer);
uint8_t* ChartFindByKey(int key, int id);
// Calls routine for every named chart of the file until one answers
// nonzero (that answer), else 0.
int ChartNamedWalk(FileId file, int (*routine)(uint8_t* chart, void* ctx), void* ctx);
ErrCode ChartCreateFromSelection(const char* name, int setType, int typeArgument);
ErrCode ChartDelete(uint8_t* chart);
ErrCode ChartPartsRelease(uint8_t* chart, FileId file);
ErrCode ChartDeepCopy(FileId sourceFile, FileId targetFile, uint8_t* target, const uint8_t* source);
ErrCode ChartSaveAs(const char* name);
ErrCode ChartUseNamed(const char* name);
ErrCode ChartDeleteNamed(const char* name);
ErrCode ChartDeleteAll();
// A file closes: its charts go. The working chart is detached from the
// file's record unless the record itself leaves the open files (and comes
// back whole with an undone close).
ErrCode ChartWorkingDelete(FileId file, bool detach = true);
// Nonzero when the lock test is on and the file is locked against changes.
int ChartFileLocked(FileId file);
ErrCode ChartTableInsert(NameTable** table, const char* name, uint16_t size, uint8_t** out, FileId file);
// Every non-null text of an array of far addresses becomes a pooled copy;
// when one cannot be made it and all after it are cleared (9218).
ErrCode ChartTextsDup(int count, uint8_t* array);
ErrCode ChartTableRelease(NameTable** table);
// The chart names of the current file as lines of a name list, in name
// order.
ErrCode ChartNamesList(std::vector<RangeNameItem>* list);
// Forgets the table and the name file (tests, a new session).
void ChartNamesReset();
