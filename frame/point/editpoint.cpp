/*
 * Writes a cell reference into a formula while the user moves the cell pointer. A key or click
 * starts it if EditPointAllowed finds room for an operand at the cursor; Begin then notes that
 * place, and after each move WriteText puts the new reference over the last one. The stretch of
 * text is kept in g_point between calls, so only one entry can be pointing at a time. The services
 * must be set before pointing can start. When EditPointKey returns false, the key is left to the
 * edit line.
 */
#include "frame/point/editpoint.h"

#include <cstring>

#include "base/addr.h"
#include "core/app/restext.h"

namespace {

// Begin refuses to start without begin and text, and beep and end are looked at before each call.
// The others are called unchecked once pointing is on, so whoever sets begin and text must set
// them too.
EditPointServices g_services{};

// The offsets hold only while nobody else changes the entry, which is why a typed character ends
// pointing before it goes in.
struct PointState {
    bool active = false;
    uint16_t start = 0;    // where the pointed text begins
    uint16_t length = 0;   // its bytes
};
PointState g_point;

// The characters after which an operand may follow, and those before which
// one may stand; the resource texts may give them for the country.
constexpr ResTextId kTextPointBefore = 4869;
constexpr ResTextId kTextPointAfter = 4870;
// Returns either the caller's buffer or the fallback, so the result must not outlive the buffer. A
// text that exists but is empty also gives the fallback.
const char* PointCharacters(ResTextId id, const char* fallback, char* buffer, uint16_t size) {
    if (ResTextExists(id) && ResTextCopy(id, buffer, size) > 0) return buffer;
    return fallback;
}

bool IsEnter(EditKey k) { return k == kKeyEnter || k == 0x1882 || k == 0x1897 || k == 0x1898; }

// The keys that move the cell pointer.
bool IsMovement(EditKey k) {
    switch (k) {
        case kKeyHome: case kKeyCtrlHome: case kKeyEnd: case kKeyUp: case kKeyDown: case kKeyLeft: case kKeyRight:
        case kKeyPageUp: case kKeyPageDown: case kKeyTab: case kKeyCtrlPageUp: case kKeyCtrlPageDown:
        case kKeyFiveLeft: case kKeyFiveRight: case kKeyShiftTab: case kKeyCtrlLeft: case kKeyCtrlRight:
        case kKeyShiftCtrlLeft: case kKeyShiftCtrlRight:
        case 0x1869: case 0x186A: case 0x186B: case 0x186C: case 0x186F: case 0x1870: case 0x1871: case 0x1872:
        case 0x1877: case 0x1879: case 0x187A: case 0x187D: case 0x187E:
            return true;
        default:
            return false;
    }
}

// In editing mode these move the cursor in the text and never point.
bool IsTextMove(EditKey k) {
    switch (k) {
        case kKeyHome: case kKeyEnd: case kKeyLeft: case kKeyRight: case kKeyFiveLeft: case kKeyFiveRight:
        case kKeyShiftTab: case kKeyTab: case kKeyCtrlLeft: case kKeyCtrlRight: case kKeyShiftCtrlLeft:
        case kKeyShiftCtrlRight: case 0x1869: case 0x186A: case 0x186F: case 0x1870: case 0x187D: case 0x187E:
            return true;
        default:
            return false;
    }
}

void Beep() {
    if (g_services.beep) g_services.beep();
}

// Replaces the pointed text with the pointed range's text; the cursor
// follows it. A text that would not fit ends pointing with a beep.
void WriteText(EditRecord& r) {
    char ref[kEditBufferSize];
    size_t n = g_services.text(ref, sizeof ref);
    // The record's length counts the terminator. In "+A1*2", length 6, with A1 pointed at from 1
    // over 2 bytes, the tail is 6 - 1 - 2 = 3 bytes: "*2" and the terminator.
    size_t tail = static_cast<size_t>(r.length) - g_point.start - g_point.length;   // with the terminator
    // Tested before anything moves, so on refusal the entry keeps the reference written last.
    if (g_point.start + n + tail > r.capacity) {
        Beep();
        EditPointEnd();
        r.flags |= kEditModeEditing;
        return;
    }
    char* at = r.text + g_point.start;
    // The tail moves first, since a longer reference would overwrite it. From "+A1*2" to "+A10*2"
    // it goes from 3 to 4, the length becomes 7 and the cursor 4.
    std::memmove(at + n, at + g_point.length, tail);
    std::memcpy(at, ref, n);
    g_point.length = static_cast<uint16_t>(n);
    r.length = static_cast<uint16_t>(g_point.start + n + tail);
    r.cursor = static_cast<uint16_t>(g_point.start + n);
    r.previousCursor = -1;
    r.changed = 1;
}

bool Begin(EditRecord& r) {
    if (g_services.begin == nullptr || g_services.text == nullptr) return false;
    if (g_services.begin() < 0) return false;
    g_point.active = true;
    g_point.start = r.cursor;
    // With nothing pointed at yet, the first WriteText inserts at the cursor and replaces no text.
    g_point.length = 0;
    r.flags &= static_cast<uint16_t>(~kEditPrefilled);
    return true;
}

}  // namespace

void EditPointServicesSet(const EditPointServices& services) { g_services = services; }
const EditPointServices& EditPointServicesGet() { return g_services; }

bool EditPointAllowed(const EditRecord& r) {
    if (!(r.flags & kEditCellEntry) || r.cursor == 0) return false;
    char sep = ArgSeparatorChar();
    char bufB[64];
    char bufA[64];
    const char* before = PointCharacters(kTextPointBefore, "+-*/^(=<>&#@", bufB, sizeof bufB);
    const char* after = PointCharacters(kTextPointAfter, ")+-*/^=<>&#", bufA, sizeof bufA);
    char b = r.text[r.cursor - 1];
    // A cursor at the end stands on the terminator: for "+A", length 3 and cursor 2, 3 < 3 fails
    // and there is no character after it.
    char a = r.cursor + 1 < r.length ? r.text[r.cursor] : '\0';
    if (b == '.' && a == '.') return false;
    // A label prefix never starts a formula.
    char first = r.text[0];
    if (first == '\'' || first == '"' || first == '^' || first == '\\' || first == '|') return false;
    const EditLineServices& s = EditLineServicesGet();
    // The test of first is needed because strchr also finds the terminator, so an empty text would
    // pass as a value.
    bool value = s.startsValue ? s.startsValue(first) : (first && std::strchr("0123456789.+-=@#(", first));
    if (!value) return false;
    if (b != sep && std::strchr(before, b) == nullptr) return false;
    return a == '\0' || a == sep || std::strchr(after, a) != nullptr;
}

bool EditPointKey(EditRecord& r, EditKey key) {
    if (!(r.flags & kEditActive)) return false;
    if (!g_point.active) {
        if (!IsMovement(key)) return false;
        // Up, Down and the page keys are not text moves, so they can start pointing in editing
        // mode too.
        if ((r.flags & kEditModeEditing) && IsTextMove(key)) return false;
        if (!EditPointAllowed(r) || !Begin(r)) return false;
        g_services.keyMove(key);
        WriteText(r);
        return true;
    }
    // Must come before the test for characters, or a typed '.' would end pointing instead of
    // anchoring the range.
    if (key == '.' || key == kKeyPointAnchor) {
        g_services.anchorOrRotate();
        WriteText(r);
        return true;
    }
    if (EditKeyIsCharacter(key) || IsEnter(key)) {
        // The reference stays in the entry and the key goes on to the edit line: after "+A1" a "*"
        // gives "+A1*", where pointing can start again.
        EditPointEnd();
        return false;
    }
    switch (key) {
        case kKeyEscape:
            // The first Escape drops the anchor, the next ends pointing; neither takes the
            // reference out of the entry.
            if (!g_services.anchored()) {
                EditPointEnd();
                return true;
            }
            g_services.anchorDrop();
            WriteText(r);
            return true;
        case kKeyBackspace:
            g_services.collapse();
            WriteText(r);
            return true;
        case kKeyAbs:
            g_services.refKindStep();
            WriteText(r);
            return true;
        default:
            break;
    }
    if (IsMovement(key)) {
        g_services.keyMove(key);
        WriteText(r);
        return true;
    }
    // Any other key ends pointing and goes to the edit line.
    EditPointEnd();
    return false;
}

bool EditPointBeginForClick(EditRecord& r) {
    if (!(r.flags & kEditActive)) return false;
    // The start is kept, so a second click replaces the reference. The text itself is written by
    // EditPointFollowPointer, once the pointer has moved.
    if (g_point.active) return true;
    return EditPointAllowed(r) && Begin(r);
}

void EditPointFollowPointer(EditRecord& r) {
    if (g_point.active) WriteText(r);
}

bool EditPointActive() { return g_point.active; }

size_t EditPointedSpan(uint16_t* start) {
    if (start) *start = g_point.start;
    // While pointing, 0 means that no reference has been written yet.
    return g_point.active ? g_point.length : 0;
}

void EditPointEnd() {
    if (!g_point.active) return;
    // Cleared before the service is told, so a call back from end already finds pointing over.
    g_point = PointState{};
    if (g_services.end) g_services.end();
}
