// Font and page-layout libraries: the numbered fonts and the page layout
// reset to their defaults (mode 0) or read from a library the user names
// (mode 1). Until the library prompt is built, mode 1 answers cancelled.
#pragma once

// flag 1 the numbered fonts, 0 the page layout. 0, -2 when cancelled.
int FmtFormatsLoadRun(int flag, int mode);
