// The edit line of the worksheet window: a typed character starts a cell
// entry at the cell pointer, F2 edits the current cell, Enter stores, an
// arrow key stores and goes on to move the pointer, Escape cancels. A text
// the compiler refuses stays, in editing mode, with the cursor where the
// compiler stopped.
#include <cctype>
#include <cstring>

#include "core/text/scanner.h"
#include "frame/editline/editkeys.h"
#include "frame/panel/fnlist.h"
#include "frame/panel/panel.h"  // panel
#include "frame/panel/panellist.h"
#include "frame/point/editpoint.h"  // pointing
#include "platform/user/user.h"

namespace {

EditRecord g_line;
uint16_t g_indicator = kIndicatorReady;
int g_shownError = 0;

// The number cell an F2 edit began on and the text it was offered as. A
// number beyond what any typed text can hold (magnitudes past about 1e117,
// and the tiny ones) is offered in a form the number reader refuses; Enter
// on that text unchanged must leave the number as it is rather than store
// the text as a label.
struct EditedNumber {
    CellAddr cell = kAddrNone;
    char text[kEditBufferSize] = {};
};
EditedNumber g_editedNumber;

bool IsLabelPrefixChar(char c) { return c == '\'' || c == '"' || c == '^' || c == '\\' || c == '|'; }

// Label entry or value entry, by the first character.
uint16_t IndicatorFor(const char* text) {
    const EditLineServices& s = EditLineServicesGet();
    char c = text[0];
    bool value = !IsLabelPrefixChar(c) &&
                 (s.startsValue ? s.startsValue(c) : (c >= '0' && c <= '9') || (c && std::strchr(".+-=@#(", c)));
    return value ? kIndicatorValue : kIndicatorLabel;
}

void End() {
    g_line.flags = 0;
    g_line.text[0] = '\0';
    g_line.length = 1;
    g_line.cursor = 0;
    g_line.changed = 1;
    g_indicator = kIndicatorReady;
    EditOverwriteSet(false);
    // ---- pointing: an entry that ends leaves point mode ----
    EditPointEnd();
    // ---- end pointing ----
}

CellAddr Pointer() {
    const EditLineServices& s = EditLineServicesGet();
    return s.pointerCell ? s.pointerCell() : kAddrNone;
}

// Stores the text at the cell pointer. True when the entry is over; false
// when the text stays for correction.
bool Accept() {
    if (g_editedNumber.cell != kAddrNone && g_editedNumber.cell == Pointer() &&
        std::strcmp(g_editedNumber.text, g_line.text) == 0) {
        // The number's own text, unchanged: the cell already holds it.
        g_editedNumber.cell = kAddrNone;
        g_shownError = 0;
        End();
        return true;
    }
    const CellAddr cell = Pointer();
    int r = EntryStore(cell, g_line.text);
    if (r == -1) {
        g_shownError = -1;
        int at = EntryErrorPosition();
        g_line.cursor = static_cast<uint16_t>(at < 0 || at >= g_line.length ? g_line.length - 1 : at);
        g_line.flags |= kEditModeEditing;
        g_line.changed = 1;
        g_indicator = kIndicatorEdit;
        return false;
    }
    g_shownError = EntryErrorTake();
    if (g_shownError == 0) {
        if (auto stored = EditLineServicesGet().entryStored) stored(cell);
    }
    End();
    return true;
}

bool PointingMove(EditKey key) {
    return key == kKeyUp || key == kKeyDown || key == kKeyLeft || key == kKeyRight || key == kKeyPageUp ||
           key == kKeyPageDown;
}

// The name key: a reference that one range name covers exactly becomes
// that name; otherwise the file's names drop down and the one chosen takes
// the place of the name typed so far or of the reference pointed at, or goes
// in at the cursor where a reference may follow. Elsewhere (in a label,
// after a number) there is nothing a name could stand for: a beep.
void NameKey() {
    // A label takes no names: they are read only in a formula.
    if (g_line.text[0] == '\0' || IndicatorFor(g_line.text) == kIndicatorLabel) {
        if (auto beep = EditPointServicesGet().beep) beep();
        return;
    }
    // Pointing ends; what it wrote stays and is the token looked at.
    EditPointEnd();
    RefToken t;
    int kind = RefTokenAtCursor(g_line.text, g_line.cursor, &t);
    if (kind == kRefTokenReference && EditRefTokenToName(g_line)) return;
    if (kind == kRefTokenFunction) {
        // The "@" and the start of a function's name before the cursor.
        uint16_t at = g_line.cursor;
        while (at > 0 && std::isalnum(static_cast<unsigned char>(g_line.text[at - 1]))) --at;
        if (at > 0 && g_line.text[at - 1] == '@') {
            --at;
            FunctionListOpenForEntry(at, static_cast<uint16_t>(g_line.cursor - at));
            return;
        }
    }
    uint16_t start = g_line.cursor;
    uint16_t length = 0;
    const char* token = g_line.text + t.start;
    bool named = kind == kRefTokenFixed && t.length > 0 &&
                 (std::isalpha(static_cast<unsigned char>(token[token[0] == '$' ? 1 : 0])) ||
                  token[token[0] == '$' ? 1 : 0] == '_');
    if (kind == kRefTokenReference || named) {
        start = static_cast<uint16_t>(t.start);
        length = static_cast<uint16_t>(t.length);
    } else if (!(kind == kRefTokenNone && EditPointAllowed(g_line))) {
        if (auto beep = EditPointServicesGet().beep) beep();
        return;
    }
    NameListOpenForEntry(start, length);
}

void Begin(uint16_t flags) {
    EditRecordReset(g_line, kEditCapacityCell, static_cast<uint16_t>(kEditActive | kEditCellEntry | flags));
    g_shownError = 0;
    g_editedNumber.cell = kAddrNone;
}

}  // namespace

EditLineAnswer EditLineKey(EditKey key) {
    // ---- panel: the control panel and the in-cell window follow every key ----
    struct PanelFollows {
        ~PanelFollows() { PanelEditChanged(); }
    } panelFollows;
    // ---- end panel ----
    if (key == 0) return EditLineActive() ? EditLineAnswer::Used : EditLineAnswer::NotMine;
    if (!EditLineActive()) {
        if (EditKeyIsCharacter(key)) {
            Begin(0);
            EditApplyKey(g_line, key);
            g_indicator = IndicatorFor(g_line.text);
            return EditLineAnswer::Used;
        }
        if (key == kKeyEdit) {
            char text[kEditBufferSize];
            if (!CellEntryTextForEdit(Pointer(), text, static_cast<int>(sizeof text))) return EditLineAnswer::Used;
            Begin(kEditModeEditing);
            EditTextSet(g_line, text);
            g_indicator = kIndicatorEdit;
            // Only a plain number is its own value: a formula entered again
            // unchanged is computed again.
            const EditLineServices& s = EditLineServicesGet();
            char scientific[kEditBufferSize];
            if (s.numberScientific != nullptr &&
                s.numberScientific(Pointer(), scientific, static_cast<int>(sizeof scientific)) > 0) {
                g_editedNumber.cell = Pointer();
                std::memcpy(g_editedNumber.text, g_line.text, sizeof g_editedNumber.text);
            }
            return EditLineAnswer::Used;
        }
        return EditLineAnswer::NotMine;
    }
    if (key == kKeyName) {
        NameKey();
        if (g_indicator == kIndicatorPoint) g_indicator = IndicatorFor(g_line.text);
        return EditLineAnswer::Used;
    }
    // ---- pointing: while a formula is typed, movement keys point ----
    // A reference pointed at takes the place of a selected placeholder.
    if (g_line.selected != 0 && !EditPointActive() && PointingMove(key) && !(g_line.flags & kEditModeEditing)) {
        EditRecord without = g_line;
        EditSelectionErase(without);
        if (EditPointAllowed(without)) EditSelectionErase(g_line);
    }
    if (EditPointKey(g_line, key)) {
        g_indicator = EditPointActive() ? kIndicatorPoint : IndicatorFor(g_line.text);
        return EditLineAnswer::Used;
    }
    // ---- end pointing ----
    // F4 on a reference typed by hand writes its next form.
    if (key == kKeyAbs) {
        if (!EditRefTokenEdit(g_line, Pointer())) {
            if (auto beep = EditPointServicesGet().beep) beep();
        }
        return EditLineAnswer::Used;
    }
    EditKey r = EditApplyKey(g_line, key);
    if (r == 0 || r == kKeyRefused) {
        if (r == 0 && g_line.text[0] != '\0' && g_indicator != kIndicatorEdit) g_indicator = IndicatorFor(g_line.text);
        return EditLineAnswer::Used;
    }
    switch (r) {
        case kKeyEscape:
            g_shownError = 0;
            End();
            return EditLineAnswer::Used;
        case kKeyEdit:
            // F2 switches editing mode off and on.
            if (g_line.flags & kEditModeEditing) {
                if (g_line.text[0] == '\0') {
                    End();
                    return EditLineAnswer::Used;
                }
                g_line.flags &= static_cast<uint16_t>(~kEditModeEditing);
                g_indicator = IndicatorFor(g_line.text);
            } else {
                g_line.flags |= kEditModeEditing;
                g_indicator = kIndicatorEdit;
            }
            g_line.changed = 1;
            return EditLineAnswer::Used;
        case kKeyEnter:
            Accept();
            return EditLineAnswer::Used;
        default:
            // A key the entry does not use finishes it and goes on.
            return Accept() ? EditLineAnswer::HandOn : EditLineAnswer::Used;
    }
}

bool EditLineClickPoints() {
    if (!EditLineActive() || !EditPointBeginForClick(g_line)) return false;
    g_indicator = kIndicatorPoint;
    return true;
}

void EditLinePointFollow() {
    if (!EditLineActive() || !EditPointActive()) return;
    EditPointFollowPointer(g_line);
    PanelEditChanged();
}

bool EditLineClickRefused(HWND window, HWND activeChild) {
    if (!EditLineActive() || EditPointActive() || EditPointAllowed(g_line)) return false;
    // An entry that cannot point lets the sheet window take the click (it
    // stores the entry first); anything else would leave it hanging.
    if (activeChild != 0 && (window == activeChild || GetParent(window) == activeChild)) return false;
    return true;
}

bool EditLineActive() { return (g_line.flags & kEditActive) != 0; }
const EditRecord& EditLineRecord() { return g_line; }
EditRecord& MainEditRecord() { return g_line; }

bool EditLineEvaluate() {
    struct PanelFollows {
        ~PanelFollows() { PanelEditChanged(); }
    } panelFollows;
    const EditLineServices& s = EditLineServicesGet();
    g_line.flags &= static_cast<uint16_t>(~kEditPrefilled);
    if (s.evaluateText == nullptr || g_line.text[0] == '\0') return false;
    int stopped = 0;
    int r = s.evaluateText(g_line.text, g_line.capacity, &stopped);
    if (r == 0) return false;
    if (r < 0) {
        // The cursor goes where the text stopped being a value.
        const EditPointServices& p = EditPointServicesGet();
        if (p.beep != nullptr) p.beep();
        g_line.cursor = static_cast<uint16_t>(stopped < 0 || stopped >= g_line.length ? g_line.length - 1 : stopped);
        g_line.flags |= kEditModeEditing;
        g_indicator = kIndicatorEdit;
        g_line.changed = 1;
        return false;
    }
    g_line.length = static_cast<uint16_t>(std::strlen(g_line.text) + 1);
    g_line.cursor = static_cast<uint16_t>(g_line.length - 1);
    // The value is edited from here on, as after F2.
    g_line.flags |= kEditModeEditing;
    g_indicator = kIndicatorEdit;
    g_line.changed = 1;
    return true;
}
uint16_t EditLineIndicator() { return g_indicator; }
int EditLineErrorShown() { return g_shownError; }

void EditLineReset() {
    End();
    g_shownError = 0;
}
