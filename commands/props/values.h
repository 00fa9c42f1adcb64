// Filling a dialog page's controls from the program's state. A page's
// definition carries a table of control bindings (its count and offset in
// the page record); each 14-byte entry names a control, how its value is
// shown and where the value comes from:
//
//   0  u16  offset of the control's object in the definition
//   2  u8   option: the choice value (bits 0-6); bit 7 a member of a radio
//           group; bit 6 the value is a bit mask (bits 0-5); 1 alone a
//           check box showing the value itself
//   3  u8   type: kind in bits 0-3 (0 read only, 1 choice, 2 text, 3 and 5
//           list, 4 word, 6 record); bit 4 disable the control instead;
//           source group in bits 5-7 (0 the property layer, 2 the
//           program's own values, 4 printing, 6 none, 7 the query library)
//   4  u32  the property key: selector word, then property word
//   8  u16  0
//   10 u32  0 in the definition; while the page is open, the list block of
//           a property list (its list request and texts), until
//           DlgValuesFree
//
// The program's own values (group 2) are named by the key's selector word:
// 0 a fixed text (a string of the library the page came from) or a fixed
// list (by list number), 1 the recent-files count, 2 the status bar shown,
// 3 the control panel shown; a text entry with option 8 shows the current
// error's message. Printing and the query library are not there yet: their
// controls stay as the page has them.
//
// The values are read into one 3,072-byte work block per load and written
// with the controls' own messages.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "dialogs/object/object.h"

struct PropListRequest;

constexpr uint16_t kBindingSize = 14;

// Loads every entry of the page's table, in table order. *key receives a
// key the page should start with once it is shown (6156 step on, 6162
// Enter), or 0. An error stops the load; it is reported and answered.
ErrCode DlgValuesLoad(DlgFar page, uint16_t* key);
// Frees every list block the page's entries keep; the page is closing.
void DlgValuesFree(DlgFar page);
// Reloads the one entry of a control (the first entry naming it).
ErrCode DlgListRefill(DlgFar control);
// Reloads entry n of a page's table; failures are reported.
void ListBindingRefill(uint32_t page, uint8_t n);

// A list control's choice moved to `item`: the control's list entry (a
// property list the page keeps while open) reads that item through `key`
// (the entry's own key when 0: property word high, selector word low).
// *request receives the entry's list request, whose texts then hold the
// item. *status goes in as the read's status bits and comes out as the
// read left it; an empty list is not read and answers kPropListEmpty. With
// kListValueLinked in, the lists linked to the control are emptied and
// loaded again from their own entries, as they depend on this choice.
// 0, or -1 when the control has no list entry or the read failed.
constexpr uint16_t kListValueLinked = 0x0004;
int16_t DlgListValueSet(DlgFar control, uint16_t item, uint32_t key, PropListRequest** request, uint16_t* status);
// The position of a text (internal set, case aside) among the items of
// the property list bound to a control; -1 when it is none of them or the
// control has no such list.
int DlgListItemFind(DlgFar control, const char* text);
// The list request of the property list bound to a control while its page
// is open; nullptr when the control has none.
PropListRequest* DlgListRequestOf(DlgFar control);
// Puts a text (internal set) into a control as a binding does.
void DlgBoundTextSet(DlgFar control, const char* text);
