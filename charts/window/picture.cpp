/*
 * Plays a chart's display list through a device whose drawing slots collect primitives instead of
 * painting, then writes what was collected as a PIC byte stream or, through cairo, as PNG or SVG.
 * The save entry resolves the file name and picture size, records, and writes in the format the
 * resolved extension names. While the list plays, the slot routines reach the recording through
 * file-level globals, so one recording can run at a time. Colours stay palette indices until they
 * are written, so the palette in force at writing decides the result.
 */
#include "charts/window/picture.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/muldiv.h"
#include "charts/builder/builder.h"
#include "charts/builder/view.h"
#include "charts/render/play.h"
#include "charts/window/menusvc.h"
#include "charts/window/window.h"
#include "core/app/config.h"
#include "core/files/access.h"
#include "core/files/filename.h"
#include "display/device/device.h"
#include "display/device/screen.h"
#include "display/paint/paintctx.h"
#include "model/attrs/fonttable.h"
#include "platform/gdi/gdi.h"

namespace {

constexpr ErrCode kErrNoPicture = 9334;
// The figure count is stored less one in a nibble, so 16 is the most it can hold; a figure's
// further points are counted in a byte, hence 255.
constexpr int kPicFigureMax = 16;     // figures in one fill command
constexpr int kPicFigurePoints = 255; // further points of one figure

// Set only while ChartPictureRecord plays the list; at other times Push drops what it is given.
ChartPictureRecording* g_rec = nullptr;
// A slot routine notes a failed path here, because ChartPictureRecord decides its result from this
// flag and not from what the player returns.
bool g_failed = false;

void Push(ChartPicturePrim&& p) {
    if (g_rec == nullptr) return;
    g_rec->prims.push_back(std::move(p));
}

// The fill the current attributes give, as a palette index; -1 for none.
int FillIndex() {
    const DrawAttrs& a = PaintAttrs();
    if (a.pattern == kPatternHollow) return -1;
    // Patterns are reduced to one solid colour. If the chosen colour is none, the other of the
    // pair stands in, so -1 comes back only for a hollow pattern or when both are none.
    ColorWord c = a.pattern == kPatternBackground ? a.fillBackground : a.fillColour;
    if (c == kColorNone) c = a.fillColour != kColorNone ? a.fillColour : a.fillBackground;
    return c == kColorNone ? -1 : c;
}
int LineIndex() {
    const DrawAttrs& a = PaintAttrs();
    return a.lineColour == kColorNone ? -1 : a.lineColour;
}

// Flag 2 suppresses the fill and flag 4 asks for the outline: 0 fills, 4 fills and outlines, 6
// outlines only, 2 records nothing. A shape with a fill becomes a polygon that also carries its
// line colour; one with only a line becomes a polyline.
int RecPathEnd(int, int flags) {
    const int n = DevPathCount();
    const POINT* p = DevPathPoints();
    if (DevPathFailed()) {
        g_failed = true;
        return kErrMemFull;
    }
    if (n <= 0 || p == nullptr) return 0;
    ChartPicturePrim prim;
    prim.points.assign(p, p + n);
    prim.fillColour = (flags & 2) == 0 ? FillIndex() : -1;
    prim.lineColour = (flags & 4) != 0 ? LineIndex() : -1;
    if (prim.fillColour < 0 && prim.lineColour < 0) return 0;
    prim.kind = prim.fillColour >= 0 ? ChartPicturePrim::kPolygon : ChartPicturePrim::kPolyline;
    Push(std::move(prim));
    return 0;
}

// Only two opposite corners go through the point map and the other two are built from them, so the
// sides stay parallel to the axes. The first corner is repeated at the end so that a polyline gets
// its fourth side.
int RecRectangle(uint32_t c1, uint32_t c2, int flags) {
    int x1 = DevPtX(c1), y1 = DevPtY(c1), x2 = DevPtX(c2), y2 = DevPtY(c2);
    DevPointMap(&x1, &y1);
    DevPointMap(&x2, &y2);
    ChartPicturePrim prim;
    prim.points = {POINT{x1, y1}, POINT{x2, y1}, POINT{x2, y2}, POINT{x1, y2}, POINT{x1, y1}};
    prim.fillColour = (flags & 2) == 0 ? FillIndex() : -1;
    prim.lineColour = (flags & 4) != 0 ? LineIndex() : -1;
    if (prim.fillColour < 0 && prim.lineColour < 0) return 0;
    prim.kind = prim.fillColour >= 0 ? ChartPicturePrim::kPolygon : ChartPicturePrim::kPolyline;
    Push(std::move(prim));
    return 0;
}

// A text's size in pixels: its font's points at the device's text scale,
// as the screen's text routine realises the font.
int TextPixels(int font) {
    const int per100Points = DevTextPixelsPer100Points();
    // Built-in font numbers are reduced to their low three bits before the lookup. A font without
    // an entry counts as 12 points.
    const FmtFontDesc* f = font >= 0 ? FmtFontEntry(font < kFontBuiltinCount ? (font & 7) : font) : nullptr;
    if (f == nullptr) return std::max(1, MulDivRound(12, per100Points, 100));
    // Adding 50 rounds to the nearest pixel: size 10 at 133 pixels per 100 points gives 1380 / 100
    // = 13. The result is never below 1.
    return std::max(1, (f->size * per100Points + 50) / 100);
}

int RecText(uint32_t position, const DevTextAttrs* attrs, const char* text) {
    if (text == nullptr || *text == 0) return 0;
    int x = DevPtX(position), y = DevPtY(position);
    DevPointMap(&x, &y);
    const DevState& d = Dev();
    const int16_t* m = d.g.textDir;
    // The angle is in tenths of a degree, taken from two terms of the text direction matrix: m[0]
    // = 0 with m[2] negative gives 900. The result lies within -1800 to 1800, and the later + 3600
    // and remainder bring it to 0-3599, so -900 becomes 2700.
    int angle = static_cast<int>(std::lround(std::atan2(-static_cast<double>(m[2]), m[0]) * 1800.0 / M_PI));
    ChartPicturePrim prim;
    prim.kind = ChartPicturePrim::kText;
    prim.points = {POINT{x, y}};
    prim.text.assign(text, strnlen(text, 240));
    prim.fillColour = attrs != nullptr ? (attrs->colour & 0xFF) : 255;
    prim.height = TextPixels(attrs != nullptr ? attrs->font : 0);
    prim.angle = (angle + 3600) % 3600;
    prim.align = attrs != nullptr ? attrs->align : 0;
    Push(std::move(prim));
    return 0;
}

// Reports success and records nothing, so whatever is drawn through this slot does not appear in
// the picture.
int RecNoDraw(uint32_t, int, int) { return 0; }

// A line drawn outside a path (the device's line routine).
void RecLine(int x1, int y1, int x2, int y2) {
    const int colour = LineIndex();
    if (colour < 0) return;
    ChartPicturePrim prim;
    prim.kind = ChartPicturePrim::kPolyline;
    prim.points = {POINT{x1, y1}, POINT{x2, y2}};
    prim.lineColour = colour;
    Push(std::move(prim));
}

// The device the recording is made with: the screen's geometry and
// attribute routines over a scratch DC, with the drawing slots recording.
struct RecordingDevice {
    // Begin must run on every object made: the destructor writes back the saved vectors, and only
    // Begin fills them. The device state is captured earlier, at construction.
    HDC dc = 0;
    HBITMAP bitmap = 0;
    HGDIOBJ old = 0;
    GfxDeviceVector saved;
    GfxDeviceAuxRoutines savedAux;
    DevState savedState = Dev();
    bool bound = false;
    bool Begin(int width, int height) {
        // Saved before any step that can fail, so the destructor restores the right vectors even
        // when Begin returns false.
        saved = GfxDevice();
        savedAux = GfxAux();
        dc = CreateCompatibleDC(0);
        if (dc == 0) return false;
        // One pixel is enough, since the recording slots collect coordinates and leave the bitmap
        // alone.
        bitmap = CreateCompatibleBitmap(dc, 1, 1);
        old = SelectObject(dc, bitmap);
        if (PaintContextBind(dc, 0) != kErrOk) return false;
        bound = true;
        Paint().pageWidth = static_cast<int16_t>(width);
        Paint().pageHeight = static_cast<int16_t>(height);
        GfxDeviceScreen();
        GfxDeviceVector& v = GfxDevice();
        v.reset();
        PaintAttrs() = DrawAttrs{};
        // The recording slots go in after the screen device is set up; in the other order the
        // screen's own drawing routines would replace them.
        v.pathEnd = RecPathEnd;
        v.rectangle = RecRectangle;
        v.text = RecText;
        v.cursorOrBitmap = RecNoDraw;
        v.scale(DevPt(width, height), 4096, 4096);
        // Texts at the screen's font scale, as the build measured them.
        v.fontSelect(ChartViewScreenScaleH(), ChartViewScreenScaleV());
        GfxAux().line = RecLine;
        return true;
    }
    ~RecordingDevice() {
        if (bound) PaintContextRelease();
        GfxDevice() = saved;
        GfxAux() = savedAux;
        Dev() = savedState;
        if (dc != 0) {
            // The old bitmap is selected back first, because GDI does not delete a bitmap that is
            // still selected into a DC.
            SelectObject(dc, old);
            DeleteObject(bitmap);
            DeleteDC(dc);
        }
    }
};

// ---- PIC ----

class NibbleWriter {
public:
    // Packs the high half first: 3 then 2 gives 0x32. half_ is true while the last byte still has
    // its low half free; that half is already zero.
    void Nibble(int v) {
        if (half_) {
            bytes_.back() = static_cast<uint8_t>(bytes_.back() | (v & 0x0F));
        } else {
            bytes_.push_back(static_cast<uint8_t>((v & 0x0F) << 4));
        }
        half_ = !half_;
    }
    void Byte(int v) {
        Nibble(v >> 4);
        Nibble(v);
    }
    // High byte first; bits above the low 16 are lost, so callers clamp before they write.
    void Word(int v) {
        Byte(v >> 8);
        Byte(v);
    }
    void Align() {
        if (half_) Nibble(0);
    }
    // Appends without looking at half_, so it may be used only on a byte boundary; otherwise the
    // next nibble would land in the raw byte's low half.
    void Raw(uint8_t b) { bytes_.push_back(b); }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    bool half_ = false;
};

// Points left of or below the picture are pulled to 0, and the sign bit of a written word stays
// clear.
int Clamp16(long v) { return static_cast<int>(std::clamp<long>(v, 0, 32767)); }

// A palette colour as the nearest of the picture's 16 (palette 0-15).
int PicColour(int index) {
    const COLORREF want = PaintColorRgb(index);
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        const COLORREF c = PaintColorRgb(i);
        const long dr = GetRValue(c) - GetRValue(want), dg = GetGValue(c) - GetGValue(want),
                   db = GetBValue(c) - GetBValue(want);
        const long d = dr * dr + dg * dg + db * db;
        // The comparison is strict, so of equally near entries the lowest index wins.
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// PIC coordinates count upwards from the bottom, so y is turned over: at height 768, y 0 is
// written as 767 and y 767 as 0. A point command takes nine nibbles, so the commands after it may
// start in mid-byte.
void PicPoint(NibbleWriter& w, int op, const POINT& p, int height) {
    w.Nibble(op);
    w.Word(Clamp16(p.x));
    w.Word(Clamp16(height - 1 - p.y));
}

// A polygon as one fill command: its outline cut into chains of figures,
// each beginning where the one before ended and the last ending at the
// first point. The player fills all the figures of a command as one path,
// where the closing edges of the chains run twice in opposite directions
// and cancel, so the filled shape is the polygon's. A polygon of more
// points than one command holds keeps an even selection of them.
void PicFigures(NibbleWriter& w, const std::vector<POINT>& pts, int height) {
    if (pts.empty()) return;
    constexpr size_t kMaxPoints = static_cast<size_t>(kPicFigureMax) * kPicFigurePoints;
    std::vector<POINT> ring;
    if (pts.size() > kMaxPoints) {
        // Takes 4079 points, leaving room for the closing one. Of 10001 points it keeps 0, 2, 4, 7
        // and so on; the last point is not picked, and the closing step below returns to the
        // first.
        for (size_t i = 0; i < kMaxPoints - 1; ++i) ring.push_back(pts[i * (pts.size() - 1) / (kMaxPoints - 1)]);
    } else {
        ring = pts;
    }
    if (ring.front().x != ring.back().x || ring.front().y != ring.back().y) ring.push_back(ring.front());
    std::vector<std::pair<size_t, size_t>> chains;   // first and last index
    // Neighbouring chains share a point: a closed ring of 601 points gives 0-255, 255-510 and
    // 510-600, written with the counts 255, 255 and 90. The longest ring has 4080 edges, which is
    // exactly 16 chains.
    for (size_t at = 0; at + 1 < ring.size(); at += kPicFigurePoints) {
        chains.emplace_back(at, std::min(ring.size() - 1, at + kPicFigurePoints));
    }
    // A single point has no edge and so makes no chain; without this entry the count less one
    // below would be negative.
    if (chains.empty()) chains.emplace_back(0, 0);
    w.Nibble(3);
    w.Nibble(static_cast<int>(chains.size() - 1));
    for (const auto& [first, last] : chains) {
        w.Byte(static_cast<int>(last - first));
        for (size_t i = first; i <= last; ++i) {
            w.Word(Clamp16(ring[i].x));
            w.Word(Clamp16(height - 1 - ring[i].y));
        }
    }
}

// The text kind of an alignment: left, centred or right on the baseline.
int PicTextKind(int align) {
    // TA_CENTER contains the TA_RIGHT bit, so it must be tested first and with its full mask.
    if ((align & TA_CENTER) == TA_CENTER) return 0;
    if (align & TA_RIGHT) return 4;
    return 2;
}

std::vector<uint8_t> PicBytes(const ChartPictureRecording& rec) {
    NibbleWriter w;
    for (uint8_t b : {0x01, 0x02, 0x01, 0x00, 0x01, 0x00, 0x08, 0x00}) w.Raw(b);
    for (uint8_t b : {0x44, 0x00, 0x00, 0x00, 0x00}) w.Raw(b);
    w.Word(Clamp16(rec.width));
    w.Word(Clamp16(rec.height));
    const int h = rec.height;
    int colour = -1;
    auto setColour = [&](int c) {
        // Compared after reduction to the 16 colours, so palette entries that share a nearest
        // colour cause no repeated colour command.
        if (PicColour(c) == colour) return;
        colour = PicColour(c);
        w.Nibble(11);
        w.Byte(colour);
    };
    for (const ChartPicturePrim& p : rec.prims) {
        if (p.points.empty()) continue;
        switch (p.kind) {
        case ChartPicturePrim::kPolygon:
            setColour(p.fillColour);
            PicFigures(w, p.points, h);
            // An outline in the fill's own palette index is left out; a different one is drawn
            // after the fill so that it lies on top.
            if (p.lineColour >= 0 && p.lineColour != p.fillColour) {
                setColour(p.lineColour);
                PicPoint(w, 0, p.points[0], h);
                for (size_t i = 1; i < p.points.size(); ++i) PicPoint(w, 2, p.points[i], h);
            }
            break;
        case ChartPicturePrim::kPolyline:
            setColour(p.lineColour);
            PicPoint(w, 0, p.points[0], h);
            for (size_t i = 1; i < p.points.size(); ++i) PicPoint(w, 2, p.points[i], h);
            break;
        case ChartPicturePrim::kText: {
            setColour(p.fillColour);
            w.Nibble(12);
            w.Word(0);
            w.Byte(std::min(p.height, 255));
            w.Byte(0);
            PicPoint(w, 0, p.points[0], h);
            w.Nibble(8);
            // The text's kind byte and characters start on a byte boundary, so a half-used byte is
            // filled up first.
            w.Align();
            // Rounds to the nearest quarter turn: 440 gives 0, 450 gives 1, and 3200 gives 4,
            // which the mask brings back to 0.
            const int quarter = ((p.angle + 450) / 900) & 3;
            w.Byte((quarter << 4) | PicTextKind(p.align));
            for (size_t i = 0; i < p.text.size() && i < 509; ++i) w.Byte(static_cast<uint8_t>(p.text[i]));
            w.Byte(0);
            break;
        }
        }
    }
    // The end command may leave half a byte; its low half is already zero, so no alignment is
    // needed.
    w.Nibble(6);
    return w.Bytes();
}

// ---- cairo ----

void SetRgb(cairo_t* cr, int index) {
    COLORREF c = PaintColorRgb(index);
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// A text of the Windows set (as the device's text slot gets it), as UTF-8
// for cairo.
std::string Utf8(const std::string& text) {
    std::string out;
    for (const char* s = text.c_str(); *s != 0; ++s) {
        const auto b = static_cast<uint8_t>(*s);
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            // Each byte from 0x80 up is taken as the code point of the same number and becomes two
            // bytes: 0xE9 turns into 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

void Draw(cairo_t* cr, const ChartPictureRecording& rec) {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1.0);
    for (const ChartPicturePrim& p : rec.prims) {
        if (p.points.empty()) continue;
        if (p.kind == ChartPicturePrim::kText) {
            cairo_save(cr);
            cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_font_size(cr, p.height);
            SetRgb(cr, p.fillColour);
            const std::string u = Utf8(p.text);
            cairo_text_extents_t e{};
            cairo_text_extents(cr, u.c_str(), &e);
            cairo_translate(cr, p.points[0].x, p.points[0].y);
            // With y pointing down, cairo turns clockwise for positive angles, so the sign is
            // reversed. The offsets computed below then run along and across the turned text.
            cairo_rotate(cr, -p.angle * M_PI / 1800.0);
            double dx = 0;
            if ((p.align & TA_CENTER) == TA_CENTER) {
                dx = -e.x_advance / 2;
            } else if (p.align & TA_RIGHT) {
                dx = -e.x_advance;
            }
            // Baseline and bottom alignment both put the baseline on the point; otherwise it drops
            // by 0.8 of the height, 16 pixels for a height of 20.
            double dy = (p.align & TA_BASELINE) == TA_BASELINE ? 0 : (p.align & TA_BOTTOM) ? 0 : p.height * 0.8;
            cairo_move_to(cr, dx, dy);
            cairo_show_text(cr, u.c_str());
            cairo_restore(cr);
            continue;
        }
        cairo_new_path(cr);
        // The half-pixel shift puts a line one unit wide over whole pixels instead of astride two
        // rows.
        cairo_move_to(cr, p.points[0].x + 0.5, p.points[0].y + 0.5);
        for (size_t i = 1; i < p.points.size(); ++i) cairo_line_to(cr, p.points[i].x + 0.5, p.points[i].y + 0.5);
        if (p.kind == ChartPicturePrim::kPolygon) {
            cairo_close_path(cr);
            SetRgb(cr, p.fillColour);
            if (p.lineColour >= 0) {
                // Keeps the path for the stroke below; a plain fill would clear it and the outline
                // would vanish.
                cairo_fill_preserve(cr);
            } else {
                cairo_fill(cr);
            }
        }
        if (p.lineColour >= 0) {
            SetRgb(cr, p.lineColour);
            cairo_stroke(cr);
        }
        cairo_new_path(cr);
    }
}

// A short write becomes a cairo error, which ChartPictureWrite finds in the surface status or the
// PNG call's result.
cairo_status_t WriteOut(void* closure, const unsigned char* data, unsigned int length) {
    return fwrite(data, 1, length, static_cast<FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                           : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

// Bad arguments leave *out untouched; once past that check it is cleared, and after a failed path
// it may hold part of the picture. The device is local, so the previous drawing state returns on
// every way out.
ErrCode ChartPictureRecord(FARADDR list, int width, int height, ChartPictureRecording* out) {
    if (out == nullptr || width <= 0 || height <= 0) return kErrNoPicture;
    *out = ChartPictureRecording{};
    out->width = width;
    out->height = height;
    RecordingDevice device;
    if (!device.Begin(width, height)) return kErrMemFull;
    g_rec = out;
    g_failed = false;
    ChartPicture picture;
    picture.list = list;
    // Three times the size, capped to fit 16 bits: width 1024 gives 3072, and anything above 21845
    // gives 65535.
    picture.markerRefX = static_cast<uint16_t>(std::min(3 * width, 65535));
    picture.markerRefY = static_cast<uint16_t>(std::min(3 * height, 65535));
    ChartDlPlay(picture, 0);
    ChartShapesFree(picture);
    g_rec = nullptr;
    return g_failed ? kErrMemFull : kErrOk;
}

ChartPictureKind ChartPictureKindOf(const std::string& hostPath) {
    const size_t dot = hostPath.find_last_of('.');
    const size_t slash = hostPath.find_last_of('/');
    // A dot before the last slash belongs to a directory, so "/a.b/chart" has no extension and is
    // written as PIC, as is any extension other than png and svg.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return ChartPictureKind::kPic;
    std::string ext = hostPath.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(c | 0x20);
    if (ext == "png") return ChartPictureKind::kPng;
    if (ext == "svg") return ChartPictureKind::kSvg;
    return ChartPictureKind::kPic;
}

// Opening empties an existing file before anything is encoded, and a failure removes it, so after
// a write error neither the old picture nor a partial one remains.
ErrCode ChartPictureWrite(const ChartPictureRecording& rec, const std::string& hostPath, ChartPictureKind kind) {
    FILE* f = std::fopen(hostPath.c_str(), "wb");
    if (f == nullptr) return kErrContainerWrite;
    bool ok = true;
    if (kind == ChartPictureKind::kPic) {
        std::vector<uint8_t> bytes = PicBytes(rec);
        ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    } else {
        cairo_surface_t* s = kind == ChartPictureKind::kSvg
                                 ? cairo_svg_surface_create_for_stream(WriteOut, f, rec.width, rec.height)
                                 : cairo_image_surface_create(CAIRO_FORMAT_RGB24, rec.width, rec.height);
        ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
        if (ok) {
            cairo_t* cr = cairo_create(s);
            Draw(cr, rec);
            ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
            cairo_destroy(cr);
            if (kind == ChartPictureKind::kPng && ok) {
                ok = cairo_surface_write_to_png_stream(s, WriteOut, f) == CAIRO_STATUS_SUCCESS;
            }
            // An SVG surface may still send data while it finishes, so this comes before the final
            // status test and before the file is closed.
            cairo_surface_finish(s);
            ok = ok && cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
        }
        cairo_surface_destroy(s);
    }
    // fclose stands first so that it runs even after an earlier failure; its own result counts
    // because buffered data may fail only then.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::remove(hostPath.c_str());
    return ok ? kErrOk : kErrContainerWrite;
}

ErrCode ChartPictureSave(const char* name) {
    const ChartBuildRequest* r = ChartWindowRequest();
    if (r == nullptr || r->list == 0 || (r->flags & kRequestPending) != 0) return kErrNoPicture;
    FileSpec spec{};
    if (name == nullptr) return kErrFileBadPath;
    // The output type supplies only the default extension. The format follows the resolved path,
    // so a name ending in .svg is written as SVG whatever the output type.
    if (ErrCode e = FileFindWithDefaults(name, &spec, ChartPictureExtension(ChartOutputType()), true)) return e;
    char dosPath[kFileSpecTextMax + 1] = {};
    if (FileDosPath(&spec, dosPath, sizeof dosPath) != 0) return kErrFileBadPath;
    const std::string host = CfgHostPath(dosPath);
    int width = 1024, height = 768;
    if (r->target != nullptr && r->target->ext1High > 0 && r->target->ext2High > 0) {
        // The target holds its highest coordinates, so the size is one more: 1023 gives 1024.
        // Without a usable target the picture is 1024 by 768.
        width = r->target->ext1High + 1;
        height = r->target->ext2High + 1;
    }
    ChartPictureRecording rec;
    // Recording comes before the file is opened, so a failure here leaves an existing picture as
    // it was.
    if (ErrCode e = ChartPictureRecord(r->list, width, height, &rec)) return e;
    return ChartPictureWrite(rec, host, ChartPictureKindOf(host));
}
