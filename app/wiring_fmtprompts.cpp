// The wiring of the formatting module's attribute commands and pictures:
// the links of the document hear of the ranges the commands changed, and a
// graphic that shows a picture file or a metafile plays that file wherever
// the drawing layer draws the graphic (panes, the preview, printers,
// recorded pictures).
#include "app/wiring_parts.h"

#include "charts/drawlayer/chart/graphic.h"
#include "charts/drawlayer/core/draw.h"
#include "display/device/device.h"
#include "exchange/links/binding.h"
#include "print/cgm.h"
#include "print/fmtattrs.h"
#include "print/graphics.h"
#include "print/picfile.h"

namespace wiring {

namespace {

// What drew a graphic's contents before the files were played.
void (*g_contentsPlay)(void* graphic, int flags) = nullptr;

// The layer draws a graphic's contents in a square of 4,096 units.
constexpr int kGraphicUnits = 4096;

void GraphicContentsPlay(void* graphic, int flags) {
    const auto* g = static_cast<const FmtGraphic*>(graphic);
    if (g != nullptr && (g->kind == kGraphicPic || g->kind == kGraphicCgm)) {
        const char* file = GraphicSourceName(GraphicSource(g));
        GfxDeviceVector& d = GfxDevice();
        d.save();
        if (g->kind == kGraphicPic) PicFilePlay(file, kGraphicUnits, kGraphicUnits);
        else CgmPlay(file, kGraphicUnits, kGraphicUnits);
        d.restore();
    }
    if (g_contentsPlay != nullptr) g_contentsPlay(graphic, flags);
}

}  // namespace

void WireFormatPrompts() {
    FmtAttrHooks h;
    h.linksNotify = [](int kind, const RangeRect& range) {
        LinkChange change;
        change.hasRange = true;
        change.range = RangeRecordFromRect(range);
        LinksNotifyChange(kind, change);
    };
    FmtAttrHooksSet(h);

    DrawHooks draw = DrawHooksGet();
    if (draw.graphicPlay != GraphicContentsPlay) g_contentsPlay = draw.graphicPlay;
    draw.graphicPlay = GraphicContentsPlay;
    DrawHooksSet(draw);
}

}  // namespace wiring
