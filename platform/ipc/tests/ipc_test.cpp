/*
 * Tests the IPC layer between real processes, with forked children playing the other side. The
 * fixture starts an endpoint and installs Record as its sink, so what PumpFor or IpcPump takes
 * from the socket lands in gReceived, where the test body checks it. A child answers by exit code,
 * 0 for success and another number for the step that failed, because an assertion failing in a
 * forked copy would not reach the parent's test run. InChild waits for its child to end; tests
 * that need both sides alive fork by hand and keep step through pipes.
 */
#include "platform/ipc/ipc.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Received {
    uint16_t hwnd, msg, wParam;
    uint32_t lParam;
    int32_t pid;
    uint32_t uid;
};
std::vector<Received> gReceived;

void Record(uint16_t hwnd, uint16_t msg, uint16_t wParam, uint32_t lParam) {
    // The pid and uid are taken here because they describe the sender only during the sink call;
    // once the pump is over, IpcSenderPid answers 0.
    gReceived.push_back({hwnd, msg, wParam, lParam, IpcSenderPid(), IpcSenderUid()});
}

// Waits until the socket has something, then pumps.
void PumpFor(int ms) {
    // The descriptor is asked for on each call, since a forked child that started its own endpoint
    // must poll that one. A timeout pumps nothing and reports nothing; the caller's check of
    // gReceived then fails.
    struct pollfd p {IpcPollFd(), POLLIN, 0};
    if (poll(&p, 1, ms) > 0) IpcPump();
}

// CALCORA_RUNTIME_DIR must be set, as a null result cannot be made into a string.
std::string IpcDir() { return std::string(std::getenv("CALCORA_RUNTIME_DIR")) + "/ipc"; }

// Runs body in a child process; answers its exit code.
int InChild(const std::function<int()>& body, pid_t* childPid = nullptr) {
    pid_t pid = fork();
    // _exit ends the child without returning into the test runner, running exit handlers or
    // flushing output buffers copied from the parent.
    if (pid == 0) _exit(body());
    if (childPid) *childPid = pid;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal yields 100, which no body here returns, so a crash can be told
    // from a failed step.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

class IpcTest : public testing::Test {
protected:
    void SetUp() override {
        // gReceived outlives each test, so messages of the test before would otherwise be counted
        // again.
        gReceived.clear();
        ASSERT_EQ(IpcStart("MAINQZRW"), 0);
        IpcSetSink(Record);
    }
    void TearDown() override { IpcStop(); }
};

TEST_F(IpcTest, FindWindowByClassAndPostToIt) {
    ASSERT_EQ(IpcRegisterWindow(0x2A, "QzrWParent", "Calcora"), 0);
    const pid_t parent = getpid();
    pid_t child = 0;
    int rc = InChild(
        [parent] {
            if (IpcStart("QZRW") != 0) return 1;
            IpcRemoteWindow w{};
            // Class and title are to match without regard to case, and a null title accepts a
            // window whatever its title.
            if (!IpcFindWindow("qzrwparent", nullptr, &w) || w.pid != parent || w.hwnd != 0x2A) return 2;
            if (!IpcFindWindow("QZRWPARENT", "calcora", &w)) return 3;
            if (IpcFindWindow("QzrWParent", "Other", &w) || IpcFindWindow("QzrWSheet", nullptr, &w)) return 4;
            // This lParam fills all four bytes, so a cut to 16 bits on the way would show.
            if (IpcPost(w, 1124, 7, 0xDEADBEEF) != 0) return 5;
            IpcStop();
            return 0;
        },
        &child);
    ASSERT_EQ(rc, 0);
    // The child has already ended; its message has been waiting in our socket's queue.
    PumpFor(2000);
    ASSERT_EQ(gReceived.size(), 1u);
    const Received& r = gReceived[0];
    EXPECT_EQ(r.hwnd, 0x2A);
    EXPECT_EQ(r.msg, 1124);
    EXPECT_EQ(r.wParam, 7);
    EXPECT_EQ(r.lParam, 0xDEADBEEFu);
    EXPECT_EQ(r.pid, child);
    EXPECT_EQ(r.uid, getuid());
    EXPECT_EQ(IpcSenderPid(), 0);  // only while the sink runs

    IpcRemoteWindow w{};
    EXPECT_FALSE(IpcFindWindow("QzrWParent", nullptr, &w));  // own windows are not remote
    EXPECT_EQ(IpcPost(IpcRemoteWindow{getpid(), 0x2A}, 1, 0, 0), EINVAL);
    // Unregistered windows are no longer found.
    IpcUnregisterWindow(0x2A);
    rc = InChild([] {
        IpcRemoteWindow x{};
        return IpcStart("QZRW") == 0 && !IpcFindWindow("QzrWParent", nullptr, &x) ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
}

// Kept apart from gReceived, so the test can show that an activation does not arrive as a posted
// message.
std::vector<uint16_t> gActivated;

TEST_F(IpcTest, WindowStateAndActivationCrossProcesses) {
    ASSERT_EQ(IpcRegisterWindow(0x30, "QzrWParent", "Calcora"), 0);
    ASSERT_EQ(IpcSetWindowState(0x30, IPC_WINDOW_VISIBLE | IPC_WINDOW_ICONIC), 0);
    // Window 0x31 was never registered, so it has no state to set.
    EXPECT_EQ(IpcSetWindowState(0x31, IPC_WINDOW_VISIBLE), ENOENT);
    gActivated.clear();
    IpcSetActivateSink([](uint16_t hwnd) { gActivated.push_back(hwnd); });
    const pid_t parent = getpid();
    int rc = InChild([parent] {
        if (IpcStart("QZRW") != 0) return 1;
        uint16_t st = 0;
        if (!IpcWindowState(IpcRemoteWindow{parent, 0x30}, &st)) return 2;
        if (st != (IPC_WINDOW_VISIBLE | IPC_WINDOW_ICONIC)) return 3;
        if (IpcWindowState(IpcRemoteWindow{parent, 0x31}, &st)) return 4;  // no such window
        if (IpcActivate(IpcRemoteWindow{parent, 0x30}) != 0) return 5;
        IpcStop();
        return 0;
    });
    ASSERT_EQ(rc, 0);
    PumpFor(2000);
    EXPECT_EQ(gActivated, std::vector<uint16_t>{0x30});
    EXPECT_TRUE(gReceived.empty());  // a request to activate is no posted message
    // A new state is seen by the others.
    ASSERT_EQ(IpcSetWindowState(0x30, IPC_WINDOW_VISIBLE | IPC_WINDOW_ZOOMED), 0);
    rc = InChild([parent] {
        uint16_t st = 0;
        IpcRemoteWindow w{};
        bool ok = IpcStart("QZRW") == 0 && IpcFindWindow("QzrWParent", nullptr, &w) &&
                  IpcWindowState(w, &st) && st == (IPC_WINDOW_VISIBLE | IPC_WINDOW_ZOOMED);
        return ok ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
    // The fixture sets only the message sink, so the test takes back its activation sink itself.
    IpcSetActivateSink(nullptr);
}

TEST_F(IpcTest, BroadcastReachesOnlyOtherProcesses) {
    ASSERT_EQ(IpcRegisterWindow(0x10, "A", "first"), 0);
    ASSERT_EQ(IpcRegisterWindow(0x11, "B", "second"), 0);
    // The child writes to ready once it is registered, and the parent writes to go once it has
    // broadcast. Without the first, the broadcast could run before window 0x20 exists and count 0;
    // without the second, the child's wait in PumpFor could run out too early.
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t pid = fork();
    if (pid == 0) {
        gReceived.clear();
        int code = 0;
        if (IpcStart("OTHER") != 0 || IpcRegisterWindow(0x20, "C", "child") != 0) code = 1;
        // Sent even when the start failed, or the parent would block on its read; the failure
        // travels in the exit code instead.
        char c = 'r';
        (void)!write(ready[1], &c, 1);
        (void)!read(go[0], &c, 1);
        PumpFor(2000);
        if (code == 0 && (gReceived.size() != 1 || gReceived[0].hwnd != 0x20 || gReceived[0].msg != 0xC123)) code = 2;
        // The parent holds two windows, 0x10 and 0x11, so the count is 2; the child's own window
        // 0x20 is left out. The test of code keeps the number of the first failure.
        if (code == 0 && IpcBroadcast(0xC124, 3, 4) != 2) code = 3;
        IpcStop();
        _exit(code);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    // Only the child's window counts here, not our own two.
    EXPECT_EQ(IpcBroadcast(0xC123, 1, 2), 1);
    ASSERT_EQ(write(go[1], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    PumpFor(2000);
    // PumpFor pumps once at most; this second call picks up anything still queued, so a surplus
    // message would break the count below.
    IpcPump();
    ASSERT_EQ(gReceived.size(), 2u);  // the child's broadcast, once per window; never our own
    EXPECT_EQ(gReceived[0].hwnd, 0x10);
    EXPECT_EQ(gReceived[1].hwnd, 0x11);
    for (const Received& r : gReceived) {
        EXPECT_EQ(r.msg, 0xC124);
        EXPECT_EQ(r.pid, pid);
    }
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

TEST_F(IpcTest, EndedProcessesAreSkippedAndCleaned) {
    pid_t ghost = 0;
    int rc = InChild(
        [] {
            if (IpcStart("GHOST") != 0 || IpcRegisterWindow(0x33, "Ghost", "gone") != 0) return 1;
            return 0;  // ends without stopping: its entry stays behind
        },
        &ghost);
    ASSERT_EQ(rc, 0);
    const std::string reg = IpcDir() + "/" + std::to_string(ghost) + ".reg";
    ASSERT_TRUE(std::filesystem::exists(reg));
    IpcRemoteWindow w{};
    // The lookup does the cleaning: the entry existed just before it, and both files must be gone
    // after it. InChild has already reaped the child, so its pid no longer names a process.
    EXPECT_FALSE(IpcFindWindow("Ghost", nullptr, &w));
    EXPECT_FALSE(std::filesystem::exists(reg));
    EXPECT_FALSE(std::filesystem::exists(IpcDir() + "/" + std::to_string(ghost) + ".sock"));
    EXPECT_NE(IpcPost(IpcRemoteWindow{ghost, 0x33}, 1, 0, 0), 0);
    EXPECT_EQ(IpcBroadcast(1, 0, 0), 0);
}

TEST_F(IpcTest, DamagedOrStaleRegistryEntriesAreIgnored) {
    // A living process (our own parent) gets entries that are cut short, hold
    // bad fields, or carry another start time (its pid was reused); a second
    // process holds a good entry that must still be found.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    // This process must stay alive through all the cases, because the entry of an ended one would
    // not be found.
    pid_t good = fork();
    if (good == 0) {
        int code = IpcStart("GOOD") == 0 && IpcRegisterWindow(0x44, "Good", "x") == 0 ? 0 : 1;
        char c = 'r';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        IpcStop();
        _exit(code);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    // The parent's pid is used because it belongs to a living process, so an entry can be refused
    // only for its content.
    const std::string other = IpcDir() + "/" + std::to_string(getppid()) + ".reg";
    struct Case {
        const char* text;
        bool kept;  // a damaged entry of a living process stays; a stale one goes
    } cases[] = {
        {"CIPC1\n1\n", true},
        {"CIPC1\n1\n00\n99999\t476f6f64\t78\n", true},
        {"CIPC1\n1\n00\n5\tzz\t41\n", true},
        {"junk", true},
        {"CIPC1\n1\n00\n5\t476f6f64", true},
        {"CIPC1\n1\n00\n5\t476f6f6432\t78\n", false},  // "Good2" under a start time of 1
    };
    for (const Case& k : cases) {
        FILE* f = std::fopen(other.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(k.text, f);
        std::fclose(f);
        IpcRemoteWindow w{};
        // Each case must leave the good entry reachable, whatever the neighbouring file holds.
        EXPECT_TRUE(IpcFindWindow("Good", nullptr, &w)) << k.text;
        EXPECT_EQ(w.pid, good);
        EXPECT_FALSE(IpcFindWindow("Good2", nullptr, &w));
        EXPECT_EQ(std::filesystem::exists(other), k.kept) << k.text;
    }
    // The last case has already removed the file when all went well; removing a missing file is no
    // error.
    std::filesystem::remove(other);
    ASSERT_EQ(write(done[1], &c, 1), 1);
    int status = 0;
    waitpid(good, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

TEST_F(IpcTest, MessagesFromAnotherUserOrMalformedAreDropped) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
    ASSERT_EQ(IpcRegisterWindow(0x55, "Target", "t"), 0);
    // The child writes raw datagrams to this path, since IpcPost would not let it send malformed
    // ones.
    const std::string path = IpcDir() + "/" + std::to_string(getpid()) + ".sock";
    int rc = InChild([path] {
        int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
        struct sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        // Connecting comes before the change of user, so the later send needs no access to the
        // socket's path.
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 1;
        // Builds a well-formed message of 20 bytes, with the window 0x55 at byte 6 and the message
        // number at byte 8.
        auto message = [](uint16_t msg) {
            std::vector<unsigned char> d(20, 0);
            const unsigned char head[] = {'C', 'I', 'P', 'C', 1, 0, 0x55, 0};
            std::memcpy(d.data(), head, sizeof head);
            d[8] = static_cast<unsigned char>(msg);
            return d;
        };
        // The numbers 1 to 4 tell which datagram came through. The one called foreign is well
        // formed, so only its sender's user can get it dropped.
        std::vector<unsigned char> good = message(1), shortOne = message(2), badMagic = message(3), foreign = message(4);
        shortOne.pop_back();
        badMagic[0] = 'X';
        if (send(fd, good.data(), good.size(), 0) < 0) return 2;
        if (send(fd, shortOne.data(), shortOne.size(), 0) < 0) return 3;
        if (send(fd, badMagic.data(), badMagic.size(), 0) < 0) return 4;
        // This has to follow the first three sends, as the process cannot become root again.
        if (setresuid(65534, 65534, 65534) != 0) return 5;
        if (send(fd, foreign.data(), foreign.size(), 0) < 0) return 6;
        return 0;
    });
    ASSERT_EQ(rc, 0);
    PumpFor(2000);
    IpcPump();
    ASSERT_EQ(gReceived.size(), 1u);
    EXPECT_EQ(gReceived[0].msg, 1);
    EXPECT_EQ(gReceived[0].hwnd, 0x55);
}

// Uses no fixture, because it checks the state before the first start, when there is no descriptor
// to poll.
TEST(IpcLifecycle, StartStopAndFork) {
    EXPECT_EQ(IpcPollFd(), -1);
    ASSERT_EQ(IpcStart("ONE"), 0);
    int fd = IpcPollFd();
    EXPECT_GE(fd, 0);
    // A second start succeeds but keeps the running endpoint, as the unchanged descriptor shows.
    EXPECT_EQ(IpcStart("TWO"), 0);
    EXPECT_EQ(IpcPollFd(), fd);
    const std::string reg = IpcDir() + "/" + std::to_string(getpid()) + ".reg";
    EXPECT_TRUE(std::filesystem::exists(reg));
    // A forked child does not use its parent's socket until it starts its own.
    int rc = InChild([fd] {
        if (IpcPollFd() != -1) return 1;
        if (IpcStart("CHILD") != 0 || IpcPollFd() < 0) return 2;
        IpcStop();
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(std::filesystem::exists(reg));  // the child's stop left ours alone
    IpcStop();
    EXPECT_EQ(IpcPollFd(), -1);
    EXPECT_FALSE(std::filesystem::exists(reg));
    EXPECT_FALSE(std::filesystem::exists(IpcDir() + "/" + std::to_string(getpid()) + ".sock"));
}

}  // namespace
