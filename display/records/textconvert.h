// Texts of format files written before the program's own companion format.
#pragma once

// Unless the companion format being read is the current one, brings a
// text of size bytes (terminator included) into the program's character
// set in place, dropping characters from its end until the text and its
// terminator fit.
void FmtTextConvert(char* text, int size);
