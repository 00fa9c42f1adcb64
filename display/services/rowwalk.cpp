#include "display/services/rowwalk.h"

#include <algorithm>
#include <vector>

#include "core/addin/abi.h"
#include "core/addin/host.h"
#include "display/paint/cellattrs.h"
#include "display/state/state.h"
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
    std::vector<int> x;
    const SheetView* view = nullptr;
};
Walk g_walk;

int ViewWidth(int column) {
    if (g_walk.view == nullptr || column < 0 || column > kMaxColumn) return 0;
    return g_walk.view->widths[column];
}

// A column that shows nothing: hidden left of the segment, or adding no
// room inside it.
bool ColumnHidden(int column) {
    if (column < g_walk.first) return ViewWidth(column) == 0;
    int k = column - g_walk.first;
    if (k >= g_walk.count) return true;
    return g_walk.x[static_cast<size_t>(k + 1)] == g_walk.x[static_cast<size_t>(k)];
}

CellAddr At(int column) {
    return AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(g_walk.row),
                    static_cast<uint32_t>(g_walk.sheet));
}

}  // namespace

CellAddr RowNextCell(CellAddr start, int bound, int first) {
    if (!g_walk.running || start == kAddrNone) return kAddrNone;
    (void)first;
    int c = AddrColumn(start);
    int step = bound >= c ? 1 : -1;
    bound = std::clamp(bound, 0, static_cast<int>(kMaxColumn));
    for (;; c += step) {
        CellAddr a = AddrMake(static_cast<uint32_t>(c), AddrRow(start), AddrSheet(start));
        if (!CellRefIsEmpty(CellRefGet(a))) {
            if (!ColumnHidden(c)) return a;
            if (c == bound) return kAddrNone;
        }
        if (c == bound) return kAddrNone;
    }
}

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
    g_walk.x.assign(static_cast<size_t>(count) + 1, 0);
    for (int k = 0; k < count; ++k) {
        int w = narrow ? 2 : ViewWidth(first + k);
        g_walk.x[static_cast<size_t>(k + 1)] = g_walk.x[static_cast<size_t>(k)] + w;
    }
    FmtSheetSelect(sheet);
    int last = first + count - 1;
    int32_t result = -1;
    CellAddr current = At(first);
    // Every pass moves right of the last cell handed over: a finder that
    // answers further left cannot keep the walk going for ever.
    for (int pass = 0; pass <= kMaxColumn + 1; ++pass) {
        CellAddr e = next(current, last, first, context);
        if (e == kAddrNone || AddrRow(e) != row || AddrSheet(e) != sheet || AddrColumn(e) > last) break;
        int ec = AddrColumn(e);
        CellAddr following = kAddrNone;
        if (ec != last && count != 1) following = RowNextCell(At(ec < first ? first : ec + 1), last, first);
        int end = following != kAddrNone ? AddrColumn(following) : last + 1;
        RowCellSpan span;
        span.cell = e;
        span.next = following;
        if (ec >= first) {
            size_t k = static_cast<size_t>(ec - first);
            span.offset = static_cast<uint16_t>(g_walk.x[k]);
            span.ownWidth = static_cast<uint16_t>(g_walk.x[k + 1] - g_walk.x[k]);
        } else {
            int left = 0;
            for (int c = ec; c < first; ++c) left += ViewWidth(c);
            span.leftPart = static_cast<uint16_t>(left);
            span.ownWidth = static_cast<uint16_t>(ViewWidth(ec));
        }
        span.span = static_cast<uint16_t>(g_walk.x[static_cast<size_t>(end - first)] - span.offset);
        span.attribute = CellAttrWordAt(ec, row);
        result = receive(span, context);
        if (following == kAddrNone || AddrColumn(following) <= ec) break;
        current = following;
    }
    g_walk = outer;
    SheetViewSelectActive();
    return result;
}

// ---- host service 454 ----

namespace {

struct AddinWalk {
    AddinRoutine finder = nullptr;
    AddinRoutine receiver = nullptr;
    FARADDR record = 0;   // the span record the receiver reads
};

CellAddr AddinFinder(CellAddr cell, int last, int first, void* context) {
    auto* walk = static_cast<AddinWalk*>(context);
    uint8_t args[8];
    AbiPutU32(args, cell);
    AbiPutU16(args + 4, static_cast<uint16_t>(last));
    AbiPutU16(args + 6, static_cast<uint16_t>(first));
    return AddinCallGate(AddinCurrentRecord(), walk->finder, sizeof args, args);
}

CellAddr StandardFinder(CellAddr cell, int last, int first, void*) { return RowNextCellStandard(cell, last, first); }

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
    int32_t answer = RowTextWalk(w[0], static_cast<int16_t>(w[1]), static_cast<int16_t>(w[2]),
                                 walk.finder != nullptr ? AddinFinder : StandardFinder, AddinReceiver, &walk);
    GlobalUnlock(block);
    GlobalFree(block);
    return static_cast<uint32_t>(answer);
}

}  // namespace

void RowWalkHostServiceInstall() { HostServiceInstall(454, SvcRowWalk, 11); }
