// Copy, copy-as-values, move and transpose of cell ranges.
//
// A copy duplicates contents into the destination and re-bases the
// relative references of copied formulas; a source one row, column or
// sheet deep is repeated along that axis of a larger destination. A move
// takes the cells themselves along as a structure change: references to
// the moved cells follow them, references to the cells it overwrites
// become error references. Overlapping source and destination are visited
// so that no source cell is overwritten before it is read. Every limit is
// checked before anything changes.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

constexpr uint16_t kEventRangeTranspose = 128;
constexpr uint16_t kEventRangeCopy = 136;
constexpr uint16_t kEventRangeMove = 137;
constexpr uint16_t kEventRangeCopyValues = 138;

// What the listener of the events gets.
struct CopyEventArgs {
    RangeRecord dest;
    RangeRecord source;
    uint16_t mode;   // transpose only
};

// 9313 not a range, 9478 columns (or rows) past the sheet's edge, 9249
// sheets past the destination file's last sheet, 9284 protected
// destination, 9218 memory.
ErrCode RangeCopy(const RangeRecord& source, const RangeRecord& dest);
// The same with formulas arriving as their values (text results as labels);
// a pending automatic recalculation runs first.
ErrCode RangeCopyValues(const RangeRecord& source, const RangeRecord& dest);
// The destination is the source's size from the destination's first cell.
// 9249 rows or sheets past the edge, 9492 into another file; a move of no
// distance changes nothing.
ErrCode RangeMove(const RangeRecord& source, const RangeRecord& dest);

// A move into another open file. References cannot follow cells out of
// their file, so the destination (the source's size from its first cell)
// gets a copy, its formulas re-based as any copy into that file re-bases
// them, and the source is emptied of its cells and formats as a cut
// empties it. Within one file it is RangeMove. Refused before anything
// changes: 9284 protected cells in the source, 9361 a sealed source file,
// then what RangeCopy refuses.
ErrCode RangeMoveBetweenFiles(const RangeRecord& source, const RangeRecord& dest);

// Which two axes a transpose exchanges.
enum TransposeMode : uint16_t {
    kTransposeRowsColumns = 0,
    kTransposeColumnsSheets = 1,
    kTransposeRowsSheets = 2,
};
// Values with two axes exchanged. 9478 past the sheet's edge, 9285 sheets
// past the destination file, 9484 a source that is no range.
ErrCode RangeTranspose(const RangeRecord& source, const RangeRecord& dest, TransposeMode mode);
