// Outside tables as files of their own: a table file opened from File Open
// becomes a worksheet that stands for its table, and saving it writes the
// table back. An SQLite file is the database; it holds the table named as
// the file (else its only table). A dBase file has no driver here.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/openfiles.h"

constexpr int16_t kTableFileSqlite = 19;
constexpr int16_t kTableFileDbase = 20;

ErrCode DatabaseTableOpenDriver(const char* name, int16_t type, int import, uint16_t mode, FileId* out);
ErrCode DatabaseTableSaveDriver(FileId n, const char* name, int16_t type, uint16_t mode);
