// The formula evaluator: runs one compiled formula and leaves exactly one
// value on the value stack, plus the operator routines other subsystems use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "calc/engine/valstack.h"
#include "base/addr.h"

// Runs the code and leaves its result on the value stack; the caller pops
// it (usually with ValPopResult). Code that is malformed, would overrun the
// step area or the pending list, or would overflow the value stack leaves
// ERR. `size` is the number of code bytes at `code` (the formula's code
// length): no byte beyond it is read.
void FormulaEval(const uint8_t* code, size_t size);
// As FormulaEval, with the cell pointer's address as the current cell; runs
// a pending automatic recalculation first (hook) and clears the database
// depth.
void FormulaEvalAtCell(const uint8_t* code, CellAddr cellPointer, size_t size);
// For callers that want only a number (the recalculation): code that is
// plain arithmetic — numbers, cells holding numbers, + - * / — runs without
// the value stack, and the answer is true with the 10-byte result in
// `real10`. False when the code is of another kind or its result would not
// be a plain number (nothing has been done then): run FormulaEval instead.
// The result is the one FormulaEval would leave.
bool FormulaEvalNumber(const uint8_t* code, size_t size, uint8_t* real10);
CellAddr EvalCurrentCell();

// Set once per evaluated formula by the recalculation: inline, so that a
// full recalculation makes no call for them.
namespace eval_detail {
extern CellAddr gCurrentCell;
extern CellAddr gCacheAddr;
extern uint8_t gCacheValue[10];
extern uint32_t gEvalSerial;
}  // namespace eval_detail
inline void EvalSetCurrentCell(CellAddr addr) { eval_detail::gCurrentCell = addr; }
// Counts the runs of FormulaEval: what one evaluation leaves for a later
// one can tell how many came between.
inline uint32_t EvalSerial() { return eval_detail::gEvalSerial; }

// The one-entry cache of the last stored numeric formula result: a cell
// operand naming that address takes the cached value without a look-up.
inline void EvalResultCacheSet(CellAddr addr, const uint8_t* real10) {
    eval_detail::gCacheAddr = addr;
    std::memcpy(eval_detail::gCacheValue, real10, 10);
}
inline void EvalResultCacheClear() { eval_detail::gCacheAddr = kAddrNone; }

// Database record row and depth of nested database @functions.
void EvalSetDbRecordRow(uint16_t row);
uint16_t EvalDbRecordRow();
void EvalDbDepthClear();
int EvalDbDepthRaise();
void EvalDbDepthLower();

// Rectangle slots (four 16-bit coordinates; first word -1 = empty).
int RectSlotGet(int slot, int16_t out[4]);
void RectSlotSet(int slot, const int16_t in[4]);
constexpr int kRectSlots = 16;

// Services the evaluator calls outside the calculation engine; unset ones
// give ERR (add-in calls, database operands) or are skipped (recalc).
struct EvalHooks {
    void (*recalcIfNeeded)() = nullptr;
    // Add-in function call: n arguments on the stack; leaves one result.
    // Answers false when no add-in host is active.
    bool (*addinCall)(int n, uint16_t id, const uint8_t* data, uint16_t length) = nullptr;
    // Database operand 215: the cell of the field for the current record.
    bool (*dbFieldCell)(const uint8_t* operand4, CellAddr* cell) = nullptr;
    // Database operand 216: translates the range record of the operand into
    // the open file; false when it cannot.
    bool (*dbRange)(const uint8_t* operand4, RangeRecord* out) = nullptr;
    // The query engine's check of the three database arguments; answers a
    // tag (ERR/NA bits on failure).
    uint8_t (*dbArgsCheck)(int n, int depth) = nullptr;
    // Delivers the field value of each matching record on the value stack
    // and calls step after each; answers the count delivered, -1 on failure.
    int (*dbDeliver)(int n, void (*step)(void* ctx), void* ctx) = nullptr;
    // Add-in manager's look-ups for opcodes 139 and 140.
    bool (*addinRunnable)(const char* name) = nullptr;
    bool (*addinFunctionKnown)(const char* name) = nullptr;
};
extern EvalHooks g_evalHooks;

// ---- operator routines ----
void ValNeg();
void ValAdd();
void ValSub();
void ValMul();
void ValDiv();
void ValPow();
void ValOpEqual();
void ValOpNotEqual();
void ValOpLess();
void ValOpGreater();
void ValOpLessEq();
void ValOpGreaterEq();
void ValAnd();
void ValOr();
void ValNot();
void ValConcat();
void ValMin();
void ValMax();
void ValInc();
void ValDec();
void ValMulInt(int32_t v);
void ValMulByPick(int n);
void ValPushBool(bool v);  // drops two values, pushes 0 or 1

// The calculation engine's start-up: chooses the numeric engine (the
// software engine when the switch asks for it), empties the value stack and
// fills the @function table. 0, 9222 or 9218.
ErrCode CalcEngineInit(bool softwareSwitch);
