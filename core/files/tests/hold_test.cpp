#include <cstring>

#include "core/files/holds.h"
#include "core/files/tests/access_fixture.h"
#include "core/app/hooks.h"
#include "core/memory/blklist.h"
#include "core/undo/undo.h"

namespace {

// Test worksheets: "WS", first sheet, last sheet, flags word; "PW" asks for
// a password.
std::string Worksheet(uint8_t first, uint8_t last, uint16_t flags = 0, const char* magic = "WS") {
    std::string s = magic;
    s += static_cast<char>(first);
    s += static_cast<char>(last);
    s += static_cast<char>(flags & 0xFF);
    s += static_cast<char>(flags >> 8);
    return s + "body";
}

ErrCode Identify(FileHandle* h, WsHeader* header) {
    uint8_t b[6] = {};
    uint32_t n = 0;
    FileSeek(h, 0, 0);
    FileRead(h, b, 6, &n);
    if (n < 6 || (std::memcmp(b, "WS", 2) != 0 && std::memcmp(b, "PW", 2) != 0)) {
        return 9287;
    }
    header->firstSheet = b[2];
    header->lastSheet = b[3];
    header->flags = static_cast<uint16_t>(b[4] | (b[5] << 8));
    return b[0] == 'P' ? kErrNeedsPassword : kErrOk;
}

class HoldTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        FileHoldsReset();
        FileOpenHooks hooks;
        hooks.identify = Identify;
        FileSetOpenHooks(hooks);
    }
    void TearDown() override {
        FileHoldsReset();
        FileSetOpenHooks(FileOpenHooks{});
        FilesTest::TearDown();
    }
    // What the reader does after a successful prepare.
    FileId FinishOpen(uint16_t sheets) {
        FileId n = -1;
        char path[kFileSpecBytes];
        FileSpecText(path, FileOpenSpec(), 0);
        EXPECT_EQ(FileListAppend(sheets, path, &n), 0);
        FileOpenTakeHold(n);
        *FileCurrentHandle() = FileHandle{};
        return n;
    }
};

TEST_F(HoldTest, PrepareResolvesHoldsAndIdentifies) {
    MakeFile("BOOK.CW4", Worksheet(0, 2));
    ASSERT_EQ(FileOpenByName("BOOK"), 0);
    FileHandle* cur = FileCurrentHandle();
    EXPECT_FALSE(FileHandleIsClosed(*cur));
    EXPECT_TRUE(cur->flags & kFileHeld);
    EXPECT_EQ(FileOpenSheetCount(), 3);
    FileId n = FinishOpen(3);
    EXPECT_TRUE(FileGetHoldFlag(n));
    // The record has the file's size and date as they were when opened.
    EXPECT_EQ(FileGetSize(n), Worksheet(0, 2).size());
    uint16_t date[3] = {};
    FileGetStamp82(n, date);
    EXPECT_GE(date[0], 100);   // years since 1900
    EXPECT_GE(date[1], 1);
    // While held, another writer is kept out but readers are not.
    FileSpec s = Spec("D:\\BOOK.CW4");
    FileHandle other;
    EXPECT_EQ(FileOpenWrite(&s, &other, false), 24);
    EXPECT_EQ(FileOpenRead(&s, &other, false), 0);
    FileCloseForce(&other);

    struct Case {
        int mode;
        ErrCode result;
    };
    // Open already: as an additional file, or in place of another file.
    FileSetWorking(0);
    for (const Case& c : {Case{0, kErrFileIsOpen}, Case{1, kErrFileIsOpen}}) {
        EXPECT_EQ(FileOpenPrepare(c.mode, "BOOK"), c.result);
        EXPECT_TRUE(FileHandleIsClosed(*FileCurrentHandle()));
    }
    // In place of itself it is reopened through its hold.
    FileSetWorking(n);
    ASSERT_EQ(FileOpenPrepare(1, "BOOK"), 0);
    uint16_t holdHandle = kFileNoHandle;
    FileGetHoldHandle(n, &holdHandle, nullptr);
    EXPECT_EQ(FileCurrentHandle()->handle, holdHandle);
    *FileCurrentHandle() = FileHandle{};
    EXPECT_TRUE(FileGetHoldFlag(n));
}

TEST_F(HoldTest, SheetsMustFitTheSharedNumbering) {
    MakeFile("TEN.CW4", Worksheet(0, 9));
    FileId big = -1;
    ASSERT_EQ(FileListAppend(249, "", &big), 0);   // with file 0: 250 sheets in use
    EXPECT_EQ(FileOpenPrepare(0, "TEN"), kErrTooManySheets);
    EXPECT_TRUE(FileHandleIsClosed(*FileCurrentHandle()));
    FileSpec s = Spec("D:\\TEN.CW4");
    FileHandle probe;
    EXPECT_EQ(FileOpenWrite(&s, &probe, false), 0);   // nothing left holding it
    FileCloseForce(&probe);
    // In place of a working file of 249 sheets it fits.
    FileSetWorking(big);
    EXPECT_EQ(FileOpenPrepare(1, "TEN"), 0);
    FileCloseForce(FileCurrentHandle());
}

TEST_F(HoldTest, PasswordsAndReservationsAskFirst) {
    struct Case {
        const char* name;
        std::string bytes;
        ErrCode result;
    };
    const Case cases[] = {
        {"PASS", Worksheet(0, 0, 0, "PW"), 2},
        {"RESV", Worksheet(0, 0, kWsHeaderReserved), 2},
        {"SEAL", Worksheet(0, 0, kWsHeaderSealed), 0},
        {"JUNK", "not a worksheet", 9287},
        {"NONE", "", kErrFileNoFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.result != kErrFileNoFile) {
            MakeFile(std::string(c.name) + ".CW4", c.bytes);
        }
        EXPECT_EQ(FileOpenByName(c.name), c.result);
        if (c.result == 0) {
            FileCloseForce(FileCurrentHandle());
        }
        EXPECT_TRUE(FileHandleIsClosed(*FileCurrentHandle()));
    }
    FileSpec pass = Spec("D:\\PASS.CW4");
    FileSpec seal = Spec("D:\\SEAL.CW4");
    EXPECT_EQ(FileIsPasswordProtected(&pass, 0), 1);
    EXPECT_EQ(FileIsPasswordProtected(&seal, 0), 0);
    EXPECT_EQ(FileIsReservedByOther(&seal, 0), 1);
    EXPECT_EQ(FileIsReservedByOther(&pass, 0), 0);
}

TEST_F(HoldTest, StartupFileThatDoesNotExistIsSkippedSilently) {
    EXPECT_EQ(FileOpenAtStart(nullptr, 0), 0);
    EXPECT_EQ(FileOpenAtStart("NOSUCH", 0), 0);
    EXPECT_TRUE(FileHandleIsClosed(*FileCurrentHandle()));
    MakeFile("AUTO.CW4", Worksheet(0, 0));
    EXPECT_EQ(FileOpenAtStart(nullptr, 0), 0);
    EXPECT_FALSE(FileHandleIsClosed(*FileCurrentHandle()));
    FileCloseForce(FileCurrentHandle());
}

TEST_F(HoldTest, ReleasingAHoldDeletesOnlyWhatTheHoldCreated) {
    struct Case {
        const char* name;
        bool userFile;      // the file existed, empty, before the hold
        bool keptOnDisk;
        bool remains;
    };
    const Case cases[] = {
        {"MADE.CW4", false, false, false},
        {"USER.CW4", true, false, true},
        {"KEPT.CW4", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.userFile) {
            MakeFile(c.name, "");
        }
        FileId n = -1;
        ASSERT_EQ(FileListAppend(1, (std::string("D:\\") + c.name).c_str(), &n), 0);
        FileSetWord16(n, c.keptOnDisk ? 1 : 0);
        ASSERT_EQ(FileSetHold(n, true, true), 0);
        EXPECT_EQ(FileSetHold(n, true, true), kErrHeldAlready);
        EXPECT_TRUE(Exists(c.name));
        ASSERT_EQ(FileSetHold(n, false, false), 0);
        EXPECT_FALSE(FileGetHoldFlag(n));
        EXPECT_EQ(Exists(c.name), c.remains);
    }
    // Tear-down of a user's empty file that was opened and held keeps it.
    MakeFile("EMPTY.CW4", "");
    FileId n = -1;
    ASSERT_EQ(FileListAppend(1, "D:\\EMPTY.CW4", &n), 0);
    ASSERT_EQ(FileSetHold(n, true, false), 0);
    FileHoldTearDown(n);
    EXPECT_TRUE(Exists("EMPTY.CW4"));
    FileId untitled = 0;
    EXPECT_EQ(FileSetHold(untitled, true, false), kErrHoldNoPath);
}

TEST_F(HoldTest, SealsAndReservationsWithPasswords) {
    FileId n = -1;
    ASSERT_EQ(FileListAppend(1, "D:\\SEALED.CW4", &n), 0);
    ASSERT_EQ(FileSeal(n, "secret", 1), 0);
    EXPECT_EQ(FileLockedWord(n), 1);
    EXPECT_TRUE(FileIsLocked(n));
    EXPECT_EQ(FileSetSaveAllowed(n, 0), kErrFileSealed);
    FileSetWorking(n);
    EXPECT_EQ(FileCurrentLockMessage(), kErrFileSealed);
    EXPECT_EQ(FileSheetFileLocked(FileFirstSheet(n)), kErrSheetFileLocked);
    EXPECT_EQ(FileSheetFileNotLocked(FileFirstSheet(n)), 0);

    struct Case {
        const char* password;
        ErrCode result;
        uint16_t lockedAfter;
    };
    const Case cases[] = {
        {"Secret", kErrWrongPassword, 1},
        {"secret!", kErrWrongPassword, 1},
        {"", kErrWrongPassword, 1},
        {"secret", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        EXPECT_EQ(FileSeal(n, c.password, 0), c.result);
        EXPECT_EQ(FileLockedWord(n), c.lockedAfter);
    }
    EXPECT_FALSE(FileIsLocked(n));
    // A reservation is lifted with its own password, and lifting clears both.
    ASSERT_EQ(FileReserve(n, "mine", 3), 0);
    EXPECT_EQ(FileReservedWord(n), 3);
    EXPECT_TRUE(FileIsLockedOrReserved(n));
    EXPECT_EQ(FileReserve(n, "secret", 0), kErrWrongPassword);
    EXPECT_EQ(FileReserve(n, "mine", 0), 0);
    EXPECT_FALSE(FileIsLockedOrReserved(n));
    EXPECT_EQ(FileSetSaveAllowed(n, 0), 0);
    EXPECT_EQ(FileGetWord10(n), 0);
}

TEST_F(HoldTest, EachFileKeepsItsOwnPassword) {
    FileId a = -1;
    FileId b = -1;
    ASSERT_EQ(FileListAppend(1, "D:\\A.CW4", &a), 0);
    ASSERT_EQ(FileListAppend(1, "D:\\B.CW4", &b), 0);
    uint8_t keyA[kFilePasswordBytes];
    std::memset(keyA, 0xA1, sizeof keyA);
    ASSERT_EQ(FileSetPassword(a, true, keyA), 0);
    bool flag = true;
    uint8_t key[kFilePasswordBytes];
    ASSERT_TRUE(FileGetPassword(b, &flag, key));
    EXPECT_FALSE(flag);
    EXPECT_EQ(key[0], 0);
    ASSERT_TRUE(FileGetPassword(a, &flag, key));
    EXPECT_TRUE(flag);
    EXPECT_EQ(std::memcmp(key, keyA, sizeof key), 0);
    // A number that is not open gives nothing, not the fields of another file.
    EXPECT_FALSE(FileGetPassword(77, &flag, key));
    EXPECT_FALSE(flag);
    EXPECT_EQ(key[0], 0);
    EXPECT_FALSE(FileGetHoldFlag(77));
    EXPECT_EQ(FileLockedWord(77), 0);
    // The password of a file being opened goes to that file alone.
    MakeFile("C.CW4", Worksheet(0, 0));
    uint8_t keyC[kFilePasswordBytes];
    std::memset(keyC, 0xC3, sizeof keyC);
    FilePendingPasswordSet(true, keyC);
    ASSERT_EQ(FileOpenByName("C"), 0);
    FileId c = FinishOpen(1);
    ASSERT_TRUE(FileGetPassword(c, &flag, key));
    EXPECT_TRUE(flag);
    EXPECT_EQ(key[0], 0xC3);
    ASSERT_TRUE(FileGetPassword(b, &flag, key));
    EXPECT_FALSE(flag);
}

TEST_F(HoldTest, ReadBracketAndOpenFilesList) {
    FileId n = -1;
    ASSERT_EQ(FileListAppend(3, "D:\\LIST.CW4", &n), 0);
    FileReadState* st = FileReadStateGet();
    st->newSheets = 7;
    st->lastSheet = 9;
    st->startCell = 0x00050000;
    st->endCell = 0x01060002;
    uint8_t save[10];
    FileReadRangeBegin(save, n);
    EXPECT_EQ(st->firstSheet, 1);
    EXPECT_EQ(st->lastSheet, 3);
    EXPECT_EQ(st->startCell, 0x00010000u);
    EXPECT_EQ(st->endCell, 0xFF031FFFu);
    FileReadRangeEnd(save);
    EXPECT_EQ(st->newSheets, 7);
    EXPECT_EQ(st->lastSheet, 9);
    EXPECT_EQ(st->firstSheet, 5);
    EXPECT_EQ(st->endCell, 0x01060002u);

    BlkList* list = BlkListCreate(kFileListEntry, 4, -1, kBlkListGeneralPool);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(FileListForDialog(list), 0);
    ASSERT_EQ(BlkListCount(-1, list), 2);
    char row[kFileListRowWidth + 1];
    EXPECT_EQ(FileListRow(list, 1, row), kFileListRowWidth);
    EXPECT_EQ(std::strlen(row), static_cast<size_t>(kFileListRowWidth));
    EXPECT_EQ(std::string(row, 8), "LIST.CW4");
    EXPECT_EQ(row[55], '3');
    EXPECT_EQ(FileListRow(list, 5, row), kFileListRowWidth);   // out of range: blanks
    EXPECT_EQ(std::string(row, 4), "    ");
    BlkListDestroy(list, -1);
}

// The lock password is kept as the worksheet file stores it: the text,
// zero-padded to 16 bytes. A lock re-created from those bytes (as the
// reader does from the file) is lifted with the password the user gave.
TEST_F(HoldTest, LockPasswordIsKeptAsZeroPaddedText) {
    struct Case {
        const char* given;
        const char* stored;   // the 16 bytes (zero-padded)
        const char* lifts;    // a password that lifts the re-created lock
    };
    const Case cases[] = {
        {"secret", "secret", "secret"},
        {"exactly16chars!!", "exactly16chars!!", "exactly16chars!!"},
        {"seventeen chars!X", "seventeen chars!", "seventeen chars!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        FileId n = -1;
        FileId again = -1;
        ASSERT_EQ(FileListAppend(1, "D:\\LOCKED.CW4", &n), 0);
        ASSERT_EQ(FileListAppend(1, "D:\\AGAIN.CW4", &again), 0);
        ASSERT_EQ(FileSeal(n, c.given, 1), 0);
        uint8_t stored[kFilePasswordBytes];
        FileGetLockPassword(n, stored);
        uint8_t want[kFilePasswordBytes] = {};
        std::memcpy(want, c.stored, strnlen(c.stored, kFilePasswordBytes));
        EXPECT_EQ(std::memcmp(stored, want, sizeof want), 0);
        // The 16 bytes as they come from a file, without a terminator.
        char fromFile[kFilePasswordBytes];
        std::memcpy(fromFile, stored, sizeof fromFile);
        ASSERT_EQ(FileSeal(again, fromFile, 1), 0);
        EXPECT_EQ(FileSeal(again, "wrong", 0), kErrWrongPassword);
        EXPECT_EQ(FileSeal(again, c.lifts, 0), 0);
        EXPECT_FALSE(FileIsLocked(again));
        FileListRemove(again);
        FileListRemove(n);
    }
}

// Seals, holds and the save-allowed word with the undo log recording: each
// undo type has one replay, which puts the record's fields back.
class HoldUndoTest : public HoldTest {
protected:
    void SetUp() override {
        HoldTest::SetUp();
        EventHooksReset();
        UndoSetHooks(UndoHooks{});
        ASSERT_EQ(UndoInit(), kErrOk);
        FileListUndoRegister();
        FileHoldsInit();
        ASSERT_EQ(UndoEnable(), kErrOk);
    }
    void TearDown() override {
        UndoDiscard(kUndoNotRecording);
        UndoTerm();
        HoldTest::TearDown();
    }
};

TEST_F(HoldUndoTest, UndoPutsSealsHoldsAndSaveAllowedBack) {
    FileId n = -1;
    MakeFile("UNDO.CW4", Worksheet(0, 0));
    ASSERT_EQ(FileListAppend(1, "D:\\UNDO.CW4", &n), 0);
    FileSpec s = Spec("D:\\UNDO.CW4");
    auto writable = [&] {
        FileHandle probe;
        bool ok = FileOpenWrite(&s, &probe, false) == 0;
        FileCloseForce(&probe);
        return ok;
    };

    // Seal: undo removes it; the undo of lifting it puts it back with the
    // same password.
    UndoBeginCommand();
    ASSERT_EQ(FileSeal(n, "pw", 1), 0);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_FALSE(FileIsLockedOrReserved(n));
    ASSERT_EQ(FileReserve(n, "pw", 2), 0);
    UndoBeginCommand();
    ASSERT_EQ(FileReserve(n, "pw", 0), 0);
    EXPECT_FALSE(FileIsLockedOrReserved(n));
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(FileReservedWord(n), 2);
    EXPECT_EQ(FileSetSaveAllowed(n, 0), kErrFileSealed);
    EXPECT_EQ(FileReserve(n, "other", 0), kErrWrongPassword);
    ASSERT_EQ(FileReserve(n, "pw", 0), 0);

    // Save-allowed word (type 44): back to 1.
    UndoBeginCommand();
    ASSERT_EQ(FileSetSaveAllowed(n, 0), 0);
    EXPECT_EQ(FileGetWord10(n), 0);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(FileGetWord10(n), 1);

    // Hold (type 45): undoing the hold releases the file on disk, undoing
    // the release takes the hold again.
    UndoBeginCommand();
    ASSERT_EQ(FileSetHold(n, true, false), 0);
    EXPECT_FALSE(writable());
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(FileGetHoldFlag(n), 0);
    uint16_t handle = 0;
    FileGetHoldHandle(n, &handle, nullptr);
    EXPECT_EQ(handle, kFileNoHandle);
    EXPECT_TRUE(writable());
    ASSERT_EQ(FileSetHold(n, true, false), 0);
    UndoBeginCommand();
    ASSERT_EQ(FileSetHold(n, false, false), 0);
    EXPECT_TRUE(writable());
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(FileGetHoldFlag(n), 1);
    EXPECT_FALSE(writable());
    EXPECT_TRUE(Exists("UNDO.CW4"));
}

// A walk over the open files may prepare opens of its own; the open in
// progress around it finds its state as it left it.
TEST_F(HoldTest, WalkUntilKeepsTheOpenState) {
    MakeFile("OUTER.CW4", Worksheet(0, 2));
    MakeFile("INNER.CW4", Worksheet(0, 6));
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
}

}  // namespace
