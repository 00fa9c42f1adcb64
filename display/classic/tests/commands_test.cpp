// The classic formatting commands: the codes and ranges they hand to the
// formatting module, the font list under the numbered-font menu, the colour
// swap, and copying formats where the target does not fit.
#include "display/classic/tests/classic_fixture.h"
#include "model/attrs/layer.h"

namespace {

using classictest::Applied;
using classictest::ClassicTest;
using classictest::Rect;
using classictest::Same;
using classictest::w;

// The two colours change places first, and then 0 and 7 are traded for each other in both. Text 0
// on background 7 therefore comes out as it went in, and 0 on 0 becomes 7 on 7, while 1 and 6 are
// merely exchanged.
TEST(ColourSwap, BlackAndWhiteTradePlacesAndTextAndBackgroundExchange) {
    struct Case {
        uint32_t text, back, wantText, wantBack;
    } cases[] = {
        {3, 0, 7, 3}, {0, 7, 0, 7}, {7, 0, 7, 0}, {1, 6, 6, 1}, {0, 0, 7, 7}, {5, 5, 5, 5},
    };
    for (const Case& c : cases) {
        const uint32_t other = 0xF8F8F8FFu;   // every bit outside the two colours
        // Clears both three-bit fields and puts the case's colours in. Text 3 on background 0
        // gives 0xF8F8FBFF, which the swap should turn into 0xF8FBFFFF.
        uint32_t in = (other & ~0x00070700u) | (c.text << 8) | (c.back << 16);
        uint32_t out = AttrColoursSwap(in);
        EXPECT_EQ((out >> 8) & 7, c.wantText) << c.text << "/" << c.back;
        EXPECT_EQ((out >> 16) & 7, c.wantBack) << c.text << "/" << c.back;
        EXPECT_EQ(out & ~0x00070700u, other & ~0x00070700u);
    }
}

// Adds nothing to ClassicTest but a group name. A test queues the prompt's answers in
// world.answers and reads the calls that result from world.applied.
class Outline : public ClassicTest {};

TEST_F(Outline, EachSideOfTheRangeGetsItsLineAndTheRowsAroundAreRepainted) {
    // Static so that the lambda below can write to it without a capture.
    static RangeRect repainted;
    FmtModuleServices s = FmtModuleServicesGet();
    s.rectInvalidate = [](const RangeRect& r) { repainted = r; };
    FmtModuleServicesSet(s);
    world.answers = {Rect(1, 4, 3, 8)};   // B5..D9
    EXPECT_EQ(OutlineCommand(1), 0);
    ASSERT_EQ(world.applied.size(), 4u);
    const Applied want[] = {
        {0xC201, Rect(1, 4, 1, 8)},
        {0xD201, Rect(3, 4, 3, 8)},
        {0xE201, Rect(1, 4, 3, 4)},
        {0xF201, Rect(1, 8, 3, 8)},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(world.applied[i].code, want[i].code);
        EXPECT_TRUE(Same(world.applied[i].range, want[i].range)) << i;
    }
    // The repainted range reaches one row beyond the outline on each side, rows 3 to 9 for rows 4
    // to 8 counted from zero, while the columns stay the same.
    EXPECT_TRUE(Same(repainted, Rect(1, 3, 3, 9))) << "rows 4 to 10";
    // The sides are applied as four narrower ranges, so this checks that the current range ends as
    // the one answered and not as the last side.
    EXPECT_TRUE(Same(*FmtFormatRange(), Rect(1, 4, 3, 8))) << "the range is put back";
    EXPECT_EQ(PromptRefreshMarkByte(), 255);
}

TEST_F(Outline, StyleZeroClearsTheShadowAndAShadowStyleSetsItButModeTwoLeavesIt) {
    world.answers = {Rect(0, 0, 0, 0)};
    OutlineCommand(0);
    // One shadow code comes first and the four sides follow, which makes five.
    ASSERT_EQ(world.applied.size(), 5u);
    EXPECT_EQ(world.applied[0].code, kCodeShadowOff);
    // In a range of a single cell all four sides fall on that same cell.
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(Same(world.applied[i].range, Rect(0, 0, 0, 0)));
    EXPECT_EQ(world.applied[4].code, 0xF200);

    world.applied.clear();
    world.answers = {Rect(0, 0, 1, 1)};
    // The 4 asks for the shadow and the 2 is the line style. Only the style reaches the low byte
    // of the side codes, so the left side is 0xC202.
    OutlineCommand(4 | 2);
    ASSERT_EQ(world.applied.size(), 5u);
    EXPECT_EQ(world.applied[0].code, kCodeShadowOn);
    EXPECT_EQ(world.applied[1].code, 0xC202);

    FmtModuleServices s = FmtModuleServicesGet();
    // In this mode the same command as at the start of the test sends the four sides without a
    // shadow code before them.
    s.formatMode = []() -> uint8_t { return 2; };
    FmtModuleServicesSet(s);
    world.applied.clear();
    world.answers = {Rect(0, 0, 1, 1)};
    OutlineCommand(0);
    EXPECT_EQ(world.applied.size(), 4u) << "no shadow code";
}

TEST_F(Outline, ACancelledPromptChangesNothingAndAFailedApplyReportsIt) {
    EXPECT_EQ(OutlineCommand(1), kMenuLeft);
    EXPECT_TRUE(world.applied.empty());
    world.texts[kTextFmtFailed] = "Formateringen mislyktes";
    FmtModuleServices s = FmtModuleServicesGet();
    s.rangeApply = [](uint16_t code, const RangeRect& r) -> ErrCode {
        // Goes through the pointer w because a lambda without captures cannot reach the fixture's
        // member world.
        w->applied.push_back({code, r});
        return 9218;
    };
    FmtModuleServicesSet(s);
    world.answers = {Rect(0, 0, 1, 1)};
    OutlineCommand(1);
    // The first failure does not stop the command: the other three sides are still attempted.
    EXPECT_EQ(world.applied.size(), 4u);
    EXPECT_EQ(PanelErrorPending(), 1) << "the failure text waits for the panel";
}

class FontMenu : public ClassicTest {};

TEST_F(FontMenu, FontTwoAppliesItsCodeToTheAnsweredRange) {
    world.answers = {Rect(1, 1, 3, 3)};   // B2..D4
    Keys({'2'});
    EXPECT_EQ(FontMenuRun(NumberedFontMenu()), 0);
    ASSERT_EQ(world.applied.size(), 1u);
    EXPECT_EQ(world.applied[0].code, 0x0301);
    EXPECT_TRUE(Same(world.applied[0].range, Rect(1, 1, 3, 3)));
}

TEST_F(FontMenu, F6ShowsTheFontListOnTheEnlargedPanelAndHidesItAgain) {
    static std::vector<int> linesSeen;
    static std::vector<std::string> listLine;
    linesSeen.clear();
    listLine.clear();
    static int reads = 0;
    // Statics outlive the test, so the counter and the lists start afresh in case it is run again
    // in the same process.
    reads = 0;
    classictest::keySource = []() -> KeyEvent {
        linesSeen.push_back(w->lines);
        char t[96];
        PanelLineText(4, t, 81);
        listLine.push_back(t);
        const KeyEvent keys[] = {0x180D, 0x180D, 0x180D, 'x', kKeyEscape};
        return keys[reads++];
    };
    const uint32_t beeps = BeepCount();
    EXPECT_EQ(FontMenuRun(NumberedFontMenu()), kMenuLeft);
    // Three lines at first, 13 after the first F6, 3 after the second and 13 after the third; the
    // 'x' leaves the list up.
    EXPECT_EQ(linesSeen, (std::vector<int>{3, 13, 3, 13, 13}));
    EXPECT_EQ(listLine[1].substr(0, 6), "  1:  ") << "font 1 on line 4";
    EXPECT_EQ(BeepCount(), beeps + 1) << "another unmatched key beeps";
    EXPECT_FALSE(FontListShown()) << "leaving the menu hides the list";
    EXPECT_EQ(world.lines, 3);
}

TEST_F(FontMenu, LeavingTheRangePromptShowsTheListAgain) {
    // F6 shows the list, and '3' starts a font command whose prompt has no answer and is left at
    // once. That returns to the menu, which Escape then ends.
    Keys({0x180D, '3', kKeyEscape});
    FontMenuRun(NumberedFontMenu());
    // Shown by F6, hidden for the prompt, shown again when it was left.
    int expands = 0;
    for (auto& [n, a] : world.shell) expands += n == 3 && a == 0;
    EXPECT_EQ(expands, 2);
    EXPECT_TRUE(world.applied.empty());
}

TEST_F(ClassicTest, CopyingFormatsToColumn254OfAThreeColumnSourceDoesNotFit) {
    static int copies = 0;
    copies = 0;
    classictest::picks = {RangeRecordFromRect(Rect(0, 0, 2, 0)), RangeRecordFromRect(Rect(254, 0, 254, 0))};
    world.texts[kTextFmtNoRoom] = "Ikke plass til formatene";
    ClassicMenuHooks h = ClassicMenuHooksGet();
    h.formatsCopy = [](const RangeRecord&, const RangeRecord&, int) -> ErrCode {
        ++copies;
        return kErrOk;
    };
    ClassicMenuHooksSet(h);
    // The result is 0 although nothing was copied; the refusal shows in the pending panel error
    // instead.
    EXPECT_EQ(FormatsCopyCommand(0), 0);
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(PanelErrorPending(), 1);
    // Without this the error from the first copy would still be pending at the last check.
    PanelErrorsReset();
    classictest::picks = {RangeRecordFromRect(Rect(0, 0, 2, 0)), RangeRecordFromRect(Rect(253, 0, 253, 0))};
    FormatsCopyCommand(0);
    EXPECT_EQ(copies, 1) << "253 leaves room for three columns";
    EXPECT_EQ(PanelErrorPending(), 0);
}

TEST_F(ClassicTest, TheRequestRoutineRunsTheFormattingCommandWithItsCode) {
    world.answers = {Rect(0, 0, 0, 0), Rect(1, 1, 1, 1)};
    // The first word selects the request and the second is the code handed on.
    const uintptr_t words[] = {1, 0x0302};
    EXPECT_EQ(FmtMenuRequest(words, 2), 0);
    ASSERT_EQ(world.applied.size(), 1u);
    EXPECT_EQ(world.applied[0].code, 0x0302);
    const uintptr_t unknown[] = {99, 0};
    EXPECT_EQ(FmtMenuRequest(unknown, 2), 0);
    // With a count of zero the words are not to be acted on, although the array still holds a
    // valid request.
    EXPECT_EQ(FmtMenuRequest(words, 1 - 1), 0);
}

TEST_F(ClassicTest, PrintingTheGraphicsTakesTheSelectedChartOrThePageAsTheLayoutSays) {
    static std::vector<uint16_t> job;
    FmtModuleServices s = FmtModuleServicesGet();
    s.printJobRun = [](uint16_t c, uint16_t a, uint16_t n, uint16_t e, uint16_t v) -> int16_t {
        job = {c, a, n, e, v};
        return 0;
    };
    FmtModuleServicesSet(s);
    uint8_t* options = FmtPageLayoutWorking()->bytes + FmtPage::kOptions;
    // The test writes straight into the working page layout, so the two bytes are saved here and
    // put back after the loop to keep the change from later tests.
    const uint8_t saved[2] = {options[0], options[1]};
    struct Case {
        int selected, glue;
        uint8_t first, second;
        std::vector<uint16_t> job;
    } cases[] = {
        // Without a chart layer no sheet has a selected chart: the page.
        {0, 0, 0x10, 0, {9, 15, 1, 0, 0}},
        {0, 0, 0x00, 0, {9, 127, 1, 0, 0}},
        {0, 0, 0x40, 0, {9, 127, 1, 0, 0}},
        {0, 1, 0x10, 0x01, {9, 15, 1, 0, 0}},
        {0, 1, 0x10, 0x03, {9, 15, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        world.glue = c.glue;
        options[0] = c.first;
        options[1] = c.second;
        // The second and third cases expect the same job, so a run that printed nothing would pass
        // on the earlier result if this were not cleared.
        job.clear();
        EXPECT_EQ(GraphicsOutputRun(3, 0, 9, 0), 0);
        EXPECT_EQ(job, c.job) << c.selected << " " << int(c.first);
    }
    options[0] = saved[0];
    options[1] = saved[1];
    EXPECT_EQ(GraphicsOutputRun(4, 0, 9, 0), 0);
}

}  // namespace
