/*
 * Rewraps the text labels in the first column of a range to the range's full width, and inserts
 * page break rows. Justify goes sheet by sheet and calls ReflowLine row by row; a call finishes
 * its own row and hands any overflow to the row below, which the next call takes up. Rows are
 * closed up or opened only within the area. A sheet's run ends at the first row without text or
 * with a '|' label, the prefix PageBreakInsert stores.
 */
#include "model/analysis/justify.h"

#include <cstring>
#include <string>

#include "core/files/openfiles.h"
#include "model/analysis/common.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/structure/structure.h"
#include "model/views/viewquery.h"

namespace {

constexpr size_t kJoinMax = 512;
constexpr size_t kLineMax = 511;
constexpr size_t kPrependMax = 510;
constexpr int kDefaultColumnWidth = 9;

struct Area {
    int sheet;
    int firstColumn, lastColumn;
    int firstRow, lastRow;
    int width;   // characters
    CellAddr At(int column, int row) const { return AddrMake(column, row, sheet); }
};

// How many bytes of text fit the area's width, as the sheet display
// measures them in the font of the range's first cell; without a display,
// one byte to a column character.
size_t FitBytes(const Area& a, const std::string& text) {
    const int width = a.width < 0 ? 0 : a.width;
    if (auto fit = ModelViewQueriesGet().textFitInWidth) {
        uint16_t bytes = 0;
        fit(a.At(a.firstColumn, a.firstRow), text.c_str(), width, &bytes);
        return bytes < text.size() ? bytes : text.size();
    }
    return text.size() < static_cast<size_t>(width) ? text.size() : static_cast<size_t>(width);
}

bool Fits(const Area& a, const std::string& text) { return FitBytes(a, text) >= text.size(); }

bool Reflowable(const Area& a, int row) {
    if (row > a.lastRow) return false;
    CellAddr c = a.At(a.firstColumn, row);
    const char* t = TextCellAt(c);
    return t != nullptr && LabelPrefixAt(c) != '|';
}

std::string LabelAt(const Area& a, int row) {
    const char* t = TextCellAt(a.At(a.firstColumn, row));
    return t ? t : "";
}

// Rows from..from+count-1 of the area's columns move by delta rows.
ErrCode MoveRows(const Area& a, int from, int count, int delta) {
    if (count <= 0 || delta == 0) return kErrOk;
    for (int k = 0; k < count; ++k) {
        // The direction keeps a row from being overwritten before it has moved: rows 5 to 7 go
        // down one in the order 7, 6, 5, and up one as 5, 6, 7.
        int row = delta < 0 ? from + k : from + count - 1 - k;
        for (int c = a.firstColumn; c <= a.lastColumn; ++c) {
            CellRef ref = 0;
            if (ErrCode err = CellTake(a.At(c, row), &ref, false)) return err;
            if (ErrCode err = CellErase(a.At(c, row + delta))) return err;
            if (ref != kCellRefEmpty) {
                if (ErrCode err = CellReplaceRef(a.At(c, row + delta), ref)) return err;
            }
        }
    }
    return kErrOk;
}

ErrCode ClearRows(const Area& a, int from, int to) {
    for (int row = from; row <= to; ++row)
        for (int c = a.firstColumn; c <= a.lastColumn; ++c)
            if (ErrCode err = CellErase(a.At(c, row))) return err;
    return kErrOk;
}

ErrCode Store(const Area& a, int row, const std::string& text) {
    return CellStoreText(a.At(a.firstColumn, row), text.c_str(), '\'');
}

// The longest prefix (in bytes) that fits the width, at most kLineMax.
size_t FitLength(const Area& a, const std::string& text) {
    size_t n = FitBytes(a, text);
    return n > kLineMax ? kLineMax : n;
}

// Reflows the line at row r; *lastRow shrinks when rows are consumed.
ErrCode ReflowLine(Area& a, int r) {
    std::string text = LabelAt(a, r);
    int consumed = 1;
    // Another row is joined only while the text so far still fits, so joining stops with the first
    // row that overflows. consumed counts the rows taken, r included.
    while (Fits(a, text) && text.size() < kJoinMax && Reflowable(a, r + consumed)) {
        text += ' ';
        text += LabelAt(a, r + consumed);
        ++consumed;
    }
    if (text.size() > kJoinMax) text.resize(kJoinMax);
    size_t cut = FitLength(a, text);
    std::string line = text, rest;
    if (cut < text.size()) {
        // Back to the last blank that the line may end at; a word wider
        // than the width stays whole.
        size_t b = text.rfind(' ', cut);
        // The search starts at cut itself, so a blank just past the fitting bytes counts. In
        // "hello world again" a cut of 10 gives "hello" and "world again", a cut of 11 "hello
        // world" and "again". With no such blank, rest stays empty and the text stays on one line.
        if (b != std::string::npos && b > 0) {
            size_t lineEnd = b;
            while (lineEnd > 0 && text[lineEnd - 1] == ' ') --lineEnd;
            size_t restStart = b;
            while (restStart < text.size() && text[restStart] == ' ') ++restStart;
            if (lineEnd > 0) {
                line = text.substr(0, lineEnd);
                rest = text.substr(restStart);
            }
        }
    }
    if (ErrCode err = Store(a, r, line)) return err;
    if (rest.empty()) {
        int after = r + consumed;
        int count = a.lastRow - after + 1;
        // The joined rows now fill one, so those below close up. With r = 1, 3 rows taken and last
        // row 10, rows 4 to 10 move to 2 to 8, then 9 and 10 are cleared.
        if (consumed > 1) {
            if (ErrCode err = MoveRows(a, after, count, -(consumed - 1))) return err;
            if (ErrCode err = ClearRows(a, a.lastRow - consumed + 2, a.lastRow)) return err;
        }
        return kErrOk;
    }
    if (consumed == 1) {
        if (r >= a.lastRow) return kErrJustifyNoRoom;
        // No row was freed by joining, so the overflow goes in front of the next label if the sum
        // stays below kPrependMax; otherwise a row has to be opened.
        if (Reflowable(a, r + 1)) {
            std::string next = LabelAt(a, r + 1);
            if (rest.size() + 1 + next.size() < kPrependMax) return Store(a, r + 1, rest + " " + next);
        }
        if (CellKind(CellRefGet(a.At(a.firstColumn, a.lastRow))) != kCellBlank) return kErrJustifyNoRoom;
        // Opening a row overwrites the area's last row, so that row must be blank in all columns.
        for (int c = a.firstColumn; c <= a.lastColumn; ++c)
            if (CellKind(CellRefGet(a.At(c, a.lastRow))) != kCellBlank) return kErrJustifyNoRoom;
        // With r = 3 and last row 10, rows 4 to 9 move to 5 to 10, which leaves row 4 for the
        // overflow.
        if (ErrCode err = MoveRows(a, r + 1, a.lastRow - 1 - r, 1)) return err;
        return Store(a, r + 1, rest);
    }
    // Row r + 1 was among the joined rows, so it can take the overflow without a row being opened.
    // The label after them joins it if short enough.
    int q = r + consumed;
    if (Reflowable(a, q)) {
        std::string next = LabelAt(a, q);
        if (rest.size() + 1 + next.size() < kPrependMax) {
            rest += " " + next;
            ++consumed;
        }
    }
    if (ErrCode err = Store(a, r + 1, rest)) return err;
    int after = r + consumed;
    // Two rows stay in use: 4 taken leave 2 to close up, 2 taken leave nothing to move.
    int shift = consumed - 2;
    if (shift > 0) {
        if (ErrCode err = MoveRows(a, after, a.lastRow - after + 1, -shift)) return err;
        if (ErrCode err = ClearRows(a, a.lastRow - shift + 1, a.lastRow)) return err;
    }
    return kErrOk;
}

ErrCode Justify(const RangeRecord& in) {
    if (!RangeIsPlain(in)) return kErrNotARange;
    RangeRecord r = RangeOrdered(in);
    FileId file = FileOfSheet(AddrSheet(r.start));
    if (file >= 0 && FileOfSheet(AddrSheet(r.end)) != file) return kErrNotARange;
    if (file >= 0 && FileIsLocked(file)) return kErrFileSealed;
    for (int s = AddrSheet(r.start); s <= AddrSheet(r.end); ++s) {
        if (SheetAttrDefault(s) & kAttrProtected) return kErrSheetProtected;
        Area a;
        a.sheet = s;
        a.firstColumn = AddrColumn(r.start);
        a.lastColumn = AddrColumn(r.end);
        a.firstRow = AddrRow(r.start);
        // A one-row range stands for everything from that row to the bottom of the sheet.
        a.lastRow = AddrRow(r.end) == a.firstRow ? kMaxRow : AddrRow(r.end);
        a.width = 0;
        for (int c = a.firstColumn; c <= a.lastColumn; ++c) a.width += JustifyColumnWidth(s, c);
        RangeRecord area = RangeMake(a.At(a.firstColumn, a.firstRow), a.At(a.lastColumn, a.lastRow));
        // The area is saved for undo before its first change. RangeEditFinish below also runs
        // after a reflow error, so a begun change is finished before the error is returned.
        if (ErrCode err = RangeChangeBegin(area, kRangeUndoSave)) return err;
        ErrCode err = kErrOk;
        for (int row = a.firstRow; err == kErrOk && Reflowable(a, row); ++row) err = ReflowLine(a, row);
        RangeEditFinish();
        if (err) return err;
    }
    return kErrOk;
}

}  // namespace

int JustifyColumnWidth(int sheet, int column) {
    HWND w = ModelActiveSheetWindow();
    int width = w ? ModelWindowColWidth(w, sheet, column, false) : 0;
    return width > 0 ? width : kDefaultColumnWidth;
}

ErrCode JustifyRange(const RangeRecord& range) {
    return AnalysisEventBracket(kEventJustify, &range, [&] { return Justify(range); });
}

ErrCode PageBreakInsert(CellAddr pointer, bool group, CellAddr* next) {
    int first = AddrSheet(pointer), last = first;
    if (group) {
        FileId file = FileOfSheet(AddrSheet(pointer));
        int f = 0, l = 0;
        if (file >= 0 && FileSheetRange(file, &f, &l)) {
            first = f;
            last = l;
        }
    }
    for (int s = first; s <= last; ++s) {
        CellAddr at = AddrMake(AddrColumn(pointer), AddrRow(pointer), s);
        // All the sheets are checked before the insertion, so one protected cell stops the command
        // with no sheet changed.
        if (ErrCode err = CellCheckProtected(at)) return err;
    }
    RangeRecord rows = RangeMake(AddrMake(AddrColumn(pointer), AddrRow(pointer), first),
                                 AddrMake(AddrColumn(pointer), AddrRow(pointer), last));
    if (ErrCode err = RowsInsert(rows)) return err;
    for (int s = first; s <= last; ++s)
        if (ErrCode err = CellStoreText(AddrMake(AddrColumn(pointer), AddrRow(pointer), s), "::", '|')) return err;
    // pointer + 1 is the cell one row down; on the last row the pointer stays where it is.
    if (next) *next = AddrRow(pointer) < kMaxRow ? pointer + 1 : pointer;
    return kErrOk;
}
