/*
 * Moves and shares attribute records when rows, columns or sheets are inserted, deleted or
 * grouped. Row and column changes work out what a row should hold and put it back through Store.
 * Sheet changes move pointers in g.SheetAttrTable instead, after recording an undo payload whose
 * replay moves them back. Records that leave the table go to DeferSheets after the move, because
 * it searches the table to see whether another sheet still uses them.
 */
#include "model/attrs/attrs.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "model/attrs/attrtables.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/stylepool.h"
#include "model/cells/store.h"
#include "model/numbers/intl.h"
#include "model/views/viewquery.h"

using namespace attrtables;

// ---- structure changes ----

ErrCode AttrRowRecordStore(int sheet, int row, const RowAttrRecord* r) {
    if (sheet < 0 || sheet > 255 || row < 0 || row > kMaxRow || !r) return kErrOk;
    return Store(sheet, row, const_cast<RowAttrRecord*>(r));
}

namespace attrtables {
int LastUsedRow(int sheet) { return SheetLastAttrRow(sheet, sheet); }

// Expands a row's runs to one word per column, lets fn change the array, then shares the result
// under the row's old header, so heights survive. An error leaves the rows before it already
// rewritten.
ErrCode RewriteRows(int sheet, void (*fn)(AttrWord* w, int at, int count), int at, int count) {
    int last = LastUsedRow(sheet);
    for (int row = 0; row <= last; ++row) {
        RowAttrRecord* r = RowRec(sheet, row);
        if (r == g.EmptyRowAttrRecord) continue;
        AttrWord w[kColumns];
        Expand(r, w);
        fn(w, at, count);
        RowAttrRecord* nr = Share(w, r->header);
        if (!nr) return kErrMemFull;
        if (ErrCode e = Store(sheet, row, nr)) return e;
    }
    return kErrOk;
}

struct UndoSheets {
    uint8_t first;
    uint8_t count;
    SheetAttrRecord* kept[256];   // the records pushed off the table or deleted
};

// Runs from the top down so that a slot is read before it is overwritten: with at 3 and count 2,
// slot 255 takes 253 and the last move is 3 to 5, leaving 3 and 4 null.
void ShiftUp(int at, int count, SheetAttrRecord** dropped) {
    for (int i = 0; i < count; ++i) dropped[i] = g.SheetAttrTable[256 - count + i];
    for (int s = 255; s >= at + count; --s) g.SheetAttrTable[s] = g.SheetAttrTable[s - count];
    for (int s = at; s < at + count; ++s) g.SheetAttrTable[s] = nullptr;
}
// Runs upward for the same reason: with at 3 and count 2, slot 3 takes 5, slot 253 takes 255, and
// 254 and 255 become null.
void ShiftDown(int at, int count, SheetAttrRecord** removed) {
    for (int i = 0; i < count; ++i) removed[i] = g.SheetAttrTable[at + i];
    for (int s = at; s + count <= 255; ++s) g.SheetAttrTable[s] = g.SheetAttrTable[s + count];
    for (int s = 256 - count; s <= 255; ++s) g.SheetAttrTable[s] = nullptr;
}
// After an insert the gap closes and the kept entries return to the top slots; after a delete the
// gap opens again and they return to at.
void Restore(int at, int count, SheetAttrRecord* const* kept, bool wasInsert) {
    if (wasInsert) {
        for (int s = at; s + count <= 255; ++s) g.SheetAttrTable[s] = g.SheetAttrTable[s + count];
        for (int i = 0; i < count; ++i) g.SheetAttrTable[256 - count + i] = kept[i];
    } else {
        for (int s = 255; s >= at + count; --s) g.SheetAttrTable[s] = g.SheetAttrTable[s - count];
        for (int i = 0; i < count; ++i) g.SheetAttrTable[at + i] = kept[i];
    }
}
void ReplaySheetsInserted(void* p, uint16_t n) {
    UndoSheets u = Payload<UndoSheets>(p, n);
    Restore(u.first, u.count, u.kept, true);
}
void ReplaySheetsDeleted(void* p, uint16_t n) {
    UndoSheets u = Payload<UndoSheets>(p, n);
    Restore(u.first, u.count, u.kept, false);
}
bool InTable(const SheetAttrRecord* s) {
    for (SheetAttrRecord* t : g.SheetAttrTable)
        if (t == s) return true;
    return false;
}
// Grouped sheets put the same pointer in the list several times, so repeats are skipped and a
// record is released once. The release is deferred because the undo payload still holds the
// pointer.
void DeferSheets(SheetAttrRecord* const* list, int count) {
    for (int i = 0; i < count; ++i) {
        SheetAttrRecord* s = list[i];
        bool earlier = false;
        for (int j = 0; j < i; ++j) earlier |= list[j] == s;
        if (s && s != g.DefaultSheetAttrRecord && !earlier && !InTable(s)) UndoDeferRelease(sizeof s, kReleaseSheet, &s);
    }
}

// The array comes last because the recorders save just the bytes before it; Payload fills the rest
// with nulls.
struct UndoGroup {
    uint8_t first, last, sheet;
    SheetAttrRecord* shared;
    SheetAttrRecord* copies[256];
};
// The sheet whose record was shared keeps it. Records the other sheets had before the grouping
// have undo entries of their own.
void ReplayGrouped(void* p, uint16_t n) {
    UndoGroup u = Payload<UndoGroup>(p, n);
    for (int s = u.first; s <= u.last; ++s)
        if (s != u.sheet) g.SheetAttrTable[s] = nullptr;
    if (u.shared) u.shared->group = 0;
}
// Frees the copies SheetAttrsUngroup made; the test against u.shared keeps the shared record
// itself from being freed.
void ReplayUngrouped(void* p, uint16_t n) {
    UndoGroup u = Payload<UndoGroup>(p, n);
    if (!u.shared) return;
    for (int s = u.first + 1; s <= u.last; ++s) {
        SheetAttrRecord* copy = g.SheetAttrTable[s];
        g.SheetAttrTable[s] = u.shared;
        if (copy && copy != u.shared) FreeSheetRecord(copy);
    }
    u.shared->group = 1;
}

// Gives the copy its own blocks but not its own row records, which stay shared and gain a
// reference. The plain copy first points at the source's blocks, so the loop replaces those that
// are neither null nor the common empty block.
SheetAttrRecord* CopySheetRecord(const SheetAttrRecord* src) {
    SheetAttrRecord* c = new (std::nothrow) SheetAttrRecord(*src);
    if (!c) return nullptr;
    for (int i = 0; i < kBlocksPerSheet; ++i) {
        RowAttrBlock*& b = c->blocks[i];
        if (!b || b == g.EmptyRowAttrBlock) continue;
        RowAttrBlock* nb = new (std::nothrow) RowAttrBlock(*b);
        if (!nb) {
            // Out of memory: the copy must not lose rows. Blocks not yet
            // copied still belong to the shared record; drop them and free
            // what was copied.
            for (int k = i; k < kBlocksPerSheet; ++k) c->blocks[k] = nullptr;
            FreeSheetRecord(c);
            return nullptr;
        }
        nb->share = 1;
        for (RowAttrRecord* r : nb->rows)
            if (r) AddRef(r);
        b = nb;
    }
    c->group = 0;
    return c;
}
}  // namespace attrtables

// The record of sheet becomes the one record for first to last; the other sheets' own attributes
// give way to it.
ErrCode SheetAttrsGroup(int first, int last, int sheet) {
    if (first < 0 || last > 255 || first > last || sheet < first || sheet > last) return kErrOk;
    for (int s = first; s <= last; ++s) {
        if (s == sheet || SheetUsesDefaultRecord(s)) continue;
        // Recorded while the slot still points at the old record. The slot is cleared before
        // DeferSheets, which would otherwise find the record in the table and skip it.
        UndoSheet u{static_cast<uint8_t>(s), g.SheetAttrTable[s]};
        if (ErrCode e = Record(kUndoAttrSheet, &u, sizeof u)) return e;
        SheetAttrRecord* old = g.SheetAttrTable[s];
        g.SheetAttrTable[s] = nullptr;
        DeferSheets(&old, 1);
    }
    SheetAttrRecord* rec = nullptr;
    if (ErrCode e = OwnSheet(sheet, &rec)) return e;
    UndoGroup* u = new (std::nothrow) UndoGroup{static_cast<uint8_t>(first), static_cast<uint8_t>(last),
                                                static_cast<uint8_t>(sheet), rec, {}};
    if (!u) return kErrMemFull;
    ErrCode e = Record(kUndoAttrGrouped, u, offsetof(UndoGroup, copies));
    delete u;
    if (e) return e;
    rec->group = 1;
    for (int s = first; s <= last; ++s) g.SheetAttrTable[s] = rec;
    return kErrOk;
}

// The first sheet keeps the shared record and the others that use it get copies. A slot in the
// span with a different record is left alone.
ErrCode SheetAttrsUngroup(int first, int last) {
    if (first < 0 || last > 255 || first > last) return kErrOk;
    SheetAttrRecord* shared = g.SheetAttrTable[first];
    if (!shared || shared == g.DefaultSheetAttrRecord || !shared->group) return kErrOk;
    UndoGroup* u = new (std::nothrow) UndoGroup{static_cast<uint8_t>(first), static_cast<uint8_t>(last), 0, shared, {}};
    if (!u) return kErrMemFull;
    ErrCode e = Record(kUndoAttrUngrouped, u, offsetof(UndoGroup, copies));
    delete u;
    if (e) return e;
    for (int s = first + 1; s <= last; ++s) {
        if (g.SheetAttrTable[s] != shared) continue;
        SheetAttrRecord* c = CopySheetRecord(shared);
        if (!c) return kErrMemFull;
        g.SheetAttrTable[s] = c;
    }
    shared->group = 0;
    return kErrOk;
}

bool SheetAttrsGrouped(int sheet) {
    SheetAttrRecord* s = SheetRec(sheet);
    return s && s != g.DefaultSheetAttrRecord && s->group;
}

// Moves the last row first, so that no row is overwritten before it has moved: inserting 2 at 5
// with last row 9 stores 9 at 11, down to 5 at 7. New rows 5 and 6 take row 4's record. Rows
// pushed beyond kMaxRow are dropped.
ErrCode AttrRowsInsert(int sheet, int at, int count) {
    if (sheet < 0 || sheet > 255 || at < 0 || at > kMaxRow || count <= 0) return kErrOk;
    int last = LastUsedRow(sheet);
    for (int row = last; row >= at; --row) {
        if (row + count > kMaxRow) continue;
        if (ErrCode e = Store(sheet, row + count, RowRec(sheet, row))) return e;
    }
    RowAttrRecord* fill = at == 0 ? g.EmptyRowAttrRecord : RowRec(sheet, at - 1);
    for (int row = at; row < at + count && row <= kMaxRow; ++row)
        if (ErrCode e = Store(sheet, row, fill)) return e;
    return kErrOk;
}

// Goes upward, so a row is read before it is replaced: deleting 2 at 5 gives row 5 the record of
// row 7.
ErrCode AttrRowsDelete(int sheet, int at, int count) {
    if (sheet < 0 || sheet > 255 || at < 0 || at > kMaxRow || count <= 0) return kErrOk;
    int last = LastUsedRow(sheet);
    for (int row = at; row <= last; ++row) {
        RowAttrRecord* r = row + count <= kMaxRow ? RowRec(sheet, row + count) : g.EmptyRowAttrRecord;
        if (ErrCode e = Store(sheet, row, r)) return e;
    }
    return kErrOk;
}

// Inserting 3 at 2 moves column 2 to 5 and gives 2, 3 and 4 the word of column 1. Columns pushed
// past the end are dropped.
ErrCode AttrColumnsInsert(int sheet, int at, int count) {
    if (sheet < 0 || sheet > 255 || at < 0 || at > kMaxColumn || count <= 0) return kErrOk;
    return RewriteRows(sheet, [](AttrWord* w, int a, int n) {
        AttrWord left = a == 0 ? kAttrInitial : w[a - 1];
        for (int c = kColumns - 1; c >= a + n; --c) w[c] = w[c - n];
        for (int c = a; c < a + n && c < kColumns; ++c) w[c] = left;
    }, at, count);
}

// The lambda captures nothing, which lets it pass as the plain function pointer RewriteRows takes.
ErrCode AttrColumnsDelete(int sheet, int at, int count) {
    if (sheet < 0 || sheet > 255 || at < 0 || at > kMaxColumn || count <= 0) return kErrOk;
    return RewriteRows(sheet, [](AttrWord* w, int a, int n) {
        for (int c = a; c < kColumns; ++c) w[c] = c + n < kColumns ? w[c + n] : kAttrInitial;
    }, at, count);
}

ErrCode AttrSheetsInsert(int at, int count) {
    if (at < 0 || at > 255 || count <= 0) return kErrOk;
    // The table ends at sheet 255: at 250 a count of 10 becomes 6.
    if (count > 256 - at) count = 256 - at;
    UndoSheets u{static_cast<uint8_t>(at), static_cast<uint8_t>(count), {}};
    SheetAttrRecord* dropped[256] = {};
    for (int i = 0; i < count; ++i) dropped[i] = g.SheetAttrTable[256 - count + i];
    std::memcpy(u.kept, dropped, sizeof(SheetAttrRecord*) * static_cast<size_t>(count));
    // Sheets inserted between two sheets of a group join it.
    SheetAttrRecord* group = g.SheetAttrTable[at];
    // Both neighbours must hold the same record before the shift, so an insert at either edge of a
    // group stays outside it.
    if (at == 0 || !group || group == g.DefaultSheetAttrRecord || !group->group || g.SheetAttrTable[at - 1] != group)
        group = nullptr;
    if (ErrCode e = Record(kUndoAttrSheetsInserted, &u, sizeof u)) return e;
    ShiftUp(at, count, dropped);
    for (int s = at; s < at + count; ++s) g.SheetAttrTable[s] = group;
    DeferSheets(dropped, count);
    return kErrOk;
}

// When part of a group is deleted, the sheets left go on sharing its record, and DeferSheets
// passes over it because the table still holds it.
ErrCode AttrSheetsDelete(int at, int count) {
    if (at < 0 || at > 255 || count <= 0) return kErrOk;
    if (count > 256 - at) count = 256 - at;
    UndoSheets u{static_cast<uint8_t>(at), static_cast<uint8_t>(count), {}};
    for (int i = 0; i < count; ++i) u.kept[i] = g.SheetAttrTable[at + i];
    if (ErrCode e = Record(kUndoAttrSheetsDeleted, &u, sizeof u)) return e;
    SheetAttrRecord* removed[256] = {};
    ShiftDown(at, count, removed);
    DeferSheets(removed, count);
    return kErrOk;
}

