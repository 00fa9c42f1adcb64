// Sheets with object lists (file 0: sheets 0-1, file 1: sheet 2), a pane
// the screen geometry measures in (columns 9 characters of 8 pixels, rows
// of the sheet's default height), and the layer state of a program just
// started.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "charts/drawlayer/core/anchor.h"
#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/core/kinds.h"
#include "display/layer/tests/layer_fixture.h"
#include "display/paint/geometry.h"
#include "model/attrs/fonttable.h"
#include "platform/gdi/gdi.h"

namespace drawtest {

// Writes the DC's pixels as an uncompressed PNG (in the test's temp
// folder, and in $CALCORA_SHOTS when that is set); the path written.
inline std::string ShotOf(HDC dc, int kW, int kH, const std::string& name) {
        SelectClipRgn(dc, 0);
        std::vector<uint8_t> raw;
        for (int y = 0; y < kH; ++y) {
            raw.push_back(0);
            for (int x = 0; x < kW; ++x) {
                COLORREF c = GetPixel(dc, x, y);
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
        std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "drawlayer_shots";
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



class DrawLayerTest : public layertest::LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        if (HasFatalFailure()) return;
        LayerStateReset();
        pane_ = PaneGeometry{};
        pane_.pane = RECT{0, 0, 800, 600};
        pane_.frame = false;
        DrawScreenPaneSet(&pane_);
        DrawCurrentRegion() = DrawRegion{};
        FmtSheetSelect(0);
        LayerCurrent().objectList = SheetObjectList(0);
    }
    void TearDown() override {
        DrawScreenPaneSet(nullptr);
        LayerStateReset();
        LayerTest::TearDown();
    }
    // An object of the kind made on the sheet and put into its list.
    static DrawObject* Put(int sheet, DrawObject* o, uint8_t subtype) {
        if (o == nullptr) return nullptr;
        FmtSheetSelect(sheet);
        DrawObjectLink(o, subtype, 0);
        DrawObjectInsert(o, 0);
        return o;
    }
    static RangeRect Cells(int c1, int r1, int c2, int r2, int sheet = 0) {
        RangeRect r;
        r.startColumn = static_cast<uint8_t>(c1);
        r.startRow = static_cast<uint16_t>(r1);
        r.endColumn = static_cast<uint8_t>(c2);
        r.endRow = static_cast<uint16_t>(r2);
        r.startSheet = r.endSheet = static_cast<uint8_t>(sheet);
        return r;
    }
    PaneGeometry pane_;
};

}  // namespace drawtest
