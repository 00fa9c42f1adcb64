// The formatting module's answers to the display: the table the program's
// wiring hands to the display at start-up. Each area of the module fills
// its own slots.
#pragma once

#include "display/layer/fmtmodule.h"

FmtModuleServices PrintFmtServices();
