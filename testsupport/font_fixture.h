// Two open files with the attribute tables started and sheet 0 as the
// current format-layer sheet, for the tests of the font tables and of
// measuring their fonts.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "calc/engine/numeric.h"
#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/stylepool.h"
#include "model/cells/store.h"
#include "testsupport/memory_fixture.h"

namespace testsupport {

inline FmtFontDesc FontDesc(int size, uint8_t family = 0, const char* face = "", uint8_t style = 0) {
    FmtFontDesc d;
    d.size = d.lineSize = static_cast<int16_t>(size);
    d.familyCode = family;
    d.styleFlags = style;
    std::strncpy(d.face, face, sizeof d.face - 1);
    return d;
}

// File 0 with sheets 0-1, file 1 with sheet 2.
class FontTableFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartUndo());
        ASSERT_EQ(NumEngineSelect(kNumEngineProcessor), 0);
        ASSERT_EQ(ValStackInit(), kErrOk);
        FileListReset();
        ASSERT_EQ(FileSheetsInsert(0, 1), kErrOk);
        FileId f = -1;
        ASSERT_EQ(FileListAppend(1, "SECOND.CW4", &f), kErrOk);
        second_ = f;
        CellStoreReset();
        StylePoolsReset();
        ASSERT_EQ(AttrInit(false), kErrOk);
        FmtSheetSelect(0);
        layer_ = FmtLayerCurrent();
        ASSERT_NE(layer_, nullptr);
    }
    void TearDown() override {
        FmtLayersFreeAll();
        SaveFaceTableFree();
        ValStackReset(0);
        UndoDiscard(kUndoNotRecording);
        AttrTerm();
        StylePoolsReset();
        while (FileCount() > 0) FileListRemove(FileNumberAt(FileCount() - 1));
        EndUndo();
    }

    FmtLayerRecord* layer_ = nullptr;
    FileId second_ = -1;
};

}  // namespace testsupport
