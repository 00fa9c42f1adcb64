// Attached add-ins and their invoke keys, the autoload list, event
// callbacks and the watch lists the host keeps for add-ins.
#include <cstdlib>
#include <string>

#include "core/addin/tests/addin_fixture.h"
#include "core/app/config.h"
#include "core/app/hooks.h"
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
    std::string dir = ::testing::TempDir() + "addin-copies";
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

TEST_F(AddinTest, WithEveryClientContextInUseTheOldestIsReused) {
    for (int i = 0; i < 10; ++i) EXPECT_EQ(LciContextTake(), i);
    EXPECT_EQ(LciContextTake(), 0);
    LciContextRelease(3);
    EXPECT_EQ(LciContextTake(), 3);
}

}  // namespace
