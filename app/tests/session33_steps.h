// Steps of the sessions that look at the sheet on the screen: the ink a
// cell shows, and the horizontal bar's arrows and page areas clicked.
#pragma once

#include <string>
#include <vector>

#include "app/tests/session_steps.h"

struct ScreenSteps : SessionSteps {
    // Dark pixels inside a cell of the first pane, clear of its grid lines
    // and of the pointer's box.
    int Ink(const char* cell) {
        const RECT r = CellOnScreen(cell);
        if (r.left >= r.right) return -1;
        UserFlushScreen();
        int n = 0;
        for (int y = r.top + 3; y < r.bottom - 3; ++y) {
            for (int x = r.left + 3; x < r.right - 3; ++x) {
                const uint32_t p = main.Pixel(x, y);
                n += ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60 ? 1 : 0;
            }
        }
        return n;
    }
    static PaneGeometry Pane(int pane = 0) {
        PaneGeometry g;
        EXPECT_TRUE(PaneGeometryFor(WindowCurrent(), pane, &g)) << pane;
        return g;
    }
    // An arrow of the first pane's horizontal bar clicked until the pane's
    // first scrolled column is the one asked for.
    void ScrollToColumn(int column) {
        RECT h{};
        GetWindowRect(WindowCurrent()->children->horz1, &h);
        const POINT right{h.right - 4, (h.top + h.bottom) / 2}, left{h.left + 4, (h.top + h.bottom) / 2};
        for (int i = 0; i < 40 && Pane().leftColumn != column; ++i) {
            const POINT at = Pane().leftColumn < column ? right : left;
            main.Click(at.x, at.y);
        }
        ASSERT_EQ(Pane().leftColumn, column);
    }
    // Vis > Frys titler: rows, columns or both by the page's letter.
    void FreezeTitles(char kind) {
        Pick('V', 'F');
        ASSERT_NE(Page(), 0);
        Choose(kind);
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
};
