// Small adaptations of host routines to service calls: the watch lists that
// add-ins keep of cell addresses, sheets and words (kept valid by the host
// when sheets move), the block-list iterators that add-ins keep in their
// own memory, a few services of a particular calling form, and the pool of
// ten callback contexts of the client library with the callback pairs and
// start operations that use it.
#include <algorithm>

#include "core/addin/host.h"
#include "core/memory/blklist.h"
#include "core/memory/pool.h"
#include "platform/kernel/memory.h"
#include "platform/outside/QZWLCI/lci_api.h"

namespace {

struct Watch {
    uint16_t id;
    uint32_t value;   // an address, a sheet number (-1 once deleted) or a word
};

constexpr int kContexts = 10;
// An address whose cell went away keeps its node until the add-in removes it.
constexpr uint32_t kWatchGone = 0xFFFFFFFFu;

struct Context {
    AddinRoutine routine = nullptr;   // pending: run on release until it settles
    AddinRoutine call = nullptr;      // what the pair's second routine calls
    uint16_t words[2] = {};
    uint32_t taken = 0;   // when it was taken; 0 while free
};

struct ShimState {
    std::vector<Watch> addresses;
    std::vector<Watch> sheets;
    std::vector<Watch> words;
    uint16_t nextId = 0;
    Context contexts[kContexts];
    uint32_t clock = 0;
    uint16_t hostStatus = 0;
    uint16_t fileWord = 0;
};

ShimState& S() {
    static ShimState s;
    return s;
}

uint32_t Add(std::vector<Watch>& list, uint32_t value) {
    uint16_t id = ++S().nextId;
    if (id == 0) id = ++S().nextId;
    list.insert(list.begin(), Watch{id, value});
    return id;
}

uint32_t Remove(std::vector<Watch>& list, uint16_t id) {
    auto it = std::find_if(list.begin(), list.end(), [id](const Watch& w) { return w.id == id; });
    if (it == list.end()) return 0;
    list.erase(it);
    return 1;
}

uint32_t SvcAddressAdd(const uint16_t* w) { return Add(S().addresses, AbiFarFromWords(w)); }
uint32_t SvcAddressRemove(const uint16_t* w) { return Remove(S().addresses, w[0]); }
uint32_t SvcSheetAdd(const uint16_t* w) { return Add(S().sheets, w[0]); }
uint32_t SvcSheetRemove(const uint16_t* w) { return Remove(S().sheets, w[0]); }
uint32_t SvcWordAdd(const uint16_t* w) { return Add(S().words, w[0]); }
uint32_t SvcWordRemove(const uint16_t* w) { return Remove(S().words, w[0]); }

// ---- Block-list iterators -----------------------------------------------------------
// The add-in keeps the iterator in a record of its own memory; the memory
// layer's record forms copy it in and out around each step, so two calls
// with the same record go on where the first stopped. Steps answer the
// element's far address.
uint8_t* IterRecord(const uint16_t* w) { return static_cast<uint8_t*>(FarPtr(AbiFarFromWords(w))); }

uint32_t FarOfElement(const void* p) { return p != nullptr ? MemFarOf(p) : 0; }

template <void* (*Step)(uint8_t*)>
uint32_t SvcIterStep(const uint16_t* w) {
    uint8_t* r = IterRecord(w);
    return r != nullptr ? FarOfElement(Step(r)) : 0;
}

template <void (*Move)(uint8_t*)>
uint32_t SvcIterMove(const uint16_t* w) {
    if (uint8_t* r = IterRecord(w)) Move(r);
    return 0;
}

// 832: record far, list far -> the list's element size.
uint32_t SvcIterInit(const uint16_t* w) {
    uint8_t* r = IterRecord(w);
    if (r == nullptr) return 0;
    return BlkListIterInitCopy(-1, r, static_cast<BlkList*>(FarPtr(AbiFarFromWords(w + 2))));
}

// 835: record far, element number.
uint32_t SvcIterSeek(const uint16_t* w) {
    if (uint8_t* r = IterRecord(w)) BlkListIterSeekCopy(r, w[2]);
    return 0;
}

// ---- Services of a particular form ----------------------------------------------

uint32_t SvcHostStatus(const uint16_t*) { return S().hostStatus; }
uint32_t SvcCommandBit(const uint16_t*) { return (AddinCurrentCommandFlags() >> 3) & 1; }
uint32_t SvcFileWord(const uint16_t* w) {
    S().fileWord = w[0];
    return 0;
}

// ---- Client library callbacks ----------------------------------------------------

// The caller's routine stored in context k, with the library's argument and
// the caller's words.
uint32_t ContextCall(int k, uint32_t argument) {
    Context& c = S().contexts[k];
    if (c.call == nullptr) return 0;
    uint8_t args[8];
    AbiPutU32(args, argument);
    AbiPutU16(args + 4, c.words[0]);
    AbiPutU16(args + 6, c.words[1]);
    return c.call(args, sizeof args);
}

template <int K>
uint32_t PairEnd(uint32_t) {
    LciContextRelease(K);
    LciCompletionStep();
    return 0;
}

template <int K>
uint32_t PairCall(uint32_t argument) {
    return ContextCall(K, argument);
}

template <int... K>
constexpr LciHostCallback kPairEnds[] = {PairEnd<K>...};
template <int... K>
constexpr LciHostCallback kPairCalls[] = {PairCall<K>...};

uint32_t Completion(uint32_t) {
    LciCompletionStep();
    return 0;
}

// 455, 877, 742: parameter block far, the caller's routine (a native entry
// point in four words), its word. The operation runs in the library; the
// library ends it through the pair of the context taken here.
template <int Ordinal>
uint32_t SvcStart(const uint16_t* w) {
    auto* block = static_cast<uint8_t*>(FarPtr(AbiFarFromWords(w)));
    if (block == nullptr) return kErrAddinServiceBad;
    int k = LciContextTake();
    Context& c = S().contexts[k];
    c.call = AbiRoutineFromWords(w + 2);
    c.words[0] = w[6];
    AbiPutU16(block + kLciParamContext, static_cast<uint16_t>(k));
    uint32_t args[2] = {AbiFarFromWords(w), LciHostBlock()};
    uint32_t answer = LciCall(Ordinal, args, 2);
    // A start that failed never calls back: its context is free again.
    if (answer > 2) LciContextRelease(k);
    return answer;
}

}  // namespace

void ShimsInstall() {
    HostServiceInstall(876, SvcAddressAdd, 2);
    HostServiceInstall(986, SvcAddressRemove, 2);
    HostServiceInstall(988, SvcSheetAdd, 1);
    HostServiceInstall(989, SvcSheetRemove, 2);
    HostServiceInstall(532, SvcWordAdd, 1);
    HostServiceInstall(987, SvcWordRemove, 2);
    HostServiceInstall(832, SvcIterInit, 4);
    HostServiceInstall(833, SvcIterMove<BlkListIterFirstCopy>, 2);
    HostServiceInstall(834, SvcIterMove<BlkListIterLastCopy>, 2);
    HostServiceInstall(835, SvcIterSeek, 3);
    HostServiceInstall(836, SvcIterStep<BlkListIterNextCopy>, 2);
    HostServiceInstall(837, SvcIterStep<BlkListIterCurrentCopy>, 2);
    HostServiceInstall(838, SvcIterStep<BlkListIterPrevCopy>, 2);
    HostServiceInstall(839, SvcIterStep<BlkListPopFrontCopy>, 2);
    HostServiceInstall(840, SvcIterStep<BlkListRemoveLastCopy>, 2);
    HostServiceInstall(841, SvcIterStep<BlkListAppendCopy>, 2);
    HostServiceInstall(176, SvcHostStatus, 0);
    HostServiceInstall(467, SvcHostStatus, 0);
    HostServiceInstall(177, SvcCommandBit, 0);
    HostServiceInstall(533, SvcFileWord, 1);
    HostServiceInstall(455, SvcStart<9>, 7);
    HostServiceInstall(877, SvcStart<10>, 7);
    HostServiceInstall(742, SvcStart<11>, 7);
}

void AddinHostStatusSet(uint16_t word) { S().hostStatus = word; }

uint16_t AddinFileWord() { return S().fileWord; }

// The host's routines in the client library's block.
void LciBlockEntries(uint8_t* block) {
    LciPutEntry(block + kLciBlockService, reinterpret_cast<const void*>(&HostDispatch));
    LciPutEntry(block + kLciBlockCompletion, reinterpret_cast<const void*>(&Completion));
    static_assert(sizeof kPairEnds<0, 1, 2, 3, 4, 5, 6, 7, 8, 9> / sizeof(LciHostCallback) == kLciCallbackPairs);
    for (int k = 0; k < kLciCallbackPairs; ++k) {
        uint8_t* pair = block + kLciBlockCallbacks + 16 * k;
        LciPutEntry(pair, reinterpret_cast<const void*>(kPairEnds<0, 1, 2, 3, 4, 5, 6, 7, 8, 9>[k]));
        LciPutEntry(pair + 8, reinterpret_cast<const void*>(kPairCalls<0, 1, 2, 3, 4, 5, 6, 7, 8, 9>[k]));
    }
}

// Sheets first..last were deleted (or inserted before first): the watched
// numbers at or above last + 1 move with them, and a deleted one becomes -1.
void AddinSheetsMoved(int first, int last, bool deleted) {
    int span = last - first + 1;
    for (Watch& w : S().sheets) {
        auto sheet = static_cast<int32_t>(w.value);
        if (sheet < 0) continue;
        if (deleted) {
            if (sheet >= first && sheet <= last) {
                w.value = static_cast<uint32_t>(-1);
            } else if (sheet > last) {
                w.value = static_cast<uint32_t>(sheet - span);
            }
        } else if (sheet >= first) {
            w.value = static_cast<uint32_t>(sheet + span);
        }
    }
}

void AddinSheetsShifted(int start, int count) {
    if (count > 0) {
        AddinSheetsMoved(start, start + count - 1, false);
    } else if (count < 0) {
        AddinSheetsMoved(start, start - count - 1, true);
    }
}

void AddinWatchedAddressesAdjust(uint32_t (*adjust)(uint32_t address, void* ctx), void* ctx) {
    for (Watch& w : S().addresses) {
        if (w.value != kWatchGone) w.value = adjust(w.value, ctx);
    }
}

std::vector<uint32_t> AddinWatchedAddresses() {
    std::vector<uint32_t> out;
    for (const Watch& w : S().addresses) out.push_back(w.value);
    return out;
}

std::vector<int32_t> AddinWatchedSheets() {
    std::vector<int32_t> out;
    for (const Watch& w : S().sheets) out.push_back(static_cast<int32_t>(w.value));
    return out;
}

// The first free context, else the one in use longest.
int LciContextTake() {
    ShimState& s = S();
    int pick = -1;
    for (int i = 0; i < kContexts; ++i) {
        if (s.contexts[i].taken == 0) {
            pick = i;
            break;
        }
        if (pick < 0 || s.contexts[i].taken < s.contexts[pick].taken) pick = i;
    }
    s.contexts[pick] = Context{};
    s.contexts[pick].taken = ++s.clock;
    return pick;
}

void LciContextSet(int n, AddinRoutine routine, uint16_t word1, uint16_t word2) {
    if (n < 0 || n >= kContexts) return;
    Context& c = S().contexts[n];
    c.routine = routine;
    c.words[0] = word1;
    c.words[1] = word2;
}

// A context with a pending routine runs it until it answers 0 (at most a
// few times: a routine that never settles does not hang the host).
void LciContextRelease(int n) {
    if (n < 0 || n >= kContexts) return;
    Context& c = S().contexts[n];
    for (int i = 0; c.routine != nullptr && i < 16; ++i) {
        uint8_t args[6];
        AbiPutU16(args, 1);
        AbiPutU16(args + 2, c.words[0]);
        AbiPutU16(args + 4, c.words[1]);
        if (c.routine(args, sizeof args) == 0) break;
    }
    c = Context{};
}

void ShimsReset() { S() = ShimState{}; }
