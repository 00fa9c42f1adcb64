// Macro command bodies for what the mouse does to a worksheet window: row
// heights set and fitted, columns hidden and shown again, and the split of
// the window and where it lies (set through the set-information command,
// infoset.cpp). The recorder writes these lines while the user drags a
// border or a split box, so each body leaves the window and the sheet as
// the drag left them.
#include "commands/macro/helpers.h"
#include "commands/macrocmds/common.h"
#include "commands/macrocmds/macrocmds.h"
#include "commands/props/props.h"
#include "display/panes/layouts.h"
#include "display/state/state.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"
#include "model/attrs/rowheights.h"
#include "model/views/collayout.h"
#include "model/views/rowfit.h"
#include "platform/win.h"

namespace macrocmds {
namespace {

// ---- row heights ----

// Height of each row of r in points (1..255). The baseline keeps its
// distance from the top of the row, as when the row's border is dragged.
ErrCode RowHeightApply(const RangeRecord& r, void* ctx) {
    const int points = *static_cast<const int*>(ctx);
    for (int sheet = AddrSheet(r.start); sheet <= AddrSheet(r.end); ++sheet) {
        for (int row = AddrRow(r.start); row <= AddrRow(r.end); ++row) {
            uint16_t word = RowHeightGet(sheet, row);
            if ((word & 0xFF) == points) continue;
            int ascent = (word & 0xFF) - static_cast<int>(RowHeightSecond());
            if (ascent < 0) ascent = 0;
            if (ErrCode err = RowHeightSet(sheet, row, static_cast<uint16_t>(points), static_cast<uint16_t>(ascent))) {
                return err;
            }
        }
    }
    return kErrOk;
}

ErrCode CmdRowHeight() {
    int points = Int(0, 0);
    if (points < 1) return kErrValueBelowMinimum;
    if (points > 255) return kErrValueAboveMaximum;
    return ForEachTarget(1, RowHeightApply, &points);
}

// Each row of the target as tall as its tallest font needs.
ErrCode RowFitApply(const RangeRecord& r, void*) {
    RangeRecord rows = RangeMake(AddrMake(0, AddrRow(r.start), AddrSheet(r.start)),
                                 AddrMake(kMaxColumn, AddrRow(r.end), AddrSheet(r.end)));
    return ModelFitRowHeights(rows, 0, 1);
}

ErrCode CmdRowFit() { return ForEachTarget(0, RowFitApply, nullptr); }

// ---- hidden columns ----

ErrCode HideApply(const RangeRecord& r, void*) {
    return ColHide(AddrSheet(r.start), AddrSheet(r.end), AddrColumn(r.start), AddrColumn(r.end));
}
ErrCode ShowApply(const RangeRecord& r, void*) {
    return ColUnhide(AddrSheet(r.start), AddrSheet(r.end), AddrColumn(r.start), AddrColumn(r.end));
}

ErrCode CmdColumnsHide() { return ForEachTarget(0, HideApply, nullptr); }
ErrCode CmdColumnsShow() { return ForEachTarget(0, ShowApply, nullptr); }

// ---- the window's split ----

// Split kinds as the split keyword's values name them.
constexpr int kSplitValueOnePane = 0;
constexpr int kSplitValueNone = 4;
constexpr int kSplitValueUnchanged = 5;

}  // namespace

ErrCode SplitKindSet(int value) {
    if (value == kSplitValueUnchanged) return kErrOk;
    bool linked = LinkedScrollQuery() == 1;
    if (DisplayStateLive().paneCount > 1) SplitClear();
    if (value == kSplitValueOnePane || value == kSplitValueNone) return kErrOk;
    if (value < kSplitAbove || value > kSplitPerspective) return kErrFontNotSet;
    if (SplitWindow(value, linked) == 0) return kErrOk;
    // The pointer leaves no room to split at: the window is split in its
    // middle instead. A recorded split is always followed by the line that
    // puts the split where the user left it, so the first place is moot.
    SheetWindowRecord* r = WindowCurrent();
    if (value == kSplitPerspective || r == nullptr || r->children == nullptr) return kErrFontNotSet;
    RECT area{};
    GetClientRect(r->children->area, &area);
    bool above = value == kSplitAbove;
    int middle = (above ? area.bottom - area.top : area.right - area.left) / 2;
    WindowSplitAt(above, middle, linked);
    return PaneLayoutKind() == value ? kErrOk : kErrFontNotSet;
}

// The split moved to a pixel offset: from the window's top edge (caption
// included) for one pane above the other, from the sheet area's left for
// side by side. Only the matching layout moves; any other is left alone.
ErrCode SplitPlaceSet(bool above, int value) {
    if (PaneLayoutKind() != (above ? kSplitAbove : kSplitSideBySide)) return kErrOk;
    SheetWindowRecord* r = WindowCurrent();
    if (r == nullptr || r->children == nullptr) return kErrOk;
    RECT window{};
    GetWindowRect(r->window, &window);
    int caption = GetSystemMetrics(SM_CYCAPTION);
    int available, least;
    if (above) {
        available = window.bottom - window.top - GetSystemMetrics(SM_CYHSCROLL) - GetSystemMetrics(SM_CYBORDER);
        least = caption + r->children->charHeight;
    } else {
        available = window.right - window.left - GetSystemMetrics(SM_CXVSCROLL) - GetSystemMetrics(SM_CXBORDER);
        least = GetSystemMetrics(SM_CXBORDER) + 5 * r->children->charWidth;
    }
    if (value > available) return kErrValueAboveMaximum;
    if (value < least) return kErrValueBelowMinimum;
    WindowSplitAt(above, above ? value - caption : value, LinkedScrollQuery() == 1);
    return kErrOk;
}

void WindowCommandsInstall() {
    CmdBodySet(3973, CmdRowHeight);
    CmdBodySet(3974, CmdColumnsHide);
    CmdBodySet(3976, CmdColumnsShow);
    CmdBodySet(3990, CmdRowFit);
}

}  // namespace macrocmds
