#include "charts/drawlayer/chart/needs_layer.h"

#include <algorithm>

#include "display/objects/objects.h"
#include "display/paint/geometry.h"
#include "display/services/paneview.h"
#include "core/memory/farmem.h"
#include "platform/kernel/memory.h"

namespace {

int ColumnAt(const PaneGeometry& g, int x) {
    int c = 0;
    for (int at = 0; c < kSheetColumns - 1; ++c) {
        at += ColWidthPixels(g, c);
        if (at > x) break;
    }
    return c;
}
int RowAt(const PaneGeometry& g, int y) {
    int r = 0;
    for (int at = 0; r < kSheetRows - 1; ++r) {
        at += RowHeightPixels(g, r);
        if (at > y) break;
    }
    return r;
}

}  // namespace

void NeedsRangeBox(const RangeRect& range, int margin, int* x, int* y, int* width, int* height) {
    PaneGeometrySelectActive();
    PaneGeometry g = PaneGeometryCurrent();
    g.sheet = range.startSheet;
    const int x0 = ColSpanPixels(g, 0, range.startColumn) + margin;
    const int y0 = RowSpanPixels(g, 0, range.startRow) + margin;
    const int x1 = ColSpanPixels(g, 0, range.endColumn + 1) - margin;
    const int y1 = RowSpanPixels(g, 0, range.endRow + 1) - margin;
    *x = x0;
    *y = y0;
    *width = std::max(1, x1 - x0);
    *height = std::max(1, y1 - y0);
}

void NeedsAnchorFromBox(DrawObject* o, int sheet, int x, int y, int width, int height) {
    if (o == nullptr) return;
    PaneGeometrySelectActive();
    PaneGeometry g = PaneGeometryCurrent();
    g.sheet = sheet;
    const int c0 = ColumnAt(g, x), r0 = RowAt(g, y);
    const int c1 = ColumnAt(g, x + width), r1 = RowAt(g, y + height);
    o->sheet = static_cast<uint8_t>(sheet);
    MemWr16(o->anchor + DrawAnchor::kFirstRow, static_cast<uint16_t>(r0));
    o->anchor[DrawAnchor::kFirstColumn] = static_cast<uint8_t>(c0);
    MemWr16(o->anchor + 3, static_cast<uint16_t>(x - ColSpanPixels(g, 0, c0)));
    MemWr16(o->anchor + 5, static_cast<uint16_t>(y - RowSpanPixels(g, 0, r0)));
    MemWr16(o->anchor + DrawAnchor::kSecondRow, static_cast<uint16_t>(r1));
    o->anchor[DrawAnchor::kSecondColumn] = static_cast<uint8_t>(c1);
    MemWr16(o->anchor + 10, static_cast<uint16_t>(x + width - ColSpanPixels(g, 0, c1)));
    MemWr16(o->anchor + 12, static_cast<uint16_t>(y + height - RowSpanPixels(g, 0, r1)));
    MemWr16(o->anchor + 14, static_cast<uint16_t>(width));
    MemWr16(o->anchor + 16, static_cast<uint16_t>(height));
    o->anchor[DrawAnchor::kMode] = kDrawAnchorBoth;
}

void NeedsDeselectAll(SheetObjectHeader* header) {
    if (header == nullptr) return;
    for (DrawObject* o = header->first; o != nullptr; o = o->next) o->state &= static_cast<uint8_t>(~1);
}

int NeedsLayerFontsMarkUsed(int, int) { return 0; }

int NeedsActiveSheet() {
    PaneGeometrySelectActive();
    return PaneGeometryCurrent().sheet;
}

void NeedsVisibleArea(int* left, int* top, int* right, int* bottom) {
    PaneGeometrySelectActive();
    const PaneGeometry& g = PaneGeometryCurrent();
    const int x = ColSpanPixels(g, 0, g.leftColumn), y = RowSpanPixels(g, 0, g.topRow);
    *left = x;
    *top = y;
    *right = x + std::max<int>(0, g.pane.right - g.pane.left);
    *bottom = y + std::max<int>(0, g.pane.bottom - g.pane.top);
}
