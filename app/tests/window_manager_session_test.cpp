// The program on the real SDL desktop of a private X server with a window
// manager: the user's window manager and desktop tools act on the one Linux
// window, and the frame is that window. Its title and icon are the frame's,
// a size the window manager gives is the frame's, maximising, minimising
// and bringing it back are the frame's states, and the window manager's
// close asks to save as Fil Avslutt does.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/session_steps.h"
#include "launcher/preloader.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"
#include "platform/screen/screen.h"
#include "platform/screen/testapi.h"
#include "testsupport/window_manager.h"

namespace {

// A message box waits in a loop of its own for the desktop's keyboard, and
// the test waits for the program to come back from it: a helper watches
// the middle of the desktop for the box's caption, keeps a picture of it
// and answers it with a key pressed on the X server.
class BoxAnswer {
public:
    BoxAnswer(const char* key, const char* shot) {
        helper_ = std::thread([this, key, shot] {
            for (int i = 0; i < 200 && !stop_; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                const int w = ScreenWidth();
                const int h = ScreenHeight();
                if (HeadlessCountPixels(RECT{w / 4, h / 2 - 50, w * 3 / 4, h / 2 + 50}, 0x000080) < 200) continue;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));  // painted in full
                if (shot != nullptr) {
                    const char* tmp = std::getenv("TMPDIR");
                    HeadlessWritePng((std::string(tmp != nullptr ? tmp : "/tmp") + "/" + shot).c_str());
                }
                WindowManagerDisplay::Ok(std::string("xdotool key ") + key);
                answered_ = true;
                return;
            }
        });
    }
    BoxAnswer(const BoxAnswer&) = delete;
    BoxAnswer& operator=(const BoxAnswer&) = delete;
    ~BoxAnswer() { Stop(); }
    // Whether a box was answered.
    bool Stop() {
        stop_ = true;
        if (helper_.joinable()) helper_.join();
        return answered_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> answered_{false};
    std::thread helper_;
};

struct WindowManagerSession : SessionSteps {
    WindowManagerDisplay x;
    unsigned long window = 0;
    // The test ran, and passed, in a process of its own: it counts as
    // passed here, and its body has nothing left to do.
    bool elsewhere = false;

    void SetUp() override {
        std::string missing = WindowManagerDisplay::MissingTools();
        if (!missing.empty()) GTEST_SKIP() << "missing on this machine: " << missing;
        bool passed = false;
        if (WindowManagerDisplay::RunInOwnProcess("CALCORA_XWM_OWN_PROCESS", &passed, true)) {
            ASSERT_TRUE(passed) << "the test in a process of its own failed";
            elsewhere = true;
            return;
        }
        std::string why = x.Start();
        ASSERT_EQ(why, "");
        setenv("CALCORA_SCREEN", "sdl", 1);
        unsetenv("CALCORA_SCREEN_SIZE");
        SessionSteps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_STREQ(ScreenBackendName(), "sdl");
        // The frame shown maps the window; the window manager frames it.
        ASSERT_TRUE(main.RunUntil(
            [&] {
                window = WindowManagerDisplay::OwnWindow(true);
                return window != 0 && WindowManagerDisplay::MapState(window) == "IsViewable";
            },
            10000))
            << "no window of this process on the display";
        main.RunUntilIdle();
    }
    void TearDown() override {
        if (!ScreenIsOpen() || std::strcmp(ScreenBackendName(), "sdl") != 0) return;
        if (main.Ended()) {
            SessionSteps::TearDown();
            ScreenClose();
            x.Stop();
            return;
        }
        // Closing asks whether to keep what was typed; the box waits for the
        // keyboard of the desktop: No.
        BoxAnswer no("n", nullptr);
        SessionSteps::TearDown();
        no.Stop();
        // The desktop goes before its X server; later tests of this process
        // get the headless one.
        ScreenClose();
        x.Stop();
        unsetenv("DISPLAY");
        setenv("CALCORA_SCREEN", "headless", 1);
    }

    std::string Id() const { return std::to_string(window); }
    void Do(const std::string& command) {
        ASSERT_TRUE(WindowManagerDisplay::Ok(command))
            << command << ": " << WindowManagerDisplay::Output(command + " 2>&1") << "; "
            << WindowManagerDisplay::Output("xdotool search --pid " + std::to_string(getpid()));
    }
    static RECT Rect(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
    static RECT Client(HWND w) {
        RECT r{};
        GetClientRect(w, &r);
        return r;
    }
};

TEST_F(WindowManagerSession, TheWindowHasTheFramesTitleAndIcon) {
    if (elsewhere) return;
    char utf8[512];
    ScreenCp1252ToUtf8(Text(frame).c_str(), utf8, sizeof utf8);
    ASSERT_NE(utf8[0], 0);
    std::string name = WindowManagerDisplay::Output("xprop -id " + Id() + " _NET_WM_NAME");
    EXPECT_NE(name.find(std::string("\"") + utf8 + "\""), std::string::npos) << name;

    std::vector<unsigned long> icon = WindowManagerDisplay::Cardinals(window, "_NET_WM_ICON");
    ASSERT_EQ(icon.size(), 2u + 32u * 32u);
    EXPECT_EQ(icon[0], 32u);
    EXPECT_EQ(icon[1], 32u);
    int opaque = 0;
    for (size_t i = 2; i < icon.size(); ++i) opaque += (icon[i] >> 24) == 0xFF ? 1 : 0;
    EXPECT_GT(opaque, 32 * 32 / 4) << "the class icon is drawn into it";
    Shot("xwm_start.png");
}

TEST_F(WindowManagerSession, TheFrameTakesTheSizeTheWindowManagerGives) {
    if (elsewhere) return;
    struct Size {
        int width, height;
    };
    for (const Size s : {Size{800, 560}, Size{1100, 900}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        Do("xdotool windowsize " + Id() + " " + std::to_string(s.width) + " " + std::to_string(s.height));
        EXPECT_TRUE(main.RunUntil([&] { return Client(frame).right == s.width; }, 10000))
            << "the frame's client area is " << Client(frame).right << " wide";
        main.RunUntilIdle();
        const RECT fr = Rect(frame);
        EXPECT_EQ(fr.left, 0);
        EXPECT_EQ(fr.top, 0);
        EXPECT_EQ(fr.right, s.width);
        EXPECT_EQ(fr.bottom, s.height);
        const RECT cr = Client(frame);
        EXPECT_EQ(cr.right, s.width);
        EXPECT_GT(cr.bottom, s.height - 60) << "below the menu bar the client area goes to the bottom edge";
        EXPECT_LT(cr.bottom, s.height);
    }
    Shot("xwm_resized.png");
    Entry("42");
    EXPECT_EQ(At("A1"), "N42");
}

TEST_F(WindowManagerSession, TheWindowManagersStatesAreTheFramesStates) {
    if (elsewhere) return;
    Do("wmctrl -i -r " + Id() + " -b add,maximized_vert,maximized_horz");
    EXPECT_TRUE(main.RunUntil([&] { return IsZoomed(frame) != 0; }, 10000)) << "maximised";
    main.RunUntilIdle();
    EXPECT_EQ(Rect(frame).right, ScreenWidth());
    EXPECT_GT(ScreenWidth(), 1200) << "the window has the display's width";
    Shot("xwm_maximised.png");

    Do("xdotool windowminimize " + Id());
    EXPECT_TRUE(main.RunUntil([&] { return IsIconic(frame) != 0; }, 10000)) << "minimised";
    main.RunUntilIdle();
    EXPECT_FALSE(IsZoomed(frame));
    EXPECT_TRUE(IsIconic(frame)) << "nothing said the minimised window was back";

    // Brought back from the task list, it is maximised as it was.
    Do("wmctrl -i -a " + Id());
    EXPECT_TRUE(main.RunUntil([&] { return IsIconic(frame) == 0; }, 10000)) << "back";
    main.RunUntilIdle();
    EXPECT_TRUE(IsZoomed(frame));

    Do("wmctrl -i -r " + Id() + " -b remove,maximized_vert,maximized_horz");
    EXPECT_TRUE(main.RunUntil([&] { return IsZoomed(frame) == 0; }, 10000)) << "restored";
    main.RunUntilIdle();
    EXPECT_FALSE(IsIconic(frame));
    EXPECT_EQ(Rect(frame).right, ScreenWidth()) << "the frame keeps covering the window";
}

TEST_F(WindowManagerSession, TheWindowManagersCloseAsksToSaveAChangedFile) {
    if (elsewhere) return;
    Entry("5");
    // Avbryt (Escape) keeps the program, its window and what was typed.
    BoxAnswer cancel("Escape", "xwm_close_question.png");
    Do("wmctrl -i -c " + Id());
    main.RunUntil([] { return false; }, 2500);
    EXPECT_TRUE(cancel.Stop()) << "the close asked";
    EXPECT_TRUE(main.Running()) << "Avbryt keeps the program";
    EXPECT_EQ(WindowManagerDisplay::MapState(window), "IsViewable") << "and its window";
    EXPECT_EQ(At("A1"), "N5");
    // Nei ends it, and its window goes.
    BoxAnswer no("n", nullptr);
    Do("wmctrl -i -c " + Id());
    main.RunUntil([&] { return main.Ended(); }, 10000);
    EXPECT_TRUE(no.Stop()) << "the close asked again";
    EXPECT_TRUE(main.Ended());
    EXPECT_NE(WindowManagerDisplay::MapState(window), "IsViewable");
    AppSetExitHook(nullptr);
    MainLoopSetWait(nullptr);
}

// The launcher started while another copy of the main program is loaded
// shows only its box: the Linux window is the box, of the box's size.
TEST(WindowManagerLauncher, TheLaunchersLoneBoxIsALinuxWindowOfItsOwnSize) {
    std::string missing = WindowManagerDisplay::MissingTools();
    if (!missing.empty()) GTEST_SKIP() << "missing on this machine: " << missing;
    bool passed = false;
    if (WindowManagerDisplay::RunInOwnProcess("CALCORA_XWM_OWN_PROCESS", &passed, true)) {
        ASSERT_TRUE(passed) << "the test in a process of its own failed";
        return;
    }
    WindowManagerDisplay x;
    ASSERT_EQ(x.Start(), "");
    setenv("CALCORA_SCREEN", "sdl", 1);
    unsetenv("CALCORA_SCREEN_SIZE");
    UserReset();
    HINSTANCE launcher = PreloaderInitProgram(0, nullptr);
    ASSERT_NE(launcher, 0);
    ASSERT_STREQ(ScreenBackendName(), "sdl");
    const int desktopWidth = ScreenWidth();
    const int desktopHeight = ScreenHeight();
    // A "MAINQZRW" module whose file is not the launcher's: another copy.
    HINSTANCE other = KrnInitProgram("MAINQZRW", 0, nullptr, nullptr, 0, CalcoraResources, CalcoraResourceCount);
    ASSERT_NE(other, 0);

    // The box waits in its own loop for the desktop's keyboard: the helper
    // measures the Linux window from the X side and presses Enter.
    std::string geometry;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    std::thread helper([&] {
        unsigned long w = 0;
        WindowManagerDisplay::WaitFor([&] { return (w = WindowManagerDisplay::OwnWindow(true)) != 0; }, 10000);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        geometry = WindowManagerDisplay::Output("xwininfo -id " + std::to_string(w));
        surfaceWidth = ScreenWidth();
        surfaceHeight = ScreenHeight();
        const char* tmp = std::getenv("TMPDIR");
        HeadlessWritePng((std::string(tmp != nullptr ? tmp : "/tmp") + "/xwm_launcher_box.png").c_str());
        WindowManagerDisplay::Ok("xdotool key Return");
    });
    EXPECT_EQ(PreloaderMain(other, "A.CW4", SW_SHOWNORMAL), 0);
    helper.join();
    ASSERT_NE(geometry, "") << "no window of this process was shown";
    auto field = [&](const char* name) {
        size_t at = geometry.find(name);
        return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + std::strlen(name));
    };
    EXPECT_EQ(field("Width: "), surfaceWidth) << geometry;
    EXPECT_EQ(field("Height: "), surfaceHeight) << geometry;
    EXPECT_LT(surfaceWidth, desktopWidth / 2) << "the box's size, not the desktop's";
    EXPECT_LT(surfaceHeight, desktopHeight / 2);
    EXPECT_GT(surfaceWidth, 100);
    EXPECT_EQ(WindowManagerDisplay::OwnWindow(true), 0u) << "the window goes with the box";
    UserReset();
    ScreenClose();
    x.Stop();
    unsetenv("DISPLAY");
    setenv("CALCORA_SCREEN", "headless", 1);
}

}  // namespace
