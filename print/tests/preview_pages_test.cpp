// The preview of a two-page table driven by the keys a user presses: the
// page the preview says it shows is the page it draws, and what it drew
// reaches the Linux window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/session_steps.h"
#include "core/app/mainloop.h"
#include "display/classic/menus.h"
#include "model/attrs/layer.h"
#include "platform/screen/testapi.h"
#include "platform/win.h"
#include "print/breaks.h"
#include "print/graphics.h"
#include "print/preview.h"
#include "print/printjob.h"

namespace {

struct PreviewPages : SessionSteps {};

// What the preview window showed at each wait: the page it says it shows,
// and the dark pixels in the window (the desk around the page is the same
// for both pages; page 1 has fifty rows of text, page 2 ten).
struct Seen {
    int page;
    int ink;
    RECT presented;  // handed to the Linux window since the wait before
};
std::vector<Seen> g_seen;
RECT g_window{};
std::vector<uint16_t> g_keys;

int Ink() {
    HWND w = PreviewWindow();
    RECT r{};
    GetClientRect(w, &r);
    POINT top{0, 0}, bottom{r.right, r.bottom};
    ClientToScreen(w, &top);
    ClientToScreen(w, &bottom);
    int ink = 0;
    for (int y = top.y; y < bottom.y; y += 2)
        for (int x = top.x; x < bottom.x; ++x) {
            const uint32_t p = HeadlessPixel(x, y) & 0xFFFFFF;
            ink += ((p & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && ((p >> 16) & 0xFF) < 0x60) ? 1 : 0;
        }
    return ink;
}

TEST_F(PreviewPages, PageDownAndEnterShowTheNextPageAndItIsTheOneDrawn) {
    struct Case {
        const char* name;
        uint16_t vk;
        uint8_t ch;
    } cases[] = {{"Enter", VK_RETURN, '\r'}, {"Page Down", VK_NEXT, 0}, {"Down", VK_DOWN, 0}};
    GoTo("A1");
    for (int r = 1; r <= 60; ++r) Entry("'Rad " + std::to_string(r), VK_DOWN);
    FmtSheetSelect(0);
    FmtLayerRecord* layer = FmtLayerCurrent();
    ASSERT_NE(layer, nullptr);
    auto* range = new RangeRecord;
    range->start = wstest::At(0, 0);
    range->end = wstest::At(0, 59);
    layer->printRanges[0] = range;
    PrintRepaginateAll();
    ASSERT_EQ(layer->pagesDown, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_seen.clear();
        g_keys = {c.vk};
        static uint8_t ch;
        ch = c.ch;
        MainLoopSetWait([] {
            const PreviewState* s = PreviewCurrent();
            if (s == nullptr || PreviewWindow() == 0) return;
            if (!g_seen.empty() && g_seen.back().page == PreviewPageShown() && g_keys.empty()) return;
            GetClientRect(PreviewWindow(), &g_window);
            g_seen.push_back(Seen{PreviewPageShown(), Ink(), HeadlessTakePresented()});
            if (!g_keys.empty()) {
                const uint16_t vk = g_keys.front();
                g_keys.erase(g_keys.begin());
                HeadlessPressKey(vk, ch);
            } else {
                HeadlessPressKey(VK_ESCAPE, 27);
            }
        });
        GraphicsOutputRun(3, 0, static_cast<uint16_t>(kPrintToPreview), 0);
        MainLoopSetWait(ProgramDriver::WaitHook);
        main.RunUntilIdle();
        ASSERT_GE(g_seen.size(), 2u);
        EXPECT_EQ(g_seen[0].page, 1);
        EXPECT_EQ(g_seen.back().page, 2);
        EXPECT_LT(g_seen.back().ink, g_seen[0].ink - 200) << "page 2 drawn: ten rows against page 1's fifty";
        const RECT window = g_window;
        ASSERT_GT(window.right, 100);
        const RECT shown = g_seen.back().presented;
        EXPECT_GE(shown.right - shown.left, window.right / 2) << "page 2 shown on the Linux window";
        EXPECT_GE(shown.bottom - shown.top, window.bottom / 2) << "page 2 shown on the Linux window";
    }
}

}  // namespace
