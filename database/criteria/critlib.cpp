// Binding the criteria library by ordinal.
#include "database/criteria/critlib.h"

#include <vector>

#include "platform/kernel/module.h"

namespace {

// The outcome of the one binding attempt. tried is set before loading starts, so a failure is
// remembered just as a success is.
struct Binding {
    bool tried = false;
    bool ok = false;
    CritLib lib{};
};

// Stores the address even when it is null; the false answer then ends the && chain in CritLibrary.
template <typename T>
bool Take(HINSTANCE h, uint16_t ordinal, T* out) {
    *out = reinterpret_cast<T>(GetProcAddress(h, MAKEINTRESOURCE(ordinal)));
    return *out != nullptr;
}

}  // namespace

const CritLib* CritLibrary() {
    static Binding b;
    if (b.tried) return b.ok ? &b.lib : nullptr;
    b.tried = true;
    // A bare name resolves in the program directory and nowhere else.
    HINSTANCE h = LoadLibrary("QZWDCRIT.DLL");
    // Results below 32 are error codes, not module handles, so there is nothing to free here.
    if (h < 32) return nullptr;
    CritLib& l = b.lib;
    // The chain stops at the first entry that is lacking, which leaves lib partly filled; ok stays
    // false then, so later calls don't hand it out.
    bool ok = Take(h, kCritOrdGridNew, &l.gridNew) && Take(h, kCritOrdGridFree, &l.gridFree) &&
              Take(h, kCritOrdNextColumn, &l.nextColumn) && Take(h, kCritOrdNextRow, &l.nextRow) &&
              Take(h, kCritOrdParse, &l.parse) && Take(h, kCritOrdCellPut, &l.cellPut) &&
              Take(h, kCritOrdCellKind, &l.cellKind) && Take(h, kCritOrdCellRead, &l.cellRead) &&
              Take(h, kCritOrdCellEnd, &l.cellEnd) && Take(h, kCritOrdObjectNew, &l.objectNew) &&
              Take(h, kCritOrdObjectFree, &l.objectFree) && Take(h, kCritOrdObjectMode, &l.objectMode) &&
              Take(h, kCritOrdNodeWrite, &l.nodeWrite) && Take(h, kCritOrdNodeRead, &l.nodeRead) &&
              Take(h, kCritOrdNodeRewrite, &l.nodeRewrite) && Take(h, kCritOrdUpkeep, &l.upkeep) &&
              Take(h, kCritOrdNodeReset, &l.nodeReset) && Take(h, kCritOrdHandOver, &l.handOver) &&
              Take(h, kCritOrdLoad, &l.load) && Take(h, kCritOrdWrite, &l.write) &&
              Take(h, kCritOrdNodeDelete, &l.nodeDelete) && Take(h, kCritOrdNodeObject, &l.nodeObject) &&
              Take(h, kCritOrdBuild, &l.build) && Take(h, kCritOrdFree, &l.free) && Take(h, kCritOrdFill, &l.fill) &&
              Take(h, kCritOrdRelease, &l.release) && Take(h, kCritOrdNextNode, &l.nextNode) &&
              Take(h, kCritOrdPrepare, &l.prepare) && Take(h, kCritOrdCurrent, &l.current) &&
              Take(h, kCritOrdNewRow, &l.newRow);
    if (!ok) {
        FreeLibrary(h);
        return nullptr;
    }
    // The module stays loaded from here on, because the pointers in lib lead into it.
    b.ok = true;
    return &b.lib;
}

namespace {

// A grid's handle is its index here plus one, which keeps 0 free for "none": handle 3 is grids[2].
std::vector<CritGrid*>& Handles() {
    static std::vector<CritGrid*> grids;
    return grids;
}

}  // namespace

uint32_t CritGridHandle(CritGrid* grid) {
    if (!grid) return 0;
    auto& h = Handles();
    for (size_t i = 0; i < h.size(); ++i)
        if (h[i] == grid) return static_cast<uint32_t>(i + 1);
    h.push_back(grid);
    return static_cast<uint32_t>(h.size());
}

CritGrid* CritGridFromHandle(uint32_t handle) {
    auto& h = Handles();
    return handle == 0 || handle > h.size() ? nullptr : h[handle - 1];
}

void CritGridForget(CritGrid* grid) {
    // The slot is emptied, not erased, since erasing would shift the handles behind it. A new grid
    // at the same address gets a fresh handle.
    for (CritGrid*& g : Handles())
        if (g == grid) g = nullptr;
}
