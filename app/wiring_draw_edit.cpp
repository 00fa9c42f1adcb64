// The wiring of the drawing layer's editing side: the host services that
// add-ins use to make and manage drawn objects, entered each time the
// service table is set up.
#include "app/wiring_parts.h"

#include "charts/drawlayer/edit/addinsvc.h"

namespace wiring {

void WireDrawEdit() {
    static void (*servicesBefore)() = nullptr;
    servicesBefore = g_addinHooks.installServices;
    g_addinHooks.installServices = [] {
        if (servicesBefore != nullptr) servicesBefore();
        DrawAddinServicesInstall();
    };
    DrawAddinServicesInstall();
}

}  // namespace wiring
