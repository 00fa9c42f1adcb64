/*
 * Exercises the undo log through its public calls: records are appended, then replayed, rolled
 * back, dropped or discarded, and the results are checked. Most text tests register one apply
 * routine that collects payloads in a global vector, so the vector's order is the replay order.
 * The fixture starts the log over a fresh memory manager for each test and shuts both down
 * afterwards, log first. Other tests compare pool usage before and after, which shows whether
 * deferred blocks were released once, or install hooks to watch view restoring and notifications.
 */
#include "core/undo/undo.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "core/app/hooks.h"
#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "testsupport/memory_fixture.h"

namespace {

std::vector<std::string> g_applied;
// A negative value means no stop. Otherwise it is compared with the total size of g_applied, not
// with the number of records in the current replay.
int g_stopAfter = -1;

// Rebuilds the string from the record's size, because Text() stores no terminating zero.
void ApplyText(void* payload, uint16_t size) {
    g_applied.emplace_back(static_cast<const char*>(payload), size);
    if (g_stopAfter >= 0 && static_cast<int>(g_applied.size()) == g_stopAfter) {
        // The mark does not cut the current record short. ReplayTo looks at it before taking the
        // next record, so this one still leaves the log.
        UndoSetStopMark(1);
    }
    // Apply routines run with recording off.
    EXPECT_EQ(UndoRecordBytes(40, "x", 1), kErrUndoNotRecording);
    EXPECT_TRUE(UndoIsReplaying());
}

constexpr uint16_t kTypeText = 40;

class UndoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT inside a helper returns from that helper alone; this wrapper makes it
        // end SetUp as well.
        ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo([] { UndoRegisterType(kTypeText, ApplyText); }));
        g_applied.clear();
        g_stopAfter = -1;
    }
    void TearDown() override {
        // The log goes first: UndoTerm still has to run deferred releases and close its scratch
        // pool, and both need the memory manager.
        UndoTerm();
        EventHooksReset();
        testsupport::EndMemory();
    }
    static ErrCode Text(const char* s) { return UndoRecordBytes(kTypeText, s, static_cast<uint16_t>(std::strlen(s))); }
    static uint32_t Used(MemPoolWord pool) {
        uint32_t used = 0;
        PoolUsage(pool, nullptr, &used);
        return used;
    }
};

TEST_F(UndoTest, UndoReplaysTheLastCommandNewestFirst) {
    UndoBeginCommand();
    ASSERT_EQ(Text("a"), kErrOk);
    ASSERT_EQ(Text("b"), kErrOk);
    ASSERT_EQ(Text("c"), kErrOk);
    // AppendRecord puts each new record in this memory slot as well as in the head, so the slot
    // names "c" here.
    EXPECT_EQ(UndoRecordType(MemSlotGet(kMemSlotUndo)), kTypeText);
    EXPECT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(g_applied, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(UndoHead(), nullptr);
    EXPECT_EQ(UndoState(), kUndoRecording);
    EXPECT_FALSE(UndoIsReplaying());
    g_applied.clear();
    EXPECT_EQ(UndoCommand(), kErrOk);   // empty log: nothing replayed
    EXPECT_TRUE(g_applied.empty());
}

TEST_F(UndoTest, ANewCommandDiscardsThePreviousUnitOnce) {
    // Static because a lambda without captures can be passed as a plain routine but cannot reach
    // locals. It is reset by hand so that a repeated run starts from zero.
    static int discards;
    discards = 0;
    EventHookSet([](EventHookCall* call) -> uint16_t {
        // UndoDiscard notifies at its start and again at its end; the phase test keeps one discard
        // from being counted twice.
        if (call->record->event == kEventUndoDiscard && call->record->phase == 0) {
            ++discards;
        }
        return 0;
    });
    EventBitsOn(kEventUndoDiscard, kEventBitBefore);
    UndoBeginCommand();
    Text("old");
    // Recording "old" already ran a discard, since the first record after UndoBeginCommand
    // discards even an empty log. The count must restart after it.
    discards = 0;
    UndoBeginCommand();
    // UndoBeginCommand just arms the discard. Until something is recorded, the previous unit could
    // still be undone.
    EXPECT_EQ(discards, 0);
    Text("new1");
    EXPECT_EQ(discards, 1);
    Text("new2");
    EXPECT_EQ(discards, 1);
    UndoCommand();
    EXPECT_EQ(g_applied, (std::vector<std::string>{"new2", "new1"}));
}

TEST_F(UndoTest, StatesThatRecordNothing) {
    UndoSetState(kUndoNotRecording);
    EXPECT_EQ(Text("x"), kErrUndoNotRecording);
    EXPECT_EQ(UndoCommand(), kErrUndoNotRecording);
    UndoSetState(kUndoOff);
    EXPECT_EQ(Text("x"), kErrUndoNotRecording);
    EXPECT_FALSE(UndoIsEnabled());
    UndoSetState(kUndoRecording);
    *UndoJoinFlagAddress() = 1;   // joining an empty log records nothing
    EXPECT_EQ(Text("x"), kErrUndoNotRecording);
    *UndoJoinFlagAddress() = 0;
    EXPECT_EQ(Text("first"), kErrOk);
    // The state is now "new command", and a joined record does not change that, because the join
    // branch in RecordingCheck is taken before the discard branch.
    UndoBeginCommand();
    *UndoJoinFlagAddress() = 1;   // joins the previous unit instead of discarding it
    EXPECT_EQ(Text("joined"), kErrOk);
    *UndoJoinFlagAddress() = 0;
    UndoSetState(-1);             // negative: records without the unit checks
    EXPECT_EQ(Text("raw"), kErrOk);
    // Replaces the negative state before the undo. The "new command" state was already overwritten
    // by -1, which is why "raw" did not discard the two older records.
    UndoSetState(kUndoRecording);
    UndoCommand();
    EXPECT_EQ(g_applied, (std::vector<std::string>{"raw", "joined", "first"}));
}

TEST_F(UndoTest, NestedMarksRollBackInOrder) {
    UndoBeginCommand();
    Text("a");
    // A mark is simply the head at that moment. It names the newest record that stays, so rolling
    // back to m1 keeps "a".
    void* m1 = UndoHead();
    Text("b");
    Text("c");
    // The step mark becomes the same record as m2, "c", which is what UndoRollBackCommand returns
    // to further down.
    UndoMarkStep();
    void* m2 = UndoHead();
    Text("d");
    Text("e");
    UndoRollBackTo(m2);
    EXPECT_EQ(g_applied, (std::vector<std::string>{"e", "d"}));
    EXPECT_EQ(UndoHead(), m2);
    EXPECT_EQ(UndoState(), kUndoRecording);   // restored after the replay
    Text("f");
    EXPECT_EQ(UndoRollBackCommand(), 0);      // back to the step mark
    EXPECT_EQ(g_applied, (std::vector<std::string>{"e", "d", "f"}));
    // This goes below the step mark. As "c" and "b" are popped, ReplayTo moves the step mark down
    // with the head, so it does not point at a released record.
    UndoRollBackTo(m1);
    EXPECT_EQ(g_applied, (std::vector<std::string>{"e", "d", "f", "c", "b"}));
    EXPECT_EQ(UndoHead(), m1);
    UndoDropNewest();   // "a" leaves without being applied
    EXPECT_EQ(UndoHead(), nullptr);
    EXPECT_EQ(g_applied.size(), 5u);
}

TEST_F(UndoTest, StopMarkFromAnApplyRoutineEndsTheReplay) {
    UndoBeginCommand();
    Text("a");
    Text("b");
    Text("c");
    g_stopAfter = 1;
    // A null mark matches no record, so without a stop the replay would empty the log.
    UndoRollBackTo(nullptr);
    EXPECT_EQ(g_applied, std::vector<std::string>{"c"});
    // "c" is already in g_applied, so a total of 2 is reached right after "b", and "a" stays in
    // the log.
    g_stopAfter = 2;
    UndoRollBackTo(nullptr);   // the stop mark is cleared first
    EXPECT_EQ(g_applied, (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(UndoRecordType(UndoHead()), kTypeText);   // "a" is still there
}

// A command that records before it changes, as every model change does; a
// failure to record aborts it and rolls the log back to the command's mark.
int g_values[3];
// The old value is saved before each assignment. When a record fails, that element is still
// unchanged, and the rollback restores just the ones before it. A log that is not recording is no
// failure, and the change goes ahead without undo.
ErrCode SetAll(int v) {
    void* mark = UndoHead();
    for (int& x : g_values) {
        ErrCode e = UndoRecordGlobal(&x, sizeof x);
        if (e != kErrOk && e != kErrUndoNotRecording) {
            UndoRollBackTo(mark);
            return e;
        }
        x = v;
    }
    return kErrOk;
}

TEST_F(UndoTest, FailureToRecordAbortsAndRollsBackToTheMark) {
    g_values[0] = g_values[1] = g_values[2] = 1;
    UndoBeginCommand();
    ASSERT_EQ(SetAll(2), kErrOk);
    MemReserveArm(0);
    // The first record after this discards the unit that SetAll(2) made, so the undo at the end
    // returns to 2 and not to 1.
    UndoBeginCommand();
    // A chunk of its own (3,048 bytes), then a 1,023-byte chunk that fills the
    // scratch segment and leaves room for exactly two 20-byte records.
    void* room = nullptr;
    ASSERT_EQ(UndoRecordRoom(&room, 3032, kTypeText), kErrOk);
    std::memset(room, 'p', 3032);
    ASSERT_EQ(UndoRecordRoom(&room, 969, kTypeText), kErrOk);
    std::memset(room, 'q', 969);
    // Setting the limit to what is held now lets records use up the current chunk but prevents
    // getting another. With 8-byte pointers a record here carries 8 + 4 bytes of payload plus its
    // header, which makes the 20 bytes named above.
    uint32_t held = 0;
    MemUsageTotal(&held, nullptr);
    MemTestSetLimit(held);
    void* mark = UndoHead();
    // The first two elements are recorded and set to 3, giving 3, 3, 2. The third record fails,
    // and the rollback brings back 2, 2, 2.
    EXPECT_EQ(SetAll(3), kErrMemFull);
    EXPECT_EQ(g_values[0], 2);
    EXPECT_EQ(g_values[1], 2);
    EXPECT_EQ(g_values[2], 2);
    EXPECT_EQ(UndoHead(), mark);
    MemTestSetLimit(0);
    ASSERT_EQ(SetAll(4), kErrOk);
    UndoCommand();
    EXPECT_EQ(g_values[0], 2);
    EXPECT_EQ(g_values[2], 2);
    // The replay also passes the two filler records, which have the text type. The global records
    // have their own apply routine and add nothing to g_applied.
    EXPECT_EQ(g_applied.size(), 2u);
}

TEST_F(UndoTest, FarRecordsRestoreBytes) {
    auto* cell = static_cast<uint8_t*>(MemAlloc(6));
    std::memcpy(cell, "before", 6);
    UndoBeginCommand();
    ASSERT_EQ(UndoRecordFar(6, MemFarOf(cell)), kErrOk);
    std::memcpy(cell, "after!", 6);
    UndoCommand();
    EXPECT_EQ(std::memcmp(cell, "before", 6), 0);
    // A zero far address gives no memory to save from, so the request fails like a full memory and
    // the caller does not change anything unrecorded.
    EXPECT_EQ(UndoRecordFar(6, 0), kErrMemFull);
    MemFree(cell, 6);
}

// Runs the same deferred free twice, once discarded and once undone. The pool's usage tells
// whether the block was released.
TEST_F(UndoTest, DeferredFreeHappensAtDiscardUnlessUndone) {
    for (bool undo : {false, true}) {
        uint32_t base = Used(kPoolGeneral);
        void* block = MemAlloc(100);
        UndoBeginCommand();
        ASSERT_EQ(UndoDeferFree(block, 100), kErrOk);
        EXPECT_EQ(Used(kPoolGeneral), base + 102);   // still held for the undo
        if (undo) {
            // Replaying the deferred record takes its node off the release list without releasing
            // the block, so the discard below finds nothing to do and the test must free the block
            // itself.
            UndoCommand();   // the owner has the block back
        }
        UndoDiscard(kUndoRecording);
        EXPECT_EQ(Used(kPoolGeneral), undo ? base + 102 : base) << undo;
        if (undo) {
            MemFree(block, 100);
        }
    }
    // Not recording: freed at once.
    uint32_t base = Used(kPoolGeneral);
    UndoSetState(kUndoNotRecording);
    // With nothing recorded there is no undo that could need the block, so the call frees it at
    // once and still reports success.
    EXPECT_EQ(UndoDeferFree(MemAlloc(50), 50), kErrOk);
    EXPECT_EQ(Used(kPoolGeneral), base);
}

TEST_F(UndoTest, DeferredReleaseKindsAndOwnersRoutines) {
    static std::vector<std::string> released;
    released.clear();
    UndoRegisterRelease(-12, [](void* data, uint16_t size) {
        released.emplace_back(static_cast<const char*>(data), size);
    });
    // The drawing layer's kinds lie past the sixty-fourth.
    UndoRegisterRelease(-74, [](void* data, uint16_t size) {
        released.emplace_back(static_cast<const char*>(data), size);
    });
    uint32_t base0 = Used(kPoolZero);
    uint32_t baseG = Used(kPoolGeneral);
    void* sized = PoolAllocSized(kPoolZero, 500, 5);
    // 40,000 exceeds 32,767, so UndoDeferFree passes it on as a block release whose data carries
    // the size.
    void* big = PoolAlloc(kPoolGeneral, 40000, 5);   // too big for the size in the kind word
    void* block = PoolAlloc(kPoolGeneral, 70, 5);
    UndoBeginCommand();
    ASSERT_EQ(UndoDeferReleaseSized(sized), kErrOk);
    ASSERT_EQ(UndoDeferFree(big, 40000), kErrOk);
    ASSERT_EQ(UndoDeferReleaseBlock(70, block), kErrOk);
    ASSERT_EQ(UndoDeferRelease(3, -12, "abc"), kErrOk);
    ASSERT_EQ(UndoDeferRelease(2, -74, "de"), kErrOk);
    EXPECT_TRUE(released.empty());
    UndoDiscard(kUndoRecording);
    // Sorting keeps the check from depending on the order in which the releases run.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<std::string>{"abc", "de"}));
    EXPECT_EQ(Used(kPoolZero), base0);
    EXPECT_EQ(Used(kPoolGeneral), baseG);
}

TEST_F(UndoTest, LargeRecordsReplayAndAreFreedOnce) {
    static std::string seen;
    UndoRegisterType(kUndoTypeLarge, [](void* payload, uint16_t size) {
        seen.assign(static_cast<const char*>(payload), size);
    });
    uint32_t base = Used(kPoolZero);
    // Replayed: freed by the replay, its release node dropped.
    UndoBeginCommand();
    void* rec = nullptr;
    ASSERT_EQ(UndoLargeAlloc(&rec, 5, kUndoTypeLarge), kErrOk);
    ASSERT_EQ(UndoLargeLink(rec, "large", 5), kErrOk);
    EXPECT_EQ(std::memcmp(UndoRecordPayload(rec), "large", 5), 0);
    // The large record lies above its release node in the log. Its replay unlinks the node and
    // frees the record; the node's own record follows and leaves the list empty.
    UndoCommand();
    EXPECT_EQ(seen, "large");
    UndoDiscard(kUndoRecording);
    EXPECT_EQ(Used(kPoolZero), base);

    // Dropped unapplied, then the log discarded: freed exactly once.
    UndoBeginCommand();
    ASSERT_EQ(UndoLargeAlloc(&rec, 5, kUndoTypeLarge), kErrOk);
    ASSERT_EQ(UndoLargeLink(rec, "other", 5), kErrOk);
    // Dropping takes the release node off the list too, so the discard that follows has no second
    // release to run.
    UndoDropNewest();
    UndoDiscard(kUndoRecording);
    EXPECT_EQ(Used(kPoolZero), base);

    // Allocated but never linked: the discard gives it back, and a late link is refused.
    UndoBeginCommand();
    ASSERT_EQ(UndoLargeAlloc(&rec, 5, kUndoTypeLarge), kErrOk);
    UndoDiscard(kUndoRecording);
    EXPECT_EQ(Used(kPoolZero), base);
    // The stale address is just compared with the release nodes, not read, and no node matches
    // after the discard.
    EXPECT_EQ(UndoLargeLink(rec, "late", 4), kErrUndoNotRecording);

    UndoSetState(kUndoNotRecording);
    EXPECT_EQ(UndoLargeAlloc(&rec, 5, kUndoTypeLarge), kErrUndoNotRecording);
    // The output pointer is cleared before the recording check, so a refused call does not leave
    // the old address in it.
    EXPECT_EQ(rec, nullptr);
}

TEST_F(UndoTest, TripleAndTextRecords) {
    static std::vector<uint8_t> payload;
    UndoRegisterType(41, [](void* p, uint16_t size) {
        auto* b = static_cast<uint8_t*>(p);
        payload.assign(b, b + size);
    });
    uint32_t source = 0xCAFEBABE;
    UndoBeginCommand();
    // The third word is the value read at &source, not its address, so the payload is 4 + 4 + 4 =
    // 12 bytes.
    ASSERT_EQ(UndoRecordTriple(0x11223344, 0x55667788, &source, 41), kErrOk);
    UndoRollBackTo(nullptr);
    ASSERT_EQ(payload.size(), 12u);
    EXPECT_EQ(MemRd32(payload.data()), 0x11223344u);
    EXPECT_EQ(MemRd32(payload.data() + 4), 0x55667788u);
    EXPECT_EQ(MemRd32(payload.data() + 8), 0xCAFEBABEu);
    // Two data bytes followed by "name" with its zero make 2 + 5 = 7 bytes.
    ASSERT_EQ(UndoRecordText(2, "AB", "name", 41), kErrOk);
    UndoRollBackTo(nullptr);
    EXPECT_EQ(payload, (std::vector<uint8_t>{'A', 'B', 'n', 'a', 'm', 'e', 0}));
}

struct ViewLog {
    std::vector<std::string> calls;
    uint16_t cursor = 0;
    uint8_t panes[kUndoPaneRecord] = {};
};
ViewLog g_view;

TEST_F(UndoTest, UndoRestoresTheViewOfTheCommandStart) {
    g_view = ViewLog{};
    // Hooks left null are skipped, since undo.cpp tests each one before calling it.
    UndoHooks h{};
    h.panesSave = [](uint8_t* rec) { std::memcpy(rec, g_view.panes, kUndoPaneRecord); };
    h.panesRestore = [](const uint8_t* rec) {
        std::memcpy(g_view.panes, rec, kUndoPaneRecord);
        g_view.calls.push_back("panes");
    };
    h.cursorGet = []() -> uint16_t { return g_view.cursor; };
    h.cursorSet = [](uint16_t w) { g_view.cursor = w; };
    h.recalcIfNeeded = []() { g_view.calls.push_back("recalc"); };
    h.formulasMarkFlagged = []() { g_view.calls.push_back("mark"); };
    h.windowRelayout = []() { g_view.calls.push_back("relayout"); };
    h.columnLayoutRefresh = []() { g_view.calls.push_back("columns"); };
    h.chartNotify = []() { g_view.calls.push_back("chart"); };
    h.displayNotify = []() { g_view.calls.push_back("display"); };
    UndoSetHooks(h);

    g_view.cursor = 7;
    g_view.panes[0] = 'A';
    UndoBeginCommand();   // empty log: this view is the one to return to
    Text("x");
    g_view.cursor = 9;
    g_view.panes[0] = 'B';
    EXPECT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(g_view.cursor, 7);
    EXPECT_EQ(g_view.panes[0], 'A');
    // The recalculation comes before the replay. The view is restored after it, and the chart and
    // display are told last.
    EXPECT_EQ(g_view.calls, (std::vector<std::string>{"recalc", "panes", "mark", "relayout", "columns", "chart", "display"}));
    EXPECT_EQ(UndoState(), kUndoRecording);

    // An empty log in state 2 still restores the saved view.
    g_view.cursor = 3;
    // There is nothing to replay, but the saved return view is still put back, so the cursor goes
    // from 3 to 7.
    EXPECT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(g_view.cursor, 7);
    EXPECT_EQ(UndoState(), kUndoRecording);
}

TEST_F(UndoTest, ListenerMayRefuseTheUndo) {
    static uint16_t answer;
    EventHookSet([](EventHookCall* call) -> uint16_t {
        return call->record->event == kEventUndo && call->record->phase == 0 ? answer : 0;
    });
    EventBitsOn(kEventUndo, kEventBitBefore);
    // An answer of 1 becomes the general refusal code; another nonzero answer is handed back as
    // the error itself.
    for (uint16_t a : {uint16_t{1}, uint16_t{9999}}) {
        answer = a;
        UndoBeginCommand();
        Text("kept?");
        EXPECT_EQ(UndoCommand(), a == 1 ? kErrUndoRefused : a);
        EXPECT_TRUE(g_applied.empty());
        EXPECT_EQ(UndoHead(), nullptr);   // the log was discarded
    }
}

TEST_F(UndoTest, EnableIsRefusedWhileADatabaseRequestIsPending) {
    UndoHooks h{};
    h.dbBusy = []() { return 1; };
    UndoSetHooks(h);
    UndoSetState(kUndoOff);
    EXPECT_EQ(UndoEnable(), kErrUndoDbBusy);
    EXPECT_EQ(UndoState(), kUndoOff);
    UndoSetHooks(UndoHooks{});
    EXPECT_EQ(UndoEnable(), kErrOk);
    EXPECT_EQ(UndoState(), kUndoRecording);
    // Discards the log and leaves recording off, but not in the kUndoOff state, which
    // UndoBeginCommand would not lift.
    UndoStopRecording(0);
    EXPECT_EQ(UndoState(), kUndoNotRecording);
    UndoBeginCommand();   // the next command records again
    EXPECT_EQ(Text("y"), kErrOk);
}

}  // namespace

namespace {

// Start-up and shut-down may run more than once in one process: the memory
// manager's shut-down takes the records with it.
TEST_F(UndoTest, StartsAfreshAfterTheMemoryManagerRestarts) {
    UndoBeginCommand();
    ASSERT_EQ(Text("lost"), kErrOk);
    // UndoTerm is left out on purpose: the log still holds its old scratch index and head, and
    // UndoInit must notice that their pool is gone.
    MemTerm();
    ASSERT_EQ(MemInit(), kErrOk);
    ASSERT_EQ(UndoInit(), kErrOk);
    EXPECT_EQ(UndoHead(), nullptr);
    // The rebuilt log starts in the off state, and UndoBeginCommand leaves that state alone, so
    // recording has to be enabled first. The registered routines were carried over, so ApplyText
    // still works.
    UndoEnable();
    UndoBeginCommand();
    ASSERT_EQ(Text("new"), kErrOk);
    UndoCommand();
    EXPECT_EQ(g_applied, std::vector<std::string>{"new"});
}

}  // namespace
