/*
 * Carries out the moves larger than a step: END moves, jumps, pages, Home, changes of sheet and
 * file, and the record highlight. END, sheet and record moves work out a target cell and hand it
 * to PointerMoveTo, while page moves and Home scroll the pane themselves. The pointer and scroll
 * helpers act on whichever sheet view is selected, so the selecting calls before them are part of
 * the logic. Jumps, page moves and Home close with PointerMoveFinish, which renews the title
 * limits. END mode and the file prefix are shared key states that change what the next key does.
 */
#include "display/nav/moves.h"

#include <algorithm>
#include <cstdlib>

#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "display/nav/pointer.h"
#include "display/nav/sheets.h"
#include "display/panes/layouts.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "display/views.h"
#include "model/cells/store.h"

namespace {

// Pane positions kept while a record is highlighted.
struct SavedPanes {
    HWND window = 0;
    int count = 0;
    int sheet[kDisplayPanes] = {};
    int left[kDisplayPanes] = {};
    int top[kDisplayPanes] = {};
};
SavedPanes g_saved;

int ClampRow(int r) { return std::clamp(r, 0, static_cast<int>(kMaxRow)); }

void IndicatorLineMark() { ViewRequests().bytes[1] |= kReq1IndicatorLine; }

void EndModeOff() {
    if (!EndModeOn()) return;
    PointerKeyStateSet(kPksEndMode, false);
    IndicatorLineMark();
}

int ActivePane() { return DisplayStateLive().activePane; }
int ActiveSheet() { return DisplayStateLive().panes[ActivePane()].sheet; }

// The nearest sheet from s not hidden in the view, within first..last: the
// given way first, then the other; s itself when every sheet is hidden.
int NearestVisibleSheet(int s, int first, int last, bool forward) {
    // With s = 3, first = 2, last = 5 and forward set, this tries 3, 4, 5 and then 3, 2.
    for (int pass = 0; pass < 2; ++pass, forward = !forward) {
        for (int n = s; n >= first && n <= last; n += forward ? 1 : -1)
            if (!SheetLockedInView(n)) return n;
    }
    return s;
}

// An END target as a listener may have left it: a sheet no open file holds
// falls back to the pointer's sheet, the row into the sheet.
CellAddr EndTargetChecked(CellAddr target, CellAddr pointer) {
    int sheet = AddrSheet(target);
    if (sheet > SheetLastInUse()) sheet = AddrSheet(pointer);
    return AddrMake(AddrColumn(target), static_cast<uint32_t>(ClampRow(AddrRow(target))), static_cast<uint32_t>(sheet));
}

// The left column one window left of `left`: the lowest column from which
// the columns up to left - 1 still fit the pane's width.
int ColumnsWindowBefore(const SheetView& v, int left, int width) {
    int total = 0;
    int c = left;
    while (c > 0 && total + v.widths[c - 1] <= width) total += v.widths[--c];
    // With all widths 9, left 10 and width 30, three columns fit (27) and the answer is 7. A
    // column wider than the pane would give no progress, so the window then goes back by one
    // column.
    return c == left && left > 0 ? left - 1 : c;
}

void WindowUpdateRun() {
    if (ViewUpdateHandler h = ViewUpdateHandlerGet(kHandlerWindow)) h();
}

}  // namespace

// ---- sheets and files ----

ErrCode PaneGotoSheet(int sheet) {
    if (sheet < 0 || sheet > SheetLastInUse()) return kErrSheetBeyondLast;
    FileId file = FileOfSheet(sheet);
    if (file >= 0 && file != DisplayStateLive().file) {
        if (HWND other = WindowFindByFile(file)) ViewWindowActivate(other);
    }
    // Fetched after the activation, so that s and p belong to the state that is live by then.
    WindowDisplayState& s = DisplayStateLive();
    PaneRecord& p = s.panes[s.activePane];
    // Whatever takes the pane off a sheet it showed for pointing hides that
    // sheet again; a hidden sheet it goes to while pointing is shown.
    if (p.sheet != sheet && FileOfSheet(p.sheet) == FileOfSheet(sheet)) {
        PaneHiddenSheetFollow(s.activePane, p.sheet, sheet);
    }
    if (p.sheet != sheet && !PerspectiveGotoSheet(sheet)) {
        p.sheet = static_cast<uint16_t>(sheet);
        s.viewFlags |= kVfRedrawWhole;
    }
    SheetViewSelectActive();
    PaneVisibleColumnsUpdate(s.activePane);
    return kErrOk;
}

namespace {

// The sheet each file was left on, as an offset from its first sheet
// (-1: never left), so that coming back to a file finds that sheet.
int16_t g_savedOffset[256];
// False makes the next SavedOffset call fill the table with -1, since 0 is a valid offset;
// FileSavedSheetsForget relies on this and does not touch the table.
bool g_savedInit = false;

int16_t& SavedOffset(int file) {
    if (!g_savedInit) {
        for (int16_t& o : g_savedOffset) o = -1;
        g_savedInit = true;
    }
    return g_savedOffset[file & 0xFF];
}

// Notes the sheet being left when the move goes to another file.
void FileViewNote(int left, int to) {
    FileId file = FileOfSheet(left);
    if (file < 0 || file == FileOfSheet(to)) return;
    // An offset still holds when the file's first sheet gets another number: left on sheet 6 of a
    // file starting at 4 it is 2, and with the file starting at 7 it leads to sheet 9.
    SavedOffset(file) = static_cast<int16_t>(left - FileFirstSheet(file));
}

}  // namespace

void FileSavedSheetsForget() { g_savedInit = false; }

// Starts at the neighbour of `sheet`, not at `sheet` itself, and takes direction 0 as forward.
// Last + 1 means none was found, for a backward search too, so callers compare with the last
// sheet.
int SheetNextVisible(int sheet, int direction) {
    int last = SheetLastInUse();
    int step = direction < 0 ? -1 : 1;
    for (int n = sheet + step; n >= 0 && n <= last; n += step)
        if (!SheetLockedInView(n)) return n;
    return last + 1;
}

void SheetMoveBy(int n) {
    int b = ActiveSheet();
    int last = SheetLastInUse();
    // At the edge, or with n = 0, the move is refused; short of the edge it is shortened instead,
    // so from sheet 2 with last = 5 a move by 10 lands on 5.
    if ((b >= last && n > 0) || (b == 0 && n < 0) || n == 0) {
        DeferredBeepRequest();
        return;
    }
    int c = std::clamp(b + n, 0, last);
    // While pointing, hidden sheets are not skipped: the pane shows one for
    // the time of pointing.
    const uint32_t flags = DisplayStateLive().viewFlags;
    const bool showHidden = (flags & kVfPointShowHidden) && !(flags & kVfPointHideHidden);
    if (SheetLockedInView(c) && !showHidden) {
        c = SheetNextVisible(c, n);
        if (c > last) return;
    }
    FileViewNote(b, c);
    // A sheet without a view gives kAddrNone here, which PointerMoveTo refuses, and that ends in
    // the beep.
    if (PointerMoveTo(SheetPointerCell(c, 1, 0), kPlaceAsNeeded) != kErrOk) DeferredBeepRequest();
}

ErrCode FileMoveBy(int direction) {
    PointerKeyStateSet(kPksFilePrefix, false);
    FileId file = FileOfSheet(ActiveSheet());
    FileId target = -1;
    if (direction > 0) {
        target = FileNextNumber(file);
    } else {
        // Finds the previous file by walking forward and keeping the last number before the active
        // one. With files 0, 2 and 5 open and 5 active, target goes 0, 2 and stops; with 0 active
        // it stays -1 and the move is refused.
        for (FileId f = FileNextNumber(-1); f >= 0 && f != file; f = FileNextNumber(f)) target = f;
    }
    if (target < 0 || file < 0) {
        DeferredBeepRequest();
        return kErrOk;
    }
    FileViewNote(ActiveSheet(), FileFirstSheet(target));
    return FileGotoSavedSheet(target);
}

// The file prefix outranks END mode, and in both cases the sign of n counts but not its size. END
// mode is used up even when the move is refused.
ErrCode SheetMoveKey(int n) {
    if (FilePrefixOn()) return FileMoveBy(n > 0 ? 1 : -1);
    if (EndModeOn()) {
        EndModeOff();
        int b = ActiveSheet();
        int next = n > 0 ? b + 1 : b - 1;
        if (next < 0 || next > SheetLastInUse() || FileOfSheet(next) != FileOfSheet(b)) {
            DeferredBeepRequest();
            return kErrOk;
        }
        PointerEndMove(n > 0 ? kEndNextSheet : kEndPrevSheet);
        return kErrOk;
    }
    SheetMoveBy(n);
    return kErrOk;
}

ErrCode FileGotoSavedSheet(int file) {
    int first = 0, last = 0;
    if (!FileSheetRange(static_cast<FileId>(file), &first, &last)) return kErrOk;
    if (FileOfSheet(ActiveSheet()) == file) return kErrOk;
    int offset = SavedOffset(file);
    // A saved offset past the file's present end falls back to its first sheet: with sheets 4 to
    // 6, offset 2 gives 6 and offset 3 gives 4.
    int start = offset >= 0 && first + offset <= last ? first + offset : first;
    ErrCode err = PaneGotoSheet(NearestVisibleSheet(start, first, last, true));
    if (err) return err;
    PointerMoveFinish(0);
    return kErrOk;
}

ErrCode LastFileGoto() {
    PointerKeyStateSet(kPksFilePrefix, false);
    return FileGotoSavedSheet(FileOfSheet(SheetLastInUse()));
}

// ---- END ----

int PointerEndMove(int direction) {
    // END mode goes off before anything else, so it covers one move. The target found below is
    // then corrected in turn for listeners, hidden sheets, hidden columns and titles.
    EndModeOff();
    SheetView* v = SheetViewSelectActive();
    if (!v) return 0;
    CellAddr pointer = AddrMake(v->pointerColumn, v->pointerRow, static_cast<uint32_t>(ActiveSheet()));
    CellAddr t = CellEndNavigate(pointer, direction);
    if (EventBeforeBit(kEventEndMove)) {
        EndMoveEvent e{pointer, t, static_cast<uint16_t>(direction)};
        EventNotify(kEventEndMove, &e);
        t = EndTargetChecked(e.target, pointer);
    }
    int sheet = AddrSheet(t);
    int first = 0, last = SheetLastInUse();
    FileId file = FileOfSheet(sheet);
    if (file >= 0) FileSheetRange(file, &first, &last);
    sheet = NearestVisibleSheet(sheet, first, last, direction != kEndPrevSheet);
    // ColumnVisibleFrom reads the widths of the selected view, so the target sheet's view has to
    // be selected before the column is checked.
    SheetViewSelectSheet(sheet);
    const WindowDisplayState& s = DisplayStateLive();
    int column = ColumnVisibleFrom(AddrColumn(t), direction == kEndLeft ? -1 : 1);
    if (column < s.titleLimitColumn) column = ColumnVisibleFrom(s.titleLimitColumn, 1);
    int row = std::max<int>(AddrRow(t), s.titleLimitRow);
    return PointerMoveTo(AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet)),
                         kPlaceAsNeeded);
}

// ---- jumps ----

ErrCode PointerMoveTo(CellAddr target, int kind) {
    if (target == kAddrNone) return kErrSheetBeyondLast;
    SheetViewSelectActive();
    int sheet = AddrSheet(target);
    int column = AddrColumn(target);
    int row = ClampRow(AddrRow(target));
    if (sheet != ActiveSheet() || ViewActiveSheetWindow() == 0) {
        if (ErrCode err = PaneGotoSheet(sheet)) return err;
    }
    WindowDisplayState& s = DisplayStateLive();
    SheetView* v = SheetViewSelectSheet(sheet);
    if (!v) return kErrMemFull;
    v->flags |= kSvTopLeftMoved;
    // A jump into the titles releases the limits until the finishing step.
    if (v->titleColumns && column < TitleColumnsEnd()) s.titleLimitColumn = 0;
    if (v->titleRows && row < TitleRowsEnd()) s.titleLimitRow = 0;
    // The pointer is set before the window is placed, since the placement depends on whether the
    // new pointer cell is already in view. The error returns all lie above, so on an error this
    // function has not set the pointer, though the pane may already have changed sheet.
    PointerSet(column, row);
    int inWindow = PointerInWindow();
    if (EventBeforeBit(kEventPointerInWindow)) {
        PointerInWindowEvent e{static_cast<uint16_t>(inWindow)};
        EventNotify(kEventPointerInWindow, &e);
        // The listener's answer is taken whatever EventNotify returns, unlike in the page moves,
        // and any nonzero value counts as 1.
        inWindow = e.inWindow != 0 ? 1 : 0;
    }
    SheetViewSelectActive();
    // A kPlaceTopLeftIfHidden target already in the window passes both tests by, and the window
    // stays where it is.
    if (kind == kPlaceTopLeft || (kind == kPlaceTopLeftIfHidden && !inWindow)) {
        PaneScrollTo(v->pointerColumn, v->pointerRow, s.activePane);
    } else if (kind == kPlaceAsNeeded) {
        PaneShowPointerUnlessFree();
    }
    PointerMoveFinish(0);
    return kErrOk;
}

ErrCode GotoCellShow(CellAddr target) { return PointerMoveTo(target, kPlaceTopLeftIfHidden); }
ErrCode GotoCellTopLeft(CellAddr target) { return PointerMoveTo(target, kPlaceTopLeft); }

// The scrolling flag acts as a bracket: while it is set, PointerSet leaves the scrolled-away flag
// alone, and that flag in turn makes PaneShowPointerUnlessFree do nothing. The bracket comes off
// after an error as well, while the scrolled-away flag is not taken back.
ErrCode GotoCellKeepWindow(CellAddr target) {
    SheetView* v = SheetViewSelectSheet(AddrSheet(target));
    if (!v) return kErrSheetBeyondLast;
    v->flags |= kSvScrolledAway | kSvScrolling;
    ErrCode err = PointerMoveTo(target, kPlaceAsNeeded);
    v->flags &= static_cast<uint8_t>(~kSvScrolling);
    return err;
}

ErrCode GotoCellAtTopLeft(CellAddr target) {
    SheetView* v = SheetViewSelectSheet(AddrSheet(target));
    if (!v) return kErrSheetBeyondLast;
    v->flags &= static_cast<uint8_t>(~kSvScrolledAway);
    v->flags |= kSvScrolling;
    ErrCode err = GotoCellTopLeft(target);
    v->flags &= static_cast<uint8_t>(~kSvScrolling);
    ViewUpdateRun();
    return err;
}

// Uses the column and row of the target and ignores its sheet: the pointer is set in the active
// sheet's view.
int PointerSetKeepWindow(CellAddr target) {
    SheetView* v = SheetViewSelectActive();
    if (!v) return 0;
    v->flags |= kSvScrolledAway | kSvScrolling;
    PointerSet(AddrColumn(target), AddrRow(target));
    v->flags &= static_cast<uint8_t>(~kSvScrolling);
    ViewUpdateRun();
    return 0;
}

// Moves the window and leaves the pointer's cell alone. The scrolled-away flag stays set
// afterwards, which is what WindowFollowPointer looks for.
ErrCode WindowScrollToCell(CellAddr target) {
    int sheet = AddrSheet(target);
    if (sheet != ActiveSheet()) {
        if (ErrCode err = PaneGotoSheet(sheet)) return err;
    }
    SheetView* v = SheetViewSelectActive();
    if (!v) return kErrOk;
    v->flags |= kSvScrolledAway | kSvScrolling;
    PaneScrollTo(AddrColumn(target), AddrRow(target), ActivePane());
    v->flags &= static_cast<uint8_t>(~kSvScrolling);
    ViewUpdateRun();
    return kErrOk;
}

// Does nothing unless the window was scrolled away. The flag is cleared before the jump, because
// PaneShowPointerUnlessFree would otherwise refuse to scroll.
void WindowFollowPointer(int flag) {
    SheetView* v = SheetViewSelectActive();
    if (!v || !(v->flags & kSvScrolledAway)) return;
    v->flags &= static_cast<uint8_t>(~kSvScrolledAway);
    if (flag != 1) return;
    PointerMoveTo(AddrMake(v->pointerColumn, v->pointerRow, static_cast<uint32_t>(ActiveSheet())), kPlaceAsNeeded);
    WindowUpdateRun();
}

// ---- pages ----

int PagePointerMove(int pages) {
    SheetView* v = SheetViewSelectActive();
    if (!v) return 0;
    WindowDisplayState& s = DisplayStateLive();
    int pane = s.activePane;
    int page = PanePageRows(pane);
    int d = pages * page;
    int pointer = v->pointerRow;
    int top = v->topRow;
    // Page Up is refused when pointer and window are both at the top limit; with the pointer lower
    // down it still runs and brings the pointer up.
    if ((pages < 0 && pointer == s.titleLimitRow && top == pointer) || (pages > 0 && pointer == kMaxRow)) {
        DeferredBeepRequest();
        return 0;
    }
    // The window and the pointer move by the same number of rows; the
    // window never reaches past the last row.
    int lastTop = std::max(0, kMaxRow + 1 - page);
    // With a page of 20 rows, 8191 as the last row, top 8170 and pointer 8175, one page down gives
    // a top of 8172 and a pointer of 8191.
    int newTop = std::clamp(top + d, 0, lastTop);
    int newPointer = ClampRow(pointer + d);
    if (EventBeforeBit(kEventPageRows)) {
        PageRowsEvent e{static_cast<uint16_t>(newTop), static_cast<uint16_t>(newPointer), static_cast<int16_t>(pages)};
        if (EventNotify(kEventPageRows, &e) != 0) {
            newTop = std::clamp<int>(e.topRow, 0, lastTop);
            newPointer = ClampRow(e.pointerRow);
        }
    }
    if (newTop < s.titleLimitRow) newTop = s.titleLimitRow;
    PaneTopRowSet(newTop, pane);
    s.panes[pane].flags &= static_cast<uint8_t>(~kPaneIncremental);
    int titlesEnd = TitleRowsEnd();
    // Paging up from below the titles stops the pointer under them: with titles in rows 0 to 2,
    // top 10 and pointer 12, a page of 20 would give row 0, and the pointer goes to row 3 instead.
    if (v->titleRows && pages < 0 && !(s.viewFlags & kVfPointShowHidden) && top >= titlesEnd && newPointer < titlesEnd)
        newPointer = titlesEnd;
    if (!(v->flags & kSvScrolling)) PointerRowSet(std::clamp<int>(newPointer, s.titleLimitRow, kMaxRow));
    PointerMoveFinish(0);
    // This is the delta asked for, also when the clamps made the move shorter.
    return d;
}

int PageColumnsMove(int pages) {
    SheetView* v = SheetViewSelectActive();
    if (!v) return 0;
    WindowDisplayState& s = DisplayStateLive();
    int pane = s.activePane;
    int left = v->leftColumn;
    int width = s.panes[pane].cellArea.columns;
    // The column reached so many windows away, by the columns' widths.
    int proposed = left;
    // Each round starts from the column the last one reached, since the number of columns in a
    // window changes with their widths.
    for (int i = 0; i < std::abs(pages) && proposed <= kMaxColumn; ++i) {
        proposed = pages > 0 ? proposed + ColumnsThatFit(proposed, width, false)
                             : ColumnsWindowBefore(*v, proposed, width);
    }
    if (EventBeforeBit(kEventPageColumns)) {
        PageColumnsEvent e{static_cast<uint16_t>(std::min<int>(proposed, 0xFFFF)), static_cast<int16_t>(pages)};
        if (EventNotify(kEventPageColumns, &e) != 0) proposed = std::min<int>(e.leftColumn, kMaxColumn);
    }
    if (pages >= 1) {
        if (proposed >= kMaxColumn) {
            DeferredBeepRequest();
            return 0;
        }
    } else {
        if (left == s.titleLimitColumn) {
            DeferredBeepRequest();
            return 0;
        }
        if (s.titleLimitColumn != 0 && v->titleColumns) {
            proposed = std::max(proposed, TitleColumnsEnd());
            proposed = std::max<int>(proposed, s.titleLimitColumn);
        }
        proposed = std::max(proposed, 0);
    }
    PaneScrollColumns(pane, proposed - left);
    // The left column is read again because the scroll may have passed over hidden columns, so it
    // can differ from `proposed`. Inside a scrolling bracket the pointer stays.
    if (!(v->flags & kSvScrolling)) PointerColumnSet(v->leftColumn);
    PointerMoveFinish(0);
    return proposed - left;
}

// ---- Home, End and the file prefix ----

int EndKey() {
    // With the file prefix on, End completes the pair and goes to the last file; otherwise it
    // toggles END mode, so a second End cancels the first.
    if (FilePrefixOn()) {
        LastFileGoto();
        EndModeOff();
    } else {
        PointerKeyStateSet(kPksEndMode, !EndModeOn());
    }
    IndicatorLineMark();
    return 0;
}

int FilePrefixToggle() {
    PointerKeyStateSet(kPksFilePrefix, !FilePrefixOn());
    IndicatorLineMark();
    return 0;
}

// END mode is tested before the file prefix here, the other way round than in SheetMoveKey and
// EndKey.
int HomeKey() {
    if (EndModeOn()) return PointerEndMove(kEndActiveArea);
    if (FilePrefixOn()) {
        PointerKeyStateSet(kPksFilePrefix, false);
        return FileGotoSavedSheet(FileOfSheet(0));
    }
    PointerHome();
    return 0;
}

void PointerHome() {
    SheetView* v = SheetViewSelectActive();
    if (!v) return;
    const WindowDisplayState& s = DisplayStateLive();
    v->flags |= kSvTopLeftMoved;
    PaneScrollTo(s.titleLimitColumn, s.titleLimitRow, s.activePane);
    // Taken from the view rather than from the limits, since a hidden column at the limit can make
    // the scroll stop at a different one.
    PointerSet(v->leftColumn, v->topRow);
    PointerMoveFinish(0);
}

int FileHomeKey() {
    int active = ActiveSheet();
    int first = 0, last = SheetLastInUse();
    FileId file = FileOfSheet(active);
    if (file >= 0) FileSheetRange(file, &first, &last);
    if (EndModeOn()) return PointerEndMove(kEndFileArea);
    if (ErrCode err = PaneGotoSheet(NearestVisibleSheet(first, first, last, true))) return err;
    PointerHome();
    return 0;
}

CellAddr TopLeftHomeCell(int sheet, int flag) {
    SheetView* v = SheetViewSelectSheet(sheet);
    if (!v) return kAddrNone;
    int column = v->leftColumn;
    int row = v->topRow;
    if (flag == 0) {
        // The ends of the titles are read from the view just selected. Titles that reach column
        // 255 end at 256, which the min below brings back to 255.
        if (v->titleColumns) column = TitleColumnsEnd();
        if (v->titleRows) row = TitleRowsEnd();
    }
    return AddrMake(static_cast<uint32_t>(std::min<int>(column, kMaxColumn)), static_cast<uint32_t>(ClampRow(row)),
                    static_cast<uint32_t>(sheet));
}

CellAddr SheetPointerCell(int sheet, int table, int flag) {
    SheetView* v = SheetViewSelectIn(sheet, table == 2 ? 1 : 0);
    if (!v) return kAddrNone;
    CellAddr a = AddrMake(v->pointerColumn, v->pointerRow, static_cast<uint32_t>(sheet));
    if (flag) PointerMoveTo(a, kPlaceAsNeeded);
    return a;
}

// ---- record highlight ----

ErrCode RecordHighlightBegin() {
    // The address and column count are passed back in unchanged, so switching the mode keeps the
    // record set before.
    RecordHighlightSet(true, RecordHighlightAddress(), RecordHighlightColumns());
    const WindowDisplayState& s = DisplayStateLive();
    g_saved = SavedPanes{};
    g_saved.window = ViewActiveSheetWindow();
    g_saved.count = s.paneCount;
    for (int p = 0; p < s.paneCount && p < kDisplayPanes; ++p) {
        SheetView* v = SheetViewSelectPane(p);
        g_saved.sheet[p] = s.panes[p].sheet;
        g_saved.left[p] = v ? v->leftColumn : 0;
        g_saved.top[p] = v ? v->topRow : 0;
    }
    SheetViewSelectActive();
    return kErrOk;
}

ErrCode RecordHighlightEnd() {
    RecordHighlightSet(false, RecordHighlightAddress(), RecordHighlightColumns());
    // The saved positions belong to one window; with another one active they are not applied.
    if (g_saved.window != ViewActiveSheetWindow()) return kErrOk;
    WindowDisplayState& s = DisplayStateLive();
    for (int p = 0; p < g_saved.count && p < s.paneCount; ++p) {
        s.panes[p].sheet = static_cast<uint16_t>(g_saved.sheet[p]);
        if (SheetViewSelectPane(p)) PaneScrollTo(g_saved.left[p], g_saved.top[p], p);
    }
    SheetViewSelectActive();
    return kErrOk;
}

ErrCode RecordHighlightGoto(CellAddr record, int columns) {
    if (record == kAddrNone) return kErrSheetBeyondLast;
    columns = std::clamp(columns, 1, kMaxColumn + 1);
    RecordHighlightSet(RecordHighlightMode(), record, columns);
    int sheet = AddrSheet(record);
    int column = AddrColumn(record);
    int row = ClampRow(AddrRow(record));
    SheetView* v = SheetViewSelectSheet(sheet);
    if (!v) return kErrSheetBeyondLast;
    if (v->titleRows && row >= v->firstTitleRow && row < TitleRowsEnd()) {
        if (ErrCode err = GotoCellTopLeft(AddrMake(static_cast<uint32_t>(column), v->firstTitleRow, static_cast<uint32_t>(sheet))))
            return err;
    }
    // The jump above leaves the active view selected, and ColumnVisibleFrom needs the view of the
    // record's sheet.
    SheetViewSelectSheet(sheet);
    int c = ColumnVisibleFrom(column, 1);
    if (ErrCode err = PaneGotoSheet(sheet)) return err;
    v = SheetViewSelectActive();
    int pane = ActivePane();
    int page = PanePageRows(pane);
    if (row < v->topRow || row >= v->topRow + page) {
        // The record's row comes to the middle of the window.
        int d = row - page / 2 - v->topRow;
        // With a page of 20 and top 50, row 100 gives d = 40 and a top of 90, so the record has
        // ten rows above it. Row 5 gives -55, which is cut to -50 to keep the top at 0.
        if (v->topRow + d < 0) d = -v->topRow;
        PaneScrollRows(pane, d);
    }
    return PointerMoveTo(AddrMake(static_cast<uint32_t>(c), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet)),
                         kPlaceAsNeeded);
}
