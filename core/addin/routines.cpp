// Routine handles. Records that add-ins share with the host keep a routine
// in a 4-byte field (a prompt request's answer routine, for one), but an
// add-in's routine here is a native entry point of eight bytes. So the
// add-in registers the routine first and writes the 32-bit handle it gets
// into the field; the host looks the handle up before every call.
//
// A handle is the slot's number in its low word and the slot's generation
// in its high word: a slot is reused once its add-in is gone, and a handle
// kept from the earlier owner then names no routine and is refused rather
// than calling into a library that has been unloaded.
#include <vector>

#include "core/addin/host.h"

namespace {

struct RoutineSlot {
    AddinRoutine routine = nullptr;
    uint16_t owner = 0;
    uint16_t generation = 0;
};

std::vector<RoutineSlot>& Slots() {
    static std::vector<RoutineSlot> slots;
    return slots;
}

constexpr size_t kMaxSlots = 0xFFFF;

RoutineSlot* SlotOf(uint32_t handle) {
    uint32_t index = handle & 0xFFFF;
    if (index == 0 || index > Slots().size()) return nullptr;
    RoutineSlot& s = Slots()[index - 1];
    if (s.routine == nullptr || s.generation != (handle >> 16)) return nullptr;
    return &s;
}

// 704: the routine as four words (lowest first) -> its handle, owned by the
// add-in being called; 0 for a null routine or a full table.
uint32_t SvcRoutineHandle(const uint16_t* w) {
    AddinFar current = AddinCurrentRecord();
    uint16_t owner = current != 0 ? RecordId(current) : 0;
    int client = LciCallingClient();
    if (current == 0 && client >= 0) owner = static_cast<uint16_t>(kRoutineOwnerClient | (client & 0x7FFF));
    return AddinRoutineHandle(owner, AbiRoutineFromWords(w));
}

// A client add-in's routine is called while its library still holds it.
bool ClientLoaded(uint16_t owner) {
    int index = owner & 0x7FFF;
    for (const AddinListEntry* e : AddinLoadedList())
        if (e->clientIndex == index) return true;
    return false;
}

}  // namespace

uint32_t AddinRoutineHandle(uint16_t owner, AddinRoutine routine) {
    if (routine == nullptr) return 0;
    std::vector<RoutineSlot>& slots = Slots();
    // The same routine of the same owner keeps its handle.
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].routine == routine && slots[i].owner == owner)
            return static_cast<uint32_t>(i + 1) | (static_cast<uint32_t>(slots[i].generation) << 16);
    }
    size_t index = slots.size();
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].routine == nullptr) {
            index = i;
            break;
        }
    }
    if (index == slots.size()) {
        if (slots.size() >= kMaxSlots) return 0;
        slots.push_back(RoutineSlot{});
    }
    RoutineSlot& s = slots[index];
    s.routine = routine;
    s.owner = owner;
    return static_cast<uint32_t>(index + 1) | (static_cast<uint32_t>(s.generation) << 16);
}

AddinRoutine AddinRoutineOf(uint32_t handle, uint16_t* owner) {
    RoutineSlot* s = SlotOf(handle);
    if (s == nullptr) return nullptr;
    if (owner != nullptr) *owner = s->owner;
    return s->routine;
}

ErrCode AddinRoutineCall(uint32_t handle, const uint8_t* args, uint16_t bytes, uint32_t* result) {
    uint16_t owner = 0;
    AddinRoutine routine = AddinRoutineOf(handle, &owner);
    if (routine == nullptr) return kErrAddinRoutineUnknown;
    uint32_t r = 0;
    if (owner == 0 || (owner & kRoutineOwnerClient) != 0) {
        // The host's own routines and those of client add-ins (which the
        // gate does not call) are called directly.
        if (owner != 0 && !ClientLoaded(owner)) return kErrAddinRoutineUnknown;
        r = routine(bytes > 0 ? args : nullptr, bytes);
    } else {
        AddinFar record = AddinFindRecord(owner);
        if (record == 0) return kErrAddinRoutineUnknown;
        r = AddinCallGate(record, routine, bytes, args);
    }
    if (result != nullptr) *result = r;
    return kErrOk;
}

void AddinRoutineHandlesRelease(uint16_t owner) {
    if (owner == 0) return;
    for (RoutineSlot& s : Slots()) {
        if (s.routine != nullptr && s.owner == owner) {
            s.routine = nullptr;
            s.owner = 0;
            ++s.generation;
        }
    }
}

void AddinRoutineHandleRelease(uint32_t handle) {
    if (RoutineSlot* s = SlotOf(handle)) {
        s->routine = nullptr;
        s->owner = 0;
        ++s->generation;
    }
}

void AddinRoutinesInstall() { HostServiceInstall(kServiceRoutineHandle, SvcRoutineHandle, 4); }

void AddinRoutinesReset() { Slots().clear(); }
