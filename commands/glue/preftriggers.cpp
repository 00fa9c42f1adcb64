// Dialog trigger actions of the preference pages.
#include "commands/glue/triggers.h"

int32_t FramePrefsDialogAction(uint16_t /*action*/, TriggerControls& /*controls*/) {
    return kFrameActionUnknown;
}
