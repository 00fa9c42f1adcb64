// Giving a chart its ranges and texts, and taking them away: one range to a
// slot, a group range over all series, data-label and legend ranges, colour
// value ranges, literal or cell-bound texts, and the resets of the chart
// menu. The menu, the macro layer and the chart dialogs reach these
// through the host services; all act on ChartCurrent() and journal what
// they change, so that one undo takes a whole command back.
//
// The range to assign is the running command's range (set first by the
// service that takes it); the slot, text or property code to act on is
// ChartSlotCurrent.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

// ---- The cells the services share ---------------------------------------------
uint16_t ChartSlotCurrent();
void ChartSlotCurrentSet(uint16_t slot);
// The command's range: what the next assignment binds.
void ChartCommandRangeSet(const RangeRecord& range);
const RangeRecord& ChartCommandRange();

// ---- Building blocks -------------------------------------------------------------
// 1 for a reference into another file (node kinds 7 and 8).
int ChartNodeIsExternal(uint32_t node);
// Binds slot ChartSlotCurrent to the command's range; 9484 for a collection.
ErrCode ChartSlotFromSetting();
// Journals and clears a slot.
ErrCode ChartSlotReset(int slot);
// Journals slot ChartSlotCurrent, then binds it to the command's range.
ErrCode ChartSlotAssign();
// Resets slot ChartSlotCurrent and binds it to start..end; then both step
// to the next line (one row by rows, else one column).
ErrCode ChartRangeSlotSet(CellAddr* start, CellAddr* end);
// Text ChartSlotCurrent (0-15) becomes text: a literal, or with a leading
// backslash the cell or range the rest names (bound to slot n + 38). An
// error leaves the old text.
ErrCode ChartTextSlotSet(const char* text);

// The default legend of series n: "Serie" and the series letter, from the
// resource texts when they are there.
void ChartLegendDefault(int n, char* buffer, int size);

// ---- Group ranges -------------------------------------------------------------------
// Mode 0: data ranges of 24 lines (the first the X range), 1: 23 data
// lines, 2: data-label ranges. fromSetting binds the command's range, else
// the group slot's range is used; automatic finds labels, titles and the
// orientation.
ErrCode ChartGroupAssign(int mode, int fromSetting, int automatic);
ErrCode ChartGroupAssignFrom(int automatic);
// A chart's ranges from the current window's selected ranges (up to 50).
ErrCode ChartRangesFromSelection();
// A chart's ranges from the given ranges (the selection's work, shared).
ErrCode ChartRangesFromList(const RangeRecord* ranges, int count);
// Default ranges of a chart shown without any: the data range, and for
// other charts than XY the label range (null when none).
ErrCode ChartDefaultRanges(const RangeRecord* first, const RangeRecord* second);

// ---- Actions of the chart menu and the services -------------------------------------
ErrCode ChartSeriesRangeAssign();                 // 778
ErrCode ChartRangeAssign();                       // 777
ErrCode ChartLegendsFromRange();                  // 779
ErrCode ChartGroupAssignOriented(int choice);     // 781
ErrCode ChartLabelRangeAssign(int choice);        // 788
ErrCode ChartLabelRangesAll(int choice);          // 301
ErrCode ChartSeriesColourFixed(int choice);       // 302
ErrCode ChartSeriesColourByRange();               // 782
ErrCode ChartSeriesAxisSet(int choice);           // 780
ErrCode ChartSeriesFormatSet(int choice, int groupIndex);  // 299
ErrCode ChartReset(int choice);                   // 300
ErrCode ChartWordSetTo(uint16_t value);           // 297
ErrCode ChartRealSetTo(const uint8_t* real10);    // 911
ErrCode ChartLabelSlotReset(int series);
// Frame flags of byte 66: which 0-2 sets bit which; which 3 sets bits 4-7
// by choice (1-4 one bit, 5 all four, other values none).
ErrCode ChartFrameFlagSet(int which, int choice);

// ---- Making a chart ---------------------------------------------------------------
// The chart the "Diagram" menu makes: the current file's working chart
// takes its ranges from the selection, or from the data around the cell
// pointer when only a cell is selected.
ErrCode ChartMakeFromSelection();
// A new chart's ranges found automatically in a range (the selection's
// first range or the cell pointer's cell); the current chart is kept.
ErrCode ChartAssignFromRange(uint8_t* chart, const RangeRecord& range);
