#include "charts/fill/fill.h"

#include <algorithm>
#include <vector>

#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "display/select/selection.h"
#include "display/views.h"
#include "model/attrs/attrs.h"
#include "model/attrs/rowheights.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/names/sheetnames.h"
#include "model/structure/copymove.h"
#include "model/views/rowfit.h"

namespace {

constexpr int kSheetNameBytes = 15;

RangeRecord Ordered(const RangeRecord& in) {
    RangeRecord r = RangeMake(in.start, in.end);
    RangeOrderCorners(&r);
    return r;
}

int Columns(const RangeRecord& r) { return AddrColumn(r.end) - AddrColumn(r.start) + 1; }
int Sheets(const RangeRecord& r) { return AddrSheet(r.end) - AddrSheet(r.start) + 1; }
bool OneCell(const RangeRecord& r) { return r.start == r.end; }

CellAddr At(int column, int row, int sheet) {
    return AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(sheet));
}

bool Locked(CellAddr a) {
    FileId f = FileOfSheet(AddrSheet(a));
    return f >= 0 && FileIsLocked(f);
}

bool Blank(CellAddr a) { return CellKind(CellRefGet(a)) == kCellBlank; }

// The cell after the start in fill order: below while the range has rows
// left, else the top of the next column, else the next sheet.
CellAddr NextCell(CellAddr a, const RangeRecord& r) {
    if (AddrRow(a) < AddrRow(r.end)) return a + 1;
    if (AddrColumn(a) < AddrColumn(r.end)) return AddrMake(AddrColumn(a) + 1u, AddrRow(r.start), AddrSheet(a));
    if (AddrSheet(a) < AddrSheet(r.end)) return AddrMake(AddrColumn(r.start), AddrRow(r.start), AddrSheet(a) + 1u);
    return kAddrNone;
}

// A generated text stored as a label: one that begins with a label prefix
// (but the backslash) brings its own.
ErrCode StoreLabel(CellAddr a, const std::string& text, char prefix) {
    if (!text.empty() && (text[0] == '\'' || text[0] == '"' || text[0] == '^')) {
        return CellStoreText(a, text.c_str() + 1, text[0]);
    }
    return CellStoreText(a, text.c_str(), prefix ? prefix : '\'');
}

// Position k of the pattern into a cell. *ended when the sequence has run
// out, which ends the write.
ErrCode WriteItem(CellAddr a, const FillPattern& p, int64_t k, char prefix, bool* ended) {
    long double v = 0;
    std::string text;
    bool isText = false;
    if (!FillItemAt(p, k, &v, &text, &isText)) {
        *ended = true;
        return kErrOk;
    }
    return isText ? StoreLabel(a, text, prefix) : CellStoreNumberValue(a, v);
}

// The formats of one cell over a rectangle of cells, a row at a time,
// leaving out the cells the keep test names.
template <typename Keep>
ErrCode FormatsOver(const RangeRecord& target, AttrWord word, Keep keep) {
    const int c0 = AddrColumn(target.start), n = Columns(target);
    std::vector<AttrWord> words(static_cast<size_t>(n));
    for (int s = AddrSheet(target.start); s <= AddrSheet(target.end); ++s)
        for (int row = AddrRow(target.start); row <= AddrRow(target.end); ++row) {
            CellAddr a = AddrMake(static_cast<uint32_t>(c0), static_cast<uint32_t>(row), static_cast<uint32_t>(s));
            CellAttrRunGet(a, n, words.data());
            bool change = false;
            for (int i = 0; i < n; ++i) {
                CellAddr at = AddrMake(static_cast<uint32_t>(c0 + i), static_cast<uint32_t>(row), static_cast<uint32_t>(s));
                if (keep(at) || words[static_cast<size_t>(i)] == word) continue;
                words[static_cast<size_t>(i)] = word;
                change = true;
            }
            if (change)
                if (ErrCode e = CellAttrWordsSet(a, n, words.data(), 0)) return e;
        }
    return kErrOk;
}

// No sequence: every cell of the block takes the first cell as it is, with
// its formats unless the file is locked against them.
ErrCode CopyFirstOver(const RangeRecord& target, bool formats) {
    CellAddr first = target.start;
    if (formats) return RangeCopy(RangeMake(first, first), target);
    for (int s = AddrSheet(target.start); s <= AddrSheet(target.end); ++s)
        for (int c = AddrColumn(target.start); c <= AddrColumn(target.end); ++c)
            for (int row = AddrRow(target.start); row <= AddrRow(target.end); ++row) {
                CellAddr a = AddrMake(static_cast<uint32_t>(c), static_cast<uint32_t>(row), static_cast<uint32_t>(s));
                if (a == first) continue;
                if (ErrCode e = CellCopyTo(first, a)) return e;
            }
    return kErrOk;
}

// ---- the lines of a dragged block ----

// Whether every cell of the line continues the pattern its first begins.
bool LineHolds(FillPattern* p, const std::vector<CellAddr>& line) {
    if (line.size() < 2) return true;
    bool matched = false;
    if (FillMatchSecond(line[0], line[1], p, &matched) != kErrOk || !matched) return false;
    for (size_t i = 2; i < line.size(); ++i)
        if (!FillMatchAt(*p, line[i], static_cast<int64_t>(i))) return false;
    return true;
}

// A lone cell dragged up or left counts down: its own step is the one
// that leads down the sheet.
void Backward(FillPattern* p) {
    p->step = -p->step;
    p->stepValue = -p->stepValue;
}

// One line of the source continued into its target, both in the order the
// drag runs (from the far side of the block towards the gained cells).
ErrCode FillDragLine(const std::vector<CellAddr>& line, const std::vector<CellAddr>& target, bool locked,
                     bool backward) {
    FillPattern p;
    bool fillable = false;
    if (ErrCode e = FillClassify(&p, line[0], &fillable)) return e;
    if (backward && line.size() == 1) Backward(&p);
    bool holds = fillable && LineHolds(&p, line);
    if (fillable && !holds && p.kind == kFillKindQuarter) {
        // Quarters that step out of 1..4 are a text with a number.
        FillPattern q;
        FillClassify(&q, line[0], &fillable);
        q.kind = kFillKindTextNumber;
        holds = LineHolds(&q, line);
        if (holds) p = q;
    }
    const char prefix = locked ? '\'' : p.labelPrefix;
    size_t written = 0;
    if (holds) {
        for (; written < target.size(); ++written) {
            bool ended = false;
            ErrCode e = WriteItem(target[written], p, static_cast<int64_t>(line.size() + written), prefix, &ended);
            if (e) return e;
            if (ended) break;
        }
    }
    // The source line repeated along the target: its formats after a
    // written sequence, else the cells themselves.
    for (size_t i = 0; i < target.size(); ++i) {
        CellAddr from = line[i % line.size()];
        if (holds) {
            if (locked) continue;
            if (ErrCode e = CellAttrCopy(target[i], from, true)) return e;
            continue;
        }
        if (ErrCode e = CellCopyTo(from, target[i])) return e;
        if (!locked)
            if (ErrCode e = CellAttrCopy(target[i], from, true)) return e;
    }
    return kErrOk;
}

ErrCode EraseReleased(const RangeRecord& r, bool locked) {
    if (ErrCode e = RangeCheckProtected(r)) return e;
    if (ErrCode e = RangeClear(r)) return e;
    if (locked) return kErrOk;
    return FormatsOver(r, kAttrInitial, [](CellAddr) { return false; });
}

// The block becomes the selection, anchored at the corner away from the
// pointer, which stays where the mouse let go when that lies in it.
void SelectBlock(const RangeRecord& block) {
    SelListClear();
    CellAddr pointer = CellPointerGet();
    if (!AddrInRange(pointer, block.start, block.end)) {
        GotoCell(block.end);
        pointer = block.end;
    }
    if (OneCell(block)) return;
    const int c = AddrColumn(pointer), r = AddrRow(pointer);
    const int left = AddrColumn(block.start), right = AddrColumn(block.end);
    const int top = AddrRow(block.start), bottom = AddrRow(block.end);
    CellAddr anchor = At(c - left >= right - c ? left : right, r - top >= bottom - r ? top : bottom, AddrSheet(block.start));
    SelListAppend(RangeMake(anchor, pointer));
}

std::string CutName(const std::string& name) {
    if (name.size() <= static_cast<size_t>(kSheetNameBytes)) return name;
    const char* s = name.c_str();
    return std::string(s, static_cast<size_t>(TmbcsCharStart(s, s + kSheetNameBytes) - s));
}

}  // namespace

ErrCode FillWrite(const RangeRecord& in, int sourceCount, const FillPattern& p, bool formats) {
    RangeRecord r = Ordered(in);
    const CellAddr first = r.start;
    if (!FillKindFillable(p.kind)) return CopyFirstOver(r, formats);
    const char prefix = formats ? p.labelPrefix : '\'';
    int64_t k = 0;
    std::vector<CellAddr> source;
    bool ended = false;
    for (int s = AddrSheet(r.start); s <= AddrSheet(r.end) && !ended; ++s)
        for (int c = AddrColumn(r.start); c <= AddrColumn(r.end) && !ended; ++c)
            for (int row = AddrRow(r.start); row <= AddrRow(r.end) && !ended; ++row, ++k) {
                CellAddr a = At(c, row, s);
                if (k < sourceCount) {
                    source.push_back(a);
                    continue;
                }
                if (ErrCode e = WriteItem(a, p, k, prefix, &ended)) return e;
            }
    if (!formats) return kErrOk;
    AttrWord word = CellAttrRawGet(first);
    return FormatsOver(r, word, [&](CellAddr a) { return std::find(source.begin(), source.end(), a) != source.end(); });
}

ErrCode FillRange(const RangeRecord& in, bool skipSecond) {
    RangeRecord r = Ordered(in);
    FillPattern p;
    bool fillable = false;
    if (ErrCode e = FillClassify(&p, r.start, &fillable)) return e;
    int sourceCount = 1;
    if (!skipSecond && fillable) {
        CellAddr second = NextCell(r.start, r);
        bool matched = false;
        if (second != kAddrNone && !Blank(second)) {
            if (ErrCode e = FillMatchSecond(r.start, second, &p, &matched)) return e;
        }
        if (matched) sourceCount = 2;
    }
    const bool formats = !Locked(r.start);
    ErrCode err = FillWrite(r, sourceCount, p, formats);
    if (!err && formats) err = ModelFitRowHeights(r, 0, 1);
    return err;
}

ErrCode FillCommand(const RangeRecord* range) {
    FillListsHold lists;
    UndoUnit unit;
    if (range != nullptr && range->start != kAddrNone && range->end != kAddrNone && !OneCell(Ordered(*range))) {
        RangeRecord r = Ordered(*range);
        if (ErrCode e = RangeCheckProtected(r)) return e;
        return unit.Finish(FillRange(r, false));
    }
    std::vector<RangeRecord> ranges;
    SelIter it;
    RangeRecord r;
    for (int more = SelListNext(true, &r, &it, true); more; more = SelListNext(false, &r, &it, true)) {
        ranges.push_back(Ordered(r));
    }
    for (const RangeRecord& each : ranges)
        if (ErrCode e = RangeCheckProtected(each)) return e;
    for (const RangeRecord& each : ranges) {
        if (OneCell(each)) continue;
        if (ErrCode e = FillRange(each, false)) return unit.Finish(e);
    }
    return unit.Finish(kErrOk);
}

ErrCode FillDragExtend(const RangeRecord& sourceIn, CellAddr corner) {
    const RangeRecord s = Ordered(sourceIn);
    if (corner == kAddrNone || AddrSheet(corner) != AddrSheet(s.start) || Sheets(s) != 1) return kErrOk;
    const int top = AddrRow(s.start), bottom = AddrRow(s.end), left = AddrColumn(s.start), right = AddrColumn(s.end);
    const int sheet = AddrSheet(s.start);
    const int row = AddrRow(corner), column = AddrColumn(corner);
    // The new extent: past the block's first row or column the drag grows
    // it up or left, else it runs from the block's first cell to the mouse.
    const int newTop = std::min(row, top), newBottom = row < top ? bottom : row;
    const int newLeft = std::min(column, left), newRight = column < left ? right : column;
    if (newTop == top && newBottom == bottom && newLeft == left && newRight == right) return kErrOk;
    const bool locked = Locked(s.start);
    FillListsHold lists;
    // What is given up and what is gained, each checked before anything
    // changes.
    const int keptBottom = std::min(bottom, newBottom), keptRight = std::min(right, newRight);
    std::vector<RangeRecord> released, gained;
    if (newBottom < bottom) released.push_back(RangeMake(At(left, newBottom + 1, sheet), s.end));
    if (newRight < right) released.push_back(RangeMake(At(newRight + 1, top, sheet), At(right, keptBottom, sheet)));
    if (newBottom > bottom) gained.push_back(RangeMake(At(left, bottom + 1, sheet), At(keptRight, newBottom, sheet)));
    if (newTop < top) gained.push_back(RangeMake(At(left, newTop, sheet), At(keptRight, top - 1, sheet)));
    if (newRight > right) gained.push_back(RangeMake(At(right + 1, newTop, sheet), At(newRight, newBottom, sheet)));
    if (newLeft < left) gained.push_back(RangeMake(At(newLeft, newTop, sheet), At(left - 1, newBottom, sheet)));
    for (const RangeRecord& r : released)
        if (ErrCode e = RangeCheckProtected(r)) return e;
    for (const RangeRecord& r : gained)
        if (ErrCode e = RangeCheckProtected(r)) return e;
    UndoUnit unit;
    for (const RangeRecord& r : released)
        if (ErrCode e = EraseReleased(r, locked)) return unit.Finish(e);
    // The block's columns go on up or down first; then its rows, as tall
    // as they have become, left or right.
    int t = top, b = keptBottom, l = left, r = keptRight;
    auto lines = [&](bool rows, bool backward, int gain) -> ErrCode {
        const int count = rows ? r - l + 1 : b - t + 1;
        const int length = rows ? b - t + 1 : r - l + 1;
        std::vector<CellAddr> line(static_cast<size_t>(length)), target(static_cast<size_t>(gain));
        for (int i = 0; i < count; ++i) {
            for (int j = 0; j < length; ++j) {
                int k = backward ? length - 1 - j : j;
                line[static_cast<size_t>(j)] = rows ? At(l + i, t + k, sheet) : At(l + k, t + i, sheet);
            }
            for (int j = 0; j < gain; ++j) {
                int k = backward ? -1 - j : length + j;
                target[static_cast<size_t>(j)] = rows ? At(l + i, t + k, sheet) : At(l + k, t + i, sheet);
            }
            if (ErrCode e = FillDragLine(line, target, locked, backward)) return e;
        }
        return kErrOk;
    };
    ErrCode err = kErrOk;
    if (!err && newBottom > b) err = lines(true, false, newBottom - b);
    if (!err && newTop < t) err = lines(true, true, t - newTop);
    t = newTop;
    b = std::max(b, newBottom);
    if (!err && newRight > r) err = lines(false, false, newRight - r);
    if (!err && newLeft < l) err = lines(false, true, l - newLeft);
    if (!err && !locked)
        for (const RangeRecord& g : gained)
            if (!err) err = ModelFitRowHeights(g, 0, 1);
    if (err) return unit.Finish(err);
    SelectBlock(RangeMake(At(newLeft, newTop, sheet), At(newRight, newBottom, sheet)));
    return unit.Finish(kErrOk);
}

ErrCode FillSheetNames(const char* name, int first, int count, bool after) {
    if (name == nullptr || !*name || count <= 0) return kErrOk;
    FillPattern p;
    if (ErrCode e = FillClassifyText(&p, name)) return e;
    if (!FillKindIsLabel(p.kind)) return kErrOk;
    for (int i = 0; i < count; ++i) {
        // After the sheet the names go on from it; before it they lead up
        // to it.
        int64_t k = after ? i + 1 : i - count;
        // Before a text's number there are no numbers below 0 to name by.
        if (p.kind == kFillKindTextNumber && p.startIndex + k < 0) continue;
        long double unused = 0;
        std::string text;
        bool isText = false;
        if (!FillItemAt(p, k, &unused, &text, &isText)) break;
        ErrCode e = SheetNameSet(first + i, CutName(text).c_str());
        if (e == kErrMemFull) return e;
    }
    return kErrOk;
}
