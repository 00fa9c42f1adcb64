// Formula byte code: opcodes, operand lengths, the @function attribute
// table and the walkers that step over compiled code.
//
// Code is postfix. Operands follow their opcode byte directly, multi-byte
// values little-endian. In the memory form a range operand (opcode 2) is the
// far address of a RefNode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"

enum FormulaOpcode : uint8_t {
    kOpNumber = 0,        // 10-byte real
    kOpCell = 1,          // CellAddr, relative flags in bits 13-15 of the row word
    kOpRange = 2,         // far address of a RefNode
    kOpEnd = 3,           // optional NUL-terminated note follows
    kOpParen = 4,         // the operand before it was written in parentheses
    kOpPacked = 5,        // 16-bit packed cell number
    kOpString = 6,        // text up to and including NUL
    kOpRefName = 7,       // far address of a RefNode, evaluated as a reference
    kOpRefNameAbs = 8,
    kOpInvalidRef = 9,    // 4 unused bytes
    kOpErrRef = 10,       // 4 address bytes, evaluates to ERR
    kOpConstant = 11,     // 10-byte value
    kOpTypedRef = 12,     // 4 bytes
    kOpReserved = 13,     // 4 bytes
    kOpNeg = 14,
    kOpAdd = 15,
    kOpSub = 16,
    kOpMul = 17,
    kOpDiv = 18,
    kOpPow = 19,
    kOpEq = 20,
    kOpNe = 21,
    kOpLe = 22,
    kOpGe = 23,
    kOpLt = 24,
    kOpGt = 25,
    kOpAnd = 26,
    kOpOr = 27,
    kOpNot = 28,
    kOpUPlus = 29,
    kOpConcat = 30,
    kOpFirstFunction = 31,
    kOpIf = 59,
    kOpAddinCall = 122,   // count byte, u16 length n, n bytes
    kOpExtended = 166,    // function number is the packed operand before it; count byte
    kOpLastBasic = 165,
    kOpFunction214 = 214,
    kOpDbField = 215,     // 4 bytes
    kOpDbRange = 216,     // 4 bytes
    kOpDbEqual = 217,     // none
    kOpDbReal = 218,      // 10 bytes
    kOpDbDiffer = 219,    // none
};

constexpr size_t kFormulaCodeBuffer = 1100;
constexpr size_t kFormulaCodeFileLimit = 1088;
constexpr int kFormulaMaxPending = 49;
constexpr uint16_t kFunctionCount = 262;          // opcodes 31..292 by function number
constexpr uint16_t kExtendedFirst = 167;
constexpr uint16_t kExtendedLast = 292;


// FnArgSpec bits.
constexpr uint8_t kArgCountMask = 0x07;
constexpr uint8_t kArgRangeArgs = 0x10;   // last fixed argument compiles as a range
constexpr uint8_t kArgClock = 0x20;       // recalc on clock, undo, intl changes
constexpr uint8_t kArgVolatile = 0x40;
constexpr uint8_t kArgCountByte = 0x80;   // variable count: bits 0-2 are the minimum
constexpr uint8_t kArgUsed = 0x08;        // set at run time when a formula uses it

// One attribute byte per function number 31..292 (index number - 31).
extern uint8_t FnArgSpec[kFunctionCount];

inline uint8_t FnArgSpecOf(uint16_t number) {
    return (number >= 31 && number < 31 + kFunctionCount) ? FnArgSpec[number - 31] : 0;
}
// Fixed count, or minus the minimum when variable.
int FunctionArgSpec(uint16_t number);

// Operand bytes of opcodes 0..12 (0: handled specially).
extern const uint8_t kFormulaOperandBytes[13];

inline uint16_t CodeGetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t CodeGetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline void CodePutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void CodePutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Walkers. `end` bounds every read: a token that would run past it answers
// nullptr (bad code never makes a walker read outside the buffer).
//
// Code is walked token by token many times over (on every load, save, copy
// and structure change), so the length of each token whose opcode alone
// fixes it is looked up in a table filled with the function attributes;
// 0 there (a text, an add-in call, or a table not yet filled) sends the
// walker to the full decision.
extern uint8_t FormulaTokenBytes[256];
void FormulaTokenBytesFill();
const uint8_t* FormulaTokenEndDecided(const uint8_t* pos, const uint8_t* end);
inline const uint8_t* FormulaTokenEnd(const uint8_t* pos, const uint8_t* end) {
    if (!pos || pos >= end) return nullptr;
    size_t len = FormulaTokenBytes[*pos];
    if (!len) return FormulaTokenEndDecided(pos, end);
    return len <= static_cast<size_t>(end - pos) ? pos + len : nullptr;
}
int FormulaTokenLength(const uint8_t* pos, const uint8_t* end);  // -1 when bad
// Next token among 1, 2, 3 and 12 at or after pos; nullptr at the end.
const uint8_t* FormulaNextOperand(const uint8_t* pos, const uint8_t* end, uint8_t* opcode);
// Length of the code up to and including opcode 3 (without a note), -1 when bad.
int FormulaCodeLength(const uint8_t* code, size_t size);

// Formula flag set for the database-table functions.
constexpr uint8_t kFormulaFlagDbTable = 4;
// 0, or 9535 when more than 49 operands are pending or the code is malformed.
// Code that came from a file (fromFile) may hold no opcode whose operand is
// an address in this program's memory (12, 13): 9535 for those too.
ErrCode FormulaCodeCheck(const uint8_t* code, size_t size, uint8_t* flags, bool fromFile = false);

// Calls fn for the RefNode of every opcode 2 (far address); stops at the
// first nonzero answer when asked.
using FormulaRangeFn = int (*)(uint32_t nodeFar, void* ctx);
int FormulaForEachRange(const uint8_t* code, size_t size, bool stopOnFirst, FormulaRangeFn fn, void* ctx);
