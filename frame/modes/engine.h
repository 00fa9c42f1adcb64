// The interaction-mode engine. The classic interaction (ready, typed cell
// entries, prompts, goto, commands with arguments) is data: a table of mode
// descriptors, each saying what kind of step it is, what to show, which keys
// it takes and which mode comes next. The engine runs them one step after
// another as task 4 of the scheduler, until it needs a key that is not there
// yet or the interaction is back at ready.
//
// A descriptor is bytes in one table, named by its 16-bit offset; a routine
// is a 32-bit number of the routine registry (0 none), so the table holds no
// native pointers. The header, in order: u16 flags (kind in bits 0-5), then
// only what its bits say: a message id (0x2000), a routine (0x8000), a next
// mode (0x4000); prompts and menus a count (0x0800); prompts a panel-line
// byte A (0x0200), byte B (0x0100) and width (0x0080); command nodes a
// failure mode (0x0800), a result-2 mode (0x0200) and a hook event (0x0100).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/errcode.h"

struct KeyHooks;

using ModeId = uint16_t;

// Kinds (bits 0-5 of the flags).
enum ModeKind : uint16_t {
    kModeCommand = 0,
    kModeCommandLater = 1,   // runs one step later, after the cursor shows it
    kModeAction = 2,
    kModeKeyList = 3,
    kModeMenu = 4,
    kModeText = 5,
    kModeRange = 6,
    kModeNumber = 7,
    kModeInteger = 8,
    kModeList = 9,
    kModeSettingRange = 10,
    kModeFileName = 11,
    kModeKey = 12,
    kModeAnswer = 13,
};
constexpr int kModeKinds = 17;

// Flag bits of the header.
constexpr uint16_t kModeKindMask = 0x003F;
constexpr uint16_t kModeDiscardUndo = 0x0040;   // command nodes
constexpr uint16_t kModeHasWidth = 0x0080;      // prompts
constexpr uint16_t kModeHasByteB = 0x0100;      // prompts; hook event of command nodes
constexpr uint16_t kModeHasByteA = 0x0200;      // prompts; result-2 mode of command nodes
constexpr uint16_t kModeFarText = 0x0400;       // the prompt's panel line shows a text
constexpr uint16_t kModeHasCount = 0x0800;      // prompts and menus; failure mode of command nodes
constexpr uint16_t kModeHasMessage = 0x2000;
constexpr uint16_t kModeHasNext = 0x4000;
constexpr uint16_t kModeHasRoutine = 0x8000;

// A routine record's flags (done records, key-list entries).
constexpr uint8_t kRecordHasKey = 0x02;
constexpr uint8_t kRecordHasNext = 0x04;
constexpr uint8_t kRecordHasRoutine = 0x08;

// Routines the table names by number. An action takes nothing; a command
// takes its gathered arguments (a text prompt's validate routine gets the
// text as its one argument) and answers 0, 1 (run again), 2 (the result-2
// mode), -1 (beep, the failure mode) or an ErrCode.
using ModeAction = void (*)();
using ModeCommand = int32_t (*)(void* const* args, int count);
uint32_t ModeRoutineAction(ModeAction action);     // its number (the same action, the same number)
uint32_t ModeRoutineCommand(ModeCommand command);
ModeAction ModeRoutineActionOf(uint32_t n);         // null for 0, an unknown number or a command
ModeCommand ModeRoutineCommandOf(uint32_t n);

// Variables a value prompt shows and sets, by number (0 none): the table
// names them with a word.
uint16_t ModeVariable(void* variable);
void* ModeVariableOf(uint16_t n);

// A header as read, with the defaults of absent fields.
struct ModeRecord {
    ModeId mode = 0;
    uint16_t flags = 0;
    uint16_t message = 0;
    uint32_t routine = 0;
    ModeId next = 0;
    uint16_t count = 1;
    uint8_t byteA = 1;
    uint8_t byteB = 0;
    uint16_t width = 0x0050;
    ModeId failure = 0;
    ModeId result2 = 0;
    int16_t hookEvent = -1;
    uint16_t Kind() const { return flags & kModeKindMask; }
};

// A routine record: what a key-list entry or a done record runs.
struct ModeRoutineRecord {
    uint8_t flags = 0;
    uint16_t key = 0;
    uint32_t routine = 0;
    ModeId next = 0;
};

// ---- The table ------------------------------------------------------------------

// Replaces the descriptor table (the engine keeps a copy).
void ModeTableSet(const std::vector<uint8_t>& bytes);
const std::vector<uint8_t>& ModeTable();
uint8_t ModeByte(size_t at);
uint16_t ModeWord(size_t at);
uint32_t ModeLong(size_t at);

// Reads a header: the offset just after it (the kind's own data). Prompt
// fields are read only when asked for; a header that carries a message id
// puts it on the prompt line at once.
size_t ModeHeaderParse(ModeId mode, bool promptFields, ModeRecord* out);
// Reads a routine record at `at` (its key only when asked); the offset after it.
size_t ModeRoutineRecordRead(size_t at, bool withKey, ModeRoutineRecord* out);

// Writes descriptors: a header from a record (the flags say which fields
// are written), then the kind's data with the small writers.
class ModeTableWriter {
public:
    // Writes the header; its offset is the mode's id. *nextAt, when given,
    // receives where the next-mode field lies (to patch forward references).
    ModeId Header(const ModeRecord& r, size_t* nextAt = nullptr);
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void Record(const ModeRoutineRecord& r);   // the key is written when its flag is set
    void EndList() { U8(0); }
    void Patch16(size_t at, uint16_t v);
    size_t Size() const { return bytes_.size(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_ = {0, 0};   // offset 0 names no mode
};

// ---- The engine -------------------------------------------------------------------

// Prepare and run routines of a kind (the engine has kinds 0-3; the prompt
// kinds install theirs at reset).
struct ModeKindRoutines {
    void (*prepare)(ModeId mode) = nullptr;
    void (*run)() = nullptr;
};
void ModeKindSet(uint16_t kind, ModeKindRoutines routines);

// The modes that code switches to by name.
enum NamedMode : int {
    kNamedReady,
    kNamedReturnToReady,
    kNamedInitial,
    kNamedCellEntry,
    kNamedGoto,
    kNamedCalculate,
    kNamedErrorAck,
    kNamedTextKeys,
    kNamedValueKeys,
    kNamedPointKeys,
    kNamedRangeTypeKeys,
    kNamedKeyMenu,   // the keys of a menu asked for from outside the table
    // The three writable descriptors at the table's end, filled at run time
    // for the prompts that add-ins ask for: the prompt itself, the command
    // node that delivers its answer (and then resumes the prompt it
    // interrupted), and the answer node.
    kNamedRequestSlot,
    kNamedInterruptedSlot,
    kNamedAnswerSlot,
    kNamedAddinAck,   // the acknowledgement of an add-in's message
    kNamedCount,
};
void ModeNamedSet(NamedMode which, ModeId mode);
ModeId ModeNamed(NamedMode which);

// Whether the mode is one of the writable descriptors.
bool ModeIsWritableSlot(ModeId mode);
// Writes a writable descriptor's flags word (the kind the engine reads).
void ModeSlotFlagsWrite(ModeId slot, uint16_t flags);
// A writable command node's header (next, failure and result-2 modes): the
// engine runs it with no arguments.
void ModeSlotCommandSet(const ModeRecord& header);

// The engine state word: 5 while an add-in's prompt is set up and runs, 4
// while its answer waits for delivery, 0 otherwise.
constexpr uint16_t kEngineAnswerReady = 4;
constexpr uint16_t kEngineRequestRuns = 5;
uint16_t ModeEngineState();
void ModeEngineStateSet(uint16_t state);
// What a command node runs instead of its routine while an answer waits
// for delivery (state 4); its result is the node's result.
void ModeAnswerDeliverySet(int32_t (*deliver)());

ModeId ModeCurrent();
void ModeCurrentSet(ModeId mode);
void ModeToReady();
bool ModeAtReady();
// True while the engine handles a key: a nested call of the task only
// marks a key as available.
bool ModeEngineBusy();
// Runs done once, as the engine finishes the key it handles now.
void ModeEngineWhenDone(void (*done)());

// The step loop: runs modes while keys come, no yield is due and the
// interaction is away from ready. Answers the ready-state word.
uint16_t ModeStepLoop();
// Task 4.
void InteractionTask();
// Start-up (and tests): the prompt stack emptied, return-to-ready at its
// base, the initial mode current. 0, or 9218 when no table is set.
ErrCode ModeEngineReset();
// Runs a routine record: its next mode first, then its routine (which may
// name another next mode).
void ModeRecordRun(const ModeRoutineRecord& r);
// The current mode's escape record (its header's routine and next mode).
void ModeEscapeRun();

// Back to ready: the prompt stack cut to its base, a new undo unit unless
// one is not wanted, overwrite off, the edit line and prompt line cleared,
// the ready indicator, and the ready-state word set.
void EditReturnToReady();
uint16_t ReadyWordGet();
void NoUndoUnitSet(int flag);
// The last command node's result.
int32_t LastCommandResult();

// ---- Errors -----------------------------------------------------------------------

// Errors of the engine's steps are shown in status slot 0 with the error
// indicator; the engine then waits for a key (the acknowledgement mode) and
// goes on at the mode after.
void ModeErrorReport(ErrCode code, uint16_t promptKind);
void ModeErrorByCode(ErrCode code);
// Shows a code (0 nothing) and, once the user took it away, goes on in the
// mode the engine is in now.
void ModeErrorCurrent(ErrCode code);
void ModeErrorRaise(ErrCode code, ModeId promptId, ModeId modeAfter);
void ModeErrorShow(ErrCode code, ModeId modeAfter);
void ModeErrorAck();
void ModeErrorBreak();
// An error to raise at the next run of task 4.
void ModePendingErrorSet(ErrCode code);

// The mode indicators the interaction shows.
enum ModeIndicator : uint16_t {
    kModeIndReady = 1,
    kModeIndLabel = 2,
    kModeIndMenu = 3,
    kModeIndValue = 4,
    kModeIndPoint = 5,
    kModeIndEdit = 6,
    kModeIndError = 7,
    kModeIndWait = 8,
    kModeIndFiles = 9,
    kModeIndNames = 13,
};
void ModeIndicatorSet(uint16_t indicator);
uint16_t ModeIndicatorGet();
// The indicator's word as the panel shows it (internal set), "" for none;
// a custom mode text (modetext.h) stands in for every indicator.
const char* ModeIndicatorText(uint16_t indicator);

// The engine's slots of the key dispatch's table (ready test, return to
// ready, escape records, key-list entries, the deferred error).
void ModeKeyHooksFill(KeyHooks& hooks);
ModeAction ModeReturnToReadyAction();

// Tests: the engine, its table and its registry as before the start.
void ModeEngineClear();
