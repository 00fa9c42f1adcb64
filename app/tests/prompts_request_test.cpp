// Prompts that an add-in asks for in the running program: the test add-in
// hands its request to the host, the prompt waits in the control panel,
// the user types, points or presses Escape, and the add-in's answer routine
// gets the answer block. Everything the user does is keys.
#include "app/tests/addin_prompt_fixture.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/addr.h"
#include "core/addin/host.h"
#include "core/errcode.h"
#include "core/text/tmbcs.h"
#include "frame/editline/tests/typing_fixture.h"
#include "frame/menus/items.h"
#include "frame/modes/addinprompt.h"
#include "frame/modes/engine.h"
#include "frame/modes/keymenu.h"
#include "frame/modes/prompts.h"
#include "frame/modes/status.h"
#include "model/cells/entry.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/screen/testapi.h"
#include "platform/win.h"

namespace {

// The test add-in's settings, probes and invoke words (testaddin.cpp).
constexpr uint16_t kSetPromptRoutines = 25;
constexpr uint16_t kInvokeAskAndWait = 17;
// The test add-in's service call (invoke 15 calls the service set with
// the words set) and its last command's argument.
constexpr uint16_t kSetService = 7;
constexpr uint16_t kSetWordCount = 8;
constexpr uint16_t kSetWord0 = 9;
constexpr uint16_t kProbeLastCommand = 5;
constexpr uint16_t kProbeServiceAnswer = 20;
constexpr uint16_t kInvokeService = 15;
// Its scratch area: a text answer's copy at 600, the prompt line's text at
// 400.
constexpr uint16_t kAnswerTextCopy = 600;
constexpr uint16_t kMessageText = 400;

constexpr uint16_t kRequestHasMessageText = 0x1000;
constexpr uint16_t kRequestHasErrorCode = 0x0800;

class PromptRequestTest : public AddinPromptTest {
protected:
    void Put16(uint16_t at, uint16_t v) { AbiPutU16(Scratch(at), v); }
    void Put32(uint16_t at, uint32_t v) { AbiPutU32(Scratch(at), v); }

    // A request of the kind whose prompt line says the text.
    void Request(uint16_t kind, const char* message) {
        // Add-ins hand over texts in the program's own character set.
        TmbcsFromHost(message, reinterpret_cast<char*>(Scratch(kMessageText)), 100);
        Put16(0, static_cast<uint16_t>(kind | kRequestHasMessageText));
        Put32(2, memory_() + kMessageText);
    }
    // The add-in asks (service 700): what the request answered.
    uint32_t Ask() {
        EXPECT_EQ(AddinInvokeDriver(id_, kInvokeAsk), 0);
        Settle();
        return probe_(kProbePromptStart);
    }

    int16_t Status() { return static_cast<int16_t>(AbiGetU16(Scratch(kAnswerCopy))); }
    uint16_t AnswerType() { return AbiGetU16(Scratch(kAnswerCopy + 2)); }
    const uint8_t* Value() { return Scratch(kAnswerCopy + 8); }
    std::string Text() { return reinterpret_cast<const char*>(Scratch(kAnswerTextCopy)); }

    static std::string PanelLine() {
        char text[256];
        bool message = false;
        if (!StatusLineText(text, sizeof text, &message)) return "";
        char host[512];
        TmbcsToHost(text, host, sizeof host);
        return host;
    }
    static std::string EditText() {
        char host[600];
        TmbcsToHost(MainEditRecord().text, host, sizeof host);
        return host;
    }
};

TEST_F(PromptRequestTest, ATextIsTypedOnTheEditLineAndGoesToTheAnswerRoutine) {
    Request(kModeText, "Navn på kunden:");
    ASSERT_EQ(Ask(), 0u);
    EXPECT_EQ(PanelLine(), "Navn på kunden:");
    EXPECT_FALSE(ModeAtReady());
    Type("Hansen");
    EXPECT_EQ(EditText(), "Hansen");
    ASSERT_TRUE(HeadlessWritePng((std::string(std::getenv("CALCORA_HOME")) + "/../prompt_text.png").c_str()));
    EXPECT_EQ(Answers(), 0u) << "nothing is answered before Enter";
    Press(VK_RETURN);
    ASSERT_EQ(Answers(), 1u);
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(AnswerType(), kModeText);
    EXPECT_EQ(Text(), "Hansen");
    EXPECT_EQ(FarPtr(AbiGetU32(Value())), nullptr) << "the text is freed once the answer routine has it";
    EXPECT_TRUE(ModeAtReady());
    EXPECT_EQ(PanelLine(), "");
    EXPECT_EQ(PromptCount(), 1);
    // The sheet takes typing again.
    Type("7");
    Press(VK_RETURN);
    long double v = 0;
    EXPECT_TRUE(CellNumberAt(AddrMake(0, 0, 0), &v));
    EXPECT_EQ(v, 7);
}

TEST_F(PromptRequestTest, EscapeAnswersCancelledForEveryKind) {
    for (ModeKind kind : {kModeText, kModeNumber, kModeInteger, kModeKey, kModeRange}) {
        SCOPED_TRACE(kind);
        uint32_t before = Answers();
        Request(kind, "Svar:");
        if (kind == kModeInteger) Put16(20, 10);   // a maximum above the minimum
        if (kind == kModeRange) {
            // No start corners: pointing starts at the cell pointer.
            Put32(18, 0xFFFFFFFFu);
            Put32(22, 0xFFFFFFFFu);
        }
        ASSERT_EQ(Ask(), 0u);
        Press(VK_ESCAPE);
        ASSERT_EQ(Answers(), before + 1);
        EXPECT_EQ(Status(), -1);
        EXPECT_EQ(AnswerType(), kAnswerCancelled);
        EXPECT_TRUE(ModeAtReady());
    }
}

TEST_F(PromptRequestTest, ValuePromptsAnswerWhatTheUserChose) {
    // A number: a formula is worked out.
    Request(kModeNumber, "Rente:");
    long double initial = 3;
    std::memcpy(Scratch(18), &initial, 10);
    ASSERT_EQ(Ask(), 0u);
    EXPECT_EQ(EditText(), "3") << "the initial value is offered";
    Type("2+5");
    Press(VK_RETURN);
    ASSERT_EQ(Answers(), 1u);
    long double number = 0;
    std::memcpy(&number, Value(), 10);
    EXPECT_EQ(AnswerType(), kModeNumber);
    EXPECT_EQ(number, 7);

    // A whole number between limits, stepped with the arrows.
    Request(kModeInteger, "Antall:");
    Put16(18, 1);
    Put16(20, 5);
    Put16(22, 4);
    ASSERT_EQ(Ask(), 0u);
    Press(VK_RIGHT);
    Press(VK_RIGHT);   // at the maximum: a beep, the value stays
    Press(VK_RETURN);
    ASSERT_EQ(Answers(), 2u);
    EXPECT_EQ(AnswerType(), kModeInteger);
    EXPECT_EQ(AbiGetU16(Value()), 5);

    // A key: the first one answers (folded to upper case), a filtered one beeps.
    Request(kModeKey, "Trykk en tast:");
    Put16(26, kKeyPromptAtOnce);
    set_(kSetPromptRoutines, 4);
    ASSERT_EQ(Ask(), 0u);
    Type("5");
    EXPECT_EQ(Answers(), 2u) << "the add-in's filter refuses digits";
    Type("q");
    ASSERT_EQ(Answers(), 3u);
    EXPECT_EQ(AnswerType(), kModeKey);
    EXPECT_EQ(AbiGetU32(Value()), static_cast<uint32_t>('Q'));
    EXPECT_TRUE(ModeAtReady());
}

TEST_F(PromptRequestTest, ARangeIsPointedAtWithTheArrowsAndAnchored) {
    // Both range kinds point alike; the answer says which was asked for.
    for (uint16_t kind : {uint16_t{kModeRange}, kRequestRangeTyped}) {
        SCOPED_TRACE(kind);
        uint32_t before = Answers();
        Request(kind, "Område:");
        Put32(18, 0xFFFFFFFFu);
        Put32(22, 0xFFFFFFFFu);
        ASSERT_EQ(Ask(), 0u);
        Press(VK_RIGHT);
        HeadlessPressKey(0xBE, '.');
        Press(VK_DOWN);
        Press(VK_DOWN);
        Press(VK_RETURN);
        ASSERT_EQ(Answers(), before + 1);
        EXPECT_EQ(Status(), 0);
        EXPECT_EQ(AnswerType(), kind);
        RangeRecord r = RangeRecordRead(Value() + 4);
        EXPECT_EQ(r.start, AddrMake(1, 0, 0));   // B1..B3
        EXPECT_EQ(r.end, AddrMake(1, 2, 0));
        EXPECT_TRUE(ModeAtReady());
        Press(VK_LEFT);   // the pointer back to A1 for the next round
    }
}

TEST_F(PromptRequestTest, TheAddinsOwnRoutinesFillAndCheckTheText) {
    Request(kModeText, "Svar:");
    set_(kSetPromptRoutines, 1 | 2);
    ASSERT_EQ(Ask(), 0u);
    EXPECT_EQ(EditText(), "start");
    Press(VK_BACK);
    Press(VK_BACK);
    Press(VK_BACK);
    Press(VK_BACK);
    Press(VK_BACK);
    Type("NEI");
    Press(VK_RETURN);
    EXPECT_EQ(Answers(), 0u) << "the add-in refused the text";
    EXPECT_NE(PanelLine().find("Ugyldig"), std::string::npos) << PanelLine();
    Press(VK_ESCAPE);   // acknowledges the error; the prompt waits again
    EXPECT_EQ(Answers(), 0u);
    Press(VK_BACK);
    Type("A");
    Press(VK_RETURN);
    ASSERT_EQ(Answers(), 1u);
    EXPECT_EQ(Text(), "NEA");
}

TEST_F(PromptRequestTest, AMessageWaitsForAKeyAndIsAnsweredAsSeen) {
    Put16(0, static_cast<uint16_t>(kRequestMessage | kRequestHasErrorCode));
    Put16(10, 9305);
    ASSERT_EQ(Ask(), 0u);
    EXPECT_NE(PanelLine().find("Ugyldig"), std::string::npos) << PanelLine();
    EXPECT_EQ(Answers(), 0u);
    Type("x");
    ASSERT_EQ(Answers(), 1u);
    EXPECT_EQ(AnswerType(), kAnswerMessageSeen);
    EXPECT_EQ(Status(), 0);
    EXPECT_TRUE(ModeAtReady());
}

TEST_F(PromptRequestTest, RequestsThatCannotRunAreRefusedAndChangeNothing) {
    // A second request while one waits, and kinds without a prompt here.
    Request(kModeText, "Svar:");
    ASSERT_EQ(Ask(), 0u);
    EXPECT_EQ(Ask(), 0xFFFFu);
    Press(VK_ESCAPE);
    EXPECT_EQ(Answers(), 1u);
    for (uint16_t kind : {uint16_t{kModeMenu}, uint16_t{kModeList}, uint16_t{kModeSettingRange}, uint16_t{kModeFileName}, uint16_t{40}}) {
        Request(kind, "Svar:");
        EXPECT_EQ(Ask(), 0xFFFFu) << kind;
        EXPECT_TRUE(ModeAtReady());
    }
    // A whole number whose limits cross: the set-up's error, and idle again.
    Request(kModeInteger, "Svar:");
    Put16(18, 9);
    Put16(20, 2);
    EXPECT_EQ(Ask(), kErrValueBelowMinimum);
    EXPECT_TRUE(ModeAtReady());
    Request(kModeText, "Svar:");
    EXPECT_EQ(Ask(), 0u);
    Press(VK_ESCAPE);
    EXPECT_EQ(Answers(), 2u);
}

TEST_F(PromptRequestTest, GoingBackToReadyUnderAPromptAnswersItCancelled) {
    Request(kModeText, "Svar:");
    ASSERT_EQ(Ask(), 0u);
    Type("halv");
    // The add-in itself sends the interaction back to ready (service 365).
    set_(kSetService, 365);
    set_(kSetWordCount, 0);
    ASSERT_EQ(AddinInvokeDriver(id_, kInvokeService), 0);
    Settle();
    ASSERT_EQ(Answers(), 1u);
    EXPECT_EQ(Status(), -1);
    EXPECT_EQ(AnswerType(), kAnswerCancelled);
    EXPECT_TRUE(ModeAtReady());
    // The next request runs.
    Request(kModeText, "Svar:");
    EXPECT_EQ(Ask(), 0u);
    Type("neste");
    Press(VK_RETURN);
    ASSERT_EQ(Answers(), 2u);
    EXPECT_EQ(Text(), "neste");
}

TEST_F(PromptRequestTest, AnAnswerRoutineOfAnUnloadedAddinIsNeverCalled) {
    Request(kModeText, "Svar:");
    ASSERT_EQ(Ask(), 0u);
    // The add-in goes while its prompt waits; the library stays mapped only
    // by the test's own reference.
    ASSERT_EQ(AddinDetachNamed("TSTADDIN"), 0);
    Type("ja");
    Press(VK_RETURN);
    EXPECT_EQ(Answers(), 0u);
    EXPECT_NE(PanelLine().find("ikke er registrert"), std::string::npos) << PanelLine();
    Press(VK_ESCAPE);
    EXPECT_TRUE(ModeAtReady());
}

TEST_F(PromptRequestTest, AHandleThatNamesNoRoutineIsRefusedAtTheRequest) {
    Request(kModeText, "Svar:");
    ASSERT_EQ(Ask(), 0u);
    Press(VK_ESCAPE);
    ASSERT_EQ(Answers(), 1u);
    // The same request with a handle nobody registered, as the host sees it.
    AbiPutU32(Scratch(6), 0x7777);
    EXPECT_EQ(PromptRequest(memory_()), kErrAddinRoutineUnknown);
    EXPECT_TRUE(ModeAtReady());
}

TEST_F(PromptRequestTest, ARequestDuringAKeyMenuLetsTheMenuGoOnAfterwards) {
    ASSERT_EQ(AddinMenuProgram(), 0);
    Settle();
    Press(VK_RIGHT);
    ASSERT_TRUE(KeyMenuPending());
    Request(kModeText, "Svar:");
    ASSERT_EQ(Ask(), 0u);
    Type("ok");
    Press(VK_RETURN);
    ASSERT_EQ(Answers(), 1u);
    EXPECT_EQ(Text(), "ok");
    EXPECT_TRUE(KeyMenuPending());
    EXPECT_EQ(KeyMenuHighlighted(), 1);
    EXPECT_NE(PanelLine().find("[Tillegg 2]"), std::string::npos) << "the menu's line is back: " << PanelLine();
    Press(VK_RETURN);
    EXPECT_FALSE(KeyMenuPending());
    EXPECT_TRUE(ModeAtReady());
}

TEST_F(PromptRequestTest, ThePromptSlotWaitsForTheAnswerAndHandsItBack) {
    Request(kModeText, "Svar:");
    // The user's keys are on their way when the add-in asks.
    for (const char* p = "ja"; *p; ++p) HeadlessPressKey(static_cast<uint16_t>(std::toupper(*p)), static_cast<uint8_t>(*p));
    HeadlessPressKey(VK_RETURN);
    ASSERT_EQ(AddinInvokeDriver(id_, kInvokeAskAndWait), 0);
    EXPECT_NE(probe_(kProbePromptStart), 0u);
    ASSERT_EQ(Answers(), 1u);
    EXPECT_EQ(Text(), "ja");
    Settle();
    EXPECT_TRUE(ModeAtReady());
}

constexpr uint16_t kServiceInsert = 1158;
constexpr uint16_t kServiceDelete = 1159;
constexpr uint16_t kServiceTextSet = 1160;
constexpr uint16_t kServiceStateSet = 1161;
constexpr uint16_t kServiceCount = 1162;
constexpr uint16_t kServiceStateGet = 1163;
constexpr uint16_t kFilePopup = 500;
constexpr uint16_t kNotFound = 0xFFEA;   // -22

// Menu items of add-ins: the test add-in puts an item on the File menu
// through the host services, the user opens the menu with the keyboard and
// chooses it, and the add-in's command runs with the item's argument. The
// add-in changes and removes its items the same way; they leave with it.
class AddinMenuItemTest : public PromptRequestTest {
protected:
    void SetUp() override {
        PromptRequestTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        file_ = MenuPopupById(kFilePopup);
        ASSERT_NE(file_, 0);
    }

    // A text in the add-in's memory (the program's character set): its far address.
    uint32_t FarText(uint16_t at, const char* text) {
        TmbcsFromHost(text, static_cast<char*>(FarPtr(memory_() + at)), 100);
        return memory_() + at;
    }
    // The add-in calls the service with the words: what it answered.
    uint32_t Call(uint16_t service, const std::vector<uint16_t>& words) {
        set_(kSetService, service);
        set_(kSetWordCount, static_cast<uint16_t>(words.size()));
        uint16_t i = 0;
        for (uint16_t w : words) set_(static_cast<uint16_t>(kSetWord0 + i++), w);
        EXPECT_EQ(AddinInvokeDriver(id_, kInvokeService), 0);
        return probe_(kProbeServiceAnswer);
    }
    // Adds an item running the command before the item reference (lo, hi).
    uint32_t Insert(uint16_t lo, uint16_t hi, const char* text, const char* command, uint16_t argument) {
        uint32_t t = FarText(100, text);
        uint32_t c = FarText(200, command);
        return Call(kServiceInsert, {kFilePopup, lo, hi, static_cast<uint16_t>(t), static_cast<uint16_t>(t >> 16),
                                     static_cast<uint16_t>(c), static_cast<uint16_t>(c >> 16), argument, 0});
    }
    std::string ItemText(int position) {
        char text[100] = {};
        GetMenuString(file_, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
        char host[200];
        TmbcsToHost(text, host, sizeof host);
        return host;
    }
    static void OpenFileMenu() {
        HeadlessPressKey(VK_MENU);
        HeadlessPressKey('F', 'f');
        Settle();
    }

    HMENU file_ = 0;
};

TEST_F(AddinMenuItemTest, AnAddedItemShowsOnTheMenuAndChoosingItRunsTheAddinsCommand) {
    int before = GetMenuItemCount(file_);
    uint32_t id = Insert(1, 0xFFFF, "Kunde&liste", "TCMD", 33);
    ASSERT_GE(id, kAddedFirstId);
    ASSERT_EQ(GetMenuItemCount(file_), before + 1);
    EXPECT_EQ(ItemText(before), "Kunde&liste");
    EXPECT_EQ(GetMenuItemID(file_, before), id);
    OpenFileMenu();
    ASSERT_TRUE(HeadlessWritePng((std::string(std::getenv("CALCORA_HOME")) + "/../addin_menu_item.png").c_str()));
    // The last item: Up from the first one, then Enter.
    HeadlessPressKey(VK_UP);
    HeadlessPressKey(VK_RETURN);
    Settle();
    EXPECT_EQ(probe_(kProbeLastCommand), 33u);
}

TEST_F(AddinMenuItemTest, TheAddinChangesItsItemsTextAndStateAndRemovesIt) {
    int before = GetMenuItemCount(file_);
    // Before the first item, by position.
    uint32_t id = Insert(1, 0, "Først", "TCMD", 5);
    ASSERT_GE(id, kAddedFirstId);
    EXPECT_EQ(GetMenuItemID(file_, 0), id);
    // By its command id from now on.
    uint32_t textFar = FarText(100, "Fremst");
    EXPECT_EQ(Call(kServiceTextSet, {kFilePopup, 0, static_cast<uint16_t>(id), static_cast<uint16_t>(textFar),
                                     static_cast<uint16_t>(textFar >> 16)}), 0u);
    EXPECT_EQ(ItemText(0), "Fremst");
    EXPECT_EQ(GetMenuItemID(file_, 0), id) << "a new text keeps the command";
    EXPECT_EQ(Call(kServiceStateSet, {kFilePopup, 0, static_cast<uint16_t>(id), kItemGrayed | kItemChecked}), 0u);
    EXPECT_EQ(Call(kServiceStateGet, {kFilePopup, 0, static_cast<uint16_t>(id)}), uint32_t{kItemGrayed | kItemChecked});
    EXPECT_NE(GetMenuState(file_, 0, MF_BYPOSITION) & MF_GRAYED, 0u);
    EXPECT_EQ(Call(kServiceCount, {kFilePopup}), static_cast<uint32_t>(before + 1));
    EXPECT_EQ(Call(kServiceDelete, {kFilePopup, 0, static_cast<uint16_t>(id)}), 0u);
    EXPECT_EQ(GetMenuItemCount(file_), before);
    EXPECT_EQ(MenuAddedItemCount(), 0);
    EXPECT_EQ(Call(kServiceDelete, {kFilePopup, 0, static_cast<uint16_t>(id)}), kNotFound) << "gone";
}

TEST_F(AddinMenuItemTest, WhatCannotBeDoneIsRefusedAndTheMenuStaysAsItWas) {
    int before = GetMenuItemCount(file_);
    struct Case {
        const char* name;
        uint16_t popup;
        uint16_t lo, hi;
        const char* command;
        uint32_t answer;
    };
    const Case cases[] = {
        {"no such popup", 530, 1, 0, "TCMD", kNotFound},
        {"no item of that id", kFilePopup, 0, 0x1234, "TCMD", kNotFound},
        {"a command no add-in has", kFilePopup, 1, 0, "NOSUCH", kErrAddinRoutineUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t t = FarText(100, "Valg");
        uint32_t k = FarText(200, c.command);
        EXPECT_EQ(Call(kServiceInsert, {c.popup, c.lo, c.hi, static_cast<uint16_t>(t), static_cast<uint16_t>(t >> 16),
                                        static_cast<uint16_t>(k), static_cast<uint16_t>(k >> 16), 1, 0}),
                  c.answer);
        EXPECT_EQ(GetMenuItemCount(file_), before);
    }
    EXPECT_EQ(Call(kServiceCount, {530}), kNotFound);
}

TEST_F(AddinMenuItemTest, TheItemsOfAnAddinLeaveWithIt) {
    int before = GetMenuItemCount(file_);
    ASSERT_GE(Insert(1, 0xFFFF, "Kundeliste", "TCMD", 1), kAddedFirstId);
    ASSERT_EQ(AddinDetachNamed("TSTADDIN"), 0);
    EXPECT_EQ(GetMenuItemCount(file_), before);
    EXPECT_EQ(MenuAddedItemCount(), 0);
}

}  // namespace
