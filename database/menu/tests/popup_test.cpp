// The Query popup's items follow the options the query library keeps:
// opening the popup ends update mode unless a modify of records is
// pending, and the options dialog records one option line per box.
#include <climits>
#include <string>
#include <vector>

#include "commands/glue/triggers.h"
#include "commands/macro/recorder.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "database/find/find.h"
#include "database/menu/menu.h"
#include "database/query/querylib.h"
#include "database/query/ops.h"
#include "database/tests/query_fixture.h"
#include "platform/win.h"

namespace {

using dbtest::QueryTest;

// Drives the menu side of the query commands against the query library and checks what is left
// behind: grayed items, option bits, recorded text and return codes. The fixture builds a bare
// popup holding the ids below, and its helpers read and write the library's option word through
// numbered calls. A test sets that word, and where needed starts a modify, before it opens the
// popup, because both decide the outcome. Setup and teardown both clear the word, so one test's
// bits do not reach the next.
constexpr UINT kItems[] = {663, 664, 665, 666, 667, 668, 669, 670, 671, 672, 673, 674};

// Four check boxes as the options dialog hands them over.
class Boxes : public TriggerControls {
public:
    explicit Boxes(std::vector<int> v) : values(std::move(v)) {}
    int Count() const override { return static_cast<int>(values.size()); }
    bool GetText(int, char*, size_t) override { return false; }
    void SetText(int, const char*) override {}
    // The index is not checked, so a caller has to stay below Count().
    int GetValue(int i) override { return values[static_cast<size_t>(i)]; }
    void SetValue(int i, int v) override { values[static_cast<size_t>(i)] = v; }
    int ListIndex(int) override { return -1; }
    bool ListText(int, int, char*, size_t) override { return false; }
    void ListAdd(int, const char*) override {}
    std::vector<int> values;
};

struct QueryPopup : QueryTest {
    HMENU popup = 0;
    void SetUp() override {
        QueryTest::SetUp();
        if (IsSkipped()) return;
        const uint32_t probe[2] = {0, 0};
        // The probe's mask is 0, so it asks for no option bit to change and just shows whether the
        // library answers. After a skip popup stays null, which tells TearDown to leave the modify
        // and the options alone.
        if (QueryLibCall(16 + 1, probe, 2) == kErrDbNotSupported) GTEST_SKIP() << "the query library is not built";
        popup = CreatePopupMenu();
        // The items start enabled, so a grayed one was grayed by the code under test.
        for (UINT id : kItems) AppendMenu(popup, MF_STRING, id, "x");
        OptionsSet(0);
    }
    void TearDown() override {
        if (popup) {
            DestroyMenu(popup);
            ModifyCancel();
            OptionsSet(0);
        }
        QueryTest::TearDown();
    }
    static void OptionsSet(uint16_t options) {
        // The first word holds the new bits, the second the mask of bits to take over; 0xFFFF
        // replaces the whole word.
        const uint32_t args[2] = {options, 0xFFFF};
        ASSERT_EQ(QueryLibCall(16 + 1, args, 2), 0);
    }
    static uint16_t Options() {
        // The library writes through a far address, so the cell comes from the pool and is read
        // before it is freed.
        auto* cell = static_cast<uint8_t*>(PoolAlloc(kPoolZero, 2, 2));
        const uint32_t args[2] = {MemFarOf(cell), 0xFFFF};
        EXPECT_EQ(QueryLibCall(16, args, 2), 0);
        const uint16_t o = MemRd16(cell);
        PoolFree(cell, 2);
        return o;
    }
    // The grayed items of the popup.
    std::vector<UINT> Grayed() const {
        std::vector<UINT> v;
        // The result keeps the order of kItems, so a test can compare it with an ascending list.
        // GetMenuState returns all bits set for an id the menu lacks, which would count as grayed
        // too.
        for (UINT id : kItems)
            if (GetMenuState(popup, id, MF_BYCOMMAND) & MF_GRAYED) v.push_back(id);
        return v;
    }
    void ModifyStarted() {
        const std::vector<std::vector<std::string>> rows = {{"Navn", "Lonn"}, {"Kari", "500"}, {"Ola", "300"}};
        PutRows(rows);
        Put("E1", "Navn");
        Put("E2", "Kari");
        Put("G1", "Lonn");
        // Three rows of two columns, headings included, match A1..B3. The criteria ask for Navn
        // equal to Kari, and the output takes Lonn.
        std::vector<RangeRecord> inputs = {Range("A1..B3")};
        RangeRecord criteria = Range("E1..E2"), output = Range("G1");
        ASSERT_EQ(QueryRangesSet(&inputs, &criteria, &output), kErrOk);
        ASSERT_EQ(ModifyExtract(nullptr), kErrOk);
    }
};

TEST_F(QueryPopup, OpeningItInUpdateModeWithAPendingModifyLeavesOnlyTheUpdateItem) {
    ModifyStarted();
    OptionsSet(1);
    ASSERT_EQ(QueryPopupEnable(popup), kErrOk);
    // Ten of the twelve ids are listed, which leaves 670 and 673 enabled.
    EXPECT_EQ(Grayed(), (std::vector<UINT>{663, 664, 665, 666, 667, 668, 669, 671, 672, 674}));
    EXPECT_EQ(Options() & 1, 1);
    // With the modify still pending, the request to leave is answered by 11270 instead of kErrOk.
    EXPECT_EQ(QueryLeaveUpdateMode(), 11270);
}

TEST_F(QueryPopup, OpeningItInUpdateModeWithoutAModifyEndsUpdateMode) {
    OptionsSet(1);
    ASSERT_EQ(QueryPopupEnable(popup), kErrOk);
    EXPECT_EQ(Options() & 1, 0);
    EXPECT_EQ(Grayed(), (std::vector<UINT>{673}));
}

TEST_F(QueryPopup, TheOptionsDialogRecordsFourOptionLinesInOrder) {
    RecorderSwitchOn();
    Boxes boxes({0, 1, 0, 1});
    ASSERT_EQ(QueryOptionsFromDialog(boxes), kErrOk);
    // Box i goes to bit i: boxes 1 and 3 are ticked, so the word is 2 + 8 = 0x0A.
    EXPECT_EQ(Options() & 0x0F, 0x0A);
    const std::string& t = Transcript().text;
    // OPPDATERING is also the tail of AUTOOPPDATERING; the two searches stay apart because one box
    // is off and the other on. The quote before SANN keeps it from matching USANN.
    const size_t update = t.find("OPPDATERING\";\"USANN"), unique = t.find("UNIKE\";\"SANN"),
                 samples = t.find("EKSEMPLER\";\"USANN"), refresh = t.find("AUTOOPPDATERING\";\"SANN");
    ASSERT_NE(update, std::string::npos) << t;
    ASSERT_NE(refresh, std::string::npos) << t;
    // npos is the largest size_t, so a missing middle line fails one of these comparisons as well.
    EXPECT_LT(update, unique);
    EXPECT_LT(unique, samples);
    EXPECT_LT(samples, refresh);
    // Switching update mode on tells the user.
    Boxes on({1, 0, 0, 0});
    // The code is a notice, not a refusal: the boxes read back below show that the options were
    // stored.
    EXPECT_EQ(QueryOptionsFromDialog(on), 11270);
    // Starts with no box ticked, so the 1 expected below has to come from the library.
    Boxes shown({0, 0, 0, 0});
    ASSERT_EQ(QueryOptionsShow(shown), kErrOk);
    EXPECT_EQ(shown.values, (std::vector<int>{1, 0, 0, 0}));
}

TEST_F(QueryPopup, OpeningAPopupBringsOnlyTheQueryPopupUpToDate) {
    OptionsSet(1);
    // Another popup: its items and the options stay.
    HMENU other = CreatePopupMenu();
    AppendMenu(other, MF_STRING, 619, "x");
    // This menu shares id 673 with the Query popup, so holding that id must not be enough to be
    // taken for it.
    AppendMenu(other, MF_STRING | MF_GRAYED, 673, "x");
    QueryPopupOpened(other);
    // Bit 0 is the telling check, since 673 would be grayed after an update as well.
    EXPECT_EQ(Options() & 1, 1);
    EXPECT_TRUE(GetMenuState(other, 673, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(other);
    // The Query popup: update mode ends as it opens.
    QueryPopupOpened(popup);
    EXPECT_EQ(Options() & 1, 0);
    EXPECT_EQ(Grayed(), (std::vector<UINT>{673}));
}

TEST_F(QueryPopup, TheJoinDialogRemembersWhetherTheQueryHadAJoin) {
    // The query with a join comes first, so the second pass also shows that a remembered true is
    // replaced by false.
    for (uint32_t join : {7u, 0u}) {
        const uint32_t set[1] = {join};
        ASSERT_EQ(QueryLibCall(65, set, 1), 0);
        ASSERT_EQ(QueryCommandStarting(672), kErrOk);
        EXPECT_EQ(QueryJoinAtStart(), join != 0);
    }
    EXPECT_EQ(QueryCommandStarting(664), kErrOk);
}

TEST_F(QueryPopup, TheRefreshItemsAskTheLibraryAndOtherItemsAreNotTheirs) {
    // No query table is current: the library says so, and nothing runs.
    EXPECT_EQ(QueryMenuPlain(1640, 674), static_cast<int32_t>(9228));
    // INT32_MIN marks an id that is not handled here, apart from the library's own codes such as
    // 9228.
    EXPECT_EQ(QueryMenuPlain(1640, 999), INT32_MIN);
    EXPECT_FALSE(QueryMenuActionRunning());
}

}  // namespace
