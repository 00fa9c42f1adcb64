// Dialog trigger actions of the new-file page.
#include "commands/glue/triggers.h"

int32_t FrameNewFileDialogAction(uint16_t /*action*/, TriggerControls& /*controls*/) {
    return kFrameActionUnknown;
}
