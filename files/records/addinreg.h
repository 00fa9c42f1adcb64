// The add-in registry file (version 0x2000): a small file in the worksheet
// record framing that lists the installed add-ins. Type 2 holds the add-ins'
// directory, type 3 one entry each; the add-in manager reads the entries,
// this reader only frames and checks them.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/access.h"

struct AddinRegistrySink {
    // The directory text (NUL-terminated inside its record).
    ErrCode (*directory)(void* ctx, const char* text) = nullptr;
    // One entry's bytes, for the add-in manager to read.
    ErrCode (*entry)(void* ctx, const uint8_t* data, uint16_t length) = nullptr;
    void* ctx = nullptr;
};

// Reads an add-in registry file from the start of an open file: 0, 9288
// when it is another kind of file, or the stream's error.
ErrCode WsAddinRegistryRead(FileHandle* file, const AddinRegistrySink& sink);
