// The wiring of the sheet window's tabs, panes, sheet moves and mouse: the
// host services add-ins reach them by (joining the others each time the
// service table is set up).
#include "app/wiring_parts.h"

#include "display/mouse/tracking.h"
#include "display/nav/sheets.h"

namespace wiring {

namespace {

void SheetWindowServicesInstall() {
    SheetNavHostServicesInstall();   // 89, 114, 188, 357, 358, 487, 864
    MouseHostServicesInstall();      // 367, 1122
}

}  // namespace

void WireSheetWindow() {
    static void (*servicesBefore)() = nullptr;
    servicesBefore = g_addinHooks.installServices;
    g_addinHooks.installServices = [] {
        if (servicesBefore != nullptr) servicesBefore();
        SheetWindowServicesInstall();
    };
    SheetWindowServicesInstall();
}

}  // namespace wiring
