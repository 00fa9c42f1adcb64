/*
 * Exercises the table of linked files: Add turns a path into a link id, and LinkIndexOf turns that
 * id into the slot whose state the checks read. The files on disk are tiny fake worksheets parsed
 * by the fixture's identify hook, so each test picks its own version and sheet count. Changes in
 * the open-file list or on disk are brought to an entry by explicit calls such as
 * LinkUpdateOpenState, LinkRefreshAll or LinkStatus with a check pending. The undo fixture at the
 * end makes similar changes while recording and reverts them.
 */
#include <cstring>
#include <set>

#include "core/app/restext.h"
#include "core/files/links.h"
#include "core/files/openfiles.h"
#include "core/files/tests/access_fixture.h"
#include "core/files/wsversion.h"
#include "core/undo/undo.h"

namespace {

// Slots that markUsed reports as in use. The hook lambdas capture nothing, so the set lives
// outside the fixture, and SetUp must empty it between tests.
std::set<uint16_t> gUsed;

class LinkTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        LinkTableReset();
        gUsed.clear();
        LinkHooks hooks;
        // Both words are stored low byte first: version 2000 (0x07D0) stands in the file as D0 07.
        // The length is tested before any byte is looked at, so an empty file ends in false.
        hooks.identify = [](const uint8_t* b, uint32_t n, uint16_t* version, uint16_t* sheets) {
            // Test files: "WS" then the version word and the sheet count.
            if (n < 6 || b[0] != 'W' || b[1] != 'S') return false;
            *version = static_cast<uint16_t>(b[2] | (b[3] << 8));
            *sheets = static_cast<uint16_t>(b[4] | (b[5] << 8));
            return true;
        };
        // A slot left unmarked may be reclaimed once the table is full. gUsed is filled by hand,
        // so the bound keeps a slot number past the table from writing outside marks.
        hooks.markUsed = [](uint8_t* marks, uint16_t slots) {
            for (uint16_t i : gUsed) {
                if (i < slots) marks[i] = 1;
            }
        };
        LinkSetHooks(hooks);
    }
    void TearDown() override {
        LinkTableReset();
        LinkSetHooks(LinkHooks{});
        FilesTest::TearDown();
    }
    // Six header bytes and 40 zeros make 46 bytes, the size that the open-and-close test expects
    // to find in the entry.
    static std::string Worksheet(uint16_t version, uint16_t sheets) {
        std::string s = "WS";
        s += static_cast<char>(version & 0xFF);
        s += static_cast<char>(version >> 8);
        s += static_cast<char>(sheets & 0xFF);
        s += static_cast<char>(sheets >> 8);
        return s + std::string(40, '\0');
    }
    // A gtest ASSERT cannot be used in a function that returns a value, so a failure here is
    // recorded and the caller carries on with whatever id holds.
    FileId Add(const char* path) {
        FileSpec s;
        EXPECT_EQ(FileSpecFromText(&s, path), 0);
        FileId id = 0;
        EXPECT_EQ(LinkFindOrAdd(&id, &s), 0) << path;
        return id;
    }
};

TEST_F(LinkTest, SpellingsOfOnePathShareOneEntry) {
    MakeFile("LINKED.CW4", Worksheet(kWsVersionCurrent, 2));
    std::filesystem::create_directories(root / "SUB");
    // With D:\SUB current, "D:..\LINKED.CW4" climbs to the root and names the same file. The bare
    // "LINKED" must reach it too, so it has to gain the extension and must not be taken as a file
    // in SUB.
    ASSERT_EQ(DosChangeDir("D:\\SUB"), 0);
    FileId a = Add("D:\\LINKED.CW4");
    EXPECT_TRUE(LinkIdIsLink(a));
    const char* spellings[] = {"D:\\LINKED.CW4", "d:\\linked.cw4", "D:/LINKED.CW4", "D:..\\LINKED.CW4", "LINKED"};
    for (const char* p : spellings) {
        EXPECT_EQ(Add(p), a) << p;
    }
    // A file that does not exist yet still meets its other spellings.
    FileId b = Add("D:\\NEW.CW4");
    EXPECT_NE(b, a);
    EXPECT_EQ(Add("d:\\new.cw4"), b);
    EXPECT_EQ(Add("D:\\OTHER.CW4") == a, false);
    FileSpec empty;
    FileSpecClear(&empty);
    FileId id;
    EXPECT_EQ(LinkFindOrAdd(&id, &empty), kErrFileBadPath);
}

TEST_F(LinkTest, OpeningAndClosingTheLinkedFile) {
    MakeFile("LINKED.CW4", Worksheet(kWsVersionCurrent, 3));
    FileId id = Add("D:\\LINKED.CW4");
    uint16_t index = LinkIndexOf(id);
    EXPECT_EQ(LinkEntryOpenFile(index), -1);
    EXPECT_EQ(LinkEntryFlags(index) & kLinkRefresh, kLinkRefresh);

    FileId n = -1;
    ASSERT_EQ(FileListAppend(3, "D:\\LINKED.CW4", &n), 0);
    ASSERT_EQ(LinkUpdateOpenState(), 0);
    EXPECT_EQ(LinkEntryOpenFile(index), n);
    EXPECT_EQ(LinkResolveId(id), n);
    EXPECT_TRUE(LinkIdIsOpen(id));
    EXPECT_EQ(LinkFirstSheet(id), FileFirstSheet(n));
    EXPECT_EQ(LinkSheetSpan(id), 3);

    // The detach runs while record n is still in the list. Afterwards the entry has to know the
    // closed file by itself: 3 sheets, 46 bytes, and status 0 with an id that resolves to -1.
    ASSERT_EQ(LinkDetachFile(n), 0);
    ASSERT_EQ(FileListRemove(n), 0);
    EXPECT_EQ(LinkEntryOpenFile(index), -1);
    EXPECT_EQ(LinkEntrySheetCount(index), 3);
    EXPECT_EQ(LinkEntrySize(index), 46u);
    EXPECT_EQ(LinkEntryStatus(index), 0);
    EXPECT_FALSE(LinkIdIsOpen(id));
    EXPECT_EQ(LinkFirstSheet(id), 0);
    EXPECT_EQ(LinkResolveId(id), -1);
}

// Older versions are accepted with status 0, yet their sheet count stays 0 although the header
// says 9. A refused file resolves to kLinkKeepValues, an accepted but closed one to -1.
TEST_F(LinkTest, HeaderStatusByVersion) {
    struct Case {
        const char* name;
        std::string bytes;
        ErrCode status;
        uint16_t sheets;
    };
    const Case cases[] = {
        {"CUR.CW4", Worksheet(kWsVersionCurrent, 5), 0, 5},
        {"CUR2.CW4", Worksheet(kWsVersionCurrentOther, 2), 0, 2},
        {"OLD.CW4", Worksheet(kWsVersionOlderFirst, 9), 0, 0},
        {"OLD2.CW4", Worksheet(kWsVersionOlderMiddle, 9), 0, 0},
        {"OLD3.CW4", Worksheet(kWsVersionOlderLast, 9), 0, 0},
        // Words just outside each family, and between the current two.
        {"LOW.CW4", Worksheet(kWsVersionOlderFirst - 1, 1), kErrLinkNotWorksheet, 0},
        {"HIGH.CW4", Worksheet(kWsVersionOlderLast + 1, 1), kErrLinkNotWorksheet, 0},
        {"GAP.CW4", Worksheet(kWsVersionCurrent + 1, 1), kErrLinkNotWorksheet, 0},
        {"ODD.CW4", Worksheet(2000, 1), kErrLinkNotWorksheet, 0},
        {"TEXT.CW4", "plain text, no worksheet", kErrLinkNotWorksheet, 0},
        {"EMPTY.CW4", "", kErrLinkNotWorksheet, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFile(c.name, c.bytes);
        FileId id = Add(("D:\\" + std::string(c.name)).c_str());
        uint16_t index = LinkIndexOf(id);
        ASSERT_EQ(LinkRefreshEntry(index), 0);
        EXPECT_EQ(LinkEntryStatus(index), c.status);
        EXPECT_EQ(LinkEntrySheetCount(index), c.sheets);
        EXPECT_EQ(LinkEntryFlags(index) & kLinkRefresh, 0);
        EXPECT_EQ(LinkResolveId(id), c.status ? kLinkKeepValues : -1);
    }
}

TEST_F(LinkTest, MissingFilesKeepStoredValuesUntilRefreshed) {
    FileId id = Add("D:\\LATER.CW4");
    uint16_t index = LinkIndexOf(id);
    // A missing file still gets an entry: the error sits in its status, while LinkFindOrAdd itself
    // returns 0, as Add checks.
    EXPECT_EQ(LinkEntryStatus(index), kErrFileNoFile);
    EXPECT_EQ(LinkResolveId(id), kLinkKeepValues);
    MakeFile("LATER.CW4", Worksheet(kWsVersionCurrent, 1));
    ASSERT_EQ(LinkRefreshAll(), 0);
    EXPECT_EQ(LinkEntryStatus(index), 0);
    EXPECT_EQ(LinkEntrySheetCount(index), 1);
    EXPECT_EQ(LinkResolveId(id), -1);
    // A status change is reported once to the reference layer.
    EXPECT_EQ(LinkStatus(index) & kLinkChanged, 0);
}

int gChanged = 0;

// kLinkCheck asks for one look at the disk, which the next LinkStatus carries out and then clears,
// so the flag is set again for each round. The count runs 1, 1, 2: first stamp, no change, file
// removed.
TEST_F(LinkTest, PendingChecksReportChangesOnce) {
    MakeFile("WATCH.CW4", Worksheet(kWsVersionCurrent, 1));
    LinkHooks hooks;
    hooks.refChanged = [](FileId) { ++gChanged; };
    LinkSetHooks(hooks);
    gChanged = 0;
    FileId id = Add("D:\\WATCH.CW4");
    uint16_t index = LinkIndexOf(id);
    LinkSetFlags(index, kLinkCheck);
    LinkStatus(index);   // first look: the date is stamped, a change
    EXPECT_EQ(gChanged, 1);
    LinkSetFlags(index, kLinkCheck);
    LinkStatus(index);   // nothing changed on disk
    EXPECT_EQ(gChanged, 1);
    std::filesystem::remove(root / "WATCH.CW4");
    LinkSetFlags(index, kLinkCheck);
    EXPECT_EQ(LinkStatus(index) & (kLinkCheck | kLinkChanged), 0);
    EXPECT_EQ(gChanged, 2);
    EXPECT_EQ(LinkEntryStatus(index), kErrFileNoFile);
}

TEST_F(LinkTest, UnusedEntriesAreCollectedBeforeTheTableGrows) {
    std::vector<FileId> ids;
    for (int i = 0; i < 8; ++i) {
        ids.push_back(Add(("D:\\F" + std::to_string(i) + ".CW4").c_str()));
    }
    EXPECT_EQ(LinkSlotCount(), 8);
    // Eight adds have filled all 8 slots, so F8 forces a collection. Slot 3 alone is unmarked; F8
    // takes it over and the count stays 8.
    gUsed = {0, 1, 2, 4, 5, 6, 7};   // slot 3 is no longer named by any formula
    FileId next = Add("D:\\F8.CW4");
    EXPECT_EQ(LinkSlotCount(), 8);
    EXPECT_EQ(LinkIndexOf(next), 3);
    // Slot 3 now holds F8 and is marked again, which leaves nothing to reclaim: the table doubles
    // to 16 and F9 takes the first new slot, index 8.
    gUsed = {0, 1, 2, 3, 4, 5, 6, 7};
    FileId grown = Add("D:\\F9.CW4");
    EXPECT_EQ(LinkSlotCount(), 16);
    EXPECT_EQ(LinkIndexOf(grown), 8);
    char path[64];
    LinkPathText(LinkIndexOf(next), path, sizeof path);
    EXPECT_STREQ(path, "D:\\F8.CW4");
}

TEST_F(LinkTest, RematchingAfterRenamesAndSpecialPaths) {
    MakeFile("A.CW4", Worksheet(kWsVersionCurrent, 1));
    FileId id = Add("D:\\A.CW4");
    uint16_t index = LinkIndexOf(id);
    FileId n = -1;
    ASSERT_EQ(FileListAppend(1, "D:\\A.CW4", &n), 0);
    ASSERT_EQ(LinkUpdateOpenState(), 0);
    ASSERT_EQ(LinkEntryOpenFile(index), n);
    // Flag 2 keeps the number; without it the entry is matched again.
    ASSERT_EQ(LinkRematchFile(n, 2), 0);
    EXPECT_EQ(LinkEntryOpenFile(index), n);
    // The record goes without a LinkDetachFile this time, so it is LinkRefreshFile, given the old
    // number, that must leave the entry at -1.
    ASSERT_EQ(FileListRemove(n), 0);
    ASSERT_EQ(LinkRefreshFile(n), 0);
    EXPECT_EQ(LinkEntryOpenFile(index), -1);

    FileSpec out;
    // A wildcard path can be entered as a link but resolves to no file, even though A.CW4 in that
    // directory fits the pattern.
    FileId wild = Add("D:\\*.CW4");
    EXPECT_EQ(LinkEntrySpec(LinkIndexOf(wild), "CW4", "D:\\", &out), kErrFileNoFile);
    FileId tilde = Add("~:\\MEM.CW4");
    EXPECT_EQ(LinkEntrySpec(LinkIndexOf(tilde), "CW4", "D:\\", &out), 0);
    EXPECT_EQ(Part(out, 0), "~:\\MEM.CW4");
}

// File names in texts: open files by number, linked files through their
// entry's path, "?" for the two ids that name no file.
TEST_F(LinkTest, FileNameTextOfOpenAndLinkedFiles) {
    FileListReset();
    FileId n = -1;
    ASSERT_EQ(FileListAppend(1, "D:\\DIR\\BOOK.CW4", &n), 0);
    FileId link = Add("D:\\OTHER.CW4");
    struct Case {
        FileId id;
        int selector;
        const char* want;
    } cases[] = {
        {n, 0, "D:\\DIR\\BOOK.CW4"}, {n, 1, "BOOK.CW4"}, {n, 2, "BOOK"}, {link, 1, "OTHER.CW4"},
        {-1, 0, "?"},                 {-2, 1, "?"},        {0, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        char buf[64];
        // The fill shows whether FileNameText writes its own terminator: for file 0 it returns 0
        // and must still put a zero in buf[0].
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(FileNameText(c.id, buf, c.selector, false, sizeof buf), static_cast<int>(std::strlen(c.want)));
        EXPECT_STREQ(buf, c.want);
    }
    // Cut to the buffer, zero included.
    char small[5];
    // Five bytes hold four characters and the zero, and the result is the length written, 4, not
    // the 8 of "BOOK.CW4".
    EXPECT_EQ(FileNameText(n, small, 1, false, sizeof small), 4);
    EXPECT_STREQ(small, "BOOK");
    // Framed by the file-reference marks.
    ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk);
    std::string framed = std::string(ResTextById(5142)) + "BOOK.CW4" + ResTextById(5143);
    char buf[64];
    EXPECT_EQ(FileNameText(n, buf, 1, true, sizeof buf), static_cast<int>(framed.size()));
    EXPECT_EQ(buf, framed);
    ResTextFreeMain();
    FileListReset();
}

}  // namespace

namespace {

class LinkUndoTest : public LinkTest {
protected:
    // Recording is enabled last, after UndoInit and LinkTableInit, so the setup itself happens
    // before the log is running.
    void SetUp() override {
        LinkTest::SetUp();
        UndoSetHooks(UndoHooks{});
        ASSERT_EQ(UndoInit(), kErrOk);
        LinkTableInit();
        ASSERT_EQ(UndoEnable(), kErrOk);
    }
    void TearDown() override {
        UndoDiscard(kUndoOff);
        UndoTerm();
        LinkTest::TearDown();
    }
};

TEST_F(LinkUndoTest, UndoTakesBackNewFreedAndChangedEntries) {
    MakeFile("U.CW4", "x");
    UndoBeginCommand();
    FileId kept = Add("D:\\U.CW4");
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_FALSE(LinkSlotUsed(LinkIndexOf(kept)));   // the new entry went again

    UndoBeginCommand();
    kept = Add("D:\\U.CW4");
    // A second command starts here so that the undo reverts only the free and leaves the add
    // standing. The entry must return to its old slot, because kept still leads to that index.
    UndoBeginCommand();
    ASSERT_EQ(LinkFree(LinkIndexOf(kept), true), 0);
    EXPECT_FALSE(LinkSlotUsed(LinkIndexOf(kept)));
    ASSERT_EQ(UndoCommand(), kErrOk);
    ASSERT_TRUE(LinkSlotUsed(LinkIndexOf(kept)));   // put back in its slot
    char path[32];
    LinkPathText(LinkIndexOf(kept), path, sizeof path);
    EXPECT_STREQ(path, "D:\\U.CW4");

    FileId n = -1;
    ASSERT_EQ(FileListAppend(1, "D:\\U.CW4", &n), 0);
    // File n joins the list before this command begins, so the undo takes back only the pairing
    // and the file stays open.
    UndoBeginCommand();
    ASSERT_EQ(LinkSetOpen(LinkIndexOf(kept), n, 0, false), 0);
    EXPECT_EQ(LinkEntryOpenFile(LinkIndexOf(kept)), n);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(LinkEntryOpenFile(LinkIndexOf(kept)), -1);

    UndoBeginCommand();
    ASSERT_EQ(LinkTableClear(), 0);
    EXPECT_EQ(LinkSlotCount(), 0);
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(LinkSlotCount(), 8);
    EXPECT_TRUE(LinkSlotUsed(LinkIndexOf(kept)));
}

}  // namespace
