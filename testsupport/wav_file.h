// Sound files for the tests of playing them: PCM WAV files written byte by
// byte, files read back whole, and a case run in a child process (SDL keeps
// its audio driver, and the program its sound library, for the process).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace testsupport {

// The bytes of a PCM WAV file holding the data.
inline std::string WavBytes(uint32_t rate, uint16_t channels, uint16_t bits, const std::string& data) {
    auto put = [](std::string* s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string f = "RIFF";
    put(&f, 36 + static_cast<uint32_t>(data.size()), 4);
    f += "WAVEfmt ";
    put(&f, 16, 4);
    put(&f, 1, 2);  // PCM
    put(&f, channels, 2);
    put(&f, rate, 4);
    put(&f, rate * channels * bits / 8, 4);  // bytes a second
    put(&f, static_cast<uint32_t>(channels * bits / 8), 2);
    put(&f, bits, 2);
    f += "data";
    put(&f, static_cast<uint32_t>(data.size()), 4);
    return f + data;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the case in a child; its failures are printed there and fail here.
inline void InChild(const std::function<void()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace testsupport
