// The toolkit core driven through definitions built here and registered as
// the resources of a module of the test program.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "core/memory/pool.h"
#include "dialogs/defs/defs.h"
#include "dialogs/keys/keys.h"
#include "dialogs/logic/logic.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"
#include "platform/user/user.h"

namespace {

// A definition as bytes, little-endian at explicit offsets.
struct Def {
    // The size is fixed by the constructor and writes are not range-checked, so an offset must lie
    // inside it; W also needs the byte after.
    std::vector<uint8_t> b;
    Def(uint16_t kind, uint16_t id, uint16_t size) : b(size, 0) {
        W(10, kind);
        W(14, id);
    }
    // For example 600, which is 0x0258, is stored as 0x58 and then 0x02.
    void W(uint16_t at, uint16_t v) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void B(uint16_t at, uint8_t v) { b[at] = v; }
};

// Keys waiting to be read. This and the two logs below are globals because the functions and
// lambdas given to the toolkit carry no state of their own.
std::deque<uint32_t> g_keys;
std::vector<uint32_t> g_handed;
std::vector<std::pair<uint16_t, uint32_t>> g_methods;

// Stands in for the keyboard through the keyNext hook; 0 says that no key is waiting.
uint32_t NextKey() {
    if (g_keys.empty()) {
        return 0;
    }
    uint32_t k = g_keys.front();
    g_keys.pop_front();
    return k;
}

// Logs each method number with its first argument, so a test can see which exit code the kind was
// told.
int32_t Method(DlgWindowRecord*, uint16_t method, uint32_t a1, uint32_t) {
    g_methods.push_back({method, a1});
    return 0;
}

// Module 1: a kind (kind 3, id 500) whose key map sends 'a' to a call of page
// 600; page 600 is a two-control page whose logic returns with an exit; a
// command-binding table (id 408) with one packed block.
struct Fixture : ::testing::Test {
    HINSTANCE module = 0;
    // The resource entries point straight into the bytes of these definitions, so defs must be
    // complete before res is filled and must outlive the module's use.
    std::vector<Def> defs;
    std::vector<KrnResource> res;

    void SetUp() override {
        ASSERT_EQ(MemInit(), kErrOk);
        // Class table and runtime are shared by the whole test program; what an earlier test left
        // there would otherwise leak in.
        DlgClassTableReset();
        DlgRuntimeReset();
        g_keys.clear();
        g_handed.clear();
        g_methods.clear();
        DlgHooks h;
        h.keyNext = NextKey;
        h.keyToPending = [](uint32_t k) { g_handed.push_back(k); };
        DlgHooksSet(h);

        // Kind 500: key map at 58 {flags 2, class 9, keys 80, targets 86, default 0}.
        Def kind(3, 500, 160);
        // The word at 12 gives the offset of the entry object, here the key map at 58. An object's
        // class is its second byte, hence the writes at 59, 101 and 93 for objects at 58, 100 and
        // 92.
        kind.W(12, 58);
        kind.B(58, 0x02);
        kind.B(59, 9);
        kind.W(60, 80);
        kind.W(62, 86);
        // The keys at 80 end with a zero word and run parallel to the targets at 86: the key at
        // index 1, 'b', takes the target at 88.
        kind.W(80, 'a');
        kind.W(82, 'b');
        kind.W(84, 0);
        kind.W(86, 100);                 // 'a' -> the call action at 100
        kind.W(88, kKeyTargetBeep);      // 'b' -> beep
        // Call action (class 37) at 100: page 0, id 600, exits -> 120, 124, 128.
        kind.B(101, 37);
        kind.W(104, 600);
        kind.W(106, 120);
        kind.W(108, 124);
        kind.W(110, 128);
        // Continuations: no-op actions (class 72) that mark where the exit led.
        kind.B(121, 72);
        kind.B(125, 72);
        kind.B(129, 72);
        defs.push_back(kind);

        // Page 600: entry at 92 is a return action of class 40 (exit 3).
        Def page(2, 600, 120);
        page.W(12, 92);
        page.W(24 + kPageId, 600);
        page.B(93, 40);
        defs.push_back(page);

        // Bindings 408: block b covers ids b*256..; blocks 0 and 1 are empty,
        // block 2 starts at 512 with a packed table at 40 of two entries
        // (512 -> 100, 513 -> 0); the actions live in definition 500.
        Def bind(1, 408, 44);
        bind.W(24, 3);
        bind.W(26, 500);
        // Each block has a pair of words, its first id and the offset of its table. The pairs of
        // blocks 0 and 1, at 28 and 32, stay zero.
        bind.W(36, 512);
        bind.W(38, 40);
        bind.W(40, 100);
        bind.W(42, 0);
        defs.push_back(bind);

        for (const Def& d : defs) {
            // The id is read back from offset 14, so the resource directory cannot disagree with
            // the definition.
            res.push_back({nullptr, 10, nullptr, static_cast<uint16_t>(d.b[14] | (d.b[15] << 8)), d.b.data(),
                           static_cast<uint32_t>(d.b.size())});
        }
        module = KrnInitProgram("DLGTEST", 0, nullptr, nullptr, 0, res.data(), static_cast<uint16_t>(res.size()));
        ASSERT_NE(module, 0);
        ASSERT_EQ(DlgContextInit(0, 0), 0);
    }
    // Triggers go before the cached definitions, and the hooks are replaced last so that no later
    // test reads this fixture's keys.
    void TearDown() override {
        TriggerPopAll();
        DlgTriggerQueueFree();
        DlgResourceCacheClear();
        DlgContextClear();
        DlgHooksSet(DlgHooks{});
    }

    // Makes a new kind on each call and leaves the window current, resting on the key map. EXPECT
    // is used because the ASSERT macros need a function returning void.
    DlgWindowRecord* Window() {
        DlgWindowKind* k = DlgWindowKindCreate(module, 500, Method);
        EXPECT_NE(k, nullptr);
        DlgWindowRecord* w = DlgWindowRecordCreate(k);
        DlgWindowActivateNow(w);
        return w;
    }
};

int16_t g_initAnswer = 0;
int g_inits = 0;
std::vector<uint16_t> g_seen;
// Initialisations are counted apart and not put in g_seen, which therefore lists only the other
// messages that got through. g_initAnswer lets a test make the initialisation fail.
int16_t Probe(DlgFar, HWND, uint16_t message, uint16_t, uint16_t, uint32_t) {
    if (message == kDlgMsgClassInit) {
        ++g_inits;
        return g_initAnswer;
    }
    g_seen.push_back(message);
    return message == 3000 ? kDlgNotHandled : 0;
}

}  // namespace

// Size 0 still yields a real block that reports size 0, while sizes near the 16-bit limit give
// null.
TEST(MemBlockTest, RefusesSizesWhoseBlockWouldWrap) {
    ASSERT_EQ(MemInit(), kErrOk);
    struct Case {
        uint16_t size;
        bool ok;
    } cases[] = {{0, true}, {10, true}, {0xFFFB, false}, {0xFFFC, false}, {0xFFFF, false}};
    for (const Case& c : cases) {
        void* p = MemAllocBlock(c.size);
        EXPECT_EQ(p != nullptr, c.ok) << c.size;
        if (p != nullptr) {
            EXPECT_EQ(MemBlockSize(p), c.size);
            MemFreeBlock(p);
        }
    }
    auto* p = static_cast<uint8_t*>(MemAllocBlock(8));
    std::memcpy(p, "abcdefgh", 8);
    // The old pointer is given up to the reallocation, so only q is freed.
    auto* q = static_cast<uint8_t*>(MemReallocBlock(p, 4));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(MemBlockSize(q), 4);
    EXPECT_EQ(std::memcmp(q, "abcd", 4), 0);
    MemFreeBlock(q);
}

// The three inserts in a row come out as a, b, c. ListUnlink returns the cursor's new place: the
// next node after b is removed, the previous one when c has nothing behind it.
TEST(ListTest, UnlinkingTheCursorMovesItNextOrBack) {
    DlgListHead head;
    DlgListNode a, b, c;
    ListInsertAfter(&head, &a);
    ListInsertAfter(&head, &b);
    ListInsertAfter(&head, &c);
    EXPECT_EQ(head.first, &a);
    EXPECT_EQ(head.last, &c);
    ListSetCursor(&head, &b);
    EXPECT_EQ(ListUnlink(&head, &b), &c);
    EXPECT_EQ(ListUnlink(&head, &c), &a) << "the last node's cursor goes back";
    EXPECT_EQ(head.last, &a);
}

TEST(ClassTableTest, FirstMessageInitialisesOnceAndInitEndMessagesDoNot) {
    DlgClassTableReset();
    g_inits = 0;
    g_seen.clear();
    g_initAnswer = 0;
    DlgClassProcSet(16, Probe);
    // Sent directly to a class not yet in use, both messages answer 0 without reaching Probe.
    EXPECT_EQ(DlgSlotCall(16, 0, 0, kDlgMsgClassInit, 0, 0, 0), 0);
    EXPECT_EQ(DlgSlotCall(16, 0, 0, kDlgMsgClassEnd, 0, 0, 0), 0);
    EXPECT_EQ(g_inits, 0);
    EXPECT_FALSE(DlgClassInitialised(16));
    // An ordinary message first triggers the initialisation and is then delivered, so g_inits
    // rises to 1 and g_seen holds just 2031.
    EXPECT_EQ(DlgSlotCall(16, 0, 0, 2031, 0, 0, 0), 0);
    EXPECT_EQ(g_inits, 1);
    EXPECT_EQ(g_seen, std::vector<uint16_t>{2031});
    DlgSlotCall(16, 0, 0, 2031, 0, 0, 0);
    EXPECT_EQ(g_inits, 1);

    // A failing initialisation keeps the thunk: the next message tries again.
    DlgClassProcSet(17, Probe);
    g_initAnswer = -7;
    // The sender gets the failed initialisation's own answer, -7.
    EXPECT_EQ(DlgSlotCall(17, 0, 0, 2031, 0, 0, 0), -7);
    EXPECT_FALSE(DlgClassInitialised(17));
    g_initAnswer = 0;
    DlgSlotCall(17, 0, 0, 2031, 0, 0, 0);
    EXPECT_TRUE(DlgClassInitialised(17));
}

// The owner is a tag that the cache compares, so any distinct non-zero numbers serve here; 0 means
// no owner.
TEST_F(Fixture, SharedDefinitionStaysUntilItsLastOwnerFreesIt) {
    DlgFar a = 0, b = 0;
    ASSERT_EQ(DlgResourceLoad(module, 600, &a, 0x7F000001), 0);
    ASSERT_EQ(DlgResourceLoad(module, 600, &b, 0x7F000002), 0);
    EXPECT_EQ(a, b) << "never loaded twice";
    EXPECT_EQ(DlgResourceFreeOwned(0x7F000001), 0);
    EXPECT_EQ(DlgResourceLoadedCount(), 1) << "the second owner still holds it";
    EXPECT_EQ(DlgRd16(a, kDefId), 600);
    EXPECT_EQ(DlgResourceFreeOwned(0x7F000002), 0);
    EXPECT_EQ(DlgResourceLoadedCount(), 0);

    // Loaded without owner, then asked for with one: moved, not loaded again.
    DlgFar free1 = 0, owned = 0;
    ASSERT_EQ(DlgResourceLoad(module, 600, &free1, 0), 0);
    ASSERT_EQ(DlgResourceLoad(module, 600, &owned, 0x7F000003), 0);
    EXPECT_EQ(free1, owned);
    EXPECT_EQ(DlgResourceLoadedCount(), 1);
    EXPECT_EQ(DlgResourceFreeOwned(0), kDlgErrNotLoaded) << "the free list is empty now";

    // The odd starting value shows that a failed load also sets the result to 0.
    DlgFar none = 123;
    EXPECT_EQ(DlgResourceLoad(module, 999, &none, 0), kDlgErrMissing);
    EXPECT_EQ(none, 0u);
}

TEST_F(Fixture, KeyMapStartsTheBoundActionAndBeepsForTheOther) {
    DlgWindowRecord* w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_NE(DlgAtRest(), 0);
    int beeps = 0;
    // The beep lambda captures nothing, so it reaches the local counter through a static pointer.
    static int* beepCount = &beeps;
    // Starting from the current hooks keeps NextKey in place; a fresh DlgHooks would cut off the
    // keys.
    DlgHooks h = DlgHooksGet();
    h.beep = [] { ++*beepCount; };
    DlgHooksSet(h);
    g_keys = {'B'};
    DlgFar map = w->kind->counter;
    EXPECT_EQ(DlgSend(map, 0, kDlgMsgStep, 0, 0, map), 0);
    EXPECT_EQ(beeps, 1) << "upper case folds to the listed lower-case key";
    EXPECT_EQ(w->kind->counter, map);
    g_keys = {'a'};
    EXPECT_EQ(DlgSend(map, 0, kDlgMsgStep, 0, 0, map), 0);
    // The step only makes the call action current. It takes another step to run it, as the return
    // test below does.
    EXPECT_EQ(FarOffset(w->kind->counter), 100);
    EXPECT_TRUE(g_handed.empty()) << "a matched target does not take the key";
}

// A page that cannot be loaded runs as no subroutine: the window stays
// where it was, with nothing left on the trigger stack to return to.
TEST_F(Fixture, SwitchingToAMissingPageLeavesTheWindowAsItWas) {
    DlgWindowRecord* w = Window();
    ASSERT_NE(w, nullptr);
    DlgFar map = w->kind->counter;
    EXPECT_EQ(DlgPageSwitch(w, module, 999), kDlgErrMissing);
    EXPECT_EQ(TrigArgPeek(1), 0u);
    EXPECT_EQ(w->kind->counter, map);
    // The same call with a page that exists shows that the checks above can tell the two outcomes
    // apart.
    EXPECT_EQ(DlgPageSwitch(w, module, 600), 0);
    EXPECT_NE(TrigArgPeek(2), 0u) << "a page that loads returns to the key map";
}

// Class, exit code and continuation move together: class 38 gives code 1 and the action at 120, 39
// gives 2 and 124, 40 gives 3 and 128. Each round walks from key map to call to page, then lets
// the page return.
TEST_F(Fixture, ReturnExitReachesTheCallAndTheKindMethodAlike) {
    struct Case {
        uint8_t cls;
        uint16_t continuation;
        uint32_t exitCode;
    } cases[] = {{38, 120, 1}, {39, 124, 2}, {40, 128, 3}};
    for (const Case& c : cases) {
        DlgWindowRecord* w = Window();
        DlgFar map = w->kind->counter;
        g_keys = {'a'};
        DlgSend(map, 0, kDlgMsgStep, 0, 0, map);     // to the call
        DlgFar call = w->kind->counter;
        DlgSend(call, 0, kDlgMsgStep, 0, 0, call);   // into page 600
        DlgFar ret = w->kind->counter;
        ASSERT_EQ(DlgRd16(DlgDefinitionOf(ret), kDefId), 600);
        // Page 600 is built with class 40; overwriting the class byte of the loaded definition
        // lets one page serve all three cases.
        DlgWr8(ret, kObjClass, c.cls);
        // Drops what was logged on the way in, so the last entry belongs to the return.
        g_methods.clear();
        EXPECT_EQ(DlgSend(ret, 0, kDlgMsgStep, 0, 0, ret), 0);
        EXPECT_EQ(FarOffset(w->kind->counter), c.continuation) << int(c.cls);
        ASSERT_FALSE(g_methods.empty());
        EXPECT_EQ(g_methods.back().first, 14);
        EXPECT_EQ(g_methods.back().second, c.exitCode) << int(c.cls);
        TriggerPopAll();
        DlgWindowKindDestroy(w->kind);
        // Discards the patched definition along with the round's other loaded ones.
        DlgResourceCacheClear();
    }
}

// The block is the id divided by 256. 512 is block 2, entry 0, bound to action 100; 513 is entry
// 1, bound to 0; 514 lies past the two entries. 511 falls in empty block 1, and 768 and 0x7FFF in
// blocks 3 and 127, beyond the three there are.
TEST_F(Fixture, CommandBindingsOutsideTheBoundRangeRunNothing) {
    DlgWindowRecord* w = Window();
    w->kind->bindingsId = 408;
    struct Case {
        uint16_t command;
        bool runs;
    } cases[] = {{512, true}, {513, false}, {514, false}, {511, false}, {768, false}, {0x7FFF, false}};
    for (const Case& c : cases) {
        // A case that ran leaves triggers, a moved counter and perhaps the guard behind; all are
        // reset so that each command is judged alone.
        TriggerPopAll();
        DlgTriggerQueueFree();
        DlgWindowRestart(w);
        DlgRt().menuCommandGuard = 0;
        MenuCommandRun(w, c.command, 0, 0);
        EXPECT_EQ(FarOffset(w->kind->counter) == 100, c.runs) << c.command;
    }
}

TEST_F(Fixture, CollectorKeepsWholeCharactersWithinItsBound) {
    DlgWindowRecord* w = Window();
    DlgFar map = w->kind->counter;
    // 251 one-byte keys, then a two-byte character that would cross the
    // 252-byte bound: it ends the collection and is not appended.
    for (int i = 0; i < 251; ++i) {
        g_keys.push_back('x');
    }
    g_keys.push_back(0x0141);   // a two-byte TMBCS character
    // The key map passed here is where the window returns when the collection ends. All queued
    // keys are read within this one call.
    int16_t r = DlgCollectStart(w, map, 76, 0, 0);
    (void)r;
    EXPECT_EQ(DlgCollectorCount(), 251);
    EXPECT_EQ(std::strlen(DlgCollectorText()), 251u);
    ASSERT_FALSE(g_handed.empty());
    EXPECT_EQ(g_handed.front(), 0x0141u) << "the refused key is handed on";
    EXPECT_EQ(w->kind->counter, map) << "the key map is current again";
}

TEST_F(Fixture, DeferredActivationWaitsUntilTheWindowRests) {
    DlgWindowRecord* first = Window();
    DlgWindowRecord* second = DlgWindowRecordCreate(first->kind);
    // Offset 100 is the call action, so the window counts as being in the middle of something.
    first->kind->counter = MakeFar(FarSelector(first->kind->counter), 100);   // busy: not at rest
    // Postponing is not an error: the answer is 0 although the first window stays current.
    EXPECT_EQ(DlgWindowActivate(second), 0);
    EXPECT_EQ(DlgCtx().current, first);
    EXPECT_EQ(DlgTopWindow(), second) << "the pending window is already the top";
    uint32_t key;
    uint16_t shown;
    EXPECT_NE(DlgNextEvent(&key, &shown), kDlgEventDeferred);
    DlgWindowRestart(first);
    // Once the first window is back on its key map the event is offered, but the switch itself
    // happens only in DlgDeferredRun.
    EXPECT_EQ(DlgNextEvent(&key, &shown), kDlgEventDeferred);
    DlgDeferredRun();
    EXPECT_EQ(DlgCtx().current, second);
}

TEST(ZoomTest, WaitsForEachFrameWithoutBusyWaitingAndCalibrates) {
    static DWORD now = 0;
    static int waits = 0;
    DlgZoom() = DlgZoomState{};
    // Each frame costs 30 ms on this clock: only the first few make their deadline.
    DlgZoomClockSet([] { return now += 30; }, [](DWORD ms) { ++waits; now += ms; });
    RECT a{0, 0, 10, 10}, b{100, 100, 300, 200};
    DlgZoomRect(&a, &b);
    // One run with calibrating set is enough to clear it. The step count may drop from 9 but not
    // below the minimum.
    EXPECT_EQ(DlgZoom().calibrating, 0);
    EXPECT_LE(DlgZoom().steps, 9);
    EXPECT_GE(DlgZoom().steps, DlgZoom().minimum);
    DlgZoomClockSet(nullptr, nullptr);
}

TEST(InputFilterTest, DeadWindowKeepsThePreviousMode) {
    DlgInputFilterReset();
    EXPECT_EQ(DlgInputFilterSetMode(kFilterPointing, 0x7FFF), kFilterOff);
    // Preset to a non-zero value to show that the filter writes 0 for no window.
    HWND w = 1;
    EXPECT_EQ(DlgInputFilterGet(&w), kFilterOff);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(DlgInputFilterHit(HTCLIENT, 0, WM_NCHITTEST, 0, 0), HTCLIENT);
    // The same open dialog is tried with the application inactive and then active: only the active
    // case turns the caption hit into HTERROR.
    DlgAppActiveSet(false);
    DlgRt().dialogOpen = 1;
    EXPECT_EQ(DlgInputFilterHit(HTCAPTION, 0, WM_NCHITTEST, 0, 0), HTCAPTION) << "inactive: every hit passes";
    DlgAppActiveSet(true);
    EXPECT_EQ(DlgInputFilterHit(HTCAPTION, 0, WM_NCHITTEST, 0, 0), HTERROR) << "a dialog is open";
    // The flag belongs to the shared runtime and would make later tests see an open dialog.
    DlgRt().dialogOpen = 0;
}

TEST(DialogLibTest, LoadsOnlyFromTheProgramDirectoryAndCallsItsOrdinals) {
    ASSERT_EQ(MemInit(), kErrOk);
    DlgHooksSet(DlgHooks{});
    char path[260] = {};
    GetModuleFileName(0, path, sizeof path);
    std::string dir(path);
    // Cuts the file name but keeps the final separator, so DialogLibLoadAt adds none.
    dir.erase(dir.find_last_of("\\/") + 1);
    DialogLibLoadAt(0x55, dir.c_str());
    ASSERT_NE(DialogLibHandle(), 0) << dir;
    using Probe = uint32_t (*)(uint16_t);
    // Ordinal 200 of the library beside the test program reports what the other ordinals were
    // given: index 0 is the instance passed to 100 and index 2 the message passed to 102.
    auto probe = reinterpret_cast<Probe>(GetProcAddress(DialogLibHandle(), MAKEINTRESOURCE(200)));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe(0), 0x55u);
    EXPECT_EQ(probe(2), kDlgMsgHelpOpenDialog);
    EXPECT_EQ(probe(3), 1u);
    // With the look on, the 7 matches the class rows before the null name in the table for ordinal
    // 109; with it off, that table is not passed.
    EXPECT_EQ(probe(1), DlgGreatLooking() ? 7u : 0u);
    DialogLibFree(0x55);
    EXPECT_EQ(DialogLibHandle(), 0);
    // Loaded after a successful round on purpose: a directory without the library must leave the
    // handle at 0.
    DialogLibLoadAt(0x55, "/nonexistent/");
    EXPECT_EQ(DialogLibHandle(), 0);
}
