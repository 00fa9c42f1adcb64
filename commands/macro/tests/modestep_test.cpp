// The interaction mode around one macro step: what the step finds (ready
// mode, a pointer handler, the caret shown) and what it leaves behind (the
// mode it interrupted, settled; the cursor kind; the panel's freeze).
#include <gtest/gtest.h>

#include "commands/macro/modestep.h"
#include "display/display.h"
#include "display/nav/pointer.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "testsupport/sheet_fixture.h"

namespace {

constexpr uint16_t kFrozen = 0x0800;

class ModeStepTest : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        InteractionModeStateReset();
        savedCursor_ = MouseCursorKind();
    }
    void TearDown() override {
        InteractionModeStateReset();
        CursorSetKind(savedCursor_);
        ViewModeSet(0);
        SheetWindowTest::TearDown();
    }
    uint16_t savedCursor_ = 1;
};

TEST_F(ModeStepTest, TheStepRunsAtReadyAndTheInterruptedModeComesBackSettled) {
    struct Case {
        uint16_t before;
        uint16_t during;
        uint16_t after;
    };
    // An entry (7), a prompt line (4 settles to 3), a menu (2 to 1), ready.
    const Case cases[] = {{7, 0, 7}, {4, 0, 3}, {2, 0, 1}, {6, 6, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        ViewModeSet(c.before);
        CursorSetKind(5);
        InteractionModeSuspend();
        EXPECT_EQ(ViewMode(), c.during) << c.before;
        CursorSetKind(1);   // the step's command changes the cursor
        InteractionModeResume();
        EXPECT_EQ(ViewMode(), c.after) << c.before;
        EXPECT_EQ(MouseCursorKind(), 5) << c.before;
    }
}

TEST_F(ModeStepTest, AStepOnAFrozenPanelHasAPointerHandlerAndTheFreezeHoldsAfterIt) {
    ASSERT_EQ(ViewUpdateHandlerPush(kHandlerPointer, nullptr), 0);
    PointerKeyStateSet(kFrozen, true);
    const int depth = ViewUpdateStackDepth(kHandlerPointer);

    InteractionModeSuspend();
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerPointer), &ViewPointerUpdate) << "the step's moves show";
    EXPECT_NE(PointerKeyState() & kFrozen, 0) << "the panel stays frozen during the step";
    InteractionModeResume();
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerPointer), nullptr);
    EXPECT_EQ(ViewUpdateStackDepth(kHandlerPointer), depth);
    EXPECT_NE(PointerKeyState() & kFrozen, 0);
    EXPECT_EQ(PointerKeyState() & 0x8000, 0);

    PointerKeyStateSet(kFrozen, false);
    ViewUpdateHandlersPop(kHandlerPointer);
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerPointer), &ViewPointerUpdate);
}

TEST_F(ModeStepTest, CaretDisplayTurnedOnForTheStepIsTurnedOffAfterIt) {
    CursorSetKind(0);   // a kind without the caret
    WindowDisplayState& s = DisplayStateLive();
    ASSERT_EQ(s.viewFlags & kVfCursorKindCaret, 0u);
    InteractionModeSuspend();
    EXPECT_NE(s.viewFlags & kVfCursorKindCaret, 0u);
    InteractionModeResume();
    EXPECT_EQ(s.viewFlags & kVfCursorKindCaret, 0u);
}

// A step nested in a step leaves the outer one to restore; a resume in a
// modal wait (cursor kind 7) is put off to the next step's resume, which
// brings back what the first step interrupted.
TEST_F(ModeStepTest, NestedStepsAndAModalWaitRestoreTheFirstInterruptedMode) {
    ViewModeSet(7);
    InteractionModeSuspend();
    InteractionModeSuspend();
    InteractionModeResume();
    EXPECT_EQ(ViewMode(), 0) << "the inner resume does nothing";
    InteractionModeResume();
    EXPECT_EQ(ViewMode(), 7);

    InteractionModeSuspend();
    CursorSetKind(7);
    InteractionModeResume();
    EXPECT_EQ(ViewMode(), 0) << "nothing comes back during the wait";
    CursorSetKind(1);
    InteractionModeSuspend();
    InteractionModeResume();
    EXPECT_EQ(ViewMode(), 7);
}

}  // namespace
