// A build set up by hand over the series fixture's table: the builder's
// state, a display list's head block, the series pass and the scales, so
// that one step can run and its chunks be decoded.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "charts/builder/axes.h"
#include "charts/builder/builder.h"
#include "charts/builder/elements.h"
#include "charts/builder/tests/series_fixture.h"
#include "charts/render/dlist.h"
#include "charts/render/dlshapes.h"
#include "charts/render/tests/decoder.h"
#include "core/app/hooks.h"

namespace chart_tests {

class DrawTest : public SeriesTest {
protected:
    void SetUp() override {
        SeriesTest::SetUp();
        EventHooksReset();
        ChartBuilderReset();
        ChartDlW() = ChartDlWriter{};
        ChartDlDepth() = ChartDl3d{};
        ChartElementsReset();
        head = ChartDlBlockAlloc(kDlHeadBytes, kDlKindHead);
        ASSERT_NE(head, nullptr);
        ChartElements().head = head;
        ChartB().head = head;
        ChartCurrentSet(chart);
        ChartPlotAreaDerive();
    }
    void TearDown() override {
        ChartDlFreeAll(head);
        EXPECT_EQ(ChartDlBlocksAlive(), 0);
        ChartDlDepth() = ChartDl3d{};
        ChartCurrentSet(nullptr);
        EventHooksReset();
        SeriesTest::TearDown();
    }
    // A new chart and an empty list for the next case of a table.
    void Fresh() {
        ChartBuildEnd();
        ChartDlFreeAll(head);
        head = ChartDlBlockAlloc(kDlHeadBytes, kDlKindHead);
        ASSERT_NE(head, nullptr);
        ChartElements().head = head;
        ChartBuilderReset();
        ChartB().head = head;
        ChartPlotAreaDerive();
        SlotNodes().clear();
        std::memset(chart, 0, sizeof chart);
        ChartRecordInit(chart);
    }
    // The series pass and the scales of every axis, as the build's first
    // step leaves them.
    void Begin() {
        Pass();
        ChartElements().threeD = build.threeD;
        ChartElements().valueTable = build.valueTable;
        for (int s = 0; s < 23; ++s) ChartElements().slotKind[s] = build.slotKind[s];
        for (int a = 0; a < 3; ++a) ChartAxisScaleSetup(a);
    }
    // The records of an element's chunk (empty when it has none).
    static std::vector<dltest::Record> Chunk(uint16_t code) {
        uint8_t* at = ChartElementFind(code);
        if (at == nullptr) return {};
        uint8_t* data = nullptr;
        uint32_t size = ChartDlBlockData(at, &data);
        std::vector<dltest::Record> out;
        for (auto& r : dltest::Records(at, size - static_cast<uint32_t>(at - data))) {
            if (r.op == kDlLink) break;
            out.push_back(r);
        }
        return out;
    }
    static std::vector<dltest::Record> Ops(uint16_t code, uint8_t op) {
        std::vector<dltest::Record> out;
        for (auto& r : Chunk(code))
            if (r.op == op) out.push_back(r);
        return out;
    }

    uint8_t* head = nullptr;
};

}  // namespace chart_tests
