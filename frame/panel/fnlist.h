// The full @function list, opened by the first item of the panel's short
// @function list: every @function of the keyword table in alphabetical
// order, the highlighted one's argument template and what it does, and
// beside it the user's own short list (the favourites the panel's button
// drops down). "Legg til" puts the chosen function into the own list,
// "Fjern" takes an item out of it, "Skillelinje" adds a separator. OK
// writes the chosen function into the entry as the short list does and
// keeps the own list as changed (configuration section ATFUNCS); Avbryt
// forgets the changes. It is a dialog of its own over the frame, which is
// disabled while it is up; its keys (Tab, Enter, Escape, the letters of
// its buttons, F1) reach it through a message hook.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "frame/panel/panellist.h"
#include "platform/win.h"

// Its controls.
constexpr int kFnListAll = 101;
constexpr int kFnListAbout = 103;
constexpr int kFnListOwn = 105;
constexpr int kFnListAdd = 106;
constexpr int kFnListRemove = 107;
constexpr int kFnListSeparator = 108;

// The resource texts of the function with keyword index i (function number
// - 31): what it does is 13500 + i, its argument template 13800 + i.
constexpr uint16_t kTextFunctionAbout = 13500;
constexpr uint16_t kTextFunctionTemplate = 13800;

// The list entry of a function number (31..292): its name and the texts
// that exist for it (0 for none). False for a number without a function.
bool FunctionEntryOf(uint16_t number, AtFuncEntry* out);

// Opens the dialog over the frame; 0 or the error (reported).
ErrCode FunctionListOpen(HWND frame);
// F3 after "@" and the start of a function's name in an entry: the
// dialog opens at the first function that begins so, and the chosen one
// takes the place of the length bytes from start.
ErrCode FunctionListOpenForEntry(uint16_t start, uint16_t length);
HWND FunctionListWindow();
// Ends it as Avbryt does.
void FunctionListClose();
