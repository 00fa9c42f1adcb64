// Entry point of every test executable: each run gets a fresh "Windows
// directory" and runtime folder, so no test reads or writes the user's own
// settings, tests draw on the headless screen unless told otherwise, and
// none reaches the machine's sound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testsupport/temp_home.h"

int main(int argc, char** argv) {
    std::string dir = testsupport::TempHomeMake("calcora-test");
    if (dir.empty()) {
        return 2;
    }
    setenv("CALCORA_SCREEN", "headless", 0);
    // Not even the sessions on a private X server reach the machine's sound:
    // SDL's audio has no driver of that name, so there is no device, unless
    // a test asks for one (the disk driver).
    setenv("SDL_AUDIODRIVER", "none", 0);

    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();

    std::error_code ec;
    if (std::getenv("CALCORA_KEEP_TEST_HOME") == nullptr) {
        std::filesystem::remove_all(dir, ec);
    }
    return rc;
}
