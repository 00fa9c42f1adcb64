/*
 * Writes the undo records for changes to the format layer and makes the changes that depend on
 * them. The order is save, then write: the helpers save the old bytes through FmtUndoSaveBytesAt,
 * go on when it answers kErrOk or kErrUndoNotRecording, and leave the target alone on another
 * error. Records pass through Append, which also marks the document modified. Blocks come from
 * FmtAllocUndoBlock and leave through FmtBlockGiveBack, which hands them to the log while it
 * records, so a pointer to a block is cleared with undo first.
 */
#include "print/fmtundo.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "core/files/openfiles.h"
#include "core/memory/farmem.h"
#include "core/undo/undo.h"
#include "display/state/panelerr.h"
#include "display/undo/fmtundo.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "print/fmthelpers.h"

namespace {

constexpr ErrCode kErrValueRefused = 9324;
constexpr uint16_t kChunkReserve = 5;
uint16_t g_bufferSize = kFmtUndoBufferDefault;

bool Recording() { return UndoIsRecording() && !FmtUndoSuppressed(); }

// The document whose layer is changed is marked changed with the record.
void MarkChanged(int file) {
    // A negative file stands for the current layer's file; without a layer it stays -1 and nothing
    // is marked.
    if (file < 0) {
        FmtLayerRecord* layer = FmtLayerCurrent();
        file = layer != nullptr ? layer->file : -1;
    }
    if (file >= 0 && FileIsOpenNumber(static_cast<FileId>(file))) FileMarkModified(static_cast<FileId>(file));
}

ErrCode Append(const uint8_t* record, size_t length, int file) {
    // The length is passed on in 16 bits with room left for the log's header, so a longer record
    // is refused here instead of being cut by the cast below.
    if (length == 0 || length > 0xFFFF - kUndoRecordHeader) return kErrMemFull;
    ErrCode e = UndoRecordBytes(kUndoFmtLayer, record, static_cast<uint16_t>(length));
    if (e == kErrOk) MarkChanged(file);
    else if (e != kErrUndoNotRecording) PanelErrorPostText(FmtTextById(kFmtTextUndoLost));
    return e;
}

int FileOfPlace(const FmtUndoPlace& p) {
    return p.kind == FmtPlaceKind::kLayer || p.kind == FmtPlaceKind::kLayerFonts ? p.key : -1;
}

}  // namespace

void* FmtAllocUndoBlock(uint32_t bytes) {
    void* block = std::calloc(1, bytes == 0 ? 1 : bytes);
    if (block == nullptr) return nullptr;
    // The record holds the block's address. When it cannot be appended the block is freed before
    // the caller sees it, so that no block is handed out that an undo could not free.
    if (Recording()) {
        uint8_t r[1 + sizeof(void*)];
        r[0] = FmtUndoTag::kBlock;
        MemWrPtr(r + 1, block);
        ErrCode e = Append(r, sizeof r, -1);
        if (e != kErrOk && e != kErrUndoNotRecording) {
            std::free(block);
            return nullptr;
        }
    }
    // Registering makes FmtUndoBlockSize know the block. FmtBlockGiveBack ignores an address for
    // which that answers 0, so a request for 0 bytes counts as 1.
    FmtUndoBlockAdd(block, bytes == 0 ? 1 : bytes);
    return block;
}

void FmtBlockGiveBack(void* block) {
    if (block == nullptr || FmtUndoBlockSize(block) == 0) return;
    if (Recording()) {
        uint8_t data[sizeof(void*)];
        MemWrPtr(data, block);
        // When the log takes the release, the block stays registered and allocated, since older
        // records may still lead back to it; otherwise it goes at once.
        if (UndoDeferRelease(sizeof data, kUndoReleaseFmtBlock, data) == kErrOk) return;
    }
    FmtUndoBlockRemove(block);
    std::free(block);
}

void FmtUndoBufferSizeSet(uint16_t bytes) { g_bufferSize = bytes; }
uint16_t FmtUndoBufferSize() { return g_bufferSize; }

ErrCode FmtUndoSaveBytesAt(void* address, uint32_t n) {
    if (address == nullptr || n == 0 || !Recording() || g_bufferSize <= kChunkReserve) return kErrOk;
    FmtUndoPlace place;
    if (!FmtUndoPlaceOf(address, n, &place)) return kErrUndoNotRecording;
    // With the default 512 a chunk is 507 bytes, so saving 1200 bytes makes records of 507, 507
    // and 186. If a later one fails, the earlier ones stay in the log.
    const uint32_t chunk = g_bufferSize - kChunkReserve;
    ErrCode e = kErrOk;
    for (uint32_t done = 0; done < n; done += chunk) {
        uint32_t part = n - done < chunk ? n - done : chunk;
        std::vector<uint8_t> r(kFmtUndoBytesHeader + part);
        r[0] = FmtUndoTag::kBytes;
        r[1] = place.kind;
        MemWr16(&r[2], place.key);
        MemWrPtr(&r[4], place.identity);
        MemWr32(&r[12], place.offset + done);
        std::memcpy(&r[kFmtUndoBytesHeader], static_cast<const uint8_t*>(address) + done, part);
        e = Append(r.data(), r.size(), FileOfPlace(place));
        if (e != kErrOk) return e;
    }
    return e;
}

ErrCode FmtUndoRecordRaw(const uint8_t* record, uint16_t length) {
    if (record == nullptr || length == 0 || !Recording()) return kErrOk;
    return Append(record, length, -1);
}

ErrCode FmtUndoRecordTag(uint8_t* buffer, uint8_t tag, uint16_t length) {
    if (buffer == nullptr || length == 0) return kErrOk;
    buffer[0] = tag;
    return FmtUndoRecordRaw(buffer, length);
}

void FmtFreeUndo(void* block) {
    if (block == nullptr || FmtUndoBlockSize(block) == 0) return;
    FmtBlockGiveBack(block);
    MarkChanged(-1);
}

void* FmtBlockFreeNext(void* block, void* next) {
    FmtFreeUndo(block);
    return next;
}

void FmtPtrFieldFree(void** field) {
    if (field == nullptr || *field == nullptr) return;
    void* block = *field;
    FmtSetPtrUndoField(field, nullptr);
    // A field that still points at the block could not be recorded and was not cleared, so the
    // block must stay or the field would dangle.
    if (*field == nullptr) FmtFreeUndo(block);
}

void FmtChainFree(void** head) {
    if (head == nullptr || *head == nullptr) return;
    void* block = *head;
    FmtSetPtrUndoField(head, nullptr);
    if (*head != nullptr) return;   // unrecorded, so kept
    // A freed block may stay until the log lets go of it, so a chain that
    // loops back ends at the first block seen again.
    std::set<void*> seen;
    while (block != nullptr && FmtUndoBlockSize(block) >= sizeof(void*) && seen.insert(block).second) {
        // The loop condition has made sure that the block is registered and large enough for a
        // link. The link is read before the block is given back, because that may free it at once.
        void* next = MemRdPtr(static_cast<const uint8_t*>(block));
        block = FmtBlockFreeNext(block, next);
    }
}

ErrCode FmtCopyUndoBytes(void* dest, const void* src, uint32_t n) {
    if (dest == nullptr || src == nullptr || n == 0) return kErrOk;
    ErrCode e = FmtUndoSaveBytesAt(dest, n);
    if (e != kErrOk && e != kErrUndoNotRecording) return e;   // unrecorded, so not made
    std::memmove(dest, src, n);
    return kErrOk;
}

ErrCode FmtMemCopyIfDiffers(void* dest, const void* src, uint32_t n) {
    if (dest == nullptr || src == nullptr || n == 0 || std::memcmp(dest, src, n) == 0) return kErrOk;
    return FmtCopyUndoBytes(dest, src, n);
}

void* FmtSetPtrUndoField(void** field, void* value) {
    if (field == nullptr) return value;
    if (*field != value) {
        ErrCode e = FmtUndoSaveBytesAt(field, sizeof(void*));
        // Answering the old value tells the caller that the field was not changed.
        if (e != kErrOk && e != kErrUndoNotRecording) return *field;
        *field = value;
    }
    return value;
}

ErrCode FmtStrCopyIfDiffersField(char* field, size_t fieldBytes, const char* text) {
    if (field == nullptr || fieldBytes == 0) return kErrOk;
    if (text == nullptr) text = "";
    size_t n = strnlen(text, fieldBytes - 1);
    if (strnlen(field, fieldBytes) == n && std::memcmp(field, text, n) == 0) return kErrOk;
    // The whole field is saved because the part after the text is cleared too. A 16-byte field
    // takes 15 characters and keeps its last byte for the terminator.
    ErrCode e = FmtUndoSaveBytesAt(field, static_cast<uint32_t>(fieldBytes));
    if (e != kErrOk && e != kErrUndoNotRecording) return e;
    std::memmove(field, text, n);
    std::memset(field + n, 0, fieldBytes - n);
    return kErrOk;
}

ErrCode FmtUndoRecordViewData(int file, uint16_t offset, uint16_t count, const uint8_t* bytes) {
    if (bytes == nullptr || !FmtViewFieldsRecordable(offset, count)) return kErrValueRefused;
    if (!Recording()) return kErrOk;
    std::vector<uint8_t> r(kFmtUndoViewHeader + count);
    r[0] = FmtUndoTag::kView;
    MemWr16(&r[1], static_cast<uint16_t>(file));
    MemWr16(&r[3], offset);
    MemWr16(&r[5], count);
    std::memcpy(&r[kFmtUndoViewHeader], bytes, count);
    return Append(r.data(), r.size(), file);
}

ErrCode FmtFontUndoRecordFont(int n) {
    if (n < 0 || n > 7 || !Recording()) return kErrOk;
    const FmtFontDesc* d = FmtFontEntry(n);
    int sheet = FmtCurrentSheet();
    if (d == nullptr || sheet < 0) return kErrOk;
    uint8_t r[kFmtUndoFontBytes] = {};
    r[0] = FmtUndoTag::kFont;
    r[1] = static_cast<uint8_t>(sheet);
    MemWr16(r + 2, static_cast<uint16_t>(n));
    MemWr16(r + 4, static_cast<uint16_t>(d->size));
    MemWr16(r + 6, static_cast<uint16_t>(d->lineSize));
    r[8] = d->familyCode;
    std::memcpy(r + 10, d->face, strnlen(d->face, sizeof d->face - 1));
    return Append(r, sizeof r, -1);
}

void FmtPtrTableFreeAll(void** table) {
    if (table == nullptr) return;
    for (int i = 0; i < 256; ++i) {
        void* block = table[i];
        if (block == nullptr) continue;
        FmtSetPtrUndoField(&table[i], nullptr);
        // As in FmtPtrFieldFree, a block is given back only once its entry reads null.
        if (table[i] == nullptr) FmtBlockGiveBack(block);
    }
}
