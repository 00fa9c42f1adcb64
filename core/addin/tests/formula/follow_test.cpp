// What add-ins keep of the sheets on the running program: the cell
// addresses they watch follow rows and columns as they are inserted,
// deleted and moved, and a file's link ids are counted and walked.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/addr.h"
#include "core/addin/host.h"
#include "core/files/links.h"
#include "core/files/openfiles.h"
#include "model/structure/copymove.h"
#include "model/structure/structure.h"
#include "testsupport/full_start.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;

// Checks, with the program fully started for each test, that what the host services keep for
// add-ins agrees with the sheets. The helpers turn cell names into packed addresses and split them
// into the 16-bit words that HostDispatch takes. One test watches two cells, makes one structural
// edit and compares the watched addresses with the expected ones. The other enters formulas that
// refer to other files, then has that file's link ids counted and handed to a callback.
class AddinFollowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp, so the start below is never reached.
        if (!testsupport::HaveProgramFiles()) GTEST_SKIP() << "the resource or container library is not built";
        // Preparation comes before FullStart, since it supplies the callback that sets
        // AppLoopExit.
        testsupport::FullStartPrepare([](int) {}, [] { AppLoopExit = 1; });
        ASSERT_EQ(testsupport::FullStart(), 0);
    }
    // GoogleTest calls this even after SetUp has skipped or failed, so it also runs when no start
    // was made.
    void TearDown() override { testsupport::FullStartEnd(); }

    // Watches the cell through the host service: the node.
    static uint32_t Watch(const char* cell) {
        CellAddr a = CellAt(cell);
        // Low word first, then high; Unwatch splits the node the same way.
        uint16_t w[2] = {static_cast<uint16_t>(a), static_cast<uint16_t>(a >> 16)};
        return HostDispatch(876, 2, w);
    }
    static void Unwatch(uint32_t node) {
        uint16_t w[2] = {static_cast<uint16_t>(node), static_cast<uint16_t>(node >> 16)};
        HostDispatch(986, 2, w);
    }
    static std::string Name(uint32_t a) {
        if (a == kAddrNone) return "gone";
        char text[16];
        // Rows and columns count from 0: column 1, row 2 gives "B3". One letter is written, so
        // this holds for columns A to Z only, and the sheet is left out.
        std::snprintf(text, sizeof text, "%c%u", 'A' + AddrColumn(a), AddrRow(a) + 1);
        return text;
    }
    static RangeRecord Range(const char* first, const char* last) { return RangeMake(CellAt(first), CellAt(last)); }
};

}  // namespace

TEST_F(AddinFollowTest, WatchedAddressesFollowRowsAndColumnsAndAreGoneWithTheirCells) {
    enum Op { kRowsIn, kRowsOut, kColumnsIn, kColumnsOut, kMove };
    struct Case {
        Op op;
        const char* first;
        const char* last;
        const char* to;
        std::vector<std::string> want;   // B3 and D5 watched, newest first
    };
    // Row and column edits act on whole rows and columns, though the ranges name cells in A or row
    // 1. Two rows inserted at A3..A4 push B3 to B5 and D5 to D7; deleting columns C and D takes D5
    // away and leaves B3 alone.
    const Case cases[] = {
        {kRowsIn, "A3", "A4", nullptr, {"D7", "B5"}},
        {kRowsIn, "A6", "A6", nullptr, {"D5", "B3"}},     // below both: nothing moves
        {kRowsOut, "A3", "A3", nullptr, {"D4", "gone"}},
        {kColumnsIn, "B1", "B1", nullptr, {"E5", "C3"}},
        {kColumnsOut, "C1", "D1", nullptr, {"gone", "B3"}},
        {kMove, "B3", "B3", "F10", {"D5", "F10"}},
        {kMove, "A1", "A1", "D5", {"gone", "B3"}},        // a cell moved onto D5 overwrites it
    };
    // Edits pile up on the same sheet, but each case watches B3 and D5 afresh, so its result
    // depends on its own edit alone.
    for (const Case& c : cases) {
        uint32_t first = Watch("B3");
        uint32_t second = Watch("D5");
        ASSERT_NE(first, 0u);
        ASSERT_NE(second, 0u);
        RangeRecord r = Range(c.first, c.last);
        ErrCode e = 0;
        switch (c.op) {
            case kRowsIn: e = RowsInsert(r); break;
            case kRowsOut: e = RowsDelete(r); break;
            case kColumnsIn: e = ColumnsInsert(r); break;
            case kColumnsOut: e = ColumnsDelete(r); break;
            case kMove: e = RangeMove(r, Range(c.to, c.to)); break;
        }
        ASSERT_EQ(e, 0) << c.first;
        std::vector<std::string> got;
        for (uint32_t a : AddinWatchedAddresses()) got.push_back(Name(a));
        EXPECT_EQ(got, c.want) << c.op << " " << c.first;
        // A watch whose cell is gone still holds its place in the list, so both are released;
        // otherwise the next case would see more than two addresses.
        Unwatch(first);
        Unwatch(second);
    }
}

namespace {

std::vector<FileId> g_linksSeen;
// Four bytes arrive: the context word, then the link id. Anything else is answered with 1 and not
// recorded, which the count of ids seen then shows.
uint32_t LinkSeen(const uint8_t* args, uint16_t bytes) {
    if (bytes != 4 || AbiGetU16(args) != 42) return 1;   // the context word comes first
    g_linksSeen.push_back(static_cast<FileId>(AbiGetU16(args + 2)));
    return 0;
}

}  // namespace

TEST_F(AddinFollowTest, AFilesLinkIdsAreCountedAndWalkedOnceEach) {
    uint16_t file[1] = {static_cast<uint16_t>(FileCurrent())};
    EXPECT_EQ(HostDispatch(531, 1, file), 0u) << "a file of plain formulas uses no link";
    testsupport::Enter("A1", "@SUM(<<OTHER.CW4>>A1..B3)");
    testsupport::Enter("A2", "@SUM(<<OTHER.CW4>>C1..C2)+@SUM(<<THIRD.CW4>>A1..A2)");
    testsupport::Enter("A3", "+A1+A2");
    // OTHER.CW4 stands in both A1 and A2 but counts once; A3 refers only to its own sheet and adds
    // nothing.
    EXPECT_EQ(HostDispatch(531, 1, file), 2u) << "two files, one of them used twice";

    auto routine = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&LinkSeen));
    // The file, the routine's 64-bit address as four words from the lowest up, then the context
    // word that LinkSeen checks.
    uint16_t walk[6] = {file[0], static_cast<uint16_t>(routine), static_cast<uint16_t>(routine >> 16),
                        static_cast<uint16_t>(routine >> 32), static_cast<uint16_t>(routine >> 48), 42};
    // The list is global, so ids from an earlier walk would otherwise be counted too.
    g_linksSeen.clear();
    EXPECT_EQ(HostDispatch(451, 6, walk), 0u);
    ASSERT_EQ(g_linksSeen.size(), 2u);
    char path[260] = {};
    // The walk gives ids, while the path is looked up by index, hence the conversion.
    LinkPathText(LinkIndexOf(g_linksSeen[0]), path, sizeof path);
    EXPECT_NE(std::string(path).find("OTHER.CW4"), std::string::npos) << path;
    LinkPathText(LinkIndexOf(g_linksSeen[1]), path, sizeof path);
    EXPECT_NE(std::string(path).find("THIRD.CW4"), std::string::npos) << path;

    // Without a routine the walk is refused.
    uint16_t none[6] = {file[0], 0, 0, 0, 0, 42};
    EXPECT_EQ(HostDispatch(451, 6, none), kErrAddinServiceBad);
}
