// The application and window macro commands as a macro runs them: programs
// started from a command line or the maker's application list, a running
// program's window found by its title (another process of the user's,
// started here as a small peer program) and brought forward, the frame and
// the active sheet window minimised, maximised, restored, moved and sized,
// and a sheet window picked by its name. Drive D: is a folder of the
// test's own.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commands/tests/macro_fixture.h"
#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "display/display.h"
#include "exchange/shell/windows.h"
#include "files/documents/document.h"
#include "platform/dos/dos.h"
#include "platform/kernel/profile.h"
#include "platform/win.h"

extern char** environ;

namespace {

std::string ProgramDir() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = 0;
    return std::filesystem::path(path).parent_path().string();
}

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A peer program's report, read until it holds a line or the time is up.
bool WaitForLine(const std::filesystem::path& report, const std::string& line, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        std::string text = "\n" + ReadAll(report);
        if (text.find("\n" + line + "\n") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The pid in the peer's "ready" line once it has written it, 0 when it
// has not within the time.
pid_t ReadyPid(const std::filesystem::path& report, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        std::string text = ReadAll(report);
        size_t at = text.find("ready ");
        if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
            return static_cast<pid_t>(std::atoi(text.c_str() + at + 6));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

class WindowCommandTest : public macrotest::MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        static int counter = 0;
        root_ = std::filesystem::path(std::getenv("CALCORA_HOME")) /
                ("winsvc" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(root_);
        ASSERT_EQ(DosMapDrive(3, root_.c_str()), 0);
        first_ = FileCurrent();
        peerProgram_ = ProgramDir() + "/winpeer";
        if (!std::filesystem::exists(peerProgram_)) GTEST_SKIP() << "the peer program is not built";
    }
    void TearDown() override {
        for (pid_t pid : peers_) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        for (pid_t pid : strays_) kill(pid, SIGTERM);
        if (!root_.empty()) {
            for (int i = FileCount() - 1; i >= 0; --i) {
                if (FileNumberAt(i) != first_) DocCloseFile(FileNumberAt(i));
            }
            FileSetPath(first_, "");
            FileClearModified(first_);
        }
        MacroTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Starts a peer program with a window of that title; its report file.
    std::filesystem::path Peer(const std::string& title, bool iconic = false) {
        std::filesystem::path report = root_ / ("peer" + std::to_string(peers_.size()) + ".txt");
        std::vector<std::string> args = {peerProgram_, report.string(), title};
        if (iconic) args.push_back("iconic");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, peerProgram_.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        peers_.push_back(pid);
        EXPECT_TRUE(WaitForLine(report, "ready " + std::to_string(pid))) << "the peer did not start";
        return report;
    }

    static HWND Frame() { return AppFrameWindow(); }
    static HWND ActiveSheet() {
        return static_cast<HWND>(LOWORD(SendMessage(AppMdiClientWindow(), WM_MDIGETACTIVE, 0, 0)));
    }
    // A window's rectangle in its parent's client coordinates (the Linux
    // window's place on the display for the frame).
    static RECT Placed(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        UserLinuxWindowRect(w, &r);  // the frame: where the Linux window stands
        if ((GetWindowLong(w, GWL_STYLE) & WS_CHILD) != 0) {
            POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
            MapWindowPoints(0, GetParent(w), p, 2);
            r = RECT{p[0].x, p[0].y, p[1].x, p[1].y};
        }
        return r;
    }
    std::string CurrentPath() { return FileGetPath(FileCurrent()); }

    std::filesystem::path root_;
    FileId first_ = -1;
    std::string peerProgram_;
    std::vector<pid_t> peers_;
    std::vector<pid_t> strays_;
};

// ---- starting programs ----

TEST_F(WindowCommandTest, ACommandLineOf157BytesIsStartedAndOneOf158IsRefused) {
    for (size_t length : {157u, 158u}) {
        SCOPED_TRACE(length);
        std::filesystem::path report = root_ / ("started" + std::to_string(length) + ".txt");
        std::string line = "winpeer " + report.string() + " ";
        line += std::string(length - line.size(), 'T');
        ASSERT_EQ(line.size(), length);
        ErrCode err = Do(("{START-PROGRAM \"" + line + "\";1}").c_str());
        if (length == 157) {
            EXPECT_EQ(err, 0) << LastBoxText();
            pid_t pid = ReadyPid(report);
            EXPECT_NE(pid, 0) << "not started";
            if (pid != 0) strays_.push_back(pid);
        } else {
            EXPECT_EQ(err, kErrFileTooLong);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_FALSE(std::filesystem::exists(report)) << "started anyway";
        }
    }
}

TEST_F(WindowCommandTest, WithoutAShowStateAProgramStartsMinimisedWithoutTakingTheFocus) {
    struct Case {
        const char* show;   // the argument as written
        int expected;       // the show command the program was handed
    } cases[] = {{"", SW_SHOWMINNOACTIVE}, {";1", SW_SHOWNORMAL}, {";3", SW_SHOWMAXIMIZED}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.show);
        std::filesystem::path report = root_ / ("shown" + std::to_string(++n) + ".txt");
        ASSERT_EQ(Do(("{START-PROGRAM \"winpeer " + report.string() + " Vist\"" + c.show + "}").c_str()), 0)
            << LastBoxText();
        pid_t pid = ReadyPid(report);
        ASSERT_NE(pid, 0) << "not started";
        strays_.push_back(pid);
        EXPECT_TRUE(WaitForLine(report, "show " + std::to_string(c.expected)));
    }
}

TEST_F(WindowCommandTest, AProgramOutsideTheProgramDirectoryIsNotFound) {
    const uint16_t busy = CursorBusyNesting();
    EXPECT_EQ(Do("{START-PROGRAM \"C:\\TOOLS\\FINNESIKKE.EXE\"}"), kErrAppNotFound);
    EXPECT_EQ(Do("{START-PROGRAM \"/bin/true\"}"), kErrAppNotFound);
    // The busy phase of the launch ends on the way out of a failure too.
    EXPECT_EQ(CursorBusyNesting(), busy);
    EXPECT_FALSE(CursorBusy());
}

TEST_F(WindowCommandTest, ALaunchWithTheTitleOfARunningProgramOnlyActivatesIt) {
    std::filesystem::path report = Peer("Notatblokk - Handleliste");
    // The command line names no program that exists: it is never started.
    EXPECT_EQ(Do("{START-PROGRAM \"FINNESIKKE.EXE\";1;\"notatblokk\"}"), 0) << LastBoxText();
    EXPECT_TRUE(WaitForLine(report, "activate"));
    // A title no window begins with starts the command line.
    EXPECT_EQ(Do("{START-PROGRAM \"FINNESIKKE.EXE\";1;\"Handleliste\"}"), kErrAppNotFound);
}

TEST_F(WindowCommandTest, AMinimisedProgramIsRestoredBeforeItGetsTheFocus) {
    std::filesystem::path report = Peer("Kalkulator", true);
    EXPECT_EQ(AppActivate("KALK"), 0);
    EXPECT_TRUE(WaitForLine(report, "syscommand " + std::to_string(SC_RESTORE)));
    EXPECT_TRUE(WaitForLine(report, "activate"));
}

TEST_F(WindowCommandTest, ActivatingWithoutATitleOrWithAnUnknownOneFails) {
    Peer("Kalkulator");
    for (const char* title : {static_cast<const char*>(nullptr), "", "Finnes ikke", "Kalkulatorer"}) {
        SCOPED_TRACE(title != nullptr ? title : "(none)");
        EXPECT_EQ(AppActivate(title), kErrAppNotFound);
    }
}

TEST_F(WindowCommandTest, AnotherProcesssLongTitleIsReadCutAndComparedByItsStart) {
    std::string title;
    for (int i = 0; title.size() < 200; ++i) title += "Rapport" + std::to_string(i) + " ";
    title.resize(200);
    std::filesystem::path report = Peer(title);
    // The window manager lists the window, and reads its title only as far
    // as the buffer goes.
    struct Seen {
        std::string title;
        bool canaryKept = true;
        HWND window = 0;
    } seen;
    seen.title = title;
    EnumWindows(
        [](HWND w, LPARAM l) -> BOOL {
            auto* s = reinterpret_cast<Seen*>(l);
            char buffer[kAppTitleBuffer + 8];
            std::memset(buffer, 'Z', sizeof buffer);
            int n = GetWindowText(w, buffer, kAppTitleBuffer);
            if (n == kAppTitleBuffer - 1 && s->title.compare(0, n, buffer, n) == 0) {
                s->window = w;
                s->canaryKept = buffer[kAppTitleBuffer - 1] == 0 && buffer[kAppTitleBuffer] == 'Z';
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    ASSERT_NE(seen.window, 0) << "the other process's window is not listed";
    EXPECT_TRUE(seen.canaryKept);
    EXPECT_EQ(GetWindowTextLength(seen.window), 200);
    // A given title longer than the buffer is compared by its first 131
    // characters, the rest of it ignored.
    EXPECT_EQ(AppActivate((title.substr(0, 131) + "annet").c_str()), 0);
    EXPECT_TRUE(WaitForLine(report, "activate"));
    EXPECT_EQ(AppActivate(title.substr(0, 130).append("X").c_str()), kErrAppNotFound);
}

TEST_F(WindowCommandTest, TheApplicationListNamesAProgramByItsDirectoryAndWindowTitle) {
    ASSERT_TRUE(WritePrivateProfileString("Tesra Applications", "EDIT", "C:\\TOOLS   Editor", "TESRA.INI"));
    ASSERT_TRUE(WritePrivateProfileString("Tesra Applications", "WINPEER", "C:\\TOOLS", "TESRA.INI"));
    ASSERT_TRUE(WritePrivateProfileString("Tesra Applications", "LANG",
                                          ("C:\\TOOLS\\LANG.EXE " + std::string(76, 'T')).c_str(), "TESRA.INI"));
    // No window titled Editor: C:\TOOLS\EDIT.EXE is started, and is no
    // program of the program directory.
    EXPECT_EQ(Do("{START-APP \"EDIT\"}"), kErrAppNotFound);
    // The directory gives the listed name's program there, which WinExec
    // finds in the program directory.
    EXPECT_EQ(Do("{START-APP \"winpeer\";1}"), 0) << LastBoxText();
    EXPECT_EQ(Do("{START-APP \"UKJENT\"}"), kErrAppNotFound);
    EXPECT_EQ(Do("{START-APP \"LANG\"}"), kErrAppNotFound);
    // With a window titled Editor that window comes forward instead.
    std::filesystem::path report = Peer("Editor");
    EXPECT_EQ(Do("{START-APP \"EDIT\"}"), 0) << LastBoxText();
    EXPECT_TRUE(WaitForLine(report, "activate"));
}

// ---- states, places and sizes ----

TEST_F(WindowCommandTest, TheStateKeywordsMinimiseMaximiseAndRestoreInAnyLetterCase) {
    struct Case {
        const char* line;
        bool iconic;
        bool zoomed;
    } cases[] = {
        {"{APP-TILSTAND \"minimer\"}", true, false},
        {"{APP-TILSTAND \"Gjenopprett\"}", false, false},
        {"{APP-TILSTAND \"MAKSIMER\"}", false, true},
        {"{APP-TILSTAND \"gjenOPPrett\"}", false, false},
        {"{VINDU-TILSTAND \"Maksimer\"}", false, true},
        {"{VINDU-TILSTAND \"gjenopprett\"}", false, false},
        {"{VINDU-TILSTAND \"MINIMER\"}", true, false},
        {"{VINDU-TILSTAND \"GJENOPPRETT\"}", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        HWND target = std::strstr(c.line, "APP-") != nullptr ? Frame() : ActiveSheet();
        ASSERT_NE(target, 0);
        EXPECT_EQ(Do(c.line), 0) << LastBoxText();
        EXPECT_EQ(IsIconic(target) != 0, c.iconic);
        EXPECT_EQ(IsZoomed(target) != 0, c.zoomed);
    }
    for (const char* line : {"{APP-TILSTAND \"Flytt\"}", "{VINDU-TILSTAND \"\"}"}) {
        EXPECT_EQ(Do(line), kErrWindowNotReady) << line;
    }
    EXPECT_EQ(WindowSetState(1, 4064), kErrWindowNotReady);
}

TEST_F(WindowCommandTest, OmittedPlacesAndSizesKeepTheWindowsOwn) {
    for (bool main : {false, true}) {
        SCOPED_TRACE(main ? "frame" : "sheet window");
        HWND w = main ? Frame() : ActiveSheet();
        ASSERT_NE(w, 0);
        const std::string cmd = main ? "{APP-FLYTT " : "{VINDU-FLYTT ";
        ASSERT_EQ(Do((cmd + "10;20;400;300}").c_str()), 0) << LastBoxText();
        struct Case {
            const char* args;
            RECT expected;   // left, top, right, bottom
        } cases[] = {
            {"10;20;400;300", {10, 20, 410, 320}},
            {"30;40", {30, 40, 430, 340}},
            {";;350;250", {30, 40, 380, 290}},
            {"-32768;5;-32768;260", {30, 5, 380, 265}},
            {";7", {30, 7, 380, 267}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.args);
            ASSERT_EQ(Do((cmd + c.args + "}").c_str()), 0) << LastBoxText();
            RECT r = Placed(w);
            EXPECT_EQ(r.left, c.expected.left);
            EXPECT_EQ(r.top, c.expected.top);
            EXPECT_EQ(r.right, c.expected.right);
            EXPECT_EQ(r.bottom, c.expected.bottom);
        }
        // A maximised window is restored before it is moved.
        ASSERT_EQ(WindowSetState(main, kTextStateMaximize), 0);
        ASSERT_EQ(Do((cmd + "50;60}").c_str()), 0) << LastBoxText();
        EXPECT_FALSE(IsZoomed(w));
        RECT r = Placed(w);
        EXPECT_EQ(r.left, 50);
        EXPECT_EQ(r.top, 60);
    }
}

TEST_F(WindowCommandTest, Position0x8000InBothWordsSetsOnlyTheSize) {
    HWND w = ActiveSheet();
    ASSERT_NE(w, 0);
    ASSERT_EQ(WindowMoveSize(0, (12u << 16) | 14u, (300u << 16) | 200u), 0);
    ASSERT_EQ(WindowMoveSize(0, 0x80008000u, (250u << 16) | 150u), 0);
    RECT r = Placed(w);
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.top, 14);
    EXPECT_EQ(r.right - r.left, 250);
    EXPECT_EQ(r.bottom - r.top, 150);
    ASSERT_EQ(WindowMoveSize(0, 0x80008000u, 0x80008000u), 0);
    EXPECT_EQ(Placed(w).right, r.right);
}

// ---- picking a sheet window by name ----

TEST_F(WindowCommandTest, ASheetWindowIsPickedByTitlePathOrTheUntitledName) {
    std::filesystem::create_directories(root_ / "A");
    std::filesystem::create_directories(root_ / "B");
    std::filesystem::create_directories(root_ / "C");
    ASSERT_EQ(Do("{FIL-NY \"D:\\A\\BOK.CW4\"}"), 0) << LastBoxText();
    ASSERT_EQ(Do("{FIL-LAGRE \"D:\\A\\BOK.CW4\"}"), 0) << LastBoxText();
    std::filesystem::copy_file(root_ / "A" / "BOK.CW4", root_ / "B" / "BOK.CW4");
    ASSERT_EQ(Do("{FIL-APNE \"D:\\B\\BOK.CW4\"}"), 0) << LastBoxText();
    ASSERT_EQ(Do("{FIL-NY \"D:\\C\\ANNET.CW4\"}"), 0) << LastBoxText();
    ASSERT_EQ(FileCount(), 4);
    ASSERT_NE(CurrentPath().find("\\C\\ANNET.CW4"), std::string::npos) << CurrentPath();
    struct Case {
        const char* line;
        ErrCode err;
        const char* current;   // the end of the current file's path afterwards
    } cases[] = {
        // Two windows show a BOK.CW4: a bare name is ambiguous.
        {"{VINDU-VELG \"BOK\"}", kErrWindowNameUnknown, "\\C\\ANNET.CW4"},
        {"{VINDU-VELG \"bok.cw4\"}", kErrWindowNameUnknown, "\\C\\ANNET.CW4"},
        {"{VINDU-VELG \"D:\\B\\BOK.CW4\"}", 0, "\\B\\BOK.CW4"},
        {"{VINDU-VELG \"annet\"}", 0, "\\C\\ANNET.CW4"},
        {"{VINDU-AKTIVER \"d:\\a\\bok.cw4\"}", 0, "\\A\\BOK.CW4"},
        {"{VINDU-VELG \"ANNET.CW4\"}", 0, "\\C\\ANNET.CW4"},
        {"{VINDU-VELG \"ANNET.CW\"}", kErrWindowNameUnknown, "\\C\\ANNET.CW4"},
        {"{VINDU-VELG \"D:\\BOK.CW4\"}", kErrWindowNameUnknown, "\\C\\ANNET.CW4"},
        {"{VINDU-VELG \"Transkript\"}", kErrWindowTranscript, "\\C\\ANNET.CW4"},
        // The untitled first window, by the empty name and by its title.
        {"{VINDU-VELG \"\"}", 0, ""},
        {"{VINDU-VELG \"D:\\B\\BOK.CW4\"}", 0, "\\B\\BOK.CW4"},
        {"{VINDU-VELG \"uten navn\"}", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Do(c.line), c.err) << LastBoxText();
        std::string path = CurrentPath();
        std::string end = c.current;
        if (end.empty()) {
            EXPECT_EQ(path, "");
        } else {
            EXPECT_TRUE(path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0)
                << path;
        }
    }
}

TEST_F(WindowCommandTest, AFurtherWindowsMarkInTheTitleIsNotPartOfTheName) {
    std::filesystem::create_directories(root_ / "C");
    ASSERT_EQ(Do("{FIL-NY \"D:\\C\\ANNET.CW4\"}"), 0) << LastBoxText();
    HWND annet = WindowFindByFile(FileCurrent());
    ASSERT_NE(annet, 0);
    ASSERT_EQ(Do("{VINDU-VELG \"\"}"), 0) << LastBoxText();
    ASSERT_EQ(CurrentPath(), "");
    for (const char* name : {"annet", "ANNET.CW4"}) {
        SCOPED_TRACE(name);
        // The title is read as the macro runs, before the idle update names
        // the window after its file again.
        SetWindowText(annet, "ANNET.CW4:2");
        EXPECT_EQ(Do(("{VINDU-VELG \"" + std::string(name) + "\"}").c_str()), 0) << LastBoxText();
        EXPECT_NE(CurrentPath().find("ANNET.CW4"), std::string::npos) << CurrentPath();
        ASSERT_EQ(Do("{VINDU-VELG \"\"}"), 0) << LastBoxText();
    }
    SetWindowText(annet, "ANNET.CW4:2");
    EXPECT_EQ(Do("{VINDU-VELG \"ANNET.CW4:2\"}"), kErrWindowNameUnknown);
}

TEST_F(WindowCommandTest, APaneBeyondTheWindowsPanesGoesBackToThePreviousFile) {
    std::filesystem::create_directories(root_ / "C");
    ASSERT_EQ(Do("{FIL-NY \"D:\\C\\ANNET.CW4\"}"), 0) << LastBoxText();
    ASSERT_NE(CurrentPath(), "");
    EXPECT_EQ(Do("{VINDU-AKTIVER \"\";;0}"), 0) << LastBoxText();
    EXPECT_EQ(CurrentPath(), "");
    EXPECT_EQ(Do("{VINDU-AKTIVER \"ANNET\";;1}"), kErrFontNotSet);
    EXPECT_EQ(CurrentPath(), "");
}

}  // namespace
