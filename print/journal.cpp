/*
 * Writes a print journal as records of an opcode, a little-endian length and arguments, either
 * into one growing memory block or through a buffer into a file. The file is chosen while the
 * picture state is idle and a file is open; otherwise records go to memory, which is read back
 * through its own cursor. JournalFileBegin opens a file with its first record, and
 * JournalEndDocument writes the last one and closes it. Pictures enter as DIBs, metafiles being
 * first played into a white bitmap and packed.
 */
#include "print/journal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win.h"

namespace {

uint8_t* g_bytes = nullptr;
size_t g_size = 0;
size_t g_capacity = 0;
size_t g_read = 0;
int g_pages = 0;
uint8_t g_state = kPictureIdle;
uint32_t g_largest = 0;
// JournalClear uses std::free on the block, so a replacement has to hand out memory that free
// accepts.
JournalReallocFn g_realloc = nullptr;

// The file destination.
struct FileDest {
    FILE* file = nullptr;
    uint8_t buffer[kJournalFileBuffer];
    size_t used = 0;
    // Sticks until the next JournalFileCreate, so a caller can write several pieces and look only
    // at the last result.
    bool error = false;
};
FileDest g_file;

// Memory grows by whole kilobytes past what the write needs; a failure
// leaves the picture state at 255 and every later write failing.
bool Reserve(size_t more) {
    if (g_state == kPictureFailed) return false;
    if (g_size + more < g_capacity) return true;
    // The sum is at least the capacity here, so the subtraction cannot wrap. With capacity 1024,
    // size 1000 and 100 more, 76 bytes are missing and the block grows by 1024 to 2048.
    size_t wanted = g_capacity + (((g_size + more - g_capacity) + 1024) & ~size_t{1023});
    void* block = g_realloc != nullptr ? g_realloc(g_bytes, wanted) : std::realloc(g_bytes, wanted);
    if (block == nullptr) {
        // An idle state stays idle, so a later write tries again; any other state turns to failed
        // and stops them. g_bytes still points to the old block.
        if (g_state != kPictureIdle) g_state = kPictureFailed;
        return false;
    }
    g_bytes = static_cast<uint8_t*>(block);
    g_capacity = wanted;
    return true;
}

void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

bool ToFile() { return g_state == kPictureIdle && g_file.file != nullptr; }

ErrCode FileBytes(const uint8_t* p, size_t n) { return JournalFileWrite(p, n) == 0 ? kErrOk : kErrMemFull; }

}  // namespace

uint8_t PictureState() { return g_state; }
void PictureStateSet(uint8_t state) { g_state = state; }

void JournalReallocSet(JournalReallocFn fn) { g_realloc = fn; }

// An opcode that does not fit a byte, or a length without arguments, writes nothing and still
// answers kErrOk.
ErrCode JournalMemWrite(int opcode, uint16_t bytes, const uint8_t* args) {
    if (opcode < 0 || opcode > 255 || (bytes != 0 && args == nullptr)) return kErrOk;
    if (opcode == kJournalPicture) {
        // The kind word, then the picture: the record carries its 32-bit
        // length, the kind and the picture's size as two words.
        if (bytes < 2) return kErrOk;
        // For 102 argument bytes the picture has 100; the length field says 106 (kind 2, size 4,
        // picture 100) and the whole record takes 111 bytes.
        uint32_t size = bytes - 2u;
        uint8_t head[11];
        head[0] = static_cast<uint8_t>(opcode);
        Put32(head + 1, 6 + size);
        head[5] = args[0];
        head[6] = args[1];
        Put16(head + 7, size & 0xFFFF);
        Put16(head + 9, size >> 16);
        g_largest = std::max(g_largest, size);
        if (ToFile()) {
            // Checked before the head goes out, so a refused picture leaves no half record in the
            // file; a size equal to the limit is refused too.
            if (size >= kJournalFilePictureMax) return kErrMemFull;
            if (ErrCode e = FileBytes(head, sizeof head)) return e;
            return FileBytes(args + 2, size);
        }
        // Room for head and picture is reserved in one step, so the record goes in whole or not at
        // all.
        if (!Reserve(sizeof head + size)) return kErrMemFull;
        std::memcpy(g_bytes + g_size, head, sizeof head);
        std::memcpy(g_bytes + g_size + sizeof head, args + 2, size);
        g_size += sizeof head + size;
        return kErrOk;
    }
    uint8_t head[3] = {static_cast<uint8_t>(opcode), static_cast<uint8_t>(bytes), static_cast<uint8_t>(bytes >> 8)};
    if (ToFile()) {
        if (ErrCode e = FileBytes(head, 3)) return e;
        return bytes != 0 ? FileBytes(args, bytes) : kErrOk;
    }
    if (!Reserve(3u + bytes)) return kErrMemFull;
    uint8_t* p = g_bytes + g_size;
    std::memcpy(p, head, 3);
    if (bytes != 0) std::memcpy(p + 3, args, bytes);
    g_size += 3u + bytes;
    return kErrOk;
}

// Adds the bytes without opcode or length, and to memory even while a file is open.
ErrCode JournalMemAppend(const void* bytes, size_t n) {
    if (n == 0) return kErrOk;
    if (bytes == nullptr) return kErrMemFull;
    if (!Reserve(n)) return kErrMemFull;
    std::memcpy(g_bytes + g_size, bytes, n);
    g_size += n;
    return kErrOk;
}

int JournalMemRead(void* buffer, int n) {
    if (buffer == nullptr || n <= 0 || g_read >= g_size) return 0;
    size_t take = g_size - g_read;
    if (take > static_cast<size_t>(n)) take = static_cast<size_t>(n);
    std::memcpy(buffer, g_bytes + g_read, take);
    g_read += take;
    return static_cast<int>(take);
}

void JournalMemRewind() { g_read = 0; }

// The pointer holds only until a write grows the block or JournalClear frees it.
const uint8_t* JournalBytes() { return g_bytes; }
size_t JournalSize() { return g_size; }
size_t JournalCapacity() { return g_capacity; }
uint32_t JournalLargestPicture() { return g_largest; }

// The picture state and the file destination are left alone: a failed state goes on refusing
// memory writes until PictureStateSet changes it.
void JournalClear() {
    std::free(g_bytes);
    g_bytes = nullptr;
    g_size = g_capacity = 0;
    g_read = 0;
    g_pages = 0;
    g_largest = 0;
}

// ---- the file destination ---------------------------------------------------------

int JournalFileCreate(const char* path) {
    JournalFileClose();
    g_file.error = false;
    g_file.used = 0;
    g_file.file = path != nullptr ? std::fopen(path, "wb") : nullptr;
    if (g_file.file == nullptr) {
        g_file.error = true;
        return 0;
    }
    return 1;
}

int JournalFileFlush() {
    if (g_file.error) return 1;
    if (g_file.file == nullptr) return 0;
    if (g_file.used != 0 && std::fwrite(g_file.buffer, 1, g_file.used, g_file.file) != g_file.used) g_file.error = true;
    g_file.used = 0;
    return g_file.error ? 1 : 0;
}

int JournalFileWrite(const void* bytes, size_t n) {
    if (g_file.error) return 1;
    if (g_file.file == nullptr) return 1;
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (n != 0) {
        size_t room = sizeof g_file.buffer - g_file.used;
        size_t take = std::min(room, n);
        std::memcpy(g_file.buffer + g_file.used, p, take);
        g_file.used += take;
        p += take;
        n -= take;
        // Flushed as soon as it is full, so each turn of the loop starts with room for at least
        // one byte.
        if (g_file.used == sizeof g_file.buffer && JournalFileFlush() != 0) return 1;
    }
    return 0;
}

int JournalFileClose() {
    if (g_file.file == nullptr) return g_file.error ? 1 : 0;
    JournalFileFlush();
    // Closing writes out what the C library still holds, so a failure here counts as a write
    // error.
    if (std::fclose(g_file.file) != 0) g_file.error = true;
    g_file.file = nullptr;
    return g_file.error ? 1 : 0;
}

bool JournalFileError() { return g_file.error; }

// Writes through JournalFileWrite directly, so the start reaches the file whatever the picture
// state. The word, the 3-byte head and 83 argument bytes (two sizes of 2 and the setup's 79) make
// 88 bytes; without a setup its bytes stay zero.
int JournalFileBegin(const char* path, int availWidth, int availHeight, const uint8_t setup[79]) {
    if (JournalFileCreate(path) == 0) return 1;
    uint8_t word[2];
    Put16(word, kJournalFileWord);
    JournalFileWrite(word, 2);
    uint8_t args[83] = {};
    Put16(args, static_cast<uint32_t>(availWidth));
    Put16(args + 2, static_cast<uint32_t>(availHeight));
    if (setup != nullptr) std::memcpy(args + 4, setup, 79);
    uint8_t head[3] = {kJournalBeginDocument, sizeof args, 0};
    JournalFileWrite(head, 3);
    return JournalFileWrite(args, sizeof args);
}

int JournalEndDocument() {
    if (ToFile()) {
        uint8_t head[3] = {kJournalEndDocument, 0, 0};
        JournalFileWrite(head, 3);
        return JournalFileClose();
    }
    return JournalMemWrite(kJournalEndDocument, 0, nullptr) == kErrOk ? 0 : 1;
}

// ---- pictures ----------------------------------------------------------------------

HBITMAP PictureBitmapOpen(int width, int height, int mappingMode, HDC* dc) {
    if (dc != nullptr) *dc = 0;
    if (width <= 0 || height <= 0 || dc == nullptr) return 0;
    // The bitmap takes its colour format from the screen; one made to match a fresh memory DC
    // would be monochrome.
    HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    DeleteDC(screen);
    if (bitmap == 0) return 0;
    HDC mem = CreateCompatibleDC(0);
    if (mem == 0) {
        DeleteObject(bitmap);
        return 0;
    }
    SelectObject(mem, bitmap);
    // Done while the DC still has its default mapping, so that width and height count pixels.
    PatBlt(mem, 0, 0, width, height, WHITENESS);
    SetMapMode(mem, mappingMode);
    *dc = mem;
    return bitmap;
}

HBITMAP PictureBitmapClose(HDC dc) {
    if (dc == 0) return 0;
    // A bitmap comes out only when another is put in: a 1 x 1 one.
    HBITMAP one = CreateBitmap(1, 1, 1, 1, nullptr);
    HBITMAP bitmap = static_cast<HBITMAP>(SelectObject(dc, one));
    // The DC goes first because the 1 x 1 bitmap is still selected into it.
    DeleteDC(dc);
    DeleteObject(one);
    return bitmap;
}

// The caller owns the block answered. A bitmap still selected into another DC cannot be selected
// here, which gives 0.
HGLOBAL PictureBitmapPack(HBITMAP bitmap) {
    BITMAP bm;
    if (GetObject(bitmap, sizeof bm, &bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0) return 0;
    HDC mem = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(mem, bitmap);
    const GdiSurface* s = GdiGetDCSurface(mem);
    if (old == 0 || s == nullptr || s->pixels == nullptr) {
        if (old != 0) SelectObject(mem, old);
        DeleteDC(mem);
        return 0;
    }
    int w = s->width;
    int h = s->height;
    // Rows are padded to 4 bytes: 5 pixels need 15 bytes and take 16.
    size_t row = static_cast<size_t>((w * 24 + 31) / 32) * 4;
    size_t size = 40 + row * static_cast<size_t>(h);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(size));
    auto* p = block != 0 ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
    if (p != nullptr) {
        // A 40-byte DIB header. Fields not written stay zero from GMEM_ZEROINIT, which at byte 16
        // means uncompressed.
        Put32(p, 40);
        Put32(p + 4, static_cast<uint32_t>(w));
        Put32(p + 8, static_cast<uint32_t>(h));
        Put16(p + 12, 1);
        Put16(p + 14, 24);
        Put32(p + 20, static_cast<uint32_t>(row * static_cast<size_t>(h)));
        for (int y = 0; y < h; ++y) {
            // A DIB with positive height is stored bottom row first, so surface row 0 lands in the
            // last row. The surface's stride counts 32-bit pixels, not bytes.
            uint8_t* out = p + 40 + row * static_cast<size_t>(h - 1 - y);
            const uint32_t* in = s->pixels + static_cast<size_t>(y) * static_cast<size_t>(s->stride);
            for (int x = 0; x < w; ++x) {
                uint32_t v = in[x];
                out[x * 3] = static_cast<uint8_t>(v);
                out[x * 3 + 1] = static_cast<uint8_t>(v >> 8);
                out[x * 3 + 2] = static_cast<uint8_t>(v >> 16);
            }
        }
        GlobalUnlock(block);
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    return p != nullptr ? block : 0;
}

int JournalPictureRecord(int kind, HGLOBAL handle, const RECT* clip) {
    if (handle == 0) return -3;
    HGLOBAL packed = handle;
    bool own = false;
    if (kind == kJournalKindMetafile) {
        // A metafile is kept as what it draws: played into a white bitmap
        // the size of the clip.
        int w = clip != nullptr ? clip->right - clip->left : 0;
        int h = clip != nullptr ? clip->bottom - clip->top : 0;
        HDC dc = 0;
        HBITMAP bitmap = PictureBitmapOpen(w, h, MM_ANISOTROPIC, &dc);
        if (bitmap == 0) return -3;
        SaveDC(dc);
        // Equal extents make one logical unit one pixel until the metafile sets its own.
        SetWindowExt(dc, w, h);
        SetViewportExt(dc, w, h);
        PlayMetaFile(dc, handle);
        RestoreDC(dc, -1);
        bitmap = PictureBitmapClose(dc);
        packed = PictureBitmapPack(bitmap);
        DeleteObject(bitmap);
        if (packed == 0) return -3;
        own = true;
    } else if (kind != kJournalKindDib) {
        return -3;
    }
    DWORD size = GlobalSize(packed);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(packed));
    int result = -3;
    // At least a full header, and at most 65533 bytes so that the kind word still fits the 16-bit
    // length. At 24 bits, 100 x 100 pixels pack to 30040 bytes and fit; 200 x 200 need 120040 and
    // are answered with -3.
    if (bytes != nullptr && size >= 40 && size <= 0xFFFF - 2) {
        std::vector<uint8_t> record(size + 2);
        record[0] = kJournalKindDib;
        record[1] = 0;
        std::memcpy(record.data() + 2, bytes, size);
        result = JournalMemWrite(kJournalPicture, static_cast<uint16_t>(size + 2), record.data()) == kErrOk ? 0 : -3;
    }
    if (bytes != nullptr) GlobalUnlock(packed);
    // Only a block packed here is freed; the handle passed in stays the caller's.
    if (own) GlobalFree(packed);
    return result;
}

// Pages are only counted, with no record written; JournalClear sets the count back to 0.
int JournalPageBegin(const int16_t*) {
    ++g_pages;
    return 0;
}
int JournalPageNext() {
    ++g_pages;
    return 0;
}
int JournalPageEnd() { return 0; }
int JournalPagesBegun() { return g_pages; }
