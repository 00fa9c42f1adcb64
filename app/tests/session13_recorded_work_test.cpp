// A short piece of work taken down by the recorder: labels, numbers and a
// sum typed down column A, the heading made bold with Ctrl+B, the column
// widened from Stil > Kolonnebredde, the block selected with Shift and the
// arrows, copied with Ctrl+C and pasted two columns to the right, and a
// second sheet inserted from Rediger > Sett inn. Played back from the
// transcript on a new file, it makes the same cells, formats, widths and
// sheets.
#include <string>

#include "app/tests/session13_steps.h"

namespace {

struct RecordedWork : MacroSteps<SessionSteps> {};

TEST_F(RecordedWork, ASessionPlayedBackOnANewFileMakesTheSameFile) {
    RecordFromHere();
    Entry("Vare", VK_DOWN);
    Entry("12", VK_DOWN);
    Entry("30", VK_DOWN);
    Entry("@SUM(A2..A3)");
    Press(VK_UP, 3);
    Ctrl('B');
    ColumnWidth(14, "a1");
    Shift(VK_DOWN);
    Shift(VK_DOWN);
    Shift(VK_DOWN);
    Ctrl('C');
    Press(VK_RIGHT, 2);
    Ctrl('V');
    InsertSheetsAfter(1);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    const std::string recorded = StopRecording();
    EXPECT_NE(recorded.find("{MERK-NED 3}"), std::string::npos) << "three Shift+Down, one line: " << recorded;

    // What the session made, checked by hand before it is compared.
    // The pointer stood on A4 at the end of the selection: the block went
    // to C4..C7.
    EXPECT_EQ(At("C4"), "L'Vare") << "the whole block was copied, heading included";
    EXPECT_EQ(Number("C5"), 12);
    EXPECT_EQ(Number("C6"), 30);
    EXPECT_EQ(At("C7"), "F@SUM(C5..C6)=42") << "the copied sum reads its own column";
    EXPECT_EQ(SheetCount(), 2);
    const ModelText made = ModelText::Now();

    NewFile();
    RunTranscript();
    EXPECT_EQ(ErrorBoxText(), "") << recorded;
    EXPECT_EQ(g_macroState.running, 0) << recorded;
    EXPECT_EQ(Page(), 0) << "the sheet's window is the active one again, not the transcript";
    HideTranscript();
    Shot("session13_recorded_work_played.png");
    EXPECT_EQ(ModelText::Now(), made) << recorded;
}

}  // namespace
