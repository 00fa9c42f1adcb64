// The range watch list: other subsystems learn through it that cells of a
// range were recalculated or changed. Records are kept in the order they
// were added; after a recalculation the list is walked and the callbacks of
// the records whose ranges changed are called.
#pragma once

#include <cstdint>

#include "model/cells/cellheap.h"

// The callback gets the record's argument and value; a nonzero answer ends
// the walk and is its result.
using RangeWatchFn = int (*)(void* arg, uint16_t value);
struct RangeWatch;

// Appends a record for the range node (null when memory ran out). With
// checkNow the range is looked at at once, so that cells already changed
// call the callback on the next walk.
RangeWatch* RangeWatchAdd(RangeWatchFn fn, uint16_t value, void* arg, FarAddr range, bool checkNow = true);
// A record whose routine only takes the value; it is called on every walk
// that notifies.
RangeWatch* RangeWatchAddSimple(int (*routine)(uint16_t value), uint16_t value, void* arg);
// Unlinks and frees a record.
void RangeWatchFree(RangeWatch* record);
// The walk: records whose ranges hold changed cells are flagged; with
// notify each flagged record is unflagged and its callback called.
int RangeWatchWalk(bool notify);
// The number of the notifying walk running now (or last run), so that a
// callback can tell one walk from the next.
uint32_t RangeWatchWalkNumber();
int RangeWatchCount();
// Frees every record (a new session, tests).
void RangeWatchReset();
