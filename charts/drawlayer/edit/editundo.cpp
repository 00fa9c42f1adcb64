/*
 * Packs undo records as flat bytes holding raw native pointers, and rebuilds lists or text blocks
 * from them on undo. A command takes the snapshot first, changes the list, then hands the objects
 * it removed to the deferred release. Replay relinks objects by address, so they must still be
 * allocated at that time. Replacing a text or macro records both the old and the new block. The
 * routines have to be registered before the log can replay or release these records.
 */
#include "charts/drawlayer/edit/editundo.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/memory/farmem.h"
#include "core/undo/undo.h"
#include "display/undo/fmtundo.h"

namespace {

// List record: +0 the list header (native pointer), +8 u16 count, +10 the
// first object, then count entries of object, next, members (native
// pointers) and the state byte.
constexpr uint16_t kEntryBytes = 25;

// Goes depth first, a group before its members, so nested groups flatten into one run. Replay
// matches entries by pointer, so nothing depends on that order.
void Collect(DrawObject* first, std::vector<DrawObject*>* out) {
    for (DrawObject* o = first; o != nullptr; o = o->next) {
        out->push_back(o);
        Collect(o->members, out);
    }
}

void ReplayList(void* payload, uint16_t size) {
    auto* p = static_cast<uint8_t*>(payload);
    if (size < 18) return;
    auto* list = static_cast<SheetObjectHeader*>(MemRdPtr(p));
    uint16_t count = MemRd16(p + 8);
    // The header pointer is checked against the live lists before it is followed. The size must
    // also cover the entries: 3 objects need 18 + 3 * 25 = 93 bytes.
    if (!SheetObjectListIsLive(list) || size < 18u + static_cast<uint32_t>(count) * kEntryBytes) return;
    std::unordered_set<DrawObject*> recorded;
    for (uint16_t i = 0; i < count; ++i) {
        auto* o = static_cast<DrawObject*>(MemRdPtr(p + 18 + i * kEntryBytes));
        // An object freed since by a change that kept nothing for undo
        // cannot come back: the list is left as it is then.
        if (FmtUndoBlockSize(DrawObjUndoUnit(o)) == 0) return;
        recorded.insert(o);
    }
    // Objects made since the record and still here go: they were not there.
    std::vector<DrawObject*> now;
    // This walk must come before the links are rewritten, since objects made later are reachable
    // only through the present links.
    Collect(list->first, &now);
    std::vector<DrawObject*> made;
    for (DrawObject* o : now) {
        if (recorded.count(o) == 0) made.push_back(o);
    }
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = p + 18 + i * kEntryBytes;
        auto* o = static_cast<DrawObject*>(MemRdPtr(e));
        o->next = static_cast<DrawObject*>(MemRdPtr(e + 8));
        o->members = static_cast<DrawObject*>(MemRdPtr(e + 16));
        o->state = e[24];
    }
    list->first = static_cast<DrawObject*>(MemRdPtr(p + 10));
    // Each made object goes alone: its members are either recorded ones,
    // back in their places now, or made ones, freed in their turn.
    for (DrawObject* o : made) {
        o->next = nullptr;
        o->members = nullptr;
        DrawObjectFree(o);
    }
    SheetObjectsChanged(list, 1);
}

// Cuts only the sibling link, because former neighbours may still be in the list; the members stay
// attached.
void ReleaseObject(void* data, uint16_t size) {
    if (size < 8) return;
    auto* o = static_cast<DrawObject*>(MemRdPtr(static_cast<uint8_t*>(data)));
    if (o == nullptr) return;
    o->next = nullptr;
    DrawObjectFree(o);
}

// Text record: +0 the object, +8 which (0 text, 1 macro), +9 the old block,
// +17 the new block, +25 u16 the old macro length.
void ReplayText(void* payload, uint16_t size) {
    auto* p = static_cast<uint8_t*>(payload);
    if (size < 27) return;
    auto* o = static_cast<DrawObject*>(MemRdPtr(p));
    auto* old = static_cast<char*>(MemRdPtr(p + 9));
    auto* made = static_cast<char*>(MemRdPtr(p + 17));
    char** field = p[8] == 0 ? &o->text : &o->macro;
    // The record applies only while the field still holds the block it installed; otherwise
    // neither block is touched.
    if (*field != made) return;
    *field = old;
    if (p[8] == 1) o->macroLength = MemRd16(p + 25);
    std::free(made);
}

void ReleaseText(void* data, uint16_t size) {
    if (size < 8) return;
    std::free(MemRdPtr(static_cast<uint8_t*>(data)));
}
constexpr int16_t kUndoReleaseDrawText = -74;

// The copy is made before the field changes, so a failed allocation leaves the object as it was,
// and bytes may even point into the old block. Null bytes clear the field.
ErrCode Replace(DrawObject* obj, bool macro, const char* bytes, size_t n) {
    if (obj == nullptr) return kErrOk;
    char* made = nullptr;
    if (bytes != nullptr) {
        made = static_cast<char*>(std::malloc(n + 1));
        if (made == nullptr) return kErrMemFull;
        std::memcpy(made, bytes, n);
        made[n] = 0;
    }
    char** field = macro ? &obj->macro : &obj->text;
    char* old = *field;
    if (UndoIsRecording()) {
        uint8_t r[27] = {};
        MemWrPtr(r, obj);
        r[8] = macro ? 1 : 0;
        MemWrPtr(r + 9, old);
        MemWrPtr(r + 17, made);
        MemWr16(r + 25, obj->macroLength);
        if (UndoRecordBytes(kUndoTypeDrawText, r, sizeof r) == kErrOk) {
            if (old != nullptr) {
                uint8_t d[8];
                MemWrPtr(d, old);
                UndoDeferRelease(sizeof d, kUndoReleaseDrawText, d);
            }
            // Once recorded, the old block belongs to the log and the free below gets null;
            // without a record it is freed there at once.
            old = nullptr;
        }
    }
    *field = made;
    if (macro) obj->macroLength = bytes != nullptr ? static_cast<uint16_t>(n) : 0;
    std::free(old);
    return kErrOk;
}

}  // namespace

void EditUndoRegister() {
    UndoRegisterType(kUndoTypeDrawList, ReplayList);
    UndoRegisterType(kUndoTypeDrawText, ReplayText);
    UndoRegisterRelease(kUndoReleaseDrawObject, ReleaseObject);
    UndoRegisterRelease(kUndoReleaseDrawText, ReleaseText);
}

ErrCode EditUndoLayerSnapshot(SheetObjectHeader* list) {
    if (list == nullptr || !UndoIsRecording()) return kErrOk;
    std::vector<DrawObject*> all;
    Collect(list->first, &all);
    size_t bytes = 18 + all.size() * kEntryBytes;
    // The log takes a 16-bit size: 2620 objects need 18 + 65500 = 65518 bytes and pass, 2621 need
    // 65543 and are refused.
    if (bytes > 0xFFF0) return kErrMemFull;
    std::vector<uint8_t> r(bytes, 0);
    MemWrPtr(r.data(), list);
    MemWr16(r.data() + 8, static_cast<uint16_t>(all.size()));
    MemWrPtr(r.data() + 10, list->first);
    for (size_t i = 0; i < all.size(); ++i) {
        uint8_t* e = r.data() + 18 + i * kEntryBytes;
        MemWrPtr(e, all[i]);
        MemWrPtr(e + 8, all[i]->next);
        MemWrPtr(e + 16, all[i]->members);
        e[24] = all[i]->state;
    }
    ErrCode e = UndoRecordBytes(kUndoTypeDrawList, r.data(), static_cast<uint16_t>(bytes));
    return e == kErrMemFull ? kErrMemFull : kErrOk;
}

void EditUndoDeferFree(DrawObject* obj) {
    if (obj == nullptr) return;
    uint8_t d[8];
    MemWrPtr(d, obj);
    if (!UndoIsRecording()) {
        ReleaseObject(d, sizeof d);
        return;
    }
    // A refused deferral frees at once, so the caller must have unlinked obj and must not use it
    // afterwards.
    if (UndoDeferRelease(sizeof d, kUndoReleaseDrawObject, d) != kErrOk) ReleaseObject(d, sizeof d);
}

ErrCode EditUndoTextSet(DrawObject* obj, const char* text) {
    return Replace(obj, false, text, text != nullptr ? std::strlen(text) : 0);
}

// The length comes from the caller, not from a terminator, so a macro may contain zero bytes.
ErrCode EditUndoMacroSet(DrawObject* obj, const char* macro, uint16_t length) {
    return Replace(obj, true, macro, length);
}

void EditUndoBytes(DrawObject* obj, void* field, size_t n) {
    if (obj == nullptr || field == nullptr || n == 0 || n > 0xFFFF) return;
    UndoRecordGlobal(field, static_cast<uint16_t>(n));
}
