// Help requests reach the help engine, which on this system has none and
// says so in a box over the main window.
#include <gtest/gtest.h>

#include <string>

#include "core/app/mainloop.h"
#include "exchange/exchange.h"
#include "exchange/shell/help.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

// What the modal idle hook found among the top-level windows while the box
// was up.
struct Found {
    int boxes = 0;
    std::string caption;
    HWND owner = 0;
    bool ownerEnabled = true;
};
Found g_found;

BOOL LookForBox(HWND w, LPARAM) {
    char title[64] = {};
    GetWindowText(w, title, sizeof title);
    if (IsWindowVisible(w) && std::string(title) == kHelpUnavailableCaption) {
        ++g_found.boxes;
        g_found.caption = title;
        g_found.owner = GetWindow(w, GW_OWNER);
    }
    return TRUE;
}

// Finds the box among the top-level windows and closes it as the user does.
void FindAndCloseBox(HWND box) {
    EnumWindows(LookForBox, 0);
    g_found.ownerEnabled = g_found.owner == 0 || IsWindowEnabled(g_found.owner);
    PostMessage(box, WM_KEYDOWN, VK_RETURN, 1);
}

class HelpTest : public testing::Test {
protected:
    void SetUp() override {
        UserReset();
        UserClearMessageBoxes();
        ExchangeReset();
        g_found = Found{};
        previous_ = UserSetModalIdleHook(FindAndCloseBox);
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.hInstance = 1;
        wc.lpszClassName = "HelpMain";
        ASSERT_NE(RegisterClass(&wc), 0);
        main_ = CreateWindow("HelpMain", "Calcora", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 1,
                             nullptr);
        AppSetFrameWindows(main_, 0);
    }
    void TearDown() override {
        AppSetFrameWindows(0, 0);
        UserSetModalIdleHook(previous_);
        ExchangeReset();
        UserReset();
    }
    HWND main_ = 0;

private:
    UserModalIdleHook previous_ = nullptr;
};

}  // namespace

TEST_F(HelpTest, AHelpRequestShowsThatThereIsNoHelpEngineAndFails) {
    const int abandoned = UserDialogsAbandoned();
    HelpRequest request{nullptr, HELP_CONTEXT, 8227};
    EXPECT_EQ(HelpCall(&request), 0);
    EXPECT_EQ(g_found.boxes, 1);
    EXPECT_EQ(g_found.owner, main_);
    EXPECT_FALSE(g_found.ownerEnabled);   // the box is modal over the main window
    ASSERT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_EQ(UserMessageBoxes()[0].caption, "Hjelp");
    EXPECT_EQ(UserMessageBoxes()[0].text, "Hjelpen kan ikke vises: dette systemet har ingen hjelpefremviser.");
    EXPECT_EQ(UserMessageBoxes()[0].answer, IDOK);
    EXPECT_EQ(UserDialogsAbandoned(), abandoned);   // closed by the key, not left
    EXPECT_TRUE(IsWindowEnabled(main_));

    // Every command but quitting shows it; the shell service goes the same way.
    for (UINT command : {HELP_INDEX, HELP_KEY, HELP_HELPONHELP}) {
        HelpRequest r{nullptr, static_cast<uint16_t>(command), 0};
        EXPECT_EQ(HelpService(&r), 0) << command;
    }
    EXPECT_EQ(UserMessageBoxes().size(), 4u);
}

TEST_F(HelpTest, QuittingHelpShowsNothing) {
    HelpRequest request{nullptr, HELP_QUIT, 0};
    EXPECT_EQ(HelpCall(&request), TRUE);
    EXPECT_EQ(WinHelp(main_, "C:\\QZRW\\QZRW.HLP", HELP_QUIT, 0), TRUE);
    EXPECT_TRUE(UserMessageBoxes().empty());
    EXPECT_EQ(g_found.boxes, 0);
}

TEST_F(HelpTest, WithHelpOffNothingIsShown) {
    *HelpOffWord() = 1;
    HelpRequest request{"C:\\ANDRE.HLP", HELP_CONTEXT, 1};
    EXPECT_EQ(HelpCall(&request), 0);
    EXPECT_TRUE(UserMessageBoxes().empty());
    // Nor is the named file taken while help is off.
    EXPECT_STRNE(HelpFileName(), "C:\\ANDRE.HLP");
    *HelpOffWord() = 0;
}

TEST_F(HelpTest, ANamedHelpFileStaysTheCurrentOne) {
    std::string own = HelpFileName();
    EXPECT_GT(own.size(), 9u);
    EXPECT_EQ(own.substr(own.size() - 9), "\\QZRW.HLP");
    HelpRequest named{"C:\\TILLEGG\\ANDRE.HLP", HELP_QUIT, 0};
    HelpCall(&named);
    EXPECT_STREQ(HelpFileName(), "C:\\TILLEGG\\ANDRE.HLP");
    HelpRequest plain{nullptr, HELP_QUIT, 0};
    HelpCall(&plain);
    EXPECT_STREQ(HelpFileName(), "C:\\TILLEGG\\ANDRE.HLP");

    // A name the buffer cannot hold is not cut into another file's name:
    // the request fails and the current file stays.
    std::string longName = "C:\\" + std::string(kHelpFileSize, 'A') + ".HLP";
    HelpRequest tooLong{longName.c_str(), HELP_CONTEXT, 1};
    EXPECT_EQ(HelpCall(&tooLong), 0);
    EXPECT_STREQ(HelpFileName(), "C:\\TILLEGG\\ANDRE.HLP");
    EXPECT_TRUE(UserMessageBoxes().empty());
    std::string fits = "C:\\" + std::string(kHelpFileSize - 1 - 7, 'B') + ".HLP";
    HelpRequest fitting{fits.c_str(), HELP_QUIT, 0};
    HelpCall(&fitting);
    EXPECT_EQ(HelpFileName(), fits);
}
