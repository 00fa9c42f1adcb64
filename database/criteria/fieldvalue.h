// Field values and conditions: a record's field as the query engine holds
// it, and one criteria condition as compiled code. A criteria cell becomes
// code of four parts — the field (opcode 215 and the field's id), one
// constant, the comparison, the end — which the record loop decodes once
// into a DbCondition and tests without the evaluator; a criteria formula is
// code of any shape, run by the evaluator with its field references read
// from the current record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"

struct FieldEntry;
struct TableObject;

// Field value kinds (the value stack's type codes).
constexpr uint8_t kDbBinary = 0;
constexpr uint8_t kDbNumber = 1;
constexpr uint8_t kDbLabel = 2;
constexpr uint8_t kDbString = 4;
constexpr uint8_t kDbBlank = 32;
constexpr uint8_t kDbErr = 64;
constexpr uint8_t kDbNa = 128;

struct DbFieldValue {
    uint32_t format = 0;
    FieldEntry* field = nullptr;
    uint8_t kind = kDbBlank;
    long double number = 0;
    // Borrowed from the cell (valid while the pass reads), or `owned`.
    const char* text = nullptr;
    std::string owned;
    uint8_t flags = 0;
    CellAddr source = kAddrNone;
    // The column of the output range the value is written to, counted from
    // the range's first; -1: the field's own column.
    int16_t column = -1;
};

// Opcodes of condition code besides the formula language's own.
constexpr uint8_t kCondEqual = 130;     // equal; a text with * or ? matches as a pattern
constexpr uint8_t kCondNoMatch = 219;   // does not match the text (pattern)
constexpr uint8_t kCondNot = 28;        // follows 130: the negation
constexpr uint8_t kCondBlank = 138;     // the blank constant
constexpr uint8_t kCondNa = 31;         // @NA as a constant
constexpr uint8_t kCondErr = 32;        // @ERR as a constant

// Reads a comparison prefix: "~" (21 with the negation mark), "<=", "<>",
// "<", ">=", ">", "=" (130). A prefix counts only when text follows it, or
// when it is "~". Answers the prefix length (0: none, operator 130).
int DbParseComparePrefix(const char* text, uint8_t* op, bool* negation);

// The condition code of one criteria cell with the heading cell of its
// column, empty when the cell gives no condition (a blank, a heading that
// is no label or names no field). 9404 for day 60 in a date cell.
ErrCode DbCellToCondition(CellAddr cell, CellAddr heading, const std::vector<TableObject*>& tables,
                          std::vector<uint8_t>* code);
// The same for a value given as text: kind 1 a number-bearing label, 2 a
// text, 64 ERR, 128 NA. The text is the constant as it stands, whatever
// quotes it holds. A field that is not found is an error here.
ErrCode DbTextToCondition(const char* field, uint8_t kind, const char* value,
                          const std::vector<TableObject*>& tables, std::vector<uint8_t>* code);
// Appends the token of a field read from the current record (opcode 215).
void DbPutFieldToken(std::vector<uint8_t>* code, uint32_t id);
// Appends the constant token for a cell's current value: text (opcode 6),
// blank and NA (31), a number (0), ERR (32).
void DbCellToConstant(std::vector<uint8_t>* code, CellAddr cell);
// Pops the value stack's top into a constant token: a number or a text;
// anything else is 9402.
ErrCode DbTopToConstant(std::vector<uint8_t>* code);

// A condition decoded for the record loop.
struct DbCondition {
    bool simple = false;  // false: run the code with the evaluator
    uint32_t fieldId = 0;
    int value = -1;       // index into the cursor's values
    uint8_t constOp = 0;  // 0, 218, 6, 31, 32, 138
    long double number = 0;
    const char* text = nullptr;  // into the code
    bool pattern = false;
    uint8_t op = kCondEqual;
    bool negate = false;  // 130 followed by 28
};
// Decodes condition code built by DbCellToCondition (anything else stays
// for the evaluator).
DbCondition DbConditionDecode(const uint8_t* code, size_t length);
// The answer of a simple condition for a fetched value.
bool DbConditionTest(const DbCondition& c, const DbFieldValue& v);
// Whether a text matches a pattern of * (any run) and ? (any one
// character); letters as they are.
bool DbPatternMatch(const char* pattern, const char* text);

// ---- records of field values ----
// Field n of two records: a marked data field (flag 0x01, not computed, no
// aggregate) is equal when the kinds are equal and numbers and texts
// compare equal in the one value comparison that also orders sort keys
// (mode 0: letters as they are, in collation order); any other field when
// the flag bytes are equal.
bool DbFieldEqual(const std::vector<DbFieldValue>& a, size_t n, const std::vector<DbFieldValue>& b);
bool DbRecordsEqual(const std::vector<DbFieldValue>& a, const std::vector<DbFieldValue>& b);
// The first of the key fields (in the keys' order) on which two records
// differ, -1 when none.
int DbRecordsFirstDiff(const std::vector<DbFieldValue>& a, const std::vector<DbFieldValue>& b,
                       const std::vector<size_t>& keys);
// A copy that holds its own text, so that it outlives the record it was
// read from.
void DbFieldCopy(const DbFieldValue& from, DbFieldValue* to);
void DbFieldListCopy(const std::vector<DbFieldValue>& from, std::vector<DbFieldValue>* to);

// True when the low seven bits of a format code are a date or time format.
bool DbFormatIsDate(uint32_t format);
