// The main windows on the headless desktop: loading the resource library,
// the classes, the frame with its menu, the frame's messages and services,
// its owner-drawn items, palette messages and toolkit help, the macro
// recording of moves and sizes made through the system menu, and the nested
// modal loop.
#include "app/mainwin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/commands.h"
#include "core/app/config.h"
#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "core/app/restext.h"
#include "app/startup.h"
#include "dialogs/dialogs.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/win.h"

namespace {

// Drives the main windows on a headless desktop and checks the results through the window calls a
// user of the frame would make. The base fixture resets all shared state and sets recording hooks,
// but leaves the library unloaded, so a test can prepare settings or a clash first and then load.
// Messages sent to the frame end in hooks that log to globals, which the tests clear and compare.
// A derived fixture loads the frame as well and adds palette, help and macro recorder hooks.
// Teardown matters as much as setup, since windows, classes, atoms and quit requests outlive a
// single test.
const char* const kAllClasses[] = {kClassFrame,    kClassClient,     kClassPanel, kClassSheet,
                                   kClassDdeClient, kClassDdeServer, kClassSheetArea, kClassSplit,
                                   kClassTab,      kClassScrollBar,  kClassMdiClient};

std::vector<WPARAM> g_frameCommands;
uint16_t g_editLineKey = 0;    // the key code the edit line takes (0: none)
bool g_serverDoc = false;
// The value -1 means that no exit was requested, which keeps it apart from a normal exit with code
// 0.
int g_exitCode = -1;

LRESULT RecordCommand(HWND, WPARAM id, LPARAM) {
    g_frameCommands.push_back(id);
    return 0;
}
// The test for 0 keeps the default setting from matching a key code of 0.
bool EditLineTakes(uint16_t key) { return g_editLineKey != 0 && key == g_editLineKey; }
bool ServerDoc() { return g_serverDoc; }
void RecordExit(int code) { g_exitCode = code; }

// These globals serve the derived fixture, which clears them in its own SetUp.
int g_paletteCalls = 0;
bool g_paletteChanged = false;
std::vector<std::pair<WPARAM, LPARAM>> g_help;
bool g_recording = false;
std::vector<std::string> g_recorded;
std::vector<UINT> g_controlMessages;

bool RealizePalette(HWND) {
    ++g_paletteCalls;
    return g_paletteChanged;
}
void Help(WPARAM w, LPARAM l) { g_help.emplace_back(w, l); }
bool Recording() { return g_recording; }
void Record(const char* text) { g_recorded.emplace_back(text); }

// Only WM_DRAWITEM is logged and answered with 0x55, a value the sender can recognise as this
// control's own reply.
LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DRAWITEM) {
        g_controlMessages.push_back(msg);
        return 0x55;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

int g_traceRegisters = 0;
int g_traceUnregisters = 0;
int g_traceAnswer = 1;
// Counts each attempt, including one that is made to fail through g_traceAnswer.
int TraceRegister() {
    ++g_traceRegisters;
    return g_traceAnswer;
}
void TraceUnregister() { ++g_traceUnregisters; }

// Common ground for the window tests. It stops short of loading the library, because some tests
// must write a setting, register a clashing class or replace the hooks before the frame is
// created.
class MainWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserReset();
        MainWinReset();
        CommandsReset();
        TaskTableReset();
        UserClearMessageBoxes();
        g_frameCommands.clear();
        g_editLineKey = 0;
        g_serverDoc = false;
        g_exitCode = -1;
        // The exit request is only written down, so closing the frame in a test does not end the
        // test process.
        AppSetExitHook(RecordExit);
        FrameHooks hooks{};
        hooks.frameCommand = RecordCommand;
        hooks.editLineTakesKey = EditLineTakes;
        hooks.currentIsServerDoc = ServerDoc;
        FrameSetHooks(hooks);
        ASSERT_EQ(IniLoad(nullptr), kErrOk);
    }
    void TearDown() override {
        MainWinReset();
        DialogsReset();
        UserReset();
        // The exit hook stays in place until the windows are gone, so an exit requested during
        // their teardown is still caught.
        AppSetExitHook(nullptr);
        FrameSetHooks(FrameHooks{});
    }
    FrameState& Fs() { return *FrameStateGet(); }
    // ResLibLoad answers 1 for success; any other answer counts as a failure here.
    bool Load() { return ResLibLoad(nullptr) == 1; }
};

TEST_F(MainWinTest, LoadCreatesFrameWithItsWindowsAndClasses) {
    ASSERT_TRUE(Load());
    EXPECT_NE(ResLibHandle(), 0);
    for (const char* name : kAllClasses) {
        WNDCLASS wc{};
        EXPECT_TRUE(GetClassInfo(AppInstance, name, &wc)) << name;
    }
    ASSERT_TRUE(IsWindow(Fs().frame));
    EXPECT_TRUE(IsChild(Fs().frame, Fs().mdiClient));
    EXPECT_TRUE(IsChild(Fs().frame, Fs().client));
    char cls[32];
    GetClassName(Fs().mdiClient, cls, sizeof cls);
    EXPECT_STREQ(cls, kClassMdiClient);
    EXPECT_EQ(AppFrameWindow(), Fs().frame);
    EXPECT_EQ(AppMdiClientWindow(), Fs().mdiClient);
    DWORD style = static_cast<DWORD>(GetWindowLong(Fs().frame, GWL_STYLE));
    // WS_OVERLAPPEDWINDOW combines several style bits, so the masked value is compared with the
    // whole constant. A plain non-zero check would pass with just one of them set.
    EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    // The control panel: a pop-up of 80 x 3 characters at (30, 30).
    RECT r{};
    // The window rectangle gives the position on the screen, while the client rectangle gives the
    // usable size without borders. The size is measured in character cells, so the expectation
    // follows the cell size in use.
    GetWindowRect(Fs().panel, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 30);
    RECT client{};
    GetClientRect(Fs().panel, &client);
    EXPECT_EQ(client.right, 80 * Fs().cellCx);
    EXPECT_EQ(client.bottom, 3 * Fs().cellCy);
    EXPECT_EQ(Fs().gridCols, 80);
    EXPECT_EQ(Fs().gridLines, 3);
    EXPECT_GT(Fs().metrics.screenCx, 0);
    for (HBITMAP b : Fs().corners) {
        EXPECT_NE(b, 0);
    }
}

// The menu bar of a worksheet shows the popups its bindings keep: the
// chart, query and transcript popups wait for their window kinds.
TEST_F(MainWinTest, FrameMenuShowsTheWorksheetPopupsInNorwegian) {
    ASSERT_TRUE(Load());
    HMENU bar = GetMenu(Fs().frame);
    ASSERT_NE(bar, 0);
    // The titles are single-byte text, where \xE5 is å and \xF8 is ø. The literal is split after
    // \xE5 because the d and e that follow are hex digits too and would be read as part of the
    // escape.
    const char* const titles[] = {"&Fil", "&Rediger", "&Vis", "&Stil", "V&erkt\xF8y", "&Omr\xE5" "de", "V&indu", "&Hjelp"};
    constexpr int kCount = static_cast<int>(sizeof titles / sizeof titles[0]);
    // The count is asserted first, so a missing or extra popup stops the test before the titles
    // are compared one by one.
    ASSERT_EQ(GetMenuItemCount(bar), kCount);
    for (int i = 0; i < kCount; ++i) {
        char text[64] = {};
        GetMenuString(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, titles[i]) << i;
    }
    // Position 6, counted from 0, is the popup "V&indu".
    HMENU window = GetSubMenu(bar, 6);
    ASSERT_NE(window, 0);
    EXPECT_EQ(GetMenuItemID(window, 0), 679u);
    EXPECT_EQ(GetMenuItemID(window, 1), 680u);
    HMENU file = GetSubMenu(bar, 0);
    char open[64] = {};
    // Looked up by command id 521 and not by position, so the check does not depend on where the
    // entry stands in the popup. The tab separates the label from the key shown beside it.
    GetMenuString(file, 521, open, sizeof open, MF_BYCOMMAND);
    EXPECT_EQ(std::string(open), "\xC5&pne...\tCtrl+O");
}

TEST_F(MainWinTest, DualAcceleratorTableMatchesItsCommands) {
    ASSERT_TRUE(Load());
    ASSERT_EQ(DualAccelLoad(), 0);
    // Each pair is a command and its key code, in table order. A key code need not be unique: 538
    // and 539 share 0x183F, 540 and 542 share 0x182A, and 543 and 544 share 0x183D, so a key alone
    // does not identify an entry.
    const uint16_t expected[kDualAccelCount][2] = {
        {521, 0x1836}, {525, 0x183A}, {533, 0x1837}, {537, 0x1841}, {538, 0x183F}, {540, 0x182A},
        {543, 0x183D}, {539, 0x183F}, {542, 0x182A}, {544, 0x183D}, {689, 0x1829}, {690, 0x1830},
        {691, 0x183C}, {692, 0x1835}, {693, 0x1833}, {694, 0x1839}, {695, 0x182C}};
    for (int i = 0; i < kDualAccelCount; ++i) {
        uint16_t command = 0;
        uint16_t key = 0;
        ASSERT_TRUE(DualAccelEntry(i, &command, &key)) << i;
        EXPECT_EQ(command, expected[i][0]) << i;
        EXPECT_EQ(key, expected[i][1]) << i;
    }
    uint16_t c = 0;
    uint16_t k = 0;
    // The index just past the end and a negative one must both be refused.
    EXPECT_FALSE(DualAccelEntry(kDualAccelCount, &c, &k));
    EXPECT_FALSE(DualAccelEntry(-1, &c, &k));
}

TEST_F(MainWinTest, AcceleratorCommandsActAsKeyOrCommand) {
    ASSERT_TRUE(Load());
    struct Case {
        UINT id;
        LPARAM lParam;
        uint16_t editKey;
        bool serverDoc;
        std::vector<WPARAM> commands;
    };
    // A high word of 1 in lParam marks a command that came from an accelerator; a menu choice has
    // 0 there.
    const LPARAM accel = MAKELPARAM(0, 1);
    // Commands the toolkit binds (Open, Copy ...) run through it; these reach
    // the frame's own command handler.
    const Case cases[] = {
        {776, accel, 0x183A, false, {}},           // the edit line takes Ctrl+S
        {776, accel, 0, false, {525}},             // else File Save
        {776, accel, 0, true, {526}},              // of a server document: Update
        {782, accel, 0x183A, false, {539}},        // another key: not taken
        {782, accel, 0, false, {539}},
        {776, MAKELPARAM(0, 0), 0, false, {776}},  // a menu command keeps its id
        {539, accel, 0, false, {539}},             // a plain accelerator
    };
    for (const Case& c : cases) {
        // The log is emptied and the hook answers are set before each message, since the frame
        // asks the hooks while it handles the command.
        g_frameCommands.clear();
        g_editLineKey = c.editKey;
        g_serverDoc = c.serverDoc;
        SendMessage(Fs().frame, WM_COMMAND, static_cast<WPARAM>(c.id), c.lParam);
        EXPECT_EQ(g_frameCommands, c.commands) << c.id;
    }
}

TEST_F(MainWinTest, AcceleratorKeysReachTheFrameThroughTheTable) {
    ASSERT_TRUE(Load());
    FrameShowInitial(SW_SHOWNORMAL, 0);
    // Key messages go to the window with the focus, so the frame needs it before any key is
    // posted.
    SetFocus(Fs().frame);
    // Clears out what showing and focusing have queued; the log is emptied only afterwards, so it
    // holds nothing but the result of the keys.
    UserRunUntilIdleWith(Fs().frame, Fs().accel);
    g_frameCommands.clear();
    // Control has to be down when S arrives for the accelerator to match, and it is released
    // afterwards so that it does not stay pressed. The edit line takes no key in this test, so the
    // shortcut ends as command 525.
    HeadlessPostKey(VK_CONTROL, true);
    HeadlessPressKey('S');
    HeadlessPostKey(VK_CONTROL, false);
    UserRunUntilIdleWith(Fs().frame, Fs().accel);
    EXPECT_EQ(g_frameCommands, std::vector<WPARAM>{525});
}

TEST_F(MainWinTest, HandOverOpensOnlyWhenReadyAndAlwaysDeletesTheAtom) {
    ASSERT_TRUE(Load());
    // Atom 0 names no string, so the request is refused.
    EXPECT_EQ(SendMessage(Fs().frame, kMsgHandOver, 0, 0), 0);

    const std::string shortPath = "C:\\DATA\\BUDSJETT.CW4";
    // This path has 3 + 140 + 4 = 147 characters. That is short enough for a global atom, which
    // may hold 255, but too long for the 128 bytes the receiver reads into.
    const std::string longPath = "C:\\" + std::string(140, 'A') + ".CW4";
    struct Case {
        const char* what;
        std::string path;
        bool ready;
        LRESULT answer;
        std::string opened;
    };
    const Case cases[] = {
        {"ready", shortPath, true, 1, shortPath},
        {"busy", shortPath, false, 0, ""},
        {"longer than the atom's 128 bytes", longPath, true, 0, ""},
    };
    for (const Case& c : cases) {
        // Forgets the path opened by the row before, so an empty result really means that nothing
        // was opened.
        CommandsReset();
        // Binding zero handles is how the test makes the frame count as busy.
        DlgFrameBind(c.ready ? Fs().frame : 0, c.ready ? Fs().mdiClient : 0);
        ATOM atom = GlobalAddAtom(c.path.c_str());
        ASSERT_NE(atom, 0) << c.what;
        EXPECT_EQ(SendMessage(Fs().frame, kMsgHandOver, atom, 0), c.answer) << c.what;
        EXPECT_EQ(std::string(WsFileOpenLastPath()), c.opened) << c.what;
        // The sender leaves the atom to the receiver, so it must be gone after a refusal as well.
        // Otherwise every refused request would leave an atom behind in the global table.
        EXPECT_EQ(GlobalFindAtom(c.path.c_str()), 0) << c.what;
    }
}

TEST_F(MainWinTest, InitialShowFollowsMaximizedSetting) {
    struct Case {
        int maximized;
        int cmdShow;
        int embedding;
        bool visible, zoomed, iconic;
    };
    const Case cases[] = {
        {0, SW_SHOWNORMAL, 0, true, false, false},
        {1, SW_SHOWNORMAL, 0, true, true, false},
        {1, SW_SHOWMINIMIZED, 0, true, false, true},  // the minimised start stays
        {1, SW_SHOWNORMAL, 1, false, false, false},   // an embedding start is hidden
    };
    for (const Case& c : cases) {
        // Each row starts without windows or settings, because a frame is created anew for every
        // combination.
        MainWinReset();
        UserReset();
        // The setting is written before the library is loaded and the frame shown, so whichever of
        // them reads it sees the new value.
        ASSERT_EQ(IniPutInt("START UP", "Maximized", c.maximized), 1);
        ASSERT_TRUE(Load());
        FrameShowInitial(c.cmdShow, c.embedding);
        // The Windows calls answer any non-zero value for true, so each is turned into a bool
        // before it is compared.
        EXPECT_EQ(IsWindowVisible(Fs().frame) != 0, c.visible) << c.cmdShow;
        EXPECT_EQ(IsZoomed(Fs().frame) != 0, c.zoomed) << c.cmdShow;
        EXPECT_EQ(IsIconic(Fs().frame) != 0, c.iconic) << c.cmdShow;
        EXPECT_EQ(Fs().minimisedAtStart != 0, c.iconic);
        EXPECT_FALSE(IsWindowVisible(Fs().panel));
        EXPECT_FALSE(IsWindowVisible(Fs().client));
        // The frame is the Linux window: it shows as the frame does, and in
        // the state the frame starts in.
        EXPECT_EQ(HeadlessWindow().shown, c.visible) << c.cmdShow;
        // Zoomed is tested before iconic, but no row expects both: with Maximized set and a
        // minimised start, the frame is expected to be iconic only.
        const ScreenWindowState state = c.zoomed   ? ScreenWindowState::Maximized
                                        : c.iconic ? ScreenWindowState::Minimized
                                                   : ScreenWindowState::Normal;
        // The state is compared just for rows where the window is shown; the embedding start keeps
        // it hidden.
        if (c.visible) {
            EXPECT_EQ(ScreenWindowStateNow(), state) << c.cmdShow;
        }
    }
}

TEST_F(MainWinTest, SessionEndIsRefusedWhileBusy) {
    ASSERT_TRUE(Load());
    EXPECT_EQ(SendMessage(Fs().frame, WM_QUERYENDSESSION, 0, 0), 1);
    // Without a bound frame the program counts as busy, and the answer changes from 1, may end, to
    // 0, refuse.
    DlgFrameBind(0, 0);
    EXPECT_EQ(SendMessage(Fs().frame, WM_QUERYENDSESSION, 0, 0), 0);
    // WM_ENDSESSION with wParam 0 changes nothing.
    SendMessage(Fs().frame, WM_ENDSESSION, 0, 0);
    EXPECT_TRUE(IsWindow(Fs().frame));
    EXPECT_EQ(g_exitCode, -1);
}

TEST_F(MainWinTest, ClosingTheFrameIsTheProgramExit) {
    ASSERT_TRUE(Load());
    SendMessage(Fs().frame, WM_CLOSE, 0, 0);
    // The exit hook starts at -1, so a 0 proves both that the exit was requested and that it
    // carried the normal code.
    EXPECT_EQ(g_exitCode, 0);
}

TEST_F(MainWinTest, FrameTimersRunTheIdleAndClockTasks) {
    ASSERT_TRUE(Load());
    int idleRuns = 0;
    // A lambda without captures cannot reach the local counter, but it can use a static pointer to
    // it.
    static int* runs = nullptr;
    runs = &idleRuns;
    TaskRoutineSet(kTaskIdleTimer, [] { ++*runs; });
    // The same task can be reached in two ways, through the idle timer or through a message that
    // names the task. One run each gives 2.
    SendMessage(Fs().frame, WM_TIMER, kTimerIdle, 0);
    SendMessage(Fs().frame, kMsgTaskRun, kTaskIdleTimer, 0);
    EXPECT_EQ(idleRuns, 2);
    // The routine is removed before the test returns, because its pointer leads to a local
    // variable that is about to disappear.
    TaskRoutineSet(kTaskIdleTimer, nullptr);
}

TEST_F(MainWinTest, FrameEndTearsDownAndQuits) {
    ASSERT_TRUE(Load());
    // The handle is copied first, so that the check after the teardown still asks about the old
    // window whatever the frame state holds by then.
    HWND frame = Fs().frame;
    FrameEnd();
    EXPECT_FALSE(IsWindow(frame));
    for (const char* name : kAllClasses) {
        WNDCLASS wc{};
        EXPECT_FALSE(GetClassInfo(AppInstance, name, &wc)) << name;
    }
    // Teardown must also leave a quit request with code 0. It is cleared at the end, or the next
    // message loop in this process would stop at once.
    int code = -1;
    EXPECT_TRUE(UserQuitPending(&code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ResLibHandle(), 0);
    UserClearQuit();
}

TEST_F(MainWinTest, FailedLoadUndoesWhatItDid) {
    // A class of the same name already exists: registration fails part-way.
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = AppInstance;
    wc.lpszClassName = kClassTab;
    // The duplicate name makes the program's own registration of kClassTab fail, after which the
    // load has to take back the classes it had already registered.
    ASSERT_NE(RegisterClass(&wc), 0);
    EXPECT_EQ(ResLibLoad(nullptr), 0);
    // kClassTab is left out of this list, because it belongs to the test and must survive the
    // failed load. The test removes it itself at the end.
    for (const char* name : {kClassFrame, kClassClient, kClassSheet, kClassSplit}) {
        WNDCLASS info{};
        EXPECT_FALSE(GetClassInfo(AppInstance, name, &info)) << name;
    }
    EXPECT_EQ(FindWindow(kClassFrame, nullptr), 0);
    EXPECT_EQ(ResLibHandle(), 0);
    UnregisterClass(kClassTab, AppInstance);
}

TEST_F(MainWinTest, CursorTableService) {
    ASSERT_TRUE(Load());
    HCURSOR table[6] = {};
    // A count of 0 and a null table are both refused with 0, and the first of them must leave the
    // table untouched.
    EXPECT_EQ(ShellService(13, 0, reinterpret_cast<intptr_t>(table)), 0);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(ShellService(13, 6, 0), 0);
    // With six entries the service fills slot 0 with the wait cursor, slots 1 to 4 with the arrow
    // and slot 5 with a separate cursor that is neither null nor the arrow.
    EXPECT_EQ(ShellService(13, 6, reinterpret_cast<intptr_t>(table)), 1);
    EXPECT_EQ(table[0], LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT)));
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(table[i], LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW))) << i;
    }
    EXPECT_NE(table[5], 0);
    EXPECT_NE(table[5], table[1]);
}

TEST_F(MainWinTest, CursorTableShorterThanSixKeepsItsNeighbours) {
    ASSERT_TRUE(Load());
    const HCURSOR wait = LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT));
    const HCURSOR arrow = LoadCursor(0, MAKEINTRESOURCE(IDC_ARROW));
    // A made-up handle value marks slots that the service has not written.
    constexpr HCURSOR kGuard = 0x7777;
    struct Case {
        int count;
        int filled;   // entries the service writes
    };
    const Case cases[] = {{1, 1}, {3, 3}, {5, 5}, {6, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The array has eight slots and the largest count is 6, so at least two guard slots always
        // follow the part that may be written. With a count of 3, slot 0 is the wait cursor, slots
        // 1 and 2 are arrows, and slots 3 to 7 keep 0x7777.
        HCURSOR table[8];
        for (HCURSOR& h : table) {
            h = kGuard;
        }
        EXPECT_EQ(ShellService(13, c.count, reinterpret_cast<intptr_t>(table)), 1);
        EXPECT_EQ(table[0], wait);
        // The loop stops before slot 5 even when it is filled, since that slot does not hold the
        // arrow.
        for (int i = 1; i < c.filled && i < 5; ++i) {
            EXPECT_EQ(table[i], arrow) << i;
        }
        for (int i = c.filled; i < 8; ++i) {
            EXPECT_EQ(table[i], kGuard) << "entry " << i << " lies beyond the table";
        }
        if (c.count >= 6) {
            EXPECT_NE(table[5], arrow);
            EXPECT_NE(table[5], kGuard);
        }
    }
}

TEST_F(MainWinTest, LayerModeHidesAndRestores) {
    ASSERT_TRUE(Load());
    FrameShowInitial(SW_SHOWNORMAL, 0);
    char before[128] = {};
    GetWindowText(Fs().frame, before, sizeof before);
    // Service 5 swaps the MDI client for the other client window and adds the given text to the
    // frame title. The old title is read first, to build the expected text and to check that
    // service 6 restores it exactly.
    ShellService(5, 0, reinterpret_cast<intptr_t>("Forh\xE5ndsvisning"));
    EXPECT_FALSE(IsWindowVisible(Fs().mdiClient));
    EXPECT_TRUE(IsWindowVisible(Fs().client));
    char during[160] = {};
    GetWindowText(Fs().frame, during, sizeof during);
    EXPECT_EQ(std::string(during), std::string(before) + " - Forh\xE5ndsvisning");
    ShellService(6, 0, 0);
    EXPECT_TRUE(IsWindowVisible(Fs().mdiClient));
    EXPECT_FALSE(IsWindowVisible(Fs().client));
    char after[128] = {};
    GetWindowText(Fs().frame, after, sizeof after);
    EXPECT_STREQ(after, before);
}

TEST_F(MainWinTest, MailProbeReadsWinIni) {
    ASSERT_TRUE(Load());
    struct Case {
        const char* app;
        const char* program;
        const char* smi;
        const char* mapi;
        uint16_t kind;
    };
    // Application and Program count together. When a program is set, the name alone decides, so an
    // unknown name gives 0 even with SMI at 1. Without a program the Mail section decides: SMI at
    // 1 gives 3, and SMI at 0 is passed over for MAPI, which gives 4.
    const Case cases[] = {
        {"Folium", "C:\\POST\\POST.EXE", nullptr, nullptr, 1},
        {"fOLIUM", "C:\\POST\\POST.EXE", nullptr, nullptr, 1},  // case does not matter
        {"wMail", "C:\\W\\WMAIL.EXE", nullptr, nullptr, 2},
        {"Annet", "C:\\A.EXE", "1", nullptr, 0},                 // unknown, but set
        {"Folium", nullptr, "1", nullptr, 3},                    // no program: [Mail]
        {nullptr, nullptr, "0", "1", 4},
        {nullptr, nullptr, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        // A null key removes the whole section, so a row that leaves a value out really runs
        // without it and does not see the one from the row before.
        WriteProfileString("TesraMail", nullptr, nullptr);
        WriteProfileString("Mail", nullptr, nullptr);
        if (c.app != nullptr) {
            WriteProfileString("TesraMail", "Application", c.app);
        }
        if (c.program != nullptr) {
            WriteProfileString("TesraMail", "Program", c.program);
        }
        if (c.smi != nullptr) {
            WriteProfileString("Mail", "SMI", c.smi);
        }
        if (c.mapi != nullptr) {
            WriteProfileString("Mail", "MAPI", c.mapi);
        }
        EXPECT_EQ(MailProbe(), c.kind) << (c.app ? c.app : "-");
        // Entry point and program path are checked just for the kinds found by name, as the other
        // kinds come from the Mail section and have no program in their row.
        if (c.kind == 1 || c.kind == 2) {
            EXPECT_STREQ(MailInfo().entry, "SendMail");
            EXPECT_STREQ(MailInfo().program, c.program);
        }
    }
}

// The item ids of a DIALOG resource, and its caption.
bool DialogItems(HINSTANCE lib, uint16_t id, std::string* caption, std::vector<uint16_t>* ids) {
    HRSRC res = FindResource(lib, MAKEINTRESOURCE(id), RT_DIALOG);
    DWORD size = 0;
    const uint8_t* p = KrnResourceBytes(lib, res, &size);
    if (p == nullptr || size < 13) {
        return false;
    }
    // The bytes are joined from low to high, and the top one is made unsigned first so that
    // shifting it into bit 31 is well defined.
    uint32_t style = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    int count = p[4];
    // The fixed header takes 13 bytes: 4 for the style, 1 for the item count and 8 for position
    // and size.
    size_t at = 13;
    // Moves the offset past one name field. A leading 0xFF means a numeric id, 3 bytes in all, and
    // leaves the output unchanged; otherwise the text runs up to a zero byte, which is skipped
    // too.
    auto text = [&](std::string* out) {
        if (at < size && p[at] == 0xFF) {
            at += 3;
            return;
        }
        std::string t;
        while (at < size && p[at] != 0) {
            t += static_cast<char>(p[at++]);
        }
        ++at;
        if (out != nullptr) {
            *out = t;
        }
    };
    text(nullptr);   // menu
    text(nullptr);   // class
    text(caption);
    // This style bit says that the dialog names its own font, which puts a 2-byte point size and a
    // face name before the first item. Without this step the item offsets would be wrong for such
    // dialogs.
    if ((style & 0x40) != 0) {
        at += 2;
        text(nullptr);
    }
    for (int i = 0; i < count && at + 14 <= size; ++i) {
        // Within the 14 fixed bytes of an item, position and size fill the first 8, so the id is
        // at offset 8, low byte first.
        ids->push_back(static_cast<uint16_t>(p[at + 8] | (p[at + 9] << 8)));
        at += 14;
        // A class byte of 0x80 or more stands for a predefined control class and is complete in
        // itself; anything else starts a class name.
        if (p[at] >= 0x80) {
            ++at;
        } else {
            text(nullptr);
        }
        text(nullptr);
        // One more byte follows the item text and is stepped over to reach the next item.
        at += 1;
    }
    // The loop also ends when the data runs out, so the number of ids found is compared with the
    // count in the header.
    return static_cast<int>(ids->size()) == count;
}

TEST_F(MainWinTest, ResourceLibraryHoldsTheNamedResources) {
    ASSERT_TRUE(Load());
    HINSTANCE lib = ResLibHandle();
    EXPECT_NE(LoadIcon(lib, MAKEINTRESOURCE(kResIconFrame)), 0);
    EXPECT_NE(LoadIcon(lib, MAKEINTRESOURCE(kResIconSheet)), 0);
    EXPECT_NE(LoadIcon(lib, "exclaim"), 0);
    EXPECT_NE(LoadCursor(lib, MAKEINTRESOURCE(kResCursorTable5)), 0);
    for (uint16_t id : {kResBmpCorner1, kResBmpCorner2, kResBmpCorner3}) {
        HBITMAP b = LoadBitmap(lib, MAKEINTRESOURCE(id));
        ASSERT_NE(b, 0) << id;
        BITMAP info{};
        // GetObject fills in the dimensions of the loaded bitmap; each corner picture has to be 17
        // by 17 pixels. The test owns the handle it has loaded and deletes it.
        GetObject(b, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 17) << id;
        EXPECT_EQ(info.bmHeight, 17) << id;
        DeleteObject(b);
    }
    struct Box {
        uint16_t id;
        std::vector<uint16_t> items;
    };
    // The ids are compared as a sequence, so the order of the items in the resource matters as
    // well as their values.
    const Box boxes[] = {{258, {100, 101, 1, 102}}, {259, {100, 101, 1, 2}}};
    for (const Box& b : boxes) {
        std::string caption;
        std::vector<uint16_t> ids;
        ASSERT_TRUE(DialogItems(lib, b.id, &caption, &ids)) << b.id;
        EXPECT_EQ(caption, "Calcora versjon 5");
        EXPECT_EQ(ids, b.items) << b.id;
    }
    // The error box reads the library's strings.
    char text[64] = {};
    // The load connects the error box to the library's strings and to the frame as owner. After
    // FrameEnd the string hook must be gone, since the library it reads from is no longer loaded.
    ASSERT_NE(ErrGetHooks().loadString, nullptr);
    EXPECT_GT(ErrGetHooks().loadString(kErrStrInvalidOp, text, sizeof text), 0);
    EXPECT_STREQ(text, "Ugyldig operasjon");
    EXPECT_EQ(ErrGetHooks().owner(), Fs().frame);
    FrameEnd();
    UserClearQuit();
    EXPECT_EQ(ErrGetHooks().loadString, nullptr);
}

TEST_F(MainWinTest, ModuleDirEndsWithBackslash) {
    char dir[260];
    int n = AppModuleDir(dir, sizeof dir);
    ASSERT_GT(n, 0);
    // The returned length does not count the terminator, so dir[n - 1] is the last character.
    // Callers can therefore append a file name directly.
    EXPECT_EQ(dir[n - 1], '\\');
    // Two bytes cannot hold the path, and the answer is 0 instead of a shortened one.
    EXPECT_EQ(AppModuleDir(dir, 2), 0);
}

// The nested loop gives the dialog its keys first: Escape on a control of
// the dialog becomes the dialog's Cancel command.
int g_cancelled = 0;
int g_fallback = 0;
constexpr UINT kMsgFallback = WM_USER + 77;

// Both endings stop the loop, so the test finishes whether or not the dialog handling worked; the
// two counters tell which of them happened.
LRESULT ModalDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && wParam == IDCANCEL) {
        ++g_cancelled;
        AppModalLoopEnd();
        return 0;
    }
    if (msg == kMsgFallback) {
        // Only reached when the dialog did not see its key.
        ++g_fallback;
        AppModalLoopEnd();
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(MainWinTest, ModalLoopPassesTheDialogItsKeys) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ModalDialogProc;
    wc.lpszClassName = "ModalLoopDlg";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND dlg = CreateWindow("ModalLoopDlg", "dlg", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0, nullptr);
    ASSERT_NE(dlg, 0);
    HWND button = CreateWindow("BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 10, 10, 60, 20,
                               dlg, static_cast<HMENU>(IDOK), 0, nullptr);
    ASSERT_NE(button, 0);
    // The focus is on the button and not on the dialog, so Escape must be recognised for a child
    // and passed up to its dialog as a command.
    SetFocus(button);
    g_cancelled = 0;
    g_fallback = 0;
    // The order of the two posts matters: Escape is handled first, and the fallback behind it ends
    // the loop if the key was not turned into Cancel. Without it, such a failure would hang the
    // test.
    PostMessage(button, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessage(dlg, kMsgFallback, 0, 0);
    EXPECT_EQ(AppModalLoop(dlg), 1);
    EXPECT_EQ(g_cancelled, 1);
    // The loop has ended on Cancel, so the fallback message behind it must not have been handled.
    EXPECT_EQ(g_fallback, 0);
    // Puts the stop flag back to 0 once the loop has ended, before anything else uses the task
    // table.
    g_taskTable.stop = 0;
    DestroyWindow(dlg);
    UnregisterClass("ModalLoopDlg", 0);
}

TEST_F(MainWinTest, TraceClassesComeAndGoWithTheFrameClasses) {
    struct Case {
        int answer;
        int loaded;
        int unregistersAfterLoad;   // a failed load unregisters at once
    };
    // The first row registers, loads and unregisters at FrameEnd. The second fails to register, so
    // the load answers 0 and there is nothing to unregister at any point.
    const Case cases[] = {{1, 1, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The reset is repeated within the loop because each row loads the library again and ends
        // by tearing the frame down.
        UserReset();
        MainWinReset();
        ASSERT_EQ(IniLoad(nullptr), kErrOk);
        g_traceRegisters = 0;
        g_traceUnregisters = 0;
        g_traceAnswer = c.answer;
        FrameHooks hooks{};
        hooks.traceClassesRegister = TraceRegister;
        hooks.traceClassesUnregister = TraceUnregister;
        FrameSetHooks(hooks);
        EXPECT_EQ(ResLibLoad(nullptr), c.loaded);
        EXPECT_EQ(g_traceRegisters, 1);
        EXPECT_EQ(g_traceUnregisters, c.unregistersAfterLoad);
        WNDCLASS wc{};
        EXPECT_EQ(GetClassInfo(AppInstance, kClassFrame, &wc) != 0, c.loaded == 1);
        FrameEnd();
        // Unregistered once, and only when the registration succeeded.
        EXPECT_EQ(g_traceUnregisters, c.loaded);
        // Ending twice must not unregister twice; the count stays at 1 after a good load and at 0
        // after a failed one.
        FrameEnd();
        EXPECT_EQ(g_traceUnregisters, c.loaded);
        UserClearQuit();
    }
}

// The frame loaded, with the hooks of the palette, toolkit help and macro
// recorder, and the resource texts the recorder's keyword comes from.
class LoadedFrameTest : public MainWinTest {
protected:
    void SetUp() override {
        MainWinTest::SetUp();
        g_paletteCalls = 0;
        g_paletteChanged = false;
        g_help.clear();
        g_recording = false;
        g_recorded.clear();
        g_controlMessages.clear();
        // Starts from the set that MainWinFrameHooks returns, not from the one the base fixture
        // has just installed, and replaces four entries. Commands therefore do not go to
        // RecordCommand in these tests.
        FrameHooks hooks = MainWinFrameHooks();
        hooks.realizePalette = RealizePalette;
        hooks.toolkitHelp = Help;
        hooks.macroRecording = Recording;
        hooks.recordMacroText = Record;
        FrameSetHooks(hooks);
        ASSERT_EQ(ResTextLoadMain(kAppTextFile), kErrOk);
        ASSERT_TRUE(Load());
        frame_ = Fs().frame;
        // Position and size are noted after the load and before a test can change them, so
        // TearDown can put them back.
        place_ = ScreenWindowPlacement();
        width_ = ScreenWidth();
        height_ = ScreenHeight();
    }
    void TearDown() override {
        // Sizing the frame sizes the Linux window; later tests of the same
        // process expect the desktop they started with.
        ScreenMoveWindow(place_.left, place_.top, width_, height_);
        MainWinTest::TearDown();
        // The texts are released after the windows, in the reverse order of loading.
        ResTextFreeMain();
    }
    HWND frame_ = 0;
    RECT place_{};
    int width_ = 0;
    int height_ = 0;
};

TEST_F(LoadedFrameTest, OwnerDrawnItemsGoToTheControlThatAsked) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ControlProc;
    wc.hInstance = AppInstance;
    wc.lpszClassName = "OwnerDrawnTestControl";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND control = CreateWindow("OwnerDrawnTestControl", nullptr, WS_CHILD, 0, 0, 10, 10, frame_,
                                static_cast<HMENU>(241), AppInstance, nullptr);
    ASSERT_NE(control, 0);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = 241;
    dis.hwndItem = control;
    // The frame must hand back the control's answer as its own result, not just pass the message
    // on.
    EXPECT_EQ(SendMessage(frame_, WM_DRAWITEM, 241, reinterpret_cast<LPARAM>(&dis)), 0x55);
    EXPECT_EQ(g_controlMessages, std::vector<UINT>{WM_DRAWITEM});

    // No control (or a destroyed one): nothing is passed on.
    DestroyWindow(control);
    // Here the handle is not zero but names a window that no longer exists. The later calls cover
    // a zero handle and a null structure pointer; none of them may add to the log.
    SendMessage(frame_, WM_DRAWITEM, 241, reinterpret_cast<LPARAM>(&dis));
    dis.hwndItem = 0;
    SendMessage(frame_, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    SendMessage(frame_, WM_DRAWITEM, 0, 0);
    EXPECT_EQ(g_controlMessages.size(), 1u);
}

TEST_F(LoadedFrameTest, PaletteMessagesRealiseUnlessIconicOrSelfCaused) {
    struct Case {
        const char* why;
        UINT msg;
        bool iconic;
        bool selfCaused;
        bool changed;
        int calls;
        LRESULT answer;
    };
    const Case cases[] = {
        {"new palette, colours changed", WM_QUERYNEWPALETTE, false, false, true, 1, 1},
        {"new palette, nothing changed", WM_QUERYNEWPALETTE, false, false, false, 1, 0},
        {"another window changed the palette", WM_PALETTECHANGED, false, false, true, 1, 1},
        {"the frame changed it itself", WM_PALETTECHANGED, false, true, true, 0, 0},
        {"iconic frame", WM_QUERYNEWPALETTE, true, false, true, 0, 0},
        {"iconic frame, palette changed", WM_PALETTECHANGED, true, false, true, 0, 0},
    };
    ShowWindow(frame_, SW_SHOWNORMAL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ShowWindow(frame_, c.iconic ? SW_MINIMIZE : SW_RESTORE);
        ASSERT_EQ(IsIconic(frame_) != 0, c.iconic);
        // Changing the window state queues paint messages of its own. Running them now leaves a
        // clean update region, so the last check of the row sees just the effect of the palette
        // message.
        UserRunUntilIdle();
        g_paletteCalls = 0;
        g_paletteChanged = c.changed;
        // wParam tells who changed the palette, and the frame has to ignore a change it made
        // itself.
        WPARAM w = c.selfCaused ? frame_ : 0;
        EXPECT_EQ(SendMessage(frame_, c.msg, w, 0), c.answer);
        EXPECT_EQ(g_paletteCalls, c.calls);
        // A realisation repaints the frame.
        RECT update{};
        EXPECT_EQ(GetUpdateRect(frame_, &update, FALSE) != 0, c.calls != 0);
    }
}

TEST_F(LoadedFrameTest, ToolkitHelpMessage) {
    SendMessage(frame_, kMsgToolkitHelp, 7, 0x1234);
    ASSERT_EQ(g_help.size(), 1u);
    EXPECT_EQ(g_help[0].first, 7u);
    EXPECT_EQ(g_help[0].second, 0x1234);
}

TEST_F(LoadedFrameTest, SystemMenuMovesAndSizesAreRecorded) {
    ShowWindow(frame_, SW_SHOWNORMAL);
    UserRunUntilIdle();
    char keyword[40] = {};
    ResTextCopy(kTextMacroWindowKeyword, keyword, sizeof keyword);
    std::string kw = keyword;
    ASSERT_FALSE(kw.empty());
    FrameState& fs = *FrameStateGet();

    // Moves by the program itself are not recorded, nor anything while no
    // macro is being recorded.
    g_recording = true;
    MoveWindow(frame_, 10, 20, 400, 300, TRUE);
    // Now the conditions are the other way round: the flag says that the system menu was used, but
    // no recording is running. Neither half is enough alone.
    g_recording = false;
    fs.recordMove = 1;
    MoveWindow(frame_, 12, 22, 400, 300, TRUE);
    EXPECT_TRUE(g_recorded.empty());

    // The frame is the Linux window: a move places that window on the
    // Linux display and leaves the frame over the whole desktop, so there
    // is no move of the frame to record; a size is the frame's too.
    g_recording = true;
    fs.recordMove = 1;
    SetWindowPos(frame_, 0, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(ScreenWindowPlacement().left, 40);
    EXPECT_EQ(ScreenWindowPlacement().top, 50);
    // The move flag is cleared by hand, so the size flag is the only one that can cause the next
    // record.
    fs.recordMove = 0;
    fs.recordSize = 1;
    SetWindowPos(frame_, 0, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(g_recorded.size(), 1u);
    // Position fields stay empty for a size, hence the two leading separators before 320 and 240.
    EXPECT_EQ(g_recorded[0], "{" + kw + " ;;320;240}");
    // One system-menu command records once.
    SetWindowPos(frame_, 0, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(g_recorded.size(), 1u);
}

// A size through the system menu that also moves the frame (its top or
// left edge dragged) is recorded as the size it is.
TEST_F(LoadedFrameTest, SystemMenuSizeThatAlsoMovesIsRecorded) {
    ShowWindow(frame_, SW_SHOWNORMAL);
    // Gives the frame a known starting rectangle. It is set before recording begins, so it leaves
    // no entry.
    SetWindowPos(frame_, 0, 100, 100, 400, 300, SWP_NOZORDER);
    char keyword[40] = {};
    ResTextCopy(kTextMacroWindowKeyword, keyword, sizeof keyword);
    g_recording = true;
    g_recorded.clear();

    FrameStateGet()->recordSize = 1;
    // From 100,100 at 400 by 300 the frame goes to 80,90 at 420 by 310, so position and size
    // change in one call. The size flag decides the form of the text, and the new position does
    // not appear in it.
    SetWindowPos(frame_, 0, 80, 90, 420, 310, SWP_NOZORDER);
    ASSERT_EQ(g_recorded.size(), 1u);
    EXPECT_EQ(g_recorded[0], "{" + std::string(keyword) + " ;;420;310}");
    // The command is recorded once.
    SetWindowPos(frame_, 0, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(g_recorded.size(), 1u);
    g_recording = false;
}

}  // namespace
