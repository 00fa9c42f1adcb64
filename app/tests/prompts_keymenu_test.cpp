// The add-in key menus in the running program: after an add-in is
// attached, a menu of "no key" and the three invoke keys waits in the
// control panel; the user moves the highlight with the arrows, chooses with
// Enter or the item's first letter, or leaves with Escape, and the add-in
// gets the chosen key. The interaction is back at ready afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/addin/host.h"
#include "core/text/tmbcs.h"
#include "frame/modes/addinprompt.h"
#include "frame/modes/engine.h"
#include "frame/modes/keymenu.h"
#include "frame/modes/prompts.h"
#include "frame/modes/services.h"
#include "frame/modes/status.h"
#include "frame/editline/tests/typing_fixture.h"
#include "model/cells/entry.h"
#include "platform/kernel/memory.h"
#include "platform/screen/testapi.h"

namespace {

class KeyMenuTest : public testsupport::TypingSheetTest {
protected:
    void SetUp() override {
        TypingSheetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(AddinAttach("TSTADDIN", kScopeProgram, &entry_), 2);
        ASSERT_NE(entry_, nullptr);
        // A line of the classic panel's width, whatever the frame's: the
        // tests of paging set their own.
        saved_ = ModeServicesGet();
        ModeServices wide = saved_;
        wide.promptLineColumns = [] { return 80; };
        ModeServicesSet(wide);
    }
    void TearDown() override {
        KeyMenuReset();
        ModeServicesSet(saved_);
        TypingSheetTest::TearDown();
    }
    static std::string PanelLine() {
        char text[256];
        bool message = false;
        if (!StatusLineText(text, sizeof text, &message)) return "";
        char host[512];
        TmbcsToHost(text, host, sizeof host);
        return host;
    }
    uint32_t Key() const { return entry_->flags & kEntryKeyMask; }

    AddinListEntry* entry_ = nullptr;
    ModeServices saved_;
};

TEST_F(KeyMenuTest, TheMenuShowsItsItemsAndTheArrowsMoveTheHighlight) {
    ASSERT_EQ(AddinMenuProgram(), 0);
    Settle();
    EXPECT_TRUE(KeyMenuPending());
    EXPECT_EQ(PanelLine(), "[Tillegg 1]  Tillegg 2  Tillegg 3  Tillegg 4");
    EXPECT_STREQ(ModeIndicatorText(ModeIndicatorGet()), ModeIndicatorText(kModeIndMenu));
    Press(VK_RIGHT);
    Press(VK_RIGHT);
    EXPECT_EQ(PanelLine(), "Tillegg 1  Tillegg 2  [Tillegg 3]  Tillegg 4");
    if (const char* dir = std::getenv("CALCORA_SCREENSHOTS")) {
        HeadlessWritePng((std::string(dir) + "/keymenu.png").c_str());
    }
    // Left from the first item wraps to the last, End and Home jump.
    Press(VK_HOME);
    Press(VK_LEFT);
    EXPECT_EQ(KeyMenuHighlighted(), 3);
    Press(VK_HOME);
    EXPECT_EQ(KeyMenuHighlighted(), 0);
    Press(VK_END);
    EXPECT_EQ(KeyMenuHighlighted(), 3);
}

TEST_F(KeyMenuTest, EnterGivesTheHighlightedKeyToTheAttachedAddin) {
    ASSERT_EQ(AddinMenuProgram(), 0);
    Settle();
    Press(VK_RIGHT);
    Press(VK_RIGHT);
    Press(VK_RETURN);
    EXPECT_FALSE(KeyMenuPending());
    EXPECT_EQ(Key(), 2u);
    EXPECT_EQ(PanelLine(), "") << "the menu leaves the prompt line";
    EXPECT_TRUE(ModeAtReady());
}

TEST_F(KeyMenuTest, AFirstLetterInLowerCaseChoosesItsItem) {
    ASSERT_EQ(AddinMenuProgram(), 0);
    Settle();
    // Every item starts with T: the first of them is chosen, which is no key.
    Type("t");
    EXPECT_FALSE(KeyMenuPending());
    EXPECT_EQ(Key(), 0u);
}

TEST_F(KeyMenuTest, EscapeLeavesTheKeysAsTheyWereAndTypingReachesTheSheetAgain) {
    AddinKeyAssign(entry_, 3);
    ASSERT_EQ(AddinMenuProgram(), 0);
    Settle();
    Press(VK_RIGHT);
    Press(VK_ESCAPE);
    EXPECT_FALSE(KeyMenuPending());
    EXPECT_EQ(Key(), 3u);
    EXPECT_TRUE(ModeAtReady());
    Type("7");
    Press(VK_RETURN);
    long double v = 0;
    EXPECT_TRUE(CellNumberAt(AddrMake(0, 0, 0), &v));
    EXPECT_EQ(v, 7);
}

TEST_F(KeyMenuTest, AKeyNoItemStartsWithBeepsAndTheMenuWaits) {
    ASSERT_EQ(AddinMenuProgram(), 0);
    Settle();
    Type("q");
    EXPECT_TRUE(KeyMenuPending());
    Press(VK_RETURN);
    EXPECT_EQ(Key(), 0u);
    EXPECT_FALSE(KeyMenuPending());
}

TEST_F(KeyMenuTest, ASecondRequestWhileOneIsPendingIsRefused) {
    ASSERT_EQ(AddinMenuProgram(), 0);
    const char* items[] = {"Ja", "Nei"};
    EXPECT_EQ(KeyMenuStart(items, 2, [](int) { std::abort(); }), -1);
    EXPECT_EQ(KeyMenuStart(nullptr, 0, nullptr), -1);
    Settle();
    Press(VK_ESCAPE);
    EXPECT_FALSE(KeyMenuPending());
    // Once answered, the next request runs.
    static int chosen = -2;
    EXPECT_EQ(KeyMenuStart(items, 2, [](int c) { chosen = c; }), 0);
    Settle();
    Type("n");
    EXPECT_EQ(chosen, 1);
}

// A menu longer than the prompt line: a page of items at a time, '>' when
// more follow, and the page turns as the highlight leaves it.
int g_columns = 80;

TEST_F(KeyMenuTest, ALongMenuShowsAPageOfItemsAndTurnsThePageWithTheHighlight) {
    struct Case {
        const char* name;
        int columns;
        int items;
        std::vector<uint16_t> keys;
        const char* line;
    };
    const Case cases[] = {
        // Ten names of nine characters on 80 columns: two blanks would not
        // fit eight of them, so one blank does, and the 80th column marks more.
        {"eight of ten", 80, 10, {},
         "[Element 0] Element 1 Element 2 Element 3 Element 4 Element 5 Element 6 Element 7  >"},
        {"a narrow line", 30, 8, {}, "[Element 0] Element 1 Element 2  >"},
        {"right past the page", 30, 8, {VK_RIGHT, VK_RIGHT, VK_RIGHT}, "[Element 3] Element 4 Element 5  >"},
        {"the last page", 30, 8, {VK_END}, "[Element 7]"},
        {"back to the first", 30, 8, {VK_END, VK_HOME}, "[Element 0] Element 1 Element 2  >"},
        {"all fit", 80, 3, {VK_RIGHT}, "Element 0  [Element 1]  Element 2"},
    };
    ModeServices saved = ModeServicesGet();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_columns = c.columns;
        ModeServices narrow = saved;
        narrow.promptLineColumns = [] { return g_columns; };
        ModeServicesSet(narrow);
        std::vector<std::string> names;
        for (int i = 0; i < c.items; ++i) names.push_back("Element " + std::to_string(i));
        std::vector<const char*> items;
        for (const std::string& n : names) items.push_back(n.c_str());
        ASSERT_EQ(KeyMenuStart(items.data(), c.items, [](int) {}), 0);
        Settle();
        for (uint16_t k : c.keys) Press(k);
        EXPECT_EQ(PanelLine(), c.line);
        Press(VK_ESCAPE);
        EXPECT_FALSE(KeyMenuPending());
    }
    ModeServicesSet(saved);
}

TEST_F(KeyMenuTest, InTheFramesOwnPanelTheHighlightedItemIsAlwaysOnTheLine) {
    ModeServicesSet(saved_);   // the panel's own width
    ASSERT_EQ(AddinMenuProgram(), 0);
    Settle();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        std::string lit = "[Tillegg " + std::to_string(i + 1) + "]";
        EXPECT_NE(PanelLine().find(lit), std::string::npos) << PanelLine();
        if (i == 2) {
            HeadlessWritePng((std::string(std::getenv("CALCORA_HOME")) + "/../keymenu_paged.png").c_str());
        }
        Press(VK_RIGHT);
    }
    Press(VK_ESCAPE);
}

}  // namespace

namespace {

// A table of its own: 'G' at ready asks for a text, whose answer goes to a
// command; a key menu may come in between, as an add-in's would.
std::string g_text;
int g_menuChoice = -2;

class KeyMenuOverPromptTest : public testsupport::TypingSheetTest {
protected:
    void SetUp() override {
        TypingSheetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        g_text.clear();
        g_menuChoice = -2;
        ModeEngineClear();
        ModeTableWriter w;
        size_t readyAt = 0;
        ModeRecord h;
        h.flags = kModeAction | kModeHasRoutine | kModeHasNext;
        h.routine = ModeRoutineAction(ModeReturnToReadyAction());
        ModeId toReady = w.Header(h, &readyAt);
        auto list = [&](ModeAction escape, ModeAction other) {
            ModeRecord k;
            k.flags = kModeKeyList | kModeHasRoutine;
            k.routine = ModeRoutineAction(escape);
            ModeId id = w.Header(k);
            w.Record(ModeRoutineRecord{kRecordHasKey | kRecordHasRoutine, kKeyListAnyChar, ModeRoutineAction(other), 0});
            w.Record(ModeRoutineRecord{kRecordHasKey | kRecordHasRoutine, kKeyListDefault, ModeRoutineAction(other), 0});
            w.EndList();
            return id;
        };
        ModeId textKeys = list(TextPromptCancel, TextPromptKey);
        ModeId menuKeys = list(KeyMenuEscape, KeyMenuKey);
        ModeId errorAck = list(ModeErrorAck, ModeErrorAck);
        ModeRecord c;
        c.flags = kModeCommand | kModeHasRoutine | kModeHasNext;
        c.routine = ModeRoutineCommand([](void* const* args, int count) -> int32_t {
            if (count == 1) g_text = static_cast<const char*>(args[0]);
            return 0;
        });
        c.next = toReady;
        ModeId command = w.Header(c);
        size_t promptIdAt = w.Size();
        for (int i = 0; i < 6; ++i) w.U16(0);
        ModeRecord p;
        p.flags = kModeText | kModeHasNext;
        p.next = toReady;
        ModeId prompt = w.Header(p);
        w.U16(81);
        w.U16(0);
        w.U32(0);
        w.U8(0);
        w.U8(0);
        w.U32(0);
        w.Record(ModeRoutineRecord{kRecordHasNext, 0, 0, command});
        w.Patch16(promptIdAt, prompt);
        ModeRecord r;
        r.flags = kModeKeyList;
        ModeId ready = w.Header(r);
        w.Record(ModeRoutineRecord{kRecordHasKey | kRecordHasNext, 'G', 0, prompt});
        w.Record(ModeRoutineRecord{kRecordHasKey, kKeyListDefault, 0, 0});
        w.EndList();
        w.Patch16(readyAt, ready);
        // The writable descriptors for the prompts add-ins ask for.
        ModeId slots[3] = {};
        for (ModeId& slot : slots) {
            slot = w.Header(ModeRecord{});
            for (int i = 0; i < 4; ++i) w.U16(0);
        }
        ModeTableSet(w.Bytes());
        ModeNamedSet(kNamedRequestSlot, slots[0]);
        ModeNamedSet(kNamedInterruptedSlot, slots[1]);
        ModeNamedSet(kNamedAnswerSlot, slots[2]);
        ModeNamedSet(kNamedReady, ready);
        ModeNamedSet(kNamedReturnToReady, toReady);
        ModeNamedSet(kNamedTextKeys, textKeys);
        ModeNamedSet(kNamedKeyMenu, menuKeys);
        ModeNamedSet(kNamedErrorAck, errorAck);
        ASSERT_EQ(ModeEngineReset(), kErrOk);
        prompt_ = prompt;
    }
    void TearDown() override {
        ModeEngineClear();
        TypingSheetTest::TearDown();
    }
    static void StartMenu() {
        static const char* items[] = {"Ja", "Nei"};
        ASSERT_EQ(KeyMenuStart(items, 2, [](int c) { g_menuChoice = c; }), 0);
        Settle();
    }
    ModeId prompt_ = 0;
};

TEST_F(KeyMenuOverPromptTest, APromptUnderWayStartsAgainAfterTheMenuIsAnswered) {
    struct Case {
        const char* name;
        uint16_t key;   // answers the menu (VK_ESCAPE cancels it)
        int choice;
    };
    const Case cases[] = {{"answered", VK_RETURN, 0}, {"cancelled", VK_ESCAPE, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_text.clear();
        Type("g");
        Type("ab");
        StartMenu();
        EXPECT_EQ(PromptLatestOfKind(kModeText), 0) << "the prompt's entry goes while the menu runs";
        Press(c.key);
        EXPECT_EQ(g_menuChoice, c.choice);
        EXPECT_FALSE(ModeAtReady());
        Type("cd");
        Press(VK_RETURN);
        EXPECT_EQ(g_text, "cd") << "the prompt began afresh";
        EXPECT_TRUE(ModeAtReady());
    }
}

// The answer routine of a request the host makes itself (as an add-in
// would): keeps the answer's status and text.
int16_t g_requestStatus = 0;
std::string g_requestText;
uint32_t RequestAnswered(const uint8_t* args, uint16_t) {
    const auto* block = static_cast<const uint8_t*>(FarPtr(AbiGetU32(args)));
    g_requestStatus = static_cast<int16_t>(AbiGetU16(block));
    const char* text = static_cast<const char*>(FarPtr(AbiGetU32(block + 8)));
    g_requestText = AbiGetU16(block) == 0 && text != nullptr ? text : "";
    return 0;
}

TEST_F(KeyMenuOverPromptTest, AnAddinsPromptInTheMiddleOfAPromptHandsItBackAfterwards) {
    HGLOBAL memory = GlobalAlloc(GHND, 64);
    ASSERT_NE(memory, 0);
    uint32_t request = GlobalLockFar(memory);
    auto* r = static_cast<uint8_t*>(FarPtr(request));
    AbiPutU16(r, kModeText);
    AbiPutU32(r + 6, AddinRoutineHandle(0, RequestAnswered));
    Type("g");
    Type("ab");
    ASSERT_EQ(PromptRequest(request), 0);
    Settle();
    EXPECT_EQ(PromptLatestOfKind(kModeText), ModeNamed(kNamedRequestSlot)) << "the add-in's prompt runs now";
    Type("xy");
    Press(VK_RETURN);
    EXPECT_EQ(g_requestStatus, 0);
    EXPECT_EQ(g_requestText, "xy");
    EXPECT_FALSE(ModeAtReady()) << "the interrupted prompt starts again";
    Type("cd");
    Press(VK_RETURN);
    EXPECT_EQ(g_text, "cd");
    EXPECT_TRUE(ModeAtReady());
    EXPECT_EQ(PromptCount(), 1);
    GlobalUnlock(memory);
    GlobalFree(memory);
}

TEST_F(KeyMenuOverPromptTest, AMenuAtReadyGoesBackToReady) {
    StartMenu();
    Type("n");
    EXPECT_EQ(g_menuChoice, 1);
    EXPECT_TRUE(ModeAtReady());
    EXPECT_EQ(PromptCount(), 1);
}

}  // namespace
