#include "model/names/nametable.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "model/cells/addr.h"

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

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The key: upper case, at most 46 bytes, never cut inside a character.
std::string KeyOf(const char* text, size_t length) {
    if (length > kNameKeyBytes) length = kNameKeyBytes;
    std::string key(text, length);
    for (auto& c : key) c = UpperAscii(c);
    return key;
}

}  // namespace

struct NameTable {
    std::map<std::string, NameEntry*> slots;  // a null chain: the slot is dead
    uint16_t changes = 0;
};

namespace {
NameTable* gCompactPending = nullptr;
}

int NameTableInsert(NameTable** slot, const char* text, int16_t owner, uint16_t dataSize, void** data) {
    *data = nullptr;
    if (!*slot) *slot = new NameTable;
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
            std::free(target);
            if (!it->second) {
                ++t->changes;
                gCompactPending = t;
            }
            break;
        }
    }
    return kErrOk;
}

int NameTableWalk(NameTable* t, int16_t owner, NameWalkFn fn, void* ctx) {
    if (!t) return 0;
    for (auto& s : t->slots) {
        for (NameEntry* e = s.second; e; e = e->next) {
            if (e->owner != owner) continue;
            int r = fn(DataOf(e), ctx);
            if (r) return r == 1 ? 0 : r;
            break;
        }
    }
    return 0;
}

int NameTableWalkAll(NameTable* t, NameWalkAllFn fn, void* ctx) {
    if (!t) return 0;
    for (auto& s : t->slots) {
        for (NameEntry* e = s.second; e;) {
            NameEntry* next = e->next;  // the callback may remove the entry
            int r = fn(0, e->owner, DataOf(e), ctx);
            if (r) return r;
            e = next;
        }
    }
    return 0;
}

void NameTableDelete(NameTable** slot) {
    NameTable* t = *slot;
    if (!t) return;
    if (gCompactPending == t) gCompactPending = nullptr;
    for (auto& s : t->slots) {
        for (NameEntry* e = s.second; e;) {
            NameEntry* next = e->next;
            std::free(e);
            e = next;
        }
    }
    delete t;
    *slot = nullptr;
}

const char* NameEntryText(const void* data) { return EntryOf(data)->text; }
int16_t NameNodeFileId(const void* data) { return EntryOf(data)->owner; }

int NameTableCompactTask() {
    NameTable* t = gCompactPending;
    gCompactPending = nullptr;
    if (!t) return 0;
    for (auto it = t->slots.begin(); it != t->slots.end();) {
        if (!it->second) it = t->slots.erase(it);
        else ++it;
    }
    return 0;
}

int NameTableSlotCount(const NameTable* t) { return t ? static_cast<int>(t->slots.size()) : 0; }
