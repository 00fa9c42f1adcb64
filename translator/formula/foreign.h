// The program's formulas in the other vendor's tokens, the form the writer
// puts in its FORMULA records (always version 4). A cell's code in the file
// form is read into a tree, each call rewritten where the two products take
// their arguments differently, and laid out again in reverse Polish order.
//
// What the tokens cannot hold fails the whole formula: the writer then
// keeps the cell's value and logs the formula, so a file read back never
// carries a formula that means something else. The same walk, in its
// collecting mode, lets the writer's name registry learn every reference
// to another sheet and every add-in call before any record is written.
//
// The translation reaches the writer and the host only through the hooks
// below; the writer fills them (the host services behind each are named).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"

// A corner of a reference as the name registry keeps it: the sheet counted
// from the file's first, and the relative flags of the file form (bit 0
// column, bit 1 row, bit 2 sheet).
struct ForeignCorner {
    uint16_t sheet = 0;
    uint16_t column = 0;
    uint16_t row = 0;
    uint8_t rel = 0;
};

// Kinds of a parsed name that cover a range.
constexpr uint8_t kForeignNameRange2 = 2;
constexpr uint8_t kForeignNameRange4 = 4;
constexpr uint8_t kForeignNameRange7 = 7;
constexpr uint8_t kForeignNameRange8 = 8;

// The foreign token bytes of one formula must stay below this.
constexpr size_t kForeignTokensMax = 1024;
// The native code fetched for a cell.
constexpr size_t kForeignCodeMax = 2052;

// Log texts of the refusals (the function's own name follows).
constexpr uint16_t kXlogNotConstant = 3125;
constexpr uint16_t kXlogTooMany = 3126;
constexpr uint16_t kXlogTooFew = 3127;
constexpr uint16_t kXlogBadValue = 3128;
constexpr uint16_t kXlogDropped = 3129;
constexpr uint16_t kXlogTwoArguments = 3130;
constexpr uint16_t kXlogNotAvailable = 3131;
constexpr uint16_t kXlogNameKind = 3132;
constexpr uint16_t kXlogReference = 3139;

struct ForeignWriterHooks {
    // A line of the conversion log (the cell's address text comes first).
    void (*log)(void* user, const std::string& line) = nullptr;
    // 1087: the cell's compiled code in the file form, absolute addresses
    // whose sheets count from the file's first, ending with opcode 3 (at most
    // kForeignCodeMax bytes); 0 or the host's error.
    ErrCode (*cellCode)(void* user, CellAddr cell, std::vector<uint8_t>* code) = nullptr;
    // 870: the cell's formula as the program shows it.
    std::string (*cellFormulaText)(void* user, CellAddr cell) = nullptr;
    // 378: a text of the program's character set in the Windows set.
    std::string (*toWindows)(void* user, const std::string& text) = nullptr;
    // 810 with 725: the text of the range name whose range is exactly this
    // one; "" when there is none.
    std::string (*rangeName)(void* user, CellAddr first, CellAddr last) = nullptr;
    // The NAME number of a range name in the writer's name list (compared
    // without regard to case); 0 when it has none.
    uint16_t (*nameIndex)(void* user, const std::string& name) = nullptr;
    // 720 and 726 with 102 as the default sheet: the range a name text
    // stands for and its kind; false when it cannot be parsed.
    bool (*parseName)(void* user, const std::string& text, ForeignCorner* first, ForeignCorner* last,
                      uint8_t* kind) = nullptr;
    // 853: the value of a cell; true with the number when it is one.
    bool (*cellNumber)(void* user, CellAddr at, double* value) = nullptr;
    // 1088, 947 and 901 between 554 and 555: file-form code (ending with
    // opcode 3) evaluated at the cell; true with the number when it yields one.
    bool (*evaluate)(void* user, const uint8_t* code, size_t length, CellAddr cell, double* value) = nullptr;
    // 1088 and 901: the native number of the function the file-form code's
    // last call names, when the host reads it as a numbered function (opcode
    // 5 with the number, then 166); 0 when it stays an add-in call.
    uint16_t (*numberedCall)(void* user, const uint8_t* code, size_t length, CellAddr cell) = nullptr;
    // 943: the program's own name of a native function (host text 5345 +
    // the number), for log lines.
    std::string (*functionName)(void* user, uint16_t native) = nullptr;
    // 383: the count of the host's named functions and their attribute
    // bytes, one per native number from 31 on.
    const uint8_t* (*fnAttrTable)(void* user, uint16_t* count) = nullptr;
    // The name registry: a reference that leaves the sheet being written (or
    // covers several sheets), registered while collecting and looked up
    // while writing. `text` is the name or reference text of the formula it
    // came from (a range name, or a reference into another file with its
    // file's prefix), "" for a plain reference. True with the external-sheet
    // index and the name index the tokens carry; *thisFile true when the
    // target is another sheet of the file being written (a 3-D token of
    // that sheet, no name), false for another file (the name behind a
    // sheet prefix).
    bool (*sheetReference)(void* user, bool collecting, const ForeignCorner& first, const ForeignCorner& last,
                           bool singleCell, const std::string& text, uint16_t* externSheet, uint16_t* name,
                           bool* thisFile) = nullptr;
    // The same for a name in another file (an add-in function: its file,
    // name and reference texts).
    bool (*addinReference)(void* user, bool collecting, const std::string& file, const std::string& name,
                           const std::string& reference, uint16_t* externSheet, uint16_t* nameIndex) = nullptr;
};

// One write's side of the formulas: set up once per write with
// ForeignWriterBegin, then used for every formula cell.
struct ForeignWriter {
    const ForeignWriterHooks* hooks = nullptr;
    void* user = nullptr;
    bool started = false;           // the add-in names and attributes are loaded
    const uint8_t* attr = nullptr;  // the host's function attributes
    uint16_t attrCount = 0;
};

void ForeignWriterBegin(ForeignWriter& writer, const ForeignWriterHooks* hooks, void* user);

// The tokens of the cell's formula into `out` (*written true), or, when
// the formula cannot be written, its text (*written false). 0, or 9218
// when the formula's tree outgrows the node pool.
ErrCode FormulaToForeign(ForeignWriter& writer, CellAddr cell, std::vector<uint8_t>* out, bool* written);
// The collecting pass over one formula: every reference to another sheet,
// every range name and every add-in call is registered.
ErrCode CollectFormulaNames(ForeignWriter& writer, CellAddr cell);
