// The wiring after a real start: every slot of every table through which a
// lower layer calls up is either installed or declared as waiting for the
// subsystem that will implement it, and the description covers each table's
// slots exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "app/startup.h"
#include "app/wiring.h"
#include "core/app/mainloop.h"
#include "testsupport/full_start.h"

namespace {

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

}  // namespace
