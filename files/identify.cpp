/*
 * Decodes a file's first record from a byte buffer, reading no further than the bytes present, and
 * derives a sheet count from the result. WsFileBofInfo alone joins the two steps: the count uses
 * its version and area, so it must be filled first. Nothing is kept between calls.
 */
#include "files/identify.h"

#include "core/files/wsversion.h"
#include "core/memory/farmem.h"

namespace {

constexpr uint16_t kBofType = 0;
constexpr uint32_t kHeaderBytes = 4;
constexpr uint16_t kCurrentBofLength = 26;
constexpr uint16_t kKindWorksheetWord = 4;

}  // namespace

uint16_t WsFileBofVersion(const uint8_t* bytes, uint32_t size, WsFileBofInfo* info, uint16_t* kind) {
    WsFileBofInfo out;
    uint16_t k = kWsKindOther;
    uint16_t version = 0;
    if (bytes != nullptr && size >= kHeaderBytes + 2 && MemRd16(bytes) == kBofType) {
        uint16_t length = MemRd16(bytes + 2);
        const uint8_t* data = bytes + kHeaderBytes;
        // The size test above keeps this subtraction from wrapping. A record cut off by the
        // buffer's end counts only the bytes present: size 20 with length 26 gives 16, enough for
        // the version but not for the current family's area.
        uint32_t have = size - kHeaderBytes < length ? size - kHeaderBytes : length;
        if (have >= 2) {
            version = MemRd16(data);
        }
        out.version = version;
        if (WsVersionIsOlder(version)) {
            k = kWsKindWorksheet;
            out.areaStart = AddrMake(0, 0, 0);
            out.areaEnd = AddrMake(255, 8191, 0);
            out.flags = 2;
        } else if (WsVersionIsCurrent(version) && have >= kCurrentBofLength) {
            out.kind = MemRd16(data + 2);
            k = out.kind == kKindWorksheetWord ? kWsKindWorksheet : kWsKindOther;
            out.areaStart = MemRd32(data + 4);
            out.areaEnd = MemRd32(data + 8);
            // Other kinds leave extra and flags at 0, while the character set and converter bytes
            // are taken for either.
            if (out.kind == kKindWorksheetWord) {
                out.extra = MemRd16(data + 12);
                out.flags = data[17];
            }
            out.charSet = data[16];
            for (int i = 0; i < 8; ++i) {
                out.converter[i] = data[18 + i];
            }
        } else if (WsVersionIsCurrent(version)) {
            version = 0;  // a current-family first record too short to hold its area
            out.version = 0;
        }
    }
    if (info != nullptr) {
        *info = out;
    }
    if (kind != nullptr) {
        *kind = k;
    }
    return version;
}

uint16_t WsFileBofSheets(const WsFileBofInfo& info) {
    if (WsVersionIsOlder(info.version)) {
        return 1;
    }
    if (!WsVersionIsCurrent(info.version) || info.areaStart == kAddrNone || info.areaEnd == kAddrNone) {
        return 0;
    }
    int first = AddrSheet(info.areaStart);
    int last = AddrSheet(info.areaEnd);
    // Both ends count, so sheets 0 to 2 give 3; a reversed area gives 0.
    return last >= first ? static_cast<uint16_t>(last - first + 1) : 0;
}
