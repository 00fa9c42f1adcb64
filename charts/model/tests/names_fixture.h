// Set-up of the chart name tests: drive D: as the default directory, a
// recording undo log with the model's and the charts' replays, one file of
// three sheets (A, B, C) with its working chart current, and no named
// charts.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "charts/charts.h"
#include "charts/model/journal.h"
#include "charts/model/names.h"
#include "charts/model/rangenames.h"
#include "charts/model/record.h"
#include "core/files/access.h"
#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "model/attrs/attrs.h"
#include "model/attrs/stylepool.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/names/rangenames.h"
#include "model/recalc/recalc.h"
#include "model/recalc/watch.h"
#include "model/structure/structchange.h"
#include "testsupport/dos_fixture.h"
#include "testsupport/memory_fixture.h"
#include "testsupport/model_fixture.h"

namespace chartnames {

inline void RegisterReplays() {
    ModelRegisterUndo();
    RangeNamesUndoRegister();
    StructChangeUndoRegister();
    UndoRegisterType(2, [](void* payload, uint16_t size) {
        ChartUndoReplay(static_cast<const uint8_t*>(payload), size);
    });
}

class NamesFixture : public DosDriveTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo(RegisterReplays));
        ASSERT_NO_FATAL_FAILURE(DosDriveTest::SetUp());
        FileNameMode = kFileNameModeDos;
        FileSetLayerHooks(FileLayerHooks{});
        FileListReset();
        FileNamesInit();
        ASSERT_EQ(FileSetDefaultDir("D:\\", 78), 0);
        testsupport::StartModel();
        StylePoolsReset();
        ASSERT_EQ(AttrInit(false), kErrOk);
        ASSERT_EQ(FileSheetsInsert(0, 2), kErrOk);
        ChartsReset();
        ChartNamesReset();
        working = NewWorkingChart(0);
        ASSERT_NE(working, nullptr);
        ChartCurrentSet(working);
        ChartNameFileSet(0);
    }
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        RangeWatchReset();
        ChartNamesReset();
        ChartCurrentSet(nullptr);
        ChartsReset();
        AttrTerm();
        StylePoolsReset();
        RangeNamesReset();
        ModelReset();
        FileListReset();
        DosDriveTest::TearDown();
        testsupport::EndUndo();
    }

    // A file's working chart with the defaults, hung off its record.
    static uint8_t* NewWorkingChart(FileId file) {
        auto* chart = static_cast<uint8_t*>(PoolAlloc(kPoolGeneral, kChartRecordBytes, kTagChart));
        if (chart == nullptr) {
            return nullptr;
        }
        std::memset(chart, 0, kChartRecordBytes);
        chart[kChartOffKind] = kChartKindWorking;
        chart[kChartOffFileId] = static_cast<uint8_t>(file);
        ChartRecordInit(chart);
        FileSetLong120(file, MemFarOf(chart));
        return chart;
    }

    // A file of `sheets` sheets opened from drive D: under its true name.
    FileId OpenFile(const char* name, uint16_t sheets = 1) {
        MakeFile(name, "x");
        FileSpec typed;
        EXPECT_EQ(FileSpecFromText(&typed, (std::string("D:\\") + name).c_str()), 0);
        FileSpec canon;
        EXPECT_EQ(FileTruePath(&typed, &canon), 0);
        char text[kFileSpecBytes];
        FileSpecText(text, &canon, 0);
        FileId n = -1;
        EXPECT_EQ(FileListAppend(sheets, text, &n), kErrOk);
        return n;
    }

    static CellAddr At(const char* text) { return testsupport::CellAt(text); }
    static RangeRecord Range(const char* text) {
        RangeRecord r = testsupport::RangeAt(text);
        r.kind = kRangeKindPlain;
        return r;
    }
    // The range a slot of a chart names now, as text ("" when none).
    static std::string SlotRange(int slot, const uint8_t* chart) {
        uint32_t node = ChartRangeNode(slot, ChartFileOf(chart), chart);
        RangeRecord r;
        if (node == 0 || RangeNameRange(node, &r) != kErrOk) {
            return "";
        }
        return std::to_string(AddrSheet(r.start)) + ":" + std::to_string(AddrColumn(r.start)) + "," +
               std::to_string(AddrRow(r.start)) + ".." + std::to_string(AddrColumn(r.end)) + "," +
               std::to_string(AddrRow(r.end));
    }
    static void Define(int slot, uint8_t* chart, const char* range) {
        RangeRecord r = Range(range);
        ASSERT_EQ(ChartSlotDefine(slot, chart, r.start, r.end), kErrOk) << slot << " " << range;
    }
    // Everything so far is one command behind us; the next change is a
    // command of its own that UndoCommand takes back.
    static void BeginCommand() {
        RecalcIfNeeded(true);
        UndoDiscard(kUndoRecording);
        UndoBeginCommand();
    }
    static std::vector<uint8_t> Bytes(const uint8_t* chart) {
        return std::vector<uint8_t>(chart, chart + kChartRecordBytes);
    }

    uint8_t* working = nullptr;
};

}  // namespace chartnames
