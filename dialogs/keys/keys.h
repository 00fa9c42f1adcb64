// Window key maps and typed-text collectors.
//
// Every window kind's program starts at a key map (class 9): while the window
// waits for the user it sits there, and each step fetches one key and decides
// what it starts. While a macro types into the window, a collector (class 76
// for command text, 77 for go-to text) gathers typed keys until a special key
// ends the collection.
#pragma once

#include <cstdint>

#include "dialogs/object/object.h"

struct DlgWindowRecord;

constexpr uint16_t kCollectTextBytes = 252;

// Key-map targets that are not objects.
constexpr uint16_t kKeyTargetHandOn = 0xFFFF;   // -1
constexpr uint16_t kKeyTargetBeep = 0xFFFE;     // -2
constexpr uint16_t kKeyTargetIgnore = 0xFFFD;   // -3

int16_t DlgKeyMapProc(DlgFar, HWND, uint16_t, uint16_t, uint16_t, uint32_t);
int16_t DlgCollectorProc(DlgFar, HWND, uint16_t, uint16_t, uint16_t, uint32_t);
int16_t DlgCollectStart(DlgWindowRecord* record, DlgFar keyMap, uint16_t cls, uint32_t firstKey, uint16_t shown);

// The one collector record (its head is a toolkit object).
DlgFar DlgCollector();
const char* DlgCollectorText();
uint16_t DlgCollectorCount();

// What the key map asks of the sheet and command layers (app installs).
struct DlgKeyMapHooks {
    int (*menuCommand)(DlgWindowRecord* record, uint16_t command) = nullptr;   // 546 etc.
    int (*gotoText)(const char* text) = nullptr;            // 0 moved there
    int (*enterText)(const char* text) = nullptr;           // 0 entered
    int (*protectedCell)() = nullptr;                       // nonzero: refuse typing
    void (*undoBegin)() = nullptr;
    void (*macroResume)() = nullptr;
    void (*cursorReady)() = nullptr;
};
void DlgKeyMapHooksSet(const DlgKeyMapHooks& hooks);
