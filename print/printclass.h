// The printer's class and the escapes of a print job: the abort dialog and
// the abort procedure that keeps the program answering while pages go out,
// the document and page calls, and the printer's own fills and rules.
//
// A job runs PrinterCreateDC, PrintAbortDialogOpen, PrinterStartDoc, one
// PrinterNewFrame per page, PrinterEndDoc and PrinterJobClose. Avbryt in
// the abort dialog only sets the cancelled flag: the page being drawn is
// finished, the abort procedure then answers false and the next page end
// reports the cancel.
#pragma once

#include <cstdint>

#include "platform/types.h"

constexpr int kPrinterPcl5 = 1;
constexpr int kPrinterPcl = 2;
constexpr int kPrinterPostScript = 3;
constexpr int kPrinterOther = 4;
constexpr int kPrinterColourPcl = 5;

// The class from what the printer told: its technology text (null when it
// did not answer GETTECHNOLOGY), the face name a "Univers (WN)" font came
// back with (null when none was made), its colours, and the device name of
// its device mode.
int PrinterKindFrom(const char* technology, const char* universFace, int colours, const char* modeDevice);
// 1 PCL 5 (or PCL with a scalable "Univers (WN)"), 2 PCL, 3 PostScript,
// 4 other, 5 colour PCL.
int PrinterKind(HDC dc);
bool PrinterIsPostScript(HDC dc);
bool PrinterIsColour(HDC dc);

// 0 when the abort dialog is open and the abort procedure installed.
int PrintAbortDialogOpen(HDC dc);
BOOL PrintAbortProc(HDC dc, int code);
BOOL PrintAbortDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
// True once the user chose Avbryt in the abort dialog.
bool PrintCancelled();
// The abort dialog while it is open (0 otherwise).
HWND PrintAbortDialog();
// Negative when the document could not be started.
int PrinterStartDoc(HDC dc);
// The paging slot of the printer: ends the page; -1 when cancelled, else
// the escape's answer.
int PrinterNewFrame();
// Whether a page was ended since the document started.
bool PrinterPageEnded();
int PrinterEndDoc(HDC dc);
// Closes the abort dialog and the job's context.
void PrinterJobClose(HDC dc);
int PrinterEpsPrinting(HDC dc, bool on);
// QUERYESCSUPPORT, asked only while the paint context prints; 0 otherwise.
int PrinterEscapeSupported(HDC dc, int escape);
void PrintPageFrameSetup(HDC dc);
// The fill and line hooks of the paint context while printing.
void PrinterFillRect(int x, int y, int width, int height);
void PrinterLineRule(int x1, int y1, int x2, int y2);
// Orders the corners and clips them to the paint clip: position and size,
// false when nothing is left.
bool PrintClipRect(int x1, int y1, int x2, int y2, int* x, int* y, int* width, int* height);
// A paint request while printing: the window's update area goes white.
void PrintPaintWhite(HWND window);
// A sheet area's paint request: answered white (1) while a job's pages go
// to the printer, else 0.
int PrintPaintRequest(HWND window);
// Whether a printer job is between its abort dialog and its close.
bool PrinterJobOpen();
// After printing: the main window and the sheet windows paint once again.
void PrintRepaintPending();
