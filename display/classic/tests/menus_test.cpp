// The classic menu runner and its key table: moving the highlight, choosing
// by Enter or first letter, leaving, handlers that go back or show their
// menu again, the two-line layout, the run without display of a glue
// sequence, and what the panel lines show.
#include "display/classic/tests/classic_fixture.h"
#include "display/host/fmtkeys.h"

namespace {

using classictest::ClassicTest;

// Handlers are plain functions and cannot capture, so what they count and what they answer lives
// at file scope.
int g_calls = 0;
int16_t g_answer = 0;
int16_t Counting(uintptr_t) {
    ++g_calls;
    return g_answer;
}
// Counts its calls and does nothing else. As it makes no sound itself, a test can tell a key
// handed to it from a key that beeps.
int g_unmatched = 0;
void Unmatched(int, uint16_t, ClassicMenuItem*) { ++g_unmatched; }

// Four items; Beta and Bravo share their first letter.
ClassicMenuItem g_menu[] = {
    {"Alfa", 0, "first help", 0, nullptr, 10, nullptr},
    {"Beta", 0, "second help", 0, nullptr, 11, nullptr},
    {"Bravo", 0, "third help", 0, Counting, 12, nullptr},
    {"Delta", 0, "fourth help", 0, nullptr, 13, nullptr},
    {nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
};

// The menu table and the counters are shared by the tests built on this fixture, so each test
// starts by putting them back.
class MenuRun : public ClassicTest {
protected:
    void SetUp() override {
        ClassicTest::SetUp();
        g_calls = 0;
        g_answer = 0;
        g_unmatched = 0;
        // The terminator entry carries the routine for unmatched keys. One test sets it; left in
        // place it would swallow the beeps that another test counts.
        g_menu[4].unmatched = nullptr;
    }
};

TEST(PanelKeys, SpecialKeysFoldToTheirPanelCodesAndKeysPastTheTableToZero) {
    // A panel code of 0 is expected both for gaps inside the 0x18 row, such as 0x1802 and 0x181C,
    // and for keys after 0x1827. 0x188A and 0x188D come through unchanged, and 0x0185 loses its
    // high byte while 0x0141 keeps it. 0x10041, which needs more than 16 bits, gives 0.
    struct Case {
        KeyEvent key;
        KeyEvent panel;
    } cases[] = {
        {0x1801, 16}, {0x1803, 6},  {0x1804, 1},  {0x1805, 2},  {0x1806, 3},  {0x1807, 4},
        {0x1808, 21}, {0x1809, 22}, {0x180A, 20}, {0x180B, 19}, {0x180C, 19}, {0x180D, 18},
        {0x1810, 7},  {0x1811, 12}, {0x1812, 11}, {0x1813, 26}, {0x1814, 15}, {0x1815, 13},
        {0x1816, 10}, {0x1817, 9},  {0x1818, 8},  {0x1819, 17}, {0x181A, 23}, {0x181B, 5},
        {0x181D, 14}, {0x181E, 24}, {0x181F, 25}, {0x1824, 31}, {0x1825, 28}, {0x1826, 29},
        {0x1827, 30}, {0x1800, 0},  {0x1802, 0},  {0x181C, 0},  {0x1828, 0},  {0x1850, 0},
        {0x18FF, 0},  {0x188A, 0x188A}, {0x188D, 0x188D}, {0x0185, 0x85}, {0x0141, 0x0141},
        {'a', 'a'},   {0x1B03, 0x1B03}, {0x10041, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyTranslatePanel(c.key), c.panel) << std::hex << c.key;
}

// Each run starts on the first item, so every case can be traced from index 0. End then Backspace
// goes to 3 and back to 2, which is Bravo.
TEST_F(MenuRun, ArrowsHomeEndAndSpaceMoveTheHighlightAroundTheEnds) {
    struct Case {
        std::initializer_list<KeyEvent> keys;
        int16_t result;
    } cases[] = {
        {{kKeyEnter}, 10},
        {{kKeyLeft, kKeyEnter}, 13},               // before the first the last
        {{kKeyEnd, ' ', kKeyEnter}, 10},           // after the last the first
        {{kKeyRight, kKeyRight, kKeyHome, kKeyEnter}, 10},
        {{kKeyEnd, kKeyBackspace, kKeyEnter}, 12},
        {{kKeyRight, kKeyEnter}, 11},
    };
    for (const Case& c : cases) {
        world.keys.clear();
        for (KeyEvent k : c.keys) world.keys.push_back(k);
        // Bravo is the one item with a handler, and the handler's answer becomes the result of the
        // run. Set to 12, it lets the End and Backspace case be checked like the plain items.
        g_answer = 12;
        EXPECT_EQ(ClassicMenuRun(g_menu), c.result);
    }
}

TEST_F(MenuRun, AFirstLetterChoosesAtOnceTheEarlierOfTwoAndInEitherCase) {
    Keys({'b'});
    EXPECT_EQ(ClassicMenuRun(g_menu), 11);
    Keys({'d'});
    EXPECT_EQ(ClassicMenuRun(g_menu), 13) << "a lower-case key and an upper-case name";
    // Bravo would have called its handler, so a count of 0 proves that 'b' took Beta.
    EXPECT_EQ(g_calls, 0);
}

TEST_F(MenuRun, EscapeLeavesAndAnUnknownKeyBeepsButTheSlashDoesNot) {
    // The beep counter is compared by difference, so beeps from earlier tests do not matter.
    const uint32_t beeps = BeepCount();
    Keys({'/', kKeyEscape});
    EXPECT_EQ(ClassicMenuRun(g_menu), kMenuLeft);
    EXPECT_EQ(BeepCount(), beeps);
    // Two beeps are expected, one for 'x' and one for Up, which is not a movement key here.
    Keys({'x', kKeyUp, kKeyEscape});
    EXPECT_EQ(ClassicMenuRun(g_menu), kMenuLeft);
    EXPECT_EQ(BeepCount(), beeps + 2) << "Up falls to the letter rule";
    // With a routine on the terminator, both 'x' and the slash go to it, and neither beeps.
    g_menu[4].unmatched = Unmatched;
    Keys({'x', '/', kKeyEscape});
    EXPECT_EQ(ClassicMenuRun(g_menu), kMenuLeft);
    EXPECT_EQ(g_unmatched, 2);
    EXPECT_EQ(BeepCount(), beeps + 2);
    // A null menu beeps once and is left at once, without a key being queued for it.
    EXPECT_EQ(ClassicMenuRun(nullptr), kMenuLeft);
    EXPECT_EQ(BeepCount(), beeps + 3);
    // A menu holding only its terminator still waits for keys. Enter and Right have no item to act
    // on and beep once each, which takes the total from 3 to 5.
    ClassicMenuItem empty[] = {{nullptr, 0, nullptr, 0, nullptr, 0, nullptr}};
    Keys({kKeyEnter, kKeyRight, kKeyEscape});
    EXPECT_EQ(ClassicMenuRun(empty), kMenuLeft);
    EXPECT_EQ(BeepCount(), beeps + 5);
}

TEST_F(MenuRun, AHandlerGoingBackShowsTheMenuAgainAndClosingLeavesIt) {
    g_answer = kMenuLeft;
    // Two Rights reach Bravo. The second Enter calls the handler again without any movement
    // between, which works only if the highlight survived the redisplay.
    Keys({kKeyRight, kKeyRight, kKeyEnter, kKeyEnter, kKeyEscape});
    EXPECT_EQ(ClassicMenuRun(g_menu), kMenuLeft);
    EXPECT_EQ(g_calls, 2) << "the same item stayed highlighted";
    g_calls = 0;
    // This answer ends the run by itself: no Escape is queued, and the handler is called once.
    g_answer = kMenuClosed;
    Keys({kKeyEnd, kKeyLeft, kKeyEnter});
    EXPECT_EQ(ClassicMenuRun(g_menu), kMenuLeft);
    EXPECT_EQ(g_calls, 1);
    // The nesting count must come back to 0 on this way out too, not only after Escape.
    EXPECT_EQ(MenuRunner().nesting, 0);
}

// The first item has no help text. Its handler runs the menu whose address is in the argument,
// which the test fills in.
ClassicMenuItem g_parent[] = {
    {"Sub", 0, nullptr, 0, ClassicMenuRunEntry, 0, nullptr},
    {"Quit", 0, "leave", 0, nullptr, 99, nullptr},
    {nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
};

TEST_F(MenuRun, EscapeInASubmenuShowsTheParentAgainWithItsHighlight) {
    g_parent[0].argument = reinterpret_cast<uintptr_t>(g_menu);
    // Enter opens the submenu, Escape returns to the parent, Right goes from Sub to Quit and Enter
    // gives 99. Had the highlight moved to Quit in between, Right would have wrapped round to Sub.
    Keys({kKeyEnter, kKeyEscape, kKeyRight, kKeyEnter});
    EXPECT_EQ(ClassicMenuRun(g_parent), 99);
    // The parent's help line names its submenu's items.
    Keys({kKeyEscape});
    ClassicMenuRun(g_parent);
    PanelBufReset();
    MenuHelpLineBuild(nullptr, g_parent, 0);
    PanelBufFlush(2, 80);
    EXPECT_EQ(Line(2), "Alfa  Beta  Bravo  Delta");
}

TEST_F(MenuRun, TheMenuLineHighlightsTheCurrentItemAndTheHelpLineFollowsIt) {
    uint16_t snapshot[80] = {};
    std::string help;
    // The key source captures nothing and reaches the test's locals through statics. They are
    // assigned again below because a static initialiser runs only once.
    static uint16_t* snap = nullptr;
    static std::string* helpOut = nullptr;
    static int reads = 0;
    snap = snapshot;
    helpOut = &help;
    reads = 0;
    classictest::keySource = []() -> KeyEvent {
        // The lines are erased when the run ends, so they must be read while the menu waits for a
        // key. The first read moves to Beta; the second takes the picture and leaves.
        if (++reads == 2) {
            PanelLineRead(1, snap, 80);
            char t[96];
            PanelLineText(2, t, 81);
            *helpOut = t;
            return kKeyEscape;
        }
        return kKeyRight;
    };
    ClassicMenuRun(g_menu);
    std::string line;
    for (uint16_t c : snapshot) line += static_cast<char>(c & 0xFF);
    EXPECT_EQ(line.substr(0, 27), "Alfa  Beta  Bravo  Delta   ");
    for (int i = 0; i < 80; ++i) {
        // Alfa fills cells 0 to 3 and two blanks follow, so Beta lies in cells 6 to 9. The high
        // byte of a cell is its attribute, the low byte its character.
        const bool lit = i >= 6 && i < 10;
        EXPECT_EQ(snapshot[i] & 0xFF00, lit ? kCellHighlight : 0) << i;
        EXPECT_NE(snapshot[i] & 0xFF, 0) << "the line fills to the panel's width: " << i;
    }
    EXPECT_EQ(help.substr(0, 11), "second help");
    EXPECT_EQ(Line(1), "") << "left: the lines are erased";
}

// Twelve names of eight letters with single blanks are wider than the
// panel.
char g_names[12][9];
ClassicMenuItem g_wide[13];

TEST_F(MenuRun, AMenuWiderThanThePanelTakesTwoLinesSplitAtHalfItsItems) {
    for (int i = 0; i < 12; ++i) {
        // One letter and seven dashes make eight characters, which with the terminating zero fill
        // the nine bytes exactly.
        std::snprintf(g_names[i], sizeof g_names[i], "%c-------", 'A' + i);
        g_wide[i] = ClassicMenuItem{g_names[i], 0, "h", 0, nullptr, static_cast<uintptr_t>(i), nullptr};
    }
    g_wide[12] = ClassicMenuItem{nullptr, 0, nullptr, 0, nullptr, 0, nullptr};
    std::string first;
    std::string second;
    static std::string* out[2] = {&first, &second};
    classictest::keySource = []() -> KeyEvent {
        char t[96];
        PanelLineText(0, t, 81);
        *out[0] = t;
        PanelLineText(1, t, 81);
        *out[1] = t;
        // L is the first letter of the twelfth name, so the answer 11 also shows that items on the
        // second line can be chosen.
        return 'L';
    };
    EXPECT_EQ(ClassicMenuRun(g_wide), 11);
    EXPECT_EQ(MenuRunner().breakIndex, -1) << "put back after the run";
    // Each name takes ten cells with its two blanks, so the first six items fill 60.
    EXPECT_EQ(first.substr(0, 60), "A-------  B-------  C-------  D-------  E-------  F-------  ");
    EXPECT_EQ(second.substr(0, 10), "G-------  ");
    EXPECT_EQ(second.size(), 80u) << "the second line fills to the panel's width";
}

TEST_F(MenuRun, AGlueSequenceChoosesByNumberWithoutDrawingAndANumberOutsideBeeps) {
    world.glue = 1;
    const uint32_t beeps = BeepCount();
    // Numbers count from 1: 9 and 0 beep, then 2 chooses Beta.
    Keys({kPanelItemNumber + 9, kPanelItemNumber + 0, kPanelItemNumber + 2});
    EXPECT_EQ(ClassicMenuRun(g_menu), 11);
    EXPECT_EQ(BeepCount(), beeps + 2) << "items 9 and 0 are not in the menu";
    Keys({'a'});
    EXPECT_EQ(ClassicMenuRun(g_menu), 10);
    g_answer = kMenuLeft;
    // Item 3 is Bravo. Its handler goes back, so the menu waits again and takes the Escape.
    Keys({kPanelItemNumber + 3, kKeyEscape});
    EXPECT_EQ(ClassicMenuRun(g_menu), kMenuLeft);
    EXPECT_EQ(g_calls, 1);
    for (int line = 0; line < 3; ++line) EXPECT_EQ(Line(line), "") << "nothing drawn";
}

TEST_F(MenuRun, ItemTextsComeFromTheModulesTextsAndStayOnceFound) {
    // Texts stay once found, so any found by an earlier test must be dropped first.
    ClassicMenusReset();
    world.texts = {{257, "Fil"}, {258, "Filer og biblioteker"}};
    ClassicMenuItem* main = ClassicMainMenu();
    EXPECT_STREQ(MenuItemText(main, 0), "Fil");
    EXPECT_STREQ(MenuItemText(main, 1), "") << "no text yet";
    // The current services are copied so that only the text routine changes.
    FmtModuleServices s = FmtModuleServicesGet();
    s.text = [](int) -> const char* { return "Annet"; };
    FmtModuleServicesSet(s);
    EXPECT_STREQ(MenuItemText(main, 0), "Fil");
    EXPECT_STREQ(MenuItemText(main, 1), "Annet") << "asked again while it had none";
    EXPECT_EQ(MenuItemText(main, 9), nullptr) << "the terminator";
}

TEST(PanelBuffer, TextStopsAtEightyCellsAndAFlushPadsWithBlanks) {
    uint16_t grid[80 * 3] = {};
    static uint16_t* gp = grid;
    gp = grid;
    ClassicGridHooks g;
    g.cells = [](int* c, int* l) -> uint16_t* { *c = 80; *l = 3; return gp; };
    ClassicGridHooksSet(g);
    PanelBufReset();
    std::string longText(100, 'x');
    PanelBufAppendText(longText.c_str());
    EXPECT_EQ(PanelBufUsed(), 80);
    PanelBufAppendCell('y');
    EXPECT_EQ(PanelBufUsed(), 81) << "single cells may fill 160";
    PanelBufReset();
    PanelBufAttributeSet(kCellHighlight);
    PanelBufAppendText("ab");
    // Five cells are written: the two letters and three blanks, which carry the attribute too.
    // Cell 5 stays 0.
    PanelBufFlush(0, 5);
    EXPECT_EQ(grid[0], kCellHighlight | 'a');
    EXPECT_EQ(grid[4], kCellHighlight | ' ');
    EXPECT_EQ(grid[5], 0);
    EXPECT_EQ(PanelBufUsed(), 0);
    // A line that may not be written keeps the buffer.
    PanelBufAppendText("cd");
    PanelBufFlush(5, 10);
    EXPECT_EQ(PanelBufUsed(), 2);
    ClassicGridReset();
}

TEST(DisplayGlue, TextsAndRangePredicates) {
    char out[16];
    EXPECT_STREQ(IntToText(-120, out), "-120");
    EXPECT_STREQ(IntToText(0, out), "0");
    EXPECT_STREQ(ShortToText(-32768, out), "-32768");
    // Sheets of no open file count from sheet A.
    const struct {
        int sheet, relative;
        const char* text;
    } letters[] = {{0, 1, "A"}, {25, 1, "Z"}, {26, 0, "$AA"}, {27, 1, "AB"}, {255, 0, "$IV"}};
    for (const auto& l : letters) EXPECT_STREQ(SheetLettersText(l.sheet, out, l.relative), l.text) << l.sheet;
    // Corners belong to the range: two that share only cell 3,3 overlap, while 3 and 4 merely lie
    // side by side.
    EXPECT_EQ(RangeRecordsOverlap(classictest::Rect(1, 1, 3, 3), classictest::Rect(3, 3, 5, 5)), 1);
    EXPECT_EQ(RangeRecordsOverlap(classictest::Rect(1, 1, 3, 3), classictest::Rect(4, 1, 5, 5)), 0);
    RangeRect none;
    EXPECT_EQ(RangeRecordEmpty(none), 1);
    EXPECT_EQ(ClampShort(-5, 0, 10), 0);
    EXPECT_EQ(ClampShort(10, 0, 10), 10);
    EXPECT_EQ(ClampShort(4, 0, 10), 4);
    RECT r{10, 20, 30, 40};
    // The high word is x and the low word y. The right and bottom edges count as inside, so 30,40
    // is in and 31,40 is out.
    EXPECT_EQ(PointInRect((30u << 16) | 40u, r), 1);
    EXPECT_EQ(PointInRect((31u << 16) | 40u, r), 0);
}

TEST(DisplayGlue, DisplayColoursNeverShowTextInTheBackgroundsColour) {
    struct Case {
        uint8_t back, text, frameBack;
        bool colour, mono;
        uint8_t wantText, wantFrameText;
    } cases[] = {
        {255, 255, 255, true, false, 15, 15},    // none set: text 15
        {15, 15, 0, true, false, 255, 15},       // equal: text none
        {1, 2, 15, true, false, 2, 0xFF},        // frame text as its background: flipped
        {1, 2, 0, false, false, 2, 255},         // no colour: no frame text
        {1, 2, 255, true, true, 2, 0x0F},        // monochrome: 255 meets the background, flipped
    };
    for (const Case& c : cases) {
        // The colours are shared state, so each case starts from the reset values.
        DisplayGlueReset();
        DisplayColours().defaultBackground = c.back;
        DisplayColours().defaultText = c.text;
        DisplayColours().frameBackground = c.frameBack;
        DisplayColoursUpdate(c.colour, c.mono);
        EXPECT_EQ(DisplayColours().defaultText, c.wantText) << int(c.back) << "/" << int(c.text);
        EXPECT_EQ(DisplayColours().frameText, c.wantFrameText) << int(c.frameBack);
    }
    DisplayGlueReset();
}

TEST(DisplayGlue, RepeatedKeysAreTypeAheadThatEachReadUsesUp) {
    DisplayGlueReset();
    static int left = 0;
    classictest::keySource = []() -> KeyEvent { return left-- > 0 ? 0x1807 : kKeyEscape; };
    FmtModuleServices s;
    s.hostRequest = classictest::HostAnswer;
    FmtModuleServicesSet(s);
    KeyQueueRepeat(0x1807, 3);
    EXPECT_EQ(KeyTypeAheadCount(), 3);
    EXPECT_EQ(FmtKeyQueueCount(), 3);
    EXPECT_EQ(KeyProgramQueued(), 1);
    // The counts above are checked before the source has any key to give. Now it yields three, and
    // each read turns 0x1807 into panel code 4 and takes one off the type-ahead.
    left = 3;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(KeyReadTranslated(), 4u);
    EXPECT_EQ(KeyTypeAheadCount(), 0);
    FmtModuleServicesSet(FmtModuleServices{});
    classictest::keySource = nullptr;
    DisplayGlueReset();
}

}  // namespace
