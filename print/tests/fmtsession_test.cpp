// The formatting module in the running program: its texts are there, its
// range prompt is answered by keys, and view changes it recorded for a
// file's window come back with undo.
#include <gtest/gtest.h>

#include <cctype>

#include "core/memory/farmem.h"
#include "core/memory/pool.h"
#include "core/undo/undo.h"
#include "display/layer/fmtmodule.h"
#include "display/undo/fmtundo.h"
#include "model/attrs/layer.h"
#include "files/tests/workbook_fixture.h"
#include "model/attrs/fontattrs.h"
#include "platform/screen/testapi.h"
#include "platform/win.h"

namespace {

// Tests against the started program. Commands read their answers from the key queue while they
// run, so keys are queued before the call, and results are read from the first sheet of the first
// file.
class FmtSessionTest : public wstest::WorkbookTest {
protected:
    // Letters and digits have virtual key codes equal to their upper case characters; any other
    // character gets the code of the period key. The character itself goes along unchanged.
    static void Queue(const char* text) {
        for (const char* p = text; *p; ++p) {
            uint8_t c = static_cast<uint8_t>(*p);
            HeadlessPressKey(std::isalnum(c) ? static_cast<uint16_t>(std::toupper(c)) : 0xBE, c);
        }
    }
    // Column comes first here while CellStyleGet takes the row first. Both count from 0, so D4 is
    // Font(3, 3).
    static int Font(int column, int row) {
        uint8_t s[kStyleRecordSize] = {};
        CellStyleGet(FileFirstSheet(FileNumberAt(0)), row, column, s);
        return StyleFontId(s);
    }
};

TEST_F(FmtSessionTest, TheStartedProgramHasTheModulesTexts) {
    EXPECT_EQ(FmtTextFileLoaded(), 1);
    EXPECT_STRNE(FmtText(4404), "");
    EXPECT_STREQ(FmtTextRef(nullptr, 3331), "Stilens beskrivelse:");
}

// Font numbers count from 0, so font two reads as 1. E4, just right of the range, and A1 show that
// nothing outside it changed.
TEST_F(FmtSessionTest, FontTwoOverB2ToD4AtTheRangePromptIsUndone) {
    Enter(wstest::At(0, 0), "'Tittel");
    // Begun after the title is entered, so the command undone below holds the formatting and not
    // the typing.
    UndoBeginCommand();
    Queue("B2..D4");
    HeadlessPressKey(VK_RETURN, '\r');
    ASSERT_EQ(FmtRangeFormatCommand(0x0301), 0);
    wstest::Settle();
    EXPECT_EQ(Font(1, 1), 1);
    EXPECT_EQ(Font(3, 3), 1);
    EXPECT_EQ(Font(4, 3), 0);
    EXPECT_EQ(Font(0, 0), 0);
    ASSERT_EQ(UndoCommand(), kErrOk);
    wstest::Settle();
    EXPECT_EQ(Font(1, 1), 0);
    EXPECT_EQ(Font(3, 3), 0);
}

// A cancelled prompt answers -2, apart from the 0 of a finished command, and leaves the cell's
// font alone.
TEST_F(FmtSessionTest, EscapeAtTheRangePromptCancelsTheCommand) {
    UndoBeginCommand();
    HeadlessPressKey(VK_ESCAPE, 27);
    EXPECT_EQ(FmtRangeFormatCommand(0x0302), -2);
    wstest::Settle();
    EXPECT_EQ(Font(0, 0), 0);
}

// The request is a byte block with its kind in byte 0 and the length limit in byte 18. The answer
// starts with a status word, and at byte 8 holds a far pointer that MemNearOf must turn into an
// address before it can be read.
TEST_F(FmtSessionTest, ATextPromptAnswersTheTypedTextAndARequestItDoesNotRunAnswersNothing) {
    uint8_t block[28] = {};
    block[0] = 5;     // a text prompt
    block[18] = 20;   // of at most 20 characters
    Queue("Hansen");
    HeadlessPressKey(VK_RETURN, '\r');
    const uint8_t* answer = FmtHostRequest(block);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(MemRd16(answer), 0);
    EXPECT_STREQ(static_cast<const char*>(MemNearOf(MemRd32(answer + 8))), "Hansen");
    wstest::Settle();
    block[0] = 99;
    EXPECT_EQ(FmtHostRequest(block), nullptr);
}

// A footer changed, then its file closed, in one command.
class FmtClosedFileTest : public FmtSessionTest {
protected:
    // Writes a file to disk, empties the worksheet and opens the saved file. With keepFirst the
    // first file has contents and stays, giving two files; otherwise the opened file takes the
    // place of the untouched one and the count is 1.
    FileId OpenSecond(bool keepFirst) {
        Enter(wstest::At(0, 0), "'Andre fil");
        EXPECT_EQ(DocSaveFile(FileNumberAt(0), "D:\\ANDRE.CW4", {}), kErrOk);
        EXPECT_EQ(WorksheetEraseAll(), kErrOk);
        if (keepFirst) Enter(wstest::At(0, 0), "'Forste fil");
        wstest::Settle();
        FileId second = -1;
        EXPECT_EQ(DocOpenFile("D:\\ANDRE.CW4", nullptr, &second), kErrOk);
        wstest::Settle();
        return second;
    }
    // The old footer is stored before the command begins, so the log holds one change of it; 13
    // bytes are the 12 letters and the closing zero. The returned pointer may be compared after
    // the close, but read only once the layer is known to be back.
    FmtLayerRecord* ChangeAndClose(FileId file) {
        FmtLayerRecord* layer = FmtLayerOfFile(file);
        if (layer == nullptr) return nullptr;
        std::strcpy(layer->footer, "Gammel bunntekst");
        UndoBeginCommand();
        EXPECT_EQ(FmtCopyUndo(layer->footer, "Ny bunntekst", 13), kErrOk);
        EXPECT_EQ(DocCloseFile(file), kErrOk);
        wstest::Settle();
        return layer;
    }
};

TEST_F(FmtClosedFileTest, TheLayerComesBackWithTheUndoOfTheClose) {
    FileId second = OpenSecond(true);
    ASSERT_EQ(FileCount(), 2);
    FmtLayerRecord* layer = ChangeAndClose(second);
    ASSERT_NE(layer, nullptr);
    ASSERT_FALSE(FileIsOpenNumber(second));
    ASSERT_EQ(UndoCommand(), kErrOk);   // the close is taken back first, then the footer
    wstest::Settle();
    ASSERT_TRUE(FileIsOpenNumber(second));
    // The layer must return at its old address, since the footer's record names it by pointer.
    ASSERT_EQ(FmtLayerOfFile(second), layer);
    EXPECT_STREQ(layer->footer, "Gammel bunntekst");
}

TEST_F(FmtClosedFileTest, AnUndoAfterTheOnlyFileWasErasedWritesNothing) {
    FileId second = OpenSecond(false);
    ASSERT_EQ(FileCount(), 1);
    ASSERT_NE(ChangeAndClose(second), nullptr);
    int kept = 0;
    // Counts the module's records in the log by adding each comparison as 0 or 1.
    for (void* r = UndoHead(); r != nullptr; r = UndoRecordNext(r)) kept += UndoRecordType(r) == kUndoFmtLayer;
    EXPECT_EQ(kept, 1);   // the footer's record outlived the layer it names
    EXPECT_EQ(UndoCommand(), kErrOk);   // the footer's layer went with its file
    wstest::Settle();
    EXPECT_EQ(FileCount(), 1);
}

TEST_F(FmtSessionTest, AViewFieldOfTheFilesWindowComesBackWithUndo) {
    FileId file = FileNumberAt(0);
    WindowView* view = FmtFileWindowView(file);
    ASSERT_NE(view, nullptr);
    uint8_t old[2] = {};
    // The caller hands over the old bytes, so they are read before the zoom is changed; offset 100
    // with 2 bytes is the zoom word.
    ASSERT_TRUE(FmtViewBytesGet(*view, 100, 2, old));
    UndoBeginCommand();
    ASSERT_EQ(FmtUndoRecordData(file, 100, 2, old), kErrOk);
    uint16_t before = view->zoom;
    view->zoom = 250;
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(view->zoom, before);
    // A field outside the recorded ones is refused when recorded.
    EXPECT_EQ(FmtUndoRecordData(file, 72, 4, old), 9324);
}

}  // namespace
