/*
 * Holds the one hook table, replaced whole by each set.
 */
#include "dialogs/hooks.h"

namespace {
DlgHooks g_hooks;
}

void DlgHooksSet(const DlgHooks& hooks) { g_hooks = hooks; }

const DlgHooks& DlgHooksGet() { return g_hooks; }
