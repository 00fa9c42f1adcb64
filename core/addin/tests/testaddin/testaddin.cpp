// An add-in of our own for the host's tests. Built twice: as a driver
// add-in (the four driver entries) and, with TEST_CLIENT_ADDIN, as a client
// add-in of the client library. It reaches the host only through the
// vector it is given, as any add-in does; the tests steer it and read what
// it saw through TSTSET and TSTPROBE.
#include <cstring>

#include "core/addin/abi.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/outside/QZWLCI/lci_api.h"

namespace {

// What a test can set.
enum Setting : uint16_t {
    kSetInitAnswer = 0,    // what init answers
    kSetCallbacks = 1,     // init registers its event callbacks
    kSetCallbackAnswer = 2,
    kSetNestDepth = 3,     // invoke 7 calls itself this deep
    kSetRaiseAt = 4,       // and raises an error at this level
    kSetListLow = 5,       // a block list's far address (invokes 12, 13)
    kSetListHigh = 6,
    kSetService = 7,       // invoke 15 calls this service
    kSetWordCount = 8,     // with this many of the words that follow
    kSetWord0 = 9,         // 16 words
    kSetPromptRoutines = 25,   // a prompt request's own routines: 1 init, 2 validate, 4 key filter
    kSetCount = 26,
};

// What a test can read.
enum Probe : uint16_t {
    kProbeInits = 0,
    kProbeTerms = 1,
    kProbeLastInvoke = 2,
    kProbeStackFloor = 3,
    kProbeMode = 4,
    kProbeLastCommand = 5,
    kProbeBefore = 6,       // before notifications seen
    kProbeAfter = 7,
    kProbeDeepest = 8,      // the deepest nesting reached by invoke 7
    kProbeNestAnswer = 9,   // what the innermost refused call answered
    kProbeUndo = 10,        // the last undo payload's first byte
    kProbeLastClaimWord = 11,
    kProbeRuns = 12,
    kProbeInnerAnswer = 13, // what the call one level below level 1 answered
    kProbeWalkSum = 14,     // the sum of the first words of the elements walked
    kProbeWalked = 15,      // how many elements were walked
    kProbeCommandBit = 16,  // what service 177 answered inside the command
    kProbeOpArgument = 17,  // a started operation's routine: its argument
    kProbeOpWord = 18,      // and the word stored with it
    kProbeOpAnswer = 19,    // what the start service answered
    kProbeServiceAnswer = 20,   // what invoke 15's service answered
    kProbeStored = 21,      // the sum of the numbers TSTORE took off the value stack
    kProbeAnswers = 22,     // how many prompt answers came
    kProbePromptStart = 23, // what the prompt request answered (service 700, or slot 0's result)
    kProbeRoutineHandle = 24,   // the handle the client add-in's command registered
    kProbeCount = 25,
};

struct AddinState {
    HostServiceVector* vector = nullptr;
    AddinFar vectorFar = 0;
    HGLOBAL memory = 0;       // the record, and the add-in's own buffers
    AddinFar far = 0;
    uint16_t settings[kSetCount] = {};
    uint32_t probes[kProbeCount] = {};
    uint16_t clientIndex = 0;
};
AddinState g;

constexpr uint16_t kRecordBytes = 300;
constexpr uint16_t kTextArea = 320;     // strings the add-in hands out
constexpr uint16_t kRealArea = 640;     // 8 bytes
constexpr uint16_t kWorkArea = 660;     // 8 bytes for value services
constexpr uint16_t kIterArea = 680;     // a block-list iterator record, 20 bytes
constexpr uint16_t kParamArea = 700;    // a started operation's parameter block
constexpr uint16_t kScratchArea = 1024;  // the tests' own bytes (TSTMEMORY), 1024
// Inside the scratch area: a prompt request the test writes at its start,
// the last answer block (22 bytes) and the answered text the add-in copies.
constexpr uint16_t kAnswerCopy = kScratchArea + 512;
constexpr uint16_t kAnswerTextCopy = kScratchArea + 600;
constexpr uint16_t kHostPromptRecord = kScratchArea + 900;
constexpr uint16_t kMemoryBytes = 2048;

uint8_t* Bytes() { return static_cast<uint8_t*>(FarPtr(g.far)); }

template <typename F>
F SlotAs(int slot) {
    return reinterpret_cast<F>(g.vector->slots[slot]);
}

uint32_t Service(uint16_t n, std::initializer_list<uint16_t> words) {
    auto dispatch = SlotAs<HostDispatchFn>(kSlotDispatchSwitched);
    return dispatch(n, static_cast<uint16_t>(words.size()), words.size() > 0 ? words.begin() : nullptr);
}

// A text of the add-in's own memory, by far address.
AddinFar Text(uint16_t at, const char* s) {
    std::strcpy(reinterpret_cast<char*>(Bytes() + at), s);
    return g.far + at;
}

bool Prepare(AddinFar vectorFar) {
    g.vectorFar = vectorFar;
    g.vector = static_cast<HostServiceVector*>(FarPtr(vectorFar));
    if (g.memory == 0) {
        g.memory = GlobalAlloc(GHND, kMemoryBytes);
        if (g.memory == 0) return false;
        g.far = GlobalLockFar(g.memory);
    }
    return g.vector != nullptr;
}

// The value services: pop a number into the work area, push one from it.
double PopNumber() {
    Service(907, {static_cast<uint16_t>(g.far + kWorkArea), static_cast<uint16_t>(g.far >> 16)});
    double d = 0;
    std::memcpy(&d, Bytes() + kWorkArea, sizeof d);
    return d;
}

void PushNumber(double d) {
    std::memcpy(Bytes() + kWorkArea, &d, sizeof d);
    Service(910, {static_cast<uint16_t>(g.far + kWorkArea), static_cast<uint16_t>(g.far >> 16)});
}

// ---- @functions through the bridge ---------------------------------------------------

uint32_t FnDouble(const uint8_t* a, uint16_t) {   // "DD": result buffer, real
    double d = 0;
    std::memcpy(&d, a + 4, sizeof d);
    d *= 2;
    AddinFar out = AbiGetU32(a);
    std::memcpy(FarPtr(out), &d, sizeof d);
    return out;
}

uint32_t FnAdd(const uint8_t* a, uint16_t) {      // "BBB"
    return static_cast<uint16_t>(static_cast<int16_t>(AbiGetU16(a)) + static_cast<int16_t>(AbiGetU16(a + 2)));
}

uint32_t FnLength(const uint8_t* a, uint16_t) {   // "CE"
    return static_cast<uint32_t>(std::strlen(static_cast<const char*>(FarPtr(AbiGetU32(a)))));
}

uint32_t FnNot(const uint8_t* a, uint16_t) {      // "AA"
    return AbiGetU16(a) == 0 ? 1 : 0;
}

uint32_t FnJoin(const uint8_t* a, uint16_t) {     // "EFG": plain string and counted string
    const char* plain = static_cast<const char*>(FarPtr(AbiGetU32(a)));
    const auto* counted = static_cast<const uint8_t*>(FarPtr(AbiGetU32(a + 4)));
    char* out = reinterpret_cast<char*>(Bytes() + kTextArea);
    std::strcpy(out, plain);
    std::strncat(out, reinterpret_cast<const char*>(counted + 1), counted[0]);
    return g.far + kTextArea;
}

uint32_t FnSumRefs(const uint8_t* a, uint16_t) {  // "DHIJK": by address
    double h = 0;
    std::memcpy(&h, FarPtr(AbiGetU32(a + 4)), sizeof h);
    auto i = static_cast<int32_t>(AbiGetU32(static_cast<const uint8_t*>(FarPtr(AbiGetU32(a + 8)))));
    auto j = static_cast<int16_t>(AbiGetU16(static_cast<const uint8_t*>(FarPtr(AbiGetU32(a + 12)))));
    auto k = AbiGetU16(static_cast<const uint8_t*>(FarPtr(AbiGetU32(a + 16))));
    double sum = h + i + j + k;
    std::memcpy(FarPtr(AbiGetU32(a)), &sum, sizeof sum);
    return AbiGetU32(a);
}

uint32_t FnShout(const uint8_t* a, uint16_t) {    // "LL": changes the text in place
    auto* s = static_cast<char*>(FarPtr(AbiGetU32(a)));
    for (; *s != '\0'; ++s) {
        if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 32);
    }
    return 0;
}

uint32_t FnCounted(const uint8_t* a, uint16_t) {  // "CM": a counted string's length byte
    return static_cast<const uint8_t*>(FarPtr(AbiGetU32(a)))[0];
}

// ---- A direct routine on the value stack: the sum of its n arguments ----------

uint32_t FnSumDirect(const uint8_t* a, uint16_t) {
    uint16_t n = AbiGetU16(a);
    double sum = 0;
    for (uint16_t i = 0; i < n; ++i) sum += PopNumber();
    PushNumber(sum);
    return 0;
}

// ---- A macro command -------------------------------------------------------------------

uint32_t Command(const uint8_t* a, uint16_t) {
    uint16_t arg = AbiGetU16(a);
    g.probes[kProbeLastCommand] = arg;
    g.probes[kProbeCommandBit] = Service(177, {});
    if (arg == 99) return SlotAs<HostSetErrorTextFn>(kSlotSetErrorText)(Text(kTextArea, "bad argument"));
    return 0;
}

// A macro command whose arguments wait on the value stack: it takes its
// argument count of numbers off the stack and keeps their sum.
uint32_t Store(const uint8_t* a, uint16_t) {
    uint16_t n = AbiGetU16(a);
    double sum = 0;
    for (uint16_t i = 0; i < n; ++i) sum += PopNumber();
    g.probes[kProbeStored] = static_cast<uint32_t>(sum);
    ++g.probes[kProbeRuns];
    return 0;
}

// ---- Event callbacks -----------------------------------------------------------------------

uint32_t Before(const uint8_t* a, uint16_t) {
    ++g.probes[kProbeBefore];
    g.probes[kProbeLastClaimWord] = AbiGetU16(a);
    return g.settings[kSetCallbackAnswer];
}

uint32_t After(const uint8_t*, uint16_t) {
    ++g.probes[kProbeAfter];
    return 0;
}

void Register(const char* name, uint16_t args, const char* types, uint16_t kind, uint32_t flags, AddinRoutine r) {
    auto reg = SlotAs<HostRegisterFunctionFn>(kSlotRegisterFunction);
    reg(Text(kTextArea, name), args, Text(kTextArea + 40, types), kind, flags, r);
}

// ---- Nesting: invoke 7 calls itself through the gate until refused ----------

uint32_t Nest(const uint8_t* a, uint16_t) {
    uint16_t level = AbiGetU16(a);
    if (level > g.probes[kProbeDeepest]) g.probes[kProbeDeepest] = level;
    if (level == g.settings[kSetRaiseAt]) {
        // A raise ends this call: the add-in returns at once.
        SlotAs<HostRaiseErrorFn>(kSlotRaiseError)(4321);
        return 0;
    }
    if (level >= g.settings[kSetNestDepth]) return 0;
    uint8_t args[2];
    AbiPutU16(args, static_cast<uint16_t>(level + 1));
    auto gate = SlotAs<HostCallGateFn>(kSlotCallGate);
    uint32_t r = gate(g.far, Nest, sizeof args, args);
    if (level == 1) g.probes[kProbeInnerAnswer] = r;
    if (r != 0 && r != 4321) g.probes[kProbeNestAnswer] = r;
    // The outer levels go on normally after an inner raise.
    return r == 4321 ? 0 : r;
}

// ---- Host iterators and started operations ----------------------------------------

// Steps the iterator kept in the add-in's own memory: the element's first word.
bool WalkStep() {
    AddinFar iter = g.far + kIterArea;
    AddinFar element = Service(836, {static_cast<uint16_t>(iter), static_cast<uint16_t>(iter >> 16)});
    if (element == 0) return false;
    g.probes[kProbeWalkSum] += AbiGetU16(static_cast<const uint8_t*>(FarPtr(element)));
    ++g.probes[kProbeWalked];
    return true;
}

// Invoke 12 starts a walk and takes `count` steps; invoke 13 takes one more.
uint32_t WalkStart(uint16_t count) {
    AddinFar iter = g.far + kIterArea;
    Service(832, {static_cast<uint16_t>(iter), static_cast<uint16_t>(iter >> 16), g.settings[kSetListLow],
                  g.settings[kSetListHigh]});
    Service(833, {static_cast<uint16_t>(iter), static_cast<uint16_t>(iter >> 16)});
    for (uint16_t i = 0; i < count && WalkStep(); ++i) {
    }
    return 0;
}

uint32_t OperationDone(const uint8_t* a, uint16_t bytes) {
    if (bytes >= 8) {
        g.probes[kProbeOpArgument] = AbiGetU32(a);
        g.probes[kProbeOpWord] = AbiGetU16(a + 4);
    }
    return 0;
}

// Invoke 14 starts an operation of the client library (service 455) whose
// routine is OperationDone, with argument 77 and word 5.
uint32_t StartOperation() {
    uint8_t* p = Bytes() + kParamArea;
    std::memset(p, 0, 8);
    AbiPutU32(p + kLciParamArgument, 77);
    AddinFar params = g.far + kParamArea;
    auto routine = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&OperationDone));
    g.probes[kProbeOpAnswer] = Service(455, {static_cast<uint16_t>(params), static_cast<uint16_t>(params >> 16),
                                             static_cast<uint16_t>(routine), static_cast<uint16_t>(routine >> 16),
                                             static_cast<uint16_t>(routine >> 32), static_cast<uint16_t>(routine >> 48), 5});
    return 0;
}

// ---- Prompt requests ----------------------------------------------------------------

// The answer routine: keeps the answer block and a text answer.
uint32_t PromptAnswered(const uint8_t* a, uint16_t bytes) {
    if (bytes < 4) return 0;
    const auto* block = static_cast<const uint8_t*>(FarPtr(AbiGetU32(a)));
    if (block == nullptr) return 0;
    std::memcpy(Bytes() + kAnswerCopy, block, 22);
    char* text = reinterpret_cast<char*>(Bytes() + kAnswerTextCopy);
    text[0] = '\0';
    if (AbiGetU16(block) == 0 && AbiGetU16(block + 2) == 5) {
        if (const char* t = static_cast<const char*>(FarPtr(AbiGetU32(block + 8)))) {
            std::strncpy(text, t, 200);
            text[200] = '\0';
        }
    }
    ++g.probes[kProbeAnswers];
    return 0;
}

// A text prompt's starting text, and its check: "NEI" is refused.
uint32_t PromptInit(const uint8_t* a, uint16_t) {
    if (auto* text = static_cast<char*>(FarPtr(AbiGetU32(a)))) std::strcpy(text, "start");
    return 0;
}

uint32_t PromptValidate(const uint8_t* a, uint16_t) {
    const char* text = static_cast<const char*>(FarPtr(AbiGetU32(a)));
    return text != nullptr && std::strcmp(text, "NEI") == 0 ? 9305 : 0;
}

// A key prompt's filter: the digits are refused.
uint32_t PromptKeyFilter(const uint8_t* a, uint16_t) {
    uint32_t key = AbiGetU32(a);
    return key >= '0' && key <= '9' ? 1 : 0;
}

uint32_t RoutineHandle(AddinRoutine r) {
    auto routine = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(r));
    return Service(704, {static_cast<uint16_t>(routine), static_cast<uint16_t>(routine >> 16),
                         static_cast<uint16_t>(routine >> 32), static_cast<uint16_t>(routine >> 48)});
}

// The request the test wrote at the start of the scratch area gets the
// add-in's routines (as handles) and goes to the host.
void PromptRoutinesFill() {
    uint8_t* q = Bytes() + kScratchArea;
    AbiPutU32(q + 6, RoutineHandle(PromptAnswered));
    uint16_t kind = AbiGetU16(q) & 0x3F;
    uint16_t own = g.settings[kSetPromptRoutines];
    if (kind == 5) {
        if (own & 1) AbiPutU32(q + 20, RoutineHandle(PromptInit));
        if (own & 2) AbiPutU32(q + 26, RoutineHandle(PromptValidate));
    } else if (kind == 12 && (own & 4)) {
        AbiPutU32(q + 22, RoutineHandle(PromptKeyFilter));
    }
}

uint32_t PromptAsk() {
    PromptRoutinesFill();
    AddinFar request = g.far + kScratchArea;
    g.probes[kProbePromptStart] = Service(700, {static_cast<uint16_t>(request), static_cast<uint16_t>(request >> 16)});
    return 0;
}

// Through the vector's prompt slot, which waits for the answer.
uint32_t PromptAskAndWait() {
    PromptRoutinesFill();
    uint8_t* record = Bytes() + kHostPromptRecord;
    std::memset(record, 0, 22);
    AbiPutU32(record + 4, g.far);
    AbiPutU32(record + 18, g.far + kScratchArea);
    using PromptFn = uint32_t (*)(AddinFar);
    AddinFar answer = SlotAs<PromptFn>(kSlotPrompt)(g.far + kHostPromptRecord);
    g.probes[kProbePromptStart] = answer;
    if (answer != 0) {
        uint8_t args[4];
        AbiPutU32(args, answer);
        PromptAnswered(args, sizeof args);
        Service(281, {});
    }
    return 0;
}

#ifndef TEST_CLIENT_ADDIN

// ---- The driver entries -------------------------------------------------------------------

AddinFar XdvData(AddinFar vectorFar) {
    if (!Prepare(vectorFar)) return 0;
    std::memset(Bytes(), 0, kRecordBytes);
    std::strcpy(reinterpret_cast<char*>(Bytes() + kAddinRecName), "TESTADD");
    return g.far;
}

uint32_t XdvInit(const uint8_t* a, uint16_t bytes) {
    if (bytes != 4 || !Prepare(AbiGetU32(a))) return 9735;
    ++g.probes[kProbeInits];
    if (g.settings[kSetInitAnswer] == 3) {
        return SlotAs<HostSetErrorTextFn>(kSlotSetErrorText)(Text(kTextArea, "cannot start"));
    }
    if (g.settings[kSetInitAnswer] != 0) return g.settings[kSetInitAnswer];
    g.probes[kProbeStackFloor] = Service(320, {});
    g.probes[kProbeMode] = Service(143, {});
    Register("TDOUBLE", 1, "DD", 4, 0, FnDouble);
    Register("TADD", 2, "BBB", 4, 0, FnAdd);
    Register("TLEN", 1, "CE", 4, 0, FnLength);
    Register("TNOT", 1, "AA", 4, 0, FnNot);
    Register("TJOIN", 2, "EFG", 4, 0, FnJoin);
    Register("TSUMREFS", 4, "DHIJK", 4, 0, FnSumRefs);
    Register("TSHOUT", 1, "LL", 4, 0, FnShout);
    Register("TCOUNTED", 1, "CM", 4, 0, FnCounted);
    Register("TSUM", 1 | (31 << 8), "", 0, 0, FnSumDirect);
    Register("TCMD", 1, "", 1, 0x108, Command);   // bit 3: service 177 answers 1
    Register("TSTORE", 1 | (3 << 8), "", 1, 0x100, Store);
    if (g.settings[kSetCallbacks] != 0) {
        auto reg = SlotAs<HostCallbackRegisterFn>(kSlotCallbackRegister);
        // Event 288 (group 36, k 0): before as a claimant, after plainly.
        reg(36, 2, 1, Before, 0, 0, 0);
        reg(36, 1, 0, After, 0, 0, 0);
    }
    return 0;
}

uint32_t XdvInvoke(const uint8_t* a, uint16_t) {
    uint16_t command = AbiGetU16(a);
    g.probes[kProbeLastInvoke] = command;
    switch (command) {
        case 7: {
            uint8_t args[2];
            AbiPutU16(args, 1);
            return Nest(args, sizeof args);
        }
        case 8:
            SlotAs<HostWordFn>(kSlotEndSelf)();
            return 0;
        case 9:
            SlotAs<HostRaiseErrorFn>(kSlotRaiseError)(1234);
            return 0;
        case 10: {
            uint8_t* b = Bytes() + kTextArea;
            b[0] = 42;
            return SlotAs<HostUndoRecordFn>(kSlotUndoRecord)(g.far + kTextArea, 3);
        }
        case 11:
            return SlotAs<HostWordFn>(kSlotYield)();
        case 12:
            return WalkStart(2);
        case 13:
            WalkStep();
            return 0;
        case 14:
            return StartOperation();
        case 16:
            return PromptAsk();
        case 17:
            return PromptAskAndWait();
        case 15: {
            // The service and words the test set, through the vector.
            auto dispatch = SlotAs<HostDispatchFn>(kSlotDispatchSwitched);
            uint16_t count = g.settings[kSetWordCount] <= 16 ? g.settings[kSetWordCount] : 16;
            g.probes[kProbeServiceAnswer] = dispatch(g.settings[kSetService], count, g.settings + kSetWord0);
            return 0;
        }
        default:
            return 0;
    }
}

uint32_t XdvTerm(const uint8_t*, uint16_t) {
    ++g.probes[kProbeTerms];
    return 0;
}

uint32_t XdvUndo(const uint8_t* a, uint16_t) {
    g.probes[kProbeUndo] = static_cast<const uint8_t*>(FarPtr(AbiGetU32(a)))[0];
    return 0;
}

#else

// ---- The client add-in's table -----------------------------------------------------------

uint32_t ClientStart(uint32_t hostBlock, uint16_t index) {
    const auto* b = static_cast<const uint8_t*>(FarPtr(hostBlock));
    if (b == nullptr || !Prepare(AbiGetU32(b + kLciBlockVector))) return 9735;
    ++g.probes[kProbeInits];
    g.clientIndex = index;
    AddinFar name = Text(kTextArea, "TCLIENTSUM");
    Service(465, {index, static_cast<uint16_t>(name), static_cast<uint16_t>(name >> 16), 1 | (31 << 8), 2, 0, 0, 1});
    name = Text(kTextArea, "TCLIENTCMD");
    Service(465, {index, static_cast<uint16_t>(name), static_cast<uint16_t>(name >> 16), 1, 2, 0x100, 0, 2});
    return 0;
}

// The first run does not finish; it is continued.
uint32_t ClientRun(uint16_t how) {
    ++g.probes[kProbeRuns];
    g.probes[kProbeLastInvoke] = how;
    return how == 4 ? 2 : 0;
}

uint32_t ClientFunction(uint16_t routine, uint16_t count) {
    if (routine != 1) return 3;
    double sum = 0;
    for (uint16_t i = 0; i < count; ++i) sum += PopNumber();
    PushNumber(sum * 10);
    return 0;
}

// Its command registers its answer routine, as a client add-in does
// before it asks for a prompt.
uint32_t ClientCommand(uint16_t, uint16_t argument) {
    g.probes[kProbeLastCommand] = argument;
    g.probes[kProbeRoutineHandle] = RoutineHandle(PromptAnswered);
    return 0;
}

void ClientEnd() { ++g.probes[kProbeTerms]; }

const LciAddinTable kClientTable = {ClientStart, ClientRun, ClientFunction, ClientCommand, ClientEnd};
const LciAddinTable* ClientTable() { return &kClientTable; }

#endif

void Set(uint16_t what, uint16_t value) {
    if (what < kSetCount) g.settings[what] = value;
}

uint32_t ProbeValue(uint16_t what) { return what < kProbeCount ? g.probes[what] : 0; }

// The far address of the bytes the tests may use in the add-in's memory
// (after its start), 0 before.
uint32_t Memory() { return g.far != 0 ? g.far + kScratchArea : 0; }

// Every test starts from a fresh add-in (the library stays loaded between
// loads when the host holds it elsewhere).
void Clear() {
    if (g.memory != 0) {
        GlobalUnlock(g.memory);
        GlobalFree(g.memory);
    }
    g = AddinState{};
}

}  // namespace

KRN_EXPORTS_BEGIN
#ifndef TEST_CLIENT_ADDIN
KRN_EXPORT(1, "_XDV_INIT", XdvInit)
KRN_EXPORT(2, "_XDV_INVOKE", XdvInvoke)
KRN_EXPORT(3, "_XDV_TERM", XdvTerm)
KRN_EXPORT(4, "_XDV_DATA", XdvData)
KRN_EXPORT(5, "_XDV_UNDO", XdvUndo)
#else
KRN_EXPORT(20, "LCIADDIN", ClientTable)
#endif
KRN_EXPORT(100, "TSTSET", Set)
KRN_EXPORT(101, "TSTPROBE", ProbeValue)
KRN_EXPORT(102, "TSTCLEAR", Clear)
KRN_EXPORT(103, "TSTMEMORY", Memory)
KRN_EXPORTS_END
