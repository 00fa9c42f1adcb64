// The toolkit's run time: size-tagged memory blocks, lists with a cursor, the
// event fetch every object reads its keys through, the toolkit loop that
// steps the current object of the current window, the idle pass, and the
// dispatch that lets a command interrupt a window's program and resume it.
//
// A block carries its total size in a 4-byte header in front of the caller's
// bytes, so that it goes back to the pool with the size it came with. The
// header's size is a 16-bit quantity in the pool: a request whose size plus
// header would not fit 16 bits is refused, not wrapped.
#pragma once

#include <cstdint>

#include "dialogs/object/object.h"

// Memory blocks (zero-filled).
void* MemAllocBlock(uint16_t size);
void MemFreeBlock(void* block);
void* MemReallocBlock(void* block, uint16_t newSize);
uint16_t MemBlockSize(const void* block);

// Lists: nodes carry {previous, next}; the head keeps first, last and a cursor.
struct DlgListNode {
    DlgListNode* prev = nullptr;
    DlgListNode* next = nullptr;
};
struct DlgListHead {
    DlgListNode* first = nullptr;
    DlgListNode* last = nullptr;
    DlgListNode* cursor = nullptr;
};
void ListClear(DlgListHead* head);
DlgListNode* ListFirst(DlgListHead* head);
DlgListNode* ListLast(DlgListHead* head);
DlgListNode* ListNext(DlgListHead* head);
void ListSetCursor(DlgListHead* head, DlgListNode* node);
void ListInsertBefore(DlgListHead* head, DlgListNode* node);
void ListInsertAfter(DlgListHead* head, DlgListNode* node);
DlgListNode* ListUnlink(DlgListHead* head, DlgListNode* node);

// Growable arrays of fixed-size elements (return stacks).
struct DlgGrowArray {
    uint16_t count = 0;
    uint16_t elementSize = 0;
    uint16_t step = 0;
    uint16_t capacity = 0;
    uint8_t* data = nullptr;   // a toolkit memory block
};
int16_t DlgGrowArrayInit(DlgGrowArray* array, uint16_t elementSize, uint16_t step);
int16_t DlgGrowArrayPush(DlgGrowArray* array, const void* element);
int16_t DlgGrowArrayPop(DlgGrowArray* array, void* destination);
void DlgGrowArrayFree(DlgGrowArray* array);

// Event classes of DlgNextEvent.
enum : uint16_t {
    kDlgEventKey = 0,
    kDlgEventYield = 1,
    kDlgEventNone = 2,
    kDlgEventLeave = 5,
    kDlgEventDeferred = 14,
};

// A source of keys to feed again (a typed-text collector that gave up).
struct DlgTypedSource {
    const char* text = nullptr;       // TMBCS text, zero-terminated
    const uint16_t* shown = nullptr;  // shown character of each key
    uint16_t* index = nullptr;        // read index, advanced per key
};

struct DlgRuntime {
    uint16_t readyState = 0;
    uint16_t firstPass = 0;
    uint16_t idleDone = 0;
    int16_t lastStep = 0;
    uint16_t mouseLatch = 0;
    DlgTypedSource typed;
    bool typedSet = false;
    uint16_t menuCommandGuard = 0;
    uint16_t dialogOpen = 0;
    uint16_t pageToShow = 0;      // set by a step before loop code 11
    uint16_t undoUnitFlag = 0;
};
DlgRuntime& DlgRt();
void DlgRuntimeReset();

uint16_t DlgNextEvent(uint32_t* key, uint16_t* shown);
void DlgKeyToMenu(uint32_t key);
void DlgQueueKey(uint16_t key, uint16_t notify);
uint32_t DlgKeyMsgTranslate(UINT message, WPARAM wParam, LPARAM lParam);
void DlgKeysDrain();
uint16_t MouseClickLatch(uint16_t what);

int DlgRun();
int16_t DlgIdlePass();
uint16_t DlgAtRest();
int16_t DlgDispatchCommand(uint16_t flags, uint32_t data);
int16_t DlgEndCommandAsk(uint16_t flags);
int16_t DlgEndCommand(uint16_t flags);
void DlgHelp(uint16_t topic);
void ReadyStateSet(uint16_t value);
void DlgRequestContinue();
// Shows the error box for a window record (hooked); nonzero = stop.
int DlgErrorBox(DlgWindowRecord* record);
// Reports a negative toolkit code other than "not handled" and "cancelled".
void DlgReport(int16_t code);
