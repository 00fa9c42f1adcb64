// The prepared open becomes a new record: the template carries the hold
// and the file's disk values, the record takes the password state.
#include <cstring>

#include "core/files/holds.h"
#include "core/files/tests/access_fixture.h"

namespace {

// "WS", first sheet, last sheet, flags word, then a body.
std::string Worksheet(uint8_t first, uint8_t last) {
    std::string s = "WS";
    s += static_cast<char>(first);
    s += static_cast<char>(last);
    s += std::string(2, '\0');
    return s + "body";
}

ErrCode Identify(FileHandle* h, WsHeader* header) {
    uint8_t b[6] = {};
    uint32_t n = 0;
    FileSeek(h, 0, 0);
    FileRead(h, b, 6, &n);
    if (n < 6 || std::memcmp(b, "WS", 2) != 0) {
        return 9287;
    }
    header->firstSheet = b[2];
    header->lastSheet = b[3];
    header->flags = static_cast<uint16_t>(b[4] | (b[5] << 8));
    return kErrOk;
}

class HoldTemplateTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        FileHoldsReset();
        FileOpenHooks hooks;
        hooks.identify = Identify;
        FileSetOpenHooks(hooks);
        std::memset(key, 0xA5, sizeof key);
    }
    void TearDown() override {
        FileHoldsReset();
        FileSetOpenHooks(FileOpenHooks{});
        FilesTest::TearDown();
    }
    // Prepares the open, makes the record from the template as the reader
    // does, then closes the reader's copy of the handle.
    FileId Open(int mode, const char* name, FileId working, uint8_t place) {
        EXPECT_EQ(FileOpenPrepare(mode, name), kErrOk);
        FileTemplate t;
        FileOpenFillTemplate(&t);
        FileId n = -1;
        EXPECT_EQ(FileOpenNewRecord(t, working, place, &n), kErrOk);
        *FileCurrentHandle() = FileHandle{};
        return n;
    }
    bool WriterRefused(const char* path) {
        FileSpec s = Spec(path);
        FileHandle other;
        uint16_t e = FileOpenWrite(&s, &other, false);
        if (e == 0) {
            FileCloseForce(&other);
        }
        return e != 0;
    }
    static bool PendingPassword() {
        bool flag = false;
        uint8_t k[kFilePasswordBytes];
        FilePendingPasswordGet(&flag, k);
        for (uint8_t b : k) {
            flag = flag || b != 0;
        }
        return flag;
    }
    uint8_t key[kFilePasswordBytes];
};

TEST_F(HoldTemplateTest, TemplateCarriesPathHoldAndDiskValues) {
    MakeFile("BOOK.CW4", Worksheet(0, 2));
    ASSERT_EQ(FileOpenByName("BOOK"), kErrOk);
    const FileHandle cur = *FileCurrentHandle();
    FileTemplate t;
    FileOpenFillTemplate(&t);
    EXPECT_STREQ(t.path, "D:\\BOOK.CW4");
    EXPECT_EQ(t.held, 1);
    EXPECT_EQ(t.holdHandle, cur.handle);
    EXPECT_TRUE(t.holdFlags & kFileHeld);
    // The user's file was on disk before: never deleted as empty later.
    EXPECT_EQ(t.keptOnDisk, 1);
    EXPECT_EQ(t.size, Worksheet(0, 2).size());
    EXPECT_GE(t.date[1], 1);
    FileId n = -1;
    ASSERT_EQ(FileOpenNewRecord(t, 0, kFileAfter, &n), kErrOk);
    *FileCurrentHandle() = FileHandle{};
    EXPECT_STREQ(FileGetPath(n), "D:\\BOOK.CW4");
    EXPECT_EQ(FileGetHoldFlag(n), 1);
    EXPECT_EQ(FileGetWord16(n), 1);
    EXPECT_EQ(FileGetSize(n), Worksheet(0, 2).size());
    uint16_t handle = kFileNoHandle;
    FileGetHoldHandle(n, &handle, nullptr);
    EXPECT_EQ(handle, cur.handle);
    EXPECT_TRUE(WriterRefused("D:\\BOOK.CW4"));
    // Closing the file ends the hold and leaves the file on disk.
    ASSERT_EQ(FileRemove(n), kErrOk);
    EXPECT_FALSE(WriterRefused("D:\\BOOK.CW4"));
    EXPECT_TRUE(Exists("BOOK.CW4"));
}

TEST_F(HoldTemplateTest, NewRecordTakesThePasswordStateForItselfAlone) {
    MakeFile("SECRET.CW4", Worksheet(0, 0));
    FilePendingPasswordSet(true, key);
    FileId a = Open(0, "SECRET", 0, kFileAfter);
    bool flag = false;
    uint8_t got[kFilePasswordBytes] = {};
    ASSERT_TRUE(FileGetPassword(a, &flag, got));
    EXPECT_TRUE(flag);
    EXPECT_EQ(std::memcmp(got, key, sizeof key), 0);
    EXPECT_FALSE(PendingPassword());
    // The hold step after the record must not wipe what the record took.
    FileOpenTakeHold(a);
    ASSERT_TRUE(FileGetPassword(a, &flag, got));
    EXPECT_TRUE(flag);
    EXPECT_EQ(got[0], 0xA5);
    // A file created next is saved without that password.
    FileId b = -1;
    ASSERT_EQ(FileOpenNewRecord(FileTemplate{}, a, kFileAfter, &b), kErrOk);
    ASSERT_TRUE(FileGetPassword(b, &flag, got));
    EXPECT_FALSE(flag);
    EXPECT_EQ(got[0], 0);
}

TEST_F(HoldTemplateTest, FailedNewRecordKeepsThePasswordState) {
    FileId big = -1;
    ASSERT_EQ(FileListAppend(255, "", &big), kErrOk);   // 256 sheets in use
    FilePendingPasswordSet(true, key);
    FileId n = -1;
    EXPECT_EQ(FileOpenNewRecord(FileTemplate{}, big, kFileAfter, &n), kErrTooManySheets);
    EXPECT_TRUE(PendingPassword());
    // In place of the big file it fits, and takes the password.
    ASSERT_EQ(FileOpenNewRecord(FileTemplate{}, big, kFileReplace, &n), kErrOk);
    bool flag = false;
    uint8_t got[kFilePasswordBytes] = {};
    ASSERT_TRUE(FileGetPassword(n, &flag, got));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(PendingPassword());
}

TEST_F(HoldTemplateTest, ReopenInPlaceGoesOnWithTheWorkingFilesHold) {
    MakeFile("BOOK.CW4", Worksheet(0, 1));
    FileId w = Open(0, "BOOK", 0, kFileAfter);
    uint16_t hold = kFileNoHandle;
    FileGetHoldHandle(w, &hold, nullptr);
    ASSERT_NE(hold, kFileNoHandle);
    FileSetWorking(w);
    FileId n = Open(1, "BOOK", w, kFileReplace);
    EXPECT_FALSE(FileIsOpenNumber(w));
    EXPECT_EQ(FileGetHoldFlag(n), 1);
    EXPECT_EQ(FileGetWord16(n), 1);
    uint16_t now = kFileNoHandle;
    FileGetHoldHandle(n, &now, nullptr);
    EXPECT_EQ(now, hold);
    EXPECT_TRUE(WriterRefused("D:\\BOOK.CW4"));
}

TEST_F(HoldTemplateTest, NewSessionClearsThePasswordState) {
    FilePendingPasswordSet(true, key);
    ASSERT_EQ(FileListInit(true), kErrOk);
    EXPECT_FALSE(PendingPassword());
}

}  // namespace
