// Shared set-up of the attribute tests: memory, undo log, one open file,
// the attribute tables and the numeric engine, with the display answering
// the model's view queries and printing fitting rows, as start-up wires
// them.
#pragma once

#include <gtest/gtest.h>

#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "display/views.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/services.h"
#include "model/attrs/stylepool.h"
#include "model/cells/store.h"
#include "model/numbers/intl.h"
#include "model/views/rowfit.h"
#include "model/views/viewquery.h"
#include "print/print.h"
#include "testsupport/memory_fixture.h"

// Measures a font of the current layer without the screen: height twice
// its size, ascent one and a half times; size 7 cannot be measured.
inline int StubMeasure(FmtFontMeasureRequest* r) {
    const FmtFontDesc* d = FmtFontEntry(r->fontId < kFontBuiltinCount ? r->fontId & 7 : r->fontId);
    if (!d || d->size == 7) return 0;
    r->height = static_cast<int16_t>(d->size * 2);
    r->ascent = static_cast<int16_t>(d->size * 3 / 2);
    r->descent = static_cast<int16_t>(r->height - r->ascent);
    return 1;
}

class AttrTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo());
        ASSERT_EQ(NumEngineSelect(kNumEngineProcessor), 0);
        ASSERT_EQ(ValStackInit(), kErrOk);
        FileListReset();
        FmtLayersFreeAll();
        ViewWindowsReset();
        ModelViewQueriesSet(DisplayViewQueries());
        ModelRowFitSet(PrintRowFit());
        AttrFontMeasureHookSet(nullptr);
        FileId f = 0;
        ASSERT_EQ(FileSheetsInsert(0, 3), kErrOk);   // sheets 0..3 in file 0
        (void)f;
        CellStoreReset();
        StylePoolsReset();
        ASSERT_EQ(AttrInit(false), kErrOk);
        IntlReset();
        IntlDefaultCurrencyChoose(kCurrencyUs);
    }
    void TearDown() override {
        ValStackReset(0);
        // Deferred releases of the last command run before the tables go.
        UndoDiscard(kUndoNotRecording);
        AttrTerm();
        StylePoolsReset();
        FmtLayersFreeAll();
        ViewWindowsReset();
        ModelViewQueriesSet(ModelViewQueries{});
        ModelRowFitSet(ModelRowFit{});
        AttrFontMeasureHookSet(nullptr);
        // The files are closed too, so that nothing of the list outlives the test.
        while (FileCount() > 0) FileListRemove(FileNumberAt(FileCount() - 1));
        testsupport::EndUndo();
    }
    // Whether the cells of one range differ in a property.
    static bool Mixed(const RangeRecord& r, AttrProperty p) {
        RangePropertyQuery q;
        q.property = p;
        return RangePropertyUniform(r, &q, 1) != 0;
    }
    static RangeRecord Range(int c1, int r1, int c2, int r2, int s1 = 0, int s2 = -1) {
        return RangeMake(AddrMake(c1, r1, s1), AddrMake(c2, r2, s2 < 0 ? s1 : s2));
    }
};
