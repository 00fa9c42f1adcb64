// The classic keyboard menus of the formatting module: a line of item
// names across the control panel, a help line below it, a highlighted
// current item, chosen with the arrows and Enter or by an item's first
// letter. Every menu is a static table of items ended by a terminator, and
// one runner shows and runs any of them. An item names a handler (often
// the runner itself with a submenu as argument, or one of the entries
// below that pass a request number on) or just yields its argument. While
// a command sequence of the command glue plays, the same tables run
// without any display and items can be chosen by number.
//
// The panel line buffer is what the runner draws through: 160 cells of
// character | attribute << 8, appended with the current attribute and
// flushed as one panel line padded with blanks.
#pragma once

#include <cstdint>

#include "frame/keys/keycodes.h"

struct ClassicMenuItem;
using MenuHandler = int16_t (*)(uintptr_t argument);
// The terminator's routine for a key that matches no item.
using MenuUnmatchedKey = void (*)(int index, uint16_t key, ClassicMenuItem* menu);

// One item. text null and textId 0 marks the terminator, whose argument's
// low word is the menu's help topic and whose unmatched routine may be set.
// A text id is resolved through the formatting module's texts on first use
// and kept in text. A help id of 0 (and no help text) makes the help line
// list the names of the submenu the argument points to.
struct ClassicMenuItem {
    const char* text;
    uint16_t textId;
    const char* help;
    uint16_t helpId;
    MenuHandler handler;
    uintptr_t argument;
    MenuUnmatchedKey unmatched;
};

// Results of a run.
constexpr int16_t kMenuLeft = -2;      // Esc, or a handler asked to go back
constexpr int16_t kMenuClosed = -1;    // a handler's answer: close this menu
constexpr int16_t kMenuLeaveClassic = -3;

// Panel key codes the runner acts on.
constexpr uint16_t kPanelUp = 1;
constexpr uint16_t kPanelDown = 2;
constexpr uint16_t kPanelLeft = 3;
constexpr uint16_t kPanelRight = 4;
constexpr uint16_t kPanelEnd = 6;
constexpr uint16_t kPanelEnter = 11;
constexpr uint16_t kPanelEscape = 12;
constexpr uint16_t kPanelBackspace = 13;
constexpr uint16_t kPanelHome = 16;
constexpr uint16_t kPanelF6 = 18;
constexpr uint16_t kPanelSpace = 32;
// A glue sequence chooses item n with 0x1B00 + n (from 1).
constexpr uint16_t kPanelItemNumber = 0x1B00;

// Runs a menu: the chosen item's result; kMenuLeft when left with Esc or a
// handler asked to go back; a null menu beeps and answers kMenuLeft.
int16_t ClassicMenuRun(ClassicMenuItem* menu);
int16_t ClassicMenuRunEntry(uintptr_t menu);   // as an item handler
int16_t MenuRunSilent(ClassicMenuItem* menu);
// Item index's name, resolving its text id; null at the terminator.
const char* MenuItemText(ClassicMenuItem* menu, int index);
void MenuLinesDraw();
void MenuHelpLineBuild(const char* text, ClassicMenuItem* menu, int index);

// The running menu's state (program-wide, valid while one is shown).
struct MenuRunnerState {
    ClassicMenuItem* menu = nullptr;
    ClassicMenuItem* terminator = nullptr;
    int count = 0;
    int total = 0;
    int breakIndex = -1;
    const char* separator = "  ";
    int current = 0;
    int width = 80;
    uint16_t nesting = 0;
};
const MenuRunnerState& MenuRunner();
// The formatting module's help topic (-1 none).
int16_t& FmtHelpTopic();

// ---- the panel line buffer ----
constexpr int kPanelBufCells = 160;
constexpr int kPanelBufTextCells = 80;
void PanelBufReset();
void PanelBufAttributeSet(uint16_t attribute);   // 0 or 0x0700
void PanelBufAppendText(const char* text);
void PanelBufAppendCell(uint16_t cell);
void PanelBufFlush(int line, int count);
int PanelBufUsed();

// ---- entries: a request number (low word) and a further word ----
int16_t FmtMenuEntry(uintptr_t argument);
int16_t ClassicMenuEntry1(uintptr_t argument);
int16_t ClassicMenuEntry2(uintptr_t argument);
int16_t ClassicMenuEntry3(uintptr_t argument);
int16_t ClassicMenuEntry4(uintptr_t argument);
int16_t ClassicMenuEntry4Reset(uintptr_t argument);
int16_t DrawMenuEntry(uintptr_t argument);
int16_t NamedStyleMenuEntry(uintptr_t argument);
int16_t GfxDeviceRequestEntry(uintptr_t argument);
int16_t FmtFileRequestEntry(uintptr_t argument);
int16_t FmtLayerRequestEntry(uintptr_t argument);
int16_t PanelAreaRefreshEntry(uintptr_t argument);

// Graphics output for the worksheet files and the drawings: kind 1 plays
// a picture, 2 a CGM graphic, 3 prints the selected chart or the page as
// the page layout's first two option bytes say; other kinds 0.
int16_t GraphicsOutputRun(int kind, uint32_t value, uint16_t c, uint16_t d);

// The display's main classic menu and its submenu.
ClassicMenuItem* ClassicMainMenu();
ClassicMenuItem* ClassicMainSubmenu();

// Tests: runner state and resolved texts back to the start.
void ClassicMenusReset();
