// What the mode engine, its prompts and goto ask of the layers above the
// frame controls (the sheet display, the worksheet model, the calculation
// engine, the macro run time). app/ installs the table at start-up; a null
// slot has a quiet answer (nothing moves, nothing is found), so the engine
// runs alone in tests.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

struct ModeServices {
    // ---- Sheet display ----
    // Moves the cell pointer as a movement key asks, count times; false when
    // the key is no movement of the pointer.
    bool (*pointerKeyMove)(uint16_t key, uint32_t count) = nullptr;
    // The mode indicator changed (the status bar and the mouse cursor follow).
    void (*indicatorShow)(uint16_t indicator) = nullptr;
    void (*cursorKind)(uint16_t kind) = nullptr;
    // Drops the range highlight (answers the display's result).
    int (*highlightDrop)() = nullptr;
    // The screen shows what changed, now.
    void (*viewUpdate)() = nullptr;
    // Moves the cell pointer to the reference a text names (another sheet
    // or file included): 0, or the error (9305 no reference).
    ErrCode (*gotoText)(const char* text) = nullptr;
    // A range text (an address, a range with "..", a range name) read in the
    // cell pointer's sheet: 0, or the error (9305 no reference).
    ErrCode (*rangeParse)(const char* text, RangeRecord* out) = nullptr;
    // How many characters the prompt line shows (0: the classic 80).
    int (*promptLineColumns)() = nullptr;
    // The cell pointer's address as reference text.
    void (*pointerText)(char* out, uint16_t size) = nullptr;
    // ---- Worksheet model and calculation ----
    // The recalculation the calculate key asks for.
    ErrCode (*recalc)() = nullptr;
    // A number as text in General format: the length written.
    int (*numberText)(long double value, char* out, uint16_t size) = nullptr;
    // Reads a number from the start of a text with the international
    // settings: the bytes read (0 none), the value and its recognised
    // format and currency.
    int (*numberParse)(const char* text, long double* value, uint32_t* format, int* currency) = nullptr;
    // ---- Dialog toolkit and macros ----
    // The toolkit's input loop at ready (null: the engine's ready key list
    // takes the keys): answers the ready-state word.
    uint16_t (*readyInputLoop)() = nullptr;
    int (*macroRunning)() = nullptr;
};

void ModeServicesSet(const ModeServices& services);
const ModeServices& ModeServicesGet();
