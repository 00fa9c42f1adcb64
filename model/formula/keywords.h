// The @function names and the hashed keyword table the compiler looks them
// up in. Function number n (31..292) has keyword index n - 31; its name is
// resource text 5376 + index. The three logical-operator words ("#AND#" and
// so on) are resource texts 5132-5134.
//
// The tables are built from the main resource-text table (QZWTXT1.RI):
// by start-up once the texts are loaded, or else at the first lookup. A
// process that never loads the texts (unit tests) gets the same names from
// a built-in copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"

struct ResTextFile;

constexpr ResTextId kTextFunctionNames = 5376;   // + keyword index, 262 texts
constexpr ResTextId kTextLogicalAnd = 5132;      // and, or, not follow
constexpr ResTextId kTextOperatorBase = 5106;    // + opcode 14..30

// Builds the @function keyword table and takes the logical-operator words,
// from the loaded main resource texts (or the built-in copy). Start-up calls
// it once the resource texts are in. The tables have fixed room: always 0.
ErrCode FunctionKeywordsBuild();
// The same from the texts of another table; nullptr takes the built-in copy.
ErrCode FunctionKeywordsBuildFrom(ResTextFile* table);

// Upper-case name of a function number: "" for a number whose function has
// no name, nullptr outside 31..292.
const char* FunctionName(uint16_t number);

uint32_t KeywordHash(const char* name, size_t length, uint32_t tableSize);
// Builds a table of tableSize slots (count + count / 10) for `count` names;
// empty names are left out.
void KeywordTableBuild(const char* const* names, uint16_t count, int16_t* table, uint32_t tableSize);
int KeywordFind(const char* name, size_t length, const int16_t* table, uint32_t tableSize,
                const char* const* names);
// The @function keyword table; index or -1.
int FunctionKeywordFind(const char* upperName, size_t length);

// Logical-operator word i (0 and, 1 or, 2 not) as written, with its leading
// "#" ("" when the text is missing).
const char* LogicalOperatorWord(int i);
// Length of the logical operator word at text (just after its "#"), matched
// without regard to case against the texts less their first character;
// 0 when none matches. *which receives 0, 1 or 2.
size_t LogicalOperatorMatch(const char* text, int* which);

// The built-in copy of the texts 5376 + index (tests compare it with the
// resource-text file); "" for a function without a name.
const char* FunctionNameBuiltIn(uint16_t number);
