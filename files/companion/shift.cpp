/*
 * Moves the format layer's stored ranges, drawn objects and column page breaks when rows, columns
 * or sheets are inserted or deleted, and undoes those moves. The entry points fill the shared
 * model g_shift; FmtShiftSheets then selects one sheet after another and passes its page ranges,
 * print ranges and objects through FmtShiftRange, which takes its arithmetic from g_shift alone.
 * The model must therefore be complete before the walk starts. Old values are journalled as tagged
 * byte records, and Replay writes them back once it has found that their target still exists.
 */
#include "files/companion/shift.h"

#include <algorithm>
#include <cstring>

#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/undo/undo.h"
#include "display/host/calls.h"
#include "display/layer/layerlink.h"
#include "display/objects/objects.h"
#include "display/state/updates.h"
#include "display/undo/fmtundo.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "print/fmthelpers.h"

namespace {

// Shared by the whole adjustment and reset by the entry points that set up a shift, so nothing
// carries over from an earlier one. FmtShiftIndex leaves its answer in result, which must be read
// before the next call.
FmtShiftModel g_shift;

// The shift's undo records: a tag byte, then the block the bytes belong
// to and the old bytes.
constexpr uint16_t kUndoFmtShift = 94;
constexpr int16_t kReleaseDrawObject = -52;
namespace Tag {
constexpr uint8_t kPageRange = 1;   // u16 file, layer, u8 offset, 8 range bytes
constexpr uint8_t kListRange = 2;   // u16 file, layer, entry, the entry's RangeRecord
constexpr uint8_t kBreaks = 3;      // sheet record, its 32 break bytes
constexpr uint8_t kObject = 4;      // list, object, u8 sheet, the anchoring
constexpr uint8_t kObjectOut = 5;   // list, object, u16 place in the list
constexpr uint8_t kListSheet = 6;   // list, u8 sheet
}  // namespace Tag

// Pointers are stored raw, so record sizes and field offsets follow the pointer size: with 8-byte
// pointers a page range record is 1 + 2 + 8 + 1 + 8 = 20 bytes. Writer and replay must agree on
// the layout, since the replay functions drop a record of any other size.
constexpr uint32_t kPtr = sizeof(void*);

// A record being built.
struct Record {
    // Fields are packed without padding in the order of the calls. The caller keeps the total
    // within these 64 bytes; a break record, for example, takes 1 + 8 + 32 = 41 with 8-byte
    // pointers.
    uint8_t bytes[64] = {};
    uint16_t n = 0;
    Record& U8(uint8_t v) {
        bytes[n++] = v;
        return *this;
    }
    Record& U16(uint16_t v) {
        MemWr16(bytes + n, v);
        n += 2;
        return *this;
    }
    Record& Ptr(const void* p) {
        MemWrPtr(bytes + n, p);
        n += kPtr;
        return *this;
    }
    Record& Bytes(const void* p, uint32_t count) {
        std::memcpy(bytes + n, p, count);
        n += static_cast<uint16_t>(count);
        return *this;
    }
};

// False during a replay, as putting old values back must not add new records to the log.
bool Recording() { return UndoIsRecording() && !UndoIsReplaying() && !FmtUndoSuppressed(); }

// Having no undo log to write to counts as success, so the change goes ahead without a record. Any
// other error tells the caller to leave the value as it was.
ErrCode Journal(const Record& r) {
    if (!Recording()) return kErrOk;
    ErrCode e = UndoRecordBytes(kUndoFmtShift, r.bytes, r.n);
    return e == kErrUndoNotRecording ? kErrOk : e;
}

bool IsRows(uint16_t op) { return op == kFmtShiftRowsIn || op == kFmtShiftRowsOut; }
bool IsColumns(uint16_t op) { return op == kFmtShiftColumnsIn || op == kFmtShiftColumnsOut; }
bool IsInsert(uint16_t op) { return op == kFmtShiftRowsIn || op == kFmtShiftColumnsIn; }

// Row 0xFFFF is enough by itself, but column 0xFF marks an empty range only together with sheet
// 0xFF.
bool RangeEmpty(const RangeRect& r) { return r.startRow == 0xFFFF || (r.startColumn == 0xFF && r.startSheet == 0xFF); }
bool SameRange(const RangeRect& a, const RangeRect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

RangeRect WholeSheet(int sheet) {
    RangeRect r;
    r.startColumn = 0;
    r.startRow = 0;
    r.endColumn = kMaxColumn;
    r.endRow = kMaxRow;
    r.startSheet = r.endSheet = static_cast<uint8_t>(sheet);
    return r;
}

// A file's layer as it is now, when it is still that layer.
FmtLayerRecord* LiveLayer(int file, const void* identity) {
    // The identity is only compared, not read through, because the layer it named may be gone. The
    // comparison also rejects a different layer that now sits under the same file number.
    if (file < 0 || !FileIsOpenNumber(static_cast<FileId>(file))) return nullptr;
    auto* layer = static_cast<FmtLayerRecord*>(FileExtGet(static_cast<FileId>(file), kFileExtFontLayer));
    return layer != nullptr && layer == identity ? layer : nullptr;
}

// Searches by address and not by sheet number, because the record may belong to another sheet
// number by the time it is replayed.
SheetLayerRecord* LiveSheetRecord(const void* identity) {
    if (identity == nullptr) return nullptr;
    for (int s = 0; s < 256; ++s)
        if (SheetLayerGet(s) == identity) return SheetLayerGet(s);
    return nullptr;
}

// ---- replay ----

void ReplayPageRange(const uint8_t* p, uint16_t size) {
    if (size != 1 + 2 + kPtr + 1 + 8) return;
    // The file number was stored as 16 unsigned bits; reading it back as signed keeps a negative
    // number negative, and LiveLayer refuses those.
    FmtLayerRecord* layer = LiveLayer(static_cast<int16_t>(MemRd16(p + 1)), MemRdPtr(p + 3));
    uint8_t offset = p[3 + kPtr];
    if (layer == nullptr || (offset != FmtPage::kPrintRange && offset != FmtPage::kBorderRows &&
                             offset != FmtPage::kBorderColumns))
        return;
    std::memcpy(layer->page.bytes + offset, p + 4 + kPtr, 8);
    // The current layer's layout is also held in the working layout, so both get the old bytes and
    // stay in step.
    if (FmtLayerCurrent() == layer) std::memcpy(FmtPageLayoutWorking()->bytes + offset, p + 4 + kPtr, 8);
}

void ReplayListRange(const uint8_t* p, uint16_t size) {
    if (size != 1 + 2 + 2 * kPtr + sizeof(RangeRecord)) return;
    FmtLayerRecord* layer = LiveLayer(static_cast<int16_t>(MemRd16(p + 1)), MemRdPtr(p + 3));
    const void* entry = MemRdPtr(p + 3 + kPtr);
    if (layer == nullptr) return;
    // The entry is looked up by address because its position changes when the list closes up over
    // a removed range. The first null slot ends the list.
    for (RangeRecord* e : layer->printRanges) {
        if (e == nullptr) return;
        if (e == entry) {
            std::memcpy(e, p + 3 + 2 * kPtr, sizeof(RangeRecord));
            return;
        }
    }
}

void ReplayBreaks(const uint8_t* p, uint16_t size) {
    SheetLayerRecord* r = size == 1 + kPtr + sizeof(SheetLayerRecord::pageBreaks) ? LiveSheetRecord(MemRdPtr(p + 1)) : nullptr;
    if (r != nullptr) std::memcpy(r->pageBreaks, p + 1 + kPtr, sizeof r->pageBreaks);
}

void ReplayObject(const uint8_t* p, uint16_t size) {
    if (size != 1 + 2 * kPtr + 1 + kDrawAnchorBytes) return;
    auto* list = static_cast<SheetObjectHeader*>(MemRdPtr(p + 1));
    auto* object = static_cast<DrawObject*>(MemRdPtr(p + 1 + kPtr));
    if (!SheetObjectListIsLive(list) || !DrawObjectInList(list, object)) return;
    object->sheet = p[1 + 2 * kPtr];
    std::memcpy(object->anchor, p + 2 + 2 * kPtr, kDrawAnchorBytes);
    SheetObjectsChanged(list, 0);
}

void ReplayObjectOut(const uint8_t* p, uint16_t size) {
    if (size != 1 + 2 * kPtr + 2) return;
    auto* list = static_cast<SheetObjectHeader*>(MemRdPtr(p + 1));
    auto* object = static_cast<DrawObject*>(MemRdPtr(p + 1 + kPtr));
    if (object == nullptr) return;
    // Its release was taken back just before (its node is the newer
    // record): it is the list's again, or nobody's.
    if (!SheetObjectListIsLive(list)) {
        DrawObjectFree(object);
        return;
    }
    DrawObjectRelink(list, object, MemRd16(p + 1 + 2 * kPtr));
    SheetObjectsChanged(list, 0);
}

void ReplayListSheet(const uint8_t* p, uint16_t size) {
    if (size != 1 + kPtr + 1) return;
    auto* list = static_cast<SheetObjectHeader*>(MemRdPtr(p + 1));
    if (SheetObjectListIsLive(list)) list->sheet = p[1 + kPtr];
}

void Replay(void* payload, uint16_t size) {
    if (size == 0) return;
    const auto* p = static_cast<const uint8_t*>(payload);
    switch (p[0]) {
    case Tag::kPageRange: ReplayPageRange(p, size); break;
    case Tag::kListRange: ReplayListRange(p, size); break;
    case Tag::kBreaks: ReplayBreaks(p, size); break;
    case Tag::kObject: ReplayObject(p, size); break;
    case Tag::kObjectOut: ReplayObjectOut(p, size); break;
    case Tag::kListSheet: ReplayListSheet(p, size); break;
    default: break;
    }
}

// The data is just the object's pointer, as TakeOut stored it with the deferred release.
void ReleaseObject(void* data, uint16_t size) {
    if (size < kPtr) return;
    DrawObjectFree(static_cast<DrawObject*>(MemRdPtr(data)));
}

// ---- the layer's ranges ----

ErrCode ShiftPageRanges(FmtLayerRecord* layer, int file) {
    for (uint32_t offset : {FmtPage::kPrintRange, FmtPage::kBorderRows, FmtPage::kBorderColumns}) {
        RangeRect before = FmtPageRangeGet(layer->page, offset);
        RangeRect after = before;
        if (FmtShiftRange(&after)) after = RangeRect{};
        if (SameRange(before, after)) continue;
        Record r;
        r.U8(Tag::kPageRange).U16(static_cast<uint16_t>(file)).Ptr(layer).U8(static_cast<uint8_t>(offset));
        // Saves the bytes as stored, not the converted range, so that undo restores the layout
        // exactly.
        r.Bytes(layer->page.bytes + offset, 8);
        if (ErrCode e = Journal(r)) return e;
        FmtPageRangePut(&layer->page, offset, after);
    }
    return kErrOk;
}

ErrCode ShiftPrintRanges(FmtLayerRecord* layer, int file) {
    int i = 0;
    while (i < kFmtPrintRangeSlots - 1 && layer->printRanges[i] != nullptr) {
        RangeRecord* entry = layer->printRanges[i];
        RangeRect before = RangeRectFromRecord(*entry);
        RangeRect after = before;
        if (FmtShiftRange(&after)) {
            // The list closes up over the range that left.
            if (ErrCode e = FmtPrintRangeRemove(layer, i)) return e;
            // The index stays, because the next range has slid into this slot and stepping on
            // would skip it.
            continue;
        }
        if (!SameRange(before, after)) {
            Record r;
            r.U8(Tag::kListRange).U16(static_cast<uint16_t>(file)).Ptr(layer).Ptr(entry).Bytes(entry, sizeof *entry);
            if (ErrCode e = Journal(r)) return e;
            RangeRecord moved = RangeRecordFromRect(after);
            // The new record is built from a rectangle alone, so the entry's other fields are
            // carried over by hand.
            moved.kind = entry->kind;
            moved.flags = entry->flags;
            moved.link = entry->link;
            *entry = moved;
        }
        ++i;
    }
    return kErrOk;
}

// ---- drawn objects ----

ErrCode JournalObject(SheetObjectHeader* list, DrawObject* o) {
    Record r;
    r.U8(Tag::kObject).Ptr(list).Ptr(o).U8(o->sheet).Bytes(o->anchor, kDrawAnchorBytes);
    return Journal(r);
}

// Moves a group's members to the group's new sheet, going down into nested groups. Each member
// that changes gets its own record, since a replay restores one object at a time. The members'
// anchoring is not touched.
ErrCode MembersToSheet(SheetObjectHeader* list, DrawObject* group, uint8_t sheet) {
    for (DrawObject* m = group->members; m != nullptr; m = m->next) {
        if (m->sheet != sheet) {
            if (ErrCode e = JournalObject(list, m)) return e;
            m->sheet = sheet;
        }
        if (m->kind == kDrawKindGroup)
            if (ErrCode e = MembersToSheet(list, m, sheet)) return e;
    }
    return kErrOk;
}

int Rd16(const uint8_t* p) { return MemRd16(p); }
void Wr16(uint8_t* p, int v) { MemWr16(p, static_cast<uint16_t>(v)); }

// The anchoring over the object's new cells: the first corner at the new
// first cell, the second following the range's end when both corners follow
// the cells, else keeping its distance from the first.
void Reanchor(DrawObject* o, const RangeRect& before, const RangeRect& after) {
    uint8_t* a = o->anchor;
    const bool both = (a[DrawAnchor::kMode] & 0x83) == kDrawAnchorBoth;
    int row2 = Rd16(a + DrawAnchor::kSecondRow);
    int column2 = a[DrawAnchor::kSecondColumn];
    if (both) {
        // With cells in rows 2 to 6 and three rows inserted at 4, the range becomes 2 to 9, so the
        // second corner moves down by 3 and the object grows.
        row2 += after.endRow - before.endRow;
        column2 += after.endColumn - before.endColumn;
    } else {
        // The same insert at row 4 leaves the start at 2, so the second corner stays too. Inserted
        // at row 1, it moves the start to 5 and both corners by 3, and the size is kept.
        row2 += after.startRow - before.startRow;
        column2 += after.startColumn - before.startColumn;
    }
    const int row1 = after.startRow;
    const int column1 = after.startColumn;
    const uint8_t k = o->kind;
    if (both && (k == kDrawKindShape || k == kDrawKindGroup || k == kDrawKindRangeMarker || k == kDrawKindText)) {
        // Objects drawn over their cells grow with inserted rows and
        // columns only so far.
        row2 = std::min(row2, row1 + 500);
        // Both limits count from the new first corner: a second row of 620 with a first row of 10
        // is cut to 510.
        column2 = std::min(column2, column1 + 100);
        // A second corner that is no longer beyond the first would leave the object without height
        // or width, so it is placed just past the last cell of the range.
        if (row2 - row1 <= 0) row2 = after.endRow + 1;
        if (column2 - column1 <= 0) column2 = after.endColumn + 1;
    }
    Wr16(a + DrawAnchor::kFirstRow, row1);
    a[DrawAnchor::kFirstColumn] = static_cast<uint8_t>(column1);
    // The corners are computed as int and brought back onto the grid only here, so a value past
    // the edge is cut to the last row or column and does not wrap when stored in its narrower
    // field.
    Wr16(a + DrawAnchor::kSecondRow, std::clamp(row2, 0, static_cast<int>(kMaxRow)));
    a[DrawAnchor::kSecondColumn] = static_cast<uint8_t>(std::clamp(column2, 0, static_cast<int>(kMaxColumn)));
}

// Out of its list, kept for undo until the log lets go of it.
ErrCode TakeOut(SheetObjectHeader* list, DrawObject* o) {
    // The place in the list is needed twice: in the undo record, and to relink the object if
    // journalling fails. A negative place means the object was not in the list, and nothing is
    // done.
    const int place = DrawObjectUnlink(list, o);
    if (place < 0) return kErrOk;
    // Without a log nothing could bring the object back or free it later, so it is freed at once.
    if (!Recording()) {
        DrawObjectFree(o);
        return kErrOk;
    }
    Record r;
    r.U8(Tag::kObjectOut).Ptr(list).Ptr(o).U16(static_cast<uint16_t>(place));
    // The record comes first and the deferred release second. Undo works from the newest
    // backwards, so the release is cancelled before the replay links the object in again.
    ErrCode e = Journal(r);
    if (e == kErrOk) {
        uint8_t data[kPtr];
        MemWrPtr(data, o);
        e = UndoDeferRelease(kPtr, kReleaseDrawObject, data);
        // Without its release the record would put back an object that a
        // later step frees: it goes too.
        if (e != kErrOk) UndoDropNewest();
    }
    // On failure the object returns to its old place, so the list is as it was before the call.
    if (e != kErrOk) DrawObjectRelink(list, o, place);
    return e;
}

void Refresh() {
    if (FmtHostCallsGet().drawLayerRefreshCurrent != nullptr) FmtHostCallsGet().drawLayerRefreshCurrent(0);
    ViewRedrawRequest();
}

// Starts from a fresh model, whose window of 0 to 256 covers all sheets, because a reference on
// any sheet may point at one that moved.
ErrCode ShiftSheetsBy(int first, int delta) {
    g_shift = FmtShiftModel{};
    g_shift.operation = kFmtShiftSheets;
    g_shift.base = first;
    g_shift.delta = delta;
    ErrCode e = FmtShiftSheets(kFmtShiftSheets, 0, 256);
    Refresh();
    return e;
}

// The column page breaks of a sheet after the columns moved: inserted
// columns start without, breaks pushed past the last column are lost.
ErrCode ShiftBreaks(int sheet) {
    SheetLayerRecord* r = SheetLayerGet(sheet);
    if (r == nullptr) return kErrOk;
    const int base = g_shift.base;
    const int delta = g_shift.delta;
    // The new set is built apart from the old one, since moving bits in place could overwrite
    // breaks not yet read. Column c is bit c & 7 of byte c >> 3, so column 10 is bit 2 of byte 1.
    uint8_t bits[sizeof r->pageBreaks] = {};
    for (int c = 0; c <= kMaxColumn; ++c) {
        if (!((r->pageBreaks[c >> 3] >> (c & 7)) & 1)) continue;
        // Breaks on deleted columns go. With base 3 and delta -2, those at 3 and 4 are dropped and
        // the one at 5 moves to 3.
        if (delta < 0 && c >= base && c < base - delta) continue;
        const int moved = c < base ? c : c + delta;
        if (moved >= 0 && moved <= kMaxColumn) bits[moved >> 3] |= static_cast<uint8_t>(1 << (moved & 7));
    }
    if (std::memcmp(bits, r->pageBreaks, sizeof bits) == 0) return kErrOk;
    Record rec;
    rec.U8(Tag::kBreaks).Ptr(r).Bytes(r->pageBreaks, sizeof r->pageBreaks);
    if (ErrCode e = Journal(rec)) return e;
    std::memcpy(r->pageBreaks, bits, sizeof bits);
    return kErrOk;
}

}  // namespace

FmtShiftModel& FmtShift() { return g_shift; }

// For a shift of sheets, FmtShiftRange passes the sheet number as both arguments. The result is
// not limited: on a delete it can fall below base, which tells the caller that the index itself
// was deleted.
int FmtShiftIndex(int index, int sheet) {
    if (index < g_shift.base || sheet < g_shift.windowStart || sheet >= g_shift.windowEnd) return 0;
    g_shift.result = index + g_shift.delta;
    return 1;
}

// Start and end are shifted separately and then fitted together. Deleting rows 5 and 6 gives base
// 5 and delta -2: rows 5 to 8 become 5 to 6, rows 3 to 6 become 3 to 4, and rows 5 to 6 are
// emptied.
int FmtShiftRange(RangeRect* range) {
    if (range == nullptr || RangeEmpty(*range)) return 0;
    const uint16_t op = g_shift.operation;
    const bool rows = IsRows(op);
    const bool columns = IsColumns(op);
    const bool sheets = !rows && !columns;
    const int limit = rows ? kMaxRow : columns ? kMaxColumn : kMaxSheet;
    int start = rows ? range->startRow : columns ? range->startColumn : range->startSheet;
    int end = rows ? range->endRow : columns ? range->endColumn : range->endSheet;
    // Rows and columns move on the range's own sheets; sheets move wherever
    // they are.
    const int startSheet = sheets ? start : range->startSheet;
    const int endSheet = sheets ? end : range->endSheet;
    bool clamped = false;
    if (FmtShiftIndex(start, startSheet)) {
        int r = g_shift.result;
        // An insert pushed even the start off the grid, so nothing of the range is left.
        if (r > limit) {
            *range = RangeRect{};
            return 1;
        }
        if (r < g_shift.base) {
            // The start was deleted: the range begins with what followed.
            r = g_shift.base;
            clamped = true;
        }
        start = r;
    }
    if (FmtShiftIndex(end, endSheet)) {
        int r = g_shift.result;
        // Tested only when the start was deleted as well. If the start lies before base, the range
        // keeps at least the cells in front of the deletion.
        if (clamped && r < g_shift.base) {
            // Every index of the range was deleted.
            *range = RangeRect{};
            return 1;
        }
        // A deleted end falls back to the last index before the deletion: with base 5 and delta
        // -2, an end at 5 computes to 3 and is raised to 4. An end pushed past the grid by an
        // insert stops at the limit.
        end = std::clamp(r, g_shift.base - 1, limit);
    }
    // A range over sheets of which only some moved keeps its start first.
    end = std::max(end, start);
    if (rows) {
        range->startRow = static_cast<uint16_t>(start);
        range->endRow = static_cast<uint16_t>(end);
    } else if (columns) {
        range->startColumn = static_cast<uint8_t>(start);
        range->endColumn = static_cast<uint8_t>(end);
    } else {
        range->startSheet = static_cast<uint8_t>(start);
        range->endSheet = static_cast<uint8_t>(end);
    }
    return 0;
}

ErrCode FmtShiftObjects(SheetObjectHeader* list, uint16_t operation) {
    if (list == nullptr) return kErrOk;
    const bool sheets = !IsRows(operation) && !IsColumns(operation);
    if (sheets) {
        // A sheet just inserted has nothing to follow.
        const int at = FmtCurrentSheet();
        // After two sheets are inserted at 3, sheets 3 and 4 are the new ones and return here,
        // while the list now found on sheet 5 still says 3 and goes on to be corrected.
        if (g_shift.delta >= 0 && at >= g_shift.base && at < g_shift.base + g_shift.delta) return kErrOk;
        // The list's own sheet number is sent through the same arithmetic as a range covering that
        // sheet. If the sheet was deleted, its objects are left alone.
        RangeRect whole = WholeSheet(list->sheet);
        if (FmtShiftRange(&whole)) return kErrOk;
        if (whole.startSheet != list->sheet) {
            Record r;
            r.U8(Tag::kListSheet).Ptr(list).U8(list->sheet);
            if (ErrCode e = Journal(r)) return e;
            list->sheet = whole.startSheet;
        }
    }
    bool changed = false;
    ErrCode err = kErrOk;
    DrawObject* o = list->first;
    while (o != nullptr && err == kErrOk) {
        // Read before the object is handled, because TakeOut unlinks it and may free it.
        DrawObject* next = o->next;
        const RangeRect before = DrawObjectCellRange(o);
        RangeRect after = before;
        if (FmtShiftRange(&after)) {
            err = TakeOut(list, o);
            changed = true;
        } else if (!SameRange(before, after)) {
            // The journal entry must come before the sheet and anchoring are overwritten, as it
            // copies the values held in the object.
            err = JournalObject(list, o);
            if (err == kErrOk) {
                o->sheet = after.startSheet;
                Reanchor(o, before, after);
                if (o->kind == kDrawKindGroup) err = MembersToSheet(list, o, after.startSheet);
            }
            changed = true;
        }
        o = next;
    }
    if (changed) SheetObjectsChanged(list, 0);
    return err;
}

ErrCode FmtShiftSheets(uint16_t operation, int first, int end) {
    // Sets only the operation; base, delta and the sheet window must already be in g_shift.
    g_shift.operation = operation;
    const int previous = FmtCurrentSheet();
    ErrCode err = kErrOk;
    for (int s = std::max(first, 0); s < std::min(end, 256) && err == kErrOk; ++s) {
        FmtSheetSelect(s);
        // A sheet the layer cannot select ends the walk, and the sheets after it are not visited.
        if (FmtCurrentSheet() != s) break;
        if (operation == kFmtShiftColumnsOut) RangeMarkChanged(WholeSheet(s));
        const FileId file = FileOfSheet(s);
        // A file whose sheets are exactly the ones inserted has just been
        // opened there: what its load set is placed already.
        if (operation == kFmtShiftSheets && g_shift.delta > 0 && FileFirstSheet(file) == g_shift.base &&
            FileSheetSpan(file) == g_shift.delta)
            continue;
        FmtLayerRecord* layer = FmtLayerCurrent();
        // The ranges belong to the file and not to a sheet, so they are shifted once per file; a
        // second pass would add delta again. For a file on sheets 3 to 6 and a walk starting at 4,
        // this happens at 4 and not at 5 or 6.
        if (layer != nullptr && (s == first || FileFirstSheet(file) == s)) {
            err = ShiftPageRanges(layer, file);
            if (err == kErrOk) err = ShiftPrintRanges(layer, file);
            FmtLayerDefaultsLoad();
        }
        if (err == kErrOk) err = FmtShiftObjects(SheetObjectList(s), operation);
    }
    // The walk changed the current sheet, so the caller's sheet is selected again, on an error
    // too.
    FmtSheetSelect(previous);
    if (previous >= 0) FmtLayerDefaultsLoad();
    return err;
}

ErrCode FmtRowsColsChanged(uint16_t moveFlag, uint16_t operation) {
    const bool columns = IsColumns(operation);
    if (!columns && !IsRows(operation)) return kErrOk;
    RangeRect selection = FmtLink().pending;
    if (RangeEmpty(selection)) return kErrOk;
    int low = columns ? selection.startColumn : selection.startRow;
    int high = columns ? selection.endColumn : selection.endRow;
    if (high < low) std::swap(low, high);
    // Both ends count: columns 3 to 5 make 3, so an insert gives base 3 and delta 3, and a delete
    // gives base 3 and delta -3.
    const int count = high - low + 1;
    g_shift = FmtShiftModel{};
    g_shift.operation = operation;
    g_shift.base = low;
    g_shift.delta = IsInsert(operation) ? count : -count;
    g_shift.moving = moveFlag != 0;
    ErrCode err = kErrOk;
    // A move within a range skips all shifting and only refreshes the display.
    if (!g_shift.moving) {
        // A grouped file's sheets change together.
        FmtRangeWidenToFile(&selection);
        g_shift.windowStart = std::min(selection.startSheet, selection.endSheet);
        // The window's end is exclusive, hence the added 1: a change on sheet 2 alone gives 2 to
        // 3.
        g_shift.windowEnd = std::max(selection.startSheet, selection.endSheet) + 1;
        // Page breaks are kept for columns only, so for rows the loop does not run. An error here
        // also keeps the ranges and objects from being shifted.
        for (int s = g_shift.windowStart; columns && err == kErrOk && s < g_shift.windowEnd; ++s) err = ShiftBreaks(s);
        if (err == kErrOk) err = FmtShiftSheets(operation, g_shift.windowStart, g_shift.windowEnd);
    }
    g_shift.moving = false;
    Refresh();
    return err;
}

ErrCode FmtSheetsRemoved(int first, int count, uint16_t flag) {
    // A whole file's layer goes with its open-file record; what is left
    // here are the sheets' records.
    (void)flag;
    if (first < 0 || first > 255 || count <= 0) return kErrOk;
    // The removed sheets' records go before the references move, so the walk meets only sheets
    // that remain. A failure stops here with the references unchanged.
    if (ErrCode e = FmtSheetLayersRemove(first, count)) return e;
    return ShiftSheetsBy(first, -count);
}

ErrCode FmtSheetsDeleted(int first, int count) {
    if (first < 0 || first > 255 || count <= 0) return kErrOk;
    // Removing two sheets from 3 makes a range on sheets 5 to 6 one on 3 to 4, and empties a range
    // that lay only on 3 to 4.
    return ShiftSheetsBy(first, -count);
}

// The new sheets' records must exist before the call, because the walk in FmtShiftSheets stops at
// the first sheet it cannot select.
ErrCode FmtSheetsInserted(int first, int count) {
    if (first < 0 || first > 255 || count <= 0) return kErrOk;
    return ShiftSheetsBy(first, count);
}

ErrCode FmtLayerClearAll() {
    // An error from clearing is kept while the link and the model are still reset; it skips the
    // loop that makes new records and is returned at the end.
    ErrCode err = FmtSheetLayersClear();
    FmtLinkState& link = FmtLink();
    link.loadFirst = link.loadLast = -1;
    link.pending = RangeRect{};
    link.target = RangeRect{};
    g_shift = FmtShiftModel{};
    // The open files' sheets get their records again; nothing moved, so
    // no stored reference is shifted meanwhile.
    const bool fix = link.attachFix;
    // Switched off only while the records are made, and put back after the loop even if creating
    // one failed.
    link.attachFix = false;
    const int previous = FmtCurrentSheet();
    for (int i = 0; i < FileCount() && err == kErrOk; ++i) {
        FileId f = FileNumberAt(i);
        int s0 = 0;
        int s1 = -1;
        if (!FileSheetRange(f, &s0, &s1)) continue;
        for (int s = s0; s <= s1 && err == kErrOk; ++s)
            if (SheetLayerGet(s) == nullptr) err = FmtSheetLayersCreate(s, 1, FmtLayerOfFile(f));
    }
    link.attachFix = fix;
    FmtSheetSelect(previous);
    if (FmtCurrentSheet() >= 0) FmtLayerDefaultsLoad();
    Refresh();
    return err;
}

// The numbers must be the ones Journal and TakeOut use: the first leads undo records to Replay,
// the second leads deferred objects to ReleaseObject.
void FmtShiftUndoRegister() {
    UndoRegisterType(kUndoFmtShift, Replay);
    UndoRegisterRelease(kReleaseDrawObject, ReleaseObject);
}
