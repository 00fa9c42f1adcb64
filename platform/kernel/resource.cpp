// Finding and loading resources from the modules' resource directories.
#include "platform/kernel/resource.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/kernel/handles.h"
#include "platform/kernel/module_internal.h"
#include "platform/kernel/system.h"

namespace {

// One record for each resource FindResource has found, kept in g_res under its HRSRC until the
// module is forgotten. mem holds a block only while loads is above 0; loads counts the
// LoadResource calls not yet matched by FreeResource.
struct ResInfo {
    HINSTANCE module;
    const KrnResource* res;
    HGLOBAL mem = 0;
    int loads = 0;
};

// A replacement loader for one type of one module. named tells whether typeName or typeId counts,
// and a null proc means the default loader applies again.
struct Handler {
    HINSTANCE module;
    bool named;
    uint16_t typeId;
    std::string typeName;
    RSRCHDLRPROC proc;
};

// Recursive because LoadResource calls the loader with the lock held, and the loader comes back in
// through KrnResourceBytes.
std::recursive_mutex g_mu;
// Never destroyed: what they point at stays reachable until the process ends.
HandleTable<ResInfo>& g_res = *new HandleTable<ResInfo>(0x0010, 0xFFF0, 4);
// Keyed by module and directory entry, so finding a resource twice answers one HRSRC and both
// callers share its load count.
auto& g_found = *new std::map<std::pair<HINSTANCE, const KrnResource*>, HRSRC>;
std::vector<Handler>& g_handlers = *new std::vector<Handler>;

// A resource name or type: a number (MAKEINTRESOURCE or "#n") or a text.
bool NumberOf(LPCSTR s, uint16_t* n) {
    if (IS_INTRESOURCE(s)) {
        *n = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(s));
        return true;
    }
    // "#12" gives 12. A lone "#", "#12x" and "#70000" are no numbers here and are compared as
    // names instead.
    if (s[0] == '#' && s[1] != '\0') {
        char* end = nullptr;
        long v = std::strtol(s + 1, &end, 10);
        if (end != nullptr && *end == '\0' && v >= 0 && v <= 0xFFFF) {
            *n = static_cast<uint16_t>(v);
            return true;
        }
    }
    return false;
}

// A number matches only entries without a name and a text only named ones, so "#5" finds id 5 and
// never an entry whose name is spelled "#5".
bool Matches(LPCSTR want, const char* name, uint16_t id) {
    uint16_t n = 0;
    if (NumberOf(want, &n)) {
        return name == nullptr && id == n;
    }
    return name != nullptr && KrnCompareNoCase(name, want) == 0;
}

// Call with g_mu held: KrnForgetModuleResources deletes these records, so the pointer must not be
// used after the lock is let go.
ResInfo* InfoOf(HINSTANCE module, HRSRC res) {
    ResInfo* info = g_res.Get(res);
    if (info == nullptr) {
        return nullptr;
    }
    // Handle 0 stands for the program; any other must be the finding module.
    if (KrnNormalizeModule(module) != info->module) {
        return nullptr;
    }
    return info;
}

ResInfo* InfoOfMemory(HGLOBAL mem, HRSRC* which) {
    ResInfo* hit = nullptr;
    g_res.ForEach([&](uint16_t h, ResInfo* info) {
        // Records that are not loaded have mem 0, so without the loads test a mem of 0 would match
        // one of them. The hit test keeps the first match.
        if (hit == nullptr && info->mem == mem && info->loads > 0) {
            hit = info;
            *which = h;
        }
    });
    return hit;
}

}  // namespace

// Frees the blocks however many loads are still counted, so the module's HRSRCs and loaded blocks
// must not be used afterwards. Its replacement loaders go too.
void KrnForgetModuleResources(HINSTANCE module) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    for (auto it = g_found.begin(); it != g_found.end();) {
        if (it->first.first == module) {
            ResInfo* info = g_res.Remove(it->second);
            if (info != nullptr && info->mem != 0) {
                GlobalFree(info->mem);
            }
            delete info;
            it = g_found.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = g_handlers.begin(); it != g_handlers.end();) {
        // Erasing moves the next handler into this place, so the iterator steps on only when
        // nothing was erased.
        it = it->module == module ? g_handlers.erase(it) : it + 1;
    }
}

HRSRC FindResource(HINSTANCE module, LPCSTR name, LPCSTR type) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    module = KrnNormalizeModule(module);
    // MAKEINTRESOURCE(0) is a null pointer too, so number 0 can be asked for only as "#0".
    if (name == nullptr || type == nullptr) {
        return 0;
    }
    const KrnResource* table = nullptr;
    uint16_t count = 0;
    if (!KrnModuleResources(module, &table, &count) || table == nullptr) {
        return 0;
    }
    for (uint16_t i = 0; i < count; ++i) {
        const KrnResource& r = table[i];
        if (!Matches(type, r.typeName, r.typeId) || !Matches(name, r.name, r.id)) {
            continue;
        }
        // The key holds the entry's address, so the module's directory must stay in place until
        // its resources are forgotten.
        auto key = std::make_pair(module, &r);
        auto it = g_found.find(key);
        if (it != g_found.end()) {
            return it->second;
        }
        auto* info = new ResInfo{module, &r};
        HRSRC h = g_res.Add(info);
        if (h == 0) {
            delete info;
            return 0;
        }
        g_found[key] = h;
        return h;
    }
    return 0;
}

// Answers a pointer into the module's directory, not a copy: no load is needed and there is
// nothing to free.
const uint8_t* KrnResourceBytes(HINSTANCE module, HRSRC res, DWORD* size) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    ResInfo* info = InfoOf(module, res);
    if (info == nullptr) {
        return nullptr;
    }
    if (size != nullptr) {
        *size = info->res->size;
    }
    return info->res->data;
}

HGLOBAL KrnDefaultResourceHandler(HGLOBAL mem, HINSTANCE module, HRSRC res) {
    DWORD size = 0;
    const uint8_t* bytes = KrnResourceBytes(module, res, &size);
    if (bytes == nullptr) {
        return 0;
    }
    // An empty resource still gets one byte, because the test below takes a block of size 0 for
    // one that has lost its contents.
    DWORD alloc = size == 0 ? 1 : size;
    if (mem != 0 && !(GlobalFlags(mem) & GMEM_DISCARDED) && GlobalSize(mem) != 0) {
        return mem;  // still loaded
    }
    // The same handle must come back, since callers that loaded the resource earlier still hold
    // it; any other answer counts as failure.
    if (mem != 0) {
        // Discarded by compaction: bring the bytes back into the same block.
        if (GlobalReAlloc(mem, alloc, GMEM_MOVEABLE) != mem) {
            return 0;
        }
    } else {
        mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, alloc);
        if (mem == 0) {
            return 0;
        }
    }
    void* p = GlobalLock(mem);
    if (size > 0) {
        std::memcpy(p, bytes, size);
    }
    GlobalUnlock(mem);
    return mem;
}

HGLOBAL LoadResource(HINSTANCE module, HRSRC res) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    ResInfo* info = InfoOf(module, res);
    if (info == nullptr) {
        return 0;
    }
    RSRCHDLRPROC proc = KrnDefaultResourceHandler;
    // Entries whose proc is null are passed over, which leaves the default loader in place.
    for (const Handler& h : g_handlers) {
        bool typeMatch = info->res->typeName != nullptr
                             ? h.named && KrnCompareNoCase(h.typeName.c_str(), info->res->typeName) == 0
                             : !h.named && h.typeId == info->res->typeId;
        if (h.module == info->module && typeMatch && h.proc != nullptr) {
            proc = h.proc;
        }
    }
    // The loader sees the old block only while loads are counted; after the last FreeResource it
    // starts from 0 again.
    HGLOBAL mem = proc(info->loads > 0 ? info->mem : 0, info->module, res);
    // A failed load changes neither mem nor loads, so earlier loads still need their own
    // FreeResource calls.
    if (mem == 0) {
        return 0;
    }
    info->mem = mem;
    ++info->loads;
    return mem;
}

void* LockResource(HGLOBAL mem) {
    return GlobalLock(mem);
}

BOOL FreeResource(HGLOBAL mem) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    HRSRC which = 0;
    ResInfo* info = InfoOfMemory(mem, &which);
    if (info == nullptr) {
        return TRUE;
    }
    // After two loads the first call only lowers the count to 1; the second frees the block.
    if (--info->loads == 0) {
        GlobalFree(info->mem);
        info->mem = 0;
    }
    return FALSE;
}

DWORD SizeofResource(HINSTANCE module, HRSRC res) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    ResInfo* info = InfoOf(module, res);
    // The size comes from the directory, not the block, so an empty resource answers 0 although
    // its block has one byte.
    return info == nullptr ? 0 : info->res->size;
}

int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    // Cleared first, so the failures below all leave an empty string.
    buffer[0] = '\0';
    // Id 35 is in block 35 / 16 + 1 = 3, at entry 35 % 16 = 3.
    HRSRC res = FindResource(module, MAKEINTRESOURCE(static_cast<WORD>(id / 16 + 1)), RT_STRING);
    DWORD bytes = 0;
    const uint8_t* p = KrnResourceBytes(module, res, &bytes);
    if (p == nullptr) {
        return 0;
    }
    // Walk to entry id % 16; every length is checked against the block.
    DWORD pos = 0;
    for (UINT i = 0; i < id % 16; ++i) {
        if (pos >= bytes) {
            return 0;
        }
        // Steps over the length byte and the text: a length of 4 at offset 0 leads to offset 5.
        pos += 1u + p[pos];
    }
    if (pos >= bytes) {
        return 0;
    }
    DWORD len = p[pos];
    if (pos + 1 + len > bytes) {
        return 0;
    }
    // One byte is kept for the NUL: with size 5, a string of 8 is cut to 4.
    DWORD n = len < static_cast<DWORD>(size - 1) ? len : static_cast<DWORD>(size - 1);
    std::memcpy(buffer, p + pos + 1, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

RSRCHDLRPROC SetResourceHandler(HINSTANCE module, LPCSTR type, RSRCHDLRPROC proc) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    module = KrnNormalizeModule(module);
    if (type == nullptr) {
        return nullptr;
    }
    uint16_t n = 0;
    bool named = !NumberOf(type, &n);
    for (Handler& h : g_handlers) {
        if (h.module == module && h.named == named &&
            (named ? KrnCompareNoCase(h.typeName.c_str(), type) == 0 : h.typeId == n)) {
            // The answer is the default loader rather than null when none was set, so a new loader
            // can call whatever it gets back.
            RSRCHDLRPROC old = h.proc != nullptr ? h.proc : KrnDefaultResourceHandler;
            h.proc = proc == KrnDefaultResourceHandler ? nullptr : proc;
            return old;
        }
    }
    // For a named type n is still 0; the named flag keeps such an entry from matching numeric type
    // 0.
    g_handlers.push_back(Handler{module, named, n, named ? std::string(type) : std::string(),
                                 proc == KrnDefaultResourceHandler ? nullptr : proc});
    return KrnDefaultResourceHandler;
}
