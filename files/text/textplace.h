// What the readers of a text import share: where the next value goes, the
// move to the next sheet when a sheet is full or a form feed asks for it,
// and the store of one piece of text as a number or a label.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"
#include "core/files/openfiles.h"

struct TextTarget {
    int sheet = 0;
    int row = 0;
    int column = 0;
    int startColumn = 0;
    // Into the current file: later sheets of the file are used before new
    // ones are inserted, and column positions count from the start column.
    bool intoCurrent = false;
    FileId file = -1;

    CellAddr Cell() const {
        return AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
    }
};

TextTarget TextTargetAt(CellAddr start, bool intoCurrent);
// The next sheet becomes the target's, row 0 and the start column; 9478
// past the last sheet, or the error of inserting one.
ErrCode TextImportNextSheet(TextTarget& t);

// Alignment flags of a stored text.
constexpr uint8_t kTextAlignLeft = 1;
constexpr uint8_t kTextAlignCentre = 2;
constexpr uint8_t kTextAlignRight = 4;

// Number classes the scan gives besides the format codes.
constexpr uint8_t kTextClassLabel = 125;
constexpr uint8_t kTextClassNotNumber = 117;

// The length in bytes of the number at the start of text (0 none) and its
// class; with keep the value stays on the value stack.
int TextValueScan(bool keep, uint8_t* cls, const char* text);
// Stores text (cut in place when trimming) at cell: a number when the whole
// text reads as one, else a label with the prefix of the alignment flags.
// An empty text stores nothing. 0, 9284 protected, 9218 memory.
ErrCode TextCellStore(char* text, uint8_t flags, CellAddr cell, uint8_t* cls, bool trim);
// Cuts trailing blanks in place and answers the first non-blank character.
char* TextTrim(char* text);
