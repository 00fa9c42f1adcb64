// The text import options: how the next text file is read. One record for
// the program run: the import type (how a line is split into fields), the
// user's own delimiter text and the character set of the file. The file
// dialog and the macro commands set it, the import reads it.
//
// Until the options are fixed (by a set call that asks for it, or by the
// first import, which reads them fixing), the end of an import puts them
// back to automatic detection in the Windows set; once fixed they stay.
#pragma once

#include <cstdint>

enum TextImportType : uint16_t {
    kTextWholeLine = 0,     // every line one label
    kTextNumbers = 1,       // quoted texts and numbers, each in the next column
    kTextTab = 2,
    kTextComma = 3,
    kTextSemicolon = 4,
    kTextSpace = 5,
    kTextColumns = 6,       // the columns found from the layout of the text
    kTextOwnDelimiter = 7,
    kTextAutomatic = 9,
};

// Character sets of a text file.
constexpr int16_t kTextSetWindows = -16;
constexpr int16_t kTextSetDos = -15;

// Room for the delimiter text in the program's set.
constexpr int kTextDelimiterSize = 512;

uint16_t TextOptionsType(bool fix);
int16_t TextOptionsCharSet(bool fix);
// The type, and the delimiter text of the type in the program's set (for
// tab, comma, semicolon, space and the own delimiter; "" otherwise).
uint16_t TextOptionsDelimiter(const char** delimiter);
// Types 0-6 and 9 are stored as they are; any other value stores the own
// delimiter `text` (in the program's set) as type 7. Answers the type in
// force.
uint16_t TextOptionsSetType(const char* text, uint16_t type, bool fix);
void TextOptionsSetCharSet(int16_t set);
// Automatic detection in the Windows set again, unless fixed.
void TextOptionsReset();
// Back to automatic detection whether fixed or not.
void TextOptionsAutomatic();
// Forgets everything (a new program run; tests).
void TextOptionsForget();

// The keyword text a macro line names the current set with, and the set a
// keyword text names.
uint16_t TextOptionsCharSetKeyword();
int16_t TextOptionsKeywordCharSet(uint16_t textId);
// The set of a character-set keyword given by its position in its keyword
// run (0 = the Windows set).
int16_t TextOptionsCharSetOfPosition(int position);
