// Set-up of the structure tests: memory, a recording undo log with the
// model's replays, the engine, the attribute tables and one file of three
// sheets (A, B, C).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "model/attrs/attrs.h"
#include "model/attrs/stylepool.h"
#include "model/cells/entry.h"
#include "model/cells/modelhooks.h"
#include "model/names/rangenames.h"
#include "model/names/sheetnames.h"
#include "model/recalc/recalc.h"
#include "model/structure/structchange.h"
#include "model/structure/tests/modeldump.h"
#include "testsupport/memory_fixture.h"
#include "testsupport/model_fixture.h"

namespace structtest {

inline void RegisterReplays() {
    ModelRegisterUndo();
    RangeNamesUndoRegister();
    SheetNamesUndoRegister();
    StructChangeUndoRegister();
}

class StructFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo(RegisterReplays));
        testsupport::StartModel();
        StylePoolsReset();
        ASSERT_EQ(AttrInit(false), kErrOk);
        // Sheet names and colours move with their sheets as the program
        // wires them: told by the open-file list, on the change and its undo.
        FileListSetSheetShiftHook([](int start, int count) { SheetExtrasShift(start, count); });
        ASSERT_EQ(FileSheetsInsert(0, 2), kErrOk);  // sheets A, B and C
    }
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        FileListSetSheetShiftHook(nullptr);
        AttrTerm();
        StylePoolsReset();
        StructViewHooksSet(StructViewHooks{});
        StructLinkHooksSet(StructLinkHooks{});
        RangeNamesReset();
        SheetNamesReset();
        ModelReset();
        testsupport::EndUndo();
    }
    static CellAddr At(const char* text) { return testsupport::CellAt(text); }
    static RangeRecord Range(const char* text) {
        RangeRecord r = testsupport::RangeAt(text);
        r.kind = kRangeKindPlain;
        return r;
    }
    static void Enter(const char* cell, const char* typed) {
        ASSERT_EQ(CellEnterTyped(At(cell), typed), 0) << cell << " " << typed;
    }
    static std::string RefsAt(const char* cell) { return Refs(At(cell)); }
    static long double Num(const char* cell) {
        RecalcIfNeeded(true);
        long double v = -999;
        CellNumberAt(At(cell), &v);
        return v;
    }
    // Everything entered so far is one command behind us; the next change
    // is a command of its own that UndoCommand takes back.
    static void BeginCommand() {
        RecalcIfNeeded(true);
        UndoDiscard(kUndoRecording);
        UndoBeginCommand();
    }
    static std::string Dump() {
        RecalcIfNeeded(true);
        return ModelDump();
    }
};

}  // namespace structtest
