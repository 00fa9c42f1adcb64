// The small hooks of the host services: the redraw requests, the text
// lists handed to the commands, the busy cursor and the panel text hook.
#include <cstdlib>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/mainloop.h"
#include "display/display.h"
#include "display/host/hoststate.h"
#include "display/host/panelhook.h"
#include "display/host/redisplay.h"
#include "display/layer/fmtmodule.h"
#include "display/classic/glue.h"
#include "display/layer/layerlink.h"
#include "display/windows/sheetwin.h"
#include "display/state/panelerr.h"
#include "display/state/state.h"
#include "display/props/setter.h"

namespace {

// The callbacks the tests install append a line here per call, so comparing the whole vector
// checks order, arguments and number of calls together. Those callbacks capture nothing, so
// whatever they record has to live outside the fixture.
std::vector<std::string> g_calls;
std::string g_block;
// -1 means no receiver has run; the two text list receivers set 0 and 1.
int g_kind = -1;

class HostHooksTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Runs before and after a test because everything it touches is process-wide. FmtHostReset
    // does not empty the callback table, so the table is assigned afresh on its own line.
    static void Reset() {
        FmtHostReset();
        FmtHostCallsGet() = FmtHostCalls{};
        TaskTableReset();
        DisplayStateReset();
        DisplayReset();
        PanelTextHookRemove();
        PanelTextInterfaceSet(nullptr);
        // The panel hook test expects bit 0x04 of this byte to be clear before it announces its
        // table, so a value left by an earlier test would fail it.
        FmtDisplayOptionByte(1) = 0;
        PromptRefreshMarkByte() = 0;
        FmtLink().busy = 0;
        g_calls.clear();
        g_block.clear();
        g_kind = -1;
        PanelErrorShow();
    }
};

TEST_F(HostHooksTest, RedisplayAllMarksTheWholeDisplayAndCallsTheDrawingLayer) {
    // A reference to the live table: assigning a member joins the callback at once, with no
    // further call to install it.
    FmtHostCalls& c = FmtHostCallsGet();
    c.extentsLater = [] { g_calls.push_back("later"); };
    c.extentsNow = [] { g_calls.push_back("now"); };
    c.drawObjRefreshSheets = [](int f) { g_calls.push_back("sheets " + std::to_string(f)); };
    c.drawLayerRefreshCurrent = [](int f) { g_calls.push_back("layer " + std::to_string(f)); };
    EXPECT_EQ(FmtRedisplayAll(), 0);
    EXPECT_TRUE(DisplayStateLive().viewFlags & kVfRedrawWhole);
    // Either bit will do, since a requested task may be waiting or already due.
    EXPECT_TRUE(g_taskTable.flags[kTaskScreenUpdate] & (kTaskPending | kTaskReady));
    EXPECT_EQ(PromptRefreshMarkByte(), 255);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"later", "now", "sheets 1", "layer 1"}));
    // With nothing joined, only the display's own marks.
    FmtHostCallsGet() = FmtHostCalls{};
    // All four callbacks are unset now, so the redraw has to get by without them and still answer
    // 0.
    EXPECT_EQ(FmtRedisplayAll(), 0);
}

TEST_F(HostHooksTest, TheScreenIsClearedAsOneRectangleAfterTheScreenIsSelected) {
    FmtHostCalls& c = FmtHostCallsGet();
    c.screenSelect = [] { g_calls.push_back("select"); };
    c.screenRectangle = [](int l, int t, int r, int b, int fill) {
        g_calls.push_back(std::to_string(l) + "," + std::to_string(t) + "-" + std::to_string(r) + "," +
                          std::to_string(b) + " " + std::to_string(fill));
    };
    EXPECT_EQ(ScreenClearAll(), 0);
    // The selection has to come first, or the rectangle would go to whatever screen was current
    // before. Both axes run from 0 to 4095, with fill 1.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"select", "0,0-4095,4095 1"}));
}

TEST_F(HostHooksTest, FileLinksWithoutAWindowAreThoseOfTheCurrentFileWithoutAName) {
    // The window argument is left unnamed and unchecked; what matters here is kind 3 together with
    // a null name.
    FmtHostCallsGet().drawObjRefreshLinks = [](int kind, int, const char* name) {
        g_calls.push_back(std::to_string(kind) + (name == nullptr ? " unnamed" : " named"));
    };
    FileLinksRefresh();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"3 unnamed"}));
}

TEST_F(HostHooksTest, TextListsAreJoinedForTheReceiverOfTheirKind) {
    FmtHostCalls& c = FmtHostCallsGet();
    // The receiver owns the block it is handed and gives it back with std::free, so the sender
    // must have taken it from malloc. The copy is made before the free, and by byte count, because
    // the zeros between the texts would end a plain string copy early.
    c.textListFirst = [](char* block, uint32_t bytes) {
        g_kind = 0;
        g_block.assign(block, bytes);
        std::free(block);
        return 7;
    };
    c.textListSecond = [](char* block, uint32_t bytes) {
        g_kind = 1;
        g_block.assign(block, bytes);
        std::free(block);
        return 8;
    };
    // Texts follow one another, each ended by a zero, and an empty text ends the list: "ab" takes
    // 3 bytes, "cde" 4 and the empty text 1, so 8 bytes are sent. The array is 13 bytes long, and
    // "tail" with its own zero must not reach the receiver.
    static const char list[] = "ab\0cde\0\0tail";
    struct Case {
        uint8_t kind;
        // How far the list may be read. With 7 the zero after "cde" is the last byte allowed and
        // the closing empty text at offset 7 is out of reach; with 5 the limit falls inside "cde".
        uint32_t bytes;
        // The receiver's own return value, 7 or 8, handed back by TextListSend; 0 when the list is
        // refused and no receiver runs.
        int answer;
        int receiver;
        std::string block;
    } cases[] = {
        {0, sizeof list, 7, 0, std::string("ab\0cde\0\0", 8)},
        {3, sizeof list, 8, 1, std::string("ab\0cde\0\0", 8)},
        {0, 8, 7, 0, std::string("ab\0cde\0\0", 8)},   // ends exactly at the last byte
        {0, 7, 0, -1, ""},                               // the empty text is past the end
        {0, 5, 0, -1, ""},                               // a text runs past the end
        {0, 0, 0, -1, ""},
    };
    for (const Case& t : cases) {
        // Cleared for each row, so that a refused list cannot pass or fail on what the row before
        // it left behind.
        g_kind = -1;
        g_block.clear();
        FmtTextListRequest r;
        r.kind = t.kind;
        r.texts = list;
        r.bytes = t.bytes;
        EXPECT_EQ(TextListSend(r), t.answer) << t.bytes;
        EXPECT_EQ(g_kind, t.receiver) << t.bytes;
        EXPECT_EQ(g_block, t.block) << t.bytes;
    }
    // A refused list is reported by the answer 0 alone and leaves no error pending for the panel.
    EXPECT_EQ(PanelErrorPending(), kErrOk);
}

TEST_F(HostHooksTest, TheBusyBitIsSetOnlyWhileTheCursorShapeChanges) {
    FmtLink().busy = 0x40;
    CursorSetKind(3);
    // The answer packs two values: the busy byte as it was before the call in the low half and the
    // cursor kind in the high half, here 0x0340.
    uint16_t answer = CursorSetShapeBusy();
    EXPECT_EQ(answer & 0xFF, 0x40);
    EXPECT_EQ(answer >> 8, 3);
    EXPECT_EQ(FmtLink().busy, 0x40);
    // The low bit is already on before this call. It must still be on afterwards, so the old byte
    // has to be put back; merely clearing the bit would leave 0x40.
    FmtLink().busy = 0x41;
    EXPECT_EQ(CursorSetShapeBusy() & 0xFF, 0x41);
    EXPECT_EQ(FmtLink().busy, 0x41);
}

// Records its arguments and returns their sum, so a call passed on by the hook shows both in
// g_calls and in the result.
uint32_t Second(uint32_t a, uint32_t b, uint8_t c) {
    g_calls.push_back(std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    return a + b + c;
}

TEST_F(HostHooksTest, ThePanelTextHookPassesCallsOnAndGoesOnceAndBack) {
    PanelTextInterface table;
    table.routines[1] = Second;
    PanelTextInterface other;
    // The hook takes hold only of the table set here; announcing another one changes neither the
    // routine nor the option bit.
    PanelTextInterfaceSet(&table);
    PanelTextTableNotify(&other);   // not the panel's table
    EXPECT_EQ(table.routines[1], Second);
    EXPECT_EQ(FmtDisplayOptionByte(1) & 0x04, 0);
    PanelTextTableNotify(&table);
    EXPECT_EQ(FmtDisplayOptionByte(1) & 0x04, 0x04);
    EXPECT_EQ(table.routines[1], PanelTextHookEntry);
    // A second announcement keeps the routine it replaced the first time.
    PanelTextTableNotify(&table);
    // Had the second announcement saved the slot again, the hook would hold its own entry and call
    // itself without end. The sum 6 and the single record show that Second is still behind it.
    EXPECT_EQ(table.routines[1](1, 2, 3), 6u);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1 2 3"}));
    // Done while the local table still exists, since TearDown runs after it has gone. With the
    // hook removed, the entry has nothing to pass calls to and answers 0.
    PanelTextHookRemove();
    EXPECT_EQ(table.routines[1], Second);
    EXPECT_EQ(PanelTextHookEntry(1, 2, 3), 0u);
}

TEST_F(HostHooksTest, ThePanelRepaintDrawsTheMenuLinesOnlyWhileMenusRunAndThenThePromptArea) {
    static int nesting = 0;
    static uint8_t markSeen = 0;
    FmtHostCalls& c = FmtHostCallsGet();
    c.classicMenuNesting = [] { return nesting; };
    c.menuLinesDraw = [] { g_calls.push_back("lines"); };
    FmtDisplayStart(nullptr, 80, 25);   // the idle update is not run here
    EXPECT_EQ(PendingPromptRun(), 0);
    EXPECT_TRUE(g_calls.empty());
    nesting = 1;
    // Replaced after the display start, because the start puts its own routine in this field.
    FmtHost().promptAreaRoutine = [] {
        markSeen = PromptRefreshMarkByte();
        g_calls.push_back("area");
        return 0;
    };
    // 7 differs both from the 255 shown to the area routine and from the 0 left by Reset, so
    // finding it again afterwards proves that the mark was saved and put back.
    PromptRefreshMarkByte() = 7;
    EXPECT_EQ(PendingPromptRun(), 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"lines", "area"}));
    EXPECT_EQ(markSeen, 255);
    EXPECT_EQ(PromptRefreshMarkByte(), 7);
    nesting = 0;
}

TEST_F(HostHooksTest, AFailedDisplayStartLeavesTheMenusOffAndItsTextForTheStartUp) {
    FmtModuleServices m;
    m.text = [](int id) -> const char* {
        // Static so that the returned pointer outlives the call; it holds good until the next text
        // is asked for.
        static std::string t;
        t = "tekst " + std::to_string(id);
        return t.c_str();
    };
    FmtModuleServicesSet(m);
    static int display = 0;
    static int layer = 0;
    FmtHostCalls& c = FmtHostCallsGet();
    c.displayStartup = [] { return display; };
    c.layerRequest = [](int request, int event) {
        g_calls.push_back("request " + std::to_string(request) + " " + std::to_string(event));
        return layer;
    };
    c.viewUpdatesCatchUp = [] { g_calls.push_back("catch up"); };
    // The layer is requested only when the display start answered 0, hence the missing request in
    // the rows with 1 to 4. A failing layer gives the same text as display answer 1, while answer
    // 4 turns the menus off without a text. Catching up on the views happens in every row.
    struct Case {
        int display, layer;
        uint8_t enabled;
        std::string message;
        std::vector<std::string> calls;
    } cases[] = {
        {0, 0, 1, "", {"request 4 0", "catch up"}},
        {0, 5, 0, "tekst 4356", {"request 4 0", "catch up"}},
        {1, 0, 0, "tekst 4356", {"catch up"}},
        {2, 0, 0, "tekst 4401", {"catch up"}},
        {3, 0, 0, "tekst 4413", {"catch up"}},
        {4, 0, 0, "", {"catch up"}},
    };
    for (const Case& t : cases) {
        // Puts the menu flag and message back between rows. The callbacks joined above stay in
        // place, as the calls recorded in later rows show.
        FmtHostReset();
        g_calls.clear();
        display = t.display;
        layer = t.layer;
        // The answer is 0 even when the start fails; the failure shows in the menu flag and the
        // message.
        EXPECT_EQ(FmtDisplayStart(nullptr, 80, 25), 0);
        EXPECT_EQ(FmtHost().menusEnabled, t.enabled) << t.display << " " << t.layer;
        EXPECT_EQ(std::string(FmtStartupMessage()), t.message) << t.display << " " << t.layer;
        EXPECT_EQ(g_calls, t.calls) << t.display << " " << t.layer;
    }
    // Reset does not touch the module services, so the test has to take its text routine out
    // itself.
    FmtModuleServicesSet(FmtModuleServices{});
}

}  // namespace
