#include "display/services/incellgeom.h"

#include "display/fonts.h"
#include "display/paint/cellattrs.h"
#include "display/paint/celltext.h"
#include "display/paint/geometry.h"
#include "display/paint/paintctx.h"
#include "display/point/point.h"
#include "display/services/paneview.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"
#include "model/attrs/attrs.h"

namespace {

// The side the cell keeps its text to: a label by its prefix (and the
// style's alignment for a plain one), a number by the style (right unless
// told otherwise); an empty cell by the style, else left, as a typed label
// would show.
uint8_t AlignOf(CellAddr a, const CellDisplay& d, int widthChars) {
    CellText t;
    if (CellTextGet(a, widthChars, d.hAlign, &t)) {
        switch (t.kind) {
            case kTextCentreInWidth:
            case kTextNumberCentre:
                return kIceAlignCentre;
            case kTextRightInWidth:
            case kTextNumberRight:
                return kIceAlignRight;
            default:
                return kIceAlignLeft;
        }
    }
    if (d.hAlign == kAlignRight) return kIceAlignRight;
    if (d.hAlign == kAlignCentre) return kIceAlignCentre;
    return kIceAlignLeft;
}

}  // namespace

bool InCellLookGet(HWND pane, PanelCellLook* look) {
    SheetWindowRecord* r = WindowCurrent();
    if (r == nullptr || r->children == nullptr || r->children->area != pane) return false;
    PaneGeometry g;
    if (!PaneGeometryFor(r, 0, &g)) return false;
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    CellAddr a = PointTargetCell() != kAddrNone ? PointTargetCell() : CellPointerGet();
    int column = AddrColumn(a), row = AddrRow(a);
    int slot = PaneColumnSlot(l, column);
    if (slot < 0 || PaneRowSlot(l, row) < 0) return false;
    look->cells = l.cells;
    look->slot = slot;
    look->columns = l.columns;
    look->colX = l.colX;
    look->colWidth = l.colWidth;

    uint8_t style[14] = {};
    CellStyleGet(AddrSheet(a), row, column, style);
    CellDisplay d;
    CellDisplayFromStyle(style, &d);
    HFONT font = FmtFontRealise(d.fontId, 0, 0, l.pixelsPer100Points);
    look->font = font != 0 ? font : FontStock(kFontDefault, l.pixelsPer100Points);
    look->text = PaintColorRgb(d.textColour >= 0 ? d.textColour : kPaletteBlack);
    look->back = PaintColorRgb(d.fillColour >= 0 ? d.fillColour : kPaletteWhite);
    look->align = AlignOf(a, d, ColWidthChars(g, column));
    return true;
}
