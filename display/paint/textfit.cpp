/*
 * Adds up the widths of whole characters in the cell's own font until the next one would pass the
 * limit, using the active window's device context or one from GetDC, with paint context and font
 * bound only for the measuring.
 */
#include "display/paint/textfit.h"

#include <cstring>

#include "core/text/tmbcs.h"
#include "display/paint/cellattrs.h"
#include "display/paint/celltext.h"
#include "display/paint/geometry.h"
#include "display/paint/paintctx.h"
#include "display/windows/sheetwin.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "platform/user/user.h"

int TextFitInWidth(CellAddr cell, const char* text, int widthChars, uint16_t* fitBytes) {
    if (fitBytes) *fitBytes = 0;
    if (text == nullptr) return 0;
    // Measured at the active window's character unit and at 100 %, so that
    // the break does not depend on the zoom a window happens to show.
    PaneGeometry g;
    g.sheet = static_cast<int>(AddrSheet(cell));
    SheetWindowRecord* r = WindowCurrent();
    HWND owner = 0;
    HDC dc = 0;
    if (r && r->children && r->children->areaDc) {
        g.charWidth = r->children->charWidth;
        dc = r->children->areaDc;
    } else {
        dc = GetDC(owner);
    }
    // A width of zero or less gives a limit of 0, so no character with a positive width fits.
    const int limit = widthChars > 0 ? widthChars * PaneCharUnit(g) : 0;
    (void)PaintContextBind(dc, kDeviceSheetWindow);
    FontCacheNewPass();
    FmtSheetSelect(g.sheet);
    uint8_t style[14] = {};
    CellStyleGet(g.sheet, static_cast<int>(AddrRow(cell)), static_cast<int>(AddrColumn(cell)), style);
    CellDisplay d;
    CellDisplayFromStyle(style, &d);
    const FontMetricsCache* m = FontCacheSelect(d.fontId, PanePixelsPer100Points(g));
    const int length = static_cast<int>(std::strlen(text));
    int used = 0;
    int fit = 0;
    while (fit < length) {
        int n = TmbcsCharLenAt(text + fit);
        if (n <= 0) break;
        int w = TextWidth(m, text + fit, n);
        // A character that ends exactly on the limit still fits. With a limit of 20 and characters
        // 8 pixels wide, used goes 8, 16, and the third would make 24, so the result is 16.
        if (used + w > limit) break;
        used += w;
        fit += n;
    }
    PaintContextRelease();
    FontReleaseCurrent();
    // Only a context taken with GetDC above is given back; the window's areaDc stays with its
    // window.
    if (!(r && r->children && r->children->areaDc)) ReleaseDC(owner, dc);
    if (fitBytes) *fitBytes = static_cast<uint16_t>(fit > 0xFFFF ? 0xFFFF : fit);
    return used;
}
