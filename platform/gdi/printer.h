// Printers: device contexts of the printer drivers "PDF" (pages written with
// cairo's PDF surface), "PS" (PostScript of our own) and "WINGEN" (text
// bytes passed through), all at 300 units per inch, with the Windows 3.1
// escapes, document calls and device mode they answer.
//
// Where a job goes is its port: "SPOOL:" is a numbered file named after the
// document in the SPOOL folder of the Windows directory, "CUPS:queue" a job
// handed to that queue through libcups, anything else a file name, written
// beside the file and put in its place only when the document ends well.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

// Escapes.
constexpr int NEWFRAME = 1;
constexpr int ABORTDOC = 2;
constexpr int QUERYESCSUPPORT = 8;
constexpr int SETABORTPROC = 9;
constexpr int STARTDOC = 10;
constexpr int ENDDOC = 11;
constexpr int GETPHYSPAGESIZE = 12;
constexpr int GETPRINTINGOFFSET = 13;
constexpr int GETSCALINGFACTOR = 14;
constexpr int SETCOPYCOUNT = 17;
constexpr int PASSTHROUGH = 19;
constexpr int GETTECHNOLOGY = 20;
constexpr int DRAWPATTERNRECT = 25;
constexpr int GETSETPRINTORIENT = 30;
constexpr int EPSPRINTING = 33;
// The path escapes (a PostScript printer answers them).
constexpr int kEscapeBeginPath = 4096;
constexpr int kEscapeClipToPath = 4097;
constexpr int kEscapeEndPath = 4098;
constexpr int kEscapeSetPolyMode = 4104;

// Answers of the document calls and escapes that fail.
constexpr int SP_ERROR = -1;
constexpr int SP_APPABORT = -2;
constexpr int SP_USERABORT = -3;
constexpr int SP_OUTOFDISK = -4;
constexpr int SP_OUTOFMEMORY = -5;

// The abort procedure: called with the DC at each page end and every few
// hundred drawing calls; FALSE cancels the job.
using ABORTPROC = BOOL (*)(HDC hdc, int code);

struct DOCINFO {
    int cbSize = sizeof(DOCINFO);
    LPCSTR lpszDocName = nullptr;
    LPCSTR lpszOutput = nullptr;  // null: the DC's own port
};

int Escape(HDC hdc, int escape, int count, LPCSTR in, void* out);
int StartDoc(HDC hdc, const DOCINFO* info);
int EndDoc(HDC hdc);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int AbortDoc(HDC hdc);
int SetAbortProc(HDC hdc, ABORTPROC proc);

// DRAWPATTERNRECT's record: position and size in device units, style
// 0 black, 1 white, 2 grey of `pattern` percent.
struct DRAWPATRECT {
    POINT ptPosition{};
    POINT ptSize{};
    WORD wStyle = 0;
    WORD wPattern = 0;
};

// The Windows 3.1 device mode (68 bytes of public fields).
constexpr int CCHDEVICENAME = 32;
constexpr DWORD DM_ORIENTATION = 0x0000001;
constexpr DWORD DM_PAPERSIZE = 0x0000002;
constexpr DWORD DM_PAPERLENGTH = 0x0000004;
constexpr DWORD DM_PAPERWIDTH = 0x0000008;
constexpr DWORD DM_SCALE = 0x0000010;
constexpr DWORD DM_COPIES = 0x0000100;
constexpr DWORD DM_DEFAULTSOURCE = 0x0000200;
constexpr DWORD DM_PRINTQUALITY = 0x0000400;
constexpr DWORD DM_COLOR = 0x0000800;
constexpr DWORD DM_YRESOLUTION = 0x0002000;
constexpr int DMORIENT_PORTRAIT = 1;
constexpr int DMORIENT_LANDSCAPE = 2;
constexpr int DMPAPER_LETTER = 1;
constexpr int DMPAPER_LEGAL = 5;
constexpr int DMPAPER_EXECUTIVE = 7;
constexpr int DMPAPER_A3 = 8;
constexpr int DMPAPER_A4 = 9;
constexpr int DMPAPER_A5 = 11;
constexpr int DMPAPER_B5 = 13;
constexpr int DMPAPER_ENV_10 = 20;
constexpr int DMPAPER_ENV_DL = 27;
constexpr int DMPAPER_ENV_C5 = 28;
constexpr int DMPAPER_USER = 256;
constexpr int DMBIN_AUTO = 7;

struct DEVMODE {
    char dmDeviceName[CCHDEVICENAME] = {};
    UINT dmSpecVersion = 0x30A;
    UINT dmDriverVersion = 0x300;
    UINT dmSize = 68;
    UINT dmDriverExtra = 0;
    DWORD dmFields = 0;
    int16_t dmOrientation = DMORIENT_PORTRAIT;
    int16_t dmPaperSize = DMPAPER_A4;
    int16_t dmPaperLength = 0;  // tenths of a millimetre
    int16_t dmPaperWidth = 0;
    int16_t dmScale = 100;
    int16_t dmCopies = 1;
    int16_t dmDefaultSource = DMBIN_AUTO;
    int16_t dmPrintQuality = 300;
    int16_t dmColor = 1;
    int16_t dmDuplex = 1;
    int16_t dmYResolution = 300;
    int16_t dmTTOption = 0;
};

// The papers every printer driver here offers, in the order DEVICECAPABILITIES
// lists them; sizes in tenths of a millimetre, portrait.
struct GdiPaper {
    int16_t number;
    int16_t width;
    int16_t height;
    const char* name;  // code page 1252
};
const std::vector<GdiPaper>& GdiPapers();
// A user-defined paper's limits (tenths of a millimetre).
constexpr int16_t kGdiUserPaperMin = 254;
constexpr int16_t kGdiUserPaperMax = 4318;

// A driver module of another name that the program has loaded may stand on
// the PDF device: its CONTROL entry is offered each escape first and
// answers kGdiControlPass for those it leaves to the device.
using GdiDriverControlFn = int (*)(const char* device, int escape, int count, LPCSTR in, void* out);
constexpr int kGdiControlPass = -32768;

// The printer DC or IC of a driver ("PDF", "PS", "WINGEN", or a loaded
// driver module with a CONTROL entry; a file name's extension is ignored)
// on a port; 0 for another driver.
HDC GdiCreatePrinterDC(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODE* mode, bool info);

// The CUPS queues as [devices] lines ("queue", "PDF,CUPS:queue"); empty
// when there is no CUPS server.
std::vector<std::pair<std::string, std::string>> GdiCupsQueues();
// Makes WIN.INI's [devices] list the CUPS queues (adding new ones, dropping
// those of CUPS that are gone); true when the section changed, which the
// caller announces with WM_WININICHANGE.
bool GdiSyncCupsDevices();

// The file name a document gets in the spool folder: the base name of the
// document with every byte that is not a letter, digit, '-' or '_' made '_',
// "Dokument" when nothing is left, then "-N" and the extension; N is the
// first number for which no file exists there.
std::string GdiSpoolFileName(const char* document, const char* extension);

// ---------------------------------------------------------------------------
// The driver entries of the printer drivers (PDF.DRV and PS.DRV answer them
// for their own driver name). A device keeps its settings in WIN.INI, in
// the section "device,port" (or in the profile file named).
constexpr WORD DM_UPDATE = 1;
constexpr WORD DM_COPY = 2;
constexpr WORD DM_PROMPT = 4;
constexpr WORD DM_MODIFY = 8;
constexpr WORD DM_OUT_DEFAULT = DM_UPDATE;
constexpr WORD DM_OUT_BUFFER = DM_COPY;
constexpr WORD DM_IN_PROMPT = DM_PROMPT;
constexpr WORD DM_IN_BUFFER = DM_MODIFY;

constexpr WORD DC_FIELDS = 1;
constexpr WORD DC_PAPERS = 2;
constexpr WORD DC_PAPERSIZE = 3;
constexpr WORD DC_MINEXTENT = 4;
constexpr WORD DC_MAXEXTENT = 5;
constexpr WORD DC_BINS = 6;
constexpr WORD DC_DUPLEX = 7;
constexpr WORD DC_SIZE = 8;
constexpr WORD DC_EXTRA = 9;
constexpr WORD DC_VERSION = 10;
constexpr WORD DC_DRIVER = 11;
constexpr WORD DC_BINNAMES = 12;
constexpr WORD DC_ENUMRESOLUTIONS = 13;
constexpr WORD DC_PAPERNAMES = 16;
constexpr WORD DC_ORIENTATION = 17;
constexpr WORD DC_COPIES = 18;

// The set-up dialog a driver shows for DM_PROMPT: edits the mode, answers
// IDOK (1) or IDCANCEL (2).
using GdiDriverDialogFn = int (*)(HWND owner, const char* device, DEVMODE* mode);

// EXTDEVICEMODE: with mode 0 the size of the driver's device mode; else
// the stored settings, changed by `in` (DM_MODIFY) and by the dialog
// (DM_PROMPT), copied to `out` (DM_COPY) and stored (DM_UPDATE). IDOK,
// IDCANCEL, or -1 for bad arguments.
int GdiDriverExtDeviceMode(const char* driver, GdiDriverDialogFn dialog, HWND owner, DEVMODE* out,
                           LPCSTR device, LPCSTR port, const DEVMODE* in, LPCSTR profile, WORD mode);
// DEVICECAPABILITIES: the count of entries written to out (out may be
// null to ask for the count), -1 for an index the driver does not answer.
DWORD GdiDriverDeviceCapabilities(const char* driver, LPCSTR device, LPCSTR port, WORD index, LPSTR out,
                                  const DEVMODE* mode);
