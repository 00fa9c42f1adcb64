// The drawing layer's own windows and its pointing mode. A macro button is
// shown as a push button and a text block being edited as a multi-line
// edit; both live in hidden base windows that pass the keyboard and mouse
// back to the sheet, so the button never acts as a Windows button. The
// pointing mode keeps the selection of drawn objects across an operation
// that moves the cell pointer, nested begins counted.
#pragma once

#include <cstdint>

#include "platform/types.h"

int DrawLayerWindowsInit(HWND frame, HINSTANCE program, HINSTANCE library);
void DrawLayerWindowsDone();
HWND LayerButtonWindow();
HWND LayerEditWindow();
HWND LayerButtonBase();
HWND LayerEditBase();

LRESULT LayerBaseWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT LayerButtonWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT LayerEditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The focus hook while a text block is edited.
LRESULT LayerEditFocusHook(int code, WPARAM wParam, LPARAM lParam);
void LayerEditFocusHookInstall(HWND previousFocus);
HWND& LayerEditPrevFocus();
HWND& LayerLastClickWindow();

// Begin (1, restore ignored) or end; answers the drag flag on begin.
int LayerPointMode(int begin, int restore);
extern "C" int IMPLAYERPOINT(int begin);
extern "C" void IMPLAYERCLEARPOINT();
int LayerPointDepth();
bool LayerStatusQuiet();

// The sheet-tab time-outs of drags (WIN.INI [windows] DragScrollDelay,
// 50 ms by default).
int DragScrollDelay();
void DragScrollDelayRead();
int DragTabScrollReady();
int DragTabForwardDue(int start);
