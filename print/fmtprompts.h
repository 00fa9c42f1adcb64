// What the formatting module asks the user and how it talks on the
// classic control panel: its prompts for texts, ranges, confirmations and
// graphics (each a request through the host's prompt entry, answered in a
// nested loop), its panel output with directives of its own, and lengths
// as the user types and reads them.
//
// Lengths are 16-bit thousandths of an inch. The unit the user typed last
// (inches or millimetres) is remembered: it decides how lengths are shown
// and how a number typed without a unit is read.
#pragma once

#include <cstdint>

#include "base/addr.h"

struct FmtGraphic;

// ---- lengths ----
// The decimal integer at the start of a text after spaces; 0 when it does
// not start with a digit.
int FmtParseInt(const char* text);
// A typed length in thousandths of an inch; 0x7FFF when too large, -1 for
// a unit it does not know ("in", "mm" and "cm" in any case).
int FmtMeasureParse(const char* text);
// The length as text: whole millimetres after a millimetre entry, else
// inches with up to three decimals; withUnit appends "mm" or "in". The
// buffer takes at least 16 bytes; answers it.
char* FmtLengthText(int length, char* buffer, bool withUnit);
// The unit last typed: true for millimetres.
bool FmtUnitMetric();
void FmtUnitMetricSet(bool metric);
// a x b / c, rounded to the nearest with an exact half going down; 0x7FFF
// when c is 0 or the result leaves 16 bits.
int FmtMulDivHalfDown(int a, int b, int c);

// ---- panel output ----
// One panel character at the cursor: its byte length (an attribute
// sequence 16-23 is three bytes, a byte from 32 on one, else two).
int FmtPanelChar(const char* text);
// The format text with its argument words written to the panel from the
// panel cursor; the characters written are also kept for FmtPanelLast.
// Directives: '%', flags ('~' "..." for a text too long, '-' right-aligned,
// '_' dots after a text, 'z' no zero number, 'f' a far text argument),
// '*' or digits for the width, '.' then the second number, and a letter:
// c a character, d and u words, l a long, s a text, w a repeated
// character, $ a module text chosen by an argument, @ a move to column
// width and line second number, a the attribute, k nothing; any other
// character stands for itself.
void FmtPanelPrintf(const char* format, const uintptr_t* args, int count);
// What the last FmtPanelPrintf wrote, lines joined by '\n'.
const char* FmtPanelLast();
// A frame of box characters on the panel (flag bit 0 the double set).
void FmtPanelBoxLine(int column, int line, int width, const char* edges);
void FmtPanelBox(int column, int line, int width, int height, int flags, int attribute);

// ---- prompts ----
// Kinds of the module's prompt requests.
constexpr uint8_t kFmtPromptText = 9;
constexpr uint8_t kFmtPromptPoint = 10;
constexpr uint8_t kFmtPromptConfirm = 13;
constexpr uint8_t kFmtPromptGraphic = 15;
// A text typed at the prompt, upper-cased, into buffer (size bytes): its
// length, 0 when cancelled.
int FmtPromptText(const char* prompt, char* buffer, int size);
// A range pointed at or typed (default: the given range, none when null):
// 0, or -2 when cancelled.
int FmtPromptRange(const char* prompt, const RangeRect* defaultRange, RangeRect* out);
// Asks again until the range passes the format layer's range check (flag
// bit 1 takes the first answer as it is): 0, or -2 when cancelled.
int FmtPromptRangeStrict(int flags, const char* prompt, const RangeRect* defaultRange, RangeRect* out);
// 0 when confirmed (Y or Enter), -2 otherwise.
int FmtConfirm(int textNumber);
// The current file's graphic of that name (any case), or null.
FmtGraphic* FmtGraphicFind(const char* name);
// The cells the named graphic's drawn object covers, as a range record:
// 1, or 0 when the graphic or its object is missing.
int FmtGraphicRangeByName(const char* name, RangeRecord* out);
// A graphic named at the prompt (a file prefix must name the current
// file); asks again for a name it does not know. Null when cancelled.
FmtGraphic* FmtPromptGraphicOrRange(const char* prompt, int flags);
// The prompt's validation of a typed name: 0 when it names a graphic of
// the current file (a file prefix must be the current file's).
int FmtGraphicNameValidate(const char* typed);
