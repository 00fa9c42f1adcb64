// The formatting module's prompts, answered by a stand-in host routine in
// the module's table: the request blocks it is handed and what the answers
// become.
#include "display/host/prompts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/addin/abi.h"
#include "core/addin/host.h"
#include "core/app/hooks.h"
#include "core/errcode.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "display/host/hoststate.h"
#include "display/layer/fmtmodule.h"
#include "display/props/setter.h"
#include "model/attrs/attrs.h"
#include "testsupport/font_fixture.h"

namespace {

// The host's side: the last request, and the answer to give.
struct StandInHost {
    // A copy made during the call, so that a test can examine the block after the prompt has
    // returned.
    std::vector<uint8_t> request;
    std::string prompt, defaultText;
    // False makes the host return no answer block at all, which differs from a cancelled answer:
    // that one has a block, with status -1, and must be released.
    bool answers = true;
    int16_t status = 0;
    std::string text;
    // Used as it stands for key and range requests; text and file name requests put the far
    // address of the text in its place.
    uint32_t value = 0;
    CellAddr start = kAddrNone, end = kAddrNone;
    int releases = 0;
    // Its address is returned to the module, so it has to outlive the call; it does as part of the
    // global g_host.
    uint8_t answer[FmtAnswer::kBytes] = {};
    // Pool memory owned by this side. It lives until the next text answer or TearDown, so the
    // module can still read it after the request returns.
    char* textBlock = nullptr;
};
StandInHost g_host;

// An address with no memory behind it gives "(none)" and is not read, which covers requests that
// carry no prompt, such as the key request with its 0.
std::string FarString(uint32_t far) {
    const char* p = static_cast<const char*>(MemNearOf(far));
    return p != nullptr ? std::string(p) : std::string("(none)");
}

// Records the request before deciding on the answer, so a request that gets none can still be
// examined. The answer block is then built from the fields of g_host and handed back by address.
const uint8_t* HostRequest(const uint8_t* block) {
    g_host.request.assign(block, block + kFmtRequestBytes);
    g_host.prompt = FarString(AbiGetU32(block + FmtRequest::kPrompt));
    // Read for file name requests alone; for other codes these bytes are not taken to be the
    // address of a text, and defaultText keeps what it had.
    if (AbiGetU16(block) == kFmtRequestFileName) g_host.defaultText = FarString(AbiGetU32(block + FmtRequest::kDefault));
    if (!g_host.answers) return nullptr;
    std::memset(g_host.answer, 0, sizeof g_host.answer);
    AbiPutU16(g_host.answer + FmtAnswer::kStatus, static_cast<uint16_t>(g_host.status));
    uint32_t value = g_host.value;
    // A text travels as a far address, so it has to lie in the pool where MemFarOf can give one;
    // the string inside g_host.text would not do.
    if (AbiGetU16(block) == kFmtRequestText || AbiGetU16(block) == kFmtRequestFileName) {
        if (g_host.textBlock != nullptr) MemFree(g_host.textBlock, 600);
        g_host.textBlock = static_cast<char*>(MemAlloc(600));
        // The texts used here are far shorter than 599 characters, so strncpy fills up with zeros
        // and thereby ends the string.
        std::strncpy(g_host.textBlock, g_host.text.c_str(), 599);
        value = MemFarOf(g_host.textBlock);
    }
    AbiPutU32(g_host.answer + FmtAnswer::kValue, value);
    AbiPutU32(g_host.answer + FmtAnswer::kRangeStart, g_host.start);
    AbiPutU32(g_host.answer + FmtAnswer::kRangeEnd, g_host.end);
    return g_host.answer;
}

void AnswerRelease() { ++g_host.releases; }

class FmtPromptsTest : public testsupport::FontTableFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FontTableFixture::SetUp());
        // This drops the textBlock pointer without freeing it, which is right only because
        // TearDown has freed the block and set the pointer to null.
        g_host = StandInHost{};
        FmtModuleServices s;
        s.hostRequest = HostRequest;
        s.answerRelease = AnswerRelease;
        FmtModuleServicesSet(s);
        FmtHostReset();
        // Has to follow FmtHostReset, which would undo it. The width comes back in the file name
        // request, where 72 is expected.
        FmtHost().screenWidth = 72;
    }
    // Gives the text block back before the base fixture is taken down, then removes the routines
    // so that no later test calls into this host.
    void TearDown() override {
        if (g_host.textBlock != nullptr) MemFree(g_host.textBlock, 600);
        g_host.textBlock = nullptr;
        FmtModuleServicesSet(FmtModuleServices{});
        FmtHostReset();
        FontTableFixture::TearDown();
    }
    // Reads from the last recorded request, so a prompt must have run first; until then the vector
    // is empty.
    uint16_t Word(size_t at) const { return AbiGetU16(g_host.request.data() + at); }
    uint32_t Long(size_t at) const { return AbiGetU32(g_host.request.data() + at); }
};

TEST_F(FmtPromptsTest, AFileNameTakesTheDefaultAsItsExtension) {
    // The extension is added when the last part of the path has no dot: the dot in "A.DIR" does
    // not count, while "REPORT.ALL" stays as it is. A dot leading the default is not doubled, and
    // an empty default adds nothing.
    struct Case {
        const char* answer;
        const char* defaultText;
        const char* want;
    } cases[] = {
        {"REPORT", "FMC", "REPORT.FMC"},
        {"REPORT", ".FMC", "REPORT.FMC"},
        {"REPORT.ALL", "FMC", "REPORT.ALL"},
        {"C:\\A.DIR\\REPORT", "FMC", "C:\\A.DIR\\REPORT.FMC"},
        {"REPORT", "", "REPORT"},
    };
    for (const Case& c : cases) {
        g_host.text = c.answer;
        char out[64] = "old";
        ASSERT_EQ(FmtPromptFileName("Filnavn:", 0, out, sizeof out, c.defaultText), out) << c.answer;
        EXPECT_STREQ(out, c.want);
    }
    // From here the checks see the last row's request, hence the empty default text; the release
    // count covers all five rows.
    EXPECT_EQ(Word(FmtRequest::kCode), kFmtRequestFileName);
    EXPECT_EQ(Long(FmtRequest::kAnswer), 0u);
    EXPECT_EQ(g_host.prompt, "Filnavn:");
    EXPECT_EQ(g_host.defaultText, "");
    EXPECT_EQ(g_host.request[14], 1);
    EXPECT_EQ(Word(FmtRequest::kWidth), 72);
    EXPECT_EQ(g_host.request[22], 1);
    EXPECT_EQ(g_host.releases, 5) << "every answer is released";
}

TEST_F(FmtPromptsTest, AFileNameThatDoesNotFitItsBufferIsRefusedUntouched) {
    g_host.text = "ABCDEFGH";
    // 8 letters, the dot and 3 letters make 12 characters, and the closing zero would need a 13th
    // byte. With 7 letters below, the 11 characters and the zero fill the buffer exactly.
    char out[12] = "kept";
    EXPECT_EQ(FmtPromptFileName("Filnavn:", 0, out, sizeof out, "FMC"), nullptr) << "name and extension are 12";
    EXPECT_STREQ(out, "kept");
    g_host.text = "ABCDEFG";
    EXPECT_EQ(FmtPromptFileName("Filnavn:", 0, out, sizeof out, "FMC"), out);
    EXPECT_STREQ(out, "ABCDEFG.FMC");
    // The refused name counts too: the host's answer is released whether or not it could be used.
    EXPECT_EQ(g_host.releases, 2);
}

TEST_F(FmtPromptsTest, ACancelledOrMissingAnswerIsNull) {
    char out[16] = "kept";
    // A cancelled prompt still comes with an answer block, so both calls below must release it
    // while leaving the buffer alone.
    g_host.status = -1;
    EXPECT_EQ(FmtPromptFileName("Filnavn:", 0, out, sizeof out, "FMC"), nullptr);
    EXPECT_EQ(FmtPromptText(1, 10, "Tekst:", out), nullptr);
    EXPECT_EQ(g_host.releases, 2);
    g_host.answers = false;
    EXPECT_EQ(FmtPromptText(1, 10, "Tekst:", out), nullptr);
    EXPECT_EQ(g_host.releases, 2) << "nothing to release";
    EXPECT_STREQ(out, "kept");
}

TEST_F(FmtPromptsTest, ATextPromptStartsFromTheBufferThroughItsCompletionRoutine) {
    char out[16] = "Old text";
    // Longer than the maximum of 8, so the answer is cut after "New text".
    g_host.text = "New text that is long";
    ASSERT_EQ(FmtPromptText(1, 8, "Navn:", out), out);
    EXPECT_STREQ(out, "New text") << "held to the maximum length";
    EXPECT_EQ(Word(FmtRequest::kCode), kFmtRequestText);
    EXPECT_EQ(Word(FmtRequest::kMaxLength), 8);
    EXPECT_EQ(g_host.request[25], 5);

    // The completion routine writes the starting text into the buffer the
    // prompt gives it.
    std::strcpy(out, "Start");
    // The answer overwrites out with "New text" again, yet the completion routine called below
    // still writes "Start". The starting text is therefore kept apart from the caller's buffer.
    ASSERT_EQ(FmtPromptText(1, 8, "Navn:", out), out);
    // The request carries a handle in place of a code address; the routine is reached through
    // AddinRoutineCall, with its arguments packed as bytes.
    uint32_t handle = Long(FmtRequest::kCompletion);
    ASSERT_NE(handle, 0u);
    char* buffer = static_cast<char*>(MemAlloc(64));
    ASSERT_NE(buffer, nullptr);
    // Filled with a letter so that the comparison succeeds only if the routine writes the closing
    // zero as well.
    std::memset(buffer, 'x', 64);
    uint8_t args[4];
    AbiPutU32(args, MemFarOf(buffer));
    uint32_t result = 0;
    EXPECT_EQ(AddinRoutineCall(handle, args, 4, &result), kErrOk);
    EXPECT_STREQ(buffer, "Start");

    std::strcpy(out, "Ignored");
    ASSERT_EQ(FmtPromptText(0, 8, "Navn:", out), out);
    std::memset(buffer, 'x', 64);
    // The handle from the earlier request still works here, and what it writes follows the most
    // recent prompt.
    EXPECT_EQ(AddinRoutineCall(handle, args, 4, &result), kErrOk);
    EXPECT_STREQ(buffer, "") << "without the flag the prompt starts empty";
    MemFree(buffer, 64);
}

TEST_F(FmtPromptsTest, AKeyPromptAnswersTheKeyAndWhetherItWasCancelled) {
    // The key is the low 16 bits: 0x00051817 answers 0x1817 and the upper half, 5, is dropped.
    g_host.value = 0x00051817;
    EXPECT_EQ(FmtPromptKey(), 0x1817);
    EXPECT_EQ(FmtHost().keyCancelled, 0);
    EXPECT_EQ(Word(FmtRequest::kCode), kFmtRequestKey);
    EXPECT_EQ(Long(FmtRequest::kPrompt), 0u);
    EXPECT_EQ(Word(FmtRequest::kKeyFlags), 103);
    // This option bit adds 8 to the key flags, from 103 to 111.
    FmtDisplayOptionByte(1) = 0x10;
    g_host.status = kFmtAnswerKeyCancelled;
    FmtPromptKey();
    EXPECT_EQ(FmtHost().keyCancelled, 1);
    EXPECT_EQ(Word(FmtRequest::kKeyFlags), 111);
    // The option byte is process-wide and the fixture does not write it by name, so the test
    // clears it for those that follow.
    FmtDisplayOptionByte(1) = 0;
}

TEST_F(FmtPromptsTest, TheRangePromptOffersTheGivenRangeThePointerOrNothing) {
    RangeRecord r = RangeMake(AddrMake(1, 1, 0), AddrMake(3, 4, 0));
    g_host.start = AddrMake(2, 2, 0);
    g_host.end = AddrMake(2, 2, 0);

    // The prompt writes the answered range back into its argument, so every call gets a fresh
    // copy. B2..D5 is offered here and C3 comes back.
    RangeRecord given = r;
    EXPECT_EQ(FmtRequestSelection(256, 0, "Område:", &given), 0);
    EXPECT_EQ(Word(FmtRequest::kCode), kFmtRequestRange);
    EXPECT_EQ(Long(FmtRequest::kRangeStart), r.start);
    EXPECT_EQ(Long(FmtRequest::kRangeEnd), r.end);
    EXPECT_EQ(g_host.request[FmtRequest::kRangeOptions], 8);
    EXPECT_EQ(given.start, g_host.start) << "the range is what was answered";

    // With 0 as the first argument the range passed in is not offered; both ends of the request
    // are the cell pointer, and the range options drop from 8 to 0.
    given = r;
    EXPECT_EQ(FmtRequestSelection(0, 0, "Område:", &given), 0);
    CellAddr pointer = AddrMake(static_cast<uint32_t>(PointerColumn()), static_cast<uint32_t>(PointerRow()),
                                static_cast<uint32_t>(PointerSheet()));
    EXPECT_EQ(Long(FmtRequest::kRangeStart), pointer);
    EXPECT_EQ(Long(FmtRequest::kRangeEnd), pointer);
    EXPECT_EQ(g_host.request[FmtRequest::kRangeOptions], 0);

    // An empty range stays empty even with 256: it does not fall back to the pointer.
    given = RangeEmpty();
    EXPECT_EQ(FmtRequestSelection(256, 0, "Område:", &given), 0);
    EXPECT_EQ(Long(FmtRequest::kRangeStart), kAddrNone);
    EXPECT_EQ(g_host.request[FmtRequest::kRangeOptions], 0);
    // Goes up with each prompt since FmtHostReset. The highlight test below depends on this
    // difference between the first prompt and later ones.
    EXPECT_EQ(FmtHost().nestedPrompts, 3);
    EXPECT_EQ(g_host.releases, 3);
}

TEST_F(FmtPromptsTest, AnsweredRangesAreCheckedForTheFileItsLockAndProtection) {
    ASSERT_EQ(SheetProtectSet(0, true), kErrOk);
    struct Case {
        CellAddr start, end;
        // Each bit lifts one check: 0x02 admits another file, 0x08 a locked file and 0x04 a
        // protected range of more than one cell.
        uint16_t options;
        bool locked;
        int result;
    } cases[] = {
        {kAddrNone, kAddrNone, 0, false, -1},                          // no range
        {AddrMake(0, 0, 2), AddrMake(0, 0, 2), 0, false, -1},          // another file
        {AddrMake(0, 0, 2), AddrMake(0, 0, 2), 0x02, false, 0},
        {AddrMake(0, 0, 0), AddrMake(0, 0, 0), 0, true, -1},           // a locked file
        {AddrMake(0, 0, 0), AddrMake(0, 0, 0), 0x08, true, 0},
        {AddrMake(0, 0, 0), AddrMake(0, 0, 0), 0, false, 0},           // one protected cell passes
        {AddrMake(0, 0, 0), AddrMake(1, 0, 0), 0, false, -1},          // two do not
        {AddrMake(0, 0, 0), AddrMake(1, 0, 0), 0x04, false, 0},
    };
    for (const Case& c : cases) {
        // Set for every row, in both directions, so that the lock of one row does not decide the
        // next.
        FileSetLocked(0, c.locked);
        g_host.start = c.start;
        g_host.end = c.end;
        RangeRecord r = RangeEmpty();
        EXPECT_EQ(FmtRequestSelection(0, c.options, "Område:", &r), c.result)
            << std::hex << c.start << " " << c.options << " " << c.locked;
    }
    FileSetLocked(0, false);
    g_host.status = -1;
    RangeRecord r = RangeEmpty();
    EXPECT_EQ(FmtRequestSelection(0, 0, "Område:", &r), -1) << "cancelled";
}

TEST_F(FmtPromptsTest, APromptInsideAnotherRaisesTheHighlightClearEventOutsideACommandSequence) {
    static int raised = 0;
    static bool sequence = false;
    // Static data outlives the test body, so the count is put back to 0 for a repeated run.
    raised = 0;
    EventHooksReset();
    // Counts event 576 in phase 0 alone; other events and phases pass through with the same answer
    // 0.
    EventHookSet([](EventHookCall* call) -> uint16_t {
        if (call->record->event == 576 && call->record->phase == 0) ++raised;
        return 0;
    });
    // Has to come after EventHooksReset. The hook by itself is not enough: the event must also be
    // switched on for the phase before it.
    EventBitsOn(576, kEventBitBefore);
    FmtHost().commandSequenceRunning = [] { return sequence ? 1 : 0; };
    g_host.start = AddrMake(1, 1, 0);
    g_host.end = AddrMake(1, 1, 0);
    RangeRecord r = RangeMake(AddrMake(1, 1, 0), AddrMake(1, 1, 0));
    // The steps build on one another, as the prompt count is not reset between them: the first
    // raises nothing, the second brings the count to 1, the third is held back by the command
    // sequence and the fourth brings it to 2.
    struct Step {
        bool sequence;
        int raisedAfter;
    } steps[] = {
        {false, 0},   // the first prompt keeps the selection
        {false, 1},   // a second one starts from none
        {true, 1},    // a command sequence chose the selection
        {false, 2},
    };
    for (const Step& step : steps) {
        sequence = step.sequence;
        RangeRecord given = r;
        EXPECT_EQ(FmtRequestSelection(256, 0, "Område:", &given), 0);
        EXPECT_EQ(raised, step.raisedAfter);
    }
    // The fixture does not remove event hooks, so without this the counter would go on running in
    // later tests.
    EventHooksReset();
}

}  // namespace
