// A chart over a typed table, built up to the series step: the series
// pass, the value scales, a plot area and category slots set by hand, and
// a list head whose chunks the step writes. Positions are checked against
// the data through the axis scales the build computed.
#pragma once

#include <cmath>
#include <vector>

#include "charts/builder/axes.h"
#include "charts/builder/builder.h"
#include "charts/builder/plot.h"
#include "charts/builder/tests/series_fixture.h"
#include "charts/model/setters.h"
#include "charts/render/dlshapes.h"
#include "charts/render/tests/decoder.h"

// elements.h keeps its own series-slot count; the tests reach the chunks
// through these two.
uint8_t* ChartElementFind(uint16_t code);
void ChartDlFreeAll(uint8_t* head);

namespace chart_tests {

struct PlotListFacts {
    const uint8_t* slotKind;
    bool threeD;
    bool valueTable;
};
void PlotElementsHead(uint8_t* head);
void PlotElementsSetup(const PlotListFacts& f);

struct Box {
    int x0, y0, x1, y1;
};

class PlotTest : public SeriesTest {
protected:
    void SetUp() override {
        SeriesTest::SetUp();
        ChartCurrentSet(chart);
        ChartBuilderReset();
        ChartDlDepth() = ChartDl3d{};
        head = ChartDlBlockAlloc(kDlHeadBytes, kDlKindHead);
        ASSERT_NE(head, nullptr);
        ElementsHead(head);
    }
    void TearDown() override {
        ChartDlFreeAll(head);
        ElementsHead(nullptr);
        ChartCurrentSet(nullptr);
        SeriesTest::TearDown();
    }
    static void ElementsHead(uint8_t* h) { PlotElementsHead(h); }
    static void ElementsSetup(const ChartBuildState& b) {
        PlotElementsSetup(PlotListFacts{b.slotKind, b.threeD, b.valueTable});
    }

    // Series entries of their own (with the default look) for series 0..n-1.
    void Entries(int n) {
        for (int s = 0; s < n; ++s) ASSERT_EQ(ChartSeriesAdd(chart, s), kErrOk);
    }

    // The series pass, every axis's scale, and the slots of n categories:
    // slot W, bars of B = W / 2 starting W / 4 into each slot.
    void Prepare(int categories, int bars = 1) {
        Pass();
        for (int a = 0; a < 3; ++a) ChartAxisScaleSetup(a);
        ChartBuilder& cb = ChartB();
        cb.plot.left = 4000;
        cb.plot.right = 64000;
        cb.plot.bottom = 2000;
        cb.plot.top = 62000;
        ChartPlotAreaDerive();
        cb.slot = static_cast<uint16_t>((cb.plot.right - cb.plot.left) / categories);
        cb.barGroup = static_cast<uint16_t>(cb.slot / 2);
        cb.barWidth = static_cast<uint16_t>(cb.barGroup / bars);
        cb.barStart = static_cast<uint16_t>(cb.plot.left + cb.slot / 4);
        cb.barEnd = static_cast<uint16_t>(cb.barStart + cb.barWidth);
        ChartDlDepth().on = build.threeD;
        ElementsSetup(build);
    }

    long double Low(int a) const { return ChartRealGet(build.layout + kLayoutOffAxisLow + 10 * a); }
    long double High(int a) const { return ChartRealGet(build.layout + kLayoutOffAxisHigh + 10 * a); }
    // The y of a value on an axis (log10 of it on a logarithmic one).
    int Y(long double v, int a = 1) const {
        const ChartPlotArea& p = ChartB().plot;
        if (build.axisScale[a] == 1) v = std::log10(v);
        return static_cast<int>(std::trunc(p.bottom + (v - Low(a)) * (p.top - p.bottom) / (High(a) - Low(a))));
    }
    int X(long double v) const {
        const ChartPlotArea& p = ChartB().plot;
        return static_cast<int>(std::lround(p.left + (v - Low(0)) * (p.right - p.left) / (High(0) - Low(0))));
    }
    int SlotX(int category) const { return ChartB().barStart + category * ChartB().slot; }

    // The records of a chunk, after its element record, up to its link back.
    std::vector<dltest::Record> Chunk(uint16_t code) const {
        uint8_t* p = ChartElementFind(code);
        if (p == nullptr) return {};
        uint8_t* data = nullptr;
        uint32_t n = ChartDlBlockData(p, &data);
        bool ok = false;
        auto all = dltest::Records(p, n - kDlLinkBytes - (p - data), &ok);
        EXPECT_TRUE(ok) << "a record of chunk " << code << " runs past its block";
        return all;
    }
    static std::vector<dltest::Record> Only(const std::vector<dltest::Record>& rs, uint8_t op) {
        std::vector<dltest::Record> out;
        for (const auto& r : rs)
            if (r.op == op) out.push_back(r);
        return out;
    }
    static Box BoxOf(const dltest::Record& r) { return Box{r.Word(0), r.Word(1), r.Word(2), r.Word(3)}; }
    static bool Active(const dltest::Record& r) { return (r.flags & 0x20) != 0; }
    static uint16_t Marks(int s) { return static_cast<uint16_t>(93 + 2 * s); }
    static uint16_t Markers(int s) { return static_cast<uint16_t>(138 + s); }

    uint8_t* head = nullptr;
};

}  // namespace chart_tests
