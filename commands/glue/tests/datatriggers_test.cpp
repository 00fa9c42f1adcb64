// The data pages' actions driven through a trigger's controls, on the
// fully started program: a field the command needs, left empty or wrong,
// is refused with the command's own message and the sheet stays as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/glue/datapages.h"
#include "commands/glue/tests/fake_controls.h"
#include "commands/glue/triggers.h"
#include "core/app/errors.h"
#include "core/app/restext.h"
#include "core/errcode.h"
#include "files/tests/workbook_fixture.h"
#include "model/cells/entry.h"
#include "model/structure/structure.h"
#include "platform/user/testapi.h"
#include "testsupport/full_start.h"
#include "testsupport/model_fixture.h"

namespace {

using gluetest::FakeControls;
using testsupport::CellAt;

// These tests open no page: they hand FrameDataDialogAction a set of fake controls holding the
// texts and button values a page would have, let the program settle, and then compare cells and
// error messages. The messages arrive here through the hook the fixture installs, since a hook
// that is a plain function has nowhere else to keep them. The list is shared by the whole file, so
// it is emptied before each test and again before each refused case.
std::vector<std::string> g_boxes;

// The error box, caught with the text it would show.
int CatchBox(uint16_t, HWND, const char* text, bool) {
    // The text is copied into a string, so it stays readable after the caller's buffer is gone.
    g_boxes.push_back(text);
    return 1;
}

struct DataTriggers : ::testing::Test {
    ErrHooks saved;

    void SetUp() override {
        // A skip here leaves the program unstarted and the hooks unsaved, which is why TearDown
        // returns early for a skipped test.
        if (!testsupport::HaveProgramFiles()) GTEST_SKIP() << "program files not built";
        testsupport::FullStartPrepare([](int) {}, wstest::StopWhenIdle);
        ASSERT_EQ(testsupport::FullStart(), 0);
        // Startup work is finished before the list is emptied and the hook set, so nothing left
        // over from it is counted as a refusal.
        wstest::Settle();
        g_boxes.clear();
        saved = ErrGetHooks();
        // Starting from a copy of the current hooks replaces the error box alone; the others keep
        // working as the program set them.
        ErrHooks catching = saved;
        catching.showDialog = CatchBox;
        ErrSetHooks(catching);
    }
    void TearDown() override {
        if (IsSkipped()) return;
        ErrSetHooks(saved);
        testsupport::FullStartEnd();
    }
};

TEST_F(DataTriggers, AFieldTheCommandNeedsIsRefusedWithItsOwnMessage) {
    // A 2 x 2 matrix that has no inverse, records in A1..B4, a key outside.
    const char* cells[][2] = {{"A1", "1"}, {"B1", "2"}, {"A2", "2"}, {"B2", "4"}, {"A3", "3"}, {"B3", "5"},
                              {"A4", "4"}, {"B4", "1"}};
    for (const auto& c : cells) testsupport::Enter(c[0], c[1]);
    struct Case {
        const char* what;
        uint16_t action;
        // Texts and values are indexed by the position in which the action reads its controls; an
        // empty text is a field left blank.
        std::vector<std::string> texts;
        std::vector<int> values;
        ErrCode expected;
    };
    // The value set to 1 picks the kind: for the matrix, position 0 multiplies and 1 inverts; for
    // the what-if table, 0 is one input, 2 three inputs and 3 the labelled table, with the table
    // range in text 4. The matrix in A1..B2 is singular because 1*4 - 2*2 = 0.
    const Case cases[] = {
        {"regression without X", kActionRegression, {"", "b1..b4", "h1"}, {0, 0, 0, 0}, kErrRegressionX},
        {"regression without Y", kActionRegression, {"a1..a4", "", "h1"}, {0, 0, 0, 0}, kErrRegressionY},
        {"regression without output", kActionRegression, {"a1..a4", "b1..b4", ""}, {0, 0, 0, 0}, kErrOutputRange},
        {"inverse without output", kActionMatrix, {"", "", "a1..b2", "", ""}, {0, 1, 0, 0, 0}, kErrNotARange},
        {"singular inverse", kActionMatrix, {"", "", "a1..b2", "", "h1"}, {0, 1, 0, 0, 0}, kErrMatrixSingular},
        {"product without second", kActionMatrix, {"", "", "a1..b2", "", "h1"}, {1, 0, 0, 0, 0}, kErrNotARange},
        {"three inputs without formula", kActionWhatIf, {"", "", "", "", "h1..i3", "", "a1", "a2", "a3", "", "", "", ""},
         {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kErrTableNotRange},
        {"one input without the cell", kActionWhatIf, {"", "", "", "", "h1..i3", "", "", "", "", "", "", "", ""},
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kErrTableNotRange},
        {"labelled without formulas", kActionWhatIf, {"", "", "", "", "h1..h3", "", "", "", "", "g1..g3", "", "", "a1"},
         {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kErrTableRangeMissing},
        {"labelled with more input cells than variables", kActionWhatIf,
         {"", "", "", "", "h1..h3", "a1..b1", "", "", "", "g1..g3", "", "", "c1,c2"},
         {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kErrTableNoVariable},
        {"frequency without bins", kActionFrequency, {"a1..a4", ""}, {0, 0}, kErrNotARange},
        {"parse without output", kActionParse, {"a1..a4", "", ""}, {0, 0, 0}, kErrParseNoOutput},
        {"transpose without a place", kActionTranspose, {"a1..b1", "", "", "", ""}, {0, 0, 1, 0, 0}, kErrNotARange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_boxes.clear();
        FakeControls controls(static_cast<int>(c.texts.size()));
        controls.texts = c.texts;
        controls.values = c.values;
        // A refused command still returns 0, because the action was recognised; the refusal shows
        // only in the box.
        EXPECT_EQ(FrameDataDialogAction(c.action, controls), 0);
        wstest::Settle();
        ASSERT_EQ(g_boxes.size(), 1u);
        // The error code serves directly as the id of its message text. The text is searched for
        // within the box, so anything around it does not matter.
        EXPECT_NE(g_boxes[0].find(ResTextById(static_cast<ResTextId>(c.expected))), std::string::npos) << g_boxes[0];
        // The sheet is not rebuilt between cases, so a case that wrote to H1 or changed the
        // records would also disturb the ones after it.
        EXPECT_EQ(wstest::CellText(CellAt("H1")), "");
        EXPECT_EQ(wstest::CellText(CellAt("A1")), "N1") << "the records stay where they were";
        EXPECT_EQ(wstest::CellText(CellAt("B4")), "N1");
    }
}

// The page's fields reach the table in their roles: the formula cell, then
// the inputs down, across and through the sheets.
TEST_F(DataTriggers, AThreeInputTableTakesItsFieldsInTheirRoles) {
    ASSERT_EQ(SheetsInsert(0, 1, true), kErrOk);
    // Weights of 100, 10 and 1 give each input its own digit, so a result shows which value went
    // into which cell.
    const char* cells[][2] = {{"A:A1", "0"}, {"A:B1", "0"}, {"A:C1", "0"}, {"A:D1", "+A:A1*100+A:B1*10+A:C1"}};
    for (const auto& c : cells) testsupport::Enter(c[0], c[1]);
    for (const char* sheet : {"A:", "B:"}) {
        std::string at = sheet;
        // Both sheets get the same values down and across; E1, the corner on each sheet, holds the
        // value for the third input, 1 on A and 2 on B.
        const char* rows[][2] = {{"E1", sheet[0] == 'A' ? "1" : "2"}, {"F1", "1"}, {"G1", "2"}, {"E2", "3"}, {"E3", "4"}};
        for (const auto& r : rows) testsupport::Enter((at + r[0]).c_str(), r[1]);
    }
    FakeControls controls(13);
    controls.texts = {"", "", "", "", "a:e1..b:g3", "a:d1", "a:a1", "a:b1", "a:c1", "", "", "", ""};
    controls.values[2] = 1;
    EXPECT_EQ(FrameDataDialogAction(kActionWhatIf, controls), 0);
    wstest::Settle();
    EXPECT_TRUE(g_boxes.empty());
    // F2 on sheet A takes 3 from down, 1 from across and 1 from the sheet: 311. G3 gives 4, 2, 1,
    // and F2 on sheet B differs only in the last digit.
    EXPECT_EQ(wstest::CellText(CellAt("A:F2")), "N311");
    EXPECT_EQ(wstest::CellText(CellAt("A:G3")), "N421");
    EXPECT_EQ(wstest::CellText(CellAt("B:F2")), "N312");
}

TEST_F(DataTriggers, ActionsOfOtherPagesAreLeftToThem) {
    // With no controls to read, the answer has to come from the action number alone.
    FakeControls none(0);
    for (uint16_t action : {1500, 1737, 1731, 1929, 1942}) {
        EXPECT_EQ(FrameDataDialogAction(action, none), kFrameActionUnknown) << action;
    }
}

}  // namespace
