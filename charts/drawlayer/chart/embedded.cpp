/*
 * Ties drawing records to the data that data exchange holds behind them, and finds embedded
 * objects by number, by data or by selection. Searches by number or data walk the object lists of
 * a range of sheets and go down into groups, while the selection search stays on the top level of
 * the active sheet. Sizing and opening go through the hooks in g_exchange, so both depend on those
 * having been set. EmbeddedObjectAction picks among these parts by its type code.
 */
#include "charts/drawlayer/chart/embedded.h"

#include <unordered_map>

#include "charts/drawlayer/chart/needs_layer.h"
#include "display/layer/layerlink.h"
#include "display/objects/objects.h"
#include "model/attrs/fonttable.h"

namespace {

EmbeddedExchangeHooks g_exchange;

// Keyed by the record's address, with borrowed pointers as values: erasing an entry frees nothing
// behind it. An entry has to go before its record does, or a later record at the same address
// would inherit the data.
std::unordered_map<const DrawObject*, void*>& Data() {
    static std::unordered_map<const DrawObject*, void*> data;
    return data;
}

bool IsEmbedded(const DrawObject* o) { return o != nullptr && o->kind == kDrawKindEmbedded; }
bool IsOle2(const DrawObject* o) { return IsEmbedded(o) && (o->subtype & kEmbeddedOle2) != 0; }
// Reads the record without a null test, so callers check for a failed search first.
bool MarkedDeleted(const DrawObject* o) { return (o->state & 0x04) != 0; }

// Calls fn for every embedded object of the list, inside groups too; stops
// at the first that answers true.
template <typename Fn>
DrawObject* Walk(DrawObject* first, Fn fn) {
    for (DrawObject* o = first; o != nullptr; o = o->next) {
        if (o->kind == kDrawKindGroup) {
            if (DrawObject* m = Walk(o->members, fn)) return m;
            continue;
        }
        if (IsEmbedded(o) && fn(o)) return o;
    }
    return nullptr;
}

// Runs Walk over the sheets from first to last, both included, and passes over a sheet that has no
// object list. The first match ends the whole search.
template <typename Fn>
DrawObject* WalkFile(Fn fn) {
    int first = 0, last = 0;
    FmtFileSheetRange(&first, &last);
    for (int s = first; s <= last; ++s) {
        SheetObjectHeader* h = SheetObjectList(s);
        if (h == nullptr) continue;
        if (DrawObject* o = Walk(h->first, fn)) return o;
    }
    return nullptr;
}

}  // namespace

void EmbeddedExchangeHooksSet(const EmbeddedExchangeHooks& hooks) { g_exchange = hooks; }

void* EmbeddedData(const DrawObject* object) {
    auto it = Data().find(object);
    return it != Data().end() ? it->second : nullptr;
}

void EmbeddedDataSet(DrawObject* object, void* data) {
    if (object == nullptr) return;
    if (data == nullptr) Data().erase(object);
    else Data()[object] = data;
}

// Answers -1 for a match that is marked deleted, and 0 when nothing matches or the match has no
// data behind it.
int32_t EmbeddedDataById(int number) {
    const uint16_t key = static_cast<uint16_t>(number & 0xFF);
    DrawObject* o = WalkFile([&](DrawObject* e) { return IsOle2(e) && e->number == key; });
    if (o == nullptr) return 0;
    if (MarkedDeleted(o)) return -1;
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(EmbeddedData(o)) & 0x7FFFFFFF);
}

int32_t EmbeddedIdByData(void* data) {
    if (data == nullptr) {
        // The number a new OLE 2 object would get: a probe record is
        // numbered as any new object is; nothing is made.
        DrawObject probe;
        probe.kind = kDrawKindEmbedded;
        probe.subtype = kEmbeddedProbe;
        return DrawObjectNewNumber(&probe);
    }
    DrawObject* o = WalkFile([&](DrawObject* e) { return IsOle2(e) && EmbeddedData(e) == data; });
    if (o == nullptr) return 0;
    return MarkedDeleted(o) ? -1 : o->number;
}

void* DrawObjSelectedEmbedded(int fit, int which, int* isNamed) {
    SheetObjectHeader* h = SheetObjectList(NeedsActiveSheet());
    if (h == nullptr) return nullptr;
    for (DrawObject* o = h->first; o != nullptr; o = o->next) {
        if (!IsEmbedded(o) || (o->state & 1) == 0) continue;
        // Drops the OLE 2 bit so that such an object still counts as plain or named: 0x91 & 0x7F
        // is 0x11, plain.
        const uint8_t sub = o->subtype & 0x7F;
        if (!((sub == kEmbeddedNamed && (which & 1)) || (sub == kEmbeddedPlain && (which & 2)))) continue;
        if ((which & 0x100) && (o->state & 0x08)) continue;
        if (fit) EmbeddedNaturalSize(o);
        if (isNamed != nullptr) *isNamed = sub == kEmbeddedNamed ? 1 : 0;
        return EmbeddedData(o);
    }
    return nullptr;
}

int EmbeddedNaturalSize(DrawObject* object) {
    if (!IsEmbedded(object)) return 0;
    // Data exchange keeps the object's extent; without it nothing changes.
    if (g_exchange.extent == nullptr) return kErrEmbeddedNotAvailable;
    SheetObjectHeader* h = SheetObjectList(object->sheet);
    // An object inside a group keeps its size: the call answers 0 before the extent is asked for.
    // Walk goes down from each top-level group, so nested groups are covered too.
    if (h != nullptr) {
        for (DrawObject* o = h->first; o != nullptr; o = o->next)
            if (o->kind == kDrawKindGroup && Walk(o->members, [&](DrawObject* e) { return e == object; }) != nullptr)
                return 0;
    }
    int32_t w = 0, hgt = 0;
    if (g_exchange.extent(EmbeddedData(object), &w, &hgt) != 0) return kErrEmbeddedNotAvailable;
    // Twips to pixels at 96 to the inch, rounded by adding half of 1440: 1440 twips give 96, 100
    // give 7.
    const int width = static_cast<int>((w * 96 + 720) / 1440), height = static_cast<int>((hgt * 96 + 720) / 1440);
    if (g_exchange.box != nullptr) g_exchange.box(EmbeddedData(object), 0, 0, width, height);
    if (h != nullptr) SheetObjectsChanged(h, 1);
    return 0;
}

void EmbeddedObjectVerb(DrawObject* object, int type) {
    if (object == nullptr) return;
    switch (type) {
        // The OLE 2 bit is set before numbering, so DrawObjectNewNumber sees the object as one.
        case 6:
            object->subtype |= kEmbeddedOle2;
            DrawObjectNewNumber(object);
            break;
        case 8:
        case 9:
            if (g_exchange.open != nullptr) g_exchange.open(EmbeddedData(object), type == 8 ? 1 : 3);
            break;
        default: break;
    }
}

int32_t EmbeddedObjectAction(void* data, int type) {
    if (type == 1) return DrawObjSelectedEmbedded(1, 3, nullptr) != nullptr ? 1 : 0;
    // These types answer 0 without a search, whatever the data.
    if (type >= 10 && type <= 12) return 0;
    DrawObject* o = WalkFile([&](DrawObject* e) { return EmbeddedData(e) == data; });
    if (o == nullptr) return 0;
    if (type == 7) return IsOle2(o) ? 1 : 0;
    if (type == 2) {
        SheetObjectHeader* h = SheetObjectList(o->sheet);
        // The sheet list and the covered cells are read while the record still exists, and its
        // data entry is erased before DrawObjDelete. The cells are marked afterwards from the
        // saved copy.
        RangeRect extent = DrawObjectCellRange(o);
        EmbeddedDataSet(o, nullptr);
        if (h != nullptr && DrawObjDelete(h, o) == 0) SheetObjectsChanged(h, 1);
        RangeMarkChanged(extent);
        return 1;
    }
    EmbeddedObjectVerb(o, type);
    return 1;
}

int EmbeddedDoubleClick(DrawObject* object, int doubleClick) {
    if (!doubleClick || !IsEmbedded(object) || (object->state & 0x08)) return 0;
    if (g_exchange.open == nullptr) return kErrEmbeddedNotAvailable;
    return g_exchange.open(EmbeddedData(object), 0);
}
