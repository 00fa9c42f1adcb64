// The main program as a process of its own, as the launcher starts it: it
// refuses to run without the launcher, announces itself with the
// registered broadcast, ends with exit code 1 on a fatal start-up error and
// with 0 when its frame is closed.
#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/ipc/ipc.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

extern char** environ;

namespace {

std::string g_programDir;

std::string ProgramDir() { return g_programDir.empty() ? std::string(KrnProgramDir()) : g_programDir; }
std::string ProgramPath() { return ProgramDir() + "/MAINQZRW"; }

bool HaveProgram() { return access(ProgramPath().c_str(), X_OK) == 0; }

pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string path = ProgramPath();
    argv.push_back(path.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

// The exit code, or -1 when the process did not end in time. Pumps our own
// messages while waiting.
int WaitExit(pid_t pid, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        UserRunUntilIdle();
        usleep(10000);
    }
    return -1;
}

// A process that stands for the launcher: its module "QZRW" is loaded.
class FakeLauncher {
public:
    FakeLauncher() {
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            static char name[] = "QZRW";
            char* argv[] = {name, nullptr};
            KrnInitProgram("QZRW", 1, argv, nullptr, 0, nullptr, 0);
            char c = 1;
            (void)!write(ready[1], &c, 1);
            for (;;) {
                pause();
            }
        }
        close(ready[1]);
        char c = 0;
        (void)!read(ready[0], &c, 1);
        close(ready[0]);
    }
    ~FakeLauncher() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

// Closes the frame window of the program with that process id, found
// through the process registry as the launcher finds it.
bool CloseFrameOf(pid_t pid) {
    IpcStart("STARTUPTEST");
    IpcRemoteWindow frame{};
    for (int waited = 0; waited < 20000; waited += 10) {
        UserRunUntilIdle();
        if (IpcFindWindow("QzrWParent", nullptr, &frame) && frame.pid == pid) {
            return IpcPost(frame, WM_CLOSE, 0, 0) == 0;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return false;
        }
        usleep(10000);
    }
    return false;
}

TEST(StartupProcess, RefusesWithoutTheLauncher) {
    if (!HaveProgram()) {
        GTEST_SKIP() << "MAINQZRW is not built";
    }
    pid_t pid = Spawn({});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid, 20000), 0);
}

TEST(StartupProcess, FatalStartEndsWithCode1) {
    if (!HaveProgram()) {
        GTEST_SKIP() << "MAINQZRW is not built";
    }
    FakeLauncher launcher;
    pid_t pid = Spawn({"-i", "Z:\\nonexistent\\QzrR5.INI"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid, 20000), 1);
}

// A copy of the program directory without one of its files: the program
// must end with exit code 1 (its fatal box shows on its own desktop).
TEST(StartupProcess, MissingProgramFilesAreFatal) {
    if (!HaveProgram()) {
        GTEST_SKIP() << "MAINQZRW is not built";
    }
    namespace fs = std::filesystem;
    const fs::path source = KrnProgramDir();
    // The first copy is complete: it runs until its frame is closed.
    const char* needed[] = {"", "QZWTXT1.RI", "QZWUSF.DLL", "QZWHEAP.DLL", "QZWBEN01.DLL"};
    for (const char* missing : needed) {
        SCOPED_TRACE(missing);
        fs::path copy = fs::path(std::getenv("CALCORA_HOME")) / ".." / (std::string("bin-without-") + missing);
        fs::create_directories(copy);
        for (const fs::directory_entry& e : fs::directory_iterator(source)) {
            std::string name = e.path().filename().string();
            bool wanted = name == "MAINQZRW" || name == "QzrR5.INI" || name.rfind("lib", 0) == 0 ||
                          name.find(".DLL") != std::string::npos || name.find(".RI") != std::string::npos;
            if (wanted && name != missing) {
                fs::copy_file(e.path(), copy / name, fs::copy_options::overwrite_existing);
            }
        }
        FakeLauncher launcher;
        g_programDir = copy.string();
        pid_t pid = Spawn({});
        g_programDir.clear();
        ASSERT_GT(pid, 0);
        if (*missing == 0) {
            EXPECT_TRUE(CloseFrameOf(pid));
        }
        int code = WaitExit(pid, 20000);
        if (code == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        EXPECT_EQ(code, *missing == 0 ? 0 : 1);
    }
}

UINT g_loadedMessage = 0;
int g_loadedSeen = 0;

LRESULT ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_loadedMessage != 0 && msg == g_loadedMessage) {
        ++g_loadedSeen;
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(StartupProcess, AnnouncesItselfAndEndsWhenTheFrameCloses) {
    if (!HaveProgram() || access((std::string(KrnProgramDir()) + "/QZWHEAP.DLL").c_str(), R_OK) != 0) {
        GTEST_SKIP() << "MAINQZRW or its resource library is not built";
    }
    FakeLauncher launcher;
    g_loadedMessage = RegisterWindowMessage(kAppLoadedMessage);
    WNDCLASS wc;
    wc.lpfnWndProc = ProbeProc;
    wc.lpszClassName = "StartupProbe";
    RegisterClass(&wc);
    HWND probe = CreateWindow("StartupProbe", "probe", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(probe, 0);

    pid_t pid = Spawn({"-q"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(CloseFrameOf(pid)) << "the frame window did not appear";
    // The broadcast went out before the start-up.
    EXPECT_EQ(g_loadedSeen, 1);
    int code = WaitExit(pid, 20000);
    if (code == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(code, 0);
    DestroyWindow(probe);
}

}  // namespace
