/*
 * Runs pointing on the sheet display, where the cell pointer picks a cell or range and the code
 * turns it into reference text. PointStartOnRange notes the target cell, then PointStartFromRange
 * turns point display on and places anchor and pointer. Movement keys shift the free corner,
 * PointedRangeText builds the text from anchor, pointer and reference kind, and PointViewReset
 * ends it. View flags and reference kind sit in the live window state, anchor and target in
 * variables here. Shown hidden columns carry a mark in their saved width, so a successful start
 * needs a later reset.
 */
#include "display/point/point.h"

#include <algorithm>

#include "display/nav/moves.h"
#include "display/nav/pointer.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"
#include "frame/keys/keycodes.h"
#include "frame/modes/prompts.h"
#include "frame/point/editpoint.h"
#include "platform/user/user.h"

namespace {

// Unanchoring clears flag bits and leaves this value behind, so read it together with
// PointAnchored.
CellAddr g_anchor = kAddrNone;
CellAddr g_target = kAddrNone;

// Answers a reference into the live state, so assignments through it change the window's flags
// directly.
uint32_t& Flags() { return DisplayStateLive().viewFlags; }

// A hidden column shown for pointing has its former width back, and its
// saved-width byte marks it so that it is hidden again when pointing ends.
constexpr uint8_t kShownForPointing = 0xFF;
// Hidden columns are shown over the pane's width and this many characters
// more, so that the pointer can step onto the columns just beyond it.
constexpr int kShowMargin = 18;

bool ShowsHidden() {
    uint32_t f = Flags();
    return (f & kVfPointShowHidden) && !(f & kVfPointHideHidden) && !(f & kVfNarrowColumns);
}

// Shows the hidden columns of a pane's window: from its left column while
// the widths, shown ones counted, stay within the pane and the margin.
void PaneColumnsShow(int pane) {
    SheetView* v = SheetViewSelectPane(pane);
    if (v == nullptr || v->hiddenCount == 0) return;
    // A pane 80 characters wide gives a limit of 98: ten columns of width 9 fit, and the eleventh
    // would make 99 and ends the loop.
    const int limit = DisplayStateLive().panes[pane].cellArea.columns + kShowMargin;
    bool shown = false;
    int sum = 0;
    for (int c = v->leftColumn; c < 256; ++c) {
        uint8_t saved = v->savedWidths[c];
        // Zero width alone is not enough: a saved width must exist to restore. A column already
        // marked counts with its present width and is not shown twice.
        bool hidden = v->widths[c] == 0 && saved != 0 && saved != kShownForPointing;
        int w = hidden ? saved : v->widths[c];
        if (sum + w > limit) break;
        sum += w;
        if (!hidden) continue;
        v->widths[c] = saved;
        v->savedWidths[c] = kShownForPointing;
        shown = true;
    }
    if (shown) PaneVisibleColumnsUpdate(pane);
}

// Hides again every column of a view shown for pointing; true when there
// was one.
bool ViewColumnsRehide(SheetView* v) {
    bool hid = false;
    for (int c = 0; c < 256; ++c) {
        if (v->savedWidths[c] != kShownForPointing) continue;
        // The present width is saved, so a change made while the column was shown survives. A
        // width of zero falls back to the default, because a saved zero would no longer count as
        // hidden.
        v->savedWidths[c] = v->widths[c] != 0 ? v->widths[c] : v->defaultWidth;
        v->widths[c] = 0;
        hid = true;
    }
    return hid;
}

// A pane whose left column was hidden again starts at the next visible
// column on its right.
void PaneLeftColumnVisible(int pane) {
    SheetView* v = SheetViewSelectPane(pane);
    if (v == nullptr) return;
    // The search ends at column 255 even if that one is hidden, which keeps the index inside the
    // width table.
    int left = v->leftColumn;
    while (left < 255 && v->widths[left] == 0) ++left;
    if (left != v->leftColumn) PaneLeftColumnSet(left, pane);
    PaneVisibleColumnsUpdate(pane);
}

void PaneColumnsRehide(int pane) {
    SheetView* v = SheetViewSelectPane(pane);
    if (v != nullptr && ViewColumnsRehide(v)) PaneLeftColumnVisible(pane);
}

void PanesColumnsShow() {
    const WindowDisplayState& s = DisplayStateLive();
    for (int p = 0; p < s.paneCount && p < kDisplayPanes; ++p) PaneColumnsShow(p);
    SheetViewSelectActive();
}

// Every view, not only the panes' own: the pointer may have left a sheet
// whose columns it showed.
void PanesColumnsRehide() {
    bool hid = false;
    for (int table = 0; table < 2; ++table) {
        for (int sheet = 0; sheet < 256; ++sheet) {
            if (!SheetViewExists(table, sheet)) continue;
            SheetView* v = SheetViewOf(table, sheet);
            // Showing columns leaves hiddenCount alone, so a view whose hidden columns are on
            // display still passes this test.
            if (v != nullptr && v->hiddenCount != 0 && ViewColumnsRehide(v)) hid = true;
        }
    }
    if (!hid) return;
    const WindowDisplayState& s = DisplayStateLive();
    // Left columns are looked for after the widths are back to zero, since the search skips
    // columns by their zero width.
    for (int p = 0; p < s.paneCount && p < kDisplayPanes; ++p) PaneLeftColumnVisible(p);
    SheetViewSelectActive();
}

}  // namespace

void PointDisplayOn() {
    WindowDisplayState& s = DisplayStateLive();
    s.viewFlags |= kVfPointShowHidden;
    // The bit has to be set before this test, which reads it together with the two flags that can
    // veto showing.
    if (ShowsHidden()) {
        PanesColumnsShow();
        SheetAreaInvalidateActive();
    }
    // Arrows no longer stop at frozen titles.
    s.titleLimitColumn = 0;
    s.titleLimitRow = 0;
}

void PointColumnsFollowWindow(int pane) {
    // Hiding again may move the left column, which comes back here.
    static bool following = false;
    if (following || !ShowsHidden()) return;
    following = true;
    // Hiding comes before showing so that columns left behind by the scroll lose their mark and
    // the new stretch is measured from the new left column.
    PaneColumnsRehide(pane);
    PaneColumnsShow(pane);
    SheetViewSelectActive();
    following = false;
}

bool PointDisplayIsOn() { return (Flags() & kVfPointShowHidden) != 0; }
bool PointAnchored() { return (Flags() & kVfAnchored) != 0; }

void PointAnchorSet() {
    uint32_t& f = Flags();
    f &= ~kVfAnchored;
    // Exactly one of the two anchored bits is set, depending on whether the pointer box is in use.
    f |= (f & kVfPointerBox) ? kVfAnchoredShown : kVfAnchoredPending;
    g_anchor = CellPointerGet();
}

void PointBegin() {
    PointAnchorSet();
    Flags() &= ~kVfRotatePhase;
}

// Passes on the result of GotoCell, where zero means the cell was reached.
int PointAnchorDrop() {
    Flags() &= ~kVfAnchored;
    return GotoCell(g_anchor);
}

void PointAnchorCollapse() { Flags() &= ~kVfAnchored; }

// Orders the corners by row and column, whichever way the pointer went. Sheets are left out, and
// the anchored state is not checked here.
AnchorRectangle AnchorRect() {
    CellAddr p = CellPointerGet();
    AnchorRectangle r;
    r.top = std::min(AddrRow(g_anchor), AddrRow(p));
    r.bottom = std::max(AddrRow(g_anchor), AddrRow(p));
    r.left = std::min(AddrColumn(g_anchor), AddrColumn(p));
    r.right = std::max(AddrColumn(g_anchor), AddrColumn(p));
    return r;
}

// Moves the anchor's column and row by turns and puts the pointer on the opposite corner. With the
// anchor at B2 and the pointer at D5, the presses give D2 and B5, D5 and B2, B5 and D2, then B2
// and D5 again. In a range one column wide the column turn moves nothing and just flips the phase.
void PointCornerRotate() {
    CellAddr p = CellPointerGet();
    if (!PointAnchored() || p == g_anchor) return;
    AnchorRectangle r = AnchorRect();
    uint32_t column = AddrColumn(g_anchor);
    uint32_t row = AddrRow(g_anchor);
    if (Flags() & kVfRotatePhase) {
        row = row == r.top ? r.bottom : r.top;
    } else {
        column = column == r.left ? r.right : r.left;
    }
    Flags() ^= kVfRotatePhase;
    g_anchor = AddrMake(column, row, AddrSheet(g_anchor));
    uint32_t freeColumn = column == r.left ? r.right : r.left;
    uint32_t freeRow = row == r.top ? r.bottom : r.top;
    GotoCell(AddrMake(freeColumn, freeRow, AddrSheet(p)));
}

// Each corner's three bits count up and wrap on their own, with no carry between them, and the top
// two bits stay. So 0x09 becomes 0x12, and 0x3F becomes 0x00.
uint8_t RefKindStep(uint8_t* flags) {
    uint8_t b = *flags;
    uint8_t first = static_cast<uint8_t>(((b & 7) + 1) & 7);
    uint8_t second = static_cast<uint8_t>((((b >> 3) & 7) + 1) & 7);
    *flags = static_cast<uint8_t>((b & 0xC0) | first | (second << 3));
    return static_cast<uint8_t>(second << 3);
}

uint8_t PointRefKindStep() { return RefKindStep(&DisplayStateLive().referenceKind); }
uint8_t PointRefKind() { return DisplayStateLive().referenceKind; }

CellAddr PointAnchorGet() { return g_anchor; }

// The output is left untouched when nothing is anchored, and a null pointer just asks the
// question.
bool PointAnchorIfAnchored(CellAddr* anchor) {
    if (!PointAnchored()) return false;
    if (anchor) *anchor = g_anchor;
    return true;
}

void PointTargetCellSet(CellAddr cell) { g_target = cell; }
CellAddr PointTargetCell() { return g_target; }

size_t RangeTextForPoint(char* out, size_t size, const RangeRecord& range, bool both) {
    RangeRecord r = range;
    RangeOrderCorners(&r);
    uint16_t options = both ? kFmtBothCorners : 0;
    // A range on another sheet than the target's names its sheet, or the
    // text would read as the same cells of the target's own sheet.
    uint8_t sheet = g_target != kAddrNone ? AddrSheet(g_target) : AddrSheet(r.start);
    if (AddrSheet(r.start) != sheet || AddrSheet(r.end) != sheet) options |= kFmtSheet | kFmtSheetNames;
    return RangeFormatTextIn(r, g_target, out, size, options);
}

size_t PointedRangeText(char* out, size_t size) {
    CellAddr p = CellPointerGet();
    bool anchored = PointAnchored();
    RangeRecord r = RangeMake(anchored ? g_anchor : p, p);
    uint8_t kind = DisplayStateLive().referenceKind;
    // The low six bits come from the stepped reference kind, while the top two stay as RangeMake
    // set them.
    r.flags = static_cast<uint8_t>((r.flags & 0xC0) | (kind & 0x3F));
    return RangeTextForPoint(out, size, r, anchored);
}

int PointStartFromRange(const RangeRecord& range) {
    PointDisplayOn();
    DisplayStateLive().referenceKind = static_cast<uint8_t>(range.flags & 0x3F);
    g_anchor = range.start;
    // One cell with differing kinds for its corners is still an anchored range, since a single
    // written corner could not carry both. Flags 0x3F compare 7 with 7 and count as single; 0x07
    // compares 7 with 0 and does not.
    bool single = range.end == range.start && (range.flags & 7) == ((range.flags >> 3) & 7);
    if (single) {
        Flags() &= ~kVfAnchored;
        if (GotoCell(range.start) == 0) return 0;
    } else {
        Flags() = (Flags() & ~kVfAnchoredShown) | kVfAnchoredPending;
        if (GotoCell(range.end) == 0) return 1;
    }
    // The flags go first: with the show bit still set, a left column moved by the hiding could
    // bring the columns back through PointColumnsFollowWindow.
    Flags() &= ~(kVfPointShowHidden | kVfAnchored);
    PanesColumnsRehide();
    TitleLimitsUpdate();
    return -1;
}

void PointViewReset() {
    Flags() &= ~(kVfPointShowHidden | kVfAnchored | kVfRotatePhase);
    PanesColumnsRehide();
    // The pointer returns before the target is forgotten, and after the hidden columns are hidden
    // again.
    if (g_target != kAddrNone) GotoCell(g_target);
    g_target = kAddrNone;
    TitleLimitsUpdate();
    ViewUpdateRun();
    SheetAreaInvalidateActive();
}

bool PointKeyMove(uint32_t key) {
    switch (key) {
        case kKeyUp: case 0x1871: PointerMoveBy(0, -1); break;
        case kKeyDown: case 0x1872: PointerMoveBy(0, 1); break;
        case kKeyLeft: case 0x186F: PointerMoveBy(-1, 0); break;
        case kKeyRight: case 0x1870: PointerMoveBy(1, 0); break;
        case kKeyPageUp: case 0x186B: PagePointerMove(-1); break;
        case kKeyPageDown: case 0x186C: PagePointerMove(1); break;
        case kKeyHome: case 0x1869: HomeKey(); break;
        case kKeyEnd: case 0x186A: EndKey(); break;
        case kKeyCtrlHome: case 0x1877: FileHomeKey(); break;
        case 0x180A: case 0x187D: case 0x1881: case 0x1891: case 0x1893: PageColumnsMove(-1); break;
        case kKeyTab: case 0x180B: case 0x187E: case 0x1890: case 0x1892: PageColumnsMove(1); break;
        // Ctrl+PgUp points into the next sheet, Ctrl+PgDn into the one before.
        case kKeyCtrlPageUp: case 0x1879: SheetMoveKey(1); break;
        case kKeyCtrlPageDown: case 0x187A: SheetMoveKey(-1); break;
        // An unknown key leaves before the view update, so the caller can treat it as something
        // else.
        default:
            return false;
    }
    ViewUpdateRun();
    SheetAreaInvalidateActive();
    return true;
}

int PointStartOnRange(const RangeRecord& range) {
    // The target must be taken before the start moves the pointer. A failed start drops it again.
    PointTargetCellSet(CellPointerGet());
    int result = PointStartFromRange(range);
    if (result < 0) PointTargetCellSet(kAddrNone);
    if (result > 0) SheetAreaInvalidateActive();
    return result;
}

namespace {

// Begins on the prompt's own range if it has one, otherwise on the pointer's cell with relative
// parts throughout, which PointStartFromRange treats as a single cell.
int EditBegin() {
    RangeRecord r;
    if (!RangePromptStartRange(&r)) {
        CellAddr at = CellPointerGet();
        r = RangeMake(at, at);
        r.flags = kRefKindAllRelative;
    }
    return PointStartOnRange(r);
}

void AnchorOrRotate() {
    if (PointAnchored()) {
        PointCornerRotate();
    } else {
        PointBegin();
    }
    SheetAreaInvalidateActive();
}

}  // namespace

EditPointServices DisplayPointServices() {
    EditPointServices s{};
    s.begin = EditBegin;
    s.keyMove = [](EditKey key) { return PointKeyMove(key); };
    s.anchorOrRotate = AnchorOrRotate;
    s.anchored = PointAnchored;
    // The lambdas here and for refKindStep drop the return values, so the edit line does not learn
    // whether the jump back succeeded.
    s.anchorDrop = [] { PointAnchorDrop(); };
    s.collapse = PointAnchorCollapse;
    s.refKindStep = [] { PointRefKindStep(); };
    s.text = PointedRangeText;
    s.end = PointViewReset;
    s.beep = DeferredBeepRequest;
    return s;
}
