// The entry points through which the menus, icons, macros and other parts
// act on the drawing layer of the active pane's sheet: choosing a drawing
// tool, the selection commands, the layer's editing commands, and which
// of them apply now. Each runs inside the layer's command bracket, which
// refuses on a reserved file (9361), a sheet without a layer (9218) or a
// layer whose drawings are hidden (9604).
#pragma once

#include <cstdint>

// 0, or 1 when refused.
int DrawToolSelect(int code, uint32_t argument);
// 200 select all, 201 deselect all, 202 selection by rectangle.
int DrawSelectionCommand(int code);
// 300-307 (front/back, flips, rotations, group, lock, duplicate, clear).
int DrawLayerCommand(int code, int flag);
// Enable and check bits: low word the commands, high word bit 0 objects
// shown, 2 groupable, 14 locked, 15 a group.
uint32_t DrawLayerCommandState(int sheet, int flags);
// The drawing properties of the selection: 0, -1 not applicable, 1 when
// the layer refused (silently).
int DrawPropertyGet(uint32_t selector, void* out);
// 0, or 1 when refused (the refusal posted).
int DrawPropertySet(int id, const void* source, const void* second);
void DrawToolEnd(int redraw);
void DrawPromptShow(int textId);
void DrawPromptClear();
// The prompt shown now (0 none).
int DrawPromptCurrent();
// The prompt text of a tool (0 none).
int DrawToolPrompt(int code);
// The frame's actions 1661-1683 (menu commands 607-617 and 567-575); the
// frame's answer (0 done).
int32_t DrawMenuAction(uint16_t action);
