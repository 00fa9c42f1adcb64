// The format-file byte input and output: the transfer buffer over a file,
// a container value, a memory image and the shared stream; the write-error
// flag at close; long names; the writer's pointer codes; companion names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/container.h"
#include "core/files/tests/access_fixture.h"
#include "print/fmtfile.h"
#include "print/journal.h"

namespace {

std::string Pattern(size_t n) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return s;
}

class FmtFileTest : public FilesTest {
protected:
    void TearDown() override {
        FmtFileClose();
        FilesTest::TearDown();
    }
    void Poke(const std::string& rel, size_t at, char byte) {
        std::fstream f(root / rel, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(static_cast<std::streamoff>(at));
        f.put(byte);
    }
    uintmax_t SizeOnDisk(const std::string& rel) { return std::filesystem::file_size(root / rel); }
};

TEST_F(FmtFileTest, ReadingTakesTheFileAThousandAndTwentyFourBytesAtATime) {
    std::string bytes = Pattern(1025);
    MakeFile("BUDGET.FMT", bytes);
    ASSERT_EQ(FmtFileOpen("BUDGET.FMT", kFmtOpenRead), 0);
    EXPECT_EQ(FmtFileReadByte(), static_cast<uint8_t>(bytes[0]));
    // The first refill holds bytes 0..1023: a change on disk shows only
    // where the second refill reads.
    Poke("BUDGET.FMT", 1, 'x');
    Poke("BUDGET.FMT", 1024, 'y');
    std::vector<uint8_t> got(1023);
    EXPECT_EQ(FmtFileRead(got.data(), 1023), 1023);
    EXPECT_EQ(std::memcmp(got.data(), bytes.data() + 1, 1023), 0);
    EXPECT_EQ(FmtFileReadByte(), 'y');
    EXPECT_EQ(FmtFileReadByte(), -1);   // the 1,026th
    EXPECT_EQ(FmtFileReadWord(), -1);
    EXPECT_EQ(FmtFileClose(), 0);
}

TEST_F(FmtFileTest, WordsBlocksAndSkipsCrossTheBufferAndStopAtTheEnd) {
    std::string bytes = Pattern(2051);
    MakeFile("A.FC3", bytes);
    auto at = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    ASSERT_EQ(FmtFileOpen("D:\\A.FC3", kFmtOpenRead), 0);
    FmtFileSkip(1023);
    EXPECT_EQ(FmtFileReadWord(), at(1023) | (at(1024) << 8));   // low byte in the first buffer
    FmtFileSkip(1000);
    uint8_t block[64] = {};
    EXPECT_EQ(FmtFileRead(block, 25), 25);
    EXPECT_EQ(block[0], at(2025));
    EXPECT_EQ(block[24], at(2049));
    // One byte is left: a word gives -1, and the byte is gone with it.
    EXPECT_EQ(FmtFileReadWord(), -1);
    EXPECT_EQ(FmtFileReadByte(), -1);
    EXPECT_EQ(FmtFileRead(block, 4), 0);
    FmtFileRewind();
    EXPECT_EQ(FmtFileReadByte(), at(0));
    EXPECT_EQ(FmtFileClose(), 0);
    EXPECT_FALSE(FmtFileIsOpen());
}

TEST_F(FmtFileTest, AFullBufferIsWrittenOnlyWhenTheNextByteComesOrAtClose) {
    ASSERT_EQ(FmtFileOpen("BUDGET.FMT", kFmtOpenCreate), 0);
    EXPECT_TRUE(FmtFileWriting());
    std::string bytes = Pattern(1025);
    FmtFileWrite(bytes.data(), 1020);
    FmtFileWriteWord(0x1234);
    FmtFileWriteText("z");   // its terminator is the 1,024th byte
    EXPECT_EQ(SizeOnDisk("BUDGET.FMT"), 0u);
    EXPECT_EQ(FmtFileWriteByte(0xAB), 0xAB);
    EXPECT_EQ(SizeOnDisk("BUDGET.FMT"), 1024u);
    EXPECT_EQ(FmtFileClose(), 0);
    std::string disk = ReadFile("BUDGET.FMT");
    ASSERT_EQ(disk.size(), 1025u);
    EXPECT_EQ(disk.substr(0, 1020), bytes.substr(0, 1020));
    EXPECT_EQ(disk.substr(1020), std::string("\x34\x12z\0\xAB", 5));

    // Opened for writing again, an existing file is written over from its
    // start and keeps its length; a create makes it new.
    ASSERT_EQ(FmtFileOpen("BUDGET.FMT", kFmtOpenWrite), 0);
    FmtFileWriteByte('Q');
    EXPECT_EQ(FmtFileClose(), 0);
    EXPECT_EQ(ReadFile("BUDGET.FMT").substr(0, 2), std::string("Q") + bytes[1]);
    EXPECT_EQ(SizeOnDisk("BUDGET.FMT"), 1025u);
    ASSERT_EQ(FmtFileOpen("BUDGET.FMT", kFmtOpenCreate), 0);
    EXPECT_EQ(FmtFileClose(), 0);
    EXPECT_EQ(SizeOnDisk("BUDGET.FMT"), 0u);

    // A file still open when the next opens keeps what was written to it.
    ASSERT_EQ(FmtFileOpen("FIRST.FMT", kFmtOpenCreate), 0);
    FmtFileWriteText("a");
    ASSERT_EQ(FmtFileOpen("SECOND.FMT", kFmtOpenCreate), 0);
    EXPECT_EQ(ReadFile("FIRST.FMT"), std::string("a", 2));
    EXPECT_EQ(FmtFileClose(), 0);
}

TEST_F(FmtFileTest, OpensThatFailSayOneAndKeepTheError) {
    EXPECT_EQ(FmtFileOpen("MISSING.FMT", kFmtOpenRead), 1);
    EXPECT_EQ(FmtFileLastError(), kFileErrNotFound);
    EXPECT_FALSE(FmtFileIsOpen());
    EXPECT_EQ(FmtFileReadByte(), -1);
    EXPECT_EQ(FmtFileOpen("MISSING.FMT", kFmtOpenWrite), 1);
    EXPECT_FALSE(Exists("MISSING.FMT"));
    EXPECT_FALSE(FmtFileExists("MISSING.FMT"));
    MakeFile("THERE.FMT", "x");
    EXPECT_TRUE(FmtFileExists("THERE.FMT"));
    // A worksheet someone made read-only cannot take its companion.
    MakeFile("LOCKED.FMT", "x");
    std::filesystem::permissions(root / "LOCKED.FMT", std::filesystem::perms::owner_read);
    EXPECT_EQ(FmtFileOpen("LOCKED.FMT", kFmtOpenCreate), 1);
    EXPECT_NE(FmtFileLastError(), 0);
}

// One byte more than the system takes is refused rather than cut, for
// the cut name would be another file.
TEST_F(FmtFileTest, ANameTooLongForTheSystemIsRefusedNeverCut) {
    std::string tooLong = "D:\\" + std::string(150, 'A') + ".FMT";
    ASSERT_EQ(tooLong.size(), 157u);
    EXPECT_EQ(FmtFileOpen(tooLong.c_str(), kFmtOpenCreate), 1);
    EXPECT_EQ(FmtFileLastError(), kFileErrBadName);
    EXPECT_EQ(FmtDosCreate(tooLong.c_str(), 0), -1);
    EXPECT_EQ(FmtDosOpen(tooLong.c_str(), 64), -1);
    EXPECT_FALSE(FmtFileExists(tooLong.c_str()));
    EXPECT_TRUE(std::filesystem::is_empty(root));
}

// A device that takes nothing: every write comes short.
TEST_F(FmtFileTest, AWriteThatCameShortIsReportedAtClose) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ASSERT_EQ(DosMapDrive(4, "/dev"), 0);
    ASSERT_EQ(FmtFileOpen("E:\\FULL", kFmtOpenWrite), 0);
    for (int i = 0; i < 3000; ++i) FmtFileWriteByte(i);
    EXPECT_EQ(FmtFileClose(), 1);
    EXPECT_NE(FmtFileLastError(), 0);
    // The flag belongs to that file: the next one starts clean.
    ASSERT_EQ(FmtFileOpen("FINE.FMT", kFmtOpenCreate), 0);
    FmtFileWriteByte(1);
    EXPECT_EQ(FmtFileClose(), 0);
}

TEST_F(FmtFileTest, AMemoryImageWithoutRoomReportsAtCloseAndAFullOneReads) {
    // Writing: the image cannot grow.
    FileImage full;
    FileImageBegin(&full);
    FmtFileUse(FmtFileSink::kMemoryImage);
    ASSERT_EQ(FmtFileOpen("BUDGET.FC3", kFmtOpenCreate), 0);
    EXPECT_EQ(FmtFileSinkInUse(), FmtFileSink::kMemoryImage);
    FmtFileWriteText("more than nothing");
    EXPECT_EQ(FmtFileClose(), 1);
    EXPECT_EQ(FmtFileLastError(), kFileErrMemory);
    EXPECT_EQ(FmtFileSinkInUse(), FmtFileSink::kFile);
    EXPECT_FALSE(Exists("BUDGET.FC3"));
    FileImageEnd();

    // Reading: the bytes of the image from its position on.
    std::string bytes = Pattern(1500);
    FileImage image;
    image.data = reinterpret_cast<uint8_t*>(bytes.data());
    image.capacity = static_cast<uint32_t>(bytes.size());
    FileImageBegin(&image);
    FmtFileUse(FmtFileSink::kMemoryImage);
    ASSERT_EQ(FmtFileOpen("BUDGET.FC3", kFmtOpenRead), 0);
    std::vector<uint8_t> got(1600);
    EXPECT_EQ(FmtFileRead(got.data(), 1600), 1500);
    EXPECT_EQ(std::memcmp(got.data(), bytes.data(), 1500), 0);
    EXPECT_EQ(FmtFileReadByte(), -1);
    EXPECT_EQ(FmtFileClose(), 0);
    FileImageEnd();

    // Without an image there is nothing to open.
    FmtFileUse(FmtFileSink::kMemoryImage);
    EXPECT_EQ(FmtFileOpen("BUDGET.FC3", kFmtOpenRead), 1);
}

TEST_F(FmtFileTest, TheSharedStreamCarriesBytesBothWaysAndMarksAShortRead) {
    JournalClear();
    FmtFileUse(FmtFileSink::kStream);
    EXPECT_EQ(FmtFileStreamState(), 1);
    ASSERT_EQ(FmtFileOpen("", kFmtOpenCreate), 0);
    std::string bytes = Pattern(1300);
    FmtFileWrite(bytes.data(), 1300);
    EXPECT_EQ(FmtFileClose(), 0);
    ASSERT_EQ(JournalSize(), 1300u);

    FmtFileUse(FmtFileSink::kStream);
    ASSERT_EQ(FmtFileOpen("", kFmtOpenRead), 0);
    EXPECT_EQ(FmtFileReadWord(), static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8));
    FmtFileSkip(1000);
    std::vector<uint8_t> got(400);
    EXPECT_EQ(FmtFileRead(got.data(), 297), 297);
    EXPECT_EQ(std::memcmp(got.data(), bytes.data() + 1002, 297), 0);
    EXPECT_EQ(FmtFileStreamState(), 1);
    EXPECT_EQ(FmtFileReadWord(), -1);   // one byte left
    EXPECT_EQ(FmtFileClose(), 0);
    EXPECT_EQ(FmtFileStreamState(), 255);
    JournalClear();
}

class FmtContainerTest : public FmtFileTest {
protected:
    void SetUp() override {
        FmtFileTest::SetUp();
        ASSERT_EQ(ContainerSessionStart(), 1);
    }
    void TearDown() override {
        FileCloseForce(FileCurrentHandle());
        ContainerSessionEnd();
        FmtFileTest::TearDown();
    }
};

TEST_F(FmtContainerTest, TheCompanionValueRoundTripsInsideTheWorksheet) {
    FileSpec s = Spec("D:\\BUDGET.CW4");
    FileHandle* cur = FileCurrentHandle();
    std::string bytes = Pattern(3000);

    // With no container open there is no value to write.
    FmtFileUse(FmtFileSink::kContainer);
    EXPECT_EQ(FmtFileOpen("BUDGET.FC3", kFmtOpenCreate), 1);

    ASSERT_EQ(FileOpenWrite(&s, cur, true), 0);
    ASSERT_EQ(FileWrite(cur, "BODY", 4), 0);
    ASSERT_EQ(ContainerOpen(false, &s), 0);
    ASSERT_EQ(ContainerOpenValue(false, "FC3 Property", "Tesra:Type:Format"), 0);
    FmtFileUse(FmtFileSink::kContainer);
    ASSERT_EQ(FmtFileOpen("BUDGET.FC3", kFmtOpenCreate), 0);
    FmtFileWrite(bytes.data(), 3000);
    EXPECT_EQ(FmtFileClose(), 0);
    EXPECT_FALSE(Exists("BUDGET.FC3"));
    ASSERT_EQ(FileCloseForce(cur), 0);
    EXPECT_EQ(ContainerLastError(), 0);

    ASSERT_EQ(FileOpenRead(&s, cur, false), 0);
    ASSERT_EQ(ContainerOpen(true, &s), 0);
    ASSERT_EQ(ContainerOpenValue(true, "FC3 Property", "Tesra:Type:Format"), 0);
    FmtFileUse(FmtFileSink::kContainer);
    ASSERT_EQ(FmtFileOpen("BUDGET.FC3", kFmtOpenRead), 0);
    std::vector<uint8_t> got(3100);
    EXPECT_EQ(FmtFileRead(got.data(), 3100), 3000);
    EXPECT_EQ(std::memcmp(got.data(), bytes.data(), 3000), 0);
    EXPECT_EQ(FmtFileReadByte(), -1);
    FmtFileRewind();
    EXPECT_EQ(FmtFileReadByte(), static_cast<uint8_t>(bytes[0]));
    EXPECT_EQ(FmtFileClose(), 0);
    ASSERT_EQ(FileCloseForce(cur), 0);
}

// ---- pointer codes ----

TEST(FmtCodeTableTest, ReservedValuesAndNullHaveFixedCodes) {
    FmtCodeTable table;
    struct Case {
        intptr_t value;
        int code;
    };
    for (Case c : {Case{0, 0}, Case{-8, 1}, Case{-6, 3}, Case{-1, 8}}) {
        EXPECT_EQ(FmtCodeFind(reinterpret_cast<const void*>(c.value), &table), c.code) << c.value;
        EXPECT_EQ(FmtCodeFindValue(static_cast<uint32_t>(c.value), &table), c.code) << c.value;
    }
    int x = 0;
    EXPECT_EQ(FmtCodeFind(&x, &table), 255);
    EXPECT_EQ(FmtCodeFind(&x, nullptr), 255);
    EXPECT_EQ(FmtCodeAdd(&x, nullptr), 255);
}

// Every value the table holds is found by its code, after the table was
// filled, thinned out, checked and refilled.
TEST(FmtCodeTableTest, EveryUsedSlotIsFoundAfterRemovalsAndACheck) {
    static uint8_t values[300];
    FmtCodeTable table;
    for (int i = 0; i < 239; ++i) EXPECT_EQ(FmtCodeAdd(values + i, &table), 16 + i);
    EXPECT_EQ(FmtCodeAdd(values + 239, &table), 255);
    EXPECT_NE(table.flags & kFmtCodeOverflow, 0);
    EXPECT_EQ(FmtCodeAdd(values + 240, &table), 255);   // at once, while marked

    auto findAll = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int i = 0; i < 239; ++i) {
            int code = FmtCodeFind(table.slots[i], &table);
            if (table.used[i]) {
                EXPECT_EQ(code, 16 + i) << i;
            }
        }
    };
    findAll("full");
    // Take out a scatter of values, and the last ones.
    for (int i : {0, 3, 17, 100, 101, 180, 236, 237, 238}) table.used[i] = false;
    FmtCodeTableCheck(&table);
    EXPECT_EQ(table.flags & kFmtCodeOverflow, 0);
    EXPECT_EQ(table.limit, 235);
    findAll("thinned");
    EXPECT_EQ(FmtCodeFind(values + 237, &table), 255);
    // New values take the freed slots, lowest first.
    EXPECT_EQ(FmtCodeAdd(values + 250, &table), 16);
    EXPECT_EQ(FmtCodeAdd(values + 251, &table), 19);
    FmtCodeTableCheck(&table);
    findAll("refilled");
    EXPECT_EQ(FmtCodeFind(values + 251, &table), 19);

    // A table checked with every slot in use is full again.
    FmtCodeTable full;
    for (int i = 0; i < 239; ++i) {
        full.slots[i] = values + i;
        full.used[i] = true;
    }
    FmtCodeTableCheck(&full);
    EXPECT_NE(full.flags & kFmtCodeOverflow, 0);
    EXPECT_EQ(FmtCodeFind(values + 238, &full), 254);
}

// ---- names ----

TEST(FmtFileNameTest, ExtensionsAndFileNamesOfPaths) {
    EXPECT_STREQ(FmtFileExtension("D:\\DIR.X\\BUDGET.FMT"), ".FMT");
    EXPECT_STREQ(FmtFileExtension("D:\\DIR.X\\BUDGET"), "");
    EXPECT_STREQ(FmtPathFileName("D:\\DIR\\BUDGET.FC3"), "BUDGET.FC3");
    EXPECT_STREQ(FmtPathFileName("D:BUDGET"), "BUDGET");

    char out[16];
    FmtFileAddExtension("BUDGET", ".FMT", out, sizeof out);
    EXPECT_STREQ(out, "BUDGET.FMT");
    FmtFileAddExtension("BUDGET.FC3", ".FMT", out, sizeof out);
    EXPECT_STREQ(out, "BUDGET.FC3");
    FmtFileAddExtension("LONGERNAME12", ".FMT", out, sizeof out);   // 16 with the terminator
    EXPECT_STREQ(out, "");

    char name[18] = "D:\\A.B\\BUDGET";
    EXPECT_TRUE(FmtFileSetExtension(name, sizeof name, ".FC3"));
    EXPECT_STREQ(name, "D:\\A.B\\BUDGET.FC3");
    EXPECT_TRUE(FmtFileSetExtension(name, sizeof name, "CW3"));
    EXPECT_STREQ(name, "D:\\A.B\\BUDGET.CW3");
    EXPECT_FALSE(FmtFileSetExtension(name, sizeof name, ".LONG"));
    EXPECT_STREQ(name, "D:\\A.B\\BUDGET.CW3");
}

TEST_F(FmtFileTest, ACompanionOfAReadOnlyWorksheetIsRefused) {
    MakeFile("BUDGET.CW1", "sheet");
    MakeFile("PLAN.CW3", "sheet");
    std::filesystem::permissions(root / "BUDGET.CW1", std::filesystem::perms::owner_read);
    struct Case {
        const char* companion;
        int answer;
    };
    for (Case c : {Case{"D:\\BUDGET.fmt", 1}, Case{"BUDGET.FMC", 1}, Case{"PLAN.FC3", 0}, Case{"GONE.FC3", 0},
                   Case{"BUDGET.TXT", 0}}) {
        EXPECT_EQ(FmtWorksheetReadOnly(c.companion, false), c.answer) << c.companion;
        EXPECT_EQ(FmtCompanionCheck(c.companion, false), c.answer == 1 ? 9289 : 0) << c.companion;
    }
    EXPECT_FALSE(Exists("GONE.CW3"));

    // The worksheet the user is working in is not asked: it is checked
    // as the file it is.
    MakeFile("OPEN.CW3", "sheet");
    std::filesystem::permissions(root / "OPEN.CW3", std::filesystem::perms::owner_read);
    ASSERT_EQ(FileSetPath(FileCurrent(), "D:\\OPEN.CW3"), kErrOk);
    EXPECT_EQ(FmtWorksheetReadOnly("OPEN.FC3", false), 1);
    EXPECT_EQ(FmtWorksheetReadOnly("OPEN.FC3", true), 0);
    EXPECT_EQ(FmtCompanionCheck("BUDGET.FMT", true), 9289);
}

}  // namespace
