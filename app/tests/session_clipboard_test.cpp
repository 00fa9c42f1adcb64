// Copy and paste across a session: a block of numbers and a sum copied
// with Ctrl+C into a second file and onto a second sheet, a formula pasted
// with its relative references moved along, a cut and paste that the sum
// follows, and the values of a formula pasted with Rediger > Lim inn utvalg.
#include "app/tests/session23_steps.h"

#include "display/paint/celltext.h"
#include "display/windows/sheetwin.h"
#include "exchange/clip/clip.h"

namespace {

struct ClipSession : EditingSession {
    // Fil > Ny: a plain worksheet, which typing then goes into.
    void NewFile() {
        const FileId before = FileCurrent();
        Pick('F', 'N');
        if (Page() != 0) Press(VK_RETURN);   // the Ny fil page: a plain worksheet
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
        ASSERT_NE(FileCurrent(), before) << "typing goes to the new file";
    }
    // A1 10, A2 20, A3 their sum; the pointer then selects A1..A3.
    void TypeBlock() {
        Entry("10", VK_DOWN);
        Entry("20", VK_DOWN);
        Entry("@SUM(A1..A2)");
        Press(VK_HOME);
        Shift(VK_DOWN);
        Shift(VK_DOWN);
    }
    // The cell of the current file (its sheets follow those of the files
    // opened before it).
    static std::string At(const char* cell) {
        int first = 0;
        int last = -1;
        FileSheetRange(FileCurrent(), &first, &last);
        CellAddr a = testsupport::CellAt(cell);
        return wstest::CellText(AddrMake(AddrColumn(a), AddrRow(a), AddrSheet(a) + static_cast<uint32_t>(first)));
    }
    // The text the cell shows (of the current file).
    static std::string Shown(const char* cell) {
        int first = 0;
        int last = -1;
        FileSheetRange(FileCurrent(), &first, &last);
        CellAddr a = testsupport::CellAt(cell);
        CellText t;
        return CellTextGet(AddrMake(AddrColumn(a), AddrRow(a), AddrSheet(a) + static_cast<uint32_t>(first)), 14, 0, &t)
                   ? std::string(t.text, static_cast<size_t>(t.length))
                   : "";
    }
    static std::string Title() {
        SheetWindowRecord* r = WindowCurrent();
        return r != nullptr ? Text(r->window) : "";
    }
};

TEST_F(ClipSession, ABlockCopiedIntoASecondFileKeepsItsSumRelative) {
    TypeBlock();
    Ctrl('C');
    const FileId first = FileCurrent();

    NewFile();
    GoTo("B2");
    Ctrl('V');
    EXPECT_EQ(At("B2"), "N10");
    EXPECT_EQ(At("B3"), "N20");
    EXPECT_EQ(At("B4"), "F@SUM(B2..B3)=30") << "the sum's range moved with it";
    Shot("session_paste_second_file.png");

    // The first file is unchanged, and a change there leaves the copy alone.
    Ctrl(VK_F6);
    ASSERT_EQ(FileCurrent(), first) << Title();
    EXPECT_EQ(At("A3"), "F@SUM(A1..A2)=30");
    GoTo("A1");
    Entry("1");
    EXPECT_EQ(At("A3"), "F@SUM(A1..A2)=21");
    Ctrl(VK_F6);
    EXPECT_EQ(At("B4"), "F@SUM(B2..B3)=30");
}

TEST_F(ClipSession, ASecondSheetTakesThePasteAndACutMovesWhatTheSumReads) {
    TypeBlock();
    Ctrl('C');
    InsertSheetsAfter(1);
    ASSERT_EQ(SheetCount(), 2);
    Ctrl(VK_PRIOR);   // on to the next sheet
    EXPECT_EQ(AddrSheet(CellPointerGet()) - AddrSheet(testsupport::CellAt("A1")), 1u) << "on the second sheet";
    GoTo("C1");
    Ctrl('V');
    EXPECT_EQ(At("B:C3"), "F@SUM(C1..C2)=30");
    Ctrl(VK_NEXT);   // back to the first

    // Cut A1..A2 of the first sheet to E5: the sum follows its cells.
    Press(VK_HOME);
    Shift(VK_DOWN);
    Ctrl('X');
    GoTo("E5");
    Ctrl('V');
    EXPECT_EQ(At("A1"), "");
    EXPECT_EQ(At("E6"), "N20");
    EXPECT_EQ(At("A3"), "F@SUM(E5..E6)=30");
    Shot("session_cut_paste.png");

    // Undo puts the cells back where they were.
    Ctrl('Z');
    EXPECT_EQ(At("A1"), "N10");
    EXPECT_EQ(At("E5"), "");
    EXPECT_EQ(At("A3"), "F@SUM(A1..A2)=30");
}

TEST_F(ClipSession, PasteSpecialBringsTheSumsValueOnly) {
    TypeBlock();
    GoTo("A3");
    Ctrl('C');
    GoTo("C1");
    ASSERT_NO_FATAL_FAILURE(PasteOnly('V'));
    EXPECT_EQ(At("C1"), "N30") << "the value, not the formula";
    GoTo("A1");
    Entry("5");
    EXPECT_EQ(At("C1"), "N30") << "a value does not follow the source";
}

// A date pasted into another file is still a date there: the number format
// goes with the cell.
TEST_F(ClipSession, ADateCopiedIntoASecondFileKeepsItsFormat) {
    Entry("31-Jan-2026");
    const std::string date = Shown("A1");
    ASSERT_EQ(date.find("46053"), std::string::npos) << "typed as a date: " << date;
    Ctrl('C');
    NewFile();
    GoTo("B2");
    Ctrl('V');
    EXPECT_EQ(At("B2"), "N46053");
    EXPECT_EQ(Shown("B2"), date);
    Shot("session_paste_date_second_file.png");
}

// Lim inn utvalg in a second file pastes there, at that file's pointer,
// and leaves the first file as it was.
TEST_F(ClipSession, PasteSpecialInASecondFilePastesThere) {
    TypeBlock();
    GoTo("A3");
    Ctrl('C');
    const FileId first = FileCurrent();
    NewFile();
    GoTo("C3");
    Pick('R', 'T');
    ASSERT_NE(Page(), 0);
    Alt('V');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("C3"), "N30") << "pasted into the second file";
    Ctrl(VK_F6);
    ASSERT_EQ(FileCurrent(), first);
    EXPECT_EQ(At("C3"), "") << "the first file is left alone";
}

// Only the formats pasted into another file: the number typed there shows
// as the copied cell's date.
TEST_F(ClipSession, FormatsPastedIntoASecondFileShowTheDate) {
    Entry("31-Jan-2026");
    const std::string date = Shown("A1");
    Ctrl('C');
    NewFile();
    GoTo("B2");
    Entry("46053");
    ASSERT_NE(Shown("B2"), date);
    Pick('R', 'T');
    ASSERT_NE(Page(), 0);
    Alt('F');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(At("B2"), "N46053") << "the contents stay";
    EXPECT_EQ(Shown("B2"), date) << "the format came across";
}

}  // namespace
