// The choose-fields dialog's commands move fields between the query and
// the dialog's list: what the list shows, what is selected afterwards and
// the query library's own field order stay one; the choice is recorded as
// the field lines play it back; the other query dialog commands set texts
// and the option flag.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/macro/recorder.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "database/menu/frames.h"
#include "database/query/querylib.h"
#include "database/tests/query_fixture.h"

namespace {

using dbtest::QueryTest;

// One list (control 0) with item data and a multiple selection, one edit
// (control 1), one check box (control 2).
class FakeDialog : public QueryDialogControls {
public:
    struct Item {
        std::string text;
        uint32_t data = 0;
    };
    std::vector<Item> items;
    std::vector<int> selected;
    std::string edit;
    int box = 0;

    // The methods ignore the control number, so the list, the edit and the box answer the same
    // whichever control is asked for.
    int ItemCount(int) override { return static_cast<int>(items.size()); }
    std::vector<int> Selected(int) override {
        std::vector<int> s = selected;
        std::sort(s.begin(), s.end());
        return s;
    }
    bool Select(int, int item) override {
        if (item < 0 || item >= ItemCount(0)) return false;
        selected = {item};
        return true;
    }
    // A position outside the list appends, and the returned index tells where the item went. The
    // selection is not adjusted for the new item.
    int Insert(int, int at, const char* text) override {
        if (at < 0 || at > ItemCount(0)) at = ItemCount(0);
        items.insert(items.begin() + at, Item{text, 0});
        return at;
    }
    bool Delete(int, int item) override {
        if (item < 0 || item >= ItemCount(0)) return false;
        items.erase(items.begin() + item);
        // The deleted item leaves the selection and the indexes above it move down by one: with 1,
        // 2 and 4 selected, deleting 2 leaves 1 and 3.
        selected.erase(std::remove(selected.begin(), selected.end(), item), selected.end());
        for (int& s : selected)
            if (s > item) --s;
        return true;
    }
    void Clear(int) override {
        items.clear();
        selected.clear();
    }
    bool ItemText(int, int item, std::string* out) override {
        if (item < 0 || item >= ItemCount(0)) return false;
        *out = items[static_cast<size_t>(item)].text;
        return true;
    }
    bool ItemData(int, int item, uint32_t* out) override {
        if (item < 0 || item >= ItemCount(0)) return false;
        *out = items[static_cast<size_t>(item)].data;
        return true;
    }
    bool SetItemData(int, int item, uint32_t data) override {
        if (item < 0 || item >= ItemCount(0)) return false;
        items[static_cast<size_t>(item)].data = data;
        return true;
    }
    std::string Text(int) override { return edit; }
    void SetText(int, const char* text) override { edit = text; }
    int Value(int) override { return box; }

    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const Item& i : items) t.push_back(i.text);
        return t;
    }
    std::vector<uint32_t> Data() const {
        std::vector<uint32_t> d;
        for (const Item& i : items) d.push_back(i.data);
        return d;
    }
};

struct ChooseFields : QueryTest {
    FakeDialog dialog;
    void SetUp() override {
        QueryTest::SetUp();
        // A skip in the base SetUp only returns from that function, so the rest has to be passed
        // over here.
        if (IsSkipped()) return;
        // Setting options with an empty mask asks for no change, so the call only shows whether a
        // library answers.
        const uint32_t probe[2] = {0, 0};
        if (QueryLibCall(17, probe, 2) == kErrDbNotSupported) GTEST_SKIP() << "the query library is not built";
    }
    // A query over a table with these fields.
    static void QueryWith(const std::vector<std::string>& fields) {
        // A failed assertion ends only this helper, not the test that called it. The fields are
        // added in the given order, which gives them the numbers from 1 that the tests expect.
        ASSERT_EQ(Call(38, "A1..D9", 0), 0);
        for (const std::string& f : fields) ASSERT_EQ(Call(73, f.c_str(), 0), 0) << f;
    }
    static uint16_t Call(uint16_t ordinal, const char* text, uint32_t second) {
        // The text is copied to pool memory because the library takes a far address, and the block
        // is freed with the size it was allocated with, NUL included. Four arguments are passed
        // whatever the ordinal.
        auto* t = static_cast<char*>(PoolAlloc(kPoolZero, std::strlen(text) + 1, 2));
        std::memcpy(t, text, std::strlen(text) + 1);
        const uint32_t args[4] = {MemFarOf(t), second, 0, 0};
        const uint16_t rc = QueryLibCall(ordinal, args, 4);
        PoolFree(t, std::strlen(text) + 1);
        return rc;
    }
    // The query's fields as the library holds them.
    static std::vector<std::string> LibraryFields() {
        std::vector<std::string> names;
        char* name = static_cast<char*>(PoolAlloc(kPoolZero, 256, 2));
        // Reads until the library refuses a number, so the loop depends on a nonzero status after
        // the last field.
        for (uint32_t n = 1;; ++n) {
            const uint32_t args[3] = {n, 1, MemFarOf(name)};
            if (QueryLibCall(25, args, 3) != 0) break;
            names.emplace_back(name);
        }
        PoolFree(name, 256);
        return names;
    }
    int32_t Run(uint16_t kind) { return QueryFrameCommand(kFrameQueryChooseFields, kind, dialog); }
};

// Item data carries the field's number in the query, counted from 1, while list indexes count from
// 0.
TEST_F(ChooseFields, FillingListsTheQuerysFieldsWithTheirNumbersAndSelectsTheFirst) {
    QueryWith({"Navn", "Sted", "Lonn"});
    ASSERT_EQ(Run(kChooseFill), 0);
    EXPECT_EQ(dialog.Texts(), (std::vector<std::string>{"Navn", "Sted", "Lonn"}));
    EXPECT_EQ(dialog.Data(), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(dialog.selected, (std::vector<int>{0}));
    // A refill empties the list first; a fill alone adds.
    ASSERT_EQ(Run(kChooseRefill), 0);
    EXPECT_EQ(dialog.items.size(), 3u);
    // The check answers 0 while the list is as it was filled and 1 once an item is missing.
    EXPECT_EQ(Run(kChooseChanged), 0);
    dialog.items.pop_back();
    EXPECT_EQ(Run(kChooseChanged), 1);
}

// The list, the library's fields and the item numbers must agree after each removal: taking B, C
// and E out of five fields leaves A and D, which are then numbered 1 and 2.
TEST_F(ChooseFields, RemovingKeepsListAndQueryInStepAndSelectsWhereTheUserWas) {
    struct Case {
        const char* what;
        std::vector<int> selected;
        std::vector<std::string> left;
        std::vector<int> selectedAfter;
    } cases[] = {
        {"the last field alone: the one before it", {4}, {"A", "B", "C", "D"}, {3}},
        {"a middle field alone: the one that took its place", {1}, {"A", "C", "D", "E"}, {1}},
        {"three fields: the first of the list", {1, 2, 4}, {"A", "D"}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QueryWith({"A", "B", "C", "D", "E"});
        // The dialog lives through all the cases and a fill only adds, so the list of the case
        // before has to go first.
        dialog.Clear(0);
        ASSERT_EQ(Run(kChooseFill), 0);
        dialog.selected = c.selected;
        ASSERT_EQ(Run(kChooseRemoveSelected), 0);
        EXPECT_EQ(dialog.Texts(), c.left);
        EXPECT_EQ(LibraryFields(), c.left);
        EXPECT_EQ(dialog.selected, c.selectedAfter);
        // Each item still names its field by number.
        for (size_t i = 0; i < dialog.items.size(); ++i) EXPECT_EQ(dialog.items[i].data, i + 1);
    }
    ASSERT_EQ(Run(kChooseRemoveAll), 0);
    EXPECT_TRUE(dialog.items.empty());
    EXPECT_TRUE(LibraryFields().empty());
}

// The selection follows the moved field: A moved down from index 0 gives B, A, C with index 1
// selected. With two fields selected nothing moves. The command answers 0 in every case, also
// where nothing happens.
TEST_F(ChooseFields, MovingSwapsWithTheNeighbourAndDoesNothingAtAnEnd) {
    struct Case {
        const char* what;
        uint16_t kind;
        std::vector<int> selected;
        std::vector<std::string> after;
        std::vector<int> selectedAfter;
    } cases[] = {
        {"the first up", kChooseUp, {0}, {"A", "B", "C"}, {0}},
        {"the last down", kChooseDown, {2}, {"A", "B", "C"}, {2}},
        {"two selected", kChooseDown, {0, 1}, {"A", "B", "C"}, {0, 1}},
        {"the first down", kChooseDown, {0}, {"B", "A", "C"}, {1}},
        {"the last up", kChooseUp, {2}, {"A", "C", "B"}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QueryWith({"A", "B", "C"});
        dialog.Clear(0);
        ASSERT_EQ(Run(kChooseFill), 0);
        dialog.selected = c.selected;
        EXPECT_EQ(Run(c.kind), 0);
        EXPECT_EQ(dialog.Texts(), c.after);
        EXPECT_EQ(LibraryFields(), c.after);
        // The numbers name positions, so they remain 1, 2, 3 after a swap although the names have
        // changed places.
        EXPECT_EQ(dialog.Data(), (std::vector<uint32_t>{1, 2, 3}));
        EXPECT_EQ(dialog.selected, c.selectedAfter);
    }
}

TEST_F(ChooseFields, AFormulaFieldIsShownWithItsPlus) {
    // One formula is given without its plus and one with it: the first gains a plus when shown,
    // the second must not get another.
    QueryWith({"Lonn*2", "+Lonn"});
    ASSERT_EQ(Run(kChooseFill), 0);
    for (int item : {0, 1}) {
        dialog.selected = {item};
        ASSERT_EQ(Run(kChooseSelect), 0);
        ASSERT_EQ(Run(kChooseFormula), 0);
        EXPECT_EQ(dialog.edit, item == 0 ? "+Lonn*2" : "+Lonn");
    }
}

TEST_F(ChooseFields, TwentyFieldsAreRecordedAsFifteenOnTheLineAndFiveFieldLines) {
    std::vector<std::string> fields;
    for (int i = 1; i <= 20; ++i) fields.push_back("F" + std::to_string(i));
    QueryWith(fields);
    RecorderSwitchOn();
    QueryRecordFieldChoice();
    const std::string t = Transcript().text;
    EXPECT_NE(t.find("{DB-FELTER \"F1\";\"F2\";\"F3\""), std::string::npos) << t;
    // F15 closes the line. F16 must not be followed by a semicolon, since it stands alone on its
    // own field line; F16 to F20 make up the five counted below.
    EXPECT_NE(t.find("\"F15\"}"), std::string::npos) << t;
    EXPECT_EQ(t.find("\"F16\";"), std::string::npos) << t;
    size_t lines = 0;
    for (size_t at = t.find("{DB-VELG-FELT"); at != std::string::npos; at = t.find("{DB-VELG-FELT", at + 1)) ++lines;
    EXPECT_EQ(lines, 5u) << t;
    EXPECT_NE(t.find("{DB-VELG-FELT \"F20\"}"), std::string::npos) << t;
}

// Mode 0 replaces the current text, 1 puts the new one after it and 2 before it. The result is cut
// at 511 bytes, so 500 bytes of old text leave room for 11 of the 40 new ones.
TEST(QueryDialogTexts, AStringTableTextReplacesFollowsOrPrecedesWithinFiveHundredElevenBytes) {
    struct Case {
        std::string current, text;
        int mode;
        std::string result;
    } cases[] = {
        {"old", "new", 0, "new"},
        {"old", "new", 1, "oldnew"},
        {"old", "new", 2, "newold"},
        {std::string(500, 'x'), std::string(40, 'y'), 1, std::string(500, 'x') + std::string(11, 'y')},
        {"", std::string(600, 'z'), 0, std::string(511, 'z')},
    };
    for (const Case& c : cases) EXPECT_EQ(QueryStringTextJoin(c.current, c.text, c.mode), c.result) << c.mode;
}

// With a font of 6 by 13 pixels, a horizontal unit is a quarter of 6 and a vertical one an eighth
// of 13: x 8 gives 12, y 16 gives 26, and the height 12 gives 19.5, cut to 19.
TEST(QueryDialogTexts, DialogUnitsBecomePixelsOfTheDialogFont) {
    const QueryLayoutMove m = QueryLayoutPixels(8, 16, 40, 12, 6, 13);
    EXPECT_EQ(m.x, 12);
    EXPECT_EQ(m.y, 26);
    EXPECT_EQ(m.width, 60);
    EXPECT_EQ(m.height, 19);
}

TEST_F(ChooseFields, TheOptionCheckBoxSetsTheDialogsOptionFlag) {
    // The box is checked first and then cleared, so the second round proves that the flag goes
    // back to false.
    for (int value : {1, 0}) {
        dialog.box = value;
        ASSERT_EQ(QueryFrameCommand(kFrameQueryOptionFlag, 0, dialog), 0);
        EXPECT_EQ(QueryDialogOptionFlag(), value != 0);
    }
    // A command number that is not handled gives INT32_MIN, which sets it apart from an answer of
    // 0.
    EXPECT_EQ(QueryFrameCommand(1999, 0, dialog), INT32_MIN);
}

}  // namespace
