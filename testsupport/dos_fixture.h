// Fixtures of the tests that work on files through the DOS layer: a fresh
// folder mapped as drive D:, and a second process that holds what it opened
// (sharing and locks are between processes).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/testapi.h"

class DosDriveTest : public testing::Test {
protected:
    static constexpr int kD = 3;
    std::filesystem::path root;

    void SetUp() override {
        DosCloseAll();
        DosResetState();
        static int counter = 0;
        root = std::filesystem::path(std::getenv("CALCORA_HOME")) /
               ("drive" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(root);
        ASSERT_EQ(DosMapDrive(kD, root.c_str()), 0);
        ASSERT_EQ(DosSetCurrentDrive(kD), 0);
    }
    void TearDown() override {
        DosCloseAll();
        std::error_code ec;
        std::filesystem::permissions(root, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root, ec);
    }
    void MakeFile(const std::string& rel, const std::string& content = "") {
        std::filesystem::path p = root / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    std::string ReadFile(const std::string& rel) {
        std::ifstream in(root / rel, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

namespace testsupport {

// A helper process that runs one action (an open, a lock), reports its
// result (0xFFFF when it reported none) and keeps what it opened until Stop
// or the end of the object.
class Peer {
public:
    explicit Peer(std::function<uint16_t()> action) {
        int up[2];
        int down[2];
        if (pipe(up) != 0 || pipe(down) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            close(up[0]);
            close(down[1]);
            uint16_t r = action();
            (void)!write(up[1], &r, sizeof r);
            char c;
            (void)!read(down[0], &c, 1);
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        toChild_ = down[1];
        if (read(up[0], &result_, sizeof result_) != sizeof result_) result_ = 0xFFFF;
        close(up[0]);
    }
    ~Peer() { Stop(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    uint16_t result() const { return result_; }
    void Stop() {
        if (pid_ <= 0) return;
        close(toChild_);
        int status;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    uint16_t result_ = 0;
};

}  // namespace testsupport
