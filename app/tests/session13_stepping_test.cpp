// A macro walked through one step at a time: Verktøy > Makro > Trinnvis
// on, the macro started with its Ctrl key waits, and each key the user
// presses runs one step of it and is not typed into the sheet. Trinnvis
// off again, the same macro runs through at once.
#include <string>

#include "app/tests/session13_steps.h"
#include "frame/editline/editline.h"
#include "platform/screen/testapi.h"

namespace {

struct Stepping : MacroSteps<SessionSteps> {
    // The key's step done, and the message loop let run.
    void StepWith(uint16_t vk) {
        Press(vk);
        for (int i = 0; i < 5; ++i) {
            HeadlessAdvanceTime(10);
            main.RunUntilIdle();
        }
    }
    void Clear(const char* cell) {
        GoTo(cell);
        Press(VK_DELETE);
    }
};

TEST_F(Stepping, EachKeyRunsOneStepAndIsNotTyped) {
    GoTo("H1");
    Entry("{LA B1;1}{LA B2;B1+1}", VK_DOWN);
    Entry("{LA B3;B2*10}");
    NameRange("\\k", "h1");
    GoTo("A1");
    PickNested('E', 'M', 'T');
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    Ctrl('K');
    Settle();
    ASSERT_EQ(g_macroState.running, 1) << "the macro waits for the first key";
    EXPECT_EQ(At("B1"), "") << "nothing ran yet";

    // One key, one brace command; the keys are the user's choice.
    const uint16_t keys[] = {VK_SPACE, 'X', VK_SPACE};
    const char* done[] = {"B1", "B2", "B3"};
    const long double values[] = {1, 2, 20};
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        StepWith(keys[step]);
        for (int i = 0; i < 3; ++i) {
            if (i <= step) {
                EXPECT_EQ(Number(done[i]), values[i]) << done[i];
            } else {
                EXPECT_EQ(At(done[i]), "") << done[i] << " waits for its own key";
            }
        }
        if (step == 1) Shot("session13_stepping.png");
    }
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(At("A1"), "") << "the step keys were not typed into the sheet";
    EXPECT_FALSE(EditLineActive());

    // Trinnvis off: the macro runs through from one Ctrl+K.
    PickNested('E', 'M', 'T');
    for (const char* cell : done) Clear(cell);
    GoTo("A1");
    Ctrl('K');
    Settle();
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_EQ(Number("B3"), 20);
    Entry("7");
    EXPECT_EQ(Number("A1"), 7) << "typing works again";
}

}  // namespace
