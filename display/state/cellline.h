// The control panel's cell line, as the sheet display writes it: the box
// names the current selection (a range name when one covers it exactly, its
// address otherwise, the pointer's cell when nothing is selected) and the
// edit line shows the pointer cell's contents. It is written on every
// display update; the panel repaints only what changed, so a move, a click
// or a stored entry shows in the panel when its message is done.
#pragma once

#include <cstddef>

// The box's text for the current selection or the pointer's cell; its
// length (0 when no sheet window shows a pointer).
size_t CellLineAddressText(char* out, size_t size);
// Writes the cell line to the control panel.
void PanelCellLineWrite();
