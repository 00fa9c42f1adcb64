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
#include "display/objects/objects.h"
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

std::string ClipboardData(UINT format) {
    std::string s;
    if (!OpenClipboard(0)) return s;
    if (HANDLE h = GetClipboardData(format)) {
        const char* p = static_cast<const char*>(GlobalLock(h));
        if (p != nullptr) s.assign(p, GlobalSize(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return s;
}

int ObjectsOnSheet(int sheet) {
    int n = 0;
    if (SheetObjectHeader* h = SheetObjectList(sheet)) {
        for (DrawObject* o = h->first; o != nullptr; o = o->next) ++n;
    }
    return n;
}

// A cut takes its cells out at once, so that another program that pastes
// its text has moved them; what it took stays on the clipboard, its rich
// text made while the cells were there, and Ctrl+Z puts them back, after
// which the clipboard holds a copy of them.
TEST_F(ClipFormatsSession, ACutTakesItsCellsAtOnceAndCtrlZGivesThemBack) {
    Entry("5", VK_DOWN);
    Entry("+A1+1", VK_DOWN);
    Entry("midt");
    NumberFormat(1, 0, "2", "A1");
    const std::string money = Shown("A1", 14);
    Select("A1", 0, 2);
    Ctrl('X');
    EXPECT_EQ(Cell("A1"), "");
    EXPECT_EQ(Cell("A3"), "");
    EXPECT_EQ(Shown("A1", 14), "") << "its format went too";
    EXPECT_EQ(ClipboardText(), money + "\r\n6\r\nmidt\r\n") << "what the cells showed";
    EXPECT_NE(ClipboardData(RegisterClipboardFormat("Rich Text Format")).find("midt"), std::string::npos)
        << "the rich text was made before the cells left";
    for (UINT f : ClipboardFormats()) EXPECT_FALSE(f == CF_DIB || f == CF_BITMAP) << "no picture of a cut";

    Ctrl('Z');
    EXPECT_EQ(Cell("A1"), "N5");
    EXPECT_EQ(Cell("A2"), "F+A1+1=6");
    EXPECT_EQ(Shown("A1", 14), money);
    GoTo("C1");
    Ctrl('V');
    EXPECT_EQ(Cell("A1"), "N5") << "the cut taken back pastes as a copy";
    EXPECT_EQ(Cell("C1"), "N5");
    EXPECT_EQ(Cell("C2"), "F+C1+1=6");
    EXPECT_EQ(Cell("A2"), "F+A1+1=6");
}

// Pasted here, the cut's cells come back with their formats at the
// target, and a formula elsewhere that read them reads them there; the
// undo of the paste puts them back where they were before the cut.
TEST_F(ClipFormatsSession, ACutPastedHereMovesItsFormatsAndTheReferencesToIt) {
    Entry("1234.5", VK_DOWN);
    Entry("+A1*2");
    NumberFormat(1, 0, "2", "A1");
    const std::string money = Shown("A1", 14);
    GoTo("A1");
    Ctrl('X');
    EXPECT_EQ(Cell("A2"), "F+A1*2=0") << "the cut cell is gone";
    GoTo("D4");
    Ctrl('V');
    EXPECT_EQ(Cell("D4"), "N1234.5");
    EXPECT_EQ(Shown("D4", 14), money);
    EXPECT_EQ(Cell("A2"), "F+D4*2=2469");
    // The paste taken back, the cells stand where they stood before the
    // cut: nothing of them is lost.
    Ctrl('Z');
    EXPECT_EQ(Cell("D4"), "");
    EXPECT_EQ(Cell("A1"), "N1234.5");
    EXPECT_EQ(Shown("A1", 14), money);
    EXPECT_EQ(Cell("A2"), "F+A1*2=2469");
}

// A picture another program copied (a packed bitmap, as the desktop's PNG
// arrives) pastes as a picture object over the target, and the picture of
// a copied range pasted by its bitmap handle does too.
TEST_F(ClipFormatsSession, APictureOnTheClipboardPastesAsAPictureObject) {
    std::vector<uint8_t> dib(40 + 2 * 12, 0x80);
    std::memset(dib.data(), 0, 40);
    dib[0] = 40, dib[4] = 3, dib[8] = 2, dib[12] = 1, dib[14] = 24;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(dib.size()));
    std::memcpy(GlobalLock(h), dib.data(), dib.size());
    GlobalUnlock(h);
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    SetClipboardData(CF_DIB, h);
    CloseClipboard();
    GoTo("B2");
    Ctrl('V');
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(ObjectsOnSheet(0), 1);
    EXPECT_EQ(Cell("B2"), "");

    Entry("7");
    Ctrl('C');
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    // The paste by the format's name, as a macro names it.
    const CellAddr d6 = testsupport::CellAt("D6");
    ASSERT_EQ(ClipTransferQueue(RangeMake(d6, d6), kClipModePaste, 0x17, 0x07, 0, "Bitmap", 1), kErrOk);
    ClipQueueRun();
    EXPECT_EQ(ClipLastRunError(), kErrOk);
    EXPECT_EQ(ObjectsOnSheet(0), 2) << "a bitmap handle became a picture";
    EXPECT_EQ(Cell("D6"), "");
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

// A cut not pasted before the end leaves its text too; what it took out
// of the sheet is given back to the cell store on the way.
TEST_F(ClipFormatsSession, TheProgramsEndLeavesTheTextOfACutNotPasted) {
    Entry("5", VK_DOWN);
    Entry("+A1*2");
    Select("A1", 0, 1);
    Ctrl('X');
    ASSERT_EQ(Cell("A2"), "");
    AppShutdown();
    EXPECT_EQ(ClipboardFormats(), std::vector<UINT>{CF_TEXT});
    EXPECT_EQ(ClipboardText(), "5\r\n10\r\n");
}

}  // namespace
