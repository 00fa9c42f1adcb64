#include "display/paint/fitwidth.h"

#include <algorithm>
#include <cstdint>

#include "display/paint/cellattrs.h"
#include "display/paint/celltext.h"
#include "display/paint/paintctx.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/cells/store.h"
#include "model/views/collayout.h"

int ColumnWidestChars(HDC dc, const PaneGeometry& g, int column) {
    if (column < 0 || column >= kSheetColumns || g.sheet < 0 || g.sheet > 255) return 0;
    // A failed pattern bitmap only matters to painting, not to measuring.
    (void)PaintContextBind(dc, kDeviceSheetWindow);
    FontCacheNewPass();
    FmtSheetSelect(g.sheet);
    const int ppp = PanePixelsPer100Points(g);
    int widest = -1;
    for (int row = 0; row < kSheetRows; ++row) {
        CellAddr a = AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row), static_cast<uint32_t>(g.sheet));
        if (CellRefIsEmpty(CellRefGet(a))) continue;
        uint8_t style[14] = {};
        CellStyleGet(g.sheet, row, column, style);
        CellDisplay d;
        CellDisplayFromStyle(style, &d);
        const FontMetricsCache* m = FontCacheSelect(d.fontId, ppp);
        CellText t;
        // The widest column a number's format is given, so that it comes
        // whole rather than fitted to the column it has now.
        if (!CellTextGet(a, kColWidthMax, d.hAlign, &t)) continue;
        widest = std::max(widest, TextWidth(m, t.text, t.length));
    }
    PaintContextRelease();
    FontReleaseCurrent();
    if (widest < 0) return 0;
    // A number keeps its air on both sides; a label starts a pixel in.
    int unit = PaneCharUnit(g);
    int chars = (widest + kNumberAir + unit - 1) / unit;
    return std::clamp(chars, 1, static_cast<int>(kColWidthMax));
}
