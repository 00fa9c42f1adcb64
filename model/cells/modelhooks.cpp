#include "model/cells/modelhooks.h"

#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "model/cells/entry.h"
#include "model/cells/refnode.h"
#include "model/cells/selection.h"
#include "model/cells/store.h"
#include "model/names/nametable.h"
#include "model/recalc/recalc.h"

namespace {
void* FarToPtr(uint32_t far) { return CellFarPtr(far); }
ErrCode NodeToRange(uint32_t node, RangeRecord* out) { return RefNodeToRange(node, out); }
void NodeRelease(uint32_t) {}
int ForEachStored(const RangeRecord& r, int (*fn)(void*, CellAddr, CellRef), void* ctx) {
    return RangeForEachStored(r.start, r.end, kFilterStored, fn, ctx);
}
}  // namespace

void ModelInstallCalcHooks() {
    g_calcModel.cellRefAt = CellRefGet;
    g_calcModel.cellTypeData = CellRefTypeData;
    g_calcModel.farPtr = FarToPtr;
    g_calcModel.nodeToRange = NodeToRange;
    g_calcModel.nodeRelease = NodeRelease;
    g_calcModel.forEachStored = ForEachStored;
}

void ModelReset() {
    RecalcStateReset();
    EvalResultCacheClear();
    CellStoreReset();  // also empties the cell heap
    RefNodePoolsReset();
    FileListReset();
    SelectionHelpersReset();
}

void ModelRegisterUndo() {
    CellEntryUndoRegister();
    NameTableUndoRegister();
    FileListUndoRegister();
}

void ModelInstallTaskHooks(void (*requestTask)(int task), int (*macroRunning)()) {
    g_recalcHooks.requestTask = requestTask;
    g_recalcHooks.macroRunning = macroRunning;
    CellStoreSetCompactionHooks(requestTask, macroRunning);
    NameTableSetTaskHook(requestTask);
}
