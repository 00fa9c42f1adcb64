/*
 * Makes, lists and removes the named graphics of a file. Each graphic is one registered block,
 * linked by its first member into the circular list of its file's format layer, with a chain of
 * sub-blocks that begins at its placement block. Creation leaves an undo record before it links;
 * removal changes pointers through the undo log and defers the handle's release while undo
 * records. Deleting a drawn chart that a graphic shows leads to removing that graphic, so the two
 * go together.
 */
#include "print/graphics.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/undo/undo.h"
#include "display/objects/objects.h"
#include "display/undo/fmtundo.h"
#include "model/attrs/fonttable.h"
#include "platform/kernel/memory.h"
#include "print/fmtundo.h"

// Its block is given back with free, like every block of the register.
static_assert(std::is_trivially_destructible_v<FmtGraphic>);

namespace {

constexpr int kErrValueRefused = 9324;
// The deferred release of a graphic's handle: u16 value type, u16 handle.
constexpr int16_t kUndoReleaseFmtHandle = -62;

// Changed only by FmtGraphicNew; a call refused for want of a layer or sheet leaves the earlier
// value standing.
int g_error = 0;
// Raised before use, so the first graphic gets 1; after 65535 it wraps to 0, so serials can
// repeat.
uint16_t g_serial = 0;
FmtGraphicHooks g_graphicHooks;
// The module's drawing settings a new graphic starts from.
const uint8_t kDrawDefaults[kFmtDrawDefaultsBytes] = {};

FmtLayerRecord* LayerOf(int file) {
    if (file < 0 || !FileIsOpenNumber(static_cast<FileId>(file))) return nullptr;
    return static_cast<FmtLayerRecord*>(FileExtGet(static_cast<FileId>(file), kFileExtFontLayer));
}

bool Listed(const FmtGraphic* g) {
    FmtLayerRecord* layer = LayerOf(g->file);
    if (layer == nullptr) return false;
    for (FmtGraphicLink* l = layer->graphics.next; l != &layer->graphics && l != nullptr; l = l->next)
        if (l == &g->link) return true;
    return false;
}

// A pointer passes only when the block register has its address with exactly the size of a
// graphic; a placement block of 70 bytes, for one, is turned away.
FmtGraphic* Live(void* graphic) {
    if (graphic == nullptr || FmtUndoBlockSize(graphic) != sizeof(FmtGraphic)) return nullptr;
    return static_cast<FmtGraphic*>(graphic);
}

// Upper case of the Windows character set: ASCII and the accented letters.
char Upper(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
    // Small letters sit 32 above their capitals here too: 0xE9 becomes 0xC9. 0xF7 is the division
    // sign and 0xFF has no capital 32 below it, so both stay.
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
    return c;
}

void NameFrom(const char* in, char out[kFmtGraphicNameBytes]) {
    // The zero fill supplies the terminator; the loop copies at most 15 characters and none of its
    // own.
    std::memset(out, 0, kFmtGraphicNameBytes);
    if (in == nullptr) return;
    for (int i = 0; i < kFmtGraphicNameBytes - 1 && in[i] != '\0'; ++i) out[i] = Upper(in[i]);
}

bool NameTaken(FmtLayerRecord* layer, const char* name) {
    for (FmtGraphicLink* l = layer->graphics.next; l != &layer->graphics && l != nullptr; l = l->next)
        if (std::strcmp(reinterpret_cast<FmtGraphic*>(l)->name, name) == 0) return true;
    return false;
}

// The zeroed memory matters: a new block's first pointer reads as null, which ends the sub-block
// chain until something is linked behind it.
void* BlockNew(uint32_t bytes) {
    void* memory = std::calloc(1, bytes);
    if (memory != nullptr) FmtUndoBlockAdd(memory, bytes);
    return memory;
}

void BlockDrop(void* block) {
    FmtUndoBlockRemove(block);
    std::free(block);
}

void ReleaseHandle(void* data, uint16_t size) {
    if (size < 4) return;
    auto* p = static_cast<const uint8_t*>(data);
    FmtObjectPayloadFree(MemRd16(p), MemRd16(p + 2));
}

}  // namespace

void FmtStyleInit(uint8_t* style) {
    if (style == nullptr) return;
    std::memset(style, 0, kFmtStyleBytes);
    MemWr16(style + 2, 1);
    MemWr16(style + 14, 1);
}

// Everything that can fail comes before the linking, so a failure leaves the list and the serial
// counter untouched and gives back what was allocated.
FmtGraphic* FmtGraphicNew(const char* name, int flags) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    int sheet = FmtCurrentSheet();
    if (layer == nullptr || sheet < 0 || layer->file < 0) return nullptr;
    char upper[kFmtGraphicNameBytes];
    NameFrom(name, upper);
    if ((flags & 1) && NameTaken(layer, upper)) {
        g_error = 1;
        return nullptr;
    }
    auto* placement = static_cast<uint8_t*>(BlockNew(kFmtPlacementBytes));
    void* memory = placement != nullptr ? std::calloc(1, sizeof(FmtGraphic)) : nullptr;
    if (memory == nullptr) {
        if (placement != nullptr) BlockDrop(placement);
        g_error = -1;
        return nullptr;
    }
    auto* g = new (memory) FmtGraphic;
    uint8_t record[1 + sizeof(void*)];
    MemWrPtr(record + 1, g);
    ErrCode e = FmtUndoRecordTag(record, FmtUndoTag::kGraphic, sizeof record);
    // Undo not recording is no failure: the graphic is then made without a record.
    if (e != kErrOk && e != kErrUndoNotRecording) {
        BlockDrop(placement);
        std::free(memory);
        g_error = -1;
        return nullptr;
    }
    // The block carries its own length, 70, at byte 12; the style takes bytes 16 to 45.
    MemWr16(placement + 12, static_cast<uint16_t>(kFmtPlacementBytes));
    MemWr16(placement + 14, 5);
    FmtStyleInit(placement + 16);
    g->blocks = placement;
    std::memcpy(g->name, upper, sizeof upper);
    std::memcpy(g->drawDefaults, kDrawDefaults, sizeof kDrawDefaults);
    g->file = layer->file;
    g->sheet = sheet;
    g->sheetWord = static_cast<uint16_t>(sheet);
    g->serial = ++g_serial;
    // The path keeps the name as given, not upper-cased, cut to 65 characters; the zeroed member
    // supplies the terminator.
    std::strncpy(g->path, name != nullptr ? name : "", kFmtGraphicPathBytes - 1);
    FmtUndoBlockAdd(g, sizeof(FmtGraphic));
    // Linked without undo of its own: the record above takes it out again.
    g->link.prev = layer->graphics.prev;
    g->link.next = &layer->graphics;
    layer->graphics.prev->next = &g->link;
    layer->graphics.prev = &g->link;
    if (g_graphicHooks.graphicMade != nullptr) g_graphicHooks.graphicMade(g);
    g_error = 0;
    return g;
}

int FmtGraphicError() { return g_error; }

char* FmtGraphicNameCheck(char* name) {
    if (name == nullptr) return nullptr;
    char upper[kFmtGraphicNameBytes];
    NameFrom(name, upper);
    // Copies only the cut name and its terminator, never more than the caller's string already
    // holds; a fixed 16 bytes could overrun a short buffer. The name is changed even when a clash
    // makes the answer null.
    std::memcpy(name, upper, std::strlen(upper) + 1);
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer != nullptr && NameTaken(layer, upper)) return nullptr;
    return name;
}

// Works inwards: the drawn object, the list links, the sub-blocks, the handle, and the graphic's
// own block last. Without flag 1 a listed graphic loses its drawn object but keeps its blocks and
// handle.
int FmtGraphicRemove(void* graphic, int flags) {
    FmtGraphic* g = Live(graphic);
    if (g == nullptr) return kErrValueRefused;
    // Its drawn object leaves the sheet's list with it.
    if (g->object != nullptr) {
        SheetObjectHeader* header = SheetObjectList(g->sheet);
        if (header != nullptr && DrawObjectInList(header, g->object)) {
            // Told before the delete, while the object still exists.
            if (FmtGraphicHooksGet().chartObjectGone != nullptr) FmtGraphicHooksGet().chartObjectGone(g->object);
            if (DrawObjDelete(header, g->object) == 0) SheetObjectsChanged(header, 1);
        }
        FmtSetPtrUndoField(reinterpret_cast<void**>(&g->object), nullptr);
    }
    bool listed = Listed(g);
    if ((flags & 1) && listed) {
        // Only the neighbours' pointers change, through the undo log; the graphic's own link keeps
        // its values, so putting those two pointers back restores its place.
        FmtSetPtrUndoField(reinterpret_cast<void**>(&g->link.prev->next), g->link.next);
        FmtSetPtrUndoField(reinterpret_cast<void**>(&g->link.next->prev), g->link.prev);
        listed = false;
    }
    if (flags & 2) g->companion = nullptr;
    // Kept while an undo may link it back.
    if (!listed) {
        FmtChainFree(&g->blocks);
        if (g->handle != 0) {
            uint8_t data[4];
            MemWr16(data, g->valueType);
            MemWr16(data + 2, g->handle);
            UndoRegisterRelease(kUndoReleaseFmtHandle, ReleaseHandle);
            // The handle is freed at once when nothing is being recorded or the log does not take
            // it; otherwise its release waits in the log and goes through ReleaseHandle.
            if (!UndoIsRecording() || FmtUndoSuppressed() ||
                UndoDeferRelease(sizeof data, kUndoReleaseFmtHandle, data) != kErrOk)
                FmtObjectPayloadFree(g->valueType, g->handle);
        }
        FmtBlockGiveBack(g);
    }
    return kErrOk;
}

FmtGraphic* FmtGraphicAt(int file, int n) {
    FmtLayerRecord* layer = LayerOf(file);
    if (layer == nullptr || n < 0) return nullptr;
    for (FmtGraphicLink* l = layer->graphics.next; l != &layer->graphics; l = l->next)
        if (n-- == 0) return reinterpret_cast<FmtGraphic*>(l);
    return nullptr;
}

void* FmtGraphicFirst() {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr || layer->graphics.next == &layer->graphics) return nullptr;
    return layer->graphics.next;
}

// After the last entry this answers the list's head, not null, so a walk has to test each result
// with FmtGraphicListEnd before using it as a graphic.
void* FmtGraphicNext(const void* entry) {
    if (FmtGraphicListEnd(entry)) return nullptr;
    return static_cast<const FmtGraphicLink*>(entry)->next;
}

bool FmtGraphicListEnd(const void* entry) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    return entry == nullptr || layer == nullptr || entry == &layer->graphics;
}

void FmtObjectPayloadFree(uint16_t valueType, uint16_t handle) {
    if (handle == 0) return;
    switch (valueType) {
    case FmtValueType::kGlobal:
    case FmtValueType::kGlobalLocked:
        GlobalUnlock(handle);
        GlobalFree(handle);
        break;
    // No metafile or embedded object is ever shown by a graphic here: the
    // platform keeps neither as a handle of its own.
    default: break;
    }
}

void FmtGraphicsRegister() { UndoRegisterRelease(kUndoReleaseFmtHandle, ReleaseHandle); }

// A chart shown by a graphic is removed through that graphic, which deletes the object itself; any
// other object, including a chart that no graphic of the current layer shows, is deleted here
// directly.
int FmtDrawLinkDelete(void* header, void* object) {
    auto* list = static_cast<SheetObjectHeader*>(header);
    auto* o = static_cast<DrawObject*>(object);
    // An object that is no longer in the list may be gone: nothing of it is read.
    if (list == nullptr || o == nullptr || !DrawObjectInList(list, o)) return -1;
    if (o->kind == kDrawKindChart) {
        FmtLayerRecord* layer = FmtLayerCurrent();
        if (layer != nullptr) {
            for (FmtGraphicLink* l = layer->graphics.next; l != &layer->graphics && l != nullptr; l = l->next) {
                auto* g = reinterpret_cast<FmtGraphic*>(l);
                // Returns at once: the removal can free g, so the walk could not go on from its
                // link.
                if (g->object == o) return FmtGraphicRemove(g, 3) == kErrOk ? 0 : -1;
            }
        }
    }
    if (DrawObjDelete(list, o) != 0) return -1;
    SheetObjectsChanged(list, 1);
    return 0;
}

void FmtGraphicHooksSet(const FmtGraphicHooks& hooks) { g_graphicHooks = hooks; }
const FmtGraphicHooks& FmtGraphicHooksGet() { return g_graphicHooks; }

// With 8-byte pointers an element of 5 bytes takes a 17-byte block: next pointer at 0, length at
// 8, bytes from 12.
ErrCode FmtGraphicElementAdd(FmtGraphic* graphic, const uint8_t* bytes, uint32_t n) {
    if (graphic == nullptr || graphic->blocks == nullptr) return kErrMemFull;
    auto* block = static_cast<uint8_t*>(BlockNew(kFmtElementHead + n));
    if (block == nullptr) return kErrMemFull;
    MemWr32(block + sizeof(void*), n);
    if (n > 0) std::memcpy(block + kFmtElementHead, bytes, n);
    // At the end of the chain, after the placement block.
    auto* last = static_cast<uint8_t*>(graphic->blocks);
    while (MemRdPtr(last) != nullptr) last = static_cast<uint8_t*>(MemRdPtr(last));
    MemWrPtr(last, block);
    return kErrOk;
}

const uint8_t* FmtGraphicElementFirst(const FmtGraphic* graphic) {
    if (graphic == nullptr || graphic->blocks == nullptr) return nullptr;
    return static_cast<const uint8_t*>(MemRdPtr(static_cast<const uint8_t*>(graphic->blocks)));
}

const uint8_t* FmtGraphicElementNext(const uint8_t* element) {
    return element != nullptr ? static_cast<const uint8_t*>(MemRdPtr(element)) : nullptr;
}

const uint8_t* FmtGraphicElementBytes(const uint8_t* element, uint32_t* n) {
    if (n != nullptr) *n = element != nullptr ? MemRd32(element + sizeof(void*)) : 0;
    return element != nullptr ? element + kFmtElementHead : nullptr;
}
