// A budget made with the recorder on: month numbers filled in from
// Område > Fyll ut, amounts and labels typed, a range named from Område >
// Navn and summed by its name, an entry changed with F2, one cleared with
// Del, a row put in from Rediger > Sett inn, a block moved with Ctrl+X and
// Ctrl+V and a column widened. The recording, played back on a new file,
// makes the same workbook: both are saved, opened again from the disk and
// compared cell by cell, name by name and column by column.
#include <string>

#include "app/tests/session25_steps.h"
#include "model/views/collayout.h"

namespace {

struct RecordedBudget : Session25Steps {
    static std::string Widths() {
        ColumnLayout v;
        std::string s;
        if (!ColumnLayoutOf(0, FileFirstSheet(FileCurrent()), &v) || v.widths == nullptr) return "?";
        for (int c = 0; c < 8; ++c) s += std::to_string(v.widths[c]) + " ";
        return s;
    }
    // What is compared: the model as text and the first columns' widths.
    struct Saved {
        ModelText model;
        std::string widths;
    };
    Saved SaveAndReopen(const std::string& name) {
        SaveAs(name);
        EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
        FileMenuPick('K');
        EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
        const std::string path = "D:\\" + Upper(name) + ".CW4";
        EXPECT_NE(std::string(FileGetPath(FileCurrent())), path) << "closed";
        OpenTyped(name + ".cw4");
        EXPECT_EQ(Dialog(), 0) << ErrorBoxText();
        EXPECT_EQ(std::string(FileGetPath(FileCurrent())), path);
        return Saved{ModelText::Now(), Widths()};
    }
};

TEST_F(RecordedBudget, PlayedBackOnANewFileItMakesTheSameWorkbook) {
    RecordFromHere();
    GoTo("A1");
    Entry("Mnd", VK_RIGHT);
    Entry("Inn", VK_RIGHT);
    Entry("Ut", VK_RIGHT);
    Entry("Netto");
    Fill("a2..a7", "1", "1");
    const double in[6] = {4200, 3900, 4410, 5000, 3875.5, 4100};
    const double out[6] = {3100, 3350, 2980.25, 4020, 3000, 2890};
    for (int m = 0; m < 6; ++m) {
        GoTo("B" + std::to_string(m + 2));
        char text[32];
        std::snprintf(text, sizeof text, "%g", in[m]);
        Entry(text, VK_RIGHT);
        std::snprintf(text, sizeof text, "%g", out[m]);
        Entry(text, VK_RIGHT);
        Entry("+B" + std::to_string(m + 2) + "-C" + std::to_string(m + 2));
    }
    NameRange("NETTO", "d2..d7");
    GoTo("D8");
    Entry("@SUM(NETTO)");
    // The third month's income was wrong: F2, the last digits rubbed out
    // and typed again.
    GoTo("B4");
    Press(VK_F2);
    Press(VK_BACK, 2);
    Type("50");
    Press(VK_RETURN);
    // The fifth month's spending is not known yet.
    GoTo("C6");
    Press(VK_DELETE);
    // A heading row above the table, with a title in it.
    GoTo("A1");
    PickById('R', 560);
    ASSERT_NE(Page(), 0);
    Choose('R');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    Entry("Budsjett");
    // The totals row moved two columns to the right, and that column
    // widened.
    GoTo("D9");
    Ctrl('X');
    GoTo("F9");
    Ctrl('V');
    ColumnWidth(13, "f1");
    GoTo("A1");
    const std::string recorded = StopRecording();
    ASSERT_EQ(Page(), 0) << ErrorBoxText();

    // The workbook as made, checked by hand arithmetic first.
    double total = 0;
    for (int m = 0; m < 6; ++m) {
        const double income = m == 2 ? 4450 : in[m];
        const double spent = m == 4 ? 0 : out[m];
        const std::string row = std::to_string(m + 3);
        EXPECT_EQ(Number("A" + row), m + 1) << row;
        EXPECT_EQ(Number("B" + row), income) << row;
        EXPECT_DOUBLE_EQ(static_cast<double>(Number("D" + row)), income - spent) << row;
        total += income - spent;
    }
    EXPECT_EQ(At("C7"), "") << "cleared with Del";
    EXPECT_EQ(At("A1"), "L'Budsjett");
    EXPECT_EQ(At("A2"), "L'Mnd");
    EXPECT_EQ(At("D9"), "") << "moved away";
    EXPECT_NEAR(static_cast<double>(Number("F9")), total, 1e-9) << At("F9");
    EXPECT_NE(At("F9").find("@SUM(NETTO)"), std::string::npos) << At("F9");
    const Saved made = SaveAndReopen("laget");
    EXPECT_EQ(made.model.names.count("NETTO"), 1u) << made.model;
    Shot("session25_budget_made.png");

    NewFile();
    RunTranscript();
    EXPECT_EQ(ErrorBoxText(), "") << recorded;
    EXPECT_EQ(g_macroState.running, 0) << recorded;
    EXPECT_EQ(Page(), 0) << "the sheet's window is the active one again";
    HideTranscript();
    const Saved played = SaveAndReopen("spilt");
    Shot("session25_budget_played.png");

    // Cell by cell, name by name, column by column.
    EXPECT_EQ(played.model.cells, made.model.cells) << recorded;
    EXPECT_EQ(played.model.names, made.model.names) << recorded;
    EXPECT_EQ(played.model.sheets, made.model.sheets) << recorded;
    EXPECT_EQ(played.model.attrs, made.model.attrs) << recorded;
    EXPECT_EQ(played.widths, made.widths) << recorded;
}

}  // namespace
