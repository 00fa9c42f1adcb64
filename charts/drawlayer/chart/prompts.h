// The classic panel's prompts: a prompt on panel line 1, keys read one by
// one in the classic key form (1 up, 2 down, 3 left, 4 right, 6 End, 11
// Enter, 12 Esc, 13 Backspace, 16 Home, 32 space, printable characters as
// themselves), the typed characters echoed after the prompt; and the
// keyboard colour picker, a grid of 224 colour cells drawn into the
// enlarged panel. The classic menus of the formatting module name these
// as their items' handlers.
#pragma once

#include <cstdint>

// Panel keys.
constexpr uint16_t kPanelKeyUp = 1, kPanelKeyDown = 2, kPanelKeyLeft = 3, kPanelKeyRight = 4;
constexpr uint16_t kPanelKeyEnd = 6, kPanelKeyEnter = 11, kPanelKeyEsc = 12, kPanelKeyBackspace = 13;
constexpr uint16_t kPanelKeyHome = 16, kPanelKeySpace = 32;

// Where the prompts read keys and write their texts: the classic key
// reader and the panel lines by default; tests put their own.
struct PanelPromptIo {
    uint16_t (*key)() = nullptr;
    void (*beep)() = nullptr;
    // Writes text at (column, line); erase clears the line from the column.
    void (*write)(int column, int line, const char* text) = nullptr;
    void (*erase)(int line, int column) = nullptr;
    // The display's direct-colour flag (no mapping table: indices as they are).
    bool (*directColour)() = nullptr;
};
void PanelPromptIoSet(const PanelPromptIo& io);
const PanelPromptIo& PanelPromptIoGet();

// Prompt text id 0 shows nothing. The column after the prompt.
void PanelPrompt(int textId);
int PanelPromptColumn();
// 0, or -2 for Esc.
int PanelPromptWait(int textId);
// The entry buffer (10 characters); the key that ended it.
uint16_t PanelNumberEntry(int textId);
const char* PanelNumberText();
// flags bit 1 shows prompt 3875; bit 2 repeats until Enter. 0 or -2.
int PanelWaitEnter(int flags);

// The colour index of grid cell or typed number n through the program's
// colour mapping table (negative n as it is).
int ColourIndexMap(int n);
// A colour index, -1 no colour, -2 Esc.
int ColourPicker(int current);
// The picker's cursor while it runs (tests read it from the key routine).
struct ColourPickerState {
    int column = 0, row = 0;
    char typed[4] = {};
    int originX = 0, originY = 0, cellWidth = 0, rowHeight = 0;
};
const ColourPickerState& ColourPickerNow();

// Item handlers of the classic format menus (0 go on, -2 leave).
int16_t PromptItemColour(uintptr_t argument);
int16_t PromptItemColourOrZero(uintptr_t argument);
int16_t PromptItemWaitEnter(uintptr_t argument);
int16_t PromptItemSwallowArrows(uintptr_t argument);
int16_t PromptItemKeyFilter(uintptr_t argument);
int16_t PromptItemNone(uintptr_t argument);
