// Område > Transponer fed a range of another open file. KILDE holds a
// number, a formula and a label down column A. From a second file, the
// user types B2 as the target, then <<KILDE.CW4>>A1..A3 as the range to
// turn, and leaves the field with Tab, which writes both fields out in
// full. The cells arrive side by side in row 2 of the second file (the
// formula as its value, since it reads cells of KILDE) and KILDE keeps its
// own. The recorded line plays back the same way on a third file.
#include <string>

#include "app/tests/session13_steps.h"
#include "app/tests/session_files_steps.h"

namespace {

struct TransposeSession : MacroSteps<FileSessionSteps> {};

TEST_F(TransposeSession, ARangeOfAnotherOpenFileArrivesTurnedInTheCurrentOne) {
    Entry("10", VK_DOWN);
    Entry("+A1*2", VK_DOWN);
    Entry("Sum");
    SaveAs("kilde");
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    NewFile();
    ASSERT_EQ(Title(), "Uten navn");

    RecordFromHere();
    Pick('O', 'T');
    HWND page = Page();
    ASSERT_NE(page, 0);
    ASSERT_EQ(Text(page), "Transponer");
    Alt('T');
    Type("b2");
    Alt('F');
    Type("<<KILDE.CW4>>a1..a3");
    Press(VK_TAB);
    EXPECT_EQ(Text(GetDlgItem(page, 101)), "<<D:\\KILDE.CW4>>A:A1..A:A3");
    EXPECT_EQ(Text(GetDlgItem(page, 103)), "A:B2");
    Shot("session15_transpose_page.png");
    Press(VK_RETURN);
    EXPECT_EQ(Page(), 0) << ErrorBoxText();
    Shot("session15_transposed.png");
    // Cells of the second file by sheet, column and row.
    EXPECT_EQ(Here("0:1:1"), "N10");
    EXPECT_EQ(Here("0:2:1"), "N20");
    EXPECT_EQ(Here("0:3:1"), "L'Sum");
    EXPECT_EQ(Here("0:1:2"), "") << "turned, not copied down";
    EXPECT_EQ(At("A1"), "N10") << "KILDE keeps its own";
    EXPECT_EQ(At("A3"), "L'Sum");
    EXPECT_EQ(At("B2"), "") << "nothing written into KILDE";
    const std::string recorded = StopRecording();

    NewFile();
    RunTranscript();
    EXPECT_EQ(ErrorBoxText(), "") << recorded;
    HideTranscript();
    EXPECT_EQ(Here("0:1:1"), "N10") << recorded;
    EXPECT_EQ(Here("0:2:1"), "N20") << recorded;
    EXPECT_EQ(Here("0:3:1"), "L'Sum") << recorded;
}

}  // namespace
