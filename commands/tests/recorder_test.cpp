// The recorder: what the user does becomes macro text in the transcript,
// runs of the same action merge into one line, and the text played back on
// a fresh sheet makes the same model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/glue/textmacro.h"
#include "commands/macro/bodies.h"
#include "commands/macro/recorder.h"
#include "commands/macro/transcript.h"
#include "commands/macro/transcriptwin.h"
#include "commands/tests/macro_fixture.h"
#include "frame/keys/dispatch.h"
#include "platform/screen/testapi.h"

namespace {

using macrotest::MacroTest;

class RecorderTest : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        RecorderSwitchOn();
    }
    static std::string Text() { return Transcript().text; }
    // The transcript's lines as a text macro: zero-terminated lines and an
    // empty one at the end.
    static char* AsLines(const std::string& text) {
        std::string lines;
        size_t at = 0;
        while (at <= text.size()) {
            size_t end = text.find("\r\n", at);
            if (end == std::string::npos) end = text.size();
            lines.append(text, at, end - at);
            lines.push_back(0);
            at = end + 2;
        }
        lines.push_back(0);
        char* block = static_cast<char*>(std::malloc(lines.size()));
        std::memcpy(block, lines.data(), lines.size());
        return block;
    }
    // A key as the user types it on the sheet; the key dispatch records
    // the keys it reads.
    void Key(uint16_t vk, uint8_t ch = 0) {
        HeadlessPressKey(vk, ch);
        Settle();
    }
    void Entry(const char* digits) {
        for (const char* p = digits; *p; ++p) HeadlessPressKey(static_cast<uint16_t>(*p), static_cast<uint8_t>(*p));
        Settle();
        Key(VK_RETURN);
    }
};

TEST_F(RecorderTest, ATypedSessionPlayedBackOnAFreshSheetGivesTheSameModel) {
    Entry("12");
    Key(VK_DOWN);
    Entry("7");
    Key(VK_DOWN);
    Entry("8");
    Key(VK_DOWN);
    Entry("9");
    // A range selection with the pointer in its first cell, then the
    // menu's clear command on it.
    RangeRecord selection = RangeMake(At(0, 1), At(0, 2));
    ASSERT_EQ(GotoCell(At(0, 1)), 0);
    MacroRecordSelection(selection, At(0, 1));
    ASSERT_EQ(RangeClear(selection), 0);
    MacroRecordLine("{%m %r}", 0, 3683, &selection);

    std::string text = Text();
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "12~{NED}7~{NED}8~{NED}9~") << text;
    EXPECT_NE(text.find("\r\n{VELG A2..A3;A2}"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n{VISK A2..A3}"), std::string::npos) << text;

    long double a1 = Number(0, 0), a4 = Number(0, 3);
    CellAddr pointer = CellPointerGet();
    ASSERT_EQ(CellRefGet(At(0, 1)), 0u);

    // A fresh sheet, the transcript played back.
    SheetClear(0);
    ASSERT_EQ(GotoCell(At(0, 0)), 0);
    MacroRunText(AsLines(text), 1, nullptr, nullptr);
    MacroPlay();
    EXPECT_EQ(g_macroState.running, 0);
    EXPECT_TRUE(Boxes().empty()) << LastBoxText();
    EXPECT_EQ(Number(0, 0), a1);
    EXPECT_EQ(CellRefGet(At(0, 1)), 0u);
    EXPECT_EQ(CellRefGet(At(0, 2)), 0u);
    EXPECT_EQ(Number(0, 3), a4);
    EXPECT_EQ(CellPointerGet(), pointer);
    EXPECT_EQ(Text(), text) << "nothing is recorded while the macro plays";
    EXPECT_EQ(MacroRunTextDepth(), 0);
}

TEST_F(RecorderTest, RepeatedActionsMergeIntoOneLine) {
    // The same arrow three times: one item with its count.
    RecordKey(kKeyDown);
    RecordKey(kKeyDown);
    RecordKey(kKeyDown);
    EXPECT_EQ(Text(), "{NED 3}");
    // Characters never merge; Enter neither.
    RecordText("aa");
    RecordKey(kKeyEnter);
    RecordKey(kKeyEnter);
    EXPECT_EQ(Text(), "{NED 3}aa~~");

    // A run of selections leaves the last one.
    for (int row = 0; row < 4; ++row) {
        RangeRecord r = RangeMake(At(0, row), At(0, row));
        MacroRecordSelection(r, At(0, row));
    }
    EXPECT_EQ(Text(), "{NED 3}aa~~\r\n{VELG A4}");

    // The same command with the same format and the merge flag: the second
    // line replaces the first; without the flag both stay.
    MacroRecordLine("{%m %d}", 1, 3925, 9);
    MacroRecordLine("{%m %d}", 1, 3925, 12);
    EXPECT_EQ(Text(), "{NED 3}aa~~\r\n{VELG A4}\r\n{KOLONNEBREDDE 12}");
    MacroRecordLine("{%m %d}", 0, 3925, 14);
    EXPECT_EQ(Text(), "{NED 3}aa~~\r\n{VELG A4}\r\n{KOLONNEBREDDE 12}\r\n{KOLONNEBREDDE 14}");
}

// A place gone to names its sheet, so that it plays back there from any
// sheet; recorded relatively it is the move from where the pointer stood.
TEST_F(RecorderTest, AGotoRecordsTheCellWithItsSheetOrTheMove) {
    MacroRecordGoto(At(0, 0), At(2, 4));
    EXPECT_EQ(Text(), "{VELG A:C5}");
    TranscriptDestroy();
    RecorderSwitchOn();
    RecorderRelativeSet(true);
    MacroRecordGoto(At(2, 4), At(0, 1));
    RecorderRelativeSet(false);
    EXPECT_EQ(Text(), "{VELG-RELATIVT ;;;-2;-3;0}");
}

TEST_F(RecorderTest, TheFormatLanguageWritesEachDirective) {
    struct Case {
        const char* name;
        int (*record)();
        const char* line;
    };
    static const char* const kList[] = {"a\"b", "c", nullptr};
    const Case cases[] = {
        // trailing omitted arguments leave no separators
        {"trailing", [] { return MacroRecordLine("{%m %d;;;}", 0, 3925, 5); }, "{KOLONNEBREDDE 5}"},
        // an absent quoted first text is an empty argument, without quotes
        {"null text", [] { return MacroRecordLine("{%m \"%s\";%d}", 0, 3891, static_cast<const char*>(nullptr), 3); },
         "{FIL-APNE ;3}"},
        // quotes in a text are doubled; a text with a brace is quoted
        {"quote", [] { return MacroRecordLine("{%m \"%s\"}", 0, 3891, "si \"hei\""); }, "{FIL-APNE \"si \"\"hei\"\"\"}"},
        {"brace", [] { return MacroRecordLine("{%m %s}", 0, 3891, "a}{LA A1;1}"); }, "{FIL-APNE \"a}{LA A1;1}\"}"},
        {"list", [] { return MacroRecordLine("{%m %q}", 0, 3891, kList); }, "{FIL-APNE \"a\"\"b\";\"c\"}"},
        {"resource", [] { return MacroRecordLine("{%m %i;%c}", 0, 3891, 3616, 3615); }, "{FIL-APNE NED;OPP}"},
        {"negative", [] { return MacroRecordLine("{%m %d}", 0, 3805, -4); }, "{RULL-KOLONNER -4}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transcript() = TranscriptState{};
        EXPECT_EQ(c.record(), 0);
        EXPECT_EQ(Text(), c.line);
    }
    Transcript() = TranscriptState{};
    EXPECT_EQ(MacroRecordLine("{%m %x}", 0, 3891), kRecordFormatError);
    EXPECT_EQ(MacroRecordLine("{%m %m}", 0, 3891, 3892), kRecordFormatError);
    EXPECT_EQ(Text(), "") << "a bad directive records nothing";
}

TEST_F(RecorderTest, TextsBuiltForTheUserInterfaceStayOneArgument) {
    char* block = nullptr;
    size_t used = 0;
    size_t capacity = 0;
    ASSERT_EQ(MacroTextFormat("{%m %s;\"%s\"}", &block, &used, &capacity, 3699, "A1", "x\"}{AVSLUTT}"), 0);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "{LA A1;\"x\"\"}{AVSLUTT}\"}");
    EXPECT_EQ(block[used + 1], 0) << "two zero bytes end the block";
    EXPECT_GE(capacity, 1024u);
    // Run, it stores the whole text as one label.
    MacroRunText(block, 1, nullptr, nullptr);
    MacroPlay();
    EXPECT_EQ(Label(0, 0), "x\"}{AVSLUTT}");
}

TEST_F(RecorderTest, TheKeyThatStartsAnEntryIsTakenBackWhenTypingBegins) {
    RecordKey(kKeyDown);
    RecordKey(kKeyDown);
    RecordKey(kKeyRight);
    RecordTypedEntryBegins();
    EXPECT_EQ(Text(), "{NED 2}");
    RecordKey(kKeyDown);
    RecordKey(kKeyDown);
    RecordTypedEntryBegins();
    EXPECT_EQ(Text(), "{NED 2}{NED}");
}

TEST_F(RecorderTest, NothingIsRecordedWhileRecordingIsOffOrSuspended) {
    RecorderSwitchOff();
    RecordKey(kKeyDown);
    RecorderSwitchOn();
    RecorderSuspend();
    RecordKey(kKeyDown);
    MacroRecordLine("{%m}", 0, 3879);
    RecorderResume();
    EXPECT_EQ(Text(), "");
    RecordKey(kKeyUp);
    EXPECT_EQ(Text(), "{OPP}");
}

TEST_F(RecorderTest, ATranscriptGrowingPastItsLimitLosesItsFirstLines) {
    std::string line(100, 'x');
    for (int i = 0; i < 80; ++i) TranscriptAppendLine(line.c_str());
    ASSERT_LT(Text().size(), kTranscriptLimit);
    size_t before = Text().size();
    TranscriptAppendLine(line.c_str());
    EXPECT_LT(Text().size(), before) << "the beginning was cut";
    EXPECT_GT(Text().size(), before - kTranscriptTrimAt - 102);
    EXPECT_EQ(Transcript().endPosition, Text().size());
    EXPECT_EQ(Text().substr(0, 100), line) << "the cut ends at a line end";
}

TEST_F(RecorderTest, PendingInterfaceTextIsTakenBackWhenTheActionFails) {
    MacroRecordLine("{%m}", 0, 3879);
    const char lines[] = "{LA A1;1}\0{LA A2;2}\0";
    TranscriptInsertText(0, 1, lines);
    EXPECT_EQ(Text(), "{INGENTING}\r\n{LA A1;1}\r\n{LA A2;2}");
    TranscriptPendingEnd();
    EXPECT_EQ(Text(), "{INGENTING}");
}

}  // namespace

namespace {

using macrotest::MacroTest;

class TranscriptTest : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        RecorderSwitchOn();
    }
};

TEST_F(TranscriptTest, SelectedLinesPlayBackAndNothingSelectedRunsNothing) {
    TranscriptAppendLine("{LA A1;1}");
    TranscriptAppendLine("{LA A2;2}");
    TranscriptAppendLine("{LA A3;3}");
    const std::string& text = Transcript().text;
    TranscriptSelect(0, 0);
    EXPECT_EQ(TranscriptCommand(kTranscriptPlayBack), 0);
    EXPECT_EQ(CellRefGet(At(0, 0)), 0u);
    // The second and third lines.
    TranscriptSelect(static_cast<uint32_t>(text.find("{LA A2")), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(TranscriptCommand(kTranscriptPlayBack), 0);
    EXPECT_EQ(CellRefGet(At(0, 0)), 0u);
    EXPECT_EQ(Number(0, 1), 2);
    EXPECT_EQ(Number(0, 2), 3);
}

TEST_F(TranscriptTest, EditsMoveTheRecordersPositions) {
    TranscriptAppendLine("{LA A1;1}");
    TranscriptAppendLine("{LA A2;2}");
    uint32_t end = Transcript().endPosition;
    TranscriptEnterAt(0);
    EXPECT_EQ(Transcript().endPosition, end + 2);
    // Clearing the first line moves the end back by its length.
    TranscriptSelect(0, 2 + 9);
    EXPECT_EQ(TranscriptCommand(kTranscriptClear), 0);
    EXPECT_EQ(Transcript().text, "\r\n{LA A2;2}");
    EXPECT_EQ(Transcript().endPosition, Transcript().text.size());
    // While the control has the focus nothing is recorded; afterwards new
    // lines go to the end of the text as it now is.
    TranscriptFocus(1);
    RecordKey(kKeyDown);
    EXPECT_EQ(Transcript().text, "\r\n{LA A2;2}");
    TranscriptFocus(0);
    RecordKey(kKeyDown);
    EXPECT_EQ(Transcript().text, "\r\n{LA A2;2}\r\n{NED}");
    EXPECT_EQ(TranscriptCommand(kTranscriptClearAll), 0);
    EXPECT_EQ(Transcript().text, "");
    EXPECT_EQ(Transcript().endPosition, 0u);
}

TEST_F(TranscriptTest, CopyAndPasteGoThroughTheClipboardAndPastingPastTheLimitTrims) {
    TranscriptAppendLine("{LA A1;1}");
    TranscriptSelect(0, 9);
    ASSERT_EQ(TranscriptCommand(kTranscriptCopy), 0);
    TranscriptSelect(9, 9);
    ASSERT_EQ(TranscriptCommand(kTranscriptPaste), 0);
    EXPECT_EQ(Transcript().text, "{LA A1;1}{LA A1;1}");

    std::string line(100, 'x');
    Transcript() = TranscriptState{};
    for (int i = 0; i < 80; ++i) TranscriptAppendLine(line.c_str());
    size_t before = Transcript().text.size();
    TranscriptSelect(0, 100);
    ASSERT_EQ(TranscriptCommand(kTranscriptCopy), 0);
    uint32_t end = static_cast<uint32_t>(before);
    TranscriptSelect(end, end);
    ASSERT_EQ(TranscriptCommand(kTranscriptPaste), 0);
    EXPECT_LE(Transcript().text.size(), kTranscriptLimit);
    EXPECT_LT(Transcript().text.size(), before) << "the beginning was trimmed first";
}

}  // namespace

namespace {

using macrotest::MacroTest;

TEST_F(MacroTest, TheTranscriptWindowShowsWhatIsRecordedAndPlaysItsSelection) {
    RecorderSwitchOn();
    HWND window = TranscriptShow(kTranscriptShowCreate);
    ASSERT_NE(window, 0);
    HWND control = TranscriptControlWindow();
    char cls[32] = {};
    GetClassName(control, cls, sizeof cls);
    EXPECT_STREQ(cls, kTranscriptControlClass);
    EXPECT_EQ(TranscriptShow(1), window) << "shown again, not made twice";

    RangeRecord c1 = RangeMake(At(2, 0), At(2, 0));
    MacroRecordLine("{%m %r;%d}", 0, 3699, &c1, 5);
    char text[64] = {};
    GetWindowText(control, text, sizeof text);
    EXPECT_STREQ(text, "{LA C1;5}");

    // Everything selected in the control, then the play-back menu command.
    SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 9));
    EXPECT_EQ(TranscriptMenuCommand(675), 0);
    EXPECT_EQ(Number(2, 0), 5);
    // Clear all empties the control too.
    EXPECT_EQ(TranscriptMenuCommand(549), 0);
    EXPECT_EQ(GetWindowTextLength(control), 0);
}

}  // namespace
