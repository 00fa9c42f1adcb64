// The printer the program prints to and measures against, and the driver
// behind it. WIN.INI lists the installed printers under [devices] (driver
// and ports per device) and the default one under [windows] device=; the
// program keeps the one the user chose in its configuration file as
// [Printer] DefaultPrt, in the form the user sees everywhere: a printer
// string "device på port".
//
// One process-wide record holds the chosen driver, device and port, the
// loaded driver module with its bound set-up entry, the driver's device
// mode, a cached information context (keyed by orientation and paper size,
// so that measuring does not create one each time), the driver's paper and
// bin lists, and the printer list handed to the dialogs. WIN.INI changes
// only mark the record; the next operation checks it again.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "model/attrs/layer.h"
#include "platform/gdi/printer.h"
#include "platform/types.h"

// Errors of the printer.
constexpr ErrCode kErrPrinterDC = 9615;         // the printer context cannot be made
constexpr ErrCode kErrPrinterDriver = 9617;     // the driver does not load
constexpr ErrCode kErrNoPrinter = 9621;
constexpr ErrCode kErrPrinterEntry = 9622;      // malformed entry, or a driver without set-up

constexpr int kPrinterStringBytes = 80;
constexpr int kPrinterDriverBytes = 14;
constexpr int kPrinterDeviceBytes = 80;
constexpr int kPrinterPortBytes = 80;
// The property code that asks PrinterListIndex for the printer string.
constexpr uint32_t kPrinterStringProperty = 0x9F2800;

// ---- the older interface of the formatting module's printer slots ----
// The device names as zero-terminated texts, as many whole names as fit;
// the bytes used, 0 when the buffer takes none, -1 when no printer is
// installed.
int PrinterNames(char* buffer, int size);
// Makes the named device current (names match without regard to case;
// empty: the default printer of [windows] device=). 1 when it is current,
// 0 when there is no such printer.
int PrinterSelectByName(const char* name);
// The current device's name ("" when none is installed).
const char* PrinterCurrentName();
// Settings by request word: 159 the current printer's name, 902 its driver
// and port as [devices] gives them. The text's length, -1 for another word
// or without printer.
int PrinterSettingText(int request, char* out, int size);

// ---- printer choice and lists ----
// 1 chosen, 0 no printer at all, -1 the default printer entry of [windows]
// is malformed. Null or empty: the current printer, else the stored one.
int PrinterSelectString(const char* name);
// 1 the printer is still valid or was replaced by another port of its
// device, 0 none is left.
int PrinterRevalidate();
// WM_WININICHANGE with its section (null: all).
void PrinterWinIniChanged(const char* section);
// The byte count of the list, 0 no memory, -1 [devices] empty.
int PrinterListBuild();
// Bytes copied: whole entries, then one more NUL (0 when nothing fits).
int PrinterListGet(char* buffer, int size);
// 0, with the current printer's list position (or, for property code
// kPrinterStringProperty, its printer string) in out; else the builder's
// result, with -1 in out when [devices] is empty.
int PrinterListIndex(uint32_t propertyCode, intptr_t* out, char* text, int textSize);
int PrinterRestoreSaved();
// The port a job goes to (an overriding one while a job runs on another).
const char* PrinterPortName();
// The device's printer strings, NUL-terminated one after another: the total
// length; 0 when they do not fit (with -1 in the first word for a device
// [devices] does not list), -1 when memory runs out.
int PrinterPortEntries(const char* device, char* buffer, int size);
// The current printer string ("" when none is chosen).
const char* PrinterStringCurrent();
// Splits "device,driver,port" as [windows] device= holds it; false when a
// comma is missing.
bool PrinterParseDeviceLine(const char* line, char* device, char* driver, char* port);
// Cuts a printer string into device and port (the text after its last
// space, the device before the space ahead of that one).
void PrinterStringSplit(const char* name, char* device, char* port);

// ---- driver and contexts ----
HINSTANCE PrinterDriverLoad(const char* driverName);
HINSTANCE PrinterDriverBind(const char* portOverride, bool report);
// The driver's own set-up dialog for the named printer (null: the current
// one); 1 when it ended without error.
int PrinterSetupDialog(const char* name);
// The printer DC for the page set-up on the port (null: the printer's own
// port, else a print-file name); 0 after reporting 9615.
HDC PrinterCreateDC(const FmtPageLayout* page, const char* port);
// An information context for the page set-up (null: the job's); 0 when none.
HDC PrinterInfoContext(const FmtPageLayout* page);
int PrinterDCDelete(HDC dc);
DEVMODE* DevModeAlloc(int size, bool makeCurrent);
void DevModeFree(DEVMODE* block);
DEVMODE* DevModeCurrent();
int DevModeFromSettings(DEVMODE* block, FmtPageLayout* page);
void DevModePaperFromSize(DEVMODE* block, const FmtPageLayout* page);
// Paper size and printable area of the context into the page set-up; 1,
// 0 when the device cannot tell. Sets *changed when the set-up changed.
int PageMetricsFromDevice(HDC dc, FmtPageLayout* page, bool* changed);
void PageSetupFromDevMode(FmtPageLayout* page);
void PageOrientationRead(HDC dc, FmtPageLayout* page);
// The job's page set-up measured again against the printer.
void PageMetricsRefresh();
void PrinterEscapesApply(HDC dc, const FmtPageLayout* page);
// Releases the printer: the cached context, the driver, the names, the
// lists and the chosen bin and quality (also at exit).
void PrinterRelease();
// Forgets the chosen printer altogether: released, no device mode, no
// printer string, the list to be built again.
void PrinterForget();

// The page set-up's paper number: the negated Windows paper number, 0 none.
int PagePaperNumber(const FmtPageLayout& page);
void PagePaperNumberPut(FmtPageLayout* page, int number);

// ---- paper, bin and quality ----
int PaperSelect(int paperNumber, int width, int height);
int PaperSelectByName(const char* name);
int BinSelectByName(const char* name);
int PrintQualitySet(int quality);
void PaperNameGet(char* out);   // up to 128 bytes
void BinNameGet(char* out);     // up to 48 bytes
int PrintQualityGet();
// The driver's DC_COPIES, -1 when it has no DEVICECAPABILITIES entry.
int32_t PrinterMaxCopies();
// True when the driver makes the copies itself.
bool PrinterCopiesByDriver();
// The set-up mode: 0 not bound, 2 DEVICEMODE only, 3 EXTDEVICEMODE.
int PrinterSetupMode();
// PostScript handling ([Printer] POSTSCRIPT not "system").
bool PrinterPostScriptOn();
// Whether the printer list must be built again.
bool PrinterListStale();

// ---- the page set-up against the printer, and the overwrite question ----
// Fills the page record from the printer it names, or takes the stored
// printer; 1, 0 when the printer cannot be reached.
int FmtPrinterSetup(FmtPageLayout* page);
// The device FmtPrinterSetup took ("" when none).
const char* FmtPrinterSetupName();
// Puts back the printer's own port after a job on another one.
void PrinterPortRestore();
// Asks before a print or format file overwrites an existing file: -3 stop,
// 0 overwrite (also when the file does not exist).
int FmtFileOverwriteMenu(const char* path);
// The current date (and time) as the text a header's or footer's date
// shows: the long international date; buffer of at least 81 bytes.
char* FmtNowText(char* buffer);
// Runs a classic menu: -3 when it answered -3, else -2.
struct ClassicMenuItem;
int FmtMenuRunText(ClassicMenuItem* menu);

// ---- samples of shapes and lines for owner-drawn controls ----
// Drawn on the control's DC with the drawing layer itself until drawn
// objects can draw their own samples.
struct FmtShapeSample {
    COLORREF line = 0;
    COLORREF fill = 0xFFFFFF;
    int lineStyle = 0;   // PS_ style
    int lineWidth = 1;
    bool box = false;    // a box rather than a line
    int arrows = 0;      // 1 at the left end, 2 at the right end, 3 both
    bool filled = false;
};
// The rectangle shrunk by 5 (15 with the fill flag): a box over all of it,
// or a line across its middle moved in by the line width + 5 at each end
// that bears an arrow. The line's ends (device units) in *from and *to.
void FmtDrawShapeSample(HDC dc, const RECT& rect, const FmtShapeSample& sample, POINT* from = nullptr,
                        POINT* to = nullptr);
// A line across the middle of the rectangle shrunk by 5 with a 4 x 4 marker
// at its centre, or only the marker.
void FmtDrawLineSample(HDC dc, const RECT& rect, COLORREF line, int lineStyle, COLORREF marker, bool withLine);
