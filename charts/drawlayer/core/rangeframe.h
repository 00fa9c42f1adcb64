// Range frames: decorative frames around ranges of cells, kept as drawn
// objects of kind 11 at the head of each sheet's list and anchored to the
// range with margin 0, so that they follow the cells. At most one frame of
// a sheet belongs to a range: the first of the leading run whose cells are
// exactly the range.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

// The argument block of the frame operations: the range, then a word,
// colour (+10) and style (+11); the clear reads its inside-mode byte at
// +10; the query writes colour, style and the number of sheets (+12).
struct RangeFrameBlock {
    RangeRect range;
    uint16_t word = 0;
    uint8_t colour = 255;   // +10, or the clear's inside mode
    uint8_t style = 0;      // +11
    uint8_t count = 0;      // +12
};
constexpr int kRangeFrameColour = 6;
constexpr int kRangeFrameStyle = 7;

int RangeFrameSet(RangeFrameBlock* block);
int RangeFrameClear(RangeFrameBlock* block);
int RangeFrameQuery(RangeFrameBlock* block, int which);
int RangeFrameSetAttribute(RangeFrameBlock* block, int which);
void RangeFrameStyleWithin(RangeFrameBlock* block);
ErrCode RangeFrameCopySheets(int sheet, int first, int last);
