// Steps the sessions on the sheet itself share: the edit line as the user
// reads it, a cell's text as its column shows it, where a cell's ink lies
// on the screen, and the words of the status bar's indicator panel.
#pragma once

#include <string>

#include "app/tests/session_steps.h"
#include "display/paint/celltext.h"
#include "frame/editline/editline.h"
#include "frame/statusbar/barwin.h"
#include "frame/statusbar/statusbar.h"

struct SheetSteps : SessionSteps {
    static std::string Line() { return EditLineActive() ? EditLineRecord().text : ""; }
    static int Cursor() { return EditLineActive() ? EditLineRecord().cursor : -1; }
    // The text a cell shows in a column of a width in characters.
    static std::string Shown(const char* cell, int width = 9) {
        CellText t;
        if (!CellTextGet(testsupport::CellAt(cell), width, 0, &t)) return "";
        return std::string(t.text, static_cast<size_t>(t.length));
    }
    // The part of the sheet area the scroll bars leave in sight, on the
    // screen.
    static RECT PaneInSight() {
        RECT area{}, bar{};
        GetWindowRect(WindowCurrent()->children->area, &area);
        GetWindowRect(WindowCurrent()->children->horz1, &bar);
        if (bar.top > area.top && bar.top < area.bottom) area.bottom = bar.top;
        GetWindowRect(WindowCurrent()->children->vert1, &bar);
        if (bar.left > area.left && bar.left < area.right) area.right = bar.left;
        return area;
    }
    // The columns of dark pixels (text) inside a cell, counted from its
    // left grid line: first and one past the last; {0, 0} when none. The
    // grid lines and a pointer box round the cell are left out.
    struct Ink {
        int from = 0, to = 0;
        int Middle() const { return (from + to) / 2; }
    };
    Ink InkOf(const char* cell) {
        RECT r = CellOnScreen(cell);
        Ink ink;
        if (r.right <= r.left) {
            ADD_FAILURE() << cell << " is not on the screen";
            return ink;
        }
        UserFlushScreen();
        bool any = false;
        for (int x = r.left + 3; x < r.right - 2; ++x) {
            for (int y = r.top + 3; y < r.bottom - 2; ++y) {
                uint32_t p = main.Pixel(x, y);
                int lum = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
                if (lum < 3 * 96) {
                    if (!any) ink.from = x - r.left;
                    ink.to = x - r.left + 1;
                    any = true;
                    break;
                }
            }
        }
        return ink;
    }
    static int WidthOf(const char* cell) {
        RECT r = CellOnScreen(cell);
        return r.right - r.left;
    }
    // The words of the status bar's indicator panel.
    static std::string Indicators() { return BarPanelTextGet(StatusPanelIdOf(kStatusPanelIndicators)); }
};
