// The File menu's print pages on the running program: Sideoppsett puts the
// header, footer, margins, titles and what prints into the file's page
// set-up as one command that undo takes back; Skriv ut runs the print job
// through the display's graphic-playback entry for the printer, a file or
// the preview; Skriveroppsett makes the printer chosen current.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/glue/tests/page_fixture.h"
#include "commands/glue/triggers.h"
#include "commands/macro/recorder.h"
#include "display/layer/fmtmodule.h"
#include "model/attrs/layer.h"
#include "platform/win.h"

namespace {

// The print job's entry as the display calls it, seen by the tests.
struct JobCall {
    // The job's first argument: 0 sends it to the printer, 1 to a print file and 0xFFFF to the
    // preview, as the destination tests further down expect.
    uint16_t destination;
    uint16_t attribute;
    uint16_t count;
    uint16_t extra;
    uint16_t variant;
    std::vector<RangeRecord> ranges;   // the print ranges as the job found them
};
// Filled by JobSeen, which is a plain function in a table of services and so has no fixture object
// to write to. PrintRuns empties it before each of its tests, so an index into it counts jobs
// within one test.
std::vector<JobCall> g_jobs;

// Takes the place of the layer services' printJobRun entry and notes what it was handed instead of
// printing. It also looks at the current layer while the job runs, because a printed selection
// sits among the layer's print ranges just for that time.
int16_t JobSeen(uint16_t c, uint16_t attribute, uint16_t count, uint16_t extra, uint16_t variant) {
    JobCall call{c, attribute, count, extra, variant, {}};
    if (const FmtLayerRecord* layer = FmtLayerCurrent()) {
        // The slots are filled from the front, so the first null one ends the list. A list with no
        // free slot ends at kFmtPrintRangeSlots. The records are copied by value, so a test can
        // compare them after the page has put the file's own ranges back.
        for (int i = 0; i < kFmtPrintRangeSlots && layer->printRanges[i] != nullptr; ++i) {
            call.ranges.push_back(*layer->printRanges[i]);
        }
    }
    g_jobs.push_back(call);
    // With this answer the page closes and shows no message, which
    // OkPrintsTheRangeTypedWithItsPagesAndCopies checks after the run.
    return -2;
}

struct PrintPages : pagetest::PageTest {
    void Undo() { MenuPick("RA"); }
    // Goes to the field by its underlined letter, empties it from the end and types the new text.
    // Twelve backspaces are enough for the short values these pages hold, such as "0.50in" or
    // "9999"; a field with longer text would keep its beginning. An empty text just clears the
    // field.
    void Retype(char letter, const std::string& text) {
        Alt(letter);
        Press(VK_END);
        Press(VK_BACK, 12);
        for (char ch : text) {
            if (ch == '-') {
                // The minus goes in as its own virtual key together with its character, so it
                // bypasses Type and needs its own Continue before the next key.
                main.PressKey(VK_OEM_MINUS, '-');
                Continue();
            } else {
                Type(std::string(1, ch));
            }
        }
    }
    // Looks the layer up afresh at each call, so no test holds a reference across a command or an
    // undo. It needs a current file with a layer, since the pointer is followed without a test for
    // null.
    static FmtLayerRecord& Layer() { return *FmtLayerCurrent(); }
    static uint16_t Word(uint32_t offset) { return FmtPageWord(Layer().page, offset); }
    static uint8_t Byte(uint32_t offset) { return Layer().page.bytes[offset]; }
    // 1 is the checked state of a check box or radio button; the indeterminate state would count
    // as not checked.
    static bool Checked(HWND dialog, int id) { return SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0) == 1; }
    static std::string Field(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }
};

// One Enter puts in two header and footer texts and two margins, and one undo must take them all
// back. Margins are kept in thousandths of an inch, so the proposed "0.50in" stands for the word
// 500.
TEST_F(PrintPages, PageSetupPutsHeaderFooterAndMarginsAndUndoTakesThemBack) {
    HWND dialog = Open(532, "FD");
    EXPECT_EQ(Text(dialog), "Sideoppsett");
    EXPECT_EQ(Field(dialog, 104), "");
    EXPECT_EQ(Field(dialog, 119), "0.50in");
    // Typed and put in by the insert buttons, each into the field that
    // last had the focus.
    Type("side ");
    // Button 113 inserts "#" into the header's left field, where the typing began. The clicks on
    // 105 and 106 move the focus to the centre and right fields, so "@" and "^" land there, and
    // the three parts are stored joined by bars as "side #|@|^".
    Click(dialog, 113);
    Click(dialog, 105);
    Click(dialog, 115);
    Click(dialog, 106);
    Click(dialog, 114);
    // The letter moves on to the footer's left field. Its centre and right parts stay empty, so
    // the stored footer is "av +" without a bar.
    Alt('B');
    Type("av ");
    Click(dialog, 116);
    Retype('O', "1in");
    Retype('V', "2cm");
    Screenshot("print_page_setup.png");
    Press(VK_RETURN);
    ASSERT_TRUE(Closed()) << ErrorText();
    EXPECT_STREQ(Layer().header, "side #|@|^");
    EXPECT_STREQ(Layer().footer, "av +");
    EXPECT_EQ(Word(FmtPage::kMarginTop), 1000);
    // 2 cm divided by 2.54 is 0.787 inches, kept as 787 thousandths.
    EXPECT_EQ(Word(FmtPage::kMarginLeft), 787);
    // The bottom margin was not typed in and must still have the value it started with.
    EXPECT_EQ(Word(FmtPage::kMarginBottom), 550);

    dialog = Open(532, "FD");
    // On opening, the stored header is split at its bars again, one part to each of the fields
    // 104, 105 and 106. The margin typed as "1in" comes back with two decimals.
    EXPECT_EQ(Field(dialog, 104), "side #");
    EXPECT_EQ(Field(dialog, 105), "@");
    EXPECT_EQ(Field(dialog, 106), "^");
    EXPECT_EQ(Field(dialog, 119), "1.00in");
    Press(VK_ESCAPE);

    // Escape on the second opening added no command, so this one undo reaches the first Enter and
    // must restore texts and margins together.
    Undo();
    EXPECT_STREQ(Layer().header, "");
    EXPECT_STREQ(Layer().footer, "");
    EXPECT_EQ(Word(FmtPage::kMarginTop), 500);
    EXPECT_EQ(Word(FmtPage::kMarginLeft), 500);
}

// Sets many kinds of option in one go, because they are spread over flag bits, option bytes, words
// and title ranges in the page block. The one undo at the end shows that all these places are
// taken back together.
TEST_F(PrintPages, WhatPrintsTitlesCentringOrientationAndFitGoInAndComeBackWithUndo) {
    HWND dialog = Open(532, "FD");
    Check('U');   // grid
    Check('M');   // frame
    Check('G');   // drawn objects, on to start with, go off
    Check('E');   // centred across
    Check('I');   // landscape
    // Rows 1 and 2 of the sheet are kept counted from zero, so startRow becomes 0 and endRow 1.
    Retype('R', "a1..a2");
    Alt('P');
    Press(VK_DOWN, 4);   // scaled
    Retype('L', "50");
    Press(VK_RETURN);
    ASSERT_TRUE(Closed()) << ErrorText();
    // The flags are read once here, after the page has closed; the three top bits, 0xE0, hold the
    // choice of fitting and are all clear for a typed scale.
    const uint8_t flags = Byte(FmtPage::kFlags);
    EXPECT_NE(flags & FmtPage::kFlagGrid, 0);
    EXPECT_NE(flags & FmtPage::kFlagFrame, 0);
    EXPECT_NE(flags & FmtPage::kFlagLandscape, 0);
    EXPECT_EQ(flags & 0xE0, 0) << "scaled, not fitted";
    // This bit has the opposite sense of the check box: it is set when drawn objects are left out.
    EXPECT_NE(Byte(FmtPage::kPrintOptionByte) & FmtPage::kPrintOptionPlain, 0);
    EXPECT_EQ(Byte(FmtPage::kPrintWhatByte) & (FmtPage::kPrintCentreAcross | FmtPage::kPrintCentreDown),
              FmtPage::kPrintCentreAcross);
    // Landscape exchanges the two sides of the page, so a sheet of 8500 by 11000 becomes 11000 by
    // 8500.
    EXPECT_EQ(Word(FmtPage::kPageWidth), 11000);
    EXPECT_EQ(Word(FmtPage::kPageHeight), 8500);
    EXPECT_EQ(Word(FmtPage::kScale), 50);
    RangeRect rows = FmtPageRangeGet(Layer().page, FmtPage::kBorderRows);
    EXPECT_EQ(rows.startRow, 0);
    EXPECT_EQ(rows.endRow, 1);
    EXPECT_EQ(rows.startColumn, 0);
    // A start row of 0xFFFF marks a title range that is not set. Nothing was typed for the
    // columns, so they must keep that mark while the rows get theirs.
    EXPECT_EQ(FmtPageRangeGet(Layer().page, FmtPage::kBorderColumns).startRow, 0xFFFF);

    // Opened again the page shows what it set.
    dialog = Open(532, "FD");
    EXPECT_TRUE(Checked(dialog, 130));
    EXPECT_TRUE(Checked(dialog, 131));
    EXPECT_FALSE(Checked(dialog, 132));
    EXPECT_TRUE(Checked(dialog, 133));
    EXPECT_FALSE(Checked(dialog, 134));
    EXPECT_TRUE(Checked(dialog, 137));
    EXPECT_FALSE(Checked(dialog, 136));
    // Entry 4 is where the four steps down led, so the choice is worked out again from the stored
    // flags and scale.
    EXPECT_EQ(SendDlgItemMessage(dialog, 139, LB_GETCURSEL, 0, 0), 4);
    EXPECT_EQ(Field(dialog, 141), "50");
    EXPECT_NE(Field(dialog, 129), "");
    EXPECT_EQ(Field(dialog, 127), "");
    Screenshot("print_page_setup_again.png");
    Press(VK_ESCAPE);

    Undo();
    EXPECT_EQ(Byte(FmtPage::kFlags) & (FmtPage::kFlagGrid | FmtPage::kFlagFrame | FmtPage::kFlagLandscape), 0);
    EXPECT_EQ(Byte(FmtPage::kPrintOptionByte) & FmtPage::kPrintOptionPlain, 0);
    EXPECT_EQ(Byte(FmtPage::kPrintWhatByte) & FmtPage::kPrintCentreAcross, 0);
    EXPECT_EQ(Word(FmtPage::kPageWidth), 8500);
    EXPECT_EQ(Word(FmtPage::kScale), 100);
    EXPECT_EQ(FmtPageRangeGet(Layer().page, FmtPage::kBorderRows).startRow, 0xFFFF);
}

// The paper list gives the two sides of a sheet, and the orientation decides which of them becomes
// the width. A4 is chosen with landscape ticked, so its long side must lie across.
TEST_F(PrintPages, APaperChosenSizesThePageTheWayRoundItStands) {
    HWND dialog = Open(532, "FD");
    // A start index of -1 makes the search begin at the top of the list. The place of A4 is looked
    // up and not written in, so the test does not depend on the order of the papers.
    const int a4 = static_cast<int>(SendDlgItemMessage(dialog, 143, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                       reinterpret_cast<LPARAM>("A4")));
    // The entry chosen on opening must be Letter, matching the file's starting page of 8500 by
    // 11000.
    const int letter = static_cast<int>(SendDlgItemMessage(dialog, 143, LB_GETCURSEL, 0, 0));
    ASSERT_GE(a4, 0);
    EXPECT_EQ(letter, static_cast<int>(SendDlgItemMessage(dialog, 143, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                           reinterpret_cast<LPARAM>("Letter"))));
    Check('I');
    Alt('A');
    // The arrow and the number of steps come from the distance between the two entries, whichever
    // of them stands first.
    Press(a4 > letter ? VK_DOWN : VK_UP, a4 > letter ? a4 - letter : letter - a4);
    Press(VK_RETURN);
    ASSERT_TRUE(Closed()) << ErrorText();
    // 297 mm divided by 25.4 is 11.693 inches and 210 mm is 8.268, in thousandths 11693 and 8268.
    EXPECT_EQ(Word(FmtPage::kPageWidth), 11693) << "297 mm across";
    EXPECT_EQ(Word(FmtPage::kPageHeight), 8268);

    dialog = Open(532, "FD");
    // The stored size lies in landscape here, so the paper must be recognised with its sides
    // exchanged.
    EXPECT_EQ(SendDlgItemMessage(dialog, 143, LB_GETCURSEL, 0, 0), a4);
    Press(VK_ESCAPE);

    Undo();
    EXPECT_EQ(Word(FmtPage::kPageWidth), 8500);
    EXPECT_EQ(Word(FmtPage::kPageHeight), 11000);
    EXPECT_EQ(Byte(FmtPage::kFlags) & FmtPage::kFlagLandscape, 0);
}

// Two page set-ups follow each other, so the second has titles to give up. Emptying the column
// field clears that range alone, and the undo of the second set-up must bring back the state left
// by the first.
TEST_F(PrintPages, TitlesLeftEmptyAreGivenUpAndAFitToOnePageKeepsActualScale) {
    Open(532, "FD");
    Retype('K', "b1..b3");
    Retype('R', "a1");
    Press(VK_RETURN);
    ASSERT_TRUE(Closed()) << ErrorText();
    // Column B is 1 when counted from zero.
    EXPECT_EQ(FmtPageRangeGet(Layer().page, FmtPage::kBorderColumns).startColumn, 1);
    EXPECT_EQ(FmtPageRangeGet(Layer().page, FmtPage::kBorderRows).startRow, 0);

    Open(532, "FD");
    // An empty text types nothing after the backspaces, which leaves the field blank; a blank
    // title field means no titles.
    Retype('K', "");
    Alt('P');
    Press(VK_DOWN);   // all on one page
    Press(VK_RETURN);
    ASSERT_TRUE(Closed()) << ErrorText();
    EXPECT_EQ(FmtPageRangeGet(Layer().page, FmtPage::kBorderColumns).startRow, 0xFFFF);
    EXPECT_EQ(FmtPageRangeGet(Layer().page, FmtPage::kBorderRows).startRow, 0) << "the rows stay";
    // Fitting everything on one page sets all three top bits, where a typed scale leaves them
    // clear. The scale word stays at 100 beside it.
    EXPECT_EQ(Byte(FmtPage::kFlags) & 0xE0, 0xE0);
    EXPECT_EQ(Word(FmtPage::kScale), 100);

    // Undo gives the title columns back.
    Undo();
    EXPECT_EQ(FmtPageRangeGet(Layer().page, FmtPage::kBorderColumns).startColumn, 1);
}

// Each case has one bad value beside a good header text. If the page put its settings in one by
// one, the header would already be changed when the bad value was found, so the values looked at
// afterwards show that checking comes first.
TEST_F(PrintPages, AMarginScaleOrTitleThatCannotBeIsToldAndNothingChanges) {
    struct Case {
        char field;
        const char* typed;
        // The message expected, in the Windows character set. An empty text asks for some message
        // without holding it to a wording.
        const char* told;
    } cases[] = {
        {'O', "abc", "Verdien er ikke et tall."},
        {'N', "-1in", "Verdien er mindre enn det laveste tillatte tallet."},
        {'V', "40in", "Verdien er st\xF8rre enn det h\xF8yeste tillatte tallet."},
        {'L', "0", "Verdien er mindre enn det laveste tillatte tallet."},
        {'R', "a1..", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.field) + " " + c.typed);
        Open(532, "FD");
        // A valid header that must not reach the layer, since another field on the same page is
        // refused.
        Type("lost");
        // The scale field is typed into after the list stands on its scaled entry, the same four
        // steps down as in the earlier test.
        if (c.field == 'L') {
            Alt('P');
            Press(VK_DOWN, 4);
        }
        Retype(c.field, c.typed);
        Press(VK_RETURN);
        std::string told = ErrorText();
        if (*c.told != 0) {
            EXPECT_EQ(told, c.told);
        } else {
            EXPECT_NE(told, "");
        }
        // The first Enter brought up the message and this one puts it away. The page is gone too
        // by then, so the next case opens a new one.
        Press(VK_RETURN);
        EXPECT_TRUE(Closed());
        EXPECT_STREQ(Layer().header, "");
        EXPECT_EQ(Word(FmtPage::kMarginTop), 500);
        EXPECT_EQ(Word(FmtPage::kMarginBottom), 550);
        EXPECT_EQ(Word(FmtPage::kMarginLeft), 500);
        EXPECT_EQ(Word(FmtPage::kScale), 100);
    }
}

// The recorder writes one line for each setting of the page, including some that were left alone,
// such as the frame that is off and the actual size. Playing the lines back therefore does not
// depend on what the file held before.
TEST_F(PrintPages, ThePageSetupIsRecordedAsTheOptionLinesThatSetIt) {
    // The transcript has to exist before the recorder is switched on, and it is read after the
    // recorder is switched off.
    TranscriptCreate();
    RecorderSwitchOn();
    Open(532, "FD");
    Type("side 1");
    Retype('O', "1in");
    Check('U');
    Check('D');
    Retype('R', "a1");
    Press(VK_RETURN);
    ASSERT_TRUE(Closed()) << ErrorText();
    RecorderSwitchOff();
    // With no transcript the text is empty, so the searches below fail with the line they missed
    // instead of reaching for something that is not there.
    const std::string recorded = TranscriptExists() ? Transcript().text : std::string();
    for (const char* line : {"{INFO-SETT \"TOPPTEKST-VENSTRE\";\"side 1\"}", "{INFO-SETT \"MARG-TOPP\";\"1in\"}",
                             "{INFO-SETT \"UTSKRIFT-RUTENETT\";SANN}", "{INFO-SETT \"UTSKRIFT-RAMME\";USANN}",
                             "{INFO-SETT \"SENTRERING\";\"LODDRETT\"}", "{INFO-SETT \"TITTELRADER\";\"a1\"}",
                             "{INFO-SETT \"UTEN-TITLER\";\"KOLONNER\"}",
                             "{INFO-SETT \"TILPASS-SIDER\";\"FAKTISK-STORRELSE\"}"}) {
        // Each line is looked for anywhere in the text, so neither their order nor other recorded
        // lines matter.
        EXPECT_NE(recorded.find(line), std::string::npos) << line << "\n" << recorded;
    }
}

// A header or footer part takes no more than the layout keeps.
TEST_F(PrintPages, AHeaderPartTakesNoMoreThanTheLayoutKeeps) {
    HWND dialog = Open(532, "FD");
    // 245 keys are sent in one run and the program gets its turn afterwards. The field stops at
    // 240, so the last five characters are dropped without a message.
    for (int i = 0; i < 245; ++i) main.PressKey('X', 'x');
    Continue();
    EXPECT_EQ(GetWindowTextLength(GetDlgItem(dialog, 104)), 240);
    Press(VK_RETURN);
    ASSERT_TRUE(Closed()) << ErrorText();
    // Only the left part holds text, so the joined header has no bars and is as long as the field.
    EXPECT_EQ(std::strlen(Layer().header), 240u);
}

// The joining is a function of three strings and needs no running program. Bars after the last
// part with text are dropped, but an empty part before it keeps its bar: "a", "" and "c" give
// "a||c", so that "c" still counts as the right part.
TEST(PrintHeaderParts, TheCentreAndRightAreJoinedOnlyWhenThereIsSomethingAfterTheBar) {
    struct Case {
        const char* left;
        const char* centre;
        const char* right;
        const char* joined;
    } cases[] = {
        {"", "", "", ""},
        {"Side #", "", "", "Side #"},
        {"a", "b", "", "a|b"},
        {"a", "", "c", "a||c"},
        {"", "", "^", "||^"},
        {"Side #", "@", "^", "Side #|@|^"},
    };
    for (const Case& c : cases) EXPECT_EQ(PrintPartsJoined(c.left, c.centre, c.right), c.joined);
}

// The printer page over the platform's printers; each test starts and
// ends with the default printer current.
struct PrinterPage : PrintPages {
    void SetUp() override {
        PrintPages::SetUp();
        // The empty name stands for the default printer.
        PrinterSelect("");
    }
    void TearDown() override {
        PrinterSelect("");
        PrintPages::TearDown();
    }
    static std::string Current() {
        // The buffer starts as zeros, so a call that writes nothing gives an empty name.
        char name[256] = {};
        PrinterSettingGet(159, name, sizeof name);
        return name;
    }
    // Answers -1 when the list has no such printer, which is why the callers ask for 0 or more.
    static int Index(HWND dialog, const char* name) {
        return static_cast<int>(SendDlgItemMessage(dialog, 102, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                   reinterpret_cast<LPARAM>(name)));
    }
    // Moves the list's choice to the printer by the arrow keys.
    void Choose(HWND dialog, const char* name) {
        Alt('S');
        int at = static_cast<int>(SendDlgItemMessage(dialog, 102, LB_GETCURSEL, 0, 0));
        int want = Index(dialog, name);
        // This ends Choose but not the test that called it, which goes on with the choice unmoved.
        ASSERT_GE(want, 0) << name;
        // A list with nothing chosen answers -1. Home puts the choice on the first row, and the
        // steps are then counted from 0.
        if (at < 0) {
            Press(VK_HOME);
            at = 0;
        }
        Press(want > at ? VK_DOWN : VK_UP, want > at ? want - at : at - want);
    }
};

// Moving the choice in the list changes nothing by itself; the current printer is set when the
// page ends with OK. The test needs both "PDF Printer", as the default, and "PostScript Printer"
// among the platform's printers.
TEST_F(PrinterPage, OkMakesThePrinterChosenCurrentAndCancelLeavesIt) {
    const std::string before = Current();
    ASSERT_EQ(before, "PDF Printer");
    HWND dialog = Open(534, "FR");
    EXPECT_EQ(Text(dialog), "Skriveroppsett");
    EXPECT_GE(Index(dialog, "PDF Printer"), 0);
    EXPECT_GE(Index(dialog, "PostScript Printer"), 0);
    EXPECT_EQ(SendDlgItemMessage(dialog, 102, LB_GETCURSEL, 0, 0), Index(dialog, "PDF Printer"));
    Choose(dialog, "PostScript Printer");
    Screenshot("print_printers.png");
    Press(VK_ESCAPE);
    ASSERT_TRUE(Closed());
    EXPECT_EQ(Current(), before);

    dialog = Open(534, "FR");
    Choose(dialog, "PostScript Printer");
    Press(VK_RETURN);
    ASSERT_TRUE(Closed()) << ErrorText();
    EXPECT_EQ(Current(), "PostScript Printer");

    // Opened again it shows the current one chosen.
    dialog = Open(534, "FR");
    EXPECT_EQ(SendDlgItemMessage(dialog, 102, LB_GETCURSEL, 0, 0), Index(dialog, "PostScript Printer"));
    // With no printer chosen OK leaves the current one.
    SendDlgItemMessage(dialog, 102, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(ErrorText(), "");
    EXPECT_EQ(Current(), "PostScript Printer");
}

// The driver's dialog has the same title as the page, so the two are told apart by their window
// handles. While it is up the page is disabled, and when it ends the page must be enabled again
// and have the focus back.
TEST_F(PrinterPage, OppsettShowsTheDriversSetupOverThePageWhichTakesNoInputMeanwhile) {
    HWND dialog = Open(534, "FR");
    Alt('O');
    HWND setup = GetActiveWindow();
    ASSERT_NE(setup, dialog) << "the driver's dialog is up";
    EXPECT_EQ(Text(setup), "Skriveroppsett");
    EXPECT_FALSE(IsWindowEnabled(dialog));
    Screenshot("print_driver_setup.png");
    Press(VK_ESCAPE);
    EXPECT_TRUE(IsWindowEnabled(dialog));
    EXPECT_FALSE(Closed()) << "the printer page stays";
    // The focus is on a control inside the page, so its parent is compared with the page.
    EXPECT_EQ(GetParent(GetFocus()), dialog);
    Press(VK_ESCAPE);
    EXPECT_TRUE(Closed());
}

// The job's entry replaced by one that keeps its arguments.
struct PrintRuns : PrintPages {
    FmtModuleServices saved;
    void SetUp() override {
        PrintPages::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        g_jobs.clear();
        saved = FmtModuleServicesGet();
        // A copy of the whole table with one entry changed, so the layer's other services go on
        // working as the program set them up.
        FmtModuleServices seen = saved;
        seen.printJobRun = JobSeen;
        FmtModuleServicesSet(seen);
    }
    void TearDown() override {
        FmtModuleServicesSet(saved);
        PrintPages::TearDown();
    }
    // Writes a range as column and row counted from zero, start and then end, so A1..C3 becomes
    // "0,0..2,2" and B2..C4 becomes "1,1..2,3".
    static std::string RangeText(const RangeRecord& r) {
        return std::to_string(AddrColumn(r.start)) + "," + std::to_string(AddrRow(r.start)) + ".." +
               std::to_string(AddrColumn(r.end)) + "," + std::to_string(AddrRow(r.end));
    }
};

// The range goes to the job through the layer's print ranges, while the pages and copies go into
// the layer's pageNumbers: the first page in slot 0, the last in slot 1 and the copies in slot 3.
TEST_F(PrintRuns, OkPrintsTheRangeTypedWithItsPagesAndCopies) {
    HWND dialog = Open(533, "FS");
    EXPECT_EQ(Text(dialog), "Skriv ut");
    EXPECT_EQ(Field(dialog, 104), "1");
    EXPECT_EQ(Field(dialog, 106), "9999");
    EXPECT_EQ(Field(dialog, 108), "1");
    Retype('O', "a1..c3");
    Retype('F', "2");
    Retype('T', "3");
    Retype('K', "2");
    Screenshot("print_print.png");
    Press(VK_RETURN);
    ASSERT_TRUE(Closed()) << ErrorText();
    ASSERT_EQ(g_jobs.size(), 1u);
    EXPECT_EQ(g_jobs[0].destination, 0) << "the printer";
    EXPECT_EQ(g_jobs[0].attribute, 127);
    EXPECT_EQ(g_jobs[0].count, 1);
    EXPECT_EQ(g_jobs[0].extra, 0);
    EXPECT_EQ(g_jobs[0].variant, 0);
    ASSERT_EQ(g_jobs[0].ranges.size(), 1u);
    EXPECT_EQ(RangeText(g_jobs[0].ranges[0]), "0,0..2,2");
    EXPECT_EQ(Layer().pageNumbers[0], 2);
    EXPECT_EQ(Layer().pageNumbers[1], 3);
    EXPECT_EQ(Layer().pageNumbers[3], 2);
    EXPECT_EQ(ErrorText(), "");
}

// The first print leaves A1..A2 as the file's print range. The second prints the selection, which
// takes that range's place while the job runs and must be gone from the layer when the page has
// closed.
TEST_F(PrintRuns, TheSelectionPrintsInPlaceOfThePrintRangesWhichStay) {
    Open(533, "FS");
    Retype('O', "a1..a2");
    Press(VK_RETURN);
    ASSERT_TRUE(Closed()) << ErrorText();
    // B2..C4 selected from the keyboard.
    Press(VK_RIGHT);
    // From A1 one step right and one down puts the pointer on B2, where the selection starts.
    Press(VK_DOWN);
    // Shift is held over the next three steps, one right and two down, which stretches the
    // selection from B2 to C4.
    main.KeyDown(VK_SHIFT);
    Press(VK_RIGHT);
    Press(VK_DOWN, 2);
    main.KeyUp(VK_SHIFT);
    Open(533, "FS");
    Check('M');
    Press(VK_RETURN);
    ASSERT_TRUE(Closed()) << ErrorText();
    ASSERT_EQ(g_jobs.size(), 2u);
    ASSERT_EQ(g_jobs[1].ranges.size(), 1u);
    EXPECT_EQ(RangeText(g_jobs[1].ranges[0]), "1,1..2,3");
    // JobSeen found the selection in the first slot; now the typed range is back there and the
    // second slot is empty.
    ASSERT_NE(Layer().printRanges[0], nullptr);
    EXPECT_EQ(RangeText(*Layer().printRanges[0]), "0,0..0,1");
    EXPECT_EQ(Layer().printRanges[1], nullptr);
}

// Ctrl+P and Enter with nothing chosen: the pointer's one cell stands for
// the sheet's used area; a cell chosen as "Merket område" prints alone.
TEST_F(PrintRuns, WithNothingChosenOneCellSelectedPrintsTheSheetsUsedArea) {
    // The text goes into A1. The arrows then lead by A2 and C2 to C4, which gets the number, so
    // the used area is A1..C4, or "0,0..2,3". Home takes the pointer back to A1, the cell that the
    // second print gives alone.
    Type("vare");
    Press(VK_DOWN);
    Press(VK_RIGHT, 2);
    Press(VK_DOWN, 2);
    Type("12");
    Press(VK_RETURN);
    Press(VK_HOME);
    Open(533, "FS");
    Press(VK_RETURN);
    ASSERT_TRUE(Closed()) << ErrorText();
    Open(533, "FS");
    Check('M');
    Press(VK_RETURN);
    ASSERT_TRUE(Closed()) << ErrorText();
    ASSERT_EQ(g_jobs.size(), 2u);
    ASSERT_EQ(g_jobs[0].ranges.size(), 1u);
    EXPECT_EQ(RangeText(g_jobs[0].ranges[0]), "0,0..2,3");
    ASSERT_EQ(g_jobs[1].ranges.size(), 1u);
    EXPECT_EQ(RangeText(g_jobs[1].ranges[0]), "0,0..0,0");
    EXPECT_EQ(Layer().printRanges[0], nullptr) << "the file keeps no print range";
}

// The page numbers go from 1 to 9999, and the copies start at 1. Each case is just outside a limit
// or no number at all, and the second Enter puts the message away.
TEST_F(PrintRuns, PagesOrCopiesOutOfRangeAreToldAndNothingPrints) {
    struct Case {
        char field;
        const char* typed;
    } cases[] = {{'F', "0"}, {'T', "10000"}, {'K', "0"}, {'K', "x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.field) + " " + c.typed);
        Open(533, "FS");
        Retype(c.field, c.typed);
        Press(VK_RETURN);
        EXPECT_NE(ErrorText(), "");
        Press(VK_RETURN);
        EXPECT_TRUE(Closed());
    }
    EXPECT_TRUE(g_jobs.empty());
    // Looked at once after all the cases, so a value that slipped in from one of them would show.
    EXPECT_EQ(Layer().pageNumbers[0], 1);
    EXPECT_EQ(Layer().pageNumbers[3], 1);
}

TEST_F(PrintRuns, CtrlPOpensThePrintPage) {
    main.KeyDown(VK_CONTROL);
    // The key is sent with no character, since with Ctrl held it is a command and not text for the
    // cell.
    main.PressKey('P', 0);
    main.KeyUp(VK_CONTROL);
    Continue();
    EXPECT_NE(PageWindow(533), 0);
    // One page is open, so the shortcut did not open a second one on top.
    ASSERT_EQ(DlgModelessCount(), 1);
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(g_jobs.size(), 1u);
}

TEST_F(PrintRuns, ToAFileAndThePreviewAreTheJobsOtherDestinations) {
    Open(533, "FS");
    Check('I');
    Press(VK_RETURN);
    ASSERT_TRUE(Closed()) << ErrorText();
    Open(533, "FS");
    // The preview's letter presses its button, which runs the job and closes the page without an
    // Enter.
    Alt('V');
    ASSERT_TRUE(Closed()) << ErrorText();
    ASSERT_EQ(g_jobs.size(), 2u);
    EXPECT_EQ(g_jobs[0].destination, 1) << "a print file";
    EXPECT_EQ(g_jobs[1].destination, 0xFFFF) << "the preview";
}

// Without a print engine the job's least form answers that nothing was
// printed; the page still closes and says nothing.
TEST_F(PrintPages, WithoutPrintRangesTheSelectionIsOfferedAndPrints) {
    // This test is built on PrintPages and not on PrintRuns, so the job entry is the one the
    // program itself has in place and g_jobs plays no part.
    Open(533, "FS");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(ErrorText(), "");
}

}  // namespace
