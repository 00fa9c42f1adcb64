// The worksheet the analysis commands run on in their tests: an empty
// model with an undo log that records, ranges and cells written as text,
// and what a cell holds written back as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "model/analysis/common.h"
#include "model/analysis/sortcmd.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/modelhooks.h"
#include "model/cells/store.h"
#include "model/names/rangenames.h"
#include "model/recalc/recalc.h"
#include "model/structure/structchange.h"
#include "testsupport/memory_fixture.h"
#include "testsupport/model_fixture.h"

namespace analysis_test {

using testsupport::CellAt;

inline RangeRecord R(const char* text) { return testsupport::RangeAt(text); }

// "" blank, the number ("%.10Lg"), the label with its prefix, "ERR", "NA".
inline std::string Show(CellAddr a) {
    CellRef ref = CellRefGet(a);
    switch (CellKind(ref)) {
        case kCellBlank: return "";
        case kCellLabel: return std::string(1, LabelPrefixAt(a)) + TextCellAt(a);
        case kCellErr: return "ERR";
        case kCellNa: return "NA";
        default: break;
    }
    long double v;
    if (!CellNumberAt(a, &v)) {
        const char* text = nullptr;
        FarAddr rec = FormulaRecordAt(a);
        uint8_t kind = rec ? FormulaValueKind(reinterpret_cast<const FormulaRecord*>(CellFarPtr(rec)), &text) : 0;
        if (kind == 192) return "ERR";
        if (kind == 208) return "NA";
        if (kind == 224) return std::string("\"") + text;
        return "?";
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10Lg", v);
    return buf;
}
inline std::string Show(const char* cell) { return Show(CellAt(cell)); }

// A column of cells from a cell down, joined with "|".
inline std::string Column(const char* top, int rows) {
    std::string s;
    CellAddr a = CellAt(top);
    for (int i = 0; i < rows; ++i) s += (i ? "|" : "") + Show(a + static_cast<CellAddr>(i));
    return s;
}

class AnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo([] {
            ModelRegisterUndo();
            RangeNamesUndoRegister();
            StructChangeUndoRegister();
            AnalysisRegisterUndo();
        }));
        testsupport::StartModel();
        Reset();
        ASSERT_EQ(AttrInit(false), kErrOk);
    }
    // An empty model whose file has four sheets (A..D).
    static void Reset() {
        ModelReset();
        SortSettingsClear();
        FileSheetsInsert(0, 3);
    }
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        AttrTerm();
        SortSettingsClear();
        ModelReset();
        testsupport::EndUndo();
    }
    static void Enter(const char* cell, const char* typed) {
        ASSERT_EQ(CellEnterTyped(CellAt(cell), typed), 0) << cell << " " << typed;
    }
    // Fills a block from its top-left cell, rows of typed entries ("" leaves a cell blank).
    static void Fill(const char* topLeft, std::initializer_list<std::initializer_list<const char*>> rows) {
        testsupport::EnterBlock(topLeft, rows);
    }
    // One command as a unit of the undo log.
    template <class F>
    static ErrCode Command(F f) {
        return testsupport::InOneCommand(f);
    }
};

}  // namespace analysis_test
