// Services that hand an add-in files and libraries, called by the test
// add-in through its vector: file specs of its own memory opened into its
// handle records, the directory spec it makes current, the entry tables of
// libraries bound by ordinal, and the drawn-object iterator without charts.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "core/addin/tests/addin_fixture.h"
#include "core/files/access.h"
#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "platform/dos/dos.h"
#include "platform/dos/testapi.h"
#include "platform/outside/QZWLCI/lci_api.h"
#include "testsupport/memory_fixture.h"

namespace {

using namespace addintest;

// Where the test keeps its records in the add-in's memory.
constexpr uint16_t kSpecAt = 0;      // a file spec, 173 bytes
constexpr uint16_t kHandleAt = 180;  // a handle record, 4 bytes
constexpr uint16_t kPathAt = 200;    // a path text
constexpr uint16_t kOutAt = 400;     // a spec the host writes

class HostFilesTest : public AddinTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartMemory());
        AddinTest::SetUp();
        DosCloseAll();
        DosResetState();
        static int counter = 0;
        root_ = std::filesystem::path(std::getenv("CALCORA_HOME")) /
                ("addinfiles" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(root_);
        ASSERT_EQ(DosMapDrive(kDriveD, root_.c_str()), 0);
        ASSERT_EQ(DosSetCurrentDrive(kDriveD), 0);
        FileNameMode = kFileNameModeDos;
        FileNamesInit();
        ASSERT_EQ(FileSetDefaultDir("D:\\", 78), 0);
        AddinListEntry* e = LoadDriver();
        ASSERT_NE(e, nullptr);
        id_ = static_cast<uint16_t>(e->driverId);
        ASSERT_NE(driver_.Memory(), 0u);
    }
    void TearDown() override {
        DosCloseAll();
        AddinTest::TearDown();
        testsupport::EndMemory();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // The spec of a text as an add-in keeps it: eight words, then the text.
    void PutSpec(const char* text) {
        FileSpec spec;
        ASSERT_EQ(FileSpecFromText(&spec, text), 0) << text;
        uint8_t* b = driver_.MemoryBytes(kSpecAt);
        const uint16_t field[8] = {spec.driveOff, spec.driveLen, spec.dirOff, spec.dirLen,
                                   spec.nameOff,  spec.nameLen,  spec.extOff, spec.extLen};
        for (int i = 0; i < 8; ++i) AbiPutU16(b + 2 * i, field[i]);
        std::memcpy(b + kFileSpecHeader, spec.text, kFileSpecTextMax + 1);
    }
    uint16_t Far(uint16_t at, int high) {
        uint32_t far = driver_.Memory() + at;
        return static_cast<uint16_t>(high != 0 ? far >> 16 : far);
    }
    // Opens the spec at kSpecAt into the handle record at kHandleAt.
    uint32_t Open(uint16_t service, uint16_t lock = 0) {
        AbiPutU16(driver_.MemoryBytes(kHandleAt), kFileNoHandle);
        AbiPutU16(driver_.MemoryBytes(kHandleAt + 2), 0);
        return driver_.CallService(id_, service, {Far(kSpecAt, 0), Far(kSpecAt, 1), Far(kHandleAt, 0),
                                                  Far(kHandleAt, 1), lock});
    }
    FileHandle Handle() {
        FileHandle h;
        h.handle = AbiGetU16(driver_.MemoryBytes(kHandleAt));
        h.flags = AbiGetU16(driver_.MemoryBytes(kHandleAt + 2));
        return h;
    }

    static constexpr int kDriveD = 3;
    std::filesystem::path root_;
    uint16_t id_ = 0;
};

TEST_F(HostFilesTest, ASpecInTheAddinsMemoryIsOpenedIntoItsHandleRecord) {
    std::ofstream(root_ / "DATA.TXT", std::ios::binary) << "abc";
    PutSpec("D:\\DATA.TXT");
    ASSERT_EQ(Open(535), 0u);
    FileHandle h = Handle();
    ASSERT_FALSE(FileHandleIsClosed(h));
    char buffer[4] = {};
    uint32_t got = 0;
    EXPECT_EQ(DosRead(h.handle, buffer, 3, &got), 0);
    EXPECT_EQ(std::string(buffer, got), "abc");
    EXPECT_EQ(FileClose(&h), 0);

    // Writing creates the file when it is absent.
    PutSpec("D:\\NEW.TXT");
    ASSERT_EQ(Open(536), 0u);
    h = Handle();
    EXPECT_FALSE(FileHandleIsClosed(h));
    EXPECT_EQ(FileClose(&h), 0);
    EXPECT_TRUE(std::filesystem::exists(root_ / "NEW.TXT"));
}

TEST_F(HostFilesTest, AnOpenThatCannotBeDoneLeavesTheHandleClosed) {
    PutSpec("D:\\MISSING.TXT");
    EXPECT_EQ(Open(535), kFileErrNotFound);
    EXPECT_TRUE(FileHandleIsClosed(Handle()));

    // Lengths that run past the spec's text are refused before any use.
    PutSpec("D:\\DATA.TXT");
    AbiPutU16(driver_.MemoryBytes(kSpecAt + 10), 200);   // the name's length
    EXPECT_EQ(Open(535), kFileErrBadName);
    EXPECT_TRUE(FileHandleIsClosed(Handle()));

    // A spec or record at no address, or a word short.
    EXPECT_EQ(driver_.CallService(id_, 535, {0, 0, Far(kHandleAt, 0), Far(kHandleAt, 1), 0}),
              static_cast<uint32_t>(kErrAddinServiceBad));
    EXPECT_EQ(driver_.CallService(id_, 536, {Far(kSpecAt, 0), Far(kSpecAt, 1), 0, 0, 0}),
              static_cast<uint32_t>(kErrAddinServiceBad));
    EXPECT_EQ(driver_.CallService(id_, 536, {Far(kSpecAt, 0), Far(kSpecAt, 1), Far(kHandleAt, 0), Far(kHandleAt, 1)}),
              static_cast<uint32_t>(kErrAddinWordCount));
}

TEST_F(HostFilesTest, APathBecomesTheDirectorySpecWithTheProgramsDefaults) {
    std::strcpy(reinterpret_cast<char*>(driver_.MemoryBytes(kPathAt)), "SUB\\REPORT.TXT");
    // A folder that does not exist is the parser's message; nothing changes.
    EXPECT_EQ(driver_.CallService(id_, 178, {Far(kPathAt, 0), Far(kPathAt, 1), Far(kOutAt, 0), Far(kOutAt, 1)}),
              static_cast<uint32_t>(kErrFileBadDir));
    EXPECT_TRUE(FileSpecIsEmpty(AddinDirSpec()));
    std::filesystem::create_directories(root_ / "SUB");
    ASSERT_EQ(driver_.CallService(id_, 178, {Far(kPathAt, 0), Far(kPathAt, 1), Far(kOutAt, 0), Far(kOutAt, 1)}), 0u);
    char text[kFileSpecBytes];
    FileSpecText(text, AddinDirSpec(), 0);
    EXPECT_STREQ(text, "D:\\SUB\\REPORT.TXT") << "the default directory comes first";
    // The add-in gets the parsed spec in its own bytes.
    EXPECT_STREQ(reinterpret_cast<const char*>(driver_.MemoryBytes(kOutAt + kFileSpecHeader)), "D:\\SUB\\REPORT.TXT");
    EXPECT_EQ(AbiGetU16(driver_.MemoryBytes(kOutAt + 10)), 6) << "the name's length";

    // Without an out spec only the directory spec changes; no path is refused.
    std::strcpy(reinterpret_cast<char*>(driver_.MemoryBytes(kPathAt)), "OTHER.TXT");
    ASSERT_EQ(driver_.CallService(id_, 178, {Far(kPathAt, 0), Far(kPathAt, 1), 0, 0}), 0u);
    FileSpecText(text, AddinDirSpec(), 0);
    EXPECT_STREQ(text, "D:\\OTHER.TXT");
    EXPECT_EQ(driver_.CallService(id_, 178, {0, 0, 0, 0}), static_cast<uint32_t>(kErrAddinServiceBad));
    FileSpecText(text, AddinDirSpec(), 0);
    EXPECT_STREQ(text, "D:\\OTHER.TXT");
}

int EntryOne() { return 1; }
int EntryTwo() { return 2; }

TEST_F(HostFilesTest, TheEntryTableOfABoundLibraryIsHandedOutByKind) {
    void* entries[2] = {reinterpret_cast<void*>(&EntryOne), reinterpret_cast<void*>(&EntryTwo)};
    AddinEntryTableBind(3, entries, 2);
    uint32_t far = driver_.CallService(id_, 211, {3});
    auto* table = static_cast<const uint8_t*>(FarPtr(far));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(LciGetEntry(table), entries[0]);
    EXPECT_EQ(LciGetEntry(table + 8), entries[1]);
    // Kinds nothing is bound to, and a library bound but not loaded.
    for (uint16_t kind : {0, 1, 2, 5, 6, 0xFFFF}) EXPECT_EQ(driver_.CallService(id_, 211, {kind}), 0u) << kind;
    void* unloaded[2] = {};
    AddinEntryTableBind(3, unloaded, 2);
    EXPECT_EQ(driver_.CallService(id_, 211, {3}), 0u);
    AddinEntryTableBind(3, nullptr, 0);
}

TEST_F(HostFilesTest, WithoutChartsEveryDrawnObjectIteratorIsAtItsEnd) {
    EXPECT_EQ(driver_.CallService(id_, 737, {Far(kSpecAt, 0), Far(kSpecAt, 1), 1}), 0u);
    EXPECT_EQ(HostDispatchLastError(), 0);
}

TEST_F(HostFilesTest, TheHelpTopicOfAnAddinsMessageIsNotedAndNoneIsGiven) {
    EXPECT_EQ(AddinHelpOfCode(12001), 0);
    EXPECT_EQ(AddinHelpAsked(), 12001);
}

}  // namespace
