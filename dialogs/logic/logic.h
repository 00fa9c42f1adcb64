// Dialog logic: the action classes that walk a window's program, the trigger
// stack on which calls and triggers save the program counter, the queue of
// fired triggers, and the running of menu commands through their bindings.
#pragma once

#include <cstdint>

#include "dialogs/object/object.h"

struct DlgWindowRecord;

// Trigger events fired by the core.
enum : uint16_t {
    kTrigAutomatic = 1,
    kTrigFocusGained = 2,
    kTrigFocusLost = 3,
    kTrigBound = 10,
    kTrigPageOpened = 0x8009,
};

int16_t TriggerFire(DlgFar object, uint16_t event);
int16_t DlgTriggerQueueAdd(DlgWindowRecord* record, uint16_t pageId, DlgFar action, uint16_t continueFlag);
int16_t DlgTriggerQueueRun();
uint16_t DlgTriggerQueueCount();
void DlgTriggerQueueFree();
int16_t DlgTriggerRun(DlgWindowRecord* record, uint16_t pageId, uint16_t offset);

int16_t TriggerPush(DlgFar object, HINSTANCE module);
int16_t TriggerPop(DlgFar* object, HINSTANCE* module);
DlgFar TrigArgPeek(uint16_t n);
int16_t TriggerPopPairs(uint16_t n);
void TriggerPopAll();
void TriggerFree();
uint16_t TriggerDepth();
DlgFar DlgResumeMarker();
uint8_t DlgLastReturnClass();

int16_t MenuCommandRun(DlgWindowRecord* record, uint16_t command, uint16_t source, uint16_t restrict);
// Whether the window's kind binds an action to the command (its menu item,
// accelerator or button runs through the toolkit).
bool MenuCommandBound(DlgWindowRecord* record, uint16_t command);
int16_t DlgFocusStepFrom(DlgFar object, uint16_t noStep, uint32_t key);

// Class procedures of the actions (plugged into their slots at start).
int16_t DlgOpenPageProc(DlgFar, HWND, uint16_t, uint16_t, uint16_t, uint32_t);
int16_t DlgClosePageProc(DlgFar, HWND, uint16_t, uint16_t, uint16_t, uint32_t);
int16_t DlgCallProc(DlgFar, HWND, uint16_t, uint16_t, uint16_t, uint32_t);
int16_t DlgReturnProc(DlgFar, HWND, uint16_t, uint16_t, uint16_t, uint32_t);
int16_t DlgResumeProc(DlgFar, HWND, uint16_t, uint16_t, uint16_t, uint32_t);
int16_t DlgSetStateProc(DlgFar, HWND, uint16_t, uint16_t, uint16_t, uint32_t);
int16_t DlgSendMessageProc(DlgFar, HWND, uint16_t, uint16_t, uint16_t, uint32_t);
int16_t DlgWindowMethodProc(DlgFar, HWND, uint16_t, uint16_t, uint16_t, uint32_t);
int16_t DlgSwitchProc(DlgFar, HWND, uint16_t, uint16_t, uint16_t, uint32_t);
int16_t DlgReturnValueProc(DlgFar, HWND, uint16_t, uint16_t, uint16_t, uint32_t);
int16_t DlgRestartPageProc(DlgFar, HWND, uint16_t, uint16_t, uint16_t, uint32_t);
int16_t DlgNoOpProc(DlgFar, HWND, uint16_t, uint16_t, uint16_t, uint32_t);
