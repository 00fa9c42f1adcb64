// @function dispatch: one table of handlers, reached by opcode (31..214,
// entry op + 96) or, for the extended functions 167..292, by number through
// opcode 166 (entry number - 166). A handler gets the argument count n; the
// arguments are the top n values, the first deepest; it removes them and
// leaves exactly one result. Failures are ERR or NA results, never codes.
#pragma once

#include <cstdint>

#include "calc/engine/valstack.h"

using FnHandler = void (*)(int n);

constexpr int kFnDispatchEntries = 310;
// Index 1..310; index 0 unused.
extern FnHandler FnDispatchTable[kFnDispatchEntries + 1];

inline int FnEntryOfOpcode(int op) { return op + 96; }
inline int FnEntryOfExtended(int number) { return number - 166; }

// Fills the table: every entry answers ERR (or NA where the opcode is a
// placeholder) until a family registers its handlers. Idempotent.
void FnDispatchInit();
void FnRegisterOpcode(int op, FnHandler h);
void FnRegisterExtended(int number, FnHandler h);
// Runs the handler of an opcode (31..214) with n arguments.
void FnCallOpcode(int op, int n);
// Opcode 166: n arguments, the last one the function number.
void FnCallByNumber(int n);

// Argument masks.
constexpr uint8_t kMaskValue = 0x27;      // number, string, blank
constexpr uint8_t kMaskString = 0x06;
constexpr uint8_t kMaskRef = 0x08;
constexpr uint8_t kMaskStrOrRef = 0x0E;
constexpr uint8_t kMaskNotNa = 0x6F;
constexpr uint8_t kMaskNotRef = 0xE7;

// Screening state: 0 clean, 1 NA seen, 2 ERR or wrong kind seen.
extern int g_fnScreenState;
void FnArgScreen(int n, uint8_t mask);
// Reset the state, screen the top count values; 1 when clean, else drop
// them, push NA or ERR and answer 0.
int FnArgsScreen(int count, uint8_t mask);
// Masks listed from the last argument (top) down.
int FnArgsScreenEach(int count, const uint8_t* masks);
int FnArgsOk(int count, uint8_t mask);
int FnArgsScreenNoRefs(int count);
// Operator screening: every operand becomes a number (strings, labels and
// blanks 0); ERR/NA give the result. 1 when the operands are numbers now.
int ValOperandsToNumbers(int count);
int ValArg1Numeric();
int ValArgs2Numeric();
uint8_t FnDbArgScreen(int count);
// Common exit of extended handlers on a bad argument.
void FnBadArgExit();
int FnCallBaseDepth();
// Pops the top number truncated; -32767 (dropped) outside -32767..32767.
int FnArgIntClamped();
// Pops the top number truncated; sets *outOfRange when outside 0..limit.
int FnArgIndex(int limit, bool* outOfRange);
// Address of the attribute bytes of function numbers 31 onward and their count.
const uint8_t* FnArgSpecTable(uint16_t* count);

// Random numbers: seeds from the clock on first use unless seeded.
void FnRandomSeed(uint32_t seed);

// Families register their handlers (called by FnDispatchInit).
void FnRegisterListStatistics();
void FnRegisterTextCut();
void FnRegisterMath();
void FnRegisterDateTime();
void FnRegisterFinance();
void FnRegisterText();
void FnRegisterLookup();
void FnRegisterStatistics();
void FnRegisterInformation();
