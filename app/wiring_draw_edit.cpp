// The wiring of the drawing layer's editing side: the undo of list changes
// and texts, the names of drawn objects, and the host services that add-ins
// use to make and manage drawn objects, entered each time the service table
// is set up.
#include "app/wiring_parts.h"

#include <cstring>

#include "charts/drawlayer/core/find.h"
#include "charts/drawlayer/edit/addinsvc.h"
#include "charts/drawlayer/edit/editundo.h"
#include "charts/drawlayer/edit/names.h"

namespace wiring {

void WireDrawEdit() {
    EditUndoRegister();
    DrawObjNameRoutineSet([](const DrawObject* object, char* out, int size) {
        if (out == nullptr || size <= 0) return;
        const char* name = object != nullptr ? DrawObjDisplayName(object) : "";
        size_t n = std::strlen(name);
        if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
        std::memcpy(out, name, n);
        out[n] = 0;
    });
    static void (*servicesBefore)() = nullptr;
    servicesBefore = g_addinHooks.installServices;
    g_addinHooks.installServices = [] {
        if (servicesBefore != nullptr) servicesBefore();
        DrawAddinServicesInstall();
    };
    DrawAddinServicesInstall();
}

}  // namespace wiring
