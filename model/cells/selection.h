// Selection helpers of the reference layer: the reference base used when
// writing references relative to a cell, the saved-selection slot, the
// remembered first address and small range tests.
#pragma once

#include <cstdint>

#include "model/cells/addr.h"
#include "model/cells/cellheap.h"

// The display's cell pointer (installed by the display; -1 without one).
void RefBaseSetCellPointerHooks(CellAddr (*get)(), void (*set)(CellAddr a));
// Nested brackets: the first begin takes the cell pointer as the base, the
// last end forgets it.
void RefBaseBegin();
void RefBaseEnd();
void RefBaseSetCurrent(CellAddr a);
// The base, or the cell pointer when no base is set.
CellAddr RefBaseGet();
// Moves the cell pointer back to the base when it moved.
void RefBaseRestore();
// File prefixes in written references: 0 off, 1 on, 2 toggle; answers the
// mode now in force.
int RefPrefixMode(int mode);

// push: keeps the range and counts; pop: gives the kept range back while
// the count is positive, else the empty range (start -1).
RangeRecord SelectionSaveSlot(const RangeRecord& r, bool push);
// Keeps the address unless one is kept already.
void RefFirstAddrSave(CellAddr a);
// The kept address, forgotten on the way (-1 when none).
CellAddr RefFirstAddrTake();

// 255 when the (normalised copy of the) range covers rows 1-8192, else 0;
// a copy that also covers columns A-IV gets flags 255; with storeBack a
// whole-column result replaces the range.
int RangeWholeColumns(RangeRecord* r, bool storeBack);
// Kind, flags and corners of a range node into a range record; false when
// the node is no range node.
bool RangeRecordFromNode(RangeRecord* out, FarAddr node);
// Index of value in a list of n words, -1 when absent.
int WordListFind(uint16_t value, const uint16_t* list, int n);

// Resets the helpers (a new session; tests).
void SelectionHelpersReset();
