/*
 * Holds the attributes of all cells in three levels: a table of sheet records, blocks of 64 rows
 * below them, and row records shared by rows with equal words and headers. A change runs from
 * Share, which finds or makes the row record, through Store or StoreRun to OwnSheet and OwnBlock,
 * which copy a shared level before it is altered. Old pointers go into undo records before they
 * are replaced, and the replay functions put them back. Reference counts decide when a record
 * leaves the hash chains, and its memory is then released through the undo store or by AttrSweep.
 * AttrInit must have succeeded before anything is written.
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
#include "model/attrs/layer.h"
#include "model/attrs/stylepool.h"
#include "model/cells/store.h"
#include "model/numbers/intl.h"
#include "model/views/viewquery.h"

using namespace attrtables;

namespace attrtables {

// The state that all functions here work on. Its ready flag is set at the end of AttrInit, and
// AttrTerm puts everything back to State{}.
State g;

// With undo not recording, a change goes ahead as if recorded. Other errors reach the callers,
// most of which then stop before altering anything.
ErrCode Record(uint16_t type, const void* p, uint16_t n) {
    ErrCode e = UndoRecordBytes(type, p, n);
    return e == kErrUndoNotRecording ? kErrOk : e;
}

// ---- run lists ----

void Expand(const RowAttrRecord* r, AttrWord* w) {
    // A run is either a count and one byte, for words below 256, or 0, a count and four bytes,
    // lowest first. The bytes 5, 0x71, 0, 2, 0x34, 0x12, 0, 0 give five words 0x71, two words
    // 0x1234, and kAttrInitial in the remaining columns.
    int col = 0;
    const std::vector<uint8_t>& b = r->runs;
    size_t i = 0;
    while (i < b.size() && col < kColumns) {
        int count;
        AttrWord word;
        if (b[i] != 0) {
            count = b[i];
            word = i + 1 < b.size() ? b[i + 1] : 0xFF;
            i += 2;
        } else {
            // A long run cut short ends the decoding; the columns left over become kAttrInitial.
            if (i + 6 > b.size()) break;
            count = b[i + 1];
            // The top byte is widened before its shift, so that bit 31 does not land in the sign
            // of an int.
            word = static_cast<AttrWord>(b[i + 2] | b[i + 3] << 8 | b[i + 4] << 16) | static_cast<AttrWord>(b[i + 5]) << 24;
            i += 6;
        }
        for (int k = 0; k < count && col < kColumns; ++k) w[col++] = word;
    }
    while (col < kColumns) w[col++] = kAttrInitial;
}

// The inverse of Expand. Trailing kAttrInitial words are dropped, so a row of nothing else encodes
// to no bytes. Equal words give equal bytes, which Share relies on when it compares runs. A count
// stops at 255 to fit its byte and is at least 1, which leaves 0 free to mark the long form.
std::vector<uint8_t> Encode(const AttrWord* w) {
    int end = kColumns;
    while (end > 0 && w[end - 1] == kAttrInitial) --end;
    std::vector<uint8_t> out;
    int c = 0;
    while (c < end) {
        int n = 1;
        while (c + n < end && n < 255 && w[c + n] == w[c]) ++n;
        if (w[c] < 256) {
            out.push_back(static_cast<uint8_t>(n));
            out.push_back(static_cast<uint8_t>(w[c]));
        } else {
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(n));
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(w[c] >> (8 * k)));
        }
        c += n;
    }
    return out;
}

// Adds both halves of each word to a start value made from n, in 16 bits. One word 0x71 starts at
// 0xFE01 and sums to 0xFE72, which is then reduced to a chain number. Neither the order of the
// words nor the row header counts, so Share must still compare records in full.
uint16_t Hash(const AttrWord* w, int n) {
    uint32_t h = (0xFF00u - 256u * static_cast<uint32_t>(n % 256) + static_cast<uint32_t>(n)) & 0xFFFF;
    for (int i = 0; i < n; ++i) h = (h + (w[i] & 0xFFFF) + (w[i] >> 16)) & 0xFFFF;
    return static_cast<uint16_t>(h % kRowHashChains);
}

// The linked flag lets the undo functions tell a record that is in its chain from one that only
// waits for release.
void Link(RowAttrRecord* r) {
    r->next = g.chains[r->chain];
    g.chains[r->chain] = r;
    r->linked = true;
}

// Takes the record out of its chain but keeps its memory; a record not found there is just marked
// as unlinked.
void Unlink(RowAttrRecord* r) {
    RowAttrRecord** p = &g.chains[r->chain];
    while (*p && *p != r) p = &(*p)->next;
    if (*p) *p = r->next;
    r->next = nullptr;
    r->linked = false;
}

// A record without references, or with the mark, is counted in g.waiting; its first reference
// takes it out of that count and clears the mark.
void AddRef(RowAttrRecord* r) {
    if ((r->refs & kRefCountMask) == 0 || (r->refs & kRefMark)) {
        if (g.waiting > 0) --g.waiting;
        r->refs &= ~kRefMark;
    }
    ++r->refs;
}

// The last reference unlinks the record, so Share can no longer hand it out. Its memory is left to
// the undo store, because undo records may still point at it. The empty record is exempt, and a
// count already at zero stays there.
void ReleaseRef(RowAttrRecord* r) {
    if (!r || r == g.EmptyRowAttrRecord) return;
    if ((r->refs & kRefCountMask) == 0) return;
    --r->refs;
    if ((r->refs & kRefCountMask) != 0) return;
    Unlink(r);
    // Callers record the row change before they release, so a replay from newest to oldest links
    // the record again before ReplayRow puts it back into its rows.
    Record(kUndoAttrRowFreed, &r, sizeof r);
    UndoDeferRelease(sizeof r, kReleaseRow, &r);
}

// The shared record for these words and this header.
RowAttrRecord* Share(const AttrWord* w, const RowHeader& h) {
    // A new record comes back with no references, counted in g.waiting. The caller must store it
    // before the next AttrSweep, which would free it. Null means no memory.
    uint16_t chain = Hash(w, kColumns);
    std::vector<uint8_t> runs = Encode(w);
    for (RowAttrRecord* r = g.chains[chain]; r; r = r->next)
        if (r->header == h && r->runs == runs) return r;
    RowAttrRecord* r = new (std::nothrow) RowAttrRecord;
    if (!r) return nullptr;
    r->header = h;
    r->runs = std::move(runs);
    // The chain number is kept in one byte, so kRowHashChains must not exceed 256.
    r->chain = static_cast<uint8_t>(chain);
    Link(r);
    ++g.waiting;
    return r;
}

// A sheet without its own record reads the shared default; a number outside 0 to 255 gives null.
SheetAttrRecord* SheetRec(int sheet) {
    if (sheet < 0 || sheet > 255) return nullptr;
    return g.SheetAttrTable[sheet] ? g.SheetAttrTable[sheet] : g.DefaultSheetAttrRecord;
}

// The upper bits of the row choose the block and the lower six the slot: row 200 is slot 8 of
// block 3. A level that is absent, or a row out of range, reads as the empty record, so callers
// need no null test once AttrInit has run.
RowAttrRecord* RowRec(int sheet, int row) {
    SheetAttrRecord* s = SheetRec(sheet);
    if (!s || row < 0 || row > kMaxRow) return g.EmptyRowAttrRecord;
    RowAttrBlock* b = s->blocks[row >> 6];
    if (!b) return g.EmptyRowAttrRecord;
    RowAttrRecord* r = b->rows[row & 63];
    return r ? r : g.EmptyRowAttrRecord;
}

// The sheet's own record (copied from the shared default when needed).
// Every change of a sheet's attributes, defaults or row heights asks for
// it first: the sheet's file then holds unsaved changes, so that closing
// it asks before a format, a line or a height is lost.
ErrCode OwnSheet(int sheet, SheetAttrRecord** out) {
    // The table is indexed without a check, so the caller must pass a sheet from 0 to 255.
    SheetAttrRecord* s = g.SheetAttrTable[sheet];
    SheetBitSet(sheet);
    // A group's record counts as the sheet's own, so a change made through one sheet shows in the
    // whole group.
    if (s && s != g.DefaultSheetAttrRecord) {
        *out = s;
        return kErrOk;
    }
    SheetAttrRecord* copy = new (std::nothrow) SheetAttrRecord(*g.DefaultSheetAttrRecord);
    if (!copy) return kErrMemFull;
    // Recorded before the table changes: when recording fails, the copy is dropped and the sheet
    // still reads the default.
    UndoSheet u{static_cast<uint8_t>(sheet), s ? s : g.DefaultSheetAttrRecord};
    if (ErrCode e = Record(kUndoAttrSheet, &u, sizeof u)) {
        delete copy;
        return e;
    }
    // The copy points at the same blocks, so each gets one more holder and OwnBlock will copy it
    // before a change. The empty block is known by its pointer and not counted.
    for (RowAttrBlock* b : copy->blocks)
        if (b && b != g.EmptyRowAttrBlock) ++b->share;
    g.SheetAttrTable[sheet] = copy;
    SheetChangedBitSet(sheet);
    *out = copy;
    return kErrOk;
}

// Returns the sheet's block as it is when no one else holds it. A missing, empty or shared block
// is copied first, since writing into it would change other sheets too.
ErrCode OwnBlock(int sheet, SheetAttrRecord* s, int blockNo, RowAttrBlock** out) {
    RowAttrBlock* b = s->blocks[blockNo];
    if (b && b != g.EmptyRowAttrBlock && b->share <= 1) {
        *out = b;
        return kErrOk;
    }
    RowAttrBlock* copy = new (std::nothrow) RowAttrBlock;
    if (!copy) return kErrMemFull;
    RowAttrBlock* old = b ? b : g.EmptyRowAttrBlock;
    // A missing block is recorded as the empty one, so the replay always has a block to compare
    // with.
    UndoBlock u{static_cast<uint8_t>(sheet), static_cast<uint8_t>(blockNo), old};
    if (ErrCode e = Record(kUndoAttrBlock, &u, sizeof u)) {
        delete copy;
        return e;
    }
    // Both blocks now name the same row records, so each slot of the copy adds a reference. Empty
    // slots are filled with the empty record, which leaves no null in the copy.
    for (int i = 0; i < kRowsPerBlock; ++i) {
        copy->rows[i] = old->rows[i] ? old->rows[i] : g.EmptyRowAttrRecord;
        AddRef(copy->rows[i]);
    }
    // The old block had at least two holders to get here, so its count cannot reach zero.
    if (old != g.EmptyRowAttrBlock) --old->share;
    copy->share = 1;
    s->blocks[blockNo] = copy;
    *out = copy;
    return kErrOk;
}

// Stores a row record into a row's slot.
ErrCode Store(int sheet, int row, RowAttrRecord* r) {
    // Storing the record a row already has costs no undo record and no copy of the sheet or block.
    if (RowRec(sheet, row) == r) return kErrOk;
    SheetAttrRecord* s = nullptr;
    if (ErrCode e = OwnSheet(sheet, &s)) return e;
    RowAttrBlock* b = nullptr;
    if (ErrCode e = OwnBlock(sheet, s, row >> 6, &b)) return e;
    RowAttrRecord* old = b->rows[row & 63];
    UndoRow u{static_cast<uint8_t>(sheet), static_cast<uint16_t>(row), static_cast<uint16_t>(row), old};
    // A failure here leaves the row with its old record; the sheet or block may have been copied
    // by then, with the same contents.
    if (ErrCode e = Record(kUndoAttrRow, &u, sizeof u)) return e;
    AddRef(r);
    b->rows[row & 63] = r;
    ReleaseRef(old);
    return kErrOk;
}

// Stores a record into rows first..last: one undo record per stretch of
// rows of one block that held the same record.
ErrCode StoreRun(int sheet, int first, int last, RowAttrRecord* r) {
    // Works block by block: rows 60 to 130 are handled as 60 to 63, 64 to 127 and 128 to 130.
    int row = first;
    while (row <= last) {
        int blockEnd = (row | 63) < last ? (row | 63) : last;
        bool same = true;
        // A block part that already holds the record is skipped before OwnSheet and OwnBlock,
        // which would otherwise copy and record for nothing.
        for (int k = row; k <= blockEnd && same; ++k) same = RowRec(sheet, k) == r;
        if (same) {
            row = blockEnd + 1;
            continue;
        }
        SheetAttrRecord* s = nullptr;
        if (ErrCode e = OwnSheet(sheet, &s)) return e;
        RowAttrBlock* b = nullptr;
        if (ErrCode e = OwnBlock(sheet, s, row >> 6, &b)) return e;
        int k = row;
        while (k <= blockEnd) {
            RowAttrRecord* old = b->rows[k & 63];
            int j = k;
            while (j + 1 <= blockEnd && b->rows[(j + 1) & 63] == old) ++j;
            if (old != r) {
                // Written before the slots change. If it fails, the stretches stored before it
                // keep the new record.
                UndoRow u{static_cast<uint8_t>(sheet), static_cast<uint16_t>(k), static_cast<uint16_t>(j), old};
                if (ErrCode e = Record(kUndoAttrRow, &u, sizeof u)) return e;
                for (int t = k; t <= j; ++t) {
                    AddRef(r);
                    b->rows[t & 63] = r;
                }
                // The old record loses its references one by one (the last may free it).
                for (int t = k; t <= j; ++t) ReleaseRef(old);
            }
            k = j + 1;
        }
        row = blockEnd + 1;
    }
    return kErrOk;
}

// ---- undo replays ----

void ReplaySheetsInserted(void* p, uint16_t n);
void ReplaySheetsDeleted(void* p, uint16_t n);
void ReplayGrouped(void* p, uint16_t n);
void ReplayUngrouped(void* p, uint16_t n);

// Goes through StoreRun, so the reference counts stay right and the replay records the state it
// replaces. A payload without a record or with rows out of order or range is ignored.
void ReplayRow(void* p, uint16_t n) {
    UndoRow u = Payload<UndoRow>(p, n);
    if (!u.old || u.first > u.last || u.last > kMaxRow) return;
    StoreRun(u.sheet, u.first, u.last, u.old);
}
// Puts an unlinked record back into its chain, still without references; the row replay that
// stores it adds them. The linked test keeps it from entering the chain twice.
void ReplayRowFreed(void* p, uint16_t n) {
    RowAttrRecord* r = Payload<RowAttrRecord*>(p, n);
    if (r && !r->linked) {
        Link(r);
        ++g.waiting;
    }
}
// Gives up the sheet's hold on each block. The last holder also releases the block's rows before
// deleting it; blocks still used by another sheet record stay.
void FreeSheetRecord(SheetAttrRecord* s) {
    if (!s || s == g.DefaultSheetAttrRecord) return;
    for (RowAttrBlock*& b : s->blocks) {
        if (!b || b == g.EmptyRowAttrBlock) continue;
        if (--b->share == 0) {
            for (RowAttrRecord* r : b->rows) ReleaseRef(r);
            delete b;
        }
        b = nullptr;
    }
    delete s;
}
void ReplaySheet(void* p, uint16_t n) {
    UndoSheet u = Payload<UndoSheet>(p, n);
    SheetAttrRecord* cur = g.SheetAttrTable[u.sheet];
    // The default record is never written into the table; an empty entry stands for it.
    g.SheetAttrTable[u.sheet] = u.old == g.DefaultSheetAttrRecord ? nullptr : u.old;
    if (cur != u.old) FreeSheetRecord(cur);
}
void ReplayBlock(void* p, uint16_t n) {
    UndoBlock u = Payload<UndoBlock>(p, n);
    SheetAttrRecord* s = g.SheetAttrTable[u.sheet];
    if (!s || s == g.DefaultSheetAttrRecord || u.block >= kBlocksPerSheet) return;
    RowAttrBlock* cur = s->blocks[u.block];
    if (cur == u.old) return;
    // The returning block gains a holder: one that AttrMemoryCompact took out at count 0 comes
    // back with count 1. The block it displaces loses one and is freed with its row references at
    // zero.
    if (u.old && u.old != g.EmptyRowAttrBlock) ++u.old->share;
    s->blocks[u.block] = u.old == g.EmptyRowAttrBlock ? nullptr : u.old;
    if (cur && cur != g.EmptyRowAttrBlock && --cur->share == 0) {
        for (RowAttrRecord* r : cur->rows) ReleaseRef(r);
        delete cur;
    }
}
void ReplayDefaults(void* p, uint16_t n) {
    UndoDefaults u = Payload<UndoDefaults>(p, n);
    SheetAttrRecord* s = g.SheetAttrTable[u.sheet];
    if (!s) return;
    s->defaultWord = u.word;
    // The order of these fields must match the list in SaveDefaults, since the values are saved by
    // position only.
    uint16_t* f[9] = {&s->fontAttrs, &s->colourB, &s->align, &s->byte5, &s->fontId,
                      &s->display,   &s->rowHeight, &s->rowAscent, &s->currency};
    for (int i = 0; i < 9; ++i) *f[i] = u.area[i];
}
void ReplayPrefix(void* p, uint16_t n) {
    UndoPrefix u = Payload<UndoPrefix>(p, n);
    if (g.SheetAttrTable[u.sheet]) g.SheetAttrTable[u.sheet]->prefix = u.prefix;
}
// Byte 0 is the sheet, byte 1 the flag, and the rest is the label without a terminator, so a
// payload of two bytes restores an empty label.
void ReplayZero(void* p, uint16_t n) {
    if (n < 2) return;
    const uint8_t* b = static_cast<const uint8_t*>(p);
    SheetAttrRecord* s = g.SheetAttrTable[b[0]];
    if (!s) return;
    s->hasZero = b[1] != 0;
    s->zeroLabel.assign(reinterpret_cast<const char*>(b + 2), n - 2u);
}

// An undo may have linked the record or given it references again in the meantime; only one that
// is still out of use is deleted.
void ReleaseRowData(void* data, uint16_t n) {
    RowAttrRecord* r = Payload<RowAttrRecord*>(data, n);
    if (r && !r->linked && (r->refs & kRefCountMask) == 0) delete r;
}
// AttrMemoryCompact hands over only blocks whose rows are all empty, so no references to other row
// records are lost here.
void ReleaseBlockData(void* data, uint16_t n) { delete Payload<RowAttrBlock*>(data, n); }
void ReleaseSheetData(void* data, uint16_t n) { FreeSheetRecord(Payload<SheetAttrRecord*>(data, n)); }

// To be called before the defaults are changed, since it saves the values the sheet holds now.
ErrCode SaveDefaults(int sheet, SheetAttrRecord* s) {
    UndoDefaults u{static_cast<uint8_t>(sheet), s->defaultWord,
                   {s->fontAttrs, s->colourB, s->align, s->byte5, s->fontId, s->display, s->rowHeight, s->rowAscent,
                    s->currency}};
    return Record(kUndoAttrDefaults, &u, sizeof u);
}

// The row heights of the default font are measured from it, so they do not
// make a sheet differ.
bool SameAsDefault(const SheetAttrRecord* s) {
    const SheetAttrRecord* d = g.DefaultSheetAttrRecord;
    if (s->defaultWord != d->defaultWord || s->hasZero != d->hasZero || s->zeroLabel != d->zeroLabel ||
        s->prefix != d->prefix || s->group != d->group || s->fontAttrs != d->fontAttrs || s->colourB != d->colourB ||
        s->align != d->align || s->byte5 != d->byte5 || s->fontId != d->fontId || s->currency != d->currency)
        return false;
    for (RowAttrBlock* b : s->blocks)
        if (b && b != g.EmptyRowAttrBlock) return false;
    return true;
}

// Comparing pointers is enough, because Share returns the empty record itself for a row with
// initial words and a default header.
bool BlockIsEmpty(const RowAttrBlock* b) {
    if (!b || b == g.EmptyRowAttrBlock) return true;
    for (RowAttrRecord* r : b->rows)
        if (r && r != g.EmptyRowAttrRecord) return false;
    return true;
}

// The sheets of the group a grouped sheet belongs to: the run of
// neighbouring table entries that hold its record.
void GroupSpan(int sheet, int* first, int* last) {
    *first = *last = sheet;
    // A sheet that is out of range, on the default record or not grouped spans only itself. If
    // entries 3, 4 and 5 hold one group record, sheet 4 gives 3 and 5.
    SheetAttrRecord* s = sheet >= 0 && sheet <= 255 ? g.SheetAttrTable[sheet] : nullptr;
    if (!s || s == g.DefaultSheetAttrRecord || !s->group) return;
    while (*first > 0 && g.SheetAttrTable[*first - 1] == s) --*first;
    while (*last < 255 && g.SheetAttrTable[*last + 1] == s) ++*last;
}

// Orders the corners so that callers can loop upwards from s to e. An unset end or a last row past
// kMaxRow gives false, which callers report as kErrNotARange.
bool Resolve(const RangeRecord& r, CellAddr* s, CellAddr* e) {
    if (r.start == kAddrNone || r.end == kAddrNone) return false;
    *s = r.start;
    *e = r.end;
    AddrOrderCorners(s, e);
    return AddrRow(*e) <= kMaxRow;
}

}  // namespace attrtables


// ---- start-up ----

ErrCode AttrInit(bool autoFormat) {
    // Drops whatever an earlier start left, so a second call begins with empty tables.
    AttrTerm();
    g.DefaultSheetAttrRecord = new (std::nothrow) SheetAttrRecord;
    g.EmptyRowAttrBlock = new (std::nothrow) RowAttrBlock;
    g.EmptyRowAttrRecord = new (std::nothrow) RowAttrRecord;
    if (!g.DefaultSheetAttrRecord || !g.EmptyRowAttrBlock || !g.EmptyRowAttrRecord) {
        AttrTerm();
        return kErrMemFull;
    }
    g.DefaultSheetAttrRecord->defaultWord = autoFormat ? 0x7E : 0x71;
    g.EmptyRowAttrRecord->refs = kEmptyRefBase;
    AttrWord w[kColumns];
    for (AttrWord& x : w) x = kAttrInitial;
    // The empty record is linked under the hash of a blank row, so Share finds it there instead of
    // making a second one.
    g.EmptyRowAttrRecord->chain = static_cast<uint8_t>(Hash(w, kColumns));
    Link(g.EmptyRowAttrRecord);
    for (RowAttrRecord*& r : g.EmptyRowAttrBlock->rows) r = g.EmptyRowAttrRecord;
    g.EmptyRowAttrBlock->share = 0xFFFF;
    UndoRegisterType(kUndoAttrRow, ReplayRow);
    UndoRegisterType(kUndoAttrDefaults, ReplayDefaults);
    UndoRegisterType(kUndoAttrZeroLabel, ReplayZero);
    UndoRegisterType(kUndoAttrPrefix, ReplayPrefix);
    UndoRegisterType(kUndoAttrRowFreed, ReplayRowFreed);
    UndoRegisterType(kUndoAttrSheet, ReplaySheet);
    UndoRegisterType(kUndoAttrBlock, ReplayBlock);
    UndoRegisterType(kUndoAttrSheetsInserted, ReplaySheetsInserted);
    UndoRegisterType(kUndoAttrSheetsDeleted, ReplaySheetsDeleted);
    UndoRegisterType(kUndoAttrGrouped, ReplayGrouped);
    UndoRegisterType(kUndoAttrUngrouped, ReplayUngrouped);
    UndoRegisterRelease(kReleaseRow, ReleaseRowData);
    UndoRegisterRelease(kReleaseBlock, ReleaseBlockData);
    UndoRegisterRelease(kReleaseSheet, ReleaseSheetData);
    StylePoolUndoRegister();
    // Lets cell entry ask for protection through this module; AttrTerm takes the test away again.
    CellEntrySetProtectionTest([](CellAddr a) { return CellCheckProtected(a) != kErrOk; });
    g.ready = true;
    return kErrOk;
}

// Sheet records and blocks go first, then the row records through their chains, and the three
// shared records last, because the loops before compare against them. Row references are not
// released singly, as all linked records are deleted anyway.
void AttrTerm() {
    if (g.ready) CellEntrySetProtectionTest(nullptr);
    for (int i = 0; i < 256; ++i) {
        SheetAttrRecord*& s = g.SheetAttrTable[i];
        // A group's record stands in several entries: freed once.
        for (int j = i + 1; j < 256; ++j)
            if (g.SheetAttrTable[j] == s) g.SheetAttrTable[j] = nullptr;
        if (s && s != g.DefaultSheetAttrRecord) {
            for (RowAttrBlock*& b : s->blocks) {
                if (b && b != g.EmptyRowAttrBlock && --b->share == 0) delete b;
                b = nullptr;
            }
            delete s;
        }
        s = nullptr;
    }
    for (RowAttrRecord*& head : g.chains) {
        while (head) {
            RowAttrRecord* n = head->next;
            // Skipped here and deleted below through its own pointer, which also covers a start
            // that failed before it was linked.
            if (head != g.EmptyRowAttrRecord) delete head;
            head = n;
        }
    }
    delete g.EmptyRowAttrRecord;
    delete g.EmptyRowAttrBlock;
    delete g.DefaultSheetAttrRecord;
    g = State{};
}

// ---- reading ----

const RowAttrRecord* AttrRowRecord(int sheet, int row) { return RowRec(sheet, row); }
const SheetAttrRecord* SheetAttrRecordGet(int sheet) { return SheetRec(sheet); }
// Makes the sheet current for AttrRowSelect. A number out of range returns null and leaves the
// current sheet as it was.
const SheetAttrRecord* SheetAttrSelect(int sheet) {
    if (sheet >= 0 && sheet <= 255) g.currentSheet = sheet;
    return SheetRec(sheet);
}
const RowAttrRecord* AttrRowSelect(int row) { return RowRec(g.currentSheet, row); }
const RowAttrRecord* SheetAttrSelectRow(int sheet, int row) {
    SheetAttrSelect(sheet);
    return AttrRowSelect(row);
}
const RowAttrRecord* AttrEmptyRowRecord() { return g.EmptyRowAttrRecord; }
uint32_t AttrRowRefCount(const RowAttrRecord* r) { return r ? (r->refs & kRefCountMask) : 0; }
RowHeader AttrRowHeader(const RowAttrRecord* r) { return r ? r->header : RowHeader{}; }
int AttrRowRunBytes(const RowAttrRecord* r) { return r ? static_cast<int>(r->runs.size()) : 0; }
const uint8_t* AttrRowRuns(const RowAttrRecord* r) { return r ? r->runs.data() : nullptr; }
uint16_t AttrRowHash(const AttrWord* words, int n) { return Hash(words, n); }
// Searches all chains by pointer and never reads the record, so one no longer linked gives -1.
int AttrChainOf(const RowAttrRecord* r) {
    for (int c = 0; c < kRowHashChains; ++c)
        for (RowAttrRecord* x = g.chains[c]; x; x = x->next)
            if (x == r) return c;
    return -1;
}
int AttrRecordsWaiting() { return g.waiting; }

// The buffer must have room for kColumns words; the header may be null.
void RowAttrExpand(int sheet, int row, AttrWord* w, RowHeader* h) {
    RowAttrRecord* r = RowRec(sheet, row);
    Expand(r, w);
    if (h) *h = r->header;
}

AttrWord CellAttrRawGet(CellAddr a) {
    if (!g.ready) return kAttrInitial;
    // Walk the run list down to the column.
    const std::vector<uint8_t>& b = RowRec(AddrSheet(a), AddrRow(a))->runs;
    // Subtracts each run's length until the column falls inside one, without unpacking the row.
    // With runs of 5 and 3 columns, column 6 becomes 1 after the first run and lies in the second.
    int col = AddrColumn(a);
    size_t i = 0;
    while (i < b.size()) {
        if (b[i] != 0) {
            if (i + 1 >= b.size()) break;
            if (col < b[i]) return b[i + 1];
            col -= b[i];
            i += 2;
        } else {
            if (i + 6 > b.size()) break;
            if (col < b[i + 1])
                return static_cast<AttrWord>(b[i + 2] | b[i + 3] << 8 | b[i + 4] << 16) | static_cast<AttrWord>(b[i + 5]) << 24;
            col -= b[i + 1];
            i += 6;
        }
    }
    return kAttrInitial;
}

// Places past the last column read as kAttrInitial, so n may reach beyond the sheet's edge.
void CellAttrRunGet(CellAddr a, int n, AttrWord* words) {
    AttrWord w[kColumns];
    Expand(RowRec(AddrSheet(a), AddrRow(a)), w);
    for (int i = 0; i < n; ++i) {
        int c = AddrColumn(a) + i;
        words[i] = c < kColumns ? w[c] : kAttrInitial;
    }
}

namespace {
// Direction 0 moves along columns, 1 along rows, and any other value along sheets. StepValid must
// be asked first, as no limit is tested here.
CellAddr Step(CellAddr a, int i, int direction) {
    if (direction == 0) return AddrMake(AddrColumn(a) + i, AddrRow(a), AddrSheet(a));
    if (direction == 1) return AddrMake(AddrColumn(a), AddrRow(a) + i, AddrSheet(a));
    return AddrMake(AddrColumn(a), AddrRow(a), AddrSheet(a) + i);
}
bool StepValid(CellAddr a, int i, int direction) {
    if (direction == 0) return AddrColumn(a) + i <= kMaxColumn;
    if (direction == 1) return AddrRow(a) + i <= kMaxRow;
    return AddrSheet(a) + i <= kMaxSheet;
}
}  // namespace

// Along a row one unpacking serves all cells; down rows or sheets each cell is looked up in its
// own row record.
void CellAttrWordsGet(CellAddr a, int n, AttrWord* words, int direction) {
    if (direction == 0) {
        CellAttrRunGet(a, n, words);
        return;
    }
    for (int i = 0; i < n; ++i) words[i] = StepValid(a, i, direction) ? CellAttrRawGet(Step(a, i, direction)) : kAttrInitial;
}

// Along a row all words are stored in one step, without the per-cell events of CellAttrSet. The
// other directions go through it cell by cell, so an error leaves the earlier cells changed. Words
// past the edge are dropped.
ErrCode CellAttrWordsSet(CellAddr a, int n, const AttrWord* words, int direction) {
    if (direction == 0) {
        AttrWord w[kColumns];
        RowHeader h;
        RowAttrExpand(AddrSheet(a), AddrRow(a), w, &h);
        for (int i = 0; i < n && AddrColumn(a) + i < kColumns; ++i) w[AddrColumn(a) + i] = words[i];
        return RowAttrWordsSet(AddrSheet(a), AddrRow(a), w, h);
    }
    for (int i = 0; i < n && StepValid(a, i, direction); ++i)
        if (ErrCode e = CellAttrSet(Step(a, i, direction), words[i])) return e;
    return kErrOk;
}

AttrWord CellAttrWordGet(CellAddr a) {
    AttrWord w = CellAttrRawGet(a);
    uint16_t idx = AttrStyleIndex(w);
    if (idx >= 1 && idx <= 16) {
        AttrWord s = FmtStyleWord(FileOfSheet(AddrSheet(a)), idx);
        // The named style supplies the format part and the marker, while bits 14 to 30 stay the
        // cell's own.
        w = (s & (kAttrFormatPart | kAttrMarker)) | (w & 0x7FFFC000u);
    }
    return w;
}

// A named style replaces the word entirely, unlike in CellAttrWordGet. Format code 0x7F then takes
// its low seven bits from the sheet's default and adds the default's bits 8 and 9: word 0x7F with
// a default of 0x0171 gives 0x0171.
AttrWord AttrWordResolveAt(int sheet, AttrWord w) {
    uint16_t idx = AttrStyleIndex(w);
    if (idx >= 1 && idx <= 16) w = FmtStyleWord(FileOfSheet(sheet), idx);
    if ((w & kAttrFormatMask) == 0x7F) w = (w & 0xFFFF0000u) | (w & 0xFF80u) | (SheetAttrDefault(sheet) & 0x037Fu);
    return w;
}

uint32_t CellAttrResolve(CellAddr a, AttrWord* word, int* currency) {
    int sheet = AddrSheet(a);
    AttrWord raw = CellAttrRawGet(a);
    // The word whose format code decides: the named style's when the cell
    // names one, else the cell's own.
    AttrWord own = raw;
    if (AttrStyleIndex(raw) >= 1 && AttrStyleIndex(raw) <= 16)
        own = FmtStyleWord(FileOfSheet(sheet), AttrStyleIndex(raw));
    AttrWord w = AttrWordResolveAt(sheet, raw);
    if (word) *word = w;
    // Codes below 0x70 are reduced to their group and the others stay whole: 0x22 gives 0x20, 0x71
    // stays 0x71. Bit 29 of the word is returned as bit 16, so 0x20000022 gives 0x10020.
    uint32_t type = (w & 0x7F) < 0x70 ? (w & 0x70) : (w & 0x7F);
    int cur = 0;
    if ((w & 0x70) == 0x20 && (w & 0x7F) < 0x70) {
        uint16_t idx = AttrStyleIndex(w);
        uint8_t* rec = idx > 16 || idx == 0 ? StyleRecordPtr(SheetStylePool(sheet), idx) : nullptr;
        cur = rec ? rec[12] : 0;
        // The sheet's default currency applies only if the style record names none and the format
        // itself came from the sheet's default. The output is written for group 0x20 alone, so
        // callers should preset it.
        if (cur == 0 && (own & 0x7F) == 0x7F) cur = SheetDefaultCurrency(sheet);
        if (currency) *currency = cur;
    }
    return type | ((w >> 29) & 1u) << 16;
}

void AttrWordsResolve(CellAddr a, int n, AttrWord* words) {
    CellAttrRunGet(a, n, words);
    for (int i = 0; i < n; ++i) words[i] = AttrWordResolveAt(AddrSheet(a), words[i]);
}

// ---- writing ----

ErrCode RowAttrWordsSet(int sheet, int row, const AttrWord* words, const RowHeader& header) {
    // A place outside the sheets or rows is passed over without an error.
    if (sheet < 0 || sheet > 255 || row < 0 || row > kMaxRow) return kErrOk;
    RowAttrRecord* r = Share(words, header);
    if (!r) {
        AttrMemoryCompact();
        return kErrMemFull;
    }
    // Read before Store, which replaces the record this header belongs to.
    bool wasDefault = RowRec(sheet, row)->header.height == 0xFFFF;
    ErrCode e = Store(sheet, row, r);
    if (e == kErrMemFull) AttrMemoryCompact();
    // Rows between the default height and an explicit one lay out anew.
    if (e == kErrOk && wasDefault != (header.height == 0xFFFF)) ModelRowLayoutChanged();
    return e;
}

ErrCode CellAttrSet(CellAddr a, AttrWord word) {
    if (EventBeforeBit(kEventCellAttrSet)) {
        // An answer of 1 ends the call as done with nothing stored, another nonzero answer is
        // returned as the error, and 0 lets the change go on.
        uint16_t r = EventNotify(kEventCellAttrSet, &a);
        if (r == 1) return kErrOk;
        if (r) return r;
    }
    AttrWord w[kColumns];
    RowHeader h;
    RowAttrExpand(AddrSheet(a), AddrRow(a), w, &h);
    ErrCode e = kErrOk;
    // An unchanged word stores nothing and marks no cell, though the event after the change is
    // still sent.
    if (w[AddrColumn(a)] != word) {
        w[AddrColumn(a)] = word;
        e = RowAttrWordsSet(AddrSheet(a), AddrRow(a), w, h);
        if (e == kErrOk) {
            // Every sheet of a group shows the shared record: all of them
            // have changed.
            int first = AddrSheet(a), last = first;
            GroupSpan(AddrSheet(a), &first, &last);
            for (int sh = first; sh <= last; ++sh) CellMarkChanged(AddrMake(AddrColumn(a), AddrRow(a), sh));
        }
    }
    if (EventAfterBit(kEventCellAttrSet)) e = EventNotifyPost(kEventCellAttrSet, e, &a);
    return e;
}

// ---- protection ----

void FileProtectionSet(int file, bool on) { g.protectedFiles[file] = on; }
// Looks the file up without adding an entry; a file never set counts as unprotected.
bool FileProtectionOn(int file) {
    auto it = g.protectedFiles.find(file);
    return it != g.protectedFiles.end() && it->second;
}

// Both the sheet's default word and the cell's word must carry the bit. The cell's word is read
// with its named style applied, so the style can decide.
ErrCode CellCheckProtected(CellAddr a) {
    if ((SheetAttrDefault(AddrSheet(a)) & kAttrProtected) && (CellAttrWordGet(a) & kAttrProtected))
        return kErrProtectedCell;
    return kErrOk;
}

ErrCode RangeCheckProtected(const RangeRecord& r) {
    CellAddr s, e;
    if (!Resolve(r, &s, &e)) return kErrNotARange;
    for (int sh = AddrSheet(s); sh <= AddrSheet(e); ++sh) {
        if (!(SheetAttrDefault(sh) & kAttrProtected)) continue;
        for (int row = AddrRow(s); row <= AddrRow(e); ++row) {
            // Each row is unpacked once, and only cells that name a style take the slower lookup
            // that merges the style's word. The first protected cell ends the search.
            AttrWord w[kColumns];
            Expand(RowRec(sh, row), w);
            for (int c = AddrColumn(s); c <= AddrColumn(e); ++c) {
                AttrWord x = AttrStyleIndex(w[c]) >= 1 && AttrStyleIndex(w[c]) <= 16
                                 ? CellAttrWordGet(AddrMake(c, row, sh))
                                 : w[c];
                if (x & kAttrProtected) return kErrProtectedCell;
            }
        }
    }
    return kErrOk;
}

// ---- memory ----

void AttrSweep() {
    // Frees the linked records without references, including one just returned by Share and not
    // yet stored. Holding a pointer to the link lets the head of a chain be removed like any other
    // record.
    for (RowAttrRecord*& head : g.chains) {
        RowAttrRecord** p = &head;
        while (*p) {
            RowAttrRecord* r = *p;
            if (r != g.EmptyRowAttrRecord && (r->refs & kRefCountMask) == 0) {
                *p = r->next;
                delete r;
                continue;
            }
            r->refs &= ~kRefMark;
            p = &r->next;
        }
    }
    // No unreferenced record is left in the chains, so the count starts again from zero.
    g.waiting = 0;
}

// Gives back memory in the order rows, blocks, sheets: SameAsDefault fails while a sheet still has
// a block, so empty blocks must go before it is asked.
void AttrMemoryCompact() {
    AttrSweep();
    for (int sh = 255; sh >= 0; --sh) {
        SheetAttrRecord* s = g.SheetAttrTable[sh];
        if (!s || s == g.DefaultSheetAttrRecord) continue;
        for (int b = 0; b < kBlocksPerSheet; ++b) {
            RowAttrBlock* blk = s->blocks[b];
            if (!blk || blk == g.EmptyRowAttrBlock || !BlockIsEmpty(blk)) continue;
            UndoBlock u{static_cast<uint8_t>(sh), static_cast<uint8_t>(b), blk};
            // What cannot be recorded stays in place, since an undo could not bring it back.
            if (Record(kUndoAttrBlock, &u, sizeof u)) continue;
            s->blocks[b] = nullptr;
            if (--blk->share == 0) {
                // Its rows are the empty record; the block itself is freed with
                // the undo unit.
                UndoDeferRelease(sizeof blk, kReleaseBlock, &blk);
            }
        }
        if (SameAsDefault(s)) {
            UndoSheet u{static_cast<uint8_t>(sh), s};
            if (Record(kUndoAttrSheet, &u, sizeof u)) continue;
            g.SheetAttrTable[sh] = nullptr;
            // The undo record still points at the sheet record, so freeing it is left to
            // ReleaseSheetData.
            UndoDeferRelease(sizeof s, kReleaseSheet, &s);
        }
    }
}
