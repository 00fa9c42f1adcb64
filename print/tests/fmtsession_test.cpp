// The formatting module in the running program: its texts are there, its
// range prompt is answered by keys, and view changes it recorded for a
// file's window come back with undo.
#include <gtest/gtest.h>

#include <cctype>

#include "core/undo/undo.h"
#include "display/layer/fmtmodule.h"
#include "display/undo/fmtundo.h"
#include "files/tests/workbook_fixture.h"
#include "model/attrs/fontattrs.h"
#include "platform/screen/testapi.h"
#include "platform/win.h"

namespace {

class FmtSessionTest : public wstest::WorkbookTest {
protected:
    static void Queue(const char* text) {
        for (const char* p = text; *p; ++p) {
            uint8_t c = static_cast<uint8_t>(*p);
            HeadlessPressKey(std::isalnum(c) ? static_cast<uint16_t>(std::toupper(c)) : 0xBE, c);
        }
    }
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

TEST_F(FmtSessionTest, FontTwoOverB2ToD4AtTheRangePromptIsUndone) {
    Enter(wstest::At(0, 0), "'Tittel");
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

TEST_F(FmtSessionTest, EscapeAtTheRangePromptCancelsTheCommand) {
    UndoBeginCommand();
    HeadlessPressKey(VK_ESCAPE, 27);
    EXPECT_EQ(FmtRangeFormatCommand(0x0302), -2);
    wstest::Settle();
    EXPECT_EQ(Font(0, 0), 0);
}

TEST_F(FmtSessionTest, AViewFieldOfTheFilesWindowComesBackWithUndo) {
    FileId file = FileNumberAt(0);
    WindowView* view = FmtFileWindowView(file);
    ASSERT_NE(view, nullptr);
    uint8_t old[2] = {};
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
