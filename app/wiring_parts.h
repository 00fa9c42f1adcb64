// What the wiring files share: the headers of every table they fill, the
// tables as installed (defined in wiring.cpp, read by the description),
// the routines more than one of them hands out, and the steps of
// AppInstallHooks, one group of tables each, in the order they run.
#pragma once

#include "app/wiring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/glue.h"
#include "app/hostservices.h"
#include "app/mainwin.h"
#include "app/startup.h"
#include "base/bytecode.h"
#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
// --- @functions (fnA) ---
#include "calc/functions/date_serial.h"
// --- end @functions (fnA) ---
// --- @functions (fnB) ---
#include "calc/functions/info_hooks.h"
#include "calc/functions/lookup_hooks.h"
#include "calc/functions/text_hooks.h"
#include "commands/runner/runner.h"
#include "display/classic/hooks.h"
#include "frame/panel/classicgrid.h"
#include "display/fonts.h"
#include "display/layer/fmtmodule.h"
#include "model/attrs/rowheights.h"
#include "model/attrs/services.h"
#include "model/formula/keywords.h"
#include "model/names/rangenames.h"
#include "model/names/sheetnames.h"
// --- end @functions (fnB) ---
// --- add-ins ---
#include "core/addin/hooks.h"
#include "core/addin/host.h"
#include "core/app/mainloop.h"
#include "frame/keys/dispatch.h"
#include "frame/menus/items.h"
#include "frame/modes/addinprompt.h"
#include "frame/modes/engine.h"
#include "frame/modes/keymenu.h"
#include "frame/modes/status.h"
#include "model/cells/entry.h"
#include "model/cells/typedentry.h"
#include "model/names/rangenames.h"
#include "model/cells/rangeiter.h"
#include "platform/kernel/memory.h"
// --- end add-ins ---
// --- addins19 ---
#include <algorithm>

#include "core/addin/addin.h"
// --- end addins19 ---
#include "model/links/linkids.h"  // --- addins ---
#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "core/files/access.h"
#include "core/files/holds.h"
#include "core/files/links.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "dialogs/dialogs.h"
#include "dialogs/hooks.h"
#include "dialogs/keys/keys.h"
#include "dialogs/menus/menus.h"
#include "display/state/hooks.h"
#include "display/state/panelerr.h"  // --- display ---
#include "display/state/state.h"
#include "display/display.h"
#include "display/views.h"
#include "display/paint/geometry.h"
#include "display/point/point.h"
#include "display/services/paneview.h"
#include "display/windows/sheetwin.h"
// --- display ---
#include "display/select/selection.h"
#include "display/services/modelviews.h"
#include "model/find/find.h"
#include "model/find/rangeinput.h"
// --- end display ---
#include "display/panes/layoutrec.h"  // --- display11 ---
#include "display/services/rowwalk.h"  // --- display11 ---
#include "display/services/incellgeom.h"  // --- incell ---
#include "display/services/turnedfit.h"  // --- outline ---
#include "frame/panel/panel.h"
#include "frame/statusbar/statusbar.h"
// --- navigator ---
#include "dialogs/object/object.h"
#include "frame/odp/odpbutton.h"
// --- end navigator ---
#include "frame/point/editpoint.h"
#include "files/addrs.h"
#include "files/documents/docprops.h"  // --- files15 ---
#include "model/views/fileviews.h"  // --- files ---
#include "commands/props/username.h"  // --- odds ---
#include "commands/props/values.h"  // --- dialogs ---
#include "commands/glue/fileimport.h"  // --- text import ---
#include "files/files.h"
#include "files/identify.h"
#include "files/stream/linkread.h"
#include "files/stream/open.h"
#include "frame/editline/editline.h"
#include "frame/keys/hooks.h"
// --- editline ---
#include "frame/editline/editkeys.h"
#include "frame/editline/help.h"
// --- end editline ---
// --- menus ---
#include "commands/glue/menubar.h"
#include "commands/glue/menucmds.h"
#include "commands/glue/triggers.h"
// --- end menus ---
// --- macros ---
#include "commands/macro/helpers.h"
#include "commands/macro/interp.h"
#include "commands/macro/play.h"
#include "commands/macro/recorder.h"
#include "commands/macro/pausedargs.h"
#include "commands/macrocmds/macrocmds.h"
#include "commands/props/props.h"
// --- end macros ---
// --- clipboard ---
#include "commands/bodies/clipcmds.h"
#include "exchange/clip/clip.h"
#include "exchange/clip/cliptext.h"
#include "exchange/clip/paste.h"
// --- end clipboard ---
// --- modes ---
#include "core/text/scanner.h"
#include "core/text/tmbcs.h"
#include "display/nav/keys.h"
#include "display/state/updates.h"
#include "frame/modes/engine.h"
#include "frame/modes/services.h"
#include "model/formula/compiler.h"
#include "model/formula/decompile.h"
// --- end modes ---
#include "model/cells/cellheap.h"
#include "model/cells/modelhooks.h"
#include "model/cells/rangeiter.h"
#include "model/cells/refnode.h"
#include "model/cells/selection.h"
#include "model/cells/slice.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fmtcmds.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/formula/filecode.h"
#include "model/links/linkcache.h"
#include "model/names/nametable.h"
#include "model/numbers/intl.h"
#include "model/numbers/nflist.h"
#include "model/numbers/numfmt.h"
#include "model/numbers/parse.h"
#include "model/recalc/recalc.h"
// --- structure and views (struct) ---
#include "model/recalc/settings.h"
#include "model/structure/structchange.h"
#include "model/views/collayout.h"
#include "model/views/sheetviews.h"
// --- end structure and views (struct) ---
// --- model17 ---
#include "display/windows/records.h"
#include "model/views/filewindows.h"
#include "model/views/groups.h"
#include "model/views/splitviews.h"
// --- end model17 ---
#include "model/views/rowfit.h"
#include "model/views/viewquery.h"
#include "platform/user/user.h"
#include "print/print.h"
#include "print/textout.h"  // --- pclassic ---

namespace wiring {

struct FindHighlightHook {
    FindHighlightFn show;
};

// Single setters, kept as small tables of their own.
struct CellPointerHooks {
    CellAddr (*get)();
    // Filled with a wrapper around GotoCell, so setting the pointer goes through the display's own
    // move rather than writing an address. RefBaseSetCellPointerHooks takes both functions as
    // separate arguments, so a new function stored here has to be handed over again.
    void (*set)(CellAddr a);
};
struct GotoHook {
    void (*gotoRange)(const RangeRecord& r);
};
struct FileAddrHook {
    // The installed wrapper fixes the first argument of FileAddrTranslate at 0 and passes on just
    // the address.
    FileAddrTranslateFn translate;
};
struct SliceYieldHook {
    int (*yieldPending)();
};
struct NameTableTaskHook {
    void (*requestTask)(int task);
};
// Filled by position as {TaskRequest, MacroIsRunning}, so the field order here is part of the
// contract with WireModelServices. The cell store is then given the two functions one by one, not
// this struct.
struct CompactionHooks {
    void (*requestTask)(int task);
    int (*macroRunning)();
};
struct FileListHooks {
    int (*currentSheet)();
    ErrCode (*dataInit)(FileId n);
    void (*sheetShift)(int start, int count);
    void (*tearDown)(FileId n);
};

// The tables as installed.
extern RecalcHooks g_recalc;
// WireModelServices fills this from ModelCalcServices() and then copies it into g_calcModel. They
// are separate objects, so a later change here does not reach g_calcModel without another copy.
extern CalcModelHooks g_calcModelSet;
extern EvalHooks g_eval;
extern IntlHooks g_intl;
extern UndoHooks g_undo;
extern MainLoopHooks g_mainLoop;
extern LinkHooks g_link;
extern FileOpenHooks g_fileOpen;
extern FileLayerHooks g_fileLayer;
extern PointModeHooks g_pointMode;
extern SelCollectionHooks g_selCollection;
extern LinkCacheReader g_linkCache;
extern ModelViewQueries g_viewQueries;
extern ModelRowFit g_rowFit;
extern PanelServices g_panel;
extern OdpToolkitHooks g_odp;
extern EditPointServices g_point;
extern DlgHooks g_dialogs;
extern DlgKeyMapHooks g_keyMap;
extern MenuHooks g_menus;
extern MenuPopupHooks g_menuPopups;
extern DisplayHooks g_display;
extern FmtModuleServices g_fmtModule;
extern AppFrameOps g_frameOps;
extern EditLineServices g_editLine;
extern KeyHooks g_keys;
extern ModeServices g_modes;
extern RangeInputHooks g_rangeInput;
extern FindHighlightHook g_findHighlight;
extern ClipExchangeHooks g_clip;
extern CellPointerHooks g_cellPointer;
extern GotoHook g_goto;
extern FileAddrHook g_fileAddr;
extern SliceYieldHook g_sliceYield;
extern NameTableTaskHook g_nameTableTask;
extern CompactionHooks g_compaction;
extern FileListHooks g_fileList;
extern StructViewHooks g_structViews;
// The layout handed out holds the addresses of fields inside the SheetView, so a write through it
// changes the view itself and it must not be used after that view is freed. The change callback
// ignores its arguments and repaints every window.
extern ColumnLayoutHooks g_columnLayout;
// Shares SheetHiddenInView with g_structViews, so both tables give the same answer about a hidden
// sheet. Keep them on one function if either changes.
extern SheetViewHooks g_sheetViews;
extern StructLinkHooks g_structLinks;
extern StructSheetNameHooks g_sheetNames;
extern ScannerHooks g_scanner;
extern uint16_t g_functionTopics[kFunctionCount + 1];
// A slot is a position counted from 0 along the display's window list, found by a fresh walk on
// each call, so slot 2 is the third record and can mean another window once the list changes. A
// slot past the end gives file -1. Pane sheets are cut to their low byte, so 0x0103 reads as 3,
// and a pane out of range reads as 0.
extern FileWindowHooks g_fileWindows;
extern ViewAccessHooks g_viewAccess;
// Set twice in WireStructureAndViews, and the second value has to stay last. CellsFollowChange
// calls MacroCellsAdjust itself, then adjusts the add-ins' addresses unless sheets are changing,
// then the menu items' cells. With the two assignments swapped, just the macro cells would follow.
extern StructMacroHooks g_structMacro;
// WireExchangeLinks adds linkCreate and passes the whole table to MacroCmdHooksSet again, so the
// other fields must already be in place by then, and a later reset of the table would drop the
// link command.
extern MacroCmdHooks g_macroCmds;
extern PropHooks g_propPause;
extern PropChartHooks g_propChart;

// Routines that more than one group hands out.
void RecalcIfAutomatic();
void ToolkitBeep();
void ToolkitCursorKind(uint16_t kind);
void WindowsRepaintAll();
int EditEvaluateText(char* text, uint16_t size, int* errorPos);

// The steps of AppInstallHooks.
void WireModelServices();
// Must run before WireExchangeLinks, because it resets g_fnLinkHooks to empty and would wipe the
// linkData function stored there. In its name lookup, kAddrNone stands for no cell and makes the
// file -1, which searches every file; otherwise the search starts from the file of the cell's
// sheet. An unnamed sheet gets letters counted from its file's first sheet: sheet 5 in a file
// starting at sheet 3 uses index 2.
void WireFunctionHooks();
void WireCoreServices();
void WireReferenceServices();
void WireFileLayer();
void WireDisplayHooks();
void WireDialogToolkit();
void WireMacroCommands();
void WireMenusAndClipboard();
void WireViewQueries();
void WirePanelAndEditLine();
void WireKeysAndModes();
void WireStructureAndViews();
void WireAddins();
void WireMenuCommands();
void WireDialogPages();
void WireTextImport();
void WireMenuWords();
void WireSelectionDisplay();
void WireToolkitKeys();
void WireDocumentFiles();
void WireScanner();
void WireStatusBar();
void WireFormatModule();
void WireFormatHost();
void WireClassicMenus();
void WireFormatLayer();
void WireCompanionFiles();
void WireLayerShift();  // --- shift ---
void WireExchangeLinks();
// On entry the layer window is moved over the MDI client area, whose screen rectangle is first
// shifted to the frame's client coordinates. If the area starts at screen (100, 150) and the
// frame's client origin is (90, 100), the window goes to (10, 50) with its size unchanged. Without
// an MDI client it fills the frame's client area. Width and height are kept at 1 or more, and a
// missing frame or layer window returns 0 before anything is touched.
void WirePrintPreview();
void WireDatabase();
void WireConnections();
void WireChartModel();
void WireChartNames();
void WireChartFiles();
void WireFillByExample();
void WireChartDialogs();
void WireChartRanges();
void WireChartWindow();
void WireDrawChart();
void WireTranslator();
// A metafile that fails part way is freed together with its memory block, and the caller gets 0.
// Creating an object selects the target's sheet and restores the old one before the insert result
// is checked, so the failure path leaves the selection as it was. Sizes are stored low byte first:
// a width of 300 becomes 44 and 1. Since 0 means failure to the caller, an inserted object whose
// link number is 0 is reported as 1.
void WirePictures();
void WirePrintObjects();
void WireDrawCore();
void WireDrawMouse();
void WireDrawEdit();
void WireSheetWindow();
void WireFormatPrompts();
void WireDialogControls();

}  // namespace wiring
