// The sort command: reorders the rows of a data range by one or more key
// columns, each ascending or descending, sheet by sheet, with the record
// sort engine. The data range and the key ranges are command settings of
// the file (settings.h); the file keeps its key order list beside them: one
// code per key number (the order letter), 255 for a key number without a
// key. Changes of the list and the sort itself are undoable.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

constexpr uint16_t kEventSortRun = 221;
constexpr uint16_t kEventSortReset = 222;
constexpr uint16_t kUndoSortKeyOrders = 30;
constexpr uint8_t kSortNoKey = 255;
constexpr int kSortKeysMax = 255;

// The order letters (read from the resource texts once, upper case).
char SortAscendingLetter();
char SortDescendingLetter();

// The settings of the current file. A null range clears it.
ErrCode SortSetDataRange(const RangeRecord* range, bool run);
// Key 1..255 with its order letter (either case). 9541 a range that is no
// range or a key number out of bounds, 9298 an order that is neither letter.
ErrCode SortSetKey(int key, const RangeRecord& range, char order);
bool SortGetKey(int key, RangeRecord* range, char* order);
bool SortGetDataRange(RangeRecord* range);
// Number of further keys from the file's list (1..253).
int SortFurtherKeyCount();

// Sorts the data range by the keys (event 221; the notifications only when
// the option byte asks: bit 3 before, bit 2 after). kAnalysisNothing when
// no data range or no key is set.
ErrCode SortRun(uint8_t options = 0);
// Drops the data range and every key and clears the key order list
// (recorded for undo).
ErrCode SortReset();

// Registers the replay of the key order list (start-up, after UndoInit).
void SortRegisterUndo();
// Forgets every file's settings (new session; tests).
void SortSettingsClear();
