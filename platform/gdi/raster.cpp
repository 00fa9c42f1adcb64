// Raster operations on surface pixels: ROP2 and ROP3 applied bitwise,
// brushes, block transfers, rectangles filled and framed, single pixels.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/printer_internal.h"

namespace gdi {

namespace {
constexpr uint32_t kRgb = 0x00FFFFFF;
}

bool g_fastPaths = true;

uint32_t ApplyRop2(int rop2, uint32_t p, uint32_t d) {
    switch (rop2) {
        case R2_COPYPEN: return p & kRgb;
        case R2_NOP: return d;
        case R2_XORPEN: return (p ^ d) & kRgb;
        case R2_NOT: return ~d & kRgb;
        default: break;
    }
    // The code less one is the truth table over (pen, dest) pairs: bit
    // 2*pen+dest holds the result.
    unsigned t = static_cast<unsigned>(rop2 - 1) & 0xF;
    uint32_t r = 0;
    if (t & 1) r |= ~p & ~d;
    if (t & 2) r |= ~p & d;
    if (t & 4) r |= p & ~d;
    if (t & 8) r |= p & d;
    return r & kRgb;
}

uint32_t ApplyRop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
    switch (rop) {
        case 0xCC: return s & kRgb;
        case 0xF0: return p & kRgb;
        case 0x55: return ~d & kRgb;
        case 0x66: return (s ^ d) & kRgb;
        case 0x88: return s & d & kRgb;
        case 0xEE: return (s | d) & kRgb;
        case 0x00: return 0;
        case 0xFF: return kRgb;
        case 0xAA: return d & kRgb;
        default: break;
    }
    // Bit 4*pat+2*src+dest of the code holds the result.
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if ((rop >> i) & 1) {
            uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
            r |= term;
        }
    }
    return r & kRgb;
}

Paint PaintOfColor(const Target& t, COLORREF c) {
    Paint p;
    p.none = false;
    p.solid = ResolveColor(t, c);
    return p;
}

namespace {

bool HatchBit(int hatch, int x, int y) {
    switch (hatch) {
        case HS_HORIZONTAL: return y == 7;
        case HS_VERTICAL: return x == 7;
        case HS_FDIAGONAL: return x == y;
        case HS_BDIAGONAL: return x + y == 7;
        case HS_CROSS: return x == 7 || y == 7;
        case HS_DIAGCROSS: return x == y || x + y == 7;
        default: return false;
    }
}

}  // namespace

Paint PaintOfBrush(const DC* dc, const Target& t, HBRUSH h, bool forceOpaque) {
    Paint p;
    const Brush* b = LookupAs<Brush>(h, Kind::Brush);
    if (b == nullptr || b->style == BS_NULL) return p;
    p.none = false;
    if (b->style == BS_SOLID) {
        p.solid = ResolveColor(t, b->color);
        return p;
    }
    p.patterned = true;
    p.orgX = static_cast<int>(static_cast<unsigned>(t.origin.x) + static_cast<unsigned>(dc->st.brushOrg.x));
    p.orgY = static_cast<int>(static_cast<unsigned>(t.origin.y) + static_cast<unsigned>(dc->st.brushOrg.y));
    uint32_t fore = ResolveColor(t, dc->st.text);
    uint32_t back = ResolveColor(t, dc->st.bk);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            int i = y * 8 + x;
            if (b->style == BS_HATCHED) {
                if (HatchBit(b->hatch, x, y)) {
                    p.pat[i] = ResolveColor(t, b->color);
                } else {
                    p.pat[i] = back;
                    p.hole[i] = !forceOpaque && dc->st.bkMode == TRANSPARENT;
                }
            } else if (b->patternMono) {
                // Monochrome patterns take the DC's colours: set bits the
                // background colour, clear bits the text colour.
                p.pat[i] = b->pattern[i] != 0 ? back : fore;
            } else {
                p.pat[i] = t.mono ? MonoPixel(b->pattern[i]) : b->pattern[i];
            }
        }
    }
    return p;
}

void ApplyPixel(const Target& t, int x, int y, const Paint& p, int rop2) {
    if (p.none || !t.clip.Contains(x, y)) return;
    if (t.vector != nullptr) {
        VectorRect(t, RECT{x, y, x + 1, y + 1}, p, rop2);
        return;
    }
    uint32_t c;
    if (!p.At(x, y, c)) return;
    uint32_t& d = t.surface->pixels[static_cast<size_t>(y) * t.surface->stride + x];
    d = ApplyRop2(rop2, c, d);
}

void ApplyRect(const Target& t, const RECT& r, const Paint& p, int rop2) {
    if (p.none) return;
    if (t.vector != nullptr) {
        VectorRect(t, r, p, rop2);
        return;
    }
    for (const RECT& c : t.clip.Rects()) {
        RECT i = RectIntersect(c, r);
        if (!p.patterned && rop2 == R2_COPYPEN) {
            // The common case: a plain fill.
            for (int y = i.top; y < i.bottom; ++y) {
                std::fill_n(t.surface->pixels + static_cast<size_t>(y) * t.surface->stride + i.left,
                            i.right - i.left, p.solid);
            }
            continue;
        }
        for (int y = i.top; y < i.bottom; ++y) {
            uint32_t* row = t.surface->pixels + static_cast<size_t>(y) * t.surface->stride;
            for (int x = i.left; x < i.right; ++x) {
                uint32_t col;
                if (p.At(x, y, col)) row[x] = ApplyRop2(rop2, col, row[x]);
            }
        }
    }
}

void ApplyMask(const Target& t, const Mask& m, const Paint& p, int rop2) {
    if (p.none || m.w <= 0 || m.h <= 0) return;
    if (t.vector != nullptr) {
        VectorMask(t, m, p, rop2);
        return;
    }
    RECT box{m.x0, m.y0, m.x0 + m.w, m.y0 + m.h};
    size_t stride = static_cast<size_t>(m.stride > 0 ? m.stride : m.w);
    for (const RECT& c : t.clip.Rects()) {
        RECT i = RectIntersect(c, box);
        for (int y = i.top; y < i.bottom; ++y) {
            uint32_t* row = t.surface->pixels + static_cast<size_t>(y) * t.surface->stride;
            const uint8_t* mrow = m.a.data() + static_cast<size_t>(y - m.y0) * stride;
            if (!p.patterned && rop2 == R2_COPYPEN && g_fastPaths) {
                // Sixteen pixels at a time: the mask bytes widen into
                // pixel masks that pick the colour or keep the pixel.
                uint32_t col = p.solid & kRgb;
                const uint8_t* mr = mrow - m.x0;
                int x = i.left;
#if defined(__SSE2__)
                const __m128i colour = _mm_set1_epi32(static_cast<int>(col));
                const __m128i zero = _mm_setzero_si128();
                for (; x + 16 <= i.right; x += 16) {
                    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mr + x));
                    __m128i set8 = _mm_cmplt_epi8(bytes, zero);   // bytes of 128 and more
                    int bits = _mm_movemask_epi8(set8);
                    if (bits == 0) continue;
                    if (bits == 0xFFFF) {
                        for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + 4 * k), colour);
                        continue;
                    }
                    __m128i lo16 = _mm_unpacklo_epi8(set8, set8), hi16 = _mm_unpackhi_epi8(set8, set8);
                    __m128i sel[4] = {_mm_unpacklo_epi16(lo16, lo16), _mm_unpackhi_epi16(lo16, lo16),
                                      _mm_unpacklo_epi16(hi16, hi16), _mm_unpackhi_epi16(hi16, hi16)};
                    for (int k = 0; k < 4; ++k) {
                        auto* at = reinterpret_cast<__m128i*>(row + x + 4 * k);
                        __m128i old = _mm_loadu_si128(at);
                        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(sel[k], colour), _mm_andnot_si128(sel[k], old)));
                    }
                }
#endif
                for (; x < i.right; ++x) {
                    if (mr[x] >= 128) row[x] = col;
                }
                continue;
            }
            for (int x = i.left; x < i.right; ++x) {
                if (mrow[x - m.x0] < 128) continue;
                uint32_t col;
                if (p.At(x, y, col)) row[x] = ApplyRop2(rop2, col, row[x]);
            }
        }
    }
}

}  // namespace gdi

using namespace gdi;

// ---------------------------------------------------------------------------
// Bitmaps.

namespace {

Bitmap* NewBitmap(int w, int h, int bitsPixel) {
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return nullptr;
    // Bounded so that a bad size from outside cannot exhaust memory.
    if (static_cast<int64_t>(w) * h > (int64_t{1} << 26)) return nullptr;
    Bitmap* bm = new Bitmap;
    bm->bitsPixel = bitsPixel;
    // A new bitmap starts black (its contents are undefined to callers).
    bm->pixels.assign(static_cast<size_t>(w) * h, 0);
    bm->surface = GdiSurface{bm->pixels.data(), w, h, w};
    return bm;
}

int RowBytes(int w, int bitsPixel) { return ((w * bitsPixel + 15) / 16) * 2; }

// Device-dependent bits: rows top-down, padded to 16 bits; monochrome is one
// bit a pixel (set = white), colour is blue, green, red bytes.
void StoreBits(Bitmap* bm, const uint8_t* src, size_t size) {
    int w = bm->surface.width;
    int h = bm->surface.height;
    size_t rb = static_cast<size_t>(RowBytes(w, bm->bitsPixel));
    for (int y = 0; y < h; ++y) {
        if ((y + 1) * rb > size) break;
        const uint8_t* row = src + y * rb;
        uint32_t* out = bm->pixels.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            if (bm->bitsPixel == 1) {
                out[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 0xFFFFFF : 0;
            } else if (bm->bitsPixel == 24) {
                const uint8_t* px = row + x * 3;
                out[x] = (uint32_t{px[2]} << 16) | (uint32_t{px[1]} << 8) | px[0];
            } else {
                const uint8_t* px = row + x * 4;
                out[x] = (uint32_t{px[2]} << 16) | (uint32_t{px[1]} << 8) | px[0];
            }
        }
    }
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1) return 0;
    if (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32) return 0;
    Bitmap* bm = NewBitmap(width, height, bitsPerPixel);
    if (bm == nullptr) return 0;
    if (bits != nullptr) {
        size_t size = static_cast<size_t>(RowBytes(width, static_cast<int>(bitsPerPixel))) * height;
        StoreBits(bm, static_cast<const uint8_t*>(bits), size);
    }
    return AddObject(bm);
}

HBITMAP CreateBitmapIndirect(const BITMAP* b) {
    if (b == nullptr) return 0;
    return CreateBitmap(b->bmWidth, b->bmHeight, b->bmPlanes, b->bmBitsPixel, b->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return 0;
    int bits = 24;
    if (dc->type == DCType::Memory) {
        Bitmap* cur = LookupAs<Bitmap>(dc->st.bitmap, Kind::Bitmap);
        if (cur != nullptr && cur->mono()) bits = 1;
    }
    // A zero size gives a 1x1 monochrome bitmap, as the 16-bit system did.
    if (width == 0 || height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
    Bitmap* bm = NewBitmap(width, height, bits);
    return bm != nullptr ? AddObject(bm) : 0;
}

LONG GetBitmapBits(HBITMAP h, LONG count, void* bits) {
    Bitmap* bm = LookupAs<Bitmap>(h, Kind::Bitmap);
    if (bm == nullptr || count <= 0 || bits == nullptr) return 0;
    int w = bm->surface.width;
    int rb = RowBytes(w, bm->bitsPixel);
    int64_t total = static_cast<int64_t>(rb) * bm->surface.height;
    int64_t n = std::min<int64_t>(count, total);
    uint8_t* out = static_cast<uint8_t*>(bits);
    std::memset(out, 0, static_cast<size_t>(n));
    for (int64_t off = 0; off < n; ++off) {
        int y = static_cast<int>(off / rb);
        int col = static_cast<int>(off % rb);
        const uint32_t* row = bm->pixels.data() + static_cast<size_t>(y) * w;
        uint8_t v = 0;
        if (bm->bitsPixel == 1) {
            for (int b = 0; b < 8; ++b) {
                int x = col * 8 + b;
                if (x < w && row[x] == 0xFFFFFF) v |= static_cast<uint8_t>(0x80 >> b);
            }
        } else {
            int bpp = bm->bitsPixel / 8;
            int x = col / bpp;
            int k = col % bpp;
            if (x < w && k < 3) v = static_cast<uint8_t>(row[x] >> (8 * k));
        }
        out[off] = v;
    }
    return static_cast<LONG>(n);
}

LONG SetBitmapBits(HBITMAP h, DWORD count, const void* bits) {
    Bitmap* bm = LookupAs<Bitmap>(h, Kind::Bitmap);
    if (bm == nullptr || bits == nullptr) return 0;
    int64_t total = static_cast<int64_t>(RowBytes(bm->surface.width, bm->bitsPixel)) * bm->surface.height;
    size_t n = static_cast<size_t>(std::min<int64_t>(count, total));
    StoreBits(bm, static_cast<const uint8_t*>(bits), n);
    return static_cast<LONG>(n);
}

DWORD GetBitmapDimension(HBITMAP) { return 0; }

// ---------------------------------------------------------------------------
// Block transfers.

namespace {

struct BltSource {
    bool ok = false;
    std::vector<uint32_t> px;  // copied first: source and destination may overlap
    int w = 0;
    int h = 0;
};

// Pixels of the source rectangle as the destination sees them: colour to
// monochrome through the source's background colour, monochrome to colour
// through the destination's text and background colours. Pixels outside the
// source surface are marked so they are left alone.
constexpr uint32_t kOutside = 0xFF000000;

bool FetchSource(DC* src, const Target& dst, DC* dstDC, int sx, int sy, int w, int h,
                 BltSource& out) {
    Target st;
    // A printer page keeps no pixels to copy from.
    if (!MakeTarget(src, st) || st.vector != nullptr) return false;
    out.w = w;
    out.h = h;
    out.px.assign(static_cast<size_t>(w) * h, kOutside);
    uint32_t srcBk = ResolveColor(Target{nullptr, false, {}, {}, st.palette}, src->st.bk);
    uint32_t fore = ResolveColor(dst, dstDC->st.text);
    uint32_t back = ResolveColor(dst, dstDC->st.bk);
    RECT lim = RectIntersect(RECT{0, 0, st.surface->width, st.surface->height},
                             src->type == DCType::Surface ? src->limit
                                                          : RECT{0, 0, st.surface->width, st.surface->height});
    for (int y = 0; y < h; ++y) {
        int yy = sy + y + st.origin.y;
        if (yy < lim.top || yy >= lim.bottom) continue;
        for (int x = 0; x < w; ++x) {
            int xx = sx + x + st.origin.x;
            if (xx < lim.left || xx >= lim.right) continue;
            uint32_t p = st.surface->pixels[static_cast<size_t>(yy) * st.surface->stride + xx] & kRgb;
            if (dst.mono && !st.mono) {
                p = (p == srcBk) ? 0xFFFFFF : 0;
            } else if (st.mono && !dst.mono) {
                p = (p != 0) ? back : fore;
            }
            out.px[static_cast<size_t>(y) * w + x] = p;
        }
    }
    out.ok = true;
    return true;
}

// Without a source and with a solid (or no) pattern every result bit
// depends on the destination bit alone: it is the bit of `ones` where the
// destination bit is set and the bit of `zeros` where it is clear. Most
// calls (PATCOPY, BLACKNESS, WHITENESS, DSTINVERT, PATINVERT) come here, and
// a whole row is written in one tight loop instead of a ROP per pixel.
void FillRows(const Target& t, const RECT& r, uint32_t pat, uint8_t rop) {
    uint32_t ones = ApplyRop3(rop, pat, 0, kRgb);
    uint32_t zeros = ApplyRop3(rop, pat, 0, 0);
    for (const RECT& c : t.clip.Rects()) {
        RECT i = RectIntersect(c, r);
        if (RectEmpty(i)) continue;
        size_t n = static_cast<size_t>(i.right - i.left);
        for (int yy = i.top; yy < i.bottom; ++yy) {
            uint32_t* row = t.surface->pixels + static_cast<size_t>(yy) * t.surface->stride + i.left;
            if (ones == zeros) {
                std::fill_n(row, n, ones);
            } else {
                for (size_t k = 0; k < n; ++k) row[k] = (row[k] & ones) | (~row[k] & zeros);
            }
        }
    }
}

// A block transfer onto a printer page: the colours the operation gives on
// white paper, as a fill when every pixel gets the same one.
void VectorBlt(const Target& t, const RECT& r, const BltSource* src, const Paint& pat, uint8_t rop) {
    RECT b = RectIntersect(r, t.clip.Box());
    if (RectEmpty(b)) return;
    if (rop == 0xAA) return;  // the destination as it is
    if (src == nullptr && !pat.patterned) {
        Paint p;
        p.none = false;
        p.solid = ApplyRop3(rop, pat.none ? 0 : pat.solid, 0, kRgb) & kRgb;
        VectorRect(t, r, p, R2_COPYPEN);
        return;
    }
    int w = b.right - b.left;
    int h = b.bottom - b.top;
    std::vector<uint32_t> img(static_cast<size_t>(w) * h, 0);
    for (int yy = b.top; yy < b.bottom; ++yy) {
        for (int xx = b.left; xx < b.right; ++xx) {
            uint32_t s = 0;
            if (src != nullptr) {
                s = src->px[static_cast<size_t>(yy - r.top) * src->w + (xx - r.left)];
                if (s == kOutside) continue;
            }
            uint32_t p = 0;
            if (!pat.none) pat.At(xx, yy, p);
            img[static_cast<size_t>(yy - b.top) * w + (xx - b.left)] = 0xFF000000u | (ApplyRop3(rop, p, s, kRgb) & kRgb);
        }
    }
    t.vector->Image(t.clip, b.left, b.top, w, h, img.data());
}

// Applies rop over the device rectangle (x, y, w, h) with an optional source.
void Blt(DC* dc, const Target& t, int x, int y, int w, int h, const BltSource* src, uint8_t rop) {
    Paint pat = RopUsesPattern(rop) ? PaintOfBrush(dc, t, dc->st.brush, true) : Paint{};
    // An operation that needs a pattern does nothing with the null brush.
    if (RopUsesPattern(rop) && pat.none) return;
    RECT r{x + t.origin.x, y + t.origin.y, x + t.origin.x + w, y + t.origin.y + h};
    if (t.vector != nullptr) {
        VectorBlt(t, r, src, pat, rop);
        return;
    }
    if (src == nullptr && !pat.patterned && g_fastPaths) {
        FillRows(t, r, pat.none ? 0 : pat.solid, rop);
        return;
    }
    for (const RECT& c : t.clip.Rects()) {
        RECT i = RectIntersect(c, r);
        for (int yy = i.top; yy < i.bottom; ++yy) {
            uint32_t* row = t.surface->pixels + static_cast<size_t>(yy) * t.surface->stride;
            for (int xx = i.left; xx < i.right; ++xx) {
                uint32_t s = 0;
                if (src != nullptr) {
                    s = src->px[static_cast<size_t>(yy - r.top) * src->w + (xx - r.left)];
                    if (s == kOutside) continue;
                }
                uint32_t p = 0;
                if (!pat.none) pat.At(xx, yy, p);
                row[xx] = ApplyRop3(rop, p, s, row[xx] & kRgb);
            }
        }
    }
}

}  // namespace

namespace {

// Copies n pixels without the bits above the colour, four at a time; to
// and from are the same row or do not overlap.
void CopyColours(uint32_t* to, const uint32_t* from, size_t n) {
    using Four = uint32_t __attribute__((vector_size(16)));
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        Four q;
        std::memcpy(&q, from + k, sizeof q);
        q &= kRgb;
        std::memcpy(to + k, &q, sizeof q);
    }
    for (; k < n; ++k) to[k] = from[k] & kRgb;
}

// One row of a copy, as memmove would give it when the two overlap; the
// bits above the colour are dropped as the general path drops them.
void CopyRow(uint32_t* to, const uint32_t* from, size_t n) {
    if (to + n <= from || to >= from + n) {
        CopyColours(to, from, n);
        return;
    }
    std::memmove(to, from, n * sizeof(uint32_t));
    CopyColours(to, to, n);
}

// SRCCOPY without a colour conversion: whole rows moved in place, in the
// order that reads every source pixel before it is overwritten. Answers
// false where only the general path gives the right pixels (a conversion,
// or one surface whose clip has several rectangles that the moved block
// crosses: copying one rectangle could spoil the source of the next).
bool CopyBlock(DC* src, const Target& t, int x, int y, int w, int h, int sx, int sy) {
    Target st;
    if (!MakeTarget(src, st) || st.mono != t.mono || st.vector != nullptr || t.vector != nullptr) return false;
    const GdiSurface* ss = st.surface;
    const GdiSurface* ds = t.surface;
    const uint32_t* sBegin = ss->pixels;
    const uint32_t* sEnd = ss->pixels + static_cast<size_t>(ss->stride) * ss->height;
    const uint32_t* dBegin = ds->pixels;
    const uint32_t* dEnd = ds->pixels + static_cast<size_t>(ds->stride) * ds->height;
    bool shared = sBegin < dEnd && dBegin < sEnd;
    if (shared && (sBegin != dBegin || ss->stride != ds->stride)) return false;
    RECT r{x + t.origin.x, y + t.origin.y, x + t.origin.x + w, y + t.origin.y + h};
    // Source surface coordinates are destination ones plus (ox, oy).
    int ox = sx + st.origin.x - r.left;
    int oy = sy + st.origin.y - r.top;
    RECT lim = RectIntersect(RECT{0, 0, ss->width, ss->height},
                             src->type == DCType::Surface ? src->limit : RECT{0, 0, ss->width, ss->height});
    // Destination pixels with a source pixel: the rest is left alone.
    RECT have = RectIntersect(r, RECT{lim.left - ox, lim.top - oy, lim.right - ox, lim.bottom - oy});
    if (RectEmpty(have)) return true;
    if (shared && t.clip.Rects().size() > 1) {
        RECT from{have.left + ox, have.top + oy, have.right + ox, have.bottom + oy};
        if (!RectEmpty(RectIntersect(from, have))) return false;
    }
    bool upward = shared && oy < 0;  // the source lies above: start at the bottom
    for (const RECT& c : t.clip.Rects()) {
        RECT i = RectIntersect(c, have);
        if (RectEmpty(i)) continue;
        size_t n = static_cast<size_t>(i.right - i.left);
        for (int k = 0; k < i.bottom - i.top; ++k) {
            int yy = upward ? i.bottom - 1 - k : i.top + k;
            uint32_t* to = ds->pixels + static_cast<size_t>(yy) * ds->stride + i.left;
            const uint32_t* from = ss->pixels + static_cast<size_t>(yy + oy) * ss->stride + (i.left + ox);
            CopyRow(to, from, n);
        }
    }
    return true;
}

}  // namespace

void GdiUseFastPaths(bool on) { gdi::g_fastPaths = on; }

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return FALSE;
    uint8_t code = static_cast<uint8_t>(rop >> 16);
    if (RopUsesSource(code)) return FALSE;
    if (MetaWords(dc, META_PATBLT, {static_cast<int>(rop & 0xFFFF), static_cast<int>(rop >> 16), height, width, y, x})) return TRUE;
    Target t;
    if (!MakeTarget(dc, t)) return FALSE;
    RECT d = ToDeviceRect(dc, x, y, x + width, y + height);
    Blt(dc, t, d.left, d.top, d.right - d.left, d.bottom - d.top, nullptr, code);
    return TRUE;
}

BOOL BitBlt(HDC hdest, int x, int y, int width, int height, HDC hsrc, int xs, int ys, DWORD rop) {
    DC* dc = gdi::DCOf(hdest);
    if (dc == nullptr) return FALSE;
    if (MetaBlt(dc, x, y, width, height, gdi::DCOf(hsrc), xs, ys, width, height, rop)) return TRUE;
    uint8_t code = static_cast<uint8_t>(rop >> 16);
    Target t;
    if (!MakeTarget(dc, t)) return FALSE;
    RECT d = ToDeviceRect(dc, x, y, x + width, y + height);
    int w = d.right - d.left;
    int h = d.bottom - d.top;
    if (!RopUsesSource(code)) {
        Blt(dc, t, d.left, d.top, w, h, nullptr, code);
        return TRUE;
    }
    DC* src = gdi::DCOf(hsrc);
    if (src == nullptr || w <= 0 || h <= 0) return src != nullptr ? TRUE : FALSE;
    POINT s = ToDevice(src, xs, ys);
    if (code == 0xCC && g_fastPaths && CopyBlock(src, t, d.left, d.top, w, h, s.x, s.y)) return TRUE;
    BltSource bs;
    if (!FetchSource(src, t, dc, s.x, s.y, w, h, bs)) return FALSE;
    Blt(dc, t, d.left, d.top, w, h, &bs, code);
    return TRUE;
}

BOOL StretchBlt(HDC hdest, int x, int y, int width, int height, HDC hsrc, int xs, int ys,
                int sw, int sh, DWORD rop) {
    if (width == sw && height == sh) return BitBlt(hdest, x, y, width, height, hsrc, xs, ys, rop);
    DC* dc = gdi::DCOf(hdest);
    DC* src = gdi::DCOf(hsrc);
    if (dc == nullptr) return FALSE;
    if (MetaBlt(dc, x, y, width, height, src, xs, ys, sw, sh, rop)) return TRUE;
    uint8_t code = static_cast<uint8_t>(rop >> 16);
    if (!RopUsesSource(code)) return PatBlt(hdest, x, y, width, height, rop);
    if (src == nullptr || width == 0 || height == 0 || sw == 0 || sh == 0) return FALSE;
    Target t;
    if (!MakeTarget(dc, t)) return FALSE;
    // Nearest source pixel for each destination pixel; negative extents mirror.
    POINT d0 = ToDevice(dc, x, y);
    POINT d1 = ToDevice(dc, x + width, y + height);
    POINT s0 = ToDevice(src, xs, ys);
    POINT s1 = ToDevice(src, xs + sw, ys + sh);
    int dw = std::abs(d1.x - d0.x);
    int dh = std::abs(d1.y - d0.y);
    int aw = std::abs(s1.x - s0.x);
    int ah = std::abs(s1.y - s0.y);
    if (dw == 0 || dh == 0 || aw == 0 || ah == 0) return TRUE;
    int sl = std::min(s0.x, s1.x);
    int stp = std::min(s0.y, s1.y);
    BltSource whole;
    if (!FetchSource(src, t, dc, sl, stp, aw, ah, whole)) return FALSE;
    bool flipX = (d1.x < d0.x) != (s1.x < s0.x);
    bool flipY = (d1.y < d0.y) != (s1.y < s0.y);
    BltSource scaled;
    scaled.w = dw;
    scaled.h = dh;
    scaled.px.resize(static_cast<size_t>(dw) * dh);
    for (int yy = 0; yy < dh; ++yy) {
        int sy = static_cast<int>(static_cast<int64_t>(yy) * ah / dh);
        if (flipY) sy = ah - 1 - sy;
        for (int xx = 0; xx < dw; ++xx) {
            int sx = static_cast<int>(static_cast<int64_t>(xx) * aw / dw);
            if (flipX) sx = aw - 1 - sx;
            scaled.px[static_cast<size_t>(yy) * dw + xx] = whole.px[static_cast<size_t>(sy) * aw + sx];
        }
    }
    Blt(dc, t, std::min(d0.x, d1.x), std::min(d0.y, d1.y), dw, dh, &scaled, code);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Rectangles and regions.

int FillRect(HDC hdc, const RECT* rc, HBRUSH brush) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || rc == nullptr) return 0;
    if (dc->meta != nullptr) {
        // Recorded as the brush selected, a pattern copy and the DC's own brush again.
        MetaSelect(dc, brush);
        MetaWords(dc, META_PATBLT, {0x0021, 0x00F0, rc->bottom - rc->top, rc->right - rc->left, rc->top, rc->left});
        MetaSelect(dc, dc->st.brush);
        return 1;
    }
    Target t;
    if (!MakeTarget(dc, t)) return 0;
    RECT d = ToDeviceRect(dc, rc->left, rc->top, rc->right, rc->bottom);
    d.left += t.origin.x;
    d.right += t.origin.x;
    d.top += t.origin.y;
    d.bottom += t.origin.y;
    ApplyRect(t, d, PaintOfBrush(dc, t, brush), R2_COPYPEN);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || rc == nullptr) return 0;
    Target t;
    if (!MakeTarget(dc, t)) return 0;
    RECT d = ToDeviceRect(dc, rc->left, rc->top, rc->right, rc->bottom);
    if (RectEmpty(d)) return 1;
    d.left += t.origin.x;
    d.right += t.origin.x;
    d.top += t.origin.y;
    d.bottom += t.origin.y;
    Paint p = PaintOfBrush(dc, t, brush);
    ApplyRect(t, RECT{d.left, d.top, d.right, d.top + 1}, p, R2_COPYPEN);
    if (d.bottom - d.top > 1) ApplyRect(t, RECT{d.left, d.bottom - 1, d.right, d.bottom}, p, R2_COPYPEN);
    ApplyRect(t, RECT{d.left, d.top + 1, d.left + 1, d.bottom - 1}, p, R2_COPYPEN);
    if (d.right - d.left > 1) ApplyRect(t, RECT{d.right - 1, d.top + 1, d.right, d.bottom - 1}, p, R2_COPYPEN);
    return 1;
}

void InvertRect(HDC hdc, const RECT* rc) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr || rc == nullptr) return;
    if (MetaWords(dc, META_PATBLT, {0x0009, 0x0055, rc->bottom - rc->top, rc->right - rc->left, rc->top, rc->left})) return;
    Target t;
    if (!MakeTarget(dc, t)) return;
    RECT d = ToDeviceRect(dc, rc->left, rc->top, rc->right, rc->bottom);
    Blt(dc, t, d.left, d.top, d.right - d.left, d.bottom - d.top, nullptr, 0x55);
}

namespace {

// Region in device units -> surface units, with a per-rectangle action.
template <typename Fn>
BOOL ForRegion(HDC hdc, HRGN h, Fn fn) {
    DC* dc = gdi::DCOf(hdc);
    RegionObj* r = LookupAs<RegionObj>(h, Kind::Region);
    if (dc == nullptr || r == nullptr) return FALSE;
    Target t;
    if (!MakeTarget(dc, t)) return FALSE;
    for (const RECT& q : r->rgn.Rects()) {
        RECT d = ToDeviceRect(dc, q.left, q.top, q.right, q.bottom);
        fn(dc, t, d);
    }
    return TRUE;
}

RECT Shift(const RECT& r, POINT o) { return RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y}; }

}  // namespace

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
    return ForRegion(hdc, rgn, [&](DC* dc, const Target& t, const RECT& d) {
        ApplyRect(t, Shift(d, t.origin), PaintOfBrush(dc, t, brush), R2_COPYPEN);
    });
}

BOOL PaintRgn(HDC hdc, HRGN rgn) {
    return ForRegion(hdc, rgn, [&](DC* dc, const Target& t, const RECT& d) {
        ApplyRect(t, Shift(d, t.origin), PaintOfBrush(dc, t, dc->st.brush), dc->st.rop2);
    });
}

BOOL InvertRgn(HDC hdc, HRGN rgn) {
    return ForRegion(hdc, rgn, [&](DC* dc, const Target& t, const RECT& d) {
        Blt(dc, t, d.left, d.top, d.right - d.left, d.bottom - d.top, nullptr, 0x55);
    });
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height) {
    DC* dc = gdi::DCOf(hdc);
    RegionObj* r = LookupAs<RegionObj>(rgn, Kind::Region);
    if (dc == nullptr || r == nullptr || width <= 0 || height <= 0) return FALSE;
    Target t;
    if (!MakeTarget(dc, t)) return FALSE;
    // The frame is the region less the region shrunk by the frame size.
    Region inner = r->rgn;
    for (int dx : {-width, width}) {
        Region s = r->rgn;
        s.Offset(dx, 0);
        inner.Intersect(s);
    }
    for (int dy : {-height, height}) {
        Region s = r->rgn;
        s.Offset(0, dy);
        inner.Intersect(s);
    }
    Region frame = r->rgn;
    frame.Subtract(inner);
    Paint p = PaintOfBrush(dc, t, brush);
    for (const RECT& q : frame.Rects()) {
        RECT d = ToDeviceRect(dc, q.left, q.top, q.right, q.bottom);
        ApplyRect(t, Shift(d, t.origin), p, R2_COPYPEN);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Pixels.

namespace {

// The surface pixel a point of the DC names, with the target it lies in;
// null without a DC or a surface, or when the clip leaves the point out.
uint32_t* ClippedPixel(HDC hdc, int x, int y, Target& t) {
    DC* dc = gdi::DCOf(hdc);
    if (dc == nullptr) return nullptr;
    if (!MakeTarget(dc, t) || t.vector != nullptr) return nullptr;
    POINT p = ToDevice(dc, x, y);
    int sx = p.x + t.origin.x;
    int sy = p.y + t.origin.y;
    if (!t.clip.Contains(sx, sy)) return nullptr;
    return &t.surface->pixels[static_cast<size_t>(sy) * t.surface->stride + sx];
}

}  // namespace

COLORREF GetPixel(HDC hdc, int x, int y) {
    Target t;
    const uint32_t* px = ClippedPixel(hdc, x, y, t);
    if (px == nullptr) return CLR_INVALID;
    return ToColorRef(*px & kRgb);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    if (DC* dc = gdi::DCOf(hdc); dc != nullptr && MetaWords(dc, META_SETPIXEL, {static_cast<int>(color & 0xFFFF), static_cast<int>(color >> 16), y, x})) return color;
    Target t;
    uint32_t* px = ClippedPixel(hdc, x, y, t);
    if (px == nullptr) return CLR_INVALID;
    *px = ResolveColor(t, color);
    return ToColorRef(*px);
}
