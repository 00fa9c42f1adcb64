/*
 * Inserts and deletes rows, columns and sheets, each command as one undoable change. A public
 * command wraps its worker in EventBracketed, and the worker makes its own checks before it opens
 * an UndoUnit. Inside the unit a deletion first removes the block's cells, attributes shift next,
 * and StructChangeSet then describes the move that StructChangeApply carries out. Sheet commands
 * also keep the open-file list in step, growing it first on insertion and shrinking it last on
 * deletion. The interactive insertion shares one run of sheets, g_live, and changes it through the
 * same sheet commands.
 */
#include "model/structure/structure.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/names/sheetnames.h"
#include "model/recalc/recalc.h"
#include "model/structure/blockcells.h"
#include "model/structure/bracket.h"
#include "model/structure/structchange.h"
#include "model/views/viewimage.h"

namespace {

// A block of rows (axis 0) or columns (axis 1) from a0 to a1, the other
// axis from lo to hi, on sheets s0..s1.
struct Span {
    int axis;
    int lo, hi;
    int s0, s1;
    // AddrMake takes column, row, sheet, so the moving coordinate lands in the row slot for axis 0
    // and in the column slot for axis 1. Start(4) of a whole-row span on sheet 1 is column 0, row
    // 4, sheet 1.
    CellAddr Start(int a0) const {
        return axis == 0 ? AddrMake(static_cast<uint32_t>(lo), static_cast<uint32_t>(a0), static_cast<uint32_t>(s0))
                         : AddrMake(static_cast<uint32_t>(a0), static_cast<uint32_t>(lo), static_cast<uint32_t>(s0));
    }
    CellAddr End(int a1) const {
        return axis == 0 ? AddrMake(static_cast<uint32_t>(hi), static_cast<uint32_t>(a1), static_cast<uint32_t>(s1))
                         : AddrMake(static_cast<uint32_t>(a1), static_cast<uint32_t>(hi), static_cast<uint32_t>(s1));
    }
};

// Protection is read from the sheet's default attribute word, so it counts for the sheet as a
// whole, not cell by cell.
bool SheetProtected(int sheet) { return (SheetAttrDefault(sheet) & kAttrProtected) != 0; }

ErrCode AttrShift(bool rows, bool insert, int sheet, int at, int n) {
    if (rows) return insert ? AttrRowsInsert(sheet, at, n) : AttrRowsDelete(sheet, at, n);
    return insert ? AttrColumnsInsert(sheet, at, n) : AttrColumnsDelete(sheet, at, n);
}

// The attribute words inside the strip of a within-range change move with
// its cells; the cells the change empties take the initial word. Rows are
// visited away from the change, so a source row is read before it is
// overwritten.
ErrCode AttrShiftWithin(const Span& sp, bool rows, bool insert, int first, int n) {
    AttrWord words[256], from[256];
    RowHeader header, fromHeader;
    for (int s = sp.s0; s <= sp.s1; ++s) {
        if (rows) {
            for (int i = 0; i <= kMaxRow - first; ++i) {
                const int row = insert ? kMaxRow - i : first + i;
                const int src = insert ? row - n : row + n;
                // The header read here is the target row's own and is written back with it: only
                // the words from lo to hi change, the rest of the row stays.
                RowAttrExpand(s, row, words, &header);
                // With first 4 and n 2, an insertion gives row 6 the words of row 4, while rows 5
                // and 4 would read from above the strip and take the initial word. A deletion
                // gives row 4 the words of row 6, and the last two rows have no source.
                const bool fromSource = insert ? src >= first : src <= kMaxRow;
                if (fromSource) RowAttrExpand(s, src, from, &fromHeader);
                bool changed = false;
                for (int c = sp.lo; c <= sp.hi; ++c) {
                    AttrWord w = fromSource ? from[c] : kAttrInitial;
                    changed |= words[c] != w;
                    words[c] = w;
                }
                if (changed)
                    if (ErrCode e = RowAttrWordsSet(s, row, words, header)) return e;
            }
        } else {
            for (int row = sp.lo; row <= sp.hi; ++row) {
                RowAttrExpand(s, row, words, &header);
                // The untouched copy serves twice: as the source of the shift, so the direction of
                // the loops does not matter, and to tell whether the row needs writing at all.
                std::copy(words, words + 256, from);
                if (insert) {
                    // With first 10 and n 3, column 13 takes the word of column 10, and columns 10
                    // to 12 take the initial word.
                    for (int c = kMaxColumn; c >= first; --c) words[c] = c - n >= first ? from[c - n] : kAttrInitial;
                } else {
                    for (int c = first; c <= kMaxColumn; ++c) words[c] = c + n <= kMaxColumn ? from[c + n] : kAttrInitial;
                }
                if (!std::equal(words, words + 256, from))
                    if (ErrCode e = RowAttrWordsSet(s, row, words, header)) return e;
            }
        }
    }
    return kErrOk;
}

// Every refusal made here comes before the UndoUnit, so it leaves nothing to take back. A step
// added after that point must pass its error through err to reach Finish.
ErrCode RowsColumnsDo(const RangeRecord& range, bool rows, bool insert, bool within) {
    if (range.kind != kRangeKindPlain || range.start == kAddrNone) return kErrNotARange;
    RangeRecord r = range;
    // The block's first and last lines are read from this copy; n and StructChangeSet both need a
    // start that does not lie after the end.
    RangeRecordNormalize(&r);
    Span sp;
    sp.axis = rows ? 0 : 1;
    sp.s0 = AddrSheet(r.start);
    sp.s1 = AddrSheet(r.end);
    if (within) {
        sp.lo = rows ? AddrColumn(r.start) : AddrRow(r.start);
        sp.hi = rows ? AddrColumn(r.end) : AddrRow(r.end);
    } else {
        sp.lo = 0;
        sp.hi = rows ? kMaxColumn : kMaxRow;
        // A grouped file changes all its sheets together.
        FileId f = FileOfSheet(sp.s0);
        int fs, fl;
        if (f >= 0 && FileGetWord8(f) && FileSheetRange(f, &fs, &fl)) {
            sp.s0 = fs;
            sp.s1 = fl;
        }
    }
    // This runs after the widening for a grouped file, so one protected sheet refuses the whole
    // command even when it lies outside the range given.
    for (int s = sp.s0; s <= sp.s1; ++s)
        if (SheetProtected(s)) return kErrProtectedCell;
    const int max = rows ? kMaxRow : kMaxColumn;
    const int first = rows ? AddrRow(r.start) : AddrColumn(r.start);
    const int last = rows ? AddrRow(r.end) : AddrColumn(r.end);
    const int n = last - first + 1;
    if (insert) {
        // Nothing may be pushed past the sheet's edge.
        int edge = max - n + 1 > first ? max - n + 1 : first;
        // Only the last n lines can fall off the edge. Inserting 3 columns where kMaxColumn is 255
        // looks for cells in columns 253 to 255.
        if (BlockHasCells(sp.Start(edge), sp.End(max))) return rows ? kErrCombineTooManySheets : kErrStylePoolFull;
    }
    // A link of another program onto these cells must not be cut in two.
    if (ErrCode e = StructLinksCutCheck(RangeMake(sp.Start(first), sp.End(last)), !within)) return e;
    UndoUnit unit;
    // The cells must be gone before the change is applied, because the move expects no cells of
    // its own in the destination.
    ErrCode err = insert ? kErrOk : BlockCellsRemove(sp.Start(first), sp.End(last), kAddrNone, kAddrNone);
    for (int s = sp.s0; !err && !within && s <= sp.s1; ++s) err = AttrShift(rows, insert, s, first, n);
    if (!err && within) err = AttrShiftWithin(sp, rows, insert, first, n);
    if (!err) {
        uint16_t mode = rows ? (within ? kStructRowsIn : kStructRows) : (within ? kStructColumnsIn : kStructColumns);
        if (insert) {
            // Inserting 3 rows at row 10 moves row 10 onto row 13. When first + n passes the edge,
            // the new lines fill all the rest of the sheet; the edge check has then found no cells
            // in the source, and the empty destination makes references into it errors.
            StructChangeSet(sp.Start(first), sp.End(max), first + n <= max ? sp.Start(first + n) : kAddrNone, mode);
        } else if (last < max) {
            StructChangeSet(sp.Start(last + 1), sp.End(max), sp.Start(first), mode);
        } else {
            // Deleted up to the edge: nothing moves, references there die.
            StructChangeSet(kAddrNone, kAddrNone, kAddrNone, mode);
            // An empty source gives StructChangeSet nothing to place, so the destination is filled
            // in by hand. AddrShift then finds the deleted addresses only in the destination and
            // answers kShiftOverwritten.
            StructChange& c = StructChangeCurrent();
            c.dstStart = sp.Start(first);
            c.dstEnd = sp.End(max);
            c.dstEmpty = false;
        }
        StructViewShift views;
        // Only whole columns alter the column layout; for other changes the kind stays
        // kViewShiftNone.
        if (!rows && !within) {
            views.kind = kViewShiftColumns;
            views.firstSheet = static_cast<int16_t>(sp.s0);
            views.lastSheet = static_cast<int16_t>(sp.s1);
            views.at = static_cast<int16_t>(first);
            views.count = static_cast<int16_t>(insert ? n : -n);
        }
        err = StructChangeApply(views);
    }
    if (unit.Finish(err)) {
        CellStoreNoteCompaction();
        return err;
    }
    // A within-range change leaves other cells of the same rows or columns in place, so the map is
    // not shifted for it, only marked below.
    if (!within) {
        if (rows) ChangedMapShiftRows(sp.s0, sp.s1, first, insert ? n : -n);
        else ChangedMapShiftColumns(sp.s0, sp.s1, first, insert ? n : -n);
    }
    // The mark runs to the edge, not just over the n lines, because everything from first onwards
    // may have moved.
    ChangedMapMarkRange(sp.Start(first), sp.End(max));
    SheetChangedBitSet(sp.s0);
    return kErrOk;
}

// The listener gets the range as the caller gave it, before normalizing or widening to a grouped
// file.
ErrCode RowsColumns(const RangeRecord& range, bool rows, bool insert, bool within) {
    uint16_t event = rows ? (insert ? kEventRowsInsert : kEventRowsDelete)
                          : (insert ? kEventColumnsInsert : kEventColumnsDelete);
    StructEventArgs args{range, static_cast<uint16_t>(within)};
    return EventBracketed(event, &args, [&] { return RowsColumnsDo(range, rows, insert, within); });
}

// Every row and column of sheets s0..s1.
CellAddr SheetsStart(int s0) { return AddrMake(0, 0, static_cast<uint32_t>(s0)); }
CellAddr SheetsEnd(int s1) { return AddrMake(kMaxColumn, kMaxRow, static_cast<uint32_t>(s1)); }

ErrCode SheetsInsertDo(int sheet, int count, bool after) {
    if (count <= 0) return kErrOk;
    FileId f = sheet >= 0 ? FileOfSheet(sheet) : -1;
    int fs, fl;
    if (f < 0 || !FileSheetRange(f, &fs, &fl)) return kErrNotARange;
    // Sheet numbers run on through all open files, so the limit is tested against the last sheet
    // in use anywhere, not the end of this file.
    if (SheetLastInUse() + count > kMaxSheet) return kErrTooManySheets;
    const int pos = after ? sheet + 1 : sheet;
    UndoUnit unit;
    // Past the file's last sheet the file still grows, not the next one.
    ErrCode err = pos <= fl ? FileShiftSheetsUp(pos, count) : FileSheetsAppend(f, count);
    if (!err) err = AttrSheetsInsert(pos, count);
    if (!err) {
        // The source reaches to kMaxSheet rather than the file's last sheet, so the sheets of
        // later files move too. With pos 3 and count 2, sheet 3 becomes sheet 5.
        StructChangeSet(SheetsStart(pos), SheetsEnd(kMaxSheet),
                        pos + count <= kMaxSheet ? SheetsStart(pos + count) : kAddrNone, kStructSheets);
        err = StructChangeApply(StructViewShift{});
    }
    // The new sheets continue the name of their neighbour: the sheet they
    // follow, or the first one they were put in front of.
    if (!err) {
        // Either way this is the sheet the caller named, under its number after the insertion: 2
        // sheets put before sheet 4 push it to 6.
        const int neighbour = after ? pos - 1 : pos + count;
        const char* name = neighbour >= 0 && FileOfSheet(neighbour) == f ? SheetNameGet(neighbour) : nullptr;
        if (auto fill = StructSheetNameHooksGet().seriesFill; fill && name && *name) {
            // A copy is handed over because fill works on sheet names while the pointer still
            // belongs to the name store.
            std::string kept = name;
            err = fill(kept.c_str(), pos, count, after);
        }
    }
    return unit.Finish(err);
}

ErrCode SheetsDeleteDo(int first, int count) {
    if (count <= 0) return kErrOk;
    FileId f = first >= 0 ? FileOfSheet(first) : -1;
    int fs, fl;
    if (f < 0 || !FileSheetRange(f, &fs, &fl)) return kErrNotARange;
    const int last = first + count - 1;
    // This test comes before the one on last and so decides the error: in a file of sheets 0 to 2,
    // 3 sheets from 1 give kErrSheetLastOfFile, but 2 sheets from 2 give kErrNotARange.
    if (count >= fl - fs + 1) return kErrSheetLastOfFile;
    if (last > fl) return kErrNotARange;
    if (bool (*hidden)(int) = StructViewHooksGet().sheetHidden) {
        bool visibleLeft = false;
        // Looks for one sheet outside the run that is not hidden and stops at the first.
        for (int s = fs; s <= fl && !visibleLeft; ++s) visibleLeft = (s < first || s > last) && !hidden(s);
        if (!visibleLeft) return kErrSheetLastVisible;
    }
    for (int s = first; s <= last; ++s)
        if (SheetProtected(s)) return kErrProtectedCell;
    UndoUnit unit;
    if (void (*told)(int, int) = StructLinkHooksGet().sheetsDeleted) told(first, last);
    ErrCode err = BlockCellsRemove(SheetsStart(first), SheetsEnd(last), kAddrNone, kAddrNone);
    // The names and colours of the sheets that go are cleared as changes
    // of their own, so that undo brings them back.
    for (int s = first; !err && s <= last; ++s) {
        const char* name = SheetNameGet(s);
        if (name && *name) err = SheetNameSet(s, "");
        if (!err && SheetTabColor(s)) err = SheetTabColorSet(s, 0);
    }
    // Their views too, for undo to give them back.
    if (!err) err = ViewsKeepForDelete(first, last);
    if (!err) err = AttrSheetsDelete(first, count);
    if (!err) {
        StructChangeSet(SheetsStart(last + 1), SheetsEnd(kMaxSheet), SheetsStart(first), kStructSheets);
        err = StructChangeApply(StructViewShift{});
    }
    // The file list shrinks last because the steps above still address the sheets by their old
    // numbers.
    if (!err) err = FileShiftSheetsDown(first, count);
    return unit.Finish(err);
}

}  // namespace

ErrCode RowsInsert(const RangeRecord& range, bool withinRange) { return RowsColumns(range, true, true, withinRange); }
ErrCode RowsDelete(const RangeRecord& range, bool withinRange) { return RowsColumns(range, true, false, withinRange); }
ErrCode ColumnsInsert(const RangeRecord& range, bool withinRange) {
    return RowsColumns(range, false, true, withinRange);
}
ErrCode ColumnsDelete(const RangeRecord& range, bool withinRange) {
    return RowsColumns(range, false, false, withinRange);
}

ErrCode SheetsInsert(int sheet, int count, bool after) {
    SheetEventArgs args{static_cast<int16_t>(sheet), static_cast<int16_t>(count), static_cast<int16_t>(after)};
    return EventBracketed(kEventSheetsInsert, &args, [&] { return SheetsInsertDo(sheet, count, after); });
}

ErrCode SheetsDelete(int first, int count) {
    SheetEventArgs args{static_cast<int16_t>(first), static_cast<int16_t>(count), 0};
    return EventBracketed(kEventSheetsDelete, &args, [&] { return SheetsDeleteDo(first, count); });
}

namespace {
// The run of sheets an interactive insertion has made (count 0: none).
struct LiveInsert {
    int first = -1;
    int count = 0;
};
// Nothing here adjusts first when other commands shift sheets, so sheets before the run must stay
// put between Begin and Cancel or Finish.
LiveInsert g_live;
}  // namespace

ErrCode SheetsInsertLiveBegin(int sheet, bool after) {
    // An earlier run is forgotten first, so a failed insertion leaves no run for the other calls
    // to act on.
    g_live = LiveInsert{};
    if (ErrCode e = SheetsInsert(sheet, 1, after)) return e;
    g_live.first = after ? sheet + 1 : sheet;
    g_live.count = 1;
    return kErrOk;
}

// The run grows and shrinks only at its end, so first stays valid. From 1 to 4 inserts 3 sheets
// behind the first; from 4 to 2 deletes 2 sheets starting at first + 2. A count below 1 is
// ignored; emptying the run is left to Cancel.
ErrCode SheetsInsertLiveCount(int count) {
    if (g_live.count == 0 || count < 1) return kErrOk;
    ErrCode e = kErrOk;
    if (count > g_live.count) {
        e = SheetsInsert(g_live.first + g_live.count - 1, count - g_live.count, true);
    } else if (count < g_live.count) {
        e = SheetsDelete(g_live.first + count, g_live.count - count);
    }
    // After an error the old count stays, matching the sheets that are still there.
    if (!e) g_live.count = count;
    return e;
}

ErrCode SheetsInsertLiveCancel() {
    if (g_live.count == 0) return kErrOk;
    ErrCode e = SheetsDelete(g_live.first, g_live.count);
    // The run is kept when the deletion fails, so Cancel can be called again.
    if (!e) g_live = LiveInsert{};
    return e;
}

// The sheets stay and only the record of the run is dropped; the answer is -1 when there was none.
int SheetsInsertLiveFinish() {
    int first = g_live.count ? g_live.first : -1;
    g_live = LiveInsert{};
    return first;
}
