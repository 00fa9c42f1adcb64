// Add-in event callbacks: one list per group of eight events, the host as
// the event listener for exactly the events some add-in wants, and the
// errors that add-ins report during one broadcast gathered into one answer.
//
// In a list the claiming callbacks (those that may take an operation over)
// stand first. A callback may register or cancel callbacks while it runs, so
// a broadcast walks a copy of the list and skips nodes gone meanwhile.
#include <algorithm>
#include <cstring>

#include "core/addin/host.h"
#include "core/app/hooks.h"
#include "core/app/restext.h"
#include "core/undo/undo.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"

namespace {

struct Node {
    AddinFar far = 0;
    HGLOBAL memory = 0;
    uint16_t group = 0;
    bool claiming = false;
    uint16_t mask = 0;
    AddinRoutine routine = nullptr;
    AddinFar user = 0;
    AddinFar owner = 0;
};

constexpr int kMaxErrorLines = 20;
constexpr uint16_t kTextErrorHeader = 4379;
constexpr uint16_t kUndoTypeAddin = 82;
constexpr uint16_t kAfterBits = 0x5555;

struct CallbackState {
    std::vector<Node*> lists[kCallbackGroups];
    bool listening = false;
    bool undoRegistered = false;
    // The errors of the broadcast in progress.
    ErrCode collected = 0;
    int reports = 0;
    std::string firstText;
    std::vector<std::string> lines;
    std::vector<std::string> lastLines;
};

CallbackState& C() {
    static CallbackState c;
    return c;
}

// The node's bytes as the add-in may read them: next (unused), group with
// bit 15 for a claiming node, mask, routine (not an address here), user
// data, owner.
void NodeWrite(const Node* n) {
    auto* b = static_cast<uint8_t*>(FarPtr(n->far));
    if (b == nullptr) return;
    AbiPutU16(b + 4, static_cast<uint16_t>(n->group | (n->claiming ? 0x8000 : 0)));
    AbiPutU16(b + 6, n->mask);
    AbiPutU32(b + 12, n->user);
    AbiPutU32(b + 16, n->owner);
}

void NodeFree(Node* n) {
    if (n->memory != 0) {
        GlobalUnlock(n->memory);
        GlobalFree(n->memory);
    }
    delete n;
}

bool NodeAlive(const Node* n) {
    if (n->group >= kCallbackGroups) return false;
    const auto& l = C().lists[n->group];
    return std::find(l.begin(), l.end(), n) != l.end();
}

Node* FindNode(AddinFar far) {
    for (auto& l : C().lists) {
        for (Node* n : l) {
            if (n->far == far) return n;
        }
    }
    return nullptr;
}

uint16_t AvailabilityWord(uint16_t group) { return group < kEventAuxWords ? EventAuxWord(group) : 0; }

// The after bit of every event whose before bit is set in the availability word goes.
uint16_t LimitMask(uint16_t group, uint16_t mask) {
    uint16_t avail = AvailabilityWord(group);
    return static_cast<uint16_t>(mask & ~((avail & 0xAAAA) >> 1));
}

// A claiming callback takes before notifications only, and none of an
// event whose after notification is available.
bool ClaimingRefused(uint16_t group, uint16_t mask) {
    uint16_t avail = AvailabilityWord(group);
    return (mask & kAfterBits) != 0 || (mask & ((avail & kAfterBits) << 1)) != 0;
}

uint16_t EventHook(EventHookCall* call) {
    EventRecord* r = call->record;
    // The client library has its idle step on every idle tick, before the
    // add-ins' own idle callbacks.
    if (r->event == kEventIdle && r->phase == 0 && LciReady()) LciIdle(0);
    uint16_t answer = AddinBroadcast(r->event, r->phase, r->result, 0);
    if (r->phase == 1 && answer == 0) answer = r->result;
    r->answer = answer;
    return answer;
}

void GroupHookUpdate(uint16_t group) {
    if (group >= kEventWords) return;
    uint16_t all = 0;
    for (const Node* n : C().lists[group]) all |= n->mask;
    if (group == kEventIdle / 8 && LciReady()) all |= kEventBitBefore << (2 * (kEventIdle % 8));
    if (!C().listening && all != 0) {
        EventHookSet(EventHook);
        C().listening = true;
    }
    EventBitsSetWord(group, all);
}

void ReportError(ErrCode code, AddinFar record) {
    CallbackState& c = C();
    if (c.collected == kErrMemFull) return;
    if (code == kErrMemFull) {
        c.lines.clear();
        c.collected = kErrMemFull;
        return;
    }
    std::string message;
    if (code == 3) {
        message = AddinErrorText();
    } else if (*ResTextById(code) != '\0') {
        message = ResTextById(code);
    } else {
        message = std::to_string(code);
    }
    if (c.reports == 0) {
        c.lines.push_back(ResTextById(kTextErrorHeader));
        c.collected = code;
        c.firstText = RecordName(record) + " " + message;
    } else {
        c.collected = kErrAddinSeveral;
    }
    ++c.reports;
    if (static_cast<int>(c.lines.size()) <= kMaxErrorLines) {
        std::string line = RecordName(record);
        line.resize(std::max<size_t>(line.size() + 1, 12), ' ');
        c.lines.push_back(line + message);
    }
}

uint32_t CallNode(const Node* n, uint16_t claimants, AddinFar descriptor, AddinFar data, uint16_t event) {
    uint8_t args[14];
    AbiPutU16(args, claimants);
    AbiPutU32(args + 2, descriptor);
    AbiPutU32(args + 6, n->user);
    AbiPutU32(args + 10, data);
    int16_t saved = RecordMarker(n->owner);
    RecordSetMarker(n->owner, static_cast<int16_t>(event));
    uint32_t answer = AddinCallGate(n->owner, n->routine, sizeof args, args);
    RecordSetMarker(n->owner, saved);
    return answer;
}

// The end of a broadcast: one error becomes the answer (with the add-in's
// own text made current), several are kept as lines for one error box.
ErrCode FinishErrors(uint16_t event) {
    CallbackState& c = C();
    ErrCode code = c.collected;
    if (c.reports > 0 && event < 800) {
        if (c.reports == 1 && code == 3) {
            code = AddinErrorSetCurrent(c.firstText.c_str());
        } else if (c.reports > 1) {
            while (c.lines.size() < static_cast<size_t>(kMaxErrorLines)) c.lines.emplace_back();
            c.lastLines = c.lines;
        }
    } else if (event >= 800) {
        code = 0;
    }
    c.collected = 0;
    c.reports = 0;
    c.lines.clear();
    c.firstText.clear();
    return code;
}

void UndoApply(void* payload, uint16_t size) {
    if (size < 2) return;
    auto* p = static_cast<uint8_t*>(payload);
    AddinFar record = AddinFindRecord(AbiGetU16(p));
    AddinListEntry* e = AddinEntryById(AbiGetU16(p));
    if (record == 0 || e == nullptr) return;
    HINSTANCE lib = LoadLibrary(e->spec.c_str());
    if (lib < 32) return;
    auto undo = reinterpret_cast<AddinRoutine>(GetProcAddress(lib, "_XDV_UNDO"));
    HGLOBAL copy = undo != nullptr ? GlobalAlloc(GHND, size) : 0;
    if (copy != 0) {
        AddinFar far = GlobalLockFar(copy);
        std::memcpy(FarPtr(far), p + 2, size - 2u);
        uint8_t args[6];
        AbiPutU32(args, far);
        AbiPutU16(args + 4, static_cast<uint16_t>(size - 2));
        int16_t saved = RecordMarker(record);
        RecordSetMarker(record, kMarkUndo);
        AddinCallGate(record, undo, sizeof args, args);
        RecordSetMarker(record, saved);
        GlobalUnlock(copy);
        GlobalFree(copy);
    }
    FreeLibrary(lib);
}

}  // namespace

AddinFar AddinCallbackRegister(uint16_t group, uint16_t mask, uint16_t claiming, AddinRoutine routine, AddinFar node,
                               AddinFar owner, AddinFar user) {
    CallbackState& c = C();
    if (node != 0) {
        Node* n = FindNode(node);
        if (n == nullptr) return 0;
        uint16_t limited = LimitMask(n->group, mask);
        if (n->claiming && ClaimingRefused(n->group, limited)) limited = 0;
        n->mask = limited;
        uint16_t g = n->group;
        AddinFar answer = n->far;
        if (limited == 0) {
            auto& l = c.lists[g];
            l.erase(std::find(l.begin(), l.end(), n));
            NodeFree(n);
            answer = 0;
        } else {
            NodeWrite(n);
        }
        GroupHookUpdate(g);
        return answer;
    }
    if (routine == nullptr || group >= kCallbackGroups) return 0;
    uint16_t limited = LimitMask(group, mask);
    if (claiming != 0 && ClaimingRefused(group, limited)) return 0;
    if (limited == 0) return 0;
    auto* n = new Node;
    n->group = group;
    n->claiming = claiming != 0;
    n->mask = limited;
    n->routine = routine;
    n->user = user;
    n->owner = owner != 0 ? owner : AddinCurrentRecord();
    n->memory = GlobalAlloc(GHND, 20);
    n->far = n->memory != 0 ? GlobalLockFar(n->memory) : 0;
    if (n->far == 0 || n->owner == 0) {
        NodeFree(n);
        return 0;
    }
    NodeWrite(n);
    auto& l = c.lists[group];
    if (n->claiming) {
        auto firstPlain = std::find_if(l.begin(), l.end(), [](const Node* x) { return !x->claiming; });
        l.insert(firstPlain, n);
    } else {
        l.push_back(n);
    }
    GroupHookUpdate(group);
    return n->far;
}

AddinFar AddinCallbackCancel(uint16_t mask, AddinFar node) {
    return AddinCallbackRegister(0, mask, 0, nullptr, node, 0, 0);
}

void AddinCallbacksDrop(uint16_t id) {
    CallbackState& c = C();
    for (uint16_t g = 0; g < kCallbackGroups; ++g) {
        auto& l = c.lists[g];
        bool changed = false;
        for (auto it = l.begin(); it != l.end();) {
            if (RecordId((*it)->owner) == id) {
                NodeFree(*it);
                it = l.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        if (changed) GroupHookUpdate(g);
    }
}

int AddinCallbackCount(int group) {
    return group >= 0 && group < kCallbackGroups ? static_cast<int>(C().lists[group].size()) : 0;
}

uint16_t AddinBroadcast(uint16_t event, uint16_t phase, uint16_t result, AddinFar data) {
    uint16_t group = static_cast<uint16_t>(event / 8);
    if (group >= kCallbackGroups || C().lists[group].empty()) return 0;
    uint16_t bit = static_cast<uint16_t>((phase == 0 ? kEventBitBefore : kEventBitAfter) << (2 * (event % 8)));
    HGLOBAL dm = GlobalAlloc(GHND, 6);
    if (dm == 0) return kErrMemFull;
    AddinFar descriptor = GlobalLockFar(dm);
    auto* d = static_cast<uint8_t*>(FarPtr(descriptor));
    AbiPutU16(d + kEvEvent, event);
    AbiPutU16(d + kEvPhase, phase);
    AbiPutU16(d + kEvAnswer, result);
    // A broadcast may run inside a callback: its errors are its own.
    CallbackState& c = C();
    ErrCode outerCollected = c.collected;
    int outerReports = c.reports;
    std::vector<std::string> outerLines;
    outerLines.swap(c.lines);
    std::string outerFirst;
    outerFirst.swap(c.firstText);
    c.collected = 0;
    c.reports = 0;

    std::vector<Node*> walk = c.lists[group];
    uint16_t answer = 0;
    if (phase == 0) {
        Node* claimant = nullptr;
        for (Node* n : walk) {
            if (!NodeAlive(n) || (n->mask & bit) == 0) continue;
            uint32_t a = CallNode(n, claimant != nullptr ? 1 : 0, descriptor, data, event);
            if (a == 1 && n->claiming && claimant == nullptr) {
                claimant = n;
            } else if (a >= 2) {
                ReportError(static_cast<ErrCode>(a), n->owner);
                AbiPutU16(d + kEvAnswer, c.collected);
            }
        }
        if (claimant != nullptr && c.reports == 0 && NodeAlive(claimant)) {
            // The decisive call: the claimant takes the operation over.
            uint32_t a = CallNode(claimant, 0xFFFF, descriptor, data, event);
            if (a <= 1) {
                answer = 1;
            } else {
                ReportError(static_cast<ErrCode>(a), claimant->owner);
            }
        }
    } else {
        for (Node* n : walk) {
            if (!NodeAlive(n) || (n->mask & bit) == 0) continue;
            uint32_t a = CallNode(n, 0, descriptor, data, event);
            if (result <= 1) {
                if (a <= 1) {
                    c.collected = 0;
                } else {
                    ReportError(static_cast<ErrCode>(a), n->owner);
                }
            } else if (a == kErrMemFull) {
                ReportError(kErrMemFull, n->owner);
            }
        }
    }
    ErrCode code = FinishErrors(event);
    if (answer == 0) answer = code;
    GlobalUnlock(dm);
    GlobalFree(dm);
    c.collected = outerCollected;
    c.reports = outerReports;
    c.lines.swap(outerLines);
    c.firstText.swap(outerFirst);
    return answer;
}

uint16_t AddinEventBroadcast(AddinFar eventRecord) {
    const auto* r = static_cast<const uint8_t*>(FarPtr(eventRecord));
    const auto* d = r != nullptr ? static_cast<const uint8_t*>(FarPtr(AbiGetU32(r))) : nullptr;
    if (d == nullptr) return 0;
    return AddinBroadcast(AbiGetU16(d + kEvEvent), AbiGetU16(d + kEvPhase), AbiGetU16(d + kEvAnswer), AbiGetU32(r + 4));
}

const std::vector<std::string>& AddinErrorLines() { return C().lastLines; }

uint16_t AddinUndoRecord(AddinFar data, uint16_t size) {
    CallbackState& c = C();
    if (!c.undoRegistered) {
        UndoRegisterType(kUndoTypeAddin, UndoApply);
        c.undoRegistered = true;
    }
    const auto* p = static_cast<const uint8_t*>(FarPtr(data));
    AddinFar current = AddinCurrentRecord();
    if (p == nullptr || current == 0 || size > 0xFFF0) return kErrMemFull;
    std::vector<uint8_t> bytes(size + 2u);
    AbiPutU16(bytes.data(), RecordId(current));
    std::memcpy(bytes.data() + 2, p, size);
    return UndoRecordBytes(kUndoTypeAddin, bytes.data(), static_cast<uint16_t>(bytes.size()));
}

void CallbacksIdleUpdate() { GroupHookUpdate(kEventIdle / 8); }

void CallbacksReset() {
    CallbackState& c = C();
    for (uint16_t g = 0; g < kCallbackGroups; ++g) {
        for (Node* n : c.lists[g]) NodeFree(n);
        if (!c.lists[g].empty()) {
            c.lists[g].clear();
            GroupHookUpdate(g);
        }
    }
    if (c.listening && EventHookGet() == EventHook) EventHookSet(nullptr);
    c = CallbackState{};
}
