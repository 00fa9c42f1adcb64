// The data of a formula cell: a 25-byte record followed by its code.
//
//   0  10   value: a 10-byte real, or with exponent word 0xFFFF a tag in
//           byte 7: 224 text (far address of the text at 0, u16 length at 4),
//           192 ERR, 208 NA, 0 not computed
//   10 u32  ordering key / previous record of the chain
//   14 u32  next record of the chain
//   18 u32  CellAddr of the cell
//   22 u16  bits 0-11 code length; 15 visited, 14 expanding, 13 placed,
//           12 referred again while visited
//   24 u8   flags (kFormula* below)
//   25      FormulaCode
//
// A record keeps no link to the formulas that read it: every header byte
// costs a megabyte on a sheet of a million formulas. The order rebuild
// keeps its first-dependant links in a table of its own; once the order is
// built, a formula that others read is chained to the record behind it
// when that one reads it, and otherwise carries the propagate flag, so its
// readers are found through its changed bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/addr.h"
#include "base/cellref.h"

#pragma pack(push, 1)
struct FormulaRecord {
    uint8_t value[10];
    uint32_t prevOrKey;
    uint32_t next;
    CellAddr addr;
    uint16_t lenBits;
    uint8_t flags;
    uint8_t code[1];  // code length bytes

    uint16_t CodeLength() const { return lenBits & 0x0FFF; }
};
#pragma pack(pop)
static_assert(offsetof(FormulaRecord, code) == kFormulaRecordBytes, "formula record layout");
static_assert(offsetof(FormulaRecord, lenBits) == kFormulaLengthOffset, "formula record layout");

constexpr uint8_t kFormulaDirty = 0x01;
constexpr uint8_t kFormulaReportAlways = 0x02;
constexpr uint8_t kFormulaDbTable = 0x04;
constexpr uint8_t kFormulaPropagate = 0x08;
// Only while the order is rebuilt: the record has a first dependant (the
// rebuild's table names it while that one is not placed yet).
constexpr uint8_t kFormulaHasDependant = 0x10;
constexpr uint8_t kFormulaClock = 0x20;
constexpr uint8_t kFormulaVolatile = 0x40;
constexpr uint8_t kFormulaChained = 0x80;

constexpr uint16_t kOrdVisited = 0x8000;
constexpr uint16_t kOrdExpanding = 0x4000;
constexpr uint16_t kOrdPlaced = 0x2000;
constexpr uint16_t kOrdReferredAgain = 0x1000;

// Value tags (byte 7 when the exponent word is 0xFFFF).
constexpr uint8_t kFormulaValueNone = 0;
constexpr uint8_t kFormulaValueText = 224;
constexpr uint8_t kFormulaValueErr = 192;
constexpr uint8_t kFormulaValueNa = 208;

inline bool FormulaValueIsNumber(const uint8_t* v) { return !(v[8] == 0xFF && v[9] == 0xFF); }
inline uint8_t FormulaValueTag(const uint8_t* v) { return FormulaValueIsNumber(v) ? 1 : v[7]; }
inline void FormulaValueSetTag(uint8_t* v, uint8_t tag) {
    std::memset(v, 0, 10);
    v[7] = tag;
    v[8] = 0xFF;
    v[9] = 0xFF;
}
inline uint32_t FormulaValueTextFar(const uint8_t* v) {
    return static_cast<uint32_t>(v[0]) | (static_cast<uint32_t>(v[1]) << 8) | (static_cast<uint32_t>(v[2]) << 16) |
           (static_cast<uint32_t>(v[3]) << 24);
}
