// The configuration file: lookups from the image (whole-name matching, line
// ends, blanks, comments), key listing and its limits, numbers out of range,
// writes, seeding on first start, the [config] settings table round trip,
// the automatic-macro switch with its undo record and the write-back of
// what the file layer changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "core/app/config.h"
#include "core/files/filename.h"
#include "core/undo/undo.h"
#include "testsupport/memory_fixture.h"

namespace {

std::string HomePath(const char* name) { return std::string(std::getenv("CALCORA_HOME")) + "/" + name; }

std::string WriteFile(const char* name, const std::string& bytes) {
    std::string path = HomePath(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

std::string ReadFile(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
            out.append(buf, n);
        }
        std::fclose(f);
    }
    return out;
}

std::string Get(const char* section, const char* key, const char* def = "D") {
    char buf[200];
    IniGetString(section, key, def, buf, sizeof buf);
    return buf;
}

const std::string kIni =
    "[config]\r\n"
    "auto_save_interval=10\r\n"
    "auto_save=Y\n"                  // a line ended by LF alone
    "TIME_DATE=1\r\n"
    "TIME=3\r\n"
    "; comment=5\r\n"
    "\r\n"                           // an empty line does not end the section
    "spaced   =   value here\r\n"
    "blanks=   \r\n"
    "empty=\r\n"
    "neg=-5\r\n"
    "CURRENCY_STRING=\" kr\"\r\n"
    "[configX]\r\n"
    "only=x\r\n"
    "[ Last ]\r\n"
    "final=end";                     // the last line has no end

class IniTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(IniLoad(WriteFile("edge.ini", kIni).c_str()), kErrOk); }
    void TearDown() override { IniImageFree(); }
};

TEST_F(IniTest, LookupsMatchWholeNames) {
    struct Case {
        const char* section;
        const char* key;
        std::string value;
    };
    const Case cases[] = {
        {"config", "auto_save", "Y"},                // not the auto_save_interval line
        {"config", "auto_save_interval", "10"},
        {"CONFIG", "Auto_Save", "Y"},                // names ignore case
        {"config", "TIME", "3"},                     // not TIME_DATE
        {"config", "TIME_DATE", "1"},
        {"config", "comment", "D"},                  // a comment line is no key
        {"config", "; comment", "D"},
        {"config", "spaced", "value here"},          // blanks around "=" are skipped
        {"config", "blanks", "D"},                   // only blanks: the default
        {"config", "empty", ""},                     // nothing after "=": the empty text
        {"config", "only", "D"},                     // [configX] is not [config]
        {"configX", "only", "x"},
        {"Last", "final", "end"},
        {"missing", "final", "D"},
        {"config", "CURRENCY_STRING", " kr"},        // the quotes are dropped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Get(c.section, c.key), c.value) << c.section << "/" << c.key;
    }
    EXPECT_EQ(IniGetInt("config", "neg", 7), -5);
    EXPECT_EQ(IniGetInt("config", "empty", 7), 0);
    EXPECT_EQ(IniGetInt("config", "blanks", 7), 7);
    EXPECT_EQ(IniGetInt("config", "TIME", 7), 3);
    EXPECT_EQ(IniGetInt("config", "nothing", 7), 7);
    EXPECT_EQ(CfgIniLineCount(), 16);
}

TEST_F(IniTest, BufferLimitAndZeroFill) {
    char buf[8];
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(IniGetString("config", "spaced", "", buf, 3), 2);
    EXPECT_STREQ(buf, "va");
    EXPECT_EQ(buf[3], 'Z');
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(IniGetString("config", "TIME", "", buf, sizeof buf), 1);
    for (size_t i = 1; i < sizeof buf; ++i) {
        EXPECT_EQ(buf[i], 0);
    }
}

TEST_F(IniTest, KeyListing) {
    char buf[200];
    uint16_t n = IniGetString("configX", nullptr, "", buf, sizeof buf);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(std::string(buf, n), std::string("ONLY\0\0", 6));
    n = IniGetString("config", nullptr, "", buf, sizeof buf);
    const char allRaw[] = "AUTO_SAVE_INTERVAL\0AUTO_SAVE\0TIME_DATE\0TIME\0SPACED\0BLANKS\0EMPTY\0NEG\0CURRENCY_STRING\0\0";
    const std::string all(allRaw, sizeof allRaw - 1);
    EXPECT_EQ(std::string(buf, n), all);
    // Too small: the part that fits, two zeros at the end, the size.
    char small[12];
    EXPECT_EQ(IniGetString("config", nullptr, "", small, sizeof small), sizeof small);
    EXPECT_EQ(std::string(small, sizeof small), std::string("AUTO_SAVE_\0\0", 12));
}

TEST_F(IniTest, WritesAreSeenAndNumbersReadBack) {
    ASSERT_EQ(IniPutString("config", "TIME", "9"), 1);
    EXPECT_EQ(Get("config", "TIME"), "9");
    EXPECT_EQ(Get("config", "TIME_DATE"), "1");
    for (int v : {-5, -32768, 0, 65535, 70000}) {
        ASSERT_EQ(IniPutInt("config", "number", v), 1);
        EXPECT_EQ(IniGetInt("config", "number", 1), v);
    }
    // A currency text with a leading blank survives in its quotes.
    ASSERT_EQ(IniPutString("config", "CURRENCY_STRING", " NOK"), 1);
    EXPECT_EQ(Get("config", "CURRENCY_STRING"), " NOK");
    EXPECT_NE(ReadFile(HomePath("edge.ini")).find("CURRENCY_STRING=\" NOK\""), std::string::npos);
    // The rest of the file is kept.
    EXPECT_EQ(Get("Last", "final"), "end");
}

TEST(IniLoadTest, MissingFileAndFirstStartSeeding) {
    EXPECT_EQ(IniLoad(HomePath("nosuch.ini").c_str()), kErrCannotLoad);
    std::string seeded = HomePath(kCfgIniName);
    std::remove(seeded.c_str());
    ASSERT_EQ(IniLoad(nullptr), kErrOk);
    struct stat st {};
    EXPECT_EQ(::stat(seeded.c_str(), &st), 0);
    EXPECT_EQ(Get("COUNTRY", "DRIVER"), "QZWUSF");
    EXPECT_NE(std::string(IniPath()).find(kCfgIniName), std::string::npos);
    // A file already there is not replaced.
    WriteFile(kCfgIniName, "[COUNTRY]\r\nDRIVER=OTHER\r\n");
    ASSERT_EQ(IniLoad(nullptr), kErrOk);
    EXPECT_EQ(Get("COUNTRY", "DRIVER"), "OTHER");
    IniImageFree();
}

TEST(CfgTable, RoundTrip) {
    const std::string path = WriteFile("table.ini",
                                       "[config]\r\n"
                                       "BEEP=0\r\n"
                                       "LEFT_MARGIN=10\r\n"
                                       "WAIT_FLAG=3\r\n"
                                       "SETUP_STRING=-p lpt1\r\n"
                                       "CURRENCY_STRING=\"kr \"\r\n"
                                       "DEFAULT_DIR=C:\\DATA\r\n"
                                       "NEGATIVE=0\r\n"
                                       "INTERVAL=5\r\n"
                                       "SKIP_WELCOME=1\r\n");
    ASSERT_EQ(IniLoad(path.c_str()), kErrOk);
    uint16_t skipWelcome = 0;
    CfgSetSkipWelcomeVar(&skipWelcome);
    ASSERT_EQ(CfgTableSync(1), 1);
    EXPECT_EQ(CfgValues.ints[CfgRowFind("BEEP")], 0);
    EXPECT_EQ(CfgValues.ints[CfgRowFind("LEFT_MARGIN")], 10);
    EXPECT_EQ(CfgValues.ints[CfgRowFind("RIGHT_MARGIN")], 76);   // the default
    EXPECT_EQ(CfgValues.setupString, "-p lpt1");
    EXPECT_STREQ(CfgValues.currency, "kr ");
    EXPECT_EQ(CfgValues.currencyLength, 3);
    EXPECT_STREQ(CfgValues.defaultDir, "C:\\DATA");
    EXPECT_FALSE(CfgValues.followWorkDir);
    EXPECT_TRUE(CfgValues.negativeOn);
    EXPECT_EQ(CfgValues.refreshReload, 90);
    EXPECT_EQ(skipWelcome, 1);

    // Only what differs is written back; WAIT_FLAG is reported as 0.
    CfgValues.ints[CfgRowFind("LEFT_MARGIN")] = -12;
    ASSERT_EQ(CfgTableSync(0), 1);
    const std::string written = ReadFile(path);
    EXPECT_NE(written.find("LEFT_MARGIN=-12"), std::string::npos);
    EXPECT_NE(written.find("WAIT_FLAG=0"), std::string::npos);
    EXPECT_EQ(written.find("RIGHT_MARGIN"), std::string::npos);
    EXPECT_NE(written.find("BEEP=0"), std::string::npos);

    // Action 2 writes every row; the values read back the same.
    ASSERT_EQ(CfgTableSync(2), 1);
    CfgValues = CfgValueStore{};
    ASSERT_EQ(CfgTableSync(1), 1);
    EXPECT_EQ(CfgValues.ints[CfgRowFind("LEFT_MARGIN")], -12);
    EXPECT_EQ(CfgValues.ints[CfgRowFind("RIGHT_MARGIN")], 76);
    EXPECT_STREQ(CfgValues.currency, "kr ");
    EXPECT_EQ(CfgValues.setupString, "-p lpt1");
    for (const CfgRow& row : CfgKeyTable) {
        char buf[600];
        EXPECT_NE(IniGetString("config", row.name, "<none>", buf, sizeof buf), 6u) << row.name;
    }
    CfgSetSkipWelcomeVar(nullptr);
    IniImageFree();
}

TEST(CfgTable, InstalledHandlerReplacesTheBuiltInOne) {
    const std::string path = WriteFile("handler.ini", "[config]\r\nBEEP=0\r\n");
    ASSERT_EQ(IniLoad(path.c_str()), kErrOk);
    static intptr_t applied = -1;
    CfgSetHandler(CfgRowFind("BEEP"), [](int action, intptr_t value) -> intptr_t {
        if (action == 1) {
            applied = value;
            return 0;
        }
        return 1;
    });
    ASSERT_EQ(CfgTableSync(1), 1);
    EXPECT_EQ(applied, 0);
    ASSERT_EQ(CfgWriteBackChanged(), kErrOk);
    EXPECT_NE(ReadFile(path).find("BEEP=1"), std::string::npos);
    CfgSetHandler(CfgRowFind("BEEP"), nullptr);
    IniImageFree();
}

TEST(CfgFormats, PrioritiesReorderInPlace) {
    struct Case {
        const char* list;
        std::vector<std::string> order;
    };
    const std::vector<std::string> base = {"Text", "Rich Text", "Picture", "Native", "Link"};
    const Case cases[] = {
        {"Native,Text", {"Native", "Text", "Rich Text", "Picture", "Link"}},
        {"text, picture", {"Text", "Picture", "Rich Text", "Native", "Link"}},
        {"Unknown,Link", {"Link", "Text", "Rich Text", "Picture", "Native"}},
        {"Link,Link", {"Link", "Text", "Rich Text", "Picture", "Native"}},
        {"", {"Text", "Rich Text", "Picture", "Native", "Link"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> formats = base;
        CfgFormatPriorities(formats, c.list);
        EXPECT_EQ(formats, c.order) << c.list;
    }
}

// Key listings at their limits and numbers out of range.
class IniLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(IniLoad(WriteFile("limits.ini",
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

TEST_F(IniLimitsTest, KeyListingLengthsAndTinyBuffers) {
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

TEST_F(IniLimitsTest, NumbersOutOfRangeAreClamped) {
    EXPECT_EQ(IniGetInt("numbers", "big", 7), INT32_MAX);
    EXPECT_EQ(IniGetInt("numbers", "small", 7), INT32_MIN);
    EXPECT_EQ(IniGetInt("numbers", "edge", 7), INT32_MAX);
    EXPECT_EQ(IniGetInt("numbers", "trailing", 7), 12);
}

// Switching the automatic macros goes to the undo log as record 71 with the
// old value; the Undo command puts the old value back.
TEST(CfgAutoexec, SwitchIsUndone) {
    ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo());
    ASSERT_EQ(IniLoad(WriteFile("autoexec.ini", "[config]\r\nAUTOEXEC=1\r\nUNDO=1\r\n").c_str()), kErrOk);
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
TEST(CfgWriteBack, KeepsWhatTheFileLayerChanged) {
    ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo());
    const std::string path = WriteFile("fileexts.ini",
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
