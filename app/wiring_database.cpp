// The wiring of the query engine: the database @functions' arguments,
// passes and field operands.
#include "app/wiring_parts.h"
#include "commands/glue/dbglue.h"
#include "database/crosstab/crosstab.h"
#include "database/dbfn/dbfn.h"
#include "database/find/find.h"
#include "database/menu/menu.h"
#include "dialogs/menus/menus.h"
#include "frame/keys/hooks.h"

namespace wiring {

namespace {

void (*g_keysBefore)(KeyEvent*) = nullptr;

void FindModeKeys(KeyEvent* key) {
    if (g_keysBefore != nullptr) g_keysBefore(key);
    FindKeyFilter(key);
}

}  // namespace

void WireDatabase() {
    g_evalHooks.dbArgsCheck = DbFnArgsCheck;
    g_evalHooks.dbDeliver = DbFnDeliver;
    g_evalHooks.dbFieldCell = DbFnFieldCell;
    g_evalHooks.dbRange = DbFnRange;
    QueryFindModifyInit();
    CrosstabCommandInstall();
    // Find mode takes the keys it moves by before the interaction sees
    // them, after the formatting module's filters.
    KeyHooks keys = KeyHooksGet();
    if (keys.hostKeyFilter != FindModeKeys) g_keysBefore = keys.hostKeyFilter;
    keys.hostKeyFilter = FindModeKeys;
    KeyHooksSet(keys);
    DbGlueHooks glue;
    glue.menuAction = QueryMenuPlain;
    glue.dialogAction = QueryMenuAction;
    DbGlueHooksSet(glue);
    // The Query popup follows the query options each time it opens.
    g_menus.popupOpened = [](HMENU popup) { QueryPopupOpened(popup); };
    MenuHooksSet(g_menus);
    WireConnections();
}

}  // namespace wiring
