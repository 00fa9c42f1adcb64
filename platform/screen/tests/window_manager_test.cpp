// The SDL desktop's Linux window as a window manager and the user's tools
// see it: a private X server with openbox, and xprop, xdotool, wmctrl and
// xwininfo acting on the window from outside.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/screen/screen.h"
#include "platform/screen/testapi.h"
#include "testsupport/window_manager.h"

namespace {

// The same title in two encodings: the three letters take one byte each here and two each in
// UTF-8. The space after them also ends the hex escape, which would swallow a following hex digit.
const char kTitle[] = "Kalkyle \xE6\xF8\xE5 - BUDSJETT.CW4";      // code page 1252
const char kTitleUtf8[] = "Kalkyle \xC3\xA6\xC3\xB8\xC3\xA5 - BUDSJETT.CW4";

// Names for failure messages. Pump keeps the three window events alone, so "Input" does not turn
// up in Seen().
std::string Name(ScreenEventKind k) {
    switch (k) {
        case ScreenEventKind::Resize: return "Resize";
        case ScreenEventKind::Close: return "Close";
        case ScreenEventKind::State: return "State";
        default: return "Input";
    }
}
std::string Name(ScreenWindowState s) {
    switch (s) {
        case ScreenWindowState::Normal: return "Normal";
        case ScreenWindowState::Minimized: return "Minimized";
        case ScreenWindowState::Maximized: return "Maximized";
    }
    // Reached only by a value outside the three named states.
    return "?";
}

// Gives each test a private X display with a window manager and one SDL window that is still
// hidden. SetUp finds the window's X id, tests act on that id with outside tools, and Pump polls
// the desktop and collects what the window reports in seen. Tests clear seen before a step so that
// their checks speak of that step alone.
struct SdlWindowManager : testing::Test {
    WindowManagerDisplay x;
    unsigned long window = 0;
    std::vector<ScreenEvent> seen;  // the window's events since the last Clear

    void SetUp() override {
        std::string missing = WindowManagerDisplay::MissingTools();
        if (!missing.empty()) GTEST_SKIP() << "missing on this machine: " << missing;
        bool passed = false;
        // True means the test has already run in a separate process and passed holds its result,
        // so here it is only reported. On false this process goes on and runs the test itself. A
        // failed assertion or a skip in SetUp keeps the test body from running.
        if (WindowManagerDisplay::RunInOwnProcess("CALCORA_XWM_OWN_PROCESS", &passed)) {
            ASSERT_TRUE(passed) << "the test in a process of its own failed";
            GTEST_SKIP() << "passed in a process of its own";
        }
        std::string why = x.Start();
        ASSERT_EQ(why, "");
        // The backend choice must be in the environment, and the display running, before
        // ScreenOpen. A desktop size inherited from outside is removed so that it cannot bear on
        // the tests.
        setenv("CALCORA_SCREEN", "sdl", 1);
        unsetenv("CALCORA_SCREEN_SIZE");
        ASSERT_TRUE(ScreenOpen());
        ASSERT_STREQ(ScreenBackendName(), "sdl");
        ScreenSetTitle(kTitle);
        // The X window may turn up some time after the desktop opens, so its id is polled for. The
        // search includes hidden windows, as nothing has been shown yet.
        ASSERT_TRUE(WindowManagerDisplay::WaitFor([&] { return (window = WindowNamed()) != 0; }, 5000))
            << "no X window of this process";
    }
    // Runs after a skipped or failed SetUp too, so the desktop may never have been opened. It is
    // closed before its X server stops, and the environment then points later tests in this
    // process back to the headless backend.
    void TearDown() override {
        if (ScreenIsOpen()) ScreenClose();
        x.Stop();
        unsetenv("DISPLAY");
        setenv("CALCORA_SCREEN", "headless", 1);
    }

    static unsigned long WindowNamed(bool onlyVisible = false) {
        return WindowManagerDisplay::OwnWindow(onlyVisible);
    }
    // The X id as a decimal number, the form in which it is put into the tools' command lines.
    std::string Id() const { return std::to_string(window); }

    // Reads the desktop's events for ms milliseconds or until done says so.
    bool Pump(const std::function<bool()>& done, int ms = 5000) {
        // True as soon as done holds, false when ms runs out first. Tests must wait through this
        // and not by sleeping, since it is what takes the desktop's events off the queue.
        return WindowManagerDisplay::WaitFor(
            [&] {
                // The queue is emptied before done is asked, so done judges by the newest events.
                // Input events are dropped here.
                ScreenEvent e;
                while (ScreenPollEvent(&e)) {
                    if (e.kind == ScreenEventKind::Resize || e.kind == ScreenEventKind::Close ||
                        e.kind == ScreenEventKind::State) {
                        seen.push_back(e);
                    }
                }
                return done();
            },
            ms);
    }
    // Lets whatever the window manager still sends arrive.
    void Settle(int ms = 600) { Pump([] { return false; }, ms); }
    // The events as one line for failure messages, such as "State Maximized; Resize 640x430; ".
    std::string Seen() const {
        std::string s;
        for (const ScreenEvent& e : seen) {
            s += Name(e.kind);
            if (e.kind == ScreenEventKind::State) s += " " + Name(e.state);
            if (e.kind == ScreenEventKind::Resize) s += " " + std::to_string(e.x) + "x" + std::to_string(e.y);
            s += "; ";
        }
        return s;
    }
    int Count(ScreenEventKind kind) const {
        int n = 0;
        for (const ScreenEvent& e : seen) n += e.kind == kind ? 1 : 0;
        return n;
    }
    // The state the last State event brought, Normal when none came.
    ScreenWindowState LastState() const {
        // As Normal is also the answer for no events, a wait for Normal has to check that seen is
        // not empty as well.
        ScreenWindowState s = ScreenWindowState::Normal;
        for (const ScreenEvent& e : seen) {
            if (e.kind == ScreenEventKind::State) s = e.state;
        }
        return s;
    }
    // Looks at the whole list, so it also finds a state the window merely passed through, which
    // LastState would hide.
    bool HasState(ScreenWindowState s) const {
        for (const ScreenEvent& e : seen) {
            if (e.kind == ScreenEventKind::State && e.state == s) return true;
        }
        return false;
    }
    // Shows the window and waits until X has it on screen. The events this causes are then
    // cleared, so a test starts from an empty list.
    void Show() {
        ScreenShowWindow(true);
        ASSERT_TRUE(Pump([&] { return WindowManagerDisplay::MapState(window) == "IsViewable"; }))
            << "the window was not mapped";
        Settle();
        seen.clear();
    }
    // Runs a tool that acts on the window from outside. A failing command marks the test as failed
    // but ends this helper alone, as a fatal assertion leaves just the function it is in.
    void Do(const std::string& command) { ASSERT_TRUE(WindowManagerDisplay::Ok(command)) << command; }
};

TEST_F(SdlWindowManager, TheWindowStartsHiddenAndIsMappedWhenShown) {
    // Time for a window that was mapped by mistake to appear before the checks.
    Settle(300);
    EXPECT_EQ(WindowManagerDisplay::MapState(window), "IsUnMapped");
    EXPECT_EQ(WindowNamed(true), 0u) << "no visible window before the program shows one";
    EXPECT_FALSE(ScreenWindowShown());
    Show();
    EXPECT_TRUE(ScreenWindowShown());
    EXPECT_EQ(WindowNamed(true), window);
    EXPECT_EQ(Count(ScreenEventKind::State), 0) << Seen();
}

TEST_F(SdlWindowManager, TitleIconAndMinimumSizeReachTheWindowManager) {
    // Plain green with a different first and last pixel, so a flipped or shifted icon would show.
    std::vector<uint32_t> icon(32 * 32, 0xFF00FF00u);
    icon[0] = 0xFF102030u;
    icon[32 * 32 - 1] = 0x80FFFFFFu;
    ScreenSetIcon(32, 32, icon);
    ScreenSetMinSize(300, 200);
    Show();
    std::string name = WindowManagerDisplay::Output("xprop -id " + Id() + " _NET_WM_NAME");
    // The quotes xprop prints are part of the search, so the title must match as a whole and not
    // as a piece of a longer one.
    EXPECT_NE(name.find(std::string("\"") + kTitleUtf8 + "\""), std::string::npos) << name;

    std::vector<unsigned long> got = WindowManagerDisplay::Cardinals(window, "_NET_WM_ICON");
    // The property holds width and height, then the pixels row by row: 2 + 1024 = 1026 values, the
    // last pixel at index 1025.
    ASSERT_EQ(got.size(), 2u + 32u * 32u);
    EXPECT_EQ(got[0], 32u);
    EXPECT_EQ(got[1], 32u);
    EXPECT_EQ(got[2], 0xFF102030u) << "the top left pixel comes first";
    EXPECT_EQ(got[2 + 32 * 32 - 1], 0x80FFFFFFu) << "with its alpha";

    std::string hints = WindowManagerDisplay::Output("xprop -id " + Id() + " WM_NORMAL_HINTS");
    EXPECT_NE(hints.find("minimum size: 300 by 200"), std::string::npos) << hints;
}

TEST_F(SdlWindowManager, AResizeByTheWindowManagerResizesTheDesktop) {
    Show();
    Do("xdotool windowsize " + Id() + " 640 430");
    EXPECT_TRUE(Pump([&] { return ScreenWidth() == 640 && ScreenHeight() == 430; })) << Seen();
    ASSERT_FALSE(seen.empty());
    // The last event is the one checked, because a resize may arrive in several steps.
    EXPECT_EQ(seen.back().kind, ScreenEventKind::Resize) << Seen();
    EXPECT_EQ(seen.back().x, 640);
    EXPECT_EQ(seen.back().y, 430);
    EXPECT_EQ(ScreenSurface()->width, 640);
}

TEST_F(SdlWindowManager, MaximisingMinimisingAndRestoringAreStateEvents) {
    Show();
    Do("wmctrl -i -r " + Id() + " -b add,maximized_vert,maximized_horz");
    EXPECT_TRUE(Pump([&] { return LastState() == ScreenWindowState::Maximized; })) << Seen();
    // Pump stops at the first event that fits. Settling and checking again catches a later event
    // that takes the state back.
    Settle();
    EXPECT_EQ(LastState(), ScreenWindowState::Maximized) << Seen();
    EXPECT_EQ(ScreenWindowStateNow(), ScreenWindowState::Maximized);

    // Minimised from maximised: nothing in between says Normal or Maximized.
    seen.clear();
    Do("xdotool windowminimize " + Id());
    EXPECT_TRUE(Pump([&] { return LastState() == ScreenWindowState::Minimized; })) << Seen();
    Settle();
    EXPECT_EQ(LastState(), ScreenWindowState::Minimized) << Seen();
    EXPECT_FALSE(HasState(ScreenWindowState::Normal)) << Seen();
    EXPECT_EQ(ScreenWindowStateNow(), ScreenWindowState::Minimized);

    // Brought back, it is maximised again.
    seen.clear();
    Do("wmctrl -i -a " + Id());
    EXPECT_TRUE(Pump([&] { return WindowManagerDisplay::MapState(window) == "IsViewable"; })) << Seen();
    Settle();
    // seen was cleared, so Maximized here must come from a new State event.
    EXPECT_EQ(LastState(), ScreenWindowState::Maximized) << Seen();
    EXPECT_EQ(ScreenWindowStateNow(), ScreenWindowState::Maximized);

    seen.clear();
    Do("wmctrl -i -r " + Id() + " -b remove,maximized_vert,maximized_horz");
    // Without the second condition this would hold at once, before the window manager has
    // answered.
    EXPECT_TRUE(Pump([&] { return LastState() == ScreenWindowState::Normal && !seen.empty(); })) << Seen();
    Settle();
    EXPECT_EQ(ScreenWindowStateNow(), ScreenWindowState::Normal) << Seen();

    // Minimised from normal size and brought back.
    seen.clear();
    Do("xdotool windowminimize " + Id());
    EXPECT_TRUE(Pump([&] { return LastState() == ScreenWindowState::Minimized; })) << Seen();
    Settle();
    EXPECT_EQ(LastState(), ScreenWindowState::Minimized) << Seen();
    seen.clear();
    Do("wmctrl -i -a " + Id());
    EXPECT_TRUE(Pump([&] { return LastState() == ScreenWindowState::Normal && !seen.empty(); })) << Seen();
    Settle();
    EXPECT_EQ(ScreenWindowStateNow(), ScreenWindowState::Normal) << Seen();
}

TEST_F(SdlWindowManager, WhatTheProgramAsksOfTheWindowComesBackAsItsState) {
    Show();
    struct Step {
        ScreenWindowState asked;
    } steps[] = {{ScreenWindowState::Maximized}, {ScreenWindowState::Normal}, {ScreenWindowState::Minimized},
                 {ScreenWindowState::Normal}};
    // Each step starts from the state the one before it left, so the order matters: maximise,
    // restore, minimise, restore.
    for (const Step& s : steps) {
        SCOPED_TRACE(Name(s.asked));
        seen.clear();
        ScreenSetWindowState(s.asked);
        EXPECT_TRUE(Pump([&] { return !seen.empty() && LastState() == s.asked; })) << Seen();
        Settle();
        EXPECT_EQ(ScreenWindowStateNow(), s.asked) << Seen();
    }
}

// The program and the user take turns on the window's state; what the
// program asks is done whatever the user did before.
TEST_F(SdlWindowManager, ProgramAndWindowManagerTakeTurns) {
    Show();
    const std::string maximise = "wmctrl -i -r " + Id() + " -b add,maximized_vert,maximized_horz";
    const std::string minimise = "xdotool windowminimize " + Id();
    enum class By { User, Program, Raise };
    struct Step {
        By by;
        // A raised window returns to its state before it was minimised: Normal after the program's
        // restore, Maximized after the program's maximise. The steps build on each other and
        // cannot be reordered freely.
        ScreenWindowState state;  // what the program asks, and what follows
        const char* what;
    } steps[] = {
        {By::User, ScreenWindowState::Maximized, "the user maximises"},
        {By::User, ScreenWindowState::Minimized, "the user minimises the maximised window"},
        {By::Program, ScreenWindowState::Maximized, "the program maximises it again"},
        {By::User, ScreenWindowState::Minimized, "the user minimises"},
        {By::Program, ScreenWindowState::Normal, "the program restores it"},
        {By::User, ScreenWindowState::Minimized, "the user minimises"},
        {By::Raise, ScreenWindowState::Normal, "another process of ours raises it"},
        {By::Program, ScreenWindowState::Maximized, "the program maximises"},
        {By::User, ScreenWindowState::Minimized, "the user minimises"},
        {By::Raise, ScreenWindowState::Maximized, "raised, it comes back maximised"},
        {By::Program, ScreenWindowState::Minimized, "the program minimises"},
        {By::Program, ScreenWindowState::Minimized, "and again"},
        {By::Program, ScreenWindowState::Maximized, "the program maximises"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        seen.clear();
        switch (step.by) {
            // A user step is either Maximized or Minimized; another state in the table would run
            // the minimise command.
            case By::User: Do(step.state == ScreenWindowState::Maximized ? maximise : minimise); break;
            case By::Program: ScreenSetWindowState(step.state); break;
            case By::Raise: ScreenRaise(); break;
        }
        // The result is not needed, as the comparison below reports a miss by name. In the step
        // that repeats Minimized the state already fits, and it is Settle that gives a wrong
        // change time to show.
        Pump([&] { return ScreenWindowStateNow() == step.state; });
        Settle();
        EXPECT_EQ(Name(ScreenWindowStateNow()), Name(step.state)) << Seen();
        // Asks the window manager's own record too, so the desktop's idea of the state is not
        // checked against itself.
        std::string wm = WindowManagerDisplay::Output("xprop -id " + Id() + " _NET_WM_STATE WM_STATE");
        bool maximised = wm.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
                         wm.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
        bool iconic = wm.find("Iconic") != std::string::npos;
        EXPECT_EQ(iconic, step.state == ScreenWindowState::Minimized) << wm;
        // A minimised window may or may not keep its maximised marks, depending on what it was
        // before, so they are not compared then.
        if (step.state != ScreenWindowState::Minimized) {
            EXPECT_EQ(maximised, step.state == ScreenWindowState::Maximized) << wm;
        }
    }
}

// [START UP] Maximized=1: asked before the window is first shown.
TEST_F(SdlWindowManager, AWindowMaximisedBeforeItIsShownAppearsMaximised) {
    // Nothing is mapped yet, so the request has to be remembered until the window is shown.
    ScreenSetWindowState(ScreenWindowState::Maximized);
    ScreenShowWindow(true);
    EXPECT_TRUE(Pump([&] { return ScreenWindowStateNow() == ScreenWindowState::Maximized; })) << Seen();
    Settle();
    EXPECT_EQ(Name(ScreenWindowStateNow()), "Maximized") << Seen();
    std::string wm = WindowManagerDisplay::Output("xprop -id " + Id() + " _NET_WM_STATE");
    EXPECT_NE(wm.find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << wm;
    // Being marked as maximised is not enough: the desktop must have grown with the window.
    EXPECT_GT(ScreenWidth(), 1200) << "the desktop has the display's width";
}

// A minimised start: the window is first mapped as an icon.
TEST_F(SdlWindowManager, AWindowMinimisedBeforeItIsShownAppearsMinimised) {
    ScreenSetWindowState(ScreenWindowState::Minimized);
    // Show() would not do here: it waits for the window to be viewable, and an icon is not.
    ScreenShowWindow(true);
    EXPECT_TRUE(Pump([&] { return ScreenWindowStateNow() == ScreenWindowState::Minimized; })) << Seen();
    Settle();
    EXPECT_EQ(Name(ScreenWindowStateNow()), "Minimized") << Seen();
    std::string wm = WindowManagerDisplay::Output("xprop -id " + Id() + " WM_STATE");
    EXPECT_NE(wm.find("Iconic"), std::string::npos) << wm;
    // Brought back, it is a normal window.
    seen.clear();
    Do("wmctrl -i -a " + Id());
    EXPECT_TRUE(Pump([&] { return ScreenWindowStateNow() == ScreenWindowState::Normal; })) << Seen();
    EXPECT_EQ(WindowManagerDisplay::MapState(window), "IsViewable");
}

// Hidden while it is still the icon it was first shown as, it goes; shown
// again, it is a normal window.
TEST_F(SdlWindowManager, AWindowHiddenWhileFirstShownAsAnIconGoesAndComesBackNormal) {
    ScreenSetWindowState(ScreenWindowState::Minimized);
    ScreenShowWindow(true);
    // The window must really be an icon before it is hidden, or the case under test would not
    // arise.
    EXPECT_TRUE(Pump([&] { return ScreenWindowStateNow() == ScreenWindowState::Minimized; })) << Seen();
    ScreenShowWindow(false);
    EXPECT_TRUE(Pump([&] {
        // A withdrawn window may have another WM_STATE or none, so the test is that "Iconic" is
        // gone.
        return WindowManagerDisplay::Output("xprop -id " + Id() + " WM_STATE").find("Iconic") == std::string::npos;
    })) << WindowManagerDisplay::Output("xprop -id " + Id() + " WM_STATE");
    ScreenShowWindow(true);
    EXPECT_TRUE(Pump([&] { return WindowManagerDisplay::MapState(window) == "IsViewable"; }))
        << WindowManagerDisplay::Output("xprop -id " + Id() + " WM_STATE");
    Settle();
    EXPECT_EQ(Name(ScreenWindowStateNow()), "Normal") << Seen();
}

TEST_F(SdlWindowManager, HidingTheWindowIsNoMinimise) {
    Show();
    ScreenShowWindow(false);
    // X unmaps a window both when it is hidden and when it is minimised; the checks below make
    // sure the two are told apart.
    EXPECT_TRUE(Pump([&] { return WindowManagerDisplay::MapState(window) == "IsUnMapped"; }));
    Settle();
    EXPECT_EQ(Count(ScreenEventKind::State), 0) << Seen();
    EXPECT_EQ(ScreenWindowStateNow(), ScreenWindowState::Normal);
    ScreenShowWindow(true);
    EXPECT_TRUE(Pump([&] { return WindowManagerDisplay::MapState(window) == "IsViewable"; }));
    Settle();
    // seen has not been cleared since Show, so this covers the hiding and the showing together.
    EXPECT_EQ(Count(ScreenEventKind::State), 0) << Seen();
}

TEST_F(SdlWindowManager, TheWindowManagersCloseIsOneCloseEventAndTheWindowStays) {
    Show();
    Do("wmctrl -i -c " + Id());
    EXPECT_TRUE(Pump([&] { return Count(ScreenEventKind::Close) > 0; })) << Seen();
    // The wait ends at the first Close; settling gives a second one time to arrive and spoil the
    // count.
    Settle();
    EXPECT_EQ(Count(ScreenEventKind::Close), 1) << Seen();
    // The program decides: until it does, the window and the desktop stay.
    EXPECT_TRUE(ScreenIsOpen());
    EXPECT_EQ(WindowManagerDisplay::MapState(window), "IsViewable");
    // A resize from outside that reaches the desktop shows that events still flow after the close
    // request.
    Do("xdotool windowsize " + Id() + " 500 400");
    EXPECT_TRUE(Pump([&] { return ScreenWidth() == 500; })) << "the desktop still hears its window";
}

}  // namespace
