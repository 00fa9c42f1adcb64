// The classic menu line: the menu "/" opens in the classic window, a row of
// item names on the panel's second line with the selected one highlighted,
// its description on the third, and '>' in the last column while more
// items follow past the ones shown. One menu is open at a time. Its items
// are resource texts from a base id (item i's name is base + 2i, its
// description base + 2i + 1) or the entries of a table of far text
// pointers.
//
// Opening and moving only set the interaction mode; the update after the
// key draws (mode 1 the whole line, mode 2 the highlight moved), so that a
// run of keys draws once.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct ClassicMenuState {
    uint16_t textBase = 0;       // 0: the items come from the table
    FARADDR textTable = 0;
    uint16_t count = 0;
    uint16_t selected = 0;
    uint16_t firstShown = 0;
    uint16_t shownCount = 0;
    uint16_t gap = 2;            // display units between two names
    uint16_t highlightStart = 0;
    uint16_t highlightEnd = 0;
    uint16_t savedBase = 0;
    uint16_t savedCount = 0;
    uint16_t savedSelected = 0;
};
const ClassicMenuState& ClassicMenuStateGet();

constexpr int kClassicMenuTextBytes = 513;

void ClassicMenuOpenRes(uint16_t textBase, uint16_t selected, uint16_t count);
void ClassicMenuOpenTable(FARADDR table, uint16_t selected, uint16_t count);
void ClassicMenuLeft();
void ClassicMenuRight();
void ClassicMenuFirst();
void ClassicMenuLast();
int ClassicMenuSelectByChar(uint32_t ch);
void ClassicMenuSelectedKey(uint32_t* ch, uint16_t* index);
uint32_t ClassicMenuFirstChar(uint16_t textIndex);
// buffer: kClassicMenuTextBytes + 1 bytes.
int ClassicMenuText(uint16_t textIndex, char* buffer);
void ClassicMenuShow();
void ClassicMenuHighlight(int on);
void ClassicMenuDescriptionDraw();
void ClassicMenuStateSave();
void ClassicMenuStateRestore();
// After a move: the highlight moves among the shown items, else the line
// is drawn again from the selected item.
void ClassicMenuLineRedraw();
// The drawing the interaction mode asks for after an update while a menu
// line is open: mode 1 shows the line, mode 2 moves the highlight; both
// leave mode 5. The pointer's update step runs it.
void ClassicMenuAfterUpdate();
bool ClassicMenuLineOpen();
void ClassicMenuLineClose();

// "/" in the ready mode: the classic window shows the main menu line; the
// arrows, Home, End and the items' letters move, Enter chooses and Escape
// leaves. The chosen index, or -1 when left with Escape.
int ClassicMenuLineRun();
// The main menu's first text and item count.
constexpr uint16_t kClassicMainMenuBase = 12300;
constexpr uint16_t kClassicMainMenuItems = 10;

// Tests: no menu open.
void ClassicMenuLineReset();
