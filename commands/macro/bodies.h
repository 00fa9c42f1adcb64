// Bodies of the macro commands built so far beside the flow commands:
// writing entries into cells, erasing, receiving subroutine arguments,
// pausing for the user, Ctrl+Break on and off, and selecting a range.
#pragma once

#include "base/addr.h"

void MacroBodiesInstall();
// Every body built so far in the command table (once).
void CommandBodiesEnsure();
// The selection the selection command made (the display keeps only the
// cell pointer so far); kAddrNone corners before any.
RangeRecord MacroSelection();
void MacroBodiesReset();
