// Dialog trigger actions of the data, analysis, clipboard and file pages.
#include "commands/glue/triggers.h"

int32_t FrameDataDialogAction(uint16_t, TriggerControls&) { return kFrameActionUnknown; }
