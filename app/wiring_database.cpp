// The wiring of the query engine: the database @functions' arguments,
// passes and field operands.
#include "app/wiring_parts.h"
#include "database/dbfn/dbfn.h"

namespace wiring {

void WireDatabase() {
    g_evalHooks.dbArgsCheck = DbFnArgsCheck;
    g_evalHooks.dbDeliver = DbFnDeliver;
    g_evalHooks.dbFieldCell = DbFnFieldCell;
    g_evalHooks.dbRange = DbFnRange;
    WireConnections();
}

}  // namespace wiring
