// The worksheet reader as the linked-file cell cache uses it: a closed
// linked file of either family is identified and the cells of the boxes
// that formulas need are read from it in values mode. A file that is not a
// worksheet, or one the reader refuses, answers its error; the cache then
// holds no cells and says why.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"
#include "core/files/access.h"
#include "core/files/openfiles.h"

struct LinkCacheEntry;

ErrCode WsLinkIdentify(FileHandle* h);
// The names of a closed file's sheets, into the link's cached copy.
ErrCode WsLinkReadNames(FileHandle* h, FileId link);
ErrCode WsLinkReadBox(FileHandle* h, LinkCacheEntry* entry, uint8_t sheet, CellAddr start, CellAddr end);
