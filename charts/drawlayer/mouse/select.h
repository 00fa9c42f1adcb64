// The drawing layer's share of the mouse: every press and move over a
// pane comes here first. The layer runs the pending drawing tool, selects
// objects by click (the nearest within 6 pixels, the later one on a tie)
// or by rubber band, starts a move or a resize on a selected object, and
// otherwise leaves the event to the sheet. It also keeps the handles on
// the screen in line with the selection and says what kind of thing is
// selected.
#pragma once

#include <cstdint>

#include "display/objects/objects.h"

// The press and move kinds of LayerMouseEvent.
constexpr int kLayerEventPress = 1;
constexpr int kLayerEventMove = 0;

// Button bits: 1 left, 2 right, 4 double click. x, y client pixels of the
// sheet area; keys the MK_ bits. 1 when the layer took the event.
int LayerMouseEvent(int buttons, int kind, int x, int y, uint16_t keys);
// The same from a window message of the sheet area.
int LayerMouseMessage(unsigned msg, uint16_t keys, int x, int y);

// flags 0x08: by the click at the pointer; 0x28: only the cursor for the
// object under it; without 0x08: by a rubber band.
int LayerSelectByMouse(uint16_t flags);
// Sets (bit 0) or clears the selected bit of every object; 0x8000 then
// refreshes the handles, 0x4000 reports the change.
void LayerSelectAll(uint16_t flags);
// Clears the selection on the current pane's sheet.
void DrawLayerDeselectAll();
// Ends the pending tool; 1 when there was one.
int DrawToolCancel();
void LayerSelectionRefresh(int changed);
void LayerSelectionChanged(int check);
void LayerObjectClicked(DrawObject* object, int mode);
void LayerDeselectList(SheetObjectHeader* list);
// 0 nothing selected, 1 one chart, 2 others, or an add-in object's type.
int LayerSelectionKind();
// Whether drawn objects are selected on the current pane's sheet.
int LayerObjectsSelected();
// The handles as drawn are forgotten (after the pane painted anew) and
// drawn again for the selection.
void LayerMarksRepaint();

// The pending drawing tool (0 none).
uint8_t& PendingDrawTool();
DrawObject*& LayerJustSelected();
uint8_t& LayerClickFlags();
