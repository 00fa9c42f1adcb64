// Graphics over ranges: their names, their defaults, the walk over a
// file's list, and deletion with its sub-blocks, its handle and its drawn
// object, each taken back by undo where undo can.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory/farmem.h"
#include "core/undo/undo.h"
#include "display/objects/objects.h"
#include "display/undo/fmtundo.h"
#include "model/attrs/layer.h"
#include "platform/kernel/memory.h"
#include "print/fmtmodule.h"
#include "print/fmtundo.h"
#include "print/graphics.h"
#include "testsupport/font_fixture.h"

namespace {

// Tests create graphics on the selected sheet, and the graphic goes on the list of the file that
// sheet belongs to. SetUp installs the module services and the undo replay, opens a command and
// selects sheet 0, and TearDown empties the lists before the services are withdrawn.
class GraphicsTest : public testsupport::FontTableFixture {
protected:
    void SetUp() override {
        FontTableFixture::SetUp();
        // A fatal assertion in the base returns only from the base's SetUp, so it has to be
        // checked for here.
        if (HasFatalFailure()) return;
        FmtModuleServicesSet(PrintFmtServices());
        FmtUndoReplayRegister();
        FmtGraphicsRegister();
        UndoBeginCommand();
        FmtSheetSelect(0);
    }
    void TearDown() override {
        // The graphics a test left go with the file, as a file's close takes them.
        for (int sheet = 0; sheet < 8; ++sheet) {
            FmtSheetSelect(sheet);
            if (FmtLayerCurrent() == nullptr) continue;
            // The walk starts from the first graphic every time, because the removed one can't be
            // used to find the next. A refused removal must end the loop, or the same entry would
            // come up for ever.
            for (void* g = FmtGraphicFirst(); g != nullptr; g = FmtGraphicFirst()) {
                if (FmtGraphicRemove(g, 3) != kErrOk) break;
            }
        }
        // Only after the removals above, which run with these services installed.
        FmtModuleServicesSet(FmtModuleServices{});
        FontTableFixture::TearDown();
    }
    // Names in list order for the selected sheet's file. The end is asked of FmtGraphicListEnd,
    // not tested as a null pointer.
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (void* p = FmtGraphicFirst(); !FmtGraphicListEnd(p); p = FmtGraphicNext(p))
            names.emplace_back(static_cast<FmtGraphic*>(p)->name);
        return names;
    }
};

TEST_F(GraphicsTest, NamesAreCutToFifteenUpperCasedAndUniqueWhenAsked) {
    const struct {
        const char* given;
        const char* kept;
    } cases[] = {
        {"logo", "LOGO"},
        {"et langt grafikknavn", "ET LANGT GRAFIK"},   // 20 characters: the first 15
        {"bl\xe5""b\xe6r", "BL\xc5""B\xc6R"},          // the Windows set's letters too
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        auto* g = FmtGraphicNew(c.given, 0);
        ASSERT_NE(g, nullptr);
        EXPECT_STREQ(g->name, c.kept);
        EXPECT_EQ(FmtGraphicError(), 0);
    }
    // With 1 as the second argument a name already in use is refused and the error becomes 1; the
    // calls above passed 0.
    EXPECT_EQ(FmtGraphicNew("LOGO", 1), nullptr);
    EXPECT_EQ(FmtGraphicError(), 1);
    EXPECT_EQ(FmtGraphicNew("Logo", 1), nullptr) << "the name is compared upper-cased";
    EXPECT_NE(FmtGraphicNew("LOGO2", 1), nullptr) << "compared with the terminator";
    // The name is cut before it is compared, so it becomes ET LANGT GRAFIK, which the table above
    // already created.
    EXPECT_EQ(FmtGraphicNew("et langt grafikknavn igjen", 1), nullptr) << "the same first 15";

    // The check rewrites its argument in place, so it needs a writable array. The first 15
    // characters end in the blank after SALG, and that blank is kept. A taken name is rewritten
    // too, though the result is null.
    char free[] = "kart over salg i nord";
    EXPECT_EQ(FmtGraphicNameCheck(free), free);
    EXPECT_STREQ(free, "KART OVER SALG ");
    char taken[] = "logo";
    EXPECT_EQ(FmtGraphicNameCheck(taken), nullptr);
    EXPECT_STREQ(taken, "LOGO");
}

TEST_F(GraphicsTest, ANewGraphicTakesTheDefaultsAndGoesAtTheEndOfItsFilesList) {
    EXPECT_TRUE(FmtGraphicListEnd(FmtGraphicFirst())) << "an empty list";
    auto* a = FmtGraphicNew("a", 1);
    FmtSheetSelect(1);
    auto* b = FmtGraphicNew("b", 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Sheets 0 and 1 share a file, so the list seen from sheet 1 holds both graphics, the newer
    // one last.
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(b->serial, a->serial + 1);
    EXPECT_EQ(a->sheetWord, 0);
    EXPECT_EQ(b->sheetWord, 1);
    EXPECT_EQ(a->kind, 1);
    EXPECT_EQ(a->flags & 0x02, 0x02);
    EXPECT_EQ(a->scaleX, 100);
    EXPECT_EQ(a->scaleY, 100);
    EXPECT_EQ(a->rangeKind, 15);
    EXPECT_EQ(a->handle, 0);
    EXPECT_EQ(a->object, nullptr);
    // The placement block: 70 bytes, the words 70 and 5, then the style.
    auto* placement = static_cast<const uint8_t*>(a->blocks);
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(FmtUndoBlockSize(placement), 70u);
    EXPECT_EQ(MemRd16(placement + 12), 70);
    EXPECT_EQ(MemRd16(placement + 14), 5);
    // Style word w lies at byte 16 + 2 * w, so the two words that start as 1, numbers 1 and 7, are
    // at bytes 18 and 30. The rest start as 0.
    for (int w = 0; w < 15; ++w) EXPECT_EQ(MemRd16(placement + 16 + 2 * w), w == 1 || w == 7 ? 1 : 0) << w;
    // Another file's list is its own.
    FmtSheetSelect(2);
    EXPECT_TRUE(Names().empty());
}

// The graphic is removed twice: first undone, to show that the same blocks come back, then with
// the log discarded, to show that they are freed. Last comes a removal with recording off.
TEST_F(GraphicsTest, ADeletedGraphicComesBackWithItsPartsUntilTheLogLetsGo) {
    auto* g = FmtGraphicNew("diagram", 1);
    ASSERT_NE(g, nullptr);
    void* placement = g->blocks;
    // A second sub-block behind the placement, and a handle it shows.
    void* extra = FmtAllocUndoBlock(24);
    // The pointer at the start of a sub-block links to the next one, so the removal has to follow
    // the chain to reach this block.
    MemWrPtr(placement, extra);
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, 64);
    ASSERT_NE(handle, 0);
    g->valueType = FmtValueType::kGlobal;
    g->handle = handle;
    // Discards what creating the graphic may have logged, so the undo below concerns the removal
    // alone.
    UndoDiscard(kUndoRecording);
    UndoBeginCommand();
    FmtSheetSelect(0);

    ASSERT_EQ(FmtGraphicRemove(g, 1), kErrOk);
    EXPECT_TRUE(Names().empty());
    EXPECT_NE(GlobalSize(handle), 0u) << "kept while undo may bring it back";
    ASSERT_EQ(UndoCommand(), kErrOk);
    FmtSheetSelect(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"DIAGRAM"}));
    // The addresses are unchanged: a recorded removal detaches the blocks without freeing or
    // copying them.
    EXPECT_EQ(g->blocks, placement);
    EXPECT_EQ(MemRdPtr(placement), extra);

    UndoBeginCommand();
    FmtSheetSelect(0);
    ASSERT_EQ(FmtGraphicRemove(g, 1), kErrOk);
    UndoDiscard(kUndoRecording);
    // A size of 0 means the address is no longer a live undo block. The graphic and both of its
    // sub-blocks must go with the log.
    for (void* p : {static_cast<void*>(g), placement, extra}) EXPECT_EQ(FmtUndoBlockSize(p), 0u);
    EXPECT_EQ(GlobalSize(handle), 0u) << "released with the log";

    // Without recording everything goes at once.
    UndoBeginCommand();
    FmtSheetSelect(0);
    auto* h = FmtGraphicNew("bilde", 0);
    ASSERT_NE(h, nullptr);
    HGLOBAL shown = GlobalAlloc(GMEM_MOVEABLE, 16);
    h->valueType = FmtValueType::kGlobalLocked;
    h->handle = shown;
    // The handle is locked to match kGlobalLocked; the removal must free it in spite of the lock.
    GlobalLock(shown);
    UndoSetState(kUndoNotRecording);
    ASSERT_EQ(FmtGraphicRemove(h, 1), kErrOk);
    // Recording is turned on again, since the undo state outlives this test.
    UndoSetState(kUndoRecording);
    EXPECT_EQ(GlobalSize(shown), 0u);
    EXPECT_EQ(FmtGraphicRemove(h, 1), 9324) << "no longer a graphic";
}

TEST_F(GraphicsTest, AGraphicsDrawnObjectLeavesItsSheetsListWithIt) {
    // The sheet's own record is kept, because the one set below is a local variable and must be
    // replaced before the test returns.
    SheetLayerRecord* kept = SheetLayerGet(0);
    SheetLayerRecord sheet;
    sheet.objects = SheetObjectHeaderNew(0);
    SheetLayerSet(0, &sheet);
    SheetObjectHeader* list = SheetObjectList(0);
    ASSERT_EQ(list, sheet.objects);
    DrawObject* chart = DrawObjectNew(sizeof(DrawObject));
    DrawObject* shape = DrawObjectNew(sizeof(DrawObject));
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(shape, nullptr);
    chart->kind = kDrawKindChart;
    shape->kind = kDrawKindShape;
    ASSERT_EQ(DrawObjectInsert(chart, 0), kErrOk);
    ASSERT_EQ(DrawObjectInsert(shape, 0), kErrOk);
    auto* g = FmtGraphicNew("kart", 1);
    ASSERT_NE(g, nullptr);
    // This pointer is what ties the chart to the graphic. Deleting the chart through the list must
    // find the graphic by it and remove both.
    g->object = chart;

    // A chart goes with the graphic that shows it; another object alone.
    EXPECT_EQ(FmtDrawLinkDelete(list, chart), 0);
    EXPECT_FALSE(DrawObjectInList(list, chart));
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(FmtDrawLinkDelete(list, shape), 0);
    EXPECT_FALSE(DrawObjectInList(list, shape));
    EXPECT_EQ(FmtDrawLinkDelete(list, shape), -1) << "no longer there";
    // The old record goes back first, so that the sheet no longer refers to the object list when
    // it is freed.
    SheetLayerSet(0, kept);
    SheetObjectHeaderFree(sheet.objects);
}

}  // namespace
