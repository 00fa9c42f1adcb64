// Identification of worksheet files and the choice of a save's version.
#include "files/stream/open.h"

#include <cstring>
#include <memory>
#include <strings.h>

#include "core/files/filename.h"
#include "core/files/wsversion.h"
#include "files/stream/stream.h"
#include "files/stream/translator.h"

namespace {

constexpr uint16_t kTypeBof = 0;
constexpr uint16_t kTypePasswordCurrent = 2;
constexpr uint16_t kPasswordRecordLeast = 14;
constexpr uint16_t kTypePasswordOlder = 75;
constexpr uint16_t kCurrentBofLength = 26;
constexpr uint16_t kVersionOtherNative = 0x8007;

// Versions recognised without the translator and not loadable.
bool IsOtherNative(uint16_t v) { return v == 0x600 || v == 0x801 || v == 0x802 || v == 0xA00 || v == 0x1C00; }

ErrCode Identify(WsStreamReader& reader, FileHandle* file, const FileSpec* spec, uint16_t expectedKind,
                 WsIdentity* out) {
    WsIdentity id;
    reader.SetSignatureCheck(true);
    uint16_t type = 0;
    uint16_t length = 0;
    const uint8_t* body = nullptr;
    bool atEnd = false;
    ErrCode e = reader.Next(&type, &body, &length, &atEnd);
    if (e) return e;
    // The first record as the descriptor reads it: header and body.
    uint8_t first[4 + kCurrentBofLength] = {};
    CodePutU16(first, type);
    CodePutU16(first + 2, length);
    std::memcpy(first + 4, body, length < kCurrentBofLength ? length : kCurrentBofLength);
    uint16_t bodyBytes = length < kCurrentBofLength ? length : kCurrentBofLength;
    uint16_t kind = kWsKindOther;
    uint16_t version = type == kTypeBof ? WsFileBofVersion(first, 4u + bodyBytes, &id.bof, &kind) : 0;
    if (type == kTypeBof && version == 0 && length >= 2) version = CodeGetU16(body);
    ErrCode result = kErrOk;
    if (WsVersionIsOlder(version)) {
        id.reader = kReaderOlder;
        kind = kWsKindWorksheet;
    } else if (WsVersionIsCurrent(version)) {
        id.reader = kReaderCurrent;
        id.bof.version = version;
        id.storedState = length >= kCurrentBofLength && (body[17] & 0x08) && !(body[17] & 0x01);
        id.containerNeeded = version == kWsVersionCurrentOther;
        if (length >= kCurrentBofLength && (CodeGetU16(body + 14) & 0xFF) == 7) {
            // The format data is in the older companion format.
            if (ErrCode bind = Cw3PlusBind()) return bind;
        }
    } else if (version == kWsVersionOtherSheet) {
        id.reader = kReaderOther;
        kind = kWsKindForeign;
    } else if (version == kWsVersionAddinRegistry) {
        id.reader = kReaderAddinRegistry;
        kind = kWsKindForeign;
    } else if (IsOtherNative(version)) {
        kind = kWsKindOther;
    } else if (type == kTypeBof && length == kCurrentBofLength && version > kWsVersionCurrentOther &&
               version != kVersionOtherNative && expectedKind == kWsKindWorksheet) {
        // Written by a later version of this format: say so rather than
        // calling it foreign.
        return kErrFileLaterVersion;
    } else {
        int16_t claimed = 0;
        uint8_t stand[4 + kXlatorFirstRecordBytes] = {};
        if (ErrCode x = XlatorIsForeignFile(file, spec, &claimed, stand + 4)) return x;
        if (claimed != 1) return kErrNotTranslatable;
        // The translator hands the file's records over in the program's own
        // form: its first record describes the file as ours would.
        CodePutU16(stand, kTypeBof);
        CodePutU16(stand + 2, kXlatorFirstRecordBytes);
        WsFileBofVersion(stand, sizeof stand, &id.bof, nullptr);
        // Its flags byte is the translator's own: no program of ours has
        // sealed or reserved a foreign workbook.
        id.bof.flags = 0;
        id.reader = kReaderTranslator;
        id.version = kWsVersionCurrent;
        id.kind = kWsKindWorksheet;
        reader.SetSignatureCheck(false);
        *out = id;
        return kErrOk;
    }
    id.version = version;
    id.kind = kind;
    reader.SetSignatureCheck(false);
    e = reader.Next(&type, &body, &length, &atEnd);
    if (e == kErrOk) {
        if (WsVersionIsCurrent(version) && type == kTypePasswordCurrent) {
            // The check word's second byte is data byte 13: a shorter
            // record asks for a password that nothing could match.
            if (length < kPasswordRecordLeast) return kErrLinkNotWorksheet;
            id.passwordRecord = true;
            id.checkWord = WsPasswordRecordCheck(body, length);
            result = kErrNeedsPassword;
        } else if (!WsVersionIsCurrent(version) && type == kTypePasswordOlder && length >= 2) {
            id.passwordRecord = true;
            id.checkWord = CodeGetU16(body);
            result = kErrNeedsPassword;
        }
    } else if (!atEnd) {
        return e;
    }
    if (expectedKind != kind && id.reader != kReaderTranslator) {
        result = expectedKind == kWsKindWorksheet ? kErrLinkNotWorksheet : kErrNotExpectedKind;
    }
    *out = id;
    return result;
}

}  // namespace

ErrCode WsFileOpenIdentify(FileHandle* file, uint16_t expectedKind, WsIdentity* out, const FileSpec* spec) {
    uint32_t start = 0;
    if (FileTell(file, &start)) start = 0;
    auto reader = std::make_unique<WsStreamReader>(file);
    ErrCode e = Identify(*reader, file, spec, expectedKind, out);
    // Back to where the load starts; a file that cannot go back is unusable.
    if (FileSeek(file, static_cast<int32_t>(start), 0) && (!e || e == kErrNeedsPassword)) e = kErrContainerRead;
    return e;
}

ErrCode WsFileOpenHeader(FileHandle* file, WsHeader* header) {
    *header = WsHeader{};
    WsIdentity id;
    ErrCode e = WsFileOpenIdentify(file, kWsKindWorksheet, &id);
    if (e != kErrOk && e != kErrNeedsPassword) return e;
    // Only the two families read as worksheets; a file the translator
    // claimed waits for the translator.
    if (id.reader != kReaderCurrent && id.reader != kReaderOlder) return kErrLinkNotWorksheet;
    const uint16_t sheets = WsFileBofSheets(id.bof);
    if (sheets == 0) return kErrLinkNotWorksheet;
    header->firstSheet = 0;
    header->lastSheet = static_cast<uint8_t>(sheets - 1);
    if (id.reader == kReaderCurrent) header->flags = id.bof.flags & (kWsHeaderSealed | kWsHeaderReserved);
    header->startCell = id.bof.areaStart;
    header->endCell = id.bof.areaEnd;
    return e;
}

ErrCode WsImageIdentify(const uint8_t* data, uint32_t size, uint16_t expectedKind, WsIdentity* out) {
    auto reader = std::make_unique<WsStreamReader>(data, size);
    return Identify(*reader, nullptr, nullptr, expectedKind, out);
}

ErrCode WsFilePasswordCheck(const WsIdentity& id, char* password, WsPasswordKey* key) {
    WsPasswordKey k;
    WsFileKeyDerive(password, WsVersionIsOlder(id.version), &k);
    if (password) WsSecretWipe(password, std::strlen(password));
    if (!k.hash || k.check != id.checkWord) {
        WsSecretWipe(&k, sizeof k);
        *key = WsPasswordKey{};
        return kErrWrongPassword;
    }
    *key = k;
    WsSecretWipe(&k, sizeof k);
    return kErrOk;
}

bool WsExtIsOlderFamily(const char* ext) {
    if (!ext) return false;
    if (*ext == '.') ++ext;
    const char* older = FileText(3329);
    return older && *older && strcasecmp(ext, older) == 0;
}

ErrCode WsFileVersionForName(const char* name, uint16_t* version) {
    FileSpec spec;
    if (ErrCode e = FileSpecFromText(&spec, name)) return e;
    char ext[16] = {};
    if (spec.extLen > 1 && spec.extLen < sizeof ext) std::memcpy(ext, spec.text + spec.extOff + 1, spec.extLen - 1u);
    const char* own = FileText(3330);
    if (WsExtIsOlderFamily(ext)) {
        *version = kWsVersionOlderLast;
    } else if (own && *own && strcasecmp(ext, own) == 0) {
        *version = kWsVersionCurrent;
    } else {
        *version = kWsVersionCurrentOther;
    }
    return kErrOk;
}
