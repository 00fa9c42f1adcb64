/*
 * Carries a structure change (a move, an insertion, a deletion or a stretch of ranges) through
 * formulas, stored cells, range nodes and range names. One shared record, g_change, holds the
 * change. StructChangeSet fills it, AddrShift answers from it where a cell goes, and the other
 * steps build on that answer. StructChangeApply adjusts the formulas' cell references first, then
 * moves the cells, then adjusts the range nodes, logging undo records on the way. Undo runs the
 * same formula and cell steps with source and destination swapped, so the order of records in the
 * log matters as much as their contents.
 */
#include "model/structure/structchange.h"

#include <cstring>
#include <utility>
#include <vector>

#include "base/bytecode.h"
#include "base/cellref.h"
#include "calc/engine/eval.h"
#include "core/files/links.h"
#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/undo/undo.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/names/sheetnames.h"
#include "model/recalc/recalc.h"

namespace {

// The change under way, read by AddrShift, AdjustCorners and the steps built on them, so it has to
// be set before any of them runs. An undo replay overwrites it with the recorded change.
StructChange g_change;
StructViewHooks g_viewHooks;
StructLinkHooks g_linkHooks;
StructMacroHooks g_macroHooks;

// The axis a mode inserts or deletes along: 0 rows, 1 columns, 2 sheets,
// -1 for a move (which only overwrites).
int ModeAxis(uint16_t mode) {
    switch (mode) {
    case kStructRows:
    case kStructRowsIn:
        return 0;
    case kStructColumns:
    case kStructColumnsIn:
        return 1;
    case kStructSheets:
        return 2;
    default:
        return -1;
    }
}

int AxisGet(CellAddr a, int axis) { return axis == 0 ? AddrRow(a) : axis == 1 ? AddrColumn(a) : AddrSheet(a); }
int AxisMax(int axis) { return axis == 0 ? kMaxRow : axis == 1 ? kMaxColumn : kMaxSheet; }
int AxisDelta(int axis) {
    const StructChange& c = g_change;
    return axis == 0 ? c.dRow : axis == 1 ? c.dColumn : c.dSheet;
}
// AddrMake takes column, row, sheet, while the axis numbers run row, column, sheet, so the
// arguments do not line up with the axis number.
CellAddr AxisSet(CellAddr a, int axis, int v) {
    if (axis == 0) return AddrMake(AddrColumn(a), static_cast<uint32_t>(v), AddrSheet(a));
    if (axis == 1) return AddrMake(static_cast<uint32_t>(v), AddrRow(a), AddrSheet(a));
    return AddrMake(AddrColumn(a), AddrRow(a), static_cast<uint32_t>(v));
}

// Lists of these are gathered before any editing, so a formula's code is changed after the walk
// over the store has ended.
struct FormulaAt {
    CellAddr cell;
    FarAddr rec;
};

// Every formula of the store, sheet by sheet.
std::vector<FormulaAt> AllFormulas() {
    std::vector<FormulaAt> out;
    for (uint32_t s = 0; s <= kMaxSheet; ++s) {
        // A sheet with no stored column has no formulas, so the walk over its full extent is
        // spared.
        if (SheetHighestColumn(static_cast<int>(s)) < 0) continue;
        RangeForEachStored(AddrMake(0, 0, s), AddrMake(kMaxColumn, kMaxRow, s), kFilterFormulas,
                           [](void* ctx, CellAddr a, CellRef ref) {
                               static_cast<std::vector<FormulaAt>*>(ctx)->push_back({a, ref});
                               return 0;
                           },
                           &out);
    }
    return out;
}

FormulaRecord* Rec(FarAddr f) { return reinterpret_cast<FormulaRecord*>(CellFarPtr(f)); }

// Writes a record; the log's "not recording" counts as written.
ErrCode Record(uint16_t type, const void* data, uint16_t n) {
    ErrCode e = UndoRecordBytes(type, data, n);
    return e == kErrUndoNotRecording ? kErrOk : e;
}

// The corners of a range node after the change: 0 untouched, 1 new corners
// (ordered, flags following the swap), 2 the range is gone.
int AdjustCorners(uint8_t* flags, CellAddr* start, CellAddr* end) {
    // A range without a start is already gone, so there is nothing left to adjust.
    if (*start == kAddrNone) return 0;
    if (g_change.mode == kStructStretch) {
        // Only an end that lies where the stretch starts moves.
        CellAddr ne = *end;
        // The end corner alone decides. With row 9 stretched to row 12, a range over rows 0 to 9
        // ends in row 12 afterwards, while one ending in row 8 stays as it is. A stretch backwards
        // can put the end before the start, hence the reordering below.
        if (AddrShift(&ne) != kShiftMoved) return 0;
        CellAddr ns = *start;
        *flags = RangeFlagsSwap(*flags, AddrOrderCorners(&ns, &ne));
        *start = ns;
        *end = ne;
        return 1;
    }
    // The corners are shifted in copies: the caller's start, end and flags are written only when
    // the result is 1.
    CellAddr ns = *start, ne = *end;
    int rs = AddrShift(&ns), re = AddrShift(&ne);
    if (rs == kShiftNone && re == kShiftNone) return 0;
    bool deadStart = (rs & (kShiftLost | kShiftOverwritten)) != 0;
    bool deadEnd = (re & (kShiftLost | kShiftOverwritten)) != 0;
    if (deadStart && deadEnd) return 2;
    if (deadStart || deadEnd) {
        // An insert or delete cuts the range back to what is left of it; a
        // move that overwrites one corner leaves no sensible range.
        int axis = ModeAxis(g_change.mode);
        if (axis < 0) return 2;
        // A reference into the copies, so setting it below repairs the lost corner in place.
        // AddrShift leaves a lost or overwritten address as it was, while the live corner already
        // has its new position.
        CellAddr& dead = deadStart ? ns : ne;
        CellAddr live = deadStart ? ne : ns;
        const CellAddr deadWas = deadStart ? *start : *end, liveWas = deadStart ? *end : *start;
        const int first = g_change.dstEmpty ? 0 : AxisGet(g_change.dstStart, axis);
        // Where the change begins: the first deleted (inserted) row or column.
        int begins = g_change.dstEmpty ? AxisMax(axis) : first;
        // For an insertion the source starts before the destination: rows from 5 on moving to 7
        // give 5. For a deletion the destination comes first: rows from 8 on moving to 5 also give
        // 5.
        if (!g_change.srcEmpty && AxisGet(g_change.srcStart, axis) < begins) begins = AxisGet(g_change.srcStart, axis);
        if (axis < 2 && AddrSheet(deadWas) != AddrSheet(liveWas) &&
            (begins == 0 || AxisGet(deadWas, axis) == AxisGet(liveWas, axis))) {
            // A range through several sheets lost its corner's rows (columns)
            // on the corner's sheet only: what is left of it starts (ends)
            // on the next sheet toward the other corner.
            int s = static_cast<int>(AddrSheet(deadWas));
            // With the lost corner on sheet 2 and the other on sheet 5 the range now begins on
            // sheet 3. With the lost corner on 5 and the other on 2 it ends on sheet 4. Row and
            // column stay those of the old corner.
            s += AddrSheet(liveWas) > AddrSheet(deadWas) ? 1 : -1;
            dead = AxisSet(deadWas, 2, s);
        } else {
            int v;
            if (AxisDelta(axis) > 0 || g_change.dstEmpty) {
                v = AxisMax(axis);  // pushed past the edge: the range ends there
            } else {
                // Deleting rows 5 to 7 moves row 8 to row 5. A range over rows 2 to 6 lost its
                // end, its live start lies before 5, so it ends in row 4. A range over rows 6 to
                // 10 lost its start, its live end is now row 7, so it starts in row 5.
                v = AxisGet(live, axis) < first ? first - 1 : first;
            }
            dead = AxisSet(dead, axis, v);
        }
    }
    uint8_t mask = AddrOrderCorners(&ns, &ne);
    *flags = RangeFlagsSwap(*flags, mask);
    *start = ns;
    *end = ne;
    return 1;
}

// The offset may be negative, and the result is not checked against the sheet limits;
// LinkNodeToProgram checks the corners against the file's last sheet before it shifts them.
CellAddr SheetMoved(CellAddr a, int by) {
    return AddrMake(AddrColumn(a), AddrRow(a), static_cast<uint32_t>(static_cast<int>(AddrSheet(a)) + by));
}

// A link node's corners in the program's sheets (*base the linked file's
// first sheet): untouched when its link does not stand for the changed
// file, beyond when a corner lies past that file's last sheet as it was
// before the change (left where it is, only marked changed).
constexpr int kLinkNodeUntouched = 0;
// The corners and the base are written for this result alone; with the other two they keep what
// the caller put in.
constexpr int kLinkNodeFollows = 1;
constexpr int kLinkNodeBeyond = 2;
int LinkNodeToProgram(FileId id, CellAddr* start, CellAddr* end, int* base) {
    const StructChange& c = g_change;
    if (c.file < 0 || *start == kAddrNone || LinkEntryOpenFile(LinkIndexOf(id)) != c.file) return kLinkNodeUntouched;
    int first = FileFirstSheet(c.file), last = FileLastSheetIndex(c.file);
    if (first < 0) return kLinkNodeUntouched;
    // The open-file list has grown the file for an insertion already.
    if (c.mode == kStructSheets && c.dSheet > 0) last -= c.dSheet;
    // A file whose first sheet is 3 and that had three sheets ends at sheet 5. After two sheets
    // are inserted the list says 7, which the line above takes back to 5. A corner on the file's
    // sheet 2 is then program sheet 5 and follows, one on its sheet 3 would be 6 and lies beyond.
    if (first + static_cast<int>(AddrSheet(*start)) > last || first + static_cast<int>(AddrSheet(*end)) > last)
        return kLinkNodeBeyond;
    *start = SheetMoved(*start, first);
    *end = SheetMoved(*end, first);
    *base = first;
    return kLinkNodeFollows;
}

// Record 28 forms: a node's bytes, or a shared node a formula token held.
constexpr uint8_t kFixupNodeBytes = 0;
constexpr uint8_t kFixupToken = 1;
// The layout used throughout: byte 0 has the kind in its low four bits and flags above them, byte
// 1 the range flags, then the start at 2, the end at 6 and the 16-bit file or link id at 10.
constexpr uint32_t kFileNodeBytes = 12;
constexpr uint32_t kNameNodeBytes = 16;

// Must run before the node is touched, since it saves the bytes as they are. The buffer holds at
// most a name node, and the replay tells the forms apart by size: 17 or 21 bytes for a node, 19
// for a token.
ErrCode RecordNodeBytes(FarAddr node, uint32_t n) {
    uint8_t buf[1 + 4 + kNameNodeBytes];
    buf[0] = kFixupNodeBytes;
    CodePutU32(buf + 1, node);
    std::memcpy(buf + 5, CellFarPtr(node), n);
    return Record(kUndoNodeFixup, buf, static_cast<uint16_t>(5 + n));
}

// Saves what the node says and not its address, because the caller frees its hold on the node once
// the operand is switched. The replay looks up or makes a node with the same contents.
ErrCode RecordToken(CellAddr cell, uint16_t offset, const uint8_t* node) {
    uint8_t buf[19];
    buf[0] = kFixupToken;
    CodePutU32(buf + 1, cell);
    MemWr16(buf + 5, offset);
    buf[7] = node[0] & 0x0F;
    buf[8] = node[1];
    std::memcpy(buf + 9, node + 2, 8);
    std::memcpy(buf + 17, node + 10, 2);
    return Record(kUndoNodeFixup, buf, sizeof buf);
}

// Marks all formulas dirty instead of tracing which ones the change reached; positions, references
// and names may all have shifted.
void MarkAllForRecalc() {
    FormulaMarkAllDirty();
    RecalcOrderRequest(1);
    RecalcFlagsAdd(kChangeDirty | kChangeFileNodes | kChangeGlobalNodes | kChangeNames);
    RecalcRequest();
}

void ViewsShift(const StructViewShift& v) {
    // Column shifts are passed on when a hook is set; other kinds do nothing here.
    if (v.kind == kViewShiftColumns && g_viewHooks.columnsShift)
        g_viewHooks.columnsShift(v.firstSheet, v.lastSheet, v.at, v.count);
}

// Record 53: the change.
constexpr uint16_t kBlockMoveBytes = 24;

// Four addresses and four 16-bit values make the 24 bytes. An empty side is written as a start of
// kAddrNone. The changed file is left out: the formula and cell steps of the replay do not read
// it. BlockMoveRead has to keep to the same layout.
void BlockMoveWrite(uint8_t* p) {
    const StructChange& c = g_change;
    CodePutU32(p, c.srcEmpty ? kAddrNone : c.srcStart);
    CodePutU32(p + 4, c.srcEnd);
    CodePutU32(p + 8, c.dstEmpty ? kAddrNone : c.dstStart);
    CodePutU32(p + 12, c.dstEnd);
    MemWr16(p + 16, static_cast<uint16_t>(c.dRow));
    MemWr16(p + 18, static_cast<uint16_t>(c.dColumn));
    MemWr16(p + 20, static_cast<uint16_t>(c.dSheet));
    MemWr16(p + 22, c.mode);
}

void BlockMoveRead(const uint8_t* p) {
    StructChange& c = g_change;
    c.srcStart = CodeGetU32(p);
    c.srcEnd = CodeGetU32(p + 4);
    c.srcEmpty = c.srcStart == kAddrNone;
    c.dstStart = CodeGetU32(p + 8);
    c.dstEnd = CodeGetU32(p + 12);
    c.dstEmpty = c.dstStart == kAddrNone;
    // The cast to a signed type brings negative distances back: a move up by 3 rows is stored as
    // 65533 and read as -3.
    c.dRow = static_cast<int16_t>(MemRd16(p + 16));
    c.dColumn = static_cast<int16_t>(MemRd16(p + 18));
    c.dSheet = static_cast<int16_t>(MemRd16(p + 20));
    c.mode = MemRd16(p + 22);
}

// Undo of a change: the change in reverse. The nodes came back through
// their own records (newer, so replayed first) and the error references
// through theirs (older, replayed next).
void ReplayBlockMove(void* payload, uint16_t size) {
    if (size < kBlockMoveBytes) return;
    BlockMoveRead(static_cast<const uint8_t*>(payload));
    // After the swap the source is where the cells stand now and the destination where they came
    // from.
    StructChangeSwap();
    // No error references are recorded here, since this is itself a replay. The formulas go before
    // the cells because FormulasAdjust judges each one by the place it has before the cells move.
    FormulasAdjust(false);
    StructCellsMove();
    // The column layout came back through its own records.
    MarkAllForRecalc();
    if (g_macroHooks.cellsAdjust) g_macroHooks.cellsAdjust();
}

// The token a record names by {formula cell, u16 offset} when it still has
// the opcode it had (null otherwise); *rec gets the formula.
uint8_t* RecordedToken(const uint8_t* p, uint8_t opcode, FarAddr* rec) {
    // The cell is the formula's place when the record was written, so the lookup works only while
    // replay has brought the formulas back to that same state.
    FarAddr f = FormulaRecordAt(CodeGetU32(p));
    uint16_t offset = MemRd16(p + 4);
    // A token is the opcode and a four-byte operand, and all five bytes must lie within the code.
    if (!f || offset + 5u > Rec(f)->CodeLength()) return nullptr;
    uint8_t* token = Rec(f)->code + offset;
    if (*token != opcode) return nullptr;
    *rec = f;
    return token;
}

// Putting the opcode back is enough: FormulasAdjust leaves the old coded address, relative flags
// included, in the operand of an error reference.
void ReplayErrorRef(void* payload, uint16_t size) {
    FarAddr f = 0;
    uint8_t* token = size >= 6 ? RecordedToken(static_cast<const uint8_t*>(payload), kOpErrRef, &f) : nullptr;
    if (!token) return;
    *token = kOpCell;
    FormulaMarkDirty(f);
    RecalcRequest();
}

// The payload is the formula's cell, the 16-bit offset and the four bytes of the old coded
// address, which go back unchanged with their relative flags.
void ReplayRetarget(void* payload, uint16_t size) {
    const auto* p = static_cast<const uint8_t*>(payload);
    FarAddr f = 0;
    uint8_t* token = size >= 10 ? RecordedToken(p, kOpCell, &f) : nullptr;
    if (!token) return;
    std::memcpy(token + 1, p + 6, 4);
    FormulaMarkDirty(f);
    RecalcRequest();
}

void ReplayNodeFixup(void* payload, uint16_t size) {
    const auto* p = static_cast<const uint8_t*>(payload);
    if (size == 5 + kFileNodeBytes || size == 5 + kNameNodeBytes) {
        if (p[0] != kFixupNodeBytes) return;
        FarAddr node = CodeGetU32(p + 1);
        if (!node) return;
        // The whole node is restored at once, so kind, flags and corners (or a name's target) come
        // back together.
        std::memcpy(CellFarPtr(node), p + 5, size - 5u);
        RefNodeChanged(node);   // what refers to it is computed again
        return;
    }
    if (size != 19 || p[0] != kFixupToken) return;
    FarAddr f = 0;
    // The change swapped the node but kept the range opcode, so this is still the opcode to
    // expect.
    uint8_t* token = RecordedToken(p + 1, kOpRange, &f);
    if (!token) return;
    RangeRecord r;
    r.flags = p[8];
    r.start = CodeGetU32(p + 9);
    r.end = CodeGetU32(p + 13);
    auto file = static_cast<int16_t>(MemRd16(p + 17));
    // An invalid node has no range to be looked up by, so it is made anew; a real range takes the
    // node that stands for it.
    FarAddr node = p[7] == kNodeInvalid ? RefNodeMake(kNodeInvalid, r, file) : RefNodeForRange(r, file);
    if (!node) return;
    // The operand is pointed at the new node before the old one is freed, so the formula does not
    // hold a freed node at any moment.
    FarAddr current = CodeGetU32(token + 1);
    CodePutU32(token + 1, node);
    RefNodeFree(current);
    FormulaMarkDirty(f);
}

}  // namespace

StructChange& StructChangeCurrent() { return g_change; }

// A start of kAddrNone makes that side empty: no destination means the source cells are lost, no
// source means the destination is overwritten with nothing moving in.
void StructChangeSet(CellAddr srcStart, CellAddr srcEnd, CellAddr dstStart, uint16_t mode) {
    StructChange& c = g_change;
    c = StructChange{};
    c.mode = mode;
    c.srcStart = srcStart;
    c.srcEnd = srcEnd;
    c.srcEmpty = srcStart == kAddrNone;
    c.dstStart = dstStart;
    c.dstEmpty = dstStart == kAddrNone;
    // The lower start lies in the file: a sheet insertion's source is the
    // first new sheet, a deletion's destination the first deleted one.
    CellAddr at = c.srcEmpty ? dstStart : c.dstEmpty ? srcStart : AddrSheet(srcStart) < AddrSheet(dstStart) ? srcStart : dstStart;
    if (at != kAddrNone) c.file = FileOfSheet(static_cast<int>(AddrSheet(at)));
    // With one side empty there is no distance. The deltas stay at their defaults, and AddrShift
    // tests for the empty side before it uses them.
    if (c.srcEmpty || c.dstEmpty) return;
    c.dRow = static_cast<int16_t>(AddrRow(dstStart) - AddrRow(srcStart));
    c.dColumn = static_cast<int16_t>(AddrColumn(dstStart) - AddrColumn(srcStart));
    c.dSheet = static_cast<int16_t>(AddrSheet(dstStart) - AddrSheet(srcStart));
    auto clip = [](int v, int max) { return v > max ? max : v; };
    // Two rows inserted at row 5 move rows 5 to the last one to row 7 onwards. The destination's
    // end is held at the last row, and AddrShift reports the two rows that no longer fit as lost.
    c.dstEnd = AddrMake(static_cast<uint32_t>(clip(AddrColumn(srcEnd) + c.dColumn, kMaxColumn)),
                        static_cast<uint32_t>(clip(AddrRow(srcEnd) + c.dRow, kMaxRow)),
                        static_cast<uint32_t>(clip(AddrSheet(srcEnd) + c.dSheet, kMaxSheet)));
}

// Turns the change into its reverse, and a second call restores it. Mode and file stay. Where the
// destination was clipped at the edge, the reversed source covers just the cells that did fit.
void StructChangeSwap() {
    StructChange& c = g_change;
    std::swap(c.srcStart, c.dstStart);
    std::swap(c.srcEnd, c.dstEnd);
    std::swap(c.srcEmpty, c.dstEmpty);
    c.dRow = static_cast<int16_t>(-c.dRow);
    c.dColumn = static_cast<int16_t>(-c.dColumn);
    c.dSheet = static_cast<int16_t>(-c.dSheet);
}

int AddrShift(CellAddr* a) {
    const StructChange& c = g_change;
    // The source is tested before the destination, so a cell in both counts as moved. When rows 2
    // to 4 move to 3 to 5, row 3 goes to row 4, and of the destination only row 5 is overwritten.
    // The address is changed only for kShiftMoved.
    if (!c.srcEmpty && AddrInRange(*a, c.srcStart, c.srcEnd)) {
        if (c.dstEmpty) return kShiftLost;
        int row = AddrRow(*a) + c.dRow, column = AddrColumn(*a) + c.dColumn, sheet = AddrSheet(*a) + c.dSheet;
        if (row < 0 || row > kMaxRow || column < 0 || column > kMaxColumn || sheet < 0 || sheet > kMaxSheet)
            return kShiftLost;
        *a = AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
        return kShiftMoved;
    }
    if (!c.dstEmpty && AddrInRange(*a, c.dstStart, c.dstEnd)) return kShiftOverwritten;
    return kShiftNone;
}

// Lost and overwritten both come back as kAddrNone; a cell outside the change comes back as it
// was. The answer holds for the change set at the moment.
CellAddr AddrAdjustForMove(CellAddr a) {
    int r = AddrShift(&a);
    return (r == kShiftLost || r == kShiftOverwritten) ? kAddrNone : a;
}

// Works in three passes: collect the edits, record the new error references, then write. A log
// that runs full is noticed before any formula has changed. Range operands are left to
// RangeNodesAdjust.
ErrCode FormulasAdjust(bool recordErrors) {
    struct Edit {
        FarAddr rec;
        CellAddr cell;   // where the formula is before the change
        uint16_t offset;
        uint8_t op;
        // The operand to write: the new address for a moved reference, the old coded one for an
        // error reference, which undo relies on.
        CellAddr value;
    };
    std::vector<Edit> edits;
    for (const FormulaAt& f : AllFormulas()) {
        FormulaRecord* rec = Rec(f.rec);
        CellAddr own = f.cell;
        int r = AddrShift(&own);
        if (r == kShiftLost || r == kShiftOverwritten) continue;  // the cell goes away
        uint8_t* code = rec->code;
        const uint8_t* end = code + rec->CodeLength();
        for (const uint8_t* p = code; p && p < end && *p != kOpEnd; p = FormulaTokenEnd(p, end)) {
            // The length check keeps a token cut short at the end of the code from being read past
            // it.
            if (*p != kOpCell || p + 5 > end) continue;
            CellAddr coded = CodeGetU32(p + 1);
            // The relative flags share the operand with the address. They are taken off for the
            // comparison and put back on the moved address, so a relative reference stays
            // relative.
            CellAddr a = AddrStripRelFlags(coded);
            int s = AddrShift(&a);
            auto offset = static_cast<uint16_t>(p - code);
            if (s == kShiftMoved)
                edits.push_back({f.rec, f.cell, offset, kOpCell, AddrWithRelFlags(a, AddrRelFlags(coded))});
            else if (s != kShiftNone)
                edits.push_back({f.rec, f.cell, offset, kOpErrRef, coded});
        }
    }
    // Moved references need no record, as the reversed change moves them back. An error reference
    // no longer takes part in that, so its place is logged.
    if (recordErrors) {
        void* mark = UndoHead();
        for (const Edit& e : edits) {
            if (e.op != kOpErrRef) continue;
            uint8_t buf[6];
            CodePutU32(buf, e.cell);
            MemWr16(buf + 4, e.offset);
            if (Record(kUndoErrorRef, buf, sizeof buf)) {
                UndoRollBackTo(mark);
                return kErrMemFull;
            }
        }
    }
    // An edit replaces the opcode and four bytes by as many, so the offsets collected earlier stay
    // right for several edits in one formula.
    for (const Edit& e : edits) {
        uint8_t* token = Rec(e.rec)->code + e.offset;
        token[0] = e.op;
        CodePutU32(token + 1, e.value);
    }
    return kErrOk;
}

ErrCode StructCellsMove() {
    const StructChange& c = g_change;
    // Cells are carried only when there is both a place to take them from and one to put them.
    if (c.srcEmpty || c.dstEmpty) return kErrOk;
    std::vector<std::pair<CellAddr, CellRef>> cells;
    RangeForEachStored(c.srcStart, c.srcEnd, kFilterStored,
                       [](void* ctx, CellAddr a, CellRef ref) {
                           static_cast<std::vector<std::pair<CellAddr, CellRef>>*>(ctx)->push_back({a, ref});
                           return 0;
                       },
                       &cells);
    // All out first, then all in: overlapping blocks need no stepping order.
    for (const auto& cell : cells) CellRefRemove(cell.first, true);
    for (size_t i = 0; i < cells.size(); ++i) {
        CellAddr to = cells[i].first;
        AddrShift(&to);
        if (CellRefSet(to, cells[i].second)) {
            for (size_t k = 0; k < i; ++k) {
                CellAddr placed = cells[k].first;
                AddrShift(&placed);
                CellRefRemove(placed, true);
            }
            for (const auto& cell : cells) CellRefSet(cell.first, cell.second);
            return kErrMemFull;
        }
        // A formula record keeps the address of its own cell, which has to follow the cell.
        if (CellRefType(cells[i].second) == kCellTypeFormula) Rec(cells[i].second)->addr = to;
    }
    EvalResultCacheClear();
    CellStoreNoteCompaction();
    // Both areas count as changed: the source because cells left it, the destination because cells
    // arrived.
    ChangedMapMarkRange(c.srcStart, c.srcEnd);
    ChangedMapMarkRange(c.dstStart, c.dstEnd);
    for (uint32_t s = AddrSheet(c.srcStart); s <= AddrSheet(c.srcEnd); ++s) SheetChangedBitSet(static_cast<int>(s));
    for (uint32_t s = AddrSheet(c.dstStart); s <= AddrSheet(c.dstEnd); ++s) SheetChangedBitSet(static_cast<int>(s));
    return kErrOk;
}

// Three passes: nodes of the files' pools, shared nodes through the operands that hold them, then
// names. An error stops it with earlier nodes already changed, so the callers take the undo mark
// beforehand and roll back to it.
ErrCode RangeNodesAdjust() {
    // Nodes of the files' pools, one per operand: changed in place.
    int err = RefNodeWalkAll(kWalkSkipNames, [](void*, FarAddr node, uint8_t kind, int, int) -> int {
        uint8_t* d = CellFarPtr(node);
        // Global nodes are shared between operands and wait for the second pass; changing one in
        // place would change it for every holder at once.
        if (kind != kNodeFormulaRange || (d[0] & kNodeGlobal)) return 0;
        uint8_t flags = d[1];
        CellAddr start = CodeGetU32(d + 2), end = CodeGetU32(d + 6);
        const auto id = static_cast<FileId>(MemRd16(d + 10));
        int base = 0;
        if (LinkIdIsLink(id)) {
            // A range another file reaches through a link counts the linked
            // file's sheets from 0: it follows a change of that file only,
            // in the program's numbering.
            switch (LinkNodeToProgram(id, &start, &end, &base)) {
            case kLinkNodeUntouched: return 0;
            case kLinkNodeBeyond:
                if (ErrCode e = RecordNodeBytes(node, kFileNodeBytes)) return e;
                d[0] |= kNodeChanged;
                return 0;
            default: break;
            }
        }
        int r = AdjustCorners(&flags, &start, &end);
        if (r == 0) return 0;
        // Back to the linked file's own count: with a first sheet of 3, program sheet 5 is stored
        // as 2 again. A base of 0 needs no conversion, and a range that is gone has no corners to
        // convert.
        if (base && r == 1) {
            start = SheetMoved(start, -base);
            end = SheetMoved(end, -base);
        }
        // The old bytes are logged before the first one is written, and a failure here leaves this
        // node as it was.
        if (ErrCode e = RecordNodeBytes(node, kFileNodeBytes)) return e;
        if (r == 2) {
            // The kind changes in the low four bits, and the flags above them are kept.
            d[0] = static_cast<uint8_t>((d[0] & 0xF0) | kNodeInvalid);
            CodePutU32(d + 2, kAddrNone);
        } else {
            d[1] = flags;
            CodePutU32(d + 2, start);
            CodePutU32(d + 6, end);
        }
        d[0] |= kNodeChanged;
        return 0;
    }, nullptr);
    if (err) return static_cast<ErrCode>(err);

    // Shared nodes stand for one range wherever it is used: each operand
    // that held one takes the node of its new range.
    for (const FormulaAt& f : AllFormulas()) {
        uint8_t* code = Rec(f.rec)->code;
        const uint8_t* end = code + Rec(f.rec)->CodeLength();
        for (uint8_t* p = code; p && p < end && *p != kOpEnd; p = const_cast<uint8_t*>(FormulaTokenEnd(p, end))) {
            if (*p != kOpRange || p + 5 > end) continue;
            FarAddr node = CodeGetU32(p + 1);
            const uint8_t* d = CellFarPtr(node);
            // Only shared range nodes are handled here; those of a file's pool were changed in
            // place above, and name nodes have their turn below.
            if (!d || (d[0] & 0x0F) != kNodeFormulaRange || !(d[0] & kNodeGlobal) || RefNodeIsNameNode(node)) continue;
            auto file = static_cast<int16_t>(MemRd16(d + 10));
            if (LinkIdIsLink(file)) continue;
            RangeRecord r;
            r.flags = d[1];
            r.start = CodeGetU32(d + 2);
            r.end = CodeGetU32(d + 6);
            int res = AdjustCorners(&r.flags, &r.start, &r.end);
            if (res == 0) continue;
            if (res == 2) r.start = kAddrNone;
            FarAddr repl = res == 2 ? RefNodeMake(kNodeInvalid, r, file) : RefNodeForRange(r, file);
            if (!repl) return kErrMemFull;
            // The cell recorded is the formula's place after the move, since the cells have moved
            // by now. This record is newer than the block move's, so undo replays it while the
            // formula still stands there. If logging fails, the replacement is given back and the
            // operand stays as it was.
            if (ErrCode e = RecordToken(f.cell, static_cast<uint16_t>(p - code), d)) {
                RefNodeFree(repl);
                return e;
            }
            CodePutU32(p + 1, repl);
            RefNodeFree(node);
        }
    }

    // Range names: their ranges follow; a name whose range is gone becomes
    // undefined.
    err = RefNodeWalkGlobal(kWalkSkipRanges, [](void*, FarAddr node, uint8_t kind, int, int) -> int {
        if (kind != kNodeName && kind != kNodeNameOfFile && kind != kNodeNameOther) return 0;
        FarAddr target = RefNodeTarget(node);
        uint8_t tk = RefNodeKind(target);
        // A name that stands for no range has no corners to follow.
        if (tk != kNodePlain && tk != kNodeFormulaRange) return 0;
        uint8_t* t = CellFarPtr(target);
        // The name layer's own target nodes change in place; a shared
        // formula node is swapped for the node of the new range.
        bool own = RefNodeIsNameNode(target);
        bool shared = !own && (t[0] & kNodeGlobal) != 0;
        // A target from a file's pool was moved with the pool above.
        if (tk == kNodeFormulaRange && !shared) return 0;
        uint8_t flags = t[1];
        CellAddr start = CodeGetU32(t + 2), end = CodeGetU32(t + 6);
        int r = AdjustCorners(&flags, &start, &end);
        if (r == 0) return 0;
        if (r == 2) {
            // Here and for a shared target it is the name node that is logged, because the name
            // loses or switches its target and the target's own bytes stay.
            if (ErrCode e = RecordNodeBytes(node, kNameNodeBytes)) return e;
            RefNodeKindRelease(node);
        } else if (shared) {
            RangeRecord nr;
            nr.flags = flags;
            nr.start = start;
            nr.end = end;
            FarAddr repl = RefNodeForRange(nr, static_cast<int16_t>(MemRd16(t + 10)));
            if (!repl) return kErrMemFull;
            if (ErrCode e = RecordNodeBytes(node, kNameNodeBytes)) {
                RefNodeFree(repl);
                return e;
            }
            RefNodeSetTarget(node, repl);
        } else {
            // In this case the target itself changes, so its bytes are logged: 16 for a node of
            // the name layer, 12 for any other, the two sizes the replay accepts.
            if (ErrCode e = RecordNodeBytes(target, own ? kNameNodeBytes : kFileNodeBytes)) return e;
            t[1] = flags;
            CodePutU32(t + 2, start);
            CodePutU32(t + 6, end);
        }
        RefNodeMarkChanged(node, true);
        return 0;
    }, nullptr);
    return static_cast<ErrCode>(err);
}

// Expects StructChangeSet to have described the change. The log receives error references, then
// the block move, then the node records. Undo replays them newest first, so nodes come back, then
// cells and moved references, then the error references at their old cells.
ErrCode StructChangeApply(const StructViewShift& views) {
    void* mark = UndoHead();
    bool recording = UndoIsRecording();
    if (ErrCode e = FormulasAdjust(recording)) return e;
    uint8_t payload[kBlockMoveBytes];
    BlockMoveWrite(payload);
    if (Record(kUndoBlockMove, payload, sizeof payload)) {
        // The block move did not get into the log, so rolling back cannot return the moved
        // references. The reversed change does that by hand, the second swap restores g_change,
        // and the rollback then takes back the error references.
        StructChangeSwap();
        FormulasAdjust(false);
        StructChangeSwap();
        UndoRollBackTo(mark);
        return kErrMemFull;
    }
    if (ErrCode e = StructCellsMove()) {
        if (recording) {
            UndoRollBackTo(mark);
        } else {
            StructChangeSwap();
            FormulasAdjust(false);
            StructChangeSwap();
        }
        return e;
    }
    // The views follow once the cells have been moved, so a change that failed before this point
    // does not shift them.
    ViewsShift(views);
    ErrCode e = RangeNodesAdjust();
    if (e && recording) UndoRollBackTo(mark);
    MarkAllForRecalc();
    // Taken back, the cells stand where they stood: the macro's too.
    if (!(e && recording) && g_macroHooks.cellsAdjust) g_macroHooks.cellsAdjust();
    return e;
}

// Moves no cells and leaves single-cell references alone: range nodes and names that end on the
// range's last row or column get a new end.
ErrCode StretchRanges(const RangeRecord& range, int delta, bool rows) {
    RangeRecord r = range;
    RangeRecordNormalize(&r);
    if (r.start == kAddrNone || delta == 0) return kErrOk;
    // The source is the range's last row (column); the stretch moves it.
    CellAddr from = rows ? AddrMake(AddrColumn(r.start), AddrRow(r.end), AddrSheet(r.start))
                         : AddrMake(AddrColumn(r.end), AddrRow(r.start), AddrSheet(r.start));
    int edge = (rows ? AddrRow(r.end) : AddrColumn(r.end)) + delta;
    // A stretch past either edge of the sheet changes nothing and is not reported as an error.
    if (edge < 0 || edge > (rows ? kMaxRow : kMaxColumn)) return kErrOk;
    CellAddr to = rows ? AddrMake(AddrColumn(from), static_cast<uint32_t>(edge), AddrSheet(from))
                       : AddrMake(static_cast<uint32_t>(edge), AddrRow(from), AddrSheet(from));
    // For columns 1 to 3 and rows 0 to 9 stretched by 3 rows, the source is row 9 of columns 1 to
    // 3 and the destination row 12. AdjustCorners moves the ends that lie in that source.
    StructChangeSet(from, r.end, to, kStructStretch);
    void* mark = UndoHead();
    ErrCode e = RangeNodesAdjust();
    if (e && UndoIsRecording()) UndoRollBackTo(mark);
    RecalcFlagsAdd(kChangeFileNodes | kChangeGlobalNodes | kChangeNames);
    RecalcRequest();
    return e;
}

// Points single-cell references from one cell to another without using g_change; range operands
// are not looked at. The first address is compared with flags stripped, so it has to come without
// relative flags.
ErrCode CellRefRetarget(CellAddr from, CellAddr to) {
    struct Hit {
        FarAddr rec;
        CellAddr cell;
        uint16_t offset;
    };
    std::vector<Hit> hits;
    for (const FormulaAt& f : AllFormulas()) {
        uint8_t* code = Rec(f.rec)->code;
        const uint8_t* end = code + Rec(f.rec)->CodeLength();
        for (const uint8_t* p = code; p && p < end && *p != kOpEnd; p = FormulaTokenEnd(p, end))
            if (*p == kOpCell && p + 5 <= end && AddrStripRelFlags(CodeGetU32(p + 1)) == from)
                hits.push_back({f.rec, f.cell, static_cast<uint16_t>(p - code)});
    }
    void* mark = UndoHead();
    // All old operands are logged before the first formula is written, so a full log leaves every
    // formula as it was.
    for (const Hit& h : hits) {
        uint8_t buf[10];
        CodePutU32(buf, h.cell);
        MemWr16(buf + 4, h.offset);
        std::memcpy(buf + 6, Rec(h.rec)->code + h.offset + 1, 4);
        if (Record(kUndoRefRetarget, buf, sizeof buf)) {
            UndoRollBackTo(mark);
            return kErrMemFull;
        }
    }
    for (const Hit& h : hits) {
        uint8_t* token = Rec(h.rec)->code + h.offset;
        // The flags come from the operand being replaced, so each reference stays as relative or
        // absolute as it was.
        CodePutU32(token + 1, AddrWithRelFlags(to, AddrRelFlags(CodeGetU32(token + 1))));
        FormulaMarkDirty(h.rec);
    }
    if (!hits.empty()) RecalcRequest();
    return kErrOk;
}

// Two ranges meet when they overlap on rows, columns and sheets alike; a shared edge counts, so
// rows 2 to 5 and 5 to 9 meet in row 5. A node that gives no range meets nothing. The test relies
// on ordered corners.
bool RangeIntersect(FarAddr first, FarAddr second) {
    RangeRecord a, b;
    if (RefNodeToRange(first, &a) || RefNodeToRange(second, &b)) return false;
    for (int axis = 0; axis < 3; ++axis)
        if (AxisGet(a.start, axis) > AxisGet(b.end, axis) || AxisGet(b.start, axis) > AxisGet(a.end, axis)) return false;
    return true;
}

// Ties the four record types to their replays. Each replay reads its payload by fixed offsets, so
// a layout changed where a record is written has to change in the replay too.
void StructChangeUndoRegister() {
    UndoRegisterType(kUndoErrorRef, ReplayErrorRef);
    UndoRegisterType(kUndoRefRetarget, ReplayRetarget);
    UndoRegisterType(kUndoNodeFixup, ReplayNodeFixup);
    UndoRegisterType(kUndoBlockMove, ReplayBlockMove);
}

void StructViewHooksSet(const StructViewHooks& hooks) { g_viewHooks = hooks; }
const StructViewHooks& StructViewHooksGet() { return g_viewHooks; }

void StructLinkHooksSet(const StructLinkHooks& hooks) { g_linkHooks = hooks; }
const StructLinkHooks& StructLinkHooksGet() { return g_linkHooks; }

namespace {
StructSheetNameHooks g_sheetNameHooks;
}  // namespace
void StructSheetNameHooksSet(const StructSheetNameHooks& hooks) { g_sheetNameHooks = hooks; }
const StructSheetNameHooks& StructSheetNameHooksGet() { return g_sheetNameHooks; }

void StructMacroHooksSet(const StructMacroHooks& hooks) { g_macroHooks = hooks; }
const StructMacroHooks& StructMacroHooksGet() { return g_macroHooks; }

// Without a hook no range is refused. With one, any nonzero answer becomes kErrLinkRangeCut,
// whatever its value.
ErrCode StructLinksCutCheck(const RangeRecord& range, bool whole) {
    if (!g_linkHooks.cutCheck) return kErrOk;
    return g_linkHooks.cutCheck(&range, whole ? 1 : 0) ? kErrLinkRangeCut : kErrOk;
}
