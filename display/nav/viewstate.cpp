/*
 * Holds one snapshot of the pane positions and the cell pointer in a single static slot, so a
 * second save overwrites the first; a reset only reads the slot, while a return or a forget
 * empties it.
 */
#include "display/nav/viewstate.h"

#include "display/nav/sheets.h"
#include "display/point/point.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"

namespace {

struct SavedState {
    bool valid = false;
    uint8_t positions[kPanePositionsSize] = {};
    CellAddr cell = kAddrNone;
};
SavedState g_saved;

}  // namespace

int ViewStateSave() {
    PanePositionsSave(g_saved.positions);
    g_saved.cell = CellPointerGet();
    g_saved.valid = true;
    return -1;
}

bool ViewStateSaved() { return g_saved.valid; }

CellAddr ViewStateSavedCell() { return g_saved.valid ? g_saved.cell : kAddrNone; }

int ViewStateReset() {
    if (PointDisplayIsOn()) PointViewReset();
    HiddenSheetsEnd();
    if (!g_saved.valid) return 0;
    int err = PanePositionsRestore(g_saved.positions) != 0 ? 1 : 0;
    SheetAreaInvalidateActive();
    return err;
}

int ViewStateReturn() {
    int err = ViewStateReset();
    // A failed pane restore leaves the pointer where it is, yet the slot is emptied below either
    // way.
    if (g_saved.valid && err == 0 && g_saved.cell != kAddrNone) GotoCell(g_saved.cell);
    g_saved = SavedState{};
    SheetAreaInvalidateActive();
    return err;
}

void ViewStateForget() { g_saved = SavedState{}; }
