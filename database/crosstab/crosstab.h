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
#include <vector>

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
// The field names of a validated range's first row, label prefixes off.
std::vector<std::string> CrosstabFieldNames(const RangeRecord& range);
// Composes the macro program for the range and the three fields (texts as
// the user chose them: their quotes are doubled here) and starts it; it
// runs after the caller returns. 9499 with no room for another sheet,
// 9297 a missing range or heading field.
ErrCode CrosstabBuild(const char* rangeText, const char* rowField, const char* columnField,
                      const char* summaryField, int kind);

// Enters the body of the crosstab macro command into the command table.
void CrosstabCommandInstall();

// ---- the texts the program is composed with ----
// Between double quotes, every quote inside doubled.
std::string CrosstabQuoted(const std::string& text);
// A heading label: a name that begins with a double quote gets an
// apostrophe in front, so that it stays a label.
std::string CrosstabLabel(const std::string& name);
// The range between quotes as the program will find it once the new sheet
// stands after the current one.
std::string CrosstabQuoteRange(const RangeRecord& range, int currentSheet);
// The letters of the new sheet (the one after the current).
std::string CrosstabWorkSheet(int currentSheet);
