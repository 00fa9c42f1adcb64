// What the model's find and range input ask of the sheet on screen: find
// shows a match by taking the pointer to its cell and marking the cell;
// range input asks which sheets and columns are shown, moves the pointer,
// and keeps the window's place while the mode runs. The program's wiring
// installs both at start-up.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "model/find/rangeinput.h"
#include "platform/types.h"

struct PaneGeometry;
struct PaneLayout;

// The find slot: a match of length characters at offset in the cell's text;
// length 0 takes the mark away.
void FindMatchShow(CellAddr cell, uint16_t offset, uint16_t length);
// The cell marked as a match, kAddrNone when none.
CellAddr FindMatchCell();
// The painter's part: inverts the inside of the marked cell where a pane
// shows it.
void FindMatchPaint(HDC dc, const PaneGeometry& g, const PaneLayout& l, const RECT& dirty);

// The range-input slots of the display.
RangeInputHooks DisplayRangeInputHooks();
