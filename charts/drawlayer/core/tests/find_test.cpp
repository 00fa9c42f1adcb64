// Drawn objects found by name, number and group for the rest of the
// program, their default names and the lists of their names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "charts/drawlayer/core/draw.h"
#include "charts/drawlayer/core/find.h"
#include "charts/drawlayer/core/tests/layer_fixture.h"
#include "core/memory/blklist.h"

namespace {

using drawtest::DrawLayerTest;

// The name is copied with no length check, so callers keep it short: the default-name test cuts it
// to 15 characters, or to 10 and a two-character suffix.
DrawObject* Picture(const char* name) {
    DrawObject* o = DrawObjCreate(kDrawKindPicture);
    std::strcpy(o->name, name);
    return o;
}

TEST_F(DrawLayerTest, ANameInsideAGroupIsFoundLinkedAndReportedAsGrouped) {
    DrawObject* group = DrawObjCreate(kDrawKindGroup);
    DrawObject* inside = Picture("KART");
    ASSERT_TRUE(group && inside);
    DrawObjAnchorToRange(Cells(3, 4, 5, 6), inside, 0);
    // The picture hangs only on the group's members and is not in the sheet's own list, so a
    // lookup has to go into the group to meet it.
    group->members = inside;
    Put(1, group, DrawSubtype::kGroup);
    // Put links only the group to sheet 1, so the member's sheet is set by hand.
    inside->sheet = 1;
    RangeRect cells;
    EXPECT_NE(DrawObjFindByName("kart", 0, &cells), -1);
    EXPECT_EQ(cells.startColumn, 3) << "its cells";
    EXPECT_EQ(cells.endRow, 6);
    // The id comes before the kind in the arguments: 9 ends up in linkId and 3 in linkKind.
    EXPECT_EQ(DrawObjSetLink("KART", 0, 9, 3), 1);
    EXPECT_EQ(inside->linkKind, 3);
    EXPECT_EQ(inside->linkId, 9);
    // Only the bit for a grouped object is tested, as the status may carry others.
    EXPECT_EQ(DrawObjNameStatus(0, "KART") & 2, 2);
    EXPECT_EQ(DrawObjTopLevel(inside), group);
    EXPECT_EQ(DrawObjFindByName("BORTE", 0, &cells), 0);
    // A failed search overwrites the range from the earlier hit; a start row of 0xFFFF marks it as
    // empty.
    EXPECT_EQ(cells.startRow, 0xFFFF) << "the empty range";
    group->closed = 1;
    EXPECT_EQ(DrawObjSetLink("KART", 0, 1, 1), 0) << "a closed group is not entered";
}

TEST_F(DrawLayerTest, TheDefaultNameTakesTheFirstFreeNumber) {
    SheetObjectHeader* list = SheetObjectList(0);
    const char* base = FmtText(3864);
    // The base name comes from the program's texts, with a fixed word when that text is empty.
    // With "Bilde" the names taken are Bilde, Bilde.1 and Bilde.2, so the new object gets Bilde.3.
    const std::string b = base[0] != 0 ? base : "Bilde";
    Put(0, Picture(b.substr(0, 15).c_str()), DrawSubtype::kEmbedded);
    Put(0, Picture((b.substr(0, 10) + ".1").c_str()), DrawSubtype::kEmbedded);
    Put(0, Picture((b.substr(0, 10) + ".2").c_str()), DrawSubtype::kEmbedded);
    DrawObject* fresh = Picture("");
    ASSERT_EQ(DrawObjDefaultName(fresh, list, 4), 1);
    EXPECT_EQ(std::string(fresh->name), b.substr(0, 10) + ".3");
    // This object was never put into a list, so the test has to free it.
    DrawObjectFree(fresh);
}

TEST_F(DrawLayerTest, ASubtypeAndNumberAreLookedForOnTheCurrentSheetFirst) {
    DrawObject* earlier = Put(0, DrawObjCreate(kDrawKindTextObject), DrawSubtype::kTextBlock);
    DrawObject* current = Put(1, DrawObjCreate(kDrawKindTextObject), DrawSubtype::kTextBlock);
    ASSERT_TRUE(earlier && current);
    // With equal numbers and subtypes the two objects differ only in their sheet, so the current
    // sheet alone decides the answer.
    current->number = earlier->number;
    // Put selects the sheet it works on, so the current sheet is chosen explicitly before each
    // lookup.
    FmtSheetSelect(1);
    EXPECT_EQ(DrawObjFindBySubtypeId(earlier->number, DrawSubtype::kTextBlock), current);
    FmtSheetSelect(0);
    EXPECT_EQ(DrawObjFindBySubtypeId(earlier->number, DrawSubtype::kTextBlock), earlier);
}

TEST_F(DrawLayerTest, NameListsHoldEachNameOnceByCategory) {
    static const char* const kCharts[] = {"SALG", "<<B.WK4>>SALG"};
    // Every chart name is reported as existing, so the lists depend only on the objects made here.
    // The function is global and is taken out again at the end.
    DrawChartExistsSet([](const char*) { return true; });
    for (const char* name : kCharts) {
        DrawObject* chart = DrawObjCreate(kDrawKindChart);
        std::strcpy(chart->chartName, name);
        Put(0, chart, DrawSubtype::kChart);
    }
    Put(0, Picture("LOGO"), DrawSubtype::kEmbedded);
    // This differs from the name on sheet 0 only in case, and the lists treat the two as one name.
    Put(1, Picture("logo"), DrawSubtype::kEmbedded);
    Put(0, DrawObjCreate(kDrawKindRangeFrame), DrawSubtype::kRangeFrame);
    // Builds the list for a category and joins its names with a space after each. An entry has its
    // type in byte 0 and its text from byte 2; the names are copied out before the list is
    // destroyed.
    auto names = [](int category) {
        BlkList* list = BlkListCreate(20, 4, -1, kBlkListGeneralPool);
        EXPECT_EQ(DrawObjNameList(list, 0, category), kErrOk);
        std::string out;
        BlkListIter it{};
        BlkListIterInit(-1, &it, list);
        BlkListIterFirst(&it);
        for (auto* e = static_cast<char*>(BlkListIterNext(&it)); e != nullptr; e = static_cast<char*>(BlkListIterNext(&it))) {
            EXPECT_EQ(e[0], kDrawNameEntryType);
            out += std::string(e + 2) + " ";
        }
        BlkListDestroy(list, -1);
        return out;
    };
    EXPECT_EQ(names(1), "SALG ");
    EXPECT_EQ(names(2), "<<B.WK4>>SALG LOGO ") << "another file's chart among the others; a name once";
    EXPECT_EQ(names(3), "");
    DrawChartExistsSet(nullptr);
}

}  // namespace

namespace {

// The hooks receive a graphic as a plain void pointer, so any struct works as long as the hooks
// cast to the same one.
struct FakeGraphic {
    int type = 6;
    char name[16] = "GAMMEL";
    uint16_t handle = 0;
};

TEST_F(DrawLayerTest, AGraphicOverItsRangeIsRenamedLinkedAndShowsANewPicture) {
    static int deleted = 0;
    deleted = 0;
    DrawHooks saved = DrawHooksGet();
    DrawHooks h = saved;
    h.graphicType = [](const void* g) { return static_cast<const FakeGraphic*>(g)->type; };
    h.graphicName = [](void* g) { return static_cast<FakeGraphic*>(g)->name; };
    // The name and handle hooks return addresses inside the graphic, which lets the layer change
    // both in place.
    h.graphicHandle = [](void* g) { return &static_cast<FakeGraphic*>(g)->handle; };
    h.pictureDelete = [](uint16_t handle, int) { deleted = handle; };
    DrawHooksSet(h);
    FakeGraphic graphic;
    graphic.handle = 40;
    DrawObject* chart = Put(0, DrawObjCreate(kDrawKindChart), DrawSubtype::kChart);
    ASSERT_NE(chart, nullptr);
    chart->graphic = &graphic;
    std::strcpy(chart->chartName, "GAMMEL");
    DrawObjAnchorToRange(Cells(1, 1, 4, 9), chart, 0);
    EXPECT_EQ(DrawObjRenameGraphic("NY", 0, 3, Cells(1, 1, 4, 9), 5), 0) << "type 5 is not this graphic's";
    // The range ends at row 8 while the chart's ends at row 9; overlap is not enough, the ranges
    // must be equal.
    EXPECT_EQ(DrawObjRenameGraphic("NY", 0, 2, Cells(1, 1, 4, 8), 5), 0) << "another range";
    // The third argument becomes the link kind and the last the link id. Kind 2 is accepted for
    // this graphic of type 6, while kind 3 was refused above.
    EXPECT_EQ(DrawObjRenameGraphic("NY", 0, 2, Cells(1, 1, 4, 9), 5), 1);
    EXPECT_STREQ(graphic.name, "NY");
    EXPECT_EQ(chart->linkKind, 2);
    EXPECT_EQ(chart->linkId, 5);
    // The graphic is looked up by its new name, so this step depends on the rename before it.
    // Handle 41 takes the place of 40, and 40 is handed to pictureDelete.
    EXPECT_EQ(DrawObjReplacePicture("NY", 0, 41, 118), 1);
    EXPECT_EQ(graphic.handle, 41);
    EXPECT_EQ(deleted, 40) << "the old bitmap goes";
    EXPECT_EQ(DrawObjReplacePicture("INGEN", 0, 42, 118), 0);
    DrawHooksSet(saved);
}

}  // namespace
