// State the worksheet model shares with the calculation engine and the
// database and query commands, prepared once at start-up, per new file and
// around recalculation: two real constants, the edit line's special
// characters, the current query state and each file's query defaults.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// Start-up: the constants and the characters, the query state cleared.
// 0 or 9218.
ErrCode ModelStartUp();

// The 10-byte reals 0.1 and 1e-10 (valid after ModelStartUp).
const uint8_t* ModelConstTenth();
const uint8_t* ModelConstTiny();

// The edit line's seven special characters: ">" and "*", then the first
// characters of texts 1626, 1625, 1627, 1628 and 1629 (0 when missing).
constexpr int kEditLineSpecialCount = 7;
char EditLineSpecialChar(int slot);
// The two characters of texts 1603 and 1604.
char ModelGlobalChar(int which);

// The current query state.
void QueryStateReset();
uint16_t QueryTableGet();
void QueryTableSet(uint16_t table);
uint16_t QueryHandleGet();
void QueryHandleSet(uint16_t handle);
const char* QueryStringGet();   // "" when none
ErrCode QueryStringSet(const char* text);
// A new file: the query state is reset (and its file-level objects by the
// database layer's slot, when installed).
ErrCode QueryStateNewFile();

// A file's query defaults: the 32-bit setting from the first character of
// text 10869, a word and three counters of hidden names (undoable).
struct FileQueryDefaultsRecord {
    uint32_t setting = 0;
    uint16_t word = 0;
    uint16_t hiddenNames[3] = {0, 0, 0};
};
ErrCode FileQueryDefaults(int16_t file);
FileQueryDefaultsRecord FileQueryDefaultsOf(int16_t file);

// After a recalculation outside macros a pending database refresh starts
// (the database layer installs what starts it).
void DatabaseRefreshRequest();
void DatabaseRefreshAfterRecalc();
void DatabaseRefreshSetStarter(void (*start)());
void QueryNewFileSetReset(void (*reset)());
