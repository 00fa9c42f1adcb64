// Attached add-ins and their invoke keys, the autoload list, event
// callbacks and the watch lists the host keeps for add-ins.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/addin/tests/addin_fixture.h"
#include "core/app/config.h"
#include "core/app/hooks.h"
#include "core/app/restext.h"
#include "core/memory/blklist.h"
#include "testsupport/memory_fixture.h"
#include "platform/kernel/system.h"

namespace {

using namespace addintest;

TEST_F(AddinTest, AttachedAddinsAreInvokedByTheirKeyAndDetached) {
    AddinListEntry* e = nullptr;
    ASSERT_EQ(AddinListEmpty(kScopeProgram), kErrAddinNoneAttached);
    ASSERT_EQ(AddinAttach("TSTADDIN", kScopeProgram, &e), 2);
    EXPECT_EQ(AddinAttach("tstaddin.dll", kScopeProgram, nullptr), kErrAddinAttached);
    EXPECT_EQ(AddinAttachedCount(kScopeProgram), 1);
    EXPECT_EQ(AddinAttachedCount(kScopeFile), 0);
    EXPECT_EQ(AddinAttachedNames(kScopeProgram), std::vector<std::string>{"TSTADDIN.DLL"});

    AddinKeyAssign(e, 1);
    EXPECT_EQ(AddinInvokeKey(1), 0);
    EXPECT_EQ(driver_.Probe(kProbeLastInvoke), 1u);
    EXPECT_EQ(AddinInvokeKey(3), kErrAddinNoKey);

    EXPECT_EQ(AddinDetachByName("TSTADDIN.DLL", kScopeProgram), 0);
    EXPECT_EQ(AddinInvokeKey(1), kErrAddinNoKey);   // the key went with it
    EXPECT_EQ(AddinDetachByName("TSTADDIN.DLL", kScopeProgram), kErrAddinNotAttached);
    EXPECT_EQ(driver_.Probe(kProbeTerms), 1u);
    EXPECT_TRUE(AddinLoadedList().empty());
}

// Copies of the test add-in under names of their own in a folder of the
// test: each is a library of its own.
std::string CopiesFolder(int count) {
    // In the test's own home: a copy another process has loaded must not
    // be written over.
    std::string dir = std::string(std::getenv("CALCORA_HOME")) + "/addin-copies";
    std::string cmd = "mkdir -p " + dir;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    for (int i = 1; i <= count; ++i) {
        cmd = "cp " + std::string(KrnProgramDir()) + "/TSTADDIN.DLL " + dir + "/TSTC" + std::to_string(i) + ".DLL";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    return dir;
}

TEST_F(AddinTest, EachScopeHoldsFifteenAndAFileScopeAddinIsNotProgramWide) {
    std::string folder = CopiesFolder(16);
    EXPECT_EQ(AddinDirectorySet((folder + "/nothing/here").c_str()), kErrFileBadDir);
    ASSERT_EQ(AddinDirectorySet((folder + "/TSTC1.DLL").c_str()), 0);
    EXPECT_EQ(AddinDirectory(), folder);
    for (int i = 1; i <= kAttachMax; ++i) {
        std::string name = "TSTC" + std::to_string(i);
        ASSERT_EQ(AddinAttach(name.c_str(), kScopeProgram, nullptr), 2) << name;
    }
    size_t loaded = AddinLoadedList().size();
    EXPECT_EQ(AddinListFull(kScopeProgram), kErrAddinListFull);
    EXPECT_EQ(AddinAttach("TSTC16", kScopeProgram, nullptr), kErrAddinListFull);
    EXPECT_EQ(AddinLoadedList().size(), loaded) << "refused before any loading";

    EXPECT_EQ(AddinNamesMatching(kEntryDriver | kEntryRunnable).size(), static_cast<size_t>(kAttachMax));
    EXPECT_TRUE(AddinNamesMatching(kEntryClient).empty());
    EXPECT_EQ(AddinAttach("TSTC16", kScopeFile, nullptr), 2);
    EXPECT_EQ(AddinAttachedCount(kScopeFile), 1);
    EXPECT_EQ(AddinAttachedCount(kScopeProgram), kAttachMax);
    EXPECT_EQ(AddinDetachByName("TSTC16.DLL", kScopeProgram), kErrAddinNotAttached);
    EXPECT_EQ(AddinDetachByName("TSTC16.DLL", kScopeFile), 0);
}

TEST_F(AddinTest, AutoloadListAttachesAtStartAndIsWrittenBack) {
    ASSERT_EQ(IniLoad(nullptr), kErrOk);
    ASSERT_TRUE(IniPutString("AUTOLOAD ADDINS", "TSTADDIN", ".\\,0,2"));
    ASSERT_TRUE(IniPutString("AUTOLOAD ADDINS", "MISSING", ",0,0"));
    // Without a directory the add-in folder is taken.
    std::string folder = CopiesFolder(1);
    ASSERT_TRUE(IniPutString("DIRECTORIES", "addin", folder.c_str()));
    ASSERT_TRUE(IniPutString("AUTOLOAD ADDINS", "TSTC1", ",0,0"));
    // A library in a folder of its own is no installed add-in: it stays
    // where it is, though the list names it.
    std::string outside = std::string(std::getenv("CALCORA_HOME")) + "/addin-outside";
    ASSERT_EQ(std::system(("mkdir -p " + outside + " && cp " + folder + "/TSTC1.DLL " + outside + "/TSTC9.DLL").c_str()), 0);
    ASSERT_TRUE(IniPutString("AUTOLOAD ADDINS", "TSTC9", (outside + ",0,0").c_str()));
    const char* failed = nullptr;
    EXPECT_EQ(AddinStartMarked(&failed), kErrOk);
    EXPECT_EQ(AddinStartedCount(), 2);
    EXPECT_EQ(AddinAttachedNames(kScopeProgram), (std::vector<std::string>{"TSTADDIN.DLL", "TSTC1.DLL"}));
    EXPECT_EQ(driver_.Probe(kProbeInits), 1u);
    EXPECT_EQ(AddinInvokeKey(2), 0);
    EXPECT_EQ(driver_.Probe(kProbeLastInvoke), 2u);

    ASSERT_EQ(AddinWriteAutoload(), 0);
    char value[256] = {};
    IniGetString("AUTOLOAD ADDINS", "TSTADDIN.DLL", "", value, sizeof value);
    EXPECT_EQ(std::string(value), std::string(KrnProgramDir()) + ",0,2,0");
    IniGetString("AUTOLOAD ADDINS", "MISSING", "gone", value, sizeof value);
    EXPECT_STREQ(value, "gone");

    AddinsEnd();
    EXPECT_EQ(driver_.Probe(kProbeTerms), 1u);
    EXPECT_TRUE(AddinLoadedList().empty());
    // The next test of this run starts without the list.
    IniPutString("AUTOLOAD ADDINS", nullptr, nullptr);
    IniPutString("DIRECTORIES", "addin", nullptr);
}

// ---- Event callbacks ------------------------------------------------------------------

constexpr uint16_t kEvent = 288;   // group 36, first event of it
constexpr uint16_t kGroup = kEvent / 8;

std::vector<std::string>& Calls() {
    static std::vector<std::string> c;
    return c;
}
uint32_t Answer(const char* who, const uint8_t* a, uint32_t answer) {
    Calls().push_back(std::string(who) + (AbiGetU16(a) == 0xFFFF ? "!" : ""));
    return answer;
}
uint32_t ClaimA(const uint8_t* a, uint16_t) { return Answer("A", a, 1); }
uint32_t ClaimB(const uint8_t* a, uint16_t) { return Answer("B", a, 1); }
uint32_t Plain(const uint8_t* a, uint16_t) { return Answer("P", a, 1); }
uint32_t FailOne(const uint8_t* a, uint16_t) { return Answer("F1", a, kErrAddinNotAddin); }
uint32_t FailTwo(const uint8_t* a, uint16_t) { return Answer("F2", a, kErrAddinEmpty); }

TEST_F(AddinTest, ClaimingCallbacksComeFirstAndOnlyTheFirstClaimantDecides) {
    AddinListEntry* e = LoadDriver();
    ASSERT_NE(e, nullptr);
    AddinFar owner = AddinFindRecord(static_cast<uint16_t>(e->driverId));
    Calls().clear();
    ASSERT_NE(AddinCallbackRegister(kGroup, 2, 0, Plain, 0, owner, 0), 0u);
    ASSERT_NE(AddinCallbackRegister(kGroup, 2, 1, ClaimA, 0, owner, 0), 0u);
    ASSERT_NE(AddinCallbackRegister(kGroup, 2, 1, ClaimB, 0, owner, 0), 0u);
    EXPECT_TRUE(EventBeforeBit(kEvent));
    // The plain callback's 1 does not stop the operation; A takes it over.
    EXPECT_EQ(EventNotify(kEvent), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A", "B", "P", "A!"}));

    // Refused: a null routine, a group beyond the lists, a claimant asking
    // for an after notification, and a mask of nothing.
    EXPECT_EQ(AddinCallbackRegister(kGroup, 2, 0, nullptr, 0, owner, 0), 0u);
    EXPECT_EQ(AddinCallbackRegister(101, 2, 0, Plain, 0, owner, 0), 0u);
    EXPECT_EQ(AddinCallbackRegister(kGroup, 1, 1, ClaimA, 0, owner, 0), 0u);
    EXPECT_EQ(AddinCallbackRegister(kGroup, 0, 0, Plain, 0, owner, 0), 0u);
    EXPECT_EQ(AddinCallbackCount(kGroup), 3);

    // Dropping the add-in's callbacks clears the event's hook bits.
    AddinCallbacksDrop(static_cast<uint16_t>(e->driverId));
    EXPECT_EQ(AddinCallbackCount(kGroup), 0);
    EXPECT_FALSE(EventBeforeBit(kEvent));
}

TEST_F(AddinTest, CancellingANodeWithMaskZeroRemovesIt) {
    AddinListEntry* e = LoadDriver();
    AddinFar owner = AddinFindRecord(static_cast<uint16_t>(e->driverId));
    AddinFar node = AddinCallbackRegister(kGroup, 3, 0, Plain, 0, owner, 0);
    ASSERT_NE(node, 0u);
    EXPECT_EQ(AddinCallbackCancel(1, node), node);
    EXPECT_FALSE(EventBeforeBit(kEvent));
    EXPECT_TRUE(EventAfterBit(kEvent));
    EXPECT_EQ(AddinCallbackCancel(0, node), 0u);
    EXPECT_EQ(AddinCallbackCount(kGroup), 0);
    EXPECT_FALSE(EventAfterBit(kEvent));
}

TEST_F(AddinTest, TwoFailingAddinsGiveOneCollectedError) {
    AddinListEntry* e = LoadDriver();
    uint16_t second = 0;
    ASSERT_EQ(AddinLoadDriver(e->spec.c_str(), &second, true), 2);
    AddinFar first = AddinFindRecord(static_cast<uint16_t>(e->driverId));
    AddinFar other = AddinFindRecord(second);
    Calls().clear();
    ASSERT_NE(AddinCallbackRegister(kGroup, 2, 0, FailOne, 0, first, 0), 0u);
    ASSERT_NE(AddinCallbackRegister(kGroup, 2, 0, FailTwo, 0, other, 0), 0u);
    EXPECT_EQ(EventNotify(kEvent), kErrAddinSeveral);
    const std::vector<std::string>& lines = AddinErrorLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("TESTADD", 0), 0u);
    EXPECT_EQ(lines[2].rfind("TSTADDIN", 0), 0u);
    EXPECT_TRUE(lines[3].empty());
    // With one left, its own code is the answer.
    AddinUnloadDriver(second, false);
    EXPECT_EQ(EventNotify(kEvent), kErrAddinNotAddin);
}

TEST_F(AddinTest, TheTestAddinSeesBeforeAndAfterAndMayTakeOver) {
    driver_.Set(kSetCallbacks, 1);
    ASSERT_NE(LoadDriver(), nullptr);
    EXPECT_EQ(EventNotify(kEvent), 0);
    EXPECT_EQ(EventNotifyPost(kEvent, 0), 0);
    EXPECT_EQ(driver_.Probe(kProbeBefore), 1u);
    EXPECT_EQ(driver_.Probe(kProbeAfter), 1u);
    driver_.Set(kSetCallbackAnswer, 1);
    EXPECT_EQ(EventNotify(kEvent), 1);
    EXPECT_EQ(driver_.Probe(kProbeBefore), 3u);   // the notification and the decisive call
    EXPECT_EQ(driver_.Probe(kProbeLastClaimWord), 0xFFFFu);
}

TEST_F(AddinTest, AddinEventsBeyondTheProgramsDropTheirErrors) {
    AddinListEntry* e = LoadDriver();
    AddinFar owner = AddinFindRecord(static_cast<uint16_t>(e->driverId));
    Calls().clear();
    ASSERT_NE(AddinCallbackRegister(100, 2, 0, FailOne, 0, owner, 0), 0u);
    // The event record as an add-in passes it: descriptor far, data far.
    HGLOBAL block = GlobalAlloc(GHND, 16);
    AddinFar far = GlobalLockFar(block);
    auto* b = static_cast<uint8_t*>(FarPtr(far));
    AbiPutU32(b, far + 8);
    AbiPutU16(b + 8 + kEvEvent, 800);
    AbiPutU16(b + 8 + kEvPhase, 0);
    EXPECT_EQ(AddinEventBroadcast(far), 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"F1"});
    AbiPutU16(b + 8 + kEvEvent, 801);   // nobody listens to this one
    EXPECT_EQ(AddinEventBroadcast(far), 0);
    EXPECT_EQ(Calls().size(), 1u);
    GlobalUnlock(block);
    GlobalFree(block);
}

// ---- Key menus, the dialog's list, names into lists and ranges ------------------

struct MenuSeen {
    std::vector<std::string> items;
    void (*done)(int) = nullptr;
};

MenuSeen& Menu() {
    static MenuSeen m;
    return m;
}

void CaptureMenus() {
    Menu() = MenuSeen{};
    g_addinHooks.menuPrompt = [](const char* const* items, int count, void (*done)(int)) {
        Menu().items.assign(items, items + count);
        Menu().done = done;
        return 0;
    };
}

// A copy of the test add-in attached program-wide on `key`, then the test
// add-in itself in `scope`.
struct KeyedPair {
    AddinListEntry* keyed = nullptr;
    AddinListEntry* added = nullptr;
};

KeyedPair AttachKeyedThen(int key, int scope) {
    KeyedPair p;
    EXPECT_EQ(AddinDirectorySet(CopiesFolder(1).c_str()), 0);
    EXPECT_EQ(AddinAttach("TSTC1", kScopeProgram, &p.keyed), 2);
    if (p.keyed != nullptr) AddinKeyAssign(p.keyed, key);
    EXPECT_EQ(AddinAttach("TSTADDIN", scope, &p.added), 2);
    return p;
}

TEST_F(AddinTest, TheProgramKeyMenuGivesTheChosenKeyToTheAddinAttachedLast) {
    auto [first, last] = AttachKeyedThen(2, kScopeProgram);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(AddinMenuProgram(), 1) << "no menu without the edit line's prompt";
    CaptureMenus();
    ASSERT_EQ(AddinMenuProgram(), 0);
    ASSERT_EQ(Menu().items.size(), 4u);
    // No key, or a cancelled menu, changes nothing.
    Menu().done(0);
    Menu().done(-1);
    EXPECT_EQ(last->flags & kEntryKeyMask, 0u);
    EXPECT_EQ(first->flags & kEntryKeyMask, 2u);
    // The key moves from the other add-in to the new one.
    Menu().done(2);
    EXPECT_EQ(last->flags & kEntryKeyMask, 2u);
    EXPECT_EQ(first->flags & kEntryKeyMask, 0u);
    EXPECT_EQ(AddinInvokeKey(2), 0);
    EXPECT_EQ(driver_.Probe(kProbeLastInvoke), 2u);
}

TEST_F(AddinTest, TheFileKeyMenuOffersOnlyFreeKeys) {
    auto [program, file] = AttachKeyedThen(1, kScopeFile);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(AddinFreeKeys(), (std::vector<int>{2, 3}));
    CaptureMenus();
    ASSERT_EQ(AddinMenuFile(), 0);
    EXPECT_EQ(Menu().items.size(), 3u);   // no key, then keys 2 and 3
    Menu().done(2);                        // the second free key: 3
    EXPECT_EQ(file->flags & kEntryKeyMask, 3u);
    EXPECT_EQ(program->flags & kEntryKeyMask, 1u);
    EXPECT_EQ(AddinFreeKeys(), (std::vector<int>{2}));
    Menu().done(5);                        // beyond the free keys: nothing
    EXPECT_EQ(file->flags & kEntryKeyMask, 3u);
}

TEST_F(AddinTest, TheDialogListIsFilledOncePerOpening) {
    ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk);
    AddinListEntry* e = nullptr;
    ASSERT_EQ(AddinAttach("TSTADDIN", kScopeProgram, &e), 2);
    AddinKeyAssign(e, 1);
    std::vector<std::string> rows;
    AddinDialogOpened();
    ASSERT_TRUE(AddinDialogFill(kScopeProgram, &rows));
    EXPECT_FALSE(AddinDialogFill(kScopeProgram, &rows)) << "once per opening";
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[0].find(ResTextById(4513)), 4u);
    EXPECT_EQ(rows[0].find(ResTextById(4514)), 30u);
    EXPECT_EQ(rows[0].find(ResTextById(4515)), 54u);
    // The path shows its first 20 characters.
    EXPECT_EQ(rows[1].substr(4, 20), e->spec.substr(0, 20));
    EXPECT_EQ(rows[1].find(ResTextById(4531)), 30u);
    EXPECT_EQ(rows[1].find(ResTextById(4538)), 54u);
    EXPECT_EQ(rows[2], ResTextById(4517)) << "a row without an add-in is only its mark";
    // The file scope has no key heading and, here, no add-in.
    AddinDialogOpened();
    ASSERT_TRUE(AddinDialogFill(kScopeFile, &rows));
    EXPECT_EQ(rows[0].find(ResTextById(4515)), std::string::npos);
    EXPECT_EQ(rows[1], ResTextById(4516));
    ResTextFreeMain();
}

TEST_F(AddinTest, NamesGoIntoBlockListsAndRanges) {
    ASSERT_NO_FATAL_FAILURE(testsupport::StartMemory());
    ASSERT_EQ(AddinAttach("TSTADDIN", kScopeProgram, nullptr), 2);
    EXPECT_EQ(AddinNamesToList(nullptr, kScopeProgram), kErrAddinNotAddin);
    BlkList* list = BlkListCreate(13, 4, -1, kBlkListGeneralPool);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(AddinNamesToList(list, kScopeProgram), 0);
    ASSERT_EQ(AddinNamesToList(list, kScopeFile), 0);   // none there
    ASSERT_EQ(BlkListCount(-1, list), 1);
    EXPECT_STREQ(static_cast<const char*>(BlkListFirstElement(list, -1)), "TSTADDIN.DLL");
    BlkListDestroy(list, -1);

    // Without the model nothing can be walked.
    EXPECT_EQ(AddinFunctionNamesToRange(1, 3), kErrNotIterable);
    static std::vector<std::string> written;
    g_addinHooks.rangeFillTexts = [](uint32_t node, const char* const* texts, int count) -> ErrCode {
        written.assign(texts, texts + count);
        return node == 7 ? 0 : kErrNotIterable;
    };
    struct Case {
        int tables;
        size_t functions;   // how many @function names come first
        bool command;       // and the two command names after them
    };
    for (const Case& c : {Case{1, 9, false}, Case{2, 0, true}, Case{3, 9, true}}) {
        ASSERT_EQ(AddinFunctionNamesToRange(7, c.tables), 0);
        EXPECT_EQ(written.size(), c.functions + (c.command ? 2 : 0)) << c.tables;
        EXPECT_EQ(std::find(written.begin(), written.end(), "TCMD") != written.end(), c.command) << c.tables;
        EXPECT_EQ(std::find(written.begin(), written.end(), "TDOUBLE") != written.end(), c.functions > 0) << c.tables;
    }
    EXPECT_EQ(AddinFunctionNamesToRange(8, 3), kErrNotIterable);
    AddinReset();
    testsupport::EndMemory();
}

// ---- Watch lists and client contexts ----------------------------------------------

TEST_F(AddinTest, WatchedSheetsFollowDeletions) {
    uint16_t four[1] = {4};
    uint16_t seven[1] = {7};
    uint32_t a = HostDispatch(988, 1, four);
    uint32_t b = HostDispatch(988, 1, seven);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, a);
    AddinSheetsMoved(3, 5, true);
    EXPECT_EQ(AddinWatchedSheets(), (std::vector<int32_t>{4, -1}));
    uint16_t node[2] = {static_cast<uint16_t>(b), 0};
    EXPECT_EQ(HostDispatch(989, 2, node), 1u);
    EXPECT_EQ(HostDispatch(989, 2, node), 0u);
    EXPECT_EQ(AddinWatchedSheets(), (std::vector<int32_t>{-1}));
}

TEST_F(AddinTest, WatchedSheetsFollowTheOpenFileListsShifts) {
    struct Case {
        int start, count;
        std::vector<int32_t> want;   // sheets 2, 4 and 7 watched, newest first
    };
    const Case cases[] = {
        {3, 2, {9, 6, 2}},     // two inserted at 3: 4 and 7 move up
        {0, 1, {8, 5, 3}},
        {3, -3, {4, -1, 2}},   // 3..5 removed: 4 is gone, 7 becomes 4
        {8, -1, {7, 4, 2}},    // beyond every watched sheet: nothing moves
        {2, -1, {6, 3, -1}},
    };
    for (const Case& c : cases) {
        AddinReset();
        ASSERT_EQ(AddinHostSetUp(), kErrOk);
        for (uint16_t sheet : {2, 4, 7}) {
            uint16_t w[1] = {sheet};
            ASSERT_NE(HostDispatch(988, 1, w), 0u);
        }
        AddinSheetsShifted(c.start, c.count);
        EXPECT_EQ(AddinWatchedSheets(), c.want) << c.start << " " << c.count;
    }
}

TEST_F(AddinTest, WithEveryClientContextInUseTheOldestIsReused) {
    for (int i = 0; i < 10; ++i) EXPECT_EQ(LciContextTake(), i);
    EXPECT_EQ(LciContextTake(), 0);
    LciContextRelease(3);
    EXPECT_EQ(LciContextTake(), 3);
}

}  // namespace
