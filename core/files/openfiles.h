// The list of open files. Every open file owns a run of the program-wide
// sheet numbering; list order is sheet order: a file's first sheet is the
// previous file's last sheet plus one. At most 256 sheets exist in all.
#pragma once

#include <cstdint>
#include <string>

#include "core/errcode.h"

using FileId = int16_t;

constexpr ErrCode kErrTooManySheets = 9499;
constexpr int kMaxSheetsInAll = 256;

// Empties the list and opens one untitled file with one sheet (file 0).
void FileListReset();
// Appends a file holding `sheets` sheets; answers 0 and its number, or 9499.
ErrCode FileListAppend(uint16_t sheets, const char* path, FileId* out);
// Closes a file: its sheets leave the numbering and later files move down.
ErrCode FileListRemove(FileId n);
// Adds `count` sheets at the end of a file (later files' sheets move up).
ErrCode FileSheetsInsert(FileId n, uint16_t count);

bool FileIsOpenNumber(FileId n);
int FileFirstSheet(FileId n);       // -1 when not open
int FileLastSheetIndex(FileId n);   // -1 when not open
int FileSheetSpan(FileId n);        // 0 when not open
// First and last program-wide sheet of a file; false when it is not open.
bool FileSheetRange(FileId n, int* first, int* last);
int SheetLastInUse();
FileId FileOfSheet(int sheet);      // -1 when no file holds it
int FileFirstSheetOfSheet(int sheet);
FileId FileNextNumber(FileId n);    // -1 after the last
FileId FilePrevNumber(FileId n);    // -1 for the first
int FileCount();
FileId FileNumberAt(int index);
const char* FilePath(FileId n);     // "" for an untitled or unknown file
void FileSetModified(FileId n, bool modified);  // -2: the last file
bool FileIsModified(FileId n);
void FileSetLocked(FileId n, bool locked);
bool FileIsLocked(FileId n);
