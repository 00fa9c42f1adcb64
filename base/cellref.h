// The 32-bit word kept for every stored cell.
//
//   below 0x10000          empty (0 is the normal empty value)
//   0xFFFF0000 | p         an immediate packed cell number p (cell type 8)
//   0x80000000-0xBFFFFFFF  a compact real (below): a 10-byte real (cell
//                          type 4) kept in the word, without data
//   anything else          far address of typed cell data; the tag of its
//                          heap block is the cell type (1 label, 2 formula,
//                          4 10-byte real, 6 ERR/NA constant). The cell
//                          heap hands out selectors below 0x8000 only.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/types.h"

using CellRef = uint32_t;

constexpr CellRef kCellRefEmpty = 0;
constexpr CellRef kCellRefImmediate = 0xFFFF0000u;

enum CellType : uint8_t {
    kCellTypeNone = 0,
    kCellTypeLabel = 1,
    kCellTypeFormula = 2,
    kCellTypeLabelAlt = 5,   // accepted as a label, never created
    kCellTypeNumber = 4,
    kCellTypeSpecial = 6,
    kCellTypeNumberAlt = 7,  // accepted as a number, never created
    kCellTypeImmediate = 8,
};

// Codes of a type-6 cell.
constexpr uint16_t kSpecialErr = 192;
constexpr uint16_t kSpecialNa = 208;

// What a cell holds, as the commands see it.
enum CellKindValue : uint8_t {
    kCellBlank = 0,
    kCellLabel = 1,
    kCellNumber = 2,
    kCellFormula = 3,
    kCellErr = 4,
    kCellNa = 5,
};

constexpr uint32_t kLabelMaxBytes = 512;  // prefix and text, without the NUL
// A formula cell's data: a record of kFormulaRecordBytes, then the code;
// the u16 at kFormulaLengthOffset holds the code length in bits 0-11.
constexpr uint32_t kFormulaRecordBytes = 25;
constexpr uint32_t kFormulaLengthOffset = 22;

inline constexpr bool CellRefIsEmpty(CellRef r) { return r < 0x10000u; }
inline constexpr bool CellRefIsImmediate(CellRef r) { return r >= kCellRefImmediate; }
inline constexpr bool CellRefIsCompact(CellRef r) { return r >= 0x80000000u && r < 0xC0000000u; }
inline constexpr bool CellRefIsData(CellRef r) { return r >= 0x10000u && r < 0x80000000u; }
inline constexpr uint16_t CellRefPacked(CellRef r) { return static_cast<uint16_t>(r & 0xFFFF); }
inline constexpr CellRef CellRefMakeImmediate(uint16_t packed) { return kCellRefImmediate | packed; }

// Native pointer of a cell's data (nullptr for empty, immediate and
// compact words).
uint8_t* CellRefData(CellRef r);
// 0 empty, 8 immediate, 4 compact, else the tag of the data's heap block.
uint8_t CellRefType(CellRef r);
// The same, also answering the data pointer: nullptr for a compact word
// too, whose ten bytes CellRefCompactReal10 gives.
uint8_t CellRefTypeData(CellRef r, uint8_t** data);
uint8_t CellKind(CellRef r);
// Size of the data of a given type, as stored.
uint32_t CellDataSize(uint8_t type, const uint8_t* data);

// The compact real: most numbers of a sheet too large for the packed form
// (prices, counts, halves past 128) would otherwise take ten bytes of cell
// heap each. 0x80000000 | m << 3 | s is m / 2^s, m a 27-bit signed whole
// number and s 0-7: exact in both directions, so the value depends on no
// rounding mode. Readers see cell type 4 and get the ten bytes it stands for.
inline int32_t CellRefCompactWhole(CellRef r) { return static_cast<int32_t>(r << 2) >> 5; }
inline long double CellRefCompactValue(CellRef r) {
    static constexpr long double kScale[8] = {1.0L, 0.5L, 0.25L, 0.125L, 0.0625L, 0.03125L, 0.015625L, 0.0078125L};
    return static_cast<long double>(CellRefCompactWhole(r)) * kScale[r & 7];
}
inline void CellRefCompactReal10(CellRef r, uint8_t* out) {
    int32_t m = CellRefCompactWhole(r);
    uint64_t a = m < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(m)) : static_cast<uint64_t>(m);
    uint64_t mant = 0;
    uint16_t se = 0;
    if (a) {
        int lz = __builtin_clzll(a);
        mant = a << lz;
        se = static_cast<uint16_t>((16383 + 63 - lz - static_cast<int>(r & 7)) | (m < 0 ? 0x8000 : 0));
    }
    std::memcpy(out, &mant, 8);
    std::memcpy(out + 8, &se, 2);
}
// The compact word of a 10-byte real: for +0 and every normal number that
// is a whole multiple of 1/128 with |m| < 2^26 at the smallest such s; 0
// for anything else (-0, unnormal encodings, finer fractions, larger
// magnitudes, infinities and NaNs).
inline CellRef CellRefMakeCompact(const uint8_t* real10) {
    uint64_t mant;
    uint16_t se;
    std::memcpy(&mant, real10, 8);
    std::memcpy(&se, real10 + 8, 2);
    int e = se & 0x7FFF;
    if (e == 0) return mant == 0 && !(se & 0x8000) ? 0x80000000u : 0;
    if (e == 0x7FFF || !(mant >> 63)) return 0;
    int tz = __builtin_ctzll(mant);
    int k = e - 16383 - 63 + tz;  // the value is (mant >> tz) * 2^k
    if (k < -7 || k > 25) return 0;
    uint64_t m = mant >> tz;
    if (m >= (1u << 26)) return 0;
    if (k > 0) m <<= k;  // below 2^51: no overflow
    if (m >= (1u << 26)) return 0;
    uint32_t s = k < 0 ? static_cast<uint32_t>(-k) : 0;
    uint32_t word = static_cast<uint32_t>(se & 0x8000 ? -static_cast<int64_t>(m) : static_cast<int64_t>(m));
    return 0x80000000u | ((word & 0x07FFFFFFu) << 3) | s;
}
