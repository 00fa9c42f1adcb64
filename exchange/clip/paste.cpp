#include "exchange/clip/paste.h"

#include <vector>

#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "exchange/clip/clip.h"
#include "exchange/clip/cliptext.h"
#include "model/attrs/attrs.h"
#include "model/attrs/rowheights.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/numbers/parse.h"
#include "model/recalc/recalc.h"
#include "model/structure/copymove.h"

namespace {

// Axes of a block: 0 rows, 1 columns, 2 sheets.
struct Box {
    int lo[3];
    int hi[3];
};
constexpr int kAxisMax[3] = {kMaxRow, kMaxColumn, kMaxSheet};

// The addresses of a range's stored cells, taken before any of them changes.
std::vector<CellAddr> StoredCells(const RangeRecord& r) {
    std::vector<CellAddr> cells;
    RangeForEachStored(r.start, r.end, kFilterStored,
                       [](void* p, CellAddr a, CellRef) {
                           static_cast<std::vector<CellAddr>*>(p)->push_back(a);
                           return 0;
                       },
                       &cells);
    return cells;
}

Box BoxOf(const RangeRecord& r) {
    return Box{{AddrRow(r.start), AddrColumn(r.start), AddrSheet(r.start)},
               {AddrRow(r.end), AddrColumn(r.end), AddrSheet(r.end)}};
}
CellAddr AddrOf(const int v[3]) {
    return AddrMake(static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[2]));
}
RangeRecord RangeOf(const Box& b) { return RangeMake(AddrOf(b.lo), AddrOf(b.hi)); }
int Extent(const Box& b, int ax) { return b.hi[ax] - b.lo[ax] + 1; }

// The last sheet of the file that holds a sheet (-1 when none holds it).
int LastSheetOfFile(int sheet) { return FileLastSheetIndex(FileOfSheet(sheet)); }

// Contents (as formulas or as values) and attribute words of the source
// over one tile, without the other: the worksheet copy always takes both.
ErrCode CopyPartsTile(const Box& src, const Box& tile, bool contents, bool formats, bool values) {
    RangeRecord target = RangeOf(tile);
    if (contents) {
        if (ErrCode e = RangeCheckProtected(target)) return e;
        if (ErrCode e = RangeChangeBegin(target, 0)) return e;
        // Visited away from the source, so that an overlapping source cell
        // is read before it is overwritten.
        int step[3], begin[3];
        for (int ax = 0; ax < 3; ++ax) {
            bool down = tile.lo[ax] > src.lo[ax];
            step[ax] = down ? -1 : 1;
            begin[ax] = down ? tile.hi[ax] : tile.lo[ax];
        }
        ErrCode err = kErrOk;
        for (int i2 = 0; i2 < Extent(tile, 2) && !err; ++i2) {
            for (int i1 = 0; i1 < Extent(tile, 1) && !err; ++i1) {
                for (int i0 = 0; i0 < Extent(tile, 0) && !err; ++i0) {
                    int at[3] = {begin[0] + step[0] * i0, begin[1] + step[1] * i1, begin[2] + step[2] * i2};
                    int from[3];
                    for (int ax = 0; ax < 3; ++ax) {
                        from[ax] = Extent(src, ax) > 1 ? src.lo[ax] + at[ax] - tile.lo[ax] : src.lo[ax];
                    }
                    err = CellCopyTo(AddrOf(from), AddrOf(at), values);
                }
            }
        }
        RangeEditFinish();
        if (err) return err;
    }
    // Attribute words name styles of their own file's pool: into another
    // file each cell's attributes are carried through that file's pool.
    if (formats && FileOfSheet(src.lo[2]) != FileOfSheet(tile.lo[2])) {
        for (int sheet = tile.lo[2]; sheet <= tile.hi[2]; ++sheet) {
            for (int row = tile.lo[0]; row <= tile.hi[0]; ++row) {
                for (int column = tile.lo[1]; column <= tile.hi[1]; ++column) {
                    int at[3] = {row, column, sheet};
                    int from[3];
                    for (int ax = 0; ax < 3; ++ax) {
                        from[ax] = Extent(src, ax) > 1 ? src.lo[ax] + at[ax] - tile.lo[ax] : src.lo[ax];
                    }
                    if (ErrCode e = CellAttrCopy(AddrOf(at), AddrOf(from), true)) return e;
                }
            }
        }
    } else if (formats) {
        int width = Extent(tile, 1);
        std::vector<AttrWord> from(static_cast<size_t>(Extent(src, 1))), words(static_cast<size_t>(width));
        for (int sheet = tile.lo[2]; sheet <= tile.hi[2]; ++sheet) {
            for (int row = tile.lo[0]; row <= tile.hi[0]; ++row) {
                int srcRow = Extent(src, 0) > 1 ? src.lo[0] + row - tile.lo[0] : src.lo[0];
                int srcSheet = Extent(src, 2) > 1 ? src.lo[2] + sheet - tile.lo[2] : src.lo[2];
                int at[3] = {srcRow, src.lo[1], srcSheet};
                CellAttrWordsGet(AddrOf(at), Extent(src, 1), from.data(), 0);
                for (int c = 0; c < width; ++c) words[static_cast<size_t>(c)] = from[Extent(src, 1) > 1 ? c : 0];
                int to[3] = {row, tile.lo[1], sheet};
                if (ErrCode e = CellAttrWordsSet(AddrOf(to), width, words.data(), 0)) return e;
            }
        }
    }
    return kErrOk;
}

ErrCode CopyTile(const Box& src, const Box& tile, uint16_t parts) {
    bool contents = (parts & kClipPartContents) != 0;
    bool formats = (parts & kClipPartFormats) != 0;
    bool values = (parts & kClipPartValues) != 0;
    if (contents && formats) {
        return values ? RangeCopyValues(RangeOf(src), RangeOf(tile)) : RangeCopy(RangeOf(src), RangeOf(tile));
    }
    return CopyPartsTile(src, tile, contents, formats, values);
}

// Whether the field reads as a number up to its end or to blanks only; the
// number is then on the value stack.
bool PlainNumber(const std::string& field) {
    int length = static_cast<int>(field.size());
    int used = TextParseNumber(length, field.c_str());
    if (used <= 0) return false;
    int whole = used;
    while (whole < length && field[static_cast<size_t>(whole)] == ' ') ++whole;
    if (whole == length) return true;
    ValDrop();
    return false;
}

}  // namespace

ErrCode ClipPasteBlock(const RangeRecord& target, int rows, int columns, int sheets, bool selectionGiven,
                       RangeRecord* block) {
    Box t = BoxOf(target);
    const int n[3] = {rows, columns, sheets};
    Box b = t;
    for (int ax = 0; ax < 3; ++ax) {
        int use = selectionGiven && n[ax] == 1 ? Extent(t, ax) : n[ax];
        b.hi[ax] = b.lo[ax] + use - 1;
        if (b.hi[ax] > kAxisMax[ax]) return ax == 2 ? kErrCombineTooManySheets : kErrStylePoolFull;
    }
    if (b.hi[2] > LastSheetOfFile(b.lo[2])) return kErrCombineTooManySheets;
    *block = RangeOf(b);
    return kErrOk;
}

ErrCode ClipCopyCells(const RangeRecord& source, const RangeRecord& target, uint16_t parts, bool selectionGiven) {
    Box src = BoxOf(source);
    const int n[3] = {Extent(src, 0), Extent(src, 1), Extent(src, 2)};
    RangeRecord blockRange;
    if (ErrCode e = ClipPasteBlock(target, n[0], n[1], n[2], selectionGiven, &blockRange)) return e;
    UndoUnit unit;
    return unit.Finish(CopyTile(src, BoxOf(blockRange), parts));
}

ErrCode ClipMoveCells(const RangeRecord& source, const RangeRecord& target, uint16_t parts, RangeRecord* moved) {
    Box src = BoxOf(source);
    Box to = src;
    Box t = BoxOf(target);
    for (int ax = 0; ax < 3; ++ax) {
        to.lo[ax] = t.lo[ax];
        to.hi[ax] = t.lo[ax] + Extent(src, ax) - 1;
        if (to.hi[ax] > kAxisMax[ax]) return ax == 2 ? kErrCombineTooManySheets : kErrStylePoolFull;
    }
    if (to.hi[2] > LastSheetOfFile(to.lo[2])) return kErrCombineTooManySheets;
    *moved = RangeOf(to);
    if ((parts & kClipPartFormats) == kClipPartFormats && (parts & kClipPartContents) != 0) {
        // Cut in one file and pasted into another: the other file gets a
        // copy and the cut cells are emptied, since references cannot
        // follow cells out of their file.
        return RangeMoveBetweenFiles(source, *moved);
    }
    // Without the formats (a locked file keeps them) the contents are
    // copied and the cells left behind emptied.
    UndoUnit unit;
    if (ErrCode e = CopyPartsTile(src, to, true, false, false)) return unit.Finish(e);
    const std::vector<CellAddr> left = StoredCells(source);
    ErrCode err = kErrOk;
    for (CellAddr a : left) {
        bool inside = AddrRow(a) >= to.lo[0] && AddrRow(a) <= to.hi[0] && AddrColumn(a) >= to.lo[1] &&
                      AddrColumn(a) <= to.hi[1] && AddrSheet(a) >= to.lo[2] && AddrSheet(a) <= to.hi[2];
        if (!inside && !err) err = CellErase(a);
    }
    return unit.Finish(err);
}

ErrCode ClipPasteText(const std::string& text, const RangeRecord& target, uint16_t parts, bool selectionGiven) {
    ClipTextGrid sheets;
    ClipTextSplit(text, &sheets);
    if (sheets.size() == 1 && sheets[0].empty()) return kErrClipEmpty;
    // Text carries no formats.
    if ((parts & kClipPartContents) == 0) return kErrOk;
    int rows = 1, columns = 1, sheetCount = 1;
    ClipTextExtent(text, &rows, &columns, &sheetCount);
    RangeRecord blockRange;
    if (ErrCode e = ClipPasteBlock(target, rows, columns, sheetCount, selectionGiven, &blockRange)) return e;
    if (ErrCode e = RangeCheckProtected(blockRange)) return e;
    Box b = BoxOf(blockRange);
    UndoUnit unit;
    ErrCode err = kErrOk;
    for (int sheet = b.lo[2]; sheet <= b.hi[2] && !err; ++sheet) {
        const auto& grid = sheets[static_cast<size_t>(sheet - b.lo[2]) % sheets.size()];
        for (int row = b.lo[0]; row <= b.hi[0] && !err; ++row) {
            size_t r = static_cast<size_t>(row - b.lo[0]) % static_cast<size_t>(rows);
            for (int column = b.lo[1]; column <= b.hi[1] && !err; ++column) {
                size_t c = static_cast<size_t>(column - b.lo[1]) % static_cast<size_t>(columns);
                std::string field = r < grid.size() && c < grid[r].size() ? grid[r][c] : std::string();
                if (ClipStripLeadingBlanks()) {
                    size_t first = field.find_first_not_of(' ');
                    field.erase(0, first == std::string::npos ? field.size() : first);
                }
                int at[3] = {row, column, sheet};
                CellAddr a = AddrOf(at);
                if (field.empty()) {
                    err = CellErase(a);
                } else if (PlainNumber(field)) {
                    // A field that reads whole as a number is that number.
                    err = CellStoreNumber(a);
                } else if (CellEnterTyped(a, field.c_str()) != 0) {
                    // What does not compile as a formula arrives as a label.
                    err = CellStoreText(a, field.c_str(), '\'');
                }
            }
        }
    }
    return unit.Finish(err);
}

ErrCode ClipClearRange(const RangeRecord& r, uint16_t operation) {
    UndoUnit unit;
    if ((operation & kClearContents) != 0) {
        if (ErrCode e = RangeCheckProtected(r)) return e;
        if (ErrCode e = RangeClear(r)) return unit.Finish(e);
    }
    if ((operation & kClearFormats) != 0) {
        Box b = BoxOf(r);
        int width = Extent(b, 1);
        std::vector<AttrWord> words(static_cast<size_t>(width));
        for (int sheet = b.lo[2]; sheet <= b.hi[2]; ++sheet) {
            for (int row = b.lo[0]; row <= b.hi[0]; ++row) {
                int at[3] = {row, b.lo[1], sheet};
                CellAttrWordsGet(AddrOf(at), width, words.data(), 0);
                // Protection is no format: the cells keep theirs.
                for (AttrWord& w : words) w = (kAttrInitial & ~kAttrProtected) | (w & kAttrProtected);
                if (ErrCode e = CellAttrWordsSet(AddrOf(at), width, words.data(), 0)) return unit.Finish(e);
            }
        }
    }
    return unit.Finish(kErrOk);
}

ErrCode ClipPasteRefs(const RangeRecord& target, const RangeRecord& source, bool asQuery) {
    Box t = BoxOf(target);
    Box src = BoxOf(source);
    int sourceFile = FileOfSheet(src.lo[2]);
    bool otherFile = sourceFile != FileOfSheet(t.lo[2]);
    UndoUnit unit;
    ErrCode err = kErrOk;
    for (int ds = 0; ds < Extent(t, 2) && ds < Extent(src, 2) && !err; ++ds) {
        for (int dc = 0; dc < Extent(t, 1) && dc < Extent(src, 1) && !err; ++dc) {
            for (int dr = 0; dr < Extent(t, 0) && dr < Extent(src, 0) && !err; ++dr) {
                int from[3] = {src.lo[0] + dr, src.lo[1] + dc, src.lo[2] + ds};
                int at[3] = {t.lo[0] + dr, t.lo[1] + dc, t.lo[2] + ds};
                uint16_t options = 0;
                if (from[2] != at[2]) options |= kFmtSheet;
                if (otherFile) options |= kFmtPrefix | kFmtSheet;
                char text[kFilePrefixMax + 64] = {};
                text[0] = asQuery ? '?' : '+';
                RangeFormatText(RangeMake(AddrOf(from), AddrOf(from)), kAddrNone, static_cast<int16_t>(sourceFile),
                                text + 1, sizeof text - 1, options);
                int r = CellEnterTyped(AddrOf(at), text);
                if (r != 0) err = r < 0 ? kErrClipPasteRefused : static_cast<ErrCode>(r);
            }
        }
    }
    return unit.Finish(err);
}

namespace {

// The attribute words of a range with its formats reset as a clear resets
// them, row by row; the old words go to *old when it is given.
ErrCode FormatsReset(const Box& b, std::vector<AttrWord>* old) {
    int width = Extent(b, 1);
    std::vector<AttrWord> words(static_cast<size_t>(width));
    for (int sheet = b.lo[2]; sheet <= b.hi[2]; ++sheet) {
        for (int row = b.lo[0]; row <= b.hi[0]; ++row) {
            int at[3] = {row, b.lo[1], sheet};
            CellAttrWordsGet(AddrOf(at), width, words.data(), 0);
            if (old != nullptr) old->insert(old->end(), words.begin(), words.end());
            // Protection is no format: the cells keep theirs.
            for (AttrWord& w : words) w = (kAttrInitial & ~kAttrProtected) | (w & kAttrProtected);
            if (ErrCode e = CellAttrWordsSet(AddrOf(at), width, words.data(), 0)) return e;
        }
    }
    return kErrOk;
}

ErrCode FormatsPut(const Box& b, const std::vector<AttrWord>& words) {
    size_t width = static_cast<size_t>(Extent(b, 1));
    size_t at = 0;
    for (int sheet = b.lo[2]; sheet <= b.hi[2]; ++sheet) {
        for (int row = b.lo[0]; row <= b.hi[0] && at + width <= words.size(); ++row, at += width) {
            int first[3] = {row, b.lo[1], sheet};
            if (ErrCode e = CellAttrWordsSet(AddrOf(first), static_cast<int>(width), words.data() + at, 0)) return e;
        }
    }
    return kErrOk;
}

// Puts taken words back into their cells; a word that cannot be stored is
// freed.
ErrCode CellsPut(std::vector<std::pair<CellAddr, CellRef>>* cells) {
    ErrCode err = kErrOk;
    for (auto& [a, ref] : *cells) {
        if (ErrCode e = CellReplaceRef(a, ref)) {
            if (!err) err = e;
            if (CellRefType(ref) == kCellTypeFormula) FormulaRecordLink(ref);
            CellDataRelease(ref);
        }
    }
    cells->clear();
    return err;
}

}  // namespace

ErrCode ClipCutTake(const RangeRecord& r, uint16_t parts, ClipHeldCells* held) {
    ClipHeldCells out;
    out.range = r;
    Box b = BoxOf(r);
    UndoUnit unit;
    ErrCode err = kErrOk;
    if ((parts & kClipPartFormats) == kClipPartFormats) {
        out.formats = true;
        err = FormatsReset(b, &out.attrs);
    }
    if (!err && (parts & kClipPartContents) != 0) {
        const std::vector<CellAddr> stored = StoredCells(r);
        err = RangeChangeBegin(r, 0);
        for (size_t i = 0; i < stored.size() && !err; ++i) {
            CellRef ref = 0;
            err = CellTake(stored[i], &ref, true);
            if (!err && !CellRefIsEmpty(ref)) out.cells.emplace_back(stored[i], ref);
        }
        RangeEditFinish();
    }
    if (err) {
        // Back as it was: the cells take their words again (while the log
        // records, its roll-back then also undoes this).
        CellsPut(&out.cells);
        if (out.formats) FormatsPut(b, out.attrs);
        return unit.Finish(err);
    }
    *held = std::move(out);
    return kErrOk;
}

ErrCode ClipHeldRestore(ClipHeldCells* held) {
    ErrCode err = CellsPut(&held->cells);
    if (held->formats) {
        ErrCode e = FormatsPut(BoxOf(held->range), held->attrs);
        if (!err) err = e;
    }
    *held = ClipHeldCells{};
    return err;
}

void ClipHeldRelease(ClipHeldCells* held) {
    for (auto& [a, ref] : held->cells) {
        // A taken formula is out of the chain; its release takes it out
        // again, so it goes back in first.
        if (CellRefType(ref) == kCellTypeFormula) FormulaRecordLink(ref);
        CellDataRelease(ref);
    }
    *held = ClipHeldCells{};
}
