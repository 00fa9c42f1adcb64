// A typed table and a chart whose range slots name parts of it, for the
// tests of the builder's series pass.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "calc/engine/valstack.h"
#include "charts/builder/bounds.h"
#include "charts/builder/scale.h"
#include "charts/builder/series.h"
#include "charts/builder/view.h"
#include "charts/model/record.h"
#include "core/files/openfiles.h"
#include "model/attrs/attrs.h"
#include "core/memory/farmem.h"
#include "model/cells/modelhooks.h"
#include "model/cells/refnode.h"
#include "model/recalc/recalc.h"
#include "testsupport/model_fixture.h"

namespace chart_tests {

inline std::map<int, FarAddr>& SlotNodes() {
    static std::map<int, FarAddr> nodes;
    return nodes;
}

inline FarAddr SlotNode(int slot, const uint8_t*) {
    auto it = SlotNodes().find(slot);
    return it == SlotNodes().end() ? 0 : it->second;
}

class SeriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartModel();
        ASSERT_EQ(AttrInit(false), kErrOk);
        ASSERT_EQ(FileSheetsInsert(0, 1), 0);
        SlotNodes().clear();
        ChartSlotNodeSourceSet(SlotNode);
        std::memset(chart, 0, sizeof chart);
        ChartRecordInit(chart);
    }
    void TearDown() override {
        ChartBuildEnd();
        ChartSlotNodeSourceSet(nullptr);
        EXPECT_EQ(ValDepth(), 0);
        AttrTerm();
        ModelReset();
    }

    // Types a column of entries from a cell down ("" leaves a cell blank).
    static void Column(const char* top, std::initializer_list<const char*> entries) {
        CellAddr a = testsupport::CellAt(top);
        for (const char* e : entries) {
            if (*e) {
                ASSERT_EQ(CellEnterTyped(a, e), 0) << e;
            }
            a = AddrMake(AddrColumn(a), AddrRow(a) + 1, AddrSheet(a));
        }
        RecalcIfNeeded(true);
    }
    static FarAddr Node(const char* from, const char* to) {
        return RefNodeForRange(RangeMake(testsupport::CellAt(from), testsupport::CellAt(to)), 0);
    }
    // The value range (attribute 0) or label range (1) of a series; series
    // 23 is the X range.
    static void Range(int series, const char* from, const char* to, int attribute = 0) {
        SlotNodes()[ChartSlotOf(series, attribute)] = Node(from, to);
    }
    void Type(uint8_t type) { chart[kChartOffType] = type; }
    void Manual(int axis, long double lo, long double hi, uint8_t bits = kChartAxisManualLow | kChartAxisManualHigh) {
        chart[kChartOffAxisFlags + axis] |= bits;
        ChartRealSet(chart + kChartOffManualLow + 10 * axis, lo);
        ChartRealSet(chart + kChartOffManualHigh + 10 * axis, hi);
    }

    // Runs the series pass; its answer.
    int Pass() {
        EXPECT_TRUE(ChartBuildBegin(&build, chart));
        return ChartSeriesBounds();
    }
    uint16_t Count(int series) const { return MemRd16(build.layout + kLayoutOffSeriesValues + 2 * series); }
    uint16_t XCount() const { return MemRd16(build.layout + kLayoutOffXCount); }
    uint16_t Longest() const { return MemRd16(build.layout + kLayoutOffLongest); }
    // "low..high" of an axis's data bounds.
    std::string Bounds(int axis) const {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.10Lg..%.10Lg", ChartRealGet(build.layout + kLayoutOffDataLow + 10 * axis),
                      ChartRealGet(build.layout + kLayoutOffDataHigh + 10 * axis));
        return buf;
    }

    uint8_t chart[kChartRecordBytes];
    ChartBuildState build;
};

}  // namespace chart_tests
