// Fixture shared by the DOS tests: a fresh folder mapped as drive D:.
#pragma once

#include "platform/dos/dos.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Gives each test an empty folder of its own, mapped as D: and made current, after closing all
// handles and resetting the layer's state. MakeFile and ReadFile reach that folder through Linux
// paths, so a test can compare what the DOS calls report with what is on disk.
class DosDriveTest : public testing::Test {
protected:
    static constexpr int kD = 3;
    std::filesystem::path root;

    void SetUp() override {
        DosCloseAll();
        DosResetState();
        static int counter = 0;
        // The process id keeps parallel test programs apart, the counter the tests within one.
        root = std::filesystem::path(std::getenv("CALCORA_HOME")) /
               ("drive" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(root);
        ASSERT_EQ(DosMapDrive(kD, root.c_str()), 0);
        ASSERT_EQ(DosSetCurrentDrive(kD), 0);
    }
    void TearDown() override {
        DosCloseAll();
        std::error_code ec;
        // Removal needs owner rights on the folder; errors land in ec, so cleanup does not throw.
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
