// Small services of the formatting module: lengths as the user types and
// reads them (thousandths of an inch), column letters, scaling, the texts
// of its own text file, and the group mode of a range's file.
#pragma once

#include <cstdint>

#include "base/addr.h"

// a x b / c rounded, 0x7FFF with the sign on overflow or c = 0.
int FmtMulDivRound(int a, int b, int c);
int FmtHypot(int x, int y);
// A length typed as digits with '.' or ',' decimals and an optional unit
// "in", "mm" or "cm" (any case, blanks around it allowed); without a unit
// inches, or centimetres when metric. Thousandths of an inch; -1 when the
// text is not a length or passes 65,535.
int FmtLengthParse(const char* text, bool metric);
// The length as text with its unit (inches with two decimals, or
// centimetres when metric); answers out, which takes at least 16 bytes.
char* FmtLengthTextFixed(int thousandths, char* out, bool metric);
// "A".."Z", "AA".."IV"; empty for n outside 0-255. out takes 3 bytes.
char* FmtColumnLetters(int n, char* out);
// Nonzero when the file holding the sheet is in group mode.
int FmtSheetFileGrouped(int sheet);
// Widens the range's sheets to all sheets of its file when that file is in
// group mode.
void FmtRangeWidenToFile(RangeRect* range);
// The module's own texts: "" for an id it does not have.
const char* FmtTextById(int id);
int FmtTextsLoaded();
// A text given by the caller, or else the module's text of that id.
const char* FmtTextRefOf(const char* text, int id);
