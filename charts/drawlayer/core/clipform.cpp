/*
 * Both directions run through the formatting layer's stream calls for a given sheet, with the
 * previously current sheet selected again afterwards, whatever the call answered. Only a paste
 * that answers 0 repaints the layer area.
 */
#include "charts/drawlayer/core/clipform.h"

#include "charts/drawlayer/core/context.h"
#include "display/objects/objects.h"
#include "files/companion/records.h"
#include "model/attrs/fonttable.h"

ErrCode DrawLayerCopySelected(int sheet) {
    const int previous = FmtCurrentSheet();
    const int answer = FmtDrawnStreamWrite(sheet);
    FmtSheetSelect(previous);
    return static_cast<ErrCode>(answer);
}

ErrCode DrawLayerPasteAt(CellAddr at, int* count) {
    const int previous = FmtCurrentSheet();
    const int sheet = static_cast<int>(AddrSheet(at));
    const int answer = FmtDrawnStreamRead(sheet, static_cast<int>(AddrRow(at)), static_cast<int>(AddrColumn(at)), count);
    FmtSheetSelect(previous);
    if (answer == 0) LayerAreaInvalidate(nullptr);
    return static_cast<ErrCode>(answer);
}
