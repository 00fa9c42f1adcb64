// Entry point of every test executable: each run gets a fresh "Windows
// directory" and runtime folder, so no test reads or writes the user's own
// settings, and tests draw on the headless screen unless told otherwise.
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

    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();

    std::error_code ec;
    if (std::getenv("CALCORA_KEEP_TEST_HOME") == nullptr) {
        std::filesystem::remove_all(dir, ec);
    }
    return rc;
}
