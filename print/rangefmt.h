// The formatting commands over ranges: the formatting range the range
// prompt fills, and the attribute codes applied to it (high byte the kind,
// low byte the value): 0x0300 + n numbered font n + 1 (n 0-7), 0xA900 and
// 0xA901 drop shadow off and on, 0xC200, 0xD200, 0xE200, 0xF200 + s the left,
// right, top and bottom line of style s (0 none, 1 thin, 2 double, 3 thick).
// Each change goes through the model's style setters, so it is undoable and
// the panes showing the cells are repainted.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

// The program-wide formatting range.
RangeRect& FmtFormattingRange();
// The number of further ranges a prompt answer still holds.
int& FmtPendingAnswerCount();

// 0, nothing for an empty range, 9324 for a code that is not one of the
// above; the setters' errors otherwise.
ErrCode FmtRangeApplyCode(uint16_t code, const RangeRect& range);
// A per-cell rewrite of the display attribute word, for code 0.
using FmtCellRewrite = uint32_t (*)(uint32_t word);
// Every cell of the range whose display attribute word the routine changes
// takes the style the new word stands for. 0, or the setter's error.
ErrCode FmtRangeRewriteCells(const RangeRect& range, FmtCellRewrite rewrite);
// As FmtRangeFormatRun; with code 0 the routine rewrites each cell.
int FmtRangeCommandWithRun(uint16_t code, FmtCellRewrite rewrite);
// Prompts for the formatting range: the host's range prompt (request 6)
// with the cell pointer's range as its default. Nonzero when cancelled.
int FmtRangePromptRun();
// Prompts for ranges and applies the code to each: -2 when cancelled.
int FmtRangeFormatRun(uint16_t code);
