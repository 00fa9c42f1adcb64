// The parsed-formula tokens of the other vendor's workbooks, versions 2 to
// 5. A formula is a run of tokens in reverse Polish order; each token is a
// code byte and an operand whose layout depends on the file's version. The
// translation never reads operands in place: a token becomes a token object
// (plain fields) first, and writing goes the other way.
//
// Codes 0x20-0x7F come in three classes (reference, value, array) that
// differ only in bits 5 and 6; every table here is indexed by the folded
// code 1..61, and writing puts out the reference class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Folded token codes.
enum TokenCode : uint8_t {
    kTokAnchor = 0x01,
    kTokTableAnchor = 0x02,
    kTokAdd = 0x03,
    kTokSub = 0x04,
    kTokMul = 0x05,
    kTokDiv = 0x06,
    kTokPower = 0x07,
    kTokConcat = 0x08,
    kTokLess = 0x09,
    kTokLessEqual = 0x0A,
    kTokEqual = 0x0B,
    kTokGreaterEqual = 0x0C,
    kTokGreater = 0x0D,
    kTokNotEqual = 0x0E,
    kTokIntersect = 0x0F,
    kTokUnion = 0x10,
    kTokRange = 0x11,
    kTokUnaryPlus = 0x12,
    kTokUnaryMinus = 0x13,
    kTokPercent = 0x14,
    kTokParen = 0x15,
    kTokMissing = 0x16,
    kTokString = 0x17,
    kTokAttr = 0x19,
    kTokSheet = 0x1A,
    kTokEndSheet = 0x1B,
    kTokError = 0x1C,
    kTokBool = 0x1D,
    kTokInt = 0x1E,
    kTokNumber = 0x1F,
    kTokArray = 0x20,
    kTokFunc = 0x21,
    kTokFuncVar = 0x22,
    kTokName = 0x23,
    kTokRef = 0x24,
    kTokArea = 0x25,
    kTokMemArea = 0x26,
    kTokMemErr = 0x27,
    kTokMemNoMem = 0x28,
    kTokMemFunc = 0x29,
    kTokRefErr = 0x2A,
    kTokAreaErr = 0x2B,
    kTokRefN = 0x2C,
    kTokAreaN = 0x2D,
    kTokMemAreaN = 0x2E,
    kTokMemNoMemN = 0x2F,
    kTokFuncCommand = 0x38,
    kTokNameX = 0x39,
    kTokRef3d = 0x3A,
    kTokArea3d = 0x3B,
    kTokRefErr3d = 0x3C,
    kTokAreaErr3d = 0x3D,
};
constexpr uint8_t kTokLastCode = 61;

// Folds a raw code byte: bit 6 set gives (code & 0x3F) | 0x20, else
// code & 0x3F; bit 7 is dropped.
inline uint8_t TokenFold(uint8_t raw) {
    return (raw & 0x40) ? static_cast<uint8_t>((raw & 0x3F) | 0x20) : static_cast<uint8_t>(raw & 0x3F);
}

// One corner of a reference: the row word's flags split out.
struct TokenCorner {
    uint16_t rowRelative = 0;
    uint16_t columnRelative = 0;
    uint16_t row = 0;    // 14 bits
    uint16_t column = 0; // u8 in the file
};

// A token object: the fields of whichever token it holds.
struct FormulaToken {
    uint8_t code = 0;
    // anchors: row, column; sheet prefix, names, functions: index/number
    uint16_t row = 0;
    uint16_t column = 0;
    uint16_t index = 0;       // sheet index, name index, function number
    int16_t externSheet = 0;  // external names and 3-D references
    uint16_t firstSheet = 0;
    uint16_t lastSheet = 0;
    // attribute: seven flags and the data word
    uint16_t attrVolatile = 0, attrIf = 0, attrChoose = 0, attrSkip = 0, attrSum = 0, attrAssign = 0,
             attrSpace = 0;
    uint16_t data = 0;
    // constants
    uint8_t byteValue = 0;    // error code, boolean
    uint16_t intValue = 0;
    double number = 0;
    std::string text;                  // string constant
    std::vector<uint8_t> subExpression;
    // counted calls
    uint8_t countByte = 0;
    uint16_t prompt = 0;
    uint16_t command = 0;
    // references
    TokenCorner first;
    TokenCorner last;
};

// A token stream: the bytes and the read position.
struct TokenStream {
    const uint8_t* bytes = nullptr;
    size_t count = 0;
    size_t pos = 0;
    bool AtEnd() const { return pos >= count; }
};

// The process-wide version word (2..5) that selects operand layouts.
void TokenVersionSet(uint8_t version);
uint8_t TokenVersion();
// Whether the version-4 stream is a workbook bundle. Bundles written here
// carry references to their other sheets as 3-D tokens of the version
// that brought them in (the only form the other programs read in a
// bundle), so in a bundle those tokens take that layout; plain version-4
// files have none.
void TokenBundleSet(bool bundle);

// Dispatch by folded code.
void InitTokenByCode(uint8_t code, FormulaToken* t);
void FreeTokenByCode(uint8_t code, FormulaToken* t);
void ResetTokenByCode(uint8_t code, FormulaToken* t);
// The operand size for the current version; -1 for a code without a token
// (0x18, 0x30-0x37, 0x3E, 0x3F, or outside 1..61). Sub-expressions and
// strings are sized from the object read.
int TokenBodySize(uint8_t code, const FormulaToken& t);
// Parses the operand at the stream's position without moving it; false
// when the operand runs past the stream's end.
bool ReadTokenByCode(const TokenStream& s, uint8_t code, FormulaToken* t);
// Appends the reference-class code and the operand (version 4 unless the
// version word says otherwise).
void WriteTokenByCode(std::vector<uint8_t>* out, uint8_t code, FormulaToken* t);

// Reads one token: answers the folded code (0 for a raw 0x00/0x80, which
// makes no object), -1 when the code has no token or the operand does not
// fit. Advances past the operand and, for a choose attribute, its jump table.
int ReadToken(TokenStream* s, FormulaToken* t);

// ---- constant-array data (the record's trailing bytes) ----
struct ArrayHeader {
    uint16_t columns = 0;   // 0 in the file stands for 256
    uint16_t rows = 0;
};
struct ArrayValue {
    uint8_t type = 0;       // 1 number, 2 text, 4 boolean, 16 error
    double number = 0;
    std::string text;
    uint16_t boolean = 0;
};
bool ReadArrayHeader(TokenStream* s, ArrayHeader* h);
// False when the value runs past the end or its type is not 1, 2 or 4.
bool ReadArrayValue(TokenStream* s, ArrayValue* v);

// ---- the small records beside the tokens (0x38, 0x39, 0x58) ----
struct SmallRecord {
    uint16_t word[2] = {0, 0};
};
size_t SmallRecordBodySize(uint16_t kind);
bool ReadSmallRecord(uint16_t kind, const uint8_t* body, size_t length, SmallRecord* r);
void WriteSmallRecord(uint16_t kind, const SmallRecord& r, std::vector<uint8_t>* out);
