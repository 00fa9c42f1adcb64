/*
 * Runs the file access layer against small disk files: error translation, reads and writes,
 * closing rules, sharing and locking between processes, the memory image, listings and backups. A
 * test makes files with MakeFile, names them through Spec, and passes the FileHandle from an open
 * call to the calls under test. Where a second process matters, a Peer opens or locks the file
 * first, and its result is checked before the test's own attempt. Sleeping, keys and the system
 * mode are replaced by hooks without captures, so they share static or file-level variables with
 * the test.
 */
#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/files/tests/access_fixture.h"
#include "core/memory/blklist.h"

namespace {

using AccessTest = FilesTest;

// Translation takes two steps, DOS code to layer code to message number: DOS 2 becomes layer code
// 20, which gives message 9238. Codes can merge on the way, as DOS 32 and 33 both become 24 and
// share message 9266.
TEST_F(AccessTest, DosErrorsBecomeMessages) {
    struct Case {
        uint16_t dos;
        uint16_t layer;
        ErrCode message;
    };
    const Case cases[] = {
        {0, 0, 0},        {2, 20, 9238},   {3, 21, 9252},    {4, 29, 9498},   {5, 28, 9267},
        {6, 4, 9304},     {8, 30, 9218},   {13, 22, 9439},   {15, 2, 9438},   {19, 23, 9419},
        {21, 26, 9420},   {25, 9, 9439},   {29, 7, 9237},    {30, 8, 9291},   {32, 24, 9266},
        {33, 24, 9266},   {35, 5, 9439},   {36, 35, 9418},   {39, 37, 9439},  {55, 25, 10250},
        {65, 35, 9418},   {82, 6, 9510},   {87, 25, 10250},  {0x7B, 32, 9500}, {206, 31, 9506},
        {208, 32, 9500},  {355, 35, 9418}, {500, 37, 9439},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dos);
        EXPECT_EQ(FileErrorFromDos(c.dos), c.layer);
        EXPECT_EQ(FileErrorToMessage(c.layer), c.message);
    }
    // Errors the layer makes itself.
    const std::pair<uint16_t, ErrCode> own[] = {{1, 0},     {27, 9421}, {33, 9272}, {34, 9438},
                                                {36, 9317}, {37, 9439}, {9, 9439}};
    // These are layer codes, not DOS codes: layer 33 gives 9272, while DOS 33 goes through layer
    // 24 to 9266.
    for (const auto& [layer, message] : own) {
        EXPECT_EQ(FileErrorToMessage(layer), message) << layer;
    }
}

TEST_F(AccessTest, ReadsCountAndReportShortReads) {
    MakeFile("DATA.TXT", "abcdef");
    FileSpec s = Spec("D:\\DATA.TXT");
    FileHandle h;
    ASSERT_EQ(FileOpenRead(&s, &h, false), 0);
    char buf[16] = {};
    uint32_t n = 99;
    EXPECT_EQ(FileRead(&h, buf, 0, &n), 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(FileRead(&h, buf, 4, &n), 0);
    EXPECT_EQ(n, 4u);
    // Four of the six bytes are already read, so asking for 10 yields 2. The count is set even
    // though the call reports an error.
    EXPECT_EQ(FileRead(&h, buf, 10, &n), kFileErrShortRead);
    EXPECT_EQ(n, 2u);
    uint32_t pos = 0;
    EXPECT_EQ(FileTell(&h, &pos), 0);
    EXPECT_EQ(pos, 6u);
    EXPECT_EQ(FileClose(&h), 0);
    EXPECT_TRUE(FileHandleIsClosed(h));
    EXPECT_EQ(h.flags, 0);
    // A failed open leaves the handle closed; an open handle is left as it is.
    FileSpec missing = Spec("D:\\NONE.TXT");
    EXPECT_EQ(FileOpenRead(&missing, &h, false), kFileErrNotFound);
    EXPECT_TRUE(FileHandleIsClosed(h));
    ASSERT_EQ(FileOpenRead(&s, &h, false), 0);
    FileHandle before = h;
    // Succeeds although NONE.TXT does not exist, because h is already open. A caller that reuses a
    // handle without closing it goes on with the earlier file and sees no error.
    EXPECT_EQ(FileOpenRead(&missing, &h, false), 0);
    EXPECT_EQ(h.handle, before.handle);
    FileClose(&h);
}

// A held handle ignores FileClose and a plain one ignores FileRelease, yet both calls return 0.
// Only FileHandleIsClosed tells whether the file was really closed.
TEST_F(AccessTest, HeldHandlesCloseOnlyByReleaseOrForce) {
    MakeFile("BOOK.CW4", "x");
    FileSpec s = Spec("D:\\BOOK.CW4");
    FileHandle h;
    ASSERT_EQ(FileOpenHeld(&s, &h, false), 0);
    EXPECT_EQ(h.flags, kFileHeld);
    EXPECT_EQ(FileClose(&h), 0);
    EXPECT_FALSE(FileHandleIsClosed(h));
    EXPECT_EQ(FileRelease(&h), 0);
    EXPECT_TRUE(FileHandleIsClosed(h));
    ASSERT_EQ(FileOpenRead(&s, &h, false), 0);
    EXPECT_EQ(FileRelease(&h), 0);
    EXPECT_FALSE(FileHandleIsClosed(h));
    // Suppression belongs to the layer, not to one handle, and outranks even the forced close,
    // which returns 0 and does nothing. It must be off again before the last close can work.
    FileSetCloseSuppressed(true);
    EXPECT_EQ(FileCloseForce(&h), 0);
    EXPECT_FALSE(FileHandleIsClosed(h));
    FileSetCloseSuppressed(false);
    EXPECT_EQ(FileCloseForce(&h), 0);
    EXPECT_TRUE(FileHandleIsClosed(h));
}

TEST_F(AccessTest, ReadLineHandlesEndsTabsAndControlBytes) {
    // The literal is split after \x1A because a hex escape takes in all hex digits that follow,
    // and the "a" and "f" of "after" would count.
    const char raw[] = "ab\tc\r\nline2\rx\ny\0z\x1A" "after";
    MakeFile("LINES.TXT", std::string(raw, sizeof raw - 1));
    FileSpec s = Spec("D:\\LINES.TXT");
    FileHandle h;
    ASSERT_EQ(FileOpenRead(&s, &h, false), 0);
    char line[64];
    uint16_t len = 0;
    // The tab after two characters fills up to column 8, giving six spaces. A carriage return ends
    // a line with or without a line feed; a line feed or zero byte inside a line is dropped; 0x1A
    // ends "xyz" but not the file.
    const char* expected[] = {"ab      c", "line2", "xyz", "after", ""};
    for (const char* want : expected) {
        // The fifth call finds no data left and still returns 0, with an empty line, so the result
        // does not reveal the end of the file.
        ASSERT_EQ(FileReadLine(&h, line, sizeof line, &len), 0);
        EXPECT_STREQ(line, want);
        EXPECT_EQ(len, std::strlen(want));
    }
    FileClose(&h);
}

TEST_F(AccessTest, SavingShortOverLongLeavesNoTail) {
    for (uint16_t osMode : {uint16_t{0}, uint16_t{1}}) {
        SCOPED_TRACE(osMode);
        static uint16_t mode;
        // Assigned apart from the declaration because a static initializer runs once and would
        // leave the second pass in mode 0.
        mode = osMode;
        FileLayerHooks hooks;
        hooks.osMode = [] { return mode; };
        FileSetLayerHooks(hooks);
        MakeFile("SAVE.CW4", "a much longer old content");
        FileSpec s = Spec("D:\\SAVE.CW4");
        FileHandle h;
        ASSERT_EQ(FileOpenWrite(&s, &h, true), 0);
        ASSERT_EQ(FileWrite(&h, "short", 5), 0);
        ASSERT_EQ(FileFinish(&h), 0);
        ASSERT_EQ(FileCloseForce(&h), 0);
        EXPECT_EQ(ReadFile("SAVE.CW4"), "short");
    }
}

using testsupport::Peer;

// The order matters: the values index the rows and columns of the sharing table, and its loops run
// from kRead to kHeld.
enum OpenOp { kRead, kWrite, kExisting, kReplace, kHeld };
uint16_t Open(OpenOp op, const FileSpec* s, FileHandle* h) {
    switch (op) {
    case kRead: return FileOpenRead(s, h, false);
    case kWrite: return FileOpenWrite(s, h, false);
    case kExisting: return FileOpenExisting(s, h, false);
    case kReplace: return FileOpenReplace(s, h, false);
    case kHeld: return FileOpenHeld(s, h, false);
    }
    return 0xFFFF;
}

TEST_F(AccessTest, OpenKindsAgainstEachOtherAcrossProcesses) {
    MakeFile("SHARED.CW4", "data");
    FileSpec s = Spec("D:\\SHARED.CW4");
    // Read shares with readers and with a holder; a holder admits readers
    // only; the exclusive kinds admit nobody.
    const bool allowed[5][5] = {
        //          Read   Write  Exist  Repl   Held
        /* Read */ {true, false, false, false, true},
        /* Write */ {false, false, false, false, false},
        /* Exist */ {false, false, false, false, false},
        /* Repl */ {false, false, false, false, false},
        /* Held */ {true, false, false, false, false},
    };
    for (int first = kRead; first <= kHeld; ++first) {
        // The peer must give the file up when it is destroyed at the end of the pass, or the next
        // row would meet a leftover open. The handle is local to the lambda, so the test also
        // relies on FileHandle not closing the file when it goes out of scope.
        Peer peer([&] {
            FileHandle h;
            return Open(static_cast<OpenOp>(first), &s, &h);
        });
        ASSERT_EQ(peer.result(), 0) << first;
        for (int second = kRead; second <= kHeld; ++second) {
            FileHandle h;
            uint16_t r = Open(static_cast<OpenOp>(second), &s, &h);
            // The peer's kind picks the row and ours the column. Three of the 25 pairs succeed:
            // read then read, read then held, held then read. A refusal is 24, the layer code for
            // DOS 32 and 33.
            EXPECT_EQ(r, allowed[first][second] ? 0 : 24) << "first " << first << " second " << second;
            FileCloseForce(&h);
        }
    }
}

struct LockCounters {
    int sleeps = 0;
    int breaks = 0;
    int discards = 0;
    bool breakOn = false;
};
LockCounters gLock;

TEST_F(AccessTest, LockWaitsThenGivesUpOrBreaks) {
    MakeFile("LOCKED.CW4", "data");
    FileSpec s = Spec("D:\\LOCKED.CW4");
    Peer peer([&] {
        FileHandle h;
        return FileOpenRead(&s, &h, true);
    });
    ASSERT_EQ(peer.result(), 0);
    FileLayerHooks hooks;
    // Counts the wait instead of performing it: 38 waits of 500 ms would take 19 seconds. With the
    // break raised from the start, the open still sleeps twice before it gives up.
    hooks.sleepMs = [](uint32_t ms) {
        EXPECT_EQ(ms, 500u);
        ++gLock.sleeps;
    };
    hooks.userBreak = [] { return gLock.breakOn; };
    hooks.discardKeys = [] { ++gLock.discards; };
    FileSetLayerHooks(hooks);

    struct Case {
        bool breakOn;
        uint16_t error;
        int sleeps;
        ErrCode message;
    };
    const Case cases[] = {{false, kFileErrLock, 38, 9272}, {true, kFileErrBreak, 2, 9317}};
    for (const auto& c : cases) {
        gLock = LockCounters{};
        gLock.breakOn = c.breakOn;
        FileHandle h;
        EXPECT_EQ(FileOpenRead(&s, &h, true), c.error);
        EXPECT_TRUE(FileHandleIsClosed(h));
        EXPECT_EQ(gLock.sleeps, c.sleeps);
        EXPECT_EQ(gLock.discards, c.breakOn ? 1 : 0);
        EXPECT_EQ(FileErrorToMessage(c.error), c.message);
    }
}

TEST_F(AccessTest, LockIsReleasedWhereItWasTaken) {
    MakeFile("EDGE.CW4", "data");
    FileSpec s = Spec("D:\\EDGE.CW4");
    // The other process holds only the first byte: the first try fails, the
    // second (from offset 1) succeeds.
    Peer peer([&] {
        FileHandle h;
        uint16_t r = FileOpenRead(&s, &h, false);
        return r ? r : static_cast<uint16_t>(DosLock(h.handle, 0, 1));
    });
    ASSERT_EQ(peer.result(), 0);
    FileLayerHooks hooks;
    hooks.sleepMs = [](uint32_t) {};
    FileSetLayerHooks(hooks);
    FileHandle h;
    ASSERT_EQ(FileOpenRead(&s, &h, true), 0);
    EXPECT_TRUE(h.flags & kFileLocked);
    // Passing false unlocks. It has to use offset 1, where the second try succeeded; unlocking
    // from 0 would leave our region locked while the flag says it is free.
    EXPECT_EQ(FileLock(&h, &s, false), 0);
    EXPECT_FALSE(h.flags & kFileLocked);
    // The region is free again: a second handle of ours can lock it from 1.
    FileHandle other;
    ASSERT_EQ(FileOpenRead(&s, &other, false), 0);
    EXPECT_EQ(DosLock(other.handle, 1, 0xFFFFFFFFu), 0);
    FileCloseForce(&other);
    EXPECT_EQ(FileCloseForce(&h), 0);
}

// realloc may move the block, so whoever frees the image must use its current data pointer, not
// the one first allocated.
uint8_t* GrowImage(uint8_t* data, uint32_t capacity) {
    return static_cast<uint8_t*>(std::realloc(data, capacity));
}

TEST_F(AccessTest, MemoryImageGrowsSeeksAndStopsAtCapacity) {
    FileImage image;
    image.data = static_cast<uint8_t*>(std::malloc(16));
    image.capacity = 16;
    image.grow = GrowImage;
    FileImageBegin(&image);
    FileHandle* cur = FileCurrentHandle();
    std::vector<uint8_t> bytes(40, 0xAB);
    ASSERT_EQ(FileWrite(cur, bytes.data(), 40), 0);
    // Forty bytes do not fit in 16, so the write calls the grow hook. Capacity rises to 1024,
    // while end records just the 40 bytes written.
    EXPECT_EQ(image.capacity, 1024u);
    EXPECT_EQ(image.end, 40u);

    struct SeekCase {
        int32_t offset;
        int origin;
        uint16_t result;
        uint32_t position;
    };
    // The rows build on one another: 40, then 40 - 10 = 30, then 30 + 5 = 35. From 1024, going
    // back 2000 would land below 0, so it is refused and the position stays.
    const SeekCase seeks[] = {
        {0, 2, 0, 40},          // origin 2 is the highest position written
        {-10, 2, 0, 30},        {5, 1, 0, 35},          {1024, 0, 0, 1024},
        {1025, 0, kFileErrSeek, 1024},   // past the capacity: refused
        {-2000, 1, kFileErrSeek, 1024},
    };
    for (const auto& c : seeks) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(FileSeek(cur, c.offset, c.origin), c.result);
        uint32_t pos = 0;
        EXPECT_EQ(FileTell(cur, &pos), 0);
        EXPECT_EQ(pos, c.position);
    }
    // A read never passes the capacity.
    ASSERT_EQ(FileSeek(cur, 1020, 0), 0);
    uint8_t buf[16];
    uint32_t n = 0;
    // The bound is the capacity, not the 40 bytes written: 1024 - 1020 leaves 4.
    EXPECT_EQ(FileRead(cur, buf, 16, &n), kFileErrShortRead);
    EXPECT_EQ(n, 4u);
    // A failed growth is a memory error.
    image.grow = [](uint8_t*, uint32_t) -> uint8_t* { return nullptr; };
    // Moves to position 40, so 2000 more bytes need 2040 and force a growth. The failing hook
    // leaves the old block alone, which is why it can still be freed below.
    ASSERT_EQ(FileSeek(cur, 0, 2), 0);
    EXPECT_EQ(FileErrorToMessage(FileWrite(cur, bytes.data(), 2000)), kErrMemFull);
    FileImageEnd();
    std::free(image.data);
}

TEST_F(AccessTest, FileSystemHelpers) {
    MakeFile("INFO.CW4", "12345");
    std::filesystem::create_directories(root / "SUBDIR");
    FileSpec s = Spec("D:\\info.cw4");
    FileInfo info{};
    ASSERT_EQ(FileGetInfo(&s, &info), 0);
    EXPECT_EQ(info.size, 5u);
    EXPECT_GE(info.month, 1);
    EXPECT_LE(info.month, 12);
    FileSpec truth;
    ASSERT_EQ(FileTruePath(&s, &truth), 0);
    EXPECT_EQ(Part(truth, 0), "D:\\INFO.CW4");
    FileSpec dir = Spec("D:\\SUBDIR");
    EXPECT_EQ(FileExists(&dir), kFileErrNotFound);   // a directory is not a file
    FileSpec renamed = Spec("D:\\NEW.CW4");
    ASSERT_EQ(FileRename(&s, &renamed), 0);
    EXPECT_EQ(FileExists(&s), kFileErrNotFound);
    EXPECT_EQ(FileExists(&renamed), 0);
    EXPECT_EQ(FileDelete(&renamed), 0);
    EXPECT_FALSE(Exists("NEW.CW4"));
    EXPECT_GT(FileDiskFree(), 0u);
    // The file was deleted above; a missing file counts as not in use rather than as an error.
    EXPECT_EQ(FileIsInUse(&renamed, 0), 0);
}

TEST_F(AccessTest, ListingFilesAndDirectories) {
    MakeFile("A.CW4");
    MakeFile("B.CW4");
    MakeFile("NOEXT");
    MakeFile("C.TXT");
    std::filesystem::create_directories(root / "SUB");
    BlkList* list = BlkListCreate(sizeof(FileInfo), 8, -1, kBlkListGeneralPool);
    ASSERT_NE(list, nullptr);
    FileSpec pattern = Spec("D:\\*");
    ASSERT_EQ(FileSetReadExt("CW4"), 0);
    // Mode 0 narrows "*" to the read extension set just before, so two of the four files match.
    ASSERT_EQ(FileList(&pattern, list, 0), 0);
    EXPECT_EQ(BlkListCount(-1, list), 2);
    BlkListDestroy(list, -1);

    list = BlkListCreate(sizeof(FileInfo), 8, -1, kBlkListGeneralPool);
    ASSERT_EQ(FileList(&pattern, list, 1), 0);
    ASSERT_EQ(BlkListCount(-1, list), 1);
    FileInfo first;
    std::memcpy(&first, BlkListFirstElement(list, -1), sizeof first);
    EXPECT_STREQ(first.name, "SUB\\");
    BlkListDestroy(list, -1);

    list = BlkListCreate(sizeof(FileInfo), 8, -1, kBlkListGeneralPool);
    FileSpec plain = Spec("D:\\NOEXT");
    // Mode 2 goes by the given name and not by the read extension; a file without an extension is
    // listed with a bare dot.
    ASSERT_EQ(FileList(&plain, list, 2), 0);
    ASSERT_EQ(BlkListCount(-1, list), 1);
    std::memcpy(&first, BlkListFirstElement(list, -1), sizeof first);
    EXPECT_STREQ(first.name, "NOEXT.");
    BlkListDestroy(list, -1);
}

uint16_t gKey = 0;

TEST_F(AccessTest, PendingKeysEndListingsEarly) {
    MakeFile("A.CW4");
    MakeFile("B.CW4");
    struct Case {
        uint16_t key;
        uint16_t count;
    };
    // Escape or a typed character ends the listing; a space or "~" only
    // stops the looking.
    const Case cases[] = {{0, 2}, {6161, 0}, {'x', 0}, {' ', 2}, {'~', 2}, {0x2000, 2}};
    FileLayerHooks hooks;
    hooks.peekKey = [] { return gKey; };
    FileSetLayerHooks(hooks);
    FileSpec pattern = Spec("D:\\*.CW4");
    for (const auto& c : cases) {
        gKey = c.key;
        BlkList* list = BlkListCreate(sizeof(FileInfo), 8, -1, kBlkListGeneralPool);
        // Returns 0 even when a key cuts the listing short: with 'x' waiting, the list holds none
        // of the two files and the result does not say so.
        ASSERT_EQ(FileList(&pattern, list, 2), 0);
        EXPECT_EQ(BlkListCount(-1, list), c.count) << c.key;
        BlkListDestroy(list, -1);
    }
}

TEST_F(AccessTest, InUseWhenAnotherProcessHoldsTheFile) {
    MakeFile("BUSY.CW4", "x");
    FileSpec s = Spec("D:\\BUSY.CW4");
    EXPECT_EQ(FileIsInUse(&s, 0), 0);
    Peer peer([&] {
        FileHandle h;
        return FileOpenHeld(&s, &h, false);
    });
    ASSERT_EQ(peer.result(), 0);
    EXPECT_EQ(FileIsInUse(&s, 0), 1);
    FileSpec name = Spec("BUSY");
    EXPECT_EQ(FileIsInUse(&name, 1), 1);   // resolved with the read extensions
}

TEST_F(AccessTest, BackupCopiesFileAndCompanion) {
    MakeFile("BOOK.CW3", std::string(3000, 'w'));
    MakeFile("BOOK.FC3", "companion");
    FileSpec s = Spec("D:\\BOOK.CW3");
    FileHandle h;
    ASSERT_EQ(FileOpenRead(&s, &h, false), 0);
    // A position other than 0 lets the check below notice a backup that moves the caller's handle
    // without putting it back.
    ASSERT_EQ(FileSeek(&h, 100, 0), 0);
    ASSERT_EQ(FileMakeBackup(&s, &h), 0);
    uint32_t pos = 0;
    FileTell(&h, &pos);
    EXPECT_EQ(pos, 100u);
    EXPECT_EQ(ReadFile("BOOK.BAK"), std::string(3000, 'w'));
    EXPECT_EQ(ReadFile("BOOK.FMB"), "companion");
    FileCloseForce(&h);
}

// DOS names ignore case: a worksheet typed in lower case still has its
// format companion backed up, by the extension as the user spelled it.
TEST_F(AccessTest, BackupFindsCompanionWhateverTheCase) {
    // The companion's extension follows the worksheet's: CW3 goes with FC3, CW1 with FMT. Both are
    // backed up as FMB.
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
