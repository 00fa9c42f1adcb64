// Row heights and small attribute services: the height word of a row, row
// header changes over ranges, copying and moving attributes with ranges,
// and helpers of the display, printing and files.
#pragma once

#include "base/muldiv.h"

#include <cstdint>

#include "core/errcode.h"
#include "model/attrs/attrs.h"


// Height word: bits 0-7 height, 12 row flag 4, 13 flag 8, 14 flag 0x10,
// 15 set when flag 2 is clear.
uint16_t RowHeightGet(int sheet, int row);
// The height fields of the row's record (the defaults outside the sheets).
RowHeader RowRecordGet(int sheet, int row);
// The row's second value, as left by the last RowHeightGet.
uint16_t RowHeightSecond();
// Errors (9361, 9218) are also reported to the error box.
ErrCode RowHeightSet(int sheet, int row, uint16_t heightWord, uint16_t ascent);
ErrCode RowsHeightWordSet(const RangeRecord& r, uint16_t heightWord);

struct RowHeaderMasks {
    uint16_t height = 0;
    uint16_t height2 = 0;
    uint8_t flags = 0;
    uint8_t extra = 0;
};
// Every row of the range takes the masked fields of values (a nonzero word
// mask replaces the word, a byte mask the masked bits); the rows are then
// marked for redrawing. 9313, 9361, 9218.
ErrCode RowsHeaderApply(const RangeRecord& r, const RowHeaderMasks& masks, const RowHeader& values);
// The height alone; and with nothing changed, the rows drawn again.
ErrCode RowsHeightSet(const RangeRecord& r, uint16_t height);
ErrCode RowsRefresh(const RangeRecord& r);

// Attributes moved or copied with a range (overlapping ranges are safe).
ErrCode AttrMoveRange(CellAddr sourceStart, CellAddr sourceEnd, CellAddr targetStart);
ErrCode AttrCopyRows(CellAddr sourceStart, CellAddr sourceEnd, CellAddr targetStart);
// whole: the source word; otherwise only the source's style index.
ErrCode CellAttrCopy(CellAddr target, CellAddr source, bool whole);
// After a copy without formats: the cells of the range lose their style
// index (the word keeps its format part).
ErrCode RangeStylesClear(const RangeRecord& r);

char CellLabelPrefix(int sheet, AttrWord word);
ErrCode FileNameNumbered(char* out, int n);
