// Services every macro command body shares: keyword arguments matched
// against runs of resource texts, keys written as macro text, results
// stored into cells, and the macro error path (the message with the
// failing command and cell, or the jump to the error trap).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/addr.h"
#include "commands/runner/runner.h"
#include "core/errcode.h"
#include "frame/keys/keycodes.h"

constexpr int kKeywordRunCount = 98;
constexpr int kKeywordRunHidden = 51;

struct KeywordRun {
    ResTextId first;
    uint16_t count;
};
KeywordRun KeywordRunEntry(int run);
// Position of text in keyword run `run` (case-insensitive), -1 when none.
int KeywordRunMatch(const char* text, int run);
// The unmatched text of the one run that has a hidden word: a match marks
// the second argument slot (the credits trigger reads it on error 9324).
void HiddenKeywordCheck(const char* text);
bool HiddenKeywordMatched();

// The macro text that types key n times; its length. buffer must hold
// 64 bytes (more for counts above 9 of characters).
int KeyNameFormat(char* buffer, size_t size, KeyEvent key, int count, bool allKeys);
const char* KeyCommandKeyword(KeyEvent key, bool allKeys, char* buffer, size_t size);
// "{\A}" for Ctrl+A: the name of a Ctrl+letter macro, without braces.
void KeyCtrlLetterName(KeyEvent key, char* buffer, size_t size);

// ---- Storing into cells ----
ErrCode MacroCellStoreLabel(CellAddr a, const char* text);
// The top of the value stack into the cell (ERR and NA stored as ERR).
ErrCode MacroCellStoreValue(CellAddr a);
ErrCode MacroCellStoreArg(CellAddr a, const ArgSlot& arg);
bool MacroStoreFlagGet();

// ---- Errors ----
// Routes the error of a step: shown and the macro stopped, or the trap
// taken. 1 when a code was given.
int MacroErrorRaise(ErrCode code, int mayShow);
void MacroErrorText(ErrCode code, size_t size, char* buffer, const char* text);
// The error box is about to show a message while a macro runs: nonzero
// when the box must not be shown (the trap took it).
int MacroErrorFromBox(ErrCode code, const char* text);
ErrCode MacroLastErrorTake();
void MacroLastErrorClear();
bool MacroErrorTrapArmed();
// The last macro message shown, with its suffix (tests and the panel).
const char* MacroErrorShownText();
void MacroHelpersReset();
