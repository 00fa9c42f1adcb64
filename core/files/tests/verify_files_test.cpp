// Checks of the file layer against faults found on review.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "core/files/access.h"
#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "core/files/tests/access_fixture.h"

namespace {

using VerifyFiles = FilesTest;

// Learning the canonical name of a file not found by the search must never
// delete a file that was there already (a hidden file is not found by the
// search for normal files, yet opening it succeeds).
TEST_F(VerifyFiles, FindOpenNeverDeletesAFileItDidNotCreate) {
    MakeFile(".HID", "keep");
    FileSpec hidden = Spec("D:\\.HID");
    ASSERT_NE(FileExists(&hidden), 0);
    FileId found = 0;
    EXPECT_EQ(FileFindOpen(&hidden, &found), 0);
    EXPECT_EQ(found, -1);
    ASSERT_TRUE(Exists(".HID"));
    EXPECT_EQ(ReadFile(".HID"), "keep");
}

// DOS names ignore case: a worksheet typed in lower case still has its
// format companion backed up, by the extension as the user spelled it.
TEST_F(VerifyFiles, BackupFindsCompanionWhateverTheCase) {
    struct Case {
        const char* file;
        const char* typed;
        const char* companion;
    } cases[] = {
        {"LOW.CW3", "D:\\low.cw3", "LOW.FC3"},
        {"MIX.CW1", "D:\\MIX.Cw1", "MIX.FMT"},
    };
    for (const auto& c : cases) {
        MakeFile(c.file, "sheet");
        MakeFile(c.companion, "format");
        FileSpec s = Spec(c.typed);
        FileHandle h;
        ASSERT_EQ(FileOpenRead(&s, &h, false), 0) << c.typed;
        EXPECT_EQ(FileMakeBackup(&s, &h), 0) << c.typed;
        FileCloseForce(&h);
        // The backup takes the name as typed; look it up as DOS would.
        std::string want = std::string(c.file, std::string(c.file).find('.')) + ".FMB";
        std::string got;
        for (const auto& entry : std::filesystem::directory_iterator(root)) {
            std::string name = entry.path().filename().string();
            for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (name == want) got = ReadFile(entry.path().filename().string());
        }
        EXPECT_EQ(got, "format") << c.typed;
    }
}

}  // namespace

#include "core/files/holds.h"

namespace {

ErrCode IdentifyWs(FileHandle* h, WsHeader* header) {
    uint8_t b[4] = {};
    uint32_t n = 0;
    FileSeek(h, 0, 0);
    FileRead(h, b, 4, &n);
    if (n < 4 || b[0] != 'W' || b[1] != 'S') {
        return 9287;
    }
    header->firstSheet = b[2];
    header->lastSheet = b[3];
    header->flags = 0;
    return kErrOk;
}

// A walk over the open files may prepare opens of its own; the open in
// progress around it finds its state as it left it.
TEST_F(VerifyFiles, WalkUntilKeepsTheOpenState) {
    FileHoldsReset();
    FileOpenHooks hooks;
    hooks.identify = IdentifyWs;
    FileSetOpenHooks(hooks);
    MakeFile("OUTER.CW4", std::string("WS\x00\x02", 4));
    MakeFile("INNER.CW4", std::string("WS\x00\x06", 4));
    ASSERT_EQ(FileOpenByName("OUTER"), 0);
    FileHandle outer = *FileCurrentHandle();
    ASSERT_EQ(FileOpenSheetCount(), 3);
    EXPECT_EQ(FileForEachUntil(
                  [](FileId, void*) -> int {
                      *FileCurrentHandle() = FileHandle{};
                      EXPECT_EQ(FileOpenByName("INNER"), 0);
                      FileCloseForce(FileCurrentHandle());
                      return 1;
                  },
                  nullptr),
              1);
    EXPECT_EQ(FileOpenSheetCount(), 3);
    EXPECT_EQ(FileOpenHeader().lastSheet, 2);
    EXPECT_EQ(std::string(FileOpenSpec()->text), "D:\\OUTER.CW4");
    *FileCurrentHandle() = outer;
    FileCloseForce(FileCurrentHandle());
    FileHoldsReset();
    FileSetOpenHooks(FileOpenHooks{});
}

}  // namespace
