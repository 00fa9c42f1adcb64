// The range, file-number and list categories of the property layer over a
// started program: sort keys set and read as range texts, the fill
// dialog's numbers kept, lists built, stepped through and freed, and the
// kinds whose subsystems are not built answering as unknown numbers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/props/props.h"
#include "display/select/selection.h"
#include "model/analysis/sortcmd.h"
#include "model/names/rangenames.h"
#include "files/tests/workbook_fixture.h"
#include "testsupport/full_start.h"

namespace {

struct Categories : ::testing::Test {
    void SetUp() override {
        if (!testsupport::HaveProgramFiles()) GTEST_SKIP() << "program files not built";
        testsupport::FullStartPrepare([](int) {}, wstest::StopWhenIdle);
        ASSERT_EQ(testsupport::FullStart(), 0);
        wstest::Settle();
    }
    void TearDown() override { testsupport::FullStartEnd(); }

    static std::string Text(uint16_t property, uint16_t selector, uint16_t* status = nullptr, ErrCode want = 0) {
        char buffer[3072] = "junk";
        uint16_t s = status != nullptr ? *status : 0;
        EXPECT_EQ(PropAccess(property, selector, buffer, sizeof buffer, &s, 0), want) << property;
        if (status != nullptr) *status = s;
        return buffer;
    }
};

TEST_F(Categories, SortKeysAreSetAndReadAsRangeTexts) {
    uint16_t status = 0;
    // Nothing kept: the primary key proposes the pointer's cell, the
    // secondary key stays empty.
    EXPECT_EQ(Text(468, kPropRange, &status), "A1");
    EXPECT_EQ(status, kPropStatusDelivered);
    EXPECT_EQ(Text(469, kPropRange), "");
    ASSERT_EQ(PropApply(468, kPropRange, "B2..B9", nullptr, 0), 0);
    EXPECT_EQ(Text(468, kPropRange), "B2..B9");
    RangeRecord r;
    char order = 0;
    ASSERT_TRUE(SortGetKey(1, &r, &order));
    EXPECT_EQ(order, SortDescendingLetter());
    // The key named by the status word; one far beyond the keys is refused.
    uint16_t key = 1;
    EXPECT_EQ(Text(475, kPropRange, &key), "B2..B9");
    // The next key may be added; one past it is refused.
    key = 2;
    EXPECT_EQ(PropApply(475, kPropRange, "C1", &key, 0), 0);
    key = 4;
    EXPECT_EQ(PropApply(475, kPropRange, "D1", &key, 0), kErrSortKeyNumber);
    EXPECT_EQ(Text(469, kPropRange), "C1");
    key = 0;
    Text(475, kPropRange, &key, -1);
    // A text that is no range changes nothing.
    EXPECT_NE(PropApply(468, kPropRange, "ikke et omr\xE5" "de!", nullptr, 0), 0);
    EXPECT_EQ(Text(468, kPropRange), "B2..B9");
}

TEST_F(Categories, TheFillNumbersReadAsTheFillDialogShowsThemAndApplyBack) {
    ASSERT_EQ(PropApply(257, kPropFileNumbers, "5", nullptr, 0), 0);
    ASSERT_EQ(PropApply(259, kPropFileNumbers, "100", nullptr, 0), 0);
    ASSERT_EQ(PropApply(260, kPropFileNumbers, "3", nullptr, 0), 0);
    EXPECT_EQ(Text(257, kPropFileNumbers), "5");
    EXPECT_EQ(Text(258, kPropFileNumbers), "3");
    EXPECT_EQ(Text(259, kPropFileNumbers), "100");
    // The chart's axes are read only and read the same numbers.
    EXPECT_EQ(Text(259, kPropChartAxis), "100");
    EXPECT_EQ(PropApply(259, kPropChartAxis, "7", nullptr, 0), 0);
    EXPECT_EQ(Text(259, kPropFileNumbers), "100");
    EXPECT_EQ(PropApply(257, kPropFileNumbers, "fem", nullptr, 0), kErrPropNotWholeNumber);
    EXPECT_EQ(Text(257, kPropFileNumbers), "5");
    // A new file is dated as it was made (a date-time serial) and has no
    // size on disk.
    EXPECT_GT(std::atof(Text(261, kPropFileNumbers).c_str()), 40000.0);
    EXPECT_EQ(Text(264, kPropFileNumbers), "0");
    // The scale values come with the charts.
    uint16_t status = 0;
    EXPECT_EQ(Text(321, kPropChartAxis, &status), "");
    EXPECT_EQ(status, kPropStatusUnknown);
}

TEST_F(Categories, AListIsBuiltSteppedThroughAndFreed) {
    PropListRequest request;
    char current[kPropListText] = {};
    char name[kPropListText] = {};
    char second[kPropListText] = {};
    request.current = current;
    request.name = name;
    request.nameSize = sizeof name;
    request.second = second;
    auto* buffer = reinterpret_cast<char*>(&request);
    // The sort keys: empty until a key is kept; an item beyond them is refused.
    const uint16_t keys = kPropObjectList | 4;
    uint16_t status = kPropListStart;
    ASSERT_EQ(PropAccess(1293, keys, buffer, sizeof request, &status, 0), 0);
    EXPECT_EQ(status, kPropListBuilt | kPropListEmpty);
    request.item = 0;
    status = 0;
    EXPECT_EQ(PropAccess(1293, keys, buffer, sizeof request, &status, 0), kErrSortKeyNumber);
    PropListRequestEnd(&request);

    ASSERT_EQ(SortSetKey(1, RangeMake(AddrMake(1, 1, 0), AddrMake(1, 9, 0)), SortAscendingLetter()), 0);
    ASSERT_EQ(SortSetKey(2, RangeMake(AddrMake(2, 1, 0), AddrMake(2, 9, 0)), SortDescendingLetter()), 0);
    status = kPropListStart;
    ASSERT_EQ(PropAccess(1293, keys, buffer, sizeof request, &status, 0), 0);
    EXPECT_EQ(status, kPropListBuilt);
    ASSERT_EQ(request.count, 2);
    // The list answers its length.
    status = kPropListStart;
    ASSERT_EQ(PropAccess(1293, keys, buffer, sizeof request, &status, 0), 0);
    EXPECT_EQ(status, kPropStatusDelivered);
    std::string items[2];
    for (uint16_t i = 0; i < 2; ++i) {
        request.item = i;
        status = 0;
        ASSERT_EQ(PropAccess(1293, keys, buffer, sizeof request, &status, 0), 0);
        EXPECT_EQ(status, kPropStatusDelivered);
        items[i] = current;
    }
    EXPECT_EQ(items[0], "1\tB2..B10\tStigende");
    EXPECT_EQ(items[1], "2\tC2..C10\tFallende");
    status = kPropListEnd;
    ASSERT_EQ(PropAccess(1293, keys, buffer, sizeof request, &status, 0), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(request.list, nullptr);

    // The links' list comes with the links dialog's subsystem.
    status = kPropListStart;
    ASSERT_EQ(PropAccess(1294, kPropObjectList | 5, buffer, sizeof request, &status, 0), 0);
    EXPECT_EQ(status, kPropStatusUnknown);
    EXPECT_EQ(request.list, nullptr);
}

TEST_F(Categories, TheNameListsHoldTheFilesNamesButNoHiddenSetting) {
    ASSERT_EQ(RangeNameAssign("SALG", AddrMake(0, 0, 0), AddrMake(0, 4, 0), 0), 0);
    ASSERT_EQ(SortSetKey(1, RangeMake(AddrMake(1, 1, 0), AddrMake(1, 9, 0)), SortAscendingLetter()), 0);
    for (uint16_t kind : {0, 1}) {
        PropListRequest request;
        char current[kPropListText] = {};
        request.current = current;
        auto* buffer = reinterpret_cast<char*>(&request);
        uint16_t status = kPropListStart;
        ASSERT_EQ(PropAccess(1281, static_cast<uint16_t>(kPropObjectList | kind), buffer, sizeof request, &status, 0),
                  0);
        ASSERT_EQ(request.count, 1) << kind << ": the sort key's hidden name is no name of the list";
        status = 0;
        ASSERT_EQ(PropAccess(1281, static_cast<uint16_t>(kPropObjectList | kind), buffer, sizeof request, &status, 0),
                  0);
        EXPECT_STREQ(current, "SALG") << kind;
        PropListRequestEnd(&request);
    }
}

TEST_F(Categories, TheSelectionListFormGivesEveryRangeOrThePointersCell) {
    uint16_t status = 0;
    EXPECT_EQ(Text(1409, kPropRangeList | 0x0100, &status), "A1");
    EXPECT_EQ(status, kPropStatusDelivered);
    EXPECT_EQ(Text(1602, kPropRangeList), "");
    EXPECT_EQ(Text(1409, kPropRangeList), "A1");
    // Several ranges selected: all of them, in the order they were chosen;
    // a bounded buffer stops before 513 bytes at a whole range.
    SelListClear();
    ASSERT_EQ(SelListAppend(RangeMake(AddrMake(0, 0, 0), AddrMake(1, 1, 0))), 1);
    ASSERT_EQ(SelListAppend(RangeMake(AddrMake(3, 3, 0), AddrMake(3, 3, 0))), 1);
    EXPECT_EQ(Text(1409, kPropRangeList | 0x0100), "A1..B2;D4");
    EXPECT_EQ(Text(386, kPropRange | 0x0100), "A1..B2;D4");
    for (int i = 0; i < 120; ++i) SelListAppend(RangeMake(AddrMake(5, 100 + i, 0), AddrMake(5, 100 + i, 0)));
    status = kPropStatusBounded;
    std::string bounded = Text(1409, kPropRangeList | 0x0100, &status);
    EXPECT_LT(bounded.size(), 513u);
    EXPECT_NE(bounded.back(), ';');
}

}  // namespace
