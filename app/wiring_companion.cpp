// The wiring of the worksheet files' services on the format layer: the
// table through which the display, which sits below the files, reaches
// them.
#include "app/wiring_parts.h"

#include "display/layer/layerlink.h"
// --- shift ---
#include "files/companion/shift.h"
// --- end shift ---

namespace wiring {

// --- shift ---
void WireLayerShift() {
    // The layer's ranges, page breaks and drawn objects follow inserted and
    // deleted rows, columns and sheets, undoably.
    FmtShiftUndoRegister();
    FmtCompanionHooks hooks = FmtCompanionHooksGet();
    hooks.rowsColsChanged = FmtRowsColsChanged;
    hooks.sheetsRemoved = FmtSheetsRemoved;
    hooks.sheetsDeleted = FmtSheetsDeleted;
    hooks.sheetsInserted = FmtSheetsInserted;
    hooks.clearAll = FmtLayerClearAll;
    FmtCompanionHooksSet(hooks);
}
// --- end shift ---

}  // namespace wiring
