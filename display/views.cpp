#include "display/views.h"

#include <array>
#include <bitset>
#include <map>
#include <vector>

#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "display/fonts.h"
#include "model/attrs/attrs.h"
#include "model/cells/store.h"
#include "model/numbers/numfmt.h"
#include "platform/user/user.h"

namespace {

using Widths = std::array<uint8_t, 256>;

struct Pane {
    int sheet = 0;
    int topRow = 0;      // the rows the pane shows (topRow: the top-left cell's row)
    int rowCount = 0;
    int leftColumn = 0;  // the top-left cell's column
    int pointerColumn = 0;
    int pointerRow = 0;
    int repaints = 0;
};

struct SheetWindow {
    HWND hwnd = 0;
    int file = 0;
    bool sheetView = true;
    uint8_t flags = 0;
    bool split = false;
    int paneCount = 1;
    int activePane = 0;
    Pane panes[kPanesMax];
    std::map<int, Widths> tables[2];   // per sheet
    std::bitset<256> locked;
    std::bitset<256> hidden;
    int geometry = 0;
    int invalidations = 0;
    int updates = 0;
};

struct State {
    uint8_t flags = 0;
    bool immediate = false;
    bool rowLayout = false;
    std::vector<SheetWindow> windows;
    HWND active = 0;
};
State g;

SheetWindow* Find(HWND hwnd) {
    for (SheetWindow& w : g.windows)
        if (w.hwnd == hwnd) return &w;
    return nullptr;
}

SheetWindow* Active() { return g.active ? Find(g.active) : nullptr; }

bool SheetOk(int sheet) { return sheet >= 0 && sheet <= 255; }

uint8_t Width(const SheetWindow& w, int table, int sheet, int column) {
    if (!SheetOk(sheet) || column < 0 || column > 255) return 0;
    auto it = w.tables[table].find(sheet);
    return it == w.tables[table].end() ? kColWidthDefault : it->second[static_cast<size_t>(column)];
}

// The view table of the active pane: the second one only for the second
// pane of a split window.
int TableOfPane(const SheetWindow& w, int pane) { return w.split && pane == 1 ? 1 : 0; }

Pane* PaneOf(HWND hwnd, int pane) {
    SheetWindow* w = Find(hwnd);
    return w && pane >= 0 && pane < w->paneCount ? &w->panes[pane] : nullptr;
}

CellAddr PointerOf(const Pane& p) {
    return AddrMake(static_cast<uint32_t>(p.pointerColumn), static_cast<uint32_t>(p.pointerRow),
                    static_cast<uint32_t>(p.sheet));
}
CellAddr TopLeftOf(const Pane& p) {
    return AddrMake(static_cast<uint32_t>(p.leftColumn), static_cast<uint32_t>(p.topRow), static_cast<uint32_t>(p.sheet));
}

// A cell of the program's sheets (the no-address value is not one).
bool CellOk(CellAddr a) { return a != kAddrNone && AddrRow(a) <= kMaxRow; }

// The active pane of the window that shows the address's sheet, with that
// sheet switched in; null when the pointer cannot go there.
Pane* PaneForCell(CellAddr a) {
    if (!CellOk(a)) return nullptr;
    int sheet = AddrSheet(a);
    SheetWindow* w = Active();
    if (!w) return nullptr;
    FileId file = FileOfSheet(sheet);
    if (file >= 0 && file != w->file) {
        HWND other = WindowFindByFile(file);
        w = other ? Find(other) : nullptr;
    }
    if (!w || w->hidden.test(static_cast<size_t>(sheet))) return nullptr;
    g.active = w->hwnd;
    Pane& p = w->panes[w->activePane];
    p.sheet = sheet;
    return &p;
}

}  // namespace

uint8_t ViewFlags() { return g.flags; }
void ViewFlagsSet(uint8_t flags) { g.flags = flags; }
void ViewModeSuspend() { g.flags |= kViewFlagSuspend; }
void ViewModeResume() { g.flags &= static_cast<uint8_t>(~kViewFlagSuspend); }
void ViewImmediateModeSet(bool on) { g.immediate = on; }
bool ViewImmediateMode() { return g.immediate; }

void ViewRowLayoutChanged() { g.rowLayout = true; }
bool ViewRowLayoutPending() { return g.rowLayout; }
void ViewRowLayoutClear() { g.rowLayout = false; }

ErrCode ViewWindowRegister(HWND hwnd, int file, bool sheetView) {
    if (hwnd == 0 || Find(hwnd) || g.windows.size() >= kSheetWindowsMax) return kErrMemFull;
    SheetWindow w;
    w.hwnd = hwnd;
    w.file = file;
    w.sheetView = sheetView;
    g.windows.push_back(w);
    if (!g.active && sheetView) g.active = hwnd;
    return kErrOk;
}

void ViewWindowRemove(HWND hwnd) {
    for (auto it = g.windows.begin(); it != g.windows.end(); ++it)
        if (it->hwnd == hwnd) {
            g.windows.erase(it);
            break;
        }
    if (g.active == hwnd) {
        g.active = 0;
        for (const SheetWindow& w : g.windows)
            if (w.sheetView) {
                g.active = w.hwnd;
                break;
            }
    }
}

void ViewWindowsReset() { g = State{}; }

void ViewWindowActivate(HWND hwnd) {
    if (SheetWindow* w = Find(hwnd); w && w->sheetView) g.active = hwnd;
}
HWND ViewActiveSheetWindow() { return g.active; }

int ViewWindowFile(HWND hwnd) {
    SheetWindow* w = Find(hwnd);
    return w ? w->file : -1;
}

void ViewWindowFlagsSet(HWND hwnd, uint8_t flags) {
    if (SheetWindow* w = Find(hwnd)) w->flags = flags;
}
uint8_t ViewWindowFlags(HWND hwnd) {
    SheetWindow* w = Find(hwnd);
    return w ? w->flags : 0;
}

void ViewWindowSplitSet(HWND hwnd, bool split) {
    if (SheetWindow* w = Find(hwnd)) w->split = split;
}
bool ViewWindowSplit(HWND hwnd) {
    SheetWindow* w = Find(hwnd);
    return w && w->split;
}

void ViewWindowPanesSet(HWND hwnd, int count) {
    SheetWindow* w = Find(hwnd);
    if (!w || count < 1 || count > kPanesMax) return;
    w->paneCount = count;
    if (w->activePane >= count) w->activePane = 0;
}

void ViewPaneSheetSet(HWND hwnd, int pane, int sheet) {
    SheetWindow* w = Find(hwnd);
    if (w && pane >= 0 && pane < kPanesMax && SheetOk(sheet)) w->panes[pane].sheet = sheet;
}

void ViewPaneRowsSet(HWND hwnd, int pane, int topRow, int count) {
    SheetWindow* w = Find(hwnd);
    if (!w || pane < 0 || pane >= kPanesMax || topRow < 0 || topRow > kMaxRow || count < 0) return;
    w->panes[pane].topRow = topRow;
    w->panes[pane].rowCount = count < kMaxRow + 1 - topRow ? count : kMaxRow + 1 - topRow;
}

void ViewPaneActivate(HWND hwnd, int pane) {
    SheetWindow* w = Find(hwnd);
    if (w && pane >= 0 && pane < w->paneCount) w->activePane = pane;
}

int ViewWindowActivePane(HWND hwnd) {
    SheetWindow* w = Find(hwnd);
    return w ? w->activePane : 0;
}

void ViewColWidthSet(HWND hwnd, int table, int sheet, int column, uint8_t width) {
    SheetWindow* w = Find(hwnd);
    if (!w || table < 0 || table > 1 || !SheetOk(sheet) || column < 0 || column > 255) return;
    auto it = w->tables[table].find(sheet);
    if (it == w->tables[table].end()) {
        Widths fresh;
        fresh.fill(kColWidthDefault);
        it = w->tables[table].emplace(sheet, fresh).first;
    }
    it->second[static_cast<size_t>(column)] = width;
}

uint8_t ViewColWidth(HWND hwnd, int table, int sheet, int column) {
    SheetWindow* w = Find(hwnd);
    if (!w || table < 0 || table > 1) return kColWidthDefault;
    return Width(*w, table, sheet, column);
}

void ViewSheetLockSet(HWND hwnd, int sheet, bool locked) {
    SheetWindow* w = Find(hwnd);
    if (w && SheetOk(sheet)) w->locked.set(static_cast<size_t>(sheet), locked);
}

void ViewSheetHiddenSet(HWND hwnd, int sheet, bool hidden) {
    SheetWindow* w = Find(hwnd);
    if (w && SheetOk(sheet)) w->hidden.set(static_cast<size_t>(sheet), hidden);
}

CellAddr CellPointerGet() {
    SheetWindow* w = Active();
    return w ? PointerOf(w->panes[w->activePane]) : AddrMake(0, 0, static_cast<uint32_t>(PaneCurrentSheet()));
}

CellAddr TopLeftCell() {
    SheetWindow* w = Active();
    return w ? TopLeftOf(w->panes[w->activePane]) : AddrMake(0, 0, static_cast<uint32_t>(PaneCurrentSheet()));
}

CellAddr ViewPaneCellPointer(HWND hwnd, int pane) {
    Pane* p = PaneOf(hwnd, pane);
    return p ? PointerOf(*p) : kAddrNone;
}

CellAddr ViewPaneTopLeft(HWND hwnd, int pane) {
    Pane* p = PaneOf(hwnd, pane);
    return p ? TopLeftOf(*p) : kAddrNone;
}

void ViewPaneTopLeftSet(HWND hwnd, int pane, int column, int row) {
    Pane* p = PaneOf(hwnd, pane);
    if (!p || column < 0 || column > kMaxColumn || row < 0 || row > kMaxRow) return;
    p->leftColumn = column;
    p->topRow = row;
    if (p->rowCount > kMaxRow + 1 - row) p->rowCount = kMaxRow + 1 - row;
}

int GotoCell(CellAddr address) {
    Pane* p = PaneForCell(address);
    if (!p) return 1;
    p->pointerColumn = AddrColumn(address);
    p->pointerRow = AddrRow(address);
    return 0;
}

void PanePositionsSave(uint8_t record[kPanePositionsSize]) {
    SheetWindow* w = Active();
    MemWr16(record, w ? static_cast<uint16_t>(w->file) : 0xFFFF);
    for (int i = 0; i < kPanesMax; ++i) {
        bool shown = w && i < w->paneCount;
        uint8_t* at = record + 2 + 8 * i;
        MemWr32(at, shown ? TopLeftOf(w->panes[i]) : kAddrNone);
        MemWr32(at + 4, shown ? PointerOf(w->panes[i]) : kAddrNone);
    }
}

int PanePositionsRestore(const uint8_t record[kPanePositionsSize]) {
    uint16_t file = MemRd16(record);
    HWND hwnd = file == 0xFFFF ? 0 : WindowFindByFile(static_cast<int16_t>(file));
    if (!hwnd) return 1;
    g.active = hwnd;
    SheetWindow* w = Active();
    for (int i = 0; i < w->paneCount; ++i) {
        CellAddr topLeft = MemRd32(record + 2 + 8 * i);
        CellAddr pointer = MemRd32(record + 2 + 8 * i + 4);
        if (!CellOk(topLeft) || !CellOk(pointer)) continue;
        Pane& p = w->panes[i];
        p.sheet = AddrSheet(pointer);
        p.leftColumn = AddrColumn(topLeft);
        p.topRow = AddrRow(topLeft);
        if (p.rowCount > kMaxRow + 1 - p.topRow) p.rowCount = kMaxRow + 1 - p.topRow;
        p.pointerColumn = AddrColumn(pointer);
        p.pointerRow = AddrRow(pointer);
    }
    return 0;
}

void WindowRelayout() { WindowsRepaint(kRepaintSheetViews, kRepaintInvalidate); }

int ViewStateRestore(const RangeRecord& range) {
    CellAddr a = range.start;
    if (CellOk(a) && CellOk(range.end)) {
        // The top-left corner, whichever way the corners were written.
        auto low = [](uint32_t x, uint32_t y) { return x < y ? x : y; };
        a = AddrMake(low(AddrColumn(a), AddrColumn(range.end)), low(AddrRow(a), AddrRow(range.end)),
                     low(AddrSheet(a), AddrSheet(range.end)));
    }
    if (GotoCell(a) != 0) return 1;
    SheetWindow* w = Active();
    ViewPaneTopLeftSet(w->hwnd, w->activePane, AddrColumn(a), AddrRow(a));
    return 0;
}

ModelViewQueries DisplayViewQueries() {
    ModelViewQueries q;
    q.paneCurrentSheet = PaneCurrentSheet;
    q.sheetLockedInView = SheetLockedInView;
    q.activeSheetWindow = ViewActiveSheetWindow;
    q.viewFlags = ViewFlags;
    q.windowFile = ViewWindowFile;
    q.windowFlags = ViewWindowFlags;
    q.windowColWidth = WindowColWidth;
    q.windowFindByFile = WindowFindByFile;
    q.rowLayoutChanged = ViewRowLayoutChanged;
    q.windowsRepaint = WindowsRepaint;
    q.fontMeasure = FmtFontMeasure;
    return q;
}

int PaneCurrentSheet() {
    SheetWindow* w = Active();
    return w ? w->panes[w->activePane].sheet : 0;
}

bool SheetLockedInView(int sheet) {
    SheetWindow* w = Active();
    if (!w || !SheetOk(sheet)) return false;
    return w->locked.test(static_cast<size_t>(sheet)) || w->hidden.test(static_cast<size_t>(sheet));
}

void SheetHiddenSet(int sheet) { ViewSheetHiddenSet(g.active, sheet, true); }
void SheetHiddenClear(int sheet) { ViewSheetHiddenSet(g.active, sheet, false); }

int ColWidthSum(int sheet, int first, int count) {
    SheetWindow* w = Active();
    int sum = 0;
    for (int c = first; c < first + count && c <= 255; ++c) {
        if (c < 0) continue;
        sum += w ? Width(*w, TableOfPane(*w, w->activePane), sheet, c) : kColWidthDefault;
    }
    return sum;
}

uint8_t WindowColWidth(HWND hwnd, int sheet, int column, bool secondPane) {
    SheetWindow* w = Find(hwnd);
    if (!w) return kColWidthDefault;
    int table = secondPane ? (w->split ? 1 : 0) : TableOfPane(*w, w->activePane);
    return Width(*w, table, sheet, column);
}

int PaneRepaint(HWND hwnd, int pane) {
    SheetWindow* w = Find(hwnd);
    if (w && pane >= 0 && pane < kPanesMax) {
        ++w->panes[pane].repaints;
        if (IsWindow(hwnd)) InvalidateRect(hwnd, nullptr, FALSE);
    }
    return 1;
}

void PaneGeometrySelect(HWND hwnd, int) {
    if (SheetWindow* w = Find(hwnd)) ++w->geometry;
}

void WindowInvalidate(HWND hwnd) {
    if (SheetWindow* w = Find(hwnd)) ++w->invalidations;
    if (IsWindow(hwnd)) InvalidateRect(hwnd, nullptr, TRUE);
}

void WindowUpdateNow(HWND hwnd) {
    if (SheetWindow* w = Find(hwnd)) ++w->updates;
    if (IsWindow(hwnd)) UpdateWindow(hwnd);
}

int ViewPaneRepaints(HWND hwnd, int pane) {
    SheetWindow* w = Find(hwnd);
    return w && pane >= 0 && pane < kPanesMax ? w->panes[pane].repaints : 0;
}
int ViewGeometryCount(HWND hwnd) {
    SheetWindow* w = Find(hwnd);
    return w ? w->geometry : 0;
}
int ViewInvalidateCount(HWND hwnd) {
    SheetWindow* w = Find(hwnd);
    return w ? w->invalidations : 0;
}
int ViewUpdateNowCount(HWND hwnd) {
    SheetWindow* w = Find(hwnd);
    return w ? w->updates : 0;
}

HWND WindowFindByFile(int file) {
    for (const SheetWindow& w : g.windows)
        if (w.sheetView && w.file == file) return w.hwnd;
    return 0;
}

void WindowsRepaint(int which, int how) {
    bool update = (how & kRepaintUpdate) || (g.immediate && (how & kRepaintInvalidate));
    // Copied: painting may change the list.
    std::vector<HWND> list;
    for (const SheetWindow& w : g.windows)
        if ((w.sheetView && (which & kRepaintSheetViews)) || (!w.sheetView && (which & kRepaintOthers)))
            list.push_back(w.hwnd);
    for (HWND h : list) {
        if (how & kRepaintInvalidate) WindowInvalidate(h);
        if (update) WindowUpdateNow(h);
    }
}

int PanesRepaintChanged() {
    int painted = 0;
    HWND saved = g.active;
    std::vector<HWND> list;
    for (const SheetWindow& w : g.windows)
        if (w.sheetView) list.push_back(w.hwnd);
    for (HWND h : list) {
        SheetWindow* w = Find(h);
        if (!w) continue;
        for (int p = 0; p < w->paneCount; ++p) {
            if (!SheetChangedBitTest(w->panes[p].sheet)) continue;
            g.active = h;
            PaneRepaint(h, p);
            ++painted;
        }
    }
    g.active = Find(saved) ? saved : 0;
    if (painted && g.active) {
        SheetWindow* a = Active();
        PaneGeometrySelect(g.active, a->activePane);
    }
    return painted;
}

void TextFormatRedisplay() {
    for (const SheetWindow& w : g.windows) {
        if (!w.sheetView) continue;
        for (int p = 0; p < w.paneCount; ++p) {
            const Pane& pane = w.panes[p];
            for (int row = pane.topRow; row < pane.topRow + pane.rowCount; ++row) {
                AttrWord words[kColumns];
                AttrWordsResolve(AddrMake(0, row, pane.sheet), kColumns, words);
                for (int c = 0; c < kColumns; ++c)
                    if ((words[c] & kAttrFormatMask) == kFmtText) CellMarkChanged(AddrMake(c, row, pane.sheet));
            }
        }
    }
}
