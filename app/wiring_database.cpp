// The wiring of the query engine: the database @functions' arguments,
// passes and field operands.
#include "app/wiring_parts.h"
#include "commands/glue/dbglue.h"
#include "database/dbfn/dbfn.h"
#include "database/find/find.h"
#include "database/menu/menu.h"

namespace wiring {

void WireDatabase() {
    g_evalHooks.dbArgsCheck = DbFnArgsCheck;
    g_evalHooks.dbDeliver = DbFnDeliver;
    g_evalHooks.dbFieldCell = DbFnFieldCell;
    g_evalHooks.dbRange = DbFnRange;
    QueryFindModifyInit();
    DbGlueHooks glue;
    glue.menuAction = QueryMenuPlain;
    glue.dialogAction = QueryMenuAction;
    DbGlueHooksSet(glue);
}

}  // namespace wiring
