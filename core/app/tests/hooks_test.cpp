/*
 * Drives the event hooks with recording listeners and compares what they were told with what the
 * notifying call returned. A listener is registered first, then switched on per event for a before
 * phase, an after phase or both; EventNotify and EventNotifyPost consult those bits and pass the
 * listener's answer back. The registration and its bits are global, so the fixture resets them
 * around each test. The last test adds the program's own listener, which has separate bits and is
 * heard ahead of the add-in's.
 */
#include "core/app/hooks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The record's fields are copied at the time of the call, so a later phase cannot change what an
// earlier one was seen to receive; args is kept for its address alone.
struct Call {
    uint16_t event;
    uint16_t phase;
    uint16_t result;
    const void* args;
};

std::vector<Call> g_calls;
std::vector<uint16_t> g_answers;   // answers in call order (0 when run out)

// Answers by position: with answers {1, 0} the first call gets 1, the second 0, and further calls
// 0 as well.
uint16_t Listener(EventHookCall* call) {
    g_calls.push_back({call->record->event, call->record->phase, call->record->result, call->args});
    size_t i = g_calls.size() - 1;
    return i < g_answers.size() ? g_answers[i] : 0;
}

class HooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventHooksReset();
        g_calls.clear();
        g_answers.clear();
    }
    void TearDown() override { EventHooksReset(); }
};

TEST_F(HooksTest, BitLayoutTwoBitsPerEvent) {
    EventHookSet(Listener);
    EXPECT_EQ(EventBitsOn(10, kEventBitBefore | kEventBitAfter), 1);
    EXPECT_EQ(EventBitsWord(1), 0x30);   // event 10: word 1, after bit 4, before bit 5
    EXPECT_TRUE(EventBeforeBit(10));
    EXPECT_TRUE(EventAfterBit(10));
    // 791 is 98 * 8 + 7, so its pair is bits 14 and 15 of word 98, and the before bit gives
    // 0x8000. 792 would start word 99 and is refused.
    EXPECT_EQ(EventBitsOn(791, kEventBitBefore), 1);
    EXPECT_EQ(EventBitsWord(98), 0x8000);
    EXPECT_EQ(EventBitsOn(792, kEventBitBefore), 0);   // no such event

    // Switching off the before bit of 8k + 3 leaves 8k .. 8k + 2 alone.
    for (uint16_t e = 16; e <= 19; ++e) {
        EventBitsOn(e, 3);
    }
    EventBitsOff(19, kEventBitBefore);
    // Events 16 to 19 fill bits 0 to 7 of word 2, which is 0xFF; taking away bit 7, the before bit
    // of 19, leaves 0x7F.
    EXPECT_EQ(EventBitsWord(2), 0x7F);
    EXPECT_TRUE(EventAfterBit(19));
    EXPECT_FALSE(EventBeforeBit(19));
}

TEST_F(HooksTest, NoBitsNoCalls) {
    EventHookSet(Listener);
    EventBitsOn(100, kEventBitAfter);   // keeps the listener registered
    EXPECT_EQ(EventNotify(7), 0);
    // With no bit set for the event, the operation's own result comes back untouched.
    EXPECT_EQ(EventNotifyPost(7, 1234), 1234);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(HooksTest, BeforeAnswersAndTheSecondCall) {
    struct Case {
        uint16_t bits;
        std::vector<uint16_t> answers;
        uint16_t result;
        size_t calls;
    };
    // An answer of 0 ends it after one call. With both bits set, any other answer brings a second
    // call in phase 1 that is handed the first answer; its reply replaces the result for 9218 but
    // not for 0 or 5000.
    const Case cases[] = {
        {kEventBitBefore, {0}, 0, 1},
        {kEventBitBefore, {1}, 1, 1},
        {kEventBitBefore, {9300}, 9300, 1},
        {kEventBitBefore | kEventBitAfter, {0}, 0, 1},
        {kEventBitBefore | kEventBitAfter, {1, 0}, 1, 2},
        {kEventBitBefore | kEventBitAfter, {1, 9218}, 9218, 2},
        {kEventBitBefore | kEventBitAfter, {1, 5000}, 1, 2},
        {kEventBitBefore | kEventBitAfter, {9218, 0}, 9218, 2},
    };
    int args = 42;
    for (const Case& c : cases) {
        EventHooksReset();
        g_calls.clear();
        g_answers = c.answers;
        EventHookSet(Listener);
        EventBitsOn(300, c.bits);
        EXPECT_EQ(EventNotify(300, &args), c.result);
        ASSERT_EQ(g_calls.size(), c.calls);
        EXPECT_EQ(g_calls[0].phase, 0);
        EXPECT_EQ(g_calls[0].result, 0);
        EXPECT_EQ(g_calls[0].args, &args);
        if (c.calls == 2) {
            EXPECT_EQ(g_calls[1].phase, 1);
            EXPECT_EQ(g_calls[1].result, c.answers[0]);
        }
    }
}

TEST_F(HooksTest, AfterCombinesTheAnswerWithTheResult) {
    struct Case {
        uint16_t result;
        uint16_t answer;
        uint16_t out;
    };
    // An answer of 1 counts as none, 77 is taken only when the result was 0, and 9218 overrides
    // even a result of 5.
    const Case cases[] = {
        {0, 0, 0}, {0, 1, 0}, {0, 77, 77}, {5, 77, 5}, {0, 9218, 9218}, {5, 9218, 9218},
    };
    for (const Case& c : cases) {
        EventHooksReset();
        g_calls.clear();
        g_answers = {c.answer};
        EventHookSet(Listener);
        EventBitsOn(480, kEventBitAfter);
        EXPECT_EQ(EventNotifyPost(480, c.result), c.out) << c.result << " " << c.answer;
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].phase, 1);
        EXPECT_EQ(g_calls[0].result, c.result);
    }
    // The same two values differ by the last argument alone: with it set, a lone 1 is reduced to
    // 0.
    EXPECT_EQ(EventCombine(1, 0, 0), 1);
    EXPECT_EQ(EventCombine(1, 0, 1), 0);
}

TEST_F(HooksTest, RegistrationAndUnregistration) {
    EXPECT_EQ(EventBitsSetWord(3, 0xFF), 0);   // no listener: nothing stored
    EXPECT_EQ(EventBitsWord(3), 0);
    EXPECT_EQ(EventHookSet(Listener), nullptr);
    // 0x0F covers both bits of events 24 and 25, so clearing 24 leaves 0x0C and the listener stays
    // until 25 is cleared too.
    EXPECT_EQ(EventBitsSetWord(3, 0x0F), 1);
    EXPECT_EQ(EventBitsSetWord(200, 1), 0);
    EXPECT_EQ(EventBitsOff(24, 3), 1);
    EXPECT_EQ(EventBitsOff(25, 3), 0);          // the last bit went: unregistered
    EXPECT_EQ(EventHookGet(), nullptr);
    EXPECT_EQ(EventBitsOn(25, 3), 0);

    EventHookSet(Listener);
    EventBitsOn(5, kEventBitBefore);
    // Returns the listener that was registered until now, so a caller can put it back.
    EXPECT_EQ(EventHookSet(nullptr), Listener);  // null clears all bits
    EXPECT_FALSE(EventBeforeBit(5));
    EXPECT_EQ(EventNotify(5), 0);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(HooksTest, IdleTaskSendsEventZero) {
    EventIdleTask();   // nobody listens
    EXPECT_TRUE(g_calls.empty());
    EventHookSet(Listener);
    EventBitsOn(kEventIdle, kEventBitBefore);
    EventIdleTask();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].event, kEventIdle);
    EXPECT_EQ(g_calls[0].phase, 0);
}

TEST_F(HooksTest, AuxiliaryWords) {
    EventAuxWordSet(4, 0x1234);
    EXPECT_EQ(EventAuxWord(4), 0x1234);
    EXPECT_EQ(EventAuxWord(100), 0);
    // Set back by hand, so that the word does not carry over into another test.
    EventAuxWordSet(4, 0);
}

}  // namespace

namespace {

// A log of its own, so the program's calls can be counted apart from those in g_calls.
std::vector<Call> g_program;
uint16_t g_programAnswer = 0;

uint16_t ProgramListener(EventHookCall* call) {
    g_program.push_back({call->record->event, call->record->phase, call->record->result, call->args});
    return g_programAnswer;
}

TEST_F(HooksTest, TheProgramsOwnListenerHearsItsEventsBesideTheAddins) {
    g_program.clear();
    g_programAnswer = 0;
    EventProgramHookSet(ProgramListener);
    EventProgramBitsOn(145, kEventBitBefore | kEventBitAfter);
    EXPECT_TRUE(EventBeforeBit(145));
    // Event 145 lies in word 18, which must stay 0 although EventBeforeBit already says yes for
    // the program's sake.
    EXPECT_EQ(EventBitsWord(145 / 8), 0) << "the add-ins' bits stay their own";
    EXPECT_EQ(EventNotify(145), 0);
    EXPECT_EQ(EventNotifyPost(145, 0), 0);
    ASSERT_EQ(g_program.size(), 2u) << "heard with no add-in listening";
    EXPECT_EQ(g_program[1].phase, 1);

    // With an add-in listening too, both hear it, the program first.
    g_program.clear();
    g_calls.clear();
    EventHookSet(Listener);
    EventBitsOn(145, kEventBitAfter);
    EXPECT_EQ(EventNotify(145), 0);
    EXPECT_EQ(g_calls.size(), 0u) << "the add-in asked for the after phase only";
    // Both listeners are asked in the after phase, and the add-in's empty answer does not wipe out
    // the program's 9218.
    g_programAnswer = 9218;
    EXPECT_EQ(EventNotifyPost(145, 0), 9218);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].result, 9218) << "the add-in is handed the program's answer";

    // A before answer of the program's ends the operation; the add-ins'
    // bits going leave the program's listener in place.
    g_programAnswer = 1;
    EXPECT_EQ(EventNotify(145), 1);
    EventHookSet(nullptr);
    g_program.clear();
    g_programAnswer = 0;
    EXPECT_EQ(EventNotify(145), 0);
    EXPECT_EQ(g_program.size(), 1u);
    // Removing the program's listener also drops its bits, so the event is no longer wanted by
    // either side.
    EventProgramHookSet(nullptr);
    EXPECT_FALSE(EventBeforeBit(145));
}

}  // namespace
