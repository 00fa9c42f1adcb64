// The printer's class and the escapes of a print job: the abort dialog,
// the document and page calls, and the printer's own fills and rules.
#pragma once

#include "platform/types.h"

// 1 PCL 5 (or PCL with a scalable "Univers (WN)"), 2 PCL, 3 PostScript,
// 4 other, 5 colour PCL.
int PrinterKind(HDC dc);
bool PrinterIsPostScript(HDC dc);
bool PrinterIsColour(HDC dc);

// 0 when the abort dialog is open and the abort procedure installed.
int PrintAbortDialogOpen(HDC dc);
// True once the user chose Avbryt in the abort dialog.
bool PrintCancelled();
// Negative when the document could not be started.
int PrinterStartDoc(HDC dc);
// The paging slot of the printer: ends the page; negative when cancelled.
int PrinterNewFrame();
int PrinterEndDoc(HDC dc);
// Closes the abort dialog and the job's context.
void PrinterJobClose(HDC dc);
void PrintPageFrameSetup(HDC dc);
// The fill and line hooks of the paint context while printing.
void PrinterFillRect(int x, int y, int width, int height);
void PrinterLineRule(int x1, int y1, int x2, int y2);
