// A full start with a worksheet window, and a user's hand on the mouse:
// presses, drags and releases posted in client points of the sheet area,
// keys held around them, the objects of the sheet read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "charts/drawlayer/core/context.h"
#include "charts/drawlayer/mouse/commands.h"
#include "charts/drawlayer/mouse/select.h"
#include "display/objects/objects.h"
#include "display/state/state.h"
#include "platform/screen/testapi.h"
#include "platform/user/user.h"
#include "testsupport/sheet_fixture.h"

class DrawLayerUserTest : public testsupport::SheetWindowTest {
protected:
    void SetUp() override {
        SheetWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        PaneLayout l = Layout();
        origin_ = POINT{l.cells.left + 120, l.cells.top + 80};
        // A cell wholly in view, so that the pointer going there does not
        // scroll the pane.
        far_ = POINT{l.cells.right - 150, l.cells.bottom - 50};
        ASSERT_NE(List(), nullptr) << "the sheet has no drawing layer";
    }
    void TearDown() override {
        for (int vk : {VK_SHIFT, VK_CONTROL}) {
            if (GetKeyState(vk) < 0) HeadlessPostKey(static_cast<uint16_t>(vk), false);
        }
        SheetWindowTest::TearDown();
    }

    // A point of the sheet area, dx, dy from a place well inside the cells.
    POINT At(int dx, int dy) const { return POINT{origin_.x + dx, origin_.y + dy}; }
    POINT Screen(POINT p) const {
        ClientToScreen(area_, &p);
        return p;
    }
    // The desktop folds moves that follow each other into the last one; a
    // key let go between them (one no program part reads) keeps each.
    void Move(POINT p) const {
        POINT s = Screen(p);
        HeadlessPostMouseMove(s.x, s.y);
        HeadlessPostKey(kSeparatorKey, false);
    }
    static constexpr uint16_t kSeparatorKey = 0x87;   // F24
    void Button(POINT p, bool down, uint8_t button = SCREEN_BUTTON_LEFT) const {
        POINT s = Screen(p);
        HeadlessPostMouseButton(button, down, s.x, s.y);
    }
    // Press at from, move there in steps, release at to; the whole gesture
    // is queued before the program runs, as a quick hand gives it.
    void Drag(POINT from, POINT to, int steps = 4) {
        Pause();
        Move(from);
        Button(from, true);
        for (int i = 1; i <= steps; ++i)
            Move(POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        Button(to, false);
        Settle();
    }
    void Click(POINT p) {
        Pause();
        Move(p);
        Button(p, true);
        Button(p, false);
        Move(p);
        Settle();
    }
    // Longer than a double click takes: the next press is a press of its
    // own.
    static void Pause() { HeadlessAdvanceTime(1000); }
    static void Key(uint16_t vk, bool down) { HeadlessPostKey(vk, down); }
    static void Press(uint16_t vk) {
        HeadlessPostKey(vk, true);
        HeadlessPostKey(vk, false);
    }
    // Picks a tool as the Tools menu does.
    static void Tool(int code) { ASSERT_EQ(DrawToolSelect(code, 0), 0); }

    static SheetObjectHeader* List() { return SheetObjectList(DisplayPaneSheet()); }
    static std::vector<DrawObject*> Objects() {
        std::vector<DrawObject*> out;
        if (SheetObjectHeader* l = List())
            for (DrawObject* o = l->first; o != nullptr; o = o->next) out.push_back(o);
        return out;
    }
    static int Selected() {
        int n = 0;
        for (DrawObject* o : Objects()) n += (o->state & 1) ? 1 : 0;
        return n;
    }
    static int Width(const DrawObject* o) { return o->layerBox[2] - o->layerBox[0]; }
    static int Height(const DrawObject* o) { return o->layerBox[3] - o->layerBox[1]; }
    static void Shot(const char* name) {
        const char* keep = std::getenv("CALCORA_KEEP_TEST_HOME");
        const char* dir = std::getenv("TMPDIR");
        if (keep == nullptr || dir == nullptr) return;
        EXPECT_TRUE(HeadlessWritePng((std::string(dir) + "/" + name).c_str()));
    }

    POINT origin_{0, 0};
    POINT far_{0, 0};   // inside the cells, away from what the tests draw
};
