// The criteria control on a page of its companions, as the criteria dialogs
// hold it: it opens on a query without criteria with one condition being
// edited and the companions enabled, what is typed into them becomes the
// condition, a value beyond 511 bytes is cut there, and the criteria the
// dialog is accepted with is the one typed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "database/criteria/control.h"
#include "database/criteria/critlib.h"
#include "database/criteria/texts.h"
#include "database/query/querylib.h"
#include "dialogs/controls/tests/page_fixture.h"

namespace {

using pagefixture::Control;
using pagefixture::LinkToControl;

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// These are positions in the list Controls() returns, used by Object, Item and LinkToControl
// alike, so both must keep the same order.
enum : uint16_t { kField, kOperator, kValue, kGrid, kOk };

// The criteria list links to the three combos as its companions, in the order field, operator,
// value.
std::vector<Control> Controls() {
    const uint32_t combo = kChild | WS_BORDER | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL;
    return {
        {kSlotCombo, 104, "Ridirero", "", combo, 8, 8, 70, 60},
        {kSlotCombo, 106, "Ridirero", "", combo, 84, 8, 30, 60},
        {kSlotCombo, 108, "Ridirero", "", combo, 120, 8, 90, 60},
        {kSlotCriteria, 110, "Gimlistbox", "", kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 8, 28,
         202, 56, 0, 0, {LinkToControl(kField), LinkToControl(kOperator), LinkToControl(kValue)}},
        {kSlotPushButton, IDOK, "Gimbutton", "OK", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 216, 8, 36, 14},
    };
}

struct CriteriaDialog : pagefixture::Page {
    // The control is installed before the grid gets kDlgMsgCreated, and the page is shown after
    // that. The 0 in the last argument opens the control; Accept sends the same message with the
    // page there.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Load(Controls(), kField, 260, 92));
        CriteriaControlInstall();
        ASSERT_EQ(DlgSend(Object(kGrid), 0, kDlgMsgCreated, 0, 0, 0), 0);
        ASSERT_NO_FATAL_FAILURE(Show());
        ASSERT_NE(CritLibrary(), nullptr);
    }
    std::string Text(uint16_t i) {
        // Large enough for the 600 characters one test types, as GetWindowText would cut the text
        // to fit a smaller buffer.
        char text[1200] = {};
        GetWindowText(pagefixture::Page::Item(i), text, sizeof text);
        return text;
    }
    void TypeInto(uint16_t i, const std::string& text) {
        // The first idle run lets the change of focus take effect before any character is posted;
        // the second delivers the characters.
        SetFocus(pagefixture::Page::Item(i));
        UserRunUntilIdle();
        for (char ch : text) HeadlessPostChar(static_cast<uint8_t>(ch));
        UserRunUntilIdle();
    }
    std::string Line(int16_t i) {
        // The message takes a far address, so the buffer is an allocated block. Its text is copied
        // out before the block is freed.
        char* out = static_cast<char*>(MemAllocBlock(700));
        DlgSend(Object(kGrid), 0, LB_GETTEXT, 0, static_cast<uint16_t>(i), MemFarOf(out));
        std::string s = out;
        MemFreeBlock(out);
        return s;
    }
    // The criteria the dialog is accepted with, as the recorder writes it.
    std::string Accept() {
        DlgSend(Object(kGrid), 0, kDlgMsgCreated, 0, 0, page);
        // Taking the criteria hands the grid over, so it is freed here once its text is written.
        CritGrid* g = CriteriaControlTakeAccepted();
        if (!g) return "none";
        char text[kCriteriaRecordedText] = {};
        ErrCode rc = CriteriaText(text, sizeof text, kCriteriaTextGiven, 0, g);
        CritLibrary()->free(g);
        return rc == kErrOk ? text : "error";
    }
};

TEST_F(CriteriaDialog, OpensWithOneConditionBeingEditedAndTheCompanionsEnabled) {
    // Without criteria the list is not empty: it holds one blank condition, already selected.
    EXPECT_EQ(DlgSend(Object(kGrid), 0, LB_GETCOUNT, 0, 0, 0), 1);
    EXPECT_EQ(DlgSend(Object(kGrid), 0, LB_GETCURSEL, 0, 0, 0), 0);
    for (uint16_t i : {kField, kOperator, kValue}) {
        EXPECT_TRUE(IsWindowEnabled(pagefixture::Page::Item(i))) << i;
        EXPECT_EQ(Text(i), "") << i;
    }
    EXPECT_EQ(DlgSend(Object(kGrid), 0, kCriteriaMsgIsCurrent, 0, 0, 0), 1);
    EXPECT_EQ(DlgSend(Object(kGrid), 0, kCriteriaMsgHasCriteria, 0, 0, 0), 1);
}

TEST_F(CriteriaDialog, WhatIsTypedIntoTheCompanionsBecomesTheCondition) {
    TypeInto(kField, "Region");
    TypeInto(kOperator, "<>");
    TypeInto(kValue, "Nord \"x\"");
    ASSERT_EQ(DlgSend(Object(kGrid), 0, kCriteriaMsgStore, 0, 0, 0), 0);
    // The list shows the value as typed. The recorded text below puts it in quotes and doubles
    // those inside, so Nord "x" becomes "Nord ""x""".
    EXPECT_EQ(Line(0), "Region <> Nord \"x\"");
    const char* tmp = std::getenv("TMPDIR");
    // Pending painting is finished before the picture is written. The picture is for looking at;
    // nothing compares it.
    UserRunUntilIdle();
    UserFlushScreen();
    HeadlessWritePng((std::string(tmp != nullptr ? tmp : "/tmp") + "/criteria_dialog.png").c_str());
    EXPECT_EQ(Accept(), "Region <> \"Nord \"\"x\"\"\"");
}

TEST_F(CriteriaDialog, ClosingWithoutAcceptingHandsNoCriteriaOver) {
    TypeInto(kField, "Region");
    TypeInto(kOperator, "=");
    TypeInto(kValue, "Nord");
    // The condition is stored first, so the test shows that storing alone does not hand criteria
    // over when the page closes.
    ASSERT_EQ(DlgSend(Object(kGrid), 0, kCriteriaMsgStore, 0, 0, 0), 0);
    DlgSend(Object(kGrid), 0, kDlgMsgClosed, 0, 0, 0);
    EXPECT_EQ(CriteriaControlTakeAccepted(), nullptr);
}

TEST_F(CriteriaDialog, AValueOverFiveHundredElevenBytesIsCutThere) {
    TypeInto(kField, "Name");
    TypeInto(kOperator, "=");
    TypeInto(kValue, std::string(600, 'v'));
    // If the combo itself stopped at 511, the length checked below would say nothing about the
    // condition's own limit.
    ASSERT_GT(Text(kValue).size(), 511u) << "the combo takes more than the condition keeps";
    // No kCriteriaMsgStore is sent before this, so accepting must itself pick up what was typed.
    DlgSend(Object(kGrid), 0, kDlgMsgCreated, 0, 0, page);
    CritGrid* g = CriteriaControlTakeAccepted();
    ASSERT_NE(g, nullptr);
    CritCell cell;
    ASSERT_EQ(CritLibrary()->cellRead(g, 0, 0, &cell), 0);
    // The length comes from the cell, so the check does not rely on a terminator after the 511
    // bytes.
    EXPECT_EQ(std::string(cell.value, cell.valueLength), std::string(511, 'v'));
    CritLibrary()->free(g);
}

// The query's criteria in the list: choosing a line shows its condition in
// the companions; a value typed on the way stays with its condition.
struct QueryCriteriaDialog : CriteriaDialog {
    // Owned by the fixture, while the query knows it only by its handle.
    CritGrid* grid = nullptr;
    // Does not call the base SetUp, which would send kDlgMsgCreated at once; the query must have
    // its criteria before the control opens.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Load(Controls(), kField, 260, 92));
        CriteriaControlInstall();
        const CritLib* lib = CritLibrary();
        ASSERT_NE(lib, nullptr);
        uint16_t rows = 0, columns = 0;
        ASSERT_EQ(lib->parse("Region = Nord AND Sum > 100 OR Name = B*", &grid, &columns, &rows, kCritRecords,
                             nullptr),
                  0);
        uint32_t handle[1] = {CritGridHandle(grid)};
        // TearDown runs after a skip as well, so the grid parsed above is still freed.
        if (QueryLibCall(kDqaCriteriaSet, handle, 1) != 0) GTEST_SKIP() << "the query library is not built";
        ASSERT_EQ(DlgSend(Object(kGrid), 0, kDlgMsgCreated, 0, 0, 0), 0);
        ASSERT_NO_FATAL_FAILURE(Show());
    }
    // The query lets go of the criteria and the handle is forgotten before the grid is freed, so
    // neither is left referring to freed memory.
    void TearDown() override {
        uint32_t none[1] = {0};
        QueryLibCall(kDqaCriteriaSet, none, 1);
        CritGridForget(grid);
        if (grid) CritLibrary()->gridFree(&grid);
        CriteriaDialog::TearDown();
    }
    // A click on a line of the list, and the page telling the control that
    // its current line may have changed, as the criteria pages' triggers do.
    void ClickLine(int i) {
        HWND list = pagefixture::Page::Item(kGrid);
        RECT r = ScreenRect(list);
        int line = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
        Click(r.left + 20, r.top + 2 + line * i + line / 2);
        DlgSend(Object(kGrid), 0, kCriteriaMsgStore, 0, 1, 0);
        UserRunUntilIdle();
    }
    std::string Companions() { return Text(kField) + "|" + Text(kOperator) + "|" + Text(kValue); }
};

TEST_F(QueryCriteriaDialog, ChoosingAConditionShowsItAndWhatIsTypedStaysWithIt) {
    ASSERT_EQ(DlgSend(Object(kGrid), 0, LB_GETCOUNT, 0, 0, 0), 3);
    EXPECT_EQ(Line(0), "Region = Nord");
    // The list joins conditions with "og" and "eller", while the recorded text at the end uses AND
    // and OR.
    EXPECT_EQ(Line(1), "og  Sum > 100");
    EXPECT_EQ(Line(2), "eller  Name = B*");
    EXPECT_EQ(Companions(), "Region|=|Nord");
    ClickLine(1);
    EXPECT_EQ(Companions(), "Sum|>|100");
    ClickLine(2);
    EXPECT_EQ(Companions(), "Name|=|B*");
    TypeInto(kValue, "Bo*");
    ClickLine(1);
    EXPECT_EQ(Companions(), "Sum|>|100");
    EXPECT_EQ(Line(2), "eller  Name = Bo*");
    const char* tmp = std::getenv("TMPDIR");
    UserFlushScreen();
    HeadlessWritePng((std::string(tmp != nullptr ? tmp : "/tmp") + "/criteria_dialog_rows.png").c_str());
    // Texts come back in quotes and the number 100 without them.
    EXPECT_EQ(Accept(), "Region = \"Nord\" AND Sum > 100 OR Name = \"Bo*\"");
}

}  // namespace
