// The range fill command: writes start, start + step, ... into the cells of
// a range (down each column, then across, then through the sheets) until
// the values pass the stop. Each file keeps its start, step, unit and stop
// (changing them is undoable) and the number format the start was given
// with, which the filled cells take; its range is a command setting.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"
#include "model/numbers/numfmt.h"

constexpr uint16_t kEventFill = 232;
constexpr uint16_t kUndoFillSettings = 52;

struct FillSettings {
    long double start = 0;
    long double step = 1;
    long double stop = 8191;
    uint16_t unit = 1;   // kFillPlain
    uint8_t format = kFmtDefault;   // the start's own number format; kFmtDefault none
    RangeRecord range;
};

// The number format the filled cells take: the start's own, else the form
// the unit's values read in (dates for date steps, times for time steps);
// kFmtDefault (the cells keep theirs) for a plain start with a plain step.
uint8_t FillCellFormat(uint8_t startFormat, uint16_t unit);

// The fill itself: the protection error, a store's error; 0 otherwise.
// Each written cell takes the number format (kFmtDefault: its own stays).
ErrCode FillRange(const RangeRecord& range, long double start, long double step, long double stop, uint16_t unit,
                  uint8_t format = kFmtDefault);
// Event 232 around FillRange with the current file's unit and the format
// of its start.
ErrCode FillRun(const RangeRecord& range, long double start, long double step, long double stop);
// Stores what is given (null: keep), recording the previous values first;
// a given unit goes with the step. Runs the fill when asked.
ErrCode FillSetSettings(const RangeRecord* range, const long double* start, const long double* step,
                        const uint16_t* unit, const long double* stop, bool run);
FillSettings FillGetSettings();
// The number format the start was typed with (a date's, a time's);
// kFmtDefault when it carries none. The format goes with the start until it is set
// again.
void FillSetStartFormat(uint8_t format);
void FillClearRange();
// A step typed as a number, blanks and a unit word ("2 weeks"): the number
// is truncated toward zero; a number alone is a plain step. 0, or -1 when
// either part does not match (nothing changes).
int FillStepFromText(const char* text);
// The step as General text followed by the unit word; answers the length.
int FillStepToText(char* buffer);

void FillRegisterUndo();
void FillSettingsClear();
