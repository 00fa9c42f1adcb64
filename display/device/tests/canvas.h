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
        std::vector<uint8_t> raw;
        for (int y = 0; y < kH; ++y) {
            raw.push_back(0);
            for (int x = 0; x < kW; ++x) {
                COLORREF c = At(x, y);
                raw.push_back(GetRValue(c));
                raw.push_back(GetGValue(c));
                raw.push_back(GetBValue(c));
            }
        }
        std::vector<uint8_t> z{0x78, 0x01};
        uint32_t s1 = 1, s2 = 0;
        for (uint8_t b : raw) {
            s1 = (s1 + b) % 65521;
            s2 = (s2 + s1) % 65521;
        }
        for (size_t at = 0; at < raw.size();) {
            size_t n = std::min<size_t>(65535, raw.size() - at);
            z.push_back(at + n == raw.size() ? 1 : 0);
            z.push_back(static_cast<uint8_t>(n));
            z.push_back(static_cast<uint8_t>(n >> 8));
            z.push_back(static_cast<uint8_t>(~n));
            z.push_back(static_cast<uint8_t>(~n >> 8));
            z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
            at += n;
        }
        uint32_t adler = (s2 << 16) | s1;
        for (int i = 3; i >= 0; --i) z.push_back(static_cast<uint8_t>(adler >> (8 * i)));
        std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        auto be32 = [](std::vector<uint8_t>& o, uint32_t v) {
            for (int i = 3; i >= 0; --i) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
            be32(png, static_cast<uint32_t>(data.size()));
            std::vector<uint8_t> body(type, type + 4);
            body.insert(body.end(), data.begin(), data.end());
            uint32_t crc = 0xFFFFFFFF;
            for (uint8_t b : body) {
                crc ^= b;
                for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
            }
            png.insert(png.end(), body.begin(), body.end());
            be32(png, ~crc);
        };
        std::vector<uint8_t> ihdr;
        be32(ihdr, kW);
        be32(ihdr, kH);
        ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
        chunk("IHDR", ihdr);
        chunk("IDAT", z);
        chunk("IEND", {});
        std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "device_shots";
        std::filesystem::create_directories(dir);
        std::filesystem::path file = dir / (name + ".png");
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                    static_cast<std::streamsize>(png.size()));
        if (const char* shots = std::getenv("CALCORA_SHOTS")) {
            std::error_code ec;
            std::filesystem::create_directories(shots, ec);
            std::filesystem::copy_file(file, std::filesystem::path(shots) / file.filename(),
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
        return file.string();
    }

    HDC screen_ = 0;
    HDC dc_ = 0;
    HBITMAP bmp_ = 0;
    HGDIOBJ old_ = 0;
};
