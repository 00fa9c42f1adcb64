#include "print/printclass.h"

// Least forms until the printer class and job escapes land.
int PrinterKind(HDC) { return 4; }
bool PrinterIsPostScript(HDC) { return false; }
bool PrinterIsColour(HDC) { return true; }
int PrintAbortDialogOpen(HDC) { return -1; }
bool PrintCancelled() { return false; }
int PrinterStartDoc(HDC) { return -1; }
int PrinterNewFrame() { return 0; }
int PrinterEndDoc(HDC) { return 0; }
void PrinterJobClose(HDC) {}
void PrintPageFrameSetup(HDC) {}
void PrinterFillRect(int, int, int, int) {}
void PrinterLineRule(int, int, int, int) {}
