// A range written out as a text file: one line per row of each sheet of
// the range, the cells of a row separated by tabs, labels as their text
// and numbers and formula results in General form, in the Windows or DOS
// character set. Trailing empty cells of a row are left out, so a row
// with nothing gives an empty line. Read back with the text import, the
// tabs put every value into its column again.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

// Writes start..end to the file `name` (replaced when it exists). 0, or
// the file layer's error (9238, 9304, ...).
ErrCode TextExportRange(CellAddr start, CellAddr end, const char* name, int16_t set);
