// The wiring of the worksheet files' services on the format layer: the
// table through which the display, which sits below the files, reaches
// them.
#include "app/wiring_parts.h"

#include "display/layer/layerlink.h"
// --- companion ---
#include "core/addin/host.h"
#include "files/companion/companion.h"
#include "platform/kernel/memory.h"
// --- end companion ---
// --- shift ---
// --- end shift ---

namespace wiring {

// --- companion ---
void WireCompanionFiles() {
    // A worksheet's presentation is read with it, written with it, and
    // checked or deleted with it.
    FmtCompanionHooks hooks = FmtCompanionHooksGet();
    hooks.load = FmtCompanionLoadSlot;
    hooks.save = FmtCompanionSaveSlot;
    hooks.check = FmtCompanionCheckSlot;
    FmtCompanionHooksSet(hooks);
    // 1115: the next record of the open companion for an add-in that reads
    // one: (far answer, group flags).
    HostServiceInstall(1115, [](const uint16_t* w) -> uint32_t {
        int answer = 0;
        const int r = FmtCompanionReadOne(&answer, w[2]);
        auto* out = static_cast<int16_t*>(FarPtr(static_cast<uint32_t>(w[0]) | (static_cast<uint32_t>(w[1]) << 16)));
        if (out != nullptr) *out = static_cast<int16_t>(answer);
        return static_cast<uint32_t>(static_cast<uint16_t>(r));
    }, 3);
}
// --- end companion ---

// --- shift ---
// --- end shift ---

}  // namespace wiring
