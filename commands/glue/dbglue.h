// The Database and Query popups' commands and the query pages' dialog
// commands belong to the query engine, which sits above the commands; app/
// hands the frame its two entry points here. Until they are set the
// commands answer as the frame does for a command it does not know.
#pragma once

#include <cstdint>

class TriggerControls;

struct DbGlueHooks {
    // The Query popup's commands without a dialog (their menu action).
    int32_t (*menuAction)(uint16_t action, uint16_t menuId) = nullptr;
    // A dialog command of the query pages; kFrameActionUnknown when not one.
    int32_t (*dialogAction)(uint16_t action, TriggerControls& controls) = nullptr;
};

void DbGlueHooksSet(const DbGlueHooks& hooks);
const DbGlueHooks& DbGlueHooksGet();
