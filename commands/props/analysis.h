// The fields of the analysis pages (what-if tables, frequency, matrices,
// regression, parse) as a paused macro's arguments fill them. One page
// serves several commands whose arguments stand in different places (the
// three-input table puts its formula cell before the input cells, the
// invert command its output second), so each field has a property of its
// own and a table says which argument of which command answers it. Opened
// by the user, the fields are not known here and keep what the page shows
// (the ranges the file kept).
#pragma once

#include <cstdint>

#include "commands/props/props.h"

// Range fields (category 0x3000), numbers above the named setting ranges.
constexpr uint16_t kPropWhatIfTable = 483;
constexpr uint16_t kPropWhatIfFormula = 484;
constexpr uint16_t kPropWhatIfInput1 = 485;   // 486, 487: inputs 2 and 3
constexpr uint16_t kPropAnalysisFirst = 488;  // values, first matrix, X, parse input
constexpr uint16_t kPropAnalysisSecond = 489; // bins, second matrix, Y, parse output
constexpr uint16_t kPropAnalysisOutput = 490; // a matrix's or the regression's output

// Choices (category 0x6000): the matrix page's 0 multiply, 1 invert; the
// what-if page's kind, 0-2 for one to three inputs.
constexpr uint16_t kPropMatrixInvert = 796;
constexpr uint16_t kPropWhatIfKind = 797;

// Answers a read of one of the numbers above: true when the number is
// one of them (the value, or status 0xFFFF when no paused command gives
// it), false for any other number.
bool AnalysisPropRead(const PropCall& call);
