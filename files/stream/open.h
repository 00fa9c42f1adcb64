// Opening and identifying a worksheet file. The first record gives the
// version word, which selects the reader (older family, current family, the
// add-in registry file, or the translator for a foreign workbook); a
// password record right behind it asks for the password. Identification
// only reads: it never cuts, stamps or otherwise changes the file, and it
// leaves the file at its first byte for the load.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/files/access.h"
#include "core/files/holds.h"
#include "files/identify.h"
#include "files/stream/scramble.h"

enum WsReaderState : uint8_t {
    kReaderNone = 0,
    kReaderOther = 1,        // recognised, not loadable
    kReaderOlder = 2,
    kReaderCurrent = 3,
    kReaderAddinRegistry = 4,
    kReaderTranslator = 5,
};

constexpr uint16_t kWsVersionAddinRegistry = 0x2000;
constexpr uint16_t kWsVersionOtherSheet = 0x1402;

// What identification found.
struct WsIdentity {
    WsFileBofInfo bof;
    uint16_t version = 0;
    uint16_t kind = kWsKindOther;       // kWsKind...
    WsReaderState reader = kReaderNone;
    bool passwordRecord = false;        // the file is protected
    uint16_t checkWord = 0;             // the check word the file holds
    bool containerNeeded = false;       // 0x1002: properties after the records
    bool templateFile = false;          // a 0x1002 file under the template extension
    bool storedState = false;           // the stored values are current
};

// Identifies an open file from its current position; expected kind is what
// the caller wants (kWsKindWorksheet as a rule). 0, 9381 (a password is
// needed; *out is filled), or an error: 9236 truncated, 9287 not a
// worksheet or a malformed record, 9288 not the kind expected, 9385 neither
// native nor translatable, 9504 a native file of a later version.
ErrCode WsFileOpenIdentify(FileHandle* file, uint16_t expectedKind, WsIdentity* out, const FileSpec* spec = nullptr);
// The file layer's identification before an open (its slot): a worksheet
// of either family is identified as above and its first record described
// for the open: the sheets it brings, whether it is sealed or reserved, its
// used area. 0, 9381 (the header is filled too), 9287 for a file that is
// no worksheet of either family, or the identification's error.
ErrCode WsFileOpenHeader(FileHandle* file, WsHeader* header);
// The same as WsFileOpenIdentify for a file image in memory.
ErrCode WsImageIdentify(const uint8_t* data, uint32_t size, uint16_t expectedKind, WsIdentity* out);

// Checks a typed password against the file's check word: 0 with *key
// derived and active, or 9351 (*key cleared). The typed text is wiped in
// every case; the caller keeps no copy.
ErrCode WsFilePasswordCheck(const WsIdentity& id, char* password, WsPasswordKey* key);

// The version word a save writes for a file name, by its extension: the
// older family's extension gives 0x406, the current family's own 0x1000,
// every other 0x1002 (with the properties part). 0 or the name's error.
ErrCode WsFileVersionForName(const char* name, uint16_t* version);
// Whether an extension (with or without its dot) asks for the older family.
bool WsExtIsOlderFamily(const char* ext);
