// The wiring of the display: the model's questions to it, the view
// queries and row fitting, and the selection, find and range input shown
// on it.
#include "app/wiring_parts.h"

namespace wiring {

void WireDisplayHooks() {
    // The model's questions to the display, and fitting rows to fonts.
    // The display tells the status bar its indicators (the frame has no
    // indicator panels yet).
    g_display = DisplayHooks{};
    // --- display ---
    // What the mouse does to the sheet (splits, widths, fits) is recorded.
    g_display.macroLine = MacroRecordLine;
    // --- end display ---
    DisplayHooksSet(g_display);
}

void WireViewQueries() {
    g_viewQueries = DisplayViewQueries();
    ModelViewQueriesSet(g_viewQueries);
    g_rowFit = PrintRowFit();
    ModelRowFitSet(g_rowFit);
    // --- outline ---
    // Rows of turned text are fitted by the display, which turns it, after
    // printing has fitted them to their fonts upright.
    g_rowFit = TurnedRowFit(g_rowFit);
    ModelRowFitSet(g_rowFit);
    // --- end outline ---
}

void WireSelectionDisplay() {
    // --- display ---
    // The window's selection list takes a collection the model applies and
    // is what the interaction drops; find shows its match and range input
    // moves through the sheet on the display.
    g_selCollection.apply = DisplaySelectionApply;
    SelCollectionSetHooks(g_selCollection);
    {
        ModeServices modes = ModeServicesGet();
        // Escape in ready mode also ends a copy that Enter would paste.
        modes.highlightDrop = [] {
            if (static_cast<uint16_t>(CurrentKeyEvent()) == kKeyEscape) ClipPastePendingSet(false);
            return DisplayHighlightDrop();
        };
        ModeServicesSet(modes);
    }
    g_findHighlight = FindHighlightHook{FindMatchShow};
    FindSetHighlight(g_findHighlight.show);
    g_rangeInput = DisplayRangeInputHooks();
    RangeInputSetHooks(g_rangeInput);
    // --- end display ---
}

}  // namespace wiring
