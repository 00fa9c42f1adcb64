// Fixture of the file-layer tests: a fresh folder mapped as drive D:, made
// current, with the default directory D:\ and the layer's hooks reset.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/access.h"
#include "core/files/openfiles.h"
#include "core/files/spec.h"
#include "core/memory/pool.h"
#include "platform/dos/dos.h"

class FilesTest : public testing::Test {
protected:
    static constexpr int kD = 3;
    std::filesystem::path root;

    void SetUp() override {
        if (!MemIsInitialised()) {
            ASSERT_EQ(MemInit(), 0);
        }
        DosCloseAll();
        DosResetState();
        static int counter = 0;
        root = std::filesystem::path(std::getenv("CALCORA_HOME")) /
               ("files" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(root);
        ASSERT_EQ(DosMapDrive(kD, root.c_str()), 0);
        ASSERT_EQ(DosSetCurrentDrive(kD), 0);
        FileNameMode = kFileNameModeDos;
        FileSetLayerHooks(FileLayerHooks{});
        FileListReset();
        FileNamesInit();
        ASSERT_EQ(FileSetDefaultDir("D:\\", 78), 0);
    }
    void TearDown() override {
        FileHandle* cur = FileCurrentHandle();
        *cur = FileHandle{};
        FileImageEnd();
        DosCloseAll();
        std::error_code ec;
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
    bool Exists(const std::string& rel) { return std::filesystem::exists(root / rel); }
    FileSpec Spec(const char* text) {
        FileSpec s;
        EXPECT_EQ(FileSpecFromText(&s, text), 0) << text;
        return s;
    }
    static std::string Part(const FileSpec& s, int selector) {
        char buf[kFileSpecBytes];
        FileSpecText(buf, &s, selector);
        return buf;
    }
};
