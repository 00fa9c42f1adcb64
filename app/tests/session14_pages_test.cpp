// Faults users met in the pages: the arrows choosing within a group of
// radio buttons and Tab stopping at the group once; Escape in a page
// stacked over another leaving only that page, while Ctrl+Break leaves
// them all; Brukeroppsett applying nothing while one of its numbers is
// refused, and telling it once; Fil > Ny drawing nothing of the page's
// hidden controls.
#include "app/tests/session11_steps.h"
#include "commands/props/recalc.h"
#include "frame/keys/dispatch.h"

namespace {

using namespace recalcpage;

struct Pages : FreshRecalc<FileDialogSteps> {
    // Verktøy > Brukeroppsett, then its Omberegning button.
    void OpenRecalcPage() {
        Pick('E', 'B');
        ASSERT_NE(Page(), 0);
        Alt('B');
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Omberegning");
    }
    void OpenSetup() {
        Pick('E', 'B');
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Brukeroppsett");
    }
    int Checked(int id) { return static_cast<int>(SendDlgItemMessage(Page(), id, BM_GETCHECK, 0, 0)); }
    int Focused() { return GetDlgCtrlID(GetFocus()); }
    // The buttons of a group that are set, by id.
    std::vector<int> SetOf(std::initializer_list<int> ids) {
        std::vector<int> out;
        for (int id : ids) {
            if (Checked(id) == 1) out.push_back(id);
        }
        return out;
    }
};

TEST_F(Pages, TheArrowsChooseWithinARadioGroupAndTabStopsAtTheGroupOnce) {
    OpenRecalcPage();
    ASSERT_EQ(Focused(), kAutomatic) << "the page opens on the mode that is set";

    // Down and Right step forward round the group, Up and Left back; the
    // button reached is the one chosen.
    struct Step {
        uint16_t key;
        int chosen;
    };
    const Step mode[] = {{VK_DOWN, kManual}, {VK_DOWN, kAutomatic}, {VK_UP, kManual}, {VK_LEFT, kAutomatic},
                         {VK_RIGHT, kManual}};
    for (const Step& s : mode) {
        SCOPED_TRACE(s.chosen);
        Press(s.key);
        EXPECT_EQ(Focused(), s.chosen);
        EXPECT_EQ(SetOf({kAutomatic, kManual}), std::vector<int>{s.chosen});
        EXPECT_EQ(SetOf({kNatural, kByColumns, kByRows}), std::vector<int>{kNatural}) << "the other group stays";
    }
    Shot("s14_recalc_arrows.png");

    // Tab lands on the order group's chosen button, not on each of them.
    Press(VK_TAB);
    EXPECT_EQ(Focused(), kNatural);
    Press(VK_UP);
    EXPECT_EQ(Focused(), kByRows) << "Up from the first goes round to the last";
    EXPECT_EQ(SetOf({kNatural, kByColumns, kByRows}), std::vector<int>{kByRows});
    const int order[] = {kIterations, IDOK, IDCANCEL, kManual, kByRows, kIterations};
    for (int id : order) {
        Press(VK_TAB);
        EXPECT_EQ(Focused(), id) << "Tab to " << id;
    }
    for (int id : {kByRows, kManual, IDCANCEL}) {
        Shift(VK_TAB);
        EXPECT_EQ(Focused(), id) << "Shift+Tab to " << id;
    }

    // What the arrows chose is what OK takes.
    ClickControl(IDOK);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    OpenRecalcPage();
    EXPECT_EQ(Focused(), kManual);
    EXPECT_EQ(SetOf({kAutomatic, kManual}), std::vector<int>{kManual});
    EXPECT_EQ(SetOf({kNatural, kByColumns, kByRows}), std::vector<int>{kByRows});
    Press(VK_ESCAPE);
    EXPECT_EQ(Page(), 0);
}

TEST_F(Pages, EscapeLeavesOnlyThePageItIsPressedInAndBreakLeavesThemAll) {
    Pick('O', 'N');
    HWND navn = Page();
    ASSERT_NE(navn, 0);
    ASSERT_EQ(Text(navn), "Navn");
    Type("sum");
    Alt('O');
    Type("b2..b4");
    Press(VK_F3);
    ASSERT_NE(Page(), navn) << "the names page over Navn";
    Press(VK_ESCAPE);
    ASSERT_EQ(Page(), navn) << "only the names page went";
    EXPECT_EQ(KeyPendingSlot(), 0u) << "the Escape went nowhere else";
    EXPECT_EQ(Text(GetDlgItem(navn, 103)), "b2..b4");

    // Escape outside the range field leaves Navn, and nothing is left
    // waiting for the sheet.
    Press(VK_TAB);
    Press(VK_ESCAPE);
    ASSERT_EQ(Page(), 0);
    EXPECT_EQ(KeyPendingSlot(), 0u);

    // Ctrl+Break in the names page leaves Navn too.
    Pick('O', 'N');
    ASSERT_NE(Page(), 0);
    Alt('O');
    Press(VK_F3);
    ASSERT_NE(Page(), 0);
    Ctrl(VK_CANCEL);
    EXPECT_EQ(Page(), 0) << "Break leaves every page";
    EXPECT_EQ(ModelText::Now().names.count("SUM"), 0u);
}

TEST_F(Pages, SetupAppliesNothingWhileOneOfItsNumbersIsRefused) {
    // Each time a switch turned, both numbers retyped, and one of them out
    // of range.
    struct Case {
        const char* recent;
        const char* minutes;
        const char* told;
    };
    const Case refused[] = {{"9", "20", "h\xF8yeste"}, {"2", "0", "laveste"}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.told);
        OpenSetup();
        const bool undo = Checked(112) == 1;
        const std::string recent = FieldText(Page(), 103);
        const std::string minutes = FieldText(Page(), 105);
        ASSERT_NE(recent, c.recent);
        ASSERT_NE(minutes, c.minutes);
        Alt('A');
        EXPECT_EQ(Checked(112) == 1, !undo);
        Alt('M');
        Press(VK_END);
        Press(VK_BACK, 5);
        Type(c.minutes);
        Alt('N');
        Press(VK_END);
        Press(VK_BACK, 5);
        Type(c.recent);
        Press(VK_RETURN);
        EXPECT_NE(ErrorBoxText().find(c.told), std::string::npos) << ErrorBoxText();
        Press(VK_RETURN);
        EXPECT_EQ(ErrorBoxText(), "") << "told once";
        ASSERT_EQ(Page(), 0);

        OpenSetup();
        EXPECT_EQ(Checked(112) == 1, undo) << "the switch was not applied";
        EXPECT_EQ(FieldText(Page(), 103), recent) << "nor the count";
        EXPECT_EQ(FieldText(Page(), 105), minutes) << "nor the minutes";
        Press(VK_ESCAPE);
        EXPECT_EQ(Page(), 0);
    }
}

TEST_F(Pages, FilNyDrawsNothingOfItsHiddenControls) {
    FileMenuPick('N');
    HWND page = Dialog();
    ASSERT_NE(page, 0);
    // A template chosen puts its path into the page's path field (no
    // template lies in this session's folders: the page's own command's
    // text is put there as it would).
    Press(VK_DOWN);
    SetDlgItemText(page, 106, "C:\\MALER\\FAKTURA.CT4");
    main.RunUntilIdle();
    Shot("s14_new_file.png");
    // Where a hidden control stands and no shown one, the page's own
    // background shows.
    RECT client{};
    GetClientRect(page, &client);
    POINT corner{client.right - 3, client.bottom - 3};
    ClientToScreen(page, &corner);
    const uint32_t background = main.Pixel(corner.x, corner.y);
    std::vector<RECT> shown;
    std::vector<HWND> hidden;
    for (HWND c = GetWindow(page, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(c, &r);
        if (IsWindowVisible(c)) {
            shown.push_back(r);
        } else {
            hidden.push_back(c);
        }
    }
    EXPECT_EQ(hidden.size(), 2u) << "the path fields";
    for (HWND c : hidden) {
        RECT r{};
        GetWindowRect(c, &r);
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                POINT p{x, y};
                bool under = false;
                for (const RECT& o : shown) under = under || PtInRect(&o, p);
                if (!under) {
                    ASSERT_EQ(main.Pixel(x, y), background) << GetDlgCtrlID(c) << " at " << x << "," << y;
                }
            }
        }
    }
    Press(VK_ESCAPE);
    EXPECT_EQ(Dialog(), 0);
}

}  // namespace
