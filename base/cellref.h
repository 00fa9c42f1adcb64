// The 32-bit word kept for every stored cell.
//
//   below 0x10000          empty (0 is the normal empty value)
//   0xFFFF0000 | p         an immediate packed cell number p (cell type 8)
//   anything else          far address of typed cell data; the tag of its
//                          heap block is the cell type (1 label, 2 formula,
//                          4 10-byte real, 6 ERR/NA constant)
#pragma once

#include <cstdint>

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
inline constexpr bool CellRefIsData(CellRef r) { return r >= 0x10000u && r < kCellRefImmediate; }
inline constexpr uint16_t CellRefPacked(CellRef r) { return static_cast<uint16_t>(r & 0xFFFF); }
inline constexpr CellRef CellRefMakeImmediate(uint16_t packed) { return kCellRefImmediate | packed; }

// Native pointer of a cell's data (nullptr for empty and immediate words).
uint8_t* CellRefData(CellRef r);
// 0 empty, 8 immediate, else the tag of the data's heap block.
uint8_t CellRefType(CellRef r);
// The same, also answering the data pointer.
uint8_t CellRefTypeData(CellRef r, uint8_t** data);
uint8_t CellKind(CellRef r);
// Size of the data of a given type, as stored.
uint32_t CellDataSize(uint8_t type, const uint8_t* data);
