// Fonts and text: logical fonts realised through fontconfig and cairo
// (hinted, without anti-aliasing, so text measures and looks like the
// 16-bit system's bitmap-like output), text metrics, TextOut, ExtTextOut and
// DrawText. Text arrives as code page 1252 bytes; glyphs are looked up
// through its Unicode values.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/printer_internal.h"

namespace gdi {

// Turns a requested LOGFONT into a device-sized font with measured widths and metrics, then uses
// it for both measuring and painting, so extents and drawn text agree. RealizeFont scales the
// request to pixels and Realize builds or finds the matching RealFont, which is shared by callers
// and kept for the life of the process. TextOut and ExtTextOut pass through TextOutImpl, while
// DrawText breaks and aligns its own lines; both end in a Run handed to PaintRun. PaintRun sends
// the run to a vector target, copies cached glyph images, or renders a mask through cairo. Layout
// is done in whole device pixels, and the query functions convert results back to logical units.
struct RealFont {
    cairo_scaled_font_t* sf = nullptr;
    std::string family;
    int em = 0;
    // Ascent and descent are whole device pixels, rounded up from cairo's extents. Their sum is
    // the cell height used for line spacing, background boxes and text extents.
    int ascent = 0;
    int descent = 0;
    int extLead = 0;
    int ave = 0;
    int maxWidth = 0;
    bool fixed = false;
    int ulPos = 1;    // pixels below the baseline
    int ulThick = 1;
    int soPos = 3;    // pixels above the baseline
    // Both tables are indexed by the code page 1252 byte, not by Unicode. A character that cairo
    // could not turn into a glyph keeps width 0 and glyph 0.
    int widths[256] = {};
    unsigned long glyphs[256] = {};
    // A copy of the request this font was built for. Underline, strikeout, escapement and weight
    // are read from here later, so Realize has to put each of them in its cache key.
    LOGFONT lf;
    int height() const { return ascent + descent; }
    // Each character's glyph as cairo draws it at an integer position, made
    // on first use. Text is drawn by copying these: glyphs land on whole
    // pixels, so the copy is the pixels cairo would give, without a cairo
    // surface and a glyph composite per call.
    struct Image {
        bool made = false;
        bool crisp = false;  // every pixel fully in or out: safe to copy
        int x0 = 0;          // top left, relative to the glyph origin
        int y0 = 0;
        int w = 0;
        int h = 0;
        // The pixels the glyph sets, as runs along rows, relative to the
        // glyph origin: y, first x, x past the last.
        struct Span {
            int y;
            int x0;
            int x1;
        };
        std::vector<Span> spans;
    };
    // Mutable because drawing code holds the font as const, yet fills these images in as
    // characters are first drawn.
    mutable Image images[256];
};

namespace {

// Unicode values of code page 1252's 0x80..0x9F; the rest is Latin-1.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string Utf8Of(uint8_t c) {
    // Only 0x80 to 0x9F needs the table, since the other bytes equal their Unicode values. Byte
    // 0x80 becomes U+20AC, which takes the three-byte branch below and comes out as E2 82 AC.
    uint32_t u = (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : c;
    std::string s;
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else if (u < 0x800) {
        s += static_cast<char>(0xC0 | (u >> 6));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    return s;
}

std::string Lower(const char* s) {
    std::string r;
    for (; *s != '\0'; ++s) r += static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
    return r;
}

// The installed family that stands in for a face name.
std::string MapFamily(const LOGFONT& lf) {
    // The table keys are all lower case, so lowering the name makes the lookup ignore case. A new
    // entry must be lower case too, or it would never match.
    std::string name = Lower(lf.lfFaceName);
    int family = lf.lfPitchAndFamily & 0xF0;
    bool fixed = (lf.lfPitchAndFamily & 0x03) == FIXED_PITCH || family == FF_MODERN;
    static const std::map<std::string, std::string> known = {
        {"arial", "Liberation Sans"},
        {"helv", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"system", "Liberation Sans"},
        {"arial mt", "Liberation Sans"},
        {"times new roman", "Liberation Serif"},
        {"timesnewromanps", "Liberation Serif"},
        {"tms rmn", "Liberation Serif"},
        {"times", "Liberation Serif"},
        {"ms serif", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},
    };
    auto it = known.find(name);
    // A known name wins over the pitch and family bits. Those bits decide only for an empty or
    // unknown name, and there FF_ROMAN is tested before fixed pitch.
    if (it != known.end()) return it->second;
    if (name.empty()) {
        if (family == FF_ROMAN) return "Liberation Serif";
        if (fixed) return "Liberation Mono";
        return "Liberation Sans";
    }
    if (family == FF_ROMAN) return "DejaVu Serif";
    if (fixed) return "DejaVu Sans Mono";
    return "DejaVu Sans";
}

cairo_font_face_t* FaceFor(const std::string& family, bool bold, bool italic) {
    // Faces stay in this map and keep their reference, so callers borrow the pointer and must not
    // destroy it. Regular italic Liberation Sans is stored under "Liberation Sans|ri".
    static auto& faces = *new std::map<std::string, cairo_font_face_t*>;
    std::string key = family + (bold ? "|b" : "|r") + (italic ? "i" : "");
    auto it = faces.find(key);
    if (it != faces.end()) return it->second;
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions have to run before FcFontMatch, which expects a completed pattern. The
    // match gives the closest installed font, so a family that is not installed still yields a
    // usable face.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult res = FcResultNoMatch;
    FcPattern* m = FcFontMatch(nullptr, p, &res);
    FcPatternDestroy(p);
    cairo_font_face_t* face = nullptr;
    if (m != nullptr) {
        // Crisp, fully hinted glyphs whatever the desktop's settings say.
        FcPatternDel(m, FC_ANTIALIAS);
        FcPatternAddBool(m, FC_ANTIALIAS, FcFalse);
        FcPatternDel(m, FC_HINTING);
        FcPatternAddBool(m, FC_HINTING, FcTrue);
        FcPatternDel(m, FC_HINT_STYLE);
        FcPatternAddInteger(m, FC_HINT_STYLE, FC_HINT_FULL);
        face = cairo_ft_font_face_create_for_pattern(m);
        FcPatternDestroy(m);
    } else {
        // Without any fontconfig match, cairo's toy face API picks a font by name, so the function
        // still has a face to cache and return.
        face = cairo_toy_font_face_create(family.c_str(), italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                          bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    }
    faces[key] = face;
    return face;
}

// The font matrix carries the size and the CTM is the identity, so extents come back in pixels.
// Different emX and emY stretch the glyphs horizontally. The caller owns the returned reference.
cairo_scaled_font_t* Scaled(cairo_font_face_t* face, double emX, double emY, bool hintMetrics) {
    cairo_matrix_t fm;
    cairo_matrix_init_scale(&fm, emX, emY);
    cairo_matrix_t ctm;
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(o, hintMetrics ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
    cairo_scaled_font_t* sf = cairo_scaled_font_create(face, &fm, &ctm, o);
    cairo_font_options_destroy(o);
    return sf;
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

RealFont* Realize(const LOGFONT& lf, int height, int width) {
    // Realised fonts live as long as the process.
    static auto& cache = *new std::map<std::string, std::unique_ptr<RealFont>>;
    std::string family = MapFamily(lf);
    bool bold = lf.lfWeight >= FW_SEMIBOLD;
    bool italic = lf.lfItalic != 0;
    // The key covers every request field that the finished font exposes through its lf copy and
    // that this file acts on when drawing, besides the size. Leaving out the escapement, for
    // instance, would let level and turned text share one entry and draw at the wrong angle.
    std::string key = family + "|" + std::to_string(height) + "|" + std::to_string(width) + "|" +
                      (bold ? "b" : "") + (italic ? "i" : "") + (lf.lfUnderline ? "u" : "") +
                      (lf.lfStrikeOut ? "s" : "") + "|" + lf.lfFaceName + "|" +
                      std::to_string(lf.lfWeight) + "|" + std::to_string(lf.lfEscapement % 3600);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second.get();

    cairo_font_face_t* face = FaceFor(family, bold, italic);
    // Negative heights give the character (em) height, positive ones the
    // cell height (ascent plus descent), zero a default size.
    int em = 12;
    if (height < 0) {
        em = -height;
    } else if (height > 0) {
        // Measuring at 1000 units without metric hinting gives the face's true cell-to-em ratio.
        // If the cell measures 1149 there, a requested height of 16 gives 16000 / 1149 = 13.9, so
        // em starts at 14.
        cairo_scaled_font_t* probe = Scaled(face, 1000, 1000, false);
        cairo_font_extents_t fe;
        cairo_scaled_font_extents(probe, &fe);
        cairo_scaled_font_destroy(probe);
        double cell = fe.ascent + fe.descent;
        em = cell > 0 ? Round(height * 1000.0 / cell) : height;
    }
    em = std::clamp(em, 1, 2000);
    double emX = em;
    if (width > 0) {
        // Widths ask for an average character width: scale horizontally.
        const RealFont* natural = Realize(lf, height, 0);
        if (natural->ave > 0) emX = std::clamp(double(em) * width / natural->ave, 1.0, 4000.0);
    }

    auto rf = std::make_unique<RealFont>();
    rf->lf = lf;
    rf->family = family;
    rf->em = em;
    cairo_font_extents_t fe;
    for (;;) {
        rf->sf = Scaled(face, emX, em, true);
        cairo_scaled_font_extents(rf->sf, &fe);
        // The 0.01 keeps floating-point noise from adding a pixel: 12.005 gives 12, while 12.2
        // still rounds up to 13.
        rf->ascent = static_cast<int>(std::ceil(fe.ascent - 0.01));
        rf->descent = static_cast<int>(std::ceil(fe.descent - 0.01));
        // A cell height is an upper bound: hinting may round the cell up.
        if (height <= 0 || rf->height() <= height || em <= 1) break;
        // The oversized attempt is released before a smaller one is made. If em 14 measures 13 + 4
        // = 17 for a requested 16, em 13 is tried next, and emX shrinks in the same proportion (28
        // becomes 26) to keep the horizontal stretch. The loop stops at em 1 whatever the height.
        cairo_scaled_font_destroy(rf->sf);
        emX = emX * (em - 1) / em;
        --em;
    }
    // The loop may have lowered em, so the value stored earlier is replaced by the one that sf was
    // really built with.
    rf->em = em;
    rf->extLead = std::max(0, Round(fe.height) - rf->height());
    // The FreeType face may be used only between lock and unlock, so everything needed from it is
    // copied out here. If the lock gives no face, the defaults in RealFont stand.
    FT_Face ft = cairo_ft_scaled_font_lock_face(rf->sf);
    if (ft != nullptr) {
        double scale = ft->units_per_EM != 0 ? em / double(ft->units_per_EM) : 0;
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        if (os2 != nullptr && os2->yStrikeoutPosition > 0) rf->soPos = Round(os2->yStrikeoutPosition * scale);
        // FreeType gives the underline position in font units with up as positive, so it is
        // negated to count pixels downwards. A position of -217 in a 2048-unit em at size 14 is
        // 1.48, which rounds to 1.
        rf->ulPos = std::max(1, Round(-ft->underline_position * scale));
        rf->ulThick = std::max(1, Round(ft->underline_thickness * scale));
        rf->fixed = FT_IS_FIXED_WIDTH(ft) != 0;
        cairo_ft_scaled_font_unlock_face(rf->sf);
    }
    for (int c = 0; c < 256; ++c) {
        std::string u = Utf8Of(static_cast<uint8_t>(c));
        // A null pointer asks cairo to allocate the glyph array, which is why it is freed on each
        // pass. Only the first glyph is kept, since one byte stands for one character.
        cairo_glyph_t* g = nullptr;
        int n = 0;
        if (cairo_scaled_font_text_to_glyphs(rf->sf, 0, 0, u.c_str(), static_cast<int>(u.size()), &g, &n,
                                             nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
            n >= 1) {
            rf->glyphs[c] = g[0].index;
            cairo_text_extents_t te;
            cairo_scaled_font_glyph_extents(rf->sf, g, 1, &te);
            rf->widths[c] = std::max(0, Round(te.x_advance));
        }
        cairo_glyph_free(g);
        // Control characters are left out of the maximum, though their widths are still recorded.
        if (c >= 0x20) rf->maxWidth = std::max(rf->maxWidth, rf->widths[c]);
    }
    // The average width as the 16-bit system measured it: lower-case letters and
    // the space weighted by their frequency in English text (per mille).
    static const int kWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20, 56,
                                     56, 17, 4,  49, 56, 71,  31, 10, 18, 3,  18, 2, 166};
    // The 27 weights add up to 1000, so dividing by 1000 gives a true average: if every letter and
    // the space were 8 wide, the result would be 8. Changing one weight means rebalancing the
    // others.
    int weighted = 0;
    for (int i = 0; i < 26; ++i) weighted += kWeights[i] * rf->widths['a' + i];
    weighted += kWeights[26] * rf->widths[' '];
    rf->ave = rf->fixed ? rf->widths['x'] : Round(weighted / 1000.0);
    // The average must stay positive, because DrawText builds its tab stops from it and takes
    // remainders by that tab width.
    if (rf->ave <= 0) rf->ave = 1;
    // Pulls up an underline that the font places below its descent. With descent 3, thickness 1
    // and a position of 5, the line moves to 3.
    if (rf->ulPos > rf->descent) rf->ulPos = std::max(1, rf->descent - rf->ulThick + 1);
    RealFont* out = rf.get();
    cache[key] = std::move(rf);
    return out;
}

}  // namespace

const RealFont* RealizeFont(const DC* dc) {
    Font* f = LookupAs<Font>(dc->st.font, Kind::Font);
    // A DC whose font handle does not resolve falls back to the stock system font. Callers get
    // null only when that lookup fails as well.
    if (f == nullptr) f = LookupAs<Font>(GetStockObject(SYSTEM_FONT), Kind::Font);
    if (f == nullptr) return nullptr;
    const LOGFONT& lf = f->lf;
    int h = lf.lfHeight;
    // The magnitude is scaled and the sign put back afterwards, because the sign tells Realize
    // whether the height means em or cell.
    int dh = h < 0 ? -ScaleY(dc, -h) : ScaleY(dc, h);
    // Zero means the default size to Realize, so a tiny height that scales to 0 is held at one
    // pixel with its sign kept. The width gets the same protection through max(1, ...), as zero
    // there means natural width.
    if (h != 0 && dh == 0) dh = h < 0 ? -1 : 1;
    int dw = lf.lfWidth > 0 ? std::max(1, ScaleX(dc, lf.lfWidth)) : 0;
    // A font object keeps its last realisation: the same object at the same
    // scale skips building the cache key on every call.
    if (f->real == nullptr || f->realHeight != dh || f->realWidth != dw) {
        // Keeping the raw pointer in the font object works because Realize never removes entries
        // from its cache.
        f->real = Realize(lf, dh, dw);
        f->realHeight = dh;
        f->realWidth = dw;
    }
    return f->real;
}

namespace {

// Text laid out in surface coordinates.
struct Run {
    // chars and xs run in parallel, one entry per drawn glyph. underline may be shorter or empty,
    // as it is for TextOut, so readers check its size before indexing it.
    std::vector<uint8_t> chars;
    std::vector<int> xs;         // left edge of each glyph
    std::vector<bool> underline;  // extra underline for one glyph (prefix mark)
    int right = 0;               // right edge of the last glyph
};

int TextWidth(const RealFont* f, int extra, const uint8_t* s, int n) {
    int w = 0;
    // The extra spacing is added after each character, the last one included, just as TextOutImpl
    // advances. Widths 7, 7 and 6 with an extra of 1 give 23.
    for (int i = 0; i < n; ++i) w += f->widths[s[i]] + extra;
    return w;
}

// The glyph of character c, drawn once by cairo into a margin wide enough
// that nothing touches its edge; a glyph that does touch it, or has partly
// covered pixels, is not crisp and is always left to cairo.
const RealFont::Image& GlyphImage(const RealFont* f, uint8_t c) {
    RealFont::Image& im = f->images[c];
    if (im.made) return im;
    // Set before any early return, so a glyph too large for an image is tried once. It stays not
    // crisp and goes to cairo from then on.
    im.made = true;
    cairo_glyph_t g{f->glyphs[c], 0, 0};
    cairo_text_extents_t te;
    cairo_scaled_font_glyph_extents(f->sf, &g, 1, &te);
    constexpr int kMargin = 3;
    // With a left bearing of 1 and a width of 6, x0 is -2 and w is 12, leaving three empty columns
    // on each side. A space has no ink, so it ends up crisp with no spans and copies nothing.
    im.x0 = static_cast<int>(std::floor(te.x_bearing)) - kMargin;
    im.y0 = static_cast<int>(std::floor(te.y_bearing)) - kMargin;
    im.w = static_cast<int>(std::ceil(te.x_bearing + te.width)) + kMargin - im.x0;
    im.h = static_cast<int>(std::ceil(te.y_bearing + te.height)) + kMargin - im.y0;
    if (im.w <= 0 || im.h <= 0 || im.w > 4096 || im.h > 4096) return im;
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, im.w);
    std::vector<uint8_t> buf(static_cast<size_t>(stride) * im.h, 0);
    cairo_surface_t* s = cairo_image_surface_create_for_data(buf.data(), CAIRO_FORMAT_A8, im.w, im.h, stride);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_set_scaled_font(cr, f->sf);
    // Moves the glyph origin to (-x0, -y0) inside the buffer, so that adding x0 and y0 to a buffer
    // position later gives coordinates relative to the origin.
    g.x = -im.x0;
    g.y = -im.y0;
    cairo_show_glyphs(cr, &g, 1);
    cairo_destroy(cr);
    // Flushing makes cairo finish its writes to buf before the loop reads it. The surface does not
    // own buf, so the vector has to outlive it.
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    bool crisp = true;
    for (int y = 0; y < im.h; ++y) {
        const uint8_t* row = buf.data() + static_cast<size_t>(y) * stride;
        for (int x = 0; x < im.w; ++x) {
            uint8_t a = row[x];
            if (a != 0 && a != 255) crisp = false;
            // Ink on the outermost row or column means the measured extents were too small and
            // part of the glyph may have been cut off.
            if (a != 0 && (x == 0 || y == 0 || x == im.w - 1 || y == im.h - 1)) crisp = false;
            if (a < 128) continue;
            if (x > 0 && row[x - 1] >= 128) {
                // When the pixel to the left was set, the last span pushed is the one ending here,
                // so it can simply grow. Columns 3 to 5 with x0 = -2 become one span from 1 up to,
                // but not including, 4.
                ++im.spans.back().x1;
            } else {
                im.spans.push_back(RealFont::Image::Span{y + im.y0, x + im.x0, x + im.x0 + 1});
            }
        }
    }
    im.crisp = crisp;
    return im;
}

// Fills the part of r inside `within` with colour.
void FillClipped(const Target& t, RECT r, const RECT& within, uint32_t colour) {
    r = RectIntersect(r, within);
    if (RectEmpty(r)) return;
    for (int y = r.top; y < r.bottom; ++y) {
        // The stride counts pixels, not bytes, because it is added to the pixel pointer directly.
        std::fill_n(t.surface->pixels + static_cast<size_t>(y) * t.surface->stride + r.left, r.right - r.left, colour);
    }
}

// Draws the run from the glyph images straight onto the surface; false
// (nothing drawn) when a glyph is not crisp. Pixels that several glyphs or
// lines set get the same colour each time, so writing each glyph in turn
// gives what the union of their masks would.
bool CopyGlyphs(DC* dc, const Target& t, const RealFont* f, const Run& run, int baseline, const RECT& bounds) {
    for (uint8_t c : run.chars) {
        // The whole run is checked before any pixel is written, so a false result leaves the
        // surface untouched and PaintRun can draw everything through cairo. This pass also builds
        // the images that the loop below reads directly.
        if (!GlyphImage(f, c).crisp) return false;
    }
    RECT b = RectIntersect(bounds, t.clip.Box());
    // Text wholly outside the clip counts as drawn. Returning false would only send it down the
    // slower cairo route for nothing.
    if (RectEmpty(b)) return true;
    uint32_t colour = PaintOfColor(t, dc->st.text).solid & 0x00FFFFFF;
    int left = run.xs.front();
    // The smallest x is searched for because caller-supplied spacing can be negative and put a
    // later glyph left of the first.
    for (int x : run.xs) left = std::min(left, x);
    for (const RECT& c : t.clip.Rects()) {
        RECT cb = RectIntersect(c, b);
        if (RectEmpty(cb)) continue;
        for (size_t i = 0; i < run.chars.size(); ++i) {
            const RealFont::Image& im = f->images[run.chars[i]];
            int gx = run.xs[i];
            if (gx + im.x0 >= cb.right || gx + im.x0 + im.w <= cb.left) continue;
            for (const RealFont::Image::Span& sp : im.spans) {
                int y = baseline + sp.y;
                if (y < cb.top || y >= cb.bottom) continue;
                // Each span is cut to the current clip rectangle, as no later step clips these
                // direct writes. A span from 5 to 12 in a rectangle starting at 8 writes pixels 8
                // to 11.
                int x0 = std::max(gx + sp.x0, cb.left);
                int x1 = std::min(gx + sp.x1, cb.right);
                if (x0 < x1) std::fill_n(t.surface->pixels + static_cast<size_t>(y) * t.surface->stride + x0, x1 - x0, colour);
            }
        }
        auto line = [&](int x0, int x1, int y, int thick) {
            if (x1 > x0) FillClipped(t, RECT{x0, y, x1, y + thick}, cb, colour);
        };
        if (f->lf.lfUnderline) line(left, run.right, baseline + f->ulPos, f->ulThick);
        if (f->lf.lfStrikeOut) line(left, run.right, baseline - f->soPos, f->ulThick);
        for (size_t i = 0; i < run.chars.size(); ++i) {
            if (run.underline.size() > i && run.underline[i]) {
                line(run.xs[i], run.xs[i] + f->widths[run.chars[i]], baseline + f->ulPos, f->ulThick);
            }
        }
    }
    return true;
}

// Writes the run's glyphs (and underlines) with the text colour; the
// background is the caller's business.
// A font's escapement (tenths of a degree, counter-clockwise): its text is
// laid out along the baseline as usual and then turned about the point the
// text was placed at.
int Escapement(const RealFont* f) { return ((f->lf.lfEscapement % 3600) + 3600) % 3600; }

// The box of a rectangle turned by the angle about the pivot.
RECT TurnedBox(const RECT& r, double radians, POINT pivot) {
    double c = std::cos(radians), s = std::sin(radians);
    double xs[4] = {double(r.left), double(r.right), double(r.right), double(r.left)};
    double ys[4] = {double(r.top), double(r.top), double(r.bottom), double(r.bottom)};
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int i = 0; i < 4; ++i) {
        double dx = xs[i] - pivot.x, dy = ys[i] - pivot.y;
        // Surface y grows downwards, so the signs are arranged for a counter-clockwise turn. At 90
        // degrees a corner 10 pixels right of the pivot lands 10 pixels above it.
        double x = pivot.x + dx * c + dy * s, y = pivot.y - dx * s + dy * c;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    // One extra pixel on each side leaves room for rounding when the turned glyphs are rasterised.
    return RECT{static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1,
                static_cast<int>(std::ceil(x1)) + 1, static_cast<int>(std::ceil(y1)) + 1};
}

void PaintRun(DC* dc, const Target& t, const RealFont* f, const Run& run, int baseline, POINT pivot) {
    if (run.chars.empty()) return;
    int left = run.xs.front();
    for (int x : run.xs) left = std::min(left, x);
    int right = run.right;
    // An em beyond each glyph's advance leaves room for ink that overhangs, as slanted letters do.
    // A glyph at 10 with width 7 and em 14 pushes the right edge to 31, and the bounds end at 33.
    for (size_t i = 0; i < run.xs.size(); ++i) right = std::max(right, run.xs[i] + f->widths[run.chars[i]] + f->em);
    RECT bounds{left - f->em, baseline - f->ascent - 2, right + 2, baseline + f->descent + 2};
    // Escapement folds negative angles into 0 to 3599 (-900 becomes 2700), so level text gives
    // exactly 0 and the comparison with 0 below can be relied on. An escapement of 900 becomes pi
    // / 2.
    const double radians = Escapement(f) * M_PI / 1800.0;
    if (t.vector != nullptr) {
        VectorText v;
        v.lf = &f->lf;
        v.em = f->em;
        // These pointers refer into the run and the font instead of copying them, so v is usable
        // only while the run exists. Text is therefore called before this function returns.
        v.chars = run.chars.data();
        v.xs = run.xs.data();
        v.glyphs = f->glyphs;
        v.font = f->sf;
        v.count = run.chars.size();
        v.baseline = baseline;
        v.radians = radians;
        v.pivot = pivot;
        v.rgb = PaintOfColor(t, dc->st.text).solid & 0x00FFFFFF;
        auto line = [&](int x0, int x1, int y, int thick) {
            if (x1 > x0) v.lines.push_back(RECT{x0, y, x1, y + thick});
        };
        if (f->lf.lfUnderline) line(left, run.right, baseline + f->ulPos, f->ulThick);
        if (f->lf.lfStrikeOut) line(left, run.right, baseline - f->soPos, f->ulThick);
        for (size_t i = 0; i < run.chars.size(); ++i) {
            if (run.underline.size() > i && run.underline[i]) {
                line(run.xs[i], run.xs[i] + f->widths[run.chars[i]], baseline + f->ulPos, f->ulThick);
            }
        }
        t.vector->Text(t.clip, v);
        return;
    }
    if (radians != 0) {
        // The mask area has to follow the turned text, or glyphs would fall outside it. Turned
        // text also skips CopyGlyphs, whose images hold upright glyphs only.
        bounds = TurnedBox(bounds, radians, pivot);
    } else if (g_fastPaths && CopyGlyphs(dc, t, f, run, baseline, bounds)) {
        return;
    }
    Mask m;
    bool any = RenderMask(t, bounds, [&](cairo_t* cr) {
        if (radians != 0) {
            // Moving the pivot to the origin, rotating and moving back turns the text about the
            // pivot. The angle is negated because cairo's positive rotation looks clockwise when y
            // points down.
            cairo_translate(cr, pivot.x, pivot.y);
            cairo_rotate(cr, -radians);
            cairo_translate(cr, -pivot.x, -pivot.y);
        }
        std::vector<cairo_glyph_t> gl;
        for (size_t i = 0; i < run.chars.size(); ++i) {
            gl.push_back(cairo_glyph_t{f->glyphs[run.chars[i]], double(run.xs[i]), double(baseline)});
        }
        cairo_set_scaled_font(cr, f->sf);
        cairo_show_glyphs(cr, gl.data(), static_cast<int>(gl.size()));
        auto line = [&](int x0, int x1, int y, int thick) {
            if (x1 > x0) {
                cairo_rectangle(cr, x0, y, x1 - x0, thick);
                cairo_fill(cr);
            }
        };
        if (f->lf.lfUnderline) line(left, run.right, baseline + f->ulPos, f->ulThick);
        if (f->lf.lfStrikeOut) line(left, run.right, baseline - f->soPos, f->ulThick);
        for (size_t i = 0; i < run.chars.size(); ++i) {
            if (run.underline.size() > i && run.underline[i]) {
                line(run.xs[i], run.xs[i] + f->widths[run.chars[i]], baseline + f->ulPos, f->ulThick);
            }
        }
    }, m);
    // Glyphs and lines share one mask and the colour is applied once, so places where they overlap
    // are not painted twice.
    if (any) ApplyMask(t, m, PaintOfColor(t, dc->st.text), R2_COPYPEN);
}

// The text (x, y) in device units as the text alignment places it: answers
// the left edge and the baseline, and moves the current position.
void PlaceText(DC* dc, const RealFont* f, int x, int y, int width, int& left, int& baseline) {
    UINT a = dc->st.textAlign;
    POINT p = ToDevice(dc, x, y);
    // With TA_UPDATECP the current position replaces the x and y that were passed in.
    if (a & TA_UPDATECP) p = ToDevice(dc, dc->st.pos.x, dc->st.pos.y);
    left = p.x;
    // TA_CENTER contains the TA_RIGHT bit, so the full mask has to be compared, and before
    // TA_RIGHT is tested; otherwise centred text would be placed as right-aligned. TA_BASELINE and
    // TA_BOTTOM below are related in the same way.
    if ((a & TA_CENTER) == TA_CENTER) {
        left = p.x - width / 2;
    } else if (a & TA_RIGHT) {
        left = p.x - width;
    }
    if ((a & TA_BASELINE) == TA_BASELINE) {
        baseline = p.y;
    } else if (a & TA_BOTTOM) {
        // For a y of 100, bottom alignment with descent 3 puts the baseline at 97, and top
        // alignment with ascent 13 puts it at 113.
        baseline = p.y - f->descent;
    } else {
        baseline = p.y + f->ascent;
    }
    if (a & TA_UPDATECP) {
        // Left-aligned text leaves the position at its right end, right-aligned text at its left
        // end, and centred text does not move it. The result is stored in logical units, as later
        // calls map it through ToDevice again.
        int nx = ((a & TA_CENTER) == TA_CENTER) ? p.x : ((a & TA_RIGHT) ? left : left + width);
        dc->st.pos = ToLogical(dc, nx, p.y);
    }
}

BOOL TextOutImpl(DC* dc, int x, int y, UINT options, const RECT* rc, const uint8_t* text, int count,
                 const int* dx) {
    // When MetaText answers true the call is finished: no font is realised and the current
    // position is not moved here.
    if (MetaText(dc, x, y, options, rc, text, count, dx)) return TRUE;
    const RealFont* f = RealizeFont(dc);
    if (f == nullptr || count < 0 || (count > 0 && text == nullptr)) return FALSE;
    Target t;
    bool canDraw = MakeTarget(dc, t);
    // Device advances: the caller's spacing or the font's widths.
    std::vector<int> adv(static_cast<size_t>(count));
    int width = 0;
    for (int i = 0; i < count; ++i) {
        // Caller-supplied spacing replaces both the glyph width and the DC's extra character
        // spacing; it is not added to them.
        adv[static_cast<size_t>(i)] = dx != nullptr ? ScaleX(dc, dx[i]) : f->widths[text[i]] + ScaleX(dc, dc->st.charExtra);
        width += adv[static_cast<size_t>(i)];
    }
    int left = 0;
    int baseline = 0;
    PlaceText(dc, f, x, y, width, left, baseline);
    // Tested only after PlaceText, so the current position moves on even when there is nothing to
    // draw on.
    if (!canDraw) return FALSE;
    RECT box{};
    if (rc != nullptr) {
        box = ToDeviceRect(dc, rc->left, rc->top, rc->right, rc->bottom);
        // ToDeviceRect answers in device units; adding the target's origin gives surface
        // coordinates, which the clip, the fills and the glyph positions all use.
        box = RECT{box.left + t.origin.x, box.top + t.origin.y, box.right + t.origin.x, box.bottom + t.origin.y};
    }
    if (rc != nullptr && (options & ETO_OPAQUE)) ApplyRect(t, box, PaintOfColor(t, dc->st.bk), R2_COPYPEN);
    if (rc != nullptr && (options & ETO_CLIPPED)) t.clip.Intersect(box);
    // Comes after the rectangle handling, so a call with no characters can still fill an opaque
    // rectangle.
    if (count == 0) return TRUE;
    Run run;
    int sx = left + t.origin.x;
    for (int i = 0; i < count; ++i) {
        run.chars.push_back(text[i]);
        run.xs.push_back(sx);
        sx += adv[static_cast<size_t>(i)];
    }
    run.right = sx;
    int sb = baseline + t.origin.y;
    POINT pivot = ToDevice(dc, x, y);
    pivot = POINT{pivot.x + t.origin.x, pivot.y + t.origin.y};
    if (dc->st.bkMode == OPAQUE && Escapement(f) == 0) {
        // The background goes down before the glyphs and spans the full advance width from ascent
        // to descent, so it also covers the gaps that extra spacing leaves.
        ApplyRect(t, RECT{left + t.origin.x, sb - f->ascent, run.right, sb + f->descent},
                  PaintOfColor(t, dc->st.bk), R2_COPYPEN);
    }
    PaintRun(dc, t, f, run, sb, pivot);
    return TRUE;
}

}  // namespace

}  // namespace gdi

using namespace gdi;

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return FALSE;
    return TextOutImpl(dc, x, y, 0, nullptr, reinterpret_cast<const uint8_t*>(text), count, nullptr);
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCSTR text, UINT count, const int* dx) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return FALSE;
    return TextOutImpl(dc, x, y, options, rc, reinterpret_cast<const uint8_t*>(text), static_cast<int>(count), dx);
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || tm == nullptr) return FALSE;
    const RealFont* f = RealizeFont(dc);
    if (f == nullptr) return FALSE;
    // Metrics are in logical units.
    auto ly = [&](int v) {
        // Subtracting two mapped points cancels the window and viewport origins, leaving a pure
        // length. The absolute value drops the sign in mapping modes whose y axis points up.
        POINT a = ToLogical(dc, 0, 0);
        POINT b = ToLogical(dc, 0, v);
        return static_cast<int16_t>(std::abs(b.y - a.y));
    };
    auto lx = [&](int v) {
        POINT a = ToLogical(dc, 0, 0);
        POINT b = ToLogical(dc, v, 0);
        return static_cast<int16_t>(std::abs(b.x - a.x));
    };
    *tm = TEXTMETRIC{};
    tm->tmAscent = ly(f->ascent);
    tm->tmDescent = ly(f->descent);
    tm->tmHeight = ly(f->height());
    // Internal leading is the part of the cell beyond the em: ascent 13 plus descent 4 at em 14
    // gives 3 pixels before conversion.
    tm->tmInternalLeading = ly(std::max(0, f->height() - f->em));
    tm->tmExternalLeading = ly(f->extLead);
    tm->tmAveCharWidth = lx(f->ave);
    tm->tmMaxCharWidth = lx(f->maxWidth);
    tm->tmWeight = static_cast<int16_t>(f->lf.lfWeight == 0 ? FW_NORMAL : f->lf.lfWeight);
    tm->tmItalic = f->lf.lfItalic ? 1 : 0;
    tm->tmUnderlined = f->lf.lfUnderline ? 1 : 0;
    tm->tmStruckOut = f->lf.lfStrikeOut ? 1 : 0;
    tm->tmFirstChar = 0x1E;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    BYTE family = f->lf.lfPitchAndFamily & 0xF0;
    // When the request names no family, one is derived from the font really used: "Liberation
    // Serif" reports FF_ROMAN, a fixed-pitch face FF_MODERN, and the rest FF_SWISS.
    if (family == FF_DONTCARE) {
        family = f->family.find("Serif") != std::string::npos ? FF_ROMAN
                 : f->fixed                                   ? FF_MODERN
                                                              : FF_SWISS;
    }
    // The low bit set means variable pitch.
    tm->tmPitchAndFamily = static_cast<BYTE>(family | TMPF_TRUETYPE | TMPF_VECTOR | (f->fixed ? 0 : TMPF_FIXED_PITCH));
    tm->tmCharSet = f->lf.lfCharSet;
    tm->tmOverhang = 0;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    return TRUE;
}

WORD GetOutlineTextMetrics(HDC hdc, UINT size, OUTLINETEXTMETRIC* otm) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || otm == nullptr || size < sizeof(OUTLINETEXTMETRIC)) return 0;
    const RealFont* f = RealizeFont(dc);
    // Fills the embedded TEXTMETRIC first, so both structures describe the same realised font.
    if (f == nullptr || !GetTextMetrics(hdc, &otm->otmTextMetrics)) return 0;
    auto ly = [&](int v) {
        POINT a = ToLogical(dc, 0, 0);
        POINT b = ToLogical(dc, 0, v);
        return static_cast<int16_t>(std::abs(b.y - a.y));
    };
    otm->otmSize = sizeof(OUTLINETEXTMETRIC);
    otm->otmEMSquare = static_cast<UINT>(f->em);
    otm->otmAscent = ly(f->ascent);
    // Positions here are measured upwards from the baseline. The descent and the underline lie
    // below it, so their stored positive distances are negated.
    otm->otmDescent = static_cast<int16_t>(-ly(f->descent));
    otm->otmsStrikeoutSize = static_cast<UINT>(ly(f->ulThick));
    otm->otmsStrikeoutPosition = ly(f->soPos);
    otm->otmsUnderscoreSize = ly(f->ulThick);
    otm->otmsUnderscorePosition = static_cast<int16_t>(-ly(f->ulPos));
    return static_cast<WORD>(sizeof(OUTLINETEXTMETRIC));
}

BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, SIZE* size) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || size == nullptr || count < 0 || (count > 0 && text == nullptr)) return FALSE;
    const RealFont* f = RealizeFont(dc);
    if (f == nullptr) return FALSE;
    // Uses the same widths and extra spacing as TextOutImpl does without explicit spacing, so the
    // measured width matches where drawing ends.
    int w = TextWidth(f, ScaleX(dc, dc->st.charExtra), reinterpret_cast<const uint8_t*>(text), count);
    POINT a = ToLogical(dc, 0, 0);
    POINT b = ToLogical(dc, w, f->height());
    size->cx = std::abs(b.x - a.x);
    size->cy = std::abs(b.y - a.y);
    return TRUE;
}

DWORD GetTextExtent(HDC hdc, LPCSTR text, int count) {
    SIZE s;
    if (!GetTextExtentPoint(hdc, text, count, &s)) return 0;
    // The width goes in the low word and the height in the high word, each capped at 65535 so a
    // large value cannot wrap to a small one. A text 40 wide and 17 high gives 0x00110028, and
    // failure gives 0.
    return MAKELONG(static_cast<WORD>(std::min(s.cx, 0xFFFF)), static_cast<WORD>(std::min(s.cy, 0xFFFF)));
}

int GetTextFace(HDC hdc, int count, LPSTR face) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return 0;
    const RealFont* f = RealizeFont(dc);
    if (f == nullptr) return 0;
    std::string name = f->lf.lfFaceName[0] != '\0' ? std::string(f->lf.lfFaceName) : f->family;
    // Without a buffer the answer is the size needed, terminator included, but after a copy it is
    // the length without it. "Arial" gives 6 for the query, and with a count of 4 it stores "Ari"
    // and returns 3.
    if (face == nullptr || count <= 0) return static_cast<int>(name.size()) + 1;
    size_t n = std::min(name.size(), static_cast<size_t>(count - 1));
    std::memcpy(face, name.data(), n);
    face[n] = '\0';
    return static_cast<int>(n);
}

BOOL GetCharWidth(HDC hdc, UINT first, UINT last, int* widths) {
    DC* dc = gdi::DCOf(hdc);
    // The limit of 255 matches the width table. The caller's array must hold last - first + 1
    // entries.
    if (dc == nullptr || widths == nullptr || first > last || last > 255) return FALSE;
    const RealFont* f = RealizeFont(dc);
    if (f == nullptr) return FALSE;
    for (UINT c = first; c <= last; ++c) {
        POINT a = ToLogical(dc, 0, 0);
        POINT b = ToLogical(dc, f->widths[c], 0);
        widths[c - first] = std::abs(b.x - a.x);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// DrawText.

namespace {

// One character after prefix handling: the ampersand that marked it is already gone, and only the
// flag remains.
struct Glyph {
    uint8_t ch;
    bool mark;  // the prefix character's underline
};

using Line = std::vector<Glyph>;

struct Layout {
    const RealFont* f = nullptr;
    int extra = 0;
    int tab = 0;  // tab stop width, 0 without tab expansion
    int Advance(const Glyph& g, int x) const {
        // A tab runs to the next stop, so its width depends on where it starts. With stops every
        // 48 pixels, a tab at 50 advances 46 to reach 96, and one already on a stop advances a
        // full 48.
        if (g.ch == '\t' && tab > 0) return tab - (x % tab);
        return f->widths[g.ch] + extra;
    }
    // Has to walk from the start of the line, since each tab depends on the width before it.
    // DrawText repeats the same walk when placing glyphs, so both reach the same right edge.
    int Width(const Line& l) const {
        int x = 0;
        for (const Glyph& g : l) x += Advance(g, x);
        return x;
    }
};

// Splits the text into lines: at line ends (unless single-line) and, with
// word breaks, where the next word would pass the right edge. A word wider
// than the rectangle gets a line of its own (and is clipped when drawn).
std::vector<Line> Lines(const uint8_t* s, int n, UINT fmt, const Layout& lay, int maxWidth) {
    // Starting with one line means that empty text still counts as one line of height.
    std::vector<Line> paras(1);
    for (int i = 0; i < n; ++i) {
        uint8_t c = s[i];
        if (!(fmt & DT_SINGLELINE) && (c == '\r' || c == '\n')) {
            // A carriage return followed by a line feed is a single line end; without the skip it
            // would add a blank line.
            if (c == '\r' && i + 1 < n && s[i + 1] == '\n') ++i;
            paras.emplace_back();
            continue;
        }
        if (!(fmt & DT_NOPREFIX) && c == '&') {
            // "&&" gives a plain ampersand, "&File" gives "File" with the F marked, and an
            // ampersand at the very end of the text is dropped.
            if (i + 1 < n && s[i + 1] == '&') {
                paras.back().push_back(Glyph{'&', false});
                ++i;
            } else if (i + 1 < n) {
                paras.back().push_back(Glyph{s[i + 1], true});
                ++i;
            }
            continue;
        }
        paras.back().push_back(Glyph{c, false});
    }
    if (!(fmt & DT_WORDBREAK) || (fmt & DT_SINGLELINE)) return paras;
    std::vector<Line> out;
    for (const Line& p : paras) {
        Line cur;
        size_t i = 0;
        // Keeps blank lines from the source text, which the word loop below would produce nothing
        // for.
        if (p.empty()) out.emplace_back();
        while (i < p.size()) {
            // The next word with the spaces before it.
            size_t j = i;
            while (j < p.size() && p[j].ch == ' ') ++j;
            while (j < p.size() && p[j].ch != ' ') ++j;
            Line trial = cur;
            trial.insert(trial.end(), p.begin() + static_cast<long>(i), p.begin() + static_cast<long>(j));
            // An empty current line accepts any word, which also guarantees that the loop moves
            // forward. With letters 7 wide, a space 4 wide and a limit of 20, "aa" (14) fits but
            // "aa bb" (32) does not, so "bb" starts the next line.
            if (lay.Width(trial) <= maxWidth || cur.empty()) {
                // A word alone wider than the rectangle stays whole.
                cur = trial;
                i = j;
            } else {
                out.push_back(cur);
                cur.clear();
                while (i < p.size() && p[i].ch == ' ') ++i;  // spaces at a break vanish
            }
        }
        // If only trailing spaces were left after a break, they have been skipped and the line is
        // empty, so no blank line is added.
        if (!cur.empty()) out.push_back(cur);
    }
    if (out.empty()) out.emplace_back();
    return out;
}

}  // namespace

int DrawText(HDC hdc, LPCSTR text, int count, RECT* rc, UINT fmt) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || rc == nullptr || text == nullptr) return 0;
    if (count < 0) count = static_cast<int>(std::strlen(text));
    const RealFont* f = RealizeFont(dc);
    if (f == nullptr) return 0;
    // With DT_TABSTOP the high byte is the tab size, not flags.
    int tabChars = 8;
    if (fmt & DT_TABSTOP) {
        tabChars = (fmt >> 8) & 0xFF;
        // The high byte has to be cleared once the tab size is read, because its bits double as
        // flags: a tab size of 4 would otherwise read as DT_CALCRECT and nothing would be drawn.
        fmt &= 0x00FF;
    }
    Layout lay;
    lay.f = f;
    lay.extra = ScaleX(dc, dc->st.charExtra);
    // Stops are counted in average character widths: 8 characters of 6 pixels put one every 48. A
    // tab size of 0 is raised to 1, which keeps the remainder in Advance valid.
    lay.tab = (fmt & DT_EXPANDTABS) ? std::max(1, tabChars) * f->ave : 0;
    RECT d = ToDeviceRect(dc, rc->left, rc->top, rc->right, rc->bottom);
    int lineHeight = f->height() + ((fmt & DT_EXTERNALLEADING) ? f->extLead : 0);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    std::vector<Line> lines = Lines(s, count, fmt, lay, d.right - d.left);
    int total = lineHeight * static_cast<int>(lines.size());

    if (fmt & DT_CALCRECT) {
        // Measuring changes only the right and bottom edges and draws nothing. Lines were already
        // broken to the incoming width, so with DT_WORDBREAK the caller must set that width
        // beforehand.
        int widest = 0;
        for (const Line& l : lines) widest = std::max(widest, lay.Width(l));
        POINT a = ToLogical(dc, d.left, d.top);
        POINT b = ToLogical(dc, d.left + widest, d.top + total);
        rc->right = rc->left + std::abs(b.x - a.x);
        rc->bottom = rc->top + std::abs(b.y - a.y);
        POINT h0 = ToLogical(dc, 0, 0);
        POINT h1 = ToLogical(dc, 0, total);
        return std::abs(h1.y - h0.y);
    }

    Target t;
    if (!MakeTarget(dc, t)) return 0;
    RECT box{d.left + t.origin.x, d.top + t.origin.y, d.right + t.origin.x, d.bottom + t.origin.y};
    if (!(fmt & DT_NOCLIP)) t.clip.Intersect(box);
    int y = box.top;
    // Vertical alignment applies to single-line text only; other text starts at the top. A
    // 17-pixel line in a box 40 high starts 11 pixels down, and one taller than the box starts
    // above it when centred.
    if (fmt & DT_SINGLELINE) {
        if (fmt & DT_VCENTER) {
            y = box.top + ((box.bottom - box.top) - lineHeight) / 2;
        } else if (fmt & DT_BOTTOM) {
            y = box.bottom - lineHeight;
        }
    }
    for (const Line& l : lines) {
        int w = lay.Width(l);
        int x = box.left;
        if (fmt & DT_CENTER) {
            x = box.left + ((box.right - box.left) - w) / 2;
        } else if (fmt & DT_RIGHT) {
            x = box.right - w;
        }
        Run run;
        int cx = 0;
        for (const Glyph& g : l) {
            int a = lay.Advance(g, cx);
            // An expanded tab moves the pen but adds no glyph, so the font's own picture for the
            // tab character is not drawn. A line of nothing but tabs leaves an empty run, which
            // PaintRun ignores.
            if (!(g.ch == '\t' && lay.tab > 0)) {
                run.chars.push_back(g.ch);
                run.xs.push_back(x + cx);
                run.underline.push_back(g.mark);
            }
            cx += a;
        }
        run.right = x + cx;
        int baseline = y + f->ascent;
        if (dc->st.bkMode == OPAQUE && w > 0) {
            // Covers the font's cell height only, so the gap added by DT_EXTERNALLEADING between
            // lines keeps what was behind it.
            ApplyRect(t, RECT{x, y, x + w, y + f->height()}, PaintOfColor(t, dc->st.bk), R2_COPYPEN);
        }
        // Each line has its own pivot at the left end of its baseline, so a font with an
        // escapement turns every line about its own start.
        PaintRun(dc, t, f, run, baseline, POINT{x, baseline});
        y += lineHeight;
    }
    POINT h0 = ToLogical(dc, 0, 0);
    POINT h1 = ToLogical(dc, 0, total);
    // The answer is the height of all lines in logical units, the same value the DT_CALCRECT
    // branch returns, wherever alignment placed the text.
    return std::abs(h1.y - h0.y);
}
