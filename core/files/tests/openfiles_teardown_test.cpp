// Closing a file releases its hold and what others keep for it; the
// modified word and the sheet set follow the file's cells.
#include <set>
#include <string>
#include <vector>

#include "core/files/holds.h"
#include "core/files/tests/access_fixture.h"
#include "core/undo/undo.h"

namespace {

class TearDownTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        FileHoldsReset();
        torn.clear();
        FileListSetTearDownHook([](FileId n) { torn.push_back(n); });
        // The cell store as the file layer sees it: the files holding cells.
        withCells.clear();
        FileOpenHooks hooks;
        hooks.fileHasData = [](FileId n) { return withCells.count(n) != 0; };
        FileSetOpenHooks(hooks);
    }
    void TearDown() override {
        FileListSetTearDownHook(nullptr);
        FileHoldsReset();
        FileListReset();
        FileSetOpenHooks(FileOpenHooks{});
        SheetBitsClear(0, 256);
        FilesTest::TearDown();
    }
    // A file of the list held open on disk; the hold creates the file
    // unless the user's own (empty) file is there already.
    FileId Held(const char* name, bool userFile) {
        if (userFile) MakeFile(name, "");
        FileId n = -1;
        EXPECT_EQ(FileListAppend(1, (std::string("D:\\") + name).c_str(), &n), 0);
        EXPECT_EQ(FileSetHold(n, true, true), 0);
        EXPECT_TRUE(FileGetHoldFlag(n));
        return n;
    }
    static uint16_t HoldHandle(FileId n) {
        uint16_t h = 0, flags = 0;
        FileGetHoldHandle(n, &h, &flags);
        return h;
    }
    static std::vector<FileId> torn;
    static std::set<FileId> withCells;
};
std::vector<FileId> TearDownTest::torn;
std::set<FileId> TearDownTest::withCells;

TEST_F(TearDownTest, EveryWayOfClosingReleasesTheHold) {
    struct Case {
        const char* how;
        ErrCode (*close)(FileId n);
        bool wholeList;  // the untitled file 0 goes as well
    };
    const Case cases[] = {
        {"list remove", [](FileId n) { return FileListRemove(n); }, false},
        {"remove", [](FileId n) { return FileRemove(n); }, false},
        {"clear", [](FileId) { return FileListClear(false); }, true},
        {"tear-down alone", [](FileId n) { FileRecordTearDown(n); return ErrCode{kErrOk}; }, false},
    };
    for (const auto& c : cases) {
        for (bool userFile : {false, true}) {
            SCOPED_TRACE(std::string(c.how) + (userFile ? ", user's file" : ", made by the hold"));
            FileListReset();
            torn.clear();
            FileId n = Held("BOOK.CW4", userFile);
            uint16_t handle = HoldHandle(n);
            ASSERT_NE(handle, 0xFFFF);
            ASSERT_EQ(c.close(n), kErrOk);
            const std::vector<FileId> want = c.wholeList ? std::vector<FileId>{0, n} : std::vector<FileId>{n};
            EXPECT_EQ(torn, want);
            // The handle is closed: closing it again fails.
            EXPECT_NE(DosClose(handle), 0);
            // An empty file the hold made goes; the user's own stays.
            EXPECT_EQ(Exists("BOOK.CW4"), userFile);
            if (userFile) std::filesystem::remove(root / "BOOK.CW4");
        }
    }
}

TEST_F(TearDownTest, AnEmptyFileThatIsNotHeldStaysOnDisk) {
    MakeFile("EMPTY.CW4", "");
    FileId n = -1;
    ASSERT_EQ(FileListAppend(1, "D:\\EMPTY.CW4", &n), 0);
    ASSERT_EQ(FileListRemove(n), kErrOk);
    EXPECT_TRUE(Exists("EMPTY.CW4"));
}

TEST_F(TearDownTest, ReplacingAFileTearsTheOldOneDown) {
    FileId old = Held("OLD.CW4", true);
    uint16_t handle = HoldHandle(old);
    FileTemplate t;
    t.path = "D:\\NEW.CW4";
    FileId n = -1;
    ASSERT_EQ(FileOpenNewRecord(t, old, kFileReplace, &n), kErrOk);
    EXPECT_FALSE(FileIsOpenNumber(old));
    EXPECT_EQ(torn, std::vector<FileId>{old});
    EXPECT_NE(DosClose(handle), 0);
}

TEST_F(TearDownTest, HasSheetDataMarksAFileHoldingCellsModified) {
    FileId a = -1, b = -1;
    ASSERT_EQ(FileListAppend(2, "D:\\A.CW4", &a), 0);
    ASSERT_EQ(FileListAppend(1, "D:\\B.CW4", &b), 0);
    EXPECT_FALSE(FileHasSheetData(a));
    // Cells of the other file are not this file's data.
    withCells.insert(b);
    EXPECT_FALSE(FileHasSheetData(a));
    EXPECT_FALSE(FileIsModified(a));
    withCells.insert(a);
    EXPECT_TRUE(FileHasSheetData(a));
    EXPECT_TRUE(FileIsModified(a));  // set on the way
    // Once modified, the file has data whatever its cells.
    withCells.clear();
    EXPECT_TRUE(FileHasSheetData(a));
    // Without the cell store no file holds data.
    FileSetOpenHooks(FileOpenHooks{});
    EXPECT_FALSE(FileHasSheetData(b));
    EXPECT_FALSE(FileHasSheetData(99));
}

TEST_F(TearDownTest, ClearModifiedDropsOnlyTheFilesSheetsFromTheSheetSet) {
    FileId a = -1;
    ASSERT_EQ(FileListAppend(2, "D:\\A.CW4", &a), 0);  // sheets 1-2
    for (int s = 0; s < 4; ++s) SheetBitSet(s);
    FileSetModified(a, true);
    FileClearModified(a);
    EXPECT_FALSE(FileIsModified(a));
    EXPECT_TRUE(SheetBitsAny(0, 1));
    EXPECT_FALSE(SheetBitsAny(1, 2));
    EXPECT_TRUE(SheetBitsAny(3, 1));
}

}  // namespace
