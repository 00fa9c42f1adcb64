/*
 * Replays the undo records of formatting changes and translates memory addresses into places that
 * can be found again later. The undo core calls FmtUndoReplayEntry, which passes the record to
 * FmtUndoReplay; recording is suppressed there while ReplayTag picks a handler by the first byte.
 * Saved bytes go back through FmtUndoPlaceFind, which resolves the place anew and refuses it if
 * its owner is gone, so no stored address is written to unchecked. The table of live blocks, the
 * suppression count and the hooks are shared by all of this, and FmtUndoReplayRegister must run
 * before the undo core can reach it.
 */
#include "display/undo/fmtundo.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/undo/undo.h"
#include "display/layer/fmtmodule.h"
#include "display/objects/objects.h"
#include "display/views.h"
#include "display/windows/records.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"

namespace {

// A depth, not a flag, so that nested suppressions end only with the outermost one.
int g_suppressed = 0;
// Maps each live block's start to its size. The map is ordered by address, which the search in
// FmtUndoPlaceOf relies on, and being a local static it exists as soon as anything first uses it.
std::map<const void*, uint32_t>& Blocks() {
    static std::map<const void*, uint32_t> blocks;
    return blocks;
}
// Every hook may be empty, so each is tested before it is called.
FmtUndoReplayHooks g_hooks;

// Records are packed and hold pointers at odd offsets such as 1 and 3, so these are read through
// MemRdPtr and not by a cast.
const void* RdPtr(const uint8_t* p) { return MemRdPtr(p); }

// ---- the writable fields of a layer record ----
struct Span {
    // Counted in bytes from the start of the layer record; the span ends before offset + size.
    uint32_t offset;
    uint32_t size;
};

// Measures the offset on the live object, so field must be a member of that same layer; a
// reference into anything else gives a meaningless distance.
template <typename T>
Span SpanOf(const FmtLayerRecord* layer, const T& field) {
    auto base = reinterpret_cast<const uint8_t*>(layer);
    auto at = reinterpret_cast<const uint8_t*>(&field);
    return Span{static_cast<uint32_t>(at - base), static_cast<uint32_t>(sizeof field)};
}

// Plain fields only: the font table, its owned descriptions and the
// realised fonts are owned objects that bytes must never overwrite.
bool LayerBytesWritable(const FmtLayerRecord* layer, uint32_t offset, uint32_t n) {
    // This is a list of what is allowed: a field added to the record stays refused until it is
    // named here.
    const Span spans[] = {
        SpanOf(layer, layer->codeTableLimit), SpanOf(layer, layer->codeFlags),
        SpanOf(layer, layer->graphics),       SpanOf(layer, layer->page),
        SpanOf(layer, layer->header),         SpanOf(layer, layer->footer),
        SpanOf(layer, layer->numbered),       SpanOf(layer, layer->styleNames),
        SpanOf(layer, layer->styleDescriptions), SpanOf(layer, layer->styleWords),
        SpanOf(layer, layer->pagesDown),      SpanOf(layer, layer->pagesAcross),
        SpanOf(layer, layer->printRanges),    SpanOf(layer, layer->pageNumbers),
    };
    if (n == 0) return false;
    // Checks byte by byte, so a range may cross neighbouring listed fields, but a single byte of
    // padding or of an unlisted field refuses it all. The sum offset + n must not wrap, or the
    // loop would test nothing and accept; both callers rule that out first.
    for (uint32_t b = offset; b < offset + n; ++b) {
        bool in = false;
        for (const Span& s : spans) {
            if (b >= s.offset && b < s.offset + s.size) {
                in = true;
                break;
            }
        }
        if (!in) return false;
    }
    return true;
}

FmtLayerRecord* LayerOfOpenFile(int file) {
    // The range is checked before the cast, since a place's key can be as high as 65535 and would
    // otherwise turn into a different file number.
    if (file < 0 || file > INT16_MAX || !FileIsOpenNumber(static_cast<FileId>(file))) return nullptr;
    return static_cast<FmtLayerRecord*>(FileExtGet(static_cast<FileId>(file), kFileExtFontLayer));
}

// True only if all n bytes lie inside the area; offset is written only then. The addresses are
// compared as integers because they may belong to unrelated objects.
bool Within(const void* address, uint32_t n, const void* base, uint32_t size, uint32_t* offset) {
    auto a = reinterpret_cast<uintptr_t>(address);
    auto b = reinterpret_cast<uintptr_t>(base);
    // Testing n > size first keeps size - n from wrapping. With size 100 and n 4, the highest
    // offset accepted is 96.
    if (base == nullptr || a < b || n > size || a - b > size - n) return false;
    *offset = static_cast<uint32_t>(a - b);
    return true;
}

// Covers the full capacity, so slots not in use yet also count as part of the array.
uint32_t FontSlotBytes(const FmtLayerRecord* layer) {
    return static_cast<uint32_t>(layer->capacity) * static_cast<uint32_t>(sizeof(FmtFontSlot));
}

// Frees the block that the payload points to, not the payload itself, so the block must have come
// from malloc.
void ReleaseBlock(void* data, uint16_t) { std::free(const_cast<void*>(RdPtr(static_cast<uint8_t*>(data)))); }

void ReleaseFreedBlock(void* data, uint16_t size) {
    if (size < sizeof(void*)) return;
    const void* block = RdPtr(static_cast<uint8_t*>(data));
    // The block leaves the table before it is freed; otherwise a later record could still resolve
    // to it and write into memory that has been handed out again.
    FmtUndoBlockRemove(block);
    ReleaseBlock(data, size);
}

// ---- the window view's option fields by their record offsets ----
struct ViewField {
    uint16_t offset;
    uint16_t size;
    // Gives the address of the field in the native view, whose layout need not match the record's
    // offsets.
    uint8_t* (*at)(WindowView* v);
};

// One table: the offsets of the view record onto the native view.
const ViewField kViewFields[] = {
    {94, 1, [](WindowView* v) { return &v->frameStyle; }},
    {95, 1, [](WindowView* v) { return &v->viewBits; }},
    {96, 1, [](WindowView* v) { return &v->gridColour; }},
    {97, 1, [](WindowView* v) { return &v->scrollBars; }},
    {98, 1, [](WindowView* v) { return &v->sheetTabs; }},
    {99, 1, [](WindowView* v) { return &v->drawings; }},
    {100, 2, [](WindowView* v) { return reinterpret_cast<uint8_t*>(&v->zoom); }},
    {102, 2, [](WindowView* v) { return reinterpret_cast<uint8_t*>(&v->requestedZoom); }},
    {104, 2, [](WindowView* v) { return reinterpret_cast<uint8_t*>(&v->frameKind); }},
    {106, 2, [](WindowView* v) { return reinterpret_cast<uint8_t*>(&v->rulerAcross); }},
    {108, 2, [](WindowView* v) { return reinterpret_cast<uint8_t*>(&v->rulerDown); }},
    {110, 2 * kTabRecordSize, [](WindowView* v) { return &v->tabRecords[0][0]; }},
};

// Accepts any byte of a field, not only its first: 101 finds the zoom field at 100. Offsets that
// no field covers give null.
const ViewField* FieldAt(uint16_t offset) {
    for (const ViewField& f : kViewFields)
        if (offset >= f.offset && offset < f.offset + f.size) return &f;
    return nullptr;
}

// Byte fields and the tab strips' bytes are kept as they are.
uint8_t* FieldByte(WindowView* v, const ViewField& f, uint16_t k) { return f.at(v) + k; }

// Word fields go byte by byte in the record's little-endian order.
uint8_t ViewByteGet(const WindowView& view, const ViewField& f, uint16_t k) {
    // The accessors take a non-const view; nothing is written through it here.
    auto* v = const_cast<WindowView*>(&view);
    if (f.size == 2) {
        uint16_t w;
        std::memcpy(&w, f.at(v), 2);
        // A word of 0x0157 gives 0x57 for k = 0 and 0x01 for k = 1, whatever the byte order of the
        // machine.
        return static_cast<uint8_t>(k == 0 ? w : w >> 8);
    }
    return *FieldByte(v, f, k);
}

void ViewBytePut(WindowView* v, const ViewField& f, uint16_t k, uint8_t b) {
    if (f.size == 2) {
        uint16_t w;
        std::memcpy(&w, f.at(v), 2);
        // Replaces one half and keeps the other, so a record may restore a single byte of a word:
        // 0x0064 with b = 0x01 at k = 1 becomes 0x0164.
        w = k == 0 ? static_cast<uint16_t>((w & 0xFF00) | b) : static_cast<uint16_t>((w & 0x00FF) | (b << 8));
        std::memcpy(f.at(v), &w, 2);
        return;
    }
    *FieldByte(v, f, k) = b;
}

// ---- replay of each tag ----
void ReplayFont(const uint8_t* r, uint16_t length) {
    if (length < kFmtUndoFontBytes) return;
    const char* face = reinterpret_cast<const char*>(r + 10);
    // The length is bounded because a name may fill its field with no terminating zero.
    size_t faceLength = strnlen(face, kFmtUndoFaceBytes);
    // Tested before anything is changed, so a refused record leaves the font as it was.
    if (faceLength > sizeof(FmtFontDesc::face) - 1) return;   // a face the description cannot hold
    int sheet = r[1];
    int n = MemRd16(r + 2);
    FmtSheetSelect(sheet);
    // Selecting is not trusted to have worked: if another sheet is still current, the entry would
    // come from the wrong layer. Font numbers run from 0 to 7.
    if (FmtCurrentSheet() != sheet || FmtLayerCurrent() == nullptr || n > 7) return;
    FmtFontDesc* d = FmtFontEntry(n);
    if (d == nullptr) return;
    d->size = static_cast<int16_t>(MemRd16(r + 4));
    d->lineSize = static_cast<int16_t>(MemRd16(r + 6));
    d->familyCode = r[8];
    // Clearing the whole field terminates the new name and removes what is left of a longer old
    // one.
    std::memset(d->face, 0, sizeof d->face);
    std::memcpy(d->face, face, faceLength);
    // Must follow the changes above, since the hash is rebuilt from the entry's new contents. The
    // realised font is then dropped before the hook refreshes anything with it.
    FmtFontRehash(n);
    RealFontInvalidate(static_cast<uint16_t>(n));
    if (g_hooks.fontRefresh) g_hooks.fontRefresh(n);
}

void ReplayBytes(const uint8_t* r, uint16_t length) {
    // A record with a header and no bytes has nothing to restore, so at least one byte must
    // follow.
    if (length <= kFmtUndoBytesHeader) return;
    FmtUndoPlace place;
    place.kind = r[1];
    place.key = MemRd16(r + 2);
    place.identity = RdPtr(r + 4);
    place.offset = MemRd32(r + 12);
    uint32_t n = length - kFmtUndoBytesHeader;
    // The bytes are copied only if the place still exists and holds all n of them; otherwise the
    // record has no effect.
    if (uint8_t* at = FmtUndoPlaceFind(place, n)) std::memcpy(at, r + kFmtUndoBytesHeader, n);
}

void ReplayLayer(const uint8_t* r, uint16_t length) {
    // One byte of tag, two of file number and eight of pointer make 11.
    if (length < 11) return;
    int file = static_cast<int16_t>(MemRd16(r + 1));
    FmtLayerRecord* layer = LayerOfOpenFile(file);
    // A file number can be used again after a close, so the layer must also be the very one that
    // was recorded.
    if (layer == nullptr || layer != RdPtr(r + 3)) return;
    FmtSheetSelect(FileFirstSheet(static_cast<FileId>(file)));
    if (g_hooks.layerReset) g_hooks.layerReset();
}

void ReplayBlock(const uint8_t* r, uint16_t length) {
    if (length < 9) return;
    const void* block = RdPtr(r + 1);
    if (FmtUndoBlockSize(block) == 0) return;   // freed already, or never ours
    FmtUndoBlockRemove(block);
    std::free(const_cast<void*>(block));
}

// Only a list that is still one of a sheet's is handed on: a sheet deleted
// or a file closed since took its list, and every object in it, along.
void ReplayObject(const uint8_t* r, uint16_t length) {
    if (length < kFmtUndoObjectBytes || g_hooks.objectRemove == nullptr) return;
    const void* header = RdPtr(r + 1);
    // A null header would match any sheet whose list pointer is null, so it is refused before the
    // search.
    if (header == nullptr) return;
    for (int s = 0; s < 256; ++s) {
        if (SheetObjectList(s) == header) {
            g_hooks.objectRemove(const_cast<void*>(header), const_cast<void*>(RdPtr(r + 9)));
            return;
        }
    }
}

void ReplayView(const uint8_t* r, uint16_t length) {
    if (length < kFmtUndoViewHeader) return;
    int file = static_cast<int16_t>(MemRd16(r + 1));
    uint16_t offset = MemRd16(r + 3);
    uint16_t count = MemRd16(r + 5);
    // The length must match exactly, not just suffice, so a count that disagrees with the record
    // restores nothing. The offset and count themselves are checked in FmtViewBytesPut.
    if (length != kFmtUndoViewHeader + count) return;
    WindowView* view = FmtFileWindowView(file);
    if (view != nullptr) FmtViewBytesPut(view, offset, count, r + kFmtUndoViewHeader);
}

// Needs at least one byte to read the tag, which FmtUndoReplay ensures. Lengths beyond that are up
// to each case, as they differ by tag.
void ReplayTag(const uint8_t* record, uint16_t length) {
    switch (record[0]) {
    case FmtUndoTag::kFont: ReplayFont(record, length); break;
    case FmtUndoTag::kBytes: ReplayBytes(record, length); break;
    case FmtUndoTag::kLayer: ReplayLayer(record, length); break;
    case FmtUndoTag::kZoom:
        if (length >= 3 && g_hooks.zoomApply) g_hooks.zoomApply(MemRd16(record + 1));
        break;
    case FmtUndoTag::kGraphic:
        if (length >= 9) FmtGraphicDelete(const_cast<void*>(RdPtr(record + 1)), 1);
        break;
    case FmtUndoTag::kBlock: ReplayBlock(record, length); break;
    case FmtUndoTag::kColours:
        if (g_hooks.coloursUpdate) g_hooks.coloursUpdate();
        break;
    case FmtUndoTag::kBlockChain:
        if (g_hooks.blockChainFree) g_hooks.blockChainFree();
        break;
    case FmtUndoTag::kObject: ReplayObject(record, length); break;
    case FmtUndoTag::kDrawRefresh:
        if (g_hooks.drawRefresh) g_hooks.drawRefresh();
        break;
    case FmtUndoTag::kView: ReplayView(record, length); break;
    default: break;   // 3, 4, 6, 7, 13 and unknown tags change nothing
    }
}

}  // namespace

// ---- suppression ----

bool FmtUndoSuppressed() { return g_suppressed > 0; }

void FmtUndoSuppress(bool on) {
    if (on) ++g_suppressed;
    else if (g_suppressed > 0) --g_suppressed;
}

// The state is saved before it is lowered. A nested object finds kUndoNotRecording already set, so
// neither its constructor nor its destructor changes the state, and only the outermost one
// restores recording.
FmtUndoSuppression::FmtUndoSuppression() : savedState_(UndoState()) {
    FmtUndoSuppress(true);
    if (savedState_ > kUndoNotRecording) UndoSetState(kUndoNotRecording);
}

FmtUndoSuppression::~FmtUndoSuppression() {
    if (savedState_ > kUndoNotRecording) UndoSetState(savedState_);
    FmtUndoSuppress(false);
}

// ---- live blocks ----

void FmtUndoBlockAdd(void* block, uint32_t size) {
    // Adding a block again replaces its size, as after a resize in place. Null and empty blocks
    // are kept out, which lets size 0 mean "not live".
    if (block != nullptr && size > 0) Blocks()[block] = size;
}

void FmtUndoBlockRemove(const void* block) { Blocks().erase(block); }

uint32_t FmtUndoBlockSize(const void* block) {
    auto it = Blocks().find(block);
    return it == Blocks().end() ? 0 : it->second;
}

// ---- places ----

bool FmtUndoPlaceOf(const void* address, uint32_t n, FmtUndoPlace* out) {
    if (address == nullptr || n == 0 || out == nullptr) return false;
    FmtUndoPlace p;
    // A live block: the one at or before the address.
    auto& blocks = Blocks();
    // upper_bound finds the first block starting after the address, so the one before it is the
    // only candidate. With blocks at 1000 and 2000, address 1010 steps back to 1000 and gives
    // offset 10, if that block is long enough.
    auto it = blocks.upper_bound(address);
    if (it != blocks.begin()) {
        --it;
        if (Within(address, n, it->first, it->second, &p.offset)) {
            p.kind = FmtPlaceKind::kBlock;
            p.identity = it->first;
            *out = p;
            return true;
        }
    }
    for (int i = 0; i < FileCount(); ++i) {
        FileId file = FileNumberAt(i);
        FmtLayerRecord* layer = LayerOfOpenFile(file);
        if (layer == nullptr) continue;
        p.key = static_cast<uint16_t>(file);
        p.identity = layer;
        if (Within(address, n, layer, sizeof(FmtLayerRecord), &p.offset)) {
            // Stops the search outright: bytes inside a layer record belong to no other place, so
            // a field that may not be written cannot be recorded at all.
            if (!LayerBytesWritable(layer, p.offset, n)) return false;
            p.kind = FmtPlaceKind::kLayer;
            *out = p;
            return true;
        }
        // The font slots are a separate allocation, outside the record's own bytes, so they need
        // their own place kind.
        if (Within(address, n, layer->slots.get(), FontSlotBytes(layer), &p.offset)) {
            p.kind = FmtPlaceKind::kLayerFonts;
            *out = p;
            return true;
        }
    }
    for (int s = 0; s < 256; ++s) {
        SheetLayerRecord* r = SheetLayerGet(s);
        if (r != nullptr && Within(address, n, r, sizeof(SheetLayerRecord), &p.offset)) {
            p.kind = FmtPlaceKind::kSheetLayer;
            p.key = static_cast<uint16_t>(s);
            p.identity = r;
            *out = p;
            return true;
        }
    }
    if (Within(address, n, SheetLayerTable(), 256 * sizeof(SheetLayerRecord*), &p.offset)) {
        p.kind = FmtPlaceKind::kSheetTable;
        // The loop over the files has left its last file and layer in p. This place is found by
        // its kind alone, so both are cleared.
        p.key = 0;
        p.identity = nullptr;
        *out = p;
        return true;
    }
    if (Within(address, n, FmtPageLayoutWorking(), sizeof(FmtPageLayout), &p.offset)) {
        p.kind = FmtPlaceKind::kWorkingPage;
        p.key = 0;
        p.identity = nullptr;
        *out = p;
        return true;
    }
    return false;
}

// The reverse of FmtUndoPlaceOf, run at replay time. It looks the owner up again and compares it
// with the recorded identity, and gives null if the owner is gone, has been replaced or no longer
// holds all n bytes.
uint8_t* FmtUndoPlaceFind(const FmtUndoPlace& place, uint32_t n) {
    // Keeps place.offset + n from wrapping below: offset 0xFFFFFFFE with n = 4 would come out as 2
    // and pass the size check.
    if (n == 0 || place.offset > UINT32_MAX - n) return nullptr;
    auto fits = [&](const void* base, uint32_t size) -> uint8_t* {
        if (base == nullptr || place.offset + n > size) return nullptr;
        return const_cast<uint8_t*>(static_cast<const uint8_t*>(base)) + place.offset;
    };
    switch (place.kind) {
    case FmtPlaceKind::kBlock:
        // A block that is no longer live has size 0, and since n is at least 1 it never fits.
        return fits(place.identity, FmtUndoBlockSize(place.identity));
    case FmtPlaceKind::kLayer: {
        FmtLayerRecord* layer = LayerOfOpenFile(place.key);
        if (layer == nullptr || layer != place.identity || !LayerBytesWritable(layer, place.offset, n)) return nullptr;
        return fits(layer, sizeof(FmtLayerRecord));
    }
    case FmtPlaceKind::kLayerFonts: {
        FmtLayerRecord* layer = LayerOfOpenFile(place.key);
        if (layer == nullptr || layer != place.identity) return nullptr;
        // Pointer and capacity are read afresh, so the offset applies to the current array even if
        // the slots have been reallocated since.
        return fits(layer->slots.get(), FontSlotBytes(layer));
    }
    case FmtPlaceKind::kSheetLayer: {
        SheetLayerRecord* r = SheetLayerGet(place.key);
        if (r == nullptr || r != place.identity) return nullptr;
        return fits(r, sizeof(SheetLayerRecord));
    }
    case FmtPlaceKind::kSheetTable:
        return fits(SheetLayerTable(), 256 * sizeof(SheetLayerRecord*));
    case FmtPlaceKind::kWorkingPage:
        return fits(FmtPageLayoutWorking(), sizeof(FmtPageLayout));
    default:
        return nullptr;
    }
}

// ---- window view fields ----

bool FmtViewFieldsRecordable(uint16_t offset, uint16_t count) {
    // The sum is computed as int, so a large offset and count cannot wrap around to a small value.
    if (count == 0 || offset + count > kViewRecordBytes) return false;
    for (uint16_t b = offset; b < offset + count; ++b)
        if (FieldAt(b) == nullptr) return false;
    return true;
}

bool FmtViewBytesGet(const WindowView& view, uint16_t offset, uint16_t count, uint8_t* out) {
    // Checked for the whole range first, so out is either filled completely or left untouched, and
    // FieldAt cannot return null in the loop.
    if (!FmtViewFieldsRecordable(offset, count)) return false;
    for (uint16_t i = 0; i < count; ++i) {
        const ViewField* f = FieldAt(static_cast<uint16_t>(offset + i));
        out[i] = ViewByteGet(view, *f, static_cast<uint16_t>(offset + i - f->offset));
    }
    return true;
}

bool FmtViewBytesPut(WindowView* view, uint16_t offset, uint16_t count, const uint8_t* bytes) {
    // As with reading, the range is accepted or refused before the first byte is written, so a
    // view is never half restored.
    if (view == nullptr || !FmtViewFieldsRecordable(offset, count)) return false;
    for (uint16_t i = 0; i < count; ++i) {
        const ViewField* f = FieldAt(static_cast<uint16_t>(offset + i));
        ViewBytePut(view, *f, static_cast<uint16_t>(offset + i - f->offset), bytes[i]);
    }
    return true;
}

WindowView* FmtFileWindowView(int file) {
    if (file < 0 || !FileIsOpenNumber(static_cast<FileId>(file))) return nullptr;
    // Takes the first worksheet window that shows the file; if several do, the others are not
    // considered.
    for (SheetWindowRecord* r = SheetWindowNext(nullptr); r != nullptr; r = SheetWindowNext(r)) {
        if (r->kind == kKindWorksheet && r->view != nullptr && r->window != 0 && ViewWindowFile(r->window) == file)
            return r->view;
    }
    return nullptr;
}

// ---- replay ----

void FmtUndoReplayHooksSet(const FmtUndoReplayHooks& hooks) { g_hooks = hooks; }
const FmtUndoReplayHooks& FmtUndoReplayHooksGet() { return g_hooks; }

int FmtUndoReplay(const uint8_t* record, uint16_t length) {
    {
        // The inner scope ends the suppression before the final sheet selection, so the earlier
        // undo state is back by then.
        FmtUndoSuppression quiet;
        if (record != nullptr && length > 0) ReplayTag(record, length);
    }
    // Handlers such as ReplayFont select a sheet themselves, so this call comes after the replay,
    // and its result is what the caller gets.
    return FmtSheetSelect(-1);
}

// Fits FmtUndoReplay to the callback type of the undo core, which has no use for the result.
void FmtUndoReplayEntry(void* payload, uint16_t size) {
    FmtUndoReplay(static_cast<const uint8_t*>(payload), size);
}

void FmtUndoReplayRegister() {
    UndoRegisterType(kUndoFmtLayer, FmtUndoReplayEntry);
    // Registers ReleaseFreedBlock and not ReleaseBlock, so that a block freed along with its undo
    // entry also leaves the table of live blocks.
    UndoRegisterRelease(kUndoReleaseFmtBlock, ReleaseFreedBlock);
}
