// The add-in host's set-up, its service dispatcher and its call gate.
#include <cstdio>
#include <cstdlib>

#include "core/addin/tests/addin_fixture.h"
#include "core/app/errors.h"
#include "core/app/hooks.h"
#include "core/undo/undo.h"
#include "platform/kernel/system.h"
#include "testsupport/memory_fixture.h"

namespace {

using namespace addintest;

// Uses a plain TEST because the AddinTest fixture sets the host up before the body runs, and this
// test needs to see the state before set-up. The reset comes first since an earlier test in the
// same process may have left a host behind; after it the record and the vector both answer null.
TEST(AddinHost, RecordAndVectorPointAtEachOther) {
    AddinReset();
    EXPECT_FALSE(AddinHostReady());
    EXPECT_EQ(AddinHostRecord(), nullptr);
    EXPECT_EQ(AddinHostVector(), nullptr);

    ASSERT_EQ(AddinHostSetUp(), kErrOk);
    ASSERT_TRUE(AddinHostReady());
    const HostServiceVector* v = AddinHostVector();
    const HostAppRecord* r = AddinHostRecord();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(r->vector, v);
    EXPECT_EQ(v->slots[kSlotHostRecord], r);
    // The vector is reached by far address too, as add-ins get it.
    EXPECT_EQ(FarPtr(HostVectorFar()), v);
    // A second set-up (a later start in the same process) keeps the pair.
    ASSERT_EQ(AddinHostSetUp(), kErrOk);
    EXPECT_EQ(AddinHostRecord()->vector, AddinHostVector());
    AddinReset();
}

// The name starts as "stale" so that the null check proves AddinStartMarked writes its out
// parameter even when nothing is started. Ending with no add-in started must leave the count at 0.
TEST(AddinHost, NothingListedStartsNothing) {
    AddinReset();
    ASSERT_EQ(AddinHostSetUp(), kErrOk);
    const char* name = "stale";
    EXPECT_EQ(AddinStartMarked(&name), kErrOk);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(AddinStartedCount(), 0);
    AddinsEnd();
    EXPECT_EQ(AddinStartedCount(), 0);
    AddinReset();
}

// Sets bit 16 above the first word, so the answer for the word 5 is 0x10005. A dispatcher that
// handed back only the low 16 bits would fail the comparison.
uint32_t Echo(const uint16_t* w) { return 0x10000u | w[0]; }
uint32_t CatchAll(const uint16_t*) { return 77; }
HostHandler g_cell = nullptr;

// Runs each case through HostDispatch and checks both the answer and the last error, since a
// refusal gives the same code in both places. Service 32 answers 6 for "hello" because the
// terminating null is counted. Its far address takes two words, so passing one is refused before
// the string is reached.
TEST_F(AddinTest, DispatcherAnswersAnErrorInsteadOfCallingThroughABadEntry) {
    HGLOBAL text = GlobalAlloc(GHND, 16);
    AddinFar far = GlobalLockFar(text);
    std::strcpy(static_cast<char*>(FarPtr(far)), "hello");
    uint16_t farWords[2];
    AbiFarToWords(far, farWords);
    HostServiceInstall(600, Echo, 1);
    HostServiceInstallCell(601, &g_cell, 1);
    uint16_t one[1] = {5};
    struct Case {
        const char* what;
        uint16_t service;
        uint16_t count;
        const uint16_t* words;
        uint32_t answer;
        ErrCode error;
    } cases[] = {
        {"a string's size through its far address", 32, 2, farWords, 6, 0},
        {"a service that takes one word", 600, 1, one, 0x10005, 0},
        {"beyond the table", 1209, 0, nullptr, kErrAddinServiceBad, kErrAddinServiceBad},
        {"a free number", 0, 0, nullptr, kErrAddinServiceBad, kErrAddinServiceBad},
        {"an empty cell", 601, 1, one, kErrAddinServiceBad, kErrAddinServiceBad},
        {"too few words", 32, 1, farWords, kErrAddinWordCount, kErrAddinWordCount},
        {"too many words", 600, 2, farWords, kErrAddinWordCount, kErrAddinWordCount},
        {"words promised but none given", 600, 1, nullptr, kErrAddinWordCount, kErrAddinWordCount},
        {"no catch-all handler yet", 0x8123, 0, nullptr, kErrAddinServiceBad, kErrAddinServiceBad},
    };
    // The last error is read straight after its own dispatch, because the next dispatch replaces
    // it. The rows that succeed expect 0 there.
    for (const Case& c : cases) {
        EXPECT_EQ(HostDispatch(c.service, c.count, c.words), c.answer) << c.what;
        EXPECT_EQ(HostDispatchLastError(), c.error) << c.what;
    }
    // A cell is followed once: its contents are called.
    g_cell = Echo;
    EXPECT_EQ(HostDispatch(601, 1, one), 0x10005u);
    // Bit 15 reaches the catch-all whatever the other bits are.
    HostServiceSet(CatchAll, -1);
    // The low bits here are 1208 and, in the next call, 32767, which is far beyond the table. Both
    // reach the catch-all, so bit 15 is decided on before any range check.
    EXPECT_EQ(HostDispatch(0x8000 | 1208, 0, nullptr), 77u);
    EXPECT_EQ(HostDispatch(0xFFFF, 0, nullptr), 77u);
    // A replaced service keeps its word count; the get answers the replacement.
    HostServiceSet(CatchAll, 600);
    EXPECT_EQ(HostServiceGet(600), CatchAll);
    EXPECT_EQ(HostDispatch(600, 0, nullptr), kErrAddinWordCount);
    EXPECT_EQ(HostDispatch(600, 1, one), 77u);
    // The installed service holds the address of this global, not its contents. Emptying it
    // restores what the "an empty cell" row relies on if the test runs again in the same process.
    g_cell = nullptr;
    GlobalUnlock(text);
    GlobalFree(text);
}

// Follows one driver add-in through load, start, invoke and end. The probes stay readable after
// the entry is freed because the fixture's driver_ holds its own reference to the library.
TEST_F(AddinTest, DriverProtocolLoadsStartsInvokesAndEndsTheAddin) {
    AddinListEntry* e = LoadDriver();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->flags & kEntryDriver);
    ASSERT_GE(e->driverId, 1);
    // Copied out of the entry while it exists: the lookups after AddinEntryFree need the id but
    // must not touch e.
    auto id = static_cast<uint16_t>(e->driverId);
    AddinFar record = AddinFindRecord(id);
    ASSERT_NE(record, 0u);
    EXPECT_EQ(AddinFirstRecord(), record);
    EXPECT_EQ(RecordName(record), "TESTADD");
    EXPECT_EQ(static_cast<int16_t>(AbiGetU16(RecordBytes(record) + kAddinRecRegistered)), -1);
    EXPECT_EQ(driver_.Probe(kProbeInits), 1u);
    // The add-in asked two services through the vector during its start.
    EXPECT_EQ(driver_.Probe(kProbeMode), 26u);
    EXPECT_EQ(RecordMarker(record), 0);

    EXPECT_EQ(AddinInvokeDriver(id, 3), 0);
    EXPECT_EQ(driver_.Probe(kProbeLastInvoke), 3u);
    EXPECT_EQ(AddinInvokeDriver(999, 3), static_cast<ErrCode>(-1));

    AddinEntryFree(e);
    EXPECT_EQ(driver_.Probe(kProbeTerms), 1u);
    EXPECT_EQ(AddinFindRecord(id), 0u);
    EXPECT_EQ(AddinFirstRecord(), 0u);
    EXPECT_EQ(AddinFunctionFind("TDOUBLE"), nullptr);
    EXPECT_TRUE(AddinLoadedList().empty());
}

// A start answer of 3 comes back as -2, while kErrMemFull is passed on unchanged. In both rounds
// the entry, the record and the loaded list must be gone again. The probes are not cleared between
// rounds, so the end count of 0 covers both.
TEST_F(AddinTest, AnAddinThatFailsItsStartIsUnloadedAtOnce) {
    struct Case {
        uint16_t answer;
        ErrCode rc;
    } cases[] = {{3, static_cast<ErrCode>(-2)}, {kErrMemFull, kErrMemFull}};
    for (const Case& c : cases) {
        driver_.Set(kSetInitAnswer, c.answer);
        AddinListEntry* e = nullptr;
        EXPECT_EQ(AddinLoadFile("TSTADDIN", true, &e), c.rc);
        EXPECT_EQ(e, nullptr);
        EXPECT_EQ(AddinFirstRecord(), 0u);
        EXPECT_TRUE(AddinLoadedList().empty());
        EXPECT_EQ(driver_.Probe(kProbeTerms), 0u) << "no end call for a failed start";
    }
    EXPECT_STREQ(AddinErrorText(), "cannot start");
}

// Errors raised inside the add-in must come back as the answer of a gate call, with GateDepth at 0
// again afterwards; a level left behind would count towards the limit of later calls.
TEST_F(AddinTest, RaisedErrorAnswersTheGateCallAndNestingStopsAtFifty) {
    AddinListEntry* e = LoadDriver();
    ASSERT_NE(e, nullptr);
    auto id = static_cast<uint16_t>(e->driverId);
    EXPECT_EQ(AddinInvokeDriver(id, 9), 1234);
    EXPECT_EQ(GateDepth(), 0);
    // Yielding while the add-in is being invoked is refused.
    EXPECT_EQ(AddinInvokeDriver(id, 11), 1);

    driver_.Set(kSetNestDepth, 10);
    EXPECT_EQ(AddinInvokeDriver(id, 7), 0);
    EXPECT_EQ(driver_.Probe(kProbeDeepest), 10u);

    // Raised three levels down: only that gate call answers the code.
    driver_.Set(kSetRaiseAt, 3);
    EXPECT_EQ(AddinInvokeDriver(id, 7), 0);
    EXPECT_EQ(driver_.Probe(kProbeInnerAnswer), 0u);
    EXPECT_EQ(driver_.Probe(kProbeNestAnswer), 0u);
    // Raised one level nearer the invoke, the code now shows up as the inner answer, yet the
    // invoke itself still answers 0.
    driver_.Set(kSetRaiseAt, 2);
    EXPECT_EQ(AddinInvokeDriver(id, 7), 0);
    EXPECT_EQ(driver_.Probe(kProbeInnerAnswer), 4321u);
    // Switched off so that the next invoke can only be stopped by the nesting limit.
    driver_.Set(kSetRaiseAt, 0);

    driver_.Set(kSetNestDepth, 80);
    EXPECT_EQ(AddinInvokeDriver(id, 7), kErrAddinNesting);
    // The invoke is level 1, so its own calls reach level 50.
    EXPECT_EQ(driver_.Probe(kProbeDeepest), 50u);
    EXPECT_EQ(driver_.Probe(kProbeNestAnswer), kErrAddinNesting);
    EXPECT_EQ(GateDepth(), 0);
}

// Invoke 8 makes the add-in end itself while the host is still inside the call. The call must
// still answer 0, and e is not used after it because the entry leaves the list.
TEST_F(AddinTest, AnAddinThatEndsItselfGoesWithItsNames) {
    AddinListEntry* e = LoadDriver();
    ASSERT_NE(e, nullptr);
    auto id = static_cast<uint16_t>(e->driverId);
    ASSERT_NE(AddinFunctionFind("TDOUBLE"), nullptr);
    EXPECT_EQ(AddinInvokeDriver(id, 8), 0);
    EXPECT_EQ(driver_.Probe(kProbeTerms), 1u);
    EXPECT_EQ(AddinFindRecord(id), 0u);
    EXPECT_EQ(AddinFunctionFind("TDOUBLE"), nullptr);
    EXPECT_TRUE(AddinLoadedList().empty());
}

TEST_F(AddinTest, OnlyAddinsOfThisProgramAreLoaded) {
    // In the test's own home: tests run side by side in processes of their own.
    std::string dir = std::string(std::getenv("CALCORA_HOME")) + "/addins-refused";
    std::string cmd = "mkdir -p " + dir;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // fputs writes no terminating null, so EMPTY.DLL holds exactly the two characters "00".
    auto write = [&dir](const char* name, const char* bytes) {
        FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
        std::fputs(bytes, f);
        std::fclose(f);
    };
    write("EMPTY.DLL", "00");
    write("TEXT.DLL", "just some text");
    write("TSTADDIN.DLL", "a stranger of the same name");
    AddinDirectorySetText(dir);
    struct Case {
        const char* name;
        ErrCode rc;
    } cases[] = {
        {"EMPTY", kErrAddinEmpty},
        {"TEXT.DLL", kErrAddinNotAddin},
        {"QZWLCI", kErrAddinNotAddin},   // a library of ours, but no add-in
    };
    // Each refusal has to leave the out pointer null as well as give its own code.
    for (const Case& c : cases) {
        AddinListEntry* e = nullptr;
        EXPECT_EQ(AddinLoadFile(c.name, true, &e), c.rc) << c.name;
        EXPECT_EQ(e, nullptr);
    }
    // A missing file is told in words, with the add-in's name.
    AddinListEntry* none = nullptr;
    EXPECT_EQ(AddinLoadFile("nosuch", true, &none), static_cast<ErrCode>(-2));
    EXPECT_EQ(ErrMessageText(), "Finner ikke tilleggsfilen NOSUCH.");
    // The program directory comes before the add-in folder.
    EXPECT_EQ(AddinResolvePath("TSTADDIN"), std::string(KrnProgramDir()) + "/TSTADDIN.DLL");
    EXPECT_EQ(AddinResolvePath("EMPTY"), dir + "/EMPTY.DLL");
    // Loading succeeds only if the real library was found first: the file of the same name in the
    // add-in folder is plain text.
    EXPECT_NE(LoadDriver(), nullptr);
}

TEST_F(AddinTest, AFramePushRunsHostCodeOnBehalfOfAnotherAddin) {
    AddinListEntry* e = LoadDriver();
    ASSERT_NE(e, nullptr);
    AddinFar record = AddinFindRecord(static_cast<uint16_t>(e->driverId));
    HGLOBAL frame = GlobalAlloc(GHND, 4);
    // The block stays locked until after AddinFramePop, since push and pop are both given its far
    // address.
    AddinFar frameFar = GlobalLockFar(frame);
    ASSERT_EQ(AddinCurrentRecord(), 0u);
    AddinFramePush(frameFar, record);
    EXPECT_EQ(AddinCurrentRecord(), record);
    // A pushed frame names the current add-in without counting as a call into it, so the depth
    // stays 0 while the record is set.
    EXPECT_EQ(AddinCallDepth(), 0);
    // The add-in cannot be taken away while host code runs for it.
    EXPECT_EQ(AddinUnloadDriver(static_cast<uint16_t>(e->driverId), true), -1);
    AddinFramePop(frameFar, 0);
    EXPECT_EQ(GateDepth(), 0);
    GlobalUnlock(frame);
    GlobalFree(frame);
}

TEST_F(AddinTest, ServiceTwoSeventySevenDropsAnAddinByItsId) {
    AddinListEntry* e = LoadDriver();
    ASSERT_NE(e, nullptr);
    // The id serves as the service's single word and again for the lookup after the entry is gone.
    uint16_t id[1] = {static_cast<uint16_t>(e->driverId)};
    EXPECT_EQ(HostDispatch(277, 1, id), 0u);
    EXPECT_TRUE(AddinLoadedList().empty());
    EXPECT_EQ(AddinFindRecord(id[0]), 0u);
    EXPECT_EQ(AddinFunctionFind("TADD"), nullptr);
}

TEST_F(AddinTest, AnAddinsUndoRecordCallsItBackOnUndo) {
    // A fatal failure inside a helper only leaves that helper; the wrapper ends this test too,
    // before it works on an undo log that did not start.
    ASSERT_NO_FATAL_FAILURE(testsupport::StartUndo([] {}));
    AddinListEntry* e = LoadDriver();
    ASSERT_NE(e, nullptr);
    // The command is opened before the invoke, so the record the add-in makes belongs to the
    // command that UndoCommand then takes back.
    UndoBeginCommand();
    EXPECT_EQ(AddinInvokeDriver(static_cast<uint16_t>(e->driverId), 10), 0);
    EXPECT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(driver_.Probe(kProbeUndo), 42u);
    // Add-ins go first, while undo and memory still stand, and memory goes last. The fixture's
    // TearDown resets the host once more, so AddinReset has to bear being called twice.
    AddinReset();
    UndoTerm();
    EventHooksReset();
    testsupport::EndMemory();
}

}  // namespace
