// The character set a worksheet file keeps its texts in. The current
// family names it in its first record (a set code byte); the older family
// has none of its own: its versions were written in the DOS sets (0x404 in
// the country's DOS page, 0x405 and 0x406 in the alternative one). Texts
// cross between that set and the program's multi-byte set here, and only
// here, so that a record reader never sees the file's bytes as the
// program's own.
//
// A file that names the program's own set (or the 0 that earlier builds of
// this program wrote) needs no conversion: its texts are used in place.
// That set is 1: its code group 1 is code page 850, as in the files of
// other programs that name set 1, whose letters (after 0x01 or as lone
// bytes) are therefore the program's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/identify.h"

// Set codes the older family's texts are in.
constexpr uint8_t kWsSetOlderFirst = 101;   // version 0x404: the DOS page
constexpr uint8_t kWsSetOlderLater = 102;   // versions 0x405, 0x406

struct WsFileCharSet {
    uint8_t code = 0;
    bool own = true;   // the program's own set: texts are copied as they are
};

// The set code this program writes into the first records of its files.
uint8_t WsOwnCharSetCode();
// The set of a file by its first record (either family).
WsFileCharSet WsFileCharSetOf(const WsFileBofInfo& bof);
// The set the older family's version keeps its texts in.
WsFileCharSet WsOlderCharSet(uint16_t version);

enum WsTextDirection : int {
    kWsTextRead = 0,    // file to program
    kWsTextWrite = 1,   // program to file
};
// Converts a NUL-terminated text into destination (size bytes with the
// terminator). 1 when the whole text was converted, 0 when it was cut (the
// destination is terminated in both cases).
int WsFileTextConvert(const WsFileCharSet& set, const char* source, char* destination, size_t size,
                      WsTextDirection direction);
// The converter the older family's reader and writer take for a version's
// texts (direction as above, as an int).
using WsOlderTextFn = int (*)(const char* source, char* destination, size_t size, int direction);
WsOlderTextFn WsOlderTextConvert(uint16_t version);
