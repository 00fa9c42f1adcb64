// Drawn objects in their sheets' lists: numbers that no object of the same
// subtype uses anywhere in the file (charts from the serial), the selected
// object's kind as the menus ask for it, and the file prefix of a source
// name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/files/openfiles.h"
#include "display/layer/layerlink.h"
#include "display/layer/tests/layer_fixture.h"
#include "display/objects/objects.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"

namespace {

// File 0 with sheets 0-2 (each with its list), file 1 with sheet 3.
class ObjectsTest : public layertest::LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so it has to be asked about
        // here before going on.
        if (HasFatalFailure()) return;
        ASSERT_EQ(FileSheetsAppend(0, 1), kErrOk);
        ASSERT_EQ(DisplayDocEvent(kFmtEventSheetsInserted, 1, 0, Words(2, 1, 1)), 0);
        // The serial is program-wide and would otherwise carry on from the test that ran before.
        DrawObjectSerialSet(1);
        ObjectChartHooksSet(ObjectChartHooks{});
    }
    void TearDown() override {
        // The hooks are program-wide as well; they are cleared so that no later test asks this
        // one's charts.
        ObjectChartHooksSet(ObjectChartHooks{});
        LayerTest::TearDown();
    }
    static FmtDocArgs Words(uint32_t a, uint32_t b, uint32_t c) {
        FmtDocArgs args;
        args.words[0] = a;
        args.words[1] = b;
        args.words[2] = c;
        return args;
    }
    // A new object of a kind on a sheet, linked and put in its list.
    static DrawObject* Place(int sheet, uint8_t kind, uint8_t subtype, uint8_t state = 0) {
        // Linking and inserting work on the current format-layer sheet, so it must be selected
        // first.
        FmtSheetSelect(sheet);
        DrawObject* o = DrawObjectNew(106);
        if (o == nullptr) return nullptr;
        // Set before linking, because the kind decides whether the number comes from the serial or
        // from the search for a free one.
        o->kind = kind;
        DrawObjectLink(o, subtype, 0);
        DrawObjectInsert(o, state);
        return o;
    }
};

TEST_F(ObjectsTest, ANewObjectTakesTheFirstNumberItsSubtypeDoesNotUseInTheFile) {
    DrawObject* a = Place(0, kDrawKindText, 3);
    DrawObject* b = Place(1, kDrawKindText, 3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->number, 1);
    EXPECT_EQ(b->number, 2);
    // Numbers 1 and 2 are held on two different sheets of the file, so the search has to look past
    // the sheet the object goes on.
    EXPECT_EQ(Place(0, kDrawKindText, 3)->number, 3);
    EXPECT_EQ(Place(1, kDrawKindShape, 4)->number, 1) << "another subtype starts again";
    EXPECT_EQ(Place(3, kDrawKindText, 3)->number, 1) << "another file starts again";
}

TEST_F(ObjectsTest, NumberingPassesOverASheetWithoutAList) {
    EXPECT_EQ(Place(0, kDrawKindText, 3)->number, 1);
    EXPECT_EQ(Place(2, kDrawKindText, 3)->number, 2);
    // Sheet 1 loses its list: the object on sheet 2 still counts.
    SheetLayerRecord* kept = SheetLayerGet(1);
    // The record is only detached and is put back before the check. A search that stopped at sheet
    // 1 would miss the 2 on sheet 2 and give it out again.
    SheetLayerSet(1, nullptr);
    DrawObject* c = Place(0, kDrawKindText, 3);
    SheetLayerSet(1, kept);
    EXPECT_EQ(c->number, 3) << "no number is given twice";
}

TEST_F(ObjectsTest, AChartTakesTheNextSerialEvenWhenLowerNumbersAreFree) {
    DrawObjectSerialSet(7);
    // No object holds a number yet, so the first-free rule would give 1; 7 and then 8 can only
    // come from the serial, which is left at 9.
    EXPECT_EQ(Place(0, kDrawKindChart, 0)->number, 7);
    EXPECT_EQ(Place(1, kDrawKindChart, 0)->number, 8);
    EXPECT_EQ(DrawObjectSerial(), 9);
}

TEST_F(ObjectsTest, AMemberOfAnOpenGroupHoldsItsNumber) {
    DrawObject* group = Place(0, kDrawKindGroup, 9);
    auto* member = new DrawObject;
    // The member's kind stays 0: a number counts as used by subtype and number alone.
    member->subtype = 3;
    member->number = 1;
    group->members = member;
    EXPECT_EQ(Place(1, kDrawKindText, 3)->number, 2);
    group->closed = 1;
    // With the group closed its member's 1 is free again, although the object placed just before
    // still holds 2.
    EXPECT_EQ(Place(1, kDrawKindText, 3)->number, 1) << "a closed group is not searched";
}

TEST_F(ObjectsTest, FindsARangeMarkerByNumberInAnySheet) {
    DrawObject* m = Place(2, kDrawKindRangeMarker, 15);
    // Overwritten by hand so that the search does not hang on what the serial gave. The last check
    // asks for the same number under another kind, which must not match.
    m->number = 42;
    EXPECT_EQ(DrawObjectFind(kDrawKindRangeMarker, 42), m);
    EXPECT_EQ(DrawObjectFind(kDrawKindRangeMarker, 41), nullptr);
    EXPECT_EQ(DrawObjectFind(9, 42), nullptr);
}

TEST_F(ObjectsTest, TheSelectedObjectsKind) {
    ObjectChartHooks hooks;
    // "Salg" and "Kake" exist and "Kake" is also special, while "Borte" is known to neither hook;
    // these are the three answers a chart's name can get.
    hooks.exists = [](const char* name) { return std::strcmp(name, "Salg") == 0 || std::strcmp(name, "Kake") == 0; };
    hooks.special = [](const char* name) { return std::strcmp(name, "Kake") == 0; };
    ObjectChartHooksSet(hooks);
    // Only a chart that exists, is not special and has a link kind of 0 or 1 is expected to answer
    // 1; the case with link kind 3 differs from the first in nothing else.
    const struct {
        const char* what;
        uint8_t kind;
        uint8_t subtype;
        uint8_t linkKind;
        const char* chart;
        int expected;
    } cases[] = {
        {"a chart of an existing chart", kDrawKindChart, 0, 1, "Salg", 1},
        {"a chart of the special kind", kDrawKindChart, 0, 0, "Kake", 2},
        {"a chart of a missing chart", kDrawKindChart, 0, 0, "Borte", 2},
        {"a chart linked otherwise", kDrawKindChart, 0, 3, "Salg", 2},
        {"a kind 9 object", 9, 7, 0, "", 7},
        {"a shape", kDrawKindShape, 1, 0, "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SheetObjectHeader* h = SheetObjectList(1);
        // Each case puts just one object on the sheet, so freeing the first empties the list; the
        // head is then cleared because it would still point at the freed object.
        DrawObjectFree(h->first);
        h->first = nullptr;
        EXPECT_EQ(SheetSelectedObjectKind(1), 0) << "nothing on the sheet";
        DrawObject* o = Place(1, c.kind, c.subtype);
        o->chartLinkKind = c.linkKind;
        std::strcpy(o->chartName, c.chart);
        EXPECT_EQ(SheetSelectedObjectKind(1), 0) << "nothing selected";
        // Bit 0 is the selected mark. The same object is asked about before and after, so the mark
        // alone makes the difference.
        o->state |= 1;
        EXPECT_EQ(SheetSelectedObjectKind(1), c.expected);
    }
    // The shape of the last case is still on the sheet and selected, so this one, inserted with
    // bit 0 set, is the second.
    Place(1, kDrawKindShape, 1, 1);
    EXPECT_EQ(SheetSelectedObjectKind(1), 2) << "two selected";
    SheetObjectList(1)->flags |= kObjHeaderHidden;
    EXPECT_EQ(SheetSelectedObjectKind(1), 0) << "hidden drawings are not selected";
    // Shown again before the file is locked, so that the next 0 can come only from the lock.
    SheetObjectList(1)->flags &= static_cast<uint8_t>(~kObjHeaderHidden);
    FileSetLocked(0, true);
    EXPECT_EQ(SheetSelectedObjectKind(1), 0) << "a locked file";
    FileSetLocked(0, false);
}

TEST_F(ObjectsTest, ShowingAndHidingTheFilesDrawingsIsUndoable) {
    // Sheet 1 makes file 0 the current file; its sheets 0 to 2 must change, and sheet 3 in file 1
    // must not.
    FmtSheetSelect(1);
    Command();
    EXPECT_EQ(DrawingsShowToggle(true), 0);
    for (int s = 0; s <= 2; ++s) EXPECT_TRUE(SheetObjectList(s)->flags & kObjHeaderHidden) << s;
    EXPECT_FALSE(SheetObjectList(3)->flags & kObjHeaderHidden) << "another file's sheet";
    ASSERT_EQ(UndoCommand(), kErrOk);
    for (int s = 0; s <= 2; ++s) EXPECT_FALSE(SheetObjectList(s)->flags & kObjHeaderHidden) << s;
}

TEST_F(ObjectsTest, ARangeMarkerTakesTheSerialAndGoesByItsNumber) {
    DrawObjectSerialSet(20);
    RangeRecord r;
    r.start = AddrMake(1, 2, 2);
    r.end = AddrMake(3, 4, 2);
    EXPECT_EQ(RangeMarkerCreate(r, 7, true), 20);
    DrawObject* m = DrawObjectFind(kDrawKindRangeMarker, 20);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m, RangeMarkerCurrent());
    EXPECT_EQ(DrawObjectIsActive(m), 1);
    EXPECT_EQ(m->subtype, 15);
    EXPECT_EQ(m->sheet, 2);
    EXPECT_EQ(m->word, 7);
    EXPECT_EQ(m->state & 1, 1);
    EXPECT_EQ(SheetObjectList(2)->first, m);
    // A number nobody has must leave the marker alone: the next call still finds 20, and after it
    // both the current marker and the list are empty.
    EXPECT_EQ(RangeMarkerDelete(21), -1);
    EXPECT_EQ(RangeMarkerDelete(20), 0);
    EXPECT_EQ(RangeMarkerCurrent(), nullptr);
    EXPECT_EQ(SheetObjectList(2)->first, nullptr);
    r.start = r.end = AddrMake(0, 0, 9);
    EXPECT_EQ(RangeMarkerCreate(r, 0, false), 0) << "a sheet without a list";
}

TEST_F(ObjectsTest, ARangeGrowsOverTheObjectsOfItsSheetOrFile) {
    // The covered range is written straight into `place`; column and row are the far corner, which
    // is what a range can grow to.
    auto placed = [](int sheet, int column, int row) {
        DrawObject* o = Place(sheet, kDrawKindShape, 1);
        o->place.start = AddrMake(0, 0, static_cast<uint32_t>(sheet));
        o->place.end = AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
    };
    placed(0, 4, 9);
    placed(1, 2, 30);
    placed(2, 7, 3);
    SheetObjectList(2)->flags |= kObjHeaderHidden;
    // Builds a fresh range ending at column 1, row 1 for each call, since the call changes the one
    // it is given.
    auto extended = [](int mode) {
        RangeRecord r;
        r.start = AddrMake(0, 0, 0);
        r.end = AddrMake(1, 1, 0);
        EXPECT_EQ(RangeExtendByObjects(AddrMake(0, 0, 0), &r, mode), 0);
        return std::to_string(AddrColumn(r.end)) + "," + std::to_string(AddrRow(r.end)) + "@" +
               std::to_string(AddrSheet(r.end));
    };
    EXPECT_EQ(extended(0), "4,9@0") << "the cell's sheet";
    // Column 4 comes from the object on sheet 0 and row 30 from the one on sheet 1: each direction
    // takes its own greatest value. Column 7 on the hidden sheet 2 does not count.
    EXPECT_EQ(extended(10), "4,30@1") << "the file's sheets, the hidden one passed over";
    RangeRecord r;
    // A mode other than 0 and 10 answers mode - 10, here 13 - 10 = 3.
    EXPECT_EQ(RangeExtendByObjects(0, &r, 13), 3);
}

TEST(ObjectSourcePrefixTest, NeedsBothMarks) {
    // An empty name between the marks still counts as a prefix; one "<" too few or a missing ">>"
    // does not.
    const struct {
        const char* source;
        bool prefixed;
        const char* file;
    } cases[] = {
        {"<<BUDSJETT.CW4>>Salg", true, "BUDSJETT.CW4"},
        {"<<>>Salg", true, ""},
        {"<<BUDSJETT.CW4 Salg", false, ""},
        {"<BUDSJETT.CW4>>Salg", false, ""},
        {"Salg", false, ""},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so an empty string after a false answer shows that nothing was
        // written.
        char out[40] = {};
        EXPECT_EQ(ObjectSourceFilePrefix(c.source, out, sizeof out), c.prefixed) << c.source;
        EXPECT_STREQ(out, c.file) << c.source;
    }
}

TEST(DrawUpdateRectTest, TheUnionOfWhatIsSet) {
    // The pending rectangles are shared by the whole program, so the test starts by emptying them.
    DrawTrackReset();
    EXPECT_TRUE(DrawUpdateRectIsEmpty(DrawUpdateRectUnion()));
    DrawUpdateRect a{10, 10, 20, 20};
    DrawUpdateRect b{5, 15, 12, 30};
    // A default rectangle has left = -1 and counts as empty, so the union is simply the other one.
    DrawUpdateRectsSet(a, DrawUpdateRect{});
    EXPECT_EQ(DrawUpdateRectUnion().right, 20);
    DrawUpdateRectsSet(a, b);
    DrawUpdateRect u = DrawUpdateRectUnion();
    // The union takes the lesser left and top and the greater right and bottom: min(10, 5) = 5,
    // min(10, 15) = 10, max(20, 12) = 20, max(20, 30) = 30.
    EXPECT_EQ(u.left, 5);
    EXPECT_EQ(u.top, 10);
    EXPECT_EQ(u.right, 20);
    EXPECT_EQ(u.bottom, 30);
    EXPECT_EQ(DrawTrackReset(), -1);
    EXPECT_EQ(DrawTrackMode(), 8);
    EXPECT_TRUE(DrawUpdateRectIsEmpty(DrawUpdateRectUnion()));
}

}  // namespace
