// Toolkit objects, the class table and message dispatch.
//
// Every dialog page, control and step of dialog logic is an object stored,
// already laid out, inside a locked definition (see defs/cache.h). An object
// is addressed by a far address: the definition's selector and the object's
// offset, so that references between objects of one definition are 16-bit
// offsets and a far object fits the 32-bit l argument of a message.
//
// Behaviour belongs to a class slot (0..77). Each slot holds the class
// procedure and the handler currently called; until first use the handler is
// a thunk that initialises the class (message 2061) and then steps aside.
// Controls and menus plug their procedures in with DlgClassProcSet before the
// slot is used.
#pragma once

#include <cstdint>

#include "frame/keys/keycodes.h"
#include "platform/kernel/memory.h"
#include "platform/types.h"

using DlgFar = FARADDR;

// Class procedure: (object, window, message, w1, w2, l) -> 0 done, kDlgNotHandled,
// kDlgCancelled, another negative error code, or a small positive loop code.
using DlgClassProc = int16_t (*)(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2,
                                 uint32_t l);

constexpr int16_t kDlgNotHandled = -20;   // 65516: also "found" for queries
constexpr int16_t kDlgCancelled = -25;    // 65511: never shown as an error
constexpr int16_t kDlgErrMemory = -1;
constexpr int16_t kDlgErrAlreadySet = -500;   // the current error has been set

constexpr uint16_t kDlgClassSlots = 78;
constexpr uint16_t kDlgLinkFlag = 0x8000;     // bit 15 of an offset link
constexpr uint16_t kDlgControlSize = 56;
// The transcript's control: the key editor's page holds one object of this
// class; the command layer plugs its procedure in before that page loads.
constexpr uint16_t kDlgSlotTranscript = 22;

// The internal key codes the core interprets (Break, Escape, Enter) are
// the key translation's (frame/keys/keycodes.h).

// Message numbers.
enum : uint16_t {
    kDlgMsgGetValue = 1024,
    kDlgMsgSetValue = 1025,
    kDlgMsgButtonStyle = 1028,
    kDlgMsgStep = 2025,
    kDlgMsgIdleSame = 2026,
    kDlgMsgIdleChanged = 2027,
    kDlgMsgCreated = 2028,
    kDlgMsgClosed = 2029,
    kDlgMsgRefresh = 2031,
    kDlgMsgReadBack = 2032,
    kDlgMsgFocusGained = 2033,
    kDlgMsgFocusLost = 2034,
    kDlgMsgBind = 2036,
    kDlgMsgUnbind = 2037,
    kDlgMsgHelpContext = 2039,
    kDlgMsgMadeCurrent = 2040,
    kDlgMsgErrorText = 2041,
    kDlgMsgFirstStep = 2042,
    kDlgMsgNotify = 2043,
    kDlgMsgKeyUnhandled = 2044,
    kDlgMsgButtonObject = 2045,
    kDlgMsgFocusNotify = 2046,
    kDlgMsgReturned = 2057,
    kDlgMsgFirstActivation = 2058,
    kDlgMsgCommand = 2059,
    kDlgMsgCommandEnd = 2060,
    kDlgMsgClassInit = 2061,
    kDlgMsgClassEnd = 2062,
    kDlgMsgShow = 2070,
    kDlgMsgEnable = 2071,
    kDlgMsgQueryState = 2072,
    kDlgMsgRadioGroup = 2073,
    kDlgMsgPartner = 2074,
    kDlgMsgInitialFocus = 2076,
    kDlgMsgFindId = 2077,
    kDlgMsgCommandKeyUp = 2078,
    kDlgMsgCommandEnd8 = 2079,
    kDlgMsgPageToShow = 2087,
    kDlgMsgCreated2 = 2089,
    kDlgMsgResume = 2090,
    kDlgMsgClassReady = 2092,
    kDlgMsgBase3 = 2093,
    kDlgMsgMouseOutside = 2094,
    kDlgMsgBreakToMenu = 2118,
    kDlgMsgFocusDefault = 2121,
    kDlgMsgAutoBits = 2122,
    kDlgMsgFilterInside = 2127,
    kDlgMsgFilterRefuse = 2129,
    kDlgMsgNewDefault = 2130,
    kDlgMsgChangeClass = 2145,
    kDlgMsgQueuedCommand = 2163,
    kDlgMsgForgetWindow = 2164,
    kDlgMsgSetBit1 = 2166,
};

// Codes of message 2043 (w2).
enum : uint16_t {
    kDlgNotifyActivated = 3,
    kDlgNotifyClicked = 4,
    kDlgNotifyValueSet = 5,
    kDlgNotifyKeyOffered = 10,
    kDlgNotifyFocusAway = 12,
    kDlgNotifyPageOpened = 13,
};

// Control-object fields (offsets in the 56-byte control object).
enum : uint16_t {
    kObjFlags = 0,
    kObjClass = 1,
    kObjPage = 2,
    kObjId = 4,
    kObjState = 6,
    kObjTriggers = 8,
    kObjTriggerCount = 10,
    kObjSiblingCount = 11,
    kObjSiblings = 12,
    kObjWindow = 14,
    kObjDefault = 16,
    kObjPrev = 18,
    kObjNext = 20,
    kObjDefaultLink = 22,
    kObjGroupBack = 24,
    kObjGroupFwd = 25,
    kObjValue = 26,
    kObjPartner = 34,
    kObjChildren = 36,
    kObjClassWord = 38,
    kObjFlagWord = 42,
    kObjBehaviour = 46,
    kObjPicture = 50,
};

// State bits (offset 6).
enum : uint16_t {
    kStateBit1 = 0x0001,
    kStateCreated = 0x0002,
    kStateFocus = 0x0004,
    kStateHidden = 0x0020,
    kStateDisabled = 0x0040,
    kStateNoMnemonic = 0x0080,
    kStateExcluded = 0x0100,
    kStateAutoA = 0x0200,
    kStateAutoB = 0x0400,
    kStateShowPending = 0x0800,
    kStateEnablePending = 0x1000,
    kStateInitHidden = 0x4000,
    kStateInitDisabled = 0x8000,
};

// Bytes of an object, far addresses inside its definition.
inline uint8_t* DlgBytes(DlgFar object) { return static_cast<uint8_t*>(FarPtr(object)); }
inline DlgFar DlgAt(DlgFar inSegmentOf, uint16_t offset) {
    return offset == 0 ? 0 : MakeFar(FarSelector(inSegmentOf), offset);
}
uint8_t DlgRd8(DlgFar object, uint16_t field);
uint16_t DlgRd16(DlgFar object, uint16_t field);
uint32_t DlgRd32(DlgFar object, uint16_t field);
void DlgWr8(DlgFar object, uint16_t field, uint8_t value);
void DlgWr16(DlgFar object, uint16_t field, uint16_t value);
void DlgWr32(DlgFar object, uint16_t field, uint32_t value);
inline uint8_t DlgClassOf(DlgFar object) { return DlgRd8(object, kObjClass); }
inline uint16_t DlgStateOf(DlgFar object) { return DlgRd16(object, kObjState); }
void DlgStateSet(DlgFar object, uint16_t bits);
void DlgStateClear(DlgFar object, uint16_t bits);
// The page record of the object (definition + the offset at 2), 0 when none.
DlgFar DlgPageOf(DlgFar object);
bool DlgIsFocusable(DlgFar object);

// The class table.
void DlgClassTableReset();                     // every slot back to its thunk
void DlgClassProcSet(uint16_t slot, DlgClassProc proc);
DlgClassProc DlgClassProcGet(uint16_t slot);
bool DlgClassInitialised(uint16_t slot);
// The instances handed to class initialisation: the program's, and the
// resource library's for slot 46.
void DlgClassInstancesSet(HINSTANCE program, HINSTANCE resourceLibrary);

int16_t DlgSend(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t DlgSlotCall(uint16_t slot, DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2,
                    uint32_t l);
int16_t DlgClassBroadcast(HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t DlgSendToArray(DlgFar first, uint16_t count, HWND window, uint16_t message, uint16_t w1, uint16_t w2,
                       uint32_t l);
int16_t DlgBroadcast(DlgFar first, uint16_t count, HWND window, uint16_t message, uint16_t w1, uint16_t w2,
                     uint32_t l);
using DlgObjectVisitor = int16_t (*)(DlgFar object, uint16_t a, uint16_t b);
int16_t DlgForEachObject(DlgFar first, uint16_t count, DlgObjectVisitor visit, uint16_t a, uint16_t b);

// Default class procedures.
int16_t DlgObjectDefault(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t DlgBaseDefault(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t DlgResetDefault(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);
int16_t DlgResetControlDefault(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2,
                               uint32_t l);
int16_t DlgNullProc(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l);

// Focus walks.
struct DlgWindowRecord;
void DlgSetCurrent(DlgWindowRecord* record, DlgFar object);
int16_t DlgMoveFocus(DlgWindowRecord* record, DlgFar current, DlgFar targetWithFlag);
DlgFar DlgSiblingStep(DlgFar object, uint32_t code);   // result may carry bit 15 in its offset
DlgFar DlgGroupStep(DlgFar page, DlgFar start, uint16_t backwards);
int16_t DlgFocusStep(DlgFar object, uint32_t code);
DlgFar DlgKeyLookup(DlgFar keyList, DlgFar targetList, uint32_t key);
// A link with its flag: offset in the low 15 bits, flag in bit 15.
inline bool DlgLinkHasFlag(DlgFar link) { return (FarOffset(link) & kDlgLinkFlag) != 0; }
inline DlgFar DlgLinkStrip(DlgFar link) {
    return link == 0 ? 0 : MakeFar(FarSelector(link), FarOffset(link) & 0x7FFF);
}

// Far-addressable result cells (4 bytes each, n = 0..7) for the query
// messages that write an object through l (2076, 2077).
DlgFar DlgScratchCell(uint16_t n);
