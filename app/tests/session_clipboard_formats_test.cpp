// What a copy puts on the clipboard, seen by the user's keys: the formats
// in their order and the text another program reads; Ctrl+V giving the
// same cells; a cut pasted twice (moved once, its data inserted again);
// Enter pasting after a copy and Escape ending it; and Lim inn utvalg
// taking another program's text.
#include "app/tests/session23_steps.h"

#include <cstring>
#include <vector>

#include "exchange/clip/clip.h"
#include "app/startup.h"
#include "exchange/clipformats.h"
#include "platform/kernel/memory.h"
#include "platform/user/user.h"

namespace {

std::vector<UINT> ClipboardFormats() {
    std::vector<UINT> formats;
    if (!OpenClipboard(0)) return formats;
    for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) formats.push_back(f);
    CloseClipboard();
    return formats;
}

std::string ClipboardText() {
    std::string s;
    if (!OpenClipboard(0)) return s;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        const char* p = static_cast<const char*>(GlobalLock(h));
        s.assign(p, strnlen(p, GlobalSize(h)));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return s;
}

void ClipboardPutForeign(const std::string& text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(text.size() + 1));
    std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
}

struct ClipFormatsSession : EditingSession {
    // A1 a number, B1 a prefixed label, A2 a formula, B2 a date, A3 a
    // number in a currency format; the pointer then selects A1..B3.
    void TypeCells() {
        Entry("12", VK_RIGHT);
        Entry("^midt", VK_DOWN);
        Entry("31-Jan-2026", VK_LEFT);
        Entry("+A1*2", VK_DOWN);
        Entry("1234.5");
        NumberFormat(1, 0, "2", "A3");
        Select("A1", 1, 2);
    }
    static std::string Cell(const char* cell) { return wstest::CellText(testsupport::CellAt(cell)); }
};

TEST_F(ClipFormatsSession, ACopyPutsItsFormatsInOrderAndTheTextOfWhatTheCellsShow) {
    TypeCells();
    const std::string date = Shown("B2", 14);
    const std::string money = Shown("A3", 14);
    Ctrl('C');
    EXPECT_EQ(ClipboardFormats(),
              (std::vector<UINT>{ClipFmtNative(), RegisterClipboardFormat("Rich Text Format"), CF_TEXT,
                                 CF_METAFILEPICT, CF_DIB, CF_BITMAP, CF_DSPTEXT}))
        << "an unnamed file offers no links; the pictures come when asked for";
    EXPECT_EQ(ClipboardText(), "12\tmidt\r\n24\t" + date + "\r\n" + money + "\t\r\n");

    GoTo("D1");
    Ctrl('V');
    const char* cells[][2] = {{"A1", "D1"}, {"B1", "E1"}, {"A2", "D2"}, {"B2", "E2"}, {"A3", "D3"}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c[1]);
        EXPECT_EQ(Shown(c[1], 14), Shown(c[0], 14));
    }
    EXPECT_EQ(Cell("D2"), "F+D1*2=24") << "the formula re-based";
}

TEST_F(ClipFormatsSession, ACutMovesOnceAndASecondPasteInsertsItsDataAgain) {
    Entry("5", VK_DOWN);
    Entry("+A1+1");
    GoTo("A1");
    Ctrl('X');
    GoTo("C3");
    Ctrl('V');
    EXPECT_EQ(Cell("A1"), "");
    EXPECT_EQ(Cell("C3"), "N5");
    EXPECT_EQ(Cell("A2"), "F+C3+1=6") << "the reference followed the cell";
    GoTo("E5");
    Ctrl('V');
    EXPECT_EQ(Cell("E5"), "N5") << "the second paste inserts the data";
    EXPECT_EQ(Cell("C3"), "N5");
    EXPECT_EQ(Cell("A2"), "F+C3+1=6");
}

TEST_F(ClipFormatsSession, EnterAfterACopyPastesItAndEscapeEndsIt) {
    Entry("7");
    Ctrl('C');
    GoTo("B2");
    Press(VK_RETURN);
    EXPECT_EQ(Cell("B2"), "N7") << "Enter pasted the copy";
    GoTo("C3");
    Press(VK_RETURN);
    EXPECT_EQ(Cell("C3"), "") << "a paste by Enter ends the copy";

    GoTo("A1");
    Ctrl('C');
    GoTo("D4");
    Press(VK_ESCAPE);
    Press(VK_RETURN);
    EXPECT_EQ(Cell("D4"), "") << "Escape ended it";
    Ctrl('V');
    EXPECT_EQ(Cell("D4"), "N7") << "the clipboard still holds the copy";
}

TEST_F(ClipFormatsSession, PasteSpecialTakesAnotherProgramsText) {
    ClipboardPutForeign("3\tfire\r\n=1+1\t");
    GoTo("B2");
    Pick('R', 'T');
    ASSERT_NE(Page(), 0);
    ASSERT_EQ(Text(Page()), "Lim inn utvalg");
    Shot("session_paste_special_text.png");
    Alt('V');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(Cell("B2"), "N3");
    EXPECT_EQ(Cell("C2"), "L'fire");
}

}  // namespace

namespace {

// The program's end leaves only the text of a live copy on the clipboard,
// rendered, for the desktop to keep once the program is gone.
TEST_F(ClipFormatsSession, TheProgramsEndLeavesTheTextOfALiveCopy) {
    TypeCells();
    const std::string date = Shown("B2", 14);
    const std::string money = Shown("A3", 14);
    Ctrl('C');
    ASSERT_TRUE(ClipOwnCopyLive());
    AppShutdown();
    EXPECT_EQ(ClipboardFormats(), std::vector<UINT>{CF_TEXT});
    EXPECT_EQ(ClipboardText(), "12\tmidt\r\n24\t" + date + "\r\n" + money + "\t\r\n");
    EXPECT_FALSE(ClipOwnCopyLive());
}

}  // namespace
