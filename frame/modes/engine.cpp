// The mode engine: the descriptor table, its reader and writer, the routine
// registry, the step loop of task 4, the command and action nodes, key-list
// modes and the error path.
#include "frame/modes/engine.h"
#include "frame/modes/keymenu.h"
#include "frame/modes/modetext.h"
#include "frame/modes/addinprompt.h"

#include <cstring>

#include "core/app/hooks.h"
#include "core/app/mainloop.h"
#include "core/app/restext.h"
#include "core/undo/undo.h"
#include "frame/editline/editline.h"
#include "frame/keys/dispatch.h"
#include "frame/keys/hooks.h"
#include "frame/modes/prompts.h"
#include "frame/modes/services.h"
#include "frame/modes/status.h"
#include "frame/modes/table.h"
#include "frame/panel/lines.h"
#include "frame/panel/panel.h"

namespace {

constexpr uint16_t kEventErrorShown = 256;
constexpr int kCommandArgs = 6;

// One of the two pointers is set, so the two lookups tell callers which calling form a number
// stands for. An entry's position plus one is its number, which leaves 0 free to mean no routine.
struct RoutineEntry {
    ModeAction action = nullptr;
    ModeCommand command = nullptr;
};

// The command node being run: its header, the prompt ids of its arguments,
// the gathered arguments and the result of its last run.
struct CommandNode {
    ModeRecord header;
    // Ids in order; the first 0 ends the list.
    uint16_t prompts[kCommandArgs] = {};
    void* args[kCommandArgs] = {};
    int argc = 0;
    // A 1 here lets the next step reuse the gathered arguments; CommandNodePrepare clears it when
    // another node is read.
    int32_t result = 0;
};

// State shared by the whole step machine. InteractionTask enters ModeStepLoop, which looks up the
// kind of the current mode, calls that kind's prepare and then its run; run moves current on, and
// the loop repeats while keys are available and the ready word is 0. Errors change current too, by
// parking the engine in the acknowledgement mode.
struct Engine {
    std::vector<uint8_t> table;
    std::vector<RoutineEntry> routines;
    std::vector<void*> variables;
    ModeKindRoutines kinds[kModeKinds] = {};
    ModeId named[kNamedCount] = {};
    ModeId current = 0;
    bool busy = false;
    // Called once at the end of the InteractionTask run that finds it set.
    void (*whenDone)() = nullptr;
    // An error posted through ModePendingErrorSet, reported at the start of an InteractionTask
    // run.
    ErrCode pending = kErrOk;
    // A pending error that arrived while a break was flagged or another error awaited its key; the
    // deferredErrorRaise hook makes it pending again.
    ErrCode deferred = kErrOk;
    // Set when memory runs out on the way to ready; the acknowledgement then raises the break
    // flag.
    bool errorBreak = false;
    // Doubles as the mark of a delayed command: CommandNodeRun writes 1 here on the first of its
    // two steps.
    int32_t lastResult = 0;
    bool noUndoUnit = false;
    ModeId remembered = 0;   // the mode after an acknowledged error
    uint16_t savedEditFlags = 0;
    uint16_t indicator = kModeIndReady;
    // The last descriptor read per kind (0: stale).
    ModeId prepared[kModeKinds] = {};
    CommandNode command;
    ModeRecord action;
    ModeRecord keyList;
    ModeRoutineRecord keySlots[kKeyListSlots];
    int keySlotCount = 0;
    uint16_t state = 0;              // the engine state word
    int32_t (*deliver)() = nullptr;  // the delivery of an add-in's answer
    ModeRecord slotCommand;          // the writable command node's header
};
Engine g_e;

// The table readers answer 0 past the end, so a header cut short yields zero fields instead of
// reading beyond the vector.
bool InTable(size_t at, size_t n) { return at + n <= g_e.table.size(); }

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Parsing shows the header's message on the prompt line again, so this is not a pure read.
ModeRecord CurrentHeader() {
    ModeRecord r;
    ModeHeaderParse(g_e.current, false, &r);
    return r;
}

// ---- Command nodes (kinds 0 and 1) -----------------------------------------------

void CommandNodePrepare(ModeId mode) {
    CommandNode& c = g_e.command;
    // Coming back to the same node keeps its header, arguments and last result. A command that
    // answered 1 relies on this to run again with what it already has.
    if (g_e.prepared[kModeCommand] == mode) return;
    if (ModeIsWritableSlot(mode)) {
        // Its header was set at run time; it gathers no arguments.
        c.header = g_e.slotCommand;
        c.header.mode = mode;
        for (uint16_t& p : c.prompts) p = 0;
    } else {
        // The parse returns the offset just past the header, where the six argument ids stand as
        // words. It needs the prompt fields, since a command's failure and second-result modes are
        // read with them.
        size_t at = ModeHeaderParse(mode, true, &c.header);
        for (int i = 0; i < kCommandArgs; ++i) c.prompts[i] = ModeWord(at + 2 * static_cast<size_t>(i));
    }
    c.result = 0;
    g_e.prepared[kModeCommand] = mode;
}

// Answers false when an argument is missing (the error is raised).
bool CommandArgsGather() {
    CommandNode& c = g_e.command;
    c.argc = 0;
    // This happens before the arguments are looked at, so the undo log goes even when one of them
    // turns out to be missing.
    if ((c.header.flags & kModeDiscardUndo) && UndoState() > kUndoNotRecording) UndoDiscard(kUndoNotRecording);
    for (int i = 0; i < kCommandArgs && c.prompts[i] != 0; ++i) {
        // What is kept is the pointer the prompt hands out, and a repeated command sees the same
        // pointers again.
        void* answer = PromptAnswerGet(c.prompts[i]);
        if (answer == nullptr) {
            ModeErrorRaise(kErrCurrencyNumber, c.header.mode, ModeNamed(kNamedReturnToReady));
            return false;
        }
        c.args[c.argc++] = answer;
    }
    return true;
}

// Wraps the command in its event. A before-handler that answers 1 replaces the command and counts
// as success; another nonzero answer becomes the command's result. In both cases the routine does
// not run and the after-event is not sent.
int32_t CommandCallHooked() {
    CommandNode& c = g_e.command;
    uint16_t event = static_cast<uint16_t>(c.header.hookEvent);
    bool hooked = c.header.hookEvent != -1;
    struct HookArgs {
        void* const* args;
        int count;
        int phase;
        int32_t result;
    } hookArgs{c.args, c.argc, 0, 0};
    if (hooked && EventBeforeBit(event)) {
        uint16_t answer = EventNotify(event, &hookArgs);
        if (answer == 1) return 0;
        if (answer != 0) return answer;
    }
    int32_t result = 0;
    // A plain action has no result, so it counts as 0 and the node goes on to its next mode.
    if (ModeCommand f = ModeRoutineCommandOf(c.header.routine)) {
        result = f(c.args, c.argc);
    } else if (ModeAction a = ModeRoutineActionOf(c.header.routine)) {
        a();
    }
    if (hooked && EventAfterBit(event)) {
        // The after-handler gets the same record with phase 1 and the result filled in.
        hookArgs.phase = 1;
        hookArgs.result = result;
        EventNotifyPost(event, 0, &hookArgs);
    }
    return result;
}

// Turns the result into the next mode: 0 keeps what CommandNodeRun chose, 1 repeats the node, 2
// takes the second exit, -1 beeps and takes the failure exit, and another value is raised as an
// error with the failure exit as the mode after it.
void CommandResultNext(int32_t result) {
    CommandNode& c = g_e.command;
    g_e.lastResult = result;
    ModeId failure = c.header.failure;
    switch (result) {
        case 0:
            return;
        case 1:
            g_e.current = c.header.mode;
            return;
        case 2:
            g_e.current = c.header.result2;
            return;
        case -1:
            KeyBeep();
            g_e.current = failure;
            return;
        default:
            ModeErrorRaise(static_cast<ErrCode>(result), c.header.mode, failure);
            return;
    }
}

void CommandNodeRun() {
    CommandNode& c = g_e.command;
    if (c.header.Kind() == kModeCommandLater && g_e.lastResult != 1) {
        // One step later, so that the screen shows the change first.
        if (ModeServicesGet().cursorKind != nullptr) ModeServicesGet().cursorKind(0);
        // With a last result of 0 the first step stores 1 and leaves current alone; the second
        // step finds the 1 and runs the command, whose own result then replaces it. A command that
        // answers 1 is therefore repeated without a new delay.
        g_e.lastResult = 1;
        return;
    }
    bool delivering = g_e.state == kEngineAnswerReady && g_e.deliver != nullptr;
    // A delivery takes no arguments, and a repeat after result 1 uses those gathered before. A
    // failed gathering has already chosen the next mode, so nothing more may touch current.
    if (!delivering && c.result != 1 && !CommandArgsGather()) return;
    ModeId before = g_e.current;
    c.result = delivering ? g_e.deliver() : CommandCallHooked();
    // A command may pick its own destination, for example by starting an add-in request; next
    // applies when current was left as it was. The result is handled afterwards and can still
    // override either choice.
    if (g_e.current == before && before != ModeNamed(kNamedRequestSlot)) g_e.current = c.header.next;
    CommandResultNext(c.result);
}

// ---- Action nodes (kind 2) -----------------------------------------------------------

void ActionNodePrepare(ModeId mode) { ModeHeaderParse(mode, false, &g_e.action); }

// An action node goes through the same path as a key-list entry, so next is set first and the
// routine may replace it.
void ActionNodeRun() {
    ModeRoutineRecord r;
    r.routine = g_e.action.routine;
    r.next = g_e.action.next;
    ModeRecordRun(r);
}

// ---- Key-list modes (kind 3) ---------------------------------------------------------

void KeyListModePrepare(ModeId mode) {
    // On a return to the same list the message alone is shown again; the slots handed to
    // KeyListPrepare stay in force.
    if (g_e.prepared[kModeKeyList] == mode) {
        if (g_e.keyList.message != 0) PromptLineSet(g_e.keyList.message, nullptr, kPromptLineId);
        return;
    }
    size_t at = ModeHeaderParse(mode, false, &g_e.keyList);
    KeyListSlot slots[kKeyListSlots] = {};
    uint16_t n = 0;
    // A zero flags byte ends the list. Stopping one short of the array leaves at least one zeroed
    // slot at its end.
    while (InTable(at, 1) && ModeByte(at) != 0 && n < kKeyListSlots - 1) {
        ModeRoutineRecord r;
        at = ModeRoutineRecordRead(at, true, &r);
        // The dispatch matches the key; the engine runs the entry (SlotRun).
        g_e.keySlots[n] = r;
        slots[n++] = KeyListSlot{r.key, nullptr, r.next};
    }
    g_e.keySlotCount = n;
    KeyListPrepare(slots, n);
    g_e.prepared[kModeKeyList] = mode;
}

// Keys are unique within a list, so the slot's key finds its entry.
void SlotRun(const KeyListSlot* slot) {
    for (int i = 0; i < g_e.keySlotCount; ++i) {
        if (g_e.keySlots[i].key == slot->key) {
            ModeRecordRun(g_e.keySlots[i]);
            return;
        }
    }
}

void ReturnToReadyAction() { EditReturnToReady(); }

void Install(uint16_t kind, void (*prepare)(ModeId), void (*run)()) { g_e.kinds[kind] = ModeKindRoutines{prepare, run}; }

}  // namespace

// ---- Registry ---------------------------------------------------------------------------

uint32_t ModeRoutineAction(ModeAction action) {
    // Registering the same function again gives its old number, so numbers can be asked for freely
    // at each set-up. In an empty registry the first routine gets 1 and a second, different one
    // gets 2.
    for (size_t i = 0; i < g_e.routines.size(); ++i)
        if (g_e.routines[i].action == action) return static_cast<uint32_t>(i + 1);
    g_e.routines.push_back(RoutineEntry{action, nullptr});
    return static_cast<uint32_t>(g_e.routines.size());
}

uint32_t ModeRoutineCommand(ModeCommand command) {
    for (size_t i = 0; i < g_e.routines.size(); ++i)
        if (g_e.routines[i].command == command) return static_cast<uint32_t>(i + 1);
    g_e.routines.push_back(RoutineEntry{nullptr, command});
    return static_cast<uint32_t>(g_e.routines.size());
}

// Also null when the number belongs to a command, which is why callers try one lookup and then the
// other.
ModeAction ModeRoutineActionOf(uint32_t n) {
    return n == 0 || n > g_e.routines.size() ? nullptr : g_e.routines[n - 1].action;
}

ModeCommand ModeRoutineCommandOf(uint32_t n) {
    return n == 0 || n > g_e.routines.size() ? nullptr : g_e.routines[n - 1].command;
}

// Numbers a cell by its address, as the routines are numbered. The address is kept, so the cell
// has to outlive its use by the modes; the add-in prompts pass fields of a global for this.
uint16_t ModeVariable(void* variable) {
    for (size_t i = 0; i < g_e.variables.size(); ++i)
        if (g_e.variables[i] == variable) return static_cast<uint16_t>(i + 1);
    g_e.variables.push_back(variable);
    return static_cast<uint16_t>(g_e.variables.size());
}

void* ModeVariableOf(uint16_t n) { return n == 0 || n > g_e.variables.size() ? nullptr : g_e.variables[n - 1]; }

// ---- Table ------------------------------------------------------------------------------

void ModeTableSet(const std::vector<uint8_t>& bytes) {
    g_e.table = bytes;
    // Mode ids are offsets into the table, so whatever was prepared from the old bytes means
    // nothing in the new ones.
    for (ModeId& p : g_e.prepared) p = 0;
}
const std::vector<uint8_t>& ModeTable() { return g_e.table; }
uint8_t ModeByte(size_t at) { return InTable(at, 1) ? g_e.table[at] : 0; }
// Low byte first: the bytes 34 12 (hex) read as 0x1234.
uint16_t ModeWord(size_t at) { return InTable(at, 2) ? static_cast<uint16_t>(g_e.table[at] | (g_e.table[at + 1] << 8)) : 0; }
uint32_t ModeLong(size_t at) { return static_cast<uint32_t>(ModeWord(at)) | (static_cast<uint32_t>(ModeWord(at + 2)) << 16); }

// A mode id is the byte offset of its flags word, and the optional fields follow packed, each
// present when its flag is set. A header at 100 with a routine and a next mode takes 2 + 4 + 2
// bytes, so 108 is returned. Whatever follows the header is found through that offset, so the
// order here must match ModeTableWriter::Header.
size_t ModeHeaderParse(ModeId mode, bool promptFields, ModeRecord* out) {
    ModeRecord r;
    r.mode = mode;
    size_t at = mode;
    r.flags = ModeWord(at);
    at += 2;
    if (r.flags & kModeHasMessage) {
        r.message = ModeWord(at);
        at += 2;
        // Reading a header also puts its message on the prompt line.
        PromptLineSet(r.message, nullptr, kPromptLineId);
    }
    if (r.flags & kModeHasRoutine) {
        r.routine = ModeLong(at);
        at += 4;
    }
    if (r.flags & kModeHasNext) {
        r.next = ModeWord(at);
        at += 2;
    }
    uint16_t kind = r.Kind();
    bool command = kind == kModeCommand || kind == kModeCommandLater;
    bool prompt = kind >= kModeText && kind <= kModeKey;
    if ((prompt || kind == kModeMenu) && (r.flags & kModeHasCount)) {
        r.count = ModeWord(at);
        at += 2;
    }
    // Without promptFields the returned offset stops short of these bytes when they are present.
    if (prompt && promptFields) {
        if (r.flags & kModeHasByteA) r.byteA = ModeByte(at++);
        if (r.flags & kModeHasByteB) r.byteB = ModeByte(at++);
        if (r.flags & kModeHasWidth) {
            r.width = ModeWord(at);
            at += 2;
        }
    }
    // Exits default in a chain: failure falls back to next, and the second result to failure. With
    // next 40 and no further exits all three are 40; with a failure exit of 60 the second result
    // is 60 too.
    r.failure = r.next;
    if (command && promptFields) {
        // Commands reuse the prompts' flag bits: count marks the failure exit, byte A the
        // second-result exit and byte B the hook event, each a whole word.
        if (r.flags & kModeHasCount) {
            r.failure = ModeWord(at);
            at += 2;
        }
        r.result2 = r.failure;
        if (r.flags & kModeHasByteA) {
            r.result2 = ModeWord(at);
            at += 2;
        }
        if (r.flags & kModeHasByteB) {
            r.hookEvent = static_cast<int16_t>(ModeWord(at));
            at += 2;
        }
    } else {
        r.result2 = r.failure;
    }
    *out = r;
    return at;
}

size_t ModeRoutineRecordRead(size_t at, bool withKey, ModeRoutineRecord* out) {
    ModeRoutineRecord r;
    r.flags = ModeByte(at++);
    // With withKey false a key flag is ignored and no bytes are skipped for it, so that form suits
    // records written without a key.
    if ((r.flags & kRecordHasKey) && withKey) {
        r.key = ModeWord(at);
        at += 2;
    }
    if (r.flags & kRecordHasRoutine) {
        r.routine = ModeLong(at);
        at += 4;
    }
    if (r.flags & kRecordHasNext) {
        r.next = ModeWord(at);
        at += 2;
    }
    *out = r;
    return at;
}

void ModeTableWriter::U16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
}

void ModeTableWriter::U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
}

// Fills in a mode id that was not yet known when its reference was written, at an offset such as
// the one Header reports. An offset outside the bytes is ignored.
void ModeTableWriter::Patch16(size_t at, uint16_t v) {
    if (at + 2 <= bytes_.size()) Put16(bytes_, at, v);
}

// Writes the fields in the order ModeHeaderParse reads them; a change to one needs the same change
// in the other. The returned id is the offset where the flags start.
ModeId ModeTableWriter::Header(const ModeRecord& r, size_t* nextAt) {
    ModeId id = static_cast<ModeId>(bytes_.size());
    U16(r.flags);
    if (r.flags & kModeHasMessage) U16(r.message);
    if (r.flags & kModeHasRoutine) U32(r.routine);
    if (r.flags & kModeHasNext) {
        // Left untouched when the header has no next mode, so there is nothing to patch in that
        // case.
        if (nextAt != nullptr) *nextAt = bytes_.size();
        U16(r.next);
    }
    uint16_t kind = r.Kind();
    bool command = kind == kModeCommand || kind == kModeCommandLater;
    bool prompt = kind >= kModeText && kind <= kModeKey;
    if ((prompt || kind == kModeMenu) && (r.flags & kModeHasCount)) U16(r.count);
    if (prompt) {
        if (r.flags & kModeHasByteA) U8(r.byteA);
        if (r.flags & kModeHasByteB) U8(r.byteB);
        if (r.flags & kModeHasWidth) U16(r.width);
    }
    if (command) {
        if (r.flags & kModeHasCount) U16(r.failure);
        if (r.flags & kModeHasByteA) U16(r.result2);
        if (r.flags & kModeHasByteB) U16(static_cast<uint16_t>(r.hookEvent));
    }
    return id;
}

void ModeTableWriter::Record(const ModeRoutineRecord& r) {
    // A record with no flags is a single zero byte, which the key-list reader takes as the end of
    // its list.
    U8(r.flags);
    if (r.flags & kRecordHasKey) U16(r.key);
    if (r.flags & kRecordHasRoutine) U32(r.routine);
    if (r.flags & kRecordHasNext) U16(r.next);
}

// ---- Engine -----------------------------------------------------------------------------

void ModeKindSet(uint16_t kind, ModeKindRoutines routines) {
    if (kind < kModeKinds) g_e.kinds[kind] = routines;
}

void ModeNamedSet(NamedMode which, ModeId mode) {
    if (which >= 0 && which < kNamedCount) g_e.named[which] = mode;
}
ModeId ModeNamed(NamedMode which) { return which >= 0 && which < kNamedCount ? g_e.named[which] : 0; }

bool ModeIsWritableSlot(ModeId mode) {
    // The test for 0 matters because a slot that was not named is 0 itself and would match mode 0.
    return mode != 0 && (mode == ModeNamed(kNamedRequestSlot) || mode == ModeNamed(kNamedInterruptedSlot) ||
                         mode == ModeNamed(kNamedAnswerSlot));
}

void ModeSlotFlagsWrite(ModeId slot, uint16_t flags) {
    if (!ModeIsWritableSlot(slot) || !InTable(slot, 2)) return;
    // The flags word alone changes. A request writes the bare kind here, so a parse of the slot
    // finds no optional fields and does not read the bytes behind it as such.
    Put16(g_e.table, slot, flags);
    // Whatever a kind read there before is stale now.
    for (ModeId& p : g_e.prepared)
        if (p == slot) p = 0;
}

void ModeSlotCommandSet(const ModeRecord& header) {
    g_e.slotCommand = header;
    // The slot keeps its id from one request to the next, so without this CommandNodePrepare would
    // take it as already read and run the old header.
    g_e.prepared[kModeCommand] = 0;
}

uint16_t ModeEngineState() { return g_e.state; }
void ModeEngineStateSet(uint16_t state) { g_e.state = state; }
void ModeAnswerDeliverySet(int32_t (*deliver)()) { g_e.deliver = deliver; }

ModeId ModeCurrent() { return g_e.current; }
void ModeCurrentSet(ModeId mode) { g_e.current = mode; }
void ModeToReady() { g_e.current = ModeNamed(kNamedReturnToReady); }
bool ModeAtReady() { return g_e.current != 0 && g_e.current == ModeNamed(kNamedReady); }
bool ModeEngineBusy() { return g_e.busy; }
void ModeEngineWhenDone(void (*done)()) { g_e.whenDone = done; }

void ModeRecordRun(const ModeRoutineRecord& r) {
    // The next mode goes in before the routine runs, so a routine that sets a mode itself, or
    // raises an error, has the last word.
    if (r.next != 0) g_e.current = r.next;
    if (ModeAction a = ModeRoutineActionOf(r.routine)) {
        a();
    } else if (ModeCommand c = ModeRoutineCommandOf(r.routine)) {
        int32_t result = c(nullptr, 0);
        // Routines run from a record have no second-result exit, so 2 passes like 0; the rest
        // beeps or shows an error.
        if (result != 0 && result != 2) ModeErrorByCode(static_cast<ErrCode>(result));
    }
}

void ModeEscapeRun() {
    ModeRecord h = CurrentHeader();
    ModeRoutineRecord r;
    r.routine = h.routine;
    r.next = h.next;
    ModeRecordRun(r);
}

uint16_t ModeStepLoop() {
    uint16_t& ready = ReadyStateWord();
    // One step runs even with no key available. After that a yield request, a missing key or a set
    // ready word ends the loop, which is how a mode waits for input or hands over to ready.
    do {
        uint16_t kind = ModeByte(g_e.current) & kModeKindMask;
        const ModeKindRoutines& k = g_e.kinds[kind < kModeKinds ? kind : 0];
        if (g_e.current == 0 || k.run == nullptr) {
            // A mode without routines: nothing can go on from it.
            ModeToReady();
            EditReturnToReady();
            break;
        }
        if (k.prepare != nullptr) k.prepare(g_e.current);
        k.run();
    } while (!TaskYieldPending() && KeyAvailableFlag() && ready == 0);
    return ready;
}

void InteractionTask() {
    // No current mode means the engine was not started yet or was cleared, so the first run sets
    // it up.
    if (g_e.current == 0 && ModeEngineReset() != kErrOk) return;
    if (g_e.busy) {
        // A nested call does no step. The flag it leaves makes the outer run ask for the prompt
        // task again when it ends, unless a later step clears it.
        KeyAvailableSet(1);
        return;
    }
    g_e.busy = true;
    KeyAvailableSet(1);
    uint16_t& ready = ReadyStateWord();
    if (g_e.pending != kErrOk) {
        // An error is not put over one still waiting for its key. It is deferred instead, but a
        // deferred memory-full error is not replaced by a later one.
        if (BreakFlagsGet() == 0 && g_e.current != ModeNamed(kNamedErrorAck)) {
            ready = 1;
            ModeErrorReport(g_e.pending, PromptTopKind());
            g_e.pending = kErrOk;
        } else if (g_e.deferred != kErrMemFull) {
            g_e.deferred = g_e.pending;
        }
    }
    if (ready == 1) {
        // Without the toolkit's input loop the engine's own ready mode takes
        // the keys: a waiting key wakes it, and a mode that waits for no key
        // (a node an error acknowledgement left current) goes on at once.
        const ModeServices& s = ModeServicesGet();
        if (s.readyInputLoop != nullptr) {
            ready = s.readyInputLoop();
        } else if (g_e.current != ModeNamed(kNamedReady)) {
            ready = 0;
        } else {
            ready = KeyReadRaw(nullptr) != 0 ? 0 : 1;
        }
    }
    // The word may have been changed just above: an input loop or a waiting key that turns it to 0
    // lets the steps run in this same pass.
    if (ready == 0) ready = ModeStepLoop();
    if (KeyAvailableFlag()) {
        TaskRequest(kTaskPrompt);
    } else if (ModeServicesGet().macroRunning == nullptr || !ModeServicesGet().macroRunning()) {
        TaskRequest(kTaskScreenUpdate);
    }
    g_e.busy = false;
    if (void (*done)() = g_e.whenDone) {
        // Cleared before the call, and with busy already off, so the callback may register another
        // one or enter the task again.
        g_e.whenDone = nullptr;
        done();
    }
}

ErrCode ModeEngineReset() {
    // Two bytes or fewer hold no usable mode, so the table is built; a table set earlier is kept.
    if (g_e.table.size() <= 2) ModeTableBuild();
    for (uint16_t kind = kModeAction; kind <= kModeKey; ++kind) g_e.prepared[kind] = 0;
    Install(kModeCommand, CommandNodePrepare, CommandNodeRun);
    Install(kModeCommandLater, CommandNodePrepare, CommandNodeRun);
    Install(kModeAction, ActionNodePrepare, ActionNodeRun);
    Install(kModeKeyList, KeyListModePrepare, KeyListRun);
    PromptKindsInstall();
    PromptStackReset();
    KeyMenuReset();
    PanelLinesReset();
    ModeId base = ModeNamed(kNamedReturnToReady);
    if (base == 0) return kErrMemFull;
    // The base entry stays at the bottom of the stack, which is why PromptRequest takes a count
    // above 1 as a prompt under way.
    PromptStackBase(base);
    g_e.current = ModeNamed(kNamedInitial) != 0 ? ModeNamed(kNamedInitial) : base;
    ReadyStateWord() = 0;
    g_e.lastResult = 0;
    return kErrOk;
}

void EditReturnToReady() {
    // Cuts the stack down to its base entry.
    PromptPopTo(1, ModeNamed(kNamedReturnToReady));
    const ModeServices& s = ModeServicesGet();
    bool macro = s.macroRunning != nullptr && s.macroRunning();
    // A running macro does not open a new undo unit here, nor does a caller that set the no-undo
    // flag.
    if (!macro && !g_e.noUndoUnit) UndoBeginCommand();
    EntryFlagsClearOverwrite();
    EditLineReset();
    PromptLineSet(0, nullptr, kPromptLineId);
    ModeIndicatorSet(kModeIndReady);
    ReadyStateWord() = 1;
    // A mode other than the return-to-ready node stays current, so callers that want ready itself
    // call ModeToReady first.
    if (g_e.current == ModeNamed(kNamedReturnToReady) || g_e.current == 0) g_e.current = ModeNamed(kNamedReady);
    // Kept last: for a request still running this calls the add-in's answer routine at once, and
    // that routine may start a new request, whose mode and ready word the steps above would
    // overwrite.
    AddinPromptAbandon();
}

uint16_t ReadyWordGet() { return ReadyStateWord(); }
void NoUndoUnitSet(int flag) { g_e.noUndoUnit = flag != 0; }
int32_t LastCommandResult() { return g_e.lastResult; }

// ---- Errors -------------------------------------------------------------------------------

void ModeErrorReport(ErrCode code, uint16_t promptKind) {
    if (code == kErrMemFull) {
        // Naming the return-to-ready node makes ModeErrorRaise pick the top prompt as the place to
        // go on.
        ModeErrorRaise(code, PromptLatestOfKind(promptKind), ModeNamed(kNamedReturnToReady));
        return;
    }
    ModeErrorByCode(code);
}

void ModeErrorByCode(ErrCode code) {
    if (code == 0 || code == 2) return;
    // The narrowing makes 65535 count as -1, which beeps without a message.
    if (static_cast<int16_t>(code) == -1) {
        KeyBeep();
        return;
    }
    ModeErrorShow(code, g_e.current);
}

void ModeErrorCurrent(ErrCode code) {
    if (code != 0) ModeErrorShow(code, g_e.current);
}

void ModeErrorRaise(ErrCode code, ModeId /*promptId*/, ModeId modeAfter) {
    constexpr ErrCode kErrMemoryLow = 9534;
    if (code != kErrMemFull && code != kErrMemoryLow) {
        ModeErrorShow(code, modeAfter);
        return;
    }
    // Out of memory: the undo log goes, and the engine goes back to the
    // prompt it was at rather than to ready.
    if (UndoState() > kUndoNotRecording) UndoDiscard(kUndoNotRecording);
    if (modeAfter == ModeNamed(kNamedReturnToReady)) {
        g_e.errorBreak = true;
        // The acknowledgement will lead to the top prompt, so the user's entry there is not given
        // up.
        modeAfter = PromptTopMode();
        g_e.current = modeAfter;
    }
    ModeErrorShow(code, modeAfter);
}

// Shows the error and waits in the acknowledgement mode, remembering where to go on. ModeErrorAck
// or ModeErrorBreak completes the sequence.
void ModeErrorShow(ErrCode code, ModeId modeAfter) {
    if (EventBeforeBit(kEventErrorShown)) EventNotify(kEventErrorShown, &code);
    // Code 3 means the caller has put its own text in the status line, as an add-in's message
    // request does.
    if (code != 3) StatusMessageShowCode(code);
    // Wait for a key.
    if (BreakFlagsGet() != 0) {
        // With a break flagged there is no wait for a key; the engine moves straight on.
        g_e.current = modeAfter;
        return;
    }
    g_e.remembered = modeAfter;
    g_e.current = ModeNamed(kNamedErrorAck);
    // With no key available the step loop stops after this step, so the message stays until a key
    // comes.
    KeyAvailableSet(0);
}

void ModeErrorAck() {
    if (g_e.errorBreak) BreakFlags() |= kBreakRead;
    // Hands control to the ready side of InteractionTask, which goes straight on if the remembered
    // mode is not ready. AddinMessageAck puts the word back to 0 so that its answer is delivered
    // by the step loop.
    ReadyStateWord() = 1;
    StatusMessageRestore();
    if (g_e.remembered != 0) {
        g_e.current = g_e.remembered;
    } else if (BreakFlagsGet() != 0) {
        g_e.current = PromptTopMode();
    }
    // Forgotten once used, so a later acknowledgement cannot jump back to an old mode.
    g_e.remembered = 0;
    if (EventAfterBit(kEventErrorShown)) EventNotifyPost(kEventErrorShown, 0, nullptr);
    KeyAvailableSet(1);
}

void ModeErrorBreak() {
    // Unlike ModeErrorAck this neither restores the status line nor sends the after-event, and it
    // keeps the remembered mode.
    if (g_e.remembered != 0) g_e.current = g_e.remembered;
    BreakFlags() |= kBreakRead;
    g_e.errorBreak = false;
}

void ModePendingErrorSet(ErrCode code) { g_e.pending = code; }

// ---- Indicators ---------------------------------------------------------------------------

void ModeIndicatorSet(uint16_t indicator) {
    // An unchanged indicator causes no redraw.
    if (g_e.indicator == indicator) return;
    g_e.indicator = indicator;
    const ModeServices& s = ModeServicesGet();
    if (s.indicatorShow != nullptr) s.indicatorShow(indicator);
    StatusChanged();
}

uint16_t ModeIndicatorGet() { return g_e.indicator; }

const char* ModeIndicatorText(uint16_t indicator) {
    // A custom text wins over the number, even one outside 1 to 15.
    if (const char* custom = ModeCustomText()) return custom;
    if (indicator == 0 || indicator > 15) return "";
    return ResTextById(static_cast<ResTextId>(kTextModeIndicatorBase + indicator));
}

// ---- Key hooks of the engine ------------------------------------------------------------------

void ModeKeyHooksFill(KeyHooks& hooks) {
    hooks.modeIsReady = [] { return ModeAtReady() ? 1 : 0; };
    hooks.deferredErrorRaise = [] {
        if (g_e.deferred == kErrOk) return 0;
        // The next InteractionTask run reports it; the 1 tells the caller there was something to
        // raise.
        g_e.pending = g_e.deferred;
        g_e.deferred = kErrOk;
        return 1;
    };
    hooks.returnToReady = [] {
        // Must come first: EditReturnToReady moves on to ready when it finds the return-to-ready
        // node current, and would otherwise leave the old mode in place.
        ModeToReady();
        EditReturnToReady();
    };
    hooks.escapeRun = ModeEscapeRun;
    hooks.slotRun = SlotRun;
    hooks.highlightClear = [] { HighlightClear(); };
    hooks.editTextReshow = PanelEditChanged;
}

void ModeEngineClear() {
    KeyMenuReset();
    AddinPromptReset();
    // Drops the table and the registry, so routine and variable numbers handed out before are
    // void. The delivery routine goes too, until AddinPromptInstall sets it again.
    g_e = Engine{};
    ReadyStateWord() = 0;
    ModeCustomTextKeep(nullptr);
}

// Kept for the table: the routine of the return-to-ready node.
ModeAction ModeReturnToReadyAction() { return ReturnToReadyAction; }
