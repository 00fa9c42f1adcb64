// Text in the program's multi-byte character set (TMBCS).
//
// A string is bytes up to a terminating 0. ASCII is one byte per character;
// 0x01-0x0F and 0x18-0x1F start two-byte characters, 0x10-0x17 three-byte
// ones; 0x80-0xFF are one-byte characters unless the country driver lists
// them as lead bytes of two-byte characters. A character's code is its bytes
// read big-endian (first * 256 + second ...). A cursor is a pointer into a
// string, passed by reference to the routines that move it.
//
// Every walker stops at the terminator: a multi-byte character cut short by
// the end of the string counts only the bytes before the terminator.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "core/memory/farmem.h"   // StrSize

using TmbcsString = char*;
using TmbcsCode = uint32_t;

// Class bits.
constexpr uint16_t kTmbcsLetter = 0x01;
constexpr uint16_t kTmbcsDigit = 0x02;
constexpr uint16_t kTmbcsBlank = 0x04;
constexpr uint16_t kTmbcsGraphic = 0x08;
constexpr uint16_t kTmbcsUpper = 0x10;
constexpr uint16_t kTmbcsLower = 0x20;
constexpr uint16_t kTmbcsHex = 0x40;

// Case modes.
constexpr uint16_t kTmbcsUpperMode = 1;
constexpr uint16_t kTmbcsLowerMode = 2;

// Set designators of the conversions.
constexpr uint8_t kTmbcsSetWindows = 200;
constexpr uint8_t kTmbcsSetDos = 0x65;
constexpr uint8_t kTmbcsSetDosAlt = 0x66;

// Lead bytes.
bool TmbcsIsLeadByte(uint8_t b, const uint8_t* ranges);
bool TmbcsIsLeadByte(uint8_t b);   // with the country driver's ranges

// Walking.
int TmbcsCharLen(uint8_t first);
int TmbcsCodeLen(TmbcsCode code);
// Length of the character at p (0 at the terminator), never past the terminator.
int TmbcsCharLenAt(const char* p);
TmbcsCode TmbcsPeekChar(const char* p);
TmbcsCode TmbcsPeekUpper(const char* p);
TmbcsCode TmbcsNextChar(const char*& cursor);
TmbcsCode TmbcsNextUpper(const char*& cursor);
int TmbcsSkipChar(const char*& cursor);
int TmbcsPrevChar(const char*& cursor, const char* start);
TmbcsCode TmbcsBackChar(const char*& cursor, const char* start);
TmbcsCode TmbcsBackUpper(const char*& cursor, const char* start);
// First byte of the character that holds byte p, walking forward from start.
const char* TmbcsCharStart(const char* start, const char* p);
int TmbcsSkipBlanks(const char*& cursor);
int TmbcsSkipWord(const char*& cursor);
int TmbcsCharCount(const char* s);
int StrSeekEnd(const char*& cursor);

// Editing (the caller's buffer must have room for the growth).
int TmbcsPutChar(char*& cursor, TmbcsCode code);
int TmbcsPutByte(char*& cursor, uint8_t b);
int TmbcsInsertChar(char* cursor, TmbcsCode code);
int TmbcsReplaceChar(char* cursor, TmbcsCode code);
int TmbcsDeleteChar(char* cursor);
void StrAppendAtCursor(char*& cursor, const char* s);

struct TmbcsCopyWordRecord {
    const char* cursor = nullptr;   // advanced past the copied text
    TmbcsCode delimiter = 0;
    char* buffer = nullptr;
    uint16_t size = 0;              // buffer size; at most size - 1 bytes are copied
    uint16_t mode = 0;              // 0 as it is, 1 upper, 2 lower
};
int TmbcsCopyWord(TmbcsCopyWordRecord& record);

// Case and classes.
TmbcsCode TmbcsFoldCase(TmbcsCode code, uint16_t mode);
TmbcsCode TmbcsUpperCode(TmbcsCode code);
// Converts s in place; returns the new byte length. A character whose other
// case is longer is kept when the string's capacity (including the
// terminator) would be passed.
int TmbcsConvertCase(char* s, uint16_t mode, int capacity = 0);
uint16_t TmbcsCharClass(TmbcsCode code, uint16_t mask);

// Comparing and searching: 0 equal, -1 first below, 1 first above.
int TmbcsCompare(const char* first, const char* second);
int TmbcsCompareNoCase(const char* first, const char* second);
int TmbcsMatch(const char* s, const char*& cursor);
int TmbcsMatchNoCase(const char* s, const char*& cursor);
int TmbcsMatchTextId(ResTextId id, const char*& cursor);
int TmbcsFindChar(const char*& cursor, TmbcsCode code);
int TmbcsFindCharNoCase(const char*& cursor, TmbcsCode code);
int TmbcsFindCharNext(const char*& cursor, TmbcsCode code);
int TmbcsFindCharFolded(const char*& cursor, TmbcsCode code);
int TmbcsFindCharInText(ResTextId id, TmbcsCode code);
int TmbcsFindLastChar(const char*& cursor, const char* s, TmbcsCode code);
int TmbcsFindLastCharNoCase(const char*& cursor, const char* s, TmbcsCode code);
int TmbcsFind(const char*& cursor, const char* s);
int TmbcsFindNoCase(const char*& cursor, const char* s);
int TmbcsParseInt(const char*& cursor, int16_t& value);

// Conversion; limits count the terminator, results are 1 when the whole
// source was converted and 0 when the limit cut it (the destination is
// terminated in both cases).
int TmbcsFromHost(const char* source, char* dest, uint16_t limit);
int TmbcsToHost(const char* source, char* dest, uint16_t limit);
int TmbcsFromHostVia(const char* source, char* dest, uint16_t limit, const void* table);
int TmbcsToHostVia(const char* source, char* dest, uint16_t limit, const void* table);
// The Windows-set byte of one character code (0 when it has none), for the
// places that hold a single typed character.
uint8_t TmbcsHostByteOf(TmbcsCode code);
int TmbcsFromSet(uint8_t set, const char* source, char* dest, uint16_t limit);
int TmbcsToSet(uint8_t set, const char* source, char* dest, uint16_t limit);
// As TmbcsToSet and TmbcsFromSet, but a text of the program's own set is
// copied. Only that set: group 1 is not the Windows set, so a Windows text
// copied as it is would read as other letters.
int TmbcsToSetOrCopy(uint8_t set, const char* source, char* dest, uint16_t limit);
int TmbcsFromSetOrCopy(uint8_t set, const char* source, char* dest, uint16_t limit);
TmbcsCode TmbcsCodeFromSet(TmbcsCode code, uint8_t set);
uint8_t TmbcsNativeSet();
int TmbcsSetConvert(uint8_t target, uint8_t source, uint16_t limit, char* dest, const char* src,
                    const uint8_t* sourceRanges, const uint8_t* targetRanges);
