#include "display/paint/fitwidth.h"

#include <algorithm>
#include <cstdint>

#include "display/paint/cellattrs.h"
#include "display/paint/celltext.h"
#include "display/paint/paintctx.h"
#include "display/paint/richtext.h"
#include "display/state/state.h"
#include "display/views/windowview.h"
#include "display/windows/sheetwin.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/cells/store.h"
#include "model/views/collayout.h"
#include "platform/user/user.h"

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
        int width = TextWidth(m, t.text, t.length) + NumberParenRoom(m, t);
        if (m->stacked || m->angle != 0) {
            // Turned or stacked, a text takes the cell's look throughout
            // and the room of its widest letter, or of its turned box.
            if (t.label) t.length = RichTextPlain(t.text, t.length);
            if (m->stacked) {
                width = StackedWidth(m, t.text, t.length);
            } else {
                const TurnedBox box = TextTurnedBox(m, TextWidth(m, t.text, t.length));
                width = box.right - box.left;
            }
        } else if (t.label && RichTextHasCodes(t.text, t.length)) {
            // A label's codes take no room: its runs do, each in its font.
            RichText rich;
            RichTextSplit(t.text, t.length, RichTextCellLook(d), &rich);
            width = RichTextWidth(rich, d, ppp);
        }
        widest = std::max(widest, width);
    }
    PaintContextRelease();
    FontReleaseCurrent();
    if (widest < 0) return 0;
    // A number keeps its air on both sides; a label starts a pixel in.
    int unit = PaneCharUnit(g);
    int chars = (widest + kNumberAir + unit - 1) / unit;
    return std::clamp(chars, 1, static_cast<int>(kColWidthMax));
}

ErrCode ColumnsFitWidest(int firstSheet, int lastSheet, int firstColumn, int lastColumn) {
    firstColumn = std::max(firstColumn, 0);
    lastColumn = std::min(lastColumn, kSheetColumns - 1);
    SheetWindowRecord* r = WindowCurrent();
    HWND area = r && r->children ? r->children->area : 0;
    HDC dc = GetDC(area);
    if (dc == 0) return kErrOk;
    ErrCode result = kErrOk;
    for (int sheet = std::max(firstSheet, 0); sheet <= std::min(lastSheet, 255) && result == kErrOk; ++sheet) {
        // Measured in the geometry the window paints the sheet with.
        PaneGeometry g;
        g.sheet = sheet;
        if (r && r->children) g.charWidth = r->children->charWidth;
        if (r && r->view && r->view->zoom >= 25 && r->view->zoom <= 400) g.zoom = r->view->zoom;
        g.widths = SheetViewExists(0, sheet) ? SheetViewOf(0, sheet)->widths : nullptr;
        for (int c = firstColumn; c <= lastColumn && result == kErrOk; ++c) {
            if (ColWidthChars(g, c) == 0) continue;
            int chars = ColumnWidestChars(dc, g, c);
            if (chars > 0 && chars != ColWidthChars(g, c))
                result = ColWidthSet(sheet, sheet, c, c, static_cast<uint8_t>(chars));
        }
    }
    ReleaseDC(area, dc);
    SheetAreaInvalidateActive();
    return result;
}
