// Sheets named on their tabs by a user who writes Norwegian: a double click
// on a tab opens its name, a name with æ, ø and å typed there is kept and
// the formulas that read the sheet show it; the same name typed on another
// tab, in other letters' case too, is refused with a box that waits, and
// leaves both sheets as they were; a second rename taken back with Ctrl+Z
// gives the sheet its first name, on a tab as wide as that name.
#include "app/tests/session_steps.h"

#include "core/text/tmbcs.h"
#include "display/tabs/tabs.h"
#include "model/names/sheetnames.h"

namespace {

struct SheetTabs : SessionSteps {
    void NameTab(int sheet, const std::string& name) { TypeTabName(sheet, name); }
    static int TabWidth(int sheet) {
        TabEntry* tab = TabEntryFind(&WindowCurrent()->children->strips[0], sheet, nullptr);
        return tab != nullptr ? tab->width : -1;
    }
    // A sheet's name as the program keeps it, "" when it has none.
    static std::string Name(int sheet) {
        const char* n = SheetNameGet(sheet);
        return n != nullptr ? n : "";
    }
    static std::string Kept(const std::string& host) {
        char text[40] = {};
        TmbcsFromHost(host.c_str(), text, sizeof text);
        return text;
    }
};

TEST_F(SheetTabs, ANorwegianNameOnATabADuplicateRefusedAndTheRenameUndone) {
    InsertSheetsAfter(2);
    ASSERT_EQ(SheetCount(), 3);
    GoTo("B:A1");
    Entry("40");
    GoTo("A:A1");
    Entry("+B:A1*2");
    ASSERT_EQ(At("A:A1"), "F+B:A1*2=80");

    const std::string buy = "Kj\xF8p";   // Kjøp, as the host writes it
    NameTab(1, buy);
    ASSERT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(Name(1), Kept(buy));
    EXPECT_EQ(At("A:A1"), "F+" + Kept(buy) + ":A1*2=80") << "the formula names the sheet by its new name";
    Shot("session8_tabs_named.png");
    const int namedWidth = TabWidth(1);

    // The same name on the third sheet, as typed and in capitals (KJØP):
    // each refused with a box, the sheets unchanged.
    struct Dup {
        const char* why;
        std::string typed;
    };
    const Dup dups[] = {
        {"the same name", buy},
        {"in capitals", "KJ\xD8P"},
        {"with a blank before it", " " + buy},
    };
    for (const Dup& d : dups) {
        SCOPED_TRACE(d.why);
        NameTab(2, d.typed);
        EXPECT_NE(ErrorBoxText(), "") << "a box tells the name is taken";
        if (d.typed == buy) Shot("session8_tabs_duplicate.png");
        if (Dialog() != 0) Press(VK_RETURN);
        EXPECT_EQ(Dialog(), 0);
        EXPECT_EQ(Name(2), "");
        EXPECT_EQ(Name(1), Kept(buy));
    }
    EXPECT_EQ(At("A:A1"), "F+" + Kept(buy) + ":A1*2=80");

    // A second name with the other letters, then Ctrl+Z: the sheet has its
    // first name again, and the formula follows.
    const std::string sale = "Salg \xE6\xE5";   // Salg æå
    NameTab(1, sale);
    ASSERT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(Name(1), Kept(sale));
    EXPECT_GT(TabWidth(1), namedWidth) << "the longer name has a wider tab";
    Ctrl('Z');
    EXPECT_EQ(Name(1), Kept(buy));
    EXPECT_EQ(TabWidth(1), namedWidth) << "the tab fits the name it has back";
    EXPECT_EQ(At("A:A1"), "F+" + Kept(buy) + ":A1*2=80");
    GoTo("B:A1");
    Entry("50");
    EXPECT_DOUBLE_EQ(static_cast<double>(Number("A:A1")), 100.0) << "the formula still reads the renamed sheet";
    Shot("session8_tabs_undone.png");
}

}  // namespace
