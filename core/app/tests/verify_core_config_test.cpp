// The configuration file: key listings at their limits, numbers out of range,
// and the automatic-macro switch with its undo record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app/config.h"
#include "core/files/filename.h"
#include "core/undo/undo.h"
#include "testsupport/memory_fixture.h"

namespace {

std::string WriteHomeFile(const char* name, const std::string& bytes) {
    std::string path = std::string(std::getenv("CALCORA_HOME")) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

class VerifyIniTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(IniLoad(WriteHomeFile("verify.ini",
                                        "[nameless]\r\n"
                                        "=x\r\n"
                                        "[empty]\r\n"
                                        "; no keys\r\n"
                                        "[numbers]\r\n"
                                        "big=99999999999999999999\r\n"
                                        "small=-99999999999999999999\r\n"
                                        "edge=2147483647\r\n"
                                        "trailing=12abc\r\n")
                              .c_str()),
                  kErrOk);
    }
    void TearDown() override { IniImageFree(); }
};

TEST_F(VerifyIniTest, KeyListingLengthsAndTinyBuffers) {
    struct Case {
        const char* section;
        uint16_t size;
        uint16_t length;        // returned
        std::string content;    // the first `length` bytes of the buffer
    };
    const Case cases[] = {
        {"nameless", 10, 2, std::string("\0\0", 2)},   // one empty name, then the closing zero
        {"empty", 10, 1, std::string("\0", 1)},        // no names: the closing zero alone
        {"missing", 10, 1, std::string("\0", 1)},
        {"empty", 1, 1, std::string("\0", 1)},          // room for the closing zero only
        {"numbers", 1, 1, std::string("\0", 1)},        // names that do not fit at all
        {"nameless", 2, 2, std::string("\0\0", 2)},
    };
    for (const Case& c : cases) {
        char buf[16];
        std::memset(buf, 'Z', sizeof buf);
        uint16_t n = IniGetString(c.section, nullptr, "", buf, c.size);
        EXPECT_EQ(n, c.length) << c.section << " size " << c.size;
        EXPECT_EQ(std::string(buf, c.length), c.content) << c.section << " size " << c.size;
        EXPECT_EQ(buf[c.size], 'Z') << "wrote past the buffer: " << c.section;
    }
}

TEST_F(VerifyIniTest, NumbersOutOfRangeAreClamped) {
    EXPECT_EQ(IniGetInt("numbers", "big", 7), INT32_MAX);
    EXPECT_EQ(IniGetInt("numbers", "small", 7), INT32_MIN);
    EXPECT_EQ(IniGetInt("numbers", "edge", 7), INT32_MAX);
    EXPECT_EQ(IniGetInt("numbers", "trailing", 7), 12);
}

// Switching the automatic macros goes to the undo log as record 71 with the
// old value; the Undo command puts the old value back.
TEST(VerifyCfgAutoexec, SwitchIsUndone) {
    ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo());
    ASSERT_EQ(IniLoad(WriteHomeFile("autoexec.ini", "[config]\r\nAUTOEXEC=1\r\nUNDO=1\r\n").c_str()), kErrOk);
    ASSERT_EQ(CfgStartTexts(), 1);
    EXPECT_EQ(CfgAutoexecGet(), 1);
    ASSERT_EQ(UndoEnable(), kErrOk);

    UndoBeginCommand();
    CfgAutoexecSet(false);
    EXPECT_EQ(CfgAutoexecGet(), 0);
    ASSERT_NE(UndoHead(), nullptr);
    EXPECT_EQ(UndoRecordType(UndoHead()), kUndoTypeAutoexec);
    EXPECT_EQ(UndoRecordSize(UndoHead()), 2);

    UndoBeginCommand();
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(CfgAutoexecGet(), 1);

    IniImageFree();
    testsupport::EndUndo();
}

// The file layer changes the write extension and writes it itself; writing
// back the changed settings afterwards must not put the old one back.
TEST(VerifyCfgWriteBack, KeepsWhatTheFileLayerChanged) {
    ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo());
    const std::string path = WriteHomeFile("fileexts.ini",
                                           "[config]\r\nREAD_EXTENSION=CW*\r\nWRITE_EXTENSION=CW4\r\n");
    ASSERT_EQ(IniLoad(path.c_str()), kErrOk);
    ASSERT_EQ(CfgTableSync(1), 1);
    FileNamesInit();
    ASSERT_EQ(FileSetWriteExt("CW5"), kErrOk);
    ASSERT_EQ(CfgWriteBackChanged(), kErrOk);
    char buf[8];
    IniGetString("config", "WRITE_EXTENSION", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "CW5");
    IniGetString("config", "READ_EXTENSION", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "CW*");
    IniImageFree();
    testsupport::EndUndo();
}

}  // namespace
