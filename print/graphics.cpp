#include "print/graphics.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "display/undo/fmtundo.h"
#include "model/attrs/fonttable.h"
#include "print/fmtundo.h"

// Its block is given back with free, like every block of the register.
static_assert(std::is_trivially_destructible_v<FmtGraphic>);

namespace {

constexpr int kErrValueRefused = 9324;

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

FmtGraphic* Live(void* graphic) {
    if (graphic == nullptr || FmtUndoBlockSize(graphic) != sizeof(FmtGraphic)) return nullptr;
    return static_cast<FmtGraphic*>(graphic);
}

}  // namespace

FmtGraphic* FmtGraphicNew(const char* name, int unique) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    int sheet = FmtCurrentSheet();
    if (layer == nullptr || sheet < 0 || layer->file < 0) return nullptr;
    if (name == nullptr) name = "";
    if (unique) {
        for (FmtGraphicLink* l = layer->graphics.next; l != &layer->graphics; l = l->next)
            if (std::strncmp(reinterpret_cast<FmtGraphic*>(l)->path, name, kFmtGraphicPathBytes - 1) == 0) return nullptr;
    }
    void* memory = std::calloc(1, sizeof(FmtGraphic));
    if (memory == nullptr) return nullptr;
    auto* g = new (memory) FmtGraphic;
    uint8_t record[1 + sizeof(void*)];
    record[0] = FmtUndoTag::kGraphic;
    MemWrPtr(record + 1, g);
    ErrCode e = FmtUndoRecordRaw(record, sizeof record);
    if (e != kErrOk && e != kErrUndoNotRecording) {
        std::free(memory);
        return nullptr;
    }
    g->file = layer->file;
    g->sheet = sheet;
    std::strncpy(g->path, name, kFmtGraphicPathBytes - 1);
    FmtUndoBlockAdd(g, sizeof(FmtGraphic));
    // Linked without undo of its own: the record above takes it out again.
    g->link.prev = layer->graphics.prev;
    g->link.next = &layer->graphics;
    layer->graphics.prev->next = &g->link;
    layer->graphics.prev = &g->link;
    return g;
}

int FmtGraphicRemove(void* graphic, int flags) {
    FmtGraphic* g = Live(graphic);
    if (g == nullptr) return kErrValueRefused;
    bool listed = Listed(g);
    if ((flags & 1) && listed) {
        FmtSetPtrUndoField(reinterpret_cast<void**>(&g->link.prev->next), g->link.next);
        FmtSetPtrUndoField(reinterpret_cast<void**>(&g->link.next->prev), g->link.prev);
        listed = false;
    }
    if (flags & 2) g->companion = nullptr;
    // Kept while an undo may link it back.
    if (!listed) FmtBlockGiveBack(g);
    return kErrOk;
}

FmtGraphic* FmtGraphicAt(int file, int n) {
    FmtLayerRecord* layer = LayerOf(file);
    if (layer == nullptr || n < 0) return nullptr;
    for (FmtGraphicLink* l = layer->graphics.next; l != &layer->graphics; l = l->next)
        if (n-- == 0) return reinterpret_cast<FmtGraphic*>(l);
    return nullptr;
}
