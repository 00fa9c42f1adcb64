// The data parse command: splits the labels of a one-column input range
// into the cells of an output range by the format lines among them, and
// builds a format line from a sample line. The input and output ranges are
// command settings of the file (settings.h).
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

constexpr uint16_t kEventParse = 217;
constexpr uint16_t kEventParseReset = 218;

// 9228 no input, 9476 input on several sheets, 9230 no output, 9313 an
// output that is no range, 9295 a bad format line, 9414 a line before any
// format line, 9284 a protected output cell, 9474 a field past the sheet.
ErrCode ParseRun();
// Clears the output range.
ErrCode ParseReset();
// Stores the ranges given (null: keep; 9313 an output that is a list or a
// collection); with createFormat builds a format line from the input
// range's first line first; with run runs.
ErrCode ParseSetRanges(const RangeRecord* input, const RangeRecord* output, bool createFormat, bool run);
bool ParseGetRanges(RangeRecord* input, RangeRecord* output);
// Inserts a row above the sample label and writes there the format line
// built from it, unless a format line is there already; the input range
// grows by that row. 9417 a sample that is no label.
ErrCode ParseCreateFormatLine(CellAddr sample);
void ParseSettingsClear();
