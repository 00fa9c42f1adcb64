// The file lines the menus record, written as a macro: the current file
// saved under a name, a range of it saved to a worksheet file and to a
// text file, the saved range opened again, a new file made; and the
// argument errors. Drive D: is a folder of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/tests/macro_fixture.h"
#include "core/files/openfiles.h"
#include "files/documents/document.h"
#include "platform/dos/dos.h"

namespace {

class FileCommandTest : public macrotest::MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        static int counter = 0;
        root_ = std::filesystem::path(std::getenv("CALCORA_HOME")) /
                ("macrofiles" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(root_);
        ASSERT_EQ(DosMapDrive(3, root_.c_str()), 0);
        first_ = FileCurrent();
        files_ = FileCount();
    }
    void TearDown() override {
        // Every file the test opened goes; the first one stays, unchanged.
        for (int i = FileCount() - 1; i >= 0; --i) {
            if (FileNumberAt(i) != first_) DocCloseFile(FileNumberAt(i));
        }
        FileSetPath(first_, "");
        FileClearModified(first_);
        MacroTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::string Read(const char* name) {
        std::ifstream in(root_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path root_;
    FileId first_ = -1;
    int files_ = 0;
};

TEST_F(FileCommandTest, SavedExtractedAndOpenedAgainTheCellsComeBack) {
    Enter(0, 0, "42");
    Enter(0, 1, "Budsjett");
    Enter(1, 0, "+A1*2");

    ASSERT_EQ(Do("{FIL-LAGRE \"D:\\HELE.CW4\"}"), 0) << LastBoxText();
    EXPECT_TRUE(std::filesystem::exists(root_ / "HELE.CW4"));
    EXPECT_NE(std::string(FileGetPath(first_)).find("HELE.CW4"), std::string::npos) << "the file takes the name";

    // As the menu records it: the type and the backup choice as keywords.
    ASSERT_EQ(Do("{FIL-TREKK-UT \"D:\\DEL.CW4\";\"Calcora\";;\"Erstatt\";A1..B1;\"VERDIER\"}"), 0) << LastBoxText();
    ASSERT_EQ(Do("{FIL-TREKK-UT \"D:\\DEL.TXT\";\"Tekst\";;\"Erstatt\";\"A1..A2\"}"), 0) << LastBoxText();
    const std::string text = Read("DEL.TXT");
    EXPECT_NE(text.find("42"), std::string::npos) << text;
    EXPECT_NE(text.find("Budsjett"), std::string::npos) << text;
    EXPECT_EQ(text.find("84"), std::string::npos) << "only the range: " << text;

    ASSERT_EQ(Do("{FIL-APNE \"D:\\DEL.CW4\"}"), 0) << LastBoxText();
    ASSERT_EQ(FileCount(), files_ + 1);
    FileId opened = FileCurrent();
    ASSERT_NE(opened, first_);
    const int sheet = FileFirstSheet(opened);
    long double v = 0;
    ASSERT_TRUE(CellNumberAt(AddrMake(0, 0, sheet), &v));
    EXPECT_EQ(v, 42);
    ASSERT_TRUE(CellNumberAt(AddrMake(1, 0, sheet), &v));
    EXPECT_EQ(v, 84);
    EXPECT_EQ(FormulaRecordAt(AddrMake(1, 0, sheet)), 0u) << "saved as a value";
    EXPECT_TRUE(CellRefIsEmpty(CellRefGet(AddrMake(0, 1, sheet)))) << "only the range goes";

    // The text file opened as a worksheet of its own, its numbers read as
    // numbers.
    ASSERT_EQ(Do("{FIL-APNE \"D:\\DEL.TXT\";;\"NEI\";\"Ny fil\";\"TALL\"}"), 0) << LastBoxText();
    ASSERT_EQ(FileCount(), files_ + 2);
    const int textSheet = FileFirstSheet(FileCurrent());
    ASSERT_TRUE(CellNumberAt(AddrMake(0, 0, textSheet), &v));
    EXPECT_EQ(v, 42);
}

TEST_F(FileCommandTest, ANewFileIsMadeAndNamed) {
    ASSERT_EQ(Do("{FIL-NY \"D:\\NY.CW4\"}"), 0) << LastBoxText();
    ASSERT_EQ(FileCount(), files_ + 1);
    EXPECT_NE(std::string(FileGetPath(FileCurrent())).find("NY.CW4"), std::string::npos);
}

TEST_F(FileCommandTest, BadFileArgumentsAreRefusedAndNothingIsWritten) {
    const std::string longName = "{FIL-LAGRE \"D:\\" + std::string(160, 'X') + "\"}";
    const std::string longPassword = "{FIL-LAGRE \"D:\\P.CW4\";;\"" + std::string(16, 'p') + "\"}";
    struct Case {
        const char* line;
        ErrCode error;
    };
    const Case cases[] = {
        {longName.c_str(), kErrFileTooLong},
        {longPassword.c_str(), kErrFileTooLong},
        {"{FIL-TREKK-UT \"D:\\T.DBF\";\"dBase\"}", kErrMacroArgsMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Do(c.line), c.error) << LastBoxText();
    }
    EXPECT_NE(Do("{FIL-APNE \"D:\\FINNESIKKE.CW4\"}"), 0);
    EXPECT_TRUE(std::filesystem::is_empty(root_));
    EXPECT_EQ(FileCount(), files_);
}

}  // namespace
