// The installed printers, as WIN.INI lists them under [devices] (the
// platform's PDF printer among them), and the current printer: the default
// one of [windows] device= until another is selected by name.
#pragma once

// The printer names as zero-terminated texts, as many whole names as fit;
// the bytes used, 0 when the buffer takes none, -1 when no printer is
// installed.
int PrinterNames(char* buffer, int size);
// Makes the named printer current (names match without regard to case;
// empty: the default printer). 1 when it is current, 0 when there is no
// such printer.
int PrinterSelectByName(const char* name);
// The current printer's name ("" when none is installed).
const char* PrinterCurrentName();
// Settings by request word: 159 the current printer's name, 902 its driver
// and port as [devices] gives them. The text's length, -1 for another word
// or without printer.
int PrinterSettingText(int request, char* out, int size);

// ---- devices and contexts of the current printer ----
#include "model/attrs/layer.h"
#include "platform/types.h"

// The printer DC for the page set-up on the port (null: the printer's own
// port, else a print-file name); 0 after reporting 9615.
HDC PrinterCreateDC(const FmtPageLayout* page, const char* port);
// An information context for the page set-up (null: the job's); 0 when none.
HDC PrinterInfoContext(const FmtPageLayout* page);
int PrinterDCDelete(HDC dc);
// Paper size and printable area of the context into the page set-up; 1,
// 0 when the device cannot tell. Sets *changed when the set-up changed.
int PageMetricsFromDevice(HDC dc, FmtPageLayout* page, bool* changed);
// True when the driver makes the copies itself.
bool PrinterCopiesByDriver();
