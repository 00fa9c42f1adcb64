// Dialog trigger actions of the format, page-setup, preference and macro
// dialogs.
#include "commands/glue/triggers.h"

int32_t FrameFormatDialogAction(uint16_t, TriggerControls&) { return kFrameActionUnknown; }
