// The mode engine on tables of its own: the descriptor format as written
// and read back, the step loop over key lists, command and action nodes,
// escape records, the prompt stack and the error path, driven by key codes
// put into the key ring as the key translation puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frame/editline/editline.h"
#include "frame/keys/dispatch.h"
#include "frame/keys/hooks.h"
#include "frame/keys/translate.h"
#include "frame/modes/engine.h"
#include "frame/modes/prompts.h"
#include "frame/modes/services.h"
#include "frame/modes/status.h"

namespace {

// ---- The descriptor format ---------------------------------------------------------

struct HeaderCase {
    const char* what;
    ModeRecord written;
    // Passed to ModeHeaderParse. False stops before byte A, byte B and width, which then keep
    // their defaults.
    bool promptFields;
    size_t size;   // bytes of the header as read
    ModeRecord expected;
    uint8_t dataByte;   // the byte just after the header as read
};

// Fields not set by the caller keep the defaults of ModeRecord, which the bare cases below rely
// on.
ModeRecord Rec(uint16_t flags) {
    ModeRecord r;
    r.flags = flags;
    return r;
}

TEST(ModeDescriptorFormat, HeadersReadBackWithTheirFieldsAndTheDefaultsOfAbsentOnes) {
    ModeRecord text = Rec(kModeText | kModeHasMessage | kModeHasRoutine | kModeHasNext | kModeHasCount |
                          kModeHasByteA | kModeHasByteB | kModeHasWidth);
    text.message = 4900;
    text.routine = 7;
    text.next = 0x1234;
    text.count = 3;
    text.byteA = 9;
    text.byteB = 4;
    text.width = 40;
    ModeRecord textExpected = text;
    // A prompt node writes no failure or result-2 mode of its own, so both read back as next.
    textExpected.failure = text.next;
    textExpected.result2 = text.next;

    ModeRecord plainText = Rec(kModeText);
    ModeRecord plainExpected = plainText;   // count 1, byte A 1, byte B 0, width 80

    // On a command node the count and byte flags announce the failure, result-2 and hook words
    // instead, so count, byte A and byte B read back at their defaults.
    ModeRecord command = Rec(kModeCommand | kModeDiscardUndo | kModeHasNext | kModeHasCount | kModeHasByteA |
                             kModeHasByteB);
    command.next = 0x40;
    command.failure = 0x50;
    command.result2 = 0x60;
    command.hookEvent = 296;
    ModeRecord commandExpected = command;

    ModeRecord bare = Rec(kModeCommandLater | kModeHasNext);
    bare.next = 0x44;
    ModeRecord bareExpected = bare;
    bareExpected.failure = 0x44;   // failure = next, result-2 = failure
    bareExpected.result2 = 0x44;

    // The sizes are sums of the fields present. The full prompt has flags 2, message 2, routine 4,
    // next 2, count 2, byte A 1, byte B 1 and width 2, which makes 16 bytes; the full command node
    // has five words, 10 bytes.
    const HeaderCase cases[] = {
        {"a prompt with every field", text, true, 2 + 2 + 4 + 2 + 2 + 1 + 1 + 2, textExpected, 0xEE},
        {"a prompt read without its prompt fields", text, false, 2 + 2 + 4 + 2 + 2, [&] {
             // Without the prompt fields the header ends after 12 bytes, so the byte behind it is
             // the unread byte A, 9, and not the marker. Width falls back to 0x50, which is 80.
             ModeRecord r = textExpected;
             r.byteA = 1;
             r.byteB = 0;
             r.width = 0x50;
             return r;
         }(), 9},
        {"a prompt with flags alone", plainText, true, 2, plainExpected, 0xEE},
        {"a command node with its failure, result-2 and hook", command, true, 2 + 2 + 2 + 2 + 2, commandExpected, 0xEE},
        {"a command node without them", bare, true, 4, bareExpected, 0xEE},
    };
    for (const HeaderCase& c : cases) {
        ModeTableWriter w;
        ModeId id = w.Header(c.written);
        w.U8(0xEE);   // the kind's data begins here
        ModeTableSet(w.Bytes());
        ModeRecord r;
        size_t after = ModeHeaderParse(id, c.promptFields, &r);
        // A mode id is the offset of its header in the table, so the difference is the number of
        // bytes the parser consumed.
        EXPECT_EQ(after - id, c.size) << c.what;
        EXPECT_EQ(ModeByte(after), c.dataByte) << c.what;
        EXPECT_EQ(r.mode, id) << c.what;
        EXPECT_EQ(r.flags, c.expected.flags) << c.what;
        EXPECT_EQ(r.message, c.expected.message) << c.what;
        EXPECT_EQ(r.routine, c.expected.routine) << c.what;
        EXPECT_EQ(r.next, c.expected.next) << c.what;
        EXPECT_EQ(r.count, c.expected.count) << c.what;
        EXPECT_EQ(r.byteA, c.expected.byteA) << c.what;
        EXPECT_EQ(r.byteB, c.expected.byteB) << c.what;
        EXPECT_EQ(r.width, c.expected.width) << c.what;
        EXPECT_EQ(r.failure, c.expected.failure) << c.what;
        EXPECT_EQ(r.result2, c.expected.result2) << c.what;
        EXPECT_EQ(r.hookEvent, c.expected.hookEvent) << c.what;
    }
    ModeEngineClear();
}

// The first record takes 9 bytes: flags 1, key 2, routine 4 and next 2. Its end is where the
// second read starts.
TEST(ModeDescriptorFormat, RoutineRecordsReadTheirKeyOnlyWhenAskedAndStopAtTheTableEnd) {
    ModeTableWriter w;
    size_t at = w.Size();
    w.Record(ModeRoutineRecord{kRecordHasKey | kRecordHasRoutine | kRecordHasNext, 0x1812, 5, 0x30});
    w.Record(ModeRoutineRecord{kRecordHasNext, 0, 0, 0x31});
    ModeTableSet(w.Bytes());

    ModeRoutineRecord r;
    size_t next = ModeRoutineRecordRead(at, true, &r);
    EXPECT_EQ(r.key, 0x1812);
    EXPECT_EQ(r.routine, 5u);
    EXPECT_EQ(r.next, 0x30);
    EXPECT_EQ(next - at, 9u);
    // The same r is used again on purpose: routine held 5 from the first record, so 0 shows that
    // an absent field is reset and not left over.
    ModeRoutineRecordRead(next, true, &r);
    EXPECT_EQ(r.next, 0x31);
    EXPECT_EQ(r.routine, 0u);

    // Reading past the table gives zeros, never bytes beyond it.
    ModeRecord h;
    ModeHeaderParse(static_cast<ModeId>(w.Size() + 10), true, &h);
    EXPECT_EQ(h.flags, 0);
    ModeEngineClear();
}

// ---- The engine --------------------------------------------------------------------

struct Seen {
    std::vector<std::string> calls;
    // Filled by the switch and plain commands only, so its positions match those of calls only
    // while no other entry came before.
    std::vector<int> argCounts;
    std::string lastText;
    ModeId switchTo = 0;
};
Seen g_seen;
// Variables the value prompts read and write. SetUp does not reset them, so a test that depends on
// the starting value sets it first.
long double g_number = 0;
int16_t g_whole = 0;
uint32_t g_key = 0;

// Chooses a mode while its own node also names a next mode; the engine has to keep the choice made
// here.
int32_t SwitchingCommand(void* const*, int count) {
    g_seen.calls.push_back("switch");
    g_seen.argCounts.push_back(count);
    ModeCurrentSet(g_seen.switchTo);
    return 0;
}
int32_t PlainCommand(void* const* args, int count) {
    g_seen.calls.push_back("plain");
    g_seen.argCounts.push_back(count);
    if (count > 0) g_seen.lastText = static_cast<const char*>(args[0]);
    return 0;
}
// A nonzero answer is what sends the engine to the error acknowledgement.
int32_t FailingCommand(void* const*, int) {
    g_seen.calls.push_back("fail");
    return kErrBadRef;
}
void EscapeAction() { g_seen.calls.push_back("escape"); }
// Accept routine of the text prompt: an empty answer is refused with kErrBadRef, any other text
// passes.
int32_t RefuseEmpty(void* const* args, int) { return *static_cast<const char*>(args[0]) == '\0' ? kErrBadRef : 0; }

class ModeEngineTest : public ::testing::Test {
protected:
    // g_seen is emptied before Build, because Build stores the switch target in it.
    // ModeEngineReset comes last, when the table and the named modes it starts from are in place.
    void SetUp() override {
        g_seen = Seen{};
        KeyTranslateReset();
        KeyDispatchReset();
        ModeEngineClear();
        StatusReset();
        EditLineReset();
        KeyHooks h;
        h.beep = [] { g_seen.calls.push_back("beep"); };
        ModeKeyHooksFill(h);
        KeyHooksSet(h);
        ModeServicesSet(ModeServices{});
        Build();
        ASSERT_EQ(ModeEngineReset(), kErrOk);
    }
    // The hooks go back to empty ones, so the beep that writes to g_seen does not stay installed
    // for later tests.
    void TearDown() override {
        PromptStackReset();
        ModeEngineClear();
        StatusReset();
        EditLineReset();
        KeyHooksSet(KeyHooks{});
        KeyDispatchReset();
        KeyTranslateReset();
    }

    // A routine or next mode of 0 leaves its flag out, so the record is written without that
    // field.
    static ModeRoutineRecord Entry(uint16_t key, uint32_t routine, ModeId next) {
        ModeRoutineRecord r;
        r.flags = static_cast<uint8_t>(kRecordHasKey | (routine ? kRecordHasRoutine : 0) | (next ? kRecordHasNext : 0));
        r.key = key;
        r.routine = routine;
        r.next = next;
        return r;
    }
    static ModeRecord Header(uint16_t kind, uint32_t routine, ModeId next) {
        ModeRecord r;
        r.flags = static_cast<uint16_t>(kind | (routine ? kModeHasRoutine : 0) | (next ? kModeHasNext : 0));
        r.routine = routine;
        r.next = next;
        return r;
    }
    // A command node's data is six prompt ids, the unused ones 0. The answers of the prompts named
    // there become the command's arguments.
    ModeId Command(ModeTableWriter& w, uint16_t kind, ModeCommand f, ModeId next, std::vector<uint16_t> prompts) {
        ModeId id = w.Header(Header(kind, ModeRoutineCommand(f), next));
        for (int i = 0; i < 6; ++i) w.U16(i < static_cast<int>(prompts.size()) ? prompts[static_cast<size_t>(i)] : 0);
        return id;
    }
    // The data follows the header in a fixed order: capacity, a zero word, the init routine (none
    // here), flags, a zero byte, the accept routine, and the record with the mode to go to once
    // the answer is accepted. The header's routine and next mode serve Escape.
    ModeId TextPrompt(ModeTableWriter& w, ModeId escapeNext, ModeId doneNext, uint8_t flags) {
        ModeId id = w.Header(Header(kModeText, ModeRoutineAction(EscapeAction), escapeNext));
        w.U16(81);
        w.U16(0);
        w.U32(0);
        w.U8(flags);
        w.U8(0);
        w.U32(ModeRoutineCommand(RefuseEmpty));
        w.Record(ModeRoutineRecord{kRecordHasNext, 0, 0, doneNext});
        return id;
    }

    // Ready: 'A' a command that switches the mode itself, 'B' a command run
    // one step later, 'C' a text prompt whose answer goes to a command, 'D'
    // a command whose error is shown, 'E' a command with no arguments.
    void Build() {
        ModeTableWriter w;
        size_t readyAt = 0;
        // The next mode 1 is a placeholder: a nonzero value makes the field exist, and readyAt
        // receives its offset. The real id is patched in once the ready list has been written.
        toReady_ = w.Header(Header(kModeAction, ModeRoutineAction(ModeReturnToReadyAction()), 1), &readyAt);
        other_ = w.Header(Header(kModeAction, 0, toReady_));
        switching_ = Command(w, kModeCommand, SwitchingCommand, toReady_, {});
        later_ = Command(w, kModeCommandLater, PlainCommand, toReady_, {});
        size_t answerAt = 0;
        ModeId answerNode = w.Header(Header(kModeCommand, ModeRoutineCommand(PlainCommand), toReady_));
        // The prompt and its command node name each other, so one id must be filled in later. This
        // is the offset of the first of the six prompt ids, directly behind the header, and it is
        // patched when prompt_ is known.
        answerAt = w.Size();
        for (int i = 0; i < 6; ++i) w.U16(0);
        prompt_ = TextPrompt(w, toReady_, answerNode, 0);
        w.Patch16(answerAt, prompt_);
        failing_ = Command(w, kModeCommand, FailingCommand, toReady_, {});
        textKeys_ = w.Header(Header(kModeKeyList, ModeRoutineAction(TextPromptCancel), 0));
        w.Record(Entry(kKeyListDefault, ModeRoutineAction(TextPromptKey), 0));
        w.EndList();
        valueKeys_ = w.Header(Header(kModeKeyList, ModeRoutineAction(ValuePromptCancel), 0));
        w.Record(Entry(kKeyListAnyChar, ModeRoutineAction(ValuePromptKey), 0));
        w.Record(Entry(kKeyListDefault, ModeRoutineAction(ValuePromptKey), 0));
        w.EndList();
        // A number prompt on g_number, a whole number 1..3 on g_whole, a key
        // taken at once into g_key.
        ModeId number = w.Header(Header(kModeNumber, ModeRoutineAction(EscapeAction), toReady_));
        w.U16(ModeVariable(&g_number));
        w.U32(0);
        w.U32(0);
        w.Record(ModeRoutineRecord{kRecordHasNext, 0, 0, toReady_});
        ModeId whole = w.Header(Header(kModeInteger, ModeRoutineAction(EscapeAction), toReady_));
        w.U16(ModeVariable(&g_whole));
        w.U16(0);
        w.U16(0);
        // The maximum, 3, is written before the minimum, 1.
        w.U16(3);
        w.U16(1);
        w.U32(0);
        w.U16(0);
        w.Record(ModeRoutineRecord{kRecordHasNext, 0, 0, toReady_});
        ModeId key = w.Header(Header(kModeKey, ModeRoutineAction(EscapeAction), toReady_));
        w.U16(ModeVariable(&g_key));
        w.U32(0);
        w.U32(0);
        w.U16(kKeyPromptAtOnce);
        w.Record(ModeRoutineRecord{kRecordHasNext, 0, 0, toReady_});
        errorAck_ = w.Header(Header(kModeKeyList, ModeRoutineAction(ModeErrorAck), 0));
        w.Record(Entry(kKeyListDefault, ModeRoutineAction(ModeErrorAck), 0));
        w.EndList();
        ready_ = w.Header(Header(kModeKeyList, ModeRoutineAction(EscapeAction), 0));
        w.Record(Entry('A', 0, switching_));
        w.Record(Entry('B', 0, later_));
        w.Record(Entry('C', 0, prompt_));
        w.Record(Entry('D', 0, failing_));
        w.Record(Entry('N', 0, number));
        w.Record(Entry('I', 0, whole));
        w.Record(Entry('K', 0, key));
        w.EndList();   // no default entry: other keys beep
        w.Patch16(readyAt, ready_);
        ModeTableSet(w.Bytes());
        // The engine finds its key lists through these names: without the text or value keys a
        // prompt would have no list to read its keys from.
        ModeNamedSet(kNamedReady, ready_);
        ModeNamedSet(kNamedReturnToReady, toReady_);
        ModeNamedSet(kNamedTextKeys, textKeys_);
        ModeNamedSet(kNamedErrorAck, errorAck_);
        ModeNamedSet(kNamedValueKeys, valueKeys_);
        g_seen.switchTo = other_;
    }

    // Only queues the keys; nothing reacts until Run. A test can therefore queue the key that
    // opens a prompt and the answer to it in one go.
    static void Keys(std::initializer_list<uint16_t> keys) {
        for (uint16_t k : keys) KeyQueuePut(k, 1, 0);
    }
    static void Type(const char* text) {
        // The cast to an unsigned byte keeps a character above 127 from being sign-extended: 0xE9
        // would otherwise become the key code 0xFFE9 where char is signed.
        for (const char* p = text; *p; ++p) KeyQueuePut(static_cast<uint8_t>(*p), 1, 0);
    }
    // Task 4 until it stops asking for itself.
    static void Run() {
        // At least one step is made even with nothing queued, which lets the engine reach ready.
        // The limit of 200 steps ends a table that would loop forever, so the test fails instead
        // of hanging.
        for (int i = 0; i < 200 && (i == 0 || KeyPendingTest() || KeyPendingSlot() || KeyAvailableFlag()); ++i) {
            InteractionTask();
        }
    }

    ModeId toReady_ = 0, other_ = 0, switching_ = 0, later_ = 0, prompt_ = 0, failing_ = 0;
    ModeId textKeys_ = 0, errorAck_ = 0, ready_ = 0, valueKeys_ = 0;
};

TEST_F(ModeEngineTest, TheEngineStartsAtReadyAndStopsThereWithoutKeys) {
    Run();
    EXPECT_TRUE(ModeAtReady());
    EXPECT_EQ(ReadyWordGet(), 1);
    EXPECT_EQ(PromptCount(), 1) << "only the base entry";
}

TEST_F(ModeEngineTest, ACommandThatSwitchesTheModeItselfIsNotOverriddenByItsNextMode) {
    Run();
    // The switch lands on an action node whose next mode is ready again:
    // the command's choice ran, the node's own next mode did not.
    Keys({'A'});
    Run();
    ASSERT_EQ(g_seen.calls, std::vector<std::string>{"switch"});
    EXPECT_EQ(g_seen.argCounts[0], 0) << "a node whose first prompt id is 0 gets no arguments";
    EXPECT_TRUE(ModeAtReady());
}

TEST_F(ModeEngineTest, ACommandRunOneStepLaterShowsTheCursorFirst) {
    std::vector<uint16_t> kinds;
    ModeServices s;
    // A static can be named in a lambda that captures nothing, so the hook can reach the local
    // list through it.
    static std::vector<uint16_t>* cursor = &kinds;
    s.cursorKind = [](uint16_t k) { cursor->push_back(k); };
    ModeServicesSet(s);
    Run();
    Keys({'B'});
    Run();
    // The service is installed before the first Run, so the list covers the start at ready as
    // well; one call, with 0, is expected in total.
    EXPECT_EQ(kinds, std::vector<uint16_t>{0});
    EXPECT_EQ(g_seen.calls, std::vector<std::string>{"plain"});
    EXPECT_TRUE(ModeAtReady());
}

// The ready list here has neither an any-character nor a default entry, so 'Z' matches nothing.
TEST_F(ModeEngineTest, AKeyWithoutAnEntryInAListWithoutADefaultBeeps) {
    Run();
    Keys({'Z'});
    Run();
    EXPECT_EQ(g_seen.calls, std::vector<std::string>{"beep"});
    EXPECT_TRUE(ModeAtReady());
}

// 'C' opens the prompt, "abc" passes RefuseEmpty, and the prompt's done record leads to the
// command node, whose first prompt id is this prompt. That is where the single argument comes
// from.
TEST_F(ModeEngineTest, AnsweredPromptGivesItsTextToTheCommandNode) {
    Run();
    Keys({'C'});
    Type("abc");
    Keys({kKeyEnter});
    Run();
    ASSERT_EQ(g_seen.calls, std::vector<std::string>{"plain"});
    EXPECT_EQ(g_seen.argCounts[0], 1);
    EXPECT_EQ(g_seen.lastText, "abc");
    EXPECT_TRUE(ModeAtReady());
    EXPECT_EQ(PromptCount(), 1) << "the return to ready pops the prompt";
    EXPECT_FALSE(EditLineActive());
}

// Escape goes through TextPromptCancel to the routine and next mode in the prompt's own header, so
// the done record and its command are left out.
TEST_F(ModeEngineTest, EscapeInAPromptRunsItsEscapeRecordAndNotTheCommand) {
    Run();
    Keys({'C'});
    Type("ab");
    Keys({kKeyEscape});
    Run();
    EXPECT_EQ(g_seen.calls, std::vector<std::string>{"escape"});
    EXPECT_TRUE(ModeAtReady());
    EXPECT_EQ(PromptCount(), 1);
}

TEST_F(ModeEngineTest, BreakInAPromptActsAsEscapeAndReachesReadyAsEscapeOnce) {
    Run();
    Keys({'C'});
    Type("ab");
    // The typed text is worked off first, so the break arrives while the prompt is already open.
    Run();
    Keys({kKeyBreak});
    Run();
    EXPECT_EQ(g_seen.calls, std::vector<std::string>{"escape"}) << "the prompt's escape record";
    EXPECT_TRUE(ModeAtReady());
    // The next step at ready sees the break as Escape, clears it, and the
    // key typed after it is read as itself.
    Keys({'D'});
    Run();
    // The second "escape" comes from the ready list, which names the same routine as the prompt;
    // "fail" shows that 'D' was still read as a key of its own.
    EXPECT_EQ(g_seen.calls, (std::vector<std::string>{"escape", "escape", "fail"}));
    EXPECT_EQ(BreakFlagsGet(), 0);
}

TEST_F(ModeEngineTest, ARefusedAnswerIsShownAndTheKeyAfterItReturnsToThePromptWithItsText) {
    Run();
    // Enter directly after 'C' submits an empty text, which RefuseEmpty turns down.
    Keys({'C', kKeyEnter});
    Run();
    EXPECT_EQ(ModeCurrent(), errorAck_);
    EXPECT_EQ(ModeIndicatorGet(), kModeIndError);
    EXPECT_EQ(StatusShownCode(), kErrBadRef);
    // This Escape only acknowledges the error; it does not cancel the prompt, which needs another
    // one.
    Keys({kKeyEscape});
    Run();
    EXPECT_EQ(StatusShownCode(), 0);
    // An open prompt waits in the key list named for it, so the current mode is that list and not
    // prompt_.
    EXPECT_EQ(ModeCurrent(), textKeys_) << "the prompt goes on";
    Type("x");
    Keys({kKeyEnter});
    Run();
    EXPECT_EQ(g_seen.lastText, "x");
}

TEST_F(ModeEngineTest, ACommandErrorIsShownUntilAKeyAcknowledgesIt) {
    Run();
    Keys({'D'});
    Run();
    EXPECT_EQ(g_seen.calls, std::vector<std::string>{"fail"});
    char text[128];
    bool message = false;
    EXPECT_TRUE(StatusLineText(text, sizeof text, &message));
    EXPECT_TRUE(message);
    // The acknowledgement list has just a default entry, so 'q' serves as well as another key.
    Keys({'q'});
    Run();
    EXPECT_TRUE(ModeAtReady());
    EXPECT_FALSE(StatusLineText(text, sizeof text, &message));
}

// ---- The value prompts ------------------------------------------------------------------

TEST_F(ModeEngineTest, ANumberPromptOffersItsVariableAndATypedNumberReplacesIt) {
    g_number = 2.5L;
    Run();
    Keys({'N'});
    Run();
    EXPECT_STREQ(MainEditRecord().text, "2.5");
    // The first typed character replaces the offered "2.5", so the answer is 7.25 and not 2.57.25.
    Type("7.25");
    Keys({kKeyEnter});
    Run();
    EXPECT_EQ(g_number, 7.25L);
    EXPECT_TRUE(ModeAtReady());

    // A text that is no number is refused and the prompt stays.
    Keys({'N'});
    Type("abc");
    Keys({kKeyEnter});
    Run();
    EXPECT_EQ(StatusShownCode(), kErrNotNumber);
    EXPECT_EQ(g_number, 7.25L);
    // Two keys are needed: the first acknowledges the error, the second cancels the prompt.
    Keys({kKeyEscape, kKeyEscape});
    Run();
    EXPECT_TRUE(ModeAtReady());
}

TEST_F(ModeEngineTest, AnIntegerPromptStepsWithinItsLimitsAndRefusesTypedValuesOutsideThem) {
    g_whole = 3;
    Run();
    Keys({'I', kKeyRight});
    Run();
    EXPECT_EQ(std::count(g_seen.calls.begin(), g_seen.calls.end(), "beep"), 1) << "at the maximum";
    EXPECT_STREQ(MainEditRecord().text, "3");
    // From 3 the steps go to 2 and 1, and the third press beeps at the minimum, the second beep of
    // the test.
    Keys({kKeyLeft, kKeyLeft, kKeyLeft});
    Run();
    EXPECT_STREQ(MainEditRecord().text, "1");
    EXPECT_EQ(std::count(g_seen.calls.begin(), g_seen.calls.end(), "beep"), 2) << "at the minimum";
    Type("9");
    Keys({kKeyEnter});
    Run();
    EXPECT_EQ(StatusShownCode(), kErrValueAboveMaximum);
    Keys({kKeyEscape});   // acknowledged: the prompt goes on with the typed text
    Run();
    EXPECT_STREQ(MainEditRecord().text, "9");
    // Text, and a number with a fraction, are each named for what they are.
    for (const auto& [typed, code] : {std::pair{"to", kErrNotNumber}, std::pair{"2.5", kErrNotWholeNumber}}) {
        Keys({kKeyBackspace});
        Type(typed);
        Keys({kKeyEnter});
        Run();
        EXPECT_EQ(StatusShownCode(), code) << typed;
        Keys({kKeyEscape});
        Run();
        // Deletes down to one character, which the next Backspace removes: "to" becomes "t", and
        // "2.5" becomes "2".
        for (size_t i = 1; i < std::strlen(typed); ++i) Keys({kKeyBackspace});
    }
    Keys({kKeyBackspace});
    Type("2");
    Keys({kKeyEnter});
    Run();
    EXPECT_EQ(g_whole, 2);
    EXPECT_TRUE(ModeAtReady());
}

TEST_F(ModeEngineTest, AKeyPromptThatTakesTheFirstKeyNeedsNoEnter) {
    Run();
    // 'K' must be upper case because the ready list matches it exactly; the 'y' behind it is the
    // answer.
    Keys({'K', 'y'});
    Run();
    EXPECT_EQ(g_key, static_cast<uint32_t>('Y')) << "folded to upper case";
    EXPECT_TRUE(ModeAtReady());
    // The at-once flag must not outlive the prompt, or it would apply to keys read later.
    EXPECT_EQ(KeyPromptFlags(), 0);
}

// ---- The prompt stack -------------------------------------------------------------------

TEST_F(ModeEngineTest, ThePromptStackRefusesATwentyFirstEntryAndReusesAnEntryReachedAgain) {
    ModeRecord r;
    r.flags = kModeText;
    for (int i = 1; i < kPromptStackSize; ++i) {
        r.mode = static_cast<ModeId>(0x100 + i);
        ASSERT_EQ(PromptPush(r), 0) << i;
    }
    EXPECT_EQ(PromptCount(), kPromptStackSize);
    r.mode = 0x200;
    EXPECT_EQ(PromptPush(r), kErrMemFull);
    EXPECT_EQ(PromptCount(), kPromptStackSize) << "nothing written past the array";
    r.mode = 0x105;
    EXPECT_EQ(PromptPush(r), 1) << "a prompt reached twice reuses its entry";
    // Mode 0x105 sits at index 5. Returning to it drops the entries above, leaving 6.
    EXPECT_EQ(PromptCount(), 6);
    EXPECT_EQ(PromptTopMode(), 0x105);
    EXPECT_EQ(PromptPopTo(0, 0x103), 1);
    // The named prompt is popped as well: 0x103 sat at index 3, so entries 0 to 2 remain.
    EXPECT_EQ(PromptCount(), 3);
    // A mode that is not on the stack answers 0.
    EXPECT_EQ(PromptPopTo(1, 0x999), 0);
}

}  // namespace
