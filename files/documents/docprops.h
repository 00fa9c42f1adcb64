// Document properties in a file: the six free texts, the last revisor, the
// creation and last-revision stamps, the editing time and the revisions
// count of an open file. Only files with the properties part (version
// 0x1002) hold them, as values of the container that follows the records;
// the other versions cannot, and saving properties there is reported as
// data left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/errcode.h"
#include "core/files/openfiles.h"

// Where the name of the user who saves comes from: the property layer
// above installs it. An empty slot, or an empty name, leaves the author
// and the last revisor as they were.
struct DocPropsHooks {
    // The user's name into buffer (size bytes with the terminator).
    ErrCode (*userName)(char* buffer, size_t size) = nullptr;
};
void DocPropsSetHooks(const DocPropsHooks& hooks);
const DocPropsHooks& DocPropsHooksGet();
// The longest user name taken, without its terminator.
constexpr size_t kDocUserNameMax = 128;

// Writes the properties of file n into the open container of the current
// file handle. For a version that cannot hold them only *warning is set
// (9539) when a text would be lost. The saving user becomes the last
// revisor, and the author as well at the file's first save with
// properties. 0 or the container's error.
ErrCode DocInfoWrite(FileId n, uint16_t version, uint16_t* warning);
// Reads them from the open container of the current file handle into file
// n; values that are missing or damaged are left as they were.
ErrCode DocInfoRead(FileId n);
// One text kind (0 comments, 1 title ...) from the open container of the
// current file handle, cut to the kind's limit; empty when it has none.
std::string DocInfoReadText(uint16_t kind);
