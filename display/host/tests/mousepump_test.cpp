// The formatting module's mouse pump: which pending event reaches the
// module's mouse routine, and what the pump does instead.
#include "display/host/mousepump.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/app/mainloop.h"
#include "display/host/fmtkeys.h"
#include "display/host/hoststate.h"
#include "display/classic/glue.h"
#include "display/layer/layerlink.h"
#include "display/windows/sheetwin.h"

namespace {

// The arguments of one call to the mouse routine, in their order. The defaulted comparison lets a
// whole vector of calls be checked at once.
struct Call {
    uint16_t event, tracking;
    int mode, x, y;
    bool operator==(const Call&) const = default;
};
std::vector<Call> g_calls;

int Routine(uint16_t event, uint16_t tracking, int mode, int x, int y) {
    g_calls.push_back(Call{event, tracking, mode, x, y});
    return 0;
}

class MousePumpTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Static and free of fixture state, so a test can also call it between the rows of a table.
    static void Reset() {
        FmtHostReset();
        FmtKeyQueueClear();
        TaskTableReset();
        MouseTrackingGet() = MouseTracking{};
        FmtMouseRoutineSet(nullptr);
        KeyTypeAheadCount() = 0;
        KeyProgramQueued() = 0;
        g_calls.clear();
    }
};

TEST_F(MousePumpTest, APendingEventGoesToTheModulesRoutineOnce) {
    FmtMouseRoutineSet(Routine);
    // The pump asks this routine for the mode at the time of the call; its 4 arrives as the third
    // argument.
    FmtHost().inputMode = [] { return 4; };
    MouseTracking& t = MouseTrackingGet();
    t.pendingEvent = 0x0001;
    t.word = 0x20;
    t.x = 30;
    t.y = 40;
    // Both start above zero so that the pump's clearing of typed-ahead and programmed keys can be
    // seen when the event is delivered.
    KeyTypeAheadCount() = 3;
    KeyProgramQueued() = 1;
    EXPECT_EQ(MouseEventPump(), 0);
    EXPECT_EQ(g_calls, (std::vector<Call>{{0x0001, 0x20, 4, 30, 40}}));
    EXPECT_EQ(t.pendingEvent, kInputEventNone);
    EXPECT_EQ(KeyTypeAheadCount(), 0);
    EXPECT_EQ(KeyProgramQueued(), 0);
    // Delivery has set the pending event to kInputEventNone, so a second run finds nothing to hand
    // over.
    MouseEventPump();
    EXPECT_EQ(g_calls.size(), 1u) << "no second call without a new event";
}

TEST_F(MousePumpTest, NothingReachesTheRoutineWhileAKeyReadPollsAnEnterWaitsOrAMacroRuns) {
    FmtMouseRoutineSet(Routine);
    struct Case {
        uint16_t flags;
        uint8_t pendingKey;
        bool macro;
        int queued;        // keys queued for the module
        bool eventLeft;    // the event is still pending
    } cases[] = {
        {kTrackPanelPoll, 0, false, 1, true},   // a mouse key for the polling read
        {0, 11, false, 0, true},                // the selection's Enter comes first
        {0, 0, true, 0, true},                  // a macro outside a command sequence
    };
    for (const Case& c : cases) {
        Reset();
        // Reset has just removed the routine. Without setting it again the call list would be
        // empty for the wrong reason.
        FmtMouseRoutineSet(Routine);
        MouseTracking& t = MouseTrackingGet();
        t.flags = c.flags;
        t.pendingEvent = 0x0002;
        FmtHost().pendingKey = c.pendingKey;
        // Static because the routine below captures nothing; it is initialised once, so the row's
        // value is assigned separately.
        static bool macro = false;
        macro = c.macro;
        FmtHost().macroRunning = [] { return macro ? 1 : 0; };
        MouseEventPump();
        EXPECT_TRUE(g_calls.empty()) << c.flags;
        // The polling read gets its mouse event as a queued key, kKeyMousePolled, in place of a
        // routine call. The other two rows queue nothing, and in all three the event stays
        // pending.
        EXPECT_EQ(FmtKeyQueueCount(), c.queued) << c.flags;
        if (c.queued != 0) {
            EXPECT_EQ(FmtKeyQueueAt(0), kKeyMousePolled);
        }
        EXPECT_EQ(t.pendingEvent == 0x0002, c.eventLeft) << c.flags;
    }
}

TEST_F(MousePumpTest, ADeferredRepaintAsksForTheUpdateAndTheEnabledPumpRunsOnlyAfterTheDisplayStart) {
    FmtMouseRoutineSet(Routine);
    MouseTracking& t = MouseTrackingGet();
    t.deferredRepaint = 1;
    t.pendingEvent = 0x0001;
    // Before the display start this returns without touching anything: the event is not delivered
    // and the deferred repaint keeps its 1.
    FmtMousePumpIfEnabled();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(t.deferredRepaint, 1);
    FmtDisplayStart(nullptr, 80, 25);
    // One run now does both jobs: it hands over the waiting event and turns the deferred repaint
    // into a request for the screen update task.
    FmtMousePumpIfEnabled();
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(t.deferredRepaint, 0);
    EXPECT_TRUE(g_taskTable.flags[kTaskScreenUpdate] & (kTaskPending | kTaskReady));
}

TEST_F(MousePumpTest, TakingThePendingEventLeavesNoneUnlessForced) {
    // Refers to the live record, so what is written to pendingEvent is what the next take reads.
    // After Reset the field holds kInputEventNone.
    MouseTracking& t = MouseTrackingGet();
    EXPECT_EQ(PendingInputTake(0), kInputEventNone);
    t.pendingEvent = 7;
    EXPECT_EQ(PendingInputTake(0), 7);
    EXPECT_EQ(PendingInputTake(1), kInputEventNone);
}

}  // namespace
