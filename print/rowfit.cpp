// Row heights from the fonts of a row's cells.

#include "core/files/openfiles.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/rowheights.h"
#include "model/attrs/stylepool.h"
#include "model/cells/store.h"
#include "print/print.h"

namespace {

constexpr uint8_t kRowAutomatic = 2;     // the height follows the fonts
constexpr uint8_t kRowStyleFlag = 4;     // a style of the row asks for it
constexpr uint8_t kRowMarked = 0x20;     // the display fits the row itself
constexpr uint16_t kHeightDefault = 0xFFFF;

// True when every cell of the row is drawn in the sheet's default font and
// none of their styles is one the display fits itself.
bool RowUsesDefaultFont(int sheet, const AttrWord* words) {
    StylePool* pool = SheetStylePool(sheet);
    uint16_t defaultId = SheetDefaultFontId(sheet);
    uint16_t previous = 0xFFFF;
    for (int c = 0; c < kColumns; ++c) {
        uint16_t idx = AttrStyleIndex(words[c]);
        if (idx >= 1 && idx <= 16) idx = 0;   // named styles show the plain record
        if (idx == previous) continue;
        previous = idx;
        const uint8_t* rec = StyleRecordPtr(pool, idx);
        if (rec == nullptr) continue;
        uint16_t id = StyleFontId(rec);
        if (rec[6] & 1) return false;
        if (id != 0 && !(defaultId != 32 && id == defaultId)) return false;
    }
    return true;
}

// The height word that RowHeightSet compares and stores.
uint16_t HeightWord(const RowHeader& h) {
    uint16_t word = static_cast<uint16_t>(h.height & 0xFF);
    if (h.flags & 4) word |= 0x1000;
    if (h.flags & 8) word |= 0x2000;
    if (h.flags & 0x10) word |= 0x4000;
    if (!(h.flags & kRowAutomatic)) word |= 0x8000;
    return word;
}

ErrCode StoreFitted(int sheet, int row, const RowHeader& old, const RowHeader& fitted) {
    RangeRecord one = RangeMake(AddrMake(0, row, sheet), AddrMake(kColumns - 1, row, sheet));
    if (fitted.height == kHeightDefault || fitted.height2 == kHeightDefault) {
        // Back to the default height, or a font that could not be measured.
        RowHeaderMasks m;
        m.height = 0xFFFF;
        m.height2 = 0xFFFF;
        m.flags = kRowAutomatic | kRowStyleFlag | kRowMarked;
        return RowsHeaderApply(one, m, fitted);
    }
    if (old.height != fitted.height || old.height2 != fitted.height2 ||
        ((old.flags ^ fitted.flags) & (kRowAutomatic | kRowStyleFlag))) {
        ErrCode e = RowHeightSet(sheet, row, HeightWord(fitted),
                                 static_cast<uint16_t>(fitted.height - fitted.height2));
        if (e) return e;
    }
    // Flags the height word does not carry.
    RowHeader now = AttrRowHeader(AttrRowRecord(sheet, row));
    if (((now.flags ^ fitted.flags) & (kRowStyleFlag | kRowMarked)) == 0) return kErrOk;
    RowHeaderMasks m;
    m.flags = kRowStyleFlag | kRowMarked;
    return RowsHeaderApply(one, m, fitted);
}

}  // namespace

ErrCode FmtFitRowHeights(const RangeRecord& range, int flags, int mode) {
    if (range.start == kAddrNone || range.end == kAddrNone) return kErrNotARange;
    CellAddr s = range.start, e = range.end;
    AddrOrderCorners(&s, &e);
    if (AddrRow(e) > kMaxRow) return kErrNotARange;
    if (flags && (AddrColumn(s) != 0 || AddrColumn(e) != kColumns - 1)) return kErrOk;
    for (int sh = AddrSheet(s); sh <= AddrSheet(e); ++sh) {
        FileId file = FileOfSheet(sh);
        if (file >= 0 && FileIsLocked(file)) return kErrFileSealed;
    }
    for (int sh = AddrSheet(s); sh <= AddrSheet(e); ++sh) {
        if (FileOfSheet(sh) < 0 || SheetUsesDefaultRecord(sh)) continue;
        // Rows that shared one record before the fit share its result: the
        // record lives on as long as the next row still points at it.
        const RowAttrRecord* lastRecord = nullptr;
        bool lastChanged = false;
        RowHeader lastFitted;
        for (int row = AddrRow(s); row <= AddrRow(e); ++row) {
            if ((row & (kRowsPerBlock - 1)) == 0 && row + kRowsPerBlock - 1 <= AddrRow(e) &&
                SheetBlockIsEmpty(sh, row / kRowsPerBlock)) {
                row += kRowsPerBlock - 1;
                lastRecord = nullptr;
                continue;
            }
            const RowAttrRecord* rec = AttrRowRecord(sh, row);
            // A row without attributes has the default height already.
            if (rec == AttrEmptyRowRecord()) {
                lastRecord = nullptr;
                continue;
            }
            AttrWord words[kColumns];
            RowHeader old;
            RowAttrExpand(sh, row, words, &old);
            RowHeader fitted;
            bool changed;
            if (rec == lastRecord) {
                fitted = lastFitted;
                changed = lastChanged;
            } else {
                fitted = old;
                if (mode == 0) fitted.flags |= kRowAutomatic;
                if (!(fitted.flags & kRowAutomatic)) {
                    lastRecord = nullptr;
                    continue;
                }
                RowHeightFromFonts(sh, words, kColumns, &fitted);
                if (fitted.height != kHeightDefault && fitted.height2 != kHeightDefault &&
                    !(fitted.flags & kRowMarked) && RowUsesDefaultFont(sh, words)) {
                    fitted.height = kHeightDefault;
                    fitted.height2 = kHeightDefault;
                }
                changed = !(fitted == old);
                lastRecord = rec;
                lastFitted = fitted;
                lastChanged = changed;
            }
            if (!changed) continue;
            if (ErrCode x = StoreFitted(sh, row, old, fitted)) return x;
            ChangedMapMarkRange(AddrMake(0, row, sh), AddrMake(kColumns - 1, row, sh));
        }
    }
    return kErrOk;
}

ModelRowFit PrintRowFit() {
    ModelRowFit fit;
    fit.fitRowHeights = FmtFitRowHeights;
    return fit;
}
