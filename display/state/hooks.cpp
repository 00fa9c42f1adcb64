/*
 * Keeps one hook table, replaced whole by each set call.
 */
#include "display/state/hooks.h"

namespace {
DisplayHooks g_hooks;
}

void DisplayHooksSet(const DisplayHooks& hooks) { g_hooks = hooks; }
const DisplayHooks& DisplayHooksGet() { return g_hooks; }
