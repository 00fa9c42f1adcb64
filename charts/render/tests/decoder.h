// A reader of display lists for the tests, written from the record format
// alone: it walks records by the length rule, follows taken links, and
// answers the records it met (op, flags, payload bytes).
#pragma once

#include <cstdint>
#include <vector>

#include "charts/render/dlist.h"
#include "core/memory/farmem.h"

namespace dltest {

struct Record {
    uint8_t op = 0, flags = 0;
    std::vector<uint8_t> payload;   // bytes after the two header bytes
    uint16_t Word(size_t i) const { return static_cast<uint16_t>(payload[2 * i] | (payload[2 * i + 1] << 8)); }
};

inline size_t RecordBytes(const uint8_t* p) {
    uint8_t op = p[0];
    if (op == 0) return 1;
    if (op == 0x7F || !(op & 0x80)) return 2;
    if ((p[1] & 0x1F) != 0) return 2 + (p[1] & 0x1F);
    return 4 + static_cast<size_t>(p[2] | (p[3] << 8));
}

// The records of bytes [p, p + n); pads are skipped. ok is false when a
// record runs past the end.
inline std::vector<Record> Records(const uint8_t* p, size_t n, bool* ok = nullptr) {
    std::vector<Record> out;
    if (ok) *ok = true;
    for (size_t at = 0; at < n;) {
        size_t size = RecordBytes(p + at);
        if (at + size > n) {
            if (ok) *ok = false;
            break;
        }
        if (p[at] != 0) out.push_back(Record{p[at], p[at + 1], std::vector<uint8_t>(p + at + 2, p + at + size)});
        if (p[at] == 0x7F) break;
        at += size;
    }
    return out;
}

// The active records played from a head block, links followed and not
// listed, up to the end record.
inline std::vector<Record> Played(const uint8_t* head) {
    std::vector<Record> out;
    const uint8_t* at = head;
    for (int guard = 0; at != nullptr && guard < 4000000; ++guard) {
        uint8_t op = at[0], flags = at[1];
        size_t size = RecordBytes(at);
        if (op == 0x7F) break;
        if (op == 0x81 && (flags & 0xA0) == 0xA0 && MemRd32(at + 2) != 0) {
            at = ChartDlNearOf(MemRd32(at + 2));
            continue;
        }
        if (op != 0 && (flags & 0x20)) out.push_back(Record{op, flags, std::vector<uint8_t>(at + 2, at + size)});
        at += size;
    }
    return out;
}

}  // namespace dltest
