// The state of one formula's translation, shared by the first pass (tokens
// to native code), the second pass (argument conversions) and the range
// formulas. The code is built in a vector and copied into the reader's
// block when the cell is put.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/addr.h"
#include "translator/formula/formula.h"
#include "translator/formula/tokens.h"

// Translation flags.
constexpr uint16_t kXlateUntranslatable = 0x01;
constexpr uint16_t kXlateCallByName = 0x04;
constexpr uint16_t kXlateChanged = 0x08;

struct Translation {
    explicit Translation(FormulaReader& r) : rd(r) {}
    FormulaReader& rd;
    uint16_t flags = 0;
    std::vector<uint8_t> code;
    std::vector<NativeCallSite> sites;
    uint16_t baseRow = 0;       // the formula's cell, foreign row and column
    uint16_t baseColumn = 0;
    CellPos cell;               // the same as a native position
    std::string cellText;       // its address text for log lines
    int depth = 0;              // nested name definitions
    // Operands pending in the code: where each begins.
    std::vector<size_t> operands;

    void Log(const std::string& line) const;
    void SetUntranslatable() { flags |= kXlateUntranslatable; }
    bool Untranslatable() const { return (flags & kXlateUntranslatable) != 0; }
};

// Starts a translation at a cell of the current sheet (foreign row/column).
void TranslationBegin(Translation& tr, uint16_t row, uint16_t column);

// The first pass over a token stream, appending to tr.code. 0, or 9236 when
// the file is malformed.
ErrCode TokensToNative(Translation& tr, TokenStream& tokens, TokenStream& extra, uint16_t* sheetPrefix);
// Both passes and the end opcode; tr.code holds the code unless the
// formula is untranslatable.
ErrCode FormulaToNative(Translation& tr, TokenStream& tokens, TokenStream& extra);
// Puts the cell: the formula, or the value it had when it cannot be
// translated. `arrayCell` for a cell of an ARRAY record.
ErrCode StoreNativeFormula(Translation& tr, const FormulaCellValue& cached, const std::string& resultText,
                           bool arrayCell);
// The text a value shows in a log line.
std::string ResultText(const FormulaCellValue& v);

// The second pass: 0, or the formula is marked untranslatable.
void ConvertCallsToNative(Translation& tr);

// Native cells below the spill position (constant arrays, spilled
// arguments).
ErrCode PutNativeCell(Translation& tr, uint16_t kind, const CellPos& at, const uint8_t* data, size_t length);
CellAddr NativeCellAddr(const CellPos& p);
// A number constant of a formula as the decimal the other program shows for
// it: the shortest decimal that gives back the same double, read into the
// wider real. A formula this program wrote so gets back the very constant
// that was typed (0.1 stays 0.1, not the double nearest it).
void NativeRealShortest(double v, uint8_t out[10]);

// Code helpers used by both passes.
size_t NativeTokenLength(const uint8_t* p, const uint8_t* end);
bool NativeIsOperand(const uint8_t* p, const uint8_t* end);
int NativeArgsTaken(const uint8_t* p, const uint8_t* end);
