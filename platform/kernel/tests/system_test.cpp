/*
 * Tests the kernel layer's system calls: version and clock, the private runtime folder, process
 * state, paths between DOS and Linux, and string helpers. The tests do not build on one another
 * but share one process, so the error mode and the runtime folder variable are set back by the
 * tests that change them. The process test forks a child to watch it end and be reaped.
 */
#include "platform/kernel/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TEST(System, VersionFlagsAndClock) {
    DWORD v = GetVersion();
    // GetVersion keeps the major number in the low byte of the low word and the minor in the high
    // byte: 3 and 10 for version 3.10.
    EXPECT_EQ(LOBYTE(v), 3);
    EXPECT_EQ(HIBYTE(LOWORD(v)), 10);
    EXPECT_EQ(GetWinFlags(), WF_PMODE | WF_ENHANCED | WF_CPU486 | WF_80x87);
    DWORD t0 = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    DWORD t1 = GetTickCount();
    EXPECT_GE(t1 - t0, 15u);
    EXPECT_GE(GetCurrentTime(), t1);
    EXPECT_EQ(SetErrorMode(1), 0u);
    EXPECT_EQ(SetErrorMode(0), 1u);
    EXPECT_EQ(SetHandleCount(255), 255);
    EXPECT_NE(GetCurrentTask(), 0);
}

TEST(System, RuntimeFolderIsPrivate) {
    const char* dir = KrnRuntimeDir();
    ASSERT_NE(dir, nullptr);
    struct stat st{};
    ASSERT_EQ(stat(dir, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::string saved = std::getenv("CALCORA_RUNTIME_DIR");
    std::string open = saved + "-open";
    mkdir(open.c_str(), 0755);
    // The umask can take bits away from mkdir's mode, so chmod sets the mode the test needs, also
    // on a folder left by an earlier run.
    chmod(open.c_str(), 0755);
    setenv("CALCORA_RUNTIME_DIR", open.c_str(), 1);
    EXPECT_EQ(KrnRuntimeDir(), nullptr);  // others may enter it: refused
    std::string fresh = saved + "-fresh/nested";
    setenv("CALCORA_RUNTIME_DIR", fresh.c_str(), 1);
    ASSERT_NE(KrnRuntimeDir(), nullptr);  // created, mode 0700
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string link = saved + "-link";
    symlink(saved.c_str(), link.c_str());
    setenv("CALCORA_RUNTIME_DIR", link.c_str(), 1);
    EXPECT_EQ(KrnRuntimeDir(), nullptr);  // a link is no real folder
    setenv("CALCORA_RUNTIME_DIR", saved.c_str(), 1);
    EXPECT_STREQ(KrnRuntimeDir(), saved.c_str());
}

TEST(System, ProcessStartTellsLiveEndedAndGoneProcesses) {
    unsigned long long self = 0;
    unsigned long long again = 0;
    char state = 0;
    ASSERT_TRUE(KrnProcessStart(getpid(), &self, &state));
    EXPECT_EQ(state, 'R');
    EXPECT_GT(self, 0u);
    ASSERT_TRUE(KrnProcessStart(getpid(), &again, &state));
    EXPECT_EQ(again, self);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(0);
    }
    // Ended but not yet reaped: still there, as a zombie, with its start time.
    unsigned long long start = 0;
    // Waits up to 200 times 5 ms, about one second, for the child to become a zombie. waitpid has
    // to come later, because reaping removes the process entry.
    for (int i = 0; i < 200 && (!KrnProcessStart(child, &start, &state) || state != 'Z'); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(state, 'Z');
    EXPECT_GE(start, self);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(KrnProcessStart(child, &start, &state));
    EXPECT_FALSE(KrnProcessStart(-1, &start, &state));
}

TEST(System, PathsBetweenDosAndLinux) {
    std::string host;
    ASSERT_TRUE(KrnPathToHost("Z:\\TMP", nullptr, &host));
    EXPECT_EQ(host, "/tmp");  // matched without regard to case
    ASSERT_TRUE(KrnPathToHost("z:/tmp/NoSuch.INI", nullptr, &host));
    EXPECT_EQ(host, "/tmp/NoSuch.INI");  // a missing name keeps its spelling
    std::string dos;
    ASSERT_TRUE(KrnHostToDos("/usr/lib", &dos));
    EXPECT_EQ(dos, "Z:\\usr\\lib");
    std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    if (!home.empty() && home != "/") {
        // Home also lies under the root that Z: stands for, so the closer match, C:, must win.
        ASSERT_TRUE(KrnHostToDos((home + "/docs").c_str(), &dos));
        EXPECT_EQ(dos, "C:\\docs");
    }
    EXPECT_FALSE(KrnPathToHost("", nullptr, &host));
    EXPECT_FALSE(KrnPathToHost("Q:\\X", nullptr, &host));  // unmapped drive
}

TEST(System, StringHelpers) {
    // In code page 1252, 0xE6 and 0xC6 are the small and capital form of one letter. The literals
    // are split because the hex escape would otherwise take in the letters after it.
    EXPECT_EQ(lstrcmpi("\xE6" "bc", "\xC6" "BC"), 0);
    EXPECT_LT(lstrcmp("ABC", "abc"), 0);
    EXPECT_EQ(lstrlen(nullptr), 0);
    char buf[16];
    lstrcpy(buf, "ab");
    lstrcat(buf, "cd");
    EXPECT_STREQ(buf, "abcd");
    LPSTR env = GetDOSEnvironment();
    bool found = false;
    // The block is a run of zero-terminated strings closed by an empty one, so each step passes a
    // string and its zero.
    for (LPSTR p = env; *p != '\0'; p += lstrlen(p) + 1) {
        found = found || std::string(p).rfind("CALCORA_HOME=", 0) == 0;
    }
    EXPECT_TRUE(found);
}
