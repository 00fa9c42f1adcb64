/*
 * Writes containers behind a body of plain bytes, reads them back, and checks what a missing or
 * damaged one answers. The tests work on the shared current file handle: after ContainerOpen and
 * ContainerOpenValue, FileRead and FileWrite on that handle move the bytes of the open value
 * instead of the body. Closing the handle closes the container too, so a file is closed before it
 * is opened again for reading. One test walks a tree of block lists down to its tables and checks
 * the busy answer.
 */
#include <cstdlib>
#include <cstring>

#include "core/files/container.h"
#include "core/memory/blklist.h"
#include "core/memory/farmem.h"
#include "core/files/tests/access_fixture.h"

namespace {

class ContainerFileTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        ASSERT_EQ(ContainerSessionStart(), 1);
    }
    void TearDown() override {
        // Closes before the base class runs, since FilesTest::TearDown blanks the shared handle
        // without closing it. The container goes with the file, so the session ends with none
        // open.
        FileCloseForce(FileCurrentHandle());
        ContainerSessionEnd();
        FilesTest::TearDown();
    }
    // Writes a body, then a container holding a format description and an
    // extended object, over whatever the file held.
    void WriteBook(const FileSpec& s, bool extended = true) {
        FileHandle* cur = FileCurrentHandle();
        ASSERT_EQ(FileOpenWrite(&s, cur, true), 0);
        ASSERT_EQ(FileWrite(cur, "BODY", 4), 0);
        ASSERT_EQ(ContainerOpen(false, &s), 0);
        ASSERT_EQ(ContainerOpenValue(false, kPropFormatDescription, "Tesra:Type:Format"), 0);
        // Both writes land in the value opened just before, one after the other, so it holds the
        // seven bytes FMTDATA.
        ASSERT_EQ(FileWrite(cur, "FMT", 3), 0);
        ASSERT_EQ(FileWrite(cur, "DATA", 4), 0);
        if (extended) {
            ASSERT_EQ(ContainerOpenValue(false, "Tesra:ExtendedObject:Map", kTypeExtendedObject), 0);
            ASSERT_EQ(FileWrite(cur, "EXT", 3), 0);
        }
        // Closing the current file handle closes the container first.
        ASSERT_EQ(FileCloseForce(cur), 0);
        EXPECT_FALSE(ContainerIsOpen());
        EXPECT_EQ(ContainerLastError(), 0);
    }
};

TEST_F(ContainerFileTest, ValuesRoundTripThroughTheCurrentHandle) {
    MakeFile("BOOK.CW4", std::string(5000, 'o'));   // an older, longer file
    FileSpec s = Spec("D:\\BOOK.CW4");
    WriteBook(s);
    std::string bytes = ReadFile("BOOK.CW4");
    EXPECT_LT(bytes.size(), 5000u);
    EXPECT_EQ(bytes.substr(0, 4), "BODY");
    EXPECT_EQ(bytes.find("oooo"), std::string::npos);

    FileHandle* cur = FileCurrentHandle();
    ASSERT_EQ(FileOpenRead(&s, cur, false), 0);
    char body[4];
    uint32_t n = 0;
    ASSERT_EQ(FileRead(cur, body, 4, &n), 0);
    ASSERT_EQ(ContainerOpen(true, &s), 0);
    ASSERT_EQ(ContainerOpenValue(true, kPropFormatDescription, "Tesra:Type:Format"), 0);
    char buf[16] = {};
    EXPECT_EQ(FileRead(cur, buf, 4, &n), 0);
    // Three of the seven bytes are left. The read stops at the value's end although the container
    // goes on behind it, and reports the shortfall with n at 3.
    EXPECT_EQ(FileRead(cur, buf + 4, 10, &n), kFileErrShortRead);
    EXPECT_EQ(n, 3u);
    EXPECT_STREQ(buf, "FMTDATA");
    // A value that is not there answers 1 and leaves the container open for the calls that follow.
    EXPECT_EQ(ContainerOpenValue(true, "Tesra:Missing", "Tesra:Type:Format"), 1);
    ASSERT_EQ(ContainerKeepExtendedObjects(), 0);
    EXPECT_EQ(ContainerExtendedCount(), 1);
    ASSERT_EQ(FileCloseForce(cur), 0);

    // The kept object goes back into the next save.
    FileSpec copy = Spec("D:\\COPY.CW4");
    ASSERT_EQ(FileOpenReplace(&copy, cur, false), 0);
    ASSERT_EQ(ContainerOpen(false, &copy), 0);
    ASSERT_EQ(ContainerWriteExtendedObjects(), 0);
    ASSERT_EQ(FileCloseForce(cur), 0);
    ContainerFreeExtendedObjects();
    ASSERT_EQ(FileOpenRead(&copy, cur, false), 0);
    ASSERT_EQ(ContainerOpen(true, &copy), 0);
    ASSERT_EQ(ContainerKeepExtendedObjects(), 0);
    EXPECT_EQ(ContainerExtendedCount(), 1);
    ASSERT_EQ(ContainerOpenValue(true, "Tesra:ExtendedObject:Map", kTypeExtendedObject), 0);
    // buf still holds FMTDATA; without the clearing, reading three bytes would leave EXTDATA and
    // the string comparison would fail.
    std::memset(buf, 0, sizeof buf);
    EXPECT_EQ(FileRead(cur, buf, 3, &n), 0);
    EXPECT_STREQ(buf, "EXT");
    ContainerFreeExtendedObjects();
}

TEST_F(ContainerFileTest, FormatDescriptionsAreWalkedInOrder) {
    FileSpec s = Spec("D:\\FMT.CW4");
    FileHandle* cur = FileCurrentHandle();
    ASSERT_EQ(FileOpenReplace(&s, cur, false), 0);
    ASSERT_EQ(ContainerOpen(false, &s), 0);
    for (const char* text : {"one", "two"}) {
        ASSERT_EQ(ContainerOpenValue(false, kPropFormatDescription, "T"), 0);
        ASSERT_EQ(FileWrite(cur, text, 3), 0);
    }
    ASSERT_EQ(FileCloseForce(cur), 0);
    ASSERT_EQ(FileOpenRead(&s, cur, false), 0);
    ASSERT_EQ(ContainerOpen(true, &s), 0);
    for (const char* text : {"one", "two"}) {
        // Answers 1 with the next description opened, so the read below needs no
        // ContainerOpenValue, and 0 once there are no more.
        ASSERT_EQ(ContainerNextFormatDescription(), 1);
        char buf[4] = {};
        uint32_t n = 0;
        EXPECT_EQ(FileRead(cur, buf, 3, &n), 0);
        EXPECT_STREQ(buf, text);
    }
    EXPECT_EQ(ContainerNextFormatDescription(), 0);
}

TEST_F(ContainerFileTest, ContainersLiveInMemoryImagesToo) {
    FileImage image;
    image.grow = [](uint8_t* data, uint32_t capacity) {
        return static_cast<uint8_t*>(std::realloc(data, capacity));
    };
    FileImageBegin(&image);
    FileHandle* cur = FileCurrentHandle();
    ASSERT_EQ(FileWrite(cur, "BODY", 4), 0);
    ASSERT_EQ(ContainerOpen(false, nullptr), 0);
    ASSERT_EQ(ContainerOpenValue(false, kPropFormatDescription, "T"), 0);
    ASSERT_EQ(FileWrite(cur, "IMAGE", 5), 0);
    ASSERT_EQ(FileCloseForce(cur), 0);
    EXPECT_FALSE(ContainerIsOpen());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(image.data), 4), "BODY");
    EXPECT_GT(image.end, 4u + 24u);

    // Read back as an image of exactly the data written.
    image.capacity = image.end;
    image.position = 0;
    ASSERT_EQ(ContainerOpen(true, nullptr), 0);
    ASSERT_EQ(ContainerOpenValue(true, kPropFormatDescription, "T"), 0);
    char buf[8] = {};
    uint32_t n = 0;
    EXPECT_EQ(FileRead(cur, buf, 5, &n), 0);
    EXPECT_STREQ(buf, "IMAGE");
    // Order matters: the close still needs the image under the container, and the memory, which
    // came from realloc, is freed after the layer has let go of it.
    FileCloseForce(cur);
    FileImageEnd();
    std::free(image.data);
}

TEST_F(ContainerFileTest, DamagedFilesGiveTheFileErrorMessage) {
    FileSpec s = Spec("D:\\BAD.CW4");
    WriteBook(s, false);
    std::string good = ReadFile("BAD.CW4");
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string badLabel = good;
    // XOR with a value other than 0 is certain to change the byte, whatever it held.
    badLabel[badLabel.size() - 24] ^= 0x55;
    std::string badToc = good;
    for (int i = 0; i < 4; ++i) {
        // Fills the four bytes from 8 to 5 before the end. Together they read 0xEEEEEEEE in either
        // byte order, an offset far past the end of this small file.
        badToc[badToc.size() - 8 + i] = static_cast<char>(0xEE);
    }
    const Case cases[] = {
        {"no container", "just a body"},
        {"empty", ""},
        {"label", badLabel},
        {"table offset", badToc},
    };
    FileHandle* cur = FileCurrentHandle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFile("BAD.CW4", c.bytes);
        ASSERT_EQ(FileOpenRead(&s, cur, false), 0);
        EXPECT_EQ(ContainerOpen(true, &s), 9291);
        // A refused open leaves no container behind, but the file stays open and is closed before
        // the next case rewrites it.
        EXPECT_FALSE(ContainerIsOpen());
        FileCloseForce(cur);
    }
}

TEST_F(ContainerFileTest, ValueCallsWithoutAContainer) {
    EXPECT_EQ(ContainerUseValue(true, "P"), kErrContainerRead);
    EXPECT_EQ(ContainerUseValue(false, "P"), kErrContainerWrite);
    EXPECT_EQ(ContainerOpenValue(false, "P", "T"), kErrContainerWrite);
    EXPECT_EQ(ContainerWriteExtendedObjects(), kErrContainerWrite);
    struct Case {
        uint32_t library;
        ErrCode message;
    };
    const Case cases[] = {{4, 9237}, {24, 9237}, {116, 9237}, {11, 9291}, {71, 9291}, {3, 9418}, {70000, 9418}};
    for (const auto& c : cases) {
        EXPECT_EQ(FileErrorToMessage(ContainerErrorFromLibrary(c.library)), c.message) << c.library;
    }
}

}  // namespace

namespace {

std::vector<int> gTables;

TEST_F(FilesTest, DatabaseTreeWalkVisitsTablesInUse) {
    // Three levels of lists of {u16 in use, u32 far address}.
    auto makeList = [] { return BlkListCreate(6, 4, -1, kBlkListGeneralPool); };
    auto add = [](BlkList* list, uint16_t inUse, const void* target) {
        BlkListIter it;
        BlkListIterInit(-1, &it, list);
        auto* e = static_cast<uint8_t*>(BlkListAppend(&it));
        // A failure here returns from the lambda, not from the test, and keeps a null entry from
        // being written to.
        ASSERT_NE(e, nullptr);
        MemWr16(e, inUse);
        MemWr32(e + 2, target ? MemFarOf(target) : 0);
    };
    // Pooled blocks are only 2-byte aligned: the table objects are words.
    auto* a = static_cast<uint8_t*>(MemAlloc(2));
    auto* b = static_cast<uint8_t*>(MemAlloc(2));
    MemWr16(a, 1);
    MemWr16(b, 2);
    BlkList* tables = makeList();
    add(tables, 1, a);
    // b is also listed in use on the next line, so the walk must meet it once: the result is {1,
    // 2} and not {1, 2, 2}.
    add(tables, 0, b);   // not in use
    add(tables, 1, b);
    BlkList* databases = makeList();
    add(databases, 1, tables);
    add(databases, 1, makeList());   // empty sub-list
    BlkList* root = makeList();
    add(root, 1, databases);
    DbSetRoot(root);
    gTables.clear();
    EXPECT_EQ(DbForEachTable([](void* t) {
                  gTables.push_back(MemRd16(t));
                  return 0;
              }),
              0);
    EXPECT_EQ(gTables, (std::vector<int>{1, 2}));
    // The visitor gives 5 for a and 0 for b. The walk answers 5, so a later 0 does not hide the
    // first result that is not 0.
    EXPECT_EQ(DbForEachTable([](void* t) { return MemRd16(t) == 1 ? 5 : 0; }), 5);
    // Taken out before a and b are freed, so that the root no longer leads to them.
    DbSetRoot(nullptr);
    EXPECT_EQ(DbBusyCheck(), 0);
    DbSetRequestWord(3);
    EXPECT_EQ(DbBusyCheck(), kErrDbBusy);
    DbSetRequestWord(-1);
    MemFree(a, 2);
    MemFree(b, 2);
}

}  // namespace

namespace {

// Closing a container clears the two container fields of the open file
// whose path is the container file's, and of no other file.
TEST_F(ContainerFileTest, ClosingTheContainerClearsTheFilesContainerFields) {
    FileSpec s = Spec("D:\\BOOK.CW4");
    WriteBook(s);
    FileId book = -1;
    FileId other = -1;
    ASSERT_EQ(FileListAppend(1, "D:\\BOOK.CW4", &book), 0);
    ASSERT_EQ(FileListAppend(1, "D:\\OTHER.CW4", &other), 0);
    // Set after WriteBook, whose own close of a container came before these entries existed; the
    // zeros must come from the close below.
    FileSetContainerFields(book, 0x11, 0x22);
    FileSetContainerFields(other, 0x33, 0x44);
    FileHandle* cur = FileCurrentHandle();
    ASSERT_EQ(FileOpenRead(&s, cur, false), 0);
    ASSERT_EQ(ContainerOpen(true, &s), 0);
    ASSERT_EQ(FileCloseForce(cur), 0);
    // Start at 1, so a getter that wrote nothing could not pass for cleared fields.
    uint32_t fields[2] = {1, 1};
    FileGetContainerFields(book, fields);
    EXPECT_EQ(fields[0], 0u);
    EXPECT_EQ(fields[1], 0u);
    FileGetContainerFields(other, fields);
    EXPECT_EQ(fields[0], 0x33u);
    EXPECT_EQ(fields[1], 0x44u);
}

}  // namespace
