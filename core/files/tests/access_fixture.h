// Fixture of the file-layer tests: a fresh folder mapped as drive D:, made
// current, with the default directory D:\ and the layer's hooks reset.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/files/access.h"
#include "core/files/openfiles.h"
#include "core/files/filename.h"
#include "core/memory/pool.h"
#include "platform/dos/dos.h"
#include "testsupport/dos_fixture.h"

class FilesTest : public DosDriveTest {
protected:
    void SetUp() override {
        // The pool outlives a single test, so it is set up by the first one and found ready by the
        // rest.
        if (!MemIsInitialised()) {
            ASSERT_EQ(MemInit(), 0);
        }
        // A fatal failure inside the base SetUp returns from that function alone; the macro ends
        // this one as well.
        ASSERT_NO_FATAL_FAILURE(DosDriveTest::SetUp());
        FileNameMode = kFileNameModeDos;
        FileSetLayerHooks(FileLayerHooks{});
        FileListReset();
        FileNamesInit();
        ASSERT_EQ(FileSetDefaultDir("D:\\", 78), 0);
    }
    void TearDown() override {
        // The current handle is shared between tests. This blanks it without closing, so a test
        // that opened a file closes it first.
        FileHandle* cur = FileCurrentHandle();
        *cur = FileHandle{};
        FileImageEnd();
        DosDriveTest::TearDown();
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
