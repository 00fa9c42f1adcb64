/*
 * Puts the module's own entry into the second slot of the panel's text interface and forwards its
 * calls to the routine that was there. PanelTextTableNotify installs it once the announced table
 * is the one set before.
 */
#include "display/host/panelhook.h"

#include "display/props/setter.h"

namespace {

PanelTextInterface* g_interface = nullptr;
PanelTextRoutine g_kept = nullptr;
PanelTextInterface* g_hooked = nullptr;   // the table whose routine is kept

}  // namespace

void PanelTextInterfaceSet(PanelTextInterface* table) { g_interface = table; }
PanelTextInterface* PanelTextInterfaceGet() { return g_interface; }

void PanelTextHookInstall() {
    if (g_interface == nullptr) return;
    // Installed twice, the entry would keep itself and call itself forever.
    if (g_interface->routines[1] == PanelTextHookEntry) return;
    g_kept = g_interface->routines[1];
    g_hooked = g_interface;
    g_interface->routines[1] = PanelTextHookEntry;
}

void PanelTextHookRemove() {
    // Uses the table that was hooked, since g_interface may have changed, and leaves the slot
    // alone if another routine sits there now.
    if (g_hooked != nullptr && g_hooked->routines[1] == PanelTextHookEntry) g_hooked->routines[1] = g_kept;
    g_hooked = nullptr;
    g_kept = nullptr;
}

uint32_t PanelTextHookEntry(uint32_t a, uint32_t b, uint8_t c) {
    return g_kept != nullptr ? g_kept(a, b, c) : 0;
}

void PanelTextTableNotify(const void* table) {
    if (table == nullptr || table != g_interface) return;
    FmtDisplayOptionByte(1) |= 0x04;
    PanelTextHookInstall();
}
