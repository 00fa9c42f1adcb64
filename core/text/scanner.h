// The text scanners: they look at the text being typed or shown and find
// the token around a position. Help asks which topic belongs to the token
// under the cursor (an @function, a macro command, or neither); point mode
// asks whether the text before the cursor ends with a reference that
// pointing may replace; the layout asks where a long entry may break.
// Formula text and macro text follow different rules: in a formula "@"
// starts a function name, quotes a string and "<<...>>" a file; in a macro
// braces hold a command and its arguments.
//
// The scanners sit below the formula and macro layers, so what they need
// to know of names, references and the program's state comes through a
// table the program fills at start-up; an empty entry answers "unknown".
// One shared scanning state: the scanners are not re-entrant.
#pragma once

#include <cstdint>

#include "core/errcode.h"

struct ScannerHooks {
    // The place of an @function name (without "@") among the functions,
    // its number - 31; -1 when unknown.
    int (*functionNumber)(const char* name, int length) = nullptr;
    // The help topic of a macro command name (without braces), 0 unknown.
    uint16_t (*macroHelpTopic)(const char* name, int length) = nullptr;
    // The program's command state and whether it is in formula mode.
    int (*commandState)() = nullptr;
    bool (*formulaMode)() = nullptr;
    // Whether a typed entry beginning with c is a formula.
    bool (*startsFormula)(char c) = nullptr;
    // The decimal point in effect.
    char (*decimalPoint)() = nullptr;
    // A reference or range name parsed relative to the current cell, in
    // the file given (-1: the current sheet's file): the bytes it covers
    // (0: none) and its 10-byte range record.
    int (*parseReference)(const char* text, int length, int file, uint8_t* range10) = nullptr;
    // The file (open or linked) a "<<name>>" part names, -1 when none.
    int (*fileOfName)(const char* name, int length) = nullptr;
};
void ScannerSetHooks(const ScannerHooks& hooks);
// The help topic of each @function, indexed by its place + 1; entry 0
// serves unknown functions.
void ScannerSetHelpTopics(const uint16_t* table, int count);

constexpr uint16_t kHelpUnknownFunction = 7908;
// The topics of the @functions follow their numbers: function n has
// kHelpFunctionFirst + n - 31 (clear of the general, format and message
// topics below it).
constexpr uint16_t kHelpFunctionFirst = 8900;
constexpr uint16_t kHelpCommandState6 = 7901;
constexpr uint16_t kHelpMacroText = 7902;
constexpr uint16_t kHelpFormulaText = 7903;

// The help topic of the token at the cursor offset `length`.
uint16_t HelpIdForToken(const char* text, int length, uint8_t mode);
// The last offset before `length` at which the text may break (0: none).
int TextBreakOffset(const char* text, int length);

constexpr int kRefTokenNone = 0;
constexpr int kRefTokenFunction = 1;
constexpr int kRefTokenMacro = 2;
constexpr int kRefTokenReference = 4;
constexpr int kRefTokenFixed = 5;
struct RefToken {
    int start = 0;          // offset of the token
    int length = 0;
    int file = -1;          // from a "<<...>>" part before it
    uint8_t range[10] = {};
};
// What lies just before the cursor: none, an @function name, a macro
// command, a reference or range name ending exactly at the cursor (its
// place and parsed range in *token), or a token pointing cannot replace.
int RefTokenAtCursor(const char* text, int offset, RefToken* token);
