// Editing keys on an edit record. Every change sets the changed flag, which
// the one who shows the text clears.
#include <algorithm>
#include <cstring>

#include "core/text/tmbcs.h"
#include "frame/editline/editkeys.h"
#include "frame/keys/dispatch.h"

namespace {

// Overwrite mode is the overwrite bit of the entry flags, which the key
// lists flip with the insert key and a return to ready clears.
bool Overwrite() { return (*EntryFlagsAddress() & kEntryFlagOverwrite) != 0; }

int CodeBytes(EditKey code) { return TmbcsCodeLen(code); }

void Changed(EditRecord& r) { r.changed = 1; }

}  // namespace

void EditRecordReset(EditRecord& r, uint16_t capacity, uint16_t flags) {
    // The fresh record resets everything, so capacity and flags must be filled in after it. The
    // clamp keeps capacity within the text array, because later edits check only against capacity
    // before they write.
    r = EditRecord{};
    r.capacity = capacity > kEditBufferSize ? kEditBufferSize : capacity;
    r.flags = flags;
    Changed(r);
}

bool EditTextSet(EditRecord& r, const char* text) {
    size_t n = std::strlen(text);
    // Capacity counts the terminator too: the cell capacity of 513 takes 512 bytes of text and
    // refuses 513.
    if (n + 1 > r.capacity) return false;
    std::memcpy(r.text, text, n + 1);
    r.length = static_cast<uint16_t>(n + 1);
    r.cursor = static_cast<uint16_t>(n);
    r.selected = 0;
    Changed(r);
    return true;
}

bool EditTextInsert(EditRecord& r, const char* text, uint16_t selectFrom, uint16_t selectTo) {
    if (r.flags & kEditPrefilled) {
        r.text[0] = '\0';
        r.length = 1;
        r.cursor = 0;
        r.flags &= static_cast<uint16_t>(~kEditPrefilled);
    }
    // Selected bytes leave first, so the inserted text takes their place and their room counts as
    // free in the capacity check.
    EditSelectionErase(r);
    size_t n = std::strlen(text);
    if (r.length + n > r.capacity || selectFrom > selectTo || selectTo > n) return false;
    char* at = r.text + r.cursor;
    // Length counts the terminator, so it moves along with the tail: inserting XY at cursor 1 of
    // ab shifts two bytes and takes length from 3 to 5.
    std::memmove(at + n, at, static_cast<size_t>(r.length - r.cursor));
    std::memcpy(at, text, n);
    r.length = static_cast<uint16_t>(r.length + n);
    // A selection begins at the cursor, so the cursor goes to selectFrom; passing the text's
    // length for both ends leaves it after the insertion with nothing selected.
    r.cursor = static_cast<uint16_t>(r.cursor + selectFrom);
    r.selected = static_cast<uint16_t>(selectTo - selectFrom);
    r.previousCursor = -1;
    Changed(r);
    return true;
}

bool EditTextReplace(EditRecord& r, uint16_t start, uint16_t length, const char* with, size_t n) {
    // A start past the end becomes the terminator's index, which turns the call into an append,
    // and length is cut so the terminator is never among the replaced bytes. In A1+B2, replacing 2
    // bytes at 3 by four leaves a tail of 1, length 8 and cursor 7.
    if (start >= r.length) start = static_cast<uint16_t>(r.length - 1);
    if (length > r.length - 1 - start) length = static_cast<uint16_t>(r.length - 1 - start);
    size_t tail = static_cast<size_t>(r.length) - start - length;   // with the terminator
    if (start + n + tail > r.capacity) return false;
    char* at = r.text + start;
    std::memmove(at + n, at + length, tail);
    std::memcpy(at, with, n);
    r.length = static_cast<uint16_t>(start + n + tail);
    r.cursor = static_cast<uint16_t>(start + n);
    r.selected = 0;
    r.previousCursor = -1;
    Changed(r);
    return true;
}

bool EditSelectionErase(EditRecord& r) {
    uint16_t n = r.selected;
    r.selected = 0;
    // The selection must end before the terminator: in abc with cursor 1, two bytes can go but
    // three cannot. The selection is forgotten either way.
    if (n == 0 || r.cursor + n >= r.length) return false;
    char* at = r.text + r.cursor;
    std::memmove(at, at + n, static_cast<size_t>(r.length - r.cursor - n));
    r.length = static_cast<uint16_t>(r.length - n);
    Changed(r);
    return true;
}

bool EditOverwrite() { return Overwrite(); }
void EditOverwriteSet(bool on) {
    if (on) {
        *EntryFlagsAddress() |= kEntryFlagOverwrite;
    } else {
        EntryFlagsClearOverwrite();
    }
}

EditKey EditInsertChar(EditRecord& r, EditKey code) {
    if (r.flags & kEditPrefilled) {
        r.text[0] = '\0';
        r.length = 1;
        r.cursor = 0;
        r.flags &= static_cast<uint16_t>(~kEditPrefilled);
    }
    int add = CodeBytes(code);
    char* at = r.text + r.cursor;
    int replaced = Overwrite() ? TmbcsCharLenAt(at) : 0;
    // Weighs the net size before the overwritten character is removed: at length 513 of 513 a
    // one-byte character is refused when inserting but fits when it overwrites another one-byte
    // character.
    if (r.length - replaced + add > r.capacity) return kKeyRefused;
    if (replaced > 0) {
        std::memmove(at, at + replaced, static_cast<size_t>(r.length - r.cursor - replaced));
        r.length = static_cast<uint16_t>(r.length - replaced);
    }
    TmbcsInsertChar(at, code);
    r.length = static_cast<uint16_t>(r.length + add);
    r.cursor = static_cast<uint16_t>(r.cursor + add);
    r.previousCursor = static_cast<int16_t>(r.cursor);
    Changed(r);
    return 0;
}

// Backspace first steps the cursor back one whole character; from there both keys share the same
// removal. Delete is refused on the terminator, Backspace at offset 0.
EditKey EditDeleteChar(EditRecord& r, EditKey key) {
    if (key == kKeyDelete) {
        if (r.cursor + 1 >= r.length) return kKeyRefused;
    } else {
        if (r.cursor == 0) return kKeyRefused;
        const char* p = r.text + r.cursor;
        TmbcsPrevChar(p, r.text);
        r.cursor = static_cast<uint16_t>(p - r.text);
    }
    r.length = static_cast<uint16_t>(r.length + TmbcsDeleteChar(r.text + r.cursor));
    Changed(r);
    // Deleting the only character of a first entry ends it.
    if (r.length == 1 && !(r.flags & kEditModeEditing)) return kKeyEscape;
    return 0;
}

namespace {
// While this is null, EditMoveKey takes the answer as -1, so Up and Down are not used as moves.
EditRowPosition g_rowPosition = nullptr;
}  // namespace

void EditRowPositionSet(EditRowPosition routine) { g_rowPosition = routine; }

bool EditMoveKey(EditRecord& r, EditKey key) {
    r.previousCursor = -1;
    int end = r.length - 1;
    // Counts whole characters, not bytes, and stops early at either end: five steps left from
    // cursor 3 in single-byte text end at 0.
    auto step = [&](int direction, int count) {
        if ((direction < 0 && r.cursor == 0) || (direction > 0 && r.cursor >= end)) {
            return;   // already at that end: used, nothing moves
        }
        for (int i = 0; i < count; ++i) {
            if (direction < 0) {
                if (r.cursor == 0) break;
                const char* p = r.text + r.cursor;
                TmbcsPrevChar(p, r.text);
                r.cursor = static_cast<uint16_t>(p - r.text);
            } else {
                if (r.cursor >= end) break;
                r.cursor = static_cast<uint16_t>(r.cursor + TmbcsCharLenAt(r.text + r.cursor));
            }
        }
    };
    switch (key) {
        case kKeyHome:
        case 0x1869:
            r.cursor = 0;
            break;
        case kKeyEnd:
        case 0x186A:
            r.cursor = static_cast<uint16_t>(end);
            break;
        case kKeyLeft:
        case 0x186F:
            step(-1, 1);
            break;
        case kKeyRight:
        case 0x1870:
            step(1, 1);
            break;
        case kKeyFiveLeft:
        case 0x187D:
            step(-1, 5);
            break;
        case kKeyFiveRight:
        case 0x187E:
            step(1, 5);
            break;
        case kKeyUp:
        case kKeyDown:
        case 0x1871:
        case 0x1872: {
            // Up and down need the panel's rows; a one-row edit line has
            // none, and the key goes on.
            int at = g_rowPosition != nullptr ? g_rowPosition(r, key == kKeyUp || key == 0x1871 ? -1 : 1) : -1;
            if (at == -1) return false;
            if (at == -2) return true;   // no row that way: dropped
            // Keeps a position beyond the text on the terminator, the last place the cursor may
            // stand.
            r.cursor = static_cast<uint16_t>(std::min(at, end));
            break;
        }
        default:
            return false;
    }
    Changed(r);
    return true;
}

EditKey EditCommandKey(EditRecord& r, EditKey key) {
    // The wide movements of the cell pointer are five-character moves in
    // the text.
    if (key == kKeyCtrlLeft || key == kKeyShiftCtrlLeft || key == kKeyShiftTab) key = kKeyFiveLeft;
    // Renaming the key before the switch also changes what the caller gets: Tab in a cell entry
    // outside editing mode comes back as kKeyFiveRight.
    if (key == kKeyCtrlRight || key == kKeyShiftCtrlRight || key == kKeyTab) key = kKeyFiveRight;
    bool cell = (r.flags & kEditCellEntry) != 0;
    switch (key) {
        case kKeyHome:
        case kKeyEnd:
        case kKeyUp:
        case kKeyDown:
        case kKeyLeft:
        case kKeyRight:
        case kKeyPageUp:
        case kKeyPageDown:
        case kKeyFiveLeft:
        case kKeyFiveRight:
        case 0x1869:
        case 0x186A:
        case 0x186B:
        case 0x186C:
        case 0x186F:
        case 0x1870:
        case 0x1871:
        case 0x1872:
        case 0x187D:
        case 0x187E:
            // Once a cursor key arrives, the prefilled text is kept and the next character is
            // added to it instead of replacing it.
            r.flags &= static_cast<uint16_t>(~kEditPrefilled);
            if ((r.flags & kEditModeEditing) && EditMoveKey(r, key)) return 0;
            // Page keys end up here even in editing mode, as EditMoveKey has no case for them. A
            // cell entry hands the key to its caller; other records refuse it.
            return cell ? key : kKeyRefused;
        case kKeyCtrlHome:
        case kKeyWindow:
        case kKeyCtrlPageUp:
        case kKeyCtrlPageDown:
        case kKeyCtrlEnd:
        case 0x1877:
        case 0x1879:
        case 0x187A:
            r.flags &= static_cast<uint16_t>(~kEditPrefilled);
            return cell ? key : kKeyRefused;
        case kKeyBreak:
        case kKeyEnter:
            return key;
        case kKeyInsert:
            EditOverwriteSet(!Overwrite());
            return 0;
        case kKeyEdit:
            return key;
        case kKeyEntryEnd:
            r.text[0] = '\0';
            r.length = 1;
            r.cursor = 0;
            Changed(r);
            return 0;
        case kKeyEscape:
            // With the prefilled flag still set, Escape leaves at once. Otherwise a text in
            // editing mode takes two presses: the first empties it and returns 0, the second finds
            // length 1 and hands Escape on.
            if ((r.flags & kEditPrefilled)) return key;
            // Editing mode clears a text first; an empty one leaves.
            if ((r.flags & kEditModeEditing) && r.length > 1) return EditCommandKey(r, kKeyEntryEnd);
            return key;
        default:
            return kKeyRefused;
    }
}

EditKey EditApplyKey(EditRecord& r, EditKey key) {
    if (!(r.flags & kEditActive)) return key;
    if (r.selected != 0) {
        // A selected placeholder goes with the key that replaces it; any
        // other key keeps it as ordinary text.
        bool replaces = EditKeyIsCharacter(key) || key == kKeyDelete || key == kKeyBackspace;
        if (!replaces) {
            r.selected = 0;
            Changed(r);
        } else if (EditSelectionErase(r) && !EditKeyIsCharacter(key)) {
            // Delete and Backspace are finished once the selection is gone; a character goes on to
            // be inserted at the same spot. If the erase could remove nothing, the key acts as
            // usual.
            return 0;
        }
    }
    if (EditKeyIsCharacter(key)) return EditInsertChar(r, key);
    if (key == kKeyDelete || key == kKeyBackspace) return EditDeleteChar(r, key);
    return EditCommandKey(r, key);
}
