// Routine handles: what an add-in writes into a record's 4-byte routine
// field. A handle calls its routine through the gate; the handles of an
// add-in die with it, and a dead or made-up handle calls nothing.
#include <gtest/gtest.h>

#include "core/addin/tests/addin_fixture.h"

namespace addintest {
namespace {

int g_calls = 0;
uint32_t Counting(const uint8_t* args, uint16_t bytes) {
    ++g_calls;
    return bytes >= 2 ? AbiGetU16(args) + 1u : 0u;
}
uint32_t Other(const uint8_t*, uint16_t) { return 0; }

class RoutineHandleTest : public AddinTest {};

TEST_F(RoutineHandleTest, AHandleCallsItsRoutineAndTheSameRoutineKeepsItsHandle) {
    g_calls = 0;
    uint32_t h = AddinRoutineHandle(0, Counting);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(AddinRoutineHandle(0, Counting), h);
    EXPECT_NE(AddinRoutineHandle(0, Other), h);
    EXPECT_EQ(AddinRoutineHandle(0, nullptr), 0u);
    uint8_t args[2];
    AbiPutU16(args, 41);
    uint32_t result = 0;
    EXPECT_EQ(AddinRoutineCall(h, args, sizeof args, &result), kErrOk);
    EXPECT_EQ(result, 42u);
    EXPECT_EQ(g_calls, 1);
}

TEST_F(RoutineHandleTest, UnknownAndReleasedHandlesAreRefusedWithoutACall) {
    g_calls = 0;
    uint32_t h = AddinRoutineHandle(0, Counting);
    uint32_t result = 7;
    for (uint32_t bad : {0u, 0x7777u, h + 0x10000u}) {
        EXPECT_EQ(AddinRoutineCall(bad, nullptr, 0, &result), kErrAddinRoutineUnknown) << bad;
    }
    AddinRoutineHandleRelease(h);
    EXPECT_EQ(AddinRoutineCall(h, nullptr, 0, &result), kErrAddinRoutineUnknown);
    // The slot is reused, but the old handle does not name the new routine.
    uint32_t again = AddinRoutineHandle(0, Other);
    EXPECT_NE(again, h);
    EXPECT_EQ(AddinRoutineOf(h, nullptr), nullptr);
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(result, 7u);
}

TEST_F(RoutineHandleTest, AnAddinsHandlesGoWhenItIsUnloaded) {
    AddinListEntry* e = LoadDriver();
    ASSERT_NE(e, nullptr);
    uint16_t id = static_cast<uint16_t>(e->driverId);
    // The add-in registers a routine of its own through service 704.
    auto routine = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&Counting));
    uint32_t h = driver_.CallService(id, kServiceRoutineHandle,
                                     {static_cast<uint16_t>(routine), static_cast<uint16_t>(routine >> 16),
                                      static_cast<uint16_t>(routine >> 32), static_cast<uint16_t>(routine >> 48)});
    ASSERT_NE(h, 0u);
    uint16_t owner = 0;
    EXPECT_EQ(AddinRoutineOf(h, &owner), &Counting);
    EXPECT_EQ(owner, id);
    g_calls = 0;
    EXPECT_EQ(AddinRoutineCall(h, nullptr, 0, nullptr), kErrOk);
    EXPECT_EQ(g_calls, 1);
    AddinEntryFree(e);
    EXPECT_EQ(AddinRoutineCall(h, nullptr, 0, nullptr), kErrAddinRoutineUnknown);
    EXPECT_EQ(g_calls, 1);
}

TEST_F(RoutineHandleTest, AClientAddinsHandlesAreItsOwnAndGoWithIt) {
    constexpr uint16_t kProbeRoutineHandle = 24;
    TestAddin client("TSTCLNT");
    ASSERT_TRUE(client.ok());
    AddinListEntry* e = nullptr;
    ASSERT_EQ(AddinLoadFile("TSTCLNT", true, &e), 0);
    AddinNameEntry* cmd = AddinCommandFind("TCLIENTCMD");
    ASSERT_NE(cmd, nullptr);
    ASSERT_EQ(AddinCommandRun(1, cmd), 0);
    auto h = client.Probe(kProbeRoutineHandle);
    uint16_t owner = 0;
    ASSERT_NE(AddinRoutineOf(h, &owner), nullptr);
    EXPECT_EQ(owner, kRoutineOwnerClient | static_cast<uint16_t>(e->clientIndex));
    AddinEntryFree(e);
    EXPECT_EQ(AddinRoutineOf(h, nullptr), nullptr);
    EXPECT_EQ(AddinRoutineCall(h, nullptr, 0, nullptr), kErrAddinRoutineUnknown);
}

}  // namespace
}  // namespace addintest
