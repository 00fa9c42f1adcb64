/*
 * Freezes and clears titles in the active pane's view, and hides or shows whole sheets of one
 * file. The four titles commands share Titles, which picks its work from two kind bits, and the
 * two sheet commands share HideDo inside an event bracket. Each path checks first, then writes an
 * undo record, then changes the display's fields through the slots and finally asks for a new
 * layout. The Replay functions put the recorded state back, once SheetViewsUndoRegister has tied
 * them to their subtypes.
 */
#include "model/views/sheetviews.h"

#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/undo/undo.h"
#include "model/structure/bracket.h"
#include "model/views/viewundo.h"

namespace {

SheetViewHooks g_hooks;

bool ActiveTitles(ViewTitles* v) { return g_hooks.activeTitles && g_hooks.activeTitles(v); }
bool Hidden(int sheet) { return g_hooks.sheetHidden && g_hooks.sheetHidden(sheet); }
void HiddenSet(int sheet, bool hidden) {
    if (g_hooks.sheetHiddenSet) g_hooks.sheetHiddenSet(sheet, hidden);
}
void Relayout() {
    if (g_hooks.relayout) g_hooks.relayout();
}

void ReplayTitles(const uint8_t* p, uint16_t size) {
    ViewTitles v;
    if (size < kViewTitleBytes || !ActiveTitles(&v)) return;
    ViewTitlesLoad(v, p);
    Relayout();
}

// The record holds just the sheet number; its subtype tells the direction. Undoing a hide
// therefore shows the sheet, and the function below does the reverse.
void ReplaySheetHidden(const uint8_t* p, uint16_t size) {
    if (size >= 2) HiddenSet(MemRd16(p), false);
    Relayout();
}
void ReplaySheetUnhidden(const uint8_t* p, uint16_t size) {
    if (size >= 2) HiddenSet(MemRd16(p), true);
    Relayout();
}

constexpr int kTitleRows = 1;
constexpr int kTitleColumns = 2;

ErrCode Titles(int kind) {
    ViewTitles v;
    if (!ActiveTitles(&v)) return kErrOk;
    // A pointer on or before the top row leaves no rows to freeze; the test also keeps the
    // difference from going negative. Columns work the same way.
    int rowsAbove = *v.pointerRow > *v.topRow ? *v.pointerRow - *v.topRow : 0;
    int columnsLeft = *v.pointerColumn > *v.leftColumn ? *v.pointerColumn - *v.leftColumn : 0;
    if (kind & kTitleColumns)
        for (int c = *v.leftColumn; c < *v.leftColumn + columnsLeft; ++c)
            if (v.widths[c] == 0) return kErrTitleColumnHidden;
    // With the pointer not past the top-left cell, setting both would wipe titles that exist in
    // both directions, so nothing happens. A command for one direction goes on in that case and
    // sets its title count to 0.
    if (kind == (kTitleRows | kTitleColumns) && !rowsAbove && !columnsLeft && *v.titleRows && *v.titleColumns)
        return kErrOk;
    uint8_t saved[kViewTitleBytes];
    ViewTitlesSave(v, saved);
    if (ErrCode e = ViewUndoRecord(kViewUndoTitles, saved, sizeof saved)) return e;
    // With top row 5 and the pointer on row 8, rows 5 to 7 become titles: the first title row is
    // 5, the count 3, and the top row moves to 8. The first title row has to be taken before the
    // top row moves.
    if (kind & kTitleRows) {
        *v.firstTitleRow = *v.topRow;
        *v.titleRows = static_cast<uint16_t>(rowsAbove);
        *v.topRow = static_cast<uint16_t>(*v.topRow + rowsAbove);
    }
    if (kind & kTitleColumns) {
        *v.firstTitleColumn = *v.leftColumn;
        *v.titleColumns = static_cast<uint8_t>(columnsLeft);
        *v.leftColumn = static_cast<uint8_t>(*v.leftColumn + columnsLeft);
    }
    // Gives the scrolling part its title rows back: top row 8 with 3 title rows returns to 5, and
    // the result stops at 0. The counts are cleared last because the subtraction needs them.
    if (kind == 0) {
        *v.topRow = static_cast<uint16_t>(*v.topRow > *v.titleRows ? *v.topRow - *v.titleRows : 0);
        // The search for a visible column ends at 255, which keeps the index inside the 256 widths
        // and the result within a byte.
        int left = *v.leftColumn > *v.titleColumns ? *v.leftColumn - *v.titleColumns : 0;
        while (left < 255 && v.widths[left] == 0) ++left;   // onto a visible column
        *v.leftColumn = static_cast<uint8_t>(left);
        *v.titleRows = 0;
        *v.titleColumns = 0;
    }
    Relayout();
    return kErrOk;
}

struct SheetArgs {
    int16_t first;
    int16_t last;
};

// Both sheets in one open file; its sheets through *fs..*fl.
bool OneFile(int first, int last, int* fs, int* fl) {
    if (first < 0 || last < first) return false;
    FileId f = FileOfSheet(first);
    return f >= 0 && FileOfSheet(last) == f && FileSheetRange(f, fs, fl);
}

ErrCode HideDo(int first, int last, bool hide) {
    int fs, fl;
    if (!OneFile(first, last, &fs, &fl)) return kErrNotARange;
    if (hide) {
        // Counts just the sheets outside first..last, since those inside are about to go. In a
        // file with sheets 0 to 2 where 2 is hidden already, hiding 0 to 1 is refused.
        bool visibleLeft = false;
        for (int s = fs; s <= fl && !visibleLeft; ++s) visibleLeft = (s < first || s > last) && !Hidden(s);
        if (!visibleLeft) return kErrNoVisibleSheet;
    }
    UndoFlushPending();
    void* mark = UndoHead();
    for (int s = first; s <= last; ++s) {
        // A sheet already in the wanted state gets no record; otherwise undo would flip a sheet
        // this command never changed.
        if (Hidden(s) == hide) continue;
        uint8_t rec[2];
        MemWr16(rec, static_cast<uint16_t>(s));
        if (ErrCode e = ViewUndoRecord(hide ? kViewUndoSheetHidden : kViewUndoSheetUnhidden, rec, sizeof rec)) {
            UndoRollBackTo(mark);
            return e;
        }
        HiddenSet(s, hide);
    }
    Relayout();
    return kErrOk;
}

}  // namespace

void SheetViewHooksSet(const SheetViewHooks& hooks) { g_hooks = hooks; }

ErrCode TitlesSetRows() { return Titles(kTitleRows); }
ErrCode TitlesSetColumns() { return Titles(kTitleColumns); }
ErrCode TitlesSetBoth() { return Titles(kTitleRows | kTitleColumns); }
ErrCode TitlesClear() { return Titles(0); }

// Either pointer may be null when the caller wants one count; without an active view both counts
// are 0.
void TitlesGet(int* columns, int* rows) {
    ViewTitles v;
    bool any = ActiveTitles(&v);
    if (columns) *columns = any ? *v.titleColumns : 0;
    if (rows) *rows = any ? *v.titleRows : 0;
}

ErrCode SheetHide(int first, int last) {
    SheetArgs args{static_cast<int16_t>(first), static_cast<int16_t>(last)};
    return EventBracketed(kEventSheetHide, &args, [&] { return HideDo(first, last, true); });
}

ErrCode SheetUnhide(int first, int last) {
    SheetArgs args{static_cast<int16_t>(first), static_cast<int16_t>(last)};
    return EventBracketed(kEventSheetUnhide, &args, [&] { return HideDo(first, last, false); });
}

void ViewTitlesSave(const ViewTitles& v, uint8_t* out) {
    MemWr16(out, *v.pointerRow);
    MemWr16(out + 2, *v.topRow);
    MemWr16(out + 4, *v.firstTitleRow);
    MemWr16(out + 6, *v.titleRows);
    out[8] = *v.pointerColumn;
    out[9] = *v.leftColumn;
    out[10] = *v.firstTitleColumn;
    out[11] = *v.titleColumns;
}

// Writes through the pointers in v, so the display's own fields change although v is const. The
// offsets must match ViewTitlesSave, because undo records are read back by position.
void ViewTitlesLoad(const ViewTitles& v, const uint8_t* in) {
    *v.pointerRow = MemRd16(in);
    *v.topRow = MemRd16(in + 2);
    *v.firstTitleRow = MemRd16(in + 4);
    *v.titleRows = MemRd16(in + 6);
    *v.pointerColumn = in[8];
    *v.leftColumn = in[9];
    *v.firstTitleColumn = in[10];
    *v.titleColumns = in[11];
}

void SheetViewsUndoRegister() {
    ViewUndoSubtypeSet(kViewUndoTitles, ReplayTitles);
    ViewUndoSubtypeSet(kViewUndoSheetHidden, ReplaySheetHidden);
    ViewUndoSubtypeSet(kViewUndoSheetUnhidden, ReplaySheetUnhidden);
}
