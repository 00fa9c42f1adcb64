// The one place that fills the tables through which lower layers call up,
// one file beside this one for each group of tables (wiring_model.cpp,
// wiring_frame.cpp ...). Each table is kept here as installed, so that the
// description (wiring_slots.cpp) reads what the running program holds;
// tables that their owner lets us read (errors, file layer, recalculation,
// engine, view queries) are read there.
#include "app/wiring.h"
#include "app/wiring_parts.h"

namespace wiring {

// The tables as installed.
RecalcHooks g_recalc{};
CalcModelHooks g_calcModelSet{};
EvalHooks g_eval{};
IntlHooks g_intl{};
UndoHooks g_undo{};
MainLoopHooks g_mainLoop{};
LinkHooks g_link{};
FileOpenHooks g_fileOpen{};
FileLayerHooks g_fileLayer{};
PointModeHooks g_pointMode{};
SelCollectionHooks g_selCollection{};
LinkCacheReader g_linkCache{};
ModelViewQueries g_viewQueries{};
ModelRowFit g_rowFit{};
PanelServices g_panel{};
OdpToolkitHooks g_odp{};
EditPointServices g_point{};
DlgHooks g_dialogs{};
DlgKeyMapHooks g_keyMap{};
MenuHooks g_menus{};
MenuPopupHooks g_menuPopups{};
DisplayHooks g_display{};
FmtModuleServices g_fmtModule{};
AppFrameOps g_frameOps{};
EditLineServices g_editLine{};
KeyHooks g_keys{};
ModeServices g_modes{};
RangeInputHooks g_rangeInput{};
FindHighlightHook g_findHighlight{};
ClipExchangeHooks g_clip{};
CellPointerHooks g_cellPointer{};
GotoHook g_goto{};
FileAddrHook g_fileAddr{};
SliceYieldHook g_sliceYield{};
NameTableTaskHook g_nameTableTask{};
CompactionHooks g_compaction{};
FileListHooks g_fileList{};
StructViewHooks g_structViews{};
ColumnLayoutHooks g_columnLayout{};
SheetViewHooks g_sheetViews{};
// No link records of other programs exist until data exchange keeps them.
StructLinkHooks g_structLinks{};
StructSheetNameHooks g_sheetNames{};
ScannerHooks g_scanner{};
// The help topic of each @function: unknown functions keep the general
// topic, function number n has topic kHelpFunctionFirst + n - 31.
uint16_t g_functionTopics[kFunctionCount + 1];
FileWindowHooks g_fileWindows{};
ViewAccessHooks g_viewAccess{};
StructMacroHooks g_structMacro{};
MacroCmdHooks g_macroCmds{};
PropHooks g_propPause{};

}  // namespace wiring

using namespace wiring;

// The undo log keeps whole pane-position records of the display.
static_assert(kPanePositionsSize == kUndoPaneRecord, "the undo log keeps whole pane-position records");

// The steps run in this order: a later one changes slots an earlier one
// filled (the dialog toolkit's, the menus', the add-in host's ...).
void AppInstallHooks() {
    WireModelServices();
    WireFunctionHooks();
    WireCoreServices();
    WireReferenceServices();
    WireFileLayer();
    WireDisplayHooks();
    WireDialogToolkit();
    WireMacroCommands();
    WireMenusAndClipboard();
    WireViewQueries();
    WirePanelAndEditLine();
    WireKeysAndModes();
    WireStructureAndViews();
    WireAddins();
    WireMenuCommands();
    WireDialogPages();
    WireTextImport();
    WireMenuWords();
    WireSelectionDisplay();
    WireToolkitKeys();
    WireDocumentFiles();
    WireScanner();
    WireStatusBar();
    WireFormatModule();
    WireFormatHost();
    WireClassicMenus();
    WireFormatLayer();
    WireCompanionFiles();
    WireLayerShift();  // --- shift ---
    WireExchangeLinks();
    WirePrintPreview();
    WireDatabase();
    WireChartModel();
    WireChartNames();
    WireChartFiles();
    WireFillByExample();
    WireChartDialogs();
    WireChartRanges();
    WireChartWindow();
    WireDrawChart();
    WireTranslator();
    WirePictures();
    WireDrawCore();
    WirePrintObjects();
    WireDrawMouse();
    WireDrawEdit();
    WireSheetWindow();
    WireFormatPrompts();
    WireDialogControls();
}

void AppWireErrorBox(bool on) {
    ErrHooks h = ErrGetHooks();
    if (on) {
        h.loadString = MainWinErrorString;
        if (h.owner == nullptr) {
            h.owner = MainWinErrorOwner;
        }
        if (h.showDialog == nullptr) {
            h.showDialog = MainWinErrorDialog;
        }
    } else {
        if (h.loadString == MainWinErrorString) {
            h.loadString = nullptr;
        }
        if (h.owner == MainWinErrorOwner) {
            h.owner = nullptr;
        }
        if (h.showDialog == MainWinErrorDialog) {
            h.showDialog = nullptr;
        }
    }
    ErrSetHooks(h);
}

void AppInstallFrameOps() {
    g_frameOps = AppFrameOps{};
    g_frameOps.resLibLoad = ResLibLoad;
    g_frameOps.showInitial = FrameShowInitial;
    g_frameOps.frameEnd = FrameEnd;
    AppSetFrameOps(g_frameOps);
}
