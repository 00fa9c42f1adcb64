// The criteria library as the program binds it: QZWDCRIT from the program
// directory only, every entry taken by its ordinal once, on first use. A
// library that cannot be loaded, or lacks an entry, leaves the binding
// empty and every caller answers 9218 rather than calling through null.
#pragma once

#include "core/errcode.h"
#include "platform/outside/QZWDCRIT/criteria_api.h"

struct CritLib {
    CritGridNewFn gridNew;
    CritGridFreeFn gridFree;
    CritGridNextFn nextColumn;
    CritGridNextFn nextRow;
    CritParseFn parse;
    CritCellPutFn cellPut;
    CritCellKindFn cellKind;
    CritCellReadFn cellRead;
    CritCellEndFn cellEnd;
    CritObjectNewFn objectNew;
    CritObjectFreeFn objectFree;
    CritObjectModeFn objectMode;
    CritNodeWriteFn nodeWrite;
    CritNodeReadFn nodeRead;
    CritNodeWriteFn nodeRewrite;
    CritObjectFn upkeep;
    CritNodeFn nodeReset;
    CritObjectGridFn handOver;
    CritObjectGridFn load;
    CritWriteFn write;
    CritNodeFn nodeDelete;
    CritNodeGridFn nodeObject;
    CritBuildFn build;
    CritFreeFn free;
    CritObjectFn fill;
    CritObjectFn release;
    CritNextNodeFn nextNode;
    CritObjectFn prepare;
    CritCurrentFn current;
    CritObjectFn newRow;
};

// The bound library, null when it cannot be had.
const CritLib* CritLibrary();

// Grids cross the query library as 32-bit handles: a grid's handle (made
// on first use, 0 for none) and the grid of a handle (null when unknown or
// forgotten). A grid that is freed is forgotten first.
uint32_t CritGridHandle(CritGrid* grid);
CritGrid* CritGridFromHandle(uint32_t handle);
void CritGridForget(CritGrid* grid);
