// Pages and menu commands with the recorder on: each finished command keeps
// the line it recorded, and that line played back does what the user did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/glue/tests/page_fixture.h"
#include "commands/glue/textmacro.h"
#include "commands/macro/play.h"
#include "commands/macro/recorder.h"
#include "commands/tests/dialog_macro_fixture.h"
#include "core/files/openfiles.h"
#include "display/views.h"
#include "display/views/windowview.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/names/rangenames.h"

namespace {

using macrotest::NameRangeText;
using testsupport::CellAt;

struct DialogRecording : pagetest::PageTest {
    void SetUp() override {
        PageTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        TranscriptDestroy();
        RangeNamesReset();
        RecorderSwitchOn();
    }
    void TearDown() override {
        RecorderSwitchOff();
        TranscriptDestroy();
        PageTest::TearDown();
    }
    static const std::string& Recorded() { return Transcript().text; }
    // The recorded line that starts with `head`, up to its closing brace.
    static std::string LineOf(const std::string& head) {
        size_t at = Recorded().find(head);
        if (at == std::string::npos) return std::string();
        return Recorded().substr(at, Recorded().find('}', at) + 1 - at);
    }
    void Play(const std::string& line) {
        std::string all = line + '\0' + '\0';
        char* block = static_cast<char*>(std::malloc(all.size()));
        std::memcpy(block, all.data(), all.size());
        MacroRunText(block, 1, nullptr, nullptr);
        MacroPlay();
        for (int i = 0; i < 3; ++i) Continue();
    }
    static uint16_t Zoom() {
        WindowView* view = WindowViewCurrent();
        return view != nullptr ? view->zoom : 0;
    }
};

// Navn: OK makes the name and Slett deletes it; both lines stay in the
// transcript and play back to the same names.
TEST_F(DialogRecording, TheNamePageKeepsTheLinesOfItsButtons) {
    Open(641, "");
    Type("pris");
    Press(VK_TAB);
    Type("b2..c4");
    Press(VK_RETURN);
    ASSERT_TRUE(Closed());
    Open(641, "");
    Type("sum");
    Press(VK_TAB);
    Type("d1");
    Press(VK_RETURN);
    ASSERT_TRUE(Closed());
    Open(641, "");
    Type("pris");
    Alt('S');
    ASSERT_TRUE(Closed());
    Screenshot("dialog_recording_names.png");
    EXPECT_EQ(NameRangeText("pris"), "");
    EXPECT_EQ(NameRangeText("sum"), "D1");
    std::string made = LineOf("{NAVN-LAG \"pris\"");
    std::string other = LineOf("{NAVN-LAG \"sum\"");
    std::string deleted = LineOf("{NAVN-SLETT");
    EXPECT_EQ(made, "{NAVN-LAG \"pris\";b2..c4}") << Recorded();
    EXPECT_EQ(other, "{NAVN-LAG \"sum\";d1}") << Recorded();
    EXPECT_EQ(deleted, "{NAVN-SLETT \"pris\"}") << Recorded();
    RecorderSwitchOff();

    RangeNamesReset();
    Play(made);
    EXPECT_EQ(NameRangeText("pris"), "B2..C4") << "played back";
    Play(other);
    Play(deleted);
    EXPECT_EQ(NameRangeText("pris"), "") << "played back";
    EXPECT_EQ(NameRangeText("sum"), "D1") << "played back";
    EXPECT_EQ(DlgModelessCount(), 0);
}

// Menu commands picked from the bar while recording: Rediger > Kopier
// records its line and runs it; Vis > Zoom inn records its line and then
// runs a dialog command, whose end must keep every line before it.
TEST_F(DialogRecording, MenuCommandsPickedWhileRecordingKeepTheirLines) {
    ASSERT_EQ(GotoCell(CellAt("A1")), 0);
    Type("1");
    Press(VK_RETURN);
    uint16_t zoom = Zoom();
    MenuPick("RK");
    MenuPick("VI");
    EXPECT_GT(Zoom(), zoom);
    EXPECT_EQ(Recorded(), "1~\r\n{KOPIER}\r\n{ZOOM-VALG \"INN\"}");
    RecorderSwitchOff();

    zoom = Zoom();
    Play(LineOf("{ZOOM-VALG"));
    EXPECT_GT(Zoom(), zoom) << "played back";
}

// A menu command's line between two presses of the same arrow stays: the
// second press starts a line of its own rather than counting on from the
// first and writing over the command.
TEST_F(DialogRecording, AMenuCommandBetweenTwoMovesKeepsItsLine) {
    ASSERT_EQ(GotoCell(CellAt("A1")), 0);
    Type("1");
    Press(VK_RETURN);
    Press(VK_DOWN);
    MenuPick("RK");
    Press(VK_DOWN);
    EXPECT_EQ(Recorded(), "1~{NED}\r\n{KOPIER}\r\n{NED}");
}

// Finn og bytt ut searching labels only: the recorded line names the scope,
// so played back it passes over a formula that matches as the user's did.
TEST_F(DialogRecording, AFindInLabelsOnlyRecordsItsScope) {
    testsupport::Enter("A1", "'x");
    testsupport::Enter("A2", "+B1");
    testsupport::Enter("A3", "'b");
    ASSERT_EQ(GotoCell(CellAt("E5")), 0);
    HWND dialog = Open(562, "");
    Type("b");
    Alt('O');
    Type("a1..a3");
    if (SendDlgItemMessage(dialog, 111, BM_GETCHECK, 0, 0) != 0) Check('R');
    if (SendDlgItemMessage(dialog, 112, BM_GETCHECK, 0, 0) == 0) Check('T');
    EXPECT_EQ(SendDlgItemMessage(dialog, 111, BM_GETCHECK, 0, 0), 0) << "formulas";
    EXPECT_EQ(SendDlgItemMessage(dialog, 112, BM_GETCHECK, 0, 0), 1) << "labels";
    Screenshot("dialog_recording_find.png");
    Press(VK_RETURN);
    if (!Closed()) Press(VK_ESCAPE);
    EXPECT_EQ(CellPointerGet(), CellAt("A3"));
    std::string line = LineOf("{FINN");
    EXPECT_EQ(line, "{FINN \"b\";ETIKETTER;A1..A3}") << Recorded();
    RecorderSwitchOff();

    ASSERT_EQ(GotoCell(CellAt("E5")), 0);
    Play(line);
    if (!Closed()) Press(VK_ESCAPE);
    EXPECT_EQ(CellPointerGet(), CellAt("A3")) << "played back";
}

}  // namespace
