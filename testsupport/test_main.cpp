// Entry point of every test executable: each run gets a fresh "Windows
// directory" and runtime folder, so no test reads or writes the user's own
// settings, and tests draw on the headless screen unless told otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/calcora-test-XXXXXX";
    char* dir = mkdtemp(pattern.data());
    if (dir == nullptr) {
        return 2;
    }
    std::filesystem::path home = std::filesystem::path(dir) / "home";
    std::filesystem::path runtime = std::filesystem::path(dir) / "run";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("CALCORA_HOME", home.c_str(), 1);
    setenv("CALCORA_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("CALCORA_SCREEN", "headless", 0);

    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();

    std::error_code ec;
    if (std::getenv("CALCORA_KEEP_TEST_HOME") == nullptr) {
        std::filesystem::remove_all(dir, ec);
    }
    return rc;
}
