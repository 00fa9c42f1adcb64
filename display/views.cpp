/*
 * Keeps a record for each registered window and routes the display's and the model's questions to
 * one of them, found by its handle or as the active one. From the window the path leads through a
 * pane: the pane's sheet and view table pick the SheetView that holds pointer, top-left cell and
 * column widths. MakeActive is the one place that changes the active window, and it points the
 * live display state into that window's record. Routines of other areas that take only a pane or a
 * sheet therefore need the right window made active first. Setters ignore unknown windows and
 * values out of range.
 */
#include "display/views.h"

#include <bitset>
#include <memory>
#include <vector>

#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "display/fonts.h"
#include "display/nav/moves.h"
#include "display/nav/pointer.h"
#include "display/paint/textfit.h"
#include "display/panes/layouts.h"
#include "display/state/state.h"
#include "model/attrs/attrs.h"
#include "model/cells/store.h"
#include "model/numbers/numfmt.h"
#include "platform/user/user.h"

namespace {

// A sheet window as the display keeps it: its own display state (live while
// the window is active), the sheets it hides or locks, and counters of the
// repaints asked of it.
struct SheetWindow {
    // Never 0 and never twice in the list: registration refuses both, so a handle finds at most
    // one record.
    HWND hwnd = 0;
    // A window with false here is never made active and is not found by its file.
    bool sheetView = true;
    uint8_t flags = 0;
    // The live display state points here while the window is active, so the record must keep its
    // address and must not be destroyed before the live state is moved away.
    WindowDisplayState state;
    // One bit per sheet number, 0 to 255; callers check the number first, since test and set throw
    // on a larger one.
    std::bitset<256> locked;
    std::bitset<256> hidden;
    int repaints[kPanesMax] = {};
    int geometry = 0;
    int invalidations = 0;
    int updates = 0;
};

struct State {
    uint8_t flags = 0;
    bool immediate = false;
    bool rowLayout = false;
    // Owned one by one: the live state points into the active window.
    std::vector<std::unique_ptr<SheetWindow>> windows;
    // A handle rather than a pointer: it is looked up at each use, so a window that has left the
    // list reads as no active window.
    HWND active = 0;
};
State g;

SheetWindow* Find(HWND hwnd) {
    if (hwnd == 0) return nullptr;
    for (auto& w : g.windows)
        if (w->hwnd == hwnd) return w.get();
    return nullptr;
}

SheetWindow* Active() { return g.active ? Find(g.active) : nullptr; }

// The one notion of the active window: the live display state is its state.
void MakeActive(HWND hwnd) {
    g.active = hwnd;
    SheetWindow* w = Active();
    // For 0 or a handle that is not in the list the live state is set to null.
    DisplayStateLiveSet(w ? &w->state : nullptr);
}

bool SheetOk(int sheet) { return sheet >= 0 && sheet <= 255; }

// A number out of range gives 0, the width of a hidden column. A sheet without a view in the table
// gives the default width, and SheetViewOf is not called for it.
uint8_t Width(int table, int sheet, int column) {
    if (!SheetOk(sheet) || column < 0 || column > 255) return 0;
    return SheetViewExists(table, sheet) ? SheetViewOf(table, sheet)->widths[column] : kColWidthDefault;
}

int TableOfPane(const SheetWindow& w, int pane) { return SheetViewTableOfPane(w.state, pane); }

PaneRecord* PaneOf(HWND hwnd, int pane) {
    SheetWindow* w = Find(hwnd);
    return w && pane >= 0 && pane < w->state.paneCount ? &w->state.panes[pane] : nullptr;
}

SheetView* ViewOfPane(const SheetWindow& w, int pane) {
    return SheetViewOf(TableOfPane(w, pane), w.state.panes[pane].sheet);
}

// The pointer belongs to the sheet's view, not to the pane: two panes with the same table and
// sheet share one pointer. The caller must have checked the pane number.
CellAddr PointerOf(const SheetWindow& w, int pane) {
    const SheetView* v = ViewOfPane(w, pane);
    return AddrMake(v->pointerColumn, v->pointerRow, w.state.panes[pane].sheet);
}
CellAddr TopLeftOf(const SheetWindow& w, int pane) {
    const SheetView* v = ViewOfPane(w, pane);
    return AddrMake(v->leftColumn, v->topRow, w.state.panes[pane].sheet);
}

// A cell of the program's sheets (the no-address value is not one).
bool CellOk(CellAddr a) { return a != kAddrNone && AddrRow(a) <= kMaxRow; }

// The window that shows the address's sheet, made active, with that sheet
// switched into its active pane; null when the pointer cannot go there.
SheetWindow* WindowForCell(CellAddr a) {
    if (!CellOk(a)) return nullptr;
    int sheet = AddrSheet(a);
    SheetWindow* w = Active();
    if (!w) return nullptr;
    FileId file = FileOfSheet(sheet);
    // A negative file number, a sheet of no file, leaves the search with the active window.
    if (file >= 0 && file != w->state.file) {
        HWND other = WindowFindByFile(file);
        w = other ? Find(other) : nullptr;
    }
    // Tested before anything is changed, so a hidden sheet leaves the active window and its panes
    // as they were.
    if (!w || w->hidden.test(static_cast<size_t>(sheet))) return nullptr;
    // Must come before the perspective call, which is given only the sheet and no window.
    MakeActive(w->hwnd);
    // In perspective the panes move on together, or another one becomes active.
    if (!PerspectiveGotoSheet(sheet)) w->state.panes[w->state.activePane].sheet = static_cast<uint16_t>(sheet);
    return w;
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
    auto w = std::make_unique<SheetWindow>();
    w->hwnd = hwnd;
    w->sheetView = sheetView;
    w->state.file = static_cast<int16_t>(file);
    // Pane 0 is in use from the start; ViewWindowPanesSet marks the others.
    w->state.panes[0].flags = kPaneInUse;
    g.windows.push_back(std::move(w));
    // Only after the record is in the list, because MakeActive looks the handle up there.
    if (!g.active && sheetView) MakeActive(hwnd);
    return kErrOk;
}

void ViewWindowRemove(HWND hwnd) {
    bool wasActive = g.active == hwnd;
    // The live state is detached first: it points into the record that the loop below destroys.
    if (wasActive) MakeActive(0);
    for (auto it = g.windows.begin(); it != g.windows.end(); ++it)
        if ((*it)->hwnd == hwnd) {
            g.windows.erase(it);
            break;
        }
    // The first sheet window left, in order of registration, takes over; with none left the active
    // handle stays 0.
    if (wasActive) {
        for (const auto& w : g.windows)
            if (w->sheetView) {
                MakeActive(w->hwnd);
                break;
            }
    }
}

void ViewWindowsReset() {
    // Besides the windows this clears the view flags, the immediate mode and the pending row
    // layout.
    g = State{};
    DisplayStateReset();
}

void ViewWindowActivate(HWND hwnd) {
    if (SheetWindow* w = Find(hwnd); w && w->sheetView) MakeActive(hwnd);
}
HWND ViewActiveSheetWindow() { return g.active; }

WindowDisplayState* ViewWindowState(HWND hwnd) {
    SheetWindow* w = Find(hwnd);
    return w ? &w->state : nullptr;
}

// Only the live state changes; the active handle stays. Routines here that start from the active
// window still answer for it during the loan, and any change of the active window ends the loan.
void ViewWindowStateLend(HWND hwnd) {
    SheetWindow* w = Find(hwnd);
    DisplayStateLiveSet(w ? &w->state : nullptr);
}

// Making the active window active again points the live state back at its record.
void ViewWindowStateReturn() { MakeActive(g.active); }

int ViewWindowFile(HWND hwnd) {
    SheetWindow* w = Find(hwnd);
    return w ? w->state.file : -1;
}

void ViewWindowFlagsSet(HWND hwnd, uint8_t flags) {
    if (SheetWindow* w = Find(hwnd)) w->flags = flags;
}
uint8_t ViewWindowFlags(HWND hwnd) {
    SheetWindow* w = Find(hwnd);
    return w ? w->flags : 0;
}

void ViewWindowSplitSet(HWND hwnd, bool split) {
    if (SheetWindow* w = Find(hwnd)) w->state.split = split;
}
bool ViewWindowSplit(HWND hwnd) {
    SheetWindow* w = Find(hwnd);
    return w && w->state.split;
}

void ViewWindowPanesSet(HWND hwnd, int count) {
    SheetWindow* w = Find(hwnd);
    if (!w || count < 1 || count > kPanesMax) return;
    w->state.paneCount = static_cast<uint16_t>(count);
    // Runs over all the pane records so that dropped panes lose their mark. Going from 3 panes to
    // 1 clears panes 1 and 2, and an active pane 2 becomes pane 0; a dropped pane keeps its sheet.
    for (int p = 0; p < kPanesMax; ++p) {
        if (p < count) {
            w->state.panes[p].flags |= kPaneInUse;
        } else {
            w->state.panes[p].flags &= static_cast<uint8_t>(~kPaneInUse);
        }
    }
    if (w->state.activePane >= count) w->state.activePane = 0;
}

void ViewPaneSheetSet(HWND hwnd, int pane, int sheet) {
    SheetWindow* w = Find(hwnd);
    // Panes beyond the current count are accepted too, so a sheet can be set before the pane is
    // shown.
    if (w && pane >= 0 && pane < kPanesMax && SheetOk(sheet)) w->state.panes[pane].sheet = static_cast<uint16_t>(sheet);
}

void ViewPaneRowsSet(HWND hwnd, int pane, int topRow, int count) {
    SheetWindow* w = Find(hwnd);
    if (!w || pane < 0 || pane >= kPanesMax || topRow < 0 || topRow > kMaxRow || count < 0) return;
    // The top row goes into the view of the sheet the pane shows now, while the row count stays
    // with the pane. Set the pane's sheet first, or the row lands in another sheet's view.
    ViewOfPane(*w, pane)->topRow = static_cast<uint16_t>(topRow);
    w->state.panes[pane].cellArea.rows = static_cast<uint16_t>(count);
}

void ViewPaneActivate(HWND hwnd, int pane) {
    SheetWindow* w = Find(hwnd);
    if (w && pane >= 0 && pane < w->state.paneCount) w->state.activePane = static_cast<uint16_t>(pane);
}

int ViewWindowActivePane(HWND hwnd) {
    SheetWindow* w = Find(hwnd);
    return w ? w->state.activePane : 0;
}

// The window must be registered but does not choose the view: the width is stored by table and
// sheet.
void ViewColWidthSet(HWND hwnd, int table, int sheet, int column, uint8_t width) {
    if (!Find(hwnd) || table < 0 || table > 1 || !SheetOk(sheet) || column < 0 || column > 255) return;
    SheetView* v = SheetViewOf(table, sheet);
    v->widths[column] = width;
    v->flags |= kSvColumnLayout;
}

uint8_t ViewColWidth(HWND hwnd, int table, int sheet, int column) {
    if (!Find(hwnd) || table < 0 || table > 1) return kColWidthDefault;
    return Width(table, sheet, column);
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
    return w ? PointerOf(*w, w->state.activePane) : AddrMake(0, 0, static_cast<uint32_t>(PaneCurrentSheet()));
}

CellAddr TopLeftCell() {
    SheetWindow* w = Active();
    return w ? TopLeftOf(*w, w->state.activePane) : AddrMake(0, 0, static_cast<uint32_t>(PaneCurrentSheet()));
}

CellAddr ViewPaneCellPointer(HWND hwnd, int pane) {
    SheetWindow* w = Find(hwnd);
    return w && PaneOf(hwnd, pane) ? PointerOf(*w, pane) : kAddrNone;
}

CellAddr ViewPaneTopLeft(HWND hwnd, int pane) {
    SheetWindow* w = Find(hwnd);
    return w && PaneOf(hwnd, pane) ? TopLeftOf(*w, pane) : kAddrNone;
}

void ViewPaneTopLeftSet(HWND hwnd, int pane, int column, int row) {
    SheetWindow* w = Find(hwnd);
    if (!w || !PaneOf(hwnd, pane) || column < 0 || column > kMaxColumn || row < 0 || row > kMaxRow) return;
    SheetView* v = ViewOfPane(*w, pane);
    // Compared before the new place is stored; a call that moves nothing leaves the flag as it
    // was.
    if (v->leftColumn != column || v->topRow != row) v->flags |= kSvTopLeftMoved;
    v->leftColumn = static_cast<uint8_t>(column);
    v->topRow = static_cast<uint16_t>(row);
}

int GotoCell(CellAddr address) {
    SheetWindow* w = WindowForCell(address);
    // By now the target window is active and its pane is on the sheet, which the move needs
    // because it is given only an address.
    if (!w) return 1;
    // The pointer moves as a jump does: the window follows it.
    return PointerMoveTo(address, kPlaceAsNeeded) == kErrOk ? 0 : 1;
}

void PanePositionsSave(uint8_t record[kPanePositionsSize]) {
    SheetWindow* w = Active();
    MemWr16(record, w ? static_cast<uint16_t>(w->state.file) : 0xFFFF);
    for (int i = 0; i < kPanesMax; ++i) {
        bool shown = w && i < w->state.paneCount;
        // Pane 2 starts at 2 + 8 * 2 = 18 and its two addresses end at 26, the size of the record.
        uint8_t* at = record + 2 + 8 * i;
        MemWr32(at, shown ? TopLeftOf(*w, i) : kAddrNone);
        MemWr32(at + 4, shown ? PointerOf(*w, i) : kAddrNone);
    }
}

int PanePositionsRestore(const uint8_t record[kPanePositionsSize]) {
    uint16_t file = MemRd16(record);
    // 0xFFFF is sorted out before the number is read as signed, where it would be file -1.
    HWND hwnd = file == 0xFFFF ? 0 : WindowFindByFile(static_cast<int16_t>(file));
    if (!hwnd) return 1;
    MakeActive(hwnd);
    SheetWindow* w = Active();
    // Only panes the window shows now are put back: the entry for pane 2 is passed over if the
    // window has since gone to two panes.
    for (int i = 0; i < w->state.paneCount; ++i) {
        CellAddr topLeft = MemRd32(record + 2 + 8 * i);
        CellAddr pointer = MemRd32(record + 2 + 8 * i + 4);
        if (!CellOk(topLeft) || !CellOk(pointer)) continue;
        // Set before the view is fetched, since the pane's sheet picks the view. The sheet comes
        // from the pointer's address; that of the top-left address is not used.
        w->state.panes[i].sheet = AddrSheet(pointer);
        SheetView* v = ViewOfPane(*w, i);
        v->leftColumn = AddrColumn(topLeft);
        v->topRow = AddrRow(topLeft);
        v->pointerColumn = AddrColumn(pointer);
        v->pointerRow = AddrRow(pointer);
        v->flags |= kSvTopLeftMoved;
    }
    return 0;
}

void WindowRelayout() {
    // Titles frozen or freed change the bands of the active window's panes
    // and the limits of the pointer.
    if (SheetWindow* w = Active()) {
        for (int p = 0; p < w->state.paneCount; ++p) {
            const PaneRecord& pane = w->state.panes[p];
            if (!(pane.flags & kPaneInUse)) continue;
            // The pane's whole extent goes back in unchanged; the call serves to work out again
            // what depends on the titles.
            PaneSetRows(p, pane.whole.row, pane.whole.rows);
            PaneSetColumns(p, pane.whole.column, pane.whole.columns);
        }
        TitleLimitsUpdate();
    }
    // Invalidates only: the windows paint later, or at once in immediate mode.
    WindowsRepaint(kRepaintSheetViews, kRepaintInvalidate);
}

int ViewStateRestore(const RangeRecord& range) {
    CellAddr a = range.start;
    // If only the end is no cell, the start is used as it stands; if the start is none, GotoCell
    // refuses it.
    if (CellOk(a) && CellOk(range.end)) {
        // The top-left corner, whichever way the corners were written.
        auto low = [](uint32_t x, uint32_t y) { return x < y ? x : y; };
        // Each part takes its own minimum, so the result can be a cell that is neither corner: B5
        // to D2 gives B2.
        a = AddrMake(low(AddrColumn(a), AddrColumn(range.end)), low(AddrRow(a), AddrRow(range.end)),
                     low(AddrSheet(a), AddrSheet(range.end)));
    }
    if (GotoCell(a) != 0) return 1;
    // Fetched after GotoCell, which may have made another window active.
    SheetWindow* w = Active();
    // After the pointer move, because that move may scroll the pane itself.
    ViewPaneTopLeftSet(w->hwnd, w->state.activePane, AddrColumn(a), AddrRow(a));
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
    q.textFitInWidth = TextFitInWidth;
    return q;
}

int PaneCurrentSheet() {
    SheetWindow* w = Active();
    return w ? w->state.panes[w->state.activePane].sheet : 0;
}

bool SheetLockedInView(int sheet) {
    SheetWindow* w = Active();
    if (!w || !SheetOk(sheet)) return false;
    return w->locked.test(static_cast<size_t>(sheet)) || w->hidden.test(static_cast<size_t>(sheet));
}

namespace {

// A set of sheets after count sheets entered the numbering at start
// (count < 0: -count left it there): the members move with their sheets.
void SheetSetShift(std::bitset<256>& set, int start, int count) {
    // Members are gathered in a fresh set, so a sheet already moved is not met again and moved
    // twice.
    std::bitset<256> moved;
    for (int s = 0; s < 256; ++s) {
        if (!set.test(static_cast<size_t>(s))) continue;
        if (s < start) {
            moved.set(static_cast<size_t>(s));
            continue;
        }
        // With start 3 and count -2 sheets 3 and 4 drop out and sheet 5 becomes 3. With count 2
        // sheet 3 becomes 5, and the new sheets 3 and 4 are in no set.
        if (count < 0 && s < start - count) continue;
        int to = s + count;
        // Sheets pushed past the end drop out: 254 with count 2 would be 256.
        if (to >= 0 && to < 256) moved.set(static_cast<size_t>(to));
    }
    set = moved;
}

}  // namespace

void ViewSheetSetsShift(int start, int count) {
    if (count == 0 || start < 0 || start > 255) return;
    for (auto& w : g.windows) {
        SheetSetShift(w->hidden, start, count);
        SheetSetShift(w->locked, start, count);
    }
}

void SheetHiddenSet(int sheet) { ViewSheetHiddenSet(g.active, sheet, true); }
void SheetHiddenClear(int sheet) { ViewSheetHiddenSet(g.active, sheet, false); }

int ColWidthSum(int sheet, int first, int count) {
    SheetWindow* w = Active();
    int sum = 0;
    // Columns past 255 end the sum and negative ones are skipped: first 254 with count 5 adds two
    // widths. A count of 0 or less gives 0.
    for (int c = first; c < first + count && c <= 255; ++c) {
        if (c < 0) continue;
        sum += w ? Width(TableOfPane(*w, w->state.activePane), sheet, c) : kColWidthDefault;
    }
    return sum;
}

uint8_t WindowColWidth(HWND hwnd, int sheet, int column, bool secondPane) {
    SheetWindow* w = Find(hwnd);
    if (!w) return kColWidthDefault;
    // Without a split and with a pane count other than 2, the second pane is answered from table
    // 0.
    int table = secondPane ? (w->state.split || w->state.paneCount == 2 ? 1 : 0) : TableOfPane(*w, w->state.activePane);
    return Width(table, sheet, column);
}

int PaneRepaint(HWND hwnd, int pane) {
    SheetWindow* w = Find(hwnd);
    if (w && pane >= 0 && pane < kPanesMax) {
        ++w->repaints[pane];
        // The whole client area is invalidated, not just the pane, and without erasing. The count
        // above goes up even when the handle is no real window.
        if (IsWindow(hwnd)) InvalidateRect(hwnd, nullptr, FALSE);
    }
    return 1;
}

void PaneGeometrySelect(HWND hwnd, int) {
    if (SheetWindow* w = Find(hwnd)) ++w->geometry;
}

void WindowInvalidate(HWND hwnd) {
    if (SheetWindow* w = Find(hwnd)) ++w->invalidations;
    // Done for unregistered windows too; unlike a pane's repaint it has the background erased.
    if (IsWindow(hwnd)) InvalidateRect(hwnd, nullptr, TRUE);
}

void WindowUpdateNow(HWND hwnd) {
    if (SheetWindow* w = Find(hwnd)) ++w->updates;
    // UpdateWindow paints before it returns, so painting code runs inside this call.
    if (IsWindow(hwnd)) UpdateWindow(hwnd);
}

int ViewPaneRepaints(HWND hwnd, int pane) {
    SheetWindow* w = Find(hwnd);
    return w && pane >= 0 && pane < kPanesMax ? w->repaints[pane] : 0;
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
    // If several windows show the file, the one registered first is answered.
    for (const auto& w : g.windows)
        if (w->sheetView && w->state.file == file) return w->hwnd;
    return 0;
}

void WindowsRepaint(int which, int how) {
    // Immediate mode adds the update only to a request that invalidates.
    bool update = (how & kRepaintUpdate) || (g.immediate && (how & kRepaintInvalidate));
    // Copied: painting may change the list.
    std::vector<HWND> list;
    for (const auto& w : g.windows)
        if ((w->sheetView && (which & kRepaintSheetViews)) || (!w->sheetView && (which & kRepaintOthers)))
            list.push_back(w->hwnd);
    for (HWND h : list) {
        // Invalidation comes first: UpdateWindow paints nothing when no area is invalid.
        if (how & kRepaintInvalidate) WindowInvalidate(h);
        if (update) WindowUpdateNow(h);
    }
}

int PanesRepaintChanged() {
    int painted = 0;
    HWND saved = g.active;
    std::vector<HWND> list;
    for (const auto& w : g.windows)
        if (w->sheetView) list.push_back(w->hwnd);
    for (HWND h : list) {
        // Looked up afresh by handle, and skipped when the window is no longer in the list.
        SheetWindow* w = Find(h);
        if (!w) continue;
        for (int p = 0; p < w->state.paneCount; ++p) {
            if (!SheetChangedBitTest(w->state.panes[p].sheet)) continue;
            MakeActive(h);
            PaneRepaint(h, p);
            ++painted;
        }
    }
    // The window active before comes back, or none if it has left the list meanwhile.
    MakeActive(Find(saved) ? saved : 0);
    // Once at the end, for the restored window, however many panes were painted.
    if (painted && g.active) {
        SheetWindow* a = Active();
        PaneGeometrySelect(g.active, a->state.activePane);
    }
    return painted;
}

void TextFormatRedisplay() {
    for (const auto& w : g.windows) {
        if (!w->sheetView) continue;
        for (int p = 0; p < w->state.paneCount; ++p) {
            int sheet = w->state.panes[p].sheet;
            int top = ViewOfPane(*w, p)->topRow;
            int end = top + w->state.panes[p].cellArea.rows;
            // The end is one past the last row, hence the + 1; a pane near the bottom may have
            // room for more rows than the sheet has. A pane whose row count is 0 marks nothing.
            if (end > kMaxRow + 1) end = kMaxRow + 1;
            for (int row = top; row < end; ++row) {
                AttrWord words[kColumns];
                // One call resolves the attributes of a whole row, so Text cells in columns
                // scrolled out of view are marked as well.
                AttrWordsResolve(AddrMake(0, row, sheet), kColumns, words);
                for (int c = 0; c < kColumns; ++c)
                    if ((words[c] & kAttrFormatMask) == kFmtText) CellMarkChanged(AddrMake(c, row, sheet));
            }
        }
    }
}
