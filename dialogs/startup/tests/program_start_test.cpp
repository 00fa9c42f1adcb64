// The toolkit started by the real program from the resource library's own
// definitions: the context, the window kinds it makes at start, and a page
// that a menu command opens through the toolkit, typed into, moved through
// and ended with OK or Cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory/pool.h"
#include "dialogs/defs/defs.h"
#include "dialogs/dialogs.h"
#include "dialogs/logic/logic.h"
#include "dialogs/menus/menus.h"
#include "dialogs/menus/tests/running_program.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"

namespace {

constexpr uint16_t kGotoPage = 563;
constexpr uint16_t kNamesObject = 98 + 3 * kDlgControlSize;   // the fourth control
// The exits the kind's method hears: a return of class 39 ends a page
// normally (OK), one of class 38 is its cancel path.
constexpr int kExitCancel = 1;
constexpr int kExitOk = 2;

TEST_F(RunningProgram, TheToolkitStartsOnItsContextAndMakesEveryKind) {
    ASSERT_TRUE(DialogsStarted());
    // Asked for without an owner, the embedded definitions answer whatever
    // module is named; the embedded bindings are the context's own.
    for (uint16_t id : {256, 406, 401, 4001}) {
        DlgFar found = 0;
        EXPECT_EQ(DlgResourceLoad(DlgProgramInstance(), id, &found, 0), 0) << id;
        EXPECT_EQ(found, DlgEmbeddedFind(id)) << id;
        EXPECT_NE(found, 0u) << id;
    }
    EXPECT_EQ(DlgRd16(DlgCtx().binding, kDefId), 420);
    DlgFar standalone = 0;
    EXPECT_EQ(DlgResourceLoad(DlgResourceLibrary(), 420, &standalone, 0), 0);
    EXPECT_NE(standalone, DlgCtx().binding);
    DlgWindowKind* sheet = DlgCtx().worksheetKind;
    ASSERT_NE(sheet, nullptr);
    EXPECT_STREQ(sheet->name, "qzrworksheet");
    EXPECT_EQ(sheet->menu, GetMenu(frame)) << "the worksheet shares the frame's menu";
    // The frame menu's table knows the bar's popups by their labels, owned
    // by the worksheet kind.
    DlgFar table = DlgEmbeddedFind(406);
    uint32_t size = DlgDefinitionSize(table);
    EXPECT_EQ(MenuTableIdOf(DlgBytes(table), size, GetMenu(frame)), 406);
    EXPECT_EQ(MenuTableIdOf(DlgBytes(table), size, GetSubMenu(GetMenu(frame), 0)), 500);
    EXPECT_EQ(MenuTableIdOf(DlgBytes(table), size, GetSubMenu(GetMenu(frame), 1)), 501);
    EXPECT_EQ(DlgRd32(table, 54 + 4), sheet->tag);
    struct Expected {
        int mode;
        uint16_t id;
        const char* name;
    };
    for (Expected e : {Expected{1, 414, "qzrcharttool"}, Expected{2, 412, "qzrdrawtool"},
                       Expected{3, 410, "qzrquerytool"}}) {
        DlgWindowKind* k = DlgCtx().modeKinds[e.mode];
        ASSERT_NE(k, nullptr) << e.id;
        EXPECT_EQ(k->kindId, e.id);
        EXPECT_STREQ(k->name, e.name);
        EXPECT_EQ(k->bindingsId, 408);
    }
    // The worksheet window rests on its key map, and menu commands go to the
    // command page's edit line object.
    EXPECT_NE(DlgModalActive(), 0);
    EXPECT_EQ(DlgClassOf(DlgCtx().commandTarget), 46);
    // Its continuation, with no key for it, leaves it resting there.
    DlgFar keyMap = sheet->counter;
    DlgContinue();
    EXPECT_EQ(sheet->counter, keyMap);
    EXPECT_NE(DlgModalActive(), 0);
    // A page the library does not hold (the welcome page) is only noted.
    EXPECT_EQ(DlgShowPage(kPageWelcome), kErrOk);
    EXPECT_EQ(DlgLastPageShown(), kPageWelcome);
    EXPECT_EQ(sheet->counter, keyMap);
    EXPECT_EQ(TrigArgPeek(1), 0u);
    Close();
}

// Keys typed into a page's controls reach their objects through the key
// layer: the control hands its key messages to the translation, and the
// toolkit reads the translated keys back from the ring.
// What the worksheet kind's method saw while the page closed: the typed
// reference, the picked name and the exit.
struct Handed {
    std::string reference;
    int picked = -2;
    int exit = 0;
};
Handed g_handed;

int32_t SheetMethod(DlgWindowRecord*, uint16_t method, uint32_t a1, uint32_t) {
    if (method == 13 && a1 != 0) {
        HWND dialog = static_cast<HWND>(a1);
        char text[64] = {};
        GetDlgItemText(dialog, 101, text, sizeof text);
        g_handed.reference = text;
        g_handed.picked = static_cast<int>(SendDlgItemMessage(dialog, 103, LB_GETCURSEL, 0, 0));
    }
    if (method == 14) {
        g_handed.exit = static_cast<int>(a1);
    }
    return 0;
}

struct GotoPage : RunningProgram {
    DlgMethodProc savedMethod = nullptr;

    void SetUp() override {
        RunningProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(DialogsStarted());
        g_handed = Handed{};
        savedMethod = DlgWindowKindSetMethod(DlgCtx().worksheetKind, SheetMethod);
        UserSetModalIdleHook([](HWND) { ProgramDriver::WaitHook(); });
    }
    void TearDown() override {
        if (DialogsStarted()) {
            DlgWindowKindSetMethod(DlgCtx().worksheetKind, savedMethod);
        }
        UserSetModalIdleHook(nullptr);
    }

    // The program until it waits: the continuation task (task 4) runs the
    // toolkit's loop at ready.
    void Continue() { main.RunUntilIdle(); }

    DlgFar Page() const {
        DlgFar def = 0;
        DlgResourceLoad(DlgResourceLibrary(), kGotoPage, &def, 0);
        return DlgAt(def, kPageRecordOffset);
    }
    HWND Dialog() const { return static_cast<HWND>(DlgRd16(Page(), kPageWindow)); }

    // Opens Go To from its menu command, with two names in its list.
    void Open() {
        ASSERT_EQ(MenuCommandRun(DlgTopWindow(), kGotoPage, 0, 0), 0);
        Continue();
        ASSERT_EQ(DlgModelessCount(), 1);
        ASSERT_NE(Dialog(), 0);
        // The names come through the list object, as the command glue fills it.
        DlgFar list = MakeFar(FarSelector(Page()), kNamesObject);
        ASSERT_EQ(DlgClassOf(list), 16);
        for (const char* name : {"INNTEKT", "UTGIFT"}) {
            auto* text = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(std::strlen(name) + 1)));
            std::strcpy(text, name);
            DlgSend(list, 0, LB_ADDSTRING, 0, 0, MemFarOf(text));
            MemFreeBlock(text);
        }
        Continue();
    }
    void Type(const char* text) {
        for (const char* p = text; *p != 0; ++p) {
            uint8_t c = static_cast<uint8_t>(*p);
            main.PressKey(static_cast<uint16_t>(c >= 'a' && c <= 'z' ? c - 32 : c), c);
            Continue();
        }
    }
    void Press(uint16_t vk) {
        main.PressKey(vk);
        Continue();
    }
};

TEST_F(GotoPage, OpensFromItsMenuCommandWithTheFocusInTheReference) {
    Open();
    HWND dialog = Dialog();
    char caption[32] = {};
    GetWindowText(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "G\xE5 til");
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101));
    EXPECT_EQ(DlgModalActive(), 0) << "the page holds the worksheet's program";
    Screenshot("goto_page.png");
    Press(VK_ESCAPE);
    EXPECT_EQ(DlgModelessCount(), 0);
    Close();
}

TEST_F(GotoPage, TypedAndPickedValuesAreHandedBackOnOk) {
    Open();
    Type("B3");
    char typed[16] = {};
    GetDlgItemText(Dialog(), 101, typed, sizeof typed);
    EXPECT_STREQ(typed, "B3");
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(Dialog(), 103)) << "Tab moves on to the list";
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_EQ(g_handed.reference, "B3");
    EXPECT_EQ(g_handed.picked, 0);
    EXPECT_EQ(g_handed.exit, kExitOk);
    EXPECT_EQ(DlgModelessCount(), 0);
    EXPECT_NE(DlgModalActive(), 0) << "the worksheet rests on its key map again";
    Close();
}

TEST_F(GotoPage, CancelEndsThePageThroughItsCancelExit) {
    Open();
    Type("A1");
    // Alt with the underlined letter of a label moves to its control.
    main.KeyDown(VK_MENU);
    main.PressKey('O');
    main.KeyUp(VK_MENU);
    Continue();
    EXPECT_EQ(GetFocus(), GetDlgItem(Dialog(), 103));
    RECT r{};
    GetWindowRect(GetDlgItem(Dialog(), IDCANCEL), &r);
    main.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Continue();
    EXPECT_EQ(g_handed.reference, "A1");
    EXPECT_EQ(g_handed.exit, kExitCancel);
    EXPECT_EQ(DlgModelessCount(), 0);
    EXPECT_NE(DlgModalActive(), 0);
    Close();
}

}  // namespace
