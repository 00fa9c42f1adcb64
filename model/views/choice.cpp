/*
 * Keeps one keyboard pick list in g_state and splits its work in two: the movement functions
 * change the current index, and ChoiceShow later brings the screen up to date by comparing that
 * index with the item it last highlighted. ChoiceListBegin fills the state before any of them is
 * of use; ChoiceListEnd reports whether a move was made and clears it. Moves pass through MoveTo,
 * which clamps the index to the list. Drawing and sound go out through hooks, and a null hook is
 * skipped.
 */
#include "model/views/choice.h"

namespace {

// Positions and sizes here count items, not lines: perPage and pageStart too. current may run
// ahead of shown and pageStart until ChoiceShow is called.
struct ChoiceState {
    int mode = 0;
    void* list = nullptr;
    ChoiceItemFn itemText = nullptr;
    int count = 0;
    int columnWidth = 0;
    int current = 0;
    int shown = -1;          // the item highlighted on the screen, -1 none
    int perLine = 1;
    int perPage = 1;
    int pageStart = 0;
    ChoiceDescribeFn describe = nullptr;
    void* context = nullptr;
    int panelState = 7;
    // Set by a move that lands on the same item too, such as ChoiceLeft in a list of one; an empty
    // list never sets it.
    bool moved = false;
};

// g_saved is one level deep: a second ChoiceListSave before the restore overwrites the first.
ChoiceState g_state, g_saved;
ChoiceListHooks g_hooks;

void Sound() {
    if (g_hooks.sound) g_hooks.sound();
}

void MoveTo(int index) {
    ChoiceState& s = g_state;
    if (s.count == 0) return;
    if (index < 0) index = 0;
    if (index >= s.count) index = s.count - 1;
    s.current = index;
    s.moved = true;
    // State 12, given by ChoiceListBegin to kinds 4, 8 and 10, lasts until the first move; a list
    // that began with 7 keeps 7.
    if (s.panelState == 12) s.panelState = 9;
}

// Divides without a check, relying on ChoiceListBegin to keep perLine at 1 or more.
int LineOf(int index) { return index / g_state.perLine; }
int LastLine() { return LineOf(g_state.count - 1); }

const char* Text(int index) {
    const char* t = g_state.itemText ? g_state.itemText(g_state.list, index) : nullptr;
    return t ? t : "";
}

// Items off the current page are ignored. In the full window, perLine 4, a column step of 20 and a
// page starting at 84 put item 90 at line (90 - 84) / 4 = 1, column 20 * (90 % 4) = 40. In
// one-line mode the column counts from the page start instead.
void DrawItem(int index, bool highlighted) {
    ChoiceState& s = g_state;
    if (!g_hooks.drawItem || index < s.pageStart || index >= s.pageStart + s.perPage || index >= s.count) return;
    int line = s.mode == kChoiceOneLine ? 0 : (index - s.pageStart) / s.perLine;
    int column = s.columnWidth * (index % s.perLine);
    if (s.mode == kChoiceOneLine) column = s.columnWidth * (index - s.pageStart);
    g_hooks.drawItem(line, column, Text(index), highlighted);
}

}  // namespace

void ChoiceListSetHooks(const ChoiceListHooks& hooks) { g_hooks = hooks; }

void ChoiceListBegin(int mode, void* list, ChoiceItemFn itemText, int count, int columnWidth, int perLine,
                     int perPage, ChoiceDescribeFn describe, void* context, int kind, int screenWidth) {
    // A fresh state replaces the old one whole, so current and pageStart begin at 0 and shown at
    // -1, which makes the first ChoiceShow draw the full page.
    ChoiceState s;
    s.mode = mode;
    s.list = list;
    s.itemText = itemText;
    s.count = count < 0 ? 0 : count;
    if (columnWidth == 0 || columnWidth > screenWidth) columnWidth = screenWidth - 1;
    // The step from one column to the next includes the gap: width 0 on a screen of 80 becomes 79,
    // then a step of 80.
    s.columnWidth = columnWidth + 1;
    s.perLine = perLine < 1 ? 1 : perLine;
    if (s.count > 0 && s.perLine > s.count) s.perLine = s.count;
    if (mode == kChoiceFullWindow) {
        s.perPage = s.perLine * kChoiceFullLines;
        s.describe = describe;
        s.context = context;
    } else {
        s.perPage = perPage < 1 ? 1 : perPage;
    }
    if (s.count > 0 && s.perPage > s.count) s.perPage = s.count;
    s.panelState = (kind == 4 || kind == 8 || kind == 10) ? 12 : 7;
    g_state = s;
    if (mode == kChoiceFullWindow && g_hooks.fullWindow) g_hooks.fullWindow(true);
}

int ChoiceListEnd() {
    if (g_state.mode == kChoiceFullWindow && g_hooks.fullWindow) g_hooks.fullWindow(false);
    if (g_hooks.clearArea) g_hooks.clearArea(g_state.mode);
    // Must be read before the reset below, which clears moved.
    int result = g_state.moved ? 4 : 3;
    g_state = ChoiceState{};
    return result;
}

void ChoiceLeft() { MoveTo(g_state.current == 0 ? g_state.count - 1 : g_state.current - 1); }
void ChoiceRight() { MoveTo(g_state.current + 1 >= g_state.count ? 0 : g_state.current + 1); }

void ChoiceUp() {
    if (LineOf(g_state.current) == 0) return Sound();
    MoveTo(g_state.current - g_state.perLine);
}

void ChoiceDown() {
    // Sounds when no item lies directly below, even if a shorter last line follows: with 10 items,
    // 4 per line, item 7 would need item 11.
    if (g_state.current + g_state.perLine >= g_state.count) return Sound();
    MoveTo(g_state.current + g_state.perLine);
}

void ChoiceLineStart() {
    int start = g_state.current - g_state.current % g_state.perLine;
    if (g_state.current != start) return MoveTo(start);
    // Already at the start, so a repeated key climbs to the start of the line above.
    ChoiceUp();
}

void ChoiceLineEnd() {
    int start = g_state.current - g_state.current % g_state.perLine;
    int end = start + g_state.perLine - 1;
    // The last line may be short: with 10 items, 4 per line, it ends at 9, not 11.
    if (end >= g_state.count) end = g_state.count - 1;
    if (g_state.current != end) return MoveTo(end);
    ChoiceDown();
}

void ChoiceFirst() { MoveTo(0); }
void ChoiceLast() { MoveTo(g_state.count - 1); }

void ChoicePageUp() {
    ChoiceState& s = g_state;
    if (s.mode == kChoiceOneLine) {
        if (s.current < s.perPage) return Sound();
        return MoveTo(s.current - s.perPage);
    }
    if (s.current - s.perPage < 0) {
        // The first page: the first line, same column.
        if (LineOf(s.current) == 0) return Sound();
        // With 4 per line and 84 per page, item 50 goes to item 2.
        return MoveTo(s.current % s.perLine);
    }
    MoveTo(s.current - s.perPage);
}

void ChoicePageDown() {
    ChoiceState& s = g_state;
    if (s.mode == kChoiceOneLine) {
        if (s.current + s.perPage >= s.count) return Sound();
        return MoveTo(s.current + s.perPage);
    }
    if (s.current + s.perPage >= s.count) {
        // The last page: the last line, same column where it has one.
        if (LineOf(s.current) == LastLine()) return Sound();
        // With 100 items, 4 per line and 84 per page, item 30 cannot go to 114, so it goes to 24 *
        // 4 + 2 = 98. With 98 items that place is empty and the last item, 97, is taken.
        int target = LastLine() * s.perLine + s.current % s.perLine;
        return MoveTo(target < s.count ? target : s.count - 1);
    }
    MoveTo(s.current + s.perPage);
}

int ChoiceCurrent() { return g_state.current; }
int ChoicePageStart() { return g_state.pageStart; }
int ChoicePanelState() { return g_state.panelState; }

void ChoiceShow() {
    ChoiceState& s = g_state;
    if (s.count == 0) return;
    bool off = s.current < s.pageStart || s.current >= s.pageStart + s.perPage;
    // A full redraw is needed when the item left the page or nothing is highlighted yet; otherwise
    // repainting the old and new items is enough.
    if (off || s.shown < 0) {
        // Pages start on a whole page in mode 2, on the item in mode 1.
        if (off) s.pageStart = s.mode == kChoiceFullWindow ? s.current - s.current % s.perPage : s.current;
        // Keeps the last page full: 12 items, 5 per page and current 10 start the page at 7, not
        // 10.
        if (s.mode == kChoiceOneLine && s.pageStart + s.perPage > s.count) {
            s.pageStart = s.count - s.perPage;
            if (s.pageStart < 0) s.pageStart = 0;
        }
        if (g_hooks.clearArea) g_hooks.clearArea(s.mode);
        for (int i = s.pageStart; i < s.pageStart + s.perPage && i < s.count; ++i) DrawItem(i, i == s.current);
    } else if (s.shown != s.current) {
        DrawItem(s.shown, false);
        DrawItem(s.current, true);
    }
    s.shown = s.current;
    if (s.mode == kChoiceFullWindow && s.describe && g_hooks.describe) {
        const char* d = s.describe(s.context, s.current);
        g_hooks.describe(d ? d : "");
    }
}

void ChoiceListSave() { g_saved = g_state; }
void ChoiceListRestore() {
    g_state = g_saved;
    g_state.shown = -1;   // the nested list drew over it
}
