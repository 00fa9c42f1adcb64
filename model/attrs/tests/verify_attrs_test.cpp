// Attribute words and the style pool: currency through a named style,
// grouped sheets (notification, sheets inserted into a group) and undo of a
// record stored at an index.
#include <cstring>

#include "model/attrs/tests/attrtest.h"

namespace {

using VerifyAttrsTest = AttrTest;

TEST_F(VerifyAttrsTest, ANamedStyleWithTheDefaultFormatTakesTheSheetsCurrency) {
    ASSERT_EQ(SheetDefaultSet(1, 0x7F, 0x22), kErrOk);
    ASSERT_EQ(SheetDefaultCurrency(1), kCurrencyUs);
    FileNamedStyles(0)[2].word = 0x7F;   // named style 3: "use the sheet default"
    // The cell's own format bits are not 0x7F: the named style's decide.
    CellAddr a = AddrMake(4, 4, 1);
    ASSERT_EQ(CellAttrSet(a, AttrWithStyle(0x05, 3)), kErrOk);
    AttrWord w = 0;
    int currency = -1;
    uint32_t type = CellAttrResolve(a, &w, &currency);
    EXPECT_EQ(w & 0x7F, 0x22u);
    EXPECT_EQ(type & 0xFF, 0x20u);
    EXPECT_EQ(currency, kCurrencyUs);
    // A named style with a format of its own keeps the cell without one.
    FileNamedStyles(0)[2].word = 0x21;
    currency = -1;
    CellAttrResolve(a, &w, &currency);
    EXPECT_EQ(w & 0x7F, 0x21u);
    EXPECT_EQ(currency, 0);
}

TEST_F(VerifyAttrsTest, ASettingInAGroupMarksTheCellOnEverySheetOfTheGroup) {
    ASSERT_EQ(SheetAttrsGroup(1, 3, 2), kErrOk);
    ChangedMapClear();
    ASSERT_EQ(CellAttrSet(AddrMake(5, 5, 2), 0x44), kErrOk);
    for (int s = 1; s <= 3; ++s) EXPECT_TRUE(ChangedMapTest(AddrMake(5, 5, s))) << s;
    EXPECT_FALSE(ChangedMapTest(AddrMake(5, 5, 0)));
    EXPECT_FALSE(ChangedMapTest(AddrMake(5, 5, 4)));
    // Outside a group only the cell itself.
    ChangedMapClear();
    ASSERT_EQ(CellAttrSet(AddrMake(5, 5, 0), 0x44), kErrOk);
    EXPECT_TRUE(ChangedMapTest(AddrMake(5, 5, 0)));
    EXPECT_FALSE(ChangedMapTest(AddrMake(5, 5, 1)));
}

TEST_F(VerifyAttrsTest, SheetsInsertedIntoAGroupJoinIt) {
    ASSERT_EQ(CellAttrSet(AddrMake(0, 0, 2), 0x02), kErrOk);
    ASSERT_EQ(SheetAttrsGroup(1, 3, 2), kErrOk);
    struct Case {
        int at;
        bool joins;
    } cases[] = {
        {2, true},    // between two sheets of the group
        {1, false},   // before its first sheet
        {4, false},   // after its last sheet
    };
    for (const Case& c : cases) {
        UndoBeginCommand();
        ASSERT_EQ(AttrSheetsInsert(c.at, 1), kErrOk);
        EXPECT_EQ(SheetAttrsGrouped(c.at), c.joins) << c.at;
        EXPECT_EQ(CellAttrRawGet(AddrMake(0, 0, c.at)), c.joins ? 0x02u : kAttrInitial) << c.at;
        if (c.joins) {
            ASSERT_EQ(CellAttrSet(AddrMake(7, 7, c.at), 0x07), kErrOk);
            EXPECT_EQ(CellAttrRawGet(AddrMake(7, 7, 1)), 0x07u) << "the new sheet shares the group's record";
        }
        ASSERT_EQ(UndoCommand(), kErrOk);
        for (int s = 1; s <= 3; ++s) EXPECT_TRUE(SheetAttrsGrouped(s)) << c.at << " " << s;
        EXPECT_FALSE(SheetAttrsGrouped(4)) << c.at;
        EXPECT_EQ(CellAttrRawGet(AddrMake(7, 7, 2)), kAttrInitial) << c.at;
    }
}

TEST_F(VerifyAttrsTest, UndoOfAStoredRecordLeavesTheSlotAsItWas) {
    StylePool* pool = StylePoolNew();
    ASSERT_NE(pool, nullptr);
    StyleRecord used{};
    used.b[0] = 3;
    used.b[12] = 4;
    uint16_t at = 0;
    ASSERT_EQ(StylePoolAdd(pool, used.b, &at), kErrOk);
    ASSERT_EQ(at, 17);
    StyleRecord other{};
    other.b[3] = 9;
    struct Case {
        uint16_t index;
        bool usedBefore;
    } cases[] = {{17, true}, {18, false}, {0x0312, false}};
    for (const Case& c : cases) {
        UndoBeginCommand();
        ASSERT_EQ(StyleRecordStore(pool, c.index, other.b), kErrOk);
        EXPECT_TRUE(StyleSlotInUse(pool, c.index));
        ASSERT_EQ(UndoCommand(), kErrOk);
        EXPECT_EQ(StyleSlotInUse(pool, c.index), c.usedBefore) << c.index;
    }
    EXPECT_EQ(std::memcmp(StyleRecordPtr(pool, 17), used.b, kStyleRecordSize), 0);
    uint16_t found = 0;
    EXPECT_TRUE(StylePoolFind(pool, used.b, &found));
    EXPECT_EQ(found, 17);
    // The slot freed again is the next one taken.
    ASSERT_EQ(StylePoolAdd(pool, other.b, &at), kErrOk);
    EXPECT_EQ(at, 18);
    StylePoolFree(pool);
}

}  // namespace
