// The country driver: national character classes, case, collation and the
// conversion tables between the program's multi-byte set and other sets.
//
// The driver is a library bound by ordinal (18 entries). Start-up loads it and
// hands its entry table to CtyAttach; everything else reaches the driver only
// through the routines below, which fall back to plain ASCII behaviour while
// no driver is attached.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// Entry signatures, one per ordinal the program calls.
using CtyInfoFn = const uint8_t* (*)();                                     // 1
using CtyTableFn = const void* (*)(uint32_t setting);                       // 2, 17
using CtyTable0Fn = const void* (*)();                                      // 3, 4, 18
using CtyCharClassFn = uint16_t (*)(uint16_t code, uint16_t mask);          // 5
using CtyFoldCaseFn = uint16_t (*)(uint16_t code, uint16_t mode);           // 6
using CtyCollateFn = int16_t (*)(uint16_t mode, const char* first, const char* second);  // 7
using CtyCodeToTextFn = const char* (*)(uint16_t code);                     // 8
using CtyTextToCodeFn = uint16_t (*)(const char* text);                     // 9
using CtyNumberTextFn = uint16_t (*)(const char* digits, uint16_t style, char* dest, uint16_t limit);  // 12
// 14 (to the other set) and 15 (from it): 1 when the whole source was
// converted, 0 when the limit cut it; the destination is always terminated.
using CtyConvertFn = uint16_t (*)(const void* table, const char* source, char* dest, uint16_t limit);
using CtyCollateAltFn = int16_t (*)(const char* first, const char* second);  // 16

constexpr uint16_t kCtyEntryCount = 18;

// Offsets in the driver's information block (ordinal 1).
constexpr int kCtyInfoDateFormat = 4;       // byte
constexpr int kCtyInfoTimeFormat = 6;       // byte
constexpr int kCtyInfoPunctuation = 8;      // byte
constexpr int kCtyInfoCurrencyPlace = 10;   // word
constexpr int kCtyInfoCountry = 12;         // word: the country number
constexpr int kCtyInfoCurrency = 14;        // zero-terminated currency text
constexpr int kCtyInfoLeadBytes = 30;       // ten bytes: five (low, high) pairs
constexpr int kCtyInfoNativeSet = 42;       // byte
constexpr int kCtyInfoSize = 48;

// Case modes of ordinal 6.
constexpr uint16_t kCtyFoldUpper = 1;
constexpr uint16_t kCtyFoldLower = 2;
constexpr uint16_t kCtyFoldNational = 4;
constexpr uint16_t kCtyFoldNationalAlt = 8;
constexpr uint16_t kCtyFoldCompare = 9;

// Collation modes of ordinal 7: bit 0 ignores case.
constexpr uint16_t kCtyCollateIgnoreCase = 1;

// Bind the driver's entries (entries[i] is ordinal i + 1). Reads the
// information block, the lead-byte ranges, the native set id and the tables.
// 9222 when an entry is missing or the driver gives no information block.
ErrCode CtyAttach(void* const* entries, uint16_t count);
// Forget the driver (before it is freed); the text routines fall back to ASCII.
void CtyDetach();
bool CtyLoaded();

// The information block (null without a driver) and its fields.
const uint8_t* CtyInfoBlock();
const uint8_t* CtyLeadRanges();   // ten bytes, all zero without a driver
uint8_t CtyNativeSetId();         // 1 without a driver
uint16_t CtyCountry();            // 0 without a driver

// The Windows-set table in use: 0 the first (ordinal 2), 1 the second (17).
void CtySetActiveTable(uint16_t which);
uint16_t CtyActiveTable();
// The table used by designator 0x66: 0 the third table, 1 the fourth.
void CtySetAltDosTable(uint16_t which);

const void* CtyWindowsTable();   // the active one of the two Windows-set tables
const void* CtyHostTable();
const void* CtyTableC();
const void* CtyTableD();
const void* CtyAltDosTable();    // third or fourth, by the setting above

// Calls through the driver; fallbacks without it as noted.
uint16_t CtyCharClass(uint16_t code, uint16_t mask);   // 0x08 & mask
uint16_t CtyFoldCase(uint16_t code, uint16_t mode);    // unchanged
int16_t CtyCollate(uint16_t mode, const char* first, const char* second);  // bytewise
int16_t CtyCollateAlt(const char* first, const char* second);             // bytewise
const char* CtyCodeToText(uint16_t code);              // null
uint16_t CtyTextToCode(const char* text);              // first byte
uint16_t CtyNumberText(const char* digits, uint16_t style, char* dest, uint16_t limit);
// Conversions; without a driver or table they copy within the limit.
uint16_t CtyToHost(const void* table, const char* source, char* dest, uint16_t limit);
uint16_t CtyFromHost(const void* table, const char* source, char* dest, uint16_t limit);
