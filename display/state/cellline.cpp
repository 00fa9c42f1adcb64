/*
 * Turns the pointer or selection into text for the panel's box and sends it, on the character grid
 * in the classic view and through the panel otherwise.
 */
#include "display/state/cellline.h"

#include <algorithm>
#include <cstring>

#include "base/addr.h"
#include "display/classic/panelview.h"
#include "display/select/selection.h"
#include "display/state/state.h"
#include "display/views.h"
#include "frame/panel/panel.h"
#include "model/names/rangenames.h"

size_t CellLineAddressText(char* out, size_t size) {
    if (size == 0) return 0;
    out[0] = '\0';
    CellAddr pointer = CellPointerGet();
    if (pointer == kAddrNone) return 0;
    RangeRecord r = RangeMake(pointer, pointer);
    RangeRecord current{};
    // The selection replaces the pointer's cell only when both calls answer nonzero; otherwise r
    // stays the one-cell range.
    if (SelListFlags() != 0 && SelListCurrent(&current, true) != 0) r = current;
    FarAddr name = RangeFindName(r);
    const char* nameText = name != 0 ? RangeNameText(name) : nullptr;
    if (nameText != nullptr && nameText[0] != '\0') {
        // A longer name is cut to leave room for the terminator: with size 8, a ten-letter name
        // gives seven bytes.
        size_t n = std::min(std::strlen(nameText), size - 1);
        std::memcpy(out, nameText, n);
        out[n] = '\0';
        return n;
    }
    return RangeFormatTextIn(r, kAddrNone, out, size, kFmtSheet);
}

void PanelCellLineWrite() {
    // While the classic window shows, the line goes on its character grid.
    if (ViewModeWord() == kViewModeClassic) {
        PanelCellLineWriteClassic();
        return;
    }
    char text[160];
    CellLineAddressText(text, sizeof text);
    DisplayStateLive().viewFlags |= kVfCellLineShown;
    PanelCellLineShow(text, CellPointerGet());
}
