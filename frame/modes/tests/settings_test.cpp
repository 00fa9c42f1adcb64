// Command setting ranges in the running program: kept as hidden names of
// the current file, singly or as numbered lists, and read from a typed
// list of ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/modes/settings.h"
#include "model/names/namecmds.h"
#include "model/names/rangenames.h"
#include "testsupport/sheet_fixture.h"

namespace {

// Each test runs on the fixture's sheet window with name_ already made from the letters SRT, so
// the tests differ in the ranges they put under that one name.
class SettingRangesTest : public testsupport::SheetWindowTest {
protected:
    static RangeRecord Range(CellAddr start, CellAddr end) {
        RangeRecord r;
        r.start = start;
        r.end = end;
        return r;
    }
    // Reduces records to start and end pairs, so a comparison rests on the corners and on no other
    // field of RangeRecord.
    static std::vector<std::pair<CellAddr, CellAddr>> Corners(const std::vector<RangeRecord>& list) {
        std::vector<std::pair<CellAddr, CellAddr>> out;
        for (const RangeRecord& r : list) out.emplace_back(r.start, r.end);
        return out;
    }
    char name_[kSettingNameBytes] = {};
    // The base SetUp may skip or fail fatally; the guard then stops before name_ is made. The
    // ASSERT is fatal as well, and gtest does not run a test body after a fatal failure in SetUp.
    void SetUp() override {
        SheetWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const uint8_t block[] = {'S', 'R', 'T', 0, 0};
        ASSERT_TRUE(SettingNameMake(block, name_));
    }
};

TEST(SettingNameTest, ThreeLettersOfTheBlockAfterTheLeadByte) {
    char name[kSettingNameBytes];
    // The fourth letter, X, must not show up in the name.
    const uint8_t block[] = {'D', 'A', 'T', 'X', 0};
    ASSERT_TRUE(SettingNameMake(block, name));
    // The literal is split because D and A are hex digits: in one piece, the escape would run on
    // through them.
    EXPECT_EQ(std::string(name), std::string("\x19" "DAT"));
    // Only the first byte decides here; the letters behind it do not rescue the block.
    const uint8_t none[] = {0, 'A', 'B', 0, 0};
    EXPECT_FALSE(SettingNameMake(none, name)) << "a block starting with 0 keeps no setting";
}

TEST_F(SettingRangesTest, ASingleRangeIsKeptAsAHiddenNameAndDropped) {
    RangeRecord r;
    EXPECT_FALSE(SettingRangeGet(name_, &r));
    EXPECT_EQ(SettingRangeDrop(name_), kErrOk) << "dropping nothing is no error";
    ASSERT_EQ(SettingRangeSet(name_, Range(AddrMake(1, 1, 0), AddrMake(3, 9, 0))), kErrOk);
    ASSERT_TRUE(SettingRangeGet(name_, &r));
    EXPECT_EQ(r.start, AddrMake(1, 1, 0));
    EXPECT_EQ(r.end, AddrMake(3, 9, 0));
    // No list of names shows it.
    std::vector<RangeNameItem> names;
    ASSERT_EQ(RangeNameListBuild(&names, 0), kErrOk);
    EXPECT_TRUE(names.empty());
    ASSERT_EQ(SettingRangeDrop(name_), kErrOk);
    EXPECT_FALSE(SettingRangeGet(name_, &r));
}

TEST_F(SettingRangesTest, AShorterListLeavesNoStaleRangesBehind) {
    // AddrMake takes the column first, and columns and rows count from 0: (5, 0) to (6, 1) is what
    // a typed list calls f1..g2.
    const RangeRecord three[] = {Range(AddrMake(0, 0, 0), AddrMake(0, 4, 0)), Range(AddrMake(2, 2, 0), AddrMake(2, 2, 0)),
                                 Range(AddrMake(5, 0, 0), AddrMake(6, 1, 0))};
    ASSERT_EQ(SettingRangesSetList(name_, three, 3), 0);
    EXPECT_EQ(Corners(SettingRangesGet(name_)),
              (std::vector<std::pair<CellAddr, CellAddr>>{{AddrMake(0, 0, 0), AddrMake(0, 4, 0)},
                                                          {AddrMake(2, 2, 0), AddrMake(2, 2, 0)},
                                                          {AddrMake(5, 0, 0), AddrMake(6, 1, 0)}}));
    // Passes just the middle range. The read must then give that range alone, though three were
    // stored before.
    ASSERT_EQ(SettingRangesSetList(name_, three + 1, 1), 0);
    EXPECT_EQ(Corners(SettingRangesGet(name_)),
              (std::vector<std::pair<CellAddr, CellAddr>>{{AddrMake(2, 2, 0), AddrMake(2, 2, 0)}}));
    EXPECT_EQ(SettingRangesSetList(name_, three, 0), -1) << "an empty list";
    EXPECT_EQ(SettingRangesDrop(name_), kErrOk);
    EXPECT_TRUE(SettingRangesGet(name_).empty());
}

TEST_F(SettingRangesTest, ATypedListIsCheckedOrKeptItemByItem) {
    struct Case {
        const char* text;
        uint16_t flags;
        ErrCode result;
        size_t kept;   // ranges under the name afterwards
    };
    // The rows run in order against one name, so each starts from what the last one left: row
    // three still finds the single range b2 stored by row two.
    const Case cases[] = {
        {"a1..a5;c3,f1..g2", kRangeListStore, kErrOk, 3},
        {"b2", kRangeListStore, kErrOk, 1},
        {"a1..a5;c3", 0, kErrOk, 1},          // only checked: the kept list stays
        {"a1;!!;c3", kRangeListStore, 9305, 1},  // stops at the bad item; the first stays kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RangeListParse(c.flags, name_, c.text), c.result);
        EXPECT_EQ(SettingRangesGet(name_).size(), c.kept);
    }
    // Both ; and , separate items, and the lone cell c3 becomes a range whose start and end are
    // equal.
    ASSERT_EQ(RangeListParse(kRangeListStore, name_, "a1..a5;c3,f1..g2"), kErrOk);
    EXPECT_EQ(Corners(SettingRangesGet(name_)),
              (std::vector<std::pair<CellAddr, CellAddr>>{{AddrMake(0, 0, 0), AddrMake(0, 4, 0)},
                                                          {AddrMake(2, 2, 0), AddrMake(2, 2, 0)},
                                                          {AddrMake(5, 0, 0), AddrMake(6, 1, 0)}}));
    std::string many;
    // Builds 256 items, one over the limit. Flags of 0 ask for a check only, so the limit holds
    // even when nothing is to be stored.
    for (int i = 0; i < 256; ++i) many += i ? ";a1" : "a1";
    EXPECT_EQ(RangeListParse(0, name_, many.c_str()), 9331) << "more than 255 ranges";
}

}  // namespace
