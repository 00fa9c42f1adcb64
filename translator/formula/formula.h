// Formulas of the other vendor's workbooks into the spreadsheet's own. The
// reader hands each FORMULA, ARRAY, TABLE and TABLE2 record body here; the
// tokens are translated into the native file form of formula code and the
// cells are put as native worksheet records through the reader's hooks.
//
// What cannot be translated is never guessed at: the cell keeps the value
// the other program computed (or, without one, a fixed text) and the log
// says which cell lost its formula. A malformed file answers 9236 and ends
// the whole translation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/errcode.h"
#include "translator/formula/needs.h"

// The reader's native record block: packed cell, 10-byte value, code.
constexpr size_t kNativeBlockBytes = 2176;
constexpr size_t kNativeCodeMax = 2034;

// Native record kinds the formulas put.
constexpr uint16_t kNativeRecErr = 20;
constexpr uint16_t kNativeRecNa = 21;
constexpr uint16_t kNativeRecLabel = 22;
constexpr uint16_t kNativeRecNumber = 23;
constexpr uint16_t kNativeRecPacked = 24;
constexpr uint16_t kNativeRecFormula = 25;
constexpr uint16_t kNativeRecString = 26;

// Value kinds of cached results and cell values.
constexpr uint8_t kValueNone = 0;
constexpr uint8_t kValueNumber = 241;
constexpr uint8_t kValueBool = 240;
constexpr uint8_t kValueText = 224;
constexpr uint8_t kValueNa = 208;
constexpr uint8_t kValueErr = 192;

struct FormulaCellValue {
    uint8_t kind = kValueNone;
    double number = 0;      // numbers; booleans as 0/1
    std::string text;       // text values
    uint16_t xf = 15;       // the cell's format
    uint8_t attributes[3] = {0, 0, 0};  // version 2: the cell's attribute bytes instead
};

// A defined name of the file, as the name reader knows it.
struct FormulaName {
    bool usable = false;             // one reference or area, its text unique
    std::string text;
    std::vector<uint8_t> tokens;     // its definition
    std::vector<uint8_t> extra;      // the definition's constant arrays
};

// An entry of the external sheet table.
constexpr uint8_t kExternThisFile = 0;   // a sheet of the file being read
constexpr uint8_t kExternOtherFile = 1;  // a sheet of another file
constexpr uint8_t kExternOther = 2;      // anything else
struct ExternSheet {
    uint8_t kind = kExternOther;
    uint16_t sheet = 0;       // native sheet (kExternThisFile)
    std::string filePart;     // the file's part of a reference (kExternOtherFile)
    uint8_t flags = 0;        // the entry's high bits: 0x30 add-in file, 0xF0 not a file name
};

// An external name, resolved by the name reader.
struct ExternName {
    uint8_t kind = 0;               // 1, 3, 58, 127 code given; 2 definition; 4 a link to another program
    std::vector<uint8_t> code;      // native code it stands for (kinds 1, 3, 58, 127)
    std::vector<uint8_t> tokens;    // its definition (kind 2)
    std::vector<std::string> link;  // the link's three parts (kind 4)
};

// What the formulas need of the reader. Every hook gets the reader's `user`.
struct FormulaReaderHooks {
    // A log line (the cell's address text first).
    void (*log)(void* user, const std::string& line) = nullptr;
    // A native worksheet record: kind and body (the body starts with the
    // packed cell, sheet counted from the file's first).
    ErrCode (*putRecord)(void* user, uint16_t kind, const uint8_t* body, size_t length) = nullptr;
    // The reader's cell handler: a value cell at a foreign row and column of
    // the current sheet (a text as a label).
    ErrCode (*putValueCell)(void* user, uint16_t row, uint16_t column, const FormulaCellValue& value) = nullptr;
    // The defined name of a 1-based index (read on when not yet known): 0,
    // or 9236 when there is none.
    ErrCode (*name)(void* user, uint16_t index, FormulaName* out) = nullptr;
    // An entry of the external sheet table by its place from 0; false when
    // there is none. A reference behind a sheet prefix or a 3-D token, and a
    // name behind a prefix (or an external name), of index k > 0 pass k - 1.
    bool (*externSheet)(void* user, uint16_t index, ExternSheet* out) = nullptr;
    // An external name of an external sheet entry: 0 or 9236.
    ErrCode (*externName)(void* user, uint16_t externIndex, uint16_t nameIndex, ExternName* out) = nullptr;
    // The native sheet where a foreign sheet of the workbook starts.
    uint16_t (*nativeSheetOf)(void* user, uint16_t foreignSheet) = nullptr;
    // The value of the cell's own record in the file (foreign row and
    // column on the current sheet); false when the cell has no record.
    bool (*cellValue)(void* user, uint16_t row, uint16_t column, FormulaCellValue* out) = nullptr;
    // The same for a cell of any sheet of the workbook, by its native
    // sheet and row.
    bool (*sheetCellValue)(void* user, uint16_t sheet, uint16_t row, uint16_t column, FormulaCellValue* out) = nullptr;
    // The text of the STRING record that follows the FORMULA; false when
    // the next record is not one.
    bool (*stringResult)(void* user, std::string* text) = nullptr;
    // Reads on for the SHRFMLA record of a shared formula (stopping at a ROW
    // or EOF): its tokens, false when none came.
    bool (*sharedFormula)(void* user, std::vector<uint8_t>* tokens) = nullptr;
};

struct SharedFormulaEntry {
    uint16_t column = 0;
    uint16_t row = 0;
    std::vector<uint8_t> tokens;
};

// A call whose arguments the second pass rewrites.
struct NativeCallSite {
    uint16_t kind = 0;     // 0 a foreign function, 1 an add-in table entry
    uint16_t number = 0;
    size_t position = 0;   // of the call's opcode in the code
    uint8_t count = 0;
};

// The reader's side of the formulas: set before the sheet's first formula.
struct FormulaReader {
    uint8_t version = 4;              // 2..5
    uint16_t sheet = 0;               // native sheet where the current foreign sheet starts
    CellPos spill;                    // values a formula needs in cells go below it
    uint16_t spillStartColumn = 0;
    uint8_t* block = nullptr;         // the native record block, kNativeBlockBytes
    const FormulaReaderHooks* hooks = nullptr;
    void* user = nullptr;
    // Kept from formula to formula, for one translation run.
    std::vector<SharedFormulaEntry> shared;   // sorted by row, then column
    uint16_t lastBaseRow = 0;                 // foreign row and column of the formula translated last
    uint16_t lastBaseColumn = 0;
};

// The reader's FORMULA handler: the record body as read.
ErrCode FormulaCellToNative(FormulaReader& reader, const uint8_t* body, size_t length);
// The ARRAY, TABLE and TABLE2 handlers.
ErrCode ArrayFormulaToNative(FormulaReader& reader, const uint8_t* body, size_t length);
ErrCode TableFormulaToNative(FormulaReader& reader, const uint8_t* body, size_t length);
ErrCode Table2FormulaToNative(FormulaReader& reader, const uint8_t* body, size_t length);

// The first token of a name's definition as two cell positions (foreign
// rows carried onto native sheets): 0, 9330 when it is not a reference,
// 9392 for a 3-D area whose corners lie on both sides of row 8192.
constexpr ErrCode kXlatorErrNameNotRange = 9330;
constexpr ErrCode kXlatorErrNameSplit = 9392;
ErrCode NameRangeFromTokens(FormulaReader& reader, const uint8_t* tokens, size_t length, CellPos* first,
                            CellPos* second, bool keepSheets);
