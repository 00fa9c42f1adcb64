/*
 * Shows a menu as a line of names with the selected item's description under it, and runs the main
 * menu on that line. Item i has its name at text index 2 * i and its description at 2 * i + 1,
 * read from resource texts when textBase is nonzero and otherwise from a table of far pointers.
 * Opening or moving changes only the state and the view mode; ClassicMenuAfterUpdate then draws
 * what the mode asks for. A full draw lays out the names, fits as many as it can and pages until
 * the selection is visible. All functions share one state, so opening a menu replaces the one
 * before.
 */
#include "display/classic/menuline.h"

#include <cstring>

#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "display/classic/glue.h"
#include "display/classic/menus.h"
#include "display/classic/panelview.h"
#include "display/display.h"
#include "display/state/cellline.h"
#include "display/state/panelerr.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "frame/panel/classicgrid.h"
#include "platform/kernel/memory.h"

namespace {

// Interaction modes of the menu's drawing.
constexpr uint16_t kModeToDraw = 1;
// Opening sets mode 1, which asks for a full draw. A drawn menu is in mode 5, and a move takes it
// to 2, which asks only for the line to be rewritten.
constexpr uint16_t kModeMoved = 2;
constexpr uint16_t kModeShown = 5;
constexpr uint16_t kCursorMenu = 3;
constexpr int kLine = 1;
constexpr int kDescriptionLine = 2;
constexpr int kLayoutBytes = 516;

ClassicMenuState g;
// A menu line is open: the updates draw it.
bool g_open = false;

// At least 1, so that the gaps and the place kept for the page mark do not vanish when the metrics
// give no width.
int Unit() { return PanelMetricsLive().charWidth > 0 ? PanelMetricsLive().charWidth : 1; }
int LineWidth() { return PanelMetricsLive().columns * Unit(); }

// Cuts a text to what fits in a width; its width.
int Fit(char* text, int width) {
    // The text is cut in place, so callers pass a copy of their own.
    int used = 0;
    const int n = PanelTextFitIn(width, text, static_cast<int>(std::strlen(text)), &used);
    text[n] = 0;
    return used;
}

// The far text of table entry t; null for an entry whose segment is 0.
const char* TableText(uint16_t t) {
    // Each entry takes 4 bytes, so text 3 starts at offset 12. The address is put together
    // bytewise, low byte first, which needs no alignment.
    const auto* entry = static_cast<const uint8_t*>(FarPtr(g.textTable + 4u * t));
    if (entry == nullptr) return nullptr;
    const uint32_t far = static_cast<uint32_t>(entry[0]) | static_cast<uint32_t>(entry[1]) << 8 |
                         static_cast<uint32_t>(entry[2]) << 16 | static_cast<uint32_t>(entry[3]) << 24;
    if (FarSelector(far) == 0) return nullptr;
    return static_cast<const char*>(FarPtr(far));
}

void Open(uint16_t selected, uint16_t count) {
    g_open = true;
    // A selection past the end falls back to the last item: 9 of 5 items becomes 4. An empty menu
    // keeps 0.
    g.selected = count == 0 ? 0 : (selected < count ? selected : static_cast<uint16_t>(count - 1));
    g.count = count;
    g.shownCount = count;
    g.firstShown = 0;
    ViewModeSet(kModeToDraw);
    CursorSetKind(kCursorMenu);
    DisplayStateLive().viewFlags &= ~kVfCursorKindCaret;
}

void Moved() {
    // A full draw still waiting must stay waiting: the lighter redraw relies on the gap and shown
    // count that only a layout sets.
    if (ViewMode() == kModeShown) ViewModeSet(kModeMoved);
}

// The names from the first shown as the line shows them.
struct Laid {
    char names[kLayoutBytes] = {};
    int offsets[kLayoutBytes / 2] = {};
    int widths[kLayoutBytes / 2] = {};
    int count = 0;
};

void Layout(Laid* laid) {
    const int W = LineWidth();
    const int unit = Unit();
    int gap = 2 * unit;
    // For now every remaining item counts as shown; Draw lowers this to what really fitted.
    g.shownCount = static_cast<uint16_t>(g.count - g.firstShown);
    int sum = 0;
    int used = 0;
    for (int i = g.firstShown; i < g.count; ++i) {
        char name[kClassicMenuTextBytes + 1];
        ClassicMenuText(static_cast<uint16_t>(2 * i), name);
        // Every name but the menu's last leaves one unit free for the mark that says more items
        // follow.
        const int reserved = i == g.count - 1 ? 0 : unit;
        const int width = Fit(name, W - reserved);
        const int n = static_cast<int>(std::strlen(name));
        if (used + n + 1 > kLayoutBytes) break;
        std::memcpy(laid->names + used, name, static_cast<size_t>(n) + 1);
        laid->offsets[laid->count] = used;
        laid->widths[laid->count] = width;
        ++laid->count;
        used += n + 1;
        sum += width + gap;
        // The sum includes a gap after the newest name, which is not needed at the end of the
        // line. With a width of 80 and a unit of 8, names of 24, 24 and 16 come to 96 with double
        // gaps; single gaps bring them to exactly 80.
        if (sum - gap > W) {
            if (gap == unit) break;
            // One unit between names instead of two, for each laid out.
            gap = unit;
            sum -= laid->count * unit;
            // The name that overflows stays in the layout; Draw makes the final decision and stops
            // before it.
            if (sum - unit > W) break;
        }
    }
    g.gap = static_cast<uint16_t>(gap);
}

// Draws the laid-out names; false when nothing could be shown.
void Draw(const Laid& laid) {
    const int W = LineWidth();
    const int unit = Unit();
    int x = 0;
    int drawn = 0;
    for (int k = 0; k < laid.count && k < g.shownCount; ++k) {
        const int i = g.firstShown + k;
        const int w = laid.widths[k];
        const int reserved = k == g.shownCount - 1 ? 0 : unit;
        if (x + w > W - reserved) break;
        PanelCursorToUnits(x, kLine);
        if (i == g.selected) {
            // Kept so that ClassicMenuHighlight can later switch this stretch off without a new
            // layout.
            g.highlightStart = static_cast<uint16_t>(x);
            g.highlightEnd = static_cast<uint16_t>(x + w);
            PanelAttributeOver(w, kPanelAttrHighlight | (1u << 16));
        }
        const char* name = laid.names + laid.offsets[k];
        PanelCharsWrite(name, static_cast<int>(std::strlen(name)));
        x += w + g.gap;
        ++drawn;
    }
    // Paging and the tests for a visible selection rely on this being the number drawn, not the
    // number laid out.
    g.shownCount = static_cast<uint16_t>(drawn);
    PanelTextFinish();
    if (g.firstShown + g.shownCount != g.count) {
        PanelCursorToUnits(W - unit, kLine);
        PanelCharsWriteAttr(">", 1, kPanelAttrHighlight | (1u << 16));
    }
}

}  // namespace

const ClassicMenuState& ClassicMenuStateGet() { return g; }

void ClassicMenuOpenRes(uint16_t textBase, uint16_t selected, uint16_t count) {
    g.textBase = textBase;
    Open(selected, count);
}

void ClassicMenuOpenTable(FARADDR table, uint16_t selected, uint16_t count) {
    // A zero base is what makes the text functions read the table.
    g.textBase = 0;
    g.textTable = table;
    Open(selected, count);
}

void ClassicMenuLeft() {
    // Without this test an empty menu would wrap to item 65535.
    if (g.count == 0) return;
    g.selected = g.selected == 0 ? static_cast<uint16_t>(g.count - 1) : static_cast<uint16_t>(g.selected - 1);
    Moved();
}

void ClassicMenuRight() {
    if (g.count == 0) return;
    g.selected = g.selected + 1 >= g.count ? 0 : static_cast<uint16_t>(g.selected + 1);
    Moved();
}

void ClassicMenuFirst() {
    g.selected = 0;
    Moved();
}

void ClassicMenuLast() {
    g.selected = g.count == 0 ? 0 : static_cast<uint16_t>(g.count - 1);
    Moved();
}

// Takes the first item whose first character is exactly ch, so of two items with the same letter
// the later one cannot be reached this way. Case is left to the caller.
int ClassicMenuSelectByChar(uint32_t ch) {
    for (uint16_t i = 0; i < g.count; ++i) {
        if (ClassicMenuFirstChar(static_cast<uint16_t>(2 * i)) == ch) {
            g.selected = i;
            Moved();
            return 1;
        }
    }
    return 0;
}

void ClassicMenuSelectedKey(uint32_t* ch, uint16_t* index) {
    if (index != nullptr) *index = g.selected;
    if (ch != nullptr) *ch = TmbcsUpperCode(ClassicMenuFirstChar(static_cast<uint16_t>(2 * g.selected)));
}

// A resource text is judged by its first byte, a table text by its first TMBCS character. 0 means
// there is no text.
uint32_t ClassicMenuFirstChar(uint16_t textIndex) {
    if (g.textBase != 0) {
        char first[2] = {};
        ResTextCopy(static_cast<ResTextId>(g.textBase + textIndex), first, sizeof first);
        return static_cast<uint8_t>(first[0]);
    }
    const char* text = TableText(textIndex);
    return text == nullptr ? 0 : TmbcsPeekChar(text);
}

// The buffer needs kClassicMenuTextBytes + 1 bytes, since a table text may fill the limit before
// its terminator. Only table texts are cut to the line width here, so callers fit the result
// again.
int ClassicMenuText(uint16_t textIndex, char* buffer) {
    if (buffer == nullptr) return 0;
    buffer[0] = 0;
    if (g.textBase != 0) {
        return ResTextCopy(static_cast<ResTextId>(g.textBase + textIndex), buffer, kClassicMenuTextBytes);
    }
    const char* text = TableText(textIndex);
    if (text == nullptr) return 0;
    // A table text is taken only as far as the line shows it.
    size_t n = 0;
    while (n < static_cast<size_t>(kClassicMenuTextBytes) && text[n] != 0) ++n;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    Fit(buffer, LineWidth());
    return static_cast<int>(std::strlen(buffer));
}

void ClassicMenuShow() {
    // The first round draws the current page, and the second the page worked out from it if the
    // selection was not there.
    for (int round = 0; round < 2 && g.count > 0; ++round) {
        PanelLineErase(1, 2);
        if (g.firstShown >= g.count) g.firstShown = 0;
        if (g.shownCount > g.count - g.firstShown) g.shownCount = static_cast<uint16_t>(g.count - g.firstShown);
        Laid laid;
        Layout(&laid);
        Draw(laid);
        ViewModeSet(kModeShown);
        if (g.selected >= g.firstShown && g.selected < g.firstShown + g.shownCount) {
            ClassicMenuDescriptionDraw();
            return;
        }
        // Also keeps the division below from dividing by zero.
        if (g.shownCount == 0) return;
        // The page that holds the selection, counted in pages as long as
        // the first one.
        g.firstShown = static_cast<uint16_t>((g.selected / g.shownCount) * g.shownCount);
    }
    if (g.count > 0 && !(g.selected >= g.firstShown && g.selected < g.firstShown + g.shownCount)) {
        // The pages of later items may be shorter: start at the selection.
        g.firstShown = g.selected;
        PanelLineErase(1, 2);
        Laid laid;
        Layout(&laid);
        Draw(laid);
        ClassicMenuDescriptionDraw();
    }
}

// Works on the stretch stored by the last draw, so it must run before the names move or the
// stretch is replaced.
void ClassicMenuHighlight(int on) {
    PanelCursorToUnits(g.highlightStart, kLine);
    PanelAttributeOver(g.highlightEnd - g.highlightStart, (on != 0 ? kPanelAttrHighlight : 0) | (1u << 16));
}

void ClassicMenuDescriptionDraw() {
    char text[kClassicMenuTextBytes + 1];
    ClassicMenuText(static_cast<uint16_t>(2 * g.selected + 1), text);
    Fit(text, LineWidth());
    PanelCursorToUnits(0, kDescriptionLine);
    // The full width is filled first so that no tail of a longer description remains.
    PanelSpanFill(LineWidth(), 1u << 16);
    PanelCursorToUnits(0, kDescriptionLine);
    PanelCharsWrite(text, static_cast<int>(std::strlen(text)));
    PanelTextFinish();
}

// Holds one menu only; a second save overwrites the first. The page and gap are not kept, because
// restoring reopens the menu and lays it out afresh.
void ClassicMenuStateSave() {
    g.savedBase = g.textBase;
    g.savedCount = g.count;
    g.savedSelected = g.selected;
}

void ClassicMenuStateRestore() { ClassicMenuOpenRes(g.savedBase, g.savedSelected, g.savedCount); }

void ClassicMenuLineRedraw() {
    if (g.count == 0) return;
    if (!(g.selected >= g.firstShown && g.selected < g.firstShown + g.shownCount)) {
        // A move off the page, such as wrapping from the first item to the last, starts a new page
        // at the selection.
        g.firstShown = g.selected;
        ClassicMenuShow();
        return;
    }
    // The old highlight goes first, while its stored stretch is still the old one; the loop then
    // replaces it.
    ClassicMenuHighlight(0);
    const int W = LineWidth();
    int x = 0;
    for (int i = g.firstShown; i < g.firstShown + g.shownCount; ++i) {
        char name[kClassicMenuTextBytes + 1];
        ClassicMenuText(static_cast<uint16_t>(2 * i), name);
        const int w = Fit(name, W - x);
        PanelCursorToUnits(x, kLine);
        PanelCharsWrite(name, static_cast<int>(std::strlen(name)));
        if (i == g.selected) {
            g.highlightStart = static_cast<uint16_t>(x);
            g.highlightEnd = static_cast<uint16_t>(x + w);
        }
        x += w + g.gap;
    }
    ClassicMenuHighlight(1);
    ClassicMenuDescriptionDraw();
}

void ClassicMenuAfterUpdate() {
    if (!g_open) return;
    switch (ViewMode()) {
        case kModeToDraw:
            ClassicMenuShow();
            break;
        case kModeMoved:
            ClassicMenuLineRedraw();
            break;
        default:
            // A menu already shown needs no drawing, so calling this after every update costs
            // little.
            return;
    }
    ViewModeSet(kModeShown);
}

// Answers the chosen item's index, or -1 after Escape. Window and cursor are put back either way.
int ClassicMenuLineRun() {
    const int wasShown = ClassicWindowShown();
    // The former cursor must be taken before the menu opens, since opening sets the menu cursor
    // too.
    const uint16_t cursor = CursorSetKind(kCursorMenu);
    ClassicWindowShow(1);
    PanelCellLineWrite();
    ClassicMenuOpenRes(kClassicMainMenuBase, 0, kClassicMainMenuItems);
    int chosen = -1;
    for (;;) {
        // The first pass draws the whole menu, later ones only what a key changed.
        ClassicMenuAfterUpdate();
        const uint16_t key = static_cast<uint16_t>(KeyReadTranslated());
        if (key == kPanelEscape) break;
        if (key == kPanelRight || key == kPanelSpace) {
            ClassicMenuRight();
        } else if (key == kPanelLeft || key == kPanelBackspace) {
            ClassicMenuLeft();
        } else if (key == kPanelHome) {
            ClassicMenuFirst();
        } else if (key == kPanelEnd) {
            ClassicMenuLast();
        } else if (key == kPanelEnter) {
            chosen = g.selected;
            break;
        } else if (key >= 0x20 && key < 0x100) {
            // An item's letter chooses it, whatever its case.
            const uint32_t upper = TmbcsUpperCode(key);
            // The match is exact, so a typed q is tried as Q first and then as q, which also finds
            // names in small letters.
            if (ClassicMenuSelectByChar(upper) != 0 || ClassicMenuSelectByChar(key) != 0) {
                chosen = g.selected;
                break;
            }
            BeepDefault();
        } else {
            BeepDefault();
        }
    }
    // Closed before the lines are erased, so that a later update does not draw the menu again.
    g_open = false;
    PanelLineErase(1, 2);
    ViewModeReset();
    CursorSetKind(cursor);
    if (wasShown == 0) ClassicWindowShow(0);
    return chosen;
}

bool ClassicMenuLineOpen() { return g_open; }

// Only stops the updates from drawing; the panel lines, view mode and cursor stay as they are.
void ClassicMenuLineClose() { g_open = false; }

void ClassicMenuLineReset() {
    g = ClassicMenuState{};
    g_open = false;
}
