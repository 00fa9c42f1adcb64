/*
 * Keeps a font table, the numbered default fonts and a list of realised GDI fonts in the layer of
 * each open file, and one shared table of eight save faces. A layer is made when it is first asked
 * for and goes with its file's record. FmtSheetSelect makes a layer current, and FmtFontFind,
 * RealFontFind and the like work on that one, so a sheet has to be selected first. Looking up a
 * description answers a font number and adds the description when it is new. For saving, the used
 * bits of the slots must be right before SaveFaceTableBuild reduces the fonts to eight faces.
 */
#include "model/attrs/fonttable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "core/files/openfiles.h"
#include "model/attrs/layer.h"
#include "platform/gdi/gdi.h"

namespace {

// Table sizes are multiples of this: asking for slot 63 gives 64 slots, asking for slot 64 gives
// 128.
constexpr int kSlotsStep = 64;
// Top bit of a slot's mark: the font is in use. The low seven bits hold FmtFontHash, which is why
// that sum is cut to 0x7F.
constexpr uint8_t kMarkBit = 0x80;

// Default fonts of a new table, in the order of the numbered fonts 1-8.
constexpr int16_t kDefaultSizes[8] = {12, 14, 24, 6, 8, 10, 12, 12};
// Paired with the sizes by position. Size 12 occurs three times but with families 0, 1 and 3, so
// no two defaults are equal and each gets a slot of its own.
constexpr uint8_t kDefaultFamilies[8] = {0, 0, 0, 1, 1, 1, 1, 3};

// The face each family code stands for when a description names none.
constexpr const char* kFamilyFaces[4] = {"Arial", "Times New Roman", "Courier New", "Symbol"};

}  // namespace

namespace {

// One of the faces that fonts are reduced to. The family is a family code, or 255 when the face
// does not fit its family and has to be compared by name. Once a font is mapped here, used is set
// and the entry is no longer overwritten.
struct SaveFaceRecord {
    uint16_t size = 0;
    char face[32] = {};
    uint8_t family = 0;
    uint16_t used = 0;
};

struct State {
    // Borrowed from the open-file record that owns the layer; currentSheet is -1 whenever this is
    // null.
    FmtLayerRecord* current = nullptr;
    int currentSheet = -1;
    std::unique_ptr<SaveFaceRecord[]> saveFaces;
    uint16_t saveFaceCount = 0;
    // Save face (0 to 7) for each font slot, indexed by slot number.
    std::vector<uint16_t> saveMap;
};

// Never destroyed: layers live in the open-file records, which may be
// released after every other static is gone.
State& S() {
    static State* s = new State;
    return *s;
}

// An empty slot is still in range, so callers check its desc themselves.
bool SlotInRange(const FmtLayerRecord* layer, int n) {
    return layer != nullptr && layer->slots != nullptr && n >= 0 && n < layer->capacity;
}

// The owned list keeps the block until the table is freed, so slots can hold plain pointers and
// several of them may share one block.
FmtFontDesc* NewDesc(FmtLayerRecord* layer) {
    std::unique_ptr<FmtFontDesc> d(new (std::nothrow) FmtFontDesc);
    if (!d) return nullptr;
    FmtFontDesc* raw = d.get();
    layer->owned.push_back(std::move(d));
    return raw;
}

bool IsBold(const FmtFontDesc* d) { return (d->styleFlags & kFontBold) != 0; }
bool IsItalic(const FmtFontDesc* d) { return (d->styleFlags & kFontItalic) != 0; }

// The bits that turn a base number into its variant: base 3 with bold and italic becomes 3 | 8 |
// 16 = 27.
int VariantBits(const FmtFontDesc* d) {
    return (IsBold(d) ? kFontBoldBit : 0) | (IsItalic(d) ? kFontItalicBit : 0);
}

// The base must be 0 to 7; base 3 fills slots 11, 19 and 27. The pointer is copied, not the
// description, so all four share one block.
void CopyToVariants(FmtLayerRecord* layer, int base) {
    for (int v = base + 8; v < kFontBuiltinCount; v += 8) layer->slots[v] = layer->slots[base];
}

// True when a slot outside the variant group of `n` points at the block.
bool BlockSharedOutside(const FmtLayerRecord* layer, int n, const FmtFontDesc* block) {
    for (int i = 0; i < layer->capacity; ++i) {
        // Slots 3, 11, 19 and 27 share a block on purpose and are not outsiders to one another.
        // Past the built-in numbers a slot stands alone.
        bool sameGroup = n < kFontBuiltinCount ? (i < kFontBuiltinCount && (i & 7) == (n & 7)) : i == n;
        if (!sameGroup && layer->slots[i].desc == block) return true;
    }
    return false;
}

void DeleteRealFont(RealFontEntry* e) {
    if (e == nullptr) return;
    if (e->font != 0) DeleteObject(e->font);
    delete e;
}

void InvalidateIn(FmtLayerRecord* layer, uint16_t fontId) {
    if (layer == nullptr) return;
    for (RealFontEntry* e : layer->real) {
        if (e == nullptr || e->fontId != fontId) continue;
        // The entry keeps its place under a stale number, so the order and count of the list still
        // hold; only its GDI object is given back now.
        e->fontId = kRealFontStale;
        if (e->font != 0) {
            DeleteObject(e->font);
            e->font = 0;
        }
    }
}

// The sum wraps at 256 and serves as a quick test before names are compared.
uint8_t BoundedNameSum(const char* s, size_t limit) {
    uint8_t sum = 0;
    if (s == nullptr) return 0;
    for (size_t i = 0; i < limit && s[i] != '\0'; ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(s[i]));
    return sum;
}

// Copies a face name into a 32-byte field, always terminated.
void CopyFace(char* out, const char* in) {
    // The whole field is cleared because FmtFontHash and memcmp take in each byte of a
    // description: leftovers behind the terminator would make equal fonts look different.
    std::memset(out, 0, 32);
    if (in == nullptr) return;
    size_t n = strnlen(in, 31);
    std::memcpy(out, in, n);
}

// Stores a description into slot n (found free or reused) and builds the
// result number; -1 when memory fails.
int StoreAt(FmtLayerRecord* layer, int n, const FmtFontDesc* d, uint8_t key) {
    // Built-in numbers fold to their base slot, 27 to 3, and the variant bits come back in the
    // result. The caller has already made sure that the slot lies within the table.
    int slot = n < kFontBuiltinCount ? (n & 7) : n;
    FmtFontDesc* block = layer->slots[slot].desc;
    // A block another font number shares (the first default font's copy at
    // slot 32, a sheet-default alias) is never written through: that would
    // change the other number's font behind its hash.
    if (block == nullptr || BlockSharedOutside(layer, slot, block)) {
        block = NewDesc(layer);
        if (block == nullptr) return -1;
    }
    // A block used by this group alone is rewritten in place, so pointers from FmtFontEntry stay
    // valid but show the new font.
    std::memcpy(block, d, sizeof(FmtFontDesc));
    layer->slots[slot].desc = block;
    layer->slots[slot].mark = key;
    if (slot < kFontBuiltinCount) {
        CopyToVariants(layer, slot);
        return slot | VariantBits(d);
    }
    return slot;
}

// Searches from slot 0 with flag 1, otherwise from slot 32, and without a match stores the
// description in the first empty slot it passed. Answers the font number, or -1 when the table
// cannot grow or memory fails.
int FindIn(FmtLayerRecord* layer, const FmtFontDesc* d, int flag) {
    if (layer == nullptr || d == nullptr || layer->slots == nullptr) return -1;
    uint8_t key = static_cast<uint8_t>(FmtFontHash(d) | kMarkBit);
    int firstFree = -1;
    for (int n = flag == 1 ? 0 : kFontBuiltinCount; n < layer->capacity; ++n) {
        const FmtFontSlot& s = layer->slots[n];
        if (s.desc == nullptr) {
            if (firstFree < 0) firstFree = n;
            continue;
        }
        // The mark is a cheap filter before the full compare. The key carries the used bit, so a
        // slot whose bit was cleared does not match.
        if (s.mark != key || std::memcmp(s.desc, d, sizeof(FmtFontDesc)) != 0) continue;
        if (n >= kFontBuiltinCount) return n;
        // A bold description found in slot 3 answers 11.
        return n | VariantBits(d);
    }
    int n = firstFree;
    if (n < 0) {
        int old = layer->capacity;
        // The old capacity is the first slot past the end: with 64 slots taken the table grows to
        // 128 and slot 64 gets the font.
        if (FmtFontTableGrow(layer, old) < 0) return -1;
        n = old;
    }
    int result = StoreAt(layer, n, d, key);
    // The number may have named another font before, and fonts realised for that one must not be
    // found under it again.
    if (result >= 0) InvalidateIn(layer, static_cast<uint16_t>(result));
    return result;
}

// Descriptions handed out by FmtFontEntry end here along with the owned list.
void FreeTable(FmtLayerRecord* layer) {
    layer->slots.reset();
    layer->capacity = 0;
    layer->owned.clear();
}

}  // namespace

// ---- layers ----

namespace {

// The release of a layer with its file's record.
void LayerRelease(void* data) {
    auto* layer = static_cast<FmtLayerRecord*>(data);
    auto& s = S();
    // Without this, the next lookup through the current layer would use freed memory.
    if (s.current == layer) {
        s.current = nullptr;
        s.currentSheet = -1;
    }
    RealFontListFree(layer);
    FmtLayerFontsFree(layer);
    FmtLayerPrintRangesFree(layer);
    delete layer;
}

}  // namespace

FmtLayerRecord* FmtLayerOfFile(int file) {
    if (file < 0 || file > INT16_MAX || !FileIsOpenNumber(static_cast<FileId>(file))) return nullptr;
    FileId n = static_cast<FileId>(file);
    if (void* kept = FileExtGet(n, kFileExtFontLayer)) return static_cast<FmtLayerRecord*>(kept);
    std::unique_ptr<FmtLayerRecord> layer(new (std::nothrow) FmtLayerRecord);
    if (!layer) return nullptr;
    // Marks the layer as belonging to a file, which makes FmtLayerDeleteDetached refuse it.
    layer->file = file;
    if (FmtLayerFontsInit(layer.get()) != 0) {
        RealFontListFree(layer.get());
        return nullptr;
    }
    FileExtReleaseSet(kFileExtFontLayer, LayerRelease);
    FmtLayerRecord* raw = layer.release();
    FileExtSet(n, kFileExtFontLayer, raw);
    return raw;
}

void FmtLayerFree(int file) {
    if (file < 0 || file > INT16_MAX) return;
    FileId n = static_cast<FileId>(file);
    void* kept = FileExtGet(n, kFileExtFontLayer);
    if (kept == nullptr) return;
    // Taken out of the record first, so the record does not point at a deleted layer.
    FileExtSet(n, kFileExtFontLayer, nullptr);
    LayerRelease(kept);
}

void FmtLayersFreeAll() {
    for (int i = 0; i < FileCount(); ++i) FmtLayerFree(FileNumberAt(i));
    auto& s = S();
    s.current = nullptr;
    s.currentSheet = -1;
}

// The caller owns the result and gives it back through FmtLayerDeleteDetached.
FmtLayerRecord* FmtLayerNewDetached() {
    std::unique_ptr<FmtLayerRecord> layer(new (std::nothrow) FmtLayerRecord);
    if (!layer) return nullptr;
    if (FmtLayerFontsInit(layer.get()) != 0) {
        RealFontListFree(layer.get());
        FmtLayerFontsFree(layer.get());
        return nullptr;
    }
    return layer.release();
}

void FmtLayerDeleteDetached(FmtLayerRecord* layer) {
    // A file's layer goes with its open-file record, never from here.
    if (layer == nullptr || layer->file >= 0) return;
    LayerRelease(layer);
}

FmtLayerRecord* FmtLayerCurrent() { return S().current; }

// Answers 1 when the sheet or the layer changed, so moving between two sheets of one file also
// answers 1. A sheet out of range, or a layer that cannot be made, leaves no current layer and
// sheet -1.
int FmtSheetSelect(int sheet) {
    auto& s = S();
    FmtLayerRecord* before = s.current;
    int beforeSheet = s.currentSheet;
    FileId file = (sheet >= 0 && sheet <= kMaxSheet) ? FileOfSheet(sheet) : static_cast<FileId>(-1);
    FmtLayerRecord* layer = file >= 0 ? FmtLayerOfFile(file) : nullptr;
    s.current = layer;
    s.currentSheet = layer != nullptr ? sheet : -1;
    return (s.currentSheet != beforeSheet || s.current != before) ? 1 : 0;
}

int FmtCurrentSheet() { return S().currentSheet; }

// ---- the font table ----

uint8_t FmtFontHash(const FmtFontDesc* d) {
    if (d == nullptr) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(d);
    unsigned sum = 0;
    for (size_t i = 0; i < sizeof(FmtFontDesc); ++i) sum += p[i];
    // A sum ignores the order of the bytes, so different fonts can share a hash; FindIn settles
    // that with memcmp.
    return static_cast<uint8_t>(sum & 0x7F);
}

int FmtFontFind(const FmtFontDesc* d, int flag) { return FindIn(S().current, d, flag); }

// Puts a description under a given number instead of searching for it, growing the table as far as
// needed: slot 130 in a table of 64 gives 192 slots. For a built-in number the whole variant group
// gets the description, and number 3 with a bold one answers 11.
int FmtFontSetAt(FmtLayerRecord* layer, int n, const FmtFontDesc* d) {
    if (n < 0 || layer == nullptr || d == nullptr || layer->slots == nullptr) return -1;
    if (n >= layer->capacity && FmtFontTableGrow(layer, n) < 0) return -1;
    uint8_t key = static_cast<uint8_t>(FmtFontHash(d) | kMarkBit);
    if (StoreAt(layer, n, d, key) < 0) return -1;
    int result = n >= kFontBuiltinCount ? n : (n | VariantBits(d));
    InvalidateIn(layer, static_cast<uint16_t>(result));
    return result;
}

int FmtFontSet(int n, const FmtFontDesc* d) { return FmtFontSetAt(S().current, n, d); }

ErrCode FmtFontCopy(FmtLayerRecord* source, int n, FmtLayerRecord* target, int* outIndex) {
    if (source == nullptr || target == nullptr) return kErrFontLayerMissing;
    const FmtFontDesc* from = FmtFontEntryOf(source, n);
    // A number that names no font in the source has nothing to copy.
    if (from == nullptr) return kErrFontLayerMissing;
    FmtFontDesc copy;
    std::memcpy(&copy, from, sizeof copy);
    // Variants share one description, so their bold and italic may show only in the number. They
    // move into the flags here because the target is searched from slot 32 up, where numbers carry
    // no such bits: font 11 becomes the description of font 3 with bold set.
    if (n >= 8 && n < kFontBuiltinCount) {
        if (n & kFontBoldBit) copy.styleFlags |= kFontBold;
        if (n & kFontItalicBit) copy.styleFlags |= kFontItalic;
    }
    int found = FindIn(target, &copy, 0);
    // FindIn answers -1 for either cause; a table that could still grow points to memory.
    if (found < 0) return target->capacity < kFontTableMax ? kErrMemFull : kErrFontTableFull;
    if (SlotInRange(target, found)) target->slots[found].mark |= kMarkBit;
    if (outIndex != nullptr) *outIndex = found;
    return kErrOk;
}

// The pointer belongs to the layer and lasts until its table is freed. An empty slot gives null,
// just like a number out of range.
FmtFontDesc* FmtFontEntryOf(FmtLayerRecord* layer, int n) {
    if (!SlotInRange(layer, n)) return nullptr;
    return layer->slots[n].desc;
}

FmtFontDesc* FmtFontEntry(int n) { return FmtFontEntryOf(S().current, n); }

int FmtFontSize(int n) {
    const FmtFontDesc* d = FmtFontEntry(n);
    // 12 here and 14 in FmtFontSize2 stand in when no layer is current or the slot is empty.
    return d != nullptr ? d->size : 12;
}

int FmtFontSize2(int n) {
    const FmtFontDesc* d = FmtFontEntry(n);
    return d != nullptr ? d->lineSize : 14;
}

int FmtFontFamily(int n) {
    const FmtFontDesc* d = FmtFontEntry(n);
    return d != nullptr ? d->familyCode : 0;
}

// Writes straight into the block and leaves the hash in the slot as it was. FmtFontRehash has to
// follow, or FindIn compares an outdated mark and passes the font over. The three setters below
// work the same way.
void FmtFontSetSize(int n, int v) {
    if (FmtFontDesc* d = FmtFontEntry(n)) d->size = static_cast<int16_t>(v);
}

void FmtFontSetSize2(int n, int v) {
    if (FmtFontDesc* d = FmtFontEntry(n)) d->lineSize = static_cast<int16_t>(v);
}

void FmtFontSetEscapement(int n, int v) {
    if (FmtFontDesc* d = FmtFontEntry(n)) d->escapement = static_cast<int16_t>(v);
}

void FmtFontSetFamily(int n, int v) {
    if (FmtFontDesc* d = FmtFontEntry(n)) d->familyCode = static_cast<uint8_t>(v);
}

void FmtFontRehash(int n) {
    FmtLayerRecord* layer = S().current;
    if (!SlotInRange(layer, n) || layer->slots[n].desc == nullptr) return;
    FmtFontSlot& s = layer->slots[n];
    s.mark = static_cast<uint8_t>((s.mark & kMarkBit) | FmtFontHash(s.desc));
    // The whole slot is copied, used bit included, so the variants agree with their base again.
    if (n < 8) CopyToVariants(layer, n);
}

void FmtFontMarkUsed(int n) {
    FmtLayerRecord* layer = S().current;
    if (SlotInRange(layer, n)) layer->slots[n].mark |= kMarkBit;
}

// Begins a new count of used fonts; FmtFontMarkUsed then sets the bit again for each font still
// needed.
void FmtFontMarksClear() {
    FmtLayerRecord* layer = S().current;
    if (layer == nullptr || layer->slots == nullptr) return;
    for (int i = 0; i < layer->capacity; ++i) layer->slots[i].mark &= static_cast<uint8_t>(~kMarkBit);
}

// Start with -1 and pass each answer back in to walk the used slots in rising order; -1 ends the
// walk.
int FmtFontNextMarked(FmtLayerRecord* layer, int n) {
    if (layer == nullptr || layer->slots == nullptr) return -1;
    for (int i = n < -1 ? 0 : n + 1; i < layer->capacity; ++i) {
        if (layer->slots[i].mark & kMarkBit) return i;
    }
    return -1;
}

// Fonts 0, 8, 16 and 24 take over the block and mark of slot n. When n lies outside that group, a
// later store to either side gets a new block, because StoreAt sees that the old one is shared.
void FmtFontDefaultAlias(FmtLayerRecord* layer, int n) {
    if (!SlotInRange(layer, n) || layer->slots[n].desc == nullptr) return;
    FmtFontSlot from = layer->slots[n];
    for (int v = 0; v < kFontBuiltinCount; v += 8) layer->slots[v] = from;
}

// Only the slot array is replaced. The blocks stay where they are, so description pointers
// survive, while references to slots do not. A wanted slot well below the present capacity would
// cut the table down, so callers pass one at or past its end.
int FmtFontTableGrow(FmtLayerRecord* layer, int wanted) {
    if (layer == nullptr || wanted < 0 || wanted >= kFontTableMax) return -1;
    int capacity = ((wanted + kSlotsStep) / kSlotsStep) * kSlotsStep;
    if (capacity > kFontTableMax) return -1;
    std::unique_ptr<FmtFontSlot[]> bigger(new (std::nothrow) FmtFontSlot[capacity]);
    if (!bigger) return -1;
    int keep = layer->capacity < capacity ? layer->capacity : capacity;
    for (int i = 0; i < keep && layer->slots; ++i) bigger[i] = layer->slots[i];
    layer->slots = std::move(bigger);
    layer->capacity = static_cast<uint16_t>(capacity);
    return capacity;
}

int FmtFontCapacity(FmtLayerRecord* layer) { return layer != nullptr && layer->slots ? layer->capacity : 0; }

int FmtNumberedFont(FmtLayerRecord* layer, int index) {
    if (layer == nullptr || index < 0 || index >= 8 || layer->numbered[index] == 0xFFFF) return -1;
    return layer->numbered[index];
}

int FmtFontTableCreate(FmtLayerRecord* layer) {
    if (layer == nullptr) return 0;
    FreeTable(layer);
    layer->slots.reset(new (std::nothrow) FmtFontSlot[kSlotsStep]);
    if (!layer->slots) return 0;
    layer->capacity = kSlotsStep;
    // 0xFFFF means no font yet, which FmtNumberedFont answers as -1; entries not reached when the
    // loop below stops early keep it.
    for (uint16_t& w : layer->numbered) w = 0xFFFF;
    for (int i = 0; i < 8; ++i) {
        FmtFontDesc d;
        d.size = d.lineSize = kDefaultSizes[i];
        d.familyCode = kDefaultFamilies[i];
        // Flag 1 opens the built-in slots to the search, so the eight defaults land in slots 0 to
        // 7 in order, each filling its variants on the way.
        int n = FindIn(layer, &d, 1);
        if (n < 0) return 0;
        layer->numbered[i] = static_cast<uint16_t>(n);
    }
    // Searches without flag 1 begin at this slot, so the first default font can be found there
    // too. It shares the block of slot 0.
    layer->slots[kFontBuiltinCount] = layer->slots[0];
    return 1;
}

int FmtLayerFontsInit(FmtLayerRecord* layer) {
    if (layer == nullptr) return -1;
    // A fresh layer has no realised fonts; a layer set up again gives its
    // old ones back rather than forgetting them.
    RealFontListFree(layer);
    return FmtFontTableCreate(layer) ? 0 : -1;
}

void FmtLayerFontsFree(FmtLayerRecord* layer) {
    if (layer == nullptr || !layer->slots) return;
    FreeTable(layer);
}

int FmtFontForSize(int size, int bold, uint8_t colour) {
    FmtFontDesc d;
    d.size = d.lineSize = static_cast<int16_t>(size);
    // Bold goes into the description and not into the number, because the search below stays out
    // of the built-in slots.
    d.styleFlags = bold ? kFontBold : 0;
    d.pitchFamily = 0;
    d.textColour = colour;
    d.colourFlags = 1;
    d.charset = 1;
    CopyFace(d.face, FmtFontFamilyFace(0));
    return FmtFontFind(&d, 0);
}

int FmtFontBold12() { return FmtFontForSize(12, 1, 255); }

// Size, colours and style flags stay as they are; FmtFontDescSerif likewise replaces only family,
// pitch and face.
void FmtFontDescSans(FmtFontDesc* d) {
    if (d == nullptr) return;
    d->familyCode = 0;
    d->pitchFamily = 34;
    CopyFace(d->face, "Arial MT");
}

void FmtFontDescSerif(FmtFontDesc* d) {
    if (d == nullptr) return;
    d->familyCode = 1;
    d->pitchFamily = 18;
    CopyFace(d->face, "TimesNewRomanPS");
}

// There is no length limit, so the string must be terminated; null gives 0.
uint8_t FaceNameSum(const char* s) { return BoundedNameSum(s, SIZE_MAX); }

const char* FmtFontFamilyFace(int familyCode) {
    if (familyCode < 0 || familyCode > 3) return nullptr;
    return kFamilyFaces[familyCode];
}

// Never answers null. The result may point into the description and then lasts no longer than it
// does.
const char* FmtFontEffectiveFace(const FmtFontDesc* d) {
    if (d == nullptr) return "";
    if (d->face[0] != '\0') return d->face;
    const char* f = FmtFontFamilyFace(d->familyCode);
    return f != nullptr ? f : "";
}

// ---- realised fonts ----

RealFontEntry* RealFontFind(uint16_t fontId, uint8_t attributes, int16_t escapement, int16_t orientation,
                            int16_t height, uint8_t deviceKind, const char* face) {
    FmtLayerRecord* layer = S().current;
    if (layer == nullptr) return nullptr;
    // For font 0 and its variants the number alone does not settle the face, so the name must
    // match as well.
    bool byFace = fontId == 0 || fontId == 8 || fontId == 16 || fontId == 24;
    const char* wantFace = face != nullptr ? face : "";
    uint8_t wantSum = byFace ? BoundedNameSum(wantFace, 32) : 0;
    for (int i = layer->realCount - 1; i >= 0; --i) {
        RealFontEntry* e = layer->real[i];
        if (e == nullptr) break;
        if (e->fontId != fontId || e->height != height || e->attributes != attributes ||
            e->escapement != escapement || e->orientation != orientation || e->deviceKind != deviceKind)
            continue;
        if (byFace && (e->nameSum != wantSum || strncmp(e->face, wantFace, 32) != 0)) continue;
        // A hit moves to the end, so the list runs from least to most recently used: A B C D with
        // a hit on B becomes A C D B. RealFontAdd drops from the front when the list is full.
        for (int j = i; j < layer->realCount - 1; ++j) layer->real[j] = layer->real[j + 1];
        layer->real[layer->realCount - 1] = e;
        return e;
    }
    return nullptr;
}

// Takes over the entry in either case: after an answer of 0 a non-null entry has been deleted and
// must not be used again.
int RealFontAdd(RealFontEntry* entry) {
    if (entry == nullptr) return 0;
    FmtLayerRecord* layer = S().current;
    if (layer == nullptr) {
        // Nowhere to keep it: it is given back at once.
        DeleteRealFont(entry);
        return 0;
    }
    if (layer->realCount >= kRealFontMax) {
        DeleteRealFont(layer->real[0]);
        for (int j = 0; j < kRealFontMax - 1; ++j) layer->real[j] = layer->real[j + 1];
        layer->realCount = kRealFontMax - 1;
    }
    // Worked out here because RealFontFind rejects an entry by this sum before it compares names.
    entry->nameSum = BoundedNameSum(entry->face, sizeof entry->face);
    layer->real[layer->realCount++] = entry;
    return 1;
}

void RealFontInvalidate(uint16_t fontId) { InvalidateIn(S().current, fontId); }

void RealFontInvalidateDefault() { RealFontInvalidate(0); }

// Forgets the entries without deleting them or their GDI objects; RealFontListFree is the call
// that gives them back.
void RealFontListReset(FmtLayerRecord* layer) {
    if (layer == nullptr) return;
    for (RealFontEntry*& e : layer->real) e = nullptr;
    layer->realCount = 0;
}

void RealFontListFree(FmtLayerRecord* layer) {
    if (layer == nullptr) return;
    for (RealFontEntry*& e : layer->real) {
        DeleteRealFont(e);
        e = nullptr;
    }
    layer->realCount = 0;
}

// ---- the eight save faces ----

int SaveFaceTableBuild() {
    FmtLayerRecord* layer = S().current;
    auto& s = S();
    if (layer == nullptr || !layer->slots) return 0;
    if (!s.saveFaces) {
        s.saveFaces.reset(new (std::nothrow) SaveFaceRecord[8]);
        if (!s.saveFaces) return 0;
    }
    // The map covers every slot of the table as it is now, also when the
    // table grew since the map was made.
    if (s.saveMap.size() < layer->capacity) {
        // The map only grows here; the fill below clears what an earlier, larger table left
        // behind.
        s.saveMap.resize(layer->capacity, 0);
    }
    // The first eight fonts seed the faces with used still 0, so a seed other than the first can
    // give way to a font that needs the room.
    for (int i = 0; i < 8; ++i) {
        SaveFaceRecord& f = s.saveFaces[i];
        f = SaveFaceRecord{};
        if (const FmtFontDesc* d = layer->slots[i].desc) {
            f.size = static_cast<uint16_t>(d->size);
            f.family = d->familyCode;
            CopyFace(f.face, FmtFontEffectiveFace(d));
        }
    }
    std::fill(s.saveMap.begin(), s.saveMap.end(), 0);
    s.saveMap[0] = 0;
    // Entry 0 counts as taken from the start and is not overwritten, since unmarked slots and
    // failed lookups are mapped to it.
    s.saveFaceCount = 1;
    for (int j = 1; j < layer->capacity; ++j) {
        s.saveMap[j] = (layer->slots[j].mark & kMarkBit) ? static_cast<uint16_t>(SaveFaceSlotFor(j)) : 0;
    }
    return 1;
}

int SaveFaceSlotFor(int n) {
    auto& s = S();
    const FmtFontDesc* d = FmtFontEntry(n);
    if (d == nullptr || !s.saveFaces) return 0;
    const char* face = FmtFontEffectiveFace(d);
    uint8_t family = d->familyCode;
    // A face that does not fit its family code gets 255 and is then matched by name as well as by
    // size. Otherwise a different face with family 0 would be merged with Arial of the same size.
    // Family 2 is taken without looking at the name.
    if ((family == 0 && strncmp(face, "Arial", 5) != 0 && strncmp(face, "Helv", 4) != 0) ||
        (family == 1 && strncmp(face, "Times", 5) != 0) || (family == 3 && strcmp(face, "Symbol") != 0)) {
        family = 255;
    }
    for (int i = 0; i < 8; ++i) {
        SaveFaceRecord& f = s.saveFaces[i];
        if (f.family != family || f.size != static_cast<uint16_t>(d->size)) continue;
        if (family == 255 && strncmp(f.face, face, 32) != 0) continue;
        f.used = 1;
        return i;
    }
    while (s.saveFaceCount < 8 && s.saveFaces[s.saveFaceCount].used) ++s.saveFaceCount;
    // The loop above has stopped at an entry to which no font is mapped yet, so overwriting it
    // changes no earlier answer.
    if (s.saveFaceCount < 8) {
        int i = s.saveFaceCount++;
        SaveFaceRecord& f = s.saveFaces[i];
        f.size = static_cast<uint16_t>(d->size);
        f.family = family;
        f.used = 1;
        CopyFace(f.face, face);
        return i;
    }
    // All eight are taken, so the nearest size within the font's own family code wins, the lower
    // entry on a tie: size 13 between entries of 12 and 14 differs by 1 from both and takes the
    // first. With no entry of that family the answer is 0.
    int best = 0;
    int bestDiff = -1;
    for (int i = 0; i < 8; ++i) {
        const SaveFaceRecord& f = s.saveFaces[i];
        if (f.family != d->familyCode) continue;
        int diff = std::abs(static_cast<int>(f.size) - static_cast<int>(d->size));
        if (bestDiff < 0 || diff < bestDiff) {
            bestDiff = diff;
            best = i;
        }
    }
    return best;
}

// 0 is both a real answer and the fallback for a slot the map does not cover.
int SaveFaceMapGet(int n) {
    const auto& map = S().saveMap;
    if (n < 0 || static_cast<size_t>(n) >= map.size()) return 0;
    return map[n];
}

// Afterwards SaveFaceMapGet and SaveFaceSlotFor answer 0 until the table is built again.
void SaveFaceTableFree() {
    auto& s = S();
    s.saveFaces.reset();
    s.saveMap.clear();
    s.saveMap.shrink_to_fit();
    s.saveFaceCount = 0;
}
