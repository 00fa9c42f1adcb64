// Message boxes are modal windows on the headless desktop too: keys and
// clicks answer them, and a box nobody answers ends as Escape would end it.
#include "fixture.h"

#include <cstdlib>
#include <string>

#include "platform/screen/testapi.h"

namespace {

class MessageBoxTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        previous_ = UserSetModalIdleHook(nullptr);
    }
    void TearDown() override {
        UserSetModalIdleHook(previous_);
        UserTest::TearDown();
    }

private:
    UserModalIdleHook previous_ = nullptr;
};

TEST_F(MessageBoxTest, KeysAnswerTheBox) {
    struct Case {
        UINT type;
        std::vector<UINT> keys;
        int answer;
    } cases[] = {
        {MB_YESNOCANCEL | MB_ICONQUESTION, {'N'}, IDNO},
        {MB_YESNOCANCEL, {VK_RETURN}, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
        {MB_YESNOCANCEL, {VK_ESCAPE}, IDCANCEL},
        {MB_OKCANCEL, {VK_TAB, VK_RETURN}, IDCANCEL},
        {MB_OK, {VK_ESCAPE}, IDOK},
        {MB_YESNO, {VK_ESCAPE, 'J'}, IDYES},  // Escape means nothing without Cancel
        // The underlined letters are those of the Norwegian labels ("&Ja",
        // "&Nei", "&Avbryt", "&Pr\xF8v igjen", "&Ignorer"); English ones mean nothing.
        {MB_YESNO, {'Y', 'R', 'N'}, IDNO},
        {MB_ABORTRETRYIGNORE, {'P'}, IDRETRY},
        {MB_ABORTRETRYIGNORE, {'A'}, IDABORT},
        {MB_ABORTRETRYIGNORE, {'I'}, IDIGNORE},
        {MB_RETRYCANCEL, {'C', 'P'}, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {VK_RETURN}, IDIGNORE},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, {VK_RETURN}, IDRETRY},  // no third button: the first
    };
    HWND top = Top();
    const int abandoned = UserDialogsAbandoned();
    for (const Case& c : cases) {
        UserAnswerMessageBoxes(c.keys);
        EXPECT_EQ(MessageBox(top, "Lagre endringer?", "Calcora", c.type), c.answer) << std::hex << c.type;
    }
    EXPECT_EQ(UserDialogsAbandoned(), abandoned);
    EXPECT_TRUE(IsWindowEnabled(top));
    EXPECT_EQ(UserMessageBoxes().size(), std::size(cases));
}

TEST_F(MessageBoxTest, AnUnansweredBoxEndsAsEscapeWouldAndIsCountedAbandoned) {
    struct Case {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK | MB_ICONHAND, IDOK},
        {MB_OKCANCEL, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON1, IDCANCEL},
        {MB_YESNO, IDCANCEL},  // no Escape answer: cancelled, as a dialog is
        {MB_ABORTRETRYIGNORE, IDCANCEL},
    };
    for (const Case& c : cases) {
        const int abandoned = UserDialogsAbandoned();
        EXPECT_EQ(MessageBox(0, "t", nullptr, c.type), c.answer) << std::hex << c.type;
        EXPECT_EQ(UserDialogsAbandoned(), abandoned + 1);
    }
}

// What a box looks like to a test while it waits for its answer.
struct Seen {
    bool visible = false;
    bool ownerEnabled = true;
    bool focused = false;
    char title[32] = {};
};
Seen g_seen;
HWND g_owner = 0;

void LookThenPressNo(HWND box) {
    g_seen.visible = IsWindowVisible(box) != 0;
    g_seen.ownerEnabled = IsWindowEnabled(g_owner) != 0;
    g_seen.focused = GetFocus() == box;
    GetWindowText(box, g_seen.title, sizeof g_seen.title);
    PostMessage(box, WM_KEYDOWN, 'N', 1);
}

TEST_F(MessageBoxTest, TheBoxIsAModalWindowAndEveryBoxIsRecorded) {
    g_owner = Top();
    g_seen = Seen{};
    UserSetModalIdleHook(LookThenPressNo);
    EXPECT_EQ(MessageBox(g_owner, "Lagre endringer?", "Calcora", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_TRUE(g_seen.visible);
    EXPECT_FALSE(g_seen.ownerEnabled);
    EXPECT_TRUE(g_seen.focused);
    EXPECT_STREQ(g_seen.title, "Calcora");
    EXPECT_TRUE(IsWindowEnabled(g_owner));
    UserSetModalIdleHook(nullptr);
    EXPECT_EQ(MessageBox(0, "Disk full", nullptr, MB_OK | MB_SYSTEMMODAL), IDOK);  // no caption given

    const auto& boxes = UserMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Calcora");
    EXPECT_EQ(boxes[0].text, "Lagre endringer?");
    EXPECT_EQ(boxes[0].style, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(boxes[0].answer, IDNO);
    EXPECT_EQ(boxes[1].caption, "Feil");
    EXPECT_EQ(boxes[1].style & MB_SYSTEMMODAL, MB_SYSTEMMODAL);
    UserClearMessageBoxes();
    EXPECT_TRUE(UserMessageBoxes().empty());
}

// Clicks the second of the box's buttons: they sit in a row, centred, at
// the bottom of the client area.
void ClickSecondButton(HWND box) {
    RECT c;
    GetClientRect(box, &c);
    const int buttonW = 72, gap = 12;
    const int rowW = 2 * buttonW + gap;
    POINT pt{(c.right - rowW) / 2 + buttonW + gap + buttonW / 2, c.bottom - 12 - 12};
    ClientToScreen(box, &pt);
    HeadlessPostMouseMove(pt.x, pt.y);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, pt.x, pt.y);
    HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, pt.x, pt.y);
}

// Writes the box as it stands, for a person to look at, then answers it
// with the key.
UINT g_answerKey = VK_ESCAPE;
void ShootThenAnswer(HWND box) {
    if (const char* dir = std::getenv("CALCORA_SCREENSHOTS")) {
        static int shot = 0;
        HeadlessWritePng((std::string(dir) + "/msgbox_" + std::to_string(++shot) + ".png").c_str());
    }
    PostMessage(box, WM_KEYDOWN, g_answerKey, 1);
}

TEST_F(MessageBoxTest, BoxesWithTheLongestLabelsAnswerAsOthersDo) {
    // The widest label ("&Pr\xF8v igjen") widens every button of its box.
    UserSetModalIdleHook(ShootThenAnswer);
    g_answerKey = VK_RETURN;
    EXPECT_EQ(MessageBox(0, "Stasjonen er ikke klar.", "Calcora", MB_ABORTRETRYIGNORE | MB_ICONHAND), IDABORT);
    g_answerKey = VK_ESCAPE;
    EXPECT_EQ(MessageBox(0, "Lagre endringer?", "Calcora", MB_YESNOCANCEL | MB_ICONQUESTION), IDCANCEL);
}

TEST_F(MessageBoxTest, AClickOnAButtonAnswers) {
    UserSetModalIdleHook(ClickSecondButton);
    EXPECT_EQ(MessageBox(0, "Replace the file?", "Calcora", MB_YESNO), IDNO);
}

int g_chainedCalls = 0;
void PressNoAndCount(HWND box) {
    ++g_chainedCalls;
    PostMessage(box, WM_KEYDOWN, 'N', 1);
}

TEST_F(MessageBoxTest, AnsweringKeysChainToTheHookSetBefore) {
    g_chainedCalls = 0;
    UserSetModalIdleHook(PressNoAndCount);
    UserAnswerMessageBoxes({VK_RETURN});
    UserAnswerMessageBoxes({VK_ESCAPE});  // keys add up
    EXPECT_EQ(MessageBox(0, "first", "Calcora", MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(MessageBox(0, "second", "Calcora", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(g_chainedCalls, 0);
    // Once the keys are used up, the earlier hook answers.
    EXPECT_EQ(MessageBox(0, "third", "Calcora", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(g_chainedCalls, 1);
}

// A test that takes its turns without answering (a slow test on a busy
// machine, reading the screen) finds the box still up: the loop's patience
// is counted from the test's last turn, not from when the box came up.
int g_turns = 0;
void AnswerOnTheTwelfthTurn(HWND box) {
    if (++g_turns == 12) PostMessage(box, WM_KEYDOWN, 'N', 1);
}

TEST_F(MessageBoxTest, ABoxWaitsThroughManyTurnsOfTheTest) {
    g_turns = 0;
    // A timer keeps the loop waiting about a tenth of a second each turn.
    UINT timer = SetTimer(0, 0, 100, nullptr);
    UserSetModalIdleHook(AnswerOnTheTwelfthTurn);
    const int abandoned = UserDialogsAbandoned();
    EXPECT_EQ(MessageBox(0, "Lagre endringer?", "Calcora", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(g_turns, 12);
    EXPECT_EQ(UserDialogsAbandoned(), abandoned);
    KillTimer(0, timer);
}

}  // namespace
