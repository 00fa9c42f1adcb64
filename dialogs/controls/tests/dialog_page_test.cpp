// A dialog page with each kind of control, opened on the headless desktop
// from a page definition and a dialog template registered as resources of
// the test program: typed into, picked from and moved through with keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dialogs/controls/tests/page_fixture.h"

namespace {

using pagefixture::Control;

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

// The controls of the page, in tab order: object slot, id, window class,
// text, style and place in dialog units.
std::vector<Control> Controls() {
    std::vector<Control> c = {
        {kSlotStatic, 10, "Viroduvir", "&Navn:", kChild | SS_LEFT, 8, 10, 40, 8},
        {kSlotEdit, 11, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 50, 8, 100, 12},
        {kSlotStatic, 12, "Viroduvir", "&Liste:", kChild | SS_LEFT, 8, 26, 40, 8},
        {kSlotList, 13, "Gimlistbox", "", kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 50, 26, 100, 40},
        {kSlotStatic, 14, "Viroduvir", "&Skrift:", kChild | SS_LEFT, 8, 72, 40, 8},
        {kSlotCombo, 15, "Ridirero", "", kChild | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 50, 70, 100, 50},
        {kSlotGroupBox, 16, "Gimbutton", "Justering", kChild | BS_GROUPBOX, 160, 4, 80, 44},
        {kSlotCheckButton, 17, "Gimbutton", "&Venstre", kChild | BS_RADIOBUTTON | WS_TABSTOP | WS_GROUP, 166, 16, 68, 10},
        {kSlotCheckButton, 18, "Gimbutton", "&H\xF8yre", kChild | BS_RADIOBUTTON, 166, 30, 68, 10},
        {kSlotCheckBox, 19, "Gimbutton", "&Fet", kChild | BS_CHECKBOX | WS_TABSTOP | WS_GROUP, 166, 54, 68, 10},
        {kSlotPushButton, IDOK, "Gimbutton", "OK", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 166, 72, 34, 14},
        {kSlotPushButton, IDCANCEL, "Gimbutton", "Avbryt", kChild | BS_PUSHBUTTON | WS_TABSTOP, 204, 72, 36, 14},
    };
    return c;
}

struct DialogPage : pagefixture::Page {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Load(Controls(), 1, 248, 96));
        // The two radio buttons form one sibling array.
        for (uint16_t i : {7, 8}) {
            DlgWr16(Object(i), kObjSiblings, pagefixture::ObjectAt(7));
        }
        DlgWr8(Object(7), kObjSiblingCount, 2);
        for (const char* item : {"Arial", "Courier", "Times"}) {
            DlgSend(Object(3), 0, LB_ADDSTRING, 0, 0, pagefixture::FarText(item));
            DlgSend(Object(5), 0, CB_ADDSTRING, 0, 0, pagefixture::FarText(item));
        }
        ASSERT_NO_FATAL_FAILURE(Show());
    }
};

TEST_F(DialogPage, OpensWithEveryControlBoundToItsWindow) {
    for (uint16_t i = 0; i < controls.size(); ++i) {
        EXPECT_NE(Item(i), 0) << i;
        EXPECT_EQ(DlgRd16(Object(i), kObjWindow), static_cast<uint16_t>(Item(i))) << i;
    }
    EXPECT_EQ(GetFocus(), Item(1)) << "the page's focus object";
    const char* tmp = std::getenv("TMPDIR");
    UserFlushScreen();
    HeadlessWritePng((std::string(tmp != nullptr ? tmp : "/tmp") + "/dialog_page.png").c_str());
}

// The radio buttons sit inside the group box that is listed before them; each
// shows its round box (black outline) and its label on the screen.
TEST_F(DialogPage, DrawsTheRadioButtonsInsideTheGroupBox) {
    UserFlushScreen();
    for (uint16_t i : {7, 8}) {
        RECT r{};
        GetWindowRect(Item(i), &r);
        RECT box{r.left, r.top, r.left + 12, r.bottom};
        RECT label{r.left + 14, r.top, r.right, r.bottom};
        EXPECT_GT(HeadlessCountPixels(box, RGB(0, 0, 0)), 10) << controls[i].text;
        EXPECT_GT(HeadlessCountPixels(box, RGB(255, 255, 255)), 10) << controls[i].text;
        EXPECT_GT(HeadlessCountPixels(label, RGB(0, 0, 0)), 10) << controls[i].text;
    }
    // The group box still frames them.
    RECT g{};
    GetWindowRect(Item(6), &g);
    EXPECT_GT(HeadlessCountPixels(RECT{g.left, g.bottom - 1, g.right, g.bottom}, RGB(0, 0, 0)), 0);
}

}  // namespace
