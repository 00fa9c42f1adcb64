// What the lookup @functions need from above the engine: range names of
// the worksheet model, the add-in manager's @functions by name, and the
// link that fetches data from another application (data exchange). app/
// fills the tables at start-up; an empty slot behaves as if its subsystem
// were absent: a name does not resolve, no add-in is known, a link answers
// NA.
#pragma once

#include <cstdint>

#include "base/addr.h"

struct FnLookupHooks {
    // Reference text naming a range name, read in the file of the cell at:
    // the name's reference node, held for the caller (released through
    // the engine's scratch registration), or 0.
    uint32_t (*nameNode)(const char* text, CellAddr at) = nullptr;
    // Whether add-ins are active and one of them knows the name.
    bool (*addinKnown)(const char* name) = nullptr;
    // Calls the add-in @function of that name with the top n values and
    // leaves one result in their place; false (nothing done) when none has
    // that name.
    bool (*addinCall)(const char* name, int n) = nullptr;
};
extern FnLookupHooks g_fnLookupHooks;

// The link @function's request: the top n values are its arguments
// (application, topic, item[, format[, rows[, columns[, sheets]]]]); it
// leaves one value in their place (the received data, NA or ERR).
struct FnLinkHooks {
    void (*linkData)(int n, CellAddr at) = nullptr;
};
extern FnLinkHooks g_fnLinkHooks;
