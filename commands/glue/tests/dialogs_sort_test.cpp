// Data > Sorter on the running program: the page lists every key the file
// keeps, with its order; a user adds, changes and deletes keys there by
// keys and mouse, and OK sorts by all of them in the list's order. What
// the page's command reads is refused with the command's own message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/glue/datapages.h"
#include "commands/glue/tests/fake_controls.h"
#include "commands/glue/tests/page_fixture.h"
#include "commands/glue/triggers.h"
#include "commands/macro/recorder.h"
#include "core/app/errors.h"
#include "core/app/restext.h"
#include "files/tests/workbook_fixture.h"
#include "testsupport/model_fixture.h"

namespace {

using testsupport::CellAt;

constexpr int kData = 101;
constexpr int kKeyRange = 102;
constexpr int kUp = 103;
constexpr int kDown = 104;
constexpr int kAdd = 106;
constexpr int kDelete = 109;
constexpr int kKeys = 110;
constexpr int kNumber = 113;

std::vector<std::string> g_boxes;

struct SortPage : pagetest::PageTest {
    ErrHooks saved;

    void SetUp() override {
        PageTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        g_boxes.clear();
        saved = ErrGetHooks();
        ErrHooks catching = saved;
        catching.showDialog = [](uint16_t, HWND, const char* text, bool) {
            g_boxes.push_back(text);
            return 1;
        };
        ErrSetHooks(catching);
    }
    void TearDown() override {
        if (!IsSkipped()) ErrSetHooks(saved);
        PageTest::TearDown();
    }

    static bool Checked(HWND dialog, int id) { return SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0) != 0; }
    static std::string Field(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }
    // The key list's items, each in brackets, tabs shown as '|'.
    static std::string Keys(HWND dialog) {
        std::string out;
        HWND list = GetDlgItem(dialog, kKeys);
        int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char item[600] = {};
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
            std::string s = item;
            for (char& c : s) {
                if (c == '\t') c = '|';
            }
            out += "[" + s + "]";
        }
        return out;
    }
    void ClickKey(HWND dialog, int i) {
        HWND list = GetDlgItem(dialog, kKeys);
        RECT r{};
        GetWindowRect(list, &r);
        int line = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
        main.Click(r.left + 20, r.top + 2 + line * i + line / 2);
        Continue();
    }
    static void Records(const std::vector<std::pair<const char*, const char*>>& rows) {
        for (size_t i = 0; i < rows.size(); ++i) {
            std::string row = std::to_string(i + 1);
            testsupport::Enter(("A" + row).c_str(), rows[i].first);
            testsupport::Enter(("B" + row).c_str(), rows[i].second);
        }
    }
    static std::string Column(const char* first, int rows) {
        std::string out;
        CellAddr a = CellAt(first);
        for (int i = 0; i < rows; ++i) {
            if (i > 0) out += "|";
            out += wstest::CellText(AddrMake(AddrColumn(a), AddrRow(a) + static_cast<uint32_t>(i), AddrSheet(a)));
        }
        return out;
    }
    void Undo() {
        main.KeyDown(VK_CONTROL);
        Letter('Z');
        main.KeyUp(VK_CONTROL);
        Continue();
    }
};

TEST_F(SortPage, KeysAreAddedChangedAndDeletedInTheListAndOkSortsByAllOfThem) {
    Records({{"'per", "3"}, {"'ola", "1"}, {"'kari", "3"}, {"'anne", "2"}});
    HWND dialog = Open(638, "OO");
    EXPECT_EQ(Text(dialog), "Sorter");
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kData)) << "the data range first";
    EXPECT_EQ(Keys(dialog), "[1|(ny n\xF8kkel)]") << "no key kept yet: the new-key line alone";
    EXPECT_EQ(Field(dialog, kNumber), "1");
    EXPECT_EQ(Field(dialog, kKeyRange), "");
    EXPECT_TRUE(Checked(dialog, kUp)) << "a new key ascends";
    Type("a1..b4");

    // The first key by the keyboard: its range, descending, Legg til.
    Alt('O');
    Type("b1");
    Alt('F');
    Alt('L');
    // The key as typed; the list is read back as ranges when the page ends.
    EXPECT_EQ(Keys(dialog), "[1|b1|Fallende][2|(ny n\xF8kkel)]");
    EXPECT_EQ(Field(dialog, kKeyRange), "") << "the new-key line is chosen again";
    EXPECT_EQ(Field(dialog, kNumber), "2");
    EXPECT_TRUE(Checked(dialog, kUp));
    // Two more by the mouse.
    Click(dialog, kKeyRange);
    Type("a1");
    Click(dialog, kAdd);
    Click(dialog, kKeyRange);
    Type("b2");
    Click(dialog, kAdd);
    EXPECT_EQ(Keys(dialog), "[1|b1|Fallende][2|a1|Stigende][3|b2|Stigende][4|(ny n\xF8kkel)]");

    // Choosing a key shows it; its order changed and stored back.
    ClickKey(dialog, 1);
    EXPECT_EQ(Field(dialog, kKeyRange), "a1");
    EXPECT_TRUE(Checked(dialog, kUp));
    Click(dialog, kDown);
    Click(dialog, kAdd);
    EXPECT_EQ(Keys(dialog), "[1|b1|Fallende][2|a1|Fallende][3|b2|Stigende][4|(ny n\xF8kkel)]");
    // The third deleted; the ones after it move up.
    ClickKey(dialog, 2);
    EXPECT_EQ(Field(dialog, kKeyRange), "b2");
    Click(dialog, kDelete);
    EXPECT_EQ(Keys(dialog), "[1|b1|Fallende][2|a1|Fallende][3|(ny n\xF8kkel)]");
    // The first key put in again before itself by Sett inn (the keys after
    // it renumbered), and taken out again by Slett.
    ClickKey(dialog, 0);
    Alt('T');
    EXPECT_EQ(Keys(dialog), "[1|b1|Fallende][2|b1|Fallende][3|a1|Fallende][4|(ny n\xF8kkel)]");
    Screenshot("dialogs_sort_keys.png");
    Alt('E');
    EXPECT_EQ(Keys(dialog), "[1|b1|Fallende][2|a1|Fallende][3|(ny n\xF8kkel)]");
    Click(dialog, IDOK);
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
    // Descending by the number, ties by the name descending.
    EXPECT_EQ(Column("A1", 4), "L'per|L'kari|L'anne|L'ola");

    // Opened again, the page lists the kept keys with their orders.
    dialog = Open(638, "OO");
    EXPECT_EQ(Field(dialog, kData), "A1..B4");
    EXPECT_EQ(Keys(dialog), "[1|B1|Fallende][2|A1|Fallende][3|(ny n\xF8kkel)]");
    EXPECT_EQ(Field(dialog, kKeyRange), "B1") << "the first key is chosen";
    EXPECT_TRUE(Checked(dialog, kDown));
    Screenshot("dialogs_sort_kept.png");
    // Escape in the data range the page proposes empties it and brings it
    // back; Avbryt leaves the page.
    Click(dialog, IDCANCEL);
    EXPECT_TRUE(Closed());

    Undo();
    EXPECT_EQ(Column("A1", 4), "L'per|L'ola|L'kari|L'anne");
}

TEST_F(SortPage, AKeyTypedOnTheNewKeyLineCountsWhenOkIsPressedAndIsRecorded) {
    Records({{"'b", "2"}, {"'a", "1"}});
    // A transcript of its own, which the next program run does not inherit.
    TranscriptDestroy();
    RecorderSwitchOn();
    Open(638, "OO");
    Type("a1..b2");
    Alt('O');
    Type("a1");
    Press(VK_RETURN);
    const std::string text = Transcript().text;
    RecorderSwitchOff();
    TranscriptDestroy();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Column("A1", 2), "L'a|L'b");
    size_t key = text.find("{SORTER-NOKLER 1;A1;\"STIGENDE\"}");
    size_t sort = text.find("{SORTER A1..B2}");
    EXPECT_NE(key, std::string::npos) << text;
    EXPECT_NE(sort, std::string::npos) << text;
    EXPECT_LT(key, sort) << "the keys come before the sort";
    EXPECT_EQ(text.find("SORTER-NOKLER 2"), std::string::npos) << text;
}

TEST_F(SortPage, APageWithoutAKeyIsRefusedAndCancelSortsNothing) {
    Records({{"'b", "2"}, {"'a", "1"}});
    Open(638, "OO");
    Type("a1..b2");
    // The first Escape empties the range typed, the second cancels.
    Press(VK_ESCAPE, 2);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(Column("A1", 2), "L'b|L'a");

    Open(638, "OO");
    Type("a1..b2");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    ASSERT_EQ(g_boxes.size(), 1u) << "told why nothing was sorted";
    EXPECT_NE(g_boxes[0].find(ResTextById(kErrSortNotRange)), std::string::npos) << g_boxes[0];
    EXPECT_EQ(Column("A1", 2), "L'b|L'a");
}

// The command itself, from a list as the page hands it over: the new-key
// line and keys left without a range are not keys.
TEST_F(SortPage, TheCommandReadsTheKeysOfTheListAndRefusesWhatItCannotSortBy) {
    Records({{"'b", "2"}, {"'a", "1"}, {"'c", "3"}});
    struct Case {
        const char* what;
        const char* data;
        std::vector<std::string> keys;
        ErrCode expected;
        const char* column;
    };
    const Case cases[] = {
        {"no data range", "", {"1\tA1\tStigende"}, kErrSortNotRange, "L'b|L'a|L'c"},
        {"only the new-key line", "a1..b3", {"1\t(ny n\xF8kkel)"}, kErrSortNotRange, "L'b|L'a|L'c"},
        {"a key outside the data", "a1..b3", {"1\tC1\tStigende", "2\t(ny n\xF8kkel)"}, kErrSortKeyOutside,
         "L'b|L'a|L'c"},
        {"a key without a range is left out", "a1..b3", {"1\t\tStigende", "2\tB1\tFallende", "3\t(ny n\xF8kkel)"},
         kErrOk, "L'c|L'b|L'a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_boxes.clear();
        gluetest::FakeControls controls(2);
        controls.texts[0] = c.data;
        controls.lists[1] = c.keys;
        EXPECT_EQ(FrameDataDialogAction(kActionSort, controls), 0);
        Continue();
        if (c.expected == kErrOk) {
            EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
        } else {
            ASSERT_EQ(g_boxes.size(), 1u);
            EXPECT_NE(g_boxes[0].find(ResTextById(static_cast<ResTextId>(c.expected))), std::string::npos)
                << g_boxes[0];
        }
        EXPECT_EQ(Column("A1", 3), c.column);
    }
}

}  // namespace
