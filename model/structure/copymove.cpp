#include "model/structure/copymove.h"

#include <map>
#include <string>
#include <vector>

#include "base/cellref.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "model/attrs/attrs.h"
#include "model/attrs/rowheights.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"
#include "model/structure/blockcells.h"
#include "model/structure/bracket.h"
#include "model/structure/structchange.h"

namespace {

bool IsPlain(const RangeRecord& r) { return r.kind == kRangeKindPlain && r.start != kAddrNone; }

RangeRecord Normalized(const RangeRecord& r) {
    RangeRecord n = r;
    RangeRecordNormalize(&n);
    return n;
}

// Axis values of an address: 0 rows, 1 columns, 2 sheets.
int Axis(CellAddr a, int axis) { return axis == 0 ? AddrRow(a) : axis == 1 ? AddrColumn(a) : AddrSheet(a); }
CellAddr FromAxes(const int v[3]) {
    return AddrMake(static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[2]));
}
constexpr int kAxisMax[3] = {kMaxRow, kMaxColumn, kMaxSheet};

// The last sheet of the file that holds a sheet (-1 when none holds it).
int FileLastSheetOf(int sheet) {
    int first, last;
    FileId f = FileOfSheet(sheet);
    return f >= 0 && FileSheetRange(f, &first, &last) ? last : -1;
}

// The undo log's unit of one copy or move: a failure takes everything back,
// and the cells it had made are left for the store to compact.
struct Unit {
    UndoUnit undo;
    ErrCode Finish(ErrCode err) const {
        if (undo.Finish(err)) CellStoreNoteCompaction();
        return err;
    }
};

// The attribute words of the destination's rows, each taken from its
// source row (a one-column source repeated along the row). A word names a
// style of its own file's pool: into another file each distinct word is
// carried once by the attribute layer, which finds or adds its style (and
// the style's font) in the destination file, and the rows then take the
// carried words. The number format and the other bits mean the same in
// every file.
ErrCode CopyAttributes(const int srcFirst[3], const int ext[3], const int from[3], const int to[3], const int step[3],
                       const int begin[3]) {
    const bool across = FileOfSheet(srcFirst[2]) != FileOfSheet(from[2]);
    std::map<AttrWord, AttrWord> carried;   // source word -> its word in the destination file
    const int width = to[1] - from[1] + 1;
    AttrWord source[256], words[256];
    for (int i2 = 0; i2 <= to[2] - from[2]; ++i2) {
        for (int i0 = 0; i0 <= to[0] - from[0]; ++i0) {
            int sheet = begin[2] + step[2] * i2, row = begin[0] + step[0] * i0;
            int srcSheet = srcFirst[2] + (ext[2] > 1 ? sheet - from[2] : 0);
            int srcRow = srcFirst[0] + (ext[0] > 1 ? row - from[0] : 0);
            CellAttrWordsGet(AddrMake(static_cast<uint32_t>(srcFirst[1]), static_cast<uint32_t>(srcRow),
                                      static_cast<uint32_t>(srcSheet)),
                             ext[1], source, 0);
            for (int c = 0; c < width; ++c) {
                const int k = ext[1] > 1 ? c : 0;
                words[c] = source[k];
                if (!across) continue;
                auto known = carried.find(source[k]);
                if (known != carried.end()) {
                    words[c] = known->second;
                    continue;
                }
                CellAddr at = AddrMake(static_cast<uint32_t>(from[1] + c), static_cast<uint32_t>(row),
                                       static_cast<uint32_t>(sheet));
                CellAddr src = AddrMake(static_cast<uint32_t>(srcFirst[1] + k), static_cast<uint32_t>(srcRow),
                                        static_cast<uint32_t>(srcSheet));
                if (ErrCode e = CellAttrCopy(at, src, true)) return e;
                words[c] = carried[source[k]] = CellAttrRawGet(at);
            }
            ErrCode e = CellAttrWordsSet(AddrMake(static_cast<uint32_t>(from[1]), static_cast<uint32_t>(row),
                                                  static_cast<uint32_t>(sheet)),
                                         width, words, 0);
            if (e) return e;
        }
    }
    return kErrOk;
}

ErrCode CopyDo(const RangeRecord& source, const RangeRecord& dest, bool values) {
    if (!IsPlain(source) || !IsPlain(dest)) return kErrNotARange;
    RangeRecord s = Normalized(source), d = Normalized(dest);
    int ext[3] = {}, from[3] = {}, to[3] = {}, srcFirst[3] = {};
    for (int ax = 0; ax < 3; ++ax) {
        srcFirst[ax] = Axis(s.start, ax);
        ext[ax] = Axis(s.end, ax) - srcFirst[ax] + 1;
        from[ax] = Axis(d.start, ax);
        // A source of one row, column or sheet is repeated along the
        // destination's own extent; a deeper one sets the extent.
        to[ax] = ext[ax] > 1 ? from[ax] + ext[ax] - 1 : Axis(d.end, ax);
    }
    if (to[0] > kMaxRow || to[1] > kMaxColumn) return kErrStylePoolFull;
    if (to[2] > FileLastSheetOf(from[2])) return kErrCombineTooManySheets;
    RangeRecord target = RangeMake(FromAxes(from), FromAxes(to));
    if (ErrCode e = RangeCheckProtected(target)) return e;

    Unit unit;
    if (ErrCode e = RangeChangeBegin(target, 0)) return unit.Finish(e);
    // Along each axis the cells are visited away from the source, so that
    // an overlapping source cell is read before it is overwritten.
    int step[3], begin[3];
    for (int ax = 0; ax < 3; ++ax) {
        bool down = from[ax] > srcFirst[ax];
        step[ax] = down ? -1 : 1;
        begin[ax] = down ? to[ax] : from[ax];
    }
    ErrCode err = kErrOk;
    int count[3] = {to[0] - from[0] + 1, to[1] - from[1] + 1, to[2] - from[2] + 1};
    for (int i2 = 0; i2 < count[2] && !err; ++i2) {
        for (int i1 = 0; i1 < count[1] && !err; ++i1) {
            for (int i0 = 0; i0 < count[0] && !err; ++i0) {
                int at[3] = {begin[0] + step[0] * i0, begin[1] + step[1] * i1, begin[2] + step[2] * i2};
                int src[3];
                for (int ax = 0; ax < 3; ++ax) src[ax] = srcFirst[ax] + (ext[ax] > 1 ? at[ax] - from[ax] : 0);
                err = CellCopyTo(FromAxes(src), FromAxes(at), values);
            }
        }
    }
    RangeEditFinish();
    if (!err) err = CopyAttributes(srcFirst, ext, from, to, step, begin);
    return unit.Finish(err);
}

// The cells of an ordered block get the initial word.
ErrCode AttributesClear(const RangeRecord& s) {
    const int width = AddrColumn(s.end) - AddrColumn(s.start) + 1;
    const int rows = AddrRow(s.end) - AddrRow(s.start) + 1;
    const int sheets = AddrSheet(s.end) - AddrSheet(s.start) + 1;
    std::vector<AttrWord> initial(static_cast<size_t>(width), kAttrInitial);
    for (int i2 = 0; i2 < sheets; ++i2)
        for (int i0 = 0; i0 < rows; ++i0)
            if (ErrCode e = CellAttrWordsSet(s.start + static_cast<CellAddr>(i0) + (static_cast<CellAddr>(i2) << 16),
                                             width, initial.data(), 0))
                return e;
    return kErrOk;
}

// The formats go with the moved cells; the cells left behind get the
// initial word.
ErrCode MoveAttributes(const RangeRecord& s, CellAddr dstStart) {
    const int width = AddrColumn(s.end) - AddrColumn(s.start) + 1;
    const int rows = AddrRow(s.end) - AddrRow(s.start) + 1;
    const int sheets = AddrSheet(s.end) - AddrSheet(s.start) + 1;
    std::vector<AttrWord> words(static_cast<size_t>(width) * rows * sheets);
    for (int i2 = 0; i2 < sheets; ++i2)
        for (int i0 = 0; i0 < rows; ++i0)
            CellAttrWordsGet(s.start + static_cast<CellAddr>(i0) + (static_cast<CellAddr>(i2) << 16), width,
                             &words[(static_cast<size_t>(i2) * rows + i0) * width], 0);
    if (ErrCode e = AttributesClear(s)) return e;
    for (int i2 = 0; i2 < sheets; ++i2)
        for (int i0 = 0; i0 < rows; ++i0)
            if (ErrCode e = CellAttrWordsSet(dstStart + static_cast<CellAddr>(i0) + (static_cast<CellAddr>(i2) << 16),
                                             width, &words[(static_cast<size_t>(i2) * rows + i0) * width], 0))
                return e;
    return kErrOk;
}

ErrCode MoveDo(const RangeRecord& source, const RangeRecord& dest) {
    if (!IsPlain(source) || !IsPlain(dest)) return kErrNotARange;
    RangeRecord s = Normalized(source), d = Normalized(dest);
    int to[3] = {}, from[3] = {};
    for (int ax = 0; ax < 3; ++ax) {
        from[ax] = Axis(d.start, ax);
        to[ax] = from[ax] + Axis(s.end, ax) - Axis(s.start, ax);
    }
    if (to[1] > kMaxColumn) return kErrStylePoolFull;
    if (to[0] > kMaxRow) return kErrCombineTooManySheets;
    if (FileOfSheet(from[2]) != FileOfSheet(AddrSheet(s.start))) return kErrMoveOtherFile;
    if (to[2] > FileLastSheetOf(from[2])) return kErrCombineTooManySheets;
    CellAddr dstStart = FromAxes(from), dstEnd = FromAxes(to);
    if (ErrCode e = RangeCheckProtected(RangeMake(dstStart, dstEnd))) return e;
    if (dstStart == s.start) return kErrOk;
    // Links of other programs onto the cells must not be cut in two.
    if (ErrCode e = StructLinksCutCheck(s, false)) return e;
    if (ErrCode e = StructLinksCutCheck(RangeMake(dstStart, dstEnd), false)) return e;

    Unit unit;
    // What the destination held goes, except where the source itself lies.
    ErrCode err = BlockCellsRemove(dstStart, dstEnd, s.start, s.end);
    if (!err) {
        StructChangeSet(s.start, s.end, dstStart, kStructMove);
        err = StructChangeApply(StructViewShift{});
    }
    if (!err) err = MoveAttributes(s, dstStart);
    return unit.Finish(err);
}

// A cell's value as copy-as-values sees it, read before anything is stored.
struct CellValue {
    uint8_t kind = kCellBlank;   // blank, label, number, ERR, NA
    long double number = 0;
    std::string text;
    char prefix = '\'';
};

CellValue ValueOf(CellAddr a) {
    CellValue v;
    CellRef ref = CellRefGet(a);
    uint8_t kind = CellKind(ref);
    v.kind = kind;
    switch (kind) {
    case kCellLabel:
        v.text = TextCellAt(a);
        v.prefix = LabelPrefixAt(a);
        break;
    case kCellNumber:
        CellNumberAt(a, &v.number);
        break;
    case kCellFormula: {
        const char* text = nullptr;
        uint8_t tag = FormulaValueKind(reinterpret_cast<const FormulaRecord*>(CellRefData(ref)), &text);
        if (tag == 1) {
            v.kind = kCellNumber;
            CellNumberAt(a, &v.number);
        } else if (tag == kFormulaValueText) {
            v.kind = kCellLabel;
            v.text = text ? text : "";
        } else {
            v.kind = tag == kFormulaValueErr ? kCellErr : tag == kFormulaValueNa ? kCellNa : kCellBlank;
        }
        break;
    }
    default:
        break;
    }
    return v;
}

ErrCode StoreValue(CellAddr a, const CellValue& v) {
    switch (v.kind) {
    case kCellLabel: return CellStoreText(a, v.text.c_str(), v.prefix);
    case kCellNumber: return CellStoreNumberValue(a, v.number);
    case kCellErr: return CellStoreSpecial(a, kSpecialErr);
    case kCellNa: return CellStoreSpecial(a, kSpecialNa);
    default: return CellErase(a);
    }
}

ErrCode TransposeDo(const RangeRecord& source, const RangeRecord& dest, TransposeMode mode) {
    if (!IsPlain(dest)) return kErrNotARange;
    if (!IsPlain(source)) return kErrCollection;
    RangeRecord s = Normalized(source), d = Normalized(dest);
    // The axis of the destination that each source axis runs along.
    int map[3] = {0, 1, 2};
    if (mode == kTransposeRowsColumns) map[0] = 1, map[1] = 0;
    else if (mode == kTransposeColumnsSheets) map[1] = 2, map[2] = 1;
    else map[0] = 2, map[2] = 0;
    int from[3] = {}, to[3] = {}, ext[3] = {};
    for (int ax = 0; ax < 3; ++ax) ext[ax] = Axis(s.end, ax) - Axis(s.start, ax) + 1;
    for (int ax = 0; ax < 3; ++ax) {
        from[ax] = Axis(d.start, ax);
        to[ax] = from[ax];
    }
    for (int ax = 0; ax < 3; ++ax) to[map[ax]] = from[map[ax]] + ext[ax] - 1;
    if (to[0] > kMaxRow || to[1] > kMaxColumn) return kErrStylePoolFull;
    if (to[2] > kAxisMax[2] || to[2] > FileLastSheetOf(from[2])) return kErrSheetBeyondFile;
    RangeRecord target = RangeMake(FromAxes(from), FromAxes(to));
    if (ErrCode e = RangeCheckProtected(target)) return e;
    RecalcIfNeeded(false);

    // Read everything first: source and destination may overlap.
    struct Item {
        CellAddr at;
        CellValue value;
        AttrWord attr;
    };
    std::vector<Item> items;
    for (int i2 = 0; i2 < ext[2]; ++i2)
        for (int i1 = 0; i1 < ext[1]; ++i1)
            for (int i0 = 0; i0 < ext[0]; ++i0) {
                int off[3] = {i0, i1, i2}, src[3] = {}, at[3] = {};
                for (int ax = 0; ax < 3; ++ax) {
                    src[ax] = Axis(s.start, ax) + off[ax];
                    at[map[ax]] = from[map[ax]] + off[ax];
                }
                items.push_back({FromAxes(at), ValueOf(FromAxes(src)), CellAttrRawGet(FromAxes(src))});
            }
    Unit unit;
    if (ErrCode e = RangeChangeBegin(target, 0)) return unit.Finish(e);
    ErrCode err = kErrOk;
    for (size_t i = 0; i < items.size() && !err; ++i) err = StoreValue(items[i].at, items[i].value);
    RangeEditFinish();
    // Within one file each cell takes its source cell's attributes along.
    if (FileOfSheet(AddrSheet(s.start)) == FileOfSheet(from[2]))
        for (size_t i = 0; i < items.size() && !err; ++i) err = CellAttrSet(items[i].at, items[i].attr);
    return unit.Finish(err);
}

}  // namespace

ErrCode RangeCopy(const RangeRecord& source, const RangeRecord& dest) {
    CopyEventArgs args{dest, source, 0};
    return EventBracketed(kEventRangeCopy, &args, [&] { return CopyDo(source, dest, false); });
}

ErrCode RangeCopyValues(const RangeRecord& source, const RangeRecord& dest) {
    RecalcIfNeeded(false);
    CopyEventArgs args{dest, source, 0};
    return EventBracketed(kEventRangeCopyValues, &args, [&] { return CopyDo(source, dest, true); });
}

ErrCode RangeMove(const RangeRecord& source, const RangeRecord& dest) {
    CopyEventArgs args{dest, source, 0};
    return EventBracketed(kEventRangeMove, &args, [&] { return MoveDo(source, dest); });
}

ErrCode RangeMoveBetweenFiles(const RangeRecord& source, const RangeRecord& dest) {
    if (!IsPlain(source) || !IsPlain(dest)) return kErrNotARange;
    RangeRecord s = Normalized(source), d = Normalized(dest);
    const int sheet = AddrSheet(s.start);
    if (FileOfSheet(sheet) == FileOfSheet(AddrSheet(d.start))) return RangeMove(source, dest);
    // The source is emptied as a cut empties it: what may not be cut
    // stops the move before the copy is made.
    if (ErrCode e = RangeCheckProtected(s)) return e;
    if (FileIsLockedOrReserved(FileOfSheet(sheet))) return kErrFileSealed;
    Unit unit;
    // From its first cell the destination takes the source's shape.
    ErrCode err = RangeCopy(s, RangeMake(d.start, d.start));
    if (!err) err = RangeClear(s);
    if (!err) err = AttributesClear(s);
    return unit.Finish(err);
}

ErrCode RangeTranspose(const RangeRecord& source, const RangeRecord& dest, TransposeMode mode) {
    CopyEventArgs args{dest, source, static_cast<uint16_t>(mode)};
    return EventBracketed(kEventRangeTranspose, &args, [&] { return TransposeDo(source, dest, mode); });
}
