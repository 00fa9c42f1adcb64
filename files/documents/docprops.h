// Document properties in a file: the six free texts, the last revisor, the
// creation and last-revision stamps, the editing time and the revisions
// count of an open file. Only files with the properties part (version
// 0x1002) hold them, as values of the container that follows the records;
// the other versions cannot, and saving properties there is reported as
// data left out.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/openfiles.h"

// Writes the properties of file n into the open container of the current
// file handle. For a version that cannot hold them only *warning is set
// (9539) when a text would be lost. 0 or the container's error.
ErrCode DocInfoWrite(FileId n, uint16_t version, uint16_t* warning);
// Reads them from the open container of the current file handle into file
// n; values that are missing or damaged are left as they were.
ErrCode DocInfoRead(FileId n);
