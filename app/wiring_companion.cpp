// The wiring of the worksheet files' services on the format layer: the
// table through which the display, which sits below the files, reaches
// them.
#include "app/wiring_parts.h"

#include "display/layer/layerlink.h"
// --- companion ---
#include "core/addin/hooks.h"
#include "core/addin/host.h"
#include "files/companion/companion.h"
#include "platform/kernel/memory.h"
// --- end companion ---
// --- shift ---
#include "files/companion/shift.h"
// --- end shift ---

namespace wiring {

// --- companion ---
namespace {

// 1115: the next record of the open companion for an add-in that reads
// one: (far answer, group flags).
void CompanionServicesInstall() {
    HostServiceInstall(1115, [](const uint16_t* w) -> uint32_t {
        int answer = 0;
        const int r = FmtCompanionReadOne(&answer, w[2]);
        auto* out = static_cast<uint8_t*>(FarPtr(static_cast<uint32_t>(w[0]) | (static_cast<uint32_t>(w[1]) << 16)));
        if (out != nullptr) {
            out[0] = static_cast<uint8_t>(answer);
            out[1] = static_cast<uint8_t>(answer >> 8);
        }
        return static_cast<uint32_t>(static_cast<uint16_t>(r));
    }, 3);
}

}  // namespace

void WireCompanionFiles() {
    // A worksheet's presentation is read with it, written with it, and
    // checked or deleted with it.
    FmtCompanionHooks hooks = FmtCompanionHooksGet();
    hooks.load = FmtCompanionLoadSlot;
    hooks.save = FmtCompanionSaveSlot;
    hooks.check = FmtCompanionCheckSlot;
    FmtCompanionHooksSet(hooks);
    static void (*servicesBefore)() = nullptr;
    servicesBefore = g_addinHooks.installServices;
    g_addinHooks.installServices = [] {
        if (servicesBefore != nullptr) servicesBefore();
        CompanionServicesInstall();
    };
    CompanionServicesInstall();
}
// --- end companion ---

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
