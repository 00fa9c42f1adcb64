// The control panel's lists on the running program: the configured
// favourites, the open list's items found by text and clicked at with the
// mouse, and the entry and cells read back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/app/config.h"
#include "core/app/errors.h"
#include "frame/editline/editline.h"
#include "frame/panel/fnlist.h"
#include "frame/panel/panellist.h"
#include "frame/panel/tests/panel_fixture.h"
#include "model/cells/entry.h"

namespace testsupport {

class PanelListsTest : public testsupport::PanelMouseTest {
protected:
    void SetUp() override {
        PanelMouseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Favourites({"SUM, 4940, 4950", "-", "ROUND, 4944, 4951", "IF, 4945, 4952"});
    }
    void TearDown() override {
        FunctionListClose();
        PanelListClose();
        PanelMouseTest::TearDown();
    }
    // The configured favourites, Atfunc0 upwards, in place of the shipped ones.
    static void Favourites(std::initializer_list<const char*> values) {
        IniPutString("ATFUNCS", nullptr, nullptr);
        int n = 0;
        for (const char* v : values) IniPutString("ATFUNCS", ("Atfunc" + std::to_string(n++)).c_str(), v);
    }
    static std::vector<std::string> Items() {
        std::vector<std::string> items;
        for (uint16_t i = 0; i < PanelListCount(); ++i) items.push_back(PanelListText(i));
        return items;
    }
    // A click in the middle of the open list's item, found by its text;
    // items are the same height from the top, separators half of it.
    void ClickItem(const char* text) {
        HWND list = PanelListWindow();
        ASSERT_NE(list, 0) << "no list is open";
        RECT r = ScreenRect(list);
        int full = 0;
        int halves = 0;
        int at = -1;
        for (uint16_t i = 0; i < PanelListCount(); ++i) {
            if (std::strcmp(PanelListText(i), text) == 0) {
                at = i;
                break;
            }
            (std::strcmp(PanelListText(i), "-") == 0 && PanelListKind() == kPanelListAtFuncs ? halves : full) += 1;
        }
        ASSERT_GE(at, 0) << text << " is not listed";
        int n = PanelListCount();
        int separators = 0;
        for (uint16_t i = 0; i < n; ++i)
            separators += std::strcmp(PanelListText(i), "-") == 0 && PanelListKind() == kPanelListAtFuncs;
        // The list is as high as its items (with its border) unless it scrolls.
        int inner = r.bottom - r.top - 2;
        int h = inner * 2 / (2 * (n - separators) + separators);
        ClickAt((r.left + r.right) / 2, r.top + 1 + full * h + halves * (h / 2) + h / 2);
    }
    static std::string EntryText() { return EditLineRecord().text; }
    static std::string Selected() {
        const EditRecord& e = EditLineRecord();
        return std::string(e.text + e.cursor, e.selected);
    }
    static std::string CellText(CellAddr a) {
        char buffer[600] = {};
        int n = EditLineServicesGet().cellText(a, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
    static CellAddr Pointer() { return EditLineServicesGet().pointerCell(); }
    // A cell's number; -1 for a cell that holds none.
    static long double Number(CellAddr a) {
        long double v = -1;
        return CellNumberAt(a, &v) ? v : -1;
    }
    // Escape until the entry is gone (pointing, then the text, then the entry).
    static void Abandon() {
        for (int i = 0; i < 4 && EditLineActive(); ++i) Press(VK_ESCAPE);
        ASSERT_FALSE(EditLineActive());
    }
    static std::string FrameTitle() {
        char title[256] = {};
        GetWindowText(GetParent(ControlPanelWindow()), title, sizeof title);
        return title;
    }
    void Store(const char* text) {
        Type(text);
        Press(VK_RETURN);
    }
};

// The error box as the user would read it: the texts shown, counted.
inline std::vector<std::string> g_boxes;

class PanelListsHelpTest : public PanelListsTest {
protected:
    void SetUp() override {
        PanelListsTest::SetUp();
        g_boxes.clear();
        saved_ = ErrGetHooks();
        ErrHooks h = saved_;
        h.showDialog = [](uint16_t, HWND, const char* text, bool) {
            g_boxes.push_back(text);
            return 1;
        };
        ErrSetHooks(h);
    }
    void TearDown() override {
        ErrSetHooks(saved_);
        PanelListsTest::TearDown();
    }
    ErrHooks saved_;
};

}  // namespace testsupport
