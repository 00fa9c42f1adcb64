// The correspondence of the two products' worksheet functions. The
// spreadsheet numbers its functions by opcode (31 and above; 167 and above
// are reached through opcode 166); the other vendor by its own table. Each
// side has functions the other lacks, and some shared ones take their
// arguments differently: the conversion codes name the rewrite.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t kCallFormCounted = 0x80;

// Indexed by native number 0..292.
struct NativeFunctionRow {
    uint8_t callForm;       // 0-4 fixed-count call with that many arguments; 0x80 counted call
    uint16_t foreign;       // foreign number (token code for operators); 0xFFFF none
    uint16_t nameText;      // add-in name text when foreign is 255
    uint8_t conversion;     // conversion into the foreign form; 0 unsupported
};
constexpr size_t kNativeFunctionRows = 293;
extern const NativeFunctionRow kNativeFunctions[kNativeFunctionRows];

// Indexed by foreign number 0..356.
struct ForeignFunctionRow {
    uint8_t fixedCount24;   // 255: no such function in versions 2-4
    uint8_t fixedCount5;    // the same for version 5
    int16_t native;         // 0 call by name; -1 no such foreign function
    uint8_t conversion;     // conversion into the native form; 0 none
    uint8_t flags;          // see below
};
constexpr size_t kForeignFunctionRows = 357;
extern const ForeignFunctionRow kForeignFunctions[kForeignFunctionRows];

// ForeignFunctionRow flags.
constexpr uint8_t kFnConvertedV24 = 0x01;   // another count is still emitted (the second pass adjusts it)
constexpr uint8_t kFnConvertedV5 = 0x02;
constexpr uint8_t kFnHasNote = 0x04;
inline uint16_t FnNoteText(uint8_t flags) { return static_cast<uint16_t>(0x1400 + (flags >> 3)); }

// The other vendor's add-in functions the spreadsheet has built in.
struct AddinFunctionRow {
    uint16_t nameText;      // translator text 4864 + index
    uint8_t fixedCount;
    uint16_t native;
    uint8_t conversion;
    uint8_t flags;          // bit 0 as kFnConvertedV24; bit 1 note; bits 2-6 note index
};
constexpr size_t kAddinFunctionRows = 26;
extern const AddinFunctionRow kAddinFunctions[kAddinFunctionRows];
inline uint16_t AddinNoteText(uint8_t flags) { return static_cast<uint16_t>(0x1400 + ((flags >> 2) & 0x1F)); }

// A foreign row; nullptr for 357 and above.
const ForeignFunctionRow* ForeignFunction(uint16_t number);
const AddinFunctionRow* AddinFunction(uint16_t index);
// The add-in index of a name (byte-wise), -1 when none.
int AddinFunctionFind(const char* name, size_t length);
// A native row; nullptr for 293 and above.
const NativeFunctionRow* NativeFunction(uint16_t number);

// The name text of a foreign function for a call by name.
uint16_t ForeignFunctionNameText(uint16_t number);
// The same for a command-equivalent call.
uint16_t CommandNameText(uint16_t number);

// Functions that take one argument per sheet of a 3-D range.
bool AggregateFunction(uint16_t foreign);

// Argument class masks of a foreign function (bit i = argument i + 1).
constexpr uint32_t kClassAll = 0x3FFFFFFF;
void ForeignClassMasks(uint16_t foreign, uint32_t* valueMask, uint32_t* arrayMask);
