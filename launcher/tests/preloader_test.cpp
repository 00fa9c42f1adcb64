// The launcher in-process on the headless desktop, with the start of the
// main program replaced by a recorder.
#include "launcher/preloader.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ipc/ipc.h"
#include "platform/kernel/atom.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/win.h"
#include "testsupport/driver.h"

// Checks the launcher by calling PreloaderMain and its argument functions directly. The fixture
// swaps the start, tick and wait seams, so the splash tests run on the driver's clock and no real
// main program is launched from them. The hand-over tests instead spawn a real MAINQZRW process
// and watch its frame through the IPC calls. The results come from PreloaderGetState, the recorded
// start and the recorded message boxes, which SetUp clears before each fixture test.
extern char** environ;

namespace {

// The seams are plain function pointers and cannot carry an object, so the recorder keeps what it
// saw in globals.
std::string g_execLine;
UINT g_execShow = 0;
// The least value StartMain accepts as a successful start; a test lowers it to make the start
// fail.
UINT g_execResult = 33;

UINT RecordExec(LPCSTR line, UINT show) {
    g_execLine = line;
    g_execShow = show;
    return g_execResult;
}

// The close rule is measured on the clock that AdvanceTime moves, so 40 seconds pass without real
// waiting.
DWORD Tick() { return DriverClockNow(); }

class PreloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserReset();
        UserClearMessageBoxes();
        g_execLine.clear();
        g_execShow = 0;
        g_execResult = 33;
        // Done for each test, because the instance handle is what PreloaderMain loads its strings,
        // icon and logo from.
        instance_ = PreloaderInitProgram(0, nullptr);
        ASSERT_NE(instance_, 0);
        PreloaderSeams seams;
        seams.exec = RecordExec;
        seams.tick = Tick;
        // Hands control back to the driver when the launcher's loop has no messages; WaitMessage
        // would block instead.
        seams.wait = ProgramDriver::WaitHook;
        PreloaderSetSeams(seams);
    }
    void TearDown() override {
        // PreloaderReset does not touch the seams, so they have to be put back to the real calls
        // here.
        PreloaderSetSeams(PreloaderSeams{});
        UserReset();
    }
    bool Start(ProgramDriver& d, const char* cmdLine, int show = SW_SHOWNORMAL) {
        HINSTANCE inst = instance_;
        // The lambda holds its own copy of the text, so it does not depend on how long the
        // caller's pointer lives.
        std::string line = cmdLine;
        return d.Start([inst, line, show] { return PreloaderMain(inst, line.c_str(), show); });
    }
    static void Announce() {
        // Stands in for the main program: the same registered message, which the splash window
        // answers by setting mainUp.
        PostMessage(HWND_BROADCAST, RegisterWindowMessage(kMainLoadedMessage), 0, 0);
    }
    HINSTANCE instance_ = 0;
};

TEST_F(PreloaderTest, SplashClosesByTheRule) {
    struct Case {
        const char* what;
        int announceAt;   // ms after the start; -1 never
        // The allowed range includes closesFrom and excludes closesBefore. The 50 ms of slack in
        // two of the cases is one timer tick.
        DWORD closesFrom, closesBefore;
    };
    const Case cases[] = {
        {"announced after 2 s: closes at 5 s", 2000, 5000, 5001},
        {"announced after 7 s: closes at the next tick", 7000, 7000, 7051},
        {"never announced: closes after 40 s", -1, 40001, 40051},
    };
    for (const Case& c : cases) {
        ProgramDriver d;
        ASSERT_TRUE(Start(d, "")) << c.what;
        ASSERT_TRUE(d.Running()) << c.what;
        // A reference to the launcher's live state, so later checks see what the run has changed
        // since.
        const PreloaderState& s = PreloaderGetState();
        if (c.announceAt >= 0) {
            d.AdvanceTime(static_cast<uint32_t>(c.announceAt));
            Announce();
            d.RunUntilIdle();
            EXPECT_TRUE(s.mainUp) << c.what;
        }
        DWORD now = Tick() - s.startTick;
        // Moves to 50 ms before the earliest close and checks that the splash is still up.
        // Announced at 2000 ms, it advances 2950 to reach 4950. For the 7000 ms case 7050 is not
        // below 7000, so the step is skipped, which also keeps the unsigned subtraction from
        // wrapping.
        if (now + 50 < c.closesFrom) {
            d.AdvanceTime(c.closesFrom - now - 50, 50);
            EXPECT_TRUE(d.Running()) << c.what << ": closed early at " << s.closedAfter;
        }
        // 800 ms in steps of 50 passes the latest allowed close in each case; the exact time is
        // then read from closedAfter.
        d.AdvanceTime(800, 50);
        ASSERT_TRUE(d.Ended()) << c.what;
        EXPECT_EQ(d.ExitCode(), 0);
        EXPECT_GE(s.closedAfter, c.closesFrom) << c.what;
        EXPECT_LT(s.closedAfter, c.closesBefore) << c.what;
    }
}

TEST_F(PreloaderTest, MainProgramGetsTheWholeCommandLine) {
    ProgramDriver d;
    ASSERT_TRUE(Start(d, "-q RAPPORT.CW4", SW_SHOWMAXIMIZED));
    const PreloaderState& s = PreloaderGetState();
    // The launcher interprets none of the arguments for the main program: they pass unchanged,
    // with only the directory added at the end.
    EXPECT_EQ(g_execLine, s.mainPath + " -q RAPPORT.CW4 -d " + s.currentDir);
    EXPECT_EQ(g_execShow, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_NE(s.mainPath.find("MAINQZRW.EXE"), std::string::npos);
    // The maximised state reaches the main program, while the splash is simply shown.
    EXPECT_TRUE(IsWindowVisible(s.splash));
}

TEST_F(PreloaderTest, SwitchesHideTheSplash) {
    struct Case {
        const char* cmdLine;
        int show;
        bool hidden;
    };
    // The first rows differ in the command line and the last two only in the show value. SW_HIDE
    // does not suppress the painting as the switches do; the window is just never made visible.
    const Case cases[] = {
        {"", SW_SHOWNORMAL, false},
        {"-l", SW_SHOWNORMAL, true},
        {"BUDSJETT.CW4 /L", SW_SHOWNORMAL, true},
        {"-embedding C:\\A.CW4", SW_SHOWNORMAL, true},
        {"x /EMBEDDINGy", SW_SHOWNORMAL, true},   // anywhere, in any case
        {"", SW_SHOWMINNOACTIVE, true},
        {"", SW_HIDE, true},
    };
    for (const Case& c : cases) {
        ProgramDriver d;
        ASSERT_TRUE(Start(d, c.cmdLine, c.show)) << c.cmdLine;
        const PreloaderState& s = PreloaderGetState();
        ASSERT_NE(s.splash, 0);
        EXPECT_EQ(IsWindowVisible(s.splash) == 0, c.hidden) << c.cmdLine << " " << c.show;
        // The main program is started with the full command line all the same.
        EXPECT_NE(g_execLine.find(c.cmdLine), std::string::npos) << c.cmdLine;
        // A hidden window must still take the announcement and close by its timer, or the launcher
        // would never end. 5200 ms lies past the 5 second minimum.
        Announce();
        d.AdvanceTime(5200);
        EXPECT_TRUE(d.Ended()) << c.cmdLine;
    }
}

TEST_F(PreloaderTest, FailedStartIsReportedWithItsNumber) {
    // Any value up to 32 counts as a failed start, and the number itself must appear in the
    // message.
    g_execResult = 2;
    ProgramDriver d;
    ASSERT_TRUE(Start(d, ""));
    // Ended without any time passing: the failure path never enters the message loop.
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(d.ExitCode(), 0);
    ASSERT_EQ(UserMessageBoxes().size(), 1u);
    const UserMessageBox& box = UserMessageBoxes()[0];
    EXPECT_EQ(box.caption, "Calcora for Windows");
    EXPECT_EQ(box.text,
              "Kan ikke starte Calcora. Noter feilmeldingsnummeret for Windows-utf\xF8ring:  2.");
    EXPECT_EQ(box.style & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(FindWindow(kPreloaderClass, nullptr), 0);
}

// What the Linux window was while the launcher's box waited.
struct BoxWindowSeen {
    bool seen = false;
    bool shown = false;
    int width = 0, height = 0;
    RECT box{};
    RECT client{};
};
// The idle hook below captures nothing, so it needs a global to report through.
BoxWindowSeen g_boxWindow;

TEST_F(PreloaderTest, MainProgramFromAnotherPlaceIsNotUsed) {
    // This process now carries a "MAINQZRW" module whose file is not the
    // launcher's directory + MAINQZRW.EXE: another copy, refused.
    HINSTANCE other = KrnInitProgram("MAINQZRW", 0, nullptr, nullptr, 0, CalcoraResources, CalcoraResourceCount);
    ASSERT_NE(other, 0);
    const int desktopWidth = ScreenWidth();
    const int desktopHeight = ScreenHeight();
    g_boxWindow = BoxWindowSeen{};
    // Called while the message box waits for an answer. It measures on the first call only and
    // then presses Enter; without that key the box would stay open and PreloaderMain would not
    // return.
    UserModalIdleHook before = UserSetModalIdleHook([](HWND box) {
        if (g_boxWindow.seen) return;
        g_boxWindow.seen = true;
        g_boxWindow.shown = HeadlessWindow().shown;
        g_boxWindow.width = ScreenWidth();
        g_boxWindow.height = ScreenHeight();
        GetWindowRect(box, &g_boxWindow.box);
        GetClientRect(box, &g_boxWindow.client);
        HeadlessPressKey(VK_RETURN);
    });
    // Called directly and not through the driver, since the refusal returns before any splash or
    // message loop.
    EXPECT_EQ(PreloaderMain(other, "A.CW4", SW_SHOWNORMAL), 0);
    UserSetModalIdleHook(before);
    // The box alone is the Linux window, of the box's own size, and the
    // window goes with it.
    ASSERT_TRUE(g_boxWindow.seen);
    EXPECT_TRUE(g_boxWindow.shown);
    // Top left at 0,0 and the far corner at the screen size: the box fills the whole Linux window.
    EXPECT_EQ(g_boxWindow.box.left, 0);
    EXPECT_EQ(g_boxWindow.box.top, 0);
    EXPECT_EQ(g_boxWindow.box.right, g_boxWindow.width);
    EXPECT_EQ(g_boxWindow.box.bottom, g_boxWindow.height);
    EXPECT_EQ(g_boxWindow.client.right, g_boxWindow.width);
    EXPECT_LT(g_boxWindow.width, desktopWidth);
    EXPECT_LT(g_boxWindow.height, desktopHeight);
    EXPECT_FALSE(HeadlessWindow().shown);
    // With the box gone the screen has its former size again.
    EXPECT_EQ(ScreenWidth(), desktopWidth);
    EXPECT_EQ(ScreenHeight(), desktopHeight);
    EXPECT_TRUE(PreloaderGetState().foundRunning);
    EXPECT_EQ(PreloaderGetState().handedAtom, 0);
    // Refused means that no second main program was started either.
    EXPECT_TRUE(g_execLine.empty());
    ASSERT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_EQ(UserMessageBoxes()[0].text, "Kan ikke starte flere kopier av Calcora for Windows.");
    WNDCLASS wc{};
    // The refusal also removes the window class it had registered.
    EXPECT_FALSE(GetClassInfo(other, kPreloaderClass, &wc));
}

// The main program as a process of its own beside this one (which carries
// the launcher's module), for the second start of the launcher.
class RunningMain {
public:
    // Takes the arguments by value because argv needs writable strings that live until the spawn.
    explicit RunningMain(std::vector<std::string> args = {}) {
        std::string path = std::string(KrnProgramDir()) + "/MAINQZRW";
        // Without the program or its DLL nothing is spawned and pid_ stays -1; the tests then see
        // Spawned() as false and skip.
        if (access(path.c_str(), X_OK) != 0 ||
            access((std::string(KrnProgramDir()) + "/QZWHEAP.DLL").c_str(), R_OK) != 0) {
            return;
        }
        std::vector<char*> argv{path.data()};
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
    }
    // Asks the frame to close and gives the process about 5 seconds, then kills it. Either way
    // waitpid collects it, so no process outlives the test.
    ~RunningMain() {
        if (pid_ <= 0) {
            return;
        }
        IpcPost(frame_, WM_CLOSE, 0, 0);
        for (int waited = 0; waited < 5000; waited += 10) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                return;
            }
            usleep(10000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    bool Spawned() const { return pid_ > 0; }
    // Closes the frame as the user does; the exit code (-1 when the
    // program did not end in time).
    int Close() {
        IpcPost(frame_, WM_CLOSE, 0, 0);
        for (int waited = 0; waited < 20000; waited += 10) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // The process has been collected, so its number may be reused; -1 keeps the
                // destructor from signalling it. After a timeout the number stays and the
                // destructor does the killing.
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10000);
        }
        return -1;
    }
    const IpcRemoteWindow& Frame() const { return frame_; }
    // Waits until the frame window is registered and its published state
    // satisfies want (bits of IPC_WINDOW_ICONIC under mask).
    bool WaitFrame(uint16_t mask = 0, uint16_t want = 0) {
        for (int waited = 0; waited < 20000; waited += 10) {
            // Lets this process handle its own pending messages between the polls.
            UserRunUntilIdle();
            uint16_t state = 0;
            // The pid check rejects a frame of the same class that belongs to another process.
            // With the default mask of 0 any published state will do.
            if (IpcFindWindow("QzrWParent", nullptr, &frame_) && frame_.pid == pid_ &&
                IpcWindowState(frame_, &state) && (state & mask) == want) {
                return true;
            }
            // A program that has already ended will never show a frame, so waiting out the 20
            // seconds would be pointless.
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            usleep(10000);
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    IpcRemoteWindow frame_{};
};

TEST_F(PreloaderTest, SecondStartHandsOverToTheRunningProgram) {
    RunningMain main;
    if (!main.Spawned()) {
        GTEST_SKIP() << "MAINQZRW is not built";
    }
    ASSERT_TRUE(main.WaitFrame());
    HWND frame = FindWindow(kMainFrameClass, nullptr);
    ASSERT_NE(frame, 0);
    ShowWindow(frame, SW_MINIMIZE);
    // The frame belongs to another process, so its minimised state has to be waited for before the
    // cases rely on it.
    ASSERT_TRUE(main.WaitFrame(IPC_WINDOW_ICONIC, IPC_WINDOW_ICONIC));

    // The main program reads no more than 128 bytes of the atom: a longer
    // path is refused here rather than opened cut short.
    const std::string longPath = "C:\\" + std::string(124, 'A') + ".CW4";
    struct Case {
        std::string cmdLine;
        int show;
        const char* handed;   // nullptr: nothing is posted
        bool refused;         // a message box says why
        bool iconicAfter;
    };
    // The order matters, as the frame keeps its state from one row to the next: the first three
    // need it minimised and the last one restores it.
    const Case cases[] = {
        {"", SW_SHOWMINNOACTIVE, nullptr, false, true},   // only activated, stays minimised
        {"RAPPORT.CW4", SW_SHOWMINNOACTIVE, "RAPPORT.CW4", false, true},
        {longPath, SW_SHOWMINNOACTIVE, nullptr, true, true},
        {"-l RAPPORT.CW4", SW_SHOWNORMAL, "RAPPORT.CW4", false, false},   // restored
    };
    for (const Case& c : cases) {
        UserClearMessageBoxes();
        g_execLine.clear();
        EXPECT_EQ(PreloaderMain(instance_, c.cmdLine.c_str(), c.show), 0) << c.cmdLine;
        const PreloaderState& s = PreloaderGetState();
        EXPECT_TRUE(s.foundRunning) << c.cmdLine;
        EXPECT_TRUE(g_execLine.empty()) << c.cmdLine;     // no second main program
        // The hand-over returns before the splash window is created.
        EXPECT_EQ(s.splash, 0) << c.cmdLine;
        if (c.refused) {
            ASSERT_EQ(UserMessageBoxes().size(), 1u) << c.cmdLine;
            // rfind from position 0 only matches at the start; the path that follows in the
            // message is not compared.
            EXPECT_EQ(UserMessageBoxes()[0].text.rfind("Filbanen er for lang", 0), 0u);
        } else {
            EXPECT_TRUE(UserMessageBoxes().empty()) << c.cmdLine;
        }
        if (c.handed == nullptr) {
            EXPECT_EQ(s.handedAtom, 0) << c.cmdLine;
        } else {
            EXPECT_NE(s.handedAtom, 0) << c.cmdLine;
            // The name arrives without a directory, because no such file exists under the current
            // one and PreloaderAbsolutePath then returns it as typed.
            EXPECT_EQ(s.handedPath, c.handed) << c.cmdLine;
        }
        EXPECT_TRUE(main.WaitFrame(IPC_WINDOW_ICONIC, c.iconicAfter ? IPC_WINDOW_ICONIC : 0)) << c.cmdLine;
    }
}

// The least worksheet file: its first record, one number cell (3 in A1)
// and the end record, little-endian {type, length, data}.
void WriteLeastWorksheet(const std::string& hostPath) {
    const uint8_t bytes[] = {
        0, 0, 26, 0,                                   // first record, 26 bytes
        0x00, 0x10, 4, 0,                              // version, kind 4
        0, 0, 0, 0, 0, 0, 0, 0,                        // used area A1..A1
        0, 0, 32, 0,                                   // save count, format stamp
        102, 0, 0, 0, 0, 0, 0, 0, 0, 0,                // character set, flags, converter
        24, 0, 6, 0, 0, 0, 0, 0, 0x06, 0x00,           // packed number 3 at A1
        1, 0, 0, 0,                                    // end
    };
    std::ofstream(hostPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The settings file the main program writes as it ends.
std::string SettingsText() {
    // A missing file reads as empty text, so the search in the test fails with a message rather
    // than crashing.
    std::ifstream in(KrnWindowsDirHost() + "/QzrR5.INI");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(PreloaderTest, SecondStartsFileOpensInTheRunningProgramWhichComesToTheFront) {
    std::string host = std::string(std::getenv("CALCORA_HOME")) + "/ANDRE.CW4";
    WriteLeastWorksheet(host);
    std::string dos;
    ASSERT_TRUE(KrnHostToDos(host.c_str(), &dos));
    // Settings from an earlier run could already hold the file name and make the last check pass
    // for nothing.
    std::remove((KrnWindowsDirHost() + "/QzrR5.INI").c_str());

    RunningMain main({"-q"});
    if (!main.Spawned()) {
        GTEST_SKIP() << "MAINQZRW is not built";
    }
    ASSERT_TRUE(main.WaitFrame());
    HWND frame = FindWindow(kMainFrameClass, nullptr);
    ASSERT_NE(frame, 0);
    ShowWindow(frame, SW_MINIMIZE);
    ASSERT_TRUE(main.WaitFrame(IPC_WINDOW_ICONIC, IPC_WINDOW_ICONIC));

    // The second start as a shell gives it the file: by its Linux name.
    char name[] = "QZRW";
    char* argv[] = {name, host.data(), nullptr};
    // Registers the launcher again so that KrnCommandLine gives this second start's arguments. The
    // file goes in under its Linux name, and the launcher must hand over the DOS form.
    HINSTANCE second = PreloaderInitProgram(2, argv);
    ASSERT_NE(second, 0);
    EXPECT_EQ(PreloaderMain(second, KrnCommandLine(), SW_SHOWNORMAL), 0);
    ASSERT_NE(PreloaderGetState().handedAtom, 0);
    EXPECT_EQ(PreloaderGetState().handedPath, dos);
    // All three bits are examined but only two are wanted, so the minimised bit must be clear.
    EXPECT_TRUE(main.WaitFrame(IPC_WINDOW_ICONIC | IPC_WINDOW_ACTIVE | IPC_WINDOW_VISIBLE,
                               IPC_WINDOW_ACTIVE | IPC_WINDOW_VISIBLE))
        << "restored, in front";
    bool atomGone = false;
    // The message is only posted, so the other process acts on it in its own time. Polling for up
    // to 20 seconds catches the moment when it has taken the path and deleted the atom.
    for (int waited = 0; waited < 20000 && !(atomGone = GlobalFindAtom(dos.c_str()) == 0); waited += 10) {
        usleep(10000);
    }
    EXPECT_TRUE(atomGone) << "the running program deletes the atom";
    EXPECT_TRUE(UserMessageBoxes().empty());
    // The program keeps the files it opened in its list of recent files,
    // which it writes to its settings as it ends.
    EXPECT_EQ(main.Close(), 0);
    // Read only after Close, because the list of recent files is not written until the program
    // ends.
    std::string settings = SettingsText();
    EXPECT_NE(settings.find("LastOpen1=" + dos), std::string::npos) << settings;
}

TEST(PreloaderArguments, FileArgumentSkipsSwitchesAndTheirValues) {
    struct Case {
        const char* cmdLine;
        const char* file;
    };
    // The rows with "-d" and "-D" show that case decides: the first takes the path as its value,
    // the second leaves it to be the file.
    const Case cases[] = {
        {"", ""},
        {"BUDSJETT.CW4", "BUDSJETT.CW4"},
        {"-l BUDSJETT.CW4", "BUDSJETT.CW4"},
        {"/Embedding C:\\A\\B.CW4", "C:\\A\\B.CW4"},
        {"-q", ""},
        {"-d C:\\DATA A.CW4", "A.CW4"},         // the d switch takes the next argument
        {"-dC:\\DATA A.CW4", "A.CW4"},
        {"-w B.CW4 A.CW4", "B.CW4"},            // w names the file
        {"-wB.CW4", "B.CW4"},
        {"-D C:\\X A.CW4", "C:\\X"},            // upper-case D is no value switch
        {"A.CW4 B.CW4", "A.CW4"},
        {"\"C:\\MY FILES\\A.CW4\" -l", "C:\\MY FILES\\A.CW4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PreloaderFileArgument(c.cmdLine), c.file) << c.cmdLine;
    }
}

TEST(PreloaderArguments, AbsolutePathJoinsOnlyAnExistingFile) {
    std::string home = std::getenv("CALCORA_HOME");
    // The one file that exists, so only the rows naming it may come back joined to the directory.
    std::ofstream(home + "/FINNES.CW4") << "x";
    std::string dir;
    ASSERT_TRUE(KrnHostToDos(home.c_str(), &dir));
    struct Case {
        std::string file;
        std::string dir;
        std::string result;
    };
    // The second and third rows give the same result with and without a trailing backslash on the
    // directory. MANGLER.CW4 is never created and comes back unchanged. In "..\A.CW4" the third
    // character is a backslash, so no join is tried.
    const Case cases[] = {
        {"", dir, ""},
        {"FINNES.CW4", dir, dir + "\\FINNES.CW4"},
        {"FINNES.CW4", dir + "\\", dir + "\\FINNES.CW4"},
        {"MANGLER.CW4", dir, "MANGLER.CW4"},
        {"\\DATA\\A.CW4", dir, "\\DATA\\A.CW4"},
        {"C:A.CW4", dir, "C:A.CW4"},
        {"-x", dir, "-x"},
        {"..\\A.CW4", dir, "..\\A.CW4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PreloaderAbsolutePath(c.file, c.dir), c.result) << c.file;
    }
}

}  // namespace
