// A dialog page made from a table of controls: its page definition and its
// dialog template are registered as resources of the test program, the
// page is loaded, its objects created and the dialog shown modeless on the
// headless desktop. A control may carry a flag word, behaviour flags, link
// words and a starting state, as the program's own definitions do.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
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

namespace pagefixture {

// Little-endian bytes at explicit offsets, or appended.
struct Bytes {
    std::vector<uint8_t> b;
    explicit Bytes(size_t size = 0) : b(size, 0) {}
    void W(size_t at, uint16_t v) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void L(size_t at, uint32_t v) {
        W(at, static_cast<uint16_t>(v));
        W(at + 2, static_cast<uint16_t>(v >> 16));
    }
    void B(size_t at, uint8_t v) { b[at] = v; }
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

// One control of the page, in tab order. A link word written as
// LinkToControl(n) becomes the definition offset of control n's object.
struct Control {
    uint8_t slot;
    uint16_t id;
    const char* cls;
    const char* text;
    uint32_t style;
    int16_t x, y, cx, cy;
    uint32_t flagWord = 0;
    uint32_t behaviour = 0;
    std::vector<uint16_t> links = {};
    uint16_t state = 0;
};
constexpr uint16_t LinkToControl(uint16_t n) { return static_cast<uint16_t>(0xF000 | n); }

constexpr uint16_t kControlsAt = 24 + 70;
inline uint16_t ObjectAt(uint16_t i) { return static_cast<uint16_t>(kControlsAt + i * kDlgControlSize); }

inline Bytes PageDefinition(uint16_t pageId, const std::vector<Control>& controls, uint16_t focus) {
    auto count = static_cast<uint16_t>(controls.size());
    Bytes d(ObjectAt(count) + 16);
    d.W(kDefKind, 2);
    d.W(kDefId, pageId);
    d.W(kDefEntry, kControlsAt);
    d.W(kPageRecordOffset + kPageId, pageId);
    d.B(kPageRecordOffset + kPageFlags, 0x10);
    d.B(kPageRecordOffset + kPageControlCount, static_cast<uint8_t>(count));
    d.W(kPageRecordOffset + kPageControls, kControlsAt);
    d.W(kPageRecordOffset + kPageFocus, ObjectAt(focus));
    for (uint16_t i = 0; i < count; ++i) {
        const Control& c = controls[i];
        uint16_t at = ObjectAt(i);
        d.B(at + kObjClass, c.slot);
        d.W(at + kObjPage, kPageRecordOffset);
        d.W(at + kObjId, c.id);
        d.W(at + kObjState, c.state);
        d.W(at + kObjClassWord, static_cast<uint16_t>(c.style));
        d.L(at + kObjFlagWord, c.flagWord);
        d.L(at + kObjBehaviour, c.behaviour);
        if (!c.links.empty()) {
            d.W(at + kObjLinks, static_cast<uint16_t>(d.b.size()));
            for (uint16_t w : c.links) {
                d.Add16((w & 0xF000) == 0xF000 ? ObjectAt(w & 0x0FFF) : w);
            }
        }
    }
    return d;
}

inline Bytes PageTemplate(const std::vector<Control>& controls, int16_t cx, int16_t cy) {
    Bytes t;
    t.Add32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    t.Add8(static_cast<uint8_t>(controls.size()));
    t.Add16(20);
    t.Add16(20);
    t.Add16(static_cast<uint16_t>(cx));
    t.Add16(static_cast<uint16_t>(cy));
    t.AddStr("");
    t.AddStr("");
    t.AddStr("Side");
    t.Add16(8);
    t.AddStr("Helv");
    for (const Control& c : controls) {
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
inline void ControlClassesEnd(HINSTANCE module) {
    for (DlgClassProc proc : {StaticClassProc, EditClassProc, ListClassProc, ComboClassProc, PushButtonProc,
                              CheckButtonProc, CheckClassProc, GroupBoxProc}) {
        proc(0, 0, kDlgMsgClassEnd, 0, static_cast<uint16_t>(module), 0);
    }
}

// A text in a toolkit block, as the list and edit messages take texts.
inline uint32_t FarText(const char* s) {
    char* b = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(std::strlen(s) + 1)));
    std::strcpy(b, s);
    return MemFarOf(b);
}

// 0x00RRGGBB of a COLORREF, as the desktop's pixels are read.
constexpr uint32_t Pixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

struct Page : ::testing::Test {
    static constexpr uint16_t kPage = 701;
    std::vector<Control> controls;
    Bytes definition;
    Bytes templ;
    std::vector<KrnResource> res;
    HINSTANCE module = 0;
    DlgFar def = 0;
    DlgFar page = 0;
    HWND dialog = 0;

    // Loads the page and creates its objects; Show() then opens the dialog.
    // `extend` may add to the definition (a binding table, say) before it
    // is registered.
    void Load(std::vector<Control> table, uint16_t focus, int16_t cx, int16_t cy,
              const std::function<void(Bytes&)>& extend = {}) {
        controls = std::move(table);
        definition = PageDefinition(kPage, controls, focus);
        if (extend) extend(definition);
        templ = PageTemplate(controls, cx, cy);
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
        for (uint16_t i = 0; i < controls.size(); ++i) {
            ASSERT_EQ(DlgSend(Object(i), 0, kDlgMsgCreated, 0, 0, 0), 0) << i;
        }
    }
    void Show() {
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
        for (uint16_t i = 0; page != 0 && i < controls.size(); ++i) {
            DlgSend(Object(i), 0, kDlgMsgClosed, 0, 0, 0);
        }
        DlgResourceCacheClear();
        DlgContextClear();
        ControlClassesEnd(module);
        UserReset();
    }

    DlgFar Object(uint16_t i) const { return MakeFar(FarSelector(def), ObjectAt(i)); }
    HWND Item(uint16_t i) const { return GetDlgItem(dialog, controls[i].id); }
    static RECT ScreenRect(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
    static void Click(int x, int y) {
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, true, x, y);
        HeadlessPostMouseButton(SCREEN_BUTTON_LEFT, false, x, y);
        UserRunUntilIdle();
    }
};

}  // namespace pagefixture
