// The Edit commands as a macro runs them on the started program: copy, cut
// and paste through the system clipboard (the transfer itself runs as the
// scheduler's task, when the program is idle), clear, the copy fill and the
// plain copies; what they refuse, and that undo takes a paste and a clear
// back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands/glue/textmacro.h"
#include "commands/runner/runner.h"
#include "commands/tests/macro_fixture.h"
#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "display/select/selection.h"
#include "exchange/clip/clip.h"
#include "exchange/clip/native.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/structure/structure.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/system.h"
#include "platform/screen/testapi.h"
#include "platform/user/user.h"

namespace {

using macrotest::MacroTest;

void ClipboardClear() {
    if (OpenClipboard(0)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// Text another program put on the clipboard (Windows character set).
void ClipboardPutForeign(const std::string& text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(text.size() + 1));
    std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
}

std::string ClipboardText() {
    std::string text;
    if (!OpenClipboard(0)) return text;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
}

// A text of the Windows character set in the program's own.
std::string Internal(const char* windows) {
    char out[256] = {};
    TmbcsFromHost(windows, out, sizeof out);
    return out;
}

class ClipboardTest : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ClipReset();
        ClipboardClear();
        file_ = FileOfSheet(0);
    }
    void TearDown() override {
        if (file_ >= 0) {
            FileSetLocked(static_cast<FileId>(file_), false);
            SheetProtectSet(0, false);
        }
        ClipReset();
        ClipboardClear();
        MacroTest::TearDown();
    }

    // A number format other than the sheet's default.
    static constexpr AttrWord kFixed = (kAttrInitial & ~kAttrFormatMask) | 0x02;
    static void Format(int column, int row, AttrWord word = kFixed) {
        ASSERT_EQ(CellAttrSet(At(column, row), word), kErrOk);
    }

    int file_ = -1;
};

TEST_F(ClipboardTest, ACopyPastesFormulasRebasedWithTheirAttributes) {
    Enter(0, 0, "1");
    Enter(1, 0, "2");
    Enter(0, 1, "+A1+B1");
    Enter(1, 1, "+$A$1*10");
    const AttrWord percent = (kAttrInitial & ~kAttrFormatMask) | 0x22;
    Format(0, 0, percent);
    Settle();

    ASSERT_EQ(Do("{KOPIER A1..B2}"), kErrOk);
    // The clipboard text: what the cells show (A1 in its currency format),
    // tab and CR LF separated.
    EXPECT_EQ(ClipboardText(), "$1.00\t2\r\n3\t10\r\n");
    ASSERT_EQ(Do("{LIM-INN D5}"), kErrOk);
    EXPECT_EQ(ClipLastRunError(), kErrOk);
    EXPECT_EQ(Number(3, 4), 1);
    EXPECT_EQ(Number(4, 4), 2);
    EXPECT_EQ(Number(3, 5), 3);
    EXPECT_EQ(Number(4, 5), 10);
    EXPECT_EQ(CellAttrRawGet(At(3, 4)), percent);

    // The relative references point at the pasted cells, the absolute one
    // still at A1.
    Enter(3, 4, "100");
    Enter(0, 0, "5");
    Settle();
    EXPECT_EQ(Number(3, 5), 102);
    EXPECT_EQ(Number(4, 5), 50);
}

TEST_F(ClipboardTest, ACutPastedMovesTheCellsAndReferencesFollow) {
    Enter(0, 0, "5");
    Enter(2, 0, "+A1*2");
    Settle();
    ASSERT_EQ(Do("{KLIPP-UT A1}"), kErrOk);
    EXPECT_TRUE(Empty(0, 0)) << "a cut takes its cells out at once";
    ASSERT_EQ(Do("{LIM-INN B3}"), kErrOk);
    EXPECT_TRUE(Empty(0, 0));
    EXPECT_EQ(Number(1, 2), 5);
    // A second paste copies what was cut; it moves nothing again.
    ASSERT_EQ(Do("{LIM-INN E1}"), kErrOk);
    EXPECT_EQ(Number(4, 0), 5);
    EXPECT_EQ(Number(1, 2), 5);
    Enter(1, 2, "7");
    Settle();
    EXPECT_EQ(Number(2, 0), 14) << "C1 follows the moved cell";
}

// A cut whose source is typed into afterwards pastes what was cut, from
// its text; another program's copy then ends the cut, and what it held
// is given back to the cell store.
TEST_F(ClipboardTest, ACutWhoseSourceChangedPastesWhatWasCut) {
    Enter(0, 0, "5");
    Enter(0, 1, "+A1*3");
    Settle();
    ASSERT_EQ(Do("{KLIPP-UT A1..A2}"), kErrOk);
    EXPECT_TRUE(Empty(0, 0));
    EXPECT_TRUE(Empty(0, 1));
    Enter(0, 0, "9");
    Settle();
    ASSERT_EQ(Do("{LIM-INN C1}"), kErrOk);
    EXPECT_EQ(ClipLastRunError(), kErrOk);
    EXPECT_EQ(Number(2, 0), 5);
    EXPECT_EQ(Number(2, 1), 15);
    EXPECT_EQ(Number(0, 0), 9) << "the typed cell stays";
    ClipboardPutForeign("x");
    ASSERT_EQ(Do("{LIM-INN E1}"), kErrOk);
    EXPECT_EQ(Label(4, 0), "x");
}

struct EventLog {
    std::vector<std::pair<uint16_t, uint16_t>> seen;
    uint16_t chunk = 0;
    uint16_t refuse = 0;
    uint16_t answer = 0;
};
EventLog g_log;

uint16_t LogEvents(EventHookCall* call) {
    g_log.seen.emplace_back(call->record->event, call->record->phase);
    if (call->record->event == kEventClipChunkBuild && call->args != nullptr) {
        g_log.chunk = static_cast<const ClipChunkEventArgs*>(call->args)->id;
    }
    return call->record->phase == 0 && call->record->event == g_log.refuse ? g_log.answer : 0;
}

// The events of a copy and a paste: a listener sees each chunk built, the
// copy, the paste and the chunk it reads; one that answers a paste as done
// leaves the cells, one that refuses a copy leaves the clipboard as it was.
TEST_F(ClipboardTest, ListenersOfTheCopyAndPasteEventsSeeEachStepAndMayEndIt) {
    Enter(0, 0, "5");
    Settle();
    const uint16_t events[] = {kEventClipCopy, kEventClipPaste, kEventClipChunkBuild, kEventClipBuildEnd,
                               kEventClipChunkPaste};
    g_log = EventLog{};
    EventHookProc old = EventHookSet(LogEvents);
    for (uint16_t e : events) EventBitsOn(e, kEventBitBefore | kEventBitAfter);
    using Seen = std::vector<std::pair<uint16_t, uint16_t>>;
    ASSERT_EQ(Do("{KOPIER A1}"), kErrOk);
    EXPECT_EQ(g_log.seen, (Seen{{688, 0}, {688, 1}, {689, 1}, {664, 0}, {664, 1}}));
    EXPECT_EQ(g_log.chunk, kChunkSource);
    g_log.seen.clear();
    ASSERT_EQ(Do("{LIM-INN B1}"), kErrOk);
    EXPECT_EQ(g_log.seen, (Seen{{665, 0}, {690, 0}, {690, 1}, {665, 1}}));
    EXPECT_EQ(Number(1, 0), 5);

    g_log.refuse = kEventClipPaste;
    g_log.answer = 1;
    ASSERT_EQ(Do("{LIM-INN C1}"), kErrOk);
    EXPECT_EQ(ClipLastRunError(), kErrOk);
    EXPECT_TRUE(Empty(2, 0)) << "the listener did the paste";

    g_log.refuse = kEventClipCopy;
    g_log.answer = kErrClipCopyRefused;
    ClipboardPutForeign("x");
    Do("{KOPIER A1}");
    EXPECT_EQ(ClipLastRunError(), kErrClipCopyRefused);
    EXPECT_EQ(ClipboardText(), "x");
    for (uint16_t e : events) EventBitsOff(e, kEventBitBefore | kEventBitAfter);
    EventHookSet(old);
}

// The plain text of the edit line and the macro commands: put whole, read
// back cut to the buffer; an empty text empties the clipboard; the
// program's own copy is no longer on it.
TEST_F(ClipboardTest, PlainTextGoesOnTheClipboardAndComesBackWithinItsBuffer) {
    Enter(0, 0, "5");
    Settle();
    ASSERT_EQ(Do("{KOPIER A1}"), kErrOk);
    ASSERT_TRUE(ClipOwnCopyLive());
    EXPECT_EQ(ClipSetText("abc\tdef and more", 7), 1);
    EXPECT_FALSE(ClipOwnCopyLive());
    EXPECT_EQ(ClipboardText(), "abc\tdef");
    struct Case {
        size_t size;
        const char* text;
    } cases[] = {{1, ""}, {5, "abc\t"}, {8, "abc\tdef"}, {64, "abc\tdef"}};
    for (const Case& c : cases) {
        std::vector<char> buffer(c.size, '#');
        EXPECT_EQ(ClipGetText(buffer.data(), buffer.size()), 1) << c.size;
        EXPECT_STREQ(buffer.data(), c.text) << c.size;
    }
    EXPECT_EQ(ClipSetText("", 0), 1);
    EXPECT_EQ(CountClipboardFormats(), 0);
    char buffer[8] = {};
    EXPECT_EQ(ClipGetText(buffer, sizeof buffer), 0);
    EXPECT_NE(Do("{LIM-INN B1}"), kErrOk) << "nothing to paste";
}

// Text of another program: tabs separate columns, any line end a row;
// numbers arrive as numbers, the rest as labels, in the program's own
// character set.
TEST_F(ClipboardTest, ForeignTextIsEnteredAsTypedEntries) {
    ClipboardPutForeign("12\tR\xF8" "dbete\r\n-4\n\tBl\xE5" "b\xE6r\rsiste");
    ASSERT_EQ(Do("{LIM-INN B2}"), kErrOk);
    EXPECT_EQ(Number(1, 1), 12);
    EXPECT_EQ(Label(2, 1), Internal("R\xF8" "dbete"));
    EXPECT_EQ(Number(1, 2), -4);
    EXPECT_TRUE(Empty(2, 2));
    EXPECT_TRUE(Empty(1, 3)) << "an empty field leaves an empty cell";
    EXPECT_EQ(Label(2, 3), Internal("Bl\xE5" "b\xE6r"));
    EXPECT_EQ(Label(1, 4), "siste");

    // Copied out again it reads in the Windows character set.
    ASSERT_EQ(Do("{KOPIER C2}"), kErrOk);
    EXPECT_EQ(ClipboardText(), "R\xF8" "dbete\r\n");
}

// A source repeats over a selected block along each axis the block holds
// it a whole number of times; elsewhere it is pasted once.
TEST_F(ClipboardTest, APasteIntoALargerSelectionRepeatsTheSource) {
    Enter(0, 0, "1");
    Enter(0, 1, "2");
    Settle();
    struct Case {
        const char* copy;
        const char* paste;
        int column;
        std::vector<long double> rows;   // -1: empty
    } cases[] = {
        {"{KOPIER A1}", "{LIM-INN C1..D3}", 2, {1, 1, 1}},
        {"{KOPIER A1}", "{LIM-INN C1..D3}", 3, {1, 1, 1}},
        // Two rows deep: the copy keeps its size, as the worksheet copy does.
        {"{KOPIER A1..A2}", "{LIM-INN E1..E4}", 4, {1, 2, -1, -1}},
        {"{KOPIER A1..A2}", "{LIM-INN F1..F3}", 5, {1, 2, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.copy) + c.paste);
        ASSERT_EQ(Do(c.copy), kErrOk);
        ASSERT_EQ(Do(c.paste), kErrOk);
        for (size_t row = 0; row < c.rows.size(); ++row) {
            if (c.rows[row] < 0) {
                EXPECT_TRUE(Empty(c.column, static_cast<int>(row))) << "row " << row + 1;
            } else {
                EXPECT_EQ(Number(c.column, static_cast<int>(row)), c.rows[row]) << "row " << row + 1;
            }
        }
    }
    // Without a range the window's selection is the block.
    ASSERT_EQ(Do("{KOPIER A1..A2}"), kErrOk);
    ASSERT_EQ(SelListAppend(RangeMake(At(6, 0), At(7, 3))), 1);
    ASSERT_EQ(Do("{LIM-INN}"), kErrOk);
    SelListClear();
    // One column repeated over both, two rows deep as the copy is.
    EXPECT_EQ(Number(6, 0), 1);
    EXPECT_EQ(Number(7, 0), 1);
    EXPECT_EQ(Number(7, 1), 2);
    EXPECT_TRUE(Empty(7, 2));
    EXPECT_TRUE(Empty(7, 3));
}

TEST_F(ClipboardTest, UndoTakesAPasteAndAClearBack) {
    if (!UndoIsEnabled()) {
        ASSERT_EQ(UndoEnable(), kErrOk);
    }
    Enter(0, 0, "1");
    Enter(1, 0, "2");
    Enter(3, 0, "9");
    Format(1, 0);
    Settle();

    ASSERT_EQ(Do("{KOPIER A1..B1}"), kErrOk);
    UndoBeginCommand();
    ASSERT_EQ(Do("{LIM-INN C1}"), kErrOk);
    EXPECT_EQ(Number(3, 0), 2);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_TRUE(Empty(2, 0));
    EXPECT_EQ(Number(3, 0), 9);

    UndoBeginCommand();
    ASSERT_EQ(Do("{FJERN A1..B1}"), kErrOk);
    EXPECT_TRUE(Empty(0, 0));
    EXPECT_EQ(CellAttrRawGet(At(1, 0)) & kAttrFormatMask, kAttrInitial & kAttrFormatMask);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(Number(0, 0), 1);
    EXPECT_EQ(CellAttrRawGet(At(1, 0)), kFixed);
}

// Clear's property and its two short forms: contents, formats, both, or
// nothing at all.
TEST_F(ClipboardTest, ClearTakesWhatItsCommandOrPropertyNames) {
    struct Case {
        const char* line;
        bool contentsGone;
        bool formatsGone;
    } cases[] = {
        {"{FJERN A1}", true, true},          {"{FJERN A1;INNHOLD}", true, false},
        {"{FJERN A1;FORMATER}", false, true}, {"{FJERN A1;GRAFIKK}", false, false},
        {"{FJERN A1;ALT}", true, true},      {"{TOM-INNHOLD A1}", true, false},
        {"{TOM-FORMAT A1}", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Enter(0, 0, "3");
        Format(0, 0);
        ASSERT_EQ(Do(c.line), kErrOk);
        EXPECT_EQ(Empty(0, 0), c.contentsGone);
        EXPECT_EQ(CellAttrRawGet(At(0, 0)) != kFixed, c.formatsGone);
    }
    // Without a range the cell pointer's cell goes.
    Enter(2, 2, "4");
    ASSERT_EQ(GotoCell(At(2, 2)), 0);
    ASSERT_EQ(Do("{TOM-INNHOLD}"), kErrOk);
    EXPECT_TRUE(Empty(2, 2));
    // With several ranges selected every one of them goes.
    Enter(0, 5, "1");
    Enter(3, 7, "2");
    Enter(4, 7, "3");
    ASSERT_EQ(SelListAppend(RangeMake(At(0, 5), At(0, 5))), 1);
    ASSERT_EQ(SelListAppend(RangeMake(At(3, 7), At(3, 7))), 1);
    ASSERT_EQ(Do("{TOM-INNHOLD}"), kErrOk);
    SelListClear();
    EXPECT_TRUE(Empty(0, 5));
    EXPECT_TRUE(Empty(3, 7));
    EXPECT_EQ(Number(4, 7), 3);
}

// What the commands refuse before anything is queued.
TEST_F(ClipboardTest, RefusedTransfersReportTheirErrorAndChangeNothing) {
    Enter(0, 0, "1");
    Settle();
    struct Case {
        const char* line;
        ErrCode error;
    } cases[] = {
        {"{LIM-INN B1}", kErrClipPasteRefused},        // the clipboard is empty
        {"{LIM-INN-UTVALG B1}", kErrClipPasteRefused},
        {"{KOPIER A1;\"Bilde\"}", kErrClipFormatUnknown},
        {"{KOPIER A1;\"Fil\"}", kErrMacroArgsMissing},     // a file transfer needs the file
        {"{KOPIER A1;\"fil\";\"*\"}", kErrFileBadPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Do(c.line), c.error);
        EXPECT_TRUE(Empty(1, 0));
        EXPECT_TRUE(ClipQueueEmpty());
    }
    // Two rows from the last row would run past the sheet's edge.
    ASSERT_EQ(Do("{KOPIER A1..A2}"), kErrOk);
    EXPECT_EQ(Do("{LIM-INN B8192}"), kErrStylePoolFull);
    EXPECT_TRUE(ClipQueueEmpty());
}

// A locked file keeps its formats: paste brings contents only, and paste
// special refuses parts with formats.
TEST_F(ClipboardTest, ALockedFileTakesContentsButNoFormats) {
    Enter(0, 0, "8");
    Format(0, 0);
    Settle();
    ASSERT_EQ(Do("{KOPIER A1}"), kErrOk);
    FileSetLocked(static_cast<FileId>(file_), true);

    EXPECT_EQ(Do("{LIM-INN-UTVALG B1;ALT}"), kErrFileSealed);
    EXPECT_TRUE(Empty(1, 0));
    ASSERT_EQ(Do("{LIM-INN-UTVALG B1;INNHOLD}"), kErrOk);
    EXPECT_EQ(Number(1, 0), 8);
    EXPECT_EQ(CellAttrRawGet(At(1, 0)), kAttrInitial);
    ASSERT_EQ(Do("{LIM-INN C1}"), kErrOk);
    EXPECT_EQ(Number(2, 0), 8);
    EXPECT_EQ(CellAttrRawGet(At(2, 0)), kAttrInitial);
}

// Under protection every cell is protected until unprotected: pasting,
// cutting and clearing there are refused.
TEST_F(ClipboardTest, ProtectedCellsRefusePasteCutAndClear) {
    Enter(0, 0, "6");
    Settle();
    ASSERT_EQ(Do("{KOPIER A1}"), kErrOk);
    ASSERT_EQ(SheetProtectSet(0, true), kErrOk);
    for (const char* line : {"{LIM-INN B1}", "{KLIPP-UT A1}", "{FJERN A1}", "{TOM-INNHOLD A1}"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Do(line), kErrProtectedCell);
    }
    EXPECT_EQ(Number(0, 0), 6);
    EXPECT_TRUE(Empty(1, 0));
}

// A paste special of values only brings a formula's value.
TEST_F(ClipboardTest, PasteSpecialValuesBringsNoFormula) {
    Enter(0, 0, "4");
    Enter(0, 1, "+A1*3");
    Settle();
    ASSERT_EQ(Do("{KOPIER A2}"), kErrOk);
    ASSERT_EQ(Do("{LIM-INN-UTVALG C2;VERDIER}"), kErrOk);
    EXPECT_EQ(Number(2, 1), 12);
    EXPECT_EQ(FormulaRecordAt(At(2, 1)), 0u);
}

// A copy changed at its source after the copy pastes what was copied:
// the clipboard text, as values.
TEST_F(ClipboardTest, ASourceChangedAfterTheCopyPastesWhatWasCopied) {
    Enter(0, 0, "2");
    Enter(0, 1, "+A1*2");
    Settle();
    ASSERT_EQ(Do("{KOPIER A1..A2}"), kErrOk);
    EXPECT_TRUE(ClipOwnCopyLive());
    Enter(0, 0, "50");
    Settle();
    EXPECT_FALSE(ClipOwnCopyLive());
    ASSERT_EQ(Do("{LIM-INN C1}"), kErrOk);
    EXPECT_EQ(Number(2, 0), 2);
    EXPECT_EQ(Number(2, 1), 4);
}

// The first row, column or sheet of a range over the rest, or the last
// one back: formulas re-based as a copy does.
TEST_F(ClipboardTest, CopyFillCopiesOneEdgeOverTheRange) {
    struct Case {
        const char* line;
        int fromColumn, fromRow;   // the edge cell filled first
        int toColumn, toRow;       // a cell that must receive it
    } cases[] = {
        {"{FYLL-FRA-FORSTE NED;B2..B5}", 1, 1, 1, 4},
        {"{FYLL-FRA-FORSTE OPP;B2..B5}", 1, 4, 1, 1},
        {"{FYLL-FRA-FORSTE HOYRE;B2..E2}", 1, 1, 4, 1},
        {"{FYLL-FRA-FORSTE VENSTRE;B2..E2}", 4, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(Do("{FJERN A1..F6}"), kErrOk);
        Enter(c.fromColumn, c.fromRow, "42");
        ASSERT_EQ(Do(c.line), kErrOk);
        EXPECT_EQ(Number(c.toColumn, c.toRow), 42);
    }
    // Formulas go down re-based.
    Enter(0, 0, "1");
    Enter(0, 1, "2");
    Enter(1, 0, "+A1*10");
    ASSERT_EQ(Do("{FYLL-FRA-FORSTE NED;B1..B2}"), kErrOk);
    EXPECT_EQ(Number(1, 1), 20);
}

// The plain copies: all of it, or the contents without formats.
TEST_F(ClipboardTest, TheCopyCommandsCopyAllOrContentsOnly) {
    Enter(0, 0, "5");
    Format(0, 0);
    Settle();
    ASSERT_EQ(Do("{KOPIER-ALT C1;A1}"), kErrOk);
    EXPECT_EQ(Number(2, 0), 5);
    EXPECT_EQ(CellAttrRawGet(At(2, 0)), kFixed);
    ASSERT_EQ(Do("{KOPIER-INNHOLD D1..D2;A1}"), kErrOk);
    EXPECT_EQ(Number(3, 1), 5);
    EXPECT_EQ(CellAttrRawGet(At(3, 1)), kAttrInitial);
}

}  // namespace

namespace {

// The transfer through a file: the copy writes the clipboard text into the
// file, the paste enters the file's text.
TEST_F(ClipboardTest, TheFileFormatCopiesIntoAFileAndPastesFromIt) {
    std::string dir;
    ASSERT_TRUE(KrnHostToDos(KrnWindowsDirHost().c_str(), &dir));
    const std::string file = dir + "\\UTKLIPP.TXT";
    Enter(0, 0, "3");
    Enter(1, 0, "'tre");
    Settle();
    ASSERT_EQ(Do(("{KOPIER A1..B1;\"Fil\";\"" + file + "\"}").c_str()), kErrOk);
    EXPECT_EQ(ClipLastRunError(), kErrOk);
    std::ifstream in(KrnWindowsDirHost() + "/UTKLIPP.TXT", std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "3\ttre\r\n");
    EXPECT_EQ(ClipboardText(), "") << "the clipboard is left alone";

    ASSERT_EQ(Do(("{LIM-INN C4;\"Fil\";\"" + file + "\"}").c_str()), kErrOk);
    EXPECT_EQ(ClipLastRunError(), kErrOk);
    EXPECT_EQ(Number(2, 3), 3);
    EXPECT_EQ(Label(3, 3), "tre");
}

// What the Edit menu's items follow: paste only with something to paste,
// paste special for cell data once anything can be pasted, paste link as
// references only for the program's own live copy, and no copy or cut of
// several ranges at once.
TEST_F(ClipboardTest, TheSelectionsCapabilitiesFollowTheClipboard) {
    Enter(0, 0, "1");
    Settle();
    constexpr uint16_t kPasteBits = kCapPaste | kCapPasteSpecial | kCapPasteLink;
    uint16_t caps = LinkSelectionCaps();
    EXPECT_EQ(caps & (kCapCut | kCapCopy | kCapClear), kCapCut | kCapCopy | kCapClear);
    EXPECT_EQ(caps & kPasteBits, 0);

    ASSERT_EQ(Do("{KOPIER A1}"), kErrOk);
    caps = LinkSelectionCaps();
    EXPECT_EQ(caps & kPasteBits, kCapPaste | kCapPasteSpecialCells | kCapPasteRefs);

    ClipboardPutForeign("x");
    caps = LinkSelectionCaps();
    EXPECT_EQ(caps & kPasteBits, kCapPaste | kCapPasteSpecialCells);

    ASSERT_EQ(SelListAppend(RangeMake(At(0, 0), At(1, 1))), 1);
    ASSERT_EQ(SelListAppend(RangeMake(At(3, 3), At(4, 4))), 1);
    caps = LinkSelectionCaps();
    EXPECT_EQ(caps & (kCapCut | kCapCopy), 0);
    EXPECT_EQ(Do("{KOPIER}"), kErrClipCopyRefused);
    SelListClear();
}

}  // namespace

namespace {

// A transfer never cuts into an entry being typed: it waits until the
// entry is stored.
TEST_F(ClipboardTest, AQueuedPasteWaitsForTheEntryBeingTyped) {
    Enter(0, 0, "9");
    Settle();
    ASSERT_EQ(Do("{KOPIER A1}"), kErrOk);
    ASSERT_EQ(GotoCell(At(1, 0)), 0);
    HeadlessPressKey('5', '5');
    Settle();
    ASSERT_EQ(ClipTransferQueue(RangeMake(At(2, 0), At(2, 0)), kClipModePaste, 0x0017, 0x0007, 0, nullptr, 1),
              kErrOk);
    Settle();
    HeadlessAdvanceTime(500);
    Settle();
    EXPECT_TRUE(Empty(2, 0)) << "pasted while B1 was being typed";
    EXPECT_FALSE(ClipQueueEmpty());

    HeadlessPressKey(VK_RETURN, '\r');
    Settle();
    HeadlessAdvanceTime(500);
    Settle();
    EXPECT_EQ(Number(1, 0), 5);
    EXPECT_EQ(Number(2, 0), 9);
    EXPECT_TRUE(ClipQueueEmpty());
}

}  // namespace

namespace {

// A range over two sheets goes out with a form feed between the sheets and
// comes back onto as many sheets; a file with fewer sheets refuses it.
TEST_F(ClipboardTest, SheetsAreSeparatedByAFormFeed) {
    ClipboardPutForeign("1\t2\r\n\f\r\n3\r\n");
    EXPECT_EQ(Do("{LIM-INN A1}"), kErrCombineTooManySheets);
    EXPECT_TRUE(Empty(0, 0));

    ASSERT_EQ(SheetsInsert(0, 1, true), kErrOk);
    Settle();
    ASSERT_EQ(GotoCell(At(0, 0)), 0);
    ASSERT_EQ(Do("{LIM-INN A1}"), kErrOk);
    EXPECT_EQ(Number(1, 0), 2);
    long double v = 0;
    ASSERT_TRUE(CellNumberAt(AddrMake(0, 0, 1), &v));
    EXPECT_EQ(v, 3);

    ASSERT_EQ(Do("{KOPIER A:A1..B:B1}"), kErrOk);
    EXPECT_EQ(ClipboardText(), "1\t2\r\n\f\r\n3\t\r\n");
}

}  // namespace
