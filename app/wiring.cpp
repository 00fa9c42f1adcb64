// The one place that fills the tables through which lower layers call up.
// Each table is kept here as installed, so that the description below reads
// what the running program holds; tables that their owner lets us read
// (errors, file layer, recalculation, engine, view queries) are read there.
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
#include "display/fonts.h"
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

namespace {

using AnyFn = void (*)();
// The number of function pointers of a table made only of them.
template <typename T>
constexpr size_t Pointers() {
    static_assert(sizeof(T) % sizeof(AnyFn) == 0, "a table holds only function pointers");
    return sizeof(T) / sizeof(AnyFn);
}

// A slot the table's owner has no routine for yet, named by the subsystem
// that will bring it.
constexpr const char* kWaitWorksheetFiles = "worksheet files (files/)";
constexpr const char* kWaitDialogToolkit = "dialog toolkit objects (dialogs/)";
constexpr const char* kWaitMacroRecorder = "macro recorder (commands/)";
constexpr const char* kWaitKeyboard = "key translation (frame/)";
constexpr const char* kWaitDisplaySelection = "selection display (display/)";
constexpr const char* kWaitExchange = "data exchange (exchange/)";
constexpr const char* kWaitAddins = "add-in manager (core/addin)";
constexpr const char* kWaitDatabase = "query engine (database/)";
constexpr const char* kWaitCharts = "chart links (charts/)";
constexpr const char* kWaitFrame = "frame controls (frame/)";
constexpr const char* kWaitOle = "OLE documents (exchange/)";
constexpr const char* kWaitCountry = "country date texts (core/text)";
constexpr const char* kWaitOsMode = "run-time OS mode (core/app)";
constexpr const char* kWaitStatusBar = "status-bar indicators (frame/)";
constexpr const char* kWaitCommandGlue = "command glue and macro run time (commands/)";
constexpr const char* kWaitHelp = "help (frame/)";
constexpr const char* kWaitModeEngine = "interaction mode engine (frame/modes)";
constexpr const char* kWaitEditRecords = "edit records of the mode engine (frame/modes)";
constexpr const char* kWaitPromptLine = "prompt line (display/)";
constexpr const char* kWaitNone = "none: the built-in answer is the program's";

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
// --- navigator ---
OdpToolkitHooks g_odp{};
// --- end navigator ---
EditPointServices g_point{};
DlgHooks g_dialogs{};
DlgKeyMapHooks g_keyMap{};
MenuHooks g_menus{};
MenuPopupHooks g_menuPopups{};  // --- menus ---
DisplayHooks g_display{};
AppFrameOps g_frameOps{};
EditLineServices g_editLine{};
KeyHooks g_keys{};
// --- modes ---
ModeServices g_modes{};
// --- end modes ---
// --- display ---
RangeInputHooks g_rangeInput{};
struct FindHighlightHook {
    FindHighlightFn show;
};
FindHighlightHook g_findHighlight{};
// --- end display ---
// --- clipboard ---
ClipExchangeHooks g_clip{};
// --- end clipboard ---

// Single setters, kept as small tables of their own.
struct CellPointerHooks {
    CellAddr (*get)();
    void (*set)(CellAddr a);
};
struct GotoHook {
    void (*gotoRange)(const RangeRecord& r);
};
struct FileAddrHook {
    FileAddrTranslateFn translate;
};
struct SliceYieldHook {
    int (*yieldPending)();
};
struct NameTableTaskHook {
    void (*requestTask)(int task);
};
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
CellPointerHooks g_cellPointer{};
GotoHook g_goto{};
FileAddrHook g_fileAddr{};
SliceYieldHook g_sliceYield{};
NameTableTaskHook g_nameTableTask{};
CompactionHooks g_compaction{};
FileListHooks g_fileList{};

// ---- Adapters -----------------------------------------------------------------

void RecalcIfAutomatic() { RecalcIfNeeded(false); }
bool MacroRuns() { return MacroIsRunning() != 0; }
bool AutoSaveOn() { return g_autoSave.enabled != 0; }

// Whether any sheet of an open file holds cells.
bool FileHoldsCells(FileId n) {
    int first = 0;
    int last = -1;
    if (!FileSheetRange(n, &first, &last)) {
        return false;
    }
    for (int sheet = first; sheet <= last; ++sheet) {
        if (SheetHighestColumn(sheet) >= 0) {
            return true;
        }
    }
    return false;
}

// A linked file is a worksheet when its first record says so; the current
// family also gives its sheet count.
bool IdentifyLinkedWorksheet(const uint8_t* bytes, uint32_t size, uint16_t* version, uint16_t* sheets) {
    WsFileBofInfo info;
    uint16_t kind = kWsKindOther;
    *version = WsFileBofVersion(bytes, size, &info, &kind);
    *sheets = WsFileBofSheets(info);
    return kind == kWsKindWorksheet;
}

// The auto-save asks for a name with the worksheet files' Save As dialog.
int AutoSaveNameDialog(FileSpec* spec) { return FileDialogRun(spec, kFileDialogAutoSave, 0); }

// --- addins19 ---
// Sheets inserted (count > 0) or removed at start: watched addresses on
// later sheets move with them; one on a removed sheet is gone.
struct AddinSheetShift {
    int start;
    int count;
};

uint32_t AddinAddressShifted(uint32_t address, void* ctx) {
    const auto& m = *static_cast<const AddinSheetShift*>(ctx);
    int sheet = AddrSheet(address);
    if (sheet < m.start) return address;
    if (m.count < 0 && sheet < m.start - m.count) return kAddrNone;
    int moved = sheet + m.count;
    if (moved > kMaxSheet) return kAddrNone;
    return AddrMake(AddrColumn(address), AddrRow(address), static_cast<uint32_t>(moved));
}
// --- end addins19 ---
// --- addins ---
// The cell addresses add-ins watch follow rows and columns that are
// inserted, deleted or moved as a macro's cells do; sheets they follow
// through the open-file list's shifts (above), so a sheet change is left
// to those. An address whose cell went is gone for good.
uint32_t WatchedAddressFollows(uint32_t address, void*) { return AddrAdjustForMove(address); }
void CellsFollowChange() {
    MacroCellsAdjust();
    if (StructChangeCurrent().mode != kStructSheets) AddinWatchedAddressesAdjust(WatchedAddressFollows, nullptr);
    // --- lists ---
    // The cells that macros' menu items start at follow as well.
    MenuItemAddrAdjust();
    // --- end lists ---
}
// An add-in's routine and its context word for one walk of a file's link
// ids: the routine gets the context word and the id.
struct AddinLinkVisit {
    AddinRoutine routine;
    uint16_t context;
};
int AddinLinkVisitOne(FileId link, void* ctx) {
    auto* v = static_cast<AddinLinkVisit*>(ctx);
    uint8_t args[4];
    AbiPutU16(args, v->context);
    AbiPutU16(args + 2, static_cast<uint16_t>(link));
    return static_cast<int>(v->routine(args, sizeof args));
}
void AddinLinkServicesInstall() {
    // 531: file id: how many link ids its formulas and names use.
    HostServiceInstall(531, [](const uint16_t* w) -> uint32_t {
        int count = 0;
        FileLinkIdsForEach(static_cast<FileId>(w[0]), [](FileId, void* ctx) {
            ++*static_cast<int*>(ctx);
            return 0;
        }, &count);
        return static_cast<uint32_t>(count);
    }, 1);
    // 451: file id, routine (four words), context word: the routine for each
    // of those link ids until it answers nonzero; that answer, else 0.
    HostServiceInstall(451, [](const uint16_t* w) -> uint32_t {
        AddinRoutine routine = AbiRoutineFromWords(w + 1);
        if (routine == nullptr) return kErrAddinServiceBad;
        AddinLinkVisit visit{routine, w[5]};
        return static_cast<uint32_t>(FileLinkIdsForEach(static_cast<FileId>(w[0]), AddinLinkVisitOne, &visit));
    }, 6);
}
// --- end addins ---
// Sheets that entered the numbering are changed; after sheets left it, the
// last sheet of the file before them is (a harmless extra mark when a whole
// file left).
void MarkShiftedSheets(int start, int count) {
    // The display's per-sheet views, and the sheets' names and colours,
    // move with their sheets.
    SheetViewsShift(start, count);
    SheetExtrasShift(start, count);
    if (count > 0) {
        for (int s = start; s < start + count && s < kMaxSheetsInAll; ++s) SheetChangedBitSet(s);
    } else if (start > 0 && FileLastSheetIndex(FileOfSheet(start - 1)) == start - 1) {
        SheetChangedBitSet(start - 1);
    }
    // --- add-ins ---
    // The sheets that add-ins watch move with them.
    AddinSheetsShifted(start, count);
    // --- end add-ins ---
    // --- addins19 ---
    // So do the sheets of the cell addresses they watch.
    AddinSheetShift shift{start, count};
    AddinWatchedAddressesAdjust(AddinAddressShifted, &shift);
    // --- end addins19 ---
    // --- model17 ---
    // The other windows' panes keep showing their sheets.
    WindowsShiftSheets(start, count, false);
    // --- end model17 ---
}

// A file leaving the list takes its range names with it.
void FileTornDown(FileId n) { RangeNamesFileClosed(static_cast<int16_t>(n)); }

// The toolkit's beep and mouse cursor are the display's.
void ToolkitBeep() { MessageBeep(0); }
void ToolkitCursorKind(uint16_t kind) { CursorSetKind(kind); }
// Undo is unavailable while the log is switched off.
int UndoUnavailable() { return UndoIsEnabled() ? 0 : 1; }

// The cell an entry is typed into, in the pane that shows it: the panel
// puts its in-cell window there. While a formula points elsewhere, the
// edited cell stays the pointer's cell of the entry.
bool EditedCellRect(HWND* pane, RECT* cell) {
    SheetWindowRecord* r = WindowCurrent();
    if (r == nullptr || r->children == nullptr) return false;
    PaneGeometry g;
    if (!PaneGeometryFor(r, 0, &g)) return false;
    PaneLayout l;
    PaneLayoutCompute(g, &l);
    CellAddr p = PointTargetCell() != kAddrNone ? PointTargetCell() : CellPointerGet();
    if (!PaneCellRect(l, AddrColumn(p), AddrRow(p), cell)) return false;
    *pane = r->children->area;
    return true;
}

// Every window of the program repainted.
void WindowsRepaintAll() { WindowsRepaint(kRepaintSheetViews | kRepaintOthers, kRepaintInvalidate); }

// ---- Edit line services (cell entry of the frame's edit line) ----------------
// The edit line classifies a typed text itself; these give it the cell
// pointer, the cell's formats, the number parser of the international
// settings and the model's stores.

int EditFormulaStore(CellAddr a, const char* text, int* errorPos) {
    size_t consumed = 0;
    int r = CellStoreFormulaText(a, text, &consumed);
    *errorPos = static_cast<int>(consumed);
    return r;
}

// A label with its prefix, a number in General text, a formula as the
// text that compiles to it again (range names written where one covers a
// reference exactly).
int EditCellText(CellAddr a, char* buffer, int size) {
    if (char prefix = LabelPrefixAt(a)) {
        const char* t = TextCellAt(a);
        return std::snprintf(buffer, static_cast<size_t>(size), "%c%s", prefix, t ? t : "");
    }
    if (FormulaRecordAt(a) != 0) {
        size_t n = CellFormulaDecompile(a, buffer, static_cast<size_t>(size), kDecompileNames);
        return n > 0 ? static_cast<int>(n - 1) : -1;
    }
    long double v = 0;
    if (CellNumberAt(a, &v)) {
        // A date or time the sheet formats automatically is edited as it
        // is shown, its year in full; the fields not shown come back from
        // the cell when the entry is read.
        const bool longYear = NumFmtLongYear();
        NumFmtLongYearSet(true);
        char dated[kNumTextMax + 1];
        const int isDate = CellDateEditText(a, dated);
        NumFmtLongYearSet(longYear);
        if (isDate) return std::snprintf(buffer, static_cast<size_t>(size), "%s", dated);
        char text[kNumTextMax + 1];
        ValPushLongDouble(v);
        int n = ValueToGeneralText(text);
        return std::snprintf(buffer, static_cast<size_t>(size), "%.*s", n, text);
    }
    return CellRefGet(a) == 0 ? 0 : -1;
}

// Scientific with the digits the number has, in the settings' decimal
// separator, trailing zeros of the mantissa dropped: a form the number
// parser reads back to the same number whatever the magnitude.
int EditNumberScientific(CellAddr a, char* buffer, int size) {
    long double v = 0;
    if (FormulaRecordAt(a) != 0 || !CellNumberAt(a, &v)) return -1;
    char text[64];
    std::snprintf(text, sizeof text, "%.17LE", v);
    std::string t(text);
    size_t e = t.find('E');
    if (e == std::string::npos) return -1;
    size_t end = e;
    while (end > 0 && t[end - 1] == '0') --end;
    if (end > 0 && t[end - 1] == '.') --end;
    t.erase(end, e - end);
    // The parser reads exponents of two digits: a larger one moves into
    // the mantissa.
    e = t.find('E');
    int exponent = std::atoi(t.c_str() + e + 1);
    std::string sign = t[0] == '-' ? "-" : "";
    std::string digits;
    for (size_t i = sign.size(); i < e; ++i) {
        if (t[i] != '.') digits += t[i];
    }
    int n = static_cast<int>(digits.size());
    if (exponent > 99) {
        int shift = exponent - (n - 1) - 99;
        t = sign + (shift >= 0 ? digits + std::string(static_cast<size_t>(shift), '0')
                               : digits.substr(0, static_cast<size_t>(n + shift)) + "." +
                                     digits.substr(static_cast<size_t>(n + shift))) +
            "E+99";
    } else if (exponent < -99) {
        t = sign + "0." + std::string(static_cast<size_t>(-exponent - 100), '0') + digits + "E-99";
    }
    size_t dot = t.find('.');
    if (dot != std::string::npos) t[dot] = IntlBlockCur.decimal;
    return std::snprintf(buffer, static_cast<size_t>(size), "%s", t.c_str());
}

// --- modes ---
// The calculate key in the edit line: a number as typed, else the formula
// compiled at the cell pointer and run there; the value's General text
// (strings as they are, ERR and NA as their words) replaces the text.
int EditEvaluateText(char* text, uint16_t size, int* errorPos) {
    *errorPos = 0;
    if (text[0] == '\0') return 0;
    if (!InputStartsValue(text[0])) return -1;
    int length = static_cast<int>(std::strlen(text));
    TextValueRequest request;
    request.text = text;
    request.length = length;
    int used = TextToValue(&request);
    if (used != length) {
        if (used > 0) ValDrop();
        CellAddr cell = CellPointerGet();
        uint8_t code[kFormulaCodeBuffer];
        CompileResult compiled;
        if (FormulaCompile(text, cell, code, &compiled) != 0) {
            *errorPos = static_cast<int>(compiled.consumed);
            return -1;
        }
        FormulaEvalAtCell(code, cell, compiled.codeLength);
        FormulaCodeRelease(code, compiled.codeLength);
    }
    char value[kValStringMax + 2];
    int n = ValueToGeneralText(value);
    if (size == 0) return -1;
    // Cut at the last whole character that fits.
    const char* end = value;
    while (*end != '\0') {
        const char* next = end;
        TmbcsSkipChar(next);
        if (next - value > size - 1) break;
        end = next;
    }
    n = static_cast<int>(end - value);
    std::memcpy(text, value, static_cast<size_t>(n));
    text[n] = '\0';
    return 1;
}

// A movement key of the interaction: the pointer moves and the window
// follows it.
bool ModePointerKeyMove(uint16_t key, uint32_t count) {
    PanePointerMoveBegin();
    if (!PointerKeyCodeMove(key, count)) return false;
    ViewUpdateRun();
    // Within a pane that did not scroll only the two cells and their frame
    // letters and numbers are painted again; anything else the whole area.
    PanePointerMoveShow();
    return true;
}

// Read in the cell pointer's sheet, which is the base; a sheet the file
// has not reached yet is a place to go to as well.
int ModeNumberText(long double value, char* out, uint16_t size) {
    char text[kNumTextMax + 1];
    ValPushLongDouble(value);
    int n = ValueToGeneralText(text);
    return std::snprintf(out, size, "%.*s", n, text);
}

int ModeNumberParse(const char* text, long double* value, uint32_t* format, int* currency) {
    TextValueRequest r;
    r.text = text;
    r.length = static_cast<int>(std::strlen(text));
    int used = TextToValue(&r);
    *value = used > 0 ? ValPopLongDouble() : 0;
    *format = r.entryFormat;
    *currency = NumParseCurrency();
    return used;
}

ErrCode ModeRangeParse(const char* text, RangeRecord* out) {
    CellAddr pointer = RefCellPointer();
    int16_t file = pointer == kAddrNone ? 0 : FileOfSheet(AddrSheet(pointer));
    RefBaseBegin();
    RefBaseSetCurrent(pointer);
    ErrCode e = RefParseAndResolve(text, file, out, kRefParseSheetBeyond);
    RefBaseEnd();
    return e;
}

ErrCode ModeGotoText(const char* text) {
    RangeRecord r;
    ErrCode e = ModeRangeParse(text, &r);
    if (e != kErrOk) return e;
    RefGotoRange(r);
    return kErrOk;
}

// "A:B7": the sheet letters, the column letters and the row.
void ModePointerText(char* out, uint16_t size) {
    out[0] = '\0';
    CellAddr a = CellPointerGet();
    if (a == kAddrNone || size < 32) return;
    char* p = SheetLettersPut(out, AddrSheet(a), true);
    p = ColumnLettersPut(p, AddrColumn(a));
    p = TextPutUnsigned(p, AddrRow(a) + 1);
    *p = '\0';
}
// --- end modes ---

// --- structure and views (struct) ---
StructViewHooks g_structViews{};
ColumnLayoutHooks g_columnLayout{};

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
SheetViewHooks g_sheetViews{};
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
// --- end structure and views (struct) ---
// --- model17 ---
// No link records of other programs exist until data exchange keeps them.
StructLinkHooks g_structLinks{};
// The file windows are the display's sheet windows, slot by slot in the
// order of its window list.
// --- windows ---
// The scanner reads a reference that ends at the edit line's cursor (F4 on
// a typed reference) in the file of the cell pointer's sheet, or in the
// file a "<<name>>" part before it named.
ScannerHooks g_scanner{};
int ScannerParseReference(const char* text, int length, int file, uint8_t* range10) {
    if (text == nullptr || length <= 0 || length >= 512) return 0;
    char copy[512];
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = '\0';
    CellAddr at = CellPointerGet();
    int16_t in = file >= 0 ? static_cast<int16_t>(file) : FileOfSheet(AddrSheet(at));
    int sheet = file >= 0 && FileFirstSheet(static_cast<FileId>(file)) >= 0 ? FileFirstSheet(static_cast<FileId>(file))
                                                                             : static_cast<int>(AddrSheet(at));
    const char* cursor = copy;
    RangeRecord r;
    int status = RangeParseText(&cursor, sheet, &r, in);
    if (status != kParseRange && status != kParseCell) return 0;
    RangeRecordWrite(r, range10);
    return static_cast<int>(cursor - copy);
}
// --- end windows ---
// --- values ---
// What the text scanners ask of the layers above them: @function names by
// the keyword table (the answer is the function's place in it, number - 31,
// which indexes the help topics), macro command topics by the command
// table, formula text by the value entry's first characters, the decimal
// point of the international settings, and "<<name>>" parts by the open
// files' names.
int ScannerFunctionNumber(const char* name, int length) {
    if (name == nullptr || length <= 0 || length > 50) return -1;
    char upper[64];
    std::memcpy(upper, name, static_cast<size_t>(length));
    upper[length] = '\0';
    TmbcsConvertCase(upper, kTmbcsUpperMode, static_cast<int>(sizeof upper));
    return FunctionKeywordFind(upper, std::strlen(upper));
}
uint16_t ScannerMacroHelpTopic(const char* name, int length) {
    if (name == nullptr || length <= 0) return 0;
    uint16_t topic = CmdHelpTopicForText(name, static_cast<size_t>(length));
    return topic == CmdHelpTopicForText("", 0) ? 0 : topic;
}
char ScannerDecimalPoint() { return IntlBlockCur.decimal; }
// A file named by its full path or by its name and extension, either case.
int ScannerFileOfName(const char* name, int length) {
    if (name == nullptr || length <= 0 || length >= 260) return -1;
    struct Search {
        char text[260];
        int found = -1;
    } search;
    std::memcpy(search.text, name, static_cast<size_t>(length));
    search.text[length] = '\0';
    FileForEachUntil(
        [](FileId n, void* state) {
            Search* s = static_cast<Search*>(state);
            const char* path = FileGetPath(n);
            if (path == nullptr || *path == '\0') return 0;
            const char* base = path;
            for (const char* p = path; *p; ++p)
                if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
            if (TmbcsCompareNoCase(path, s->text) != 0 && TmbcsCompareNoCase(base, s->text) != 0) return 0;
            s->found = n;
            return 1;
        },
        &search);
    return search.found;
}
// The help topic of each @function: unknown functions keep the general
// topic, function number n has topic kHelpFunctionFirst + n - 31.
uint16_t g_functionTopics[kFunctionCount + 1];
// --- end values ---
FileWindowHooks g_fileWindows{};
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
ViewAccessHooks g_viewAccess{};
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
// --- end model17 ---
// --- macro14b ---
StructMacroHooks g_structMacro{};
// --- end macro14b ---
// --- macros ---
MacroCmdHooks g_macroCmds{};
PropHooks g_propPause{};
// --- end macros ---

// --- add-ins ---
// The add-ins' @function bridge sees the value stack by kinds; the value
// services give add-ins the stack's own routines, far addresses in their
// argument words.
int AddinValueKind(int depth) {
    uint8_t tag = ValTagAt(depth);
    if (tag & kTagNumber) return kAddinValueNumber;
    if ((tag & kTagSpecialMask) == 0 && (tag & kTagStringMask) != 0) return kAddinValueString;
    return kAddinValueOther;
}

// The name of an add-in call in compiled code: its text up to "(".
std::string AddinCallName(const uint8_t* data, uint16_t length) {
    std::string name;
    for (uint16_t i = 0; i + 2 < length && data[i] != 0 && data[i] != '('; ++i) name += static_cast<char>(data[i]);
    if (!name.empty() && name[0] == '@') name.erase(0, 1);
    return name;
}

void AddinValueServicesInstall() {
    HostServiceInstall(41, [](const uint16_t*) -> uint32_t { ValDrop(); return 0; }, 0);
    HostServiceInstall(42, [](const uint16_t* w) -> uint32_t { ValDropN(w[0]); return 0; }, 1);
    HostServiceInstall(43, [](const uint16_t*) -> uint32_t { return static_cast<uint16_t>(ValPopInt()); }, 0);
    HostServiceInstall(44, [](const uint16_t*) -> uint32_t { return static_cast<uint32_t>(ValPopLong()); }, 0);
    HostServiceInstall(46, [](const uint16_t* w) -> uint32_t {
        ValPushLong(static_cast<int32_t>(AbiFarFromWords(w)));
        return 0;
    }, 2);
    HostServiceInstall(47, [](const uint16_t* w) -> uint32_t { return static_cast<uint32_t>(ValPushInt(static_cast<int16_t>(w[0]))); }, 1);
    HostServiceInstall(48, [](const uint16_t*) -> uint32_t { ValPushErr(); return 0; }, 0);
    HostServiceInstall(49, [](const uint16_t*) -> uint32_t { ValPushNa(); return 0; }, 0);
    HostServiceInstall(50, [](const uint16_t*) -> uint32_t { ValPushZero(); return 0; }, 0);
    HostServiceInstall(51, [](const uint16_t*) -> uint32_t { ValPushOne(); return 0; }, 0);
    HostServiceInstall(77, [](const uint16_t*) -> uint32_t { ValAdd(); return 0; }, 0);
    HostServiceInstall(78, [](const uint16_t*) -> uint32_t { ValSub(); return 0; }, 0);
    HostServiceInstall(79, [](const uint16_t*) -> uint32_t { ValMul(); return 0; }, 0);
    HostServiceInstall(80, [](const uint16_t*) -> uint32_t { ValDiv(); return 0; }, 0);
    HostServiceInstall(907, [](const uint16_t* w) -> uint32_t {
        void* out = FarPtr(AbiFarFromWords(w));
        if (out == nullptr) return kErrAddinServiceBad;
        return static_cast<uint32_t>(ValPopDouble(out));
    }, 2);
    HostServiceInstall(908, [](const uint16_t*) -> uint32_t { return ValTopTag(); }, 0);
    HostServiceInstall(910, [](const uint16_t* w) -> uint32_t {
        const void* in = FarPtr(AbiFarFromWords(w));
        if (in == nullptr) return kErrAddinServiceBad;
        return static_cast<uint32_t>(ValPushDouble(in));
    }, 2);
    HostServiceInstall(914, [](const uint16_t*) -> uint32_t { ValDup(); return 0; }, 0);
}

// The range iterator as add-ins keep it: a 26-byte record of their own
// memory, copied in before each step and out after it, so that the next
// call with the same record goes on where this one stopped.

bool AddinIterIn(const uint16_t* w, RangeIter* it) {
    const auto* b = static_cast<const uint8_t*>(FarPtr(AbiFarFromWords(w)));
    if (b == nullptr) return false;
    it->done = AbiGetU16(b);
    it->filter = AbiGetU16(b + 2);
    it->fetch = AbiGetU16(b + 4);
    it->current = AbiGetU32(b + 6);
    it->cursor = AbiGetU32(b + 10);
    it->start = AbiGetU32(b + 14);
    it->end = AbiGetU32(b + 18);
    it->error = static_cast<ErrCode>(AbiGetU16(b + 22));
    return true;
}

void AddinIterOut(const uint16_t* w, const RangeIter& it) {
    auto* b = static_cast<uint8_t*>(FarPtr(AbiFarFromWords(w)));
    AbiPutU16(b, it.done);
    AbiPutU16(b + 2, it.filter);
    AbiPutU16(b + 4, it.fetch);
    AbiPutU32(b + 6, it.current);
    AbiPutU32(b + 10, it.cursor);
    AbiPutU32(b + 14, it.start);
    AbiPutU32(b + 18, it.end);
    AbiPutU16(b + 22, static_cast<uint16_t>(it.error));
    AbiPutU16(b + 24, 0);
}

// The add-in's routine for each cell of AddinRangeForEach: the cell's
// address as its argument; a nonzero answer stops the walk.
int AddinRangeCell(void* ctx, CellAddr a, CellRef) {
    uint8_t args[4];
    AbiPutU32(args, a);
    return static_cast<int>(reinterpret_cast<AddinRoutine>(ctx)(args, sizeof args));
}

void AddinRangeServicesInstall() {
    // 566: record, node, columns: from the node's first cell to the last row.
    HostServiceInstall(566, [](const uint16_t* w) -> uint32_t {
        RangeIter it;
        if (FarPtr(AbiFarFromWords(w)) == nullptr) return 0;
        int r = RangeIterInitToLastRow(AbiFarFromWords(w + 2), w[4], &it);
        AddinIterOut(w, it);
        return static_cast<uint32_t>(r);
    }, 5);
    // 567: record, count: the top values of the stack into the current row.
    HostServiceInstall(567, [](const uint16_t* w) -> uint32_t {
        RangeIter it;
        if (!AddinIterIn(w, &it)) return kErrNotIterable;
        ErrCode rc = RangeIterStoreRow(&it, w[2]);
        AddinIterOut(w, it);
        return static_cast<uint32_t>(rc);
    }, 3);
    // 568: record: the next cell, 1, or 0 at the end.
    HostServiceInstall(568, [](const uint16_t* w) -> uint32_t {
        RangeIter it;
        if (!AddinIterIn(w, &it)) return 0;
        int r = RangeIterNext(&it);
        AddinIterOut(w, it);
        return static_cast<uint32_t>(r);
    }, 2);
    // 569: record, node, filter, fetch.
    HostServiceInstall(569, [](const uint16_t* w) -> uint32_t {
        RangeIter it;
        if (FarPtr(AbiFarFromWords(w)) == nullptr) return 0;
        int r = RangeIterInit(AbiFarFromWords(w + 2), w[4], w[5], &it);
        AddinIterOut(w, it);
        return static_cast<uint32_t>(r);
    }, 6);
    // 741: node, routine (a native entry point in four words), stored only.
    HostServiceInstall(741, [](const uint16_t* w) -> uint32_t {
        AddinRoutine routine = AbiRoutineFromWords(w + 2);
        if (routine == nullptr) return kErrAddinServiceBad;
        uint32_t options = w[6] != 0 ? static_cast<uint32_t>(kFilterStored) << 16 : 0;
        void* ctx = reinterpret_cast<void*>(routine);
        return static_cast<uint32_t>(RangeForEach(AbiFarFromWords(w), options, AddinRangeCell, ctx));
    }, 7);
}

// An add-in's routine and its context word for one walk of the range names.
struct AddinNameVisit {
    AddinRoutine routine;
    uint16_t context;
    uint32_t last;
};

int AddinNameVisitOne(FarAddr name, void* ctx) {
    auto* v = static_cast<AddinNameVisit*>(ctx);
    uint8_t args[6];
    AbiPutU16(args, v->context);
    AbiPutU32(args + 2, name);
    v->last = v->routine(args, sizeof args);
    return static_cast<int>(v->last);
}

// Services of the edit line and the name table in the calling forms add-ins use.
void AddinFrameServicesInstall() {
    // 453: file id, routine (four words), context word: each range name of
    // the file, until the routine answers nonzero; the last answer.
    HostServiceInstall(453, [](const uint16_t* w) -> uint32_t {
        AddinRoutine routine = AbiRoutineFromWords(w + 1);
        if (routine == nullptr) return kErrAddinServiceBad;
        AddinNameVisit visit{routine, w[5], 0};
        RangeNameWalk(static_cast<int16_t>(w[0]), AddinNameVisitOne, &visit);
        return visit.last;
    }, 6);
    // 720: cursor cell far (the caller's far address of its text, moved past
    // what was read), file id, result far (a 10-byte range record), options,
    // node cell far (the node made, or 0): 0 or the parser's code.
    HostServiceInstall(720, [](const uint16_t* w) -> uint32_t {
        auto* cursorCell = static_cast<uint8_t*>(FarPtr(AbiFarFromWords(w)));
        auto* result = static_cast<uint8_t*>(FarPtr(AbiFarFromWords(w + 3)));
        auto* nodeCell = static_cast<uint8_t*>(FarPtr(AbiFarFromWords(w + 6)));
        if (cursorCell == nullptr || result == nullptr) return kErrAddinServiceBad;
        AddinFar textFar = AbiGetU32(cursorCell);
        const char* text = static_cast<const char*>(FarPtr(textFar));
        if (text == nullptr) return kErrAddinServiceBad;
        const char* cursor = text;
        FarAddr node = 0;
        RangeRecord range;
        ErrCode rc = RefParseText(&node, &cursor, static_cast<int16_t>(w[2]), &range, w[5]);
        AbiPutU32(cursorCell, textFar + static_cast<uint32_t>(cursor - text));
        if (rc == 0) RangeRecordWrite(range, result);
        if (nodeCell != nullptr) {
            AbiPutU32(nodeCell, node);
        } else if (node != 0) {
            RefNodeFree(node);
        }
        return static_cast<uint32_t>(rc);
    }, 8);
    // 534: file id: how many of its names stand for a range (kinds 3 and 11).
    HostServiceInstall(534, [](const uint16_t* w) -> uint32_t {
        int count = 0;
        RangeNameWalk(static_cast<int16_t>(w[0]), [](FarAddr name, void* ctx) {
            uint8_t kind = RangeNameKind(name);
            if (kind == 3 || kind == 11) ++*static_cast<int*>(ctx);
            return 0;
        }, &count);
        return static_cast<uint32_t>(count);
    }, 1);
    // 365: back to the ready state.
    HostServiceInstall(365, [](const uint16_t*) -> uint32_t {
        EditReturnToReady();
        return 0;
    }, kServiceAnyWords);
    // 948: the pending key; without one the prompt task is asked for.
    HostServiceInstall(948, [](const uint16_t*) -> uint32_t {
        KeyEvent key = KeyTakePending();
        if (key == 0) TaskRequestPrompt();
        return key;
    }, 0);
}

// The services of the layers above core, each time the table is set up.
void AddinUpperServicesInstall() {
    SelHostServicesInstall();  // the selection list's services
    // --- display11 ---
    RowWalkHostServiceInstall();  // 454: the row walk with an add-in's routines
    // --- end display11 ---
    PaneHostServicesInstall();  // --- display --- 86-88, 197-202, 224: the pane layouts
    AddinValueServicesInstall();
    AddinRangeServicesInstall();
    AddinFrameServicesInstall();
    AddinLinkServicesInstall();  // --- addins ---
    HostServicesOfTheScreenInstall();  // display, panel, toolkit, entry, status and recorder services
}

// Names into successive cells of a range, as labels, in the iterator's order.
ErrCode AddinRangeFillTexts(uint32_t node, const char* const* texts, int count) {
    RangeIter it;
    if (RangeIterInit(node, 0, 0, &it) == 0) return kErrNotIterable;
    for (int i = 0; i < count && RangeIterNext(&it) != 0; ++i) {
        if (ErrCode rc = CellStoreText(it.current, texts[i], '\'')) return rc;
    }
    return 0;
}
// --- end add-ins ---
// --- addins19 ---
// 412 and 449: the number on top of the value stack as text by a format
// word, through a 512-byte work buffer. Words: trim, currency, format word
// (two words), width, buffer far (512 bytes), the international mode word
// (449 only: 412 formats under the current one), eight words not read (the
// measuring callbacks of a proportional font, which add-ins do not get).
// Answers the length; the buffer is terminated.
template <bool kOwnMode>
uint32_t AddinNumberText(const uint16_t* w) {
    auto* out = static_cast<char*>(FarPtr(AbiFarFromWords(w + 5)));
    if (out == nullptr) return kErrAddinServiceBad;
    if (ValDepth() <= 0) return kErrAddinServiceBad;
    char work[512] = {};
    uint16_t mode = IntlBlockCur.international;
    if (kOwnMode) IntlBlockCur.international = w[7];
    uint32_t word = static_cast<uint32_t>(w[2]) | (static_cast<uint32_t>(w[3]) << 16);
    int width = std::min<int>(w[4], static_cast<int>(sizeof work) - 1);
    int n = NumberFormatText(nullptr, width, work, w[0] != 0, w[1], word);
    IntlBlockCur.international = mode;
    n = std::clamp(n, 0, static_cast<int>(sizeof work) - 1);
    std::memcpy(out, work, static_cast<size_t>(n));
    out[n] = 0;
    return static_cast<uint32_t>(n);
}

void Addins19ServicesInstall() {
    HostServiceInstall(412, AddinNumberText<false>, 16);
    HostServiceInstall(449, AddinNumberText<true>, 16);
}
// --- end addins19 ---

}  // namespace

// The undo log keeps whole pane-position records of the display.
static_assert(kPanePositionsSize == kUndoPaneRecord, "the undo log keeps whole pane-position records");

void AppInstallHooks() {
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
    // --- @functions (fnA) ---
    // The date @functions read date and time texts and write dates as the
    // model's parsers and number formats do.
    g_dateFnHooks = DateFnHooks{};
    g_dateFnHooks.parseDate = TextParseDate;
    g_dateFnHooks.parseTime = TextParseTime;
    g_dateFnHooks.dateToText = DateToText;
    // --- end @functions (fnA) ---
    // --- @functions (fnB) ---
    // The text @functions read and write numbers as the model's parser and
    // number formats do; the reference text of INDIRECT may name a range;
    // the information @functions ask the display and the model about a
    // cell. The link @function waits for data exchange.
    g_fnTextHooks = FnTextHooks{};
    g_fnTextHooks.textToNumber = [](const char* text, int length) {
        uint32_t entryFormat = 0;
        return TextToNumber(text, length, &entryFormat);
    };
    g_fnTextHooks.formatFixed = [](int decimals, char* buffer) {
        // the digit record's scale: decimals places after the point
        return NumFmtFixed(kNumTextMax, decimals, buffer, -decimals);
    };
    g_fnTextHooks.formatCurrency = [](int decimals, char* buffer) {
        return NumFmtCurrency(kNumTextMax, decimals, buffer, 0);
    };
    g_fnTextHooks.formatScientific = NumFmtScientific;
    g_fnTextHooks.formatGeneral = NumFmtGeneral;
    g_fnLookupHooks = FnLookupHooks{};
    g_fnLookupHooks.nameNode = [](const char* text, CellAddr at) -> uint32_t {
        FarAddr node = 0;
        FileId file = at == kAddrNone ? -1 : FileOfSheet(AddrSheet(at));
        bool found = file < 0 ? RangeNameFindAnyFile(text, &node)
                              : RangeNameLookup(text, static_cast<int16_t>(file), &node);
        return found ? node : 0;
    };
    g_fnLinkHooks = FnLinkHooks{};
    g_fnInfoHooks = FnInfoHooks{};
    g_fnInfoHooks.cellPointer = CellPointerGet;
    g_fnInfoHooks.attrWord = [](CellAddr a) -> uint32_t {
        AttrWord word = 0;
        CellAttrResolve(a, &word, nullptr);
        return word;
    };
    g_fnInfoHooks.formatText = [](CellAddr a, char* out, int size) {
        char text[kNumTextMax + 1] = {};
        int n = CellFormatDescription(a, text);
        if (n < 0) n = 0;
        if (n > size - 1) n = size - 1;
        std::memcpy(out, text, static_cast<size_t>(n));
        out[n] = 0;
        return n;
    };
    g_fnInfoHooks.columnWidth = [](CellAddr a) { return ColWidthSum(AddrSheet(a), AddrColumn(a), 1); };
    g_fnInfoHooks.sheetTabName = [](CellAddr a, char* out, int size) {
        const char* name = SheetNameGet(AddrSheet(a));
        char letters[4] = {};
        if (!name || !*name) {
            int first = FileFirstSheetOfSheet(AddrSheet(a));
            *ColumnLettersPut(letters, static_cast<uint32_t>(AddrSheet(a) - (first < 0 ? 0 : first))) = 0;
            name = letters;
        }
        std::snprintf(out, static_cast<size_t>(size), "%s", name);
        return static_cast<int>(std::strlen(out));
    };
    g_fnInfoHooks.fontMetric = CellFontMetric;
    g_fnInfoHooks.rowHeight = [](CellAddr a) { return RowHeightGet(AddrSheet(a), AddrRow(a)) & 0xFF; };
    g_fnInfoHooks.recalcFlag = RecalcIsAutomatic;
    g_fnInfoHooks.mouseCursorKind = [] { return static_cast<int>(MouseCursorKind()); };
    g_fnInfoHooks.topLeftCell = TopLeftCell;
    // --- end @functions (fnB) ---

    // What the international setters notify.
    g_intl = IntlHooks{};
    g_intl.formulasMarkFlagged = FormulasMarkFlagged;
    g_intl.dropListNames = NumFmtListDropIntlNames;
    g_intl.repaintAll = WindowsRepaintAll;
    IntlSetHooks(g_intl);

    // What the undo log asks of the display and of recalculation. The log's
    // 16-bit cursor words stay unused: the cell pointer is a 32-bit address,
    // and the pane-position record already brings it back.
    g_undo = UndoHooks{};
    g_undo.panesSave = PanePositionsSave;
    g_undo.panesRestore = [](const uint8_t* record) { PanePositionsRestore(record); };
    g_undo.windowRelayout = WindowRelayout;
    g_undo.recalcIfNeeded = RecalcIfAutomatic;
    g_undo.formulasMarkFlagged = FormulasMarkFlagged;
    UndoSetHooks(g_undo);

    // The clock and auto-save.
    g_mainLoop = AppMainLoopHooks();
    g_mainLoop.autoSaveNameDialog = AutoSaveNameDialog;
    MainLoopSetHooks(g_mainLoop);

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

    // The link table: the views of all open files are redrawn.
    g_link = LinkHooks{};
    g_link.redrawViews = WindowsRepaintAll;
    g_link.identify = IdentifyLinkedWorksheet;
    // --- names ---
    // A linked file that opens or closes takes the links' names and
    // formula ranges along: onto its own names and cells, or back to the
    // cached copy.
    g_link.refState = RangeNamesLinkState;
    // --- end names ---
    // --- links ---
    // An undone change that gave a link back its old file (or none) has
    // what reads through the link read again.
    g_link.refChanged = RangeNamesLinkReplayed;
    // --- end links ---
    LinkSetHooks(g_link);

    // Opening files: auto-save and macro state, the pending recalculation,
    // whether a file's sheets hold data.
    g_fileOpen = FileOpenHooks{};
    g_fileOpen.recalcPending = RecalcIfAutomatic;
    g_fileOpen.autoSaveOn = AutoSaveOn;
    g_fileOpen.macroRunning = MacroRuns;
    g_fileOpen.fileHasData = FileHoldsCells;
    // --- links ---
    // A file is identified before it opens the way every worksheet file
    // is: its first record, its password record, its sheets and seal.
    g_fileOpen.identify = WsFileOpenHeader;
    // --- end links ---
    FileSetOpenHooks(g_fileOpen);

    // The file layer's waits give way while a macro runs.
    g_fileLayer = FileLayerHooks{};
    g_fileLayer.macroRunning = MacroRuns;
    FileSetLayerHooks(g_fileLayer);

    // Point mode and the selection collection wait for the dialog
    // toolkit's objects and the macro recorder.
    g_pointMode = PointModeHooks{};
    PointModeSetHooks(g_pointMode);
    g_selCollection = SelCollectionHooks{};
    // --- macros ---
    // The recorder writes a collection's ranges as selection commands.
    g_selCollection.record = [](bool first, const RangeRecord& r) {
        if (first) {
            MacroRecordSelection(r, r.start);
        } else {
            MacroRecordLine("{%m %r}", 0, 3798, &r);
        }
    };
    // --- end macros ---
    SelCollectionSetHooks(g_selCollection);
    // --- worksheet files ---
    // The linked-file cell cache reads closed files through the worksheet
    // reader.
    g_linkCache = LinkCacheReader{};
    g_linkCache.identify = WsLinkIdentify;
    g_linkCache.readNames = WsLinkReadNames;
    g_linkCache.readBox = WsLinkReadBox;
    LinkCacheSetReader(g_linkCache);
    // --- end worksheet files ---
    g_fileList = FileListHooks{};
    g_fileList.currentSheet = PaneCurrentSheet;
    g_fileList.sheetShift = MarkShiftedSheets;
    g_fileList.tearDown = FileTornDown;
    FileListSetCurrentSheetHook(g_fileList.currentSheet);
    FileListSetDataInitHook(g_fileList.dataInit);
    FileListSetSheetShiftHook(g_fileList.sheetShift);
    FileListSetTearDownHook(g_fileList.tearDown);

    // The model's questions to the display, and fitting rows to fonts.
    // The display tells the status bar its indicators (the frame has no
    // indicator panels yet).
    g_display = DisplayHooks{};
    // --- display ---
    // What the mouse does to the sheet (splits, widths, fits) is recorded.
    g_display.macroLine = MacroRecordLine;
    // --- end display ---
    DisplayHooksSet(g_display);

    // The dialog toolkit: the macro run state, the beep and cursor kinds of
    // the display, the undo log; keys, the edit line and the command glue
    // are not there yet.
    g_dialogs = DlgHooks{};
    g_dialogs.macroActive = MacroIsActive;
    g_dialogs.macroPausedPlain = MacroPausedPlain;
    g_dialogs.beep = ToolkitBeep;
    g_dialogs.cursorSetKind = ToolkitCursorKind;
    // --- display ---
    // The toolkit's loop shows an error the display left for the panel.
    g_dialogs.panelErrorShow = [] { PanelErrorShow(); };
    // --- end display ---
    // --- macros ---
    // Dialog commands record their macro lines in the transcript.
    g_dialogs.transcriptInsert = [](const char* lines, uint16_t, int single, int insert) -> int16_t {
        TranscriptInsertText(single, insert, lines);
        return 0;
    };
    g_dialogs.transcriptTakeBack = TranscriptPendingEnd;
    g_dialogs.recordSuspended = [] { return static_cast<int>(MacroRecordSuspended()); };
    // --- end macros ---
    // --- editline ---
    // Help asked for in a dialog or on a menu item says it cannot be shown.
    g_dialogs.helpShow = HelpOpen;
    // F9 in a page's field evaluates its text as the edit line does.
    g_dialogs.entryEvaluate = [](char* buffer, uint16_t size, uint16_t) -> int {
        int stopped = 0;
        return EditEvaluateText(buffer, size, &stopped) > 0 ? 0 : 1;
    };
    // --- end editline ---
    DlgHooksSet(g_dialogs);
    g_keyMap = DlgKeyMapHooks{};
    g_keyMap.undoBegin = UndoBeginCommand;
    // A macro a page paused goes on by itself when the page resumes it: a
    // transcript played from its window has no key loop driving it.
    g_keyMap.macroResume = [] {
        const bool paused = !g_macroState.running;
        MacroResumeAfterPause();
        if (paused && g_macroState.running) MacroPlaySoon();
    };
    // Back at the key map the mouse cursor says ready again: a command that
    // showed the hourglass leaves no hourglass behind.
    g_keyMap.cursorReady = [] {
        if (MouseCursorKind() != kCursorNormal) CursorSetKind(kCursorNormal);
    };
    DlgKeyMapHooksSet(g_keyMap);
    // --- macros ---
    // The macro's operating-system command goes through the program's own
    // command service; a dialog a paused macro waits on reads the macro's
    // arguments through the property layer.
    g_macroCmds = MacroCmdHooks{};
    g_macroCmds.osCommand = AppShellCommand;
    MacroCmdHooksSet(g_macroCmds);
    g_propPause = PropHooks{};
    g_propPause.pausedCommand = MacroPausedCommand;
    g_propPause.pausedArgText = [](int n, char* buffer, size_t size) {
        return MacroPausedArgText(n, buffer, size) != 0 ? 0 : 1;
    };
    PropSetHooks(g_propPause);
    // --- end macros ---
    g_menus = MenuHooks{};
    g_menus.undoUnavailable = UndoUnavailable;
    g_menus.helpShow = HelpOpen;  // --- editline ---
    // --- clipboard ---
    // The Edit menu's items follow what the selection allows.
    g_menus.linkCaps = LinkSelectionCaps;
    // --- end clipboard ---
    MenuHooksSet(g_menus);
    // --- clipboard ---
    // The Edit commands queue their clipboard work in data exchange.
    g_clip = ClipExchangeHooks{};
    g_clip.targetCaps = LinkTargetCaps;
    g_clip.transferQueue = ClipTransferQueue;
    g_clip.requestQueue = ClipRequestQueue;
    g_clip.transferFileSet = ClipTransferFileSet;
    g_clip.copyParts = ClipCopyCells;
    ClipExchangeHooksSet(g_clip);
    // --- end clipboard ---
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

    // The control panel's in-cell window sits over the edited cell; the
    // display points at cells while a formula is typed.
    g_panel = PanelServices{EditedCellRect};
    // --- editline ---
    // The panel's lists describe their highlighted item in the title bar.
    g_panel.titleText = TitleBarShowText;
    // --- end editline ---
    // --- incell ---
    // The in-cell window spreads over the pane's columns and shows the
    // entry in the edited cell's font and colours.
    g_panel.cellLook = InCellLookGet;
    // --- end incell ---
    PanelServicesSet(g_panel);
    // --- navigator ---
    // A bitmap button owned by a toolkit object reports its click to it.
    g_odp.send = DlgSend;
    OdpToolkitHooksSet(g_odp);
    // --- end navigator ---
    g_point = DisplayPointServices();
    EditPointServicesSet(g_point);

    // ---- Edit line services (cell entry of the frame's edit line) ----
    g_editLine = EditLineServices{};
    g_editLine.pointerCell = CellPointerGet;
    g_editLine.cellProtected = CellCheckProtected;
    g_editLine.cellFormat = CellEntryFormat;
    g_editLine.sheetDefaultFormat = [](CellAddr a) {
        return static_cast<uint8_t>(SheetAttrDefault(AddrSheet(a)) & kAttrFormatMask);
    };
    g_editLine.startsValue = InputStartsValue;
    g_editLine.specialWord = InputStartsCurrencyOrMonth;
    g_editLine.parseValue = CellEntryParseValue;
    g_editLine.parsedDrop = ValDrop;
    g_editLine.parsedStore = CellStoreNumber;
    g_editLine.formatApply = [](CellAddr a, uint32_t format, int currency) { return CellAutoFormat(currency, format, a); };
    g_editLine.formulaStore = EditFormulaStore;
    g_editLine.labelStore = CellStoreText;
    g_editLine.labelPrefix = CellEntryLabelPrefix;
    g_editLine.cellText = EditCellText;
    g_editLine.numberScientific = EditNumberScientific;
    // --- modes ---
    g_editLine.evaluateText = EditEvaluateText;
    // A row that follows its fonts grows to a turned or stacked text typed in.
    g_editLine.entryStored = [](CellAddr a) { (void)RowHeightsRefitForCell(RangeMake(a, a)); };
    // --- end modes ---
    EditLineServicesSet(g_editLine);
    // ---- end of the edit line services ----

    // ---- Key translation and dispatch (frame/keys) ----
    // The beep, the screen update, the mouse-cursor kind and the macro run
    // state exist; the rest waits for the mode engine, the edit records it
    // reads keys for, the macro run time and recorder, and the toolkit.
    g_keys = KeyHooks{};
    g_keys.beep = ToolkitBeep;
    g_keys.viewUpdateNow = ViewUpdateNow;
    g_keys.cursorKind = [] { return static_cast<uint16_t>(MouseCursorKind() & 0xFF); };
    g_keys.macroRunning = MacroIsRunning;
    // Ctrl+letter macros start where the toolkit's current window is at
    // rest for input (the bit the modal test reads).
    g_keys.toolkitCtrlMacrosTaken = [] { return DlgModalActive() != 0 ? 1 : 0; };
    // --- modes ---
    // The mode engine reads the keys: key-list entries, escape records, the
    // ready test and the return to ready are its.
    ModeKeyHooksFill(g_keys);
    // --- end modes ---
    // --- macros ---
    // The macro interpreter is a key source and starts the Ctrl+letter
    // macros; the recorder takes the keys the dispatch records.
    // A macro waiting for the user still reads the keys: its waiting
    // command's key source hands them on or ends the wait.
    g_keys.macroRunning = [] { return g_macroState.running && !(g_macroState.modeA & kMacroSuspended) ? 1 : 0; };
    g_keys.macroModeA = [] { return g_macroState.modeA; };
    g_keys.macroKeyFor = [](KeySourceRecord*) { return MacroKeyFor(0); };
    g_keys.macroKeyInput = MacroStepKey;
    g_keys.macroPeekChar = MacroPeekChar;
    g_keys.macroStartForLetter = MacroStartForLetter;
    g_keys.stepBitFlip = MacroStepBitFlip;
    g_keys.recordSwitchOn = RecorderSwitchOn;
    g_keys.recordText = [](const char* text) { RecordKeys(0, text); };
    g_keys.recordTypedEntryStart = RecordTypedEntryBegins;
    // A return to ready from the ready mode's default key keeps a deferred
    // cell write of the macro pending.
    g_keys.macroModeBClear = [](uint16_t bits) {
        uint16_t old = g_macroState.modeB;
        g_macroState.modeB = static_cast<uint16_t>(g_macroState.modeB & ~bits);
        return old;
    };
    g_keys.macroModeBRestore = [](uint16_t word) {
        g_macroState.modeB = static_cast<uint16_t>((g_macroState.modeB & ~kMacroDeferredEntry) | (word & kMacroDeferredEntry));
    };
    {
        // A message about to be shown while a macro runs goes to its trap.
        ErrHooks eh = ErrGetHooks();
        eh.macroTakesError = [](const char* text) { return MacroErrorFromBox(g_errCurrent.code, text) != 0; };
        ErrSetHooks(eh);
    }
    // --- end macros ---
    // --- editline ---
    // F1 in a key-list mode asks for help (which says it cannot be shown).
    g_keys.helpForMode = HelpForMode;
    // F3 in a cell entry: the name of a reference, or the list of names.
    g_keys.nameKeySwitch = [] {
        if (!EditKeyTaken(kKeyName)) return 0;
        EditLineKey(kKeyName);
        return 1;
    };
    // --- end editline ---
    KeyHooksSet(g_keys);
    // --- modes ---
    // The interaction moves the pointer by keys, goes to typed references
    // and recalculates through the display and the model.
    g_modes = ModeServices{};
    g_modes.pointerKeyMove = ModePointerKeyMove;
    g_modes.cursorKind = ToolkitCursorKind;
    g_modes.viewUpdate = ViewUpdateRun;
    g_modes.gotoText = ModeGotoText;
    g_modes.pointerText = ModePointerText;
    g_modes.recalc = [] {
        RecalcIfNeeded(true);
        return kErrOk;
    };
    g_modes.rangeParse = ModeRangeParse;
    g_modes.numberText = ModeNumberText;
    g_modes.numberParse = ModeNumberParse;
    g_modes.macroRunning = MacroIsRunning;
    ModeServicesSet(g_modes);
    // Each start of the program begins the interaction afresh (its table is
    // built at its first run).
    ModeEngineClear();
    // --- end modes ---
    // ---- end of the key translation and dispatch ----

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

    // --- add-ins ---
    // The add-in host reaches the value stack for its @function bridge and
    // the value services; the @function engine reaches the add-ins'
    // @functions by name; results go to the status line, names into
    // ranges through the range iterator. The add-in menus and the edit
    // line's pop-up prompt wait.
    g_addinHooks = AddinHostHooks{};
    g_addinHooks.valueKind = AddinValueKind;
    g_addinHooks.valueNumber = [](int depth) { return ValNumberAt(depth); };
    g_addinHooks.valueString = [](int depth) { return ValStringAt(depth); };
    g_addinHooks.valueDrop = [](int n) { ValDropN(n); };
    g_addinHooks.pushNumber = ValPushLongDouble;
    g_addinHooks.pushString = ValPushString;
    g_addinHooks.pushErr = ValPushErr;
    g_addinHooks.installServices = AddinUpperServicesInstall;
    g_addinHooks.statusShow = [](ErrCode code) {
        if (code != 0) StatusMessageShowCode(code);
    };
    g_addinHooks.rangeFillTexts = AddinRangeFillTexts;
    AddinUpperServicesInstall();
    g_fnLookupHooks.addinKnown = [](const char* name) { return AddinFunctionFind(name) != nullptr; };
    g_fnLookupHooks.addinCall = AddinFunctionRunByName;
    g_evalHooks.addinCall = [](int n, uint16_t, const uint8_t* data, uint16_t length) {
        return AddinFunctionRunByName(AddinCallName(data, length).c_str(), n);
    };
    g_evalHooks.addinFunctionKnown = [](const char* name) { return AddinFunctionFind(name) != nullptr; };
    g_evalHooks.addinRunnable = [](const char* name) {
        AddinTableEntry* t = AddinBuiltinByName(name);
        return t != nullptr && t->state != kStateUnavailable;
    };
    // A file that is no worksheet of ours is offered to the workbook
    // translator add-in, loaded on this first use.
    g_fileOpen = FileGetOpenHooks();
    g_fileOpen.loadForeignAddin = [] { AddinLoadByName("Excel Translator"); };
    FileSetOpenHooks(g_fileOpen);
    // --- end add-ins ---
    // --- addins19 ---
    // The number-text services join the upper services each time the
    // service table is set up; add-ins get the country driver's entries;
    // the topic of an add-in's message is asked of the add-in manager.
    g_addinHooks.installServices = [] {
        AddinUpperServicesInstall();
        Addins19ServicesInstall();
    };
    Addins19ServicesInstall();
    // --- prompts ---
    // The add-in host's key menus run as menus of the interaction engine,
    // and so do the prompts add-ins ask for.
    g_addinHooks.menuPrompt = KeyMenuStart;
    g_addinHooks.promptRequest = PromptRequestFar;
    g_addinHooks.promptAnswerRelease = PromptAnswerRelease;
    // Add-ins put items on the frame's menus through services of the frame;
    // an item whose add-in has gone leaves with it.
    g_addinHooks.menusChanged = MenuAddedItemsRefresh;
    MenuItemServicesInstall();
    MenuAddedItemsInstall();
    // A key menu shows as many items as the panel's line has room for.
    {
        ModeServices modes = ModeServicesGet();
        modes.promptLineColumns = [] {
            HWND line = PanelEditWindow();
            RECT r{};
            if (line == 0) return 0;
            GetClientRect(line, &r);
            HDC dc = GetDC(line);
            TEXTMETRIC tm{};
            bool measured = dc != 0 && GetTextMetrics(dc, &tm) && tm.tmAveCharWidth > 0;
            if (dc != 0) ReleaseDC(line, dc);
            return measured ? std::max(1, (r.right - r.left - 4) / tm.tmAveCharWidth) : 0;
        };
        ModeServicesSet(modes);
    }
    {
        static void (*servicesBefore)() = nullptr;
        servicesBefore = g_addinHooks.installServices;
        g_addinHooks.installServices = [] {
            if (servicesBefore != nullptr) servicesBefore();
            MenuItemServicesInstall();
        };
    }
    // --- end prompts ---
    AddinEntryTableBind(3, AppCountryDriver()->entries, AppCountryDriver()->count);
    {
        ErrHooks eh = ErrGetHooks();
        eh.addinHelp = AddinHelpOfCode;
        ErrSetHooks(eh);
    }
    // --- end addins19 ---
    // --- menus ---
    // The recent-file items; the macro text of bound menu commands and of
    // dialog pages runs as text macros of the command glue.
    MenuCommandsInstall();
    g_dialogs.macroRunText = KindMacroTextRun;
    DlgHooksSet(g_dialogs);
    // The Makro items follow the recorder, the transcript and the macro
    // step and trace switches; Tilpasset shows the custom zoom.
    g_menus.stateBits = FrameMenuStateBits;
    g_menus.zoomText = FrameMenuZoomText;
    MenuHooksSet(g_menus);
    // Popup ids of the item operations name the standard bar's popups,
    // whichever popups the bar shows now.
    g_menuPopups.popupById = MenuBarPopupById;
    MenuPopupHooksSet(g_menuPopups);
    // --- end menus ---
    // --- dialogs ---
    // A page's list bound to a property is filled again by the dialog value
    // loader.
    g_dialogs.listBindingRefill = ListBindingRefill;
    // --- lists ---
    // A list's choice goes to its property, and the lists that follow it are
    // loaded again.
    g_dialogs.listValueSet = [](uint32_t control, uint16_t item) -> int16_t {
        uint16_t status = kListValueLinked;
        return DlgListValueSet(control, item, 0, nullptr, &status);
    };
    // --- end lists ---
    // A page that opens is filled from its binding table; an error was
    // reported by the loader, and the page goes by its cancel path.
    g_dialogs.pageFill = [](uint32_t page, uint16_t* key) -> int16_t {
        return DlgValuesLoad(page, key) == kErrOk ? 0 : kDlgErrAlreadySet;
    };
    DlgHooksSet(g_dialogs);
    // --- end dialogs ---
    // --- text import ---
    // The macro command that reads a text file into the current file.
    FileImportCommandsInstall();
    // --- end text import ---
    // --- sessions ---
    // The copy items of Rediger and the other selection conditions follow
    // the worksheet's selection.
    g_menus.words = FrameMenuWords;
    MenuHooksSet(g_menus);
    // --- end sessions ---
    // --- display ---
    // The window's selection list takes a collection the model applies and
    // is what the interaction drops; find shows its match and range input
    // moves through the sheet on the display.
    g_selCollection.apply = DisplaySelectionApply;
    SelCollectionSetHooks(g_selCollection);
    {
        ModeServices modes = ModeServicesGet();
        modes.highlightDrop = DisplayHighlightDrop;
        ModeServicesSet(modes);
    }
    g_findHighlight = FindHighlightHook{FindMatchShow};
    FindSetHighlight(g_findHighlight.show);
    g_rangeInput = DisplayRangeInputHooks();
    RangeInputSetHooks(g_rangeInput);
    // --- end display ---
    // --- ui wiring ---
    // The toolkit reads the key layer's keys and hands the ones it does not
    // take to the classic interaction's pending slot; at ready, task 4 runs
    // its input loop. The worksheet kind carries out what its pages (Go To)
    // hand back.
    g_dialogs.keyNext = ToolkitKeyNext;
    g_dialogs.keyQueue = ToolkitKeyQueue;
    g_dialogs.keyMsgTranslate = ToolkitKeyMsgTranslate;
    g_dialogs.keyToPending = ToolkitKeyToPending;
    g_dialogs.worksheetMethod = WorksheetKindMethod;
    DlgHooksSet(g_dialogs);
    {
        ModeServices modes = ModeServicesGet();
        modes.readyInputLoop = DlgReadyInputLoop;
        ModeServicesSet(modes);
    }
    // --- end ui wiring ---
    // --- odds ---
    // A save writes the saving user as the file's last revisor.
    {
        DocPropsHooks props = DocPropsHooksGet();
        props.userName = UserNameGet;
        DocPropsSetHooks(props);
    }
    // --- end odds ---
    // --- files ---
    // A window opened for a file that was read without one shows its
    // layout and hides the sheets the file hid.
    {
        FileViewHooks views = FileViewHooksGet();
        views.windowOpened = WsWindowOpenedForFile;
        FileViewHooksSet(views);
    }
    // --- end files ---
    // --- windows ---
    g_scanner = ScannerHooks{};
    g_scanner.parseReference = ScannerParseReference;
    ScannerSetHooks(g_scanner);
    // --- end windows ---
    // --- values ---
    g_scanner.functionNumber = ScannerFunctionNumber;
    g_scanner.macroHelpTopic = ScannerMacroHelpTopic;
    g_scanner.startsFormula = InputStartsValue;
    g_scanner.decimalPoint = ScannerDecimalPoint;
    g_scanner.fileOfName = ScannerFileOfName;
    ScannerSetHooks(g_scanner);
    g_functionTopics[0] = kHelpUnknownFunction;
    for (uint16_t i = 0; i < kFunctionCount; ++i) g_functionTopics[i + 1] = static_cast<uint16_t>(kHelpFunctionFirst + i);
    ScannerSetHelpTopics(g_functionTopics, kFunctionCount + 1);
    // --- end values ---
    // --- status bar ---
    // The bar shows the display's indicators, the interaction's mode and,
    // at each key read, overwrite; it reads the macro state for its pace.
    {
        DisplayHooks display = DisplayHooksGet();
        display.statusIndicatorSet = [](int id, bool on, int force, int bits) {
            StatusIndicatorNotify(id, on, force, static_cast<uint16_t>(bits));
        };
        DisplayHooksSet(display);
        ModeServices modes = ModeServicesGet();
        modes.indicatorShow = [](uint16_t) { StatusModePanelRefresh(true); };
        ModeServicesSet(modes);
        KeyHooks keys = KeyHooksGet();
        keys.indicatorShow = [](uint8_t, uint16_t) { StatusBarRefresh(false); };
        KeyHooksSet(keys);
        StatusBarHooks bar;
        // A cell whose protection bit is clear shows as unprotected; a
        // protected one only on a protected sheet.
        bar.protectionState = [] {
            CellAddr a = CellPointerGet();
            if (!(CellAttrWordGet(a) & kAttrProtected)) return 2;
            return (SheetAttrDefault(AddrSheet(a)) & kAttrProtected) ? 1 : 0;
        };
        // The selection's first row height and the width its columns share.
        bar.selectionSize = [](int* height, int* width) {
            RangeRecord r;
            if (!SelListCurrent(&r, true)) r = RangeMake(CellPointerGet(), CellPointerGet());
            int sheet = AddrSheet(r.start);
            HWND window = ViewActiveWindow();
            *height = RowHeight(sheet, AddrRow(r.start));
            *width = WindowColWidth(window, sheet, AddrColumn(r.start), false);
            for (int c = AddrColumn(r.start) + 1; c <= AddrColumn(r.end); ++c) {
                if (WindowColWidth(window, sheet, c, false) != *width) {
                    *width = -1;
                    break;
                }
            }
            return true;
        };
        bar.macroRunning = MacroIsRunning;
        bar.recorderRecording = [] { return RecorderActive() && MacroRecordSuspended() == 0 ? 1 : 0; };
        StatusBarHooksSet(bar);
    }
    // --- end status bar ---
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

// ---- The description --------------------------------------------------------

#define WIRING_SLOT(table, object, field, waits) WiringSlot{table, #field, (object).field != nullptr, waits}

std::vector<WiringTable> AppWiringTables() {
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
        {"KeyHooks", Pointers<KeyHooks>()},
        // --- modes ---
        {"ModeServices", Pointers<ModeServices>()},
        // --- end modes ---
        // --- status bar ---
        {"StatusBarHooks", Pointers<StatusBarHooks>()},
        // --- end status bar ---
        // --- structure and views (struct) ---
        {"StructViewHooks", Pointers<StructViewHooks>()},
        {"StructLinkHooks", Pointers<StructLinkHooks>()},   // --- model17 ---
        {"StructMacroHooks", Pointers<StructMacroHooks>()},   // --- macro14b ---
        {"FileWindowHooks", Pointers<FileWindowHooks>()},   // --- model17 ---
        {"ViewAccessHooks", Pointers<ViewAccessHooks>()},   // --- model17 ---
        {"ColumnLayoutHooks", Pointers<ColumnLayoutHooks>()},
        {"SheetViewHooks", Pointers<SheetViewHooks>()},
        // --- end structure and views (struct) ---
        {"ScannerHooks", Pointers<ScannerHooks>()},   // --- windows ---
    };
}

std::vector<WiringSlot> AppWiringSlots() {
    const ErrHooks& err = ErrGetHooks();
    const FileLayerHooks& layer = FileGetLayerHooks();
    const ModelViewQueries& view = ModelViewQueriesGet();
    const FrameHostHooks host = MainWinHostHooks();
    const FrameHooks frame = MainWinFrameHooks();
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
        WIRING_SLOT("CalcModelHooks", g_calcModel, collate, "none: tests replace the country driver's collation"),
        WIRING_SLOT("CalcModelHooks", g_calcModel, linkCellRefAt, nullptr),

        WIRING_SLOT("EvalHooks", g_evalHooks, recalcIfNeeded, nullptr),
        WIRING_SLOT("EvalHooks", g_evalHooks, addinCall, nullptr),
        WIRING_SLOT("EvalHooks", g_evalHooks, dbFieldCell, kWaitDatabase),
        WIRING_SLOT("EvalHooks", g_evalHooks, dbRange, kWaitDatabase),
        WIRING_SLOT("EvalHooks", g_evalHooks, dbArgsCheck, kWaitDatabase),
        WIRING_SLOT("EvalHooks", g_evalHooks, dbDeliver, kWaitDatabase),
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
        WIRING_SLOT("FnLinkHooks", g_fnLinkHooks, linkData, kWaitExchange),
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
        WIRING_SLOT("UndoHooks", g_undo, chartNotify, kWaitCharts),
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
        WIRING_SLOT("LinkHooks", g_link, chartLink, kWaitCharts),
        WIRING_SLOT("LinkHooks", g_link, redrawViews, nullptr),
        WIRING_SLOT("LinkHooks", g_link, identify, nullptr),

        WIRING_SLOT("FileOpenHooks", g_fileOpen, identify, nullptr),
        WIRING_SLOT("FileOpenHooks", g_fileOpen, recalcPending, nullptr),
        WIRING_SLOT("FileOpenHooks", g_fileOpen, dataExchangeActive, kWaitExchange),
        WIRING_SLOT("FileOpenHooks", g_fileOpen, loadForeignAddin, nullptr),
        WIRING_SLOT("FileOpenHooks", g_fileOpen, autoSaveOn, nullptr),
        WIRING_SLOT("FileOpenHooks", g_fileOpen, clearDrawSelection, kWaitCharts),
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

        WIRING_SLOT("DisplayHooks", DisplayHooksGet(), statusIndicatorSet, nullptr),
        WIRING_SLOT("DisplayHooks", DisplayHooksGet(), macroLine, nullptr),  // --- display ---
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
        WIRING_SLOT("DlgHooks", g_dialogs, chartActiveName, kWaitCharts),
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
        WIRING_SLOT("PropHooks", g_propPause, pausedCommand, nullptr),
        WIRING_SLOT("PropHooks", g_propPause, pausedArgText, nullptr),
        // --- end macros ---
        WIRING_SLOT("MenuHooks", g_menus, words, nullptr),
        WIRING_SLOT("MenuHooks", g_menus, stateBits, nullptr),
        WIRING_SLOT("MenuHooks", g_menus, embeddedHostName, kWaitOle),
        WIRING_SLOT("MenuHooks", g_menus, fileIsNotHeld, kWaitWorksheetFiles),
        WIRING_SLOT("MenuHooks", g_menus, undoUnavailable, nullptr),
        WIRING_SLOT("MenuHooks", g_menus, linkCaps, nullptr),
        WIRING_SLOT("MenuHooks", g_menus, zoomText, nullptr),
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

        WIRING_SLOT("RefBaseSetCellPointerHooks", g_cellPointer, get, nullptr),
        WIRING_SLOT("RefBaseSetCellPointerHooks", g_cellPointer, set, nullptr),
        WIRING_SLOT("RefSetGotoHook", g_goto, gotoRange, nullptr),
        WIRING_SLOT("FormulaSetFileAddrTranslate", g_fileAddr, translate, nullptr),
        WIRING_SLOT("SliceSetYieldQuery", g_sliceYield, yieldPending, nullptr),
        WIRING_SLOT("NameTableSetTaskHook", g_nameTableTask, requestTask, nullptr),
        WIRING_SLOT("CellStoreSetCompactionHooks", g_compaction, requestTask, nullptr),
        WIRING_SLOT("CellStoreSetCompactionHooks", g_compaction, macroRunning, nullptr),
        WIRING_SLOT("FileListSet...Hook", g_fileList, currentSheet, nullptr),
        WIRING_SLOT("FileListSet...Hook", g_fileList, dataInit, "per-file data of windows and attributes (display/, model/)"),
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
        WIRING_SLOT("KeyHooks", KeyHooksGet(), drawnObjectsSelected, kWaitCharts),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), toolkitKeyRead, kWaitDialogToolkit),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), toolkitKeyNotify, kWaitDialogToolkit),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), toolkitCtrlMacrosTaken, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), toolkitCanStartMacro, kWaitDialogToolkit),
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
        WIRING_SLOT("KeyHooks", KeyHooksGet(), chartViewKey, kWaitCharts),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), macroModeBClear, nullptr),
        WIRING_SLOT("KeyHooks", KeyHooksGet(), macroModeBRestore, nullptr),
        // --- structure and views (struct) ---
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
    };
}
