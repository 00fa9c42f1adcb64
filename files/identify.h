// What a worksheet file is, read from its first record: the version word
// and, in the current family, the kind of file and the used area, whose
// sheet bytes give the file's sheets.
#pragma once

#include <cstdint>

#include "base/addr.h"

// The kept description of a file's first record.
struct WsFileBofInfo {
    uint16_t version = 0;
    uint16_t kind = 0;               // 4 marks a worksheet of the current family
    CellAddr areaStart = kAddrNone;    // the file's used area
    CellAddr areaEnd = kAddrNone;      // its sheet byte is the file's last sheet
    uint16_t extra = 0;
    uint8_t charSet = 0;
    uint8_t flags = 0;
    uint8_t converter[8] = {};
};

// The file kinds a caller expects or a first record gives.
constexpr uint16_t kWsKindOther = 0;
constexpr uint16_t kWsKindWorksheet = 1;
constexpr uint16_t kWsKindForeign = 2;

// Reads the first record at the start of a file (size bytes at bytes):
// {u16 type 0, u16 length, data}. Answers the version word, 0 when the bytes
// hold no first record; fills info and the file kind (kWsKind...). The older
// family (0x404-0x406) is one sheet of 256 columns by 8,192 rows; the
// current family (0x1000, 0x1002) brings its used area.
uint16_t WsFileBofVersion(const uint8_t* bytes, uint32_t size, WsFileBofInfo* info, uint16_t* kind);

// The number of sheets a first record describes (1 for the older family,
// 0 when the bytes are not a worksheet).
uint16_t WsFileBofSheets(const WsFileBofInfo& info);
