// The @function names and the hashed keyword table the compiler looks them
// up in. Function number n (31..292) has keyword index n - 31.
#pragma once

#include <cstddef>
#include <cstdint>

// Upper-case name of a function number, nullptr outside 31..292.
const char* FunctionName(uint16_t number);

uint32_t KeywordHash(const char* name, size_t length, uint32_t tableSize);
// Builds a table of count + count / 10 slots for `count` names.
void KeywordTableBuild(const char* const* names, uint16_t count, int16_t* table, uint32_t tableSize);
int KeywordFind(const char* name, size_t length, const int16_t* table, uint32_t tableSize,
                const char* const* names);
// The @function keyword table (built on first use); index or -1.
int FunctionKeywordFind(const char* upperName, size_t length);
