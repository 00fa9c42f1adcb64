// The service shims as an add-in meets them: block-list iterators kept in
// the add-in's own memory, the calling-form services, the client library's
// start operations with their callback pairs and contexts, and the client
// library's idle step on the program's idle tick.
#include <vector>

#include "core/addin/tests/addin_fixture.h"
#include "core/app/hooks.h"
#include "core/memory/blklist.h"
#include "core/memory/pool.h"
#include "testsupport/memory_fixture.h"

namespace {

using namespace addintest;

class ShimTest : public AddinTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testsupport::StartMemory());
        AddinTest::SetUp();
    }
    void TearDown() override {
        AddinTest::TearDown();
        testsupport::EndMemory();
    }
    // The test add-in gets the list's far address through its settings.
    void HandOver(BlkList* list) {
        FARADDR far = MemFarOf(list);
        driver_.Set(kSetListLow, static_cast<uint16_t>(far));
        driver_.Set(kSetListHigh, static_cast<uint16_t>(far >> 16));
    }
};

TEST_F(ShimTest, AnIteratorInTheAddinsMemoryGoesOnWhereTheLastCallStopped) {
    BlkList* list = BlkListCreate(2, 2, -1, kBlkListGeneralPool);   // two per block: the walk crosses blocks
    ASSERT_NE(list, nullptr);
    BlkListIter it{};
    BlkListIterInit(-1, &it, list);
    for (uint16_t v : {1, 2, 4, 8, 16}) {
        auto* e = static_cast<uint8_t*>(BlkListAppend(&it));
        ASSERT_NE(e, nullptr);
        AbiPutU16(e, v);
    }
    AddinListEntry* e = LoadDriver();
    ASSERT_NE(e, nullptr);
    HandOver(list);
    ASSERT_EQ(AddinInvokeDriver(static_cast<uint16_t>(e->driverId), 12), 0);   // starts, two steps
    EXPECT_EQ(driver_.Probe(kProbeWalked), 2u);
    EXPECT_EQ(driver_.Probe(kProbeWalkSum), 3u);
    for (uint32_t want : {7u, 15u, 31u, 31u}) {   // one step each, nothing past the end
        ASSERT_EQ(AddinInvokeDriver(static_cast<uint16_t>(e->driverId), 13), 0);
        EXPECT_EQ(driver_.Probe(kProbeWalkSum), want);
    }
    EXPECT_EQ(driver_.Probe(kProbeWalked), 5u);
    BlkListDestroy(list, -1);
}

TEST_F(ShimTest, AStepOnARecordThatIsNoAddressAnswersNothing) {
    uint16_t none[3] = {0, 0, 0};
    for (uint16_t service : {833, 834, 836, 837, 838, 839, 840, 841}) {
        EXPECT_EQ(HostDispatch(service, 2, none), 0u) << service;
        EXPECT_EQ(HostDispatchLastError(), 0) << service;
    }
    EXPECT_EQ(HostDispatch(832, 4, none), 0u);
    EXPECT_EQ(HostDispatch(835, 3, none), 0u);
}

TEST_F(ShimTest, TheCommandBitIsTheRunningCommandsAndZeroOutsideOne) {
    ASSERT_NE(LoadDriver(), nullptr);
    EXPECT_EQ(HostDispatch(177, 0, nullptr), 0u);
    AddinNameEntry* cmd = AddinCommandFind("TCMD");
    ASSERT_NE(cmd, nullptr);
    ASSERT_EQ(AddinCommandRun(1, cmd), 0);
    EXPECT_EQ(driver_.Probe(kProbeCommandBit), 1u);
    EXPECT_EQ(HostDispatch(177, 0, nullptr), 0u);
    EXPECT_EQ(AddinCurrentCommandFlags(), 0u);
}

TEST_F(ShimTest, StatusAndFileWordServices) {
    AddinHostStatusSet(0x1234);
    EXPECT_EQ(HostDispatch(176, 0, nullptr), 0x1234u);
    EXPECT_EQ(HostDispatch(467, 0, nullptr), 0x1234u);
    uint16_t file[1] = {3};
    EXPECT_EQ(HostDispatch(533, 1, file), 0u);
    EXPECT_EQ(AddinFileWord(), 3);
    // Kept for compatibility: they answer 0 (452 takes its five words).
    uint16_t five[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(HostDispatch(452, 5, five), 0u);
    EXPECT_EQ(HostDispatch(452, 4, five), static_cast<uint32_t>(kErrAddinWordCount));
    for (uint16_t service : {173, 174, 179, 180, 226, 698}) EXPECT_EQ(HostDispatch(service, 0, nullptr), 0u) << service;
}

TEST_F(ShimTest, AStartedOperationCallsTheAddinsRoutineAndFreesItsContext) {
    AddinListEntry* driver = LoadDriver();
    ASSERT_NE(driver, nullptr);
    auto id = static_cast<uint16_t>(driver->driverId);
    // Without the client library the start fails and keeps no context.
    for (int i = 0; i < 9; ++i) ASSERT_EQ(LciContextTake(), i);
    ASSERT_EQ(AddinInvokeDriver(id, 14), 0);
    EXPECT_EQ(driver_.Probe(kProbeOpAnswer), static_cast<uint32_t>(kErrAddinClientMissing));
    EXPECT_EQ(driver_.Probe(kProbeOpArgument), 0u);

    TestAddin client("TSTCLNT");
    ASSERT_TRUE(client.ok());
    AddinListEntry* e = nullptr;
    ASSERT_EQ(AddinLoadFile("TSTCLNT", true, &e), 0);
    ASSERT_EQ(AddinInvokeDriver(id, 14), 0);
    EXPECT_EQ(driver_.Probe(kProbeOpAnswer), 0u);
    EXPECT_EQ(driver_.Probe(kProbeOpArgument), 77u);
    EXPECT_EQ(driver_.Probe(kProbeOpWord), 5u);
    // The operation took the one free context and its end gave it back:
    // the next take finds it free instead of reusing the oldest.
    EXPECT_EQ(LciContextTake(), 9);
}

TEST_F(ShimTest, TheIdleTickContinuesAPendingClientRunWhileTheLibraryIsLoaded) {
    EventHooksReset();
    EXPECT_FALSE(EventBeforeBit(kEventIdle));
    TestAddin client("TSTCLNT");
    ASSERT_TRUE(client.ok());
    AddinListEntry* e = nullptr;
    ASSERT_EQ(AddinLoadFile("TSTCLNT", true, &e), 0);
    EXPECT_TRUE(EventBeforeBit(kEventIdle));
    AddinKeyAssign(e, 1);
    ASSERT_EQ(AddinInvokeKey(1), 0);
    EXPECT_EQ(LciPendingRun(), e->clientIndex);
    EventIdleTask();
    EXPECT_EQ(client.Probe(kProbeRuns), 2u);
    EXPECT_EQ(LciPendingRun(), -1);
    AddinEntryFree(e);
    EXPECT_FALSE(EventBeforeBit(kEventIdle)) << "no idle notifications once the library is gone";
    EventHooksReset();
}

}  // namespace
