// The screen's host services as an add-in calls them: the program runs as
// a user started it, the project's test add-in is attached, and every call
// goes through the add-in's own vector. The tests read what the user sees
// change: the cell pointer answered where the user put it, the mode moved
// on, the mouse cursor's kind, an add-in's update handler run in place of
// the program's, the mode text over the caption and in the control panel,
// an entry stored as if typed, the window's bars and tabs, the toolkit's
// windows by their tags, the title and status lines with the line a message
// carries, the recorder, a tab renamed, the panel's lines erased, the
// indicators told again, an error that waits for a key, a cell's entry
// text, the nearest of the sixteen colours. Texts and records an add-in hands over are read and written only
// inside its memory.
#include "app/tests/session_steps.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/hostservices.h"
#include "commands/macro/recorder.h"
#include "core/addin/abi.h"
#include "core/addin/host.h"
#include "core/addin/tests/addin_fixture.h"
#include "core/app/restext.h"
#include "dialogs/titles/titles.h"
#include "dialogs/windows/windows.h"
#include "display/display.h"
#include "display/state/updates.h"
#include "frame/editline/editline.h"
#include "frame/modes/engine.h"
#include "frame/modes/modetext.h"
#include "frame/modes/status.h"
#include "frame/panel/panel.h"
#include "frame/statusbar/barwin.h"
#include "frame/statusbar/statusbar.h"
#include "model/cells/entry.h"
#include "platform/kernel/memory.h"

namespace {

// What the add-in's update handlers saw: which of them ran, in order.
std::vector<int> g_handlerRuns;
uint32_t HandlerA(const uint8_t*, uint16_t) { g_handlerRuns.push_back(1); return 0; }
uint32_t HandlerB(const uint8_t*, uint16_t) { g_handlerRuns.push_back(2); return 0; }

struct HostServiceSession : SessionSteps {
    void SetUp() override {
        SessionSteps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(addin.ok()) << "TSTADDIN.DLL is built beside the tests";
        AddinListEntry* entry = nullptr;
        // 2: loaded afresh and attached.
        ASSERT_EQ(AddinAttach("TSTADDIN", kScopeProgram, &entry), 2);
        ASSERT_NE(entry, nullptr);
        id = static_cast<uint16_t>(entry->driverId);
        // The table is set up afresh as the add-in comes; the screen's
        // services join it as start-up's upper services do.
        HostServicesOfTheScreenInstall();
        g_handlerRuns.clear();
    }
    void TearDown() override {
        if (main.Running()) AddinDetachAll(kScopeProgram);
        HostServicesOfTheScreenReset();
        SessionSteps::TearDown();
    }
    uint32_t Call(uint16_t service, const std::vector<uint16_t>& words = {}) {
        return addin.CallService(id, service, words);
    }
    // A text in the add-in's memory, as the two words of its far address.
    std::vector<uint16_t> Held(const char* text, uint16_t at = 0) {
        std::strcpy(reinterpret_cast<char*>(addin.MemoryBytes(at)), text);
        return Far(addin.Memory() + at);
    }
    static std::vector<uint16_t> Far(uint32_t far) {
        return {static_cast<uint16_t>(far), static_cast<uint16_t>(far >> 16)};
    }
    static std::vector<uint16_t> Routine(AddinRoutine r) {
        auto v = reinterpret_cast<uintptr_t>(r);
        std::vector<uint16_t> w;
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint16_t>(static_cast<uint64_t>(v) >> (16 * i)));
        return w;
    }
    static std::vector<uint16_t> Join(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // The control panel's pixels right of its edit line, where the mode
    // indicator's box stands.
    std::vector<uint32_t> IndicatorBoxPixels() {
        main.RunUntilIdle();
        HWND edit = PanelEditWindow();
        RECT e{}, p{};
        GetWindowRect(edit, &e);
        GetWindowRect(GetParent(edit), &p);
        UserFlushScreen();
        std::vector<uint32_t> out;
        for (int y = e.top; y < e.bottom; ++y) {
            for (int x = e.right + 8; x < p.right - 2; ++x) out.push_back(main.Pixel(x, y));
        }
        return out;
    }
    static std::string ModePanel() { return BarPanelTextGet(StatusPanelIdOf(kStatusPanelMode)); }
    // The pixels of a window of the panel as the user sees them.
    std::vector<uint32_t> WindowPixels(HWND hwnd) {
        main.RunUntilIdle();
        RECT r{};
        GetWindowRect(hwnd, &r);
        UserFlushScreen();
        std::vector<uint32_t> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) out.push_back(main.Pixel(x, y));
        return out;
    }
    static bool OneColour(const std::vector<uint32_t>& pixels) {
        return std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p == pixels.front(); });
    }
    // The message the panel's line shows, "" when it shows none.
    static std::string Message() {
        char shown[256] = {};
        bool isMessage = false;
        return StatusLineText(shown, sizeof shown, &isMessage) && isMessage ? shown : "";
    }
    static std::string Carried() {
        char line[256] = {};
        return StatusPanelLineText(line, sizeof line) ? line : "";
    }

    addintest::TestAddin addin{"TSTADDIN"};
    uint16_t id = 0;
};

TEST_F(HostServiceSession, TheAddinReadsWhatTheUserDidToTheSheet) {
    struct Case {
        const char* what;
        void (*act)(HostServiceSession*);
        uint16_t service;
        std::vector<uint16_t> words;
        uint32_t answer;
    };
    const uint16_t sheet = static_cast<uint16_t>(AddrSheet(CellPointerGet()));
    const Case cases[] = {
        {"the cell pointer where the user went", [](HostServiceSession* s) { s->GoTo("C5"); }, 862, {},
         testsupport::CellAt("C5")},
        {"one pane: the first is active", [](HostServiceSession*) {}, 85, {}, 0},
        {"END pressed", [](HostServiceSession* s) { s->Press(VK_END); }, 195, {}, 1},
        {"END pressed again", [](HostServiceSession* s) { s->Press(VK_END); }, 195, {}, 0},
        {"no file prefix", [](HostServiceSession*) {}, 196, {}, 0},
        {"the beep is on", [](HostServiceSession*) {}, 355, {}, 1},
        {"the sheet on screen is not locked away", [](HostServiceSession*) {}, 118, {sheet}, 0},
        {"a sheet number beyond the last", [](HostServiceSession*) {}, 118, {300}, 0},
        {"at rest in the ready mode (the entry object's bit 1)", [](HostServiceSession*) {}, 624, {}, 2},
        {"the anchor of a range the user points",
         [](HostServiceSession* s) {
             s->GoTo("A1");
             s->Type("+");
             s->Press(VK_DOWN);
             s->Type(".");
             s->Press(VK_DOWN, 2);
         },
         884, {}, testsupport::CellAt("A2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act(this);
        EXPECT_EQ(Call(c.service, c.words), c.answer);
    }
    Press(VK_ESCAPE, 3);
}

TEST_F(HostServiceSession, ThePointerOfTheLowerPaneIsAnsweredOnceTheUserMovesThere) {
    // The split comes above the pointer's row.
    Press(VK_DOWN, 3);
    ASSERT_EQ(Call(198), 0u) << "the window split one pane above the other";
    ASSERT_EQ(Call(85), 0u);
    ASSERT_EQ(Call(86, {1}), 0u);
    EXPECT_EQ(Call(85), 1u);
    GoTo("D9");
    EXPECT_EQ(Call(862), testsupport::CellAt("D9"));
}

TEST_F(HostServiceSession, TheModeMovesOnToItsSuccessorAndBackToReady) {
    struct Case {
        uint16_t mode, advanced, reset;
    };
    // Pointing (5) goes on to ready (1); a value entry (4) stays; editing
    // (6) survives a reset.
    const Case cases[] = {{5, 1, 0}, {4, 3, 0}, {6, 0, 0}, {2, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ViewModeSet(c.mode);
        EXPECT_EQ(Call(331), 0u);
        EXPECT_EQ(ViewMode(), c.advanced);
        ViewModeSet(c.mode);
        Call(82);
        EXPECT_EQ(ViewMode(), c.mode == 6 ? 6 : c.reset);
    }
    ViewModeSet(0);
}

TEST_F(HostServiceSession, TheCursorKindAndItsBusyPhases) {
    uint16_t ready = MouseCursorKind();
    EXPECT_EQ(Call(228), ready);
    EXPECT_EQ(Call(234, {5}), ready) << "the previous kind";
    EXPECT_EQ(Call(228), 5u);
    EXPECT_EQ(Call(447, {ready}), 5u);
    EXPECT_EQ(MouseCursorKind(), ready);
    EXPECT_EQ(GetCursor(), CursorShape()) << "shown at once";

    Call(234, {static_cast<uint16_t>(0x80 | ready)});
    EXPECT_TRUE(CursorBusy());
    EXPECT_EQ(GetCursor(), LoadCursor(0, MAKEINTRESOURCE(IDC_WAIT)));
    Call(234, {static_cast<uint16_t>(0x40 | ready)});
    EXPECT_FALSE(CursorBusy());
    // An end with no busy phase open stays at none.
    Call(234, {static_cast<uint16_t>(0x40 | ready)});
    EXPECT_EQ(CursorBusyNesting(), 0u);
}

TEST_F(HostServiceSession, AnAddinsWindowHandlerRunsInsteadOfTheProgramsUntilPopped) {
    ASSERT_EQ(Call(419, Join({2}, Routine(HandlerA))), 0u);
    ASSERT_EQ(Call(419, Join({2}, Routine(HandlerB))), 0u);
    Call(225);
    EXPECT_EQ(g_handlerRuns, std::vector<int>({2})) << "the last one pushed runs";
    Call(235, {2});
    g_handlerRuns.clear();
    Call(225);
    EXPECT_EQ(g_handlerRuns, std::vector<int>({1})) << "the one beneath comes back";
    Call(235, {2});
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerWindow), &ViewWindowUpdate);

    // Kind 7 puts the routine in the window slot and empties the others;
    // popping all three gives back the program's handlers.
    ASSERT_EQ(Call(419, Join({7}, Routine(HandlerA))), 0u);
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerPointer), nullptr);
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerPanel), nullptr);
    g_handlerRuns.clear();
    Call(225);
    EXPECT_EQ(g_handlerRuns, std::vector<int>({1}));
    Call(235, {0x10});
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerPointer), &ViewPointerUpdate);
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerWindow), &ViewWindowUpdate);
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerPanel), &ViewPanelUpdate);

    // The user still sees the sheet follow the keys afterwards.
    Entry("7");
    EXPECT_EQ(At("A1"), "N7");
}

TEST_F(HostServiceSession, AFifthSaveOfOneSlotIsRefusedAndChangesNothing) {
    for (int i = 0; i < kHandlerStackDepth; ++i) ASSERT_EQ(Call(419, Join({4}, Routine(HandlerA))), 0u) << i;
    EXPECT_EQ(Call(419, Join({4}, Routine(HandlerB))), static_cast<uint32_t>(kErrMemFull));
    EXPECT_EQ(ViewUpdateStackDepth(kHandlerPanel), kHandlerStackDepth);
    Call(225);
    EXPECT_EQ(g_handlerRuns, std::vector<int>({1})) << "the refused routine never runs";
    for (int i = 0; i < kHandlerStackDepth; ++i) Call(235, {4});
    EXPECT_EQ(ViewUpdateHandlerGet(kHandlerPanel), &ViewPanelUpdate);
}

TEST_F(HostServiceSession, TheModeTextShowsOverTheCaptionAndTheStandardOneComesBack) {
    const std::vector<uint32_t> ready = IndicatorBoxPixels();
    ASSERT_FALSE(ready.empty());
    ASSERT_EQ(Call(1002, Held("REGNER")), 0u);
    ASSERT_NE(ModeCustomText(), nullptr);
    EXPECT_STREQ(ModeCustomText(), "REGNER");
    EXPECT_NE(IndicatorBoxPixels(), ready) << "the control panel's box shows the text at once";
    EXPECT_EQ(ModePanel(), "REGNER");
    ASSERT_NE(TitleBarOnShow(), nullptr);
    EXPECT_STREQ(TitleBarOnShow(), "REGNER") << "over the caption";
    Shot("hostservices_modetext.png");
    EXPECT_EQ(Call(349), 0u);
    EXPECT_EQ(ModeCustomText(), nullptr);
    EXPECT_NE(ModePanel(), "REGNER");
    EXPECT_EQ(TitleBarOnShow(), nullptr);
    EXPECT_EQ(IndicatorBoxPixels(), ready);

    // A far address that names nothing is refused, and the indicator stays.
    EXPECT_EQ(Call(1002, {0x1234, 0x0005}), static_cast<uint32_t>(kErrAddinServiceBad));
    EXPECT_EQ(ModeCustomText(), nullptr);
}

TEST_F(HostServiceSession, AnAddinsTextWithoutItsEndIsReadOnlyToTheEndOfItsBlock) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(block, 0);
    FARADDR far = GlobalLockFar(block);
    std::memset(FarPtr(far), 'A', 16);
    EXPECT_EQ(Call(1002, Far(far)), 0u);
    ASSERT_NE(ModeCustomText(), nullptr);
    EXPECT_EQ(std::string(ModeCustomText()), std::string(16, 'A'));
    Call(349);
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST_F(HostServiceSession, ARecordTheHostWritesMustFitInTheAddinsMemory) {
    // The style record of an attribute word is 14 bytes.
    struct Case {
        DWORD block;
        uint32_t answer;
    };
    const Case cases[] = {{10, static_cast<uint32_t>(kErrAddinServiceBad)}, {14, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, c.block);
        ASSERT_NE(block, 0);
        FARADDR far = GlobalLockFar(block);
        std::memset(FarPtr(far), 0xAA, c.block);
        EXPECT_EQ(Call(439, Join(Join(Far(far), {0, 0}), {0x0001, 0})), c.answer);
        auto* bytes = static_cast<uint8_t*>(FarPtr(far));
        bool untouched = std::all_of(bytes, bytes + c.block, [](uint8_t b) { return b == 0xAA; });
        EXPECT_EQ(untouched, c.answer != 0);
        GlobalUnlock(block);
        GlobalFree(block);
    }
    // A sheet that no open file holds selects nothing.
    EXPECT_EQ(Call(364, {200}), 0xFFFFFFFFu);
    EXPECT_EQ(Call(364, {static_cast<uint16_t>(AddrSheet(CellPointerGet()))}), 0u);
}

TEST_F(HostServiceSession, AnEntryTheAddinStoresIsClassifiedAsIfTyped) {
    struct Case {
        const char* cell;
        const char* text;
        uint32_t answer;
        const char* stored;
    };
    // The formula waits for the next recalculation for its value; one that
    // does not compile is answered -1 and leaves the cell empty.
    const Case cases[] = {
        {"B2", "12", 0, "N12"},
        {"B3", "+B2*2", 0, "F+B2*2=?"},
        {"B4", "Budsjett", 0, "L'Budsjett"},
        {"B5", "+B2*", 0xFFFFFFFFu, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t cell = testsupport::CellAt(c.cell);
        EXPECT_EQ(Call(878, Join(Far(cell), Held(c.text))), c.answer);
        Call(699);
        EXPECT_EQ(At(c.cell), c.stored);
    }
    Press(VK_F9);
    EXPECT_EQ(Value("B3"), "24");

    // A cell on a sheet no open file holds, or below the last row, is no
    // cell: refused, and nothing is kept for it.
    for (CellAddr cell : {AddrMake(3, 3, 250), AddrMake(3, 8192, AddrSheet(CellPointerGet()))}) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(Call(878, Join(Far(cell), Held("12"))), static_cast<uint32_t>(kErrBadRef));
        EXPECT_EQ(Call(699), 0u);
        EXPECT_EQ(wstest::CellText(cell), "");
    }
}

TEST_F(HostServiceSession, TheToolkitsWindowsCrossAsTags) {
    const uint32_t top = Call(602);
    ASSERT_NE(top, 0u);
    const std::vector<uint16_t> tag = Far(top);
    HWND window = static_cast<HWND>(Call(635, tag));
    EXPECT_TRUE(IsWindow(window));
    const uint32_t current = Call(633);
    EXPECT_EQ(current, DlgCtx().current != nullptr ? DlgCtx().current->tag : 0u);

    // Tags and addresses that name nothing are answered with nothing, and
    // nothing changes: the current window stays, no record is made.
    const std::vector<uint16_t> none = {0x4321, 0x0765};
    struct Case {
        uint16_t service;
        std::vector<uint16_t> words;
        uint32_t answer;
    };
    const Case cases[] = {
        {606, none, 0},                                  // a record of no kind
        {607, none, 0},
        {608, Join({window}, none), 0},
        {610, none, 0},
        {611, none, 0},
        {612, Join(none, {0, 1}), static_cast<uint32_t>(kErrAddinServiceBad)},
        {622, Join(Join(tag, {0, 1}), none), static_cast<uint32_t>(kErrAddinServiceBad)},
        {628, none, 0},
        {632, none, 0},
        {634, none, 0},
        {635, none, 0},
        {636, Join(none, {window}), 0},
        {613, Join(Join(none, {window, 0x0400, 0, 0}), {0, 0}), 0},   // no object there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        EXPECT_EQ(Call(c.service, c.words), c.answer);
    }
    EXPECT_EQ(Call(633), current);
    EXPECT_EQ(Call(602), top);
    EXPECT_EQ(static_cast<HWND>(Call(635, tag)), window);
}

TEST_F(HostServiceSession, TheAddinHidesAndShowsTheWindowsScrollBarsAndTabs) {
    SheetWindowRecord* w = WindowCurrent();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->children, nullptr);
    auto area = [&] {
        main.RunUntilIdle();
        RECT r{};
        GetClientRect(w->children->area, &r);
        return std::make_pair(r.right - r.left, r.bottom - r.top);
    };
    const auto shown = area();
    // What the sheet area gains: the bars give it width and height, the
    // tab row only height. Each answer is the state before.
    struct Case {
        uint16_t service, show;
        uint32_t previous;
        bool wider, taller;
    };
    const Case cases[] = {{1124, 0, 1, true, true}, {1124, 0, 0, true, true}, {1124, 1, 0, false, false},
                          {688, 0, 1, false, true},  {688, 1, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.service << " " << c.show);
        EXPECT_EQ(Call(c.service, {c.show}), c.previous);
        const auto now = area();
        EXPECT_EQ(now.first > shown.first, c.wider);
        EXPECT_EQ(now.second > shown.second, c.taller);
        if (c.service == 1124 && c.show == 0) Shot("hostservices_nobars.png");
    }
    EXPECT_EQ(area(), shown);
}

TEST_F(HostServiceSession, ATitleBarTextReplacesTheTitleUntilTheAddinGivesItBack) {
    std::string title = Text(frame);
    Call(382, Held("Kopierer ..."));
    EXPECT_EQ(Text(frame), "Kopierer ...");
    Call(382, {0, 0});
    EXPECT_EQ(Text(frame), title);
}

TEST_F(HostServiceSession, ABusyMessageShowsInTheStatusLineUntilRestored) {
    EXPECT_EQ(Call(1072, Join(Held("Vent litt"), {1})), 0u);
    EXPECT_STREQ(reinterpret_cast<char*>(addin.MemoryBytes(0)), "Vent litt") << "the add-in keeps its text";
    char shown[80] = {};
    bool isMessage = false;
    ASSERT_TRUE(StatusLineText(shown, sizeof shown, &isMessage));
    EXPECT_TRUE(isMessage);
    EXPECT_STREQ(shown, "Vent litt");
    Call(314);
    EXPECT_FALSE(StatusLineText(shown, sizeof shown, &isMessage) && isMessage);
}

TEST_F(HostServiceSession, TheAddinsLinesGoIntoTheTranscriptUnlessItSuspendedTheRecorder) {
    TranscriptCreate();
    RecorderSwitchOn();
    const std::string line = std::string("{") + ResTextById(3702) + " \"Ferdig\"}";
    const std::vector<uint16_t> record = Join(Join({3702}, Held("\"Ferdig\"")), {0});

    Call(1196);
    EXPECT_NE(MacroRecordSuspended() & kRecorderSuspended, 0);
    Call(686, record);
    EXPECT_EQ(Transcript().text.find(line), std::string::npos) << "nothing is recorded while suspended";
    Call(1197);
    EXPECT_EQ(MacroRecordSuspended() & kRecorderSuspended, 0);
    Call(686, record);
    EXPECT_NE(Transcript().text.find(line), std::string::npos) << Transcript().text;
    RecorderSwitchOff();
}

TEST_F(HostServiceSession, TheAddinRenamesTheSheetOnScreen) {
    // A sheet that no open file holds is not renamed.
    EXPECT_EQ(Call(684, Join(Join({1}, Held("Ukjent")), {300})), 0u);
    EXPECT_EQ(Call(684, Join(Join({1}, Held("Budsjett")), {0xFFFF})), 1u);
    std::vector<std::string> sheets = wstest::Sheets(FileCurrent());
    ASSERT_FALSE(sheets.empty());
    EXPECT_NE(sheets[0].find("Budsjett"), std::string::npos) << sheets[0];
    main.RunUntilIdle();
    Shot("hostservices_renamed.png");
}

TEST_F(HostServiceSession, ThePanelsLinesAreErasedUntilTheUserMoves) {
    Entry("Budsjett");
    const std::vector<uint32_t> edit = WindowPixels(PanelEditWindow());
    const std::vector<uint32_t> panel = WindowPixels(ControlPanelWindow());
    ASSERT_FALSE(OneColour(edit)) << "the line shows the cell's contents";

    EXPECT_EQ(Call(84), 0u);
    EXPECT_TRUE(OneColour(WindowPixels(PanelEditWindow()))) << "the line is empty";
    EXPECT_NE(WindowPixels(ControlPanelWindow()), panel) << "the box lost its address";
    EXPECT_EQ(At("A1"), "L'Budsjett") << "only the screen is erased";
    Shot("hostservices_panelclear.png");

    // The user's next move shows the lines again, as they were.
    Press(VK_DOWN);
    Press(VK_UP);
    EXPECT_EQ(WindowPixels(PanelEditWindow()), edit);
    EXPECT_EQ(WindowPixels(ControlPanelWindow()), panel);
}

TEST_F(HostServiceSession, TheIndicatorsAreToldToTheStatusBarAgain) {
    Press(VK_END);
    main.RunUntilIdle();
    ASSERT_NE(StatusIndicatorWord() & kStatusIndEnd, 0) << "END shows";
    // The bar lost the indicator behind the program's back (an add-in
    // redrew it); the program still thinks it is shown.
    StatusIndicatorNotify(611, false, 0, kStatusIndEnd);
    main.RunUntilIdle();
    ASSERT_EQ(StatusIndicatorWord() & kStatusIndEnd, 0);

    // An update alone tells the bar nothing new; after the resend it does.
    Call(225);
    main.RunUntilIdle();
    ASSERT_EQ(StatusIndicatorWord() & kStatusIndEnd, 0);
    EXPECT_EQ(Call(330), 0u);
    Call(225);
    main.RunUntilIdle();
    EXPECT_NE(StatusIndicatorWord() & kStatusIndEnd, 0) << "END shows again";
    Press(VK_END);
    main.RunUntilIdle();
    EXPECT_EQ(StatusIndicatorWord() & kStatusIndEnd, 0);
}

TEST_F(HostServiceSession, AnErrorTheAddinRaisesWaitsForAKeyAndTheEntryGoesOn) {
    // Nothing to show for 0.
    EXPECT_EQ(Call(1080, {0}), 0u);
    EXPECT_EQ(Message(), "");

    Type("12");
    const ModeId typing = ModeCurrent();
    EXPECT_EQ(Call(1080, {kErrProtectedCell}), 0u);
    main.RunUntilIdle();
    EXPECT_EQ(Message(), ResTextById(kErrProtectedCell));
    EXPECT_EQ(ModeIndicatorGet(), kModeIndError);
    EXPECT_EQ(ModePanel(), ModeIndicatorText(kModeIndError)) << "the error, not the entry's mode, shows";
    const std::vector<uint32_t> shown = IndicatorBoxPixels();
    Shot("hostservices_modeerror.png");

    // The key that takes the message away is not typed into the entry.
    Press(VK_ESCAPE);
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(ModeCurrent(), typing);
    EXPECT_NE(IndicatorBoxPixels(), shown) << "the entry's mode again";
    Press(VK_RETURN);
    EXPECT_EQ(At("A1"), "N12");
}

TEST_F(HostServiceSession, MessagesInTheStatusSlotsLeaveTheIndicatorAlone) {
    const uint16_t indicator = ModeIndicatorGet();
    EXPECT_EQ(Call(1073, {kErrProtectedCell, 2}), 0u);
    EXPECT_EQ(Message(), ResTextById(kErrProtectedCell));
    EXPECT_EQ(ModeIndicatorGet(), indicator);

    // The lowest slot shows; the add-in's text is the line's own copy.
    EXPECT_EQ(Call(315, Join({0}, Held("Kopierer ..."))), 0u);
    std::strcpy(reinterpret_cast<char*>(addin.MemoryBytes(0)), "Annet");
    EXPECT_EQ(Message(), "Kopierer ...");
    EXPECT_EQ(ModeIndicatorGet(), indicator);
    Call(316, {0});
    EXPECT_EQ(Message(), ResTextById(kErrProtectedCell)) << "slot 2 shows once slot 0 is cleared";
    Call(316, {2});
    EXPECT_EQ(Message(), "");

    // A slot beyond the last and a text that names nothing change nothing.
    EXPECT_EQ(Call(1073, {kErrProtectedCell, kStatusSlots}), 0u);
    EXPECT_EQ(Call(315, Join({1}, {0x1234, 0x0005})), static_cast<uint32_t>(kErrAddinServiceBad));
    EXPECT_EQ(Message(), "");
}

TEST_F(HostServiceSession, APanelLineGoesWithTheNextMessageOnly) {
    EXPECT_EQ(Call(313, {7990}), 0u);
    EXPECT_EQ(Carried(), "") << "nothing shows before a message";
    Call(1073, {kErrProtectedCell, 1});
    EXPECT_EQ(Carried(), ResTextById(7990));
    Call(316, {1});
    Call(1073, {kErrProtectedCell, 1});
    EXPECT_EQ(Carried(), "") << "the next message carries none";
    Call(316, {1});

    // A list of texts in the add-in's memory: far addresses, then 0.
    Held("Ja", 0);
    Held("Nei", 16);
    uint8_t* list = addin.MemoryBytes(64);
    AbiPutU32(list, addin.Memory() + 0);
    AbiPutU32(list + 4, addin.Memory() + 16);
    AbiPutU32(list + 8, 0);
    EXPECT_EQ(Call(1045, Join(Far(addin.Memory() + 64), {0})), 0u);
    Call(1072, Join(Held("Lagre endringene?", 128), {0}));
    EXPECT_EQ(Carried(), "Ja  Nei");
    main.RunUntilIdle();
    Shot("hostservices_panelline.png");
    Call(314);

    // 0xFFFE takes a pending line back; a list whose end lies beyond the
    // add-in's block is refused and leaves no line.
    Call(313, {7990});
    Call(313, {kStatusPanelLineNone});
    Call(1073, {kErrProtectedCell, 1});
    EXPECT_EQ(Carried(), "");
    Call(316, {1});
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(block, 0);
    FARADDR far = GlobalLockFar(block);
    AbiPutU32(static_cast<uint8_t*>(FarPtr(far)), addin.Memory());
    AbiPutU32(static_cast<uint8_t*>(FarPtr(far)) + 4, addin.Memory() + 16);
    EXPECT_EQ(Call(1045, Join(Far(far), {0})), static_cast<uint32_t>(kErrAddinServiceBad));
    Call(1073, {kErrProtectedCell, 1});
    EXPECT_EQ(Carried(), "");
    Call(316, {1});
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST_F(HostServiceSession, TheAddinReadsACellsEntryTextAsEditingWouldStartIt) {
    GoTo("B2");
    Entry("12", VK_DOWN);
    Entry("'Budsjett", VK_DOWN);
    Entry("+B2*2", VK_DOWN);
    // A number a computation left, too wide for General.
    ASSERT_EQ(CellStoreNumberValue(testsupport::CellAt("B5"), 1e100L), 0);
    struct Case {
        const char* cell;
        const char* text;
    };
    // A number too wide for General comes in a form that stores the same
    // number again, never as asterisks.
    const Case cases[] = {{"B2", "12"}, {"B3", "'Budsjett"}, {"B4", "+B2*2"}, {"B5", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        std::memset(addin.MemoryBytes(0), 'x', 32);
        const char* got = reinterpret_cast<char*>(addin.MemoryBytes(0));
        const uint32_t length = Call(879, Join(Far(addin.Memory()), Far(testsupport::CellAt(c.cell))));
        EXPECT_EQ(length, std::strlen(got));
        if (c.text != nullptr) {
            EXPECT_STREQ(got, c.text);
        } else {
            EXPECT_EQ(std::strchr(got, '*'), nullptr) << got;
        }
        // Stored back, the add-in's text gives the cell it came from.
        const std::string before = At(c.cell);
        Call(878, Join(Far(testsupport::CellAt(c.cell)), Far(addin.Memory())));
        Call(699);
        Press(VK_F9);
        EXPECT_EQ(At(c.cell), before);
    }

    // A blank cell leaves the buffer alone.
    std::memset(addin.MemoryBytes(0), 'x', 4);
    EXPECT_EQ(Call(879, Join(Far(addin.Memory()), Far(testsupport::CellAt("H9")))), 0u);
    EXPECT_EQ(addin.MemoryBytes(0)[0], 'x');

    // A buffer too small for the text, and cells no open file holds.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(block, 0);
    FARADDR far = GlobalLockFar(block);
    std::memset(FarPtr(far), 0xAA, 4);
    EXPECT_EQ(Call(879, Join(Far(far), Far(testsupport::CellAt("B3")))), static_cast<uint32_t>(kErrAddinServiceBad));
    auto* bytes = static_cast<uint8_t*>(FarPtr(far));
    EXPECT_TRUE(std::all_of(bytes, bytes + 4, [](uint8_t b) { return b == 0xAA; }));
    GlobalUnlock(block);
    GlobalFree(block);
    for (CellAddr cell : {AddrMake(3, 3, 250), AddrMake(3, 8192, AddrSheet(CellPointerGet()))}) {
        EXPECT_EQ(Call(879, Join(Far(addin.Memory()), Far(cell))), static_cast<uint32_t>(kErrBadRef));
    }
}

}  // namespace

TEST_F(HostServiceSession, TheAddinAsksForTheNearestOfTheSixteenColours) {
    // The sixteen colours as a user of a 16-colour display sees them.
    struct Case {
        const char* what;
        uint8_t r, g, b;
        uint32_t index4;
    };
    const Case cases[] = {
        {"black itself", 0, 0, 0, 0},
        {"almost white", 0xF0, 0xFA, 0xFF, 1},
        {"a red", 0xF0, 0x10, 0x08, 2},
        {"orange is nearer yellow (126) than red (129)", 0xFF, 0x81, 0x00, 5},
        {"a dark red", 0x70, 0x00, 0x00, 8},
        {"a mid grey goes to the dark grey (48) over the light (144)", 0x90, 0x90, 0x90, 15},
        {"light grey itself", 0xC0, 0xC0, 0xC0, 14},
        {"halfway between black and dark red: the first wins", 0x40, 0x00, 0x00, 0},
        {"teal", 0x00, 0x70, 0x78, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t rgb = c.r | (c.g << 8) | (static_cast<uint32_t>(c.b) << 16);
        EXPECT_EQ(Call(434, Far(rgb)), c.index4);
    }
}
