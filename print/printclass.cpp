/*
 * Runs a printer job through GDI escapes and sorts the printer into a class. PrintAbortDialogOpen
 * disables the frame and marks the job open; during output PrintAbortProc pumps messages, so that
 * PrintAbortDlgProc can set the cancelled flag which PrinterNewFrame reports. PrinterJobClose
 * takes down what is left of this, restores the port, deletes the context and repaints windows
 * that were painted white meanwhile. The fill and rule hooks try the printer's own pattern
 * rectangle first and fall back to the ordinary painters. The flags are shared by the whole file,
 * so it holds one job at a time.
 */
#include "print/printclass.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "display/device/device.h"
#include "display/layer/fmtmodule.h"
#include "print/fmthelpers.h"
#include "display/paint/paintctx.h"
#include "model/attrs/fonttable.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/printer.h"
#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "print/printers.h"
#include "print/printjob.h"
#include "print/scale.h"

namespace {

constexpr int kTextUntitled = 3387;
constexpr const char* kUntitledDefault = "Uten navn";
constexpr int kDocNameBytes = 157;
constexpr int kPrinterControl = 30;   // the printer's name in the abort dialog
constexpr const char* kLaserJetII = "HP LaserJet Series II";
constexpr const char* kUnivers = "Univers (WN)";
constexpr int kPatternGrey30 = 28;
constexpr int kPatternGrey10 = 30;

bool g_cancelled = false;
HWND g_abortDialog = 0;
bool g_pageEnded = false;
bool g_repaintPending = false;
bool g_jobOpen = false;

// Without a device mode the name is empty, which PrinterKindFrom takes as some other model. The
// pointer leads into the current mode block and dies with it.
const char* ModeDevice() {
    const DEVMODE* m = DevModeCurrent();
    return m != nullptr ? m->dmDeviceName : "";
}

}  // namespace

// ---- the printer's class ----
int PrinterKindFrom(const char* technology, const char* universFace, int colours, const char* modeDevice) {
    // The model name decides just where the technology text leaves it open: when there is none, or
    // for plain PCL with at most two colours.
    bool laserJet = modeDevice != nullptr && std::strcmp(modeDevice, kLaserJetII) == 0;
    if (technology == nullptr) return laserJet ? kPrinterPcl : kPrinterOther;
    if (std::strcmp(technology, "PCL5") == 0) return kPrinterPcl5;
    if (std::strcmp(technology, "PostScript") == 0) return kPrinterPostScript;
    if (std::strcmp(technology, "PCL") != 0) return kPrinterOther;
    if (universFace != nullptr) {
        // A scalable Univers comes back under its own name, whatever the
        // driver puts in its 11th character.
        char face[LF_FACESIZE] = {};
        std::snprintf(face, sizeof face, "%s", universFace);
        // Index 10 is overwritten before the compare, so that "Univers (W1)" also reads "Univers
        // (WN)". A shorter name has no such character and cannot match.
        if (std::strlen(face) > 10) face[10] = 'N';
        if (std::strcmp(face, kUnivers) == 0) return kPrinterPcl5;
    }
    // Tested after the font: a colour printer with a scalable Univers is class 1, while one with 8
    // colours and no such font is class 5.
    if (colours > 2) return kPrinterColourPcl;
    return laserJet ? kPrinterPcl : kPrinterOther;
}

int PrinterKind(HDC dc) {
    if (dc == 0) return kPrinterOther;
    char tech[64] = {};
    // A driver that does not answer passes null as its technology, which leaves the decision to
    // the device name.
    if (Escape(dc, GETTECHNOLOGY, 0, nullptr, tech) <= 0) return PrinterKindFrom(nullptr, nullptr, 0, ModeDevice());
    char face[LF_FACESIZE] = {};
    bool haveFace = false;
    // The font probe is confined to PCL because PrinterKindFrom looks at the face for no other
    // technology.
    if (std::strcmp(tech, "PCL") == 0) {
        LOGFONT lf{};
        lf.lfWeight = 400;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", kUnivers);
        if (HFONT font = CreateFontIndirect(&lf)) {
            // GetTextFace tells the face the driver really chose for the request. The old font
            // goes back before the delete, since GDI does not delete an object that is still
            // selected.
            HGDIOBJ old = SelectObject(dc, font);
            haveFace = GetTextFace(dc, sizeof face, face) > 0;
            SelectObject(dc, old);
            DeleteObject(font);
        }
    }
    return PrinterKindFrom(tech, haveFace ? face : nullptr, GetDeviceCaps(dc, NUMCOLORS), ModeDevice());
}

// The setting comes before the driver's answer: with POSTSCRIPT set to "system" a PostScript
// printer gives false here, though PrinterKind still returns 3.
bool PrinterIsPostScript(HDC dc) {
    if (dc == 0 || !PrinterPostScriptOn()) return false;
    char tech[64] = {};
    return Escape(dc, GETTECHNOLOGY, 0, nullptr, tech) > 0 && std::strcmp(tech, "PostScript") == 0;
}

// The same limit as the colour class in PrinterKindFrom: 2 colours are black and white, 3 are
// colour.
bool PrinterIsColour(HDC dc) { return dc != 0 && GetDeviceCaps(dc, NUMCOLORS) >= 3; }

// ---- the abort dialog ----
BOOL PrintAbortDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG: {
            // The printer string is kept in the program's character set and has to be converted
            // for a Windows control.
            char name[kPrinterStringBytes] = {};
            TmbcsToHost(PrinterStringCurrent(), name, sizeof name);
            SetDlgItemText(dlg, kPrinterControl, name);
            return TRUE;
        }
        case WM_CTLCOLOR:
            // The texts stand on the dialog's own face.
            SetBkMode(static_cast<HDC>(wParam), TRANSPARENT);
            return FALSE;
        case WM_COMMAND:
            // The control is not looked at, so whatever command the dialog sends cancels the job.
            g_cancelled = true;
            // The frame is enabled before the dialog goes; with its owner still disabled, Windows
            // would activate some other window instead.
            if (HWND frame = AppFrameWindow()) EnableWindow(frame, TRUE);
            DestroyWindow(dlg);
            g_abortDialog = 0;
            return TRUE;
        default: return FALSE;
    }
}

BOOL PrintAbortProc(HDC, int) {
    // The dialog's own keys first (Esc and Enter are its Avbryt), then the
    // loop's system messages; posted task requests wait for the job's end.
    MSG msg;
    // The upper limit keeps messages from WM_USER on in the queue. The handle is tested again on
    // each turn because a dispatched message may have closed the dialog.
    while (g_abortDialog != 0 && PeekMessage(&msg, 0, 0, WM_USER - 1, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The quit message was taken from the queue here, so it is posted again for the main
            // loop; without the break this loop would fetch it over and over.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!IsDialogMessage(g_abortDialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    AppYield(0, 0);
    return g_cancelled ? FALSE : TRUE;
}

int PrintAbortDialogOpen(HDC dc) {
    if (dc == 0) return -1;
    HWND frame = AppFrameWindow();
    if (frame != 0) EnableWindow(frame, FALSE);
    // Both flags are cleared before the dialog exists, as its procedure may set the first one from
    // then on.
    g_cancelled = false;
    g_pageEnded = false;
    // GetModuleHandle does not load anything: the resource module must already be in memory, or
    // the call ends with -1 and the frame enabled again.
    HINSTANCE resources = GetModuleHandle("QZWHEAP.DLL");
    g_abortDialog = resources != 0 ? CreateDialog(resources, "PRINTDLGBOX", frame, PrintAbortDlgProc) : 0;
    SetAbortProc(dc, PrintAbortProc);
    if (g_abortDialog == 0) {
        if (frame != 0) EnableWindow(frame, TRUE);
        return -1;
    }
    // From here until PrinterJobClose, PrintPaintRequest answers sheet paints with white.
    g_jobOpen = true;
    return 0;
}

bool PrintCancelled() { return g_cancelled; }
HWND PrintAbortDialog() { return g_abortDialog; }
bool PrinterPageEnded() { return g_pageEnded; }

// ---- the document ----
int PrinterStartDoc(HDC dc) {
    char name[kDocNameBytes + 1] = {};
    int sheet = FmtCurrentSheet();
    // With no current sheet (a negative number) the current file names the document.
    FileId file = sheet >= 0 ? FileOfSheet(sheet) : FileCurrent();
    const char* path = file >= 0 ? FileGetPath(file) : "";
    if (path == nullptr || *path == 0) {
        const char* untitled = FmtTextById(kTextUntitled);
        if (untitled != nullptr && *untitled != 0) {
            TmbcsToHost(untitled, name, sizeof name);
        } else {
            std::snprintf(name, sizeof name, "%s", kUntitledDefault);
        }
    } else {
        // A path longer than 157 bytes is cut, which leaves one byte for the closing NUL.
        std::snprintf(name, sizeof name, "%s", path);
    }
    return Escape(dc, STARTDOC, static_cast<int>(std::strlen(name)), name, nullptr);
}

int PrinterNewFrame() {
    HDC dc = PrintJob().dc;
    uint16_t flags = Paint().deviceFlags;
    bool bound = Paint().dc == dc && dc != 0;
    // The paint context lets go of the DC across the page break and is bound anew with the flags
    // read beforehand, so that the next page starts from a fresh binding.
    if (bound) PaintContextRelease();
    int r = Escape(dc, NEWFRAME, 0, nullptr, nullptr);
    if (bound) PaintContextBind(dc, flags);
    g_pageEnded = true;
    // A cancel outranks the driver's answer, even when the page itself went out.
    if (g_cancelled) return -1;
    return r;
}

int PrinterEndDoc(HDC dc) { return Escape(dc, ENDDOC, 0, nullptr, nullptr); }

void PrinterJobClose(HDC dc) {
    // After a cancel the dialog procedure has already enabled the frame and destroyed the dialog.
    if (!g_cancelled) {
        if (HWND frame = AppFrameWindow()) EnableWindow(frame, TRUE);
        if (g_abortDialog != 0) DestroyWindow(g_abortDialog);
        g_abortDialog = 0;
    }
    PrinterPortRestore();
    // Released before the delete, so that the paint context does not keep a dead handle.
    if (Paint().dc == dc && dc != 0) PaintContextRelease();
    PrinterDCDelete(dc);
    g_jobOpen = false;
    // This has to follow the clearing of the job flag; otherwise the repaint it asks for would be
    // answered white once more.
    PrintRepaintPending();
}

int PrinterEpsPrinting(HDC dc, bool on) {
    // The escape reads a 16-bit word, low byte first: on is sent as 1, 0.
    uint8_t flag[2] = {static_cast<uint8_t>(on ? 1 : 0), 0};
    return Escape(dc, EPSPRINTING, 2, reinterpret_cast<LPCSTR>(flag), nullptr);
}

int PrinterEscapeSupported(HDC dc, int escape) {
    if (Dev().printState == 0 && (Paint().deviceFlags & kDevicePrinting) == 0) return 0;
    // The escape number goes out low byte first, so 0x0102 is sent as 0x02, 0x01.
    auto e = static_cast<uint16_t>(escape);
    uint8_t in[2] = {static_cast<uint8_t>(e & 0xFF), static_cast<uint8_t>(e >> 8)};
    return Escape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(in), nullptr);
}

// ---- the page frame of a graphics page ----
void PrintPageFrameSetup(HDC dc) {
    const FmtPageLayout& page = PrintJob().page;
    int resX = GetDeviceCaps(dc, LOGPIXELSX);
    int resY = GetDeviceCaps(dc, LOGPIXELSY);
    if (resX <= 0 || resY <= 0) return;
    // Page words are 16 bits and signed: a stored 0xFFFF reads as -1.
    auto word = [&page](uint32_t o) { return static_cast<int16_t>(FmtPageWord(page, o)); };
    // The page size is kept as the page is turned.
    int pw = word(FmtPage::kPageWidth);
    int ph = word(FmtPage::kPageHeight);
    // Page measures are thousandths of an inch: a margin of 500 at 300 dots per inch is 150 dots.
    int left = ScaleMulDiv(word(FmtPage::kMarginLeft), static_cast<int16_t>(resX), 1000);
    int right = ScaleMulDiv(word(FmtPage::kMarginRight), static_cast<int16_t>(resX), 1000);
    int top = ScaleMulDiv(word(FmtPage::kMarginTop), static_cast<int16_t>(resY), 1000);
    int bottom = ScaleMulDiv(word(FmtPage::kMarginBottom), static_cast<int16_t>(resY), 1000);
    // Signed: margins larger than the paper leave nothing, not a huge page.
    int width = std::max(0, ScaleMulDiv(static_cast<int16_t>(pw), static_cast<int16_t>(resX), 1000) - left - right);
    int height = std::max(0, ScaleMulDiv(static_cast<int16_t>(ph), static_cast<int16_t>(resY), 1000) - top - bottom);
    POINT offset{};
    if (Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset) > 0) {
        // The device's origin is its first printable dot, while margins count from the paper's
        // edge: a margin of 150 dots with an offset of 75 starts at 75. An offset larger than the
        // margin is not taken off, which would give a negative start.
        if (offset.x <= left) left -= offset.x;
        if (offset.y <= top) top -= offset.y;
    }
    GfxDeviceVector& v = GfxDevice();
    if (v.resolution) v.resolution(DevPt(0, 0), left + width, top + height);
    if (v.viewport) v.viewport(left, top, left + width, top + height, 0);
    const DevRect& pic = Dev().picture;
    // The extent grows by 2 and the origin moves by 1, which leaves one spare unit on each side of
    // the picture.
    if (v.scale) v.scale(DevPt(width, height), pic.right - pic.left + 2, pic.bottom - pic.top + 2);
    if (v.translate) v.translate(1, 1);
}

// ---- the printer's fills and rules ----
bool PrintClipRect(int x1, int y1, int x2, int y2, int* x, int* y, int* width, int* height) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const RECT& clip = Paint().requested;
    x1 = std::max<int>(x1, clip.left);
    y1 = std::max<int>(y1, clip.top);
    x2 = std::min<int>(x2, clip.right);
    y2 = std::min<int>(y2, clip.bottom);
    // Nothing left also covers edges that merely touch; the outputs stay unwritten then. Corners
    // (50,10) and (20,40) under a clip of 0,0 to 30,100 give position 20,10 and size 10 by 30.
    if (x2 <= x1 || y2 <= y1) return false;
    *x = x1;
    *y = y1;
    *width = x2 - x1;
    *height = y2 - y1;
    return true;
}

namespace {

// The clip must span the whole positive 16-bit coordinate range to count as no clip.
bool NoClipRegion() {
    const RECT& r = Paint().requested;
    return r.left <= 0 && r.top <= 0 && r.right >= 32767 && r.bottom >= 32767;
}

bool PatternRectSupported() { return PrinterEscapeSupported(Paint().dc, DRAWPATTERNRECT) > 0; }

// A rectangle the printer fills itself; false when it did not take it.
bool SendPatternRect(int x1, int y1, int x2, int y2, int percent) {
    int x = 0, y = 0, w = 0, h = 0;
    // A rectangle clipped away entirely counts as done, so that the caller does not paint it
    // another way.
    if (!PrintClipRect(x1, y1, x2, y2, &x, &y, &w, &h)) return true;
    DRAWPATRECT r;
    r.ptPosition = POINT{x, y};
    r.ptSize = POINT{w, h};
    r.wStyle = 2;
    r.wPattern = static_cast<WORD>(percent);
    return Escape(Paint().dc, DRAWPATTERNRECT, sizeof r, reinterpret_cast<LPCSTR>(&r), nullptr) > 0;
}

}  // namespace

void PrinterFillRect(int x, int y, int width, int height) {
    if (width == 0 || height == 0) return;
    DrawAttrs& a = PaintAttrs();
    // PaintRectFill takes its pattern and colours from the shared attributes, so they are changed
    // for one call and put back whole.
    DrawAttrs saved = a;
    int pattern = a.pattern;
    int colour = a.fillColour;
    int background = a.fillBackground;
    // These two patterns show the background alone, so they become a solid fill in the background
    // colour, or in white where that is 0.
    if (pattern == kPatternHollow || pattern == kPatternBackground) {
        pattern = kPatternSolid;
        colour = background == 0 ? kPaletteWhite : background;
    }
    if (pattern == kPatternSolid && colour == 0) return;
    int percent = pattern == kPatternSolid ? 100 : pattern == kPatternGrey30 ? 30 : pattern == kPatternGrey10 ? 10 : 0;
    bool backgroundWhite = pattern == kPatternSolid || (background & 0xFF) == kPaletteWhite;
    // The printer's own shades are black on white paper, so other colours and backgrounds are left
    // to PaintRectFill. The tests that ask the driver stand last, and a refusal falls through to
    // the ordinary fill.
    if (percent != 0 && (colour & 0xFF) == kPaletteBlack && backgroundWhite && NoClipRegion() &&
        PatternRectSupported() && SendPatternRect(x, y, x + width, y + height, percent)) {
        return;
    }
    a.pattern = static_cast<int16_t>(pattern);
    a.fillColour = static_cast<ColorWord>(colour);
    PaintRectFill(x, y, width, height);
    a = saved;
}

void PrinterLineRule(int x1, int y1, int x2, int y2) {
    const DrawAttrs& a = PaintAttrs();
    // With fewer than 4 colours the line counts as black whatever its attribute says.
    bool black = (a.lineColour & 0xFF) == kPaletteBlack || GetDeviceCaps(Paint().dc, NUMCOLORS) < 4;
    bool straight = x1 == x2 || y1 == y2;
    // One is added to the far corner since a straight line has no thickness of its own: (10,20) to
    // (110,20) becomes a rectangle 101 wide and 1 high.
    if (black && a.lineStyle == 1 && a.lineWidth == 0 && straight && NoClipRegion() && PatternRectSupported() &&
        SendPatternRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1, 100)) {
        return;
    }
    PaintLineXY(x1, y1, x2, y2);
}

// ---- paint requests while printing ----
void PrintPaintWhite(HWND window) {
    PAINTSTRUCT ps{};
    // BeginPaint and EndPaint validate the update area; without the pair Windows would send the
    // paint message again and again during the job.
    HDC dc = BeginPaint(window, &ps);
    if (dc != 0) FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EndPaint(window, &ps);
    g_repaintPending = true;
}

int PrintPaintRequest(HWND window) {
    if (!g_jobOpen || window == 0) return 0;
    PrintPaintWhite(window);
    return 1;
}

bool PrinterJobOpen() { return g_jobOpen; }

void PrintRepaintPending() {
    if (!g_repaintPending) return;
    g_repaintPending = false;
    if (HWND frame = AppFrameWindow()) InvalidateRect(frame, nullptr, TRUE);
    if (HWND client = AppMdiClientWindow()) {
        InvalidateRect(client, nullptr, TRUE);
        // The sheet windows are invalidated one by one, because marking the client window does not
        // by itself mark its children.
        EnumChildWindows(client, [](HWND w, LPARAM) -> BOOL {
            InvalidateRect(w, nullptr, TRUE);
            return TRUE;
        }, 0);
    }
}
