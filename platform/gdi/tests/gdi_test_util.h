// Shared fixture: a memory DC over a white colour bitmap.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/gdi/gdi.h"

// Gives each test a fresh 120 by 80 bitmap to draw on and ways to count the pixels that result.
// SetUp selects the bitmap into a memory DC and paints it white, tests draw through dc_, and the
// counters read it back with GetPixel. Drawing and reading share that DC, so a mapping or origin a
// test leaves set also shifts what Clear and the counters address.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class CanvasTest : public ::testing::Test {
protected:
    static constexpr int kW = 120;
    static constexpr int kH = 80;

    void SetUp() override {
        screen_ = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        dc_ = CreateCompatibleDC(0);
        // Made from the screen DC because a new memory DC holds a monochrome bitmap, and one
        // compatible with it would have no colour.
        bmp_ = CreateCompatibleBitmap(screen_, kW, kH);
        ASSERT_NE(dc_, 0);
        ASSERT_NE(bmp_, 0);
        old_ = SelectObject(dc_, bmp_);
        ASSERT_NE(old_, 0);
        Clear(kWhite);
    }

    void TearDown() override {
        // The bitmap must leave the DC before it can be deleted.
        SelectObject(dc_, old_);
        EXPECT_TRUE(DeleteObject(bmp_));
        EXPECT_TRUE(DeleteDC(dc_));
        EXPECT_TRUE(DeleteDC(screen_));
    }

    void Clear(COLORREF c) {
        HBRUSH b = CreateSolidBrush(c);
        RECT r{0, 0, kW, kH};
        FillRect(dc_, &r, b);
        DeleteObject(b);
    }

    // Pixels in [l,r) x [t,b) for which pred(colour) holds.
    int Count(RECT r, const std::function<bool(COLORREF)>& pred) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                if (pred(GetPixel(dc_, x, y))) ++n;
            }
        }
        return n;
    }
    int CountColor(RECT r, COLORREF c) const {
        return Count(r, [c](COLORREF p) { return p == c; });
    }
    int CountNot(RECT r, COLORREF c) const {
        return Count(r, [c](COLORREF p) { return p != c; });
    }
    // Non-white pixels outside the rectangle inside.
    int CountOutside(RECT inside, COLORREF bg = kWhite) const {
        int n = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                // Right and bottom are exclusive: with inside {10, 10, 20, 20}, x = 19 is skipped
                // but x = 20 is checked.
                bool in = x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
                if (!in && GetPixel(dc_, x, y) != bg) ++n;
            }
        }
        return n;
    }

    HDC screen_ = 0;
    HDC dc_ = 0;
    HBITMAP bmp_ = 0;
    HGDIOBJ old_ = 0;
};
