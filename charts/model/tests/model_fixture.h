// A recording undo log with the chart records' replay, and a file's working
// chart made current; what each chart model test starts from.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "charts/model/journal.h"
#include "charts/model/record.h"
#include "charts/model/setters.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "charts/model/names.h"
#include "core/files/openfiles.h"
#include "model/names/nametable.h"
#include "testsupport/memory_fixture.h"

namespace charttest {

inline int g_changed = 0;

inline void ReplayChart(void* payload, uint16_t size) {
    ChartUndoReplay(static_cast<const uint8_t*>(payload), size);
}

// The record and what hangs off it, as bytes: the series entries, the
// keyed lists and the two blocks; undo must give back all of it.
struct ChartImage {
    std::vector<uint8_t> record;
    std::vector<uint8_t> series;
    std::vector<uint8_t> fonts;
    std::vector<uint8_t> styles;
    std::vector<uint8_t> keyedValues;
    std::vector<uint8_t> keyedStyles;
    bool operator==(const ChartImage&) const = default;
};

inline std::vector<uint8_t> Block(const uint8_t* chart, uint32_t ptrOff, uint32_t bytes) {
    const uint8_t* p = ChartPtrGet(chart, ptrOff);
    return p != nullptr ? std::vector<uint8_t>(p, p + bytes) : std::vector<uint8_t>{};
}

inline ChartImage Image(const uint8_t* chart) {
    ChartImage m;
    m.record.assign(chart, chart + kChartRecordBytes);
    m.series = Block(chart, kChartOffSeriesList, ChartSeriesCount(chart) * kChartSeriesEntryBytes);
    m.fonts = Block(chart, kChartOffTextFonts, kChartTextFontsBytes);
    m.styles = Block(chart, kChartOffStyleBlock, kChartStyleBlockBytes);
    m.keyedValues =
        Block(chart, kChartOffKeyedValues, MemRd16(chart + kChartOffKeyedValuesCount) * kChartKeyedValueBytes);
    m.keyedStyles =
        Block(chart, kChartOffKeyedStyles, MemRd16(chart + kChartOffKeyedStylesCount) * kChartKeyedStyleBytes);
    return m;
}

class ChartModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo([] { UndoRegisterType(kUndoTypeChart, ReplayChart); }));
        ChartJournalReset();
        g_changed = 0;
        ChartSetterHooks hooks{};
        hooks.changed = [] { ++g_changed; };
        ChartSetterSetHooks(hooks);
        chart = NewWorking();
        ASSERT_NE(chart, nullptr);
        ChartCurrentSet(chart);
    }
    void TearDown() override {
        ChartCurrentSet(nullptr);
        ChartSetterSetHooks(ChartSetterHooks{});
        ChartJournalReset();
        ChartNamesReset();
        testsupport::EndUndo();
    }

    static uint8_t* NewWorking() {
        auto* r = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, kChartRecordBytes, kTagChart));
        if (r != nullptr) {
            std::memset(r, 0, kChartRecordBytes);
            r[kChartOffKind] = kChartKindWorking;
            ChartRecordInit(r);
        }
        return r;
    }

    // A named chart of the chart table, with the defaults of a new chart.
    uint8_t* NewNamed(const char* name) {
        // Made before the test's commands: an undo in the test never takes
        // the chart's creation back.
        uint8_t* r = nullptr;
        // Undo finds a named chart in the current file.
        ChartNameFileSet(FileCurrent());
        int16_t state = UndoState();
        UndoSetState(kUndoNotRecording);
        ErrCode e = ChartNameFindOrCreate(name, &r);
        UndoSetState(state);
        if (e != kErrOk || r == nullptr) return nullptr;
        ChartRecordInit(r);
        return r;
    }

    // Runs change as one command, checks the image it left with check,
    // then undoes it and expects the chart's image as it was.
    template <typename Change>
    void ChangeAndUndo(Change change) {
        ChartImage before = Image(chart);
        UndoBeginCommand();
        change();
        ASSERT_EQ(UndoCommand(), kErrOk);
        ChartCurrentSet(chart);
        EXPECT_EQ(Image(chart), before);
    }

    uint8_t* chart = nullptr;
};

}  // namespace charttest
