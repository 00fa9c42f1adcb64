// Find and replace: searches the labels and formulas of a range, cell by
// cell, for a text without regard to case; moves the cell pointer to each
// match and has the view highlight it; replaces one match or all of them.
// Formulas are searched in their decompiled text and recompiled after a
// replacement. The search state lives between commands, so "find next"
// goes on where the last match was; it is recorded for undo before every
// replacement, with the cell's old contents.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

// Scope bits of the command flags.
constexpr uint16_t kFindFormulasOnly = 1;
constexpr uint16_t kFindLabelsOnly = 2;
constexpr uint16_t kReplaceAllFlag = 0x20;

// Finds the first match in `range` (null: the next match of the last
// search). 0 when a match was found and shown; 9357 nothing found at all,
// 9528 no further match, 9356 the range is no usable range, 9218.
ErrCode FindCmd(uint16_t flags, const RangeRecord* range, const char* text);
// With a range: a new search, then the replacement (flag 0x20: all).
// Without: the replacement text changes and the current match is replaced.
// 0, or 9284 protected cell, 9355 the text grows past 512 bytes, a compile
// error of the changed formula, or the codes of FindCmd.
ErrCode ReplaceCmd(uint16_t flags, const RangeRecord* range, const char* text, const char* replacement);

ErrCode FindStart(const RangeRecord& range, const char* text);
ErrCode FindNext();
ErrCode ReplaceOne();
ErrCode ReplaceAll();

// The stored texts, for the dialog.
size_t FindTextGet(char* buffer, size_t size);
size_t ReplaceTextGet(char* buffer, size_t size);
void FindHighlightClear();

// The current match: cell, byte offset and length in the cell's text.
struct FindMatch {
    CellAddr cell = kAddrNone;
    uint16_t offset = 0;
    uint16_t length = 0;
};
FindMatch FindCurrentMatch();

// The view's highlight of a match (length 0 clears it); the display
// installs it.
using FindHighlightFn = void (*)(CellAddr cell, uint16_t offset, uint16_t length);
void FindSetHighlight(FindHighlightFn fn);

// Forgets the search (a new session, tests).
void FindReset();
