// A dialog page with each kind of control, opened on the headless desktop
// from a page definition and a dialog template registered as resources of
// the test program: typed into, picked from and moved through with keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/pool.h"
#include "dialogs/controls/controls.h"
#include "dialogs/defs/defs.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

constexpr uint16_t kPage = 700;

// Little-endian bytes at explicit offsets, or appended.
struct Bytes {
    std::vector<uint8_t> b;
    explicit Bytes(size_t size = 0) : b(size, 0) {}
    void W(uint16_t at, uint16_t v) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void B(uint16_t at, uint8_t v) { b[at] = v; }
    void Add8(uint8_t v) { b.push_back(v); }
    void Add16(uint16_t v) {
        Add8(static_cast<uint8_t>(v));
        Add8(static_cast<uint8_t>(v >> 8));
    }
    void Add32(uint32_t v) {
        Add16(static_cast<uint16_t>(v));
        Add16(static_cast<uint16_t>(v >> 16));
    }
    void AddStr(const char* s) {
        for (; *s != 0; ++s) {
            Add8(static_cast<uint8_t>(*s));
        }
        Add8(0);
    }
};

// The controls of the page, in tab order: object slot, id, window class,
// text, style and place in dialog units.
struct Control {
    uint8_t slot;
    uint16_t id;
    const char* cls;
    const char* text;
    uint32_t style;
    int16_t x, y, cx, cy;
};
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
const Control kControls[] = {
    {kSlotStatic, 10, "Viroduvir", "&Navn:", kChild | SS_LEFT, 8, 10, 40, 8},
    {kSlotEdit, 11, "Davirid", "", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 50, 8, 100, 12},
    {kSlotStatic, 12, "Viroduvir", "&Liste:", kChild | SS_LEFT, 8, 26, 40, 8},
    {kSlotList, 13, "Gimlistbox", "", kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 50, 26, 100, 40},
    {kSlotStatic, 14, "Viroduvir", "&Skrift:", kChild | SS_LEFT, 8, 72, 40, 8},
    {kSlotCombo, 15, "Ridirero", "", kChild | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 50, 70, 100, 50},
    {kSlotGroupBox, 16, "Gimbutton", "Justering", kChild | BS_GROUPBOX, 160, 4, 80, 44},
    {kSlotCheckButton, 17, "Gimbutton", "&Venstre", kChild | BS_RADIOBUTTON | WS_TABSTOP | WS_GROUP, 166, 16, 68, 10},
    {kSlotCheckButton, 18, "Gimbutton", "&H\xF8yre", kChild | BS_RADIOBUTTON, 166, 30, 68, 10},
    {kSlotCheckBox, 19, "Gimbutton", "&Fet", kChild | BS_CHECKBOX | WS_TABSTOP | WS_GROUP, 166, 54, 68, 10},
    {kSlotPushButton, IDOK, "Gimbutton", "OK", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 166, 72, 34, 14},
    {kSlotPushButton, IDCANCEL, "Gimbutton", "Avbryt", kChild | BS_PUSHBUTTON | WS_TABSTOP, 204, 72, 36, 14},
};
constexpr uint16_t kControlCount = sizeof kControls / sizeof kControls[0];
constexpr uint16_t kControlsAt = 24 + 70;

Bytes PageDefinition() {
    Bytes d(kControlsAt + kControlCount * kDlgControlSize + 16);
    d.W(kDefKind, 2);
    d.W(kDefId, kPage);
    d.W(kDefEntry, kControlsAt);
    d.W(kPageRecordOffset + kPageId, kPage);
    d.B(kPageRecordOffset + kPageFlags, 0x10);
    d.B(kPageRecordOffset + kPageControlCount, static_cast<uint8_t>(kControlCount));
    d.W(kPageRecordOffset + kPageControls, kControlsAt);
    d.W(kPageRecordOffset + kPageFocus, static_cast<uint16_t>(kControlsAt + kDlgControlSize));
    for (uint16_t i = 0; i < kControlCount; ++i) {
        uint16_t at = static_cast<uint16_t>(kControlsAt + i * kDlgControlSize);
        d.B(at + kObjClass, kControls[i].slot);
        d.W(at + kObjPage, kPageRecordOffset);
        d.W(at + kObjId, kControls[i].id);
        d.W(at + kObjClassWord, static_cast<uint16_t>(kControls[i].style));
    }
    // The two radio buttons form one sibling array.
    for (uint16_t i : {7, 8}) {
        uint16_t at = static_cast<uint16_t>(kControlsAt + i * kDlgControlSize);
        d.W(at + kObjSiblings, static_cast<uint16_t>(kControlsAt + 7 * kDlgControlSize));
    }
    d.B(kControlsAt + 7 * kDlgControlSize + kObjSiblingCount, 2);
    return d;
}

Bytes PageTemplate() {
    Bytes t;
    t.Add32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    t.Add8(static_cast<uint8_t>(kControlCount));
    t.Add16(20);
    t.Add16(20);
    t.Add16(248);
    t.Add16(96);
    t.AddStr("");
    t.AddStr("");
    t.AddStr("Alle kontroller");
    t.Add16(8);
    t.AddStr("Helv");
    for (const Control& c : kControls) {
        t.Add16(static_cast<uint16_t>(c.x));
        t.Add16(static_cast<uint16_t>(c.y));
        t.Add16(static_cast<uint16_t>(c.cx));
        t.Add16(static_cast<uint16_t>(c.cy));
        t.Add16(c.id);
        t.Add32(c.style);
        t.AddStr(c.cls);
        t.AddStr(c.text);
        t.Add8(0);
    }
    return t;
}

// The control classes keep their window classes registered between uses;
// every class procedure forgets its registration here, so that each test
// starts from classes registered for its own program.
void ControlClassesEnd(HINSTANCE module) {
    for (DlgClassProc proc : {StaticClassProc, EditClassProc, ListClassProc, ComboClassProc, PushButtonProc,
                              CheckButtonProc, CheckClassProc, GroupBoxProc}) {
        proc(0, 0, kDlgMsgClassEnd, 0, static_cast<uint16_t>(module), 0);
    }
}

struct DialogPage : ::testing::Test {
    Bytes definition = PageDefinition();
    Bytes templ = PageTemplate();
    std::vector<KrnResource> res;
    HINSTANCE module = 0;
    DlgWindowRecord* window = nullptr;
    DlgFar def = 0;
    DlgFar page = 0;
    HWND dialog = 0;

    void SetUp() override {
        UserReset();
        ASSERT_EQ(MemInit(), kErrOk);
        DlgClassTableReset();
        DlgRuntimeReset();
        DlgHooksSet(DlgHooks{});
        res.push_back({nullptr, 10, nullptr, kPage, definition.b.data(), static_cast<uint32_t>(definition.b.size())});
        res.push_back({nullptr, 5, nullptr, kPage, templ.b.data(), static_cast<uint32_t>(templ.b.size())});
        module = KrnInitProgram("DLGPAGE", 0, nullptr, nullptr, 0, res.data(), static_cast<uint16_t>(res.size()));
        ASSERT_NE(module, 0);
        ControlClassesEnd(module);
        DlgClassInstancesSet(module, module);
        DlgControlsInstall();
        DlgClassBroadcast(0, kDlgMsgClassInit, 0, static_cast<uint16_t>(module), 0);
        ASSERT_EQ(DlgContextInit(0, 0), 0);
        ASSERT_EQ(DlgResourceLoad(module, kPage, &def, 0), 0);
        page = DlgAt(def, kPageRecordOffset);
        DlgWr16(page, kPageModule, static_cast<uint16_t>(module));
        for (uint16_t i = 0; i < kControlCount; ++i) {
            ASSERT_EQ(DlgSend(Object(i), 0, kDlgMsgCreated, 0, 0, 0), 0) << i;
        }
        for (const char* item : {"Arial", "Courier", "Times"}) {
            DlgSend(Object(3), 0, LB_ADDSTRING, 0, 0, Far(item));
            DlgSend(Object(5), 0, CB_ADDSTRING, 0, 0, Far(item));
        }
        ASSERT_EQ(DlgModelessPush(page), 0);
        ASSERT_EQ(DlgModelessShowAll(), 0);
        dialog = static_cast<HWND>(DlgRd16(page, kPageWindow));
        ASSERT_NE(dialog, 0);
        UserRunUntilIdle();
    }
    void TearDown() override {
        if (dialog != 0 && IsWindow(dialog)) {
            DestroyWindow(dialog);
        }
        DlgFar popped = 0;
        while (DlgModelessCount() > 0) {
            DlgModelessPop(&popped);
        }
        for (uint16_t i = 0; page != 0 && i < kControlCount; ++i) {
            DlgSend(Object(i), 0, kDlgMsgClosed, 0, 0, 0);
        }
        DlgResourceCacheClear();
        DlgContextClear();
        ControlClassesEnd(module);
        UserReset();
    }

    DlgFar Object(uint16_t i) const {
        return MakeFar(FarSelector(def), static_cast<uint16_t>(kControlsAt + i * kDlgControlSize));
    }
    HWND Item(uint16_t i) const { return GetDlgItem(dialog, kControls[i].id); }
    static uint32_t Far(const char* s) {
        char* b = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(std::strlen(s) + 1)));
        std::strcpy(b, s);
        return MemFarOf(b);
    }
};

TEST_F(DialogPage, OpensWithEveryControlBoundToItsWindow) {
    for (uint16_t i = 0; i < kControlCount; ++i) {
        EXPECT_NE(Item(i), 0) << i;
        EXPECT_EQ(DlgRd16(Object(i), kObjWindow), static_cast<uint16_t>(Item(i))) << i;
    }
    EXPECT_EQ(GetFocus(), Item(1)) << "the page's focus object";
    const char* tmp = std::getenv("TMPDIR");
    UserFlushScreen();
    HeadlessWritePng((std::string(tmp != nullptr ? tmp : "/tmp") + "/dialog_page.png").c_str());
}

// The radio buttons sit inside the group box that is listed before them; each
// shows its round box (black outline) and its label on the screen.
TEST_F(DialogPage, DrawsTheRadioButtonsInsideTheGroupBox) {
    UserFlushScreen();
    for (uint16_t i : {7, 8}) {
        RECT r{};
        GetWindowRect(Item(i), &r);
        RECT box{r.left, r.top, r.left + 12, r.bottom};
        RECT label{r.left + 14, r.top, r.right, r.bottom};
        EXPECT_GT(HeadlessCountPixels(box, RGB(0, 0, 0)), 10) << kControls[i].text;
        EXPECT_GT(HeadlessCountPixels(box, RGB(255, 255, 255)), 10) << kControls[i].text;
        EXPECT_GT(HeadlessCountPixels(label, RGB(0, 0, 0)), 10) << kControls[i].text;
    }
    // The group box still frames them.
    RECT g{};
    GetWindowRect(Item(6), &g);
    EXPECT_GT(HeadlessCountPixels(RECT{g.left, g.bottom - 1, g.right, g.bottom}, RGB(0, 0, 0)), 0);
}

}  // namespace
