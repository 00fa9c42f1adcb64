// The wiring of the frame: menus and the clipboard's Edit items, the
// control panel, the edit line, key translation and the interaction
// modes, and the status bar.
#include "app/wiring_parts.h"

namespace wiring {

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

// A movement key of the interaction: the pointer moves and the window
// follows it.
bool ModePointerKeyMove(uint16_t key, uint32_t count) {
    // Enter after a copy or cut pastes it at the pointer, and ends it.
    if (key == kKeyEnter && ClipPastePending()) {
        ClipPastePendingSet(false);
        PostMessage(AppFrameWindow(), WM_COMMAND, 543, 0);
        return true;
    }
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

void WireMenusAndClipboard() {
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
}

void WirePanelAndEditLine() {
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
}

void WireKeysAndModes() {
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
}

void WireMenuCommands() {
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
}

void WireMenuWords() {
    // --- sessions ---
    // The copy items of Rediger and the other selection conditions follow
    // the worksheet's selection.
    g_menus.words = FrameMenuWords;
    MenuHooksSet(g_menus);
    // --- end sessions ---
}

void WireStatusBar() {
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

}  // namespace wiring
