/*
 * Tests, empties and erases blocks through the cell store, and skips label writes that would
 * change nothing.
 */
#include "model/structure/blockcells.h"

#include <cstring>
#include <vector>

#include "base/cellref.h"
#include "core/undo/undo.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"

bool BlockHasCells(CellAddr start, CellAddr end) {
    return RangeForEachStored(start, end, kFilterStored, [](void*, CellAddr, CellRef) { return 1; }, nullptr) != 0;
}

ErrCode BlockCellsRemove(CellAddr start, CellAddr end, CellAddr keepStart, CellAddr keepEnd) {
    // Addresses are gathered first, so that no cell is erased while the walk over the store is
    // still running.
    std::vector<CellAddr> cells;
    RangeForEachStored(start, end, kFilterStored,
                       [](void* ctx, CellAddr a, CellRef) {
                           static_cast<std::vector<CellAddr>*>(ctx)->push_back(a);
                           return 0;
                       },
                       &cells);
    for (CellAddr a : cells) {
        // Where the two blocks overlap, the cells to keep are passed over.
        if (keepStart != kAddrNone && AddrInRange(a, keepStart, keepEnd)) continue;
        if (ErrCode e = CellErase(a)) return e;
    }
    return kErrOk;
}

ErrCode CellLabelSetIfChanged(CellAddr a, const char* text, char prefix) {
    const char* now = TextCellAt(a);
    // A prefix of 0 accepts whatever prefix the cell has.
    if (now && std::strcmp(now, text) == 0 && (!prefix || LabelPrefixAt(a) == prefix)) return kErrOk;
    return CellStoreText(a, text, prefix);
}

ErrCode RangeEraseChecked(const RangeRecord& range) {
    if (ErrCode e = RangeCheckProtected(range)) return e;
    // Flushed only after the protection check, so a refused erase leaves pending undo records
    // alone.
    UndoFlushPending();
    return RangeClear(range);
}
