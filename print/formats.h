// Font and page-layout libraries: the numbered fonts and the page layout
// reset to their defaults (mode 0) or read from a library the user names
// (mode 1).
#pragma once

// flag 1 the numbered fonts, 0 the page layout. 0; -2 when the library
// prompt is cancelled; 1 after an error message (9619: the library could
// not be opened or is no readable library).
int FmtFormatsLoadRun(int flag, int mode);
