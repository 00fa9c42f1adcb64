// The class table and the sending primitives.
#include <array>
#include <utility>

#include "core/app/errors.h"
#include "core/memory/farmem.h"
#include "dialogs/defs/defs.h"
#include "dialogs/keys/keys.h"
#include "dialogs/logic/logic.h"
#include "dialogs/object/object.h"
#include "dialogs/runtime/runtime.h"

// Reads and writes object fields by far address and carries messages to the procedure of the
// object's class. DlgSend picks the slot and DlgSlotCall calls its current procedure, which at
// first is a thunk: it initialises the class, puts the real procedure in its place and passes the
// message on, so later messages go straight there. The table fills itself on first use. The array
// and tree walks are built on the same calls and stop at the first nonzero result, reporting it
// unless it is kDlgNotHandled.
uint8_t DlgRd8(DlgFar object, uint16_t field) {
    const uint8_t* b = DlgBytes(object);
    return b == nullptr ? 0 : b[field];
}
// An address with no bytes behind it reads as 0, so a chain of lookups through a missing page or
// partner ends in 0 and needs no test at each link.
uint16_t DlgRd16(DlgFar object, uint16_t field) {
    const uint8_t* b = DlgBytes(object);
    return b == nullptr ? 0 : MemRd16(b + field);
}
uint32_t DlgRd32(DlgFar object, uint16_t field) {
    const uint8_t* b = DlgBytes(object);
    return b == nullptr ? 0 : MemRd32(b + field);
}
// A write to an address with no bytes behind it is dropped without a sign to the caller.
void DlgWr8(DlgFar object, uint16_t field, uint8_t value) {
    if (uint8_t* b = DlgBytes(object)) {
        b[field] = value;
    }
}
void DlgWr16(DlgFar object, uint16_t field, uint16_t value) {
    if (uint8_t* b = DlgBytes(object)) {
        MemWr16(b + field, value);
    }
}
void DlgWr32(DlgFar object, uint16_t field, uint32_t value) {
    if (uint8_t* b = DlgBytes(object)) {
        // Stored as two words, the low one first: 0x12345678 puts 0x5678 at the field and 0x1234
        // two bytes on.
        MemWr16(b + field, static_cast<uint16_t>(value));
        MemWr16(b + field + 2, static_cast<uint16_t>(value >> 16));
    }
}
void DlgStateSet(DlgFar object, uint16_t bits) { DlgWr16(object, kObjState, DlgStateOf(object) | bits); }
void DlgStateClear(DlgFar object, uint16_t bits) {
    DlgWr16(object, kObjState, static_cast<uint16_t>(DlgStateOf(object) & ~bits));
}
DlgFar DlgPageOf(DlgFar object) { return DlgAt(object, DlgRd16(object, kObjPage)); }
bool DlgIsFocusable(DlgFar object) { return object != 0 && (DlgRd8(object, kObjFlags) & 0x01) != 0; }

// ---- Class table ------------------------------------------------------------

namespace {

// proc is the class's real procedure; current is the one DlgSlotCall calls. They differ until the
// class is initialised, when current still points at the slot's thunk.
struct ClassSlot {
    DlgClassProc proc = nullptr;
    DlgClassProc current = nullptr;
};

// The one slot beyond the classes keeps a null current procedure, which ends the loop in
// DlgClassBroadcast.
std::array<ClassSlot, kDlgClassSlots + 1> g_slots;
HINSTANCE g_program = 0;
HINSTANCE g_resLib = 0;
constexpr uint16_t kSlotControlPanelEdit = 46;

int16_t Thunk(uint16_t slot, DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2,
              uint32_t l);

// A class procedure is not told its slot number, so each slot gets a function of its own with the
// number built in.
template <std::size_t N>
int16_t ThunkOf(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    return Thunk(static_cast<uint16_t>(N), object, window, message, w1, w2, l);
}

template <std::size_t... I>
constexpr std::array<DlgClassProc, sizeof...(I)> MakeThunks(std::index_sequence<I...>) {
    return {&ThunkOf<I>...};
}
constexpr auto kThunks = MakeThunks(std::make_index_sequence<kDlgClassSlots>{});

// Handles messages to a class not yet initialised. Its result is the initialisation's if that
// fails or was all that was asked for, and otherwise the real procedure's.
int16_t Thunk(uint16_t slot, DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2,
              uint32_t l) {
    HINSTANCE instance = g_program;
    // This one slot is started by the class-init broadcast itself: turning the message into
    // kDlgMsgClassReady gets it past the test below, which answers 0 for the other slots. It is
    // handed the resource library, not the program.
    if (message == kDlgMsgClassInit && slot == kSlotControlPanelEdit) {
        message = kDlgMsgClassReady;
        instance = g_resLib;
    }
    if (message == kDlgMsgClassInit || message == kDlgMsgClassEnd) {
        return 0;   // a class never used is neither started nor ended
    }
    ClassSlot& s = g_slots[slot];
    if (s.proc == nullptr) {
        return 0;
    }
    // The switch must come before the init call, which goes through the slot again. With the thunk
    // still in place, the init message would land here and never reach the real procedure.
    s.current = s.proc;
    if (slot == kSlotControlPanelEdit) {
        instance = g_resLib;
    }
    int16_t r = DlgSlotCall(slot, object, window, kDlgMsgClassInit, 0, instance, 0);
    if (r < 0) {
        // With the thunk back in place, the next message tries the initialisation again.
        s.current = kThunks[slot];
        ErrReport(r);
        return r;
    }
    if (message == kDlgMsgClassReady) {
        return r;
    }
    // The message that woke the class is delivered now. Only this first one has its negative
    // results reported here; later messages bypass the thunk.
    r = s.proc(object, window, message, w1, w2, l);
    if (r < 0 && r != kDlgNotHandled) {
        ErrReport(r);
    }
    return r;
}

DlgClassProc DefaultProcOf(uint16_t slot) {
    switch (slot) {
        case 1: case 8: case 23: case 28: case 29: case 30: case 47: case 48: case 53: case 54: case 64: case 65:
            return DlgResetDefault;
        case 26:
            return DlgResetControlDefault;
        case 36: case 41: case 42: case 49: case 68:
            return DlgNullProc;
        case 4: return DlgOpenPageProc;
        case 5: return DlgClosePageProc;
        case 9: return DlgKeyMapProc;
        case 37: return DlgCallProc;
        case 38: case 39: case 40: return DlgReturnProc;
        case 43: return DlgResumeProc;
        case 55: return DlgSetStateProc;
        case 57: return DlgSendMessageProc;
        case 61: return DlgWindowMethodProc;
        case 62: return DlgSwitchProc;
        case 63: return DlgReturnValueProc;
        case 66: return DlgRestartPageProc;
        case 72: return DlgNoOpProc;
        case 76: case 77: return DlgCollectorProc;
        // Actions whose Parts are built elsewhere run as plain actions until
        // their procedures are plugged in.
        case 0: case 2: case 3: case 6: case 7: case 10:
            return DlgBaseDefault;
        default:
            return DlgObjectDefault;   // controls
    }
}

bool g_tableReady = false;

// Runs before each access to the table, so that a procedure plugged in early is not overwritten by
// a later first fill.
void EnsureTable() {
    if (!g_tableReady) {
        DlgClassTableReset();
    }
}

}  // namespace

// Puts back the default procedures, dropping those plugged in, and marks each class as not
// initialised without sending it kDlgMsgClassEnd.
void DlgClassTableReset() {
    for (uint16_t i = 0; i < kDlgClassSlots; ++i) {
        g_slots[i].proc = DefaultProcOf(i);
        g_slots[i].current = kThunks[i];
    }
    g_slots[kDlgClassSlots] = ClassSlot{};
    g_tableReady = true;
}

// The slot goes back to its thunk, so the new procedure gets its own kDlgMsgClassInit before its
// first message. A slot out of range is ignored.
void DlgClassProcSet(uint16_t slot, DlgClassProc proc) {
    EnsureTable();
    if (slot < kDlgClassSlots) {
        g_slots[slot].proc = proc;
        g_slots[slot].current = kThunks[slot];
    }
}

DlgClassProc DlgClassProcGet(uint16_t slot) {
    EnsureTable();
    return slot < kDlgClassSlots ? g_slots[slot].proc : nullptr;
}

// A slot counts as initialised once its thunk has been replaced; a failed start or a newly set
// procedure makes it false again.
bool DlgClassInitialised(uint16_t slot) {
    EnsureTable();
    return slot < kDlgClassSlots && g_slots[slot].current != kThunks[slot];
}

// Must come before the first message to a class, because the thunk passes the instance on only at
// initialisation; classes already started do not learn of a change.
void DlgClassInstancesSet(HINSTANCE program, HINSTANCE resourceLibrary) {
    g_program = program;
    g_resLib = resourceLibrary;
}

int16_t DlgSend(DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    return DlgSlotCall(DlgClassOf(object), object, window, message, w1, w2, l);
}

int16_t DlgSlotCall(uint16_t slot, DlgFar object, HWND window, uint16_t message, uint16_t w1, uint16_t w2,
                    uint32_t l) {
    EnsureTable();
    if (slot >= kDlgClassSlots || g_slots[slot].current == nullptr) {
        return 0;
    }
    return g_slots[slot].current(object, window, message, w1, w2, l);
}

// Object 0 stands for the class as a whole. Classes still on their thunk answer 0 to
// kDlgMsgClassEnd, so only those that were started get to see it.
int16_t DlgClassBroadcast(HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    EnsureTable();
    for (uint16_t slot = 0; g_slots[slot].current != nullptr; ++slot) {
        int16_t r = DlgSlotCall(slot, 0, window, message, w1, w2, l);
        if (r != 0) {
            return r;
        }
    }
    return 0;
}

namespace {

// kDlgNotHandled is a visitor's way to end a walk early without an error, as the id search does;
// other nonzero results are reported.
int16_t Stop(int16_t r) {
    if (r != 0 && r != kDlgNotHandled) {
        ErrReport(r);
    }
    return r;
}

// Visits children before their parent: a group A holding B and C is visited as B, C, A. Objects
// lie side by side, kDlgControlSize apart, and the first child holds the count of its row. A
// nonzero result at any depth ends the whole walk.
int16_t Walk(DlgFar first, uint16_t count, int16_t (*visit)(DlgFar, void*), void* arg) {
    for (uint16_t i = 0; i < count && first != 0; ++i) {
        DlgFar object = MakeFar(FarSelector(first), static_cast<uint16_t>(FarOffset(first) + i * kDlgControlSize));
        uint16_t children = DlgRd16(object, kObjChildren);
        if (children != 0) {
            DlgFar child = DlgAt(object, children);
            int16_t r = Walk(child, DlgRd8(child, kObjSiblingCount), visit, arg);
            if (r != 0) {
                return r;
            }
        }
        int16_t r = visit(object, arg);
        if (r != 0) {
            return r;
        }
    }
    return 0;
}

struct Message {
    HWND window;
    uint16_t message, w1, w2;
    uint32_t l;
};

}  // namespace

// Covers just the one row and does not go down into children, unlike DlgBroadcast.
int16_t DlgSendToArray(DlgFar first, uint16_t count, HWND window, uint16_t message, uint16_t w1, uint16_t w2,
                       uint32_t l) {
    for (uint16_t i = 0; i < count && first != 0; ++i) {
        DlgFar object = MakeFar(FarSelector(first), static_cast<uint16_t>(FarOffset(first) + i * kDlgControlSize));
        int16_t r = DlgSend(object, window, message, w1, w2, l);
        if (r != 0) {
            return Stop(r);
        }
    }
    return 0;
}

int16_t DlgBroadcast(DlgFar first, uint16_t count, HWND window, uint16_t message, uint16_t w1, uint16_t w2,
                     uint32_t l) {
    Message m{window, message, w1, w2, l};
    return Stop(Walk(first, count,
                     [](DlgFar object, void* arg) -> int16_t {
                         auto* mm = static_cast<Message*>(arg);
                         return DlgSend(object, mm->window, mm->message, mm->w1, mm->w2, mm->l);
                     },
                     &m));
}

int16_t DlgForEachObject(DlgFar first, uint16_t count, DlgObjectVisitor visit, uint16_t a, uint16_t b) {
    struct Arg {
        DlgObjectVisitor visit;
        uint16_t a, b;
    } arg{visit, a, b};
    return Stop(Walk(first, count,
                     [](DlgFar object, void* p) -> int16_t {
                         auto* x = static_cast<Arg*>(p);
                         return x->visit(object, x->a, x->b);
                     },
                     &arg));
}
