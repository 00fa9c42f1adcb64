// A chart over a typed table with an empty display list, for the tests of
// the layout steps: the builder's state as the build's first steps leave
// it, and readers of the records the steps wrote.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/builder/builder.h"
#include "charts/builder/layout.h"
#include "charts/builder/layout_internal.h"
#include "charts/builder/tests/series_fixture.h"
#include "charts/builder/view.h"
#include "charts/model/setters.h"
#include "charts/render/tests/decoder.h"
#include "core/memory/pool.h"

namespace chart_tests {

// The list's head and the element table (elements.h cannot share a file
// with series.h).
uint8_t* LayoutListBegin(bool valueTable, bool threeD);
void LayoutListEnd(uint8_t* head);

// One text record as played.
struct PlacedText {
    uint16_t x = 0, y = 0;
    uint8_t align = 0, flags = 0;
    uint16_t angle = 0;
    std::string text;
};

class LayoutTest : public SeriesTest {
protected:
    void SetUp() override {
        SeriesTest::SetUp();
        ChartCurrentSet(chart);
    }
    void TearDown() override {
        if (head) LayoutListEnd(head);
        head = nullptr;
        ChartCurrentSet(nullptr);
        SeriesTest::TearDown();
    }
    // Begins the build as its first step does: the series pass, a fresh
    // builder over the whole square, an empty list.
    void Begin() {
        Pass();
        ChartBuilderReset();
        ChartB().horizontal = (build.flags & kBuildFlagHorizontal) != 0;
        ChartB().firstPass = true;
        ChartPlotAreaDerive();
        if (head) LayoutListEnd(head);
        head = LayoutListBegin(build.valueTable, build.threeD);
        ASSERT_NE(head, nullptr);
    }
    void Text(int n, const char* text) { ASSERT_EQ(ChartTextSet(n, text), kErrOk); }
    // The cell of the stub's metrics (a test sets texts by characters).
    static uint32_t CellH() {
        uint32_t w = 0, h = 0;
        ChartTextCellSize(0, &w, &h);
        return h;
    }
    static uint32_t CellW() {
        uint32_t w = 0, h = 0;
        ChartTextCellSize(0, &w, &h);
        return w;
    }
    static uint32_t Width(const std::string& s) {
        return static_cast<uint32_t>(ChartTextWidth(static_cast<int>(s.size()), s.c_str()));
    }

    // The text records of an element's chunk (active or not), with the
    // alignment and angle records before them.
    std::vector<PlacedText> Texts(uint16_t code) const {
        std::vector<PlacedText> out;
        uint8_t* p = LayoutElementFind(code);
        if (!p) return out;
        uint8_t* data = nullptr;
        uint32_t n = ChartDlBlockData(p, &data);
        uint8_t align = 0;
        uint16_t angle = 0;
        for (const auto& r : dltest::Records(p, n - static_cast<uint32_t>(p - data))) {
            if (r.op == kDlLink) break;
            if (r.op == kDlAlign) align = r.flags & 0x1F;
            if (r.op == kDlTextAngle) angle = r.Word(0);
            if (r.op != kDlText) continue;
            PlacedText t;
            t.x = r.Word(0);
            t.y = r.Word(1);
            t.align = align;
            t.angle = angle;
            t.flags = r.flags & 0xE0;
            uint32_t far = static_cast<uint32_t>(r.Word(3) | (r.Word(4) << 16));
            if (const char* s = static_cast<const char*>(MemNearOf(far))) t.text.assign(s, r.Word(2));
            out.push_back(t);
        }
        return out;
    }
    // The records of an element's chunk past its element-code record.
    std::vector<dltest::Record> Chunk(uint16_t code) const {
        std::vector<dltest::Record> out;
        uint8_t* p = LayoutElementFind(code);
        if (!p) return out;
        uint8_t* data = nullptr;
        uint32_t n = ChartDlBlockData(p, &data);
        for (auto& r : dltest::Records(p, n - static_cast<uint32_t>(p - data))) {
            if (r.op == kDlLink) break;
            out.push_back(r);
        }
        return out;
    }
    struct Box {
        uint16_t left, top, right, bottom;
    };
    Box Stored(int group) const {
        Box b{};
        ChartPlacementGet(group, &b.left, &b.top, &b.right, &b.bottom);
        return b;
    }
    // Stores a group's rectangle as the chart's editor leaves it.
    void Place(int group, uint16_t left, uint16_t top, uint16_t right, uint16_t bottom) {
        uint8_t* p = chart + kChartOffPlacementParams + 8 * group;
        MemWr16(p, left);
        MemWr16(p + 2, top);
        MemWr16(p + 4, right);
        MemWr16(p + 6, bottom);
    }
    uint16_t PlotRect(int edge) const { return ChartPlotRectGet(edge); }

    uint8_t* head = nullptr;
};

}  // namespace chart_tests
