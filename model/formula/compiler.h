// The formula compiler: formula text as typed into a cell, entered by a
// macro or found in a command argument, to FormulaCode. One left-to-right
// pass; operators wait on a stack and reduce by precedence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/addr.h"
#include "base/bytecode.h"

constexpr int kCompileSyntaxError = -1;

struct CompileResult {
    size_t codeLength = 0;    // set on success (the note included)
    size_t consumed = 0;      // set on failure: how far the text was read
    uint8_t formulaFlags = 0; // attribute bits 5-6 of the functions used, bit 2 db tables
    // Undefined names this compilation declared (set on success): code that
    // is only evaluated and released drops them again.
    std::vector<uint32_t> declared;
};

// 0, -1 for a syntax error, or an ErrCode (9218, 9305, 9497, 9535). `code`
// must hold kFormulaCodeBuffer bytes. On failure the code holds only the end
// opcode and no range node is left behind.
int FormulaCompile(const char* text, CellAddr cell, uint8_t* code, CompileResult* result,
                   bool loneRangeCheck = false);

// Releases the range nodes of compiled code; answers the code length.
int FormulaCodeRelease(const uint8_t* code, size_t size);

// Reads an @function name (after the "@") up to an operator character, the
// argument separator or the end of the text, at most 50 characters, and
// answers its keyword index (-1 when unknown or too long). The cursor moves
// past what was read.
int FunctionNameLookup(const char** cursor);

// Words of the three logical operators (with their leading "#").
const char* LogicalOperatorText(int which);  // 0 and, 1 or, 2 not

// A reference to a name (node kind 5) holds its target in bytes 1-4 and
// its file in bytes 10-11; byte 5 tells whether it was written with "$".
constexpr size_t kNameRefMarkByte = 5;
constexpr uint8_t kNameRefAbsolute = 1;

// The reference node a formula holds for a range name not defined yet: it
// points at the name until the name is defined and becomes its range; 0
// when memory ran out. An absolute reference ("$" before the name) keeps
// its "$" through decompiling, the file form and copies.
uint32_t FormulaNameRefNode(uint32_t name, int16_t fileId, bool absolute = false);
// Whether a reference to a name (kind 5) was written with "$".
bool FormulaNameRefIsAbsolute(uint32_t node);
// The reference a copy of a formula gets for a name reference of the
// original: to `name` (the original's or the target file's), "$" kept.
uint32_t FormulaNameRefCopy(uint32_t original, uint32_t name, int16_t fileId);
