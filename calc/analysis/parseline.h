// Data parse: cutting a long label into fields by a format line. A format
// line is a label with the prefix "|" made of field letters (value, label,
// date, time, skip), ">" that widens the field on its left by one column,
// and "*" for a column that belongs to no field but may be taken by the
// field before it. Columns count characters from the start of the text.
// The cutting prefers whole words: a word that starts inside a field's
// fixed span is taken whole, even past the field's end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/errcode.h"

enum ParseFieldKind : uint8_t {
    kParseValue = 0,
    kParseLabel = 1,
    kParseDate = 2,
    kParseTime = 3,
    kParseSkip = 4,
    kParseWiden = 5,   // the field began at a ">" (the cursor had passed its letter): a label
};

// The five field letters, upper case (from the resource texts, read once).
char ParseFieldLetter(ParseFieldKind kind);

// A label that is a format line: prefix "|", text not beginning with "::"
// or "|".
bool ParseIsFormatLine(char prefix, const char* text);
// 0, or 9295 when a symbol is none of the seven.
ErrCode ParseCheckFormatLine(const char* text);

struct ParsedField {
    ParseFieldKind kind;
    std::string text;   // trailing blanks removed
};
// The fields of one data line in output order (skip fields give none).
// The rest of a line beyond the last field comes last, as a label while
// the cursor had not passed the format line's end, else under the last
// field's kind.
void ParseDataLine(const char* format, const char* data, std::vector<ParsedField>* out);

// Builds a format line (without its prefix) from a sample text: each token
// gets the letter classify answers for it, ">" for its further columns and
// "*" for the blanks before the next token.
std::string ParseBuildFormatLine(const char* sample, ParseFieldKind (*classify)(const std::string& token));
