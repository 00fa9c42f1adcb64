// Macro command bodies for the user's everyday sheet work: writing and
// moving cells and ranges, inserting rows and columns, naming sheets and
// recalculating a part of a sheet; selecting ranges and scrolling the
// active pane; and changing fonts, alignment, number formats, column
// widths and protection of ranges. Each body reads the parsed arguments of
// the command runner and answers a message number, which the macro error
// path shows or hands to the trap.
#pragma once

// Puts every body of this folder into the command table.
void MacroCellCommandsInstall();
