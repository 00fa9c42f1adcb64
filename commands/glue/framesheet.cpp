// Toolkit-to-sheet services.
#include "commands/glue/framesheet.h"

#include <cstring>

#include "commands/commands.h"
#include "core/errcode.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "display/services/turnedfit.h"
#include "display/views.h"
#include "frame/editline/editline.h"
#include "frame/modes/engine.h"
#include "frame/modes/table.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "platform/user/user.h"

namespace {

// Holds the last value given to ToolkitUndoUnitFlag so the getter can answer it; NoUndoUnitSet
// gets the same value.
uint16_t g_toolkitNoUndoUnit = 0;

}  // namespace

ErrCode CellPointerProtected() { return CellCheckProtected(CellPointerGet()) != kErrOk ? kErrProtectedCell : kErrOk; }

ErrCode PanelEntryStore(const char* text, int16_t* errorPos) {
    *errorPos = -1;
    // Only the answer -1 carries an error position; other failures are picked up by EntryErrorTake
    // below and leave *errorPos at -1.
    if (EntryStore(CellPointerGet(), text) == -1) {
        *errorPos = static_cast<int16_t>(EntryErrorPosition());
        return kErrMacroSyntax;
    }
    if (ErrCode e = EntryErrorTake()) return e;
    // Must come before the pointer moves: both corners are read from the cell pointer, which
    // afterwards may name another cell.
    RowHeightsRefitForCell(RangeMake(CellPointerGet(), CellPointerGet()));
    CellPointerKeyMove();
    return kErrOk;
}

ErrCode UndoAvailable() {
    int16_t state = UndoState();
    return UndoIsEnabled() && state != kUndoOff && state != kUndoNotRecording ? kErrOk : kErrUndoNotRecording;
}

void UndoFromMenu(uint32_t) {
    // The refusal is silent, so a caller that needs the reason asks UndoAvailable itself.
    if (UndoAvailable() != kErrOk || g_macroState.running) return;
    UndoCommand();
}

void ToolkitUndoUnitFlag(uint16_t value) {
    g_toolkitNoUndoUnit = value;
    NoUndoUnitSet(value);
}
uint16_t ToolkitUndoUnitFlagGet() { return g_toolkitNoUndoUnit; }

uint16_t KeyCharToHost(const KeyCharRecord* record) {
    if (record == nullptr || record->buffer == nullptr || record->size == 0) return 0;
    // Zero-filled, so the one or two bytes stored below are already terminated.
    char internal[4] = {};
    int n = 0;
    if (record->lead != 0) internal[n++] = static_cast<char>(record->lead);
    internal[n] = static_cast<char>(record->character);
    TmbcsToHost(internal, record->buffer, record->size);
    return static_cast<uint16_t>(std::strlen(record->buffer));
}

int TextSkipChars(const char** cursor, int count) {
    const char* start = *cursor;
    // The end of the text stops the loop early, so a count past the end steps only the bytes that
    // remain.
    for (int i = 0; i < count && **cursor != '\0'; ++i) TmbcsSkipChar(*cursor);
    return static_cast<int>(*cursor - start);
}

int TextCharsCopy(const char* text, int skip, int count, char* out, int limit) {
    const char* p = text;
    TextSkipChars(&p, skip);
    const char* from = p;
    // Whole characters only, and with a limit at most limit - 1 bytes.
    for (int i = 0; i < count && *p != '\0'; ++i) {
        const char* next = p;
        TmbcsSkipChar(next);
        // With limit 4 and two-byte characters, the first ends at 2 and fits, the second would end
        // at 4, above 3, so two bytes are copied. A limit of 0 or less means no bound, and out
        // must then hold the whole run plus its zero.
        if (limit > 0 && next - from > limit - 1) break;
        p = next;
    }
    int n = static_cast<int>(p - from);
    std::memcpy(out, from, static_cast<size_t>(n));
    out[n] = '\0';
    return n;
}

// A null text answers 0.
uint32_t TextFirstCharCode(const char* text) { return text != nullptr ? TmbcsPeekChar(text) : 0; }

void WindowDestroyIfAny(HWND window) {
    if (window != 0) DestroyWindow(window);
}
