// The formatting module's keys: the classic key table, its queue and the
// filters that feed the key path from it.
#include "display/host/fmtkeys.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/app/mainloop.h"
#include "display/host/calls.h"
#include "display/host/hoststate.h"

namespace {

// The call table, key queue, host state and task table are shared by the whole process, so they
// are put back both before and after each test; a hook or key left over would otherwise change the
// next one.
class FmtKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = FmtHostCallsGet();
        FmtKeyQueueClear();
        FmtHostReset();
        TaskTableReset();
    }
    void TearDown() override {
        FmtHostCallsGet() = saved_;
        FmtKeyQueueClear();
        FmtHostReset();
        TaskTableReset();
    }
    FmtHostCalls saved_;
    // Copies the queue from front to back without taking keys out, so a test can look at it
    // between steps.
    static std::vector<uint16_t> Queue() {
        std::vector<uint16_t> keys;
        for (int i = 0; i < FmtKeyQueueCount(); ++i) keys.push_back(FmtKeyQueueAt(i));
        return keys;
    }
};

TEST_F(FmtKeysTest, ClassicKeysTranslateThroughTheControlKeyTable) {
    // Each entry is the low byte of the translated key: code 5 gives 0x1800 + 27. Code 27 is left
    // out of the loop because it becomes '/', which the cases below check.
    const uint16_t table[32] = {0,  4,  5,  6,  7,  27, 3,  16, 24, 23, 22, 18, 17, 21, 29,  20,
                                1,  25, 13, 11, 10, 8,  9,  26, 30, 31, 19, 0,  118, 14, 15, 121};
    for (uint16_t code = 0; code < 32; ++code) {
        if (code == 27) continue;
        EXPECT_EQ(FmtKeyTranslate(code), 0x1800 + table[code]) << code;
    }
    struct Case {
        // 256 also moves into the 0x1800 range (6276 is 0x1884), while printable codes, 257 and
        // the already translated 0x1817 come back unchanged.
        uint16_t key, want;
    } cases[] = {{27, '/'}, {256, 6276}, {5, 0x1800 + 27}, {65, 65}, {32, 32}, {255, 255}, {257, 257}, {0x1817, 0x1817}};
    for (const Case& c : cases) EXPECT_EQ(FmtKeyTranslate(c.key), c.want) << c.key;
}

TEST_F(FmtKeysTest, TheQueueHoldsThirtyTwoKeysAndDropsTheRest) {
    // An append answers the key as queued, and 0 once there is no room.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(FmtKeyQueueAppend(static_cast<uint16_t>('a' + i % 26)), 'a' + i % 26);
    EXPECT_EQ(FmtKeyQueueAppend('z'), 0) << "the thirty-third is dropped";
    EXPECT_EQ(FmtKeyQueueCount(), 32);
    FmtKeyQueuePushFront('!');
    EXPECT_EQ(FmtKeyQueueAt(0), 'a') << "a full queue takes nothing at the front either";
    // The last key is still the thirty-second one, 'a' + 5, so the refused push did not shift
    // anything out at the back.
    EXPECT_EQ(FmtKeyQueueAt(31), 'a' + 31 % 26);
    EXPECT_NE(g_taskTable.flags[kTaskPrompt] & (kTaskPending | kTaskReady), 0) << "a push asks for the prompt task";
}

TEST_F(FmtKeysTest, AFrontPushGoesBeforeTheQueuedKeysAndTheFilterTakesTheFront) {
    FmtKeyQueueAppend('a');
    // Translation happens on the way into the queue, which is why 27 is found there as '/'.
    FmtKeyQueueAppend(27);
    FmtKeyQueuePushFront(kFmtKeyEnter);
    EXPECT_EQ(Queue(), (std::vector<uint16_t>{kFmtKeyEnter, 'a', '/'}));

    FmtKeyRecord out;
    // Starts at a nonzero value so that the check for 0 below proves the filter clears the high
    // word.
    out.high = 7;
    EXPECT_EQ(FmtKeyFilterQueue(&out, 1), 0) << "not while the flag is set";
    EXPECT_EQ(FmtKeyFilterQueue(&out, 0), 1);
    EXPECT_EQ(out.key, kFmtKeyEnter);
    EXPECT_EQ(out.high, 0);
    EXPECT_EQ(Queue(), (std::vector<uint16_t>{'a', '/'}));
    EXPECT_EQ(FmtKeyFilterQueue(&out, 0), 1);
    EXPECT_EQ(FmtKeyFilterQueue(&out, 0), 1);
    EXPECT_EQ(FmtKeyFilterQueue(&out, 0), 0);
}

TEST_F(FmtKeysTest, RepeatedMovementKeysTakeTwoCodesWhenThereIsRoom) {
    // Key 3 repeated 5 times is queued as 0x1B06, which stands for the key, followed by 0x1B00 + 5
    // for the count.
    FmtKeyQueueRepeat(3, 5);
    EXPECT_EQ(Queue(), (std::vector<uint16_t>{0x1B06, 0x1B05}));

    FmtKeyQueueClear();
    // 31 keys leave one free place, too few for the pair, so the plain key is queued and the count
    // is lost.
    for (int i = 0; i < 31; ++i) FmtKeyQueueAppend('x');
    FmtKeyQueueRepeat(3, 5);
    EXPECT_EQ(FmtKeyQueueCount(), 32);
    EXPECT_EQ(FmtKeyQueueAt(31), FmtKeyTranslate(3)) << "one key when only one fits";
}

TEST_F(FmtKeysTest, AScrollDistanceBecomesColumnKeysThenRowKeys) {
    struct Case {
        int columns, rows;
        std::vector<uint16_t> keys;
    } cases[] = {
        {-1, 0, {FmtKeyTranslate(3)}},
        {1, 0, {FmtKeyTranslate(4)}},
        {0, -1, {FmtKeyTranslate(1)}},
        {-4, 3, {0x1B06, 0x1B04, 0x1B05, 0x1B03}},
        {2, -2, {0x1B07, 0x1B02, 0x1B04, 0x1B02}},
        {0, 0, {}},
    };
    for (const Case& c : cases) {
        FmtKeyQueueClear();
        ScrollToKeys(c.columns, c.rows);
        EXPECT_EQ(Queue(), c.keys) << c.columns << "," << c.rows;
    }
}

TEST_F(FmtKeysTest, ThePendingKeyIsReadOnceTranslated) {
    FmtKeyRecord out;
    EXPECT_EQ(FmtKeyFilterPending(&out, 0), 0);
    FmtHost().pendingKey = 11;
    // A set flag must leave the pending key in place, since the next call still has to find it.
    // Code 11 then translates to 0x1800 + 18, which is 0x1812.
    EXPECT_EQ(FmtKeyFilterPending(&out, 1), 0);
    EXPECT_EQ(FmtKeyFilterPending(&out, 0), 1);
    EXPECT_EQ(out.key, 0x1812);
    EXPECT_EQ(FmtHost().pendingKey, 0);
}

TEST_F(FmtKeysTest, TheRemapFilterChangesOnlyKeysWithAZeroHighWord) {
    struct Case {
        uint16_t key, high;
        int flag;
        // The first two cases are remapped only because the flag is set and the high word is 0;
        // the next two each break one of these conditions, and 'a' is no key the filter changes.
        uint16_t want;
    } cases[] = {
        {0x101, 0, 1, 0x11E}, {0x10E, 0, 1, 0x11F}, {0x101, 0, 0, 0x101},
        {0x101, 3, 1, 0x101}, {'a', 0, 1, 'a'},
    };
    for (const Case& c : cases) {
        FmtKeyRecord r{c.key, c.high};
        FmtKeyFilterRemap(&r, c.flag);
        EXPECT_EQ(r.key, c.want) << c.key << " " << c.high << " " << c.flag;
    }
    // 0x105 gives two keys: the record becomes 0x11E and '0' is queued to follow it.
    FmtKeyRecord r{0x105, 0};
    FmtKeyFilterRemap(&r, 1);
    EXPECT_EQ(r.key, 0x11E);
    EXPECT_EQ(Queue(), (std::vector<uint16_t>{'0'}));

    // Help in a menu without a help topic of its own is refused.
    FmtHost().menuActive = 1;
    FmtKeyRecord help{kFmtKeyHelp, 0};
    FmtKeyFilterRemap(&help, 0);
    EXPECT_EQ(help.key, 0);
    FmtHost().helpTopic = 12;
    help.key = kFmtKeyHelp;
    FmtKeyFilterRemap(&help, 0);
    EXPECT_EQ(help.key, kFmtKeyHelp);
}

uint16_t g_invoked = 0;
// Stands in for the host's invoke service and records which add-in id it was called with.
uint16_t InvokeSix(uint16_t id) {
    g_invoked = id;
    return 0;
}

int g_menuRuns = 0;

TEST_F(FmtKeysTest, TheMenuKeyOpensTheMainMenuOnceAndResetsTheNestedPrompts) {
    g_menuRuns = 0;
    FmtHostCallsGet().classicMainMenuRun = [] { return ++g_menuRuns; };
    const int runs = 0;
    FmtHost().nestedPrompts = 3;
    struct Case {
        uint16_t key, high;
        int flag, result;
    } cases[] = {{'a', 0, 0, 0}, {':', 1, 0, 0}, {':', 0, 1, 0}, {':', 0, 0, 1}, {kFmtKeyMenu, 0, 0, 1}};
    for (const Case& c : cases) {
        FmtKeyRecord k{c.key, c.high};
        EXPECT_EQ(FmtKeyFilterMenu(&k, c.flag), c.result) << c.key;
        EXPECT_EQ(FmtHost().lastKey, c.key);
    }
    EXPECT_EQ(g_menuRuns, runs + 2);
    EXPECT_EQ(FmtHost().nestedPrompts, 0);

    // Registered with the host, the module is invoked by its add-in id.
    HostServiceVector vector{};
    vector.slots[kSlotInvokeSix] = reinterpret_cast<void*>(InvokeSix);
    FmtDisplayStart(&vector, 80, 25);
    FmtHost().addinId = 42;
    FmtKeyRecord k{':', 0};
    EXPECT_EQ(FmtKeyFilterMenu(&k, 0), 1);
    EXPECT_EQ(g_invoked, 42);
    // The count has not moved: once registered, the module is reached through the host and the
    // menu hook is not called directly.
    EXPECT_EQ(g_menuRuns, runs + 2);
}

// The host state takes plain function pointers, so these functions read globals that the test
// changes between its steps.
int g_mode = 0;
int g_flags = 0;
int g_editing = 0;
int Mode() { return g_mode; }
int Flags() { return g_flags; }
int Editing() { return g_editing; }
int StartsPointing(uint16_t) { return 1; }

// The steps build on each other: pointPending carries over from one to the next, while the queue
// is cleared between them.
TEST_F(FmtKeysTest, APointingKeyInAnEntryEndsItAndStartsPointing) {
    FmtHostState& s = FmtHost();
    s.inputMode = Mode;
    s.formatDisplayFlags = Flags;
    s.entryEditing = Editing;
    s.keyStartsPointing = StartsPointing;
    constexpr uint16_t kPointKey = 0x186A;

    // Editing an entry: Enter ends it, the key comes back, pointing starts.
    g_mode = 1;
    g_editing = 1;
    FmtKeyRecord r{kPointKey, 0};
    FmtKeyFilterPoint(&r);
    EXPECT_EQ(r.key, kFmtKeyPointStart) << "no current selection entry";
    // The record returns the start of pointing at once; the original key waits at the front of the
    // queue with Enter behind it.
    EXPECT_EQ(Queue(), (std::vector<uint16_t>{kPointKey, kFmtKeyEnter}));
    EXPECT_EQ(s.pointPending, 1);

    // While pointing is pending another key is put back after Enter.
    FmtKeyQueueClear();
    // Relies on pointPending still being 1 from the step before. The filter answers Enter in place
    // of 'a', queues 'a' and ends the pending state.
    r = FmtKeyRecord{'a', 0};
    FmtKeyFilterPoint(&r);
    EXPECT_EQ(r.key, kFmtKeyEnter);
    EXPECT_EQ(Queue(), (std::vector<uint16_t>{'a'}));
    EXPECT_EQ(s.pointPending, 0);

    // Menu keys in input mode 5 with the flag end the entry first.
    FmtKeyQueueClear();
    g_mode = 5;
    g_flags = 0x20;
    r = FmtKeyRecord{':', 0};
    FmtKeyFilterPoint(&r);
    EXPECT_EQ(r.key, kFmtKeyEnter);
    EXPECT_EQ(Queue(), (std::vector<uint16_t>{':'}));
    // Without flag 0x20 the same key in the same mode passes through, so mode 5 alone does not end
    // the entry.
    g_flags = 0;
    r = FmtKeyRecord{':', 0};
    FmtKeyFilterPoint(&r);
    EXPECT_EQ(r.key, ':');

    // Other modes and keys with a high word pass.
    FmtKeyQueueClear();
    g_mode = 2;
    r = FmtKeyRecord{kPointKey, 0};
    FmtKeyFilterPoint(&r);
    EXPECT_EQ(r.key, kPointKey);
    // The key passes unchanged in mode 2 but still marks pointing as pending; the Enter that
    // follows clears the mark.
    EXPECT_EQ(s.pointPending, 1);
    r = FmtKeyRecord{kFmtKeyEnter, 0};
    FmtKeyFilterPoint(&r);
    EXPECT_EQ(s.pointPending, 0);
    r = FmtKeyRecord{kPointKey, 1};
    FmtKeyFilterPoint(&r);
    EXPECT_EQ(r.key, kPointKey);
    EXPECT_EQ(r.high, 1);
    EXPECT_TRUE(Queue().empty());
}

TEST_F(FmtKeysTest, AKeyBeingReadForThePanelIsKnown) {
    // Static because a lambda without captures can still write to it; it is reset by hand since it
    // keeps its value if the test is repeated.
    static int seen = -1;
    seen = -1;
    uint16_t key = PanelKeyRead([]() -> uint16_t {
        seen = FmtKeyReadingQuery(0);
        return 'q';
    });
    EXPECT_EQ(key, 'q');
    EXPECT_EQ(seen, 1);
    // The reading mark holds only while the reader runs and is gone once PanelKeyRead has
    // returned.
    EXPECT_EQ(FmtKeyReadingQuery(0), 0);
}

TEST_F(FmtKeysTest, TheKeyPathTakesTheQueueThenThePendingKeyAndFiltersOnlyAfterTheDisplayStart) {
    uint32_t slot = 0;
    EXPECT_EQ(FmtKeyPathRead(&slot), 0);
    FmtKeyQueueAppend('a');
    // Both sources are filled at once to show the order: the queued 'a' comes first, then the
    // pending 5 as 0x1800 + 27, and the third read finds nothing.
    FmtHost().pendingKey = 5;
    EXPECT_EQ(FmtKeyPathRead(&slot), 1);
    EXPECT_EQ(slot, uint32_t{'a'});
    EXPECT_EQ(FmtKeyPathRead(&slot), 1);
    EXPECT_EQ(slot, uint32_t{0x1800 + 27});
    EXPECT_EQ(FmtKeyPathRead(&slot), 0);

    // Before the display start the keys read pass unchanged.
    uint32_t key = 0x105;
    FmtKeyPathFilter(&key);
    EXPECT_EQ(key, 0x105u);
    EXPECT_EQ(FmtKeyQueueCount(), 0);

    // A start without a host service vector is enough to switch the filters on.
    FmtDisplayStart(nullptr, 80, 25);
    struct Case {
        uint32_t in;
        uint32_t out;
        std::vector<uint16_t> queued;
    } cases[] = {
        {0x101, 0x11E, {}},
        {0x105, 0x11E, {'0'}},
        {0x10E, 0x11F, {}},
        {'q', 'q', {}},
        {0x10101, 0x10101, {}},   // a high word: left alone
    };
    for (const Case& c : cases) {
        FmtKeyQueueClear();
        key = c.in;
        FmtKeyPathFilter(&key);
        EXPECT_EQ(key, c.out) << c.in;
        EXPECT_EQ(Queue(), c.queued) << c.in;
    }
    // The help key of a menu without help is used up.
    FmtHost().menuActive = 1;
    key = kFmtKeyHelp;
    FmtKeyPathFilter(&key);
    EXPECT_EQ(key, 0u);
}

}  // namespace
