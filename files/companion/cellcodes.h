// What the cell-attribute records of a companion share: the classic
// attribute code each style of a sheet packs to, the style each code read
// back comes to, and the little-endian helpers of their bodies.
//
// A cell keeps its style as an index into its file's style pool; the
// companion keeps the 32-bit classic code of that style (CellAttrWord).
// Packing is lossy, so reading compares first: a cell whose style already
// packs to the code it is given keeps its style.
#pragma once

#include <cstdint>
#include <vector>

#include "files/companion/records.h"
#include "model/attrs/attrs.h"

namespace fmtcells {

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline void Put16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>* out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A damaged companion: marked on the companion being read, and the answer
// that stops the load.
inline int Damaged() {
    FmtIo().damaged = true;
    return kFmtDamaged;
}

// Writes one whole record {u16 type, u16 length, body}.
void WriteRecord(int type, const std::vector<uint8_t>& body);

// The classic code a cell word's style packs to on the sheet (the sheet's
// file must hold the current format layer). Words without a style of their
// own (no index, or a named style) pack as index 0 does.
uint32_t CodeOfWord(int sheet, AttrWord word);
// The style-pool index a classic code comes back as on the sheet; 0 for
// code 0. False when the pool cannot take the style.
bool IndexOfCode(int sheet, uint32_t code, uint16_t* index);
// Gives columns [first, first + count) of the row the style of code,
// leaving every cell whose style packs to it already. False when the pool
// or the row store fails.
bool ApplyCodeRuns(int sheet, int row, const uint32_t* codes, const int* counts, int runs);
// True when a word names a style of its own (so that its row is written).
inline bool WordHasStyle(AttrWord w) {
    uint16_t idx = AttrStyleIndex(w);
    return idx > 16;
}
// Forgets both caches (a new companion, or the pool may have changed).
void CodesReset();

}  // namespace fmtcells
