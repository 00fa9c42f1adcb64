// Printer devices. A printer DC draws with the same code as a screen DC;
// its target has no pixels but a vector sink, to which the fills, coverage
// masks and text runs of that code go. A document's bytes are written to a
// file of their own and reach their port only when the document ends well,
// so a job that fails or is cancelled never leaves half an output behind.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cups/cups.h>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/printer.h"
#include "platform/gdi/printer_internal.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/system.h"

namespace gdi {

// Declared outside the unnamed namespace so that it keeps external linkage. When it returns 0, the
// device still belongs to the caller.
HDC NewPrinterDC(bool info, PrinterDev* dev);

namespace {

constexpr int kDpi = 300;
// The abort procedure is asked again after this many drawing calls.
constexpr unsigned kCallsPerAbortCheck = 256;

// The pointer leads into the static table of GdiPapers and stays valid; null means an unknown
// number.
const GdiPaper* PaperOf(int number) {
    for (const GdiPaper& p : GdiPapers()) {
        if (p.number == number) return &p;
    }
    return nullptr;
}

// An inch is 254 tenths of a millimetre, and adding 127, half of that, rounds to the nearest dot.
// A4 width: (2100 * 300 + 127) / 254 = 2480. The product is made in 64 bits so it cannot overflow
// an int.
int TenthsMmToDots(int v) { return static_cast<int>((static_cast<int64_t>(v) * kDpi + 127) / 254); }

std::string SpoolDir() {
    std::string dir = KrnWindowsDirHost() + "/SPOOL";
    // The result is not looked at because the directory usually exists already; a real failure
    // shows when SpoolReserve cannot create its file.
    mkdir(dir.c_str(), 0755);
    return dir;
}

const char* ExtensionOf(PrinterKindOfDriver k) {
    switch (k) {
        case PrinterKindOfDriver::Pdf: return ".pdf";
        case PrinterKindOfDriver::Ps: return ".ps";
        case PrinterKindOfDriver::Text: return ".txt";
    }
    return ".prn";
}

// Creates a file no one else has; -1 when it exists or cannot be made.
int CreateNew(const std::string& path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644); }

// The spool file of a document, created empty (never one that exists).
std::string SpoolReserve(const char* document, const char* extension) {
    // Only the bare title is kept: "C:\DOK\Brev.doc" loses its path and its extension and, for a
    // PDF, becomes "Brev-1.pdf", or the next free number.
    std::string doc = document != nullptr ? document : "";
    size_t cut = doc.find_last_of("\\/:");
    if (cut != std::string::npos) doc = doc.substr(cut + 1);
    size_t dot = doc.rfind('.');
    // A dot in first place is not taken as the start of an extension, which would leave nothing of
    // the name.
    if (dot != std::string::npos && dot > 0) doc.resize(dot);
    std::string base;
    for (char c : doc) {
        unsigned char u = static_cast<unsigned char>(c);
        // Everything but ASCII letters, digits, '-' and '_' turns into '_', so a title cannot add
        // a directory or a second extension to the path.
        bool keep = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '-' || c == '_';
        base += keep ? c : '_';
    }
    // This holds for an empty title too, since the search finds nothing there either.
    if (base.find_first_not_of('_') == std::string::npos) base = "Dokument";
    if (base.size() > 64) base.resize(64);
    std::string dir = SpoolDir();
    for (int n = 1; n < 100000; ++n) {
        std::string path = dir + "/" + base + "-" + std::to_string(n) + extension;
        // Creating the file is itself the test for a free name, so two jobs cannot settle on the
        // same number. Only "exists already" leads to the next number; any other error would
        // repeat, and ends the search with an empty string.
        int fd = CreateNew(path);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST) return std::string();
    }
    return std::string();
}

}  // namespace

// ---------------------------------------------------------------------------
// The device.

PrinterDev::~PrinterDev() { Discard(); }

// Can be called in any state and more than once, as each resource is cleared when released. A
// non-empty workPath means that the file is still the device's to delete; End clears it once the
// output is delivered.
void PrinterDev::Discard() {
    if (sink != nullptr) {
        delete sink;
        sink = nullptr;
    }
    if (out != nullptr) {
        fclose(out);
        out = nullptr;
    }
    if (!workPath.empty()) unlink(workPath.c_str());
    workPath.clear();
    inDoc = false;
}

// A refusal is remembered until the next Start, and the procedure is not asked again in between.
// Without a procedure the job goes on.
bool PrinterDev::CallAbort() {
    if (cancelled) return false;
    if (abort != nullptr && !abort(self, 0)) cancelled = true;
    return !cancelled;
}

void PrinterDev::CountCall() {
    // The answer needs no handling here: it stays in cancelled, which NewFrame and End take into
    // account.
    if (++calls % kCallsPerAbortCheck == 0) CallAbort();
}

// Picks one of three destinations, reserves a work file for it and opens the sink. A document
// already open is refused before anything is changed.
int PrinterDev::Start(const char* document, const char* portOverride) {
    if (inDoc) return SP_ERROR;
    cancelled = false;
    pages = 0;
    calls = 0;
    docName = document != nullptr ? document : "";
    // An empty override counts as none, so the port given when the DC was created is used.
    std::string p = portOverride != nullptr && *portOverride != '\0' ? portOverride : port;
    queue.clear();
    finalPath.clear();
    const char* ext = ExtensionOf(kind);
    if (strncasecmp(p.c_str(), "CUPS:", 5) == 0) {
        // The queue's name goes to libcups as it is, never to a shell.
        queue = p.substr(5);
        if (queue.empty()) return SP_ERROR;
        // finalPath stays empty for a queue, so it differs from workPath and End treats the work
        // file as temporary.
        workPath = SpoolReserve("cups-job", ext);
    } else if (p.empty() || p.back() == ':') {
        // SPOOL: and the device ports of old (LPT1:, FILE: ...).
        workPath = SpoolReserve(document, ext);
        // Equal paths tell End that the output is already in place: there is no rename, and the
        // file is kept even when the job was cancelled.
        finalPath = workPath;
    } else {
        std::string host;
        if (!KrnPathToHost(p.c_str(), nullptr, &host)) return SP_ERROR;
        finalPath = host;
        // The part file lies beside its target so that the closing rename stays within one
        // directory. One left from an earlier job is removed first, because CreateNew refuses a
        // file that exists.
        workPath = host + ".~part";
        unlink(workPath.c_str());
        int fd = CreateNew(workPath);
        if (fd < 0) {
            // The file was not created by this job, so its path is dropped to keep a later Discard
            // from deleting it.
            workPath.clear();
            return SP_ERROR;
        }
        close(fd);
    }
    if (workPath.empty()) return SP_ERROR;
    out = fopen(workPath.c_str(), "wb");
    if (out == nullptr) {
        // Besides closing what was opened, this removes the empty file that was reserved above.
        Discard();
        return SP_ERROR;
    }
    // The file is open by now, so the sink can write its opening part in Begin.
    sink = MakeSink(kind, this);
    if (sink == nullptr || !sink->Begin()) {
        Discard();
        return SP_ERROR;
    }
    // Set only when all has succeeded; until then PrinterTarget offers nothing to draw on.
    inDoc = true;
    return 1;
}

// The page is ended and counted before the abort procedure is asked. On SP_APPABORT the document
// is still open, and the caller must finish it with End or Abort.
int PrinterDev::NewFrame() {
    if (!inDoc) return SP_ERROR;
    sink->EndPage();
    ++pages;
    if (!CallAbort()) return SP_APPABORT;
    return 1;
}

// Closes the output first and delivers it afterwards, so a full disk is noticed before the port or
// the named file is touched.
int PrinterDev::End() {
    if (!inDoc) return SP_ERROR;
    bool ok = sink->Finish();
    delete sink;
    sink = nullptr;
    // The call stands before "&& ok" so that flushing and closing happen even when an earlier step
    // has failed.
    ok = fflush(out) == 0 && ok;
    ok = fclose(out) == 0 && ok;
    out = nullptr;
    inDoc = false;
    if (!ok) {
        Discard();
        return SP_OUTOFDISK;
    }
    // For a named file or a queue the work file is thrown away, and the result is still 1 because
    // the document was ended in order.
    if (cancelled && finalPath != workPath) {
        // A cancelled job leaves a named file, and a queue, as they were.
        Discard();
        return 1;
    }
    if (!queue.empty()) {
        // The format has to match what MakeSink wrote for this kind, as it tells the print system
        // how to read the file.
        const char* format = kind == PrinterKindOfDriver::Pdf ? "application/pdf"
                             : kind == PrinterKindOfDriver::Ps ? "application/postscript"
                                                               : "text/plain";
        cups_option_t* options = nullptr;
        int n = cupsAddOption("document-format", format, 0, &options);
        std::string title = docName.empty() ? "Dokument" : docName;
        // The job number is 0 on failure. The file's contents have been sent when the call
        // returns, so the work file can be removed straight after.
        int job = cupsPrintFile(queue.c_str(), workPath.c_str(), title.c_str(), n, options);
        cupsFreeOptions(n, options);
        Discard();
        return job > 0 ? 1 : SP_ERROR;
    }
    if (finalPath != workPath) {
        // The rename replaces an existing file in one step; if it fails, the part file goes and
        // the old file is still there.
        if (rename(workPath.c_str(), finalPath.c_str()) != 0) {
            Discard();
            return SP_ERROR;
        }
    }
    // From here the file belongs to the user. With the path still set, the destructor would delete
    // it.
    workPath.clear();
    return 1;
}

// Unlike a cancelled job that reaches End, this also deletes a file in the spool directory.
int PrinterDev::Abort() {
    if (!inDoc) return SP_ERROR;
    Discard();
    return 1;
}

// ---------------------------------------------------------------------------
// DC hooks.

bool PrinterTarget(DC* dc, Target& t) {
    // Outside a document there is no target, and the drawing code gets false. Inside one, each
    // call counts towards the next abort check.
    PrinterDev* p = dc->printer;
    if (p == nullptr || !p->inDoc || p->sink == nullptr) return false;
    p->CountCall();
    // The surface has a size but a null pixel pointer; output goes to the sink. Both pointers
    // handed out belong to the device and hold only while the document is open.
    p->page = GdiSurface{nullptr, p->width, p->height, p->width};
    t.surface = &p->page;
    t.vector = p->sink;
    return true;
}

// Deleting the device runs Discard, so a DC freed in the middle of a document leaves no work file.
void PrinterFree(DC* dc) {
    delete dc->printer;
    dc->printer = nullptr;
}

// Reads the device without a check, so the DC must have a printer.
int PrinterDeviceCaps(const DC* dc, int index) {
    const PrinterDev* p = dc->printer;
    bool text = p->kind == PrinterKindOfDriver::Text;
    switch (index) {
        case DRIVERVERSION: return 0x0300;
        case TECHNOLOGY: return text ? DT_CHARSTREAM : DT_RASPRINTER;
        // Dots go back to whole millimetres, rounded down: A4's 2480 dots give 2480 * 254 / 3000 =
        // 209, though its height of 3508 gives 297.
        case HORZSIZE: return p->width * 254 / (kDpi * 10);
        case VERTSIZE: return p->height * 254 / (kDpi * 10);
        case HORZRES: return p->width;
        case VERTRES: return p->height;
        case BITSPIXEL: return text ? 1 : 24;
        case PLANES: return 1;
        case NUMBRUSHES: return -1;
        case NUMPENS: return -1;
        case NUMFONTS: return 0;
        case NUMCOLORS: return text ? 2 : 256;
        case CURVECAPS: return text ? 0 : 0x00FF;
        case LINECAPS: return text ? 0 : 0x00FE;
        case POLYGONALCAPS: return text ? 0 : 0x00FF;
        case TEXTCAPS: return 0x7E00;
        case CLIPCAPS: return text ? 0 : 1;
        case RASTERCAPS: return text ? 0 : (RC_BITBLT | RC_BIGFONT | RC_STRETCHBLT | RC_DI_BITMAP | RC_STRETCHDIB);
        case ASPECTX:
        case ASPECTY: return kDpi;
        // The diagonal of 300 by 300 dots, 424.26, cut to a whole number.
        case ASPECTXY: return 424;
        case LOGPIXELSX:
        case LOGPIXELSY: return kDpi;
        case COLORRES: return text ? 1 : 24;
        default: return 0;
    }
}

}  // namespace gdi

using namespace gdi;

// ---------------------------------------------------------------------------
// Papers.

const std::vector<GdiPaper>& GdiPapers() {
    // Sizes are upright, in tenths of a millimetre. The user paper's zero size marks it as having
    // none of its own, and GdiCreatePrinterDC tests for that. The table is built on first use and
    // not changed afterwards, so references to it stay good.
    static const std::vector<GdiPaper> papers = {
        {DMPAPER_A4, 2100, 2970, "A4"},
        {DMPAPER_A3, 2970, 4200, "A3"},
        {DMPAPER_A5, 1480, 2100, "A5"},
        {DMPAPER_B5, 1820, 2570, "B5"},
        {DMPAPER_LETTER, 2159, 2794, "Letter"},
        {DMPAPER_LEGAL, 2159, 3556, "Legal"},
        {DMPAPER_EXECUTIVE, 1842, 2667, "Executive"},
        {DMPAPER_ENV_DL, 1100, 2200, "Konvolutt DL"},
        {DMPAPER_ENV_C5, 1620, 2290, "Konvolutt C5"},
        {DMPAPER_ENV_10, 1048, 2413, "Konvolutt nr. 10"},
        {DMPAPER_USER, 0, 0, "Egendefinert"},
    };
    return papers;
}

// Does more than compose a name: the file exists, empty, when this returns. An empty string means
// that none could be made.
std::string GdiSpoolFileName(const char* document, const char* extension) {
    return SpoolReserve(document, extension != nullptr ? extension : ".prn");
}

HDC GdiCreatePrinterDC(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODE* mode, bool info) {
    if (driver == nullptr) return 0;
    std::string name = driver;
    // The driver may be given with its extension: "PDF.DRV" is compared as "PDF".
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    PrinterKindOfDriver kind;
    GdiDriverControlFn control = nullptr;
    if (strcasecmp(name.c_str(), "PDF") == 0) {
        kind = PrinterKindOfDriver::Pdf;
    } else if (strcasecmp(name.c_str(), "PS") == 0) {
        kind = PrinterKindOfDriver::Ps;
    } else if (strcasecmp(name.c_str(), "WINGEN") == 0) {
        kind = PrinterKindOfDriver::Text;
    } else if (HMODULE module = GetModuleHandle((name + ".DRV").c_str());
               module != 0 && (control = reinterpret_cast<GdiDriverControlFn>(GetProcAddress(module, "CONTROL")))) {
        // Another driver is accepted only if its module is already loaded and exports CONTROL. Its
        // pages are still written as PDF, while Escape offers each call to that entry first.
        kind = PrinterKindOfDriver::Pdf;
    } else {
        return 0;
    }
    auto* dev = new PrinterDev;
    dev->kind = kind;
    dev->control = control;
    dev->device = device != nullptr ? device : "";
    // The default ends in a colon, which Start takes as a request for a spool file.
    dev->port = port != nullptr ? port : "SPOOL:";
    // The mode is copied, so the caller's structure need not outlive this call.
    if (mode != nullptr) dev->mode = *mode;
    const DEVMODE& m = dev->mode;
    int w = 0;
    int h = 0;
    if ((m.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH) &&
        m.dmPaperWidth >= kGdiUserPaperMin && m.dmPaperWidth <= kGdiUserPaperMax &&
        m.dmPaperLength >= kGdiUserPaperMin && m.dmPaperLength <= kGdiUserPaperMax) {
        // An explicit size comes first, but only when both measures are marked and within limits;
        // one alone is ignored and the paper number decides.
        w = m.dmPaperWidth;
        h = m.dmPaperLength;
    } else if (const GdiPaper* p = PaperOf(m.dmPaperSize); p != nullptr && p->width > 0) {
        w = p->width;
        h = p->height;
    } else {
        // Reached by an unknown paper number, or by the user paper without a usable size; both get
        // A4's measures.
        w = 2100;
        h = 2970;
    }
    // Turning comes after the size is chosen, so a user size is swapped in landscape just like a
    // named paper.
    if (m.dmOrientation == DMORIENT_LANDSCAPE) std::swap(w, h);
    dev->width = TenthsMmToDots(w);
    dev->height = TenthsMmToDots(h);
    dev->copies = m.dmCopies > 0 ? m.dmCopies : 1;
    HDC dc = NewPrinterDC(info, dev);
    if (dc == 0) {
        // No DC took the device over, so it is freed here; after success PrinterFree does that.
        delete dev;
        return 0;
    }
    // The handle exists only now, and CallAbort needs it to pass to the abort procedure.
    dev->self = dc;
    return dc;
}

namespace {

// With needPrinterDC set, a DC that has a printer but is of another type is refused. Escape passes
// false, so that queries work on those DCs too.
PrinterDev* DevOf(HDC hdc, bool needPrinterDC) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || dc->printer == nullptr) return nullptr;
    if (needPrinterDC && dc->type != DCType::Printer) return nullptr;
    return dc->printer;
}

// Serves both as the answer to QUERYESCSUPPORT and as the gate in Escape, so a program is told the
// same as it will meet. The path and pattern escapes need PostScript output.
bool Supported(const PrinterDev* p, int escape) {
    switch (escape) {
        case NEWFRAME:
        case ABORTDOC:
        case QUERYESCSUPPORT:
        case SETABORTPROC:
        case STARTDOC:
        case ENDDOC:
        case GETPHYSPAGESIZE:
        case GETPRINTINGOFFSET:
        case GETSCALINGFACTOR:
        case SETCOPYCOUNT:
        case GETTECHNOLOGY:
        case GETSETPRINTORIENT: return true;
        case PASSTHROUGH: return p->kind != PrinterKindOfDriver::Pdf;
        case DRAWPATTERNRECT:
        case EPSPRINTING:
        case kEscapeBeginPath:
        case kEscapeClipToPath:
        case kEscapeEndPath:
        case kEscapeSetPolyMode: return p->kind == PrinterKindOfDriver::Ps;
        default: return false;
    }
}

// Reads low byte first at any alignment: bytes 2C 01 give 300. Signed fields need the cast to
// int16_t that callers add.
uint16_t Get16(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

std::string Num(int v) { return std::to_string(v); }

// Red is the lowest byte of the colour, so 0x000000FF gives "1 0 0 setrgbcolor".
std::string Rgb(uint32_t c) {
    char s[48];
    std::snprintf(s, sizeof s, "%.4g %.4g %.4g setrgbcolor", (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                  ((c >> 16) & 0xFF) / 255.0);
    return s;
}

void PathSend(PrinterDev* p, const std::string& s) {
    if (p->sink != nullptr) p->sink->Raw(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// The path escapes as PostScript: begin, end with the 26-byte end-path
// information (render mode 0 none, 1 outline, 2 fill), clip to the last
// path (0 save, 1 restore, 2 clip), and the polygon mode.
int PathEscape(PrinterDev* p, int escape, int count, const uint8_t* in) {
    switch (escape) {
        case kEscapeBeginPath:
            p->inPath = true;
            // Nothing is sent yet: PrinterPathAdd appends to this text until the path ends.
            // Clearing havePoint makes the first segment write its own moveto.
            p->path = "newpath";
            p->havePoint = false;
            return 1;
        case kEscapeEndPath: {
            if (!p->inPath) return 0;
            p->inPath = false;
            // Kept after the end because a later clip escape sends the same path again.
            p->lastPath = p->path;
            // Without the full information block nothing is painted, but the path can still be
            // used for clipping.
            if (in == nullptr || count < 26) {
                PathSend(p, "newpath");
                return 1;
            }
            int render = static_cast<int16_t>(Get16(in));
            int fillMode = in[2];
            int penStyle = static_cast<int16_t>(Get16(in + 4));
            // A width of zero would ask PostScript for the thinnest line the device can draw, so
            // it is raised to one.
            int penWidth = std::max(1, static_cast<int>(static_cast<int16_t>(Get16(in + 6))));
            uint32_t penColour = Get16(in + 10) | (static_cast<uint32_t>(Get16(in + 12)) << 16);
            int brushStyle = static_cast<int16_t>(Get16(in + 14));
            uint32_t brushColour = Get16(in + 16) | (static_cast<uint32_t>(Get16(in + 18)) << 16);
            std::string s = p->path + "\n";
            std::string stroke = Rgb(penColour) + " " + Num(penWidth) + " setlinewidth stroke";
            if (render == 2) {
                // Filling uses up the current path, and the outline still needs it; gsave and
                // grestore bring back both the path and the colour.
                if (brushStyle != BS_NULL) s += "gsave " + Rgb(brushColour) + (fillMode == 2 ? " fill" : " eofill") + " grestore ";
                s += penStyle != PS_NULL ? stroke : "newpath";
            } else if (render == 1 && penStyle != PS_NULL) {
                s += stroke;
            } else {
                // Nothing was painted, so the path is cleared to keep it from joining whatever is
                // drawn next.
                s += "newpath";
            }
            PathSend(p, s);
            return 1;
        }
        case kEscapeClipToPath: {
            // Input too short for a mode means clip. The clip operators leave the current path in
            // place, hence the newpath after them; grestore in mode 1 takes back a clip made since
            // the matching gsave.
            int mode = in != nullptr && count >= 2 ? static_cast<int16_t>(Get16(in)) : 2;
            if (mode == 0) PathSend(p, "gsave");
            else if (mode == 1) PathSend(p, "grestore");
            else PathSend(p, p->lastPath + (mode == 3 ? " eoclip newpath" : " clip newpath"));
            return 1;
        }
        case kEscapeSetPolyMode: {
            // The old mode is returned in either case, so a call without input only asks for it.
            int old = p->polyMode;
            if (in != nullptr && count >= 2) p->polyMode = static_cast<int16_t>(Get16(in));
            return old;
        }
        default: return 0;
    }
}

}  // namespace

// Returns false with nothing changed when no path is open. Otherwise the shape, chosen by kind, is
// appended as text: 0 move, 1 line, 2 open polyline, 3 closed polygon, 4 rectangle. Points become
// device coordinates at once, so later mapping changes do not move them.
bool gdi::PrinterPathAdd(DC* dc, int kind, const POINT* pts, int n) {
    if (dc == nullptr || dc->printer == nullptr || !dc->printer->inPath) return false;
    PrinterDev* p = dc->printer;
    auto at = [&](POINT q) {
        POINT d = ToDevice(dc, q.x, q.y);
        return Num(d.x) + " " + Num(d.y);
    };
    auto moveIfNeeded = [&](POINT q) {
        POINT d = ToDevice(dc, q.x, q.y);
        // A moveto would start a new subpath, so it is left out when the shape begins where the
        // last one stopped; the pieces then fill and join as one outline.
        if (!p->havePoint || d.x != p->pathPoint.x || d.y != p->pathPoint.y) p->path += " " + at(q) + " moveto";
    };
    auto remember = [&](POINT q) {
        p->pathPoint = ToDevice(dc, q.x, q.y);
        p->havePoint = true;
    };
    switch (kind) {
        case 0:
            p->path += " " + at(pts[0]) + " moveto";
            remember(pts[0]);
            break;
        case 1:
            // The first line of a path starts from the DC's current position, which the path has
            // not seen yet.
            if (!p->havePoint) p->path += " " + at(dc->st.pos) + " moveto";
            p->path += " " + at(pts[0]) + " lineto";
            remember(pts[0]);
            break;
        case 2:
        case 3:
            // Too few points add nothing, but the shape still counts as taken.
            if (n < 2) return true;
            moveIfNeeded(pts[0]);
            // Only an open polyline of exactly four points becomes a curve: a start, two control
            // points and an end. Other counts are drawn as straight lines even in this mode.
            if (kind == 2 && p->polyMode == 2 && n == 4) {
                p->path += " " + at(pts[1]) + " " + at(pts[2]) + " " + at(pts[3]) + " curveto";
            } else {
                for (int i = 1; i < n; ++i) p->path += " " + at(pts[i]) + " lineto";
            }
            if (kind == 3) p->path += " closepath";
            remember(pts[n - 1]);
            break;
        case 4: {
            // Two opposite corners give all four: (10,20) and (50,80) become (10,20), (50,20),
            // (50,80), (10,80).
            POINT c[4] = {pts[0], POINT{pts[1].x, pts[0].y}, pts[1], POINT{pts[0].x, pts[1].y}};
            p->path += " " + at(c[0]) + " moveto " + at(c[1]) + " lineto " + at(c[2]) + " lineto " + at(c[3]) +
                       " lineto closepath";
            // closepath returns to the first corner, so that is where the next shape continues
            // from.
            remember(c[0]);
            break;
        }
        default: break;
    }
    return true;
}

int Escape(HDC hdc, int escape, int count, LPCSTR in, void* out) {
    PrinterDev* p = DevOf(hdc, false);
    if (p == nullptr) return 0;
    if (p->control != nullptr) {
        // A loaded driver sees every escape first, even the document ones; only kGdiControlPass
        // lets the code below answer.
        int answer = p->control(p->device.c_str(), escape, count, in, out);
        if (answer != kGdiControlPass) return answer;
    }
    DC* dc = gdi::DCOf(hdc);
    bool printing = dc->type == DCType::Printer;
    switch (escape) {
        case QUERYESCSUPPORT:
            if (in == nullptr || count < 2) return 0;
            // The escape asked about is read as a signed 16-bit number from the input, not taken
            // from the escape argument.
            return Supported(p, static_cast<int16_t>(Get16(in))) ? 1 : 0;
        case GETTECHNOLOGY: {
            if (out == nullptr) return 0;
            const char* t = p->kind == PrinterKindOfDriver::Ps ? "PostScript"
                            : p->kind == PrinterKindOfDriver::Pdf ? "PDF"
                                                                  : "Text";
            std::strcpy(static_cast<char*>(out), t);
            return 1;
        }
        case GETPHYSPAGESIZE:
            if (out == nullptr) return 0;
            *static_cast<POINT*>(out) = POINT{p->width, p->height};
            return 1;
        case GETPRINTINGOFFSET:
            if (out == nullptr) return 0;
            *static_cast<POINT*>(out) = POINT{0, 0};
            return 1;
        case GETSCALINGFACTOR:
            if (out == nullptr) return 0;
            *static_cast<POINT*>(out) = POINT{0, 0};
            return 1;
        case SETCOPYCOUNT: {
            int asked = (in != nullptr && count >= 2) ? static_cast<int16_t>(Get16(in)) : 1;
            // Copies are the program's to make: one each time.
            if (out != nullptr) *static_cast<int16_t*>(out) = 1;
            // Asking for three copies stores 1 in the output and returns 0, so the program can
            // tell that it must repeat the pages itself.
            return asked == 1 ? 1 : 0;
        }
        case GETSETPRINTORIENT: {
            int now = p->width > p->height ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
            // A DC that prints can only ask, as can a call without input; its page size stays as
            // created.
            if (in == nullptr || count < 2 || printing) return now;
            int want = static_cast<int16_t>(Get16(in));
            // Anything but landscape counts as portrait, and the sides are swapped only on a real
            // change, so repeating a request does not turn the page back. The return value is the
            // orientation before the change.
            if ((want == DMORIENT_LANDSCAPE) != (now == DMORIENT_LANDSCAPE)) std::swap(p->width, p->height);
            return now;
        }
        case SETABORTPROC:
            // Here the input pointer is the procedure's address, not data. Start leaves it alone,
            // so it can be set before the document begins.
            p->abort = reinterpret_cast<ABORTPROC>(const_cast<char*>(in));
            return 1;
        case STARTDOC:
            if (!printing) return SP_ERROR;
            return p->Start(in, nullptr);
        case NEWFRAME:
            if (!printing) return SP_ERROR;
            return p->NewFrame();
        case ENDDOC:
            if (!printing) return SP_ERROR;
            return p->End();
        case ABORTDOC:
            if (!printing) return SP_ERROR;
            return p->Abort();
        case PASSTHROUGH: {
            if (!printing || !p->inDoc || !Supported(p, escape) || in == nullptr || count < 2) return SP_ERROR;
            // The input starts with its own 16-bit length, followed by the bytes: a length of 10
            // needs a count of at least 12. The check above for two bytes keeps the subtraction
            // from going below zero.
            size_t n = Get16(in);
            if (n > static_cast<size_t>(count) - 2) return SP_ERROR;
            p->sink->Raw(reinterpret_cast<const uint8_t*>(in) + 2, n);
            return static_cast<int>(n);
        }
        case DRAWPATTERNRECT: {
            if (!printing || !p->inDoc || !Supported(p, escape) || in == nullptr) return 0;
            // A positive count must cover the whole structure; zero or less is taken as size not
            // given.
            if (count > 0 && count < static_cast<int>(sizeof(DRAWPATRECT))) return 0;
            const auto* r = reinterpret_cast<const DRAWPATRECT*>(in);
            p->sink->PatternRect(*r);
            return 1;
        }
        case EPSPRINTING:
            return Supported(p, escape) ? 1 : 0;
        case kEscapeBeginPath:
        case kEscapeClipToPath:
        case kEscapeEndPath:
        case kEscapeSetPolyMode:
            // The path escapes write straight into the document, so they need an open one as well
            // as a PostScript device.
            if (!printing || !p->inDoc || !Supported(p, escape)) return 0;
            return PathEscape(p, escape, count, reinterpret_cast<const uint8_t*>(in));
        default: return 0;
    }
}

int StartDoc(HDC hdc, const DOCINFO* info) {
    PrinterDev* p = DevOf(hdc, true);
    if (p == nullptr) return SP_ERROR;
    // An output name in the document information takes the place of the DC's port for this
    // document.
    return p->Start(info != nullptr ? info->lpszDocName : nullptr, info != nullptr ? info->lpszOutput : nullptr);
}

int EndDoc(HDC hdc) {
    PrinterDev* p = DevOf(hdc, true);
    return p != nullptr ? p->End() : SP_ERROR;
}

// There is nothing to open for a page, as pages are divided only where NewFrame ends one; this
// just tells whether a document is running.
int StartPage(HDC hdc) {
    PrinterDev* p = DevOf(hdc, true);
    return p != nullptr && p->inDoc ? 1 : SP_ERROR;
}

int EndPage(HDC hdc) {
    PrinterDev* p = DevOf(hdc, true);
    // The same step as the NEWFRAME escape, so programs of either style get the same page ends and
    // abort checks.
    return p != nullptr ? p->NewFrame() : SP_ERROR;
}

int AbortDoc(HDC hdc) {
    PrinterDev* p = DevOf(hdc, true);
    return p != nullptr ? p->Abort() : SP_ERROR;
}

int SetAbortProc(HDC hdc, ABORTPROC proc) {
    PrinterDev* p = DevOf(hdc, true);
    if (p == nullptr) return SP_ERROR;
    // A null procedure turns the questions off; CallAbort then answers from the cancelled flag
    // alone.
    p->abort = proc;
    return 1;
}

// ---------------------------------------------------------------------------
// CUPS queues in WIN.INI.

std::vector<std::pair<std::string, std::string>> GdiCupsQueues() {
    std::vector<std::pair<std::string, std::string>> r;
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests(&dests);
    for (int i = 0; i < n; ++i) {
        // An instance is a saved set of options for a queue that is also listed plainly; skipping
        // it keeps the names unique.
        if (dests[i].instance != nullptr) continue;
        std::string name = dests[i].name;
        // A [devices] key cannot hold '=' and a port ends at a comma or a space.
        if (name.empty() || name.find_first_of("=,; \t\r\n[]") != std::string::npos) continue;
        // The value is driver, then port: a queue Kontor gives "PDF,CUPS:Kontor", whose second
        // part Start recognises by its prefix.
        r.emplace_back(name, "PDF,CUPS:" + name);
    }
    // The names were copied into strings above, so the list can be released before returning.
    cupsFreeDests(n, dests);
    return r;
}

// Works in two passes: entries whose queue has gone are removed, then missing or differing ones
// are written. True means that the profile was changed.
bool GdiSyncCupsDevices() {
    auto queues = GdiCupsQueues();
    bool changed = false;
    // Keys of [devices], NUL-separated.
    std::vector<char> keys(4096);
    // A null key asks for all key names of the section. This list is a copy, so keys can be
    // deleted while it is walked.
    int len = GetProfileString("devices", nullptr, "", keys.data(), static_cast<int>(keys.size()));
    for (int i = 0; i < len;) {
        std::string key = keys.data() + i;
        // Steps over the name and its NUL to the next one.
        i += static_cast<int>(key.size()) + 1;
        if (key.empty()) break;
        char value[128] = {};
        GetProfileString("devices", key.c_str(), "", value, sizeof value);
        // The port in the value marks an entry as one of these; other devices are not touched.
        if (std::strstr(value, ",CUPS:") == nullptr) continue;
        // Case is ignored, as it is for profile keys, so an entry written in other letters is not
        // taken for a vanished queue.
        bool still = std::any_of(queues.begin(), queues.end(), [&](const auto& q) { return strcasecmp(q.first.c_str(), key.c_str()) == 0; });
        if (!still) {
            // A null value deletes the key itself.
            WriteProfileString("devices", key.c_str(), nullptr);
            changed = true;
        }
    }
    for (const auto& q : queues) {
        char value[128] = {};
        GetProfileString("devices", q.first.c_str(), "", value, sizeof value);
        // A device of the user's own under the same name stays as it is.
        if (value[0] != '\0' && std::strstr(value, ",CUPS:") == nullptr) continue;
        // Comparing first means that a second run with the same queues writes nothing and returns
        // false.
        if (q.second != value) {
            WriteProfileString("devices", q.first.c_str(), q.second.c_str());
            changed = true;
        }
    }
    return changed;
}
