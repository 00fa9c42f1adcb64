// The pattern a fill by example continues. The first cell of a range (or a
// sheet's name) is read as one of a few kinds of sequence: a number, a
// date or time, a letter of the alphabet, an item of a built-in name list
// or of a custom list, a quarter, or a text with a number in it; the
// second cell, when it continues the first, gives the step. What varies
// sits between a prefix and a suffix text that every generated item keeps.
//
// The name lists, quarter words and alphabet are resource texts, so that
// the words follow the installed language; the custom lists come from a
// private INI file in the user's configuration folder, one section a list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"

enum FillKind : uint16_t {
    kFillKindNone = 0,
    kFillKindBlank = 1,     // nothing to fill
    kFillKindNumber = 2,    // the value, by the step
    kFillKindLetter = 3,    // a letter, along the alphabet
    kFillKindName = 4,      // a built-in name list, cyclically
    kFillKindQuarter = 5,   // a quarter word and 1..4, cyclically
    kFillKindDate = 6,      // a date or time
    kFillKindPlain = 7,     // a label that is no sequence: copied
    kFillKindCustom = 8,    // a custom list, cyclically
    kFillKindTextNumber = 9,  // a text and a number, by the step
    kFillKindOther = 10,    // errors, formulas of other values: copied
};

// The format classes of a cell's number format.
enum FillFormatClass : uint8_t {
    kFillClassDate = 1,
    kFillClassTime = 2,
    kFillClassLabel = 3,   // the label format: its numbers still fill as dates
    kFillClassOther = 4,
};
uint8_t FillFormatClassOf(uint8_t format);

// How a date advances.
enum FillDateUnit : uint8_t { kFillDays = 0, kFillYearsUnit = 1, kFillMonthsUnit = 2 };

// Case modes applied to generated texts.
enum FillCaseMode : uint8_t { kFillCaseKeep = 0, kFillCaseUpper = 1, kFillCaseLower = 2 };

struct FillPattern {
    uint16_t kind = kFillKindNone;
    uint32_t attribute = 0;     // the start cell's attribute word, resolved
    uint8_t formatClass = kFillClassOther;
    uint8_t caseMode = kFillCaseKeep;
    char labelPrefix = 0;       // the start label's prefix character
    int32_t startIndex = 0;     // the start item's index, or the start number
    int32_t currentIndex = 0;   // start + step once a second cell matched
    int32_t step = 1;
    std::vector<std::string> items;   // the list of kinds 3, 4 and 8
    long double startValue = 0;
    long double stepValue = 1;
    uint8_t dateUnit = kFillDays;
    bool monthEnds = false;     // months and years keep the last day of the month
    int year = 0, month = 1, day = 1;   // the start date (year from 1900)
    std::string prefix;         // what precedes the varying part
    std::string suffix;         // what follows it
};

// Whether a kind is filled as a sequence (rather than copied).
inline bool FillKindFillable(uint16_t kind) {
    return kind != kFillKindNone && kind != kFillKindBlank && kind != kFillKindPlain && kind != kFillKindOther;
}
inline bool FillKindIsLabel(uint16_t kind) {
    return kind == kFillKindLetter || kind == kFillKindName || kind == kFillKindQuarter ||
           kind == kFillKindCustom || kind == kFillKindTextNumber;
}

// Reads the start cell into a fresh pattern; *fillable tells whether it
// begins a sequence. 9218 when a custom list could not be copied.
ErrCode FillClassify(FillPattern* p, CellAddr start, bool* fillable);
// The same rules for a text that is no cell (a sheet's name); a text that
// is no sequence is kind 7.
ErrCode FillClassifyText(FillPattern* p, const char* text);
// The step from the cell after the start: *matched when it continues the
// pattern. A cell that does not leaves the step the start was given.
ErrCode FillMatchSecond(CellAddr start, CellAddr second, FillPattern* p, bool* matched);
// Whether a further cell of a dragged line (its position counted from the
// start) continues the pattern as it stands.
bool FillMatchAt(const FillPattern& p, CellAddr cell, int64_t position);

// What the pattern gives at a position counted from the start: a number
// (*isText false) or a text without its label prefix. False when the
// sequence has run out (a date past the last day the program knows).
bool FillItemAt(const FillPattern& p, int64_t position, long double* number, std::string* text, bool* isText);

// The days of a month (year from 1900, every fourth year a leap year).
int FillDaysInMonth(int year, int month);

// The custom lists' file (a bare name: the user's configuration folder).
std::string FillListFileName();
// While one is alive the custom lists are read from their file once and
// kept: a fill holds one over all the lines and ranges it writes.
struct FillListsHold {
    FillListsHold();
    ~FillListsHold();
    FillListsHold(const FillListsHold&) = delete;
    FillListsHold& operator=(const FillListsHold&) = delete;
};
