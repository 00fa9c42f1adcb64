// The wiring of the worksheet model: the tasks and the macro state its
// recalculation, store and name tables ask for, the engine's view of the
// cells, the cell pointer and references, and the structure changes that
// reach the display's views.
#include "app/wiring_parts.h"

namespace wiring {

void RecalcIfAutomatic() { RecalcIfNeeded(false); }

// The cell addresses add-ins watch follow rows and columns that are
// inserted, deleted or moved as a macro's cells do; sheets they follow
// through the open-file list's shifts (wiring_files.cpp), so a sheet
// change is left to those. An address whose cell went is gone for good.
uint32_t WatchedAddressFollows(uint32_t address, void*) { return AddrAdjustForMove(address); }

void CellsFollowChange() {
    MacroCellsAdjust();
    if (StructChangeCurrent().mode != kStructSheets) AddinWatchedAddressesAdjust(WatchedAddressFollows, nullptr);
    // --- lists ---
    // The cells that macros' menu items start at follow as well.
    MenuItemAddrAdjust();
    // --- end lists ---
}

// Every window of the program repainted.
void WindowsRepaintAll() { WindowsRepaint(kRepaintSheetViews | kRepaintOthers, kRepaintInvalidate); }

// A sheet's column layout is kept in its SheetView; the second table's
// views exist only while a window is split in two.
bool ColumnLayoutOfView(int table, int sheet, ColumnLayout* out) {
    if (table != 0 && !SheetViewExists(table, sheet)) return false;
    SheetView* v = SheetViewOf(table, sheet);
    if (v == nullptr) return false;
    *out = ColumnLayout{v->widths, v->savedWidths, v->explicitWidths.words, &v->hiddenCount, &v->defaultWidth,
                        &v->flags};
    return true;
}

void ColumnLayoutChanged(int, int) { WindowsRepaintAll(); }

// The titles fields of the active pane's view.
bool ActiveViewTitles(ViewTitles* out) {
    SheetView* v = SheetViewSelectActive();
    if (v == nullptr) return false;
    *out = ViewTitles{&v->pointerRow, &v->pointerColumn, &v->topRow,          &v->leftColumn, &v->firstTitleRow,
                      &v->titleRows,  &v->firstTitleColumn, &v->titleColumns, v->widths};
    return true;
}

// The display answers for sheets hidden or locked to a pane together.
bool SheetHiddenInView(int sheet) { return SheetLockedInView(sheet); }

void SheetHiddenPut(int sheet, bool hidden) {
    if (hidden) SheetHiddenSet(sheet);
    else SheetHiddenClear(sheet);
}

// The file windows are the display's sheet windows, slot by slot in the
// order of its window list.
HWND FileWindowAt(int slot) {
    int i = 0;
    for (SheetWindowRecord* r = SheetWindowNext(nullptr); r; r = SheetWindowNext(r), ++i)
        if (i == slot) return r->window;
    return 0;
}

int FileWindowCount() {
    int n = 0;
    for (SheetWindowRecord* r = SheetWindowNext(nullptr); r; r = SheetWindowNext(r)) ++n;
    return n;
}

int FileWindowFile(int slot) {
    HWND w = FileWindowAt(slot);
    return w ? ViewWindowFile(w) : -1;
}

bool FileWindowIsCurrent(int slot) {
    HWND w = FileWindowAt(slot);
    return w && w == ViewActiveSheetWindow();
}

int FileWindowPaneCount(int slot) {
    WindowDisplayState* st = ViewWindowState(FileWindowAt(slot));
    return st ? st->paneCount : 0;
}

int FileWindowPaneSheet(int slot, int pane) {
    WindowDisplayState* st = ViewWindowState(FileWindowAt(slot));
    return st && pane >= 0 && pane < kDisplayPanes ? st->panes[pane].sheet & 0xFF : 0;
}

void FileWindowPaneSheetSet(int slot, int pane, int sheet) { ViewPaneSheetSet(FileWindowAt(slot), pane, sheet); }

// Group mode and sheet deletion reach every view of a file; the second
// table's views exist while the window is split in two.
bool GroupViewTitles(int table, int sheet, ViewTitles* out) {
    if (table != 0 && !SheetViewExists(table, sheet)) return false;
    SheetView* v = SheetViewOf(table, sheet);
    if (v == nullptr) return false;
    *out = ViewTitles{&v->pointerRow, &v->pointerColumn, &v->topRow,          &v->leftColumn, &v->firstTitleRow,
                      &v->titleRows,  &v->firstTitleColumn, &v->titleColumns, v->widths};
    return true;
}

bool GroupViewSplit() {
    HWND w = ViewActiveSheetWindow();
    return w && ViewWindowSplit(w);
}

bool ViewAccessMake(int table, int sheet) { return SheetViewOf(table, sheet) != nullptr; }

void WireModelServices() {
    // Recalculation, the cell store and the name tables ask the scheduler
    // for their tasks and whether a macro runs; a slice gives way to a
    // pending task.
    g_recalc = RecalcHooks{};
    g_recalc.requestTask = TaskRequest;
    g_recalc.macroRunning = MacroIsRunning;
    g_recalcHooks = g_recalc;
    g_compaction = CompactionHooks{TaskRequest, MacroIsRunning};
    CellStoreSetCompactionHooks(g_compaction.requestTask, g_compaction.macroRunning);
    g_nameTableTask = NameTableTaskHook{TaskRequest};
    NameTableSetTaskHook(g_nameTableTask.requestTask);
    g_sliceYield = SliceYieldHook{TaskYieldPending};
    SliceSetYieldQuery(g_sliceYield.yieldPending);

    // The engine reads cells and references of the model.
    g_calcModelSet = ModelCalcServices();
    g_calcModel = g_calcModelSet;
    g_eval = EvalHooks{};
    g_eval.recalcIfNeeded = RecalcIfAutomatic;
    g_evalHooks = g_eval;
}

void WireReferenceServices() {
    // The display's cell pointer, and the move of the view to a reference.
    g_cellPointer = CellPointerHooks{CellPointerGet, [](CellAddr a) { GotoCell(a); }};
    RefBaseSetCellPointerHooks(g_cellPointer.get, g_cellPointer.set);
    g_goto = GotoHook{[](const RangeRecord& r) { ViewStateRestore(r); }};
    RefSetGotoHook(g_goto.gotoRange);

    // Addresses in formulas read from files are translated by the worksheet
    // file layer, by the mode of the load in progress.
    g_fileAddr = FileAddrHook{[](CellAddr a) { return FileAddrTranslate(0, a); }};
    FormulaSetFileAddrTranslate(g_fileAddr.translate);
    // References into linked files resolve through the link table.
    RefNodeInstallLinkServices();
    // --- names ---
    // References read sheet names in place of sheet letters; the name
    // layer's own undo records replay (the node records they write are the
    // structure layer's).
    SheetNamesInstall();
    RangeNamesUndoRegister();
    SheetNamesUndoRegister();
    // --- end names ---
}

void WireStructureAndViews() {
    // --- structure and views (struct) ---
    // Structure changes shift the column layout of the display's views;
    // the layout commands reach the views' column fields. Their undo
    // replays, and those of the recalculation settings, join the model's.
    g_columnLayout = ColumnLayoutHooks{};
    g_columnLayout.layoutOf = ColumnLayoutOfView;
    g_columnLayout.changed = ColumnLayoutChanged;
    ColumnLayoutHooksSet(g_columnLayout);
    g_structViews = StructViewHooks{};
    g_structViews.columnsShift = ColShiftSheets;
    g_structViews.sheetHidden = SheetHiddenInView;
    StructViewHooksSet(g_structViews);
    g_sheetViews = SheetViewHooks{};
    g_sheetViews.activeTitles = ActiveViewTitles;
    g_sheetViews.sheetHidden = SheetHiddenInView;
    g_sheetViews.sheetHiddenSet = SheetHiddenPut;
    g_sheetViews.relayout = WindowRelayout;
    SheetViewHooksSet(g_sheetViews);
    // --- model17 ---
    g_structLinks = StructLinkHooks{};
    StructLinkHooksSet(g_structLinks);
    g_fileWindows = FileWindowHooks{FileWindowCount,     FileWindowFile,        FileWindowIsCurrent,
                                    FileWindowPaneCount, FileWindowPaneSheet, FileWindowPaneSheetSet};
    FileWindowHooksSet(g_fileWindows);
    g_viewAccess = ViewAccessHooks{GroupViewTitles, PaneCurrentSheet, GroupViewSplit,
                                   WindowRelayout,  ViewAccessMake,   SheetViewFree};
    ViewAccessHooksSet(g_viewAccess);
    SheetGroupsUndoRegister();
    ViewImagesUndoRegister();
    SplitViewsUndoRegister();
    // --- end model17 ---
    // --- display11 ---
    PaneLayoutUndoRegister();
    // --- end display11 ---
    // --- macro14b ---
    // A macro's cells follow the rows, columns and sheets that move.
    g_structMacro = StructMacroHooks{};
    g_structMacro.cellsAdjust = MacroCellsAdjust;
    StructMacroHooksSet(g_structMacro);
    // --- end macro14b ---
    // --- addins ---
    // So do the cells that add-ins watch.
    g_structMacro.cellsAdjust = CellsFollowChange;
    StructMacroHooksSet(g_structMacro);
    // --- end addins ---
    StructChangeUndoRegister();
    RecalcSettingsUndoRegister();
    ColumnLayoutUndoRegister();
    SheetViewsUndoRegister();
    // --- end structure and views (struct) ---
}

}  // namespace wiring
