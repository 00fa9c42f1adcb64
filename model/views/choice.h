// The classic choice list: the keyboard menus of the classic panel pick a
// name (a range name, a file, a macro keyword) from a list laid out in
// columns, either on the panel's third line (mode 1) or over the full
// window, 21 lines under the panel (mode 2). A highlight moves with the
// movement keys and pages; one saved copy of the state lets a list open
// another and come back to it. Drawing and the warning sound belong to the
// classic panel, reached through a table its owner fills.
#pragma once

#include <cstdint>

constexpr int kChoiceOneLine = 1;
constexpr int kChoiceFullWindow = 2;
constexpr int kChoiceFullLines = 21;

struct ChoiceListHooks {
    // The item's text at a line and column of the list area (line 0 is the
    // panel's third line in mode 1, the first line under the panel in mode
    // 2), highlighted or not.
    void (*drawItem)(int line, int column, const char* text, bool highlighted) = nullptr;
    void (*clearArea)(int mode) = nullptr;
    // The description of the current item on the panel's second line.
    void (*describe)(const char* text) = nullptr;
    void (*sound)() = nullptr;
    // Mode 2: the classic window 24 lines high with the list's panel
    // handler (on), or back to its normal size and handlers (off).
    void (*fullWindow)(bool on) = nullptr;
};
void ChoiceListSetHooks(const ChoiceListHooks& hooks);

using ChoiceItemFn = const char* (*)(void* list, int index);
using ChoiceDescribeFn = const char* (*)(void* context, int index);

// Starts a list of count items (itemText reads item i of the list).
// columnWidth 0 or wider than the screen takes the screen width - 1;
// a gap of one character follows each column. perLine is at most count;
// mode 1 shows perPage items (given), mode 2 perLine x 21.
void ChoiceListBegin(int mode, void* list, ChoiceItemFn itemText, int count, int columnWidth, int perLine,
                     int perPage, ChoiceDescribeFn describe, void* context, int kind, int screenWidth = 80);
// Ends it; answers the panel state the caller goes on with (4 when the
// highlight moved, else 3).
int ChoiceListEnd();

void ChoiceLeft();
void ChoiceRight();
void ChoiceUp();
void ChoiceDown();
void ChoiceLineStart();
void ChoiceLineEnd();
void ChoiceFirst();
void ChoiceLast();
void ChoicePageUp();
void ChoicePageDown();

int ChoiceCurrent();
int ChoicePageStart();
int ChoicePanelState();
// Brings the display in line with the current item.
void ChoiceShow();

void ChoiceListSave();
void ChoiceListRestore();
