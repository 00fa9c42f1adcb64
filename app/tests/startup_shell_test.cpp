// The operating-system command: event 288 around the command interpreter,
// key translation stopped and restarted, the command interpreter's errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/app/hooks.h"
#include "app/startup.h"
#include "app/testapi.h"
#include "frame/frame.h"

namespace {

// Runs AppShellCommand with an event listener that notes the phases it hears and whether key
// translation is running, and calls ShellCommandRun directly for its errors. Globals carry a
// test's chosen answer in and the observations out; the fixture clears phases and answer and
// starts key translation before each test.
std::vector<uint16_t> g_phases;
uint16_t g_answer = 0;
bool g_keysDuringCommand = true;

uint16_t Listener(EventHookCall* call) {
    g_phases.push_back(call->record->phase);
    g_keysDuringCommand = KeyTranslateRunning();
    // Phase 0 gets the test's answer; a later phase hands back the result already in the record,
    // so the outcome stays as it was.
    return call->record->phase == 0 ? g_answer : call->record->result;
}

class ShellCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventHooksReset();
        EventHookSet(Listener);
        EventBitsOn(kEventShellCommand, kEventBitBefore | kEventBitAfter);
        g_phases.clear();
        g_answer = 0;
        AppStartupReset();
        KeyTranslateStart(nullptr, 0, nullptr);
        AppStartFlags |= kAppKeysStarted;
        unsetenv("COMSPEC");
    }
    void TearDown() override {
        EventHooksReset();
        FrameControlsReset();
        AppStartupReset();
        unsetenv("COMSPEC");
    }
};

TEST_F(ShellCommandTest, ListenerTakesTheCommand) {
    g_answer = 1;
    EXPECT_EQ(AppShellCommand("dir"), kErrOk);
    // The listener hears the after phase with its own answer; the command
    // interpreter is not run.
    EXPECT_EQ(g_phases, (std::vector<uint16_t>{0, 1}));
    // Each call of the listener overwrites this value, so false here means the keys were still
    // stopped in the after phase.
    EXPECT_FALSE(g_keysDuringCommand);
    EXPECT_TRUE(KeyTranslateRunning());
    EXPECT_TRUE(AppStartFlags & kAppKeysStarted);
}

TEST_F(ShellCommandTest, ListenerRefusesWithACode) {
    // Unlike the answer 1, which ends in kErrOk, this code comes back unchanged as the command's
    // result.
    g_answer = 9602;
    EXPECT_EQ(AppShellCommand("dir"), 9602);
    EXPECT_TRUE(KeyTranslateRunning());
}

TEST_F(ShellCommandTest, InterpreterErrorsReachTheAfterEvent) {
    EXPECT_EQ(AppShellCommand("dir"), kErrNoCommandInterpreter);
    EXPECT_EQ(g_phases, (std::vector<uint16_t>{0, 1}));
    EXPECT_TRUE(KeyTranslateRunning());
}

TEST(ShellCommandRun, Errors) {
    uint32_t state = 0x12345678;
    unsetenv("COMSPEC");
    EXPECT_EQ(ShellCommandRun("dir", &state), kErrNoCommandInterpreter);
    EXPECT_EQ(state, 0x12340000u);   // the first word is cleared
    setenv("COMSPEC", "NOSUCHPROGRAM", 1);
    // The same COMSPEC gives "dir" the missing-interpreter error, so the length of 130 is checked
    // before the interpreter is looked for.
    EXPECT_EQ(ShellCommandRun(std::string(130, 'x').c_str(), &state), kErrCommandTooLong);
    EXPECT_EQ(ShellCommandRun("dir", &state), kErrNoCommandInterpreter);
    unsetenv("COMSPEC");
}

}  // namespace
