// A cash book kept by macros the user wrote into cells: one walks the
// list of entries row by row in a counted loop, sending each amount to
// the income or the spending total and stopping at the first empty row;
// one asks for the VAT rate and hands the income and the rate to a
// subroutine that takes them as numbers; one formats the amounts, copies
// the list beside itself, puts a heading row above it and saves the file
// under a name. They are run with their Ctrl keys, from Verktøy > Makro >
// Utfør by a typed name and by a name picked from its list, and the file
// the macro saved is opened again.
#include <cmath>
#include <string>

#include "app/tests/session25_steps.h"
#include "frame/editline/editline.h"
#include "platform/screen/testapi.h"

namespace {

struct Posting {
    const char* post;
    double amount;
};
const Posting kBook[] = {
    {"Husleie", -8500}, {"Lonn", 32000}, {"Strom", -1240.5}, {"Mat", -3875.25}, {"Salg", 1500}, {"Forsikring", -612},
};
constexpr int kRows = static_cast<int>(sizeof kBook / sizeof kBook[0]);

struct Cashbook : Session25Steps {
    // A pause plays on from a timer once Enter ended it.
    void PlayOn() {
        for (int i = 0; i < 20 && g_macroState.running != 0 && Page() == 0; ++i) {
            HeadlessAdvanceTime(10);
            main.RunUntilIdle();
        }
    }
    void TypeBook() {
        Lines("A1", {"Post"});
        Lines("B1", {"Belop"});
        for (int r = 0; r < kRows; ++r) {
            GoTo("A" + std::to_string(r + 2));
            Entry(kBook[r].post, VK_RIGHT);
            char text[32];
            std::snprintf(text, sizeof text, "%g", kBook[r].amount);
            Entry(text);
        }
    }
    // Verktøy > Makro > Utfør, the page the test answers.
    HWND RunPage() {
        PickNested('E', 'M', 'U');
        HWND page = Page();
        EXPECT_NE(page, 0);
        EXPECT_EQ(Text(page), "Utf\xF8r makro");
        return page;
    }
    // Verktøy > Makro > Utfør, a name of the list double-clicked.
    void RunFromList(const char* name) {
        HWND page = RunPage();
        ASSERT_NE(page, 0);
        HWND list = GetDlgItem(page, 103);
        LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
        ASSERT_GE(at, 0) << name << " is in the list";
        RECT r{};
        SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        main.Click(p.x, p.y);
        Shot("session25_cashbook_names_list.png");
        main.Click(p.x, p.y);
        Settle();
    }
    // The totals macro and its two subroutines.
    void TotalsMacro() {
        // \t: the totals. The loop's subroutine leaves it at the first row
        // whose entry is not a label, and sends a negative amount the other
        // way.
        Lines("H1", {"{LA J1;0}{LA J2;0}{LA J3;0}", "{FOR J4;0;99;1;RAD}", "{LA J5;J1+J2}", "{AVSLUTT}"});
        Lines("H10", {"{HVIS @ISSTRING(@INDEX(A2..A100;0;J4))=0}{FORBRUDD}",
                      "{HVIS @INDEX(B2..B100;0;J4)<0}{GRENT UT}", "{LA J1;J1+@INDEX(B2..B100;0;J4)}", "{RETUR}"});
        Lines("H20", {"{LA J2;J2+@INDEX(B2..B100;0;J4)}{LA J3;J3+1}", "{RETUR}"});
        NameRange("\\t", "h1");
        NameRange("RAD", "h10");
        NameRange("UT", "h20");
    }
};

TEST_F(Cashbook, MacrosWalkTheListAskForTheRateAndRunFromThePage) {
    TypeBook();
    TotalsMacro();
    // \m: the VAT of the income at a rate the user types, in per cent.
    Lines("H30", {"{VELG K1}{?}~", "{MVA J1;K1/100}", "{LA L4;J1+L3}{AVSLUTT}"});
    Lines("H40", {"{DEFINER L1:V;L2:V}", "{LA L3;@ROUND(L1*L2;2)}", "{RETUR}"});
    NameRange("\\m", "h30");
    NameRange("MVA", "h40");

    double income = 0, spent = 0;
    int negatives = 0;
    for (const auto& e : kBook) {
        if (e.amount < 0) {
            spent += e.amount;
            ++negatives;
        } else {
            income += e.amount;
        }
    }
    GoTo("A1");
    Ctrl('T');
    Settle();
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(Number("J1"), income);
    EXPECT_EQ(Number("J2"), spent);
    EXPECT_EQ(Number("J3"), negatives);
    EXPECT_EQ(Number("J4"), kRows) << "the loop stopped at the first empty row";
    EXPECT_EQ(Number("J5"), income + spent);
    EXPECT_TRUE(Pointer("A1")) << "the macro moved nothing but its counter";

    // One more entry at the foot of the list is picked up by the next run.
    GoTo("A" + std::to_string(kRows + 2));
    Entry("Renter", VK_RIGHT);
    Entry("37.75");
    Ctrl('T');
    Settle();
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(Number("J1"), income + 37.75);
    EXPECT_EQ(Number("J4"), kRows + 1);
    income += 37.75;

    // The rate asked for: the macro waits at K1 for the user's entry.
    for (int rate : {25, 15}) {
        SCOPED_TRACE(rate);
        Ctrl('M');
        Settle();
        ASSERT_EQ(g_macroState.running, 1) << ErrorBoxText();
        EXPECT_TRUE(Pointer("K1"));
        if (rate == 25) Shot("session25_cashbook_asking.png");
        Type(std::to_string(rate));
        Press(VK_RETURN);
        PlayOn();
        ASSERT_EQ(g_macroState.running, 0) << ErrorBoxText();
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
        const double vat = std::round(income * rate) / 100;
        EXPECT_EQ(Number("K1"), rate);
        EXPECT_EQ(Number("L1"), income) << "the first argument, as a number";
        EXPECT_DOUBLE_EQ(static_cast<double>(Number("L2")), rate / 100.0);
        EXPECT_DOUBLE_EQ(static_cast<double>(Number("L3")), vat);
        EXPECT_DOUBLE_EQ(static_cast<double>(Number("L4")), income + vat) << "the line after the call ran";
        EXPECT_FALSE(EditLineActive());
    }
    Shot("session25_cashbook_totals.png");

    // Run again from the page, by a typed name and by one picked from the
    // list of names: the same totals.
    for (bool typed : {true, false}) {
        SCOPED_TRACE(typed);
        GoTo("J1");
        Entry("0");
        if (typed) {
            ASSERT_NE(RunPage(), 0);
            Type("\\t");
            Press(VK_RETURN);
            Settle();
        } else {
            ASSERT_NO_FATAL_FAILURE(RunFromList("\\t"));
        }
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
        EXPECT_EQ(g_macroState.running, 0);
        EXPECT_EQ(Number("J1"), income);
        EXPECT_EQ(Number("J5"), income + spent);
    }
}

// A new month: a macro copies the list, formats and all, beside itself as
// the month's record, clears the amounts, puts a heading row above the
// list and saves the file under a name. Closed, and opened again by a
// macro, the file holds what the macro made, its macros and their names.
TEST_F(Cashbook, AMacroCopiesClearsInsertsAndSavesTheBook) {
    TypeBook();
    TotalsMacro();
    Lines("H30", {"{TALLFORMAT \"Fast antall desimaler\";2;;B2..B7}",
                  "{KOPIER-ALT D1;A1..B7}",
                  "{FJERN B2..B7}{SETT-INN-RADER A1}",
                  "{LA A1;\"Kassebok\"}",
                  "{FIL-LAGRE \"kasse\"}{AVSLUTT}"});
    NameRange("\\d", "h30");
    GoTo("A12");
    Ctrl('D');
    Settle();
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    ASSERT_EQ(g_macroState.running, 0);
    EXPECT_EQ(At("A1"), "L'Kassebok");
    EXPECT_EQ(At("A2"), "L'Post");
    EXPECT_EQ(At("B2"), "L'Belop") << "the heading of the amounts stays";
    for (int r = 0; r < kRows; ++r) {
        const std::string row = std::to_string(r + 3), copy = row;
        EXPECT_EQ(At(("A" + row).c_str()), std::string("L'") + kBook[r].post);
        EXPECT_EQ(At(("B" + row).c_str()), "") << "the amount was cleared";
        EXPECT_EQ(At(("D" + copy).c_str()), std::string("L'") + kBook[r].post);
        EXPECT_EQ(Number("E" + copy), kBook[r].amount);
    }
    EXPECT_EQ(At("D2"), "L'Post") << "the copy moved down with the inserted row";
    // The copy carries the format the amounts had when it was made.
    const uint32_t fixed = CellAttrWordGet(testsupport::CellAt("E3"));
    EXPECT_NE(fixed, CellAttrWordGet(testsupport::CellAt("E2"))) << "the heading has no number format";
    for (int r = 4; r <= kRows + 2; ++r) EXPECT_EQ(CellAttrWordGet(testsupport::CellAt(("E" + std::to_string(r)).c_str())), fixed);
    EXPECT_EQ(Upper(FileGetPath(FileCurrent())), "D:\\KASSE.CW4") << "saved under the macro's name";
    GoTo("A1");
    Shot("session25_cashbook_new_month.png");

    // Closed, and opened again by a macro of the empty file left in the
    // window.
    const ModelText made = ModelText::Now();
    FileMenuPick('K');
    ASSERT_EQ(Page(), 0) << "saved: no question " << ErrorBoxText();
    EXPECT_EQ(At("A1"), "");
    Lines("A1", {"{FIL-APNE \"kasse.cw4\"}"});
    NameRange("\\q", "a1");
    Ctrl('Q');
    Settle();
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(Upper(FileGetPath(FileCurrent())), "D:\\KASSE.CW4");
    EXPECT_EQ(ModelText::Now(), made);
}

}  // namespace
