// The description of the wiring: every table with the number of its
// pointers, and every slot as installed or waiting for its subsystem.
#include "app/wiring_parts.h"

#include "dialogs/controls/controls.h"
#include "display/classic/panelview.h"
#include "display/host/calls.h"
#include "display/layer/layerlink.h"
#include "display/undo/fmtundo.h"
#include "files/records/charthooks.h"
#include "files/records/held.h"
#include "print/preview.h"  // --- pview ---
#include "print/pictures.h"
#include "print/render.h"
#include "print/fmtattrs.h"  // --- fmtprompts ---

namespace {

using AnyFn = void (*)();
// The number of function pointers of a table made only of them.
template <typename T>
constexpr size_t Pointers() {
    // The test looks at size alone. With 8-byte pointers, a table of two function pointers and one
    // int is padded to 24 bytes, passes, and is counted as 3. So a table listed in AppWiringTables
    // must hold function pointers and no flags, counters or data pointers, or its count stops
    // matching its slots. What the test does turn away is a size that is no whole number of
    // pointers; an empty struct has size 1 and is refused as well.
    static_assert(sizeof(T) % sizeof(AnyFn) == 0, "a table holds only function pointers");
    // The count comes from the type at compile time, so no live table is touched and the figure is
    // the same before and after the wiring has run. With 8-byte pointers a table of three function
    // pointers takes 24 bytes and gives 24 / 8 = 3; with 4-byte pointers it is 12 / 4, again 3. A
    // field added to a table raises its count by itself, while its row in AppWiringSlots has to be
    // written by hand.
    return sizeof(T) / sizeof(AnyFn);
}
// A slot the table's owner has no routine for yet, named by the subsystem
// that will bring it.
constexpr const char* kWaitWorksheetFiles = "worksheet files (files/)";
// Like its neighbours, this text is handed to WIRING_SLOT as the last argument and goes into the
// row as it stands. A string literal lives for the whole run, so the rows stay usable after
// AppWiringSlots has returned. It marks the dialog side of several tables: the box steps of
// ErrHooks (dialogText, dialogHelp, beforeBox, afterBox, notifyDialog, quitPending), five slots of
// PointModeHooks, frameCommand, windowKind, and the toolkit key slots of KeyHooks except
// toolkitCtrlMacrosTaken, which waits for nothing.
constexpr const char* kWaitDialogToolkit = "dialog toolkit objects (dialogs/)";
// Covers the log text of ErrHooks, the recording and trace-class slots of FrameHooks, and
// recordEditText of KeyHooks. The other recording slots of KeyHooks (recordSwitchOn, recordText,
// recordTypedEntryStart) carry nullptr instead, so recording is partly wired already. Judge each
// slot by its own row and not by the subject of its name.
constexpr const char* kWaitMacroRecorder = "macro recorder (commands/)";
// Marks the three key slots of FileLayerHooks (userBreak, discardKeys, peekKey), keyTranslate of
// ViewServiceHooks, escapePending of DlgHooks and translateKey of FrameHooks. These sit in four
// separate tables, so installing a routine in one of them leaves the others empty; each row turns
// to installed only when its own table gets the pointer.
constexpr const char* kWaitKeyboard = "key translation (frame/)";
// Stands for a single slot, repeatEnded of KeyHooks. Other display slots that wait name their part
// in a text of their own, such as the busy cursor or the column layout of UndoHooks, so a search
// for this constant does not find all that waits for display/.
constexpr const char* kWaitDisplaySelection = "selection display (display/)";
// Used for dataExchangeActive of FileOpenHooks alone. The slots of LinkServices and the two of
// StructLinkHooks also wait for exchange/, but with longer literals that name the link layer or
// the link records. Whoever fills that subsystem in has to look for the directory name in the
// texts, not just for this constant.
constexpr const char* kWaitExchange = "data exchange (exchange/)";
constexpr const char* kWaitAddins = "add-in manager (core/addin)";
// Marks the three query slots of FnInfoHooks (queryTable, queryString, queryHandle) and dbBusy of
// UndoHooks. The database slots of EvalHooks (dbFieldCell, dbRange, dbArgsCheck, dbDeliver),
// viewService of ConnServices and databaseCommand of FrameHooks do not wait for it: their rows
// carry nullptr.
constexpr const char* kWaitDatabase = "query engine (database/)";
// Used for drawMenuRequest of ClassicMenuHooks alone. The chart slots found elsewhere, such as
// chartLink of LinkHooks, chartNotify of UndoHooks, chartActiveName of DlgHooks and the whole of
// PropChartHooks, have rows with nullptr and are expected to be filled.
constexpr const char* kWaitCharts = "chart links (charts/)";
// Marks showClassicPanel of FileOpenHooks, the edit-line and font-text slots of DlgHooks
// (editLineNoYield, editLineNesting, fontFamilyCharsetText) and two of DlgKeyMapHooks (enterText,
// protectedCell). The frame's own table, FrameHooks, uses other texts that name the serving
// subsystem, because there the frame is the one that waits.
constexpr const char* kWaitFrame = "frame controls (frame/)";
// Covers the two change notices of UndoHooks (oleChangePending, oleAnnounceChange),
// embeddedHostName of MenuHooks and currentIsServerDoc of FrameHooks. It names the same directory
// as kWaitExchange but a different part of it, and keeping the two texts apart lets a reader of
// the rows tell document embedding from the exchange check made at file opening.
constexpr const char* kWaitOle = "OLE documents (exchange/)";
// Used for dateText of FileOpenHooks alone. The date routines of the @functions are separate slots
// in DateFnHooks (parseDate, parseTime, dateToText), and those rows carry nullptr, so filling them
// does nothing for this one. The dateTimeText slot of FileSelectServices waits under a text of its
// own.
constexpr const char* kWaitCountry = "country date texts (core/text)";
// Used for osMode of FileLayerHooks alone. It sits beside sleepMs, which is marked with kWaitNone:
// of these two neighbours one is still to be supplied, while the other is meant to stay empty.
constexpr const char* kWaitOsMode = "run-time OS mode (core/app)";
// Used for indicatorSet of KeyHooks alone. The slot next to it, indicatorShow, has nullptr and so
// does statusIndicatorSet of DisplayHooks; the three names are close, so check the table as well
// as the field before changing a row.
constexpr const char* kWaitStatusBar = "status-bar indicators (frame/)";
// Spread over five tables: osVersionText, shellTaskWord and propertyValue of FnInfoHooks,
// inGlueCommand of ClassicMenuHooks, macroGoOn of RangeInputHooks, nine slots of DlgHooks and two
// of DlgKeyMapHooks. The field inGlueCommand exists in both ClassicMenuHooks and DlgHooks, and
// each is a pointer of its own, so both have to be set before both rows read as installed.
constexpr const char* kWaitCommandGlue = "command glue and macro run time (commands/)";
// Used for helpWordSet of ViewServiceHooks alone. Help has several other slots: toolkitHelp of
// FrameHooks waits under a literal that names exchange/, dialogHelp of ErrHooks waits for the
// dialog toolkit, and helpShow, in DlgHooks as well as in MenuHooks, has nullptr.
constexpr const char* kWaitHelp = "help (frame/)";
// Marks editLineRefresh of RangeInputHooks and, in KeyHooks, pointAnchorKey and formModeEnter. The
// engine's own table, ModeServices, points the other way: it lists what the engine is given by
// others, and its rows all carry nullptr.
constexpr const char* kWaitModeEngine = "interaction mode engine (frame/modes)";
// Kept apart from kWaitModeEngine although both name frame/modes, since these slots need the edit
// record and not the mode switching. It marks entryCompletion of ViewServiceHooks and six slots of
// KeyHooks: editInsertChar, editKeyRemap, editCommandKey, editRecordSelect, mainEditRecord and
// editRecordReset. The nearby editTextReshow has nullptr, and recordEditText waits for the macro
// recorder in spite of its similar name.
constexpr const char* kWaitEditRecords = "edit records of the mode engine (frame/modes)";
// Used for alertSet of KeyHooks alone. The prompt slots of AddinHostHooks and promptLineColumns of
// ModeServices do not wait for it, as their rows carry nullptr.
constexpr const char* kWaitPromptLine = "prompt line (display/)";
// Marks five slots of FmtModuleServices: formatMode, rectInvalidate, panelBox, classicGraphicAdd
// and jobRunning. The table's remaining rows carry nullptr, and these five stand scattered among
// them, so the state of the table cannot be read from its first or last rows.
constexpr const char* kWaitFormatModule = "formatting module (print/)";
// Used for extentsLater and extentsNow of FmtHostCalls. ClassicMenuHooks spells out the same words
// as a literal for fileRequest and layerRequest; change both places together if the text changes,
// or rows that wait for one subsystem would read as waiting for two. For the same reason compare
// such texts by content and not by pointer, since equal literals need not share an address.
constexpr const char* kWaitFmtLayer = "format-layer link (display/layer)";
// Used for drawObjRefreshLinks of FmtHostCalls alone. Its neighbours drawObjRefreshSheets and
// drawLayerRefreshCurrent have nullptr, so of the three refresh calls to the drawn objects in this
// table only the one for links is marked as waiting.
constexpr const char* kWaitDrawingLayer = "drawing layer (display/objects)";
// Used for displayStartStep of FmtHostCalls alone, while displayStartup in the same table has
// nullptr. The slots deviceRequest and deviceReset of ClassicMenuHooks name the same directory
// under another text, the drawing device vector.
constexpr const char* kWaitFmtDevice = "drawing device and display start-up (display/device)";
constexpr const char* kWaitClassicMenus = "classic menus (display/classic)";
// Marks a slot that is meant to stay empty, where an uninstalled row is the normal state and no
// work is left to do: messageBox of ErrHooks and sleepMs of FileLayerHooks. Three more rows say
// the same with a literal that gives the particular reason: collate of CalcModelHooks, and
// cursorGet and cursorSet of UndoHooks, where the pane record already restores the cell pointer.
// Such texts begin with the word none, which sets them apart from the names of subsystems.
constexpr const char* kWaitNone = "none: the built-in answer is the program's";

}  // namespace

using namespace wiring;

// ---- The description --------------------------------------------------------

#define WIRING_SLOT(table, object, field, waits) WiringSlot{table, #field, (object).field != nullptr, waits}

// Pairs the name of each table with its pointer count, taken from the type by Pointers, so the
// result does not depend on what has been installed and a call is valid at any time. The names are
// the key to AppWiringSlots, where every table listed here has rows under exactly the same string.
// Comparing a count with the number of those rows brings out a field that was added to a table
// without a row. A new table therefore needs an entry here and its slots there, spelled alike.
std::vector<WiringTable> AppWiringTables() {
    // The string and the type of an entry are written separately and the compiler does not tie
    // them together, so a copied line needs both parts changed. They differ on purpose where a
    // table is handed over through a setter: "RefSetGotoHook" is measured with GotoHook,
    // "FindSetHighlight" with FindHighlightHook, and "FileListSet...Hook" is one label for the
    // several pointers gathered in FileListHooks. For a table such as CellPointerHooks, whose rows
    // are get and set, the count should come to 2. A new vector is built on each call and belongs
    // to the caller.
    return {
        {"RecalcHooks", Pointers<RecalcHooks>()},
        {"CalcModelHooks", Pointers<CalcModelHooks>()},
        {"EvalHooks", Pointers<EvalHooks>()},
        {"DateFnHooks", Pointers<DateFnHooks>()},  // --- @functions (fnA) ---
        {"AddinHostHooks", Pointers<AddinHostHooks>()},  // --- add-ins ---
        // --- @functions (fnB) ---
        {"FnTextHooks", Pointers<FnTextHooks>()},
        {"FnLookupHooks", Pointers<FnLookupHooks>()},
        {"FnLinkHooks", Pointers<FnLinkHooks>()},
        {"FnInfoHooks", Pointers<FnInfoHooks>()},
        // --- end @functions (fnB) ---
        {"IntlHooks", Pointers<IntlHooks>()},
        {"UndoHooks", Pointers<UndoHooks>()},
        {"MainLoopHooks", Pointers<MainLoopHooks>()},
        {"ErrHooks", Pointers<ErrHooks>()},
        {"LinkHooks", Pointers<LinkHooks>()},
        {"FileOpenHooks", Pointers<FileOpenHooks>()},
        {"FileLayerHooks", Pointers<FileLayerHooks>()},
        {"PointModeHooks", Pointers<PointModeHooks>()},
        {"SelCollectionHooks", Pointers<SelCollectionHooks>()},
        {"LinkCacheReader", Pointers<LinkCacheReader>()},
        {"DocPropsHooks", Pointers<DocPropsHooks>()},  // --- files15 ---
        {"FileViewHooks", Pointers<FileViewHooks>()},  // --- files ---
        {"ModelViewQueries", Pointers<ModelViewQueries>()},
        {"ModelRowFit", Pointers<ModelRowFit>()},
        {"DisplayHooks", Pointers<DisplayHooks>()},
        {"FmtModuleServices", Pointers<FmtModuleServices>()},
        {"ClassicMenuHooks", Pointers<ClassicMenuHooks>()},  // --- classic ---
        {"ViewServiceHooks", Pointers<ViewServiceHooks>()},
        {"NameListServices", Pointers<NameListServices>()},
        {"PrinterListServices", Pointers<PrinterListServices>()},
        {"FileSelectServices", Pointers<FileSelectServices>()},
        {"ParseServices", Pointers<ParseServices>()},
        {"LinkServices", Pointers<LinkServices>()},
        {"ConnServices", Pointers<ConnServices>()},
        {"RangeEditServices", Pointers<RangeEditServices>()},
        {"SortKeyServices", Pointers<SortKeyServices>()},
        {"FmtCompanionHooks", Pointers<FmtCompanionHooks>()},  // --- companion ---
        {"FmtAttrHooks", Pointers<FmtAttrHooks>()},  // --- fmtprompts ---
        {"ClassicGridHooks", Pointers<ClassicGridHooks>()},
        {"FmtUndoReplayHooks", Pointers<FmtUndoReplayHooks>()},
        {"FmtHostCalls", Pointers<FmtHostCalls>()},  // --- fmthost ---
        // --- display ---
        {"RangeInputHooks", Pointers<RangeInputHooks>()},
        {"FindSetHighlight", Pointers<FindHighlightHook>()},
        // --- end display ---
        {"PanelServices", Pointers<PanelServices>()},
        {"OdpToolkitHooks", Pointers<OdpToolkitHooks>()},  // --- navigator ---
        {"EditPointServices", Pointers<EditPointServices>()},
        {"DlgHooks", Pointers<DlgHooks>()},
        {"DlgKeyMapHooks", Pointers<DlgKeyMapHooks>()},
        {"MacroCmdHooks", Pointers<MacroCmdHooks>()},  // --- macros ---
        {"PropHooks", Pointers<PropHooks>()},  // --- macros ---
        {"PropChartHooks", Pointers<PropChartHooks>()},
        {"MenuHooks", Pointers<MenuHooks>()},
        {"MenuPopupHooks", Pointers<MenuPopupHooks>()},  // --- menus ---
        {"ClipExchangeHooks", Pointers<ClipExchangeHooks>()},  // --- clipboard ---
        {"AppFrameOps", Pointers<AppFrameOps>()},
        {"FrameHostHooks", Pointers<FrameHostHooks>()},
        {"FrameHooks", Pointers<FrameHooks>()},
        {"RefBaseSetCellPointerHooks", Pointers<CellPointerHooks>()},
        {"RefSetGotoHook", Pointers<GotoHook>()},
        {"FormulaSetFileAddrTranslate", Pointers<FileAddrHook>()},
        {"SliceSetYieldQuery", Pointers<SliceYieldHook>()},
        {"NameTableSetTaskHook", Pointers<NameTableTaskHook>()},
        {"CellStoreSetCompactionHooks", Pointers<CompactionHooks>()},
        {"FileListSet...Hook", Pointers<FileListHooks>()},
        {"EditLineServices", Pointers<EditLineServices>()},
        {"PreviewFrameHooks", Pointers<PreviewFrameHooks>()},  // --- pview ---
        {"ClipPictureHooks", Pointers<ClipPictureHooks>()},
        {"PictureObjectHooks", Pointers<PictureObjectHooks>()},
        {"PrintObjectHooks", Pointers<PrintObjectHooks>()},
        {"KeyHooks", Pointers<KeyHooks>()},
        // --- modes ---
        {"ModeServices", Pointers<ModeServices>()},
        // --- end modes ---
        // --- status bar ---
        {"StatusBarHooks", Pointers<StatusBarHooks>()},
        // --- end status bar ---
        // --- structure and views (struct) ---
        {"StructViewHooks", Pointers<StructViewHooks>()},
        {"StructSheetNameHooks", Pointers<StructSheetNameHooks>()},
        {"StructLinkHooks", Pointers<StructLinkHooks>()},   // --- model17 ---
        {"StructMacroHooks", Pointers<StructMacroHooks>()},   // --- macro14b ---
        {"FileWindowHooks", Pointers<FileWindowHooks>()},   // --- model17 ---
        {"ViewAccessHooks", Pointers<ViewAccessHooks>()},   // --- model17 ---
        {"ColumnLayoutHooks", Pointers<ColumnLayoutHooks>()},
        {"SheetViewHooks", Pointers<SheetViewHooks>()},
        // --- end structure and views (struct) ---
        {"ScannerHooks", Pointers<ScannerHooks>()},   // --- windows ---
        {"LinkRecordHooks", Pointers<LinkRecordHooks>()},   // --- links ---
        {"ChartFileHooks", Pointers<ChartFileHooks>()},
    };
}

// Reports each slot as it is at the moment of the call: WIRING_SLOT compares the live pointer with
// nullptr and puts the answer beside the names and the waiting text. The text is fixed and does
// not follow the pointer, so the two have to be read together. Empty with a text means waiting or
// meant to stay empty; empty with nullptr means the slot should have been filled by now, or the
// call came before the wiring. When a subsystem fills a slot, its text here should become nullptr.
std::vector<WiringSlot> AppWiringSlots() {
    // The table is read through a reference to const, so the description can look at the hooks but
    // not change them. The answer for loadString, owner and showDialog depends on when the call is
    // made, because these are filled only while the resource library is loaded; the same call
    // before and after the frame step can give different rows. The local name also keeps the
    // thirteen rows of this table short and reads them all from one fetched table.
    const ErrHooks& err = ErrGetHooks();
    // Serves the six rows of FileLayerHooks and has nothing to do with the layer slots of
    // DisplayHooks or the layer mode of the print preview, despite the name. Of the six, only
    // macroRunning is expected to be filled; the three key slots, sleepMs and osMode each carry a
    // text.
    const FileLayerHooks& layer = FileGetLayerHooks();
    // Fetched once for the twelve rows of ModelViewQueries, all of which carry nullptr. An empty
    // slot in this table is thus never explained by a waiting subsystem: it means that the display
    // has not installed its queries yet or that one field was left out.
    const ModelViewQueries& view = ModelViewQueriesGet();
    // Held by value, so the three rows describe the hooks as they were when this line ran. The
    // slots paint, clientPaint and layerSize share a text saying that without a host application
    // record the frame validates by itself; finding all three empty is therefore an ordinary state
    // and not a sign of wiring left undone.
    const FrameHostHooks host = MainWinHostHooks();
    // Also a copy, taken after the host hooks and independent of them: FrameHostHooks and
    // FrameHooks are two tables with their own names in AppWiringTables. Of the thirteen rows read
    // from it only databaseCommand has nullptr; the others name the subsystem that is to serve the
    // frame, partly with shared constants and partly with literals for parts that no other table
    // waits for.
    const FrameHooks frame = MainWinFrameHooks();
    // Each row names the field once and the macro uses it twice, as the member read and, through
    // #field, as the text. Renaming a member thus stops the build until its row follows, while a
    // wrong table string compiles. After WirePrintObjects has run, the row for box gives
    // {"PrintObjectHooks", "box", true, nullptr}; before it the third value depends on what the
    // table held until then. Getters such as KeyHooksGet() run again for every row. Rows of one
    // table need not be adjacent: NameListServices, MenuHooks and EditLineServices are each split,
    // so group by name.
    return {
        WIRING_SLOT("RecalcHooks", g_recalcHooks, requestTask, nullptr),
        WIRING_SLOT("RecalcHooks", g_recalcHooks, macroRunning, nullptr),

        WIRING_SLOT("CalcModelHooks", g_calcModel, cellRefAt, nullptr),
        WIRING_SLOT("CalcModelHooks", g_calcModel, cellTypeData, nullptr),
        WIRING_SLOT("CalcModelHooks", g_calcModel, farPtr, nullptr),
        WIRING_SLOT("CalcModelHooks", g_calcModel, nodeToRange, nullptr),
        WIRING_SLOT("CalcModelHooks", g_calcModel, nodeRelease, nullptr),
        WIRING_SLOT("CalcModelHooks", g_calcModel, forEachStored, nullptr),
        WIRING_SLOT("CalcModelHooks", g_calcModel, forEachRun, nullptr),
        WIRING_SLOT("CalcModelHooks", g_calcModel, heapSegBase, nullptr),
        WIRING_SLOT("CalcModelHooks", g_calcModel, heapSegTag, nullptr),
        WIRING_SLOT("CalcModelHooks", g_calcModel, cellsGeneration, nullptr),
        WIRING_SLOT("CalcModelHooks", g_calcModel, collate, "none: tests replace the country driver's collation"),
        WIRING_SLOT("CalcModelHooks", g_calcModel, linkCellRefAt, nullptr),

        WIRING_SLOT("EvalHooks", g_evalHooks, recalcIfNeeded, nullptr),
        WIRING_SLOT("EvalHooks", g_evalHooks, addinCall, nullptr),
        WIRING_SLOT("EvalHooks", g_evalHooks, dbFieldCell, nullptr),
        WIRING_SLOT("EvalHooks", g_evalHooks, dbRange, nullptr),
        WIRING_SLOT("EvalHooks", g_evalHooks, dbArgsCheck, nullptr),
        WIRING_SLOT("EvalHooks", g_evalHooks, dbDeliver, nullptr),
        WIRING_SLOT("EvalHooks", g_evalHooks, addinRunnable, nullptr),
        WIRING_SLOT("EvalHooks", g_evalHooks, addinFunctionKnown, nullptr),
        // --- add-ins ---
        WIRING_SLOT("AddinHostHooks", g_addinHooks, valueKind, nullptr),
        WIRING_SLOT("AddinHostHooks", g_addinHooks, valueNumber, nullptr),
        WIRING_SLOT("AddinHostHooks", g_addinHooks, valueString, nullptr),
        WIRING_SLOT("AddinHostHooks", g_addinHooks, valueDrop, nullptr),
        WIRING_SLOT("AddinHostHooks", g_addinHooks, pushNumber, nullptr),
        WIRING_SLOT("AddinHostHooks", g_addinHooks, pushString, nullptr),
        WIRING_SLOT("AddinHostHooks", g_addinHooks, pushErr, nullptr),
        WIRING_SLOT("AddinHostHooks", g_addinHooks, statusShow, nullptr),
        WIRING_SLOT("AddinHostHooks", g_addinHooks, menusChanged, nullptr),   // --- prompts ---
        WIRING_SLOT("AddinHostHooks", g_addinHooks, menuPrompt, nullptr),   // --- prompts ---
        WIRING_SLOT("AddinHostHooks", g_addinHooks, promptRequest, nullptr),   // --- prompts ---
        WIRING_SLOT("AddinHostHooks", g_addinHooks, promptAnswerRelease, nullptr),   // --- prompts ---
        WIRING_SLOT("AddinHostHooks", g_addinHooks, rangeFillTexts, nullptr),   // --- add-ins ---
        WIRING_SLOT("AddinHostHooks", g_addinHooks, installServices, nullptr),
        // --- end add-ins ---
        // --- @functions (fnA) ---
        WIRING_SLOT("DateFnHooks", g_dateFnHooks, parseDate, nullptr),
        WIRING_SLOT("DateFnHooks", g_dateFnHooks, parseTime, nullptr),
        WIRING_SLOT("DateFnHooks", g_dateFnHooks, dateToText, nullptr),
        // --- end @functions (fnA) ---
        // --- @functions (fnB) ---
        WIRING_SLOT("FnTextHooks", g_fnTextHooks, textToNumber, nullptr),
        WIRING_SLOT("FnTextHooks", g_fnTextHooks, formatFixed, nullptr),
        WIRING_SLOT("FnTextHooks", g_fnTextHooks, formatCurrency, nullptr),
        WIRING_SLOT("FnTextHooks", g_fnTextHooks, formatScientific, nullptr),
        WIRING_SLOT("FnTextHooks", g_fnTextHooks, formatGeneral, nullptr),
        WIRING_SLOT("FnLookupHooks", g_fnLookupHooks, nameNode, nullptr),
        WIRING_SLOT("FnLookupHooks", g_fnLookupHooks, addinKnown, nullptr),
        WIRING_SLOT("FnLookupHooks", g_fnLookupHooks, addinCall, nullptr),
        WIRING_SLOT("FnLinkHooks", g_fnLinkHooks, linkData, nullptr),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, cellPointer, nullptr),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, attrWord, nullptr),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, formatText, nullptr),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, columnWidth, nullptr),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, sheetTabName, nullptr),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, fontMetric, nullptr),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, rowHeight, nullptr),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, styleValue, "style records of the display (display/)"),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, recalcFlag, nullptr),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, mouseCursorKind, nullptr),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, displayStateByte, "display state byte (display/)"),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, topLeftCell, nullptr),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, osVersionText, kWaitCommandGlue),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, shellTaskWord, kWaitCommandGlue),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, queryTable, kWaitDatabase),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, queryString, kWaitDatabase),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, queryHandle, kWaitDatabase),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, freeResources, "free-resource query (platform/user)"),
        WIRING_SLOT("FnInfoHooks", g_fnInfoHooks, propertyValue, kWaitCommandGlue),
        // --- end @functions (fnB) ---

        WIRING_SLOT("IntlHooks", g_intl, formulasMarkFlagged, nullptr),
        WIRING_SLOT("IntlHooks", g_intl, notifyFiles, kWaitWorksheetFiles),
        WIRING_SLOT("IntlHooks", g_intl, repaintAll, nullptr),
        WIRING_SLOT("IntlHooks", g_intl, refreshLinks, kWaitWorksheetFiles),
        WIRING_SLOT("IntlHooks", g_intl, dropListNames, nullptr),

        WIRING_SLOT("UndoHooks", g_undo, panesSave, nullptr),
        WIRING_SLOT("UndoHooks", g_undo, panesRestore, nullptr),
        WIRING_SLOT("UndoHooks", g_undo, cursorGet, "none: the pane record brings the cell pointer back"),
        WIRING_SLOT("UndoHooks", g_undo, cursorSet, "none: the pane record brings the cell pointer back"),
        WIRING_SLOT("UndoHooks", g_undo, recalcIfNeeded, nullptr),
        WIRING_SLOT("UndoHooks", g_undo, formulasMarkFlagged, nullptr),
        WIRING_SLOT("UndoHooks", g_undo, windowRelayout, nullptr),
        WIRING_SLOT("UndoHooks", g_undo, columnLayoutRefresh, "column layout (display/)"),
        WIRING_SLOT("UndoHooks", g_undo, chartNotify, nullptr),
        WIRING_SLOT("UndoHooks", g_undo, displayNotify, "display notification (display/)"),
        WIRING_SLOT("UndoHooks", g_undo, oleChangePending, kWaitOle),
        WIRING_SLOT("UndoHooks", g_undo, oleAnnounceChange, kWaitOle),
        WIRING_SLOT("UndoHooks", g_undo, busyCursorOn, "busy cursor (display/)"),
        WIRING_SLOT("UndoHooks", g_undo, busyCursorOff, "busy cursor (display/)"),
        WIRING_SLOT("UndoHooks", g_undo, dbBusy, kWaitDatabase),

        WIRING_SLOT("MainLoopHooks", g_mainLoop, macroRunning, nullptr),
        WIRING_SLOT("MainLoopHooks", g_mainLoop, recalcInProgress, nullptr),
        WIRING_SLOT("MainLoopHooks", g_mainLoop, dateChanged, nullptr),
        WIRING_SLOT("MainLoopHooks", g_mainLoop, clockDisplay, nullptr),
        WIRING_SLOT("MainLoopHooks", g_mainLoop, programReady, nullptr),
        WIRING_SLOT("MainLoopHooks", g_mainLoop, deferredNotifyPending, nullptr),
        WIRING_SLOT("MainLoopHooks", g_mainLoop, deferredNotifyDeliver, nullptr),
        WIRING_SLOT("MainLoopHooks", g_mainLoop, busy, nullptr),
        WIRING_SLOT("MainLoopHooks", g_mainLoop, anyFileData, nullptr),
        WIRING_SLOT("MainLoopHooks", g_mainLoop, activeWindowOurs, nullptr),
        WIRING_SLOT("MainLoopHooks", g_mainLoop, titleShow, nullptr),
        WIRING_SLOT("MainLoopHooks", g_mainLoop, cursorBusy, nullptr),
        WIRING_SLOT("MainLoopHooks", g_mainLoop, cursorRestore, nullptr),
        WIRING_SLOT("MainLoopHooks", g_mainLoop, saveAll, nullptr),
        WIRING_SLOT("MainLoopHooks", g_mainLoop, autoSaveNameDialog, nullptr),

        // Filled while the resource library is loaded (AppWireErrorBox).
        WIRING_SLOT("ErrHooks", err, loadString, "the resource library (loaded at the frame step)"),
        WIRING_SLOT("ErrHooks", err, macroTakesError, nullptr),
        WIRING_SLOT("ErrHooks", err, macroLogText, kWaitMacroRecorder),
        WIRING_SLOT("ErrHooks", err, dialogText, kWaitDialogToolkit),
        WIRING_SLOT("ErrHooks", err, dialogHelp, kWaitDialogToolkit),
        WIRING_SLOT("ErrHooks", err, addinHelp, nullptr),
        WIRING_SLOT("ErrHooks", err, owner, "the resource library (loaded at the frame step)"),
        WIRING_SLOT("ErrHooks", err, showDialog, "the resource library (loaded at the frame step)"),
        WIRING_SLOT("ErrHooks", err, messageBox, kWaitNone),
        WIRING_SLOT("ErrHooks", err, beforeBox, kWaitDialogToolkit),
        WIRING_SLOT("ErrHooks", err, afterBox, kWaitDialogToolkit),
        WIRING_SLOT("ErrHooks", err, notifyDialog, kWaitDialogToolkit),
        WIRING_SLOT("ErrHooks", err, quitPending, kWaitDialogToolkit),

        WIRING_SLOT("LinkHooks", g_link, markUsed, kWaitWorksheetFiles),
        WIRING_SLOT("LinkHooks", g_link, rewriteUnused, kWaitWorksheetFiles),
        WIRING_SLOT("LinkHooks", g_link, refBefore, kWaitWorksheetFiles),
        WIRING_SLOT("LinkHooks", g_link, refState, nullptr),
        WIRING_SLOT("LinkHooks", g_link, refChanged, nullptr),
        WIRING_SLOT("LinkHooks", g_link, refRefresh, kWaitWorksheetFiles),
        WIRING_SLOT("LinkHooks", g_link, chartLink, nullptr),
        WIRING_SLOT("LinkHooks", g_link, redrawViews, nullptr),
        WIRING_SLOT("LinkHooks", g_link, identify, nullptr),

        WIRING_SLOT("FileOpenHooks", g_fileOpen, identify, nullptr),
        WIRING_SLOT("FileOpenHooks", g_fileOpen, recalcPending, nullptr),
        WIRING_SLOT("FileOpenHooks", g_fileOpen, dataExchangeActive, kWaitExchange),
        WIRING_SLOT("FileOpenHooks", g_fileOpen, loadForeignAddin, nullptr),
        WIRING_SLOT("FileOpenHooks", g_fileOpen, autoSaveOn, nullptr),
        WIRING_SLOT("FileOpenHooks", g_fileOpen, clearDrawSelection, nullptr),
        WIRING_SLOT("FileOpenHooks", g_fileOpen, macroRunning, nullptr),
        WIRING_SLOT("FileOpenHooks", g_fileOpen, showClassicPanel, kWaitFrame),
        WIRING_SLOT("FileOpenHooks", g_fileOpen, startupView, kWaitWorksheetFiles),
        WIRING_SLOT("FileOpenHooks", g_fileOpen, dateText, kWaitCountry),
        WIRING_SLOT("FileOpenHooks", g_fileOpen, fileHasData, nullptr),

        WIRING_SLOT("FileLayerHooks", layer, userBreak, kWaitKeyboard),
        WIRING_SLOT("FileLayerHooks", layer, discardKeys, kWaitKeyboard),
        WIRING_SLOT("FileLayerHooks", layer, peekKey, kWaitKeyboard),
        WIRING_SLOT("FileLayerHooks", layer, macroRunning, nullptr),
        WIRING_SLOT("FileLayerHooks", layer, sleepMs, kWaitNone),
        WIRING_SLOT("FileLayerHooks", layer, osMode, kWaitOsMode),

        WIRING_SLOT("PointModeHooks", g_pointMode, activeDialog, kWaitDialogToolkit),
        WIRING_SLOT("PointModeHooks", g_pointMode, dialogEdit, kWaitDialogToolkit),
        WIRING_SLOT("PointModeHooks", g_pointMode, frameObject, kWaitDialogToolkit),
        WIRING_SLOT("PointModeHooks", g_pointMode, send, kWaitDialogToolkit),
        WIRING_SLOT("PointModeHooks", g_pointMode, dialogObjects, kWaitDialogToolkit),
        WIRING_SLOT("PointModeHooks", g_pointMode, commandRunning, "command glue of the frame (frame/)"),

        WIRING_SLOT("SelCollectionHooks", g_selCollection, record, nullptr),
        WIRING_SLOT("SelCollectionHooks", g_selCollection, apply, nullptr),

        WIRING_SLOT("LinkCacheReader", g_linkCache, identify, nullptr),
        WIRING_SLOT("LinkCacheReader", g_linkCache, readNames, nullptr),
        WIRING_SLOT("LinkCacheReader", g_linkCache, readBox, nullptr),
        // --- files15 ---
        // The saving user's name for the document properties.
        WIRING_SLOT("DocPropsHooks", DocPropsHooksGet(), userName, nullptr),
        // --- end files15 ---
        // --- files ---
        WIRING_SLOT("FileViewHooks", FileViewHooksGet(), windowOpened, nullptr),
        // --- end files ---
        // --- windows ---
        WIRING_SLOT("ScannerHooks", g_scanner, functionNumber, nullptr),
        WIRING_SLOT("ScannerHooks", g_scanner, macroHelpTopic, nullptr),
        WIRING_SLOT("ScannerHooks", g_scanner, commandState, "the name key's command state"),
        WIRING_SLOT("ScannerHooks", g_scanner, formulaMode, "help on the token at the cursor"),
        WIRING_SLOT("ScannerHooks", g_scanner, startsFormula, nullptr),
        WIRING_SLOT("ScannerHooks", g_scanner, decimalPoint, nullptr),
        WIRING_SLOT("ScannerHooks", g_scanner, parseReference, nullptr),
        WIRING_SLOT("ScannerHooks", g_scanner, fileOfName, nullptr),
        // --- end windows ---

        // --- fmtmodule ---
        WIRING_SLOT("FmtModuleServices", g_fmtModule, allocUndo, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, copyUndo, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, undoSaveBytes, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, undoRecord, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, setPtrUndo, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, strCopyIfDiffers, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, blockFree, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, undoRecordData, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, fontUndoRecord, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, ptrTableFree, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, text, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, textFileLoaded, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, measureParse, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, measureText, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, graphicCreate, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, graphicDelete, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, formatsLoad, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, rangeApply, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, rangePrompt, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, rangeFormatCommand, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, rangeCommandWith, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, rangeAllSheets, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, fileGroupMode, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, hostRequest, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, journalWrite, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, pageBegin, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, pageNext, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, pageEnd, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, printerList, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, printerSelect, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, printerSettingGet, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, printerSetup, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, fileReadByte, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, fileReadWord, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, fileRead, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, fileSkip, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, deviceFont, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, printBreakKind, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, pageBreaksWalk, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, formatRange, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, pendingAnswers, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, pendingAnswersClear, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, formatMode, kWaitFormatModule),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, rectInvalidate, kWaitFormatModule),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, panelBox, kWaitFormatModule),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, repaginateAll, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, picturePlay, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, cgmPlay, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, printJobRun, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, classicGraphicAdd, kWaitFormatModule),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, jobRunning, kWaitFormatModule),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, answerRelease, nullptr),
        WIRING_SLOT("FmtModuleServices", g_fmtModule, printPaintRequest, nullptr),
        // --- end fmtmodule ---
        // --- companion ---
        WIRING_SLOT("FmtCompanionHooks", FmtCompanionHooksGet(), load, nullptr),
        WIRING_SLOT("FmtCompanionHooks", FmtCompanionHooksGet(), save, nullptr),
        WIRING_SLOT("FmtCompanionHooks", FmtCompanionHooksGet(), check, nullptr),
        WIRING_SLOT("FmtCompanionHooks", FmtCompanionHooksGet(), rowsColsChanged, nullptr),
        WIRING_SLOT("FmtCompanionHooks", FmtCompanionHooksGet(), sheetsRemoved, nullptr),
        WIRING_SLOT("FmtCompanionHooks", FmtCompanionHooksGet(), sheetsDeleted, nullptr),
        WIRING_SLOT("FmtCompanionHooks", FmtCompanionHooksGet(), sheetsInserted, nullptr),
        WIRING_SLOT("FmtCompanionHooks", FmtCompanionHooksGet(), clearAll, nullptr),
        // --- end companion ---
        WIRING_SLOT("FmtAttrHooks", FmtAttrHooksGet(), linksNotify, nullptr),  // --- fmtprompts ---
        // --- classic ---
        WIRING_SLOT("ViewServiceHooks", ViewServiceHooksGet(), keyTranslate, kWaitKeyboard),
        WIRING_SLOT("ViewServiceHooks", ViewServiceHooksGet(), helpWordSet, kWaitHelp),
        WIRING_SLOT("ViewServiceHooks", ViewServiceHooksGet(), propertyText, nullptr),
        WIRING_SLOT("ViewServiceHooks", ViewServiceHooksGet(), windowLayout, "window layouts of the worksheet model (model/)"),
        WIRING_SLOT("ViewServiceHooks", ViewServiceHooksGet(), database, nullptr),
        WIRING_SLOT("ViewServiceHooks", ViewServiceHooksGet(), fileSpecParse, kWaitWorksheetFiles),
        WIRING_SLOT("ViewServiceHooks", ViewServiceHooksGet(), entryCompletion, kWaitEditRecords),
        WIRING_SLOT("ViewServiceHooks", ViewServiceHooksGet(), recordKeyCount, nullptr),
        WIRING_SLOT("NameListServices", NameListServicesGet(), itemRecord, nullptr),
        WIRING_SLOT("PrinterListServices", PrinterListServicesGet(), select, nullptr),
        WIRING_SLOT("PrinterListServices", PrinterListServicesGet(), selectSaved, nullptr),
        WIRING_SLOT("PrinterListServices", PrinterListServicesGet(), driverSetup, nullptr),
        WIRING_SLOT("FileSelectServices", FileSelectServicesGet(), typeExtension, "file types of the command glue (commands/)"),
        WIRING_SLOT("FileSelectServices", FileSelectServicesGet(), dateTimeText, "date formats of the worksheet model (model/)"),
        WIRING_SLOT("ParseServices", ParseServicesGet(), column, nullptr),
        WIRING_SLOT("ParseServices", ParseServicesGet(), entryText, nullptr),
        WIRING_SLOT("ParseServices", ParseServicesGet(), startsValue, "value entry of the worksheet model (model/)"),
        WIRING_SLOT("ParseServices", ParseServicesGet(), lineForCell, nullptr),
        WIRING_SLOT("ParseServices", ParseServicesGet(), run, nullptr),
        WIRING_SLOT("LinkServices", LinkServicesGet(), read, "the link layer of data exchange (exchange/)"),
        WIRING_SLOT("LinkServices", LinkServicesGet(), find, "the link layer of data exchange (exchange/)"),
        WIRING_SLOT("LinkServices", LinkServicesGet(), targetWritable, "the link layer of data exchange (exchange/)"),
        WIRING_SLOT("LinkServices", LinkServicesGet(), isPicture, "the link layer of data exchange (exchange/)"),
        WIRING_SLOT("ConnServices", ConnServicesGet(), viewService, nullptr),
        WIRING_SLOT("RangeEditServices", RangeEditServicesGet(), propertyText, nullptr),
        WIRING_SLOT("RangeEditServices", RangeEditServicesGet(), drawLayerPoint, nullptr),
        WIRING_SLOT("SortKeyServices", SortKeyServicesGet(), pausedCommand, nullptr),
        WIRING_SLOT("SortKeyServices", SortKeyServicesGet(), propertyNumber, nullptr),
        WIRING_SLOT("NameListServices", NameListServicesGet(), openEntry, "control bindings of the command glue (commands/)"),
        WIRING_SLOT("ClassicMenuHooks", ClassicMenuHooksGet(), fileMenuRequest, kWaitWorksheetFiles),
        WIRING_SLOT("ClassicMenuHooks", ClassicMenuHooksGet(), drawMenuRequest, kWaitCharts),
        WIRING_SLOT("ClassicMenuHooks", ClassicMenuHooksGet(), panelAreaRefresh, kWaitWorksheetFiles),
        WIRING_SLOT("ClassicMenuHooks", ClassicMenuHooksGet(), inGlueCommand, kWaitCommandGlue),
        WIRING_SLOT("ClassicMenuHooks", ClassicMenuHooksGet(), deviceRequest, "drawing device vector (display/device)"),
        WIRING_SLOT("ClassicMenuHooks", ClassicMenuHooksGet(), deviceReset, "drawing device vector (display/device)"),
        WIRING_SLOT("ClassicMenuHooks", ClassicMenuHooksGet(), fileRequest, "format-layer link (display/layer)"),
        WIRING_SLOT("ClassicMenuHooks", ClassicMenuHooksGet(), layerRequest, "format-layer link (display/layer)"),
        WIRING_SLOT("ClassicMenuHooks", ClassicMenuHooksGet(), formatsCopy, "format copy of the worksheet model (model/)"),
        WIRING_SLOT("ClassicMenuHooks", ClassicMenuHooksGet(), sheetsFrom, kWaitWorksheetFiles),
        WIRING_SLOT("ClassicGridHooks", ClassicGridHooksGet(), cells, nullptr),
        WIRING_SLOT("ClassicGridHooks", ClassicGridHooksGet(), changed, nullptr),
        WIRING_SLOT("ClassicGridHooks", ClassicGridHooksGet(), shell, nullptr),
        WIRING_SLOT("FmtUndoReplayHooks", FmtUndoReplayHooksGet(), fontRefresh, nullptr),
        WIRING_SLOT("FmtUndoReplayHooks", FmtUndoReplayHooksGet(), layerReset, nullptr),
        WIRING_SLOT("FmtUndoReplayHooks", FmtUndoReplayHooksGet(), zoomApply, nullptr),
        WIRING_SLOT("FmtUndoReplayHooks", FmtUndoReplayHooksGet(), coloursUpdate, nullptr),
        WIRING_SLOT("FmtUndoReplayHooks", FmtUndoReplayHooksGet(), blockChainFree, nullptr),
        WIRING_SLOT("FmtUndoReplayHooks", FmtUndoReplayHooksGet(), objectRemove, nullptr),
        WIRING_SLOT("FmtUndoReplayHooks", FmtUndoReplayHooksGet(), drawRefresh, nullptr),
        // --- end classic ---
        // --- fmthost ---
        WIRING_SLOT("FmtHostCalls", FmtHostCallsGet(), extentsLater, kWaitFmtLayer),
        WIRING_SLOT("FmtHostCalls", FmtHostCallsGet(), extentsNow, kWaitFmtLayer),
        WIRING_SLOT("FmtHostCalls", FmtHostCallsGet(), drawObjRefreshSheets, nullptr),
        WIRING_SLOT("FmtHostCalls", FmtHostCallsGet(), drawLayerRefreshCurrent, nullptr),
        WIRING_SLOT("FmtHostCalls", FmtHostCallsGet(), drawObjRefreshLinks, kWaitDrawingLayer),
        WIRING_SLOT("FmtHostCalls", FmtHostCallsGet(), screenSelect, nullptr),
        WIRING_SLOT("FmtHostCalls", FmtHostCallsGet(), screenRectangle, nullptr),
        WIRING_SLOT("FmtHostCalls", FmtHostCallsGet(), textListFirst, nullptr),
        WIRING_SLOT("FmtHostCalls", FmtHostCallsGet(), textListSecond, nullptr),
        WIRING_SLOT("FmtHostCalls", FmtHostCallsGet(), classicMenuNesting, nullptr),
        WIRING_SLOT("FmtHostCalls", FmtHostCallsGet(), menuLinesDraw, nullptr),
        WIRING_SLOT("FmtHostCalls", FmtHostCallsGet(), classicMainMenuRun, nullptr),
        WIRING_SLOT("FmtHostCalls", FmtHostCallsGet(), displayStartup, nullptr),
        WIRING_SLOT("FmtHostCalls", FmtHostCallsGet(), drawLayerPrepare, nullptr),
        WIRING_SLOT("FmtHostCalls", FmtHostCallsGet(), layerRequest, nullptr),
        WIRING_SLOT("FmtHostCalls", FmtHostCallsGet(), displayStartStep, kWaitFmtDevice),
        WIRING_SLOT("FmtHostCalls", FmtHostCallsGet(), viewUpdatesCatchUp, nullptr),
        // --- end fmthost ---
        WIRING_SLOT("DisplayHooks", DisplayHooksGet(), statusIndicatorSet, nullptr),
        WIRING_SLOT("DisplayHooks", DisplayHooksGet(), macroLine, nullptr),  // --- display ---
        WIRING_SLOT("DisplayHooks", DisplayHooksGet(), fillDragExtend, nullptr),
        WIRING_SLOT("DisplayHooks", DisplayHooksGet(), drawnObjectsPaint, nullptr),
        WIRING_SLOT("DisplayHooks", DisplayHooksGet(), layerMouse, nullptr),
        WIRING_SLOT("DisplayHooks", DisplayHooksGet(), layerSetCursor, nullptr),
        WIRING_SLOT("DisplayHooks", DisplayHooksGet(), layerPainted, nullptr),
        // --- display ---
        WIRING_SLOT("RangeInputHooks", g_rangeInput, sheetShown, nullptr),
        WIRING_SLOT("RangeInputHooks", g_rangeInput, columnShown, nullptr),
        WIRING_SLOT("RangeInputHooks", g_rangeInput, viewSave, nullptr),
        WIRING_SLOT("RangeInputHooks", g_rangeInput, viewRestore, nullptr),
        WIRING_SLOT("RangeInputHooks", g_rangeInput, pointerMove, nullptr),
        WIRING_SLOT("RangeInputHooks", g_rangeInput, panelShow, nullptr),
        WIRING_SLOT("RangeInputHooks", g_rangeInput, macroGoOn, kWaitCommandGlue),
        WIRING_SLOT("RangeInputHooks", g_rangeInput, editLineRefresh, kWaitModeEngine),
        WIRING_SLOT("RangeInputHooks", g_rangeInput, cursorSet, nullptr),
        WIRING_SLOT("FindSetHighlight", g_findHighlight, show, nullptr),
        // --- end display ---
        WIRING_SLOT("PanelServices", g_panel, pointerCellRect, nullptr),
        WIRING_SLOT("PanelServices", g_panel, titleText, nullptr),  // --- editline ---
        WIRING_SLOT("PanelServices", g_panel, cellLook, nullptr),  // --- incell ---
        WIRING_SLOT("OdpToolkitHooks", g_odp, send, nullptr),  // --- navigator ---
        WIRING_SLOT("EditPointServices", g_point, begin, nullptr),
        WIRING_SLOT("EditPointServices", g_point, keyMove, nullptr),
        WIRING_SLOT("EditPointServices", g_point, anchorOrRotate, nullptr),
        WIRING_SLOT("EditPointServices", g_point, anchored, nullptr),
        WIRING_SLOT("EditPointServices", g_point, anchorDrop, nullptr),
        WIRING_SLOT("EditPointServices", g_point, collapse, nullptr),
        WIRING_SLOT("EditPointServices", g_point, refKindStep, nullptr),
        WIRING_SLOT("EditPointServices", g_point, text, nullptr),
        WIRING_SLOT("EditPointServices", g_point, end, nullptr),
        WIRING_SLOT("EditPointServices", g_point, beep, nullptr),
        WIRING_SLOT("DlgHooks", g_dialogs, keyNext, nullptr),
        WIRING_SLOT("DlgHooks", g_dialogs, keyQueue, nullptr),
        WIRING_SLOT("DlgHooks", g_dialogs, keyMsgTranslate, nullptr),
        WIRING_SLOT("DlgHooks", g_dialogs, keyToPending, nullptr),
        WIRING_SLOT("DlgHooks", g_dialogs, escapePending, kWaitKeyboard),
        WIRING_SLOT("DlgHooks", g_dialogs, keyText, kWaitCommandGlue),
        WIRING_SLOT("DlgHooks", g_dialogs, classicMenuActive, kWaitCommandGlue),
        WIRING_SLOT("DlgHooks", g_dialogs, classicMenuFirstKey, kWaitCommandGlue),
        WIRING_SLOT("DlgHooks", g_dialogs, classicMenuFirstKeySet, kWaitCommandGlue),
        WIRING_SLOT("DlgHooks", g_dialogs, editLineNoYield, kWaitFrame),
        WIRING_SLOT("DlgHooks", g_dialogs, editLineNesting, kWaitFrame),
        WIRING_SLOT("DlgHooks", g_dialogs, macroActive, nullptr),
        WIRING_SLOT("DlgHooks", g_dialogs, macroState, kWaitCommandGlue),
        WIRING_SLOT("DlgHooks", g_dialogs, macroPausedPlain, nullptr),
        WIRING_SLOT("DlgHooks", g_dialogs, beep, nullptr),
        WIRING_SLOT("DlgHooks", g_dialogs, cursorSetKind, nullptr),
        WIRING_SLOT("DlgHooks", g_dialogs, panelErrorShow, nullptr),  // --- display ---
        WIRING_SLOT("DlgHooks", g_dialogs, helpShow, nullptr),  // --- editline ---
        WIRING_SLOT("DlgHooks", g_dialogs, worksheetMethod, nullptr),
        WIRING_SLOT("DlgHooks", g_dialogs, errorBox, kWaitCommandGlue),
        WIRING_SLOT("DlgHooks", g_dialogs, entryEvaluate, nullptr),
        WIRING_SLOT("DlgHooks", g_dialogs, macroRunText, nullptr),
        WIRING_SLOT("DlgHooks", g_dialogs, transcriptInsert, nullptr),
        WIRING_SLOT("DlgHooks", g_dialogs, transcriptTakeBack, nullptr),
        WIRING_SLOT("DlgHooks", g_dialogs, recordSuspended, nullptr),
        WIRING_SLOT("DlgHooks", g_dialogs, inGlueCommand, kWaitCommandGlue),
        WIRING_SLOT("DlgHooks", g_dialogs, macroPausedOnObject, kWaitCommandGlue),
        WIRING_SLOT("DlgHooks", g_dialogs, heldRangeSettle, "pointing held by dialogs (display/)"),
        WIRING_SLOT("DlgHooks", g_dialogs, heldRangeRecord, "pointing held by dialogs (display/)"),
        WIRING_SLOT("DlgHooks", g_dialogs, listBindingRefill, nullptr),  // --- dialogs ---
        WIRING_SLOT("DlgHooks", g_dialogs, listValueSet, nullptr),       // --- lists ---
        WIRING_SLOT("DlgHooks", g_dialogs, pageFill, nullptr),           // --- dialogs ---
        WIRING_SLOT("DlgHooks", g_dialogs, modePropertyText, kWaitCommandGlue),
        WIRING_SLOT("DlgHooks", g_dialogs, chartActiveName, nullptr),
        WIRING_SLOT("DlgHooks", g_dialogs, fontFamilyCharsetText, kWaitFrame),
        WIRING_SLOT("DlgKeyMapHooks", g_keyMap, menuCommand, kWaitCommandGlue),
        WIRING_SLOT("DlgKeyMapHooks", g_keyMap, gotoText, kWaitCommandGlue),
        WIRING_SLOT("DlgKeyMapHooks", g_keyMap, enterText, kWaitFrame),
        WIRING_SLOT("DlgKeyMapHooks", g_keyMap, protectedCell, kWaitFrame),
        WIRING_SLOT("DlgKeyMapHooks", g_keyMap, undoBegin, nullptr),
        WIRING_SLOT("DlgKeyMapHooks", g_keyMap, macroResume, nullptr),
        WIRING_SLOT("DlgKeyMapHooks", g_keyMap, cursorReady, nullptr),
        // --- macros ---
        WIRING_SLOT("MacroCmdHooks", g_macroCmds, osCommand, nullptr),
        WIRING_SLOT("MacroCmdHooks", g_macroCmds, appLaunch, nullptr),
        WIRING_SLOT("MacroCmdHooks", g_macroCmds, windowSetState, nullptr),
        WIRING_SLOT("MacroCmdHooks", g_macroCmds, windowMoveSize, nullptr),
        WIRING_SLOT("MacroCmdHooks", g_macroCmds, windowActivate, nullptr),
        WIRING_SLOT("MacroCmdHooks", g_macroCmds, soundPlay, nullptr),
        WIRING_SLOT("MacroCmdHooks", g_macroCmds, linkCreate, nullptr),
        WIRING_SLOT("MacroCmdHooks", g_macroCmds, fillByExample, nullptr),
        WIRING_SLOT("PropHooks", g_propPause, pausedCommand, nullptr),
        WIRING_SLOT("PropHooks", g_propPause, pausedArgText, nullptr),
        WIRING_SLOT("PropChartHooks", g_propChart, scaleValue, nullptr),
        WIRING_SLOT("PropChartHooks", g_propChart, listFill, nullptr),
        WIRING_SLOT("PropChartHooks", g_propChart, chartType, nullptr),
        WIRING_SLOT("PropChartHooks", g_propChart, rangeItemApply, nullptr),
        WIRING_SLOT("PropChartHooks", g_propChart, legendItemApply, nullptr),
        WIRING_SLOT("PropChartHooks", g_propChart, labelRangesSplit, nullptr),
        // --- end macros ---
        WIRING_SLOT("MenuHooks", g_menus, words, nullptr),
        WIRING_SLOT("MenuHooks", g_menus, stateBits, nullptr),
        WIRING_SLOT("MenuHooks", g_menus, embeddedHostName, kWaitOle),
        WIRING_SLOT("MenuHooks", g_menus, fileIsNotHeld, kWaitWorksheetFiles),
        WIRING_SLOT("MenuHooks", g_menus, undoUnavailable, nullptr),
        WIRING_SLOT("MenuHooks", g_menus, linkCaps, nullptr),
        WIRING_SLOT("MenuHooks", g_menus, zoomText, nullptr),
        WIRING_SLOT("MenuHooks", g_menus, popupOpened, nullptr),
        // --- clipboard ---
        WIRING_SLOT("ClipExchangeHooks", g_clip, targetCaps, nullptr),
        WIRING_SLOT("ClipExchangeHooks", g_clip, transferQueue, nullptr),
        WIRING_SLOT("ClipExchangeHooks", g_clip, requestQueue, nullptr),
        WIRING_SLOT("ClipExchangeHooks", g_clip, transferFileSet, nullptr),
        WIRING_SLOT("ClipExchangeHooks", g_clip, copyParts, nullptr),
        // --- end clipboard ---
        WIRING_SLOT("MenuHooks", g_menus, helpShow, nullptr),  // --- editline ---
        WIRING_SLOT("MenuPopupHooks", g_menuPopups, popupById, nullptr),     // --- menus ---

        WIRING_SLOT("ModelViewQueries", view, paneCurrentSheet, nullptr),
        WIRING_SLOT("ModelViewQueries", view, sheetLockedInView, nullptr),
        WIRING_SLOT("ModelViewQueries", view, activeSheetWindow, nullptr),
        WIRING_SLOT("ModelViewQueries", view, viewFlags, nullptr),
        WIRING_SLOT("ModelViewQueries", view, windowFile, nullptr),
        WIRING_SLOT("ModelViewQueries", view, windowFlags, nullptr),
        WIRING_SLOT("ModelViewQueries", view, windowColWidth, nullptr),
        WIRING_SLOT("ModelViewQueries", view, windowFindByFile, nullptr),
        WIRING_SLOT("ModelViewQueries", view, rowLayoutChanged, nullptr),
        WIRING_SLOT("ModelViewQueries", view, windowsRepaint, nullptr),
        WIRING_SLOT("ModelViewQueries", view, fontMeasure, nullptr),
        // --- display ---
        WIRING_SLOT("ModelViewQueries", view, textFitInWidth, nullptr),
        // --- end display ---

        WIRING_SLOT("ModelRowFit", g_rowFit, fitRowHeights, nullptr),

        WIRING_SLOT("AppFrameOps", g_frameOps, resLibLoad, nullptr),
        WIRING_SLOT("AppFrameOps", g_frameOps, showInitial, nullptr),
        WIRING_SLOT("AppFrameOps", g_frameOps, frameEnd, nullptr),

        WIRING_SLOT("FrameHostHooks", host, paint, "host application record (none: the frame validates)"),
        WIRING_SLOT("FrameHostHooks", host, clientPaint, "host application record (none: the frame validates)"),
        WIRING_SLOT("FrameHostHooks", host, layerSize, "host application record (none: the frame validates)"),

        WIRING_SLOT("FrameHooks", frame, editLineTakesKey, "edit line (frame/)"),
        WIRING_SLOT("FrameHooks", frame, translateKey, kWaitKeyboard),
        WIRING_SLOT("FrameHooks", frame, currentIsServerDoc, kWaitOle),
        WIRING_SLOT("FrameHooks", frame, frameCommand, kWaitDialogToolkit),
        WIRING_SLOT("FrameHooks", frame, realizePalette, "palette (display/)"),
        WIRING_SLOT("FrameHooks", frame, toolkitHelp, "help (exchange/)"),
        WIRING_SLOT("FrameHooks", frame, macroRecording, kWaitMacroRecorder),
        WIRING_SLOT("FrameHooks", frame, recordMacroText, kWaitMacroRecorder),
        WIRING_SLOT("FrameHooks", frame, selectDisplayFont, "display fonts (display/)"),
        WIRING_SLOT("FrameHooks", frame, sheetMouse, "sheet mouse service (display/)"),
        WIRING_SLOT("FrameHooks", frame, traceClassesRegister, kWaitMacroRecorder),
        WIRING_SLOT("FrameHooks", frame, traceClassesUnregister, kWaitMacroRecorder),
        WIRING_SLOT("FrameHooks", frame, databaseCommand, nullptr),

        WIRING_SLOT("RefBaseSetCellPointerHooks", g_cellPointer, get, nullptr),
        WIRING_SLOT("RefBaseSetCellPointerHooks", g_cellPointer, set, nullptr),
        WIRING_SLOT("RefSetGotoHook", g_goto, gotoRange, nullptr),
        WIRING_SLOT("FormulaSetFileAddrTranslate", g_fileAddr, translate, nullptr),
        WIRING_SLOT("SliceSetYieldQuery", g_sliceYield, yieldPending, nullptr),
        WIRING_SLOT("NameTableSetTaskHook", g_nameTableTask, requestTask, nullptr),
        WIRING_SLOT("CellStoreSetCompactionHooks", g_compaction, requestTask, nullptr),
        WIRING_SLOT("CellStoreSetCompactionHooks", g_compaction, macroRunning, nullptr),
        WIRING_SLOT("FileListSet...Hook", g_fileList, currentSheet, nullptr),
        WIRING_SLOT("FileListSet...Hook", g_fileList, dataInit, nullptr),
        WIRING_SLOT("FileListSet...Hook", g_fileList, sheetShift, nullptr),
        WIRING_SLOT("FileListSet...Hook", g_fileList, tearDown, nullptr),

        // ---- Edit line services ----
        WIRING_SLOT("EditLineServices", EditLineServicesGet(), pointerCell, nullptr),
        WIRING_SLOT("EditLineServices", EditLineServicesGet(), entryStored, nullptr),
        WIRING_SLOT("EditLineServices", EditLineServicesGet(), cellProtected, nullptr),
        WIRING_SLOT("EditLineServices", EditLineServicesGet(), cellFormat, nullptr),
        WIRING_SLOT("EditLineServices", EditLineServicesGet(), sheetDefaultFormat, nullptr),
        WIRING_SLOT("EditLineServices", EditLineServicesGet(), startsValue, nullptr),
        WIRING_SLOT("EditLineServices", EditLineServicesGet(), specialWord, nullptr),
        WIRING_SLOT("EditLineServices", EditLineServicesGet(), parseValue, nullptr),
        WIRING_SLOT("EditLineServices", EditLineServicesGet(), parsedDrop, nullptr),
        WIRING_SLOT("EditLineServices", EditLineServicesGet(), parsedStore, nullptr),
        WIRING_SLOT("EditLineServices", EditLineServicesGet(), formatApply, nullptr),
        WIRING_SLOT("EditLineServices", EditLineServicesGet(), formulaStore, nullptr),
        WIRING_SLOT("EditLineServices", EditLineServicesGet(), labelStore, nullptr),
        WIRING_SLOT("EditLineServices", EditLineServicesGet(), labelPrefix, nullptr),
        WIRING_SLOT("EditLineServices", EditLineServicesGet(), cellText, nullptr),
        WIRING_SLOT("EditLineServices", EditLineServicesGet(), numberScientific, nullptr),
        // --- pview ---
        // The print preview enters the frame's layer mode with its title and
        // draws in the layer window; it leaves the mode when it ends.
        WIRING_SLOT("PreviewFrameHooks", PreviewFrameHooksGet(), enter, nullptr),
        WIRING_SLOT("PreviewFrameHooks", PreviewFrameHooksGet(), leave, nullptr),
        // Range pictures: the clipboard's picture formats and pasted pictures.
        WIRING_SLOT("ClipPictureHooks", ClipPictureHooksGet(), record, nullptr),
        WIRING_SLOT("ClipPictureHooks", ClipPictureHooksGet(), render, nullptr),
        WIRING_SLOT("ClipPictureHooks", ClipPictureHooksGet(), accept, nullptr),
        WIRING_SLOT("ClipPictureHooks", ClipPictureHooksGet(), acceptBitmap, nullptr),
        WIRING_SLOT("PictureObjectHooks", PictureObjectHooksGet(), create, nullptr),
        // Drawn objects on printed pages: the drawing layer draws and
        // measures them for the page renderer.
        WIRING_SLOT("PrintObjectHooks", PrintObjectHooksGet(), draw, nullptr),
        WIRING_SLOT("PrintObjectHooks", PrintObjectHooksGet(), box, nullptr),
        WIRING_SLOT("PrintObjectHooks", PrintObjectHooksGet(), replace, nullptr),
        // --- end pview ---
        // --- modes ---
        WIRING_SLOT("EditLineServices", EditLineServicesGet(), evaluateText, nullptr),
        WIRING_SLOT("ModeServices", ModeServicesGet(), pointerKeyMove, nullptr),
        WIRING_SLOT("ModeServices", ModeServicesGet(), indicatorShow, nullptr),
        WIRING_SLOT("ModeServices", ModeServicesGet(), cursorKind, nullptr),
        WIRING_SLOT("ModeServices", ModeServicesGet(), highlightDrop, nullptr),
        WIRING_SLOT("ModeServices", ModeServicesGet(), viewUpdate, nullptr),
        WIRING_SLOT("ModeServices", ModeServicesGet(), gotoText, nullptr),
        WIRING_SLOT("ModeServices", ModeServicesGet(), rangeParse, nullptr),
        WIRING_SLOT("ModeServices", ModeServicesGet(), pointerText, nullptr),
        WIRING_SLOT("ModeServices", ModeServicesGet(), recalc, nullptr),
        WIRING_SLOT("ModeServices", ModeServicesGet(), numberText, nullptr),
        WIRING_SLOT("ModeServices", ModeServicesGet(), numberParse, nullptr),
        WIRING_SLOT("ModeServices", ModeServicesGet(), readyInputLoop, nullptr),
        WIRING_SLOT("ModeServices", ModeServicesGet(), macroRunning, nullptr),
        WIRING_SLOT("ModeServices", ModeServicesGet(), promptLineColumns, nullptr),   // --- prompts ---
        // --- end modes ---
        // --- status bar ---
        WIRING_SLOT("StatusBarHooks", StatusBarHooksGet(), windowKind, kWaitDialogToolkit),
        WIRING_SLOT("StatusBarHooks", StatusBarHooksGet(), propertyText, "format properties of the property layer (commands/)"),
        WIRING_SLOT("StatusBarHooks", StatusBarHooksGet(), protectionState, nullptr),
        WIRING_SLOT("StatusBarHooks", StatusBarHooksGet(), selectionSize, nullptr),
        WIRING_SLOT("StatusBarHooks", StatusBarHooksGet(), recorderRecording, nullptr),
        WIRING_SLOT("StatusBarHooks", StatusBarHooksGet(), macroRunning, nullptr),
        // --- end status bar ---

        // ---- Key translation and dispatch ----
        WIRING_SLOT("KeyHooks", KeyHooksGet(), beep, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), alertSet, kWaitPromptLine),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), repeatEnded, kWaitDisplaySelection),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), indicatorShow, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), indicatorSet, kWaitStatusBar),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), viewUpdateNow, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), cursorKind, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), drawnObjectsSelected, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), toolkitKeyRead, kWaitDialogToolkit),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), toolkitKeyNotify, kWaitDialogToolkit),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), toolkitCtrlMacrosTaken, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), toolkitCanStartMacro, kWaitDialogToolkit),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), hostKeyRead, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), hostKeyFilter, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), macroRunning, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), macroModeA, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), macroKeyFor, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), macroKeyInput, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), macroPeekChar, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), macroStartForLetter, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), stepBitFlip, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), recordSwitchOn, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), recordText, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), recordTypedEntryStart, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), editInsertChar, kWaitEditRecords),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), editKeyRemap, kWaitEditRecords),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), editCommandKey, kWaitEditRecords),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), editRecordSelect, kWaitEditRecords),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), editTextReshow, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), mainEditRecord, kWaitEditRecords),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), editRecordReset, kWaitEditRecords),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), recordEditText, kWaitMacroRecorder),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), pointAnchorKey, kWaitModeEngine),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), modeIsReady, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), deferredErrorRaise, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), highlightClear, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), returnToReady, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), formModeEnter, kWaitModeEngine),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), escapeRun, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), slotRun, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), nameKeySwitch, nullptr),  // --- editline ---
        WIRING_SLOT("KeyHooks", KeyHooksGet(), helpForMode, nullptr),  // --- editline ---
        WIRING_SLOT("KeyHooks", KeyHooksGet(), chartViewKey, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), macroModeBClear, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), macroModeBRestore, nullptr),
        // --- structure and views (struct) ---
        WIRING_SLOT("StructSheetNameHooks", g_sheetNames, seriesFill, nullptr),
        WIRING_SLOT("StructViewHooks", g_structViews, columnsShift, nullptr),
        WIRING_SLOT("StructViewHooks", g_structViews, sheetHidden, nullptr),
        WIRING_SLOT("ColumnLayoutHooks", g_columnLayout, layoutOf, nullptr),
        WIRING_SLOT("ColumnLayoutHooks", g_columnLayout, changed, nullptr),
        WIRING_SLOT("SheetViewHooks", g_sheetViews, activeTitles, nullptr),
        WIRING_SLOT("SheetViewHooks", g_sheetViews, sheetHidden, nullptr),
        WIRING_SLOT("SheetViewHooks", g_sheetViews, sheetHiddenSet, nullptr),
        WIRING_SLOT("SheetViewHooks", g_sheetViews, relayout, nullptr),
        // --- end structure and views (struct) ---
        // --- model17 ---
        WIRING_SLOT("StructLinkHooks", g_structLinks, cutCheck, "link records of data exchange (exchange/)"),
        WIRING_SLOT("StructLinkHooks", g_structLinks, sheetsDeleted, "link records of data exchange (exchange/)"),
        WIRING_SLOT("StructMacroHooks", g_structMacro, cellsAdjust, nullptr),   // --- macro14b ---
        WIRING_SLOT("FileWindowHooks", g_fileWindows, count, nullptr),
        WIRING_SLOT("FileWindowHooks", g_fileWindows, file, nullptr),
        WIRING_SLOT("FileWindowHooks", g_fileWindows, isCurrent, nullptr),
        WIRING_SLOT("FileWindowHooks", g_fileWindows, paneCount, nullptr),
        WIRING_SLOT("FileWindowHooks", g_fileWindows, paneSheet, nullptr),
        WIRING_SLOT("FileWindowHooks", g_fileWindows, paneSheetSet, nullptr),
        WIRING_SLOT("ViewAccessHooks", g_viewAccess, titlesOf, nullptr),
        WIRING_SLOT("ViewAccessHooks", g_viewAccess, activeSheet, nullptr),
        WIRING_SLOT("ViewAccessHooks", g_viewAccess, split, nullptr),
        WIRING_SLOT("ViewAccessHooks", g_viewAccess, redraw, nullptr),
        WIRING_SLOT("ViewAccessHooks", g_viewAccess, viewMake, nullptr),
        WIRING_SLOT("ViewAccessHooks", g_viewAccess, viewFree, nullptr),
        // --- end model17 ---
        WIRING_SLOT("LinkRecordHooks", LinkRecordHooksGet(), read, nullptr),   // --- links ---
        WIRING_SLOT("LinkRecordHooks", LinkRecordHooksGet(), write, nullptr),
        WIRING_SLOT("ChartFileHooks", ChartFileHooksGet(), read, nullptr),
        WIRING_SLOT("ChartFileHooks", ChartFileHooksGet(), write, nullptr),
        WIRING_SLOT("ChartFileHooks", ChartFileHooksGet(), olderRead, nullptr),
        WIRING_SLOT("ChartFileHooks", ChartFileHooksGet(), olderWrite, nullptr),
        WIRING_SLOT("ChartFileHooks", ChartFileHooksGet(), ownsName, nullptr),
    };
}
