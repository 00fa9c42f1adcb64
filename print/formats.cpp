#include "print/formats.h"

#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "print/fmtundo.h"

int FmtFormatsLoadRun(int flag, int mode) {
    if (mode != 0) return -2;
    if (flag == 0) {
        // The working layout and the current layer's go back to a new
        // file's layout, undoably.
        FmtPageLayout fresh;
        FmtPageLayoutDefault(&fresh);
        FmtCopyUndoBytes(FmtPageLayoutWorking()->bytes, fresh.bytes, kFmtPageLayoutBytes);
        if (FmtLayerRecord* layer = FmtLayerCurrent())
            FmtCopyUndoBytes(layer->page.bytes, fresh.bytes, kFmtPageLayoutBytes);
    }
    return 0;
}
