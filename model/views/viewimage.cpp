/*
 * Turns a sheet's view into a flat byte image and back, and sends such images through the undo
 * log. ViewsKeepForDelete records each image behind two words, table and sheet; on undo,
 * ReplayKept reads those words and passes the rest to ViewImagePut. Take and put must agree on
 * every offset, and ViewImagesUndoRegister must run before a replay can reach ReplayKept.
 */
#include "model/views/viewimage.h"

#include <cstring>
#include <vector>

#include "core/memory/farmem.h"
#include "model/views/collayout.h"
#include "model/views/viewundo.h"

namespace {

ViewAccessHooks g_hooks;

void ReplayKept(const uint8_t* p, uint16_t size) {
    // With 12 title bytes the image is 558 bytes, so a record shorter than 562 is dropped before
    // anything is read.
    if (size < 4 + kViewImageBytes) return;
    ViewImagePut(MemRd16(p), MemRd16(p + 2), p + 4);
    if (g_hooks.redraw) g_hooks.redraw();
}

}  // namespace

void ViewAccessHooksSet(const ViewAccessHooks& hooks) { g_hooks = hooks; }
const ViewAccessHooks& ViewAccessHooksGet() { return g_hooks; }

bool ViewImageTake(int table, int sheet, uint8_t* out) {
    ViewTitles v;
    ColumnLayout l;
    // Both lookups come before the first write, so a failure leaves out untouched.
    if (!g_hooks.titlesOf || !g_hooks.titlesOf(table, sheet, &v) || !ColumnLayoutOf(table, sheet, &l)) return false;
    ViewTitlesSave(v, out);
    uint8_t* p = out + kViewTitleBytes;
    std::memcpy(p, l.widths, 256);
    std::memcpy(p + 256, l.savedWidths, 256);
    for (int i = 0; i < 16; ++i) MemWr16(p + 512 + 2 * i, l.explicitWords[i]);
    p[544] = *l.hiddenCount;
    p[545] = *l.defaultWidth;
    return true;
}

bool ViewImagePut(int table, int sheet, const uint8_t* in) {
    ViewTitles v;
    ColumnLayout l;
    if (!g_hooks.titlesOf || !g_hooks.titlesOf(table, sheet, &v) || !ColumnLayoutOf(table, sheet, &l)) return false;
    ViewTitlesLoad(v, in);
    const uint8_t* p = in + kViewTitleBytes;
    std::memcpy(l.widths, p, 256);
    std::memcpy(l.savedWidths, p + 256, 256);
    for (int i = 0; i < 16; ++i) l.explicitWords[i] = MemRd16(p + 512 + 2 * i);
    *l.hiddenCount = p[544];
    *l.defaultWidth = p[545];
    *l.flags |= kLayoutChanged;
    return true;
}

ErrCode ViewsKeepForDelete(int first, int last) {
    std::vector<uint8_t> rec(4 + kViewImageBytes);
    for (int table = 0; table < 2; ++table)
        for (int s = first; s <= last; ++s) {
            // A sheet without a view in this table gets no record, and the buffer is reused for
            // the next one.
            if (!ViewImageTake(table, s, rec.data() + 4)) continue;
            MemWr16(rec.data(), static_cast<uint16_t>(table));
            MemWr16(rec.data() + 2, static_cast<uint16_t>(s));
            if (ErrCode e = ViewUndoRecord(kViewUndoSheetViewKept, rec.data(), static_cast<uint16_t>(rec.size())))
                return e;
        }
    return kErrOk;
}

void ViewImagesUndoRegister() { ViewUndoSubtypeSet(kViewUndoSheetViewKept, ReplayKept); }
