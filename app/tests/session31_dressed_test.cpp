// Worksheets a user dresses from the menus and keeps through their saves.
// A budget of two named sheets with a wide and a hidden column, headings in
// a large bold italic face, lines, amounts with two decimals and
// thousands, a named range, an open cell in a sealed file, titles and a
// split, formulas reading the other sheet and a closed price file: saved in
// each form of the current family, closed, opened, saved again over itself,
// it is as it was. Two files dressed in their own faces saved from their
// windows keep their own. A sheet saved in the older family says what the
// family left out, from Lagre som, from Fil > Lagre and from the save
// before a close; and a change of format alone is not lost on closing.
#include <filesystem>
#include <string>
#include <vector>

#include "app/tests/session31_steps.h"

namespace {

struct DressedBudget : DressedFileSteps {
    void TypeBudget() {
        // The price file the budget reads its VAT rate from, closed.
        ASSERT_NO_FATAL_FAILURE(SavePriceFile());

        InsertSheetsAfter(1);
        TypeTabName(0, "Budsjett");
        TypeTabName(1, "Satser");
        GoTo("B:A1");
        TypeRows({{"'Rabatt", "0.1"}}, "B:A1");
        GoTo("A:A1");
        TypeRows({{"^Post", "^Pris", "^Notat", "^Netto", "^Moms"},
                  {"'Leie", "12500", "'kontor", "+B2*(1-Satser:B1)", "+D2*<<PRISER.CW4>>MOMS"},
                  {"'Str\xF8m", "1830.4", "'vinter", "+B3*(1-Satser:B1)", "+D3*<<PRISER.CW4>>MOMS"},
                  {"'Sum", "@SUM(B2..B3)", "", "@SUM(NETTO)", "@SUM(E2..E3)"}},
                 "A:A1");
        NameRange("NETTO", "A:D2..A:D3");

        SelectFrom("A:A1", 4, 0);
        Font("Times New Roman", "14", true, true);
        Align("M");
        SelectFrom("A:A1", 4, 3);
        LinesAllRound();
        NumberFormat(2, -1, "2", "a:b2..a:e4");
        ColumnWidth(18, "A:A1");
        Hide("A:C1", false);
        // The price of the power opens for entry once the file is sealed.
        GoTo("A:B3");
        PickById('S', 597);
        ASSERT_NE(Page(), 0);
        Alt('P');
        ASSERT_EQ(Page(), 0) << ErrorBoxText();

        // Titles over the rows above the pointer, a split left of it: the
        // pointer reached with the keys, so A1 stays in the corner.
        GoTo("A:A1");
        Press(VK_DOWN);
        FreezeTitles('R');
        Press(VK_RIGHT, 3);
        Split('S');
        Press(VK_F6);
        GoTo("A:A1");
    }
    void Seal() {
        FileMenuPick('B');
        ASSERT_NE(Page(), 0);
        Type("budsjett");
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    void ExpectValues(long double power) {
        const long double rate = 0.25L, net = (12500 + power) * 0.9L;
        EXPECT_NEAR(static_cast<double>(Number("A:D4")), static_cast<double>(net), 1e-9);
        EXPECT_NEAR(static_cast<double>(Number("A:E4")), static_cast<double>(net * rate), 1e-9);
        EXPECT_NEAR(static_cast<double>(Number("A:B4")), static_cast<double>(12500 + power), 1e-9);
    }
    struct Seen {
        ModelText model;
        std::string look;
    };
    static Seen Now() { return Seen{ModelText::Now(), Look(2, 6, 5)}; }
    void ExpectAsBefore(const Seen& before, const std::string& why) {
        SCOPED_TRACE(why);
        const Seen now = Now();
        EXPECT_EQ(now.model, before.model);
        EXPECT_EQ(now.look, before.look);
    }
    void CloseAndOpen(const std::string& name) {
        FileMenuPick('K');
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        OpenTyped(name);
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    }
};

TEST_F(DressedBudget, EverythingTheUserSetComesBackFromEachSaveOfTheCurrentFamily) {
    TypeBudget();
    Seal();
    ExpectValues(1830.4L);
    Shot("s31_dressed_typed.png");
    const Seen typed = Now();
    ASSERT_NE(typed.look.find("[Budsjett]"), std::string::npos) << typed.look;

    SaveAsType("budsjett", 0);
    ASSERT_EQ(Dialog(), 0) << Caption(Dialog()) << " " << ErrorBoxText();
    CloseAndOpen("budsjett.cw4");
    Shot("s31_dressed_reopened.png");
    ExpectValues(1830.4L);
    ExpectAsBefore(typed, "opened again");

    // The open price changed and saved over the same file with Fil > Lagre.
    GoTo("A:B3");
    Entry("2000");
    EXPECT_EQ(TakeError(), "");
    GoTo("A:A1");
    ExpectValues(2000);
    const Seen changed = Now();
    FileMenuPick('L');
    ASSERT_EQ(Dialog(), 0) << Caption(Dialog()) << " " << ErrorBoxText();
    CloseAndOpen("budsjett.cw4");
    ExpectValues(2000);
    ExpectAsBefore(changed, "saved a second time");

    SaveAsType("budsjett", 1);
    ASSERT_EQ(Dialog(), 0) << Caption(Dialog()) << " " << ErrorBoxText();
    CloseAndOpen("budsjett.cw3");
    Shot("s31_dressed_cw3.png");
    ExpectValues(2000);
    ExpectAsBefore(changed, "without the container part");
}

}  // namespace

namespace {

// One sheet of figures dressed in one way at a time and saved with Fil >
// Lagre som in the older family: what that family has no room for is told
// once the file is written; what it keeps comes back.
struct OlderFamilyDressing : DressedFileSteps {
    void TypeSheet() {
        TypeRows({{"'Vare", "\"Pris"}, {"'Mel", "21.4"}, {"'Ost", "119.5"}, {"'Sum", "@SUM(B2..B3)"}});
        NumberFormat(2, -1, "2", "b2..b4");
        ColumnWidth(14, "a1");
    }
};

TEST_F(OlderFamilyDressing, WhatTheFamilyCannotKeepIsToldAndTheRestComesBack) {
    const std::string dropped = "Filen ble lagret, men noe i den kan ikke lagres i dette formatet og ble utelatt.";
    struct Case {
        const char* what;
        void (*dress)(OlderFamilyDressing&);
        bool told;
    };
    const Case cases[] = {
        {"nothing more", [](OlderFamilyDressing&) {}, false},
        {"a bold heading",
         [](OlderFamilyDressing& s) {
             s.SelectFrom("A1", 1, 0);
             s.Font("Arial", "12", true, false);
         },
         true},
        {"lines round the table",
         [](OlderFamilyDressing& s) {
             s.SelectFrom("A1", 1, 3);
             s.LinesAllRound();
         },
         true},
        {"centred headings",
         [](OlderFamilyDressing& s) {
             s.SelectFrom("A1", 1, 0);
             s.Align("M");
         },
         true},
        {"titles and a hidden column",
         [](OlderFamilyDressing& s) {
             s.GoTo("A2");
             s.FreezeTitles('R');
             s.Hide("C1", false);
         },
         false},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewFile();
        TypeSheet();
        c.dress(*this);
        GoTo("A1");
        const ModelText before = ModelText::Now();
        const std::string look = Look(1, 4, 5);
        const std::string name = "ELDRE" + std::to_string(++i);
        SaveAsType(name, 2);
        const std::string box = ErrorBoxText();
        EXPECT_EQ(box.find(dropped) != std::string::npos, c.told) << box;
        for (int k = 0; k < 3 && Dialog() != 0; ++k) Press(VK_RETURN);
        ASSERT_EQ(Dialog(), 0) << Caption(Dialog());
        ASSERT_TRUE(std::filesystem::exists(root / (name + ".CW1") )) << Listing();
        FileMenuPick('K');
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        OpenTyped(name + ".cw1");
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        EXPECT_NEAR(static_cast<double>(Number("B4")), 140.9, 1e-9);
        if (!c.told) {
            EXPECT_EQ(ModelText::Now(), before);
            EXPECT_EQ(Look(1, 4, 5), look);
        }
        FileMenuPick('K');
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    }
}

// Two files open at once, each dressed in its own face and changed, each
// saved with Fil > Lagre from its own window: closed and opened again,
// each has its own cells, names and faces.
TEST_F(DressedBudget, TwoFilesSavedFromTheirWindowsKeepTheirOwnFaces) {
    TypeRows({{"'Inntekt", "100"}});
    NameRange("INN", "B1");
    SelectFrom("A1", 1, 0);
    Font("Times New Roman", "16", true, false);
    SaveAs("en");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    NewFile();
    TypeRows({{"'Utgift", "40"}});
    NameRange("UT", "B1");
    SelectFrom("A1", 1, 0);
    Font("Courier New", "9", false, true);
    SaveAs("to");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    GoTo("A1");

    // Both changed, each saved from its window.
    GoTo("B2");
    Entry("+B1*2");
    GoTo("A1");
    const ModelText second = ModelText::Now();
    const std::string secondLook = Look(1, 3, 3);
    SwitchTo("EN.CW4");
    GoTo("B2");
    Entry("+B1*3");
    GoTo("A1");
    const ModelText first = ModelText::Now();
    const std::string firstLook = Look(1, 3, 3);
    FileMenuPick('L');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    SwitchTo("TO.CW4");
    FileMenuPick('L');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    const std::vector<uint32_t> secondPixels = BlockPixels(2, 2);
    SwitchTo("EN.CW4");
    const std::vector<uint32_t> firstPixels = BlockPixels(2, 2);

    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    OpenTyped("to.cw4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    OpenTyped("en.cw4");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    Shot("s31_two_files_en.png");
    EXPECT_EQ(ModelText::Now(), first);
    EXPECT_EQ(Look(1, 3, 3), firstLook);
    EXPECT_TRUE(BlockPixels(2, 2) == firstPixels) << "the first file looks as it did";
    SwitchTo("TO.CW4");
    Shot("s31_two_files_to.png");
    EXPECT_EQ(ModelText::Now(), second);
    EXPECT_EQ(Look(1, 3, 3), secondLook);
    EXPECT_TRUE(BlockPixels(2, 2) == secondPixels) << "the second file looks as it did";
}

}  // namespace

namespace {

// A file of the older family opened and dressed further, then saved under
// its own name with Fil > Lagre, and again on its way out with Fil > Lukk:
// each save tells what the family left out, as Lagre som does.
TEST_F(OlderFamilyDressing, ASaveUnderItsOwnNameTellsWhatTheFamilyLeftOut) {
    const std::string dropped = "Filen ble lagret, men noe i den kan ikke lagres i dette formatet og ble utelatt.";
    TypeSheet();
    SaveAsType("enkel", 2);
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    FileMenuPick('K');
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    OpenTyped("enkel.cw1");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();

    SelectFrom("A1", 1, 0);
    Font("Arial", "12", true, false);
    GoTo("A1");
    FileMenuPick('L');
    EXPECT_NE(ErrorBoxText().find(dropped), std::string::npos) << "Fil > Lagre: " << ErrorBoxText();
    if (Dialog() != 0) Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << Caption(Dialog());
    EXPECT_FALSE(FileIsModified(FileCurrent())) << "the file was saved";

    SelectFrom("A4", 1, 0);
    LinesAllRound();
    GoTo("A1");
    UserClearMessageBoxes();
    UserAnswerMessageBoxes({'J'});
    FileMenuPick('K');
    EXPECT_NE(ErrorBoxText().find(dropped), std::string::npos) << "Fil > Lukk: " << ErrorBoxText();
    if (Dialog() != 0) Press(VK_RETURN);
    ASSERT_EQ(Dialog(), 0) << Caption(Dialog());
    EXPECT_EQ(At("A1"), "") << "the file was saved and closed";
    OpenTyped("enkel.cw1");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    EXPECT_NEAR(static_cast<double>(Number("B4")), 140.9, 1e-9);
}

}  // namespace

namespace {

// A saved list dressed afterwards in one way only, no figure touched:
// Fil > Lukk asks whether to save the change, and with Ja the file opens
// again dressed.
struct DressedAfterSaving : DressedFileSteps {};

TEST_F(DressedAfterSaving, ClosingAsksBeforeAFormatALineOrASheetIsLost) {
    struct Case {
        const char* what;
        void (*dress)(DressedAfterSaving&);
    };
    const Case cases[] = {
        {"a bold heading",
         [](DressedAfterSaving& s) {
             s.SelectFrom("A1", 1, 0);
             s.Font("Arial", "12", true, false);
         }},
        {"lines round the table",
         [](DressedAfterSaving& s) {
             s.SelectFrom("A1", 1, 3);
             s.LinesAllRound();
         }},
        {"centred headings",
         [](DressedAfterSaving& s) {
             s.SelectFrom("A1", 1, 0);
             s.Align("M");
         }},
        {"prices with two decimals", [](DressedAfterSaving& s) { s.NumberFormat(2, -1, "2", "b2..b4"); }},
        {"a price opened for entry",
         [](DressedAfterSaving& s) {
             s.GoTo("B2");
             s.PickById('S', 597);
             s.Alt('P');
         }},
        {"a sheet inserted", [](DressedAfterSaving& s) { s.InsertSheetsAfter(1); }},
        {"a wider column", [](DressedAfterSaving& s) { s.ColumnWidth(14, "a1"); }},
        {"a hidden column", [](DressedAfterSaving& s) { s.Hide("C1", false); }},
        {"a sheet named on its tab", [](DressedAfterSaving& s) { s.TypeTabName(AddrSheet(CellPointerGet()), "Priser"); }},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewFile();
        TypeRows({{"'Vare", "\"Pris"}, {"'Mel", "21.4"}, {"'Ost", "119.5"}, {"'Sum", "@SUM(B2..B3)"}});
        const std::string name = "LISTE" + std::to_string(++i);
        SaveAs(name);
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        c.dress(*this);
        GoTo("A1");
        const ModelText dressed = ModelText::Now();
        UserClearMessageBoxes();
        UserAnswerMessageBoxes({'J'});
        FileMenuPick('K');
        ASSERT_EQ(UserMessageBoxes().size(), 1u) << "no question before the change went";
        EXPECT_NE(UserMessageBoxes()[0].text.find("Vil du lagre endringene"), std::string::npos)
            << UserMessageBoxes()[0].text;
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        OpenTyped(name + ".cw4");
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        GoTo("A1");
        EXPECT_EQ(ModelText::Now(), dressed);
        FileMenuPick('K');
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        EXPECT_TRUE(UserMessageBoxes().size() == 1u) << "a file just opened has nothing to save";
    }
}

}  // namespace
