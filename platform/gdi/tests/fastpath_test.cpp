// The shortcuts for common fills, copies and text against the general raster
// path: every case is drawn twice on the same starting pixels, once each
// way, and the two surfaces must agree bit for bit (the bits above the
// colour included).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/testapi.h"

namespace {

constexpr int kW = 48;
constexpr int kH = 36;

// How a case limits drawing: nothing beyond the surface DC's own limit, a
// rectangle, two rectangles (a region of several bands), or nothing at all.
enum class Clip { None, Rect, TwoRects, Empty };

const Clip kClips[] = {Clip::None, Clip::Rect, Clip::TwoRects, Clip::Empty};

struct Canvas {
    std::vector<uint32_t> px;
    GdiSurface s;
    explicit Canvas(uint32_t seed) : px(static_cast<size_t>(kW) * kH) {
        // Noise, with stray bits above the colour in some pixels.
        for (uint32_t& p : px) {
            seed = seed * 1103515245u + 12345u;
            p = (seed >> 4) & ((seed & 0x100) ? 0xFFFFFFFFu : 0x00FFFFFFu);
        }
        s = GdiSurface{px.data(), kW, kH, kW};
    }
};

void ApplyClip(HDC dc, Clip c) {
    switch (c) {
        case Clip::None: break;
        case Clip::Rect: IntersectClipRect(dc, 4, 3, 30, 25); break;
        case Clip::TwoRects: {
            HRGN a = CreateRectRgn(2, 2, 20, 14);
            HRGN b = CreateRectRgn(10, 8, 40, 30);
            CombineRgn(a, a, b, RGN_OR);
            SelectClipRgn(dc, a);
            DeleteObject(a);
            DeleteObject(b);
            break;
        }
        case Clip::Empty: IntersectClipRect(dc, 10, 10, 10, 20); break;
    }
}

// Draws `draw` on a fresh pair of canvases (the first is drawn on, the
// second is another DC's surface) with the shortcuts on and off, and
// answers both results of the first canvas.
using Draw = std::function<void(HDC dc, HDC other)>;

std::vector<uint32_t> DrawOnce(const Draw& draw, Clip clip, bool fast) {
    Canvas a(7);
    Canvas b(99);
    // An origin and a limit away from the surface edges, as window DCs have.
    HDC dc = GdiCreateSurfaceDC(&a.s, POINT{3, 2}, RECT{1, 1, kW - 2, kH - 1});
    HDC other = GdiCreateSurfaceDC(&b.s, POINT{0, 0}, RECT{0, 0, kW, kH});
    ApplyClip(dc, clip);
    GdiUseFastPaths(fast);
    draw(dc, other);
    GdiUseFastPaths(true);
    GdiDeleteSurfaceDC(dc);
    GdiDeleteSurfaceDC(other);
    return a.px;
}

void ExpectSameBothWays(const Draw& draw, const std::string& what) {
    for (Clip clip : kClips) {
        std::vector<uint32_t> fast = DrawOnce(draw, clip, true);
        std::vector<uint32_t> slow = DrawOnce(draw, clip, false);
        int differ = 0;
        int first = -1;
        for (size_t i = 0; i < fast.size(); ++i) {
            if (fast[i] != slow[i]) {
                if (first < 0) first = static_cast<int>(i);
                ++differ;
            }
        }
        EXPECT_EQ(differ, 0) << what << ", clip " << static_cast<int>(clip) << ", first at (" << first % kW << ","
                             << first / kW << ")";
    }
}

// Rectangles in the DC's coordinates: inside, one pixel, empty, inverted,
// across each edge of the limit, and larger than the surface.
const RECT kRects[] = {
    {5, 4, 25, 18}, {7, 7, 8, 8},     {9, 9, 9, 20},   {9, 9, 20, 9},     {20, 15, 6, 3},
    {-8, -6, 6, 5}, {30, 20, 60, 50}, {-5, 10, 60, 11}, {-10, -10, 80, 80},
};

TEST(FastPaths, PatternFillsWithoutASourceMatchTheGeneralPath) {
    const DWORD rops[] = {PATCOPY, BLACKNESS, WHITENESS, DSTINVERT, PATINVERT,
                          0x00AA0029 /* leaves the destination */, 0x000F0001 /* not pattern */,
                          0x00A000C9 /* pattern and destination */, 0x00FA0089 /* pattern or destination */};
    struct BrushCase {
        const char* name;
        std::function<HBRUSH()> make;
    };
    const BrushCase brushes[] = {
        {"solid", [] { return CreateSolidBrush(RGB(12, 200, 77)); }},
        {"palette index", [] { return CreateSolidBrush(PALETTEINDEX(3)); }},
        {"hatched", [] { return CreateHatchBrush(HS_DIAGCROSS, RGB(255, 0, 0)); }},
        {"null", [] { return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)); }},
    };
    for (const BrushCase& bc : brushes) {
        for (DWORD rop : rops) {
            for (const RECT& r : kRects) {
                ExpectSameBothWays(
                    [&](HDC dc, HDC) {
                        HBRUSH b = bc.make();
                        HGDIOBJ old = SelectObject(dc, b);
                        PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, rop);
                        SelectObject(dc, old);
                        DeleteObject(b);
                    },
                    std::string(bc.name) + " rop " + std::to_string(rop >> 16) + " rect " +
                        std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                        "," + std::to_string(r.bottom));
            }
        }
    }
}

TEST(FastPaths, RectangleFillsAndInversionsMatchTheGeneralPath) {
    for (const RECT& r : kRects) {
        std::string where = std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                            std::to_string(r.bottom);
        ExpectSameBothWays(
            [&](HDC dc, HDC) {
                HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
                FillRect(dc, &r, b);
                DeleteObject(b);
            },
            "FillRect " + where);
        ExpectSameBothWays([&](HDC dc, HDC) { InvertRect(dc, &r); }, "InvertRect " + where);
        ExpectSameBothWays(
            [&](HDC dc, HDC) {
                HBRUSH b = CreateSolidBrush(RGB(90, 0, 250));
                HGDIOBJ old = SelectObject(dc, b);
                Rectangle(dc, r.left, r.top, r.right, r.bottom);
                SelectObject(dc, old);
                DeleteObject(b);
            },
            "Rectangle " + where);
    }
}

TEST(FastPaths, CopiesWithinOneSurfaceMatchTheGeneralPathInEveryDirection) {
    // Moves of a block by every combination of directions, overlapping
    // their source or not, and blocks reaching past the DC's limit.
    const RECT blocks[] = {{4, 4, 30, 24}, {0, 0, kW, kH}, {10, 10, 11, 11}, {12, 5, 12, 20}, {-4, -3, 20, 15}};
    const int shifts[] = {-7, -1, 0, 1, 7};
    for (const RECT& r : blocks) {
        for (int dx : shifts) {
            for (int dy : shifts) {
                ExpectSameBothWays(
                    [&](HDC dc, HDC) {
                        BitBlt(dc, r.left + dx, r.top + dy, r.right - r.left, r.bottom - r.top, dc, r.left, r.top,
                               SRCCOPY);
                    },
                    "block " + std::to_string(r.left) + "," + std::to_string(r.top) + " by " + std::to_string(dx) +
                        "," + std::to_string(dy));
            }
        }
    }
}

TEST(FastPaths, CopiesBetweenSurfacesMatchTheGeneralPath) {
    struct Case {
        int x, y, w, h, sx, sy;
    };
    const Case cases[] = {
        {2, 3, 20, 15, 5, 6},    {0, 0, kW, kH, 0, 0},  {10, 10, 1, 1, 40, 30},  {5, 5, 30, 30, 30, 20},
        {5, 5, 20, 20, -10, -8}, {-6, -4, 20, 20, 0, 0}, {8, 8, 0, 10, 0, 0},
    };
    for (const Case& c : cases) {
        ExpectSameBothWays([&](HDC dc, HDC other) { BitBlt(dc, c.x, c.y, c.w, c.h, other, c.sx, c.sy, SRCCOPY); },
                           "from " + std::to_string(c.sx) + "," + std::to_string(c.sy) + " to " +
                               std::to_string(c.x) + "," + std::to_string(c.y));
    }
    // From a memory bitmap, whose limit is the bitmap.
    ExpectSameBothWays(
        [](HDC dc, HDC) {
            HDC mem = CreateCompatibleDC(dc);
            HBITMAP bm = CreateCompatibleBitmap(dc, 10, 8);
            HGDIOBJ old = SelectObject(mem, bm);
            PatBlt(mem, 0, 0, 10, 8, WHITENESS);
            SetPixel(mem, 3, 3, RGB(9, 8, 7));
            BitBlt(dc, 5, 5, 16, 16, mem, -2, -2, SRCCOPY);
            SelectObject(mem, old);
            DeleteObject(bm);
            DeleteDC(mem);
        },
        "from a memory bitmap");
}

TEST(FastPaths, TextMatchesTheGlyphsCairoDraws) {
    struct FontCase {
        const char* face;
        int height;
        int weight;
        BYTE italic, underline, strikeOut;
    };
    const FontCase fonts[] = {
        {"Arial", -13, FW_NORMAL, 0, 0, 0},
        {"Arial", -11, FW_BOLD, 0, 1, 0},
        {"Times New Roman", 20, FW_NORMAL, 1, 0, 1},
        {"Courier New", -12, FW_NORMAL, 0, 1, 1},
    };
    const char* text = "1,000.25 Wgj&y\xE9\x80";
    for (const FontCase& fc : fonts) {
        auto withFont = [&](HDC dc, const std::function<void()>& draw) {
            HFONT f = CreateFont(fc.height, 0, 0, 0, fc.weight, fc.italic, fc.underline, fc.strikeOut, 0, 0, 0, 0,
                                 0, fc.face);
            HGDIOBJ old = SelectObject(dc, f);
            SetTextColor(dc, RGB(20, 40, 200));
            SetBkColor(dc, RGB(250, 250, 0));
            draw();
            SelectObject(dc, old);
            DeleteObject(f);
        };
        std::string name = fc.face + std::string(" ") + std::to_string(fc.height);
        for (int mode : {OPAQUE, TRANSPARENT}) {
            ExpectSameBothWays(
                [&](HDC dc, HDC) {
                    withFont(dc, [&] {
                        SetBkMode(dc, mode);
                        TextOut(dc, -3, 4, text, 16);
                    });
                },
                name + " TextOut mode " + std::to_string(mode));
        }
        // A clip rectangle through the glyphs, with and without opaquing.
        for (UINT opts : {UINT{ETO_CLIPPED}, UINT{ETO_CLIPPED | ETO_OPAQUE}}) {
            ExpectSameBothWays(
                [&](HDC dc, HDC) {
                    withFont(dc, [&] {
                        SetBkMode(dc, TRANSPARENT);
                        SetTextAlign(dc, TA_BASELINE);
                        RECT r{6, 5, 33, 17};
                        ExtTextOut(dc, 2, 14, opts, &r, text, 16, nullptr);
                    });
                },
                name + " ExtTextOut options " + std::to_string(opts));
        }
        // Prefix marks and word breaks.
        ExpectSameBothWays(
            [&](HDC dc, HDC) {
                withFont(dc, [&] {
                    RECT r{1, 0, 40, 34};
                    DrawText(dc, "&Open a&&b &x wide words", -1, &r, DT_WORDBREAK | DT_CENTER);
                });
            },
            name + " DrawText");
    }
}

}  // namespace
