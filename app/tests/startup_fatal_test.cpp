// The start-up sequence, its fatal boxes and the shut-down ladder, run in
// process: the exit hook records the exit code instead of ending the test.
// Also the start-up's choice of numeric engine: the coprocessor unless the s
// switch forbids it, then the software engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "calc/engine/numeric.h"
#include "core/addin/addin.h"
#include "core/app/config.h"
#include "core/app/hooks.h"
#include "core/app/mainloop.h"
#include "app/startup.h"
#include "testsupport/full_start.h"
#include "app/testapi.h"
#include "core/files/filename.h"
#include "core/memory/pool.h"
#include "core/text/country.h"
#include "dialogs/dialogs.h"
#include "model/attrs/attrs.h"
#include "model/numbers/intl.h"
#include "model/numbers/numfmt.h"
#include "platform/kernel/system.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

// The hooks below are plain functions without a context argument, so what they see is kept at file
// scope. SetUp empties it again, which keeps one test's exits and rows out of the next. A g_shown
// of -1 means the show routine was not called.
std::vector<int> g_exits;
std::vector<uint16_t> g_rows;
int g_resLibCalls = 0;
int g_frameEnds = 0;
int g_shown = -1;
int g_resLibAnswer = 1;

void RecordExit(int code) { g_exits.push_back(code); }
void RecordRow(uint16_t row) { g_rows.push_back(row); }
// Stands in for the loading of the resource library. The answer 1 lets the start go on; a test
// sets g_resLibAnswer to 0 to make the start fail at this point.
int FakeResLib(void*) {
    ++g_resLibCalls;
    return g_resLibAnswer;
}
void FakeShow(int nCmdShow, int) { g_shown = nCmdShow; }
void FakeFrameEnd() { ++g_frameEnds; }

// Kept in descending order, the order in which the shut-down ladder runs its rows. The tests
// compare whole vectors, so a row that is missing, repeated or out of order fails them.
const std::vector<uint16_t> kAllRows = {120, 110, 105, 90, 80, 70, 65, 50, 30, 25, 20, 10, 0};

// The rows a ladder entered at state runs.
std::vector<uint16_t> RowsFrom(uint16_t state) {
    std::vector<uint16_t> rows;
    // A state without a row of its own begins at the next lower row: 100 gives 90, 80, 70 and so
    // on, and 40 gives 30, 25, 20, 10, 0. State 0 gives row 0 alone.
    for (uint16_t r : kAllRows) {
        // Rows 90 (90/100), 50 (60/50) and 30 (40/30) stand for two states.
        if (r <= state) {
            rows.push_back(r);
        }
    }
    return rows;
}

class StartupTest : public ::testing::Test {
protected:
    // Table-driven tests also call this by hand between their cases, so it must stay repeatable
    // and must reset every recorder the checks read.
    void SetUp() override {
        AppStartupReset();
        AppStartFaultsClear();
        AppSetExitHook(RecordExit);
        AppSetLadderTrace(RecordRow);
        AppSetFrameOps(AppFrameOps{FakeResLib, FakeShow, FakeFrameEnd});
        EventHooksReset();
        UserClearMessageBoxes();
        g_exits.clear();
        g_rows.clear();
        g_resLibCalls = 0;
        g_frameEnds = 0;
        g_shown = -1;
        g_resLibAnswer = 1;
        // Start from the default settings: other tests change the file in
        // the Windows directory.
        std::remove((KrnWindowsDirHost() + "/" + kCfgIniName).c_str());
    }
    void TearDown() override {
        // A test may end with the program still running, for instance after a cancelled exit. It
        // is shut down here, with the trace removed first so that these rows are not recorded. The
        // exit hook stays in place until the shutdown is over.
        if (!AppExited(nullptr)) {
            AppSetLadderTrace(nullptr);
            AppShutdown();
        }
        AppStartFaultsClear();
        AppSetLadderTrace(nullptr);
        AppSetExitHook(nullptr);
        EventHooksReset();
        UserReset();
        // The engine choice outlasts a single start, so a test that stopped in a software engine
        // case would otherwise hand that engine to the tests after it.
        NumEngineSelect(kNumEngineProcessor);
    }

    // The tests expect 0 from a start that reaches the running state and 1 from one that ended in
    // a fatal step.
    int Start(std::vector<std::string> args, int nCmdShow = SW_SHOWNORMAL) {
        return start_.Start(std::move(args), nCmdShow);
    }

    testsupport::StartArguments start_;
};

TEST_F(StartupTest, FullStartThenExitRunsEveryRow) {
    // The show command 3 differs from the default of Start, so finding it in g_shown proves that
    // the value travels through the start-up to the show routine.
    ASSERT_EQ(Start({}, 3), 0);
    EXPECT_EQ(AppStartState, kStateRunning);
    EXPECT_EQ(g_resLibCalls, 1);
    EXPECT_EQ(g_shown, 3);
    EXPECT_TRUE(CtyLoaded());
    EXPECT_TRUE(AppStartFlags & kAppKeysStarted);
    EXPECT_TRUE(AppStartFlags & kAppCharDisplay);
    // The first prompt is continued by task 4, a posted task.
    EXPECT_TRUE(g_taskTable.flags[kTaskPrompt] & kTaskPending);
    EXPECT_TRUE(UserMessageBoxes().empty());
    // The add-in host was set up at state 60.
    ASSERT_TRUE(AddinHostReady());
    EXPECT_EQ(AddinHostRecord()->vector, AddinHostVector());

    // Because the exit hook merely records, AppExit comes back and the state after the ladder can
    // be checked: one exit with code 0, the full list of rows, and country data and memory manager
    // gone.
    EXPECT_EQ(AppExit(), kErrOk);
    ASSERT_EQ(g_exits, std::vector<int>{0});
    EXPECT_EQ(g_rows, kAllRows);
    EXPECT_EQ(g_frameEnds, 1);
    EXPECT_FALSE(CtyLoaded());
    EXPECT_FALSE(MemIsInitialised());
}

TEST_F(StartupTest, ExitCancelledOrRefusedByListener) {
    ASSERT_EQ(Start({}), 0);
    // Static, so that the lambda can read it without a capture. Assigning to it between the calls
    // changes the listener's reply.
    static uint16_t answer;
    EventHookSet([](EventHookCall*) -> uint16_t { return answer; });
    EventBitsOn(kEventExit, kEventBitBefore);
    // A reply of 1 cancels quietly: AppExit reports kErrOk although the program goes on. An error
    // code such as 9602 is handed back to the caller instead. Neither reply may run a ladder row
    // or reach the exit hook.
    answer = 1;
    EXPECT_EQ(AppExit(), kErrOk);
    answer = 9602;
    EXPECT_EQ(AppExit(), 9602);
    EXPECT_TRUE(g_exits.empty());
    EXPECT_TRUE(g_rows.empty());
    EXPECT_EQ(AppStartState, kStateRunning);
}

// One injected failure and its expected outcome. The state decides both which rows must run and
// whether the frame has to be ended.
struct FatalCase {
    AppStep step;
    ErrCode code;
    const char* caption;   // "" for none
    const char* text;      // null: the text of a code, not checked literally
    uint16_t state;        // the state the ladder is entered at
};

// Several steps share a state, as the ladder is entered by state and not by step. For kStepCountry
// the state is 40, so rows 30, 25, 20, 10 and 0 must run. The two kStepTexts entries show that the
// code picks the text, while kStepPrint expects the bare number as its text.
const FatalCase kFatal[] = {
    {kStepMemory, 1, "", "Cannot initialize memory manager", 0},
    {kStepConfig, 1, "", "Cannot load QzrR5.INI file", 10},
    {kStepTexts, 18, "QZWTXT1.RI", "Memory full loading resource file", 20},
    {kStepTexts, 4, "QZWTXT1.RI", "Cannot load resource file", 20},
    {kStepUndo, 9218, "", nullptr, 25},
    {kStepCountry, 9222, "COUNTRY", nullptr, 40},
    {kStepCountry, 9218, "COUNTRY", nullptr, 40},
    {kStepNumeric, 9222, "", nullptr, 40},
    {kStepAddinHost, 9730, "", nullptr, 60},
    {kStepResLib, 9343, "", nullptr, 60},
    {kStepCharDisplay, 9222, "DISPLAY", nullptr, 65},
    {kStepValueStack, 9218, "", nullptr, 70},
    {kStepCellStore, 9218, "", nullptr, 70},
    {kStepFileLayer, 9218, "", nullptr, 70},
    {kStepDisplay, 9218, "", nullptr, 80},
    {kStepFormulaTables, 9218, "", nullptr, 80},
    {kStepEditLine, 9218, "", nullptr, 90},
    {kStepCharts, 9218, "", nullptr, 90},
    {kStepPrint, 1, "", "1", 100},
    {kStepDisplayWindows, 9218, "", nullptr, 110},
    {kStepClipboard, 9218, "", nullptr, 110},
    {kStepContainer, 9240, "", nullptr, 110},
    {kStepAddinStart, 9222, "ADDIN", nullptr, 110},
};

TEST_F(StartupTest, EveryFatalStep) {
    for (const FatalCase& c : kFatal) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " code " << c.code);
        // The framework runs SetUp once per test, not per case. Without this call the exits, rows
        // and message boxes of earlier cases would pile up and break the exact comparisons below.
        SetUp();
        AppStartFaultSet(c.step, c.code);
        EXPECT_EQ(Start({}), 1);
        EXPECT_EQ(g_exits, std::vector<int>{1});
        EXPECT_EQ(g_rows, RowsFrom(c.state));
        // Must be an ASSERT: the next line indexes the list, which would be invalid if no box had
        // appeared.
        ASSERT_EQ(UserMessageBoxes().size(), 1u);
        const UserMessageBox& box = UserMessageBoxes()[0];
        // A box without a caption gets the window system's "Feil".
        EXPECT_EQ(box.caption, *c.caption ? c.caption : "Feil");
        if (c.text != nullptr) {
            EXPECT_EQ(box.text, c.text);
        } else {
            // The code's own text, not its bare number.
            EXPECT_NE(box.text, std::to_string(c.code));
            EXPECT_FALSE(box.text.empty());
        }
        // The mask leaves just the icon bits, so the box's buttons do not matter here.
        EXPECT_EQ(box.style & MB_ICONMASK, MB_ICONSTOP);
        // The frame is ended exactly when it was reached.
        EXPECT_EQ(g_frameEnds, c.state >= kStateFrame ? 1 : 0);
        EXPECT_FALSE(MemIsInitialised());
        EXPECT_FALSE(CtyLoaded());
    }
}

TEST_F(StartupTest, ResourceLibraryThatFailsToLoad) {
    // Here the library routine itself answers 0, with no fault injected; the ladder must still be
    // entered at 60, the state listed for kStepResLib.
    g_resLibAnswer = 0;
    EXPECT_EQ(Start({}), 1);
    EXPECT_EQ(g_exits, std::vector<int>{1});
    EXPECT_EQ(g_rows, RowsFrom(60));
    EXPECT_EQ(g_frameEnds, 0);
}

TEST_F(StartupTest, MissingIniFileEndsBeforeAnyWindow) {
    // A real missing file takes the same path as the injected kStepConfig fault: same text, same
    // rows 10 and 0. That the library was not asked for shows how early the start stops.
    EXPECT_EQ(Start({"-i", "Z:\\nonexistent\\folder\\QzrR5.INI"}), 1);
    EXPECT_EQ(g_exits, std::vector<int>{1});
    EXPECT_EQ(g_rows, RowsFrom(10));
    EXPECT_EQ(g_resLibCalls, 0);
    ASSERT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_EQ(UserMessageBoxes()[0].text, "Cannot load QzrR5.INI file");
    EXPECT_EQ(UserMessageBoxes()[0].caption, "Feil");
}

TEST_F(StartupTest, OleFailureIsOnlyAnInformationBox) {
    // Unlike the steps in kFatal, a failure here lets the start return 0 and reach the running
    // state; the box carries the information icon instead of the stop icon.
    AppStartFaultSet(kStepOle, 1);
    ASSERT_EQ(Start({}), 0);
    EXPECT_EQ(AppStartState, kStateRunning);
    EXPECT_TRUE(g_exits.empty());
    ASSERT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_EQ(UserMessageBoxes()[0].style & MB_ICONMASK, MB_ICONINFORMATION);
}

TEST_F(StartupTest, SecondShutdownReturnsAtOnce) {
    ASSERT_EQ(Start({}), 0);
    AppShutdown();
    // The trace is still installed during the second call, so a ladder that ran again would make
    // the list grow.
    size_t rows = g_rows.size();
    EXPECT_EQ(rows, kAllRows.size());
    AppShutdown();
    EXPECT_EQ(g_rows.size(), rows);
}

TEST_F(StartupTest, StateOutsideTheTableOnlyFreesTheDriver) {
    ASSERT_EQ(Start({}), 0);
    // 121 lies just above the highest row, 120. The ladder must not fall back to the nearest row:
    // row 0 alone is expected.
    AppStartState = 121;
    AppShutdown();
    EXPECT_EQ(g_rows, std::vector<uint16_t>{0});
    EXPECT_FALSE(CtyLoaded());
    // What the ladder skipped is torn down for the next test.
    AppStartFlags = 0;
    AppStartState = kStateRunning;
}

// Settings of the configuration file reach their owners during start-up.
TEST_F(StartupTest, SettingsReachTheirOwners) {
    struct Case {
        const char* ini;   // null: the default file of the program directory
        bool longYear;
        AttrWord defaultWord;
        const char* writeExt;
        uint16_t international;
    };
    // The order matters: the default case comes second and so also shows that the settings of the
    // first do not survive into a new start.
    const Case cases[] = {
        {"[config]\r\nAUTO_FORMAT=0\r\nWRITE_EXTENSION=CW9\r\nTIME_DATE=1\r\n[NFORMAT]\r\nLONG_YEAR=1\r\n", true,
         0x71, "CW9", 1},
        {nullptr, false, 0x7E, "CW4", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "default");
        // Also removes the settings file written by the case before; the default case depends on
        // that.
        SetUp();
        if (c.ini != nullptr) {
            // The temporary stream is destroyed at the end of this statement, so the file is
            // complete and closed before Start reads it. Binary mode keeps the line ends as
            // written.
            std::ofstream(KrnWindowsDirHost() + "/" + kCfgIniName, std::ios::binary) << c.ini;
        }
        ASSERT_EQ(Start({}), 0);
        EXPECT_EQ(NumFmtLongYear(), c.longYear);
        EXPECT_EQ(SheetAttrDefault(0), c.defaultWord);
        EXPECT_STREQ(FileWriteExt(), c.writeExt);
        // Copied first because EXPECT_EQ takes its arguments by reference, and a reference cannot
        // bind to a packed field.
        uint16_t international = IntlBlockCur.international;   // a packed field
        EXPECT_EQ(international, c.international);
        AppShutdown();
    }
}

TEST_F(StartupTest, FileOrEmbeddingSuppressesTheWelcome) {
    ASSERT_EQ(Start({"F.CW4"}), 0);
    EXPECT_EQ(AppSkipWelcome, 1);
    EXPECT_STREQ(AppStartFile, "F.CW4");
}

TEST_F(StartupTest, WelcomeDependsOnSkipAndShowCommand) {
    ASSERT_EQ(Start({}), 0);
    // The two suppressed calls come first, each with one reason to stay silent: the minimised show
    // command, then the skip flag. DlgLastPageShown keeps the last page, so the call that does
    // show the page has to be the final one.
    AppSkipWelcome = 0;
    AppWelcome(SW_SHOWMINNOACTIVE);
    EXPECT_EQ(DlgLastPageShown(), 0);
    AppSkipWelcome = 1;
    AppWelcome(SW_SHOWNORMAL);
    EXPECT_EQ(DlgLastPageShown(), 0);
    AppSkipWelcome = 0;
    AppWelcome(SW_SHOWNORMAL);
    EXPECT_EQ(DlgLastPageShown(), kPageWelcome);
}

TEST_F(StartupTest, NumericEngineFollowsTheCoprocessorSwitch) {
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
        // Selects the opposite of the expected engine, so the check passes only if the start-up
        // itself made the choice.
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

// Runs without the fixture and therefore clears the boxes and the start state itself. The entry
// point must return before the start-up begins, leaving the state at 0 and a single warning box.
TEST(StartupEntry, RefusesToRunWithoutTheLauncher) {
    UserClearMessageBoxes();
    AppStartupReset();
    EXPECT_EQ(WINMAIN(0, 0, "", 1), 0);
    ASSERT_EQ(UserMessageBoxes().size(), 1u);
    EXPECT_EQ(UserMessageBoxes()[0].text, kAppNeedsLauncher);
    EXPECT_EQ(UserMessageBoxes()[0].caption, kAppTitle);
    EXPECT_EQ(UserMessageBoxes()[0].style & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(AppStartState, 0);
}

}  // namespace
