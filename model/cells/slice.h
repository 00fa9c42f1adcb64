// Time slices of long model operations (recalculation, scans, compaction).
// A slice runs until its deadline passes or the scheduler asks it to yield.
#pragma once

#include <cstdint>

constexpr uint32_t kSliceMs = 150;

uint32_t SliceTickCount();
// Tests and the scheduler can replace the clock and the yield question.
void SliceSetClock(uint32_t (*tick)());
void SliceSetYieldQuery(int (*yieldPending)());
void SliceBegin(uint32_t ms = kSliceMs);
// True once the deadline has passed or the scheduler wants the processor.
bool SliceOver();
