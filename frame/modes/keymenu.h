// Menus asked for from outside the mode table: a caller (the add-in host's
// key menus) hands over the item texts and a routine for the answer, and
// the menu runs as a mode of the engine until the user chooses or cancels.
// Only one such request is pending at a time. While it runs, the prompt
// line shows the items with the highlighted one in brackets. A prompt that
// was under way when it started begins again afterwards; otherwise the
// interaction goes back to ready.
#pragma once

#include <cstdint>

constexpr int kKeyMenuItemsMax = 31;
// A menu longer than the prompt line shows a page of its items at a time
// and marks that more follow; the page turns as the highlight leaves it.
constexpr int kKeyMenuDefaultColumns = 80;

// Starts the menu: 0 when it waits for the user, -1 when another request
// is pending or there are no items (or too many), and nothing changed.
// done gets the chosen item's index, or -1 when the menu is cancelled.
int KeyMenuStart(const char* const* items, int count, void (*done)(int choice));
bool KeyMenuPending();
// Shows the pending menu's items on the prompt line again.
void KeyMenuShow();
int KeyMenuHighlighted();

// The key list's routines: every key, and Escape.
void KeyMenuKey();
void KeyMenuEscape();

// Tests: no menu pending.
void KeyMenuReset();
