/*
 * Keeps one process-wide copy of the database entry points, which starts with both pointers null.
 */
#include "commands/glue/dbglue.h"

namespace {

DbGlueHooks g_hooks;

}  // namespace

// Replaces both pointers at once, so a member left unset goes back to null.
void DbGlueHooksSet(const DbGlueHooks& hooks) { g_hooks = hooks; }

const DbGlueHooks& DbGlueHooksGet() { return g_hooks; }
