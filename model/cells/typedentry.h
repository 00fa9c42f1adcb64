// What a typed entry needs to know of its cell, and the reading of its
// value: the edit line and the macro cell commands both classify typed text
// with these, so that a text typed into a cell and the same text entered by
// a macro become the same contents.
#pragma once

#include <cstdint>

#include "base/addr.h"

// The format code of a cell's resolved attributes (0..0x7F).
uint8_t CellEntryFormat(CellAddr a);
// The label prefix a text typed without one takes: that of the cell's
// alignment (left, right, centred), else the sheet's default.
char CellEntryLabelPrefix(CellAddr a);
// Reads length bytes of text as a number, date or time by the international
// settings, with `context` (kAddrNone: none) the cell whose date format
// helps read a date. The bytes used (0: none; nothing pushed), the value on
// the value stack, the format the text was typed in and the currency
// recognised in *format and *currency.
int CellEntryParseValue(const char* text, int length, CellAddr context, uint32_t* format, int* currency);
