// What the recorder takes down while the user works over two files and two
// sheets: a column width set from one sheet for another, one set over two
// sheets, and a block dragged with Ctrl into the other file's window. The
// ranges keep their sheet and file, so the lines played back on the files
// as they were saved land where the user worked.
#include <string>

#include "app/tests/session13_steps.h"
#include "app/tests/session_files_steps.h"
#include "display/mouse/dragdrop.h"
#include "model/views/collayout.h"

namespace {

struct RecordedFiles : MacroSteps<FileSessionSteps> {
    SheetWindowRecord* first = nullptr;
    SheetWindowRecord* second = nullptr;

    // FORSTE holds 10, 20 and their sum down A:A1..A:A3 and has a second
    // sheet; ANDRE is empty. Both are saved, tiled side by side, and
    // FORSTE is the active one.
    void TwoSavedFiles() {
        InsertSheetsAfter(1);
        GoTo("A:A1");
        Entry("10", VK_DOWN);
        Entry("20", VK_DOWN);
        Entry("+A1+A2");
        SaveAs("forste");
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        first = WindowCurrent();
        NewFile();
        SaveAs("andre");
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
        second = WindowCurrent();
        PickById('I', 679);   // Vindu > Side ved side
        Ctrl(VK_F6);
        ASSERT_EQ(WindowCurrent(), first);
    }
    static int Width(int sheet, int column) {
        ColumnLayout v;
        return ColumnLayoutOf(0, FileFirstSheet(FileCurrent()) + sheet, &v) && v.widths ? v.widths[column] : -1;
    }
    // Pressed on a border point, carried in steps to another, let go there
    // with Ctrl held: a copy.
    void CopyByDrag(POINT from, POINT dest) {
        main.AdvanceTime(1000, 250);
        Move(from);
        Button(from, true);
        ASSERT_TRUE(DragDropActive());
        for (int i = 1; i <= 4; ++i) {
            Move(POINT{from.x + (dest.x - from.x) * i / 4, from.y + (dest.y - from.y) * i / 4});
        }
        main.KeyDown(VK_CONTROL);
        Button(dest, false);
        main.KeyUp(VK_CONTROL);
    }
    // Fil > Lukk without saving.
    void CloseUnsaved() {
        UserClearMessageBoxes();
        // Only a changed file asks; a key left over would answer a box of
        // a later test.
        if (FileHasSheetData(FileCurrent())) UserAnswerMessageBoxes({'N'});
        FileMenuPick('K');
        ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    }
};

TEST_F(RecordedFiles, RangesOnOtherSheetsAndInTheOtherFileKeepTheirPlaceWhenPlayedBack) {
    ASSERT_NO_FATAL_FAILURE(TwoSavedFiles());
    const int plain = Width(0, 2);
    GoTo("A:A1");
    RecordFromHere();
    // From sheet A, a width for sheet B's column C.
    ColumnWidth(14, "b:c1");
    // From sheet B, a width for column D of both sheets.
    GoTo("B:A1");
    ColumnWidth(11, "a:d1..b:d1");
    // A1..A3 of FORSTE copied by Ctrl and the mouse into ANDRE at B2.
    GoTo("A:A1");
    Shift(VK_DOWN);
    Shift(VK_DOWN);
    ASSERT_NO_FATAL_FAILURE(CopyByDrag(LeftEdge(first, "A1"), LeftEdge(second, "B2")));
    EXPECT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(Here("0:1:3"), "F+B2+B3=30") << "the copy landed in ANDRE";
    const std::string recorded = StopRecording();

    EXPECT_NE(recorded.find("{KOLONNEBREDDE 14;B:C1}"), std::string::npos) << "sheet B, though typed from A: "
                                                                             << recorded;
    EXPECT_NE(recorded.find("{KOLONNEBREDDE 11;A:D1..B:D1}"), std::string::npos)
        << "both corners keep their sheet: " << recorded;
    EXPECT_NE(recorded.find(" B2..B4;<<D:\\FORSTE.CW4>>A:A1..A:A3}"), std::string::npos)
        << "the drop names where it landed first, then the other file's block it came from: " << recorded;

    // Both files closed unsaved and FORSTE opened as it was saved; the two
    // width lines run from sheet A.
    ASSERT_NO_FATAL_FAILURE(CloseUnsaved());
    ASSERT_NO_FATAL_FAILURE(CloseUnsaved());
    OpenTyped("forste");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(Width(1, 2), plain) << "the width was not saved";
    GoTo("A:A1");
    RunTranscript(1, 3);
    EXPECT_EQ(ErrorBoxText(), "") << recorded;
    ClickCell("A5");
    HideTranscript();
    EXPECT_EQ(Width(1, 2), 14) << "column C of sheet B";
    EXPECT_EQ(Width(0, 2), plain) << "not the sheet the line ran from";
    EXPECT_EQ(Width(0, 3), 11);
    EXPECT_EQ(Width(1, 3), 11);
    Shot("session13_recorded_widths.png");

    // ANDRE opened as it was saved; a macro of its own, typed into H1,
    // fetches FORSTE's block by the file's name.
    OpenTyped("andre");
    ASSERT_EQ(Dialog(), 0) << ErrorBoxText();
    ASSERT_EQ(Title(), "ANDRE.CW4");
    // The drop's own line, played there, puts the block at B2 again and
    // leaves FORSTE as it is.
    RunTranscript(6, 1);
    EXPECT_EQ(ErrorBoxText(), "") << recorded;
    ClickCell("E2");
    HideTranscript();
    EXPECT_EQ(Here("0:1:1"), "N10") << recorded;
    EXPECT_EQ(Here("0:1:3"), "F+B2+B3=30");
    Ctrl(VK_F6);
    ASSERT_EQ(Title(), "FORSTE.CW4");
    EXPECT_EQ(Here("0:0:0"), "N10") << "the block it came from is as it was";
    Ctrl(VK_F6);
    ASSERT_EQ(Title(), "ANDRE.CW4");
    GoTo("H1");
    Entry("{KOPIER-ALT B2..B4;<<FORSTE.CW4>>A:A1..A:A3}");
    NameRange("\\h", "h1");
    GoTo("A1");
    Ctrl('H');
    Settle();
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(Here("0:1:1"), "N10");
    EXPECT_EQ(Here("0:1:2"), "N20");
    EXPECT_EQ(Here("0:1:3"), "F+B2+B3=30") << "the formula re-based where it landed";
    Ctrl(VK_F6);
    ASSERT_EQ(Title(), "FORSTE.CW4");
    EXPECT_EQ(Here("0:0:0"), "N10") << "the block it came from is as it was";
    EXPECT_EQ(Here("0:0:2"), "F+A1+A2=30");
}

}  // namespace
