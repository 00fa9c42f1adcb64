// The definition cache.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/app/errors.h"
#include "core/memory/farmem.h"
#include "dialogs/defs/defs.h"
#include "platform/kernel/resource.h"

namespace {

// Keeps loaded definitions in g_loaded, each a locked memory block with its record, and hands out
// their far addresses. The load functions search the lists first and fall back to LoadNew, which
// copies the resource, puts its record at the front and fills the header through WriteHeader.
// DlgContextLoad also gives embedded definitions selectors of their own. Blocks go away through
// Release, which invalidates every far address into them.
enum class List { Global, Owned, Free };

// The block behind far stays locked from LoadNew until Release, which is what keeps far usable in
// between.
struct Loaded {
    DlgFar far = 0;
    HGLOBAL memory = 0;
    HINSTANCE module = 0;
    uint16_t id = 0;
    List list = List::Free;
    std::vector<uint32_t> owners;   // every owner that asked for it
    DWORD size = 0;
    // A context's embedded definitions, each a segment of its own over the
    // context's bytes, so that their offsets count from their own start.
    DlgFar embedded[5] = {};
};

// Most recently inserted first, as the lists' heads designate them.
std::vector<Loaded> g_loaded;

void WriteHeader(const Loaded& d) {
    // The count never drops below 1 while the definition is loaded, even without an owner. The
    // owner field has room for the first owner only; the full set is in owners.
    DlgWr16(d.far, kDefUseCount, static_cast<uint16_t>(std::max<size_t>(d.owners.size(), 1)));
    DlgWr32(d.far, kDefOwner, d.owners.empty() ? 0 : d.owners.front());
    DlgWr16(d.far, kDefModule, static_cast<uint16_t>(d.module));
    DlgWr16(d.far, kDefHandle, static_cast<uint16_t>(d.memory));
    // Links: next and previous definition of the same list.
    DlgFar prev = 0, next = 0;
    bool seen = false;
    // One pass finds both neighbours: prev is overwritten until the definition itself turns up,
    // then the first one after it becomes next. With A, B, C in one list, B gets prev A and next
    // C.
    for (const Loaded& o : g_loaded) {
        if (o.list != d.list) {
            continue;
        }
        if (o.far == d.far) {
            seen = true;
        } else if (!seen) {
            prev = o.far;
        } else if (next == 0) {
            next = o.far;
        }
    }
    DlgWr32(d.far, kDefNext, next);
    DlgWr32(d.far, kDefPrev, prev);
}

// The pointer leads into g_loaded and holds only until the next insert or erase.
Loaded* Find(List list, HINSTANCE module, uint16_t id) {
    for (Loaded& d : g_loaded) {
        if (d.list == list && d.id == id && d.module == module) {
            return &d;
        }
    }
    return nullptr;
}

int16_t LoadNew(HINSTANCE module, uint16_t id, List list, uint32_t owner, DlgFar* out) {
    HRSRC res = FindResource(module, MAKEINTRESOURCE(id), RT_RCDATA);
    if (res == 0) {
        ErrReport(kDlgErrMissing);
        return kDlgErrMissing;
    }
    DWORD size = SizeofResource(module, res);
    HGLOBAL stored = LoadResource(module, res);
    const void* bytes = stored != 0 ? LockResource(stored) : nullptr;
    // The block must hold the 24 header bytes that WriteHeader fills, and its offsets must fit in
    // 16 bits.
    if (bytes == nullptr || size < kDefHeaderSize || size > 0xFFF0) {
        ErrReport(kDlgErrMemory);
        return kDlgErrMemory;
    }
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    FARADDR far = copy != 0 ? GlobalLockFar(copy) : 0;
    if (far == 0) {
        if (copy != 0) {
            GlobalFree(copy);
        }
        ErrReport(kDlgErrMemory);
        return kDlgErrMemory;
    }
    std::memcpy(FarPtr(far), bytes, size);
    Loaded d;
    d.far = far;
    d.memory = copy;
    d.module = module;
    d.id = id;
    d.list = list;
    d.size = size;
    if (owner != 0) {
        d.owners.push_back(owner);
    }
    // DlgContextLoad relies on the new record being at the front when this returns.
    g_loaded.insert(g_loaded.begin(), d);
    WriteHeader(g_loaded.front());
    *out = far;
    return 0;
}

void Release(size_t i) {
    // The record is copied because the erase destroys the original, while its handles are still
    // needed below.
    Loaded d = g_loaded[i];
    g_loaded.erase(g_loaded.begin() + static_cast<std::ptrdiff_t>(i));
    DlgWr16(d.far, kDefUseCount, 0);
    // The embedded selectors point into this block, so they are released before its memory.
    for (DlgFar e : d.embedded) {
        if (e != 0) {
            FreeSelectorFor(FarSelector(e));
        }
    }
    GlobalUnlock(d.memory);
    GlobalFree(d.memory);
}

DlgFar ContextEmbedded(uint16_t id, bool withBinding) {
    for (const Loaded& d : g_loaded) {
        if (d.list != List::Global || DlgRd16(d.far, kDefKind) != 8) {
            continue;
        }
        // The fifth slot, the binding, is searched only on request: DlgEmbeddedFind asks for it,
        // DlgResourceLoad does not.
        for (int i = 0; i < (withBinding ? 5 : 4); ++i) {
            if (d.embedded[i] != 0 && DlgRd16(d.embedded[i], kDefId) == id) {
                return d.embedded[i];
            }
        }
    }
    return 0;
}

}  // namespace

int16_t DlgContextLoad(HINSTANCE module, uint16_t id, DlgFar* definition) {
    *definition = 0;
    if (Loaded* d = Find(List::Global, module, id)) {
        *definition = d->far;
        return 0;
    }
    int16_t r = LoadNew(module, id, List::Global, 0, definition);
    if (r != 0) {
        return r;
    }
    Loaded& d = g_loaded.front();
    // The last offset word occupies bytes 314 and 315, so this size check lets all five be read.
    if (DlgRd16(d.far, kDefKind) == 8 && d.size > kCtxEmbeddedBinding + 2) {
        for (int i = 0; i < 5; ++i) {
            uint16_t off = DlgRd16(d.far, static_cast<uint16_t>(kCtxEmbeddedPage + 2 * i));
            // A zero offset means nothing is embedded there. The header must also fit: in 1000
            // bytes, offset 976 passes and 977 is skipped.
            if (off == 0 || static_cast<DWORD>(off) + kDefHeaderSize > d.size) {
                continue;
            }
            // A failed selector leaves the slot 0, and the context load still succeeds without
            // that definition.
            WORD sel = AllocSelectorFor(DlgBytes(d.far) + off, d.size - off);
            if (sel == 0) {
                continue;
            }
            d.embedded[i] = MakeFar(sel, 0);
            if (i < 4) {
                DlgWr16(d.embedded[i], kDefModule, static_cast<uint16_t>(module));
            }
        }
    }
    return 0;
}

// With an owner the search order is free list, owned list, then a new load. Without one it is the
// context's embedded definitions, owned, free, then a new load, and the result gains no owner.
int16_t DlgResourceLoad(HINSTANCE module, uint16_t id, DlgFar* definition, uint32_t owner) {
    *definition = 0;
    if (owner != 0) {
        for (size_t i = 0; i < g_loaded.size(); ++i) {
            Loaded& d = g_loaded[i];
            if (d.list == List::Free && d.id == id && d.module == module) {
                // Moves a free definition to the owned list without reloading, so its address and
                // run-time fields stay as they are. The copy is taken first because the erase
                // invalidates d.
                Loaded moved = d;
                g_loaded.erase(g_loaded.begin() + static_cast<std::ptrdiff_t>(i));
                moved.list = List::Owned;
                moved.owners.assign(1, owner);
                g_loaded.insert(g_loaded.begin(), moved);
                WriteHeader(g_loaded.front());
                *definition = moved.far;
                return 0;
            }
        }
        if (Loaded* d = Find(List::Owned, module, id)) {
            // A second owner shares it: it stays until the last owner frees it.
            if (std::find(d->owners.begin(), d->owners.end(), owner) == d->owners.end()) {
                // An owner is listed once however often it asks, so a single DlgResourceFreeOwned
                // call gives up all its loads.
                d->owners.push_back(owner);
                WriteHeader(*d);
            }
            *definition = d->far;
            return 0;
        }
    } else {
        if (DlgFar e = ContextEmbedded(id, false)) {
            *definition = e;
            return 0;
        }
        for (List l : {List::Owned, List::Free}) {
            if (Loaded* d = Find(l, module, id)) {
                *definition = d->far;
                return 0;
            }
        }
    }
    return LoadNew(module, id, owner != 0 ? List::Owned : List::Free, owner, definition);
}

// Looks only in the global list; owned and free definitions are released by DlgResourceFreeOwned.
int16_t DlgResourceFree(HINSTANCE module, uint16_t id) {
    for (size_t i = 0; i < g_loaded.size(); ++i) {
        if (g_loaded[i].list == List::Global && g_loaded[i].module == module && g_loaded[i].id == id) {
            Release(i);
            return 0;
        }
    }
    return kDlgErrNotLoaded;
}

int16_t DlgResourceFreeOwned(uint32_t owner) {
    List list = owner != 0 ? List::Owned : List::Free;
    bool any = false;
    // Walking backwards lets Release erase entry i: only entries already visited shift down.
    for (size_t i = g_loaded.size(); i-- > 0;) {
        Loaded& d = g_loaded[i];
        if (d.list != list) {
            continue;
        }
        any = true;
        if (owner == 0) {
            Release(i);
            continue;
        }
        auto it = std::find(d.owners.begin(), d.owners.end(), owner);
        if (it == d.owners.end()) {
            continue;
        }
        d.owners.erase(it);
        if (d.owners.empty()) {
            Release(i);
        } else {
            // The header must follow the owners left: with owners 7 and 9, freeing 7 makes 9 the
            // header's owner and the use count 1.
            WriteHeader(d);
        }
    }
    return any ? 0 : kDlgErrNotLoaded;
}

void DlgResourceCacheClear() {
    // Releasing from the back spares the vector from shifting the remaining records.
    while (!g_loaded.empty()) {
        Release(g_loaded.size() - 1);
    }
}

uint16_t DlgResourceLoadedCount() { return static_cast<uint16_t>(g_loaded.size()); }

DlgFar DlgDefinitionEntry(DlgFar definition) {
    return definition == 0 ? 0 : DlgAt(definition, DlgRd16(definition, kDefEntry));
}

DlgFar DlgEmbeddedFind(uint16_t id) { return ContextEmbedded(id, true); }

uint32_t DlgDefinitionSize(DlgFar definition) {
    for (const Loaded& d : g_loaded) {
        if (d.far == definition) {
            return d.size;
        }
        for (DlgFar e : d.embedded) {
            if (e == definition) {
                // An embedded definition counts from its own start to the end of the context: at
                // offset 400 of 1000 bytes it yields 600.
                return static_cast<uint32_t>(d.size - (static_cast<uint8_t*>(FarPtr(e)) - DlgBytes(d.far)));
            }
        }
    }
    return 0;
}
