/*
 * Draws on a printer DC in two ways: gradients as PostScript text through PASSTHROUGH, and paths
 * as GDI calls bracketed by driver escapes. Both take the DC, the colours and the clip rectangle
 * from the shared context that PsCurrent hands out, so the caller fills it in first. A gradient is
 * one self-contained call that sets the polygon as clip and paints 256 strips over its bounds. A
 * path runs from PathBegin through PathMoveTo and the line and curve calls to PathFinish, while a
 * shared record tracks position, bounds and progress.
 */
#include "print/gradient.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/win.h"

namespace {

PsContext g_ps;

struct PathData {
    // 0 when no path is under way, 3 from PathBegin, 2 after PathClipToPaintRect. Drawing sets bit
    // 1, so 0 becomes 1 and 2 becomes 3.
    uint8_t state = 0;
    POINT current{};
    POINT start{};
    // The inverted extremes mean no points yet; the first point added replaces all four.
    int minX = 32767, minY = 32767, maxX = -32768, maxY = -32768;
    bool bezier = false;
    // Holds a mode to put back only while bezier is true.
    int16_t oldPolyMode = 0;
};
PathData g_path;

void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }

}  // namespace

PsContext& PsCurrent() { return g_ps; }

// Fields are written at fixed offsets, low byte first, because the 32-bit colours at 10 and 22 are
// not on four-byte boundaries and a padded struct would not match. The last one ends at byte 26.
// PathInfoUnpack must keep the same offsets.
void PathInfoPack(const PathInfo& in, uint8_t out[kPathInfoBytes]) {
    Put16(out, static_cast<uint16_t>(in.renderMode));
    out[2] = in.fillMode;
    out[3] = in.bkMode;
    Put16(out + 4, static_cast<uint16_t>(in.penStyle));
    Put16(out + 6, static_cast<uint16_t>(in.penWidthX));
    Put16(out + 8, static_cast<uint16_t>(in.penWidthY));
    Put32(out + 10, in.penColour);
    Put16(out + 14, static_cast<uint16_t>(in.brushStyle));
    Put32(out + 16, in.brushColour);
    Put16(out + 20, static_cast<uint16_t>(in.brushHatch));
    Put32(out + 22, in.bkColour);
}

// A short or null block is refused before info is touched. The casts bring back the sign: bytes FF
// FF read as -1.
bool PathInfoUnpack(const uint8_t* b, int count, PathInfo* info) {
    if (b == nullptr || info == nullptr || count < kPathInfoBytes) return false;
    info->renderMode = static_cast<int16_t>(Get16(b));
    info->fillMode = b[2];
    info->bkMode = b[3];
    info->penStyle = static_cast<int16_t>(Get16(b + 4));
    info->penWidthX = static_cast<int16_t>(Get16(b + 6));
    info->penWidthY = static_cast<int16_t>(Get16(b + 8));
    info->penColour = Get32(b + 10);
    info->brushStyle = static_cast<int16_t>(Get16(b + 14));
    info->brushColour = Get32(b + 16);
    info->brushHatch = static_cast<int16_t>(Get16(b + 20));
    info->bkColour = Get32(b + 22);
    return true;
}

// The block is a two-byte count, the text, then CR LF; the count covers the line end but not
// itself. "end" gives a count of 5 and 7 bytes in all. Text beyond 1000 characters is cut, which
// keeps the block within its 1008 bytes.
void PsSend(const char* text) {
    if (text == nullptr || g_ps.dc == 0) return;
    size_t n = std::strlen(text);
    if (n > 1000) n = 1000;
    char block[1008];
    block[0] = static_cast<char>((n + 2) & 0xFF);
    block[1] = static_cast<char>((n + 2) >> 8);
    std::memcpy(block + 2, text, n);
    block[2 + n] = '\r';
    block[3 + n] = '\n';
    Escape(g_ps.dc, PASSTHROUGH, static_cast<int>(n + 4), block, nullptr);
}

namespace {

void SendF(const char* format, int a, int b) {
    char line[96];
    std::snprintf(line, sizeof line, format, a, b);
    PsSend(line);
}

// Red is in the low byte: 0x00FF8000 prints 0, 128, 255. The format needs exactly three %i.
void SendRgb(const char* format, uint32_t colour) {
    char line[128];
    std::snprintf(line, sizeof line, format, static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
    PsSend(line);
}

// Needs at least one point. The clip intersects the one already in force, and the last newpath is
// needed because PostScript's clip leaves the path current.
void ClipPathOf(const POINT* pts, int n) {
    PsSend("newpath");
    SendF("%i %i Lm", pts[0].x, pts[0].y);
    for (int i = 1; i < n; ++i) SendF("%i %i Ll", pts[i].x, pts[i].y);
    PsSend("closepath clip newpath");
}

int Escape16(int escape, int value) {
    uint8_t in[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return Escape(g_ps.dc, escape, 2, reinterpret_cast<LPCSTR>(in), nullptr);
}

PathInfo g_lastEnd;

// The copy kept here is what PathLastEnd answers.
void SendEnd(const PathInfo& info) {
    uint8_t bytes[kPathInfoBytes];
    PathInfoPack(info, bytes);
    g_lastEnd = info;
    Escape(g_ps.dc, kEscEndPath, kPathInfoBytes, reinterpret_cast<LPCSTR>(bytes), nullptr);
}

void BoundsReset() {
    g_path.minX = g_path.minY = 32767;
    g_path.maxX = g_path.maxY = -32768;
}

}  // namespace

const PathInfo& PathLastEnd() { return g_lastEnd; }

// The procedures take width, height, left and top from the stack: translate uses the last two,
// scale the first two, so the strips fill a unit square. Colours and steps are looked up when a
// procedure runs, so they may be defined after it. The dictionary opened here stays open until the
// caller sends "end".
void PsGradientProcs() {
    static const char* const kLines[] = {
        "/TQZR 30 dict def TQZR begin",
        "/Lm/moveto load def/Ll/lineto load def",
        "/L_FV",
        "{translate scale L_dx setlinewidth 256 { L_r L_g L_b setrgbcolor",
        "0 0 Lm 0 1 Ll stroke L_dx 0 translate",
        "/L_r L_r L_dr add def /L_g L_g L_dg add def /L_b L_b L_db add def",
        "} repeat } def",
        "/L_FH",
        "{translate scale L_dx setlinewidth 256 { L_r L_g L_b setrgbcolor",
        "0 0 Lm 1 0 Ll stroke 0 L_dx translate",
        "/L_r L_r L_dr add def /L_g L_g L_dg add def /L_b L_b L_db add def",
        "} repeat } def",
    };
    for (const char* line : kLines) PsSend(line);
}

void PsClipToPaintRect() {
    const RECT& c = g_ps.clip;
    PsSend("newpath");
    SendF("%i %i Lm", c.left, c.top);
    SendF("%i %i Ll", c.right, c.top);
    SendF("%i %i Ll", c.right, c.bottom);
    SendF("%i %i Ll", c.left, c.bottom);
    PsSend("closepath clip newpath");
}

// Judges by the bounding box alone: 0 outside or no points, 1 partly inside, 2 wholly inside. With
// a clip from 0 to 100 across, a box from 90 to 110 gives 1, and so does one starting at 100,
// since touching edges count.
int PolygonClipClass(const POINT* pts, int n) {
    if (pts == nullptr || n <= 0) return 0;
    int minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (int i = 1; i < n; ++i) {
        minX = std::min<int>(minX, pts[i].x), maxX = std::max<int>(maxX, pts[i].x);
        minY = std::min<int>(minY, pts[i].y), maxY = std::max<int>(maxY, pts[i].y);
    }
    const RECT& c = g_ps.clip;
    if (maxX < c.left || minX > c.right || maxY < c.top || minY > c.bottom) return 0;
    if (minX >= c.left && maxX <= c.right && minY >= c.top && maxY <= c.bottom) return 2;
    return 1;
}

int PsGradientFill(const POINT* pts, int n, const RECT& bounds) {
    if (n < 3 || !GradientPattern(g_ps.fillPattern)) return 0;
    const int place = PolygonClipClass(pts, n);
    if (place == 0) return 0;
    // The save object is defined before the dictionary opens, so its name is still found after
    // "end". The restore then drops the dictionary and both clips.
    PsSend("/L_saveobj save def");
    PsGradientProcs();
    if (place == 1) PsClipToPaintRect();
    ClipPathOf(pts, n);
    const bool reversed = g_ps.fillPattern == kGradientVerticalReversed || g_ps.fillPattern == kGradientHorizontalReversed;
    const uint32_t first = reversed ? g_ps.fillBackground : g_ps.fillColour;
    const uint32_t second = reversed ? g_ps.fillColour : g_ps.fillBackground;
    SendRgb("/L_r %i 255 div def /L_g %i 255 div def /L_b %i 255 div def", first);
    SendRgb("/L_r2 %i 255 div def /L_g2 %i 255 div def /L_b2 %i 255 div def", second);
    // 255 steps separate 256 strips, so the first strip has exactly the first colour and the last
    // the second. Red from 0 to 255 rises by 1/255 a strip.
    PsSend("/L_dr L_r2 L_r sub 255 div def");
    PsSend("/L_dg L_g2 L_g sub 255 div def");
    PsSend("/L_db L_b2 L_b sub 255 div def");
    PsSend("/L_dx 1 256 div def");
    char line[96];
    // Vertical refers to the strips: they stand upright and the colour changes from left to right.
    const bool vertical = g_ps.fillPattern == kGradientVertical || g_ps.fillPattern == kGradientVerticalReversed;
    std::snprintf(line, sizeof line, vertical ? "%i %i %i %i L_FV" : "%i %i %i %i L_FH",
                  static_cast<int>(bounds.right - bounds.left), static_cast<int>(bounds.bottom - bounds.top),
                  static_cast<int>(bounds.left), static_cast<int>(bounds.top));
    PsSend(line);
    PsSend("end");
    PsSend("L_saveobj restore");
    return 1;
}

int PsGradientRect(POINT corner, SIZE size) {
    const POINT pts[5] = {corner, POINT{corner.x + size.cx, corner.y}, POINT{corner.x + size.cx, corner.y + size.cy},
                          POINT{corner.x, corner.y + size.cy}, corner};
    return PsGradientFill(pts, 5, RECT{corner.x, corner.y, corner.x + size.cx, corner.y + size.cy});
}

// ---- paths -----------------------------------------------------------------------

void PathBoundsAdd(POINT p) {
    g_path.minX = std::min<int>(g_path.minX, p.x), g_path.maxX = std::max<int>(g_path.maxX, p.x);
    g_path.minY = std::min<int>(g_path.minY, p.y), g_path.maxY = std::max<int>(g_path.maxY, p.y);
}

// An empty path is not visible; one that only touches the clip rectangle is.
bool PathBoundsVisible() {
    const RECT& c = g_ps.clip;
    if (g_path.minX > g_path.maxX) return false;
    return !(g_path.maxX < c.left || g_path.minX > c.right || g_path.maxY < c.top || g_path.minY > c.bottom);
}

// Clearing the flag makes a second call harmless, so each path function can call this freely.
void PathPolyModeRestore() {
    if (!g_path.bezier) return;
    Escape16(kEscSetPolyMode, g_path.oldPolyMode);
    g_path.bezier = false;
}

// The rectangle's path has to be ended before the escape with 2 can clip to it. PathClipRestore is
// the counterpart.
void PathClipToPaintRect() {
    Escape16(kEscClipToPath, 0);
    Escape(g_ps.dc, kEscBeginPath, 0, nullptr, nullptr);
    Rectangle(g_ps.dc, g_ps.clip.left, g_ps.clip.top, g_ps.clip.right, g_ps.clip.bottom);
    PathInfo info;
    info.renderMode = 0;
    info.fillMode = 1;
    info.bkMode = 1;
    info.penStyle = 5;
    info.brushStyle = 1;
    SendEnd(info);
    Escape16(kEscClipToPath, 2);
    g_path.state = 2;
}

void PathClipRestore() {
    Escape16(kEscClipToPath, 1);
    if (g_path.state == 2) g_path.state = 0;
}

void PathEnd(bool outline, bool fill, bool closed) {
    PathInfo info;
    if (!PathBoundsVisible()) info.renderMode = 0;
    else info.renderMode = (outline || fill) && (fill || closed) ? 2 : 1;
    info.fillMode = 1;
    info.bkMode = fill ? 2 : 1;
    info.penStyle = outline ? 0 : 5;
    info.penWidthX = info.penWidthY = 1;
    info.penColour = g_ps.lineColour;
    info.brushStyle = static_cast<int16_t>(fill ? g_ps.brushStyle : 1);
    info.brushColour = g_ps.fillColour;
    info.bkColour = g_ps.fillColour;
    SendEnd(info);
}

// The current and start points keep their old values, so PathMoveTo comes next.
void PathBegin() {
    PathPolyModeRestore();
    Escape(g_ps.dc, kEscBeginPath, 0, nullptr, nullptr);
    g_path.state = 3;
    BoundsReset();
}

void PathMoveTo(POINT p) {
    MoveTo(g_ps.dc, p.x, p.y);
    PathBoundsAdd(p);
    g_path.current = p;
    g_path.start = p;
}

void PathLineTo(POINT p) {
    // Polyline does not move the DC's position, so after a curve LineTo would start from a stale
    // point. The tracked point is used instead.
    if (g_path.bezier) {
        const POINT two[2] = {g_path.current, p};
        Polyline(g_ps.dc, two, 2);
    } else {
        LineTo(g_ps.dc, p.x, p.y);
    }
    PathBoundsAdd(p);
    g_path.current = p;
    g_path.state = static_cast<uint8_t>(g_path.state | 1);
}

// Flag 1 continues from the current point: three points give three lines, without it a move and
// two lines.
void PathPolyline(const POINT* pts, int n, int flags) {
    if (pts == nullptr || n <= 0) return;
    if ((flags & 1) == 0) PathMoveTo(pts[0]);
    for (int i = (flags & 1) == 0 ? 1 : 0; i < n; ++i) PathLineTo(pts[i]);
}

void PathBezier(const POINT pts[3]) {
    if (pts == nullptr) return;
    // Only the first curve saves the mode; a second one would save the curve mode itself.
    if (!g_path.bezier) {
        g_path.oldPolyMode = static_cast<int16_t>(Escape16(kEscSetPolyMode, 2));
        g_path.bezier = true;
    }
    const POINT four[4] = {g_path.current, pts[0], pts[1], pts[2]};
    Polyline(g_ps.dc, four, 4);
    // A curve stays within the hull of its control points, so adding them covers it.
    for (int i = 0; i < 3; ++i) PathBoundsAdd(pts[i]);
    g_path.current = pts[2];
    g_path.state = static_cast<uint8_t>(g_path.state | 1);
}

void PathClose() {
    // Goes before the mode is restored, as PathLineTo still has to see the curve flag.
    PathLineTo(g_path.start);
    if (g_path.state == 2) {
        Escape16(kEscClipToPath, 0);
        PathEnd(true, false, true);
    }
    PathPolyModeRestore();
}

void PathRectangle(int flags, int left, int top, int right, int bottom) {
    MoveTo(g_ps.dc, left, top);
    BoundsReset();
    const POINT pts[5] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
    Polygon(g_ps.dc, pts, 5);
    for (const POINT& p : pts) PathBoundsAdd(p);
    g_path.state = static_cast<uint8_t>(g_path.state | 1);
    // Flag 2 without 4 means neither fill nor outline, and leaves the path open for the caller to
    // finish.
    if ((flags & 4) != 0 || (flags & 2) == 0) PathFinish(flags);
}

// Flag 4 asks for an outline and flag 2 suppresses the fill, which also needs a nonzero fill
// pattern. So 4 gives both, 6 the outline alone and 0 the fill alone.
void PathFinish(int flags) {
    if ((g_path.state & 1) == 0 && g_path.state != 3) PathLineTo(g_path.start);
    if (g_path.state != 0) {
        PathEnd((flags & 4) != 0, g_ps.fillPattern != 0 && (flags & 2) == 0, true);
        PathPolyModeRestore();
    }
    g_path.state = 0;
}

uint8_t PathState() { return g_path.state; }

// Asks the DC passed in, so it works before the shared context is set.
bool PathEscapesSupported(HDC dc) {
    uint8_t in[2] = {static_cast<uint8_t>(kEscBeginPath & 0xFF), static_cast<uint8_t>(kEscBeginPath >> 8)};
    return dc != 0 && Escape(dc, QUERYESCSUPPORT, 2, reinterpret_cast<LPCSTR>(in), nullptr) != 0;
}
