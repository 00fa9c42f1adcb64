// The value stack: the single typed operand stack of every evaluation,
// @function, analysis command and formatter. At most 100 entries; each is a
// tag, a payload (string pointer or reference), the source cell it was read
// from and its slot on the numeric engine's number stack (0 for anything
// that is not a number). It grows downward: the top is the lowest used index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"
#include "base/addr.h"
#include "base/cellref.h"

constexpr int kValStackMax = 100;
constexpr size_t kValStringMax = 511;   // longest string the engine builds

// Tags.
constexpr uint8_t kTagNumber = 0x01;
constexpr uint8_t kTagCellLabel = 0x02;  // borrowed, past the label prefix
constexpr uint8_t kTagStrConst = 0x04;   // borrowed
constexpr uint8_t kTagOwnedStr = 0x06;   // owned by the stack
constexpr uint8_t kTagRef = 0x08;
constexpr uint8_t kTagFromCell = 0x10;
constexpr uint8_t kTagBlank = 0x20;
constexpr uint8_t kTagErr = 0x40;
constexpr uint8_t kTagNa = 0x80;
// Bit tests.
constexpr uint8_t kTagStringMask = 0x06;
constexpr uint8_t kTagSpecialMask = 0xE0;  // blank, ERR or NA
constexpr uint8_t kTagErrNaMask = 0xC0;

// A payload: a native string pointer for the string kinds, a reference
// (the 32-bit far address of a reference node, or a scratch range made
// during the evaluation) for tag 8.
using ValPayload = uintptr_t;

// Kind codes answered by the pops.
constexpr uint8_t kPopNumber = 1;
constexpr uint8_t kPopErr = 0xC0;
constexpr uint8_t kPopNa = 0xD0;
constexpr uint8_t kPopText = 0xE0;
constexpr uint8_t kPopRef = 0;

// Offset of the 10-byte value field in a formula cell's record.
constexpr int kFormulaValueOffset = 0;
// The reference pushed for an invalid range operand: it never resolves.
constexpr ValPayload kValRefInvalid = 0xFFFF;

struct ValStack {
    int sp = kValStackMax;   // index of the top entry; kValStackMax when empty
    // Set when a push found the stack full or a pop found it empty. The
    // refused operation changes nothing; the evaluator turns the result
    // into ERR.
    bool fault = false;
    uint8_t tag[kValStackMax];
    ValPayload payload[kValStackMax];
    CellAddr source[kValStackMax];
    long double num[kValStackMax];  // first 10 bytes: the 80-bit real
};
extern ValStack g_valStack;

// Set-up: empties the stack, opens the evaluation scratch memory and runs
// the numeric engine's initialise slot. 0 or 9218.
ErrCode ValStackInit();
// Drops everything down to the given depth (frees owned strings).
void ValStackReset(int depth = 0);

inline int ValDepth() { return kValStackMax - g_valStack.sp; }
inline uint8_t ValTopTag() { return static_cast<uint8_t>(g_valStack.tag[g_valStack.sp] & ~kTagFromCell); }
inline uint8_t ValTagAt(int n) { return static_cast<uint8_t>(g_valStack.tag[g_valStack.sp + n] & ~kTagFromCell); }
inline uint8_t ValRawTagAt(int n) { return g_valStack.tag[g_valStack.sp + n]; }
inline bool ValFault() { return g_valStack.fault; }

// ---- pushes ----
void ValPushZero();
void ValPushOne();
void ValPushPi();
int ValPushInt(int16_t v);
int ValPushWord(uint16_t v);
int ValPushLong(int32_t v);
int ValPushFloat(const void* p4);
int ValPushDouble(const void* p8);
void ValPushReal(const void* p10);
void ValPushLongDouble(long double v);  // a number computed natively
void ValPushPacked(uint16_t packed);
void ValPushDecimal(const uint8_t* rec);
void ValPushErr();
void ValPushNa();
void ValPushBlank();
void ValPushString(const char* s);        // owned copy; ERR for null or no memory
// Takes ownership of a string from StrPoolAlloc(strlen(s)): it is freed
// with its length + 1.
void ValPushOwnedString(char* s);
void ValPushStrConst(const char* s);      // borrowed
int ValPushCellLabel(const char* labelData);  // borrowed, past the prefix
int ValPushRef(ValPayload ref);
void ValPushRangeOfNode(uint32_t nodeFar);
void ValPushRange(const RangeRecord& r);  // a reference to a scratch copy
int ValPushTyped(uint8_t type, const void* p);
void ValPushCellRef(CellRef ref);
void ValPushCellAt(CellAddr addr);
// The same for a cell of range r, which may read a closed linked file.
CellRef ValCellRefIn(const RangeRecord& r, CellAddr addr);
void ValPushCellIn(const RangeRecord& r, CellAddr addr);

// ---- pops and reads ----
uint8_t ValPopReal(void* p10);
long double ValPopLongDouble();           // the number slot (0 for others)
// number: stores it, 1; blank/ERR/NA: as ValPopReal; strings: *text gets an
// owned string (StrPoolFree it) and 0xE0, or 0xC0 when no memory;
// reference: *ref gets the payload, 0.
uint8_t ValPopResult(void* p10, char** text, ValPayload* ref);
int16_t ValPopInt();
int32_t ValPopLong();
int16_t ValPopTrunc();
int32_t ValPopLongTrunc();
void ValPopFloat(void* p4);
int ValPopDouble(void* p8);
uint16_t ValPopPacked();
int ValPopDecimal(uint8_t* rec, int digits);
char* ValPopString();
ValPayload ValPopPayload();
ValPayload ValPayloadAt(int n);
int ValSign();
int ValCompareNumbers();
int ValCompareInt(int16_t v);
int ValCompare(int mode);
// The text of a string-kind value n places down ("" for other kinds).
const char* ValStringAt(int n);
long double ValNumberAt(int n);

// ---- stack shaping ----
void ValDrop();
void ValDrop2();
void ValDropN(int n);
void ValDropNPushErr(int n);
void ValCollapse(int n);
void ValSwap();
void ValExchange(int n);
void ValRemoveAt(int n);
void ValDup();
void ValPick(int n);
void ValPickWithSource(int n);
void ValPopTag();
void ValTopToErr();
void ValTopToNa();
void ValSetSource(CellAddr addr);  // source cell of the top value

// ---- string memory ----
char* StrPoolAlloc(size_t n);     // n + 1 bytes
void StrPoolFree(char* s);        // frees length + 1 bytes
char* StrDupFar(const char* s);   // owned copy, or null

// ---- evaluation scratch memory ----
ErrCode EvalScratchRegister(uint32_t nodeFar);
void EvalScratchRelease();
bool EvalScratchInUse();
// A reference payload resolved to a plain range (scratch copies and nodes).
ErrCode ValRefToRange(ValPayload ref, RangeRecord* out);

// ---- accumulation over a list of cells (statistical @functions) ----
using ValAccumFn = void (*)(void* ctx);
void ValPushCellListAccum(const CellRef* cells, int n, ValAccumFn fn, void* ctx, uint32_t* seen);

// ---- services of the worksheet model the stack and evaluator use ----
// The model fills these at start-up; tests fill fakes. Unset entries make
// cells read as empty and references fail to resolve.
struct CalcModelHooks {
    // CellRef of a cell (empty when none).
    CellRef (*cellRefAt)(CellAddr addr) = nullptr;
    // Cell type of a CellRef and a native pointer to its data.
    uint8_t (*cellTypeData)(CellRef ref, uint8_t** data) = nullptr;
    // Native pointer of a far address (the text of formula results).
    void* (*farPtr)(uint32_t far) = nullptr;
    // A reference node resolved to a plain, ordered range (0 or an ErrCode).
    ErrCode (*nodeToRange)(uint32_t nodeFar, RangeRecord* out) = nullptr;
    // Releases the evaluation's hold on a node.
    void (*nodeRelease)(uint32_t nodeFar) = nullptr;
    // Optional fast walk of the stored (non-empty) cells of a range in range
    // order; stops at the first nonzero answer, which it returns.
    int (*forEachStored)(const RangeRecord& r, int (*fn)(void* ctx, CellAddr, CellRef), void* ctx) = nullptr;
    // Optional faster walk for the list statistics: the stored words of a
    // range in range order, a column stretch at a time (empty words among
    // them); fn must store no cell. Stops at the first nonzero answer.
    int (*forEachRun)(const RangeRecord& r, int (*fn)(void* ctx, CellAddr first, const CellRef* words, uint32_t count),
                      void* ctx) = nullptr;
    // Optional view of the cell data for that walk: the addresses of the
    // model's segment-base and segment-tag tables, both indexed by the high
    // word of a cell's far address (the low word is the offset).
    uint8_t** const* heapSegBase = nullptr;
    uint8_t* const* heapSegTag = nullptr;
    // Optional: a count the model raises whenever a stored word changes or
    // a number's data is rewritten in place. While it stands still, a sum
    // of stored numbers taken earlier still holds.
    const uint32_t* cellsGeneration = nullptr;
    // Replaces the country driver's collation (tests). Modes as ValCompare.
    int (*collate)(const char* a, const char* b, int mode) = nullptr;
    // CellRef of a closed linked file's cached cell (its own numbering).
    CellRef (*linkCellRefAt)(int16_t link, CellAddr addr) = nullptr;
};
extern CalcModelHooks g_calcModel;
