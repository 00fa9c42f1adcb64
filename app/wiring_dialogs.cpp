// The wiring of the dialog toolkit: its hooks, the key map, the pages
// filled from their bindings, and the keys it reads.
#include "app/wiring_parts.h"

namespace wiring {

// The toolkit's beep and mouse cursor are the display's.
void ToolkitBeep() { MessageBeep(0); }

void ToolkitCursorKind(uint16_t kind) { CursorSetKind(kind); }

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

void WireDialogToolkit() {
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
}

void WireDialogPages() {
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
}

void WireToolkitKeys() {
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
}

}  // namespace wiring
