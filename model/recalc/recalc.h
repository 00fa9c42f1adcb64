// Recalculation: keeps formula values current after cells change.
//
// Every formula record is linked into one chain which, in natural order,
// lists each formula after the formulas it refers to. A change marks cells
// changed; a request wakes the recalculation task, which in slices of
// 150 ms evaluates the formulas whose references changed and marks their
// own cells changed when their values change. Column-wise and row-wise
// orders evaluate every formula in store order instead. Iteration repeats
// passes while a circular reference exists.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "base/addr.h"
#include "model/cells/cellheap.h"
#include "model/cells/formularec.h"

enum RecalcOrder : uint8_t { kRecalcNatural = 0, kRecalcColumnWise = 1, kRecalcRowWise = 2 };

// Task numbers of the scheduler.
constexpr int kRecalcTaskForeground = 1;
constexpr int kRecalcTaskOrder = 8;
constexpr int kRecalcTaskIdle = 9;

// Change flags.
constexpr uint16_t kChangeDirty = 0x01;
constexpr uint16_t kChangeCheckRefs = 0x02;
constexpr uint16_t kChangeNames = 0x04;
constexpr uint16_t kChangeFileNodes = 0x08;
constexpr uint16_t kChangeGlobalNodes = 0x10;
constexpr uint16_t kChangeBits = 0x20;

// What the scheduler and the macro run time tell recalculation.
struct RecalcHooks {
    void (*requestTask)(int task) = nullptr;
    int (*macroRunning)() = nullptr;  // 1 while a macro runs with recalculation not suspended
};
extern RecalcHooks g_recalcHooks;

// Settings.
void RecalcSetAutomatic(bool automatic);
bool RecalcIsAutomatic();
void RecalcSetOrder(uint8_t order);
uint8_t RecalcGetOrder();
void RecalcSetIterations(uint16_t count);  // at least 1
uint16_t RecalcGetIterations();

void RecalcRequest();
void RecalcTaskWake();
bool RecalcPending();
void RecalcFlagsAdd(uint16_t flags);

// Task bodies: 1 when more work remains (the task was requested again).
int RecalcSliceStart();   // task 9: one 150 ms slice
int RecalcForeground();   // task 1: while a macro runs
int RecalcOrderSlice();   // task 8: natural-order rebuild
// The driver: 0 when finished, else the flags (more to do). Flag 2 slices.
constexpr uint16_t kRecalcSliced = 2;
int RecalcRun(uint16_t flags);
// Recalculates at once when forced, or when automatic and pending.
void RecalcIfNeeded(bool forced);

// The chain.
void FormulaRecordLink(FarAddr rec);
void FormulaRecordUnlink(FarAddr rec);
void RecalcOrderRequest(uint16_t flags);
// Marks dirty every formula whose references changed (after copies, moves
// and structure changes); evaluates nothing.
void RecalcMarkChanged();
void FormulaMarkDirty(FarAddr rec);
void FormulaMarkAllDirty();
void FormulasMarkFlagged();
void FormulaMarkDirtyAt(CellAddr a);
// A range or name node changed: it gets its changed mark, the change flags
// say which nodes to check and clear after the recalculation, and a
// recalculation is requested when formulas may be dirty.
void RefNodeChanged(FarAddr node);
// Evaluates one formula now and stores its value; true when it changed.
bool FormulaEvaluateNow(FarAddr rec);
int RecalcFormulaCount();
// A record's flags as recalculation sees them (marking every formula
// dirty reaches the records themselves only when they are evaluated).
uint8_t FormulaFlagsOf(const FormulaRecord* rec);
// The cells of the chain's formulas in chain order (at most max written);
// answers the chain length, -1 while an order rebuild is in progress.
int RecalcChainCells(CellAddr* out, int max);

// The cells of the order the walk keeps in an array of its own, as
// RecalcChainCells answers them; -1 when it keeps none (it keeps one for a
// large chain whose records lie scattered in the heap, until the chain
// changes).
int RecalcWalkOrderCells(CellAddr* out, int max);

// Circular reference found by the last order rebuild (its address).
bool RecalcCircular(CellAddr* where);
// Passes run by the last recalculation; formulas evaluated in all.
int RecalcLastPassCount();
uint64_t RecalcEvaluationCount();

void RecalcStateReset();
