/*
 * Turns a row segment of a sheet into spans of character positions and passes them one by one to a
 * receiving routine, and makes the marks, numbers and letters that frame such text. RowTextWalk
 * sets up the shared walk state, then alternates a finder, which picks the cell, with the
 * receiver, which uses its span. The finders read that shared state, so they find cells only while
 * a walk runs. The host service at the end runs the same walk with an add-in's routines, copying
 * each span into a record in global memory.
 */
#include "display/services/rowwalk.h"

#include <algorithm>
#include <array>

#include "core/addin/abi.h"
#include "core/addin/host.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "display/state/state.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/cells/store.h"
#include "platform/kernel/memory.h"

namespace {

// The walk under way: the segment's first column, its column positions
// (x[k] for column first + k, x[0] = 0) and the view that gives widths.
struct Walk {
    bool running = false;
    int sheet = 0;
    int row = 0;
    int first = 0;
    int count = 0;
    std::array<uint16_t, kMaxColumn + 2> x{};
    const SheetView* view = nullptr;
    // The cell the last search found: the standard finder asks for it
    // again at the next pass, and needs no second look at the store.
    CellAddr found = kAddrNone;
};
// RowNextCell gets no walk argument and reads the segment, widths and last find from here.
// RowTextWalk therefore has to fill it before it calls a finder and put the earlier contents back
// when it ends.
Walk g_walk;

// Without a view or outside the sheet's columns the width is 0, which ColumnHidden takes as hidden
// left of the segment.
int ViewWidth(int column) {
    if (g_walk.view == nullptr || column < 0 || column > kMaxColumn) return 0;
    return g_walk.view->widths[column];
}

// A column that shows nothing: hidden left of the segment, or adding no
// room inside it.
bool ColumnHidden(int column) {
    if (column < g_walk.first) return ViewWidth(column) == 0;
    int k = column - g_walk.first;
    // Columns right of the segment have no position in x, so they count as hidden and the index
    // below stays within the filled part.
    if (k >= g_walk.count) return true;
    return g_walk.x[static_cast<size_t>(k + 1)] == g_walk.x[static_cast<size_t>(k)];
}

CellAddr At(int column) {
    return AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(g_walk.row),
                    static_cast<uint32_t>(g_walk.sheet));
}

}  // namespace

// Steps one column at a time and tests the bound column too before giving up. Filled cells in
// hidden columns are passed over. The row and sheet come from start, but hidden columns are judged
// by the walk's own view.
CellAddr RowNextCell(CellAddr start, int bound, int first) {
    if (!g_walk.running || start == kAddrNone) return kAddrNone;
    (void)first;
    if (start == g_walk.found) return start;
    int c = AddrColumn(start);
    int step = bound >= c ? 1 : -1;
    // The loop ends only when c equals bound, so a bound outside the sheet is first brought to its
    // edge column.
    bound = std::clamp(bound, 0, static_cast<int>(kMaxColumn));
    for (;; c += step) {
        CellAddr a = AddrMake(static_cast<uint32_t>(c), AddrRow(start), AddrSheet(start));
        if (!CellRefIsEmpty(CellRefGet(a))) {
            if (!ColumnHidden(c)) return g_walk.found = a;
            if (c == bound) return kAddrNone;
        }
        if (c == bound) return kAddrNone;
    }
}

// Only a search at the segment's first column looks left. If nothing visible is filled there, the
// empty first cell itself is returned, so the walk still hands over the blank stretch before the
// first entry.
CellAddr RowNextCellStandard(CellAddr cell, int last, int first, void*) {
    if (cell == kAddrNone) return kAddrNone;
    if (AddrColumn(cell) != first) return RowNextCell(cell, last, first);
    if (first == 0) return cell;
    // Leftwards: the cell itself when it holds something, else the label
    // nearest on its left that may run into the segment.
    CellAddr found = RowNextCell(cell, 0, first);
    return found != kAddrNone ? found : cell;
}

int32_t RowTextWalk(uint16_t firstColumnAndSheet, int row, int count, RowNextRoutine next,
                    RowReceiveRoutine receive, void* context) {
    int sheet = firstColumnAndSheet & 0xFF;
    int first = firstColumnAndSheet >> 8;
    if (row < 0 || row > kMaxRow || count <= 0 || next == nullptr || receive == nullptr) return -1;
    // Keeps first + count within the sheet, so that the widths, x and the attribute array are not
    // indexed past their ends.
    count = std::min(count, kMaxColumn + 1 - first);
    const WindowDisplayState& s = DisplayStateLive();
    const SheetView* view = SheetViewSelectIn(sheet, SheetViewTableOfPane(s, s.activePane));
    if (view == nullptr) return -1;
    // A walk from inside a receiving routine keeps the outer walk's state.
    Walk outer = g_walk;
    g_walk = Walk{};
    g_walk.running = true;
    g_walk.sheet = sheet;
    g_walk.row = row;
    g_walk.first = first;
    g_walk.count = count;
    g_walk.view = view;
    bool narrow = (s.viewFlags & kVfNarrowColumns) != 0;
    g_walk.x[0] = 0;
    for (int k = 0; k < count; ++k) {
        // The narrow view gives each column 2 characters whatever its own width, so x always grows
        // and ColumnHidden finds no hidden column inside the segment.
        int w = narrow ? 2 : ViewWidth(first + k);
        g_walk.x[static_cast<size_t>(k + 1)] = static_cast<uint16_t>(g_walk.x[static_cast<size_t>(k)] + w);
    }
    FmtSheetSelect(sheet);
    int last = first + count - 1;
    int32_t result = -1;
    CellAddr current = At(first);
    // The segment's attribute words, resolved at once on the first pass.
    std::array<AttrWord, kMaxColumn + 1> attrs{};
    bool attrsResolved = false;
    // The sheet's text setting for the display of values, looked up once.
    char sheetText[64] = {};
    const bool sheetTextSet = SheetAttrTextGet(sheet, sheetText, sizeof sheetText) && sheetText[0] != 0;
    // Every pass moves right of the last cell handed over: a finder that
    // answers further left cannot keep the walk going for ever.
    for (int pass = 0; pass <= kMaxColumn + 1; ++pass) {
        CellAddr e = next(current, last, first, context);
        // The finder may be an add-in's, so its answer is checked before it is used as an index. A
        // cell of another row or sheet, or one beyond the segment, ends the walk; on the first
        // pass the answer is then -1.
        if (e == kAddrNone || AddrRow(e) != row || AddrSheet(e) != sheet || AddrColumn(e) > last) break;
        int ec = AddrColumn(e);
        CellAddr following = kAddrNone;
        // After a cell left of the segment the search starts at the first column itself, otherwise
        // just right of the cell. The find is remembered, so the standard finder returns it at
        // once in the next pass.
        if (ec != last && count != 1) following = RowNextCell(At(ec < first ? first : ec + 1), last, first);
        int end = following != kAddrNone ? AddrColumn(following) : last + 1;
        // A new record for each pass keeps leftPart at 0 for cells inside the segment and offset
        // at 0 for one left of it.
        RowCellSpan span;
        span.cell = e;
        span.next = following;
        if (ec >= first) {
            size_t k = static_cast<size_t>(ec - first);
            span.offset = static_cast<uint16_t>(g_walk.x[k]);
            span.ownWidth = static_cast<uint16_t>(g_walk.x[k + 1] - g_walk.x[k]);
        } else {
            int left = 0;
            // Counts from the cell's own column up to the segment: a cell in B before a segment
            // starting at D, with widths of 9, gives 18.
            for (int c = ec; c < first; ++c) left += ViewWidth(c);
            span.leftPart = static_cast<uint16_t>(left);
            span.ownWidth = static_cast<uint16_t>(ViewWidth(ec));
        }
        // With C to F each 9 wide, x holds 0, 9, 18, 27, 36. If only C and E are filled, C gets
        // offset 0 and span 18, and E gets offset 18 and span 18, as its end is last + 1.
        span.span = static_cast<uint16_t>(g_walk.x[static_cast<size_t>(end - first)] - span.offset);
        if (!attrsResolved) {
            AttrWordsResolve(At(first), count, attrs.data());
            // A cell left of the segment borrows slot 0. With the standard finder this loses
            // nothing, since such a cell is chosen only when the first column is empty or hidden
            // and so is not handed over itself.
            if (ec < first) AttrWordsResolve(e, 1, attrs.data());
            attrsResolved = true;
        }
        span.attribute = attrs[static_cast<size_t>(ec < first ? 0 : ec - first)];
        span.sheetTextSet = sheetTextSet ? 1 : 0;
        span.sheetText = sheetTextSet ? sheetText : nullptr;
        result = receive(span, context);
        if (following == kAddrNone || AddrColumn(following) <= ec) break;
        current = following;
    }
    // Also clears the running flag after an outermost walk, so a later RowNextCell answers
    // kAddrNone.
    g_walk = outer;
    SheetViewSelectActive();
    return result;
}

const uint8_t* RenderViewWidths() {
    const WindowDisplayState& s = DisplayStateLive();
    int sheet = s.panes[s.activePane < kDisplayPanes ? s.activePane : 0].sheet;
    const SheetView* view = SheetViewSelectIn(sheet, SheetViewTableOfPane(s, s.activePane));
    return view != nullptr ? view->widths : nullptr;
}

// ---- narrow-column view and frame texts ----

namespace {

constexpr uint16_t kTextMarkFormula = 4871;
constexpr uint16_t kTextMarkNumber = 4872;
constexpr uint16_t kTextMarkLabel = 4873;
constexpr uint8_t kShownForPointing = 0xFF;

// Only the first character of the resource text counts; a missing or empty text gives the
// fallback.
char MarkOf(uint16_t id, char fallback) {
    const char* t = ResTextById(id);
    return t != nullptr && t[0] != 0 ? t[0] : fallback;
}

}  // namespace

int NarrowViewQuery() { return (DisplayStateLive().viewFlags & kVfNarrowColumns) != 0 ? 1 : 0; }

// Writes two bytes and reads only the span's cell and leftPart, which is why host service 405
// fills in just these two.
void NarrowViewMark(char* out, const RowCellSpan& span) {
    if (out == nullptr) return;
    char mark = ' ';
    if (span.leftPart == 0) {
        switch (CellKind(CellRefGet(span.cell))) {
            case kCellLabel: mark = MarkOf(kTextMarkLabel, kNarrowMarkLabel); break;
            case kCellNumber: mark = MarkOf(kTextMarkNumber, kNarrowMarkNumber); break;
            case kCellFormula: mark = MarkOf(kTextMarkFormula, kNarrowMarkFormula); break;
            default: break;
        }
    }
    out[0] = mark;
    out[1] = 0;
}

int RowNumberText(int row, char* out) {
    if (out == nullptr) return 0;
    char* end = TextPutUnsigned(out, static_cast<uint32_t>(row) + 1u);
    *end = 0;
    return static_cast<int>(end - out);
}

int LettersText(int number, char* out) {
    if (out == nullptr) return 0;
    char* end = ColumnLettersPut(out, static_cast<uint32_t>(number < 0 ? 0 : number));
    *end = 0;
    return static_cast<int>(end - out);
}

// For sheet 5 of a file whose first sheet is 3 the text is " C:" and the answer 2. A negative
// first sheet counts as 0.
int SheetPrefixText(int sheet, char* out) {
    if (out == nullptr) return 0;
    const int first = FileFirstSheetOfSheet(sheet);
    out[0] = ' ';
    const int n = LettersText(sheet - (first < 0 ? 0 : first), out + 1);
    out[1 + n] = ':';
    out[2 + n] = 0;
    return 1 + n;
}

int ColumnLettersLine(int sheet, int first, int count, char* out, int width) {
    const SheetView* view = SheetViewSelectSheet(sheet);
    if (out == nullptr || width <= 0) {
        SheetViewSelectActive();
        return 0;
    }
    for (int i = 0; i < width; ++i) out[i] = ' ';
    const uint32_t flags = DisplayStateLive().viewFlags;
    const bool narrow = (flags & kVfNarrowColumns) != 0;
    const bool showsHidden = (flags & kVfPointShowHidden) && !(flags & kVfPointHideHidden);
    int p = 0;
    for (int k = 0; k < count && first + k <= kMaxColumn; ++k) {
        const int c = first + k;
        int w = view != nullptr ? view->widths[c] : kColumnWidthDefault;
        if (w == 0) continue;
        if (narrow) w = 2;
        // Centres the letters in the part that shows: a first column 100 wide on a line of 40 puts
        // them at 19, where its full width would put them at 49, off the line.
        if (k == 0 && w > width) w = width;
        char letters[4];
        const int n = LettersText(c, letters);
        // A column 9 wide starting at 0 has its letter at 4, the next one at 13. Letters that
        // would not fit whole are left out, though p still grows by the column's width.
        const int at = p + (w - 1) / 2;
        if (at + n <= width) {
            for (int i = 0; i < n; ++i) out[at + i] = letters[i];
            if (at + n < width) {
                const bool pointed = showsHidden && view != nullptr && view->savedWidths[c] == kShownForPointing &&
                                     (!narrow || c <= 26);
                out[at + n] = pointed ? '*' : ' ';
            }
        }
        p += w;
    }
    SheetViewSelectActive();
    return p;
}

void FrameTextsHostServicesInstall() {
    HostServiceInstall(119, [](const uint16_t*) -> uint32_t { return static_cast<uint32_t>(NarrowViewQuery()); }, 0);
    // 405: out text (far), span record (far, the 26 bytes the walk hands on).
    HostServiceInstall(
        405,
        [](const uint16_t* w) -> uint32_t {
            uint8_t* out = AddinFarBytes(AbiFarFromWords(w), 2);
            const uint8_t* r = AddinFarBytes(AbiFarFromWords(w + 2), kRowSpanBytes);
            if (out == nullptr || r == nullptr) return 0;
            RowCellSpan span;
            span.cell = AbiGetU32(r);
            span.leftPart = AbiGetU16(r + 8);
            NarrowViewMark(reinterpret_cast<char*>(out), span);
            return 0;
        },
        4);
}

// ---- host service 454 ----

namespace {

struct AddinWalk {
    AddinRoutine finder = nullptr;
    AddinRoutine receiver = nullptr;
    FARADDR record = 0;   // the span record the receiver reads
};

// Packs the cell in 4 bytes and the two columns in 2 each. The 32-bit answer is taken as a cell
// address, which RowTextWalk checks.
CellAddr AddinFinder(CellAddr cell, int last, int first, void* context) {
    auto* walk = static_cast<AddinWalk*>(context);
    uint8_t args[8];
    AbiPutU32(args, cell);
    AbiPutU16(args + 4, static_cast<uint16_t>(last));
    AbiPutU16(args + 6, static_cast<uint16_t>(first));
    return AddinCallGate(AddinCurrentRecord(), walk->finder, sizeof args, args);
}

CellAddr StandardFinder(CellAddr cell, int last, int first, void*) { return RowNextCellStandard(cell, last, first); }

// Refills the same record for each cell, so an add-in must copy what it wants to keep beyond the
// call. The fields fill kRowSpanBytes exactly, the last 4 bytes starting at 22.
int32_t AddinReceiver(const RowCellSpan& span, void* context) {
    auto* walk = static_cast<AddinWalk*>(context);
    auto* p = static_cast<uint8_t*>(FarPtr(walk->record));
    if (p == nullptr) return -1;
    AbiPutU32(p, span.cell);
    AbiPutU32(p + 4, span.next);
    AbiPutU16(p + 8, span.leftPart);
    AbiPutU16(p + 10, span.offset);
    AbiPutU16(p + 12, span.span);
    AbiPutU16(p + 14, span.ownWidth);
    AbiPutU32(p + 16, span.attribute);
    AbiPutU16(p + 20, 0);   // no sheet text setting
    AbiPutU32(p + 22, 0);
    uint8_t args[4];
    AbiPutU32(args, walk->record);
    return static_cast<int32_t>(AddinCallGate(AddinCurrentRecord(), walk->receiver, sizeof args, args));
}

// 454: first column and sheet, row, column count, finder (4 words),
// receiver (4 words).
uint32_t SvcRowWalk(const uint16_t* w) {
    AddinWalk walk;
    walk.finder = AbiRoutineFromWords(w + 3);
    walk.receiver = AbiRoutineFromWords(w + 7);
    if (walk.receiver == nullptr) return static_cast<uint32_t>(-1);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kRowSpanBytes);
    if (block == 0) return static_cast<uint32_t>(-1);
    walk.record = GlobalLockFar(block);
    // Row and count are read as signed words, so 0xFFFF arrives as -1 and is refused by
    // RowTextWalk. The block stays locked for the whole walk, as the receiver is given its far
    // address at every cell.
    int32_t answer = RowTextWalk(w[0], static_cast<int16_t>(w[1]), static_cast<int16_t>(w[2]),
                                 walk.finder != nullptr ? AddinFinder : StandardFinder, AddinReceiver, &walk);
    GlobalUnlock(block);
    GlobalFree(block);
    return static_cast<uint32_t>(answer);
}

}  // namespace

// The 11 argument words are one each for column with sheet, row and count, then four for each
// routine.
void RowWalkHostServiceInstall() { HostServiceInstall(454, SvcRowWalk, 11); }
