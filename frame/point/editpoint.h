// Pointing inside an edit text: while a formula is typed and the cursor
// stands after an operator, '(' or the argument separator, a movement key
// moves the cell pointer instead of ending the entry, and the reference
// text of the pointed cell or range replaces the previously pointed text at
// the cursor. The span of that text is kept here so that each move rewrites
// it; typing a character, Enter or Escape ends pointing and the pointer goes
// back to the cell being edited. The sheet display keeps the pointer and the
// anchor; it is reached through the table below, installed at start-up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/editline/editline.h"
#include "frame/editline/keycodes.h"

constexpr uint16_t kIndicatorPoint = 5;

struct EditPointServices {
    // Begins the display's pointing at the cell pointer, which becomes the
    // target of the entry; -1 when it cannot point.
    int (*begin)();
    // A movement key: true when it moved (or beeped) the pointer.
    bool (*keyMove)(EditKey key);
    // '.': anchor, or turn the free corner round an anchored range.
    void (*anchorOrRotate)();
    bool (*anchored)();
    // Escape while anchored: back to the anchor, unanchored.
    void (*anchorDrop)();
    // Backspace: the range collapses to the pointer.
    void (*collapse)();
    // F4: the next reference kind.
    void (*refKindStep)();
    // The pointed range as text; the characters written.
    size_t (*text)(char* out, size_t size);
    // Leaves pointing; the pointer returns to the target cell.
    void (*end)();
    void (*beep)();
};
void EditPointServicesSet(const EditPointServices& services);
const EditPointServices& EditPointServicesGet();

// Whether pointing may start at the cursor of a cell entry: the character
// before it must end an operand's left side (an operator, '(' or the
// argument separator), the one at it (if any) must allow an operand before it.
bool EditPointAllowed(const EditRecord& r);

// Offers a key to pointing; true when pointing used it. A key that ends
// pointing (a character other than '.', Enter) answers false after ending
// it, so the edit line goes on with it.
bool EditPointKey(EditRecord& r, EditKey key);
// A mouse press in the sheet while an entry is typed: pointing begins when
// the cursor allows it (or goes on); false when the press cannot point.
bool EditPointBeginForClick(EditRecord& r);
// The pointer was moved by other means than the keys (the mouse): the
// pointed text follows it.
void EditPointFollowPointer(EditRecord& r);
bool EditPointActive();
// The tracked pointed text: its start in the text and length.
size_t EditPointedSpan(uint16_t* start);
// Ends pointing (the pointed text stays).
void EditPointEnd();
