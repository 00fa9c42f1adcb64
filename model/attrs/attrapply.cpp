/*
 * Changes the attributes of the cells in a range that may span sheets, and reads a cell's style
 * record back. ApplyRange unpacks a row into one word per column, lets a rewrite function alter
 * the words between the range's columns, and stores the result as a shared record in the run of
 * rows that held the old one. The setters differ in the rewrite function they pass and in how far
 * the reported area grows for borders. Storing and undo are left to the functions in attrtables.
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
#include "model/attrs/layer.h"
#include "model/attrs/attrtables.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/stylepool.h"
#include "model/cells/store.h"
#include "model/numbers/intl.h"
#include "model/views/viewquery.h"

using namespace attrtables;

// ---- range appliers ----

namespace {

ErrCode ApplyRange(const RangeRecord& r, int option, AttrRowRewrite rewrite, void* ctx, int widen) {
    CellAddr s, e;
    if (!Resolve(r, &s, &e)) return kErrNotARange;
    // With option set, the files of all sheets are tested before a row is touched, so a sealed one
    // refuses the range whole.
    for (int sh = AddrSheet(s); sh <= AddrSheet(e); ++sh) {
        int file = FileOfSheet(sh);
        if (option && FileIsLocked(static_cast<FileId>(file))) return kErrFileSealed;
    }
    ErrCode result = kErrOk;
    for (int sh = AddrSheet(s); sh <= AddrSheet(e) && result == kErrOk; ++sh) {
        int row = AddrRow(s);
        while (row <= AddrRow(e)) {
            // A run of rows that share one record changes once.
            RowAttrRecord* rec = RowRec(sh, row);
            // Rows with equal words and headers share one record, so comparing pointers finds the
            // run.
            int last = row;
            while (last + 1 <= AddrRow(e) && RowRec(sh, last + 1) == rec) ++last;
            AttrWord w[kColumns];
            Expand(rec, w);
            result = rewrite(ctx, sh, w, AddrColumn(s), AddrColumn(e));
            if (result) break;
            // The row header passes through unchanged. A new record has no reference until
            // StoreRun puts it into a row.
            RowAttrRecord* nr = Share(w, rec->header);
            if (!nr) {
                result = kErrMemFull;
                break;
            }
            result = StoreRun(sh, row, last, nr);
            if (result) break;
            row = last + 1;
        }
    }
    if (result == kErrOk) {
        // Borders show in the neighbouring rows too.
        if ((widen & kAttrWidenUp) && AddrRow(s) > 0) s -= 1;
        // One unit of a packed address is one row; the row limits keep the widened corners on
        // their sheets.
        if ((widen & kAttrWidenDown) && AddrRow(e) < kMaxRow) e += 1;
        ChangedMapMarkRange(s, e);
        if (EventAfterBit(kEventAttrRangeChanged)) {
            AttrChangedArea area{s, e};
            result = EventNotifyPost(kEventAttrRangeChanged, result, &area);
        }
    }
    if (result == kErrMemFull) AttrMemoryCompact();
    return result;
}

}  // namespace

ErrCode RangeRewriteAttrs(const RangeRecord& r, int option, AttrRowRewrite fn, void* ctx, int widen) {
    return ApplyRange(r, option, fn, ctx, widen);
}

// A cleared keep bit marks a part of the style record that is replaced. The low four bits of byte
// 10 widen upwards, bits 2 to 5 of byte 9 downwards: keep[9] of 0xC3 gives kAttrWidenDown.
int StyleChangeWidening(const uint8_t* keep) {
    int widen = 0;
    if ((keep[10] & 0x0F) != 0x0F) widen |= kAttrWidenUp;
    if ((keep[9] & 0x3C) != 0x3C) widen |= kAttrWidenDown;
    return widen;
}

// Value bits outside the mask are ignored: word 0x1234 with mask 0x00FF and value 0xFF56 becomes
// 0x1256.
ErrCode AttrRewriteMask(void* ctx, int, AttrWord* w, int first, int last) {
    const AttrMaskValue* m = static_cast<const AttrMaskValue*>(ctx);
    AttrWord mask = m->mask & ~kAttrFontMerge;   // bit 11 is never stored
    for (int c = first; c <= last; ++c) w[c] = (w[c] & ~mask) | (m->value & mask);
    return kErrOk;
}

// Builds each cell's new record as old AND keep, OR record: 0x35 with keep 0xF0 and record 0x02
// gives 0x32. Cells with style index 0 to 16 start from an all-zero record.
ErrCode AttrRewriteStyle(void* ctx, int sheet, AttrWord* w, int first, int last) {
    const AttrStyleChange* sc = static_cast<const AttrStyleChange*>(ctx);
    StylePool* pool = SheetStylePool(sheet);
    if (!pool) return kErrMemFull;
    for (int c = first; c <= last; ++c) {
        uint16_t idx = AttrStyleIndex(w[c]);
        uint8_t cur[kStyleRecordSize] = {};
        if (idx > 16) {
            const uint8_t* p = StyleRecordPtr(pool, idx);
            if (p) std::memcpy(cur, p, kStyleRecordSize);
        }
        uint8_t nw[kStyleRecordSize];
        for (int i = 0; i < kStyleRecordSize; ++i) nw[i] = static_cast<uint8_t>((cur[i] & sc->keep[i]) | sc->record[i]);
        uint16_t ni = 0;
        if (ErrCode e = StylePoolAdd(pool, nw, &ni)) return e;
        w[c] = AttrWithStyle(w[c], ni);
    }
    return kErrOk;
}

ErrCode RangeSetAttrEx(const RangeRecord& r, AttrWord mask, AttrWord value, int option) {
    CellAddr s, e;
    if (!Resolve(r, &s, &e)) return kErrNotARange;
    for (int sh = AddrSheet(s); sh <= AddrSheet(e); ++sh) {
        // RangeCheckProtected covers the whole range, so the first sheet in a protected file is
        // enough to ask it once.
        if (FileProtectionOn(FileOfSheet(sh))) {
            if (ErrCode pe = RangeCheckProtected(r)) return pe;
            break;
        }
    }
    AttrMaskValue m{mask, value};
    // A new style index may bring or take borders.
    int widen = (mask & kAttrStyleMask) ? kAttrWidenUp | kAttrWidenDown : 0;
    return ApplyRange(r, option, AttrRewriteMask, &m, widen);
}

ErrCode RangeSetAttr(const RangeRecord& r, AttrWord mask, AttrWord value) { return RangeSetAttrEx(r, mask, value, 0); }

ErrCode RangeSetStyleEx(const RangeRecord& r, const uint8_t* record, const uint8_t* keep, int option) {
    AttrStyleChange sc{record, keep};
    return ApplyRange(r, option, AttrRewriteStyle, &sc, StyleChangeWidening(keep));
}

ErrCode RangeSetStyle(const RangeRecord& r, const uint8_t* record, const uint8_t* keep) {
    return RangeSetStyleEx(r, record, keep, 0);
}

// The output is cleared first, so an index without a record reads as zeros.
void AttrWordStyleGet(int sheet, AttrWord w, uint8_t* out) {
    std::memset(out, 0, kStyleRecordSize);
    uint16_t idx = AttrStyleIndex(w);
    // A cell that names a named style looks as the style's own word says;
    // a named style never names another.
    if (idx >= 1 && idx <= 16) idx = AttrStyleIndex(FmtStyleWord(FileOfSheet(sheet), idx));
    if (idx >= 1 && idx <= 16) idx = 0;
    const uint8_t* p = StyleRecordPtr(SheetStylePool(sheet), idx);
    if (p) std::memcpy(out, p, kStyleRecordSize);
}

void CellStyleGet(int sheet, int row, int column, uint8_t* out) {
    if (sheet < 0 || sheet > 255) {
        std::memset(out, 0, kStyleRecordSize);
        return;
    }
    AttrWordStyleGet(sheet, row <= kMaxRow ? CellAttrRawGet(AddrMake(column, row, sheet)) : 0, out);
}

