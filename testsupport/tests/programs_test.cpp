// The programs as a user starts them, on the headless desktop.
//
// The launcher runs in this process under the driver; the main program it
// starts runs as a child process (one process holds one program module, and
// the main program refuses to run without the launcher's module loaded
// somewhere). The main program's own keyboard and exit path is driven
// in-process in a second test, this process standing in as the launcher's
// module.
#include "testsupport/driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/app/mainloop.h"
#include "app/mainwin.h"
#include "app/startup.h"
#include "app/testapi.h"
#include "app/wiring.h"
#include "launcher/preloader.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/win.h"

namespace {

ChildProgram* g_mainChild = nullptr;

// The launcher's way of starting the main program: the same command line
// WinExec gets, started as our own child.
UINT SpawnMain(LPCSTR cmdLine, UINT show) {
    std::vector<std::string> args = DriverSplitCommandLine(cmdLine);
    if (args.empty() || g_mainChild == nullptr) {
        return 2;
    }
    args.erase(args.begin());
    return g_mainChild->Start("MAINQZRW", args, show) ? 33 : 2;
}

std::string HomeDir() { return std::getenv("CALCORA_HOME"); }

std::string DosPathOf(const std::string& hostPath) {
    std::string dos;
    EXPECT_TRUE(KrnHostToDos(hostPath.c_str(), &dos));
    return dos;
}

TEST(Programs, LauncherSplashMainProgramAndHandOver) {
    ChildProgram main;
    g_mainChild = &main;
    HINSTANCE instance = PreloaderInitProgram(0, nullptr);
    ASSERT_NE(instance, 0);
    PreloaderSeams seams;
    seams.exec = SpawnMain;
    seams.tick = [] { return static_cast<DWORD>(DriverClockNow()); };
    seams.wait = ProgramDriver::WaitHook;
    PreloaderSetSeams(seams);

    // First start: the splash, then the main program.
    ProgramDriver launcher;
    ASSERT_TRUE(launcher.Start([instance] { return PreloaderMain(instance, "", SW_SHOWNORMAL); }));
    ASSERT_TRUE(launcher.Running());
    const PreloaderState& state = PreloaderGetState();
    ASSERT_NE(state.splash, 0);
    EXPECT_TRUE(IsWindowVisible(state.splash));
    EXPECT_EQ(state.execLine.rfind(state.mainPath + "  -d ", 0), 0u) << state.execLine;
    RECT splash{};
    GetWindowRect(state.splash, &splash);
    EXPECT_EQ(splash.left, (GetSystemMetrics(SM_CXSCREEN) - (splash.right - splash.left)) / 2);
    // The picture's field is teal.
    EXPECT_EQ(launcher.Pixel(splash.left + 4, splash.top + 4), 0x008080u);
    launcher.WritePng(HomeDir() + "/../splash.png");

    // The main program announces itself; the splash stays for 5 seconds.
    ASSERT_TRUE(launcher.RunUntil([&] { return state.mainUp; }, 30000));
    ASSERT_TRUE(main.Running());
    DWORD shown = DriverClockNow() - state.startTick;
    if (shown + 50 < kSplashMinMs) {
        launcher.AdvanceTime(kSplashMinMs - shown - 50);
        EXPECT_TRUE(launcher.Running()) << "the splash closed before 5 seconds";
    }
    launcher.AdvanceTime(100);
    ASSERT_TRUE(launcher.Ended());
    EXPECT_EQ(launcher.ExitCode(), 0);
    EXPECT_GE(state.closedAfter, kSplashMinMs);

    // The main program's frame is up in the other process.
    HWND frame = 0;
    ASSERT_TRUE(launcher.RunUntil([&] { return (frame = FindWindow(kMainFrameClass, nullptr)) != 0; }, 30000));

    // Second start with a switch and a file: only the file is handed over.
    std::string host = HomeDir() + "/BUDSJETT.CW4";
    std::ofstream(host) << "x";
    std::string path = DosPathOf(host);
    std::string line = "-l " + path;
    EXPECT_EQ(PreloaderMain(instance, line.c_str(), SW_SHOWNORMAL), 0);
    EXPECT_TRUE(PreloaderGetState().foundRunning);
    EXPECT_EQ(PreloaderGetState().handedPath, path);
    ASSERT_NE(PreloaderGetState().handedAtom, 0);
    // The main program reads the atom and deletes it.
    auto atomGone = [&] { return GlobalFindAtom(path.c_str()) == 0; };
    for (int i = 0; i < 3000 && !atomGone(); ++i) {
        usleep(10000);
    }
    EXPECT_TRUE(atomGone());

    // A path longer than the main program reads is refused with a message.
    UserClearMessageBoxes();
    std::string longPath = "C:\\" + std::string(150, 'A') + ".CW4";
    EXPECT_EQ(PreloaderMain(instance, longPath.c_str(), SW_SHOWNORMAL), 0);
    EXPECT_EQ(PreloaderGetState().handedAtom, 0);
    ASSERT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_NE(UserMessageBoxes()[0].text.find(longPath), std::string::npos);

    // Without a file the second start only activates the running copy.
    EXPECT_EQ(PreloaderMain(instance, "", SW_SHOWNORMAL), 0);
    EXPECT_TRUE(PreloaderGetState().foundRunning);
    EXPECT_EQ(PreloaderGetState().handedAtom, 0);

    // Closing the frame ends the main program through its exit.
    ASSERT_TRUE(PostMessage(frame, WM_CLOSE, 0, 0));
    EXPECT_EQ(main.Wait(30000), 0);
    g_mainChild = nullptr;
    PreloaderSetSeams(PreloaderSeams{});
    // Forget the proxies of the other process's windows.
    UserReset();
}

int g_exitCode = -1;

TEST(Programs, MainProgramMenuByKeyboardAndExit) {
    // This process carries the launcher's module, which the main program
    // needs to find loaded.
    HINSTANCE instance = PreloaderInitProgram(0, nullptr);
    ASSERT_NE(instance, 0);
    AppStartupReset();
    AppSetExitHook([](int code) { g_exitCode = code; });
    AppInstallFrameOps();
    MainLoopSetWait(ProgramDriver::WaitHook);

    ProgramDriver main;
    ASSERT_TRUE(main.Start([instance] { return WINMAIN(instance, 0, "", SW_SHOWNORMAL); }));
    ASSERT_TRUE(main.Running());
    HWND frame = AppFrameWindow();
    ASSERT_NE(frame, 0);
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_TRUE(IsWindowVisible(AppMdiClientWindow()));
    char title[128] = {};
    GetWindowText(frame, title, sizeof title);
    EXPECT_EQ(std::string(title).rfind("Calcora", 0), 0u) << title;

    // Alt, then F opens the File menu ("&Fil").
    main.KeyDown(VK_MENU);
    main.KeyUp(VK_MENU);
    EXPECT_TRUE(UserMenuActive());
    main.PressKey('F', 'f');
    EXPECT_TRUE(UserMenuActive());
    main.WritePng(HomeDir() + "/../menu.png");
    main.PressKey(VK_ESCAPE);
    main.PressKey(VK_ESCAPE);
    EXPECT_FALSE(UserMenuActive());
    EXPECT_TRUE(main.Running());

    // Alt+F4 closes the frame: the exit runs the shut-down ladder.
    main.KeyDown(VK_MENU);
    main.PressKey(VK_F4);
    if (main.Running()) {
        main.KeyUp(VK_MENU);
    }
    EXPECT_TRUE(main.Ended());
    EXPECT_EQ(main.ExitCode(), 0);
    EXPECT_EQ(g_exitCode, 0);
    EXPECT_EQ(FindWindow(kMainFrameClass, nullptr), 0);
    AppSetExitHook(nullptr);
    MainLoopSetWait(nullptr);
}

}  // namespace
