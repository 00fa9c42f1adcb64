/*
 * Gives the calculation engine its access to cells and brings the model back to an empty state.
 * One function fills a table of callbacks, mostly thin adapters over the store, the cell heap and
 * the link cache; the others reset the model's parts in a set order and register its undo replays.
 */
#include "model/cells/modelhooks.h"

#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "model/analysis/common.h"
#include "model/cells/cellheap.h"
#include "model/cells/entry.h"
#include "model/cells/refnode.h"
#include "model/cells/selection.h"
#include "model/cells/store.h"
#include "model/find/find.h"
#include "model/find/rangeinput.h"
#include "model/links/linkcache.h"
#include "model/names/nametable.h"
#include "model/names/rangenames.h"
#include "model/names/sheetnames.h"
#include "model/recalc/recalc.h"

namespace {
void* FarToPtr(uint32_t far) { return CellFarPtr(far); }
ErrCode NodeToRange(uint32_t node, RangeRecord* out) { return RefNodeToRange(node, out); }
void NodeRelease(uint32_t) {}
int ForEachStored(const RangeRecord& r, int (*fn)(void*, CellAddr, CellRef), void* ctx) {
    // A zero link means the program's own sheets, where the store's walk filters out empty cells.
    if (r.link == 0) return RangeForEachStored(r.start, r.end, kFilterStored, fn, ctx);
    // A linked file's stored cells, in range order.
    return LinkForEachStored(r.link, r.start, r.end, fn, ctx);
}
int ForEachRun(const RangeRecord& r, CellRunFn fn, void* ctx) {
    // Callers walk a linked file's cells through ForEachStored.
    if (r.link != 0) return 0;
    return RangeForEachRun(r.start, r.end, fn, ctx);
}
}  // namespace

CalcModelHooks ModelCalcServices() {
    CalcModelHooks h{};
    h.cellRefAt = CellRefGet;
    h.cellTypeData = CellRefTypeData;
    h.farPtr = FarToPtr;
    h.nodeToRange = NodeToRange;
    // The engine holds no node beyond the evaluation.
    h.nodeRelease = NodeRelease;
    h.forEachStored = ForEachStored;
    h.forEachRun = ForEachRun;
    h.linkCellRefAt = LinkCellRead;
    // The heap tables go in by address, so the engine can reach cell data without a call for each
    // cell.
    h.heapSegBase = &cellheap_detail::gSegBase;
    h.heapSegTag = &cellheap_detail::gSegTag;
    h.cellsGeneration = CellStoreGeneration();
    return h;
}

// Recalculation state and cached results are dropped while the cells still exist; then the cells
// go, and after them the node pools and the file list.
void ModelReset() {
    RecalcStateReset();
    EvalResultCacheClear();
    CellStoreReset();  // also empties the cell heap
    RefNodePoolsReset();
    FileListReset();
    SelectionHelpersReset();
    RangeNamesReset();
    SheetNamesReset();
    FindReset();
    RangeInputReset();
    AnalysisSettingsClear();
}

void ModelRegisterUndo() {
    CellEntryUndoRegister();
    NameTableUndoRegister();
    FileListUndoRegister();
    AnalysisRegisterUndo();
}

