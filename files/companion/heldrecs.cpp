#include "files/companion/records.h"

#include "print/fmtfile.h"

int FmtReadHeld(int length, int) { FmtFileSkip(length); return 0; }
int FmtWriteHeld(int, int) { return 0; }
void FmtHeldDrop(FileId) {}
