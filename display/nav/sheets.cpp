#include "display/nav/sheets.h"

#include <algorithm>
#include <vector>

#include "core/addin/host.h"
#include "core/files/openfiles.h"
#include "display/nav/moves.h"
#include "display/nav/viewstate.h"
#include "display/point/point.h"
#include "display/state/panelerr.h"
#include "display/state/state.h"
#include "display/tabs/tabs.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"

namespace {

// The sheets taken out of the hidden set for pointing. A pane may be put
// elsewhere by a route that does not know of its flag (positions restored
// as a command ends); what goes back into the set is what was taken, never
// the sheet the pane happens to show then.
std::vector<int> g_taken;

void Taken(int sheet, bool taken) {
    auto at = std::find(g_taken.begin(), g_taken.end(), sheet);
    if (taken && at == g_taken.end()) g_taken.push_back(sheet);
    if (!taken && at != g_taken.end()) g_taken.erase(at);
}

bool PointShowsHidden() {
    uint32_t f = DisplayStateLive().viewFlags;
    return (f & kVfPointShowHidden) && !(f & kVfPointHideHidden);
}

// The nearest sheet of the file from s that is not hidden, before it
// first, as a pane put back on a hidden sheet goes; s when every one is.
int NearestVisibleInFile(int s) {
    FileId file = FileOfSheet(s);
    int first = s, last = s;
    if (file < 0 || !FileSheetRange(file, &first, &last)) return s;
    for (int n = s; n >= first; --n)
        if (!SheetLockedInView(n)) return n;
    for (int n = s + 1; n <= last; ++n)
        if (!SheetLockedInView(n)) return n;
    return s;
}

}  // namespace

bool SheetHiddenNow(int sheet) {
    if (!SheetLockedInView(sheet)) return false;
    const WindowDisplayState& s = DisplayStateLive();
    for (int p = 0; p < s.paneCount && p < kDisplayPanes; ++p)
        if ((s.panes[p].flags & kPaneHiddenSheet) && s.panes[p].sheet == sheet) return false;
    return true;
}

int HiddenSheetsCount(int first, int count) {
    int n = 0;
    for (int s = std::max(first, 0); s < first + count && s < 256; ++s)
        if (SheetLockedInView(s)) ++n;
    return n;
}

void HiddenSheetTake(int sheet) {
    if (!SheetLockedInView(sheet)) return;
    SheetHiddenClear(sheet);
    Taken(sheet, true);
}

void HiddenSheetRestore(int sheet) {
    if (!SheetLockedInView(sheet)) SheetHiddenSet(sheet);
    Taken(sheet, false);
}

void PaneHiddenSheetFollow(int pane, int previous, int sheet) {
    if (pane < 0 || pane >= kDisplayPanes) return;
    PaneRecord& p = DisplayStateLive().panes[pane];
    if (p.flags & kPaneHiddenSheet) {
        p.flags &= static_cast<uint8_t>(~kPaneHiddenSheet);
        // Only a sheet taken for pointing goes back: the pane may have
        // reached `previous` by a route that took nothing.
        if (previous != sheet && std::find(g_taken.begin(), g_taken.end(), previous) != g_taken.end()) {
            HiddenSheetRestore(previous);
        }
    }
    if (!PointShowsHidden() || !SheetLockedInView(sheet)) return;
    HiddenSheetTake(sheet);
    p.flags |= kPaneHiddenSheet;
}

ErrCode HiddenSheetsEnd() {
    WindowDisplayState& s = DisplayStateLive();
    bool any = false;
    for (int p = 0; p < s.paneCount && p < kDisplayPanes; ++p) {
        PaneRecord& pane = s.panes[p];
        if (!(pane.flags & kPaneHiddenSheet)) continue;
        pane.flags &= static_cast<uint8_t>(~kPaneHiddenSheet);
        any = true;
    }
    const std::vector<int> taken = g_taken;
    for (int sheet : taken) HiddenSheetRestore(sheet);
    any = any || !taken.empty();
    if (!any && !FileHasHiddenSheets(-1)) return kErrOk;
    // A pane left on a sheet that is hidden again goes to a visible one.
    for (int p = 0; p < s.paneCount && p < kDisplayPanes; ++p) {
        if (!(s.panes[p].flags & kPaneInUse) || !SheetLockedInView(s.panes[p].sheet)) continue;
        int to = NearestVisibleInFile(s.panes[p].sheet);
        if (to == s.panes[p].sheet) continue;
        if (p == s.activePane) {
            GotoCell(SheetPointerCell(to, 1, 0));
        } else {
            s.panes[p].sheet = static_cast<uint16_t>(to);
        }
        s.viewFlags |= kVfRedrawWhole;
    }
    ErrCode err = TabsNotify(17, 0, 0);
    if (err != kErrOk) PanelErrorPost(err);
    SheetAreaInvalidateActive();
    return err;
}

void HiddenSheetsForget() { g_taken.clear(); }

int FileHasHiddenSheets(int sheet) {
    int from = sheet;
    if (from < 0) {
        if (!ViewActiveSheetWindow()) return 0;
        from = PaneCurrentSheet();
    }
    int first = 0, last = -1;
    FileId file = FileOfSheet(from);
    if (file < 0 || !FileSheetRange(file, &first, &last)) return 0;
    return HiddenSheetsCount(first, last - first + 1) > 0 ? 1 : 0;
}

int ColWidthSumActive(int column, int count) { return ColWidthSum(PaneCurrentSheet(), column, count); }

uint16_t ColWidthsCommon(const RangeRecord& range) {
    int firstSheet = AddrSheet(range.start), lastSheet = AddrSheet(range.end);
    int firstColumn = AddrColumn(range.start), lastColumn = AddrColumn(range.end);
    if (firstSheet > lastSheet) std::swap(firstSheet, lastSheet);
    if (firstColumn > lastColumn) std::swap(firstColumn, lastColumn);
    uint16_t common = 0;
    for (int sheet = firstSheet; sheet <= lastSheet; ++sheet) {
        for (int c = firstColumn; c <= lastColumn; ++c) {
            int w = ColWidthSum(sheet, c, 1);
            if (w == 0) continue;
            if (common == 0) {
                common = static_cast<uint16_t>(w);
            } else if (w != common) {
                return 0xFFFF;
            }
        }
    }
    return common;
}

int ColumnsFitBack(int column, int width, bool fitWhole) {
    column = std::clamp(column, 0, 255);
    SheetView* v = SheetViewSelectActive();
    if (v == nullptr) return column;
    bool showsHidden = PointShowsHidden();
    if (showsHidden && v->hiddenCount != 0) width += 18;
    auto widthOf = [&](int c) {
        if (v->widths[c] != 0) return static_cast<int>(v->widths[c]);
        return showsHidden && v->savedWidths[c] != 0xFF ? static_cast<int>(v->savedWidths[c]) : 0;
    };
    int sum = 0;
    int c = column;
    for (; c >= 0; --c) {
        sum += widthOf(c);
        if (sum >= width) break;
    }
    if (c < 0) return 0;
    if (c == column) return column;
    if (fitWhole && sum > width) return c + 1;
    return c;
}

int DefaultColumnWidth() {
    SheetView* v = SheetViewSelectActive();
    return v != nullptr ? v->defaultWidth : kColumnWidthDefault;
}

void SheetNavHostServicesInstall() {
    HostServiceInstall(89, [](const uint16_t* w) -> uint32_t { return PaneGotoSheet(static_cast<int16_t>(w[0])); }, 1);
    HostServiceInstall(114, [](const uint16_t* w) -> uint32_t { return SheetMoveKey(static_cast<int16_t>(w[0])); }, 1);
    // 188 answers whether the sheet has a view in the active pane's table
    // (the view's own address means nothing to an add-in).
    HostServiceInstall(188, [](const uint16_t* w) -> uint32_t {
        int sheet = static_cast<int16_t>(w[0]);
        if (sheet < 0 || sheet > 255 || !ViewActiveSheetWindow()) return 0;
        return SheetViewSelectSheet(sheet) != nullptr ? 1 : 0;
    }, 1);
    HostServiceInstall(357, [](const uint16_t*) -> uint32_t { return static_cast<uint32_t>(ViewStateSave()); }, 0);
    HostServiceInstall(358, [](const uint16_t*) -> uint32_t { return static_cast<uint32_t>(ViewStateReset()); }, 0);
    HostServiceInstall(487, [](const uint16_t* w) -> uint32_t {
        int file = static_cast<int16_t>(w[0]);
        if (file < 0 || FileFirstSheet(static_cast<FileId>(file)) < 0) return kErrSheetBeyondLast;
        return FileGotoSavedSheet(file);
    }, 1);
    HostServiceInstall(864, [](const uint16_t*) -> uint32_t { return TopLeftCell(); }, 0);
}
