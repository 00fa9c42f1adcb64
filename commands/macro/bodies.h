// Bodies of the macro commands built so far beside the flow commands:
// writing entries into cells, erasing, receiving subroutine arguments,
// pausing for the user, Ctrl+Break on and off.
#pragma once

void MacroBodiesInstall();
// Every body built so far in the command table (once).
void CommandBodiesEnsure();
