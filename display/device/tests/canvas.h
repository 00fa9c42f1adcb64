// The device tests draw on a memory DC bound to the paint context, read
// its pixels and keep PNG pictures of what they drew (in the test's temp
// folder, and in $CALCORA_SHOTS when that is set).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/device/device.h"
#include "display/device/screen.h"
#include "display/paint/paintctx.h"
#include "testsupport/png_shot.h"
#include "platform/gdi/gdi.h"

class DeviceCanvas : public ::testing::Test {
protected:
    static constexpr int kW = 240;
    static constexpr int kH = 160;

    void SetUp() override {
        screen_ = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        dc_ = CreateCompatibleDC(0);
        bmp_ = CreateCompatibleBitmap(screen_, kW, kH);
        old_ = SelectObject(dc_, bmp_);
        ASSERT_EQ(PaintContextBind(dc_, 0), kErrOk);
        Paint().pageWidth = kW;
        Paint().pageHeight = kH;
        Clear();
        DevicePathBufferFree();
        ASSERT_EQ(DevicePathBufferAlloc(), kErrOk);
        GfxDeviceScreen();
        GfxDeviceAux();
        GfxDevice().reset();
        PaintAttrs() = DrawAttrs{};
    }

    void TearDown() override {
        DevicePathReallocSet(nullptr);
        DevUpdateRectSet(nullptr);
        PaintContextRelease();
        SelectObject(dc_, old_);
        DeleteObject(bmp_);
        DeleteDC(dc_);
        DeleteDC(screen_);
    }

    void Clear() {
        HBRUSH b = CreateSolidBrush(RGB(255, 255, 255));
        RECT r{0, 0, kW, kH};
        SelectClipRgn(dc_, 0);
        FillRect(dc_, &r, b);
        DeleteObject(b);
        Paint().applied = RECT{-1, -1, -1, -1};
    }

    // Pixels are read without the clip (GetPixel answers nothing outside
    // it); the paint context applies its clip again before it next draws.
    COLORREF At(int x, int y) const {
        if (Paint().applied.left != -1 || Paint().applied.right != -1) {
            SelectClipRgn(dc_, 0);
            Paint().applied = RECT{-1, -1, -1, -1};
        }
        return GetPixel(dc_, x, y);
    }
    bool Inked(int x, int y) const { return At(x, y) != RGB(255, 255, 255); }
    int InkIn(RECT r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += Inked(x, y) ? 1 : 0;
        return n;
    }
    int Ink() const { return InkIn(RECT{0, 0, kW, kH}); }

    // A solid fill in palette colour index.
    static void SolidFill(int index) {
        GfxDevice().fillBackground(index);
        GfxDevice().fillColour(index);
        GfxDevice().fillPattern(kPatternSolid);
    }

    // Writes the canvas as an uncompressed PNG; answers the path written.
    std::string Shot(const std::string& name) const {
        return testsupport::PngShotWrite("device_shots", name, kW, kH, [this](int x, int y) { return At(x, y); });
    }

    HDC screen_ = 0;
    HDC dc_ = 0;
    HBITMAP bmp_ = 0;
    HGDIOBJ old_ = 0;
};
