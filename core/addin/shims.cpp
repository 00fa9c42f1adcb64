// Small adaptations of host routines to service calls: the watch lists that
// add-ins keep of cell addresses, sheets and words (kept valid by the host
// when sheets move), and the pool of ten callback contexts of the client
// library.
#include <algorithm>

#include "core/addin/host.h"

namespace {

struct Watch {
    uint16_t id;
    uint32_t value;   // an address, a sheet number (-1 once deleted) or a word
};

constexpr int kContexts = 10;

struct Context {
    AddinRoutine routine = nullptr;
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

}  // namespace

void ShimsInstall() {
    HostServiceInstall(876, SvcAddressAdd, 2);
    HostServiceInstall(986, SvcAddressRemove, 2);
    HostServiceInstall(988, SvcSheetAdd, 1);
    HostServiceInstall(989, SvcSheetRemove, 2);
    HostServiceInstall(532, SvcWordAdd, 1);
    HostServiceInstall(987, SvcWordRemove, 2);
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
