// What the standard controls share: notifying the parent in the 16-bit
// WM_COMMAND packing (wParam the id, lParam the control and the code), the
// parent's brush, the font a control keeps, and the item store of list
// boxes that combo boxes hold too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/user.h"

namespace user {

void NotifyParent(HWND hwnd, UINT code);
// The brush the parent gives for the control's kind (CTLCOLOR_...); the
// text colours it chooses go into hdc.
HBRUSH ControlBrush(HWND hwnd, HDC hdc, UINT kind);
// Letter case folding of code page 1252.
uint8_t Lower1252(uint8_t c);
// Case-blind comparison of code page 1252 texts (as the sorted list does).
int CompareNoCase(const std::string& a, const std::string& b);
// Whether text starts with prefix, letter case ignored.
bool StartsNoCase(const std::string& text, const std::string& prefix);

// The clipboard's text (CF_TEXT) for the edit control's cut, copy and paste.
bool ClipboardPutText(HWND owner, const std::string& text);
bool ClipboardGetText(HWND owner, std::string* text);

// The WM_PAINT of a control: BeginPaint, the control's own painter, EndPaint.
LRESULT PaintControl(HWND hwnd, void (*paint)(HWND, HDC));
// A global class for one of the standard controls, extraBytes of window words.
void RegisterControlClass(const char* name, WNDPROC proc, UINT style, int extraBytes);

void RegisterEditClass();
void RegisterListBoxClass();
void RegisterComboBoxClass();

}  // namespace user

namespace user {

// A list box that serves a combo box: its notifications go to the combo
// box, owner-drawn items are drawn and measured by the combo box's parent
// as ODT_COMBOBOX items with the combo box's id. A drop-down list also
// reports the end of a pick to the combo box (LBN_COMBOPICK: an item was
// clicked; LBN_COMBOCANCEL: a click outside).
constexpr UINT LBN_COMBOPICK = 0x7F01;
constexpr UINT LBN_COMBOCANCEL = 0x7F02;
void ListBoxServeCombo(HWND list, HWND combo, bool dropDown);

}  // namespace user
