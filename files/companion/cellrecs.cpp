#include "files/companion/records.h"

#include "print/fmtfile.h"

// Until the cell records are read, their bodies are passed over.
int FmtReadSheetStart(int length, int) { FmtFileSkip(length); return 0; }
int FmtReadRowHint(int length, int) { FmtFileSkip(length); return 0; }
int FmtReadAttrRow(int length, int) { FmtFileSkip(length); return 0; }
int FmtReadAttrTable(int length, int) { FmtFileSkip(length); return 0; }
int FmtReadAttrBlock(int length, int) { FmtFileSkip(length); return 0; }
int FmtWriteAttrTable(int, int) { return 0; }
int FmtWriteSheetAttrs(int, int) { return 0; }
int FmtWriteAttrBlocks(int, int) { return 0; }
