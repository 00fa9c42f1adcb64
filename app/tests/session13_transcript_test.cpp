// Lines played from the transcript window go on after a command that waits
// for its page: nothing but the page's own resume drives them then.
#include <string>

#include "app/tests/session13_steps.h"
#include "platform/screen/testapi.h"

namespace {

struct TranscriptPlay : MacroSteps<SessionSteps> {};

TEST_F(TranscriptPlay, LinesPlayOnAfterAPageCommand) {
    TranscriptDestroy();
    PickNested('E', 'M', 'V');
    Transcript().text = "{SETT-INN \"Nytt ark\";1;A1}\r\n{MERK-NED 3}\r\n{LA B1;1}";
    TranscriptWindowDestroy();
    GoTo("A1");
    RunTranscript();
    for (int i = 0; i < 50 && g_macroState.running; ++i) {
        HeadlessAdvanceTime(10);
        main.RunUntilIdle();
    }
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(At("B1"), "N1") << "the last line ran";
    EXPECT_EQ(SheetCount(), 2);
}


}  // namespace
