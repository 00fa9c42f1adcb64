// The wiring after a real start: every slot of every table through which a
// lower layer calls up is either installed or declared as waiting for the
// subsystem that will implement it, and the description covers each table's
// slots exactly; and a table the wiring fills does its work in the running
// program: a linked file is read as a worksheet (or not) through the link
// table's identify slot, with nothing installed by the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/wiring.h"
#include "base/addr.h"
#include "core/app/mainloop.h"
#include "core/errcode.h"
#include "core/files/filename.h"
#include "core/files/links.h"
#include "platform/kernel/system.h"
#include "testsupport/full_start.h"

namespace {

void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}

// A first record of the current family: type 0, 26 data bytes; the sheet
// byte of the area's end gives the file's last sheet.
std::vector<uint8_t> CurrentFamilyFile(CellAddr areaStart, CellAddr areaEnd) {
    std::vector<uint8_t> b;
    Put16(b, 0);
    Put16(b, 26);
    Put16(b, 0x1000);   // version
    Put16(b, 4);        // a worksheet
    Put32(b, areaStart);
    Put32(b, areaEnd);
    b.resize(b.size() + 14, 0);
    return b;
}

// A first record of the older family: type 0, the version word alone.
std::vector<uint8_t> OlderFamilyFile() {
    std::vector<uint8_t> b;
    Put16(b, 0);
    Put16(b, 2);
    Put16(b, 0x406);
    return b;
}

class WiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::HaveProgramFiles()) {
            GTEST_SKIP() << "the resource or container library is not built";
        }
        testsupport::FullStartPrepare([](int) {}, [] { AppLoopExit = 1; });
        ASSERT_EQ(testsupport::FullStart(), 0);
        ASSERT_EQ(AppStartState, kStateRunning);
    }
    void TearDown() override { testsupport::FullStartEnd(); }
};

TEST_F(WiringTest, EverySlotIsInstalledOrWaitsForItsSubsystem) {
    int installed = 0;
    int waiting = 0;
    for (const WiringSlot& s : AppWiringSlots()) {
        if (s.installed) {
            ++installed;
            std::printf("  %-28s %-24s installed\n", s.table, s.slot);
            // A slot that names the folder it waits for must still be empty.
            std::string note = s.waitsFor != nullptr ? s.waitsFor : "";
            EXPECT_FALSE(note.size() > 2 && note.compare(note.size() - 2, 2, "/)") == 0)
                << s.table << "." << s.slot << " is installed but described as waiting for " << note;
            continue;
        }
        ++waiting;
        std::printf("  %-28s %-24s waits for %s\n", s.table, s.slot, s.waitsFor ? s.waitsFor : "?");
        EXPECT_NE(s.waitsFor, nullptr) << s.table << "." << s.slot << " is empty and waits for nothing";
    }
    std::printf("%d installed, %d waiting\n", installed, waiting);
    EXPECT_GT(installed, 0);
}

TEST_F(WiringTest, TheDescriptionCoversEachTableSlotForSlot) {
    std::map<std::string, size_t> described;
    for (const WiringSlot& s : AppWiringSlots()) {
        ++described[s.table];
    }
    for (const WiringTable& t : AppWiringTables()) {
        EXPECT_EQ(described[t.table], t.pointers) << t.table;
        described.erase(t.table);
    }
    for (const auto& [table, count] : described) {
        ADD_FAILURE() << table << ": " << count << " slots described of a table not listed";
    }
}


// The link table knows a worksheet only through its identify slot, which
// the wiring fills with the worksheet files' first-record reader.
TEST_F(WiringTest, LinkedFilesAreReadThroughTheWiredIdentify) {
    const std::string folder = KrnWindowsDirHost() + "/linked";
    std::filesystem::create_directories(folder);
    std::string dosFolder;
    ASSERT_TRUE(KrnHostToDos(folder.c_str(), &dosFolder)) << folder;

    const std::string text = "Kvartalstall, ikke et regneark\r\n";
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ErrCode status;
        uint16_t sheets;   // only the current family brings its sheet count
    };
    const Case cases[] = {
        {"THREE.CW4", CurrentFamilyFile(AddrMake(0, 0, 0), AddrMake(5, 99, 2)), kErrOk, 3},
        {"OLDER.CW1", OlderFamilyFile(), kErrOk, 0},
        {"NOTES.TXT", std::vector<uint8_t>(text.begin(), text.end()), kErrLinkNotWorksheet, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream out(folder + "/" + c.name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        }
        const std::string path = dosFolder + "\\" + c.name;
        FileSpec spec;
        ASSERT_EQ(FileSpecFromText(&spec, path.c_str()), kErrOk) << path;
        FileId id = 0;
        ASSERT_EQ(LinkFindOrAdd(&id, &spec), kErrOk) << path;
        ASSERT_TRUE(LinkIdIsLink(id));
        const uint16_t index = LinkIndexOf(id);
        ASSERT_EQ(LinkRefreshEntry(index), kErrOk);
        EXPECT_EQ(LinkEntryStatus(index), c.status);
        EXPECT_EQ(LinkEntrySheetCount(index), c.sheets);
        // A linked worksheet is read from disk; what is no worksheet keeps the
        // values its formulas stored.
        EXPECT_EQ(LinkResolveId(id), c.status == kErrOk ? -1 : kLinkKeepValues);
    }
    LinkTableReset();
    std::filesystem::remove_all(folder);
}

}  // namespace
