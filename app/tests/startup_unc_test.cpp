// An embedded document named by a network path is opened through the drive
// connected to its share.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/app/config.h"
#include "core/app/hooks.h"
#include "app/startup.h"
#include "testsupport/full_start.h"
#include "app/testapi.h"
#include "platform/kernel/system.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

// Starts the program with stubbed frame operations and an exit hook that only counts, after
// setting up test network connections. Each table row then compares the start file, the
// network-path flag and the remembered original path with what that row expects. One fixture
// serves the whole table, so the loop resets and shuts down the program for each row.
int g_exitCount = 0;
void RecordExit(int) { ++g_exitCount; }
int FakeResLib(void*) { return 1; }
void FakeShow(int, int) {}
void FakeFrameEnd() {}

class StartupUncTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppStartupReset();
        AppStartFaultsClear();
        AppSetExitHook(RecordExit);
        AppSetFrameOps(AppFrameOps{FakeResLib, FakeShow, FakeFrameEnd});
        EventHooksReset();
        UserReset();
        g_exitCount = 0;
        // An ini file left by an earlier run must not influence this start; the result is ignored
        // because the file may be absent.
        std::remove((KrnWindowsDirHost() + "/" + kCfgIniName).c_str());
    }
    void TearDown() override {
        // A failed ASSERT leaves the loop before its own shutdown, so the program may still be up
        // here. The exit hook is removed only afterwards.
        if (!AppExited(nullptr)) {
            AppShutdown();
        }
        AppSetExitHook(nullptr);
        EventHooksReset();
        UserReset();
    }

    int Start(std::vector<std::string> args, int nCmdShow = SW_SHOWNORMAL) {
        return start_.Start(std::move(args), nCmdShow);
    }

    testsupport::StartArguments start_;
};

struct UncCase {
    const char* why;
    std::vector<std::string> args;
    // Connections made before the start (drive letter, remote name).
    std::vector<std::pair<char, const char*>> connections;
    const char* file;      // AppStartFile afterwards
    // Also decides the expected AppStartFileUncPath: the original argument when true, an empty
    // string when false.
    bool wasUnc;
};

TEST_F(StartupUncTest, NetworkPathOfAnEmbeddedFile) {
    const std::string unc = "\\\\srv\\data\\budsjett\\B.CW4";
    // With G: connected to \\srv\data, that prefix is cut and \budsjett\B.CW4 is kept, giving
    // G:\budsjett\B.CW4. K: is connected before H: but H: wins, so drive letter order counts, not
    // connection order. \\srv\dat is a plain prefix too, but the next character is "a", not a
    // backslash.
    const UncCase cases[] = {
        {"no drive is connected: nothing changes", {"-Embedding", unc}, {}, unc.c_str(), false},
        {"the connected drive replaces server and share", {"-Embedding", unc},
         {{'G', "\\\\srv\\data"}}, "G:\\budsjett\\B.CW4", true},
        {"the first matching drive wins", {"-Embedding", unc},
         {{'K', "\\\\srv\\data"}, {'H', "\\\\srv\\data"}, {'E', "\\\\other\\data"}},
         "H:\\budsjett\\B.CW4", true},
        {"names are compared bytewise", {"-Embedding", unc}, {{'G', "\\\\SRV\\DATA"}},
         unc.c_str(), false},
        {"a longer share with the same beginning is another share", {"-Embedding", unc},
         {{'G', "\\\\srv\\dat"}}, unc.c_str(), false},
        {"only with the embedding switch", {unc}, {{'G', "\\\\srv\\data"}}, unc.c_str(), false},
        {"only network paths", {"-Embedding", "C:\\srv\\data\\B.CW4"}, {{'G', "C:\\srv"}},
         "C:\\srv\\data\\B.CW4", false},
        {"the share itself becomes the drive's root", {"-Embedding", "\\\\srv\\data"},
         {{'G', "\\\\srv\\data"}}, "G:\\", true},
    };
    for (const UncCase& c : cases) {
        SCOPED_TRACE(c.why);
        // Connections must not carry over: H: from the third row would otherwise still match in
        // the fourth.
        AppStartupReset();
        UserReset();
        for (const auto& [drive, remote] : c.connections) {
            UserTestSetNetConnection(drive, remote);
        }
        std::string original = c.args.back();
        ASSERT_EQ(Start(c.args), 0);
        // The count is not cleared between rows, so this also covers the shutdown that ended the
        // previous row.
        EXPECT_EQ(g_exitCount, 0);
        ASSERT_NE(AppStartFile, nullptr);
        EXPECT_STREQ(AppStartFile, c.file);
        EXPECT_EQ(AppPathWasUnc, c.wasUnc ? 1 : 0);
        EXPECT_STREQ(AppStartFileUncPath, c.wasUnc ? original.c_str() : "");
        AppShutdown();
    }
}

}  // namespace
