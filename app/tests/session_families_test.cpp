// A worksheet kept in both file families: typed, formatted, a column widened
// and a range named; saved in the current family, closed and opened by its
// typed name; then saved as the older family and opened again. Each reopen
// shows what was there: values, formulas, names, widths and formats.
#include "app/tests/session_steps.h"

namespace {

struct Families : SessionSteps {
    void TypeTrip() {
        Entry("Reise", VK_RIGHT);
        Entry("1300", VK_DOWN);
        Entry("2200", VK_DOWN);
        Entry("@SUM(B1..B2)", VK_DOWN);
        Entry("+B2/B3");
        PercentFormat("b4");
        ColumnWidth(15, "a1");
        NameRange("reiser", "b1..b2");
    }
};

TEST_F(Families, WhatWasTypedComesBackFromEachFamily) {
    TypeTrip();
    ModelText typed = ModelText::Now();
    ASSERT_EQ(typed.cells.at("0:1:2"), "F@SUM(REISER)=3500");
    ASSERT_NE(typed.attrs, "") << "the percent format";
    ASSERT_EQ(typed.names.count("REISER"), 1u);

    struct Case {
        const char* saveAs;
        const char* onDisk;
        const char* reopen;
    };
    const Case cases[] = {
        {"reise", "REISE.CW4", "reise"},
        {"reise.cw1", "REISE.CW1", "reise.cw1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saveAs);
        SaveAs(c.saveAs);
        EXPECT_EQ(ErrorBoxText(), "");
        ASSERT_EQ(Dialog(), 0);
        ASSERT_TRUE(std::filesystem::exists(root / c.onDisk)) << Listing();
        FileMenuPick('K');
        EXPECT_EQ(Dialog(), 0) << "saved: closing asks nothing";
        EXPECT_TRUE(Current().empty());

        OpenTyped(c.reopen);
        EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
        EXPECT_EQ(ModelText::Now(), typed);
    }
    Shot("session_families.png");
}

// The older family has one sheet: a workbook of two is refused with a
// message that says why, rather than saved without its second sheet.
TEST_F(Families, AWorkbookOfTwoSheetsIsNotSavedInTheOlderFamily) {
    Entry("1");
    InsertSheetsAfter(1);
    Ctrl(VK_PRIOR);
    Entry("2");
    ASSERT_EQ(SheetCount(), 2);
    SaveAs("to.cw1");
    std::string shown = ErrorBoxText();
    Shot("session_older_two_sheets.png");
    EXPECT_NE(shown.find("flere ark"), std::string::npos) << shown;
    for (int i = 0; i < 4 && Dialog() != 0; ++i) Press(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);
    EXPECT_FALSE(std::filesystem::exists(root / "TO.CW1")) << Listing();
    EXPECT_EQ(At("B:A1"), "N2") << "the open workbook keeps both sheets";
    EXPECT_TRUE(FileIsModified(FileCurrent()) || SheetBitsAny(0, 2)) << "still unsaved";
}

}  // namespace
