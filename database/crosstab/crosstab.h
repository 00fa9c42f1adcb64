// The crosstab: a database range of the worksheet (field names in its first
// row) becomes a cross table on a new sheet after the current one. The
// distinct values of one field head the rows, those of a second the
// columns, and each intersection summarises a third field. The table is
// not computed here: a macro program is composed from the command
// templates of the resource texts and handed to the macro interpreter,
// which inserts the sheet, writes the headings and formulas and formats
// the result. The wizard and the crosstab macro command share the builder.
#pragma once

#include <cstdint>
#include <string>

#include "base/addr.h"
#include "core/errcode.h"

enum CrosstabKind : uint16_t {
    kCrosstabSum = 0,
    kCrosstabAverage = 1,
    kCrosstabCount = 2,
    kCrosstabMinimum = 3,
    kCrosstabMaximum = 4,
};

// Checks a database range typed for the current sheet's file: a range of
// one sheet with at least three columns, three field names and two rows.
// *out gets its ordered corners.
ErrCode CrosstabValidateRange(const char* rangeText, RangeRecord* out);
// Composes the macro program for the range and the three fields (texts as
// the user chose them: their quotes are doubled here) and starts it; it
// runs after the caller returns.
ErrCode CrosstabBuild(const char* rangeText, const char* rowField, const char* columnField,
                      const char* summaryField, int kind);
// The composed blocks of the last build, in the order the interpreter
// takes them (tests).
std::string CrosstabComposed();
// Whether a built program is still running.
bool CrosstabBusy();
