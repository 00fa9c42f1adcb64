/*
 * Reads and changes row headers, and moves or copies attribute words together with the styles they
 * refer to. Header edits end in SetHeader, which stores a row only when its header really changes.
 * MoveOrCopy and CellAttrCopy both pass words through CarryStyle, so that a word arriving in
 * another file refers to that file's style pool and font table. Walks over several rows stop at
 * the first error, and nothing here takes back the rows already stored.
 */
#include "model/attrs/rowheights.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/app/errors.h"
#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/stylepool.h"
#include "model/cells/store.h"

namespace {

constexpr uint16_t kEventAttrMove = 424;
constexpr uint16_t kDefaultSecond = 11;
// Overwritten by each RowHeightGet, including the one HeightSet makes for its comparison, so
// RowHeightSecond must be read straight after the call it belongs to.
uint16_t g_second = kDefaultSecond;

bool Locked(int sheet) {
    // A sheet that no file holds gives a negative number and counts as unlocked.
    int file = FileOfSheet(sheet);
    return file >= 0 && FileIsLocked(static_cast<FileId>(file));
}

bool Ordered(const RangeRecord& r, CellAddr* s, CellAddr* e) {
    if (r.start == kAddrNone || r.end == kAddrNone) return false;
    *s = r.start;
    *e = r.end;
    // Works on the caller's copies, so the range record keeps its corners as given. Once ordered,
    // the end has the larger row and one test covers both.
    AddrOrderCorners(s, e);
    return AddrRow(*e) <= kMaxRow;
}

ErrCode SetHeader(int sheet, int row, const RowHeader& h) {
    AttrWord w[kColumns];
    RowHeader old;
    // The store takes a row's words and header together, so the present words are read and handed
    // back unchanged.
    RowAttrExpand(sheet, row, w, &old);
    if (old == h) return kErrOk;
    return RowAttrWordsSet(sheet, row, w, h);
}

// The style record of a word in the pool of a sheet's file (copied).
void StyleOf(int sheet, AttrWord w, uint8_t* out) {
    // Cleared first, so that indexes 1 to 16 and an index without a record give an all-zero style
    // rather than leftover bytes.
    std::memset(out, 0, kStyleRecordSize);
    uint16_t idx = AttrStyleIndex(w);
    if (idx >= 1 && idx <= 16) return;
    const uint8_t* p = StyleRecordPtr(SheetStylePool(sheet), idx);
    if (p) std::memcpy(out, p, kStyleRecordSize);
}

// A word moved to another file takes its style into that file's pool.
ErrCode CarryStyle(int fromSheet, int toSheet, AttrWord* w) {
    uint16_t idx = AttrStyleIndex(*w);
    // Indexes up to 16 are not pool entries and travel as they are. Sheets of one file share a
    // pool, so there the index stays valid too.
    if (idx <= 16 || FileOfSheet(fromSheet) == FileOfSheet(toSheet)) return kErrOk;
    uint8_t rec[kStyleRecordSize];
    StyleOf(fromSheet, *w, rec);
    // The style's font number means a font of the source file's table: the
    // same font is found or added in the target's table. Built-in numbers
    // mean the same everywhere; a number the source never defined falls
    // back to the sheet's default font.
    uint16_t font = StyleFontId(rec);
    if (font >= kFontBuiltinCount) {
        FmtLayerRecord* from = FmtLayerOfFile(FileOfSheet(fromSheet));
        FmtLayerRecord* to = FmtLayerOfFile(FileOfSheet(toSheet));
        if (from == nullptr || FmtFontEntryOf(from, font) == nullptr) {
            StyleFontIdSet(rec, 0);
        } else {
            if (to == nullptr) return kErrMemFull;
            int n = 0;
            if (ErrCode e = FmtFontCopy(from, font, to, &n)) return e;
            StyleFontIdSet(rec, static_cast<uint16_t>(n));
        }
    }
    uint16_t ni = 0;
    // The record is added only after its font number was replaced, because the pool keeps it as it
    // is now. If source font 40 is slot 33 in the target's table, the stored style must say 33.
    if (ErrCode e = StylePoolAdd(SheetStylePool(toSheet), rec, &ni)) return e;
    *w = AttrWithStyle(*w, ni);
    return kErrOk;
}

ErrCode MoveOrCopy(CellAddr ss, CellAddr se, CellAddr ts, bool move) {
    AddrOrderCorners(&ss, &se);
    int rows = AddrRow(se) - AddrRow(ss) + 1;
    int cols = AddrColumn(se) - AddrColumn(ss) + 1;
    int sheets = AddrSheet(se) - AddrSheet(ss) + 1;
    // The far corner of the target is tested before anything is written: 10 rows starting at
    // kMaxRow - 8 would end at kMaxRow + 1 and are refused.
    if (AddrRow(ts) + rows - 1 > kMaxRow || AddrColumn(ts) + cols - 1 > kMaxColumn ||
        AddrSheet(ts) + sheets - 1 > kMaxSheet)
        return kErrNotARange;
    // Row headers apply to a whole row, so they travel only when the block spans all columns; a
    // narrower block leaves heights alone.
    bool wholeRows = cols == kColumns;
    for (int k = 0; k < sheets; ++k) {
        int sSheet = AddrSheet(ss) + k, tSheet = AddrSheet(ts) + k;
        // The sheet's block is read completely before any of its rows is written, so source and
        // target may overlap on one sheet. Styles are carried during this reading, so a full pool
        // is found before the rows change.
        std::vector<AttrWord> snap(static_cast<size_t>(rows) * cols);
        std::vector<RowHeader> heads(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            AttrWord w[kColumns];
            RowAttrExpand(sSheet, AddrRow(ss) + r, w, &heads[static_cast<size_t>(r)]);
            for (int c = 0; c < cols; ++c) {
                AttrWord x = w[AddrColumn(ss) + c];
                if (ErrCode e = CarryStyle(sSheet, tSheet, &x)) return e;
                snap[static_cast<size_t>(r) * cols + c] = x;
            }
        }
        int first = AddrRow(ss), last = AddrRow(se);
        // -1 switches off the clearing in the row loop: a copy keeps its source, and a move to
        // another sheet clears it in a separate pass.
        if (tSheet != sSheet || !move) first = last = -1;
        int tFirst = AddrRow(ts), tLast = AddrRow(ts) + rows - 1;
        // The walk covers source and target in one pass, storing each row once. Moving rows 5-7 to
        // 6-8 walks 5 to 8: row 5 is only cleared, 6 and 7 are cleared and then filled, 8 is only
        // filled. Clearing must come first, or it would wipe words just moved in. Rows between two
        // distant blocks are stored with their own words.
        int lo = first >= 0 ? std::min(first, tFirst) : tFirst;
        int hi = first >= 0 ? std::max(last, tLast) : tLast;
        for (int row = lo; row <= hi; ++row) {
            AttrWord w[kColumns];
            RowHeader h;
            RowAttrExpand(tSheet, row, w, &h);
            if (row >= first && row <= last && first >= 0) {
                for (int c = 0; c < cols; ++c) w[AddrColumn(ss) + c] = kAttrInitial;
                if (wholeRows) h = RowHeader{};
            }
            if (row >= tFirst && row <= tLast) {
                for (int c = 0; c < cols; ++c) w[AddrColumn(ts) + c] = snap[static_cast<size_t>(row - tFirst) * cols + c];
                if (wholeRows) h = heads[static_cast<size_t>(row - tFirst)];
            }
            if (ErrCode e = RowAttrWordsSet(tSheet, row, w, h)) return e;
        }
        // A move to another sheet clears the source.
        if (move && tSheet != sSheet) {
            // Reached only when all target rows of this sheet were stored, so a failed store above
            // leaves this sheet's source uncleared.
            for (int row = AddrRow(ss); row <= AddrRow(se); ++row) {
                AttrWord w[kColumns];
                RowHeader h;
                RowAttrExpand(sSheet, row, w, &h);
                for (int c = 0; c < cols; ++c) w[AddrColumn(ss) + c] = kAttrInitial;
                if (ErrCode e = RowAttrWordsSet(sSheet, row, w, wholeRows ? RowHeader{} : h)) return e;
            }
        }
        ChangedMapMarkRange(AddrMake(AddrColumn(ts), tFirst, tSheet), AddrMake(AddrColumn(ts) + cols - 1, tLast, tSheet));
        // The rows a move leaves are drawn again too.
        if (move)
            ChangedMapMarkRange(AddrMake(AddrColumn(ss), AddrRow(ss), sSheet),
                                AddrMake(AddrColumn(se), AddrRow(se), sSheet));
    }
    return kErrOk;
}

}  // namespace

uint16_t RowHeightSecond() { return g_second; }

RowHeader RowRecordGet(int sheet, int row) { return AttrRowHeader(AttrRowRecord(sheet, row)); }

// Answers the height in the low byte and the row's state in bits 12 to 15, and leaves the second
// height for RowHeightSecond. Outside the sheets or rows it answers the plain default with no
// state bits.
uint16_t RowHeightGet(int sheet, int row) {
    // The default height and its second value come from the same font.
    bool inSheets = sheet >= 0 && sheet <= 255;
    uint16_t defHeight = inSheets ? SheetDefaultRowHeight(sheet) : 14;
    uint16_t defSecond = inSheets ? SheetDefaultRowSecond(sheet) : kDefaultSecond;
    if (!inSheets || row < 0 || row > kMaxRow) {
        g_second = defSecond;
        return defHeight;
    }
    RowHeader h = RowRecordGet(sheet, row);
    int height = h.height == 0xFFFF ? defHeight : h.height;
    int second = h.height2 == 0xFFFF ? defSecond : h.height2;
    // A height over 255 does not fit the low byte, so the excess is taken from both values and
    // their difference stays the same: 300 with second 60 becomes 255 with second 15, both 240
    // apart.
    if (height >= 256 && height <= 33022) {
        second -= height - 255;
        height = 255;
    }
    g_second = static_cast<uint16_t>(second);
    uint16_t word = static_cast<uint16_t>(height & 0xFF);
    if (h.flags & 4) word |= 0x1000;
    if (h.flags & 8) word |= 0x2000;
    if (h.flags & 0x10) word |= 0x4000;
    // This bit is inverted: it is set while the row has no height of its own. Height 20 with flags
    // 0x06 gives 0x1014, and a default row of height 14 without flags gives 0x800E.
    if (!(h.flags & 2)) word |= 0x8000;
    return word;
}

namespace {
ErrCode HeightSet(int sheet, int row, uint16_t word, uint16_t ascent) {
    if (sheet < 0 || sheet > 255 || row < 0 || row > kMaxRow) return kErrOk;
    if (Locked(sheet)) return kErrFileSealed;
    // The state bits are compared too, so a row that merely has the same height by default is
    // still stored and becomes explicitly sized.
    if (RowHeightGet(sheet, row) == word) return kErrOk;
    RowHeader h = RowRecordGet(sheet, row);
    h.height = word & 0xFF;
    // A row lower than its font's ascent has its baseline at the top; a
    // second height below 0 would wrap to a value no file can hold.
    h.height2 = static_cast<uint16_t>(h.height > ascent ? h.height - ascent : 0);
    // Only the low byte of the word is used here; the header flags behind word bits 12 to 14 keep
    // their values.
    h.flags = static_cast<uint8_t>((h.flags | 2) & ~0x20);
    return SetHeader(sheet, row, h);
}
}  // namespace

ErrCode RowHeightSet(int sheet, int row, uint16_t word, uint16_t ascent) {
    // The row is sized from the mouse or a dialog: the user sees why not.
    ErrCode e = HeightSet(sheet, row, word, ascent);
    if (e) ErrReport(e);
    return e;
}

namespace {

// Changes the header of every row of the range, sheet by sheet, and stores
// it; a locked sheet or a failed store ends the walk with its error.
template <typename Change>
ErrCode ChangeRowHeaders(const RangeRecord& r, Change change) {
    CellAddr s, e;
    if (!Ordered(r, &s, &e)) return kErrNotARange;
    for (int sh = AddrSheet(s); sh <= AddrSheet(e); ++sh) {
        // Tested as each sheet is reached, so sheets before a locked one may already be changed
        // when the error comes back.
        if (Locked(sh)) return kErrFileSealed;
        for (int row = AddrRow(s); row <= AddrRow(e); ++row) {
            RowHeader h = RowRecordGet(sh, row);
            change(h);
            if (ErrCode x = SetHeader(sh, row, h)) return x;
        }
    }
    return kErrOk;
}

}  // namespace

ErrCode RowsHeightWordSet(const RangeRecord& r, uint16_t word) {
    // Unpacks the word that RowHeightGet packs: 0x1014 gives height 20 and flags 0x06. Flag bits 1
    // to 4 are replaced and the others kept. The second height of 0xFFFF makes later reads use the
    // sheet's default.
    return ChangeRowHeaders(r, [word](RowHeader& h) {
        h.height = word & 0xFF;
        h.height2 = 0xFFFF;
        uint8_t f = static_cast<uint8_t>(h.flags & ~0x1E);
        if (!(word & 0x8000)) f |= 2;
        if (word & 0x4000) f |= 0x10;
        if (word & 0x2000) f |= 8;
        if (word & 0x1000) f |= 4;
        h.flags = f;
    });
}

ErrCode RowsHeaderApply(const RangeRecord& r, const RowHeaderMasks& m, const RowHeader& v) {
    ErrCode e = ChangeRowHeaders(r, [&m, &v](RowHeader& h) {
        // Any nonzero height mask replaces the whole value, while flags and extra are merged bit
        // by bit: flags 0x06 with mask 0x04 and value 0 become 0x02.
        if (m.height) h.height = v.height;
        if (m.height2) h.height2 = v.height2;
        h.flags = static_cast<uint8_t>((h.flags & ~m.flags) | (v.flags & m.flags));
        h.extra = static_cast<uint8_t>((h.extra & ~m.extra) | (v.extra & m.extra));
    });
    CellAddr s, end;
    // The rows are drawn again whole.
    if (e == kErrOk && Ordered(r, &s, &end))
        ChangedMapMarkRange(AddrMake(0, AddrRow(s), AddrSheet(s)), AddrMake(kColumns - 1, AddrRow(end), AddrSheet(end)));
    return e;
}

// Unlike RowsHeightWordSet, this stores all 16 bits and leaves the flags and second height alone.
// A height of 0xFFFF returns the rows to the sheet's default.
ErrCode RowsHeightSet(const RangeRecord& r, uint16_t height) {
    RowHeaderMasks m;
    m.height = 0xFFFF;
    RowHeader v;
    v.height = height;
    return RowsHeaderApply(r, m, v);
}

// Empty masks change no header, so nothing is stored and only the redraw marking remains. A locked
// sheet still gives its error.
ErrCode RowsRefresh(const RangeRecord& r) { return RowsHeaderApply(r, RowHeaderMasks{}, RowHeader{}); }

ErrCode AttrMoveRange(CellAddr ss, CellAddr se, CellAddr ts) {
    if (EventBeforeBit(kEventAttrMove)) {
        uint16_t r = EventNotify(kEventAttrMove, &ss);
        // An answer of 1 means the handler dealt with the move, so it counts as done; any other
        // nonzero answer is returned as the error. Neither case sends the after event.
        if (r == 1) return kErrOk;
        if (r) return r;
    }
    ErrCode e = MoveOrCopy(ss, se, ts, true);
    if (EventAfterBit(kEventAttrMove)) e = EventNotifyPost(kEventAttrMove, e, &ss);
    return e;
}

// Raises no move event, unlike AttrMoveRange.
ErrCode AttrCopyRows(CellAddr ss, CellAddr se, CellAddr ts) { return MoveOrCopy(ss, se, ts, false); }

ErrCode CellAttrCopy(CellAddr target, CellAddr source, bool whole) {
    AttrWord w = CellAttrRawGet(source);
    // Must precede the merge below, so that the index put into the target's word belongs to the
    // target file's pool.
    if (ErrCode e = CarryStyle(AddrSheet(source), AddrSheet(target), &w)) return e;
    if (!whole) {
        AttrWord t = CellAttrRawGet(target);
        uint16_t idx = AttrStyleIndex(w);
        // Only the style part comes from the source and the target keeps its other bits. A source
        // without a style removes the target's.
        w = idx == 0 ? AttrWithStyle(t, 0) : ((t & ~kAttrStyleMask) | (w & (kAttrStyleMask | kAttrStyleSet)));
    }
    return CellAttrSet(target, w);
}

namespace {

ErrCode ClearStyles(void*, int, AttrWord* w, int first, int last) {
    // Only the style is dropped; the other attribute bits of each word stay.
    for (int c = first; c <= last; ++c) w[c] = AttrWithStyle(w[c], 0);
    return kErrOk;
}

}  // namespace

ErrCode RangeStylesClear(const RangeRecord& r) {
    // Borders of the cleared styles showed in the rows next to the range.
    return RangeRewriteAttrs(r, 0, ClearStyles, nullptr, kAttrWidenUp | kAttrWidenDown);
}

char CellLabelPrefix(int sheet, AttrWord word) {
    uint8_t rec[kStyleRecordSize];
    StyleOf(sheet, word, rec);
    // The alignment sits in bits 2 to 4: a byte of 0x08 gives 2 and so the double quote. Styles 1
    // to 16 read as zeros from StyleOf and therefore take the sheet's own prefix.
    switch ((rec[5] >> 2) & 7) {
        case 1: return '\'';
        case 2: return '"';
        case 3: return '^';
        default: return SheetLabelPrefix(sheet);
    }
}

ErrCode FileNameNumbered(char* out, int n) {
    // The limits keep the number to four digits, so the name has exactly 8 characters, as in
    // FILE0007, and out needs 9 bytes with the terminator.
    if (n > 9999 || n < 0) return kErrNumberOutOfRange;
    std::snprintf(out, 9, "FILE%04d", n);
    return kErrOk;
}
