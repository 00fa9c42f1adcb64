// The wiring of the core services: the international settings, the undo
// log, the main loop's clock and auto-save, and the text scanner.
#include "app/wiring_parts.h"

namespace wiring {

// The auto-save asks for a name with the worksheet files' Save As dialog.
int AutoSaveNameDialog(FileSpec* spec) { return FileDialogRun(spec, kFileDialogAutoSave, 0); }

// The scanner reads a reference that ends at the edit line's cursor (F4 on
// a typed reference) in the file of the cell pointer's sheet, or in the
// file a "<<name>>" part before it named.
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

void WireCoreServices() {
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
}

void WireScanner() {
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
}

}  // namespace wiring
