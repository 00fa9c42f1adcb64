// A worksheet to find chart ranges on: an empty model of one file with four
// sheets, typed entries as a user enters them, and ranges written as text
// ("A1..E6") so that a failing case reads at a glance.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "base/addr.h"
#include "charts/model/journal.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/names/rangenames.h"
#include "testsupport/memory_fixture.h"
#include "testsupport/model_fixture.h"

namespace ranges_test {

using testsupport::CellAt;

inline RangeRecord R(const char* text) {
    RangeRecord r = testsupport::RangeAt(text);
    if (r.end == kAddrNone) r.end = r.start;
    return r;
}

inline std::string CellText(CellAddr a) {
    if (a == kAddrNone) return "-";
    std::string s;
    int c = AddrColumn(a);
    if (c >= 26) s += static_cast<char>('A' + c / 26 - 1);
    s += static_cast<char>('A' + c % 26);
    s += std::to_string(AddrRow(a) + 1);
    return s;
}

inline std::string Text(const RangeRecord& r) { return CellText(r.start) + ".." + CellText(r.end); }
inline std::string Text(CellAddr start, CellAddr end) { return CellText(start) + ".." + CellText(end); }

class RangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo([] {
            ModelRegisterUndo();
            RangeNamesUndoRegister();
            UndoRegisterType(kUndoTypeChart, [](void* payload, uint16_t size) {
                ChartUndoReplay(static_cast<const uint8_t*>(payload), size);
            });
        }));
        ChartJournalReset();
        testsupport::StartModel();
        ModelReset();
        FileSheetsInsert(0, 3);
        ASSERT_EQ(AttrInit(false), kErrOk);
    }
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        ChartJournalReset();
        AttrTerm();
        ModelReset();
        testsupport::EndUndo();
    }
    // Rows of typed entries from a top-left cell; "" leaves a cell blank.
    static void Fill(const char* topLeft, std::initializer_list<std::initializer_list<const char*>> rows) {
        testsupport::EnterBlock(topLeft, rows);
    }
    static void Enter(const char* cell, const char* typed) {
        ASSERT_EQ(CellEnterTyped(CellAt(cell), typed), 0) << cell << " " << typed;
    }
};

}  // namespace ranges_test
