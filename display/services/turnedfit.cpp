#include "display/services/turnedfit.h"

#include <algorithm>
#include <vector>

#include "core/files/openfiles.h"
#include "display/paint/cellattrs.h"
#include "display/paint/celltext.h"
#include "display/paint/geometry.h"
#include "display/paint/paintctx.h"
#include "display/paint/richtext.h"
#include "display/state/state.h"
#include "display/views.h"
#include "display/views/windowview.h"
#include "display/windows/sheetwin.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/rowheights.h"
#include "model/attrs/stylepool.h"
#include "model/cells/store.h"
#include "model/views/viewquery.h"
#include "platform/gdi/gdi.h"

namespace {

constexpr uint8_t kRowAutomatic = 2;   // the height follows the fonts
constexpr uint8_t kRowMarked = 0x20;   // a style printing does not fit itself
constexpr int kHeightMax = 255;

ModelRowFit g_inner;

// The geometry a sheet is measured in: 100 %, its own column widths.
PaneGeometry MeasureGeometry(int sheet) {
    PaneGeometry g;
    g.sheet = sheet;
    g.widths = SheetViewExists(0, sheet) ? SheetViewOf(0, sheet)->widths : nullptr;
    return g;
}

// The points a cell's turned text needs at a scale; 0 when it shows
// nothing turned. The font's format layer is the current one.
int CellTurnedPoints(const PaneGeometry& g, CellAddr a, int pixelsPer100Points) {
    if (CellRefIsEmpty(CellRefGet(a))) return 0;
    uint8_t style[kStyleRecordSize] = {};
    CellStyleGet(g.sheet, AddrRow(a), AddrColumn(a), style);
    CellDisplay d;
    CellDisplayFromStyle(style, &d);
    const FontMetricsCache* m = FontCacheSelect(d.fontId, pixelsPer100Points);
    CellText t;
    if ((m->angle == 0 && !m->stacked) || !CellTextGet(a, ColWidthChars(g, AddrColumn(a)), d.hAlign, &t)) return 0;
    // The painter draws such a label without its codes.
    if (t.label) t.length = RichTextPlain(t.text, t.length);
    int pixels = kTurnedAirTop + kTurnedAirFoot;
    if (m->stacked) {
        char shown[kNumTextMax + 1];
        pixels += StackedHeight(m, ScreenText(t.text, t.length, shown, sizeof shown));
    } else {
        TurnedBox box = TextTurnedBox(m, TextWidth(m, t.text, t.length));
        pixels += box.bottom - box.top;
    }
    // Points that give at least those pixels back.
    return std::min(kHeightMax, (pixels * 100 + pixelsPer100Points - 1) / pixelsPer100Points);
}

int RowPointsNeeded(const PaneGeometry& g, int row, int pixelsPer100Points) {
    int tallest = 0;
    for (int column = 0; column < kSheetColumns; ++column) {
        CellAddr a = AddrMake(static_cast<uint32_t>(column), static_cast<uint32_t>(row),
                              static_cast<uint32_t>(g.sheet));
        tallest = std::max(tallest, CellTurnedPoints(g, a, pixelsPer100Points));
    }
    return tallest;
}

// Runs fn(pixels per 100 points) with the paint context bound to a DC of
// the screen for measuring: at 100 % and at the zoom of the active window,
// whose fonts round to their pixels otherwise (fn keeps the larger need).
template <typename Fn>
void Measuring(HDC given, Fn fn) {
    HDC dc = given != 0 ? given : CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    if (dc == 0) return;
    (void)PaintContextBind(dc, kDeviceSheetWindow);
    PaneGeometry g;
    fn(PanePixelsPer100Points(g));
    SheetWindowRecord* r = WindowCurrent();
    if (r && r->view && r->view->zoom >= 25 && r->view->zoom <= 400 && r->view->zoom != g.zoom) {
        g.zoom = r->view->zoom;
        FontCacheNewPass();
        fn(PanePixelsPer100Points(g));
    }
    PaintContextRelease();
    FontReleaseCurrent();
    if (given == 0) DeleteDC(dc);
}

// Grows every automatic row of the range that holds turned text to the
// tallest of its turned boxes.
ErrCode TurnedRowsGrow(const RangeRecord& range) {
    if (range.start == kAddrNone || range.end == kAddrNone) return kErrOk;
    CellAddr s = range.start, e = range.end;
    AddrOrderCorners(&s, &e);
    // The rows to grow and the points each needs.
    struct Need {
        int sheet, row, points;
    };
    std::vector<Need> needs;
    bool first = true;
    Measuring(0, [&](int ppp) {
        size_t at = 0;
        for (int sheet = AddrSheet(s); sheet <= AddrSheet(e); ++sheet) {
            if (FileOfSheet(sheet) < 0) continue;
            FmtSheetSelect(sheet);
            const PaneGeometry g = MeasureGeometry(sheet);
            for (int row = AddrRow(s); row <= AddrRow(e) && row <= kMaxRow; ++row) {
                if ((row & (kRowsPerBlock - 1)) == 0 && SheetBlockIsEmpty(sheet, row / kRowsPerBlock)) {
                    row += kRowsPerBlock - 1;
                    continue;
                }
                const RowAttrRecord* rec = AttrRowRecord(sheet, row);
                if (rec == AttrEmptyRowRecord()) continue;
                RowHeader h = AttrRowHeader(rec);
                if ((h.flags & (kRowAutomatic | kRowMarked)) != (kRowAutomatic | kRowMarked)) continue;
                int points = RowPointsNeeded(g, row, ppp);
                if (first) {
                    needs.push_back(Need{sheet, row, points});
                } else if (at < needs.size()) {
                    needs[at].points = std::max(needs[at].points, points);
                }
                ++at;
            }
        }
        first = false;
    });
    for (const Need& n : needs) {
        if (n.points <= RowHeight(n.sheet, n.row)) continue;
        // The height alone: the row keeps its flags, and its baseline keeps
        // its distance from the row's foot.
        RowHeaderMasks masks;
        masks.height = 0xFFFF;
        RowHeader values = RowRecordGet(n.sheet, n.row);
        values.height = static_cast<uint16_t>(n.points);
        CellAddr a = AddrMake(0, static_cast<uint32_t>(n.row), static_cast<uint32_t>(n.sheet));
        CellAddr b = AddrMake(kSheetColumns - 1, static_cast<uint32_t>(n.row), static_cast<uint32_t>(n.sheet));
        if (ErrCode x = RowsHeaderApply(RangeMake(a, b), masks, values)) return x;
    }
    return kErrOk;
}

// The heights of the rows of a range that have attributes of their own
// (the others keep the sheet's default), row by row.
std::vector<uint16_t> HeightsOf(const RangeRecord& range) {
    std::vector<uint16_t> heights;
    if (range.start == kAddrNone || range.end == kAddrNone) return heights;
    CellAddr s = range.start, e = range.end;
    AddrOrderCorners(&s, &e);
    for (int sheet = AddrSheet(s); sheet <= AddrSheet(e); ++sheet) {
        if (FileOfSheet(sheet) < 0) continue;
        for (int row = AddrRow(s); row <= AddrRow(e) && row <= kMaxRow; ++row) {
            if ((row & (kRowsPerBlock - 1)) == 0 && SheetBlockIsEmpty(sheet, row / kRowsPerBlock)) {
                row += kRowsPerBlock - 1;
                continue;
            }
            heights.push_back(AttrRowRecord(sheet, row) == AttrEmptyRowRecord() ? 0 : RowHeightGet(sheet, row));
        }
    }
    return heights;
}

ErrCode FitRowHeights(const RangeRecord& range, int flags, int mode) {
    const std::vector<uint16_t> before = HeightsOf(range);
    ErrCode e = g_inner.fitRowHeights ? g_inner.fitRowHeights(range, flags, mode) : kErrOk;
    if (e == kErrOk) e = TurnedRowsGrow(range);
    // A row of another height moves every row below it: the windows are
    // drawn again, not only the cells that changed.
    if (HeightsOf(range) != before) WindowsRepaint(kRepaintSheetViews, kRepaintInvalidate);
    return e;
}

}  // namespace

int TurnedTextRowPoints(HDC dc, CellAddr a) {
    int points = 0;
    Measuring(dc, [&](int ppp) {
        FmtSheetSelect(AddrSheet(a));
        points = std::max(points, CellTurnedPoints(MeasureGeometry(AddrSheet(a)), a, ppp));
    });
    return points;
}

ModelRowFit TurnedRowFit(const ModelRowFit& inner) {
    // Installed over itself (a second start-up), it keeps the first inner.
    if (inner.fitRowHeights != FitRowHeights) g_inner = inner;
    ModelRowFit fit = inner;
    fit.fitRowHeights = FitRowHeights;
    return fit;
}

ErrCode RowHeightsRefitForCell(const RangeRecord& range) {
    if (range.start == kAddrNone) return kErrOk;
    const CellAddr a = range.start;
    uint8_t style[kStyleRecordSize] = {};
    CellStyleGet(AddrSheet(a), AddrRow(a), AddrColumn(a), style);
    FmtSheetSelect(AddrSheet(a));
    const int id = StyleFontId(style);
    const FmtFontDesc* font = FmtFontEntry(id < kFontBuiltinCount ? (id & 7) : id);
    constexpr uint8_t kOwnFit = 0x01;   // style byte 6
    const FontStand stand = FontStandOf(font);
    const bool turned = stand.angle != 0 || stand.stacked;
    const bool asks = (style[6] & kOwnFit) || turned;
    if (!asks) return kErrOk;
    RangeRecord rows = RangeMake(AddrMake(0, AddrRow(range.start), AddrSheet(range.start)),
                                 AddrMake(kSheetColumns - 1, AddrRow(range.end), AddrSheet(range.end)));
    // Rows the user gave a height of their own keep it.
    return ModelFitRowHeights(rows, 0, 1);
}
