// What the information @functions ask of the program's state above the
// engine: the cell pointer, attributes and formats of a cell, the display's
// measures and the program-wide queries. app/ fills the table at start-up;
// an empty slot makes the keyword that needs it answer ERR.
#pragma once

#include <cstdint>

#include "base/addr.h"

struct FnInfoHooks {
    // The cell pointer of the active pane.
    CellAddr (*cellPointer)() = nullptr;
    // The cell's resolved attribute word.
    uint32_t (*attrWord)(CellAddr a) = nullptr;
    // Description of the cell's number format; answers the length.
    int (*formatText)(CellAddr a, char* out, int size) = nullptr;
    // Width of the cell's column in characters.
    int (*columnWidth)(CellAddr a) = nullptr;
    // The sheet's tab name in the program's character set (the default
    // letters when it has none); answers the length.
    int (*sheetTabName)(CellAddr a, char* out, int size) = nullptr;
    // A font metric of the cell's font entry (selector 0 or 1).
    int (*fontMetric)(CellAddr a, int selector) = nullptr;
    // The row's height (the sheet's default when the row has none).
    int (*rowHeight)(CellAddr a) = nullptr;
    // The style keywords (index 0..26 of the style keyword texts): a number
    // in *number, or a text in out (answer 1 for a text, 0 for a number,
    // -1 when the cell has no style).
    int (*styleValue)(CellAddr a, int index, int32_t* number, char* out, int size) = nullptr;
    // Program queries.
    bool (*recalcFlag)() = nullptr;            // the mode text's model flag
    int (*mouseCursorKind)() = nullptr;
    int (*displayStateByte)() = nullptr;
    CellAddr (*topLeftCell)() = nullptr;
    int (*osVersionText)(char* out, int size) = nullptr;
    int32_t (*shellTaskWord)() = nullptr;
    int32_t (*queryTable)() = nullptr;
    int (*queryString)(char* out, int size) = nullptr;
    int32_t (*queryHandle)() = nullptr;
    // Free user (kind 2) or GDI (kind 1) resources in percent.
    int (*freeResources)(int kind) = nullptr;
    // The command layer's property of that name: pushes its value and
    // answers true, or false with nothing pushed.
    bool (*propertyValue)(const char* name) = nullptr;
};
extern FnInfoHooks g_fnInfoHooks;

// Events raised for a keyword that matches none of the tables; a listener
// that answers 1 has pushed the result.
constexpr uint16_t kEventInfoProgramKeyword = 632;
constexpr uint16_t kEventInfoCellKeyword = 633;
struct FnInfoEventArgs {
    const char* keyword;
    CellAddr cell;
};
