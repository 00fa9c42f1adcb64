#include "model/names/nametable.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "core/app/mainloop.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "base/addr.h"

namespace {

// Entry block: header, then the caller's data.
struct NameEntry {
    NameEntry* next;
    const char* text;
    int16_t owner;
    uint16_t size;
    uint32_t pad;
};
static_assert(sizeof(NameEntry) % 8 == 0, "caller data stays aligned");

NameEntry* EntryOf(const void* data) {
    return reinterpret_cast<NameEntry*>(const_cast<uint8_t*>(static_cast<const uint8_t*>(data)) - sizeof(NameEntry));
}
void* DataOf(NameEntry* e) { return reinterpret_cast<uint8_t*>(e) + sizeof(NameEntry); }

// The key: upper case in the multi-byte set, at most 46 bytes, never cut
// inside a character.
std::string KeyOf(const char* text, size_t length) {
    // Upper-casing may change lengths: work on somewhat more than a key.
    constexpr size_t kWork = kNameKeyBytes * 2 + 8;
    char buf[kWork + 1];
    if (length > kWork) length = kWork;
    std::memcpy(buf, text, length);
    buf[length] = 0;
    int n = TmbcsConvertCase(buf, 1, static_cast<int>(sizeof buf));
    if (n > static_cast<int>(kNameKeyBytes)) n = static_cast<int>(TmbcsCharStart(buf, buf + kNameKeyBytes) - buf);
    return std::string(buf, static_cast<size_t>(n));
}

// Keys in collating order (both sides are upper case already).
struct KeyLess {
    bool operator()(const std::string& a, const std::string& b) const { return TmbcsCompare(a.c_str(), b.c_str()) < 0; }
};

constexpr uint16_t kUndoTableDeleted = 66;
constexpr uint16_t kUndoEntryRemoved = 67;
constexpr int16_t kReleaseEntry = -57;
constexpr int16_t kReleaseTable = -58;

}  // namespace

struct NameTable {
    std::map<std::string, NameEntry*, KeyLess> slots;  // a null chain: the slot is dead
    NameTable* next = nullptr;  // the program-wide list of tables, newest first
    uint16_t changes = 0;       // raised whenever a slot goes dead
    uint16_t mark = 0;          // `changes` when compaction last ran on the table
    // Raised while an operation works inside the table: compaction (which
    // may run from a low-memory callback inside a walk's callback) must not
    // drop slots under a running walk.
    uint16_t busy = 0;
};

void NameTableEnter(NameTable* table) { ++table->busy; }

namespace {
// Every live table, newest first: compaction looks for work here, so a dead
// slot in one table is not forgotten when another table loses a name.
NameTable* gTables = nullptr;
void (*gRequestTask)(int task) = nullptr;
bool gUndoRemovals = true;

// Holds a table entered for the length of one operation.
struct TableUse {
    NameTable* t;
    explicit TableUse(NameTable* table) : t(table) { NameTableEnter(t); }
    ~TableUse() { --t->busy; }
    TableUse(const TableUse&) = delete;
    TableUse& operator=(const TableUse&) = delete;
};

// The leaf-level iterator under both walks: every slot in key order (dead
// ones too) until fn answers false.
template <typename Fn>
void NameTableForEachSlot(NameTable* t, Fn fn) {
    for (auto& s : t->slots)
        if (!fn(s.second)) return;
}

void LinkTable(NameTable* t) {
    t->next = gTables;
    gTables = t;
}
void UnlinkTable(NameTable* t) {
    for (NameTable** p = &gTables; *p; p = &(*p)->next) {
        if (*p == t) {
            *p = t->next;
            break;
        }
    }
    t->next = nullptr;
}
bool NeedsCompaction(const NameTable* t) { return t->changes != t->mark; }
void CompactTable(NameTable* t) {
    t->mark = t->changes;
    for (auto it = t->slots.begin(); it != t->slots.end();) {
        if (!it->second) it = t->slots.erase(it);
        else ++it;
    }
}

void FreeTable(NameTable* t) {
    for (auto& s : t->slots) {
        for (NameEntry* e = s.second; e;) {
            NameEntry* next = e->next;
            std::free(e);
            e = next;
        }
    }
    delete t;
}
}  // namespace

int NameTableInsert(NameTable** slot, const char* text, int16_t owner, uint16_t dataSize, void** data) {
    *data = nullptr;
    if (!*slot) {
        *slot = new NameTable;
        LinkTable(*slot);
    }
    NameTable* t = *slot;
    auto it = t->slots.emplace(KeyOf(text, std::strlen(text)), nullptr).first;
    for (NameEntry* e = it->second; e; e = e->next) {
        if (e->owner == owner) {
            *data = DataOf(e);
            return 0;
        }
    }
    size_t size = sizeof(NameEntry) + dataSize;
    auto* e = static_cast<NameEntry*>(std::calloc(1, size));
    if (!e) return 1;
    e->next = it->second;
    e->text = it->first.c_str();
    e->owner = owner;
    e->size = static_cast<uint16_t>(12 + dataSize);
    it->second = e;
    *data = DataOf(e);
    return 1;
}

void* NameTableFind(const NameTable* t, const char* text, int16_t owner) {
    if (!t) return nullptr;
    auto it = t->slots.find(KeyOf(text, std::strlen(text)));
    if (it == t->slots.end()) return nullptr;
    for (NameEntry* e = it->second; e; e = e->next)
        if (e->owner == owner) return DataOf(e);
    return nullptr;
}

namespace {
// The slot of the first key at a delimiter or the end; nullptr when none.
const std::pair<const std::string, NameEntry*>* FindPrefixSlot(const NameTable* t, const char* text, size_t* used) {
    if (!t) return nullptr;
    size_t n = std::strlen(text);
    for (size_t i = 1; i <= n; ++i) {
        if (i < n && !CharIsRefTerminator(text[i])) continue;
        auto it = t->slots.find(KeyOf(text, i));
        if (it != t->slots.end()) {
            if (used) *used = i;
            return &*it;
        }
    }
    return nullptr;
}
}  // namespace

void* NameTableFindPrefix(const NameTable* t, const char* text, int16_t owner, size_t* consumed) {
    auto* slot = FindPrefixSlot(t, text, consumed);
    if (!slot) return nullptr;
    for (NameEntry* e = slot->second; e; e = e->next)
        if (e->owner == owner) return DataOf(e);
    return nullptr;
}

void* NameTableFirst(const NameTable* t, const char* text, bool prefix) {
    if (!t) return nullptr;
    if (prefix) {
        auto* slot = FindPrefixSlot(t, text, nullptr);
        return (slot && slot->second) ? DataOf(slot->second) : nullptr;
    }
    auto it = t->slots.find(KeyOf(text, std::strlen(text)));
    return (it != t->slots.end() && it->second) ? DataOf(it->second) : nullptr;
}

void* NameEntryNext(const void* data) {
    NameEntry* e = EntryOf(data)->next;
    return e ? DataOf(e) : nullptr;
}

ErrCode NameTableRemove(NameTable* t, void* data) {
    if (!t || !data) return kErrOk;
    NameEntry* target = EntryOf(data);
    auto it = t->slots.find(target->text);
    if (it == t->slots.end()) return kErrOk;
    for (NameEntry** p = &it->second; *p; p = &(*p)->next) {
        if (*p == target) {
            *p = target->next;
            if (!it->second) {
                ++t->changes;
                if (gRequestTask) gRequestTask(kTaskNameTable);
            }
            break;
        }
    }
    if (gUndoRemovals && UndoIsRecording()) {
        // The block stays until the log lets it go (or the replay of 67).
        ErrCode e = UndoDeferRelease(sizeof target, kReleaseEntry, &target);
        if (e != kErrOk) {
            std::free(target);
            return e == kErrUndoNotRecording ? kErrOk : e;
        }
        // From here the log frees the block (the replay of 67 does too).
        e = UndoRecordBytes(kUndoEntryRemoved, &target, sizeof target);
        return e == kErrUndoNotRecording ? kErrOk : e;
    }
    std::free(target);
    return kErrOk;
}

int NameTableWalk(NameTable* t, int16_t owner, NameWalkFn fn, void* ctx) {
    if (!t) return 0;
    TableUse use(t);
    int answer = 0;
    NameTableForEachSlot(t, [&](NameEntry* chain) {
        for (NameEntry* e = chain; e; e = e->next) {
            if (e->owner != owner) continue;
            if (int r = fn(DataOf(e), ctx)) {
                answer = r == 1 ? 0 : r;
                return false;
            }
            break;
        }
        return true;
    });
    return answer;
}

int NameTableWalkAll(NameTable* t, NameWalkAllFn fn, void* ctx) {
    if (!t) return 0;
    TableUse use(t);
    int answer = 0;
    NameTableForEachSlot(t, [&](NameEntry* chain) {
        for (NameEntry* e = chain; e;) {
            NameEntry* next = e->next;  // the callback may remove the entry
            if (int r = fn(0, e->owner, DataOf(e), ctx)) {
                answer = r;
                return false;
            }
            e = next;
        }
        return true;
    });
    return answer;
}

void NameTableDelete(NameTable** slot) {
    NameTable* t = *slot;
    if (!t) return;
    UnlinkTable(t);
    *slot = nullptr;
    if (UndoIsRecording()) {
        // Undo puts the table back into the caller's slot.
        uint8_t rec[2 * sizeof(void*)];
        std::memcpy(rec, &slot, sizeof slot);
        std::memcpy(rec + sizeof slot, &t, sizeof t);
        // Once the log holds the release it frees the table.
        if (UndoDeferRelease(sizeof t, kReleaseTable, &t) == kErrOk) {
            UndoRecordBytes(kUndoTableDeleted, rec, sizeof rec);
            return;
        }
    }
    FreeTable(t);
}

const char* NameEntryText(const void* data) { return EntryOf(data)->text; }
int16_t NameNodeFileId(const void* data) { return EntryOf(data)->owner; }

int NameTableCompactTask() {
    // One table per step: the first idle one that needs it. A table inside
    // an operation waits for a later turn.
    for (NameTable* t = gTables; t; t = t->next) {
        if (!t->busy && NeedsCompaction(t)) {
            CompactTable(t);
            break;
        }
    }
    for (NameTable* t = gTables; t; t = t->next)
        if (NeedsCompaction(t)) return 1;
    return 0;
}

void NameTableSetTaskHook(void (*requestTask)(int task)) { gRequestTask = requestTask; }

void NameTableUndoRemovals(bool on) { gUndoRemovals = on; }

int NameTableCompactAll() {
    for (NameTable* t = gTables; t; t = t->next)
        if (!t->busy && NeedsCompaction(t)) CompactTable(t);
    return 0;
}

namespace {

void ReplayTableDeleted(void* payload, uint16_t size) {
    if (size < 2 * sizeof(void*)) return;
    NameTable** slot = nullptr;
    NameTable* t = nullptr;
    std::memcpy(&slot, payload, sizeof slot);
    std::memcpy(&t, static_cast<uint8_t*>(payload) + sizeof slot, sizeof t);
    if (slot && !*slot && t) {
        *slot = t;
        LinkTable(t);
    }
}

// The removed entry's block is let go (its deferred release is dropped by
// the same replay); the range-name layer's own records bring the name back.
void ReplayEntryRemoved(void* payload, uint16_t size) {
    if (size < sizeof(void*)) return;
    NameEntry* e = nullptr;
    std::memcpy(&e, payload, sizeof e);
    std::free(e);
}

void ReleaseEntry(void* data, uint16_t size) {
    if (size < sizeof(void*)) return;
    NameEntry* e = nullptr;
    std::memcpy(&e, data, sizeof e);
    std::free(e);
}

void ReleaseTable(void* data, uint16_t size) {
    if (size < sizeof(void*)) return;
    NameTable* t = nullptr;
    std::memcpy(&t, data, sizeof t);
    FreeTable(t);
}

}  // namespace

void NameTableUndoRegister() {
    UndoRegisterType(kUndoTableDeleted, ReplayTableDeleted);
    UndoRegisterType(kUndoEntryRemoved, ReplayEntryRemoved);
    UndoRegisterRelease(kReleaseEntry, ReleaseEntry);
    UndoRegisterRelease(kReleaseTable, ReleaseTable);
}

int NameTableSlotCount(const NameTable* t) { return t ? static_cast<int>(t->slots.size()) : 0; }
