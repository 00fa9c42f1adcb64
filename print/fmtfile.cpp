#include "print/fmtfile.h"

// The byte input and output is being written; until then nothing opens.
int FmtFileOpen(const char*, int) { return 1; }
int FmtFileClose() { return 0; }
void FmtFileSkip(int) {}
