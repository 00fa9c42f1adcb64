// The two lists that drop down from the control panel's buttons: the
// navigator (the range names of the current file; a choice goes to the name
// or, while an entry is typed, writes the name into it) and the short list
// of favourite @functions (a choice writes "@", the name and its argument
// template into the entry, the first argument selected so that typing
// replaces it). The favourites live in the configuration file, section
// ATFUNCS, one key "Atfunc<n>" each, counted from 0 without gaps: "SUM, d, a"
// with the resource texts of the description and of the argument template.
// The @function list's first item opens the full list (fnlist.h); the
// navigator's names also drop down for the name key (F3) in an entry. The
// highlighted item is described in the frame's title bar, and F1 asks for
// help at the list's topic.
//
// At most one list is open; it ends with a choice, Escape, a click outside
// it or the loss of the focus, and a second press on its own button only
// closes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"
#include "platform/win.h"

constexpr const char* kPanelListClass = "ZOV_PLLIST";
constexpr uint8_t kPanelListNavigator = 1;
constexpr uint8_t kPanelListAtFuncs = 2;

// The first item of the @function list opens the full list; a separator
// is an entry named "-".
constexpr uint16_t kTextAtFuncAll = 328;
constexpr uint16_t kTextAtFuncAllHelp = 329;

struct AtFuncEntry {
    char name[32] = {};
    uint16_t description = 0;   // resource text ids, 0 for none
    uint16_t argument = 0;
};
// Reads a configured value: the name runs to the first ',', blank or tab,
// then the first run of digits is the description and the next one the
// argument template. False when the name is empty (the list ends there).
bool AtFuncEntryParse(const char* value, AtFuncEntry* out);
// The text an @function inserts ("@" when asked, the name and its argument
// template) and the bytes of its first argument, which are selected.
bool AtFuncInsertText(const AtFuncEntry& f, bool withAt, char* out, uint16_t size, uint16_t* selectFrom,
                      uint16_t* selectTo);

// The navigator button: opens the list (or only closes it when a press on
// the button just closed it). 0, or the error reported.
ErrCode NavigatorOpen(HWND frame);
// The @function button (show 1); show 0 only loads the configured list.
ErrCode AtFuncSelectorOpen(HWND frame, uint16_t show);
// The name key in an entry: the navigator's names drop down, and the one
// chosen replaces the length bytes of the entry from start (the name typed
// so far, or the reference pointed at; length 0 inserts at start). The
// first name that begins as those bytes do is highlighted. No names: a beep.
ErrCode NameListOpenForEntry(uint16_t start, uint16_t length);
// Inserts an @function into the entry as a choice in the list does ("@",
// the name, its template with the first argument selected); at ready it
// starts the entry.
void AtFuncInsertChosen(const AtFuncEntry& f);
// Writes a customised list back as the configured favourites: the section
// is emptied first, and a separator right after a separator is left out.
// False when the configuration file cannot be written.
bool AtFuncListSave(const AtFuncEntry* entries, size_t count);
// The configured entries as last loaded (the two fixed items not counted).
uint16_t AtFuncCustomCount();
bool AtFuncCustomEntry(uint16_t i, AtFuncEntry* out);

// The open list: its window (0 when none), kind, items and current item.
HWND PanelListWindow();
uint8_t PanelListKind();
uint16_t PanelListCount();
const char* PanelListText(uint16_t i);
uint16_t PanelListCurrent();
// Ends the list without a choice.
void PanelListClose();

// An @function chosen at ready starts its entry with a typed "@"; the rest
// is written once that entry runs. The panel calls this when the entry
// changes.
void AtFuncInsertPending();
// Forgets the list and its pending insertion (the panel goes away).
void PanelListReset();
