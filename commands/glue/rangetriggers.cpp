// Dialog trigger actions of the edit and range dialogs.
#include "commands/glue/triggers.h"

int32_t FrameRangeDialogAction(uint16_t, TriggerControls&) { return 0; }
