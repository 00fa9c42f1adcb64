// The printer list and the accept button: on a page of their own, where
// the print layer's side is a recorder, and on the program's Skriveroppsett,
// where a double-click on a printer makes it current and presses OK, and
// Oppsett runs the driver's set-up with the page disabled.
#include <string>
#include <vector>

#include "commands/glue/tests/page_fixture.h"
#include "dialogs/controls/controls.h"
#include "dialogs/controls/tests/page_fixture.h"
#include "display/layer/fmtmodule.h"
#include "platform/win.h"

namespace {

using pagefixture::Control;
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// These values index the controls in the order they are given to Load, and Object and Item take
// them. A control put in between has to be added at the same place here.
enum : uint16_t { kPrinters, kOk, kSetup };

// The service lambdas in SetUp capture nothing and write here instead. SetUp clears the two lists
// and the count before each test.
std::vector<std::string> g_selected;
std::vector<std::string> g_setups;
int g_restored = 0;
// Starts true, so the false that the set-up test looks for can only come from a driverSetup call
// that found the page disabled.
bool g_dialogEnabledDuringSetup = true;
HWND g_dialog = 0;

struct Printers : pagefixture::Page {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Load(
            {
                {kSlotPrinterList, 102, "Gimlistbox", "", kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 8, 8,
                 120, 60},
                {kSlotAcceptButton, IDOK, "Gimbutton", "OK", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 8, 40, 14},
                {kSlotPushButton, 103, "Gimbutton", "&Oppsett...", kChild | BS_PUSHBUTTON | WS_TABSTOP, 140, 26, 40, 14},
            },
            kPrinters, 190, 80));
        // The OK button's siblings are the page's controls; the list's
        // default button is OK.
        for (uint16_t i : {kPrinters, kOk, kSetup}) {
            DlgWr16(Object(i), kObjSiblings, pagefixture::ObjectAt(kPrinters));
        }
        // Three is the number of controls linked above; one more control in that loop means
        // raising it too.
        DlgWr8(Object(kPrinters), kObjSiblingCount, 3);
        DlgWr16(Object(kPrinters), kObjDefaultLink, pagefixture::ObjectAt(kOk));
        g_selected.clear();
        g_setups.clear();
        g_restored = 0;
        PrinterListServices s;
        s.select = [](const char* name) {
            g_selected.push_back(name);
            return 1;
        };
        // Returns the new count, so the first restore gives 1, which is also the answer the cancel
        // test expects.
        s.selectSaved = [] { return ++g_restored; };
        s.driverSetup = [](const char* name, HWND) {
            g_setups.push_back(name);
            // The state has to be read from inside the call: the test expects the page to be
            // enabled again once the message returns.
            g_dialogEnabledDuringSetup = IsWindowEnabled(g_dialog) != FALSE;
            return 1;
        };
        PrinterListServicesSet(s);
        ASSERT_NO_FATAL_FAILURE(Show());
        g_dialog = dialog;
    }
    void TearDown() override {
        PrinterListServicesSet(PrinterListServices{});
        pagefixture::Page::TearDown();
    }
    void Add(const char* t) { DlgSend(Object(kPrinters), 0, LB_ADDSTRING, 0, 0, pagefixture::FarText(t)); }
    // An index of -1 goes through the word argument as 0xFFFF and leaves the list without a
    // current item.
    void Choose(int16_t i) { DlgSend(Object(kPrinters), 0, LB_SETCURSEL, 0, static_cast<uint16_t>(i), 0); }
    int16_t Send(uint16_t i, uint16_t message, uint16_t w2 = 0, uint32_t l = 0) {
        return DlgSend(Object(i), 0, message, 0, w2, l);
    }
};

TEST_F(Printers, AcceptingMakesTheChosenPrinterCurrentAndMovesTheFocusToOk) {
    Add("PDF Printer");
    Add("PostScript Printer");
    Choose(1);
    SetFocus(Item(kPrinters));
    EXPECT_EQ(Send(kPrinters, kCtlMsgAccept), 0);
    UserRunUntilIdle();
    EXPECT_EQ(g_selected, (std::vector<std::string>{"PostScript Printer"}));
    EXPECT_EQ(GetFocus(), Item(kOk));
}

TEST_F(Printers, WithNoPrinterChosenAcceptingChangesNothing) {
    // An empty list, then a list without a current item.
    SetFocus(Item(kPrinters));
    EXPECT_EQ(Send(kPrinters, kCtlMsgAccept), 0);
    Add("PDF Printer");
    Choose(-1);
    EXPECT_EQ(Send(kPrinters, kCtlMsgAccept), 0);
    UserRunUntilIdle();
    EXPECT_TRUE(g_selected.empty());
    EXPECT_EQ(GetFocus(), Item(kPrinters)) << "the focus stays where it was";
}

TEST_F(Printers, OkAsksEveryControlToTakeItsEntryBeforeItIsPressed) {
    Add("PDF Printer");
    Choose(0);
    // Clicked, or offered Enter or the space bar: each time the list takes
    // its printer; any other key is not the button's.
    EXPECT_EQ(Send(kOk, kDlgMsgNotify, kDlgNotifyClicked), 0);
    // An offered key is answered 1 when the button takes it and 0 when it does not. The click's 0
    // above is no refusal: it selects the printer as well.
    EXPECT_EQ(Send(kOk, kDlgMsgNotify, kDlgNotifyKeyOffered, ' '), 1);
    EXPECT_EQ(Send(kOk, kDlgMsgNotify, kDlgNotifyKeyOffered, kKeyEnter), 1);
    EXPECT_EQ(Send(kOk, kDlgMsgNotify, kDlgNotifyKeyOffered, 'x'), 0);
    EXPECT_EQ(g_selected.size(), 3u);
}

TEST_F(Printers, SetupRunsTheDriversDialogWithThePageDisabledAndGivesTheFocusBack) {
    EXPECT_EQ(Send(kPrinters, kPrinterListSetup), 0) << "an empty list does nothing";
    EXPECT_TRUE(g_setups.empty());
    Add("PDF Printer");
    Choose(0);
    Send(kPrinters, kPrinterListSetup);
    EXPECT_EQ(g_setups, (std::vector<std::string>{"PDF Printer"}));
    EXPECT_FALSE(g_dialogEnabledDuringSetup);
    EXPECT_TRUE(IsWindowEnabled(dialog));
    EXPECT_TRUE(GetFocus() == dialog || GetParent(GetFocus()) == dialog) << "the focus is back in the page";
}

TEST_F(Printers, CancelPutsBackThePrinterCurrentBeforeThePage) {
    EXPECT_EQ(Send(kPrinters, kPrinterListCancel), 1);
    EXPECT_EQ(g_restored, 1);
}

TEST_F(Printers, ALongPrinterNameIsReadWithinItsBuffer) {
    const std::string longName(400, 'p');
    Add(longName.c_str());
    Choose(0);
    Send(kPrinters, kCtlMsgAccept);
    ASSERT_EQ(g_selected.size(), 1u);
    // kPrinterNameBytes counts the terminator, so one character fewer is kept. The test shows a
    // cut only while 400 is more than that.
    EXPECT_EQ(g_selected[0], std::string(kPrinterNameBytes - 1, 'p'));
}

// On the program's own page.
struct PrinterSetupPage : pagetest::PageTest {
    void SetUp() override {
        pagetest::PageTest::SetUp();
        // A skip or a fatal failure in the base ends only the base's SetUp, so it has to be
        // checked here before the printer is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        PrinterSelect("");
    }
    void TearDown() override {
        if (main.Running()) PrinterSelect("");
        pagetest::PageTest::TearDown();
    }
    static std::string Current() {
        char name[256] = {};
        PrinterSettingGet(159, name, sizeof name);
        return name;
    }
    // The -1 starts the search at the first item, and the whole text has to match. A name not
    // found gives LB_ERR, which is negative, so callers assert an index of 0 or more.
    static int Index(HWND dialog, const char* name) {
        return static_cast<int>(SendDlgItemMessage(dialog, 102, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                   reinterpret_cast<LPARAM>(name)));
    }
    // The rectangle is in the list's client coordinates, so its middle is turned into a screen
    // point before the clicks. Two clicks at the same point make the double click. A failed
    // assertion returns from this helper only, without clicking.
    void DoubleClickItem(HWND dialog, int index) {
        HWND list = GetDlgItem(dialog, 102);
        RECT r{};
        ASSERT_NE(SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)), LB_ERR);
        POINT p{static_cast<LONG>((r.left + r.right) / 2), static_cast<LONG>((r.top + r.bottom) / 2)};
        ClientToScreen(list, &p);
        main.Click(p.x, p.y);
        main.Click(p.x, p.y);
    }
};

TEST_F(PrinterSetupPage, ADoubleClickOnAPrinterMakesItCurrentAndClosesThePage) {
    // PostScript first, by OK; then PDF Printer by a double click alone.
    HWND dialog = Open(534, "FR");
    ASSERT_NE(dialog, 0);
    Alt('S');
    const int ps = Index(dialog, "PostScript Printer");
    ASSERT_GE(ps, 0);
    Press(VK_HOME);
    // Home puts the list at item 0, so ps presses of Down end at item ps.
    Press(VK_DOWN, ps);
    Press(VK_RETURN);
    ASSERT_TRUE(Closed()) << ErrorText();
    // With PostScript Printer current here, PDF Printer at the end can only come from the double
    // click.
    EXPECT_EQ(Current(), "PostScript Printer");

    dialog = Open(534, "FR");
    const int pdf = Index(dialog, "PDF Printer");
    ASSERT_GE(pdf, 0);
    Screenshot("controls_printer_list.png");
    DoubleClickItem(dialog, pdf);
    Continue();
    EXPECT_TRUE(Closed()) << ErrorText();
    EXPECT_EQ(Current(), "PDF Printer");
}

}  // namespace
