// A builder set up as the build loop leaves it before the pie or radar
// step: a typed table, a chart over it, the series pass run, an empty
// display list, a square output and a plot area of 10000..50000 each way.
// The tests read what the step wrote by playing the list.
#pragma once

#include <cmath>
#include <vector>

#include "charts/builder/builder.h"
#include "charts/builder/elements.h"
#include "charts/builder/pie.h"
#include "charts/builder/tests/series_fixture.h"
#include "charts/render/dlist.h"
#include "charts/render/tests/decoder.h"

namespace chart_tests {

class PieRadarTest : public SeriesTest {
protected:
    void SetUp() override {
        SeriesTest::SetUp();
        ChartBuilderReset();
        ChartElementsReset();
        ChartDlW() = ChartDlWriter{};
        head = ChartDlBlockAlloc(kDlHeadBytes, kDlKindHead);
        ASSERT_NE(head, nullptr);
        ChartElements().head = head;
        ChartB().head = head;
        target.ext1High = 1000;
        target.ext2High = 1000;
        ChartB().target = &target;
        ChartPlotArea& p = ChartB().plot;
        p.left = p.bottom = 10000;
        p.right = p.top = 50000;
        ChartPlotAreaDerive();
        ChartCurrentSet(chart);
    }
    void TearDown() override {
        ChartDlFreeAll(head);
        ChartElements().head = nullptr;
        ChartCurrentSet(nullptr);
        SeriesTest::TearDown();
    }

    // The series pass of the chart as it stands.
    void Prepare() {
        ASSERT_EQ(Pass(), 0);
        ChartElements().threeD = build.threeD;
    }

    // The active records played under one element code (the last element
    // record before them), optionally of one op only.
    std::vector<dltest::Record> Under(uint16_t code, uint8_t op = 0) const {
        std::vector<dltest::Record> out;
        uint16_t current = 0;
        for (const dltest::Record& r : dltest::Played(head)) {
            if (r.op == kDlElement) {
                current = r.Word(0);
                continue;
            }
            if (current == code && (op == 0 || r.op == op)) out.push_back(r);
        }
        return out;
    }
    // The element codes and records of one op, in the order they play.
    std::vector<std::pair<uint16_t, dltest::Record>> WithCodes(uint8_t op) const {
        std::vector<std::pair<uint16_t, dltest::Record>> out;
        uint16_t current = 0;
        for (const dltest::Record& r : dltest::Played(head)) {
            if (r.op == kDlElement) current = r.Word(0);
            else if (r.op == op) out.emplace_back(current, r);
        }
        return out;
    }

    uint8_t* head = nullptr;
    ChartOutputTarget target;
};

}  // namespace chart_tests
