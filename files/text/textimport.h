// The text import: a text file read into cells, one line to a row, from a
// starting cell on. How a line is split comes from the text import options:
// one label per line, quoted texts and numbers (the classic numbers
// import), fields separated by a tab, comma, semicolon, blank or the
// user's own text, or columns found from the layout of the text itself.
// The automatic type looks at the first lines of the file to choose.
//
// Each piece that reads as a number in the whole becomes a number with the
// format it was written in; everything else becomes a label. A sheet takes
// 8,192 lines; the next lines, and the lines after a form feed, go to the
// next sheet. Cells written stay written when an error ends the import.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"
#include "core/files/filename.h"

// Events announced to the event hooks before and after an import; an
// answer of 1 before refuses it quietly.
constexpr uint16_t kEventTextImport = 16;
constexpr uint16_t kEventNumbersImport = 17;

// Finds a text file: the name as given, else with each of the default
// extensions when it has none. 0, 9304 bad name, 9238 not found.
ErrCode TextFileFind(const char* name, FileSpec* spec);

// Imports the file by the current options, its first line at start.
// intoCurrent: into the file that holds start (its later sheets are used
// before new ones are inserted); else into a file made for it.
ErrCode TextImportFile(const char* name, CellAddr start, bool intoCurrent);

// The type the last import read its file with (after detection), for the
// macro line that records it.
uint16_t TextImportLastType();

// The classic imports: every line one label (text mode), or the quoted
// texts and numbers of each line in successive columns (numbers mode).
enum ClassicMode : int { kClassicText = 0, kClassicNumbers = 1 };
ErrCode ClassicImportFile(const char* name, ClassicMode mode, CellAddr start, bool intoCurrent);

// Looks at the first lines of a file and answers the type that suits it:
// comma, tab or semicolon separated, else columns. The answer becomes the
// current type (the options stay unfixed). Types other than 0, 1 and 9, and
// a file that cannot be found, leave the type as it was.
uint16_t TextDelimiterDetect(const char* name);
