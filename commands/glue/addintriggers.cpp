// Dialog trigger actions of the add-in pages.
#include "commands/glue/triggers.h"

int32_t FrameAddinDialogAction(uint16_t /*action*/, TriggerControls& /*controls*/) {
    return kFrameActionUnknown;
}
