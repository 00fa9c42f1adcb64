// The start-up's choice of numeric engine: the coprocessor unless the s
// switch forbids it, then the software engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "calc/engine/numeric.h"
#include "core/app/config.h"
#include "core/app/hooks.h"
#include "app/startup.h"
#include "platform/kernel/system.h"
#include "platform/screen/headless.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

// Starts the program with different command lines and checks which numeric engine is selected
// afterwards. SetUp resets the start-up state, puts in simple hooks and removes the settings file;
// Start builds the argument vector and runs AppStartup; TearDown clears the hooks and selects the
// processor engine again for later tests.
class VerifyStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppStartupReset();
        AppStartFaultsClear();
        AppSetExitHook([](int) {});
        AppSetFrameOps(AppFrameOps{[](void*) { return 1; }, nullptr, nullptr});
        EventHooksReset();
        HeadlessClearMessageBoxes();
        std::remove((KrnWindowsDirHost() + "/" + kCfgIniName).c_str());
    }
    void TearDown() override {
        // Needed when a failed assertion leaves the test before its own AppShutdown.
        if (!AppExited(nullptr) && AppStartState != 0) {
            AppShutdown();
        }
        AppSetFrameOps(AppFrameOps{});
        AppSetExitHook(nullptr);
        EventHooksReset();
        UserReset();
        NumEngineSelect(kNumEngineProcessor);
    }
    int Start(std::vector<std::string> args) {
        args_ = std::move(args);
        args_.insert(args_.begin(), "MAINQZRW");
        // Pointers are taken only after the program name is inserted, because the insertion moves
        // the strings. Both vectors are members, so argv stays valid after Start returns; the
        // closing null is not part of the count.
        argv_.clear();
        for (std::string& a : args_) {
            argv_.push_back(a.data());
        }
        argv_.push_back(nullptr);
        return AppStartup(nullptr, static_cast<int>(args_.size()), argv_.data(), SW_SHOWNORMAL);
    }
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

TEST_F(VerifyStartupTest, NumericEngineFollowsTheCoprocessorSwitch) {
    ASSERT_TRUE(GetWinFlags() & WF_80x87) << "the table below assumes a coprocessor";
    struct Case {
        const char* args;   // one argument or none
        uint16_t engine;
    };
    const Case cases[] = {
        {nullptr, kNumEngineProcessor},
        {"-s", kNumEngineSoftware},
        {"/s", kNumEngineSoftware},
        {"-S", kNumEngineProcessor},   // only the lower-case switch counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args ? c.args : "<none>");
        AppStartupReset();
        // The opposite engine is selected first, so a start-up that chose nothing would fail: for
        // -s the processor engine is set and the software one must replace it.
        NumEngineSelect(c.engine == kNumEngineProcessor ? kNumEngineSoftware : kNumEngineProcessor);
        std::vector<std::string> args;
        if (c.args) {
            args.emplace_back(c.args);
        }
        ASSERT_EQ(Start(args), 0);
        EXPECT_EQ(NumEngineMode(), c.engine);
        AppShutdown();
    }
}

}  // namespace
