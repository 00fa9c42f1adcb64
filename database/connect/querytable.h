// Numbered copies of database files. Before a save writes into the table
// of a database file, the file is copied to the first free name FILE0001
// to FILE9999 of its folder (its extension kept); the copy of an SQLite
// file is taken through its driver, so that it is a consistent database
// even while the connection is open. A save that fails gives the copy the
// database's name in one step (rename over); one that succeeds deletes
// the copy. Only what an operation made is ever deleted.
#pragma once

#include <string>

#include "core/errcode.h"

struct DatabaseEntry;

constexpr ErrCode kErrQueryFile = 11367;
constexpr ErrCode kErrQueryPath = 9304;
constexpr ErrCode kErrQueryShortWrite = 9421;

// The first numbered name FILEnnnn.<extension> in the DOS folder (ending
// in a backslash) that names no file; 11367 when all 9,999 do.
ErrCode QueryTempFileName(std::string* out, const char* extension, const char* directory);
// A byte copy of a file in 2,048-byte blocks into a new file: 0, the file
// layer's error of a read, or 9421 for a short write. A copy that fails is
// deleted.
ErrCode QueryFileCopy(const char* source, const char* destination);
// The copy takes the database's name, replacing it: 9304 when a path is
// empty, 11367 when the rename fails (both files stay).
ErrCode QueryFileRestore(const char* database, const char* copy);
// The database's numbered copy through its driver (online backup), into
// the first free numbered name of the database file's folder: its DOS
// path in *copy.
ErrCode QueryDatabaseCopy(DatabaseEntry* database, const char* databasePath, std::string* copy);
