// Key dispatch: the pending slot, hold, the single-step key, Ctrl+letter
// macros, the edit line's keys and the key lists of key-list modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/hooks.h"
#include "frame/keys/tests/key_fixture.h"

namespace {

using namespace keytest;

// What the hooks saw.
struct Seen {
    // The first ten fields are logs that a test reads afterwards. Counters suffice where only the
    // number of calls matters, and vectors are used where order and arguments matter.
    int beeps = 0;
    int escapes = 0;
    int helps = 0;
    int readies = 0;
    int highlights = 0;
    int reshows = 0;
    std::vector<KeyEvent> macroKeys;
    std::vector<uint16_t> letters;
    std::vector<std::string> recorded;
    std::vector<int> slotsRun;
    // A test sets this before it acts, and the hooks answer with it; the same goes for ready,
    // deferredError and letterResult.
    bool macroRunning = false;
    bool ready = true;
    bool deferredError = false;
    ErrCode letterResult = kErrOk;
    int stepBit = 0;
    std::vector<std::pair<uint16_t, int>> indicators;
};
// The hooks are plain function pointers, so their lambdas can capture nothing. What they see and
// what they answer therefore has to live at namespace scope.
Seen g_seen;
// The same record is handed out by the mainEditRecord hook and passed to KeyTranslateEvent by the
// tests, so flags set here are seen on both ways.
KeySourceRecord g_main;

int SlotIndexOf(void (*routine)());
void RoutineA() {}
void RoutineB() {}
void RoutineDefault() {}

// Answers 0 for RoutineA, 1 for RoutineB and 9 for another routine, so a 9 in slotsRun means that
// RoutineDefault's entry was chosen.
int SlotIndexOf(void (*routine)()) { return routine == RoutineA ? 0 : routine == RoutineB ? 1 : 9; }

// Puts a hook table that logs into g_seen over the clean state of KeyTest. A hook left null here
// keeps its quiet answer until a test fills it in.
class KeyDispatch : public KeyTest {
protected:
    void SetUp() override {
        // The base has to run first: it installs an empty hook table, which would wipe out the one
        // built below.
        KeyTest::SetUp();
        EventHooksReset();
        // One test calls SetUp again for each of its cases, so logs and answers must start afresh
        // here and not only at program start.
        g_seen = Seen{};
        g_main = KeySourceRecord{};
        KeyHooks h;
        h.beep = [] { ++g_seen.beeps; };
        h.macroRunning = [] { return g_seen.macroRunning ? 1 : 0; };
        h.macroKeyInput = [](KeyEvent k) { g_seen.macroKeys.push_back(k); };
        // A fixed capital 'M' tells a key supplied by the macro apart from the lower-case letters
        // that the tests put in the ring.
        h.macroKeyFor = [](KeySourceRecord*) -> KeyEvent { return 'M'; };
        h.toolkitCtrlMacrosTaken = [] { return 1; };
        h.macroStartForLetter = [](uint16_t letter) {
            g_seen.letters.push_back(letter);
            return g_seen.letterResult;
        };
        h.recordText = [](const char* t) { g_seen.recorded.emplace_back(t); };
        // Answers the bit as it was before the flip, as the hook table asks: from 0 it answers 0
        // and leaves 1.
        h.stepBitFlip = [] {
            int old = g_seen.stepBit;
            g_seen.stepBit ^= 1;
            return old;
        };
        h.indicatorSet = [](uint16_t id, int on) { g_seen.indicators.emplace_back(id, on); };
        h.mainEditRecord = [] { return &g_main; };
        h.modeIsReady = [] { return g_seen.ready ? 1 : 0; };
        h.escapeRun = [] { ++g_seen.escapes; };
        h.helpForMode = [] { ++g_seen.helps; };
        h.returnToReady = [] { ++g_seen.readies; };
        h.highlightClear = [] { ++g_seen.highlights; };
        h.editTextReshow = [] { ++g_seen.reshows; };
        // Raising uses the error up: a second call answers 0 unless a test sets deferredError
        // again.
        h.deferredErrorRaise = [] {
            bool was = g_seen.deferredError;
            g_seen.deferredError = false;
            return was ? 1 : 0;
        };
        // Logs which entry was chosen without running its routine. A test that needs the routine
        // to run replaces this hook.
        h.slotRun = [](const KeyListSlot* slot) { g_seen.slotsRun.push_back(SlotIndexOf(slot->routine)); };
        KeyHooksSet(h);
    }
    void TearDown() override {
        EventHooksReset();
        KeyTest::TearDown();
    }
    static void List(std::initializer_list<KeyListSlot> slots) {
        std::vector<KeyListSlot> v(slots);
        // An empty slot closes the list and is counted in the size handed over, so a list of one
        // entry is passed as 2.
        v.push_back(KeyListSlot{});
        KeyListPrepare(v.data(), static_cast<uint16_t>(v.size()));
    }
};

TEST_F(KeyDispatch, TheSlotKeepsAReadKeyUntilItIsTaken) {
    KeyQueuePut('a', 1, 0);
    KeyQueuePut('b', 1, 0);
    EXPECT_EQ(KeyReadRaw(nullptr), KeyEvent{'a'});
    // The first read moved 'a' from the ring to the slot. While the slot is full a raw read
    // answers from it, so 'b' stays in the ring.
    EXPECT_EQ(KeyReadRaw(nullptr), KeyEvent{'a'});
    EXPECT_EQ(KeyAvailableFlag(), 1);
    EXPECT_EQ(KeyTakePending(), KeyEvent{'a'});
    // The take before emptied the slot, so this one has to read the ring and finds 'b'. The next
    // finds both empty and answers 0.
    EXPECT_EQ(KeyTakePending(), KeyEvent{'b'});
    EXPECT_EQ(KeyTakePending(), 0u);
    EXPECT_EQ(KeyAvailableFlag(), 0);
}

TEST_F(KeyDispatch, AKeyPutBackIsTheNextOneTaken) {
    KeyQueuePut('a', 1, 0);
    // The slot comes before the ring, so kKeyEdit overtakes the 'a' that was queued earlier.
    KeyToPending(kKeyEdit);
    EXPECT_EQ(KeyTakePending(), KeyEvent{kKeyEdit});
    EXPECT_EQ(KeyTakePending(), KeyEvent{'a'});
}

TEST_F(KeyDispatch, ARunningMacroTakesTypedKeysUnlessKeysAreHeld) {
    g_seen.macroRunning = true;
    // With a macro running, the key goes to macroKeyInput instead of the slot, which is why the
    // slot is still 0 afterwards.
    KeyToPending('x');
    EXPECT_EQ(g_seen.macroKeys, std::vector<KeyEvent>{'x'});
    EXPECT_EQ(KeyPendingSlot(), 0u);
    // The hold overrides the running macro: 'y' stays in the slot and the macro's log keeps its
    // single key.
    KeyHoldKeyboard();
    KeyToPending('y');
    EXPECT_EQ(g_seen.macroKeys.size(), 1u);
    EXPECT_EQ(KeyPendingSlot(), KeyEvent{'y'});
}

TEST_F(KeyDispatch, ARunningMacroSuppliesTheEditLinesKeysUnlessHeldOrRefused) {
    g_seen.macroRunning = true;
    KeyQueuePut('t', 1, 0);
    // The macro answers 'M' and the ring is not touched, so 't' is still waiting for the next
    // call, whose second argument 1 passes over the macro.
    EXPECT_EQ(KeyTranslateEvent(&g_main, 0), KeyEvent{'M'});
    EXPECT_EQ(KeyTranslateEvent(&g_main, 1), KeyEvent{'t'}) << "no-macro read";
    KeyQueuePut('u', 1, 0);
    // Holding the keyboard has the same effect as the no-macro argument: the second argument is 0
    // here, yet 'u' comes from the ring.
    KeyHoldKeyboard();
    EXPECT_EQ(KeyTranslateEvent(&g_main, 0), KeyEvent{'u'});
}

TEST_F(KeyDispatch, WithHoldOnEveryKeyArrivesAsEscape) {
    KeyHoldOn();
    // Each press leaves one key in the ring: 'a' comes from its character message, and Return from
    // its key-down, whose character 13 adds nothing. Two keys give the two escapes expected below.
    Type('A', 'a');
    Type(VK_RETURN, 13);
    EXPECT_EQ(KeyTranslateEvent(&g_main, 0), KeyEvent{kKeyEscape});
    EXPECT_EQ(KeyTranslateEvent(&g_main, 0), KeyEvent{kKeyEscape});
    // The replacement happens at the read and lasts only as long as the hold, so the next 'a'
    // arrives as itself.
    KeyHoldOff();
    KeyQueuePut('a', 1, 0);
    EXPECT_EQ(KeyTranslateEvent(&g_main, 0), KeyEvent{'a'});
}

TEST_F(KeyDispatch, TheSingleStepKeyIsUsedUpAndSwitchesItsIndicator) {
    KeyQueuePut(kKeyStepToggle, 1, 0);
    KeyQueuePut('n', 1, 0);
    // The 0 means that the step key was used up, not that the ring is empty: 'n' is still there
    // and comes with the next take.
    EXPECT_EQ(KeyTakePending(), 0u);
    EXPECT_EQ(g_seen.stepBit, 1);
    ASSERT_EQ(g_seen.indicators.size(), 1u);
    // The bit was 0 before the flip, so the indicator is switched on with 1.
    EXPECT_EQ(g_seen.indicators[0], (std::pair<uint16_t, int>{kIndicatorStep, 1}));
    EXPECT_EQ(KeyTakePending(), KeyEvent{'n'});
}

TEST_F(KeyDispatch, AHookOfTheRawReadCanSupplyTheKey) {
    EventHookSet([](EventHookCall* call) -> uint16_t {
        // The hook can be called for other events too; answering 0 leaves them to their normal
        // course.
        if (call->record->event != kEventKeyReadRaw) return 0;
        // The arguments begin with the address of the key slot.
        void* const* slot = static_cast<void* const*>(call->args);
        *static_cast<KeyEvent*>(*slot) = 'h';
        // A 1 says that the slot was filled, so the ring is not read and 'q' keeps its place.
        return 1;
    });
    // Setting the hook is not enough: the event has to be switched on for the call before the
    // read. Switching it off again lets 'q' through although the hook is still installed.
    EventBitsOn(kEventKeyReadRaw, kEventBitBefore);
    KeyQueuePut('q', 1, 0);
    EXPECT_EQ(KeyTakePending(), KeyEvent{'h'});
    EventBitsOff(kEventKeyReadRaw, kEventBitBefore);
    EXPECT_EQ(KeyTakePending(), KeyEvent{'q'});
}

// The formatting module's filters: its own queued keys come before the
// ring's, a movement key takes its repeat count from the same queue, and
// every key read passes its filter, which may change it.
std::vector<KeyEvent> g_hostQueue;

TEST_F(KeyDispatch, TheFormattingModulesKeysComeFirstAndEveryKeyPassesItsFilter) {
    // Starting from the installed table keeps the fixture's other hooks; a fresh KeyHooks would
    // set them all to null.
    KeyHooks h = KeyHooksGet();
    h.hostKeyRead = [](KeyEvent* slot) -> uint16_t {
        if (g_hostQueue.empty()) return 0;
        *slot = g_hostQueue.front();
        g_hostQueue.erase(g_hostQueue.begin());
        return 1;
    };
    h.hostKeyFilter = [](KeyEvent* key) {
        // Only 'x' is changed, so 'm' and the movement key pass as they are, and the 'y' at the
        // end shows that a key from the ring went through the filter as well.
        if (*key == 'x') *key = 'y';
    };
    KeyHooksSet(h);
    // Three entries give two keys: 'm' arrives as itself, 0x1B04 arrives as 0x1804 (kKeyUp), and
    // 0x1B05 is used up as its count, 5.
    g_hostQueue = {'m', 0x1B04, 0x1B05};
    KeyQueuePut('x', 1, 0);
    EXPECT_EQ(KeyTakePending(), KeyEvent{'m'});
    // A movement key with its count: the key as a movement key, the count
    // without the movement bits.
    MoveRepeatCount() = 0;
    EXPECT_EQ(KeyTakePending(), KeyEvent{0x1804});
    EXPECT_EQ(MoveRepeatCount() & 0xFFFF, 5u);
    // Empty already, so the count was taken in the same read as its key. Left in the queue, it
    // would have come out as a key of its own.
    EXPECT_TRUE(g_hostQueue.empty());
    EXPECT_EQ(KeyTakePending(), KeyEvent{'y'});
    EXPECT_EQ(KeyTakePending(), 0u);
}

TEST_F(KeyDispatch, CtrlLettersStartTheirMacroAndAreAlwaysUsedUp) {
    struct Case {
        const char* name;
        ErrCode result;
        int beeps;
    } cases[] = {{"the macro starts", kErrOk, 0}, {"the start fails", 9218, 1}};
    for (const Case& c : cases) {
        // Run by hand for each case, since letters, recorded and beeps would otherwise add up over
        // the two.
        SetUp();
        g_seen.letterResult = c.result;
        // Control character 4 becomes 0x1827 + 4 = 0x182B. That is the letter 'D' for the macro
        // start, and the bytes 18 and 2B for the recorder, which gets them even when the start
        // fails.
        Type('D', 4, kCtrl);
        EXPECT_EQ(KeyTranslateEvent(&g_main, 0), 0u) << c.name;
        EXPECT_EQ(g_seen.letters, std::vector<uint16_t>{'D'}) << c.name;
        EXPECT_EQ(g_seen.beeps, c.beeps) << c.name;
        EXPECT_EQ(g_seen.recorded, std::vector<std::string>{"\x18\x2B"}) << c.name;
    }
}

TEST_F(KeyDispatch, TheControlPanelsCtrlLetterTestNeitherRecordsNorBeeps) {
    g_seen.letterResult = 9218;
    // The answer tells whether the key was a Ctrl+letter, not whether the macro started: it is
    // true although the start fails with 9218.
    EXPECT_TRUE(KeyCtrlMacroTry(kKeyCtrlA));
    EXPECT_EQ(g_seen.letters, std::vector<uint16_t>{'A'});
    EXPECT_EQ(g_seen.beeps, 0);
    EXPECT_TRUE(g_seen.recorded.empty());
    EXPECT_FALSE(KeyCtrlMacroTry('a'));
}

TEST_F(KeyDispatch, AnEditingRecordGivesCharactersAndCommandKeysToTheEditLine) {
    // Static because the lambdas below cannot capture. They outlive a run of the test, so they are
    // cleared first.
    static std::vector<KeyEvent> inserted, commands;
    inserted.clear();
    commands.clear();
    KeyHooks h = KeyHooksGet();
    h.editInsertChar = [](KeyEvent k, int) -> KeyEvent {
        inserted.push_back(k);
        return 0;
    };
    h.editCommandKey = [](KeyEvent k) -> KeyEvent {
        commands.push_back(k);
        // Left is used up by the edit line. A key handed back unchanged, like Up, goes on to the
        // caller of KeyTranslateEvent.
        return k == kKeyLeft ? 0 : k;
    };
    KeyHooksSet(h);
    // This flag makes the record an editing one; without it the keys would come back to the caller
    // and the edit line would see none.
    g_main.flags = kEditFlagActive;
    KeyQueuePut('7', 1, 0);
    // If this were queued it would count as a character, being below 0x1800, and show up in
    // inserted.
    KeyQueuePut(VK_LEFT, 0, 0);   // repeat 0: nothing
    Down(VK_LEFT);
    Down(VK_UP);
    EXPECT_EQ(KeyTranslateEvent(&g_main, 0), 0u);
    EXPECT_EQ(KeyTranslateEvent(&g_main, 0), 0u);
    EXPECT_EQ(KeyTranslateEvent(&g_main, 0), KeyEvent{kKeyUp});
    EXPECT_EQ(inserted, std::vector<KeyEvent>{'7'});
    EXPECT_EQ(commands, (std::vector<KeyEvent>{kKeyLeft, kKeyUp}));
}

TEST_F(KeyDispatch, TheRecordsReuseFlagGivesTheCurrentKeyOnceMore) {
    KeyQueuePut('r', 1, 0);
    EXPECT_EQ(KeyTranslateEvent(&g_main, 0), KeyEvent{'r'});
    g_main.flags = kEditFlagReuseKey;
    KeyQueuePut('s', 1, 0);
    // The flag gives 'r' again without a read, so 's' stays in the ring. The call also clears the
    // flag, or the same key would come back on each later call.
    EXPECT_EQ(KeyTranslateEvent(&g_main, 0), KeyEvent{'r'});
    EXPECT_EQ(g_main.flags & kEditFlagReuseKey, 0);
    EXPECT_EQ(KeyTranslateEvent(&g_main, 0), KeyEvent{'s'});
}

// ---- Key lists ----------------------------------------------------------------

TEST_F(KeyDispatch, UpperAndLowerCaseLettersMatchAnEntryWrittenInUpperCase) {
    List({{'F', RoutineA, 0}, {kKeyEnter, RoutineB, 0}});
    // Both forms of the letter have to reach the entry written 'F', so slot 0 is logged twice
    // before Enter adds slot 1.
    for (uint16_t ch : {'f', 'F'}) {
        KeyQueuePut(ch, 1, 0);
        KeyListRun();
    }
    Down(VK_RETURN);
    KeyListRun();
    EXPECT_EQ(g_seen.slotsRun, (std::vector<int>{0, 0, 1}));
}

TEST_F(KeyDispatch, AKeyWithoutAnEntryBeepsWhenTheListHasNoDefault) {
    List({{'F', RoutineA, 0}});
    KeyQueuePut('g', 1, 0);
    KeyListRun();
    EXPECT_EQ(g_seen.beeps, 1);
    EXPECT_TRUE(g_seen.slotsRun.empty());
}

TEST_F(KeyDispatch, AtTheDefaultEntryF1OpensHelpAndOtherKeysRunTheDefault) {
    List({{'F', RoutineA, 0}, {kKeyListDefault, RoutineDefault, 0}});
    // F1 has no entry of its own and would fall to the default, but help is called instead and the
    // default routine is not run.
    Down(VK_F1);
    KeyListRun();
    EXPECT_EQ(g_seen.helps, 1);
    EXPECT_TRUE(g_seen.slotsRun.empty());
    KeyQueuePut('g', 1, 0);
    KeyListRun();
    EXPECT_EQ(g_seen.slotsRun, std::vector<int>{9});
    // The fixture leaves nameKeySwitch null, so nothing switches to the name list and F3 is
    // refused with a beep.
    Down(VK_F3);
    KeyListRun();
    EXPECT_EQ(g_seen.beeps, 1) << "the name key outside a reference entry";
}

TEST_F(KeyDispatch, AnyCharacterEntryTakesCharactersButNotNamedKeys) {
    List({{kKeyListAnyChar, RoutineA, 0}});
    KeyQueuePut('1', 1, 0);
    KeyListRun();
    // Down is 0x1805, not below 0x1800, so it is no character. The list has no default entry
    // either, which leaves the beep.
    Down(VK_DOWN);
    KeyListRun();
    EXPECT_EQ(g_seen.slotsRun, std::vector<int>{0});
    EXPECT_EQ(g_seen.beeps, 1);
}

TEST_F(KeyDispatch, InsertWithoutAnEntryFlipsOverwrite) {
    List({{'F', RoutineA, 0}});
    Down(VK_INSERT);
    KeyListRun();
    // The flag was clear, so the flip sets it. Insert is handled without an entry, hence no beep
    // even though the list has no default.
    EXPECT_EQ(*EntryFlagsAddress() & kEntryFlagOverwrite, kEntryFlagOverwrite);
    EXPECT_EQ(g_seen.beeps, 0);
}

TEST_F(KeyDispatch, EscapeRunsTheModesEscapeRecord) {
    List({{'F', RoutineA, 0}});
    Down(VK_ESCAPE);
    KeyListRun();
    EXPECT_EQ(g_seen.escapes, 1);
}

TEST_F(KeyDispatch, ABreakInTheReadyModeArrivesAsEscapeAndClearsTheBreakFlags) {
    List({{'F', RoutineA, 0}});
    Down(VK_CANCEL, kCtrl);
    KeyListRun();
    // The key was queued as kKeyBreak, but the escape record runs, as it does for Escape.
    EXPECT_EQ(g_seen.escapes, 1);
    EXPECT_EQ(BreakFlagsGet(), 0);
}

TEST_F(KeyDispatch, ABreakWithADeferredErrorRaisesTheErrorAndDropsTheKey) {
    List({{'F', RoutineA, 0}});
    // The waiting error takes the place of the escape: it is raised, the highlight is cleared and
    // the ready mode is entered, while the escape record does not run.
    g_seen.deferredError = true;
    Down(VK_CANCEL, kCtrl);
    KeyListRun();
    EXPECT_EQ(g_seen.escapes, 0);
    EXPECT_EQ(g_seen.readies, 1);
    EXPECT_EQ(g_seen.highlights, 1);
    EXPECT_EQ(BreakFlagsGet(), 0);
}

TEST_F(KeyDispatch, OutsideTheReadyModeTheBreakFlagsStayForTheMode) {
    List({{'F', RoutineA, 0}});
    g_seen.ready = false;
    Down(VK_CANCEL, kCtrl);
    KeyListRun();
    EXPECT_EQ(g_seen.escapes, 1);
    // The escape still runs, but the break flag is left set for the mode to see; only in the ready
    // mode is it cleared here.
    EXPECT_EQ(BreakFlagsGet(), kBreakRead);
}

TEST_F(KeyDispatch, TheReadyDefaultHandsTheKeyToTheWindowWithTheFocus) {
    KeyQueuePut('5', 1, 0);
    List({{kKeyListDefault, ReadyDefaultKey, 0}});
    KeyHooks h = KeyHooksGet();
    // The fixture's hook only logs, so this one calls the routine: the test is about what
    // ReadyDefaultKey does.
    h.slotRun = [](const KeyListSlot* slot) { slot->routine(); };
    KeyHooksSet(h);
    KeyListRun();
    EXPECT_EQ(ReadyStateWord(), 1);
    EXPECT_EQ(g_seen.readies, 1);
    // The key was read to choose the entry, yet it can be taken once more, so the window with the
    // focus gets it.
    EXPECT_EQ(KeyTakePending(), KeyEvent{'5'});
}

TEST_F(KeyDispatch, PeekingShowsTheNextKeyOrTheMacrosNextCharacter) {
    KeyQueuePut('p', 1, 0);
    EXPECT_EQ(KeyPeekNext(), KeyEvent{'p'});
    EXPECT_EQ(KeyTakePending(), KeyEvent{'p'});
    KeyHooks h = KeyHooksGet();
    // A brace opens a macro command, so KeyPeekNext answers 0 instead of the character.
    h.macroPeekChar = []() -> KeyEvent { return '{'; };
    KeyHooksSet(h);
    g_seen.macroRunning = true;
    EXPECT_EQ(KeyPeekNext(), 0u) << "a macro command follows";
}

TEST_F(KeyDispatch, FlushingTakesEveryWaitingKey) {
    for (uint16_t c : {'a', 'b', 'c'}) KeyQueuePut(c, 1, 0);
    KeyFlushPending();
    EXPECT_EQ(KeyPendingTest(), 0);
    // The flag still reads 1 although the ring is empty, so it does not answer the same question
    // as KeyPendingTest. It reads 0 after a take that found nothing, as in the first test.
    EXPECT_EQ(KeyAvailableFlag(), 1);
}

}  // namespace
