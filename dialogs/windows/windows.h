// Window kinds, window records, the context and the deferred queue.
//
// A kind says what sort of window runs (worksheet, chart, drawing, query, key
// editor): its menu, accelerators, command page, method procedure and the
// program counter into its dialog logic. A record is one window of a kind.
// Operations that would pull a window from under running dialog logic are
// queued and run only when the current window waits at its key map.
//
// Kinds and records live in memory as C++ records; where a 32-bit far
// pointer to one must be stored (a window's extra bytes, a page record, a
// definition's owner tag, a queue entry) its tag stands for it.
#pragma once

#include <cstdint>

#include "dialogs/hooks.h"
#include "dialogs/object/object.h"
#include "dialogs/runtime/runtime.h"

struct DlgWindowKind {
    DlgListNode node;                 // in the context's list of kinds
    uint32_t tag = 0;
    HINSTANCE module = 0;
    uint16_t bindingsId = 0;
    uint16_t menuId = 0;
    uint16_t accelId = 0;
    HACCEL accel = 0;                 // the kind's table, loaded on its first switch
    uint16_t kindId = 0;
    uint16_t extraBindingId = 0;
    uint16_t value1 = 0;
    uint16_t commandPageId = 0;
    DlgMethodProc method = nullptr;
    DlgListHead windows;
    DlgListHead methodChain;
    DlgGrowArray returnStack;
    HINSTANCE currentModule = 0;
    DlgFar counter = 0;               // program counter: the current object
    DlgFar previousCounter = 0;
    uint16_t iconSet = 0;
    uint16_t value2 = 0, value3 = 0;
    char name[40] = {};
    char secondName[40] = {};
    char helpFile[40] = {};
    DlgWindowRecord* lastWindow = nullptr;
    HMENU menu = 0;
    DlgFar menuDefinition = 0;
    DlgFar statusDefinition = 0;
    DlgFar commandPage = 0;
    DlgFar extraBinding = 0;
    uint8_t flags = 0;                // bit 0: command page initialised
    void* block = nullptr;
    bool ownsMenu = false;
};

struct DlgWindowRecord {
    DlgListNode kindNode;
    DlgListNode activeNode;
    HWND window = 0;
    DlgWindowKind* kind = nullptr;    // current kind
    DlgWindowKind* home = nullptr;    // the kind it was created with
    uint32_t tag = 0;
};

// Deferred operations.
enum : uint16_t {
    kDeferDestroy = 1,
    kDeferActivate = 2,
    kDeferKindSwitch = 4,
    kDeferRecord3820 = 8,
    kDeferRecord3819 = 16,
};

struct DlgContext {
    DlgFar definition = 0;            // the context definition (kind 8)
    HWND frame = 0;
    HWND mdiClient = 0;
    DlgWindowRecord* current = nullptr;
    DlgWindowKind* worksheetKind = nullptr;
    DlgWindowRecord* currentWorksheet = nullptr;
    DlgFar commandTarget = 0;
    DlgListHead kinds;
    DlgListHead active;               // records, most recently active first
    uint16_t captionButton = 0, frameX = 0, frameY = 0, borderX = 0, borderY = 0, caption = 0, closeWidth = 0;
    uint32_t pastePending = 0;
    HMENU frameMenu = 0;
    HACCEL frameAccel = 0;            // the table the frame installed with its menu
    DlgFar commandPageInForce = 0;
    uint16_t embeddedPage = 0, embeddedMenu = 0, embeddedKind = 0, embeddedStatus = 0, embeddedBinding = 0;
    DlgFar binding = 0;
    int16_t mode = -1;
    DlgWindowKind* modeKinds[5] = {};
    uint8_t* deferred = nullptr;      // 6-byte entries {u32 tag, u16 operation}
    uint16_t deferredCapacity = 0;
    uint16_t deferredCount = 0;
    uint16_t deferredIndex = 0;
    uint16_t deferredNesting = 0;
};
DlgContext& DlgCtx();
// Clears the context and frees its queue (shut-down and tests).
void DlgContextClear();

// Tags stand for kinds and records where 32 bits must hold them.
DlgWindowKind* DlgKindFromTag(uint32_t tag);
DlgWindowRecord* DlgRecordFromTag(uint32_t tag);

int16_t DlgContextInit(HWND frame, HWND mdiClient);

DlgWindowKind* DlgWindowKindCreate(HINSTANCE module, uint16_t id, DlgMethodProc method);
void DlgWindowKindDestroy(DlgWindowKind* kind);
DlgWindowKind* DlgWindowKindFind(const char* name);
DlgMethodProc DlgWindowKindSetMethod(DlgWindowKind* kind, DlgMethodProc method);
int16_t DlgMethodHookPush(DlgWindowKind* kind, DlgMethodProc method, void** hook);
void DlgMethodHookPop(void* hook);
int32_t DlgMethodCall(DlgWindowRecord* record, uint16_t method, uint32_t a1, uint32_t a2);
int32_t DlgKindMethodCall(DlgWindowKind* kind, DlgWindowRecord* record, uint16_t method, uint32_t a1,
                          uint32_t a2);
int32_t DlgMethodCallSaved(void* hook, DlgWindowRecord* record, uint16_t method, uint32_t a1, uint32_t a2);

DlgWindowRecord* DlgWindowRecordCreate(DlgWindowKind* kind);
void DlgWindowRecordDestroy(DlgWindowRecord* record);
void DlgWindowRecordDestroyLater(DlgWindowRecord* record);
uint32_t DlgWindowAttach(HWND window, DlgWindowRecord* record);
DlgWindowRecord* WndGetLong0(HWND window);
int16_t DlgWindowActivate(DlgWindowRecord* record);
void DlgWindowActivateNow(DlgWindowRecord* record);
void DlgKindSwitchByMode(int16_t oldMode, int16_t newMode);
void DlgKindSwitch(DlgWindowKind* oldKind, DlgWindowKind* newKind);
void DlgWindowRestart(DlgWindowRecord* record);
DlgWindowRecord* DlgTopWindow();
uint16_t DlgIsWorksheetCurrent();
HINSTANCE DlgPageModule(DlgWindowRecord* record, uint16_t pageId);

void DlgDeferredAppend(uint32_t object, uint16_t operation);
void DlgDeferredAppendAndContinue(uint32_t object, uint16_t operation);
void DlgDeferredRun();

// Open dialog pages, bottom to top (at most 10).
int16_t DlgModelessPush(DlgFar page);
int16_t DlgModelessPop(DlgFar* page);
uint16_t DlgModelessCount();
DlgFar DlgModelessAt(uint16_t n);    // 1 = top
int16_t DlgModelessCreateAll();
int16_t DlgModelessShowAll();
void DlgHideAll();
BOOL DlgDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void DlgWindowCenter(HWND window, const RECT* rect);
void DlgWindowOffScreen(HWND window);

// Accelerator suspension.
void AccelSuspend();
void AccelResume();
HACCEL AccelCurrent();
HACCEL AccelSuspendedTable();         // the table a suspension will bring back
uint16_t AccelDepth();
void AccelSet(HACCEL accel);         // the current table, depth 0
// While suspended at any depth: depth 1 with this table saved for the resume.
void AccelReplaceSuspended(HACCEL accel);

int16_t DlgCallWndProc(DlgFar object, WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       uint16_t flag, LRESULT* result);
int DlgSysCommandFilter(DlgWindowRecord* record, UINT command);
