// The binary interface between the host and its add-ins, shared with the
// add-in libraries (they include this header and link nothing of the host).
//
// Everything crosses as 16-bit words and far addresses (selector:offset of
// the platform's selector table); records the add-ins share are bytes at
// fixed offsets. Entry points are native function pointers in the vector's
// slots, whose slot numbers are the byte offsets of the original vector / 4.
// There is no stack switching here: an add-in runs on the one native stack
// of the thread that calls it, so the saved stack pointers and segments of
// the records are kept only as fields that nothing switches to.
#pragma once

#include <cstdint>
#include <cstring>

using AddinFar = uint32_t;

// ---- Routines the host calls through the gate ---------------------------------
// Arguments arrive as the bytes a caller pushed, first argument first,
// little-endian words; far addresses as offset word then selector word.
using AddinRoutine = uint32_t (*)(const uint8_t* args, uint16_t bytes);
// Handler of one host service: its argument words, first argument first.
using HostHandler = uint32_t (*)(const uint16_t* words);

// ---- The host service vector ---------------------------------------------------
constexpr int kHostVectorSlots = 37;
enum HostSlot : int {
    kSlotPrompt = 0,            // uint32_t (AddinFar request)
    kSlotCallGate = 1,          // uint32_t (AddinFar record, AddinRoutine, uint16_t bytes, const uint8_t* args)
    kSlotCallbackCancel = 2,    // AddinFar (uint16_t mask, AddinFar node)
    kSlotYield = 3,             // uint16_t ()
    kSlotRaiseError = 4,        // void (uint16_t code)
    kSlotEndSelf = 5,           // uint16_t ()
    kSlotFirstRecord = 6,       // AddinFar ()
    kSlotFindRecord = 7,        // AddinFar (uint16_t id)
    kSlotIdentity = 8,          // AddinFar ()
    kSlotCallbackRegister = 9,  // AddinFar (uint16_t group, uint16_t mask, uint16_t claiming,
                                //           AddinRoutine, AddinFar node, AddinFar owner, AddinFar user)
    kSlotRegisterFunction = 11, // uint16_t (AddinFar name, uint16_t args, AddinFar types,
                                //           uint16_t kind, uint32_t flags, AddinRoutine)
    kSlotUndoRecord = 12,       // uint16_t (AddinFar data, uint16_t size)
    kSlotCallbacksDrop = 13,    // void (uint16_t id)
    kSlotDispatch = 14,         // uint32_t (uint16_t service, uint16_t count, const uint16_t* words)
    kSlotDispatchSwitched = 15, // the same
    kSlotHostRecord = 16,       // data: the host application record
    kSlotSetErrorText = 17,     // uint16_t (AddinFar text) -> 3
    kSlotRecordCreate = 18,     // AddinFar (AddinFar binding, AddinFar record)
    kSlotRecordUnlink = 19,     // void (uint16_t id)
    kSlotEventBroadcast = 20,   // uint16_t (AddinFar eventRecord)
    kSlotSelectors = 21,        // data: host data selector (low word), stack selector (high word)
    kSlotCallDepth = 23,        // uint16_t ()
    kSlotCurrentRecord = 24,    // AddinFar ()
    kSlotInvokeSix = 25,        // uint16_t (uint16_t id)
    kSlotFramePush = 28,        // void (AddinFar frame, AddinFar record)
    kSlotFramePop = 29,         // void (AddinFar frame, uint16_t keepStack)
    kSlotServiceSet = 30,       // void (HostHandler, int16_t n)
    kSlotServiceGet = 31,       // HostHandler (int16_t n)
    kSlotEventNotify = 32,      // uint16_t (uint16_t event, AddinFar args)
    kSlotEventNotifyPost = 33,  // uint16_t (uint16_t event, uint16_t result, AddinFar args)
    kSlotCatchAll = 34,         // data: the catch-all handler cell
    kSlotCatchAllCell = 35,     // data: address of the catch-all cell
    kSlotServiceTable = 36,     // data: the host service table
};

struct HostServiceVector {
    void* slots[kHostVectorSlots];
    // Behind the slots.
    uint16_t stackFloor;       // the answer of service 320
    uint16_t lastId;           // the last add-in id given out
    AddinFar firstRecord;      // head of the chain of loaded records
    void* hostRecord;
};

using HostDispatchFn = uint32_t (*)(uint16_t service, uint16_t count, const uint16_t* words);
using HostCallGateFn = uint32_t (*)(AddinFar record, AddinRoutine routine, uint16_t bytes, const uint8_t* args);
using HostRaiseErrorFn = void (*)(uint16_t code);
using HostWordFn = uint16_t (*)();
using HostFarFn = AddinFar (*)();
using HostFindRecordFn = AddinFar (*)(uint16_t id);
using HostCallbackRegisterFn = AddinFar (*)(uint16_t group, uint16_t mask, uint16_t claiming, AddinRoutine routine,
                                            AddinFar node, AddinFar owner, AddinFar user);
using HostCallbackCancelFn = AddinFar (*)(uint16_t mask, AddinFar node);
using HostCallbacksDropFn = void (*)(uint16_t id);
using HostRegisterFunctionFn = uint16_t (*)(AddinFar name, uint16_t args, AddinFar types, uint16_t kind,
                                            uint32_t flags, AddinRoutine routine);
using HostSetErrorTextFn = uint16_t (*)(AddinFar text);
using HostEventBroadcastFn = uint16_t (*)(AddinFar eventRecord);
using HostUndoRecordFn = uint16_t (*)(AddinFar data, uint16_t size);
using HostServiceSetFn = void (*)(HostHandler handler, int16_t n);
using HostServiceGetFn = HostHandler (*)(int16_t n);
using HostFramePushFn = void (*)(AddinFar frame, AddinFar record);
using HostFramePopFn = void (*)(AddinFar frame, uint16_t keepStack);

// ---- Host services -------------------------------------------------------------
constexpr int kHostServiceCount = 1209;
// A service word with bit 15 set reaches the catch-all handler.
constexpr uint16_t kServiceCatchAll = 0x8000;

// ---- The driver record (300 bytes) ---------------------------------------------
constexpr uint16_t kRecordSize = 300;
constexpr int kAddinRecNext = 0;          // far
constexpr int kAddinRecMarker = 4;        // i16
constexpr int kAddinRecRegistered = 6;    // i16, -1 once registered
constexpr int kAddinRecStackLimit = 12;
constexpr int kAddinRecId = 14;
constexpr int kAddinRecStackPtr = 16;
constexpr int kAddinRecStackSeg = 18;
constexpr int kAddinRecDataSeg = 20;
constexpr int kAddinRecBinding = 22;      // 22 bytes
constexpr int kAddinRecPath = 44;         // 80 bytes
constexpr int kAddinRecPathSize = 80;
constexpr int kAddinRecUndoEntry = 124;   // 0 here: the undo callback is the export _XDV_UNDO
constexpr int kAddinRecName = 208;        // 18 bytes
constexpr int kAddinRecNameSize = 18;
constexpr int kAddinRecHostSize = 226;
constexpr int kAddinRecNoSecondStage = 230;

// Call markers.
constexpr int16_t kMarkInit = -100;
constexpr int16_t kMarkInvoke = -101;
constexpr int16_t kMarkTerm = -102;
constexpr int16_t kMarkExit = -103;
constexpr int16_t kMarkEntry = -3;
constexpr int16_t kMarkUndo = -2;

// Driver entries, by ordinal: 1 init (vector far, 4 bytes), 2 invoke (one
// word), 3 term (none) through the gate; 4 data called directly with the
// vector's far address, answering the far address of the add-in's record.
// An add-in that writes undo records exports "_XDV_UNDO", called through
// the gate on undo with the payload's far address and its size (6 bytes).
using AddinDataFn = AddinFar (*)(AddinFar vector);

// The event descriptor (6 bytes) and the event record (8 bytes) of a
// callback: descriptor far, operation data far.
constexpr int kEvEvent = 0;
constexpr int kEvPhase = 2;
constexpr int kEvAnswer = 4;

// ---- Byte access ------------------------------------------------------------------
inline uint16_t AbiGetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t AbiGetU32(const uint8_t* p) {
    return static_cast<uint32_t>(AbiGetU16(p)) | (static_cast<uint32_t>(AbiGetU16(p + 2)) << 16);
}
inline void AbiPutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void AbiPutU32(uint8_t* p, uint32_t v) {
    AbiPutU16(p, static_cast<uint16_t>(v));
    AbiPutU16(p + 2, static_cast<uint16_t>(v >> 16));
}
// A far address as two argument words (offset first, then selector).
inline AddinFar AbiFarFromWords(const uint16_t* w) { return static_cast<AddinFar>(w[0]) | (static_cast<AddinFar>(w[1]) << 16); }
// A native entry point of an add-in as four argument words (lowest first);
// null when the words are 0.
inline AddinRoutine AbiRoutineFromWords(const uint16_t* w) {
    uint64_t routine = 0;
    for (int i = 0; i < 4; ++i) routine |= static_cast<uint64_t>(w[i]) << (16 * i);
    return reinterpret_cast<AddinRoutine>(static_cast<uintptr_t>(routine));
}
inline void AbiFarToWords(AddinFar f, uint16_t* w) {
    w[0] = static_cast<uint16_t>(f);
    w[1] = static_cast<uint16_t>(f >> 16);
}
