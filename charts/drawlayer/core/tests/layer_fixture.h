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
#include "testsupport/png_shot.h"

namespace drawtest {

// Writes the DC's pixels as an uncompressed PNG (in the test's temp
// folder, and in $CALCORA_SHOTS when that is set); the path written.
inline std::string ShotOf(HDC dc, int kW, int kH, const std::string& name) {
    SelectClipRgn(dc, 0);
    return testsupport::PngShotWrite("drawlayer_shots", name, kW, kH,
                                     [dc](int x, int y) { return GetPixel(dc, x, y); });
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
