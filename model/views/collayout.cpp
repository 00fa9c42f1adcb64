/*
 * Edits the column widths, hidden columns and default width of sheet views through pointers
 * obtained from the layoutOf hook, and converts them to and from file record bodies. A width of 0
 * means hidden, and savedWidths then holds the width to give back, so widths, savedWidths and
 * hiddenCount have to change together. Width and hiding commands go through ForSheets, which
 * checks, records for undo, then changes; inserted and deleted columns go through ColShiftSheets.
 * The ColRecRead functions write straight into a view without undo, and widths must be read before
 * hidden columns.
 */
#include "model/views/collayout.h"

#include <cstring>
#include <vector>

#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/undo/undo.h"
#include "model/views/viewundo.h"

namespace {

ColumnLayoutHooks g_hooks;

constexpr int kColumns = 256;
// 256 widths, 256 saved widths, 16 explicit words of 2 bytes, hidden count and default width: 546
// bytes, or 550 with the record head. ReplayLayout ignores a record of another size, so writer and
// reader must change together.
constexpr size_t kLayoutBytes = kColumns + kColumns + 32 + 2;

// False means there is nothing to edit, and callers skip that sheet. The sheet limit of 256 shares
// the column constant. What out receives are pointers into the view, so a ColumnLayout copied by
// value still writes to the same widths.
bool LayoutOf(int table, int sheet, ColumnLayout* out) {
    return g_hooks.layoutOf && sheet >= 0 && sheet < kColumns && g_hooks.layoutOf(table, sheet, out);
}

// Called after commands and undo replay. ColShiftInView and the ColRecRead functions do not call
// it: they raise kLayoutChanged and set no sheet bit.
void Changed(int first, int last) {
    // Widths and hidden columns are kept in the file: a change to them is
    // one to save.
    for (int s = first; s <= last; ++s) SheetBitSet(s);
    if (g_hooks.changed) g_hooks.changed(first, last);
}

// The whole layout of one view, written for undo before it changes:
// {u16 table, u16 sheet, widths, saved widths, explicit words, hidden
// count, default width}.
constexpr size_t kRecordHead = 4;

ErrCode RecordLayout(uint16_t subtype, int table, int sheet, const ColumnLayout& v) {
    uint8_t buf[kRecordHead + kLayoutBytes];
    MemWr16(buf, static_cast<uint16_t>(table));
    MemWr16(buf + 2, static_cast<uint16_t>(sheet));
    uint8_t* p = buf + kRecordHead;
    std::memcpy(p, v.widths, kColumns);
    std::memcpy(p + kColumns, v.savedWidths, kColumns);
    for (int i = 0; i < 16; ++i) MemWr16(p + 2 * kColumns + 2 * i, v.explicitWords[i]);
    p[2 * kColumns + 32] = *v.hiddenCount;
    p[2 * kColumns + 33] = *v.defaultWidth;
    return ViewUndoRecord(subtype, buf, sizeof buf);
}

// Overwrites the whole layout with the recorded one, finding the view again by table and sheet
// rather than by stored pointers. A view that can no longer be found is left out.
void ReplayLayout(const uint8_t* buf, uint16_t size) {
    if (size != kRecordHead + kLayoutBytes) return;
    int table = MemRd16(buf), sheet = MemRd16(buf + 2);
    ColumnLayout v;
    if (!LayoutOf(table, sheet, &v)) return;
    const uint8_t* p = buf + kRecordHead;
    std::memcpy(v.widths, p, kColumns);
    std::memcpy(v.savedWidths, p + kColumns, kColumns);
    for (int i = 0; i < 16; ++i) v.explicitWords[i] = MemRd16(p + 2 * kColumns + 2 * i);
    *v.hiddenCount = p[2 * kColumns + 32];
    *v.defaultWidth = p[2 * kColumns + 33];
    *v.flags |= kLayoutChanged;
    Changed(sheet, sheet);
}

// Records every sheet's layout, then runs the change on each.
template <typename Fn>
ErrCode ForSheets(int first, int last, Fn change) {
    std::vector<ColumnLayout> views;
    std::vector<int> sheets;
    for (int s = first; s <= last; ++s) {
        ColumnLayout v;
        if (!LayoutOf(0, s, &v)) continue;
        views.push_back(v);
        sheets.push_back(s);
    }
    // Each sheet is checked before any is recorded or changed, so one refusal leaves the whole
    // group untouched.
    for (size_t i = 0; i < views.size(); ++i) {
        if (ErrCode e = change(views[i], true)) return e;   // the check pass
    }
    // If a later sheet cannot be recorded, rolling back to this mark drops the records already
    // made for earlier ones; no layout has changed by then.
    void* mark = UndoHead();
    for (size_t i = 0; i < views.size(); ++i) {
        if (ErrCode e = RecordLayout(kViewUndoLayout, 0, sheets[i], views[i])) {
            UndoRollBackTo(mark);
            return e;
        }
    }
    for (const ColumnLayout& v : views) {
        *v.flags |= kLayoutChanged;
        // The result is not looked at here, so a change function has to refuse in its check pass.
        change(v, false);
    }
    Changed(first, last);
    return kErrOk;
}

int ClampColumn(int c) { return c < 0 ? 0 : c > kColumns - 1 ? kColumns - 1 : c; }

}  // namespace

void ColumnLayoutHooksSet(const ColumnLayoutHooks& hooks) { g_hooks = hooks; }

bool ColumnLayoutOf(int table, int sheet, ColumnLayout* out) { return LayoutOf(table, sheet, out); }

// Bits run from the high end of each word: column 19 is word 1, bit 15 - 3 = 12.
bool ColExplicit(const ColumnLayout& v, int column) {
    return (v.explicitWords[column / 16] >> (15 - column % 16)) & 1;
}

void ColExplicitSet(const ColumnLayout& v, int column, bool on) {
    auto bit = static_cast<uint16_t>(1u << (15 - column % 16));
    if (on) v.explicitWords[column / 16] |= bit;
    else v.explicitWords[column / 16] &= static_cast<uint16_t>(~bit);
}

// A positive count inserts columns at column, a negative one deletes from there. Width, saved
// width and explicit bit travel together, so a hidden column stays hidden at its new place.
void ColShiftInView(const ColumnLayout& v, int column, int count, uint8_t newWidth) {
    if (count == 0 || column < 0 || column >= kColumns) return;
    // Works from copies because an insert reads from lower columns that the ascending loop has
    // already overwritten.
    uint8_t widths[kColumns], saved[kColumns];
    bool expl[kColumns];
    for (int c = 0; c < kColumns; ++c) {
        widths[c] = v.widths[c];
        saved[c] = v.savedWidths[c];
        expl[c] = ColExplicit(v, c);
    }
    for (int c = column; c < kColumns; ++c) {
        // Inserting 2 at column 3: columns 3 and 4 would come from 1 and 2, which lie before the
        // insert, so they are new, and 5 takes old 3. Deleting 2 there: 3 takes old 5, while 254
        // and 255 would come from 256 and 257 and are new.
        int from = c - count;   // the column that lands here
        bool incoming = count > 0 ? from < column : from >= kColumns;
        if (incoming) {
            v.widths[c] = newWidth;
            v.savedWidths[c] = 0;
            ColExplicitSet(v, c, false);
        } else {
            v.widths[c] = widths[from];
            v.savedWidths[c] = saved[from];
            ColExplicitSet(v, c, expl[from]);
        }
    }
    // Counted afresh, since hidden columns may have been deleted or pushed off the end.
    int hidden = 0;
    for (int c = 0; c < kColumns; ++c) hidden += v.widths[c] == 0;
    *v.hiddenCount = static_cast<uint8_t>(hidden);
    *v.flags |= kLayoutChanged;
}

void ColShiftSheets(int firstSheet, int lastSheet, int column, int count) {
    // Both tables are shifted here, whereas ForSheets edits table 0.
    for (int table = 0; table < 2; ++table) {
        for (int s = firstSheet; s <= lastSheet; ++s) {
            ColumnLayout v;
            if (!LayoutOf(table, s, &v)) continue;
            // Recorded before the shift, while the view still holds the old layout.
            RecordLayout(count > 0 ? kViewUndoColumnsInserted : kViewUndoColumnsDeleted, table, s, v);
            ColShiftInView(v, column, count, *v.defaultWidth);
        }
    }
    Changed(firstSheet, lastSheet);
}

namespace {
// A width (-1: each sheet's default) for the columns of the range: a
// hidden column keeps it as the width it gets back.
ErrCode WidthsPut(int firstSheet, int lastSheet, int firstColumn, int lastColumn, int width, bool explicitWidth) {
    int c0 = ClampColumn(firstColumn), c1 = ClampColumn(lastColumn);
    return ForSheets(firstSheet, lastSheet, [=](const ColumnLayout& v, bool check) -> ErrCode {
        if (check) return kErrOk;
        // -1 is resolved here, sheet by sheet, since each may have a different default.
        auto w = static_cast<uint8_t>(width < 0 ? *v.defaultWidth : width);
        for (int c = c0; c <= c1; ++c) {
            // Writing to widths would make a hidden column visible without lowering hiddenCount,
            // so the new width waits in savedWidths.
            if (v.widths[c] == 0) v.savedWidths[c] = w;
            else v.widths[c] = w;
            ColExplicitSet(v, c, explicitWidth);
        }
        return kErrOk;
    });
}
}  // namespace

ErrCode ColWidthSet(int firstSheet, int lastSheet, int firstColumn, int lastColumn, uint8_t width) {
    if (width > kColWidthMax) return kColWidthRefused;
    return WidthsPut(firstSheet, lastSheet, firstColumn, lastColumn, width, true);
}

ErrCode ColWidthReset(int firstSheet, int lastSheet, int firstColumn, int lastColumn) {
    return WidthsPut(firstSheet, lastSheet, firstColumn, lastColumn, -1, false);
}

ErrCode ColDefaultWidthSet(int sheet, uint8_t width) {
    if (width > kColWidthMax) return kColWidthRefused;
    ColumnLayout probe;
    // An unchanged default returns early and leaves no undo record.
    if (LayoutOf(0, sheet, &probe) && *probe.defaultWidth == width) return kErrOk;
    return ForSheets(sheet, sheet, [=](const ColumnLayout& v, bool check) -> ErrCode {
        if (check) return kErrOk;
        *v.defaultWidth = width;
        for (int c = 0; c < kColumns; ++c) {
            // Columns given their own width keep it; the others follow the default, hidden ones
            // through savedWidths.
            if (ColExplicit(v, c)) continue;
            if (v.widths[c] == 0) v.savedWidths[c] = width;
            else v.widths[c] = width;
        }
        return kErrOk;
    });
}

ErrCode ColHide(int firstSheet, int lastSheet, int firstColumn, int lastColumn) {
    int c0 = ClampColumn(firstColumn), c1 = ClampColumn(lastColumn);
    return ForSheets(firstSheet, lastSheet, [=](const ColumnLayout& v, bool check) -> ErrCode {
        if (check) {
            int visibleInRange = 0;
            for (int c = c0; c <= c1; ++c) visibleInRange += v.widths[c] != 0;
            // At least one column must stay visible. With 250 hidden, hiding the 6 visible ones
            // gives 256 and is refused; hiding 5 gives 255 and passes, which is also the most the
            // one-byte count can hold.
            return visibleInRange + *v.hiddenCount >= kColumns ? kErrColumnsAllHidden : kErrOk;
        }
        for (int c = c0; c <= c1; ++c) {
            // A column already hidden is passed over; saving its 0 would lose the width to give
            // back, and it would be counted twice.
            if (v.widths[c] == 0) continue;
            v.savedWidths[c] = v.widths[c];
            v.widths[c] = 0;
            ++*v.hiddenCount;
        }
        return kErrOk;
    });
}

ErrCode ColUnhide(int firstSheet, int lastSheet, int firstColumn, int lastColumn) {
    int c0 = ClampColumn(firstColumn), c1 = ClampColumn(lastColumn);
    return ForSheets(firstSheet, lastSheet, [=](const ColumnLayout& v, bool check) -> ErrCode {
        if (check) return kErrOk;
        for (int c = c0; c <= c1; ++c) {
            if (v.widths[c] != 0) continue;
            // A saved width of 0 means none was kept, so the default is used; otherwise the column
            // would stay hidden.
            v.widths[c] = v.savedWidths[c] ? v.savedWidths[c] : *v.defaultWidth;
            v.savedWidths[c] = 0;
            // Stops at 0, where the one-byte count would wrap to 255.
            if (*v.hiddenCount) --*v.hiddenCount;
        }
        return kErrOk;
    });
}

// One handler serves the three subtypes because each record holds the full earlier layout. Undoing
// an insert thus needs no reverse shift, which could not bring back columns pushed off the end.
void ColumnLayoutUndoRegister() {
    ViewUndoSubtypeSet(kViewUndoColumnsInserted, ReplayLayout);
    ViewUndoSubtypeSet(kViewUndoColumnsDeleted, ReplayLayout);
    ViewUndoSubtypeSet(kViewUndoLayout, ReplayLayout);
}

size_t ColRecDefaultBody(const ColumnLayout& v, uint8_t* out, size_t size) {
    if (size < 1) return 0;
    out[0] = *v.defaultWidth;
    return 1;
}

size_t ColRecWidthsBody(const ColumnLayout& v, int firstColumn, uint8_t* out, size_t size) {
    size_t n = 0;
    for (int c = ClampColumn(firstColumn); c < kColumns && n + 2 <= size; ++c) {
        // Columns on the default width are not written; ColRecReadDefault gives them theirs.
        if (!ColExplicit(v, c)) continue;
        // Stored relative to firstColumn: column 12 with firstColumn 10 is written as 2.
        out[n++] = static_cast<uint8_t>(c - firstColumn);
        // A hidden column is written with its saved width, so hiding does not lose it in the file.
        out[n++] = v.widths[c] ? v.widths[c] : v.savedWidths[c];
    }
    return n;
}

// Unlike the widths body, this holds absolute column numbers; firstColumn just sets where the
// search starts. Writing stops when out is full.
size_t ColRecHiddenBody(const ColumnLayout& v, int firstColumn, uint8_t* out, size_t size) {
    size_t n = 0;
    for (int c = ClampColumn(firstColumn); c < kColumns && n < size; ++c)
        if (v.widths[c] == 0) out[n++] = static_cast<uint8_t>(c);
    return n;
}

void ColRecReadDefault(const ColumnLayout& v, const uint8_t* body, size_t length) {
    if (length < 1 || body[0] > kColWidthMax) return;
    *v.defaultWidth = body[0];
    // Explicit widths are kept, so this may run before or after ColRecReadWidths; hidden columns
    // keep their 0.
    for (int c = 0; c < kColumns; ++c)
        if (!ColExplicit(v, c) && v.widths[c] != 0) v.widths[c] = body[0];
    *v.flags |= kLayoutChanged;
}

// Run it before ColRecReadHidden: it writes into widths directly, so a column already hidden would
// become visible while hiddenCount still included it. Pairs with a column out of range or a width
// too large are skipped, and an odd last byte is ignored.
void ColRecReadWidths(const ColumnLayout& v, int firstColumn, const uint8_t* body, size_t length) {
    for (size_t i = 0; i + 1 < length; i += 2) {
        int c = firstColumn + body[i];
        if (c < 0 || c >= kColumns || body[i + 1] > kColWidthMax) continue;
        v.widths[c] = body[i + 1];
        ColExplicitSet(v, c, true);
    }
    *v.flags |= kLayoutChanged;
}

void ColRecReadHidden(const ColumnLayout& v, int firstColumn, const uint8_t* body, size_t length) {
    (void)firstColumn;   // hidden columns are written as column numbers
    for (size_t i = 0; i < length; ++i) {
        int c = body[i];
        // A column listed twice is handled once; a second pass would save 0 over its width and
        // raise the count again.
        if (v.widths[c] == 0) continue;
        v.savedWidths[c] = v.widths[c];
        v.widths[c] = 0;
        ++*v.hiddenCount;
    }
    *v.flags |= kLayoutChanged;
}
