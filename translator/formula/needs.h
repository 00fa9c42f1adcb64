// What the formula translation takes from the rest of the translator and
// from the host: translator texts, the translator's cell position with its
// row carry, and the host services of the value stack, the function
// attribute table, the host's formula reader and the character sets.
//
// Each is kept to the least the formulas need. The host services go through
// one table the host fills (NeedsHostInstall); a service the host has not
// given answers as a host without it would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/errcode.h"

// The translator's message for a malformed workbook, and for memory.
constexpr ErrCode kXlatorErrMalformed = 9236;
constexpr ErrCode kXlatorErrMemory = 9218;

// ---- translator texts ----
// The translator's own text of the number; "" for one it does not have.
const char* XlatorTextGet(uint16_t id);

// ---- cell positions ----
// A foreign sheet holds 16,384 rows and a native one 8,192: rows added to a
// position stay below 8192 and the excess moves the position on by sheets.
constexpr uint16_t kNativeRows = 8192;
constexpr uint16_t kForeignRows = 16384;

struct CellPos {
    uint16_t sheet = 0;   // native sheet, counted from the file's first
    uint16_t column = 0;
    uint16_t row = 0;     // below kNativeRows
};

// The position of a foreign row on a foreign sheet that starts at native
// sheet `sheet`.
CellPos CellPosFromForeign(uint16_t sheet, uint16_t column, uint32_t foreignRow);
void CellPosAddRows(CellPos* pos, uint32_t rows);

// The address text of a position for log lines: sheet letters, ":", "$"
// column letters, "$" row + 1.
std::string CellPosText(const CellPos& pos);
// Column letters A..Z, AA..IV; sheet letters the same.
std::string ColumnLetters(uint16_t column);

// ---- cell values ----
// The 8-byte result of a FORMULA record as a native 10-byte value (numbers
// as the 80-bit real, booleans as 0/1, texts, errors and "not available"
// as tags); answers the kind: 241 number, 240 boolean, 224 text, 208 not
// available, 192 any other error. `number` receives numbers and booleans,
// `error` the error code.
uint8_t FormulaResultToValue(const uint8_t result[8], uint8_t value[10], double* number, uint8_t* error);
// A number as the native 10-byte real; a kind's tag value.
void NativeRealFromDouble(double v, uint8_t out[10]);
void NativeValueTag(uint8_t tag, uint8_t out[10]);

// ---- host services ----
struct NeedsHost {
    // 383: the count of the host's named functions and their attribute
    // bytes, one per native number from 31 on (asked once per install).
    const uint8_t* (*fnAttrTableGet)(uint16_t* count) = nullptr;
    // 1088 with 901: reads code of the file form as the host's worksheet
    // reader does, at the cell of `sheet`, `column`, `row`; 0 when the host
    // would take it.
    ErrCode (*formulaCodeFromFileForm)(const uint8_t* code, size_t length, uint16_t sheet, uint16_t column,
                                       uint16_t row) = nullptr;
    // 379: a character code of the Windows set in the host's set.
    uint16_t (*tmbcsFromHost)(uint16_t code) = nullptr;
};
void NeedsHostInstall(const NeedsHost& host);
// The attribute table as the writer fetched it (the same bytes 383 gives).
void NeedsHostAttrTableSet(const uint8_t* table, uint16_t count);

// The services keep their names in a namespace of their own: the program's
// value stack has functions of the same names.
namespace host {

// 47 and 342: an integer as the host's packed cell number.
void ValPushInt(int16_t v);
uint16_t ValPopPacked();
// 50, 909 and 45: a number as the host's 10-byte real.
void ValPushZero();
void ValPushReal(double v);
void ValPopReal(uint8_t out[10]);

// 383: the attribute byte of a native function; 0xFF for a number the
// host has no attributes for.
uint8_t FnAttrOf(uint16_t native);
// 1088 + 901: whether the host's reader takes the code.
ErrCode FormulaCodeFromFileForm(const uint8_t* code, size_t length, uint16_t sheet, uint16_t column, uint16_t row);
// 379.
uint16_t TmbcsFromHost(uint16_t code);

}  // namespace host
