// The file form of formula code, used by worksheet files, undo records and
// copies: references are written out in place of live range nodes.
//
// Writing modes: 0 the program's own form (node addresses kept); 2 and 0x22
// no part stored as an offset; 0x24 column, row and sheet parts stored as
// offsets from the formula's cell. Outside mode 0 a sheet part that is not an
// offset is the sheet's index within the formula's file.
// Reading modes: 0 the own form; 8 and 0x10 file modes (addresses pass the
// worksheet reader's translation); others take addresses as they stand.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"
#include "base/addr.h"

constexpr size_t kFileStringMax = 513;

// The worksheet reader's translation of addresses read in file modes.
using FileAddrTranslateFn = CellAddr (*)(CellAddr a);
void FormulaSetFileAddrTranslate(FileAddrTranslateFn fn);

// Memory form to file form: 0 or 9279. *size holds the room in `out` and
// receives the bytes written.
ErrCode FormulaCodeToFile(const uint8_t* code, size_t codeLength, uint8_t formulaFlags, uint8_t* out,
                          size_t* size, CellAddr base, uint8_t mode);

// File form to memory form (into a buffer of kFormulaCodeBuffer bytes): 0,
// 9218, 9287, 9305, 9497 or 9535. Outside the own form an opcode whose
// operand is an address in memory (12, 13) is refused with 9535; in the file
// modes a reference whose row word has bits above the 13-bit row is 9287. On failure `out` holds only the end opcode and no
// range node is left behind.
//
// `sheets`, when given, receives the lowest and highest sheet of the cell
// and range operands decoded from the file form; `known` is false when the
// code also made operands from texts (names, linked ranges), whose sheets
// are not counted. A reader that must keep references on its own sheets
// walks the code only when the span leaves them or is not known.
struct FileCodeSheets {
    bool known = true;
    int lowest = 256;
    int highest = -1;
};
ErrCode FormulaCodeConvert(const uint8_t* file, size_t length, uint8_t* out, size_t* outLength,
                           uint8_t* formulaFlags, CellAddr base, uint8_t mode, FileCodeSheets* sheets = nullptr);
