// The style, view and macro dialogs' actions driven through a trigger's
// controls on the fully started program: refusals shown with nothing
// changed, pages left with nothing chosen, several selected ranges, and
// the list fillers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/glue/formatpages.h"
#include "commands/glue/tests/fake_controls.h"
#include "commands/glue/tests/trigger_fixture.h"
#include "commands/glue/triggers.h"
#include "commands/macro/play.h"
#include "display/select/selection.h"
#include "files/tests/workbook_fixture.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fmtcmds.h"
#include "model/attrs/fontattrs.h"
#include "model/numbers/intl.h"
#include "model/views/viewquery.h"
#include "model/names/rangenames.h"
#include "platform/user/testapi.h"
#include "testsupport/full_start.h"
#include "testsupport/model_fixture.h"

namespace {

using gluetest::FakeControls;
using testsupport::CellAt;

using gluetest::g_boxes;

// Word and Font read a cell's stored attributes back from the model, so a test judges an action by
// what the cell holds and not by the action's result alone. Both take a cell name such as "A1" and
// read at the moment of the call, so a value needed for comparison must be taken before the action
// runs.
struct FormatTriggers : gluetest::TriggerTest {
    static AttrWord Word(const char* cell) { return CellAttrWordGet(CellAt(cell)); }
    static FmtFontDesc Font(const char* cell) {
        uint8_t record[kStyleRecordSize] = {};
        FmtFontDesc font;
        int sizes[2] = {};
        CellStyleAccess(CellAt(cell), 0, true, record, &font, sizes);
        return font;
    }
};

// Numerisk format's controls: family list, decimals, parentheses, range.
FakeControls NumberFormat(int family, const char* decimals, bool parens, const char* range) {
    // The positions are the contract with action 1731: 0 the family, 1 the decimals, 2 the
    // parentheses, 3 the range. A fifth control exists but keeps its default. Family -1 stands for
    // no choice in the list.
    FakeControls c(5);
    c.chosen[0] = family;
    c.texts[1] = decimals;
    c.values[2] = parens ? 1 : 0;
    c.texts[3] = range;
    return c;
}

TEST_F(FormatTriggers, RefusedValuesAreShownAndChangeNothing) {
    testsupport::Enter("A1", "1234.5");
    const AttrWord before = Word("A1");
    FakeControls tooMany = NumberFormat(kFormatFamilyFixed, "16", false, "A1");
    // The text starts with a valid digit, so a reader that stopped at the first bad character
    // would take it as 2 decimals.
    FakeControls notANumber = NumberFormat(kFormatFamilyFixed, "2x", false, "A1");
    FakeControls badRange = NumberFormat(kFormatFamilyFixed, "2", false, "A1..");
    FakeControls sizeZero(6), sizeTooBig(6), wrapGeneral(10);
    // On the font page text 1 is the size and text 5 the range.
    sizeZero.texts = {"", "0", "", "", "", "A1"};
    sizeTooBig.texts = {"", "1000", "", "", "", "A1"};
    // Bold is ticked beside the bad size, so a page applied halfway would show as a bold A1 in the
    // loop below.
    sizeTooBig.values[2] = sizeZero.values[2] = 1;
    // General alignment does not wrap.
    wrapGeneral.values[0] = 1;
    wrapGeneral.values[8] = 1;
    wrapGeneral.texts[9] = "A1";
    struct Case {
        const char* what;
        uint16_t action;
        FakeControls* controls;
    };
    const Case cases[] = {
        {"16 decimals", 1731, &tooMany},
        {"decimals that are no number", 1731, &notANumber},
        {"a range that is none", 1731, &badRange},
        {"size 0", kActionFontApply, &sizeZero},
        {"size 1000", kActionFontApply, &sizeTooBig},
        {"wrapped general text", kActionAlignApply, &wrapGeneral},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Emptied for each case, so the count of one belongs to this refusal and not to an earlier
        // one.
        g_boxes.clear();
        // A refusal still returns 0, as a successful action does; only the message box and the
        // unchanged cell tell them apart.
        EXPECT_EQ(FrameFormatDialogAction(k.action, *k.controls), 0);
        EXPECT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(Word("A1"), before);
        EXPECT_EQ(Font("A1").styleFlags & kFontBold, 0);
    }
}

TEST_F(FormatTriggers, APageWithNothingChosenStaysOpen) {
    // Ten controls reach the highest position used here, the alignment page's range at 9.
    FakeControls none(10);
    FakeControls noFormat = NumberFormat(-1, "2", false, "A1");
    const uint16_t actions[] = {kActionAlignApply, kActionBordersApply, kActionTitlesFreeze, kActionWindowSplit,
                                kActionMacroRun};
    for (uint16_t action : actions) {
        EXPECT_EQ(FrameFormatDialogAction(action, none), kTriggerFailed) << action;
    }
    EXPECT_EQ(FrameFormatDialogAction(1731, noFormat), kTriggerFailed);
    // Unlike a refused value, a missing choice shows no box; the failed result is the only sign.
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(FrameFormatDialogAction(1500, none), kFrameActionUnknown) << "not an action of these dialogs";
}

TEST_F(FormatTriggers, AnEmptyRangeFormatsEveryRangeOfTheSelection) {
    testsupport::Enter("A1", "1");
    testsupport::Enter("C3", "2");
    SelListAppend(RangeMake(CellAt("A1"), CellAt("A2")));
    SelListAppend(RangeMake(CellAt("C3"), CellAt("C3")));
    FakeControls c = NumberFormat(kFormatFamilyFixed, "3", true, "");
    EXPECT_EQ(FrameFormatDialogAction(1731, c), 0);
    for (const char* cell : {"A1", "C3"}) {
        // The low seven bits carry the format, and Fixed with 3 decimals reads 0x03. The
        // parentheses are a separate bit, 0x200, checked on its own.
        EXPECT_EQ(Word(cell) & 0x7F, 0x03u) << cell << ": Fixed, 3 decimals";
        EXPECT_NE(Word(cell) & 0x200, 0u) << cell << ": in parentheses";
    }
    // The two outside cells are compared with each other, so the test does not depend on which
    // format the sheet starts with.
    EXPECT_EQ(Word("B1") & 0x7F, Word("D9") & 0x7F) << "cells outside keep the sheet's format";
}

TEST_F(FormatTriggers, FontChangesOnlyWhatThePageShows) {
    FakeControls bold(6);
    bold.values[2] = 1;
    bold.texts[1] = "18";
    bold.texts[5] = "B2";
    ASSERT_EQ(FrameFormatDialogAction(kActionFontApply, bold), 0);
    // An empty size keeps the cell's; italic goes on, bold off.
    FakeControls italic(6);
    // Value 2, bold, stays unticked and text 1, the size, stays empty. The unticked box clears
    // bold, while the empty size leaves the 18 set above.
    italic.values[3] = 1;
    italic.texts[5] = "B2";
    ASSERT_EQ(FrameFormatDialogAction(kActionFontApply, italic), 0);
    FmtFontDesc f = Font("B2");
    EXPECT_EQ(f.size, 18);
    // Masking both bits and comparing with italic alone checks two things at once: italic was set
    // and bold was cleared.
    EXPECT_EQ(f.styleFlags & (kFontBold | kFontItalic), kFontItalic);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(FormatTriggers, TheNamesListShowsTheFilesDefinedNamesOnly) {
    // SALG is assigned before BUDSJETT, yet the list is expected the other way round, so the order
    // shown is alphabetical and not that of assignment.
    ASSERT_EQ(RangeNameAssign("SALG", CellAt("A1"), CellAt("A3"), 0), kErrOk);
    ASSERT_EQ(RangeNameAssign("BUDSJETT", CellAt("B1"), CellAt("B1"), 0), kErrOk);
    ASSERT_EQ(RangeNameHiddenAssign("SKJULT", CellAt("C1"), CellAt("C1"), static_cast<int16_t>(FileCurrent())),
              kErrOk);
    // Declared without a range, so the name exists but must stay out of the list, as the hidden
    // one does.
    ASSERT_NE(RangeNameDeclare("UDEFINERT", static_cast<int16_t>(FileCurrent())), 0u);
    FakeControls c(1);
    // The list fillers answer 1 where the apply actions answer 0.
    EXPECT_EQ(FrameFormatDialogAction(kActionNamesListFill, c), 1);
    EXPECT_EQ(c.lists[0], (std::vector<std::string>{"BUDSJETT", "SALG"}));

    FakeControls formats(3);
    EXPECT_EQ(FrameFormatDialogAction(kActionFormatListFill, formats), 1);
    EXPECT_EQ(formats.lists[0].size(), static_cast<size_t>(kFormatFamilies));
    EXPECT_EQ(formats.lists[0][kFormatFamilyFixed], "Fast antall desimaler");
    EXPECT_EQ(formats.texts[1], "2");
    EXPECT_EQ(formats.lists[2][27], "Norge");
}

// The zero field and the currency lists reach the frame as any trigger
// does, and set what the option lines they run name.
TEST_F(FormatTriggers, TheZeroFieldAndTheCurrencyListsSetTheirSettings) {
    // The lines play once the page is left.
    auto Played = [] {
        // Must run after each action and before its setting is read, since the action itself only
        // leaves lines to be played.
        MacroPlay();
        wstest::Settle();
    };
    const int sheet = ModelPaneCurrentSheet();
    struct Case {
        const char* typed;
        const char* label;   // the sheet's zero label; "" when zeros show as numbers
    };
    // Text without a label prefix gains a quote, so nil becomes "nil with one leading quote, and
    // an empty field becomes the quote alone. ^- already has a prefix and is kept. The 0 comes
    // last, so its empty result also shows that the label left by ^- was cleared.
    const Case cases[] = {{"nil", "\"nil"}, {"", "\""}, {"^-", "^-"}, {"0", ""}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        FakeControls zero(1);
        zero.texts[0] = k.typed;
        EXPECT_EQ(FrameDialogAction(kActionZeroDisplay, zero), 0);
        Played();
        char label[600] = {};
        GlobalZeroLabelGet(sheet, label, sizeof label);
        EXPECT_STREQ(label, k.label);
    }

    FakeControls program(1), sheetOwn(1), none(1);
    // The stored currency is the list position plus one: position 1 gives 2 for the program,
    // position 0 gives 1 for the sheet.
    program.chosen[0] = 1;
    sheetOwn.chosen[0] = 0;
    EXPECT_EQ(FrameDialogAction(kActionCurrencyProgram, program), 0);
    Played();
    EXPECT_EQ(IntlDefaultCurrency(), 2);
    EXPECT_EQ(FrameDialogAction(kActionCurrencySheet, sheetOwn), 0);
    Played();
    EXPECT_EQ(SheetDefaultCurrency(sheet), 1);
    // With nothing chosen this action returns 0, not kTriggerFailed as the format pages do.
    EXPECT_EQ(FrameDialogAction(kActionCurrencySheet, none), 0);
    Played();
    EXPECT_EQ(SheetDefaultCurrency(sheet), 1) << "none chosen: the currency stays";
    // The front box is read only when the check fails, and then the list is not empty.
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

}  // namespace
