// A view window bound for one drawing: the screen device over its client
// area while the binding lasts, and the device the sheet's drawing had
// bound (vector, auxiliary routines, state) given back afterwards; a
// window that cannot be drawn in binds nothing.
#include <gtest/gtest.h>

#include "charts/window/binding.h"
#include "display/device/journaltable.h"
#include "display/paint/paintctx.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hwnd, msg, wParam, lParam); }
void MarkLine(int, int, int, int) {}

class Binding : public ::testing::Test {
protected:
    void SetUp() override {
        UserReset();
        WNDCLASS wc{};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = 1;
        wc.lpszClassName = "BindingTestView";
        RegisterClass(&wc);
        saved_ = GfxDevice();
        savedAux_ = GfxAux();
        // What a sheet's printing left bound.
        GfxDevice() = GfxJournalTable();
        GfxAux().line = MarkLine;
    }
    void TearDown() override {
        GfxDevice() = saved_;
        GfxAux() = savedAux_;
        UserReset();
    }
    static HWND View(int width, int height) {
        return CreateWindow("BindingTestView", "Graf", WS_POPUP | WS_VISIBLE, 10, 10, width, height, 0, 0, 1,
                            nullptr);
    }
    static bool JournalStillBound() {
        return GfxDevice().reset == GfxJournalTable().reset && GfxAux().line == MarkLine;
    }

    GfxDeviceVector saved_{};
    GfxDeviceAuxRoutines savedAux_{};
};

TEST_F(Binding, TheClientAreaIsTheScreenDevicesPageWhileBoundAndTheOldDeviceComesBack) {
    HWND view = View(300, 200);
    {
        ViewWindowBinding b;
        ASSERT_TRUE(b.Bind(view));
        EXPECT_EQ(b.width(), 300);
        EXPECT_EQ(b.height(), 200);
        EXPECT_NE(b.dc(), 0);
        EXPECT_EQ(Paint().dc, b.dc());
        EXPECT_EQ(Paint().pageWidth, 300);
        EXPECT_EQ(Paint().pageHeight, 200);
        EXPECT_EQ(GfxDevice().reset, GfxScreenTable().reset);
        EXPECT_NE(GfxAux().line, MarkLine);
        EXPECT_FALSE(b.Bind(view)) << "bound once only";
    }
    EXPECT_TRUE(JournalStillBound());
}

TEST_F(Binding, AWindowThatCannotBeDrawnInBindsNothing) {
    HWND gone = View(300, 200);
    DestroyWindow(gone);
    const HWND windows[] = {0, gone, View(0, 0)};
    for (HWND w : windows) {
        ViewWindowBinding b;
        EXPECT_FALSE(b.Bind(w)) << w;
        EXPECT_EQ(b.dc(), 0);
        EXPECT_TRUE(JournalStillBound()) << w;
    }
    EXPECT_TRUE(JournalStillBound());
}

}  // namespace
