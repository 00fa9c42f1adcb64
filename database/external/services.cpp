// Host service 773 lets an add-in drop the field names the program keeps
// for an external table, so that a table changed outside is read anew.
#include "database/external/services.h"

#include "core/addin/abi.h"
#include "core/addin/host.h"
#include "database/connect/registry.h"
#include "database/external/driver.h"

namespace {

constexpr uint32_t kErrNotExternalTable = 9323;

uint32_t FreeFieldNames(const uint16_t* w) {
    TableEntry* t = ConnTableOfNode(AbiFarFromWords(w));
    if (t == nullptr) return kErrNotExternalTable;
    DbExtNameListFree(t);
    return 0;
}

}  // namespace

void DbExtServicesInstall() {
    HostServiceInstall(773, FreeFieldNames, 2);
}
