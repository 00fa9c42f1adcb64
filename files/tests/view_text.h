// A sheet's view (pointer, top-left cell, titles) as one line of text, for
// tests that compare views before and after a file goes through a family.
#pragma once

#include <string>

#include "model/views/sheetviews.h"

inline std::string ViewText(int table, int sheet) {
    if (!SheetViewExists(table, sheet)) return "none";
    const SheetView* v = SheetViewOf(table, sheet);
    return "pointer " + std::to_string(v->pointerColumn) + ":" + std::to_string(v->pointerRow) + " top-left " +
           std::to_string(v->leftColumn) + ":" + std::to_string(v->topRow) + " titles " +
           std::to_string(v->firstTitleColumn) + "+" + std::to_string(v->titleColumns) + " " +
           std::to_string(v->firstTitleRow) + "+" + std::to_string(v->titleRows);
}
