// Internals of the printer devices: the device behind a printer DC and the
// vector sinks that turn its drawing into PDF, PostScript or text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/printer.h"

struct _cairo_scaled_font;

namespace gdi {

enum class PrinterKindOfDriver : uint8_t { Pdf, Ps, Text };

// A run of text as the drawing code placed it (surface coordinates).
struct VectorText {
    const LOGFONT* lf = nullptr;
    int em = 0;  // pixels per em
    const uint8_t* chars = nullptr;
    const int* xs = nullptr;  // left edge of each glyph
    const unsigned long* glyphs = nullptr;  // glyph index of each byte value
    _cairo_scaled_font* font = nullptr;
    size_t count = 0;
    int baseline = 0;
    double radians = 0;  // counter-clockwise about pivot
    POINT pivot{};
    uint32_t rgb = 0;
    std::vector<RECT> lines;  // underlines and strike-outs, unturned
};

// Where a printer page's drawing goes. Colours are 0x00RRGGBB; the clip is
// in surface (device) coordinates.
struct VectorSink {
    virtual ~VectorSink() = default;
    virtual bool Begin() = 0;
    virtual void EndPage() = 0;
    virtual bool Finish() = 0;
    virtual void Fill(const Region& clip, const RECT& r, uint32_t rgb) = 0;
    // Pixels of an 8-bit mask from 128 up, in one colour.
    virtual void MaskFill(const Region& clip, const Mask& m, uint32_t rgb) = 0;
    // ARGB pixels (alpha 0 or 255), w by h, at (x, y).
    virtual void Image(const Region& clip, int x, int y, int w, int h, const uint32_t* argb) = 0;
    virtual void Text(const Region& clip, const VectorText& t) = 0;
    virtual void Raw(const uint8_t*, size_t) {}
    virtual void PatternRect(const DRAWPATRECT&) {}
};

struct PrinterDev {
    ~PrinterDev();
    PrinterKindOfDriver kind = PrinterKindOfDriver::Pdf;
    std::string device;
    std::string port;
    DEVMODE mode;
    int width = 0;   // device units, as the page is turned
    int height = 0;
    int copies = 1;
    HDC self = 0;
    ABORTPROC abort = nullptr;
    GdiDriverControlFn control = nullptr;  // the escapes of a driver module of its own
    bool inDoc = false;
    bool cancelled = false;
    int pages = 0;
    unsigned calls = 0;
    std::string docName;
    std::string queue;      // CUPS queue of the job, or empty
    std::string workPath;   // the file being written
    std::string finalPath;  // where it ends up (same as workPath for spool files)
    FILE* out = nullptr;
    VectorSink* sink = nullptr;
    GdiSurface page;
    // The path escapes of the PostScript printer: the path being built
    // (PostScript in device units), the last one ended (for a clip to it),
    // the polygon mode (2: four-point polylines are Bézier curves).
    bool inPath = false;
    std::string path;
    std::string lastPath;
    bool havePoint = false;
    POINT pathPoint{};
    int polyMode = 1;

    int Start(const char* document, const char* portOverride);
    int NewFrame();
    int End();
    int Abort();
    void Discard();
    bool CallAbort();
    void CountCall();
};

VectorSink* MakeSink(PrinterKindOfDriver kind, PrinterDev* dev);

// While the printer builds a path, lines and shapes of the DC go into the
// path instead of onto the page: true when the call was taken. kind 0 a
// move, 1 a line from the current position, 2 a polyline, 3 a polygon,
// 4 a rectangle (two corners); points in logical units.
bool PrinterPathAdd(DC* dc, int kind, const POINT* points, int count);

// Drawing on a vector target (raster.cpp and font.cpp call these when
// Target::vector is set). Colours of the raster operations are what they
// give on white paper.
void VectorRect(const Target& t, const RECT& r, const Paint& p, int rop2);
void VectorMask(const Target& t, const Mask& m, const Paint& p, int rop2);

}  // namespace gdi
