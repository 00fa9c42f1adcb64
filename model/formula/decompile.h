// The formula decompiler: FormulaCode back to the text a user would type,
// so that compiling the text again gives the same code. Operators and
// @function names are the very texts the compiler reads; parentheses come
// back only where the compiler recorded them; references are written
// relative to the formula's own cell and, when asked, as range names; a
// formula whose text would read as a number gets a leading "+".
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/addr.h"
#include "model/cells/cellheap.h"

// Options.
constexpr uint8_t kDecompileNames = 0x80;  // a reference a range name covers exactly is written as the name

// Writes a range operand that is (or stands for) a name; answers the end of
// what it wrote, or nullptr to leave the operand to the decompiler.
using DecompileNameWriter = char* (*)(FarAddr node, char* out, size_t room, void* ctx);

struct DecompileRequest {
    const uint8_t* code = nullptr;
    size_t codeLength = 0;
    char* out = nullptr;
    size_t size = 0;               // room in out, the NUL included
    size_t* stoppedAt = nullptr;   // optional: code offset where decompiling stopped
    DecompileNameWriter nameWriter = nullptr;
    void* nameWriterCtx = nullptr;
};

// The text of the code (NUL-terminated, cut at a character boundary when
// the buffer is too small); answers the text length + 1. `cell` is the
// formula's address, the base of its relative references.
size_t FormulaDecompile(const DecompileRequest& request, CellAddr cell, uint8_t options);
// The same for plain arguments.
size_t FormulaDecompileText(const uint8_t* code, size_t codeLength, CellAddr cell, char* out, size_t size,
                            uint8_t options = 0);

// The formula of a cell; 0 (and an empty text) when the cell holds none.
size_t CellFormulaDecompile(CellAddr cell, char* out, size_t size, uint8_t options);
// The text shown for a formula cell (range names written).
size_t CellFormulaText(CellAddr cell, char* out, size_t size);
