/*
 * Carries the program's file access: opening, reading, writing, locking, listing and backing up
 * files through DOS calls. FileRead and FileWrite on the current handle go to an open container
 * first, then to a memory image, and otherwise to the DOS file through a buffer kept per DOS
 * handle; the FileStream calls leave out the container, and FileReadDirect leaves out both. While
 * a buffer is active the DOS position differs from the one the caller sees, so Settle must run
 * before anything relies on the DOS position. Closing keeps a fixed order: container, waiting
 * bytes, lock, buffer, DOS handle. Functions that return ErrCode answer message numbers, while the
 * uint16_t results are the layer's own codes until FileErrorToMessage converts them.
 */
#include "core/files/access.h"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "core/files/container.h"
#include "core/files/openfiles.h"
#include "core/memory/blklist.h"
#include "core/text/tmbcs.h"
#include "platform/dos/dos.h"
#include "platform/kernel/system.h"

namespace {

constexpr uint16_t kModeRead = 0x20C0;       // read, deny none
constexpr uint16_t kModeExclusive = 0x2092;  // read-write, deny all
constexpr uint16_t kModeHeld = 0x20A2;       // read-write, deny write
constexpr uint16_t kActionOpen = 1;
// The low hex digit says what happens to an existing file (1 opens it, 2 replaces it), and the
// next digit, when 1, creates a missing one. So 17 is 0x11, open or create, and 18 is 0x12,
// replace or create.
constexpr uint16_t kActionOpenCreate = 17;
constexpr uint16_t kActionReplace = 18;
constexpr uint16_t kActionCreateNew = 0x10;   // fail when it exists, else create

constexpr uint32_t kLockLength = 0xFFFFFFFFu;
// The last try is not followed by a wait, so a lock that stays refused costs 38 waits of 500 ms,
// about 19 seconds, before FileLock gives up.
constexpr int kLockTries = 39;
constexpr uint32_t kLockWaitMs = 500;
constexpr uint16_t kKeyEscape = 6161;

// The container, the memory image and the start of a buffer apply to this handle alone, or to a
// copy that carries the same DOS number.
FileHandle gCurrent;
// Each hook may be null; the place that calls it tests it first and has a default.
FileLayerHooks gHooks;
bool gCloseSuppressed = false;
// Borrowed from the caller of FileImageBegin, so the image must outlive its use here; FileImageEnd
// drops the pointer and frees nothing.
FileImage* gImage = nullptr;
bool gImageSaving = false;
// The offset at which each DOS handle's lock region was taken, so that the
// release names the same region.
uint32_t gLockOffset[256] = {};

// ---- Buffers ----
// The worksheet stream asks for about 2 KB at a time and each DOS call costs
// a seek, a lock query and the transfer, so sequential reads and writes of a
// DOS file go through a buffer of 64 KB. A buffer belongs to the DOS handle
// number, not to a FileHandle: copies of a FileHandle (the current handle
// among them) name the same file. A read buffer holds what lies ahead of
// the reader; a write buffer holds bytes not yet written. Whatever looks at
// the file by another way (a seek outside the buffer, a lock, a cut, a
// close, another handle's read, an open, a search of the folder) first
// brings the DOS file up to date, so the program never sees the buffer.
// Only the current file handle (the worksheet reader's and writer's) starts
// a buffer: the other readers keep their own buffers and the moments at
// which their bytes reach the disk.
constexpr uint32_t kBufferBytes = 64 * 1024;
constexpr uint32_t kSeekAhead = 4096;
enum class BufMode : uint8_t { kNone, kRead, kWrite };
// When reading, at <= fill and the DOS position is base + fill: with base 1000, fill 4096 and at
// 100 the caller stands at 1100 while DOS stands at 5096. When writing, the DOS position is base
// and the caller stands at base + fill.
struct Buffer {
    uint8_t* data = nullptr;
    uint32_t base = 0;       // file position of data[0]
    uint32_t fill = 0;       // bytes held (reading) or waiting (writing)
    uint32_t at = 0;         // the reader's place in data
    uint32_t epoch = 0;      // gWriteEpoch when the read buffer was filled
    // How much a refill reads: the whole buffer for a stream read from its
    // start, less after a seek away from the buffer (a container's reader
    // jumps about the file), doubling as the reads go on in sequence.
    uint32_t ahead = kBufferBytes;
    uint16_t error = 0;      // a failed write of waiting bytes that another call set off
    BufMode mode = BufMode::kNone;
};
Buffer gBuf[256];
// Lets FlushOthers return at once in the common case. It stays right because mode changes go
// through BufferSetMode.
int gWaiting = 0;            // handles with bytes waiting to be written
uint32_t gWriteEpoch = 0;    // counts the writes to DOS files; a read buffer
                             // older than the last write may hold old bytes

bool IsCurrent(const FileHandle* h) { return h == &gCurrent || (h->handle == gCurrent.handle && h->handle != kFileNoHandle); }

// A handle number of 256 or more has no buffer; callers take the null answer as a sign to go
// straight to DOS.
Buffer* BufferOf(const FileHandle* h) {
    return h->handle < 256 ? &gBuf[h->handle] : nullptr;
}

// Leaving and entering kWrite are counted separately, so setting the mode a buffer already has
// leaves gWaiting as it was.
void BufferSetMode(Buffer* b, BufMode mode) {
    if (b->mode == BufMode::kWrite) --gWaiting;
    if (mode == BufMode::kWrite) ++gWaiting;
    b->mode = mode;
}

// The 64 KB are allocated at the first buffered use and kept until BufferForget. When memory is
// short the answer is false and the caller reads or writes unbuffered.
bool BufferReady(Buffer* b) {
    if (!b->data) b->data = new (std::nothrow) uint8_t[kBufferBytes];
    return b->data != nullptr;
}

// Writes out the waiting bytes; the buffer is empty afterwards whatever
// happened, and the DOS position is behind what was written.
uint16_t BufferFlush(uint16_t handle, Buffer* b) {
    // The count and the mode are reset before the write, so bytes that fail to be written are not
    // tried a second time by a later flush or close.
    uint32_t fill = b->fill;
    b->fill = 0;
    BufferSetMode(b, BufMode::kNone);
    if (!fill) return 0;
    ++gWriteEpoch;
    uint32_t done = 0;
    DosErr err = DosWrite(handle, b->data, fill, &done);
    // Keeps base equal to the DOS position, which lets BufferedWrite go on filling the buffer
    // after a flush without asking DOS where it stands.
    b->base += done;
    if (err) return FileErrorFromDos(err);
    // DOS reports a full disk as a write that succeeds with fewer bytes than asked.
    return done < fill ? kFileErrDiskFull : 0;
}

// Brings the DOS file and its position up to the layer's view: waiting
// bytes are written (an earlier failure is answered now), bytes read ahead
// are given back.
uint16_t Settle(const FileHandle* h) {
    Buffer* b = BufferOf(h);
    if (!b) return 0;
    // An error that FlushOthers stored is handed out once and cleared. It also takes precedence
    // over an error from the flush below, so the caller hears of the earliest failure.
    uint16_t le = b->error;
    b->error = 0;
    if (b->mode == BufMode::kWrite) {
        uint16_t f = BufferFlush(h->handle, b);
        if (!le) le = f;
    } else if (b->mode == BufMode::kRead) {
        BufferSetMode(b, BufMode::kNone);
        uint32_t pos = 0;
        // DOS stands at the end of the bytes read ahead. Without this step back, a write, a cut or
        // a relative seek that follows would start too far on in the file.
        if (DosSeek(h->handle, static_cast<int32_t>(b->base + b->at), DOS_SEEK_SET, &pos) && !le) le = kFileErrSeek;
    }
    return le;
}

// Writes every handle's waiting bytes except `except`'s, so that a read, an
// open or a look at the folder sees what the program wrote. A failure is
// kept for the handle's next call.
void FlushOthers(uint16_t except) {
    if (gWaiting == 0) return;
    for (uint16_t i = 0; i < 256; ++i) {
        Buffer* b = &gBuf[i];
        if (i == except || b->mode != BufMode::kWrite) continue;
        uint16_t le = BufferFlush(i, b);
        // The call that set off this flush concerns another file, so the error waits in that
        // file's own buffer. An error already waiting there is kept.
        if (le && !b->error) b->error = le;
    }
}

// Discards waiting bytes without writing them, so a caller that still needs them runs Settle
// first. It also clears a stored error and gives the memory back.
void BufferForget(uint16_t handle) {
    if (handle >= 256) return;
    Buffer* b = &gBuf[handle];
    BufferSetMode(b, BufMode::kNone);
    delete[] b->data;
    *b = Buffer{};
}

uint16_t BufferedRead(FileHandle* h, void* buffer, uint32_t count, uint32_t* done) {
    Buffer* b = BufferOf(h);
    // Another handle may name the same file, and its waiting bytes must be on disk before this
    // read.
    FlushOthers(h->handle);
    if (b && (b->error || b->mode == BufMode::kWrite)) {
        if (uint16_t le = Settle(h)) return le;
    }
    // A handle that is not current, has no buffer yet and does not get one reads straight from
    // DOS. A buffer already begun stays in use even if the handle has since stopped being current.
    if (!b || (b->mode == BufMode::kNone && (!IsCurrent(h) || !BufferReady(b)))) {
        DosErr err = DosRead(h->handle, buffer, count, done);
        if (err) {
            *done = 0;
            return kFileErrReadFault;
        }
        return *done < count ? kFileErrShortRead : 0;
    }
    if (b->mode == BufMode::kRead && b->epoch != gWriteEpoch) {
        // Something was written since the bytes were read ahead.
        if (uint16_t le = Settle(h)) return le;
    }
    // Reached for a fresh buffer and also after the stale one above was given back. DOS then
    // stands at the caller's place, and that position becomes the new base.
    if (b->mode != BufMode::kRead) {
        if (uint16_t le = Settle(h)) return le;
        uint32_t pos = 0;
        if (DosSeek(h->handle, 0, DOS_SEEK_CUR, &pos)) return kFileErrReadFault;
        b->base = pos;
        b->fill = b->at = 0;
        b->epoch = gWriteEpoch;
        BufferSetMode(b, BufMode::kRead);
    }
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t got = 0;
    for (;;) {
        // Each round hands over what the buffer holds and then refills it. With fill 65536, at
        // 65000 and a request for 2048 bytes, the first round copies 536 and the second takes the
        // other 1512 from the new contents.
        uint32_t take = b->fill - b->at;
        if (take > count - got) take = count - got;
        if (take) std::memcpy(out + got, b->data + b->at, take);
        b->at += take;
        got += take;
        if (got == count) break;
        // The buffer is spent; the DOS position is at its end.
        b->base += b->fill;
        b->fill = b->at = 0;
        uint32_t want = count - got;
        uint32_t n = 0;
        DosErr err = 0;
        // A request this large gains nothing from the buffer and goes directly into the caller's
        // memory. The buffer stays empty with base moved on, so the invariant still holds.
        if (want >= kBufferBytes) {
            err = DosRead(h->handle, out + got, want, &n);
            if (!err) {
                b->base += n;
                got += n;
                break;
            }
        } else {
            // Both values fit the buffer: want is below 64 KB here, and ahead grows from 4096 by
            // doubling and stops at 65536. After a far seek the refills therefore read 4096, 8192,
            // 16384, 32768 and then 65536 bytes.
            uint32_t size = want > b->ahead ? want : b->ahead;
            if (b->ahead < kBufferBytes) b->ahead *= 2;
            err = DosRead(h->handle, b->data, size, &n);
            if (err == DOSERR_LOCK_VIOLATION) {
                // Another handle locks bytes beyond those asked for: only
                // what was asked is read, as without the buffer.
                err = DosRead(h->handle, out + got, want, &n);
                if (!err) {
                    b->base += n;
                    got += n;
                    break;
                }
            } else if (!err) {
                b->fill = n;
                b->epoch = gWriteEpoch;
                // The end of the file is recognised by a read of zero bytes. A refill that is
                // merely short is handed over first, and the next round finds the end.
                if (n == 0) break;
                continue;
            }
        }
        *done = 0;
        // A failed read reports zero bytes, even when earlier rounds have already put some into
        // the caller's memory.
        return kFileErrReadFault;
    }
    *done = got;
    return got < count ? kFileErrShortRead : 0;
}

uint16_t BufferedWrite(FileHandle* h, const void* buffer, uint32_t count) {
    Buffer* b = BufferOf(h);
    // Bytes read ahead are given back first, so that the write lands at the caller's position and
    // not behind the buffer. An error left by an earlier flush is answered here, and nothing of
    // the new data is taken.
    if (b && (b->error || b->mode == BufMode::kRead)) {
        if (uint16_t le = Settle(h)) return le;
    }
    if (!b || (b->mode == BufMode::kNone && (!IsCurrent(h) || !BufferReady(b)))) {
        // Unbuffered writes count as well, or a read buffer on the same file would go on serving
        // the old bytes.
        ++gWriteEpoch;
        uint32_t done = 0;
        DosErr err = DosWrite(h->handle, buffer, count, &done);
        if (err) return FileErrorFromDos(err);
        return done < count ? kFileErrDiskFull : 0;
    }
    if (b->mode != BufMode::kWrite) {
        uint32_t pos = 0;
        if (DosSeek(h->handle, 0, DOS_SEEK_CUR, &pos)) return kFileErrSeek;
        b->base = pos;
        b->fill = 0;
        BufferSetMode(b, BufMode::kWrite);
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (count) {
        // Large data skips the copy, but only while nothing waits; otherwise it would reach the
        // file ahead of older bytes. The buffer stays in write mode, empty, with base behind what
        // was written.
        if (b->fill == 0 && count >= kBufferBytes) {
            ++gWriteEpoch;
            uint32_t done = 0;
            DosErr err = DosWrite(h->handle, in, count, &done);
            b->base += done;
            if (err) return FileErrorFromDos(err);
            return done < count ? kFileErrDiskFull : 0;
        }
        // With 60000 bytes waiting and 10000 to write, 5536 fill the buffer and set off a flush,
        // and the remaining 4464 start the next one.
        uint32_t take = kBufferBytes - b->fill;
        if (take > count) take = count;
        std::memcpy(b->data + b->fill, in, take);
        b->fill += take;
        in += take;
        count -= take;
        if (b->fill == kBufferBytes) {
            if (uint16_t le = BufferFlush(h->handle, b)) return le;
            // BufferFlush leaves the mode at kNone; base is already right, so going back to kWrite
            // is enough.
            BufferSetMode(b, BufMode::kWrite);
        }
    }
    // Success means that the bytes were accepted. Those still waiting can fail later, and the
    // error then comes from the Settle of a seek, lock, finish or close.
    return 0;
}

uint16_t OsMode() { return gHooks.osMode ? gHooks.osMode() : 0; }
// Either of the two bits switches off DosLock, DosUnlock and the commits to disk, while the
// kFileLocked flag is still kept up.
bool NoRegionLocks() { return (OsMode() & 0x0005) != 0; }

void SleepMs(uint32_t ms) {
    if (gHooks.sleepMs) {
        gHooks.sleepMs(ms);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}


// Also true for the current handle while it has no DOS file, since IsCurrent matches its address;
// an image needs no open file beneath it.
bool ImageOn(const FileHandle* h) { return gImage != nullptr && IsCurrent(h); }

// The common path of the open calls. With lock set, the caller gets either an open and locked file
// or a closed handle with the reason.
uint16_t OpenKind(const FileSpec* spec, FileHandle* h, uint16_t mode, uint16_t action, bool lock) {
    // An open handle is left alone and reported as success, whatever file spec names. A caller
    // that wants another file closes the handle first.
    if (!FileHandleIsClosed(*h)) {
        return 0;
    }
    char path[kFileSpecTextMax + 1];
    uint16_t le = FileDosPath(spec, path, sizeof path);
    if (le) {
        return le;
    }
    // Opening must find the file as the program last wrote it, including bytes still held for
    // another handle.
    FlushOthers(kFileNoHandle);
    DosHandle dh = DOS_NO_HANDLE;
    DosErr err = DosExtOpen(path, mode, DOS_ATTR_NORMAL, action, &dh);
    if (err) {
        h->handle = kFileNoHandle;
        h->flags = 0;
        return FileErrorFromDos(err);
    }
    BufferForget(dh);   // whatever a closed handle of that number left
    h->handle = dh;
    h->flags = 0;
    if (lock) {
        le = FileSeek(h, 0, 0);
        if (!le) {
            le = FileLock(h, spec, true);
        }
        if (le) {
            BufferForget(dh);
            DosClose(dh);
            h->handle = kFileNoHandle;
            h->flags = 0;
            return le;
        }
    }
    return 0;
}

uint16_t CloseNow(FileHandle* h) {
    // A container on a memory image has no DOS handle under it, so the
    // container is closed before the handle's own state is looked at.
    if (ContainerIsOpen() && IsCurrent(h)) {
        ContainerCloseForHandle();
    }
    if (FileHandleIsClosed(*h)) {
        h->flags = 0;
        return 0;
    }
    // Runs while the lock is held and the handle is open. The result is kept, because this is the
    // last chance to report that waiting bytes did not reach the disk.
    uint16_t pending = Settle(h);
    if (h->flags & kFileLocked) {
        FileLock(h, nullptr, false);
    }
    BufferForget(h->handle);
    DosErr err = DosClose(h->handle);
    // A copy of the current handle was closed. The current handle has to forget the number too,
    // since DOS may give it to the next file opened.
    if (h != &gCurrent && h->handle == gCurrent.handle) {
        gCurrent.handle = kFileNoHandle;
        gCurrent.flags = 0;
    }
    h->handle = kFileNoHandle;
    h->flags = 0;
    return pending ? pending : FileErrorFromDos(err);
}

// Makes sure a handle still reaches its file before a lock is taken.
uint16_t Reach(FileHandle* h, const FileSpec* spec) {
    // In this mode just a held file on a removable drive is closed and opened again by name. A
    // drive that cannot be queried counts as fixed.
    if (FileNameMode == kFileNameModeDos) {
        if (!(h->flags & kFileHeld) || !spec || spec->driveLen != 2) {
            return 0;
        }
        char c = spec->text[0];
        // Turns the drive letter into a number from zero in either case: "b:" and "B:" both give
        // 1.
        int drive = (c >= 'a' && c <= 'z') ? c - 'a' : c - 'A';
        bool removable = false;
        if (DosIsRemovable(drive, &removable) || !removable) {
            return 0;
        }
        BufferForget(h->handle);
        DosClose(h->handle);
        // The handle must count as closed here, because FileOpenHeld returns at once for an open
        // one. The new DOS number may differ from the old, so callers read h->handle afresh
        // afterwards.
        h->handle = kFileNoHandle;
        h->flags = 0;
        return FileOpenHeld(spec, h, false);
    }
    if (!NoRegionLocks()) {
        DosCommit(h->handle);
    }
    uint32_t pos = 0;
    uint8_t b;
    uint32_t n = 0;
    // Reading one byte proves that the handle still works; an empty file passes too, as zero bytes
    // without an error are enough. The probe moves the DOS position, and FileLock seeks to the
    // start afterwards.
    if (DosSeek(h->handle, 0, DOS_SEEK_SET, &pos) == 0 && DosRead(h->handle, &b, 1, &n) == 0) {
        return 0;
    }
    if ((h->flags & kFileHeld) && spec) {
        BufferForget(h->handle);
        DosClose(h->handle);
        h->handle = kFileNoHandle;
        h->flags = 0;
        return FileOpenHeld(spec, h, false);
    }
    return 0;
}

// The limit is capacity; end plays no part in reading. With capacity 1024 and position 1000, a
// request for 100 bytes yields 24 and kFileErrShortRead.
uint16_t ImageRead(void* buffer, uint32_t count, uint32_t* done) {
    FileImage* im = gImage;
    uint32_t avail = im->position < im->capacity ? im->capacity - im->position : 0;
    uint32_t n = count < avail ? count : avail;
    if (n) {
        std::memcpy(buffer, im->data + im->position, n);
    }
    im->position += n;
    *done = n;
    return n < count ? kFileErrShortRead : 0;
}

uint16_t ImageWrite(const void* buffer, uint32_t count) {
    FileImage* im = gImage;
    // Tested by subtraction, because the sum of position and count could wrap around in 32 bits
    // and look small.
    if (count > 0xFFFFFFFFu - im->position) {
        return kFileErrDiskFull;
    }
    uint32_t need = im->position + count;
    if (need > im->capacity) {
        // Rounds up to whole kilobytes, so 1025 bytes ask for 2048. The sum is made in 64 bits,
        // since a need just below 4 GB rounds up to a size that no longer fits and must be
        // refused.
        uint64_t grown = (static_cast<uint64_t>(need) + 1023) / 1024 * 1024;
        if (grown > 0xFFFFFFFFu || !im->grow) {
            return kFileErrMemory;
        }
        // The image may move, so data is replaced by the answer. A null answer leaves data,
        // capacity and position as they were.
        uint8_t* p = im->grow(im->data, static_cast<uint32_t>(grown));
        if (!p) {
            return kFileErrMemory;
        }
        im->data = p;
        im->capacity = static_cast<uint32_t>(grown);
    }
    std::memcpy(im->data + im->position, buffer, count);
    im->position = need;
    // Writing over earlier bytes does not lower end; it marks the furthest byte written until a
    // cut sets it.
    if (need > im->end) {
        im->end = need;
    }
    return 0;
}

void InfoFromFind(const DosFindData& f, FileInfo* info) {
    std::memset(info, 0, sizeof *info);
    std::snprintf(info->name, sizeof info->name, "%s", f.name);
    info->size = f.size;
    // Years count from 1900, so 1980 is stored as 80 and 2024 as 124.
    info->year = static_cast<uint16_t>(DosDateYear(f.date) - 1900);
    uint16_t month = static_cast<uint16_t>(DosDateMonth(f.date));
    // The month field of a DOS date has four bits and can hold 0 or 13 to 15. Those become 1, so
    // code that uses the month as an index stays in range; the day is passed on unchecked.
    info->month = (month == 0 || month > 12) ? 1 : month;
    info->day = static_cast<uint16_t>(DosDateDay(f.date));
    info->hour = static_cast<uint16_t>(DosTimeHour(f.time));
    info->minute = static_cast<uint16_t>(DosTimeMinute(f.time));
    info->second = static_cast<uint16_t>(DosTimeSecond(f.time));
    info->attributes = f.attributes;
}

uint16_t FindOne(const FileSpec* spec, uint8_t mask, DosFindData* f) {
    char path[kFileSpecTextMax + 1];
    uint16_t le = FileDosPath(spec, path, sizeof path);
    if (le) {
        return le;
    }
    FlushOthers(kFileNoHandle);
    DosErr err = DosFindFirst(path, mask, f);
    if (err == DOSERR_NO_MORE_FILES) {
        err = DOSERR_FILE_NOT_FOUND;
    }
    return FileErrorFromDos(err);
}

}  // namespace

// ---- Errors ----

uint16_t FileErrorFromDos(uint16_t e) {
    // Many DOS errors fold into one layer code, so the original cannot be recovered: 32, 33 and 80
    // all become 24. The named cases win over the ranges below: 65 becomes 35, while its
    // neighbours 64 and 66 become 25.
    switch (e) {
    case 0: return 0;
    case 1: case 12: case 13: return 22;
    case 2: case 18: case 110: return 20;
    case 3: return 21;
    case 4: return 29;
    case 5: return 28;
    case 6: return 4;
    case 8: return 30;
    case 15: case 17: case 20: return 2;
    case 19: return 23;
    case 21: case 83: return 26;
    case 23: case 26: case 27: case 31: case 34: case 107: return 11;
    case 25: return 9;
    case 29: return 7;
    case 30: return 8;
    case 32: case 33: case 80: return 24;
    case 35: return 5;
    case 36: case 65: case 355: return 35;
    case 82: return 6;
    case 0x7B: case 208: return 32;
    case 206: return 31;
    default:
        if ((e >= 50 && e <= 64) || (e >= 66 && e <= 72) || (e >= 84 && e <= 88)) {
            return 25;
        }
        return 37;
    }
}

ErrCode FileErrorToMessage(uint16_t e) {
    switch (e) {
    // Code 1 gives no message, just like success; a caller that cares about it has to look before
    // converting.
    case 0: case 1: return 0;
    case 2: case 3: case 34: return 9438;
    case 4: return 9304;
    case 6: return 9510;
    case 7: return 9237;
    case 8: case 11: return 9291;
    case 19: return 9289;
    case 20: return 9238;
    case 21: return 9252;
    case 23: return 9419;
    case 24: return 9266;
    case 25: return 10250;
    case 26: return 9420;
    case 27: return 9421;
    case 28: return 9267;
    case 29: return 9498;
    case 30: return 9218;
    case 31: return 9506;
    case 32: return 9500;
    case 33: return 9272;
    case 35: return 9418;
    case 36: return 9317;
    default: return kErrFileGeneric;
    }
}

FileHandle* FileCurrentHandle() { return &gCurrent; }

void FileSetLayerHooks(const FileLayerHooks& hooks) { gHooks = hooks; }
const FileLayerHooks& FileGetLayerHooks() { return gHooks; }

uint16_t FileDosPath(const FileSpec* spec, char* out, uint16_t size) {
    // The refusals that come before the conversion leave an empty string in out.
    out[0] = 0;
    if (!spec || FileSpecIsEmpty(spec)) {
        return kFileErrBadName;
    }
    if (spec->driveLen == 2) {
        char c = spec->text[0];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            return kFileErrDriveLetter;
        }
    } else if (spec->driveLen != 0) {
        return kFileErrDrive;
    }
    if (!TmbcsToSet(kTmbcsSetDos, spec->text, out, size)) {
        return kFileErrBadName;
    }
    // Every byte must be a character of the DOS code page.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(out); *p; ++p) {
        if (*p < 0x20) {
            return kFileErrBadName;
        }
    }
    // The converted text is thrown away; what counts is whether the conversion succeeds.
    std::string utf8;
    if (!DosOemToUtf8(out, &utf8)) {
        return kFileErrBadName;
    }
    return 0;
}

// ---- Streams ----

uint16_t FileOpenRead(const FileSpec* spec, FileHandle* h, bool lock) {
    return OpenKind(spec, h, kModeRead, kActionOpen, lock);
}
// An existing file keeps its contents, so a shorter save leaves the old tail in place until
// FileFinish or FileStreamCut removes it.
uint16_t FileOpenWrite(const FileSpec* spec, FileHandle* h, bool lock) {
    return OpenKind(spec, h, kModeExclusive, kActionOpenCreate, lock);
}
uint16_t FileOpenExisting(const FileSpec* spec, FileHandle* h, bool lock) {
    return OpenKind(spec, h, kModeExclusive, kActionOpen, lock);
}
uint16_t FileOpenReplace(const FileSpec* spec, FileHandle* h, bool lock) {
    return OpenKind(spec, h, kModeExclusive, kActionReplace, lock);
}

uint16_t FileOpenHeld(const FileSpec* spec, FileHandle* h, bool create) {
    // OpenKind would also answer 0 for an open handle, and the code below would then mark a file
    // as held that was not opened in the held mode.
    if (!FileHandleIsClosed(*h)) {
        return 0;
    }
    uint16_t le = OpenKind(spec, h, kModeHeld, create ? kActionOpenCreate : kActionOpen, false);
    if (!le) {
        h->flags |= kFileHeld;
    }
    return le;
}

// Chooses the source: an open container's stream, then the memory image, then the DOS file. A null
// done is allowed, and a count of zero succeeds without looking at the handle.
uint16_t FileRead(FileHandle* h, void* buffer, uint32_t count, uint32_t* done) {
    uint32_t dummy;
    if (!done) {
        done = &dummy;
    }
    *done = 0;
    if (count == 0) {
        return 0;
    }
    if (ContainerIsOpen() && IsCurrent(h)) {
        return ContainerStreamRead(buffer, count, done);
    }
    if (ImageOn(h)) {
        return ImageRead(buffer, count, done);
    }
    return FileReadDirect(h, buffer, count, done);
}

// Reads the DOS file itself even while a container or an image is in use on the handle. CopyStream
// depends on this to copy the bytes as they lie on disk.
uint16_t FileReadDirect(FileHandle* h, void* buffer, uint32_t count, uint32_t* done) {
    uint32_t dummy;
    if (!done) {
        done = &dummy;
    }
    *done = 0;
    if (count == 0) {
        return 0;
    }
    if (FileHandleIsClosed(*h)) {
        return kFileErrBadName;
    }
    return BufferedRead(h, buffer, count, done);
}

// Reads up to a carriage return, byte 26, the end of the file or a full buffer. The text is closed
// with a zero byte, so at most size - 1 characters fit. Reaching the end of the file is no error:
// the result is 0 with whatever was gathered.
uint16_t FileReadLine(FileHandle* h, char* buffer, uint16_t size, uint16_t* length) {
    uint16_t len = 0;
    if (size == 0) {
        return kFileErrBadName;
    }
    uint16_t result = 0;
    for (;;) {
        uint8_t b;
        uint32_t n = 0;
        uint16_t le = FileRead(h, &b, 1, &n);
        if (n == 0) {
            if (le != kFileErrShortRead) {
                result = le;
            }
            break;
        }
        if (b == 26) {
            break;
        }
        if (b == '\r') {
            uint8_t next;
            uint32_t m = 0;
            FileRead(h, &next, 1, &m);
            // A line feed that belongs to the carriage return is swallowed; another byte starts
            // the next line and is given back.
            if (m == 1 && next != '\n') {
                FileSeek(h, -1, 1);
            }
            break;
        }
        if (b == 0 || b == '\n') {
            continue;
        }
        if (b == '\t') {
            // Blanks run to the next multiple of 8: at column 3 a tab adds five, at column 8 it
            // adds eight. In a full buffer the rest of them is dropped.
            uint16_t stop = static_cast<uint16_t>((len / 8 + 1) * 8);
            while (len < stop && len + 1 < size) {
                buffer[len++] = ' ';
            }
            if (len + 1 >= size) {
                break;
            }
            continue;
        }
        if (len + 1 >= size) {
            // The byte that no longer fits is given back, so the next call goes on with it and a
            // long line arrives in pieces.
            FileSeek(h, -1, 1);
            break;
        }
        buffer[len++] = static_cast<char>(b);
    }
    buffer[len] = 0;
    if (length) {
        *length = len;
    }
    return result;
}

uint16_t FileWrite(FileHandle* h, const void* buffer, uint32_t count) {
    if (count == 0) {
        return 0;
    }
    if (ContainerIsOpen() && IsCurrent(h)) {
        return ContainerStreamWrite(buffer, count);
    }
    if (ImageOn(h)) {
        return ImageWrite(buffer, count);
    }
    if (FileHandleIsClosed(*h)) {
        return kFileErrBadName;
    }
    return BufferedWrite(h, buffer, count);
}

uint16_t FileSeek(FileHandle* h, int32_t offset, int origin) {
    if (ImageOn(h)) {
        FileImage* im = gImage;
        int64_t base = origin == 0 ? 0 : origin == 2 ? im->end : im->position;
        // An offset from the start is taken as unsigned, which makes positions beyond 2 GB
        // reachable through the signed parameter. Offsets from the position or the end keep their
        // sign.
        int64_t target = base + (origin == 0 ? static_cast<int64_t>(static_cast<uint32_t>(offset)) : offset);
        if (target < 0 || target > im->capacity) {
            return kFileErrSeek;
        }
        im->position = static_cast<uint32_t>(target);
        return 0;
    }
    if (FileHandleIsClosed(*h)) {
        return kFileErrSeek;
    }
    Buffer* b = BufferOf(h);
    if (b && b->mode == BufMode::kRead && origin != 2) {
        // A step back or forth within the bytes read ahead (a line reader
        // giving back one byte) keeps the buffer.
        int64_t target = origin == 0 ? static_cast<int64_t>(static_cast<uint32_t>(offset))
                                     : static_cast<int64_t>(b->base) + b->at + offset;
        // The place just behind the last buffered byte is allowed as well; the next read then
        // refills. With base 4096 and at 10, a step of -1 sets at to 9 without a DOS call.
        if (target >= b->base && target <= static_cast<int64_t>(b->base) + b->fill) {
            b->at = static_cast<uint32_t>(target - b->base);
            return 0;
        }
    }
    // Besides writing waiting bytes, this puts DOS at the caller's position, which a seek relative
    // to the current place is measured from.
    if (uint16_t le = Settle(h)) {
        return le;
    }
    if (b && origin != 2) {
        b->ahead = kSeekAhead;
    }
    uint32_t pos = 0;
    return DosSeek(h->handle, offset, origin, &pos) ? kFileErrSeek : 0;
}

uint16_t FileTell(FileHandle* h, uint32_t* position) {
    if (ImageOn(h)) {
        *position = gImage->position;
        return 0;
    }
    if (FileHandleIsClosed(*h)) {
        return kFileErrSeek;
    }
    // An active buffer knows the caller's position, so asking for it neither writes waiting bytes
    // nor drops those read ahead.
    if (const Buffer* b = BufferOf(h)) {
        if (b->mode == BufMode::kRead) {
            *position = b->base + b->at;
            return 0;
        }
        if (b->mode == BufMode::kWrite) {
            *position = b->base + b->fill;
            return 0;
        }
    }
    return DosSeek(h->handle, 0, DOS_SEEK_CUR, position) ? kFileErrSeek : 0;
}

uint16_t FileClose(FileHandle* h) {
    // A held file survives an ordinary close. It ends through FileRelease, or through
    // FileCloseForce, which does not look at the flag.
    if (h->flags & kFileHeld) {
        return 0;
    }
    return CloseNow(h);
}

uint16_t FileRelease(FileHandle* h) {
    if (!(h->flags & kFileHeld)) {
        return 0;
    }
    return CloseNow(h);
}

uint16_t FileCloseForce(FileHandle* h) {
    if (gCloseSuppressed) {
        return 0;
    }
    return CloseNow(h);
}

void FileSetCloseSuppressed(bool suppressed) { gCloseSuppressed = suppressed; }

uint16_t FileLock(FileHandle* h, const FileSpec* spec, bool lock) {
    if (FileHandleIsClosed(*h)) {
        return lock ? kFileErrLock : 0;
    }
    // Waiting bytes reach the file while the lock still covers it.
    if (uint16_t le = Settle(h)) {
        return le;
    }
    if (!lock) {
        if (!(h->flags & kFileLocked)) {
            return 0;
        }
        // Cleared before the DOS call, so the handle counts as unlocked even when the unlock
        // fails.
        h->flags &= static_cast<uint16_t>(~kFileLocked);
        if (NoRegionLocks()) {
            return 0;
        }
        uint32_t offset = gLockOffset[h->handle & 0xFF];
        return DosUnlock(h->handle, offset, kLockLength) ? kFileErrLock : 0;
    }
    if (h->flags & kFileLocked) {
        return 0;
    }
    uint16_t le = Reach(h, spec);
    if (le) {
        return le;
    }
    if (FileSeek(h, 0, 0)) {
        return kFileErrSeek;
    }
    if (NoRegionLocks()) {
        // The flag is set without a DOS lock, so that later lock and unlock calls pair up in the
        // same way in this mode.
        h->flags |= kFileLocked;
        return 0;
    }
    uint32_t offset = 0;
    int breaks = 0;
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
        if (DosLock(h->handle, offset, kLockLength) == 0) {
            gLockOffset[h->handle & 0xFF] = offset;
            h->flags |= kFileLocked;
            return 0;
        }
        // From the second try on, the region starts at byte 1 instead of 0. The offset that worked
        // is stored, because DOS releases a region only under the start and length it was locked
        // with.
        offset = 1;
        if (attempt + 1 == kLockTries) {
            break;
        }
        SleepMs(kLockWaitMs);
        if (gHooks.userBreak && gHooks.userBreak()) {
            // Two waits in a row must each see a break; a wait without one starts the count again.
            // The keys are then discarded and the caller gets kFileErrBreak instead of the
            // ordinary lock failure.
            if (++breaks >= 2) {
                if (gHooks.discardKeys) {
                    gHooks.discardKeys();
                }
                return kFileErrBreak;
            }
        } else {
            breaks = 0;
        }
    }
    return kFileErrLock;
}

// Ends a save, and the position must stand behind the last byte that belongs to the file. Waiting
// bytes go out first, because the cut is made at the DOS position. The time is set after the cut,
// and the commit comes last.
ErrCode FileFinish(FileHandle* h) {
    // An image that is being saved has no disk file to cut, date or commit.
    if (gImageSaving && ImageOn(h)) {
        return kErrOk;
    }
    if (FileHandleIsClosed(*h)) {
        return kErrFileFinish;
    }
    if (uint16_t le = Settle(h)) {
        return FileErrorToMessage(le);
    }
    // The cut is made in every operating-system mode: a save that leaves
    // the old tail of a longer file behind corrupts the file.
    if (DosTruncate(h->handle)) {
        return kErrFileFinish;
    }
    uint16_t date, time;
    DosPackUnixTime(static_cast<int64_t>(std::time(nullptr)), &date, &time);
    if (DosSetFileTime(h->handle, date, time)) {
        return kErrFileFinish;
    }
    if (NoRegionLocks()) {
        return kErrOk;
    }
    DosErr err = DosCommit(h->handle);
    return err ? FileErrorToMessage(FileErrorFromDos(err)) : kErrOk;
}

// Leaves out the container test of FileRead, so a call made while a container is open reaches the
// image or the file beneath it instead of the container's stream.
uint16_t FileStreamRead(FileHandle* h, void* buffer, uint32_t count, uint32_t* done) {
    *done = 0;
    if (count == 0) {
        return 0;
    }
    if (ImageOn(h)) {
        return ImageRead(buffer, count, done);
    }
    return FileReadDirect(h, buffer, count, done);
}

uint16_t FileStreamWrite(FileHandle* h, const void* buffer, uint32_t count) {
    if (count == 0) {
        return 0;
    }
    if (ImageOn(h)) {
        return ImageWrite(buffer, count);
    }
    if (FileHandleIsClosed(*h)) {
        return kFileErrBadName;
    }
    return BufferedWrite(h, buffer, count);
}

uint16_t FileStreamCut(FileHandle* h) {
    if (ImageOn(h)) {
        // Moves the mark alone; the memory and its capacity stay.
        gImage->end = gImage->position;
        return 0;
    }
    if (FileHandleIsClosed(*h)) {
        return kFileErrBadName;
    }
    // DOS cuts at its own position, which matches the caller's only after the buffer is settled.
    if (uint16_t le = Settle(h)) {
        return le;
    }
    return FileErrorFromDos(DosTruncate(h->handle));
}

// ---- Memory image ----

void FileImageBegin(FileImage* image) { gImage = image; }
void FileImageEnd() {
    gImage = nullptr;
    gImageSaving = false;
}
bool FileImageActive() { return gImage != nullptr; }
void FileImageSetSaving(bool saving) { gImageSaving = saving; }

// ---- File system ----

uint16_t FileExists(const FileSpec* spec) {
    // Zero means that the file is there. A name beginning with '~' is reported as present without
    // a search, so callers for whom that matters test it themselves, as FileIsInUse does.
    if (spec && spec->text[0] == '~') {
        return 0;
    }
    DosFindData f;
    uint16_t le = FindOne(spec, DOS_ATTR_NORMAL, &f);
    DosFindClose(&f);
    return le;
}

// On failure info stays untouched. The name is handed over as DOS wrote it, whereas FileList
// converts it to the program's character set.
uint16_t FileGetInfo(const FileSpec* spec, FileInfo* info) {
    DosFindData f;
    uint16_t le = FindOne(spec, DOS_ATTR_NORMAL, &f);
    if (!le) {
        InfoFromFind(f, info);
    }
    DosFindClose(&f);
    return le;
}

uint16_t FileDelete(const FileSpec* spec) {
    char path[kFileSpecTextMax + 1];
    uint16_t le = FileDosPath(spec, path, sizeof path);
    FlushOthers(kFileNoHandle);
    return le ? le : FileErrorFromDos(DosDelete(path));
}

uint16_t FileRename(const FileSpec* oldSpec, const FileSpec* newSpec) {
    char a[kFileSpecTextMax + 1];
    char b[kFileSpecTextMax + 1];
    uint16_t le = FileDosPath(oldSpec, a, sizeof a);
    if (!le) {
        le = FileDosPath(newSpec, b, sizeof b);
    }
    FlushOthers(kFileNoHandle);
    return le ? le : FileErrorFromDos(DosRename(a, b));
}

uint16_t FileTruePath(const FileSpec* spec, FileSpec* out) {
    uint16_t le = FileExists(spec);
    if (le) {
        return le;
    }
    char path[kFileSpecTextMax + 1];
    le = FileDosPath(spec, path, sizeof path);
    if (le) {
        return le;
    }
    std::string canon;
    DosErr err = DosCanonicalPath(path, &canon);
    if (err) {
        return FileErrorFromDos(err);
    }
    char text[kFileSpecTextMax + 1];
    if (!TmbcsFromSet(kTmbcsSetDos, canon.c_str(), text, sizeof text)) {
        return kFileErrBadName;
    }
    // Built in a local first, so out changes only when the whole conversion has succeeded.
    FileSpec tmp;
    if (FileSpecFromText(&tmp, text)) {
        return kFileErrBadName;
    }
    FileSpecCopy(out, &tmp);
    return 0;
}

ErrCode FileResolveByKind(const FileSpec* spec, int kind, FileSpec* out) {
    if (kind == 0) {
        FileSpecCopy(out, spec);
        return kErrOk;
    }
    char text[kFileSpecTextMax + 1];
    FileSpecText(text, spec, 0);
    if (kind == 1) {
        return FileFindWithDefaults(text, out, nullptr, false);
    }
    // Indexed by kind - 2, so kind 4 takes text 3352 as its default extension. Kinds outside 2 to
    // 7 copy the name unchanged.
    static const uint16_t kExtIds[] = {3358, 3348, 3352, 3340, 3338, 3351};
    if (kind < 2 || kind > 7) {
        FileSpecCopy(out, spec);
        return kErrOk;
    }
    return FileSpecParse(out, text, FileDefaultDir(), FileText(kExtIds[kind - 2]));
}

int FileIsInUse(const FileSpec* spec, int kind) {
    FileSpec s;
    if (FileResolveByKind(spec, kind, &s)) {
        return 0;
    }
    if (FileExists(&s) || s.text[0] == '~') {
        return 0;
    }
    FileHandle probe;
    // Opening for reading and writing is the test, so a failure of any sort counts as in use, not
    // just another program's hold. The probe carries the held flag, which is why FileRelease has
    // to close it.
    uint16_t le = FileOpenHeld(&s, &probe, false);
    if (le) {
        return 1;
    }
    FileRelease(&probe);
    return 0;
}

int FileAnyOnDisk() {
    for (int i = 0; i < FileCount(); ++i) {
        FileSpec s;
        const char* p = FileGetPath(FileNumberAt(i));
        if (p && p[0] && FileSpecFromText(&s, p) == kErrOk && FileExists(&s) == 0) {
            return 1;
        }
    }
    return 0;
}

uint16_t FileSearchPath(const FileSpec* spec, FileSpec* out) {
    const char* env = std::getenv("PATH");
    if (!env) {
        return kFileErrNotFound;
    }
    char nameExt[kFileSpecTextMax + 1];
    FileSpecText(nameExt, spec, 1);
    std::string all(env);
    size_t start = 0;
    // The last entry has no colon behind it: end then becomes the length, and start moves past it
    // and ends the loop. In "/a:/b" start runs 0, 3, 6. Empty entries and those without a DOS form
    // are skipped.
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) {
            end = all.size();
        }
        std::string dir = all.substr(start, end - start);
        start = end + 1;
        std::string dos;
        if (dir.empty() || !DosPathFromLinux(dir.c_str(), &dos)) {
            continue;
        }
        char dirText[kFileSpecTextMax + 1];
        if (!TmbcsFromSet(kTmbcsSetDos, dos.c_str(), dirText, sizeof dirText)) {
            continue;
        }
        FileSpec tryIt;
        if (FileSpecParse(&tryIt, nameExt, dirText, nullptr) == kErrOk && FileExists(&tryIt) == 0) {
            FileSpecCopy(out, &tryIt);
            return 0;
        }
    }
    return kFileErrNotFound;
}

uint32_t FileDiskFree() {
    DosDiskSpace s;
    if (DosDiskFree(DOS_CURRENT_DRIVE, &s)) {
        // A failed query gives the same answer as a full drive.
        return 0;
    }
    return static_cast<uint32_t>(s.sectorsPerCluster) * s.bytesPerSector * s.freeClusters;
}

// Appends one element for each match. The given pattern stays as it is, since the extension is set
// on a copy.
uint16_t FileList(const FileSpec* pattern, BlkList* list, int kind) {
    FileSpec p;
    FileSpecCopy(&p, pattern);
    uint8_t mask = DOS_ATTR_NORMAL;
    if (kind == 0 && p.extLen == 0) {
        FileSpecSetExt(&p, nullptr, FileReadExt(), false);
    } else if (kind == 1) {
        FileSpecSetExt(&p, FileText(3349), FileText(3349), true);
        mask = DOS_ATTR_DIRECTORY;
    }
    char path[kFileSpecTextMax + 1];
    uint16_t le = FileDosPath(&p, path, sizeof path);
    if (le) {
        return le;
    }
    BlkListIter it;
    BlkListIterInit(-1, &it, list);
    uint16_t elementSize = BlkListElementSize(list, -1);
    // While a macro runs, the keyboard is not looked at and the listing runs to its end.
    bool looking = !(gHooks.macroRunning && gHooks.macroRunning());
    FlushOthers(kFileNoHandle);
    DosFindData f;
    DosErr err = DosFindFirst(path, mask, &f);
    uint16_t result = 0;
    while (err == 0) {
        if (looking && gHooks.peekKey) {
            uint16_t key = gHooks.peekKey();
            if (key != 0) {
                // The first key seen ends the looking. Escape or a typed character other than '~'
                // also stops the listing, which then succeeds with the entries found so far; after
                // another key the listing goes on.
                looking = false;
                bool typed = key > ' ' && key < 256 && key != '~';
                if (key == kKeyEscape || typed) {
                    break;
                }
            }
        }
        bool isDir = (f.attributes & DOS_ATTR_DIRECTORY) != 0;
        // Leaves out "." and "..", along with other names that begin with a dot.
        if (f.name[0] != '.' && (kind != 1 || isDir)) {
            FileInfo info;
            InfoFromFind(f, &info);
            char internal[24];
            TmbcsFromSet(kTmbcsSetDos, f.name, internal, sizeof internal);
            size_t n = std::strlen(internal);
            // Folders get a closing backslash and files without an extension a closing dot, each
            // only where the name field has room: "DATA" becomes "DATA\" or "DATA.".
            if (isDir && n + 1 < sizeof info.name) {
                internal[n++] = '\\';
                internal[n] = 0;
            } else if (!isDir && !std::strchr(internal, '.') && n + 1 < sizeof info.name) {
                internal[n++] = '.';
                internal[n] = 0;
            }
            std::memcpy(info.name, internal, n + 1);
            void* element = BlkListAppend(&it);
            if (!element) {
                result = kFileErrMemory;
                break;
            }
            // A list with smaller elements receives the leading part of FileInfo, and one with
            // larger elements keeps its extra bytes unset.
            std::memcpy(element, &info, elementSize < sizeof info ? elementSize : sizeof info);
        }
        err = DosFindNext(&f);
    }
    DosFindClose(&f);
    if (result) {
        return result;
    }
    // Running out of matches is how a search normally ends, so an empty result is a success with
    // nothing appended.
    if (err && err != DOSERR_NO_MORE_FILES && err != DOSERR_FILE_NOT_FOUND) {
        return FileErrorFromDos(err);
    }
    return 0;
}

uint16_t FileInitHandles() { return SetHandleCount(255) < 2 ? kFileErrHandles : 0; }

// ---- Temporary files and backups ----

ErrCode FileMakeTemp(FileSpec* spec, FileHandle* h, int kind) {
    if (kind == 0) {
        for (int n = 0; n <= 9999; ++n) {
            char name[16];
            FileAutoName(name, n);
            ErrCode e = FileSpecParse(spec, name, FileDefaultDir(), FileText(3330));
            if (e) {
                return e;
            }
            uint16_t le = FileExists(spec);
            // Not found is the answer wanted here: the name is free and the file is created as
            // held. Success means that the name is taken and the next number is tried; other
            // errors end the search.
            if (le == kFileErrNotFound) {
                le = FileOpenHeld(spec, h, true);
                return FileErrorToMessage(le);
            }
            if (le) {
                return FileErrorToMessage(le);
            }
        }
        return FileErrorToMessage(kFileErrNotFound);
    }
    // A temporary file in the Windows temporary directory, "~DBFnnnn.TMP".
    const char* tmp = std::getenv("TEMP");
    if (!tmp) {
        tmp = std::getenv("TMP");
    }
    std::string dos;
    if (!tmp || !DosPathFromLinux(tmp, &dos)) {
        char win[160];
        GetWindowsDirectory(win, sizeof win);
        dos = win;
    }
    char dirText[kFileSpecTextMax + 1];
    TmbcsFromSet(kTmbcsSetDos, dos.c_str(), dirText, sizeof dirText);
    uint16_t seed = static_cast<uint16_t>(GetTickCount());
    for (int i = 0; i < 0x10000; ++i) {
        char name[16];
        // Starts at a number taken from the clock and wraps at 16 bits, so from FFFE it goes to
        // FFFF and then 0000. The loop tries each of the 65536 names once.
        std::snprintf(name, sizeof name, "~DBF%04X", static_cast<unsigned>((seed + i) & 0xFFFF));
        ErrCode e = FileSpecParse(spec, name, dirText, "TMP");
        if (e) {
            return e;
        }
        // Created only when absent: a name that appears between the test
        // and the open is never truncated or taken over.
        uint16_t le = OpenKind(spec, h, kModeExclusive, kActionCreateNew, false);
        // Another round follows only for the code that "file exists" maps to. Success and other
        // errors both leave here, and FileErrorToMessage turns a success into 0.
        if (le != FileErrorFromDos(DOSERR_FILE_EXISTS)) {
            return FileErrorToMessage(le);
        }
    }
    return FileErrorToMessage(kFileErrNotFound);
}

namespace {

// The caller sets the position of from, and copying runs from there to the end of the file. The
// target is emptied first if it exists.
ErrCode CopyStream(FileHandle* from, const FileSpec* to) {
    FileHandle out;
    if (FileOpenReplace(to, &out, false)) {
        return kErrFileBackupWrite;
    }
    uint8_t buf[1024];
    ErrCode result = kErrOk;
    for (;;) {
        uint32_t n = 0;
        uint16_t le = FileReadDirect(from, buf, sizeof buf, &n);
        if (le && le != kFileErrShortRead) {
            result = kErrFileBackupWrite;
            break;
        }
        // The target is not the current handle and so gets no buffer; a full disk shows up here
        // and not at the close.
        if (n && FileWrite(&out, buf, n)) {
            result = kErrFileBackupWrite;
            break;
        }
        if (n < sizeof buf) {
            break;
        }
    }
    FileCloseForce(&out);
    // A backup that stopped half way is no backup: it goes.
    if (result) FileDelete(to);
    return result;
}

// Looks through the program's own list of files; a file that another program has open is not
// noticed.
bool SpecIsOpen(const FileSpec* spec) {
    for (int i = 0; i < FileCount(); ++i) {
        FileSpec s;
        const char* p = FileGetPath(FileNumberAt(i));
        if (p && p[0] && FileSpecFromText(&s, p) == kErrOk && FileSpecEqual(&s, spec)) {
            return true;
        }
    }
    return false;
}

}  // namespace

ErrCode FileCompanionBackup(const FileSpec* companion) {
    FileHandle in;
    // The companion is optional, so one that cannot be opened counts as nothing to back up.
    if (FileOpenRead(companion, &in, false) != 0) {
        return kErrOk;
    }
    FileSpec backup;
    FileSpecCopy(&backup, companion);
    ErrCode e = FileSpecSetExt(&backup, nullptr, "FMB", true) ? kErrFileBackupWrite : CopyStream(&in, &backup);
    FileCloseForce(&in);
    return e;
}

ErrCode FileMakeBackup(const FileSpec* spec, FileHandle* h) {
    FileSpec backup;
    FileSpecCopy(&backup, spec);
    if (FileSpecSetExt(&backup, nullptr, FileText(3354), true)) {
        return kErrFileBackupWrite;
    }
    if (SpecIsOpen(&backup)) {
        return kErrFileBackupOpen;
    }
    uint32_t saved = 0;
    // The handle belongs to a file in use, so its position is noted before the copy and set again
    // afterwards, also when the copy failed.
    if (FileTell(h, &saved) || FileSeek(h, 0, 0)) {
        return kErrFileBackupWrite;
    }
    ErrCode e = CopyStream(h, &backup);
    FileSeek(h, static_cast<int32_t>(saved), 0);
    if (e) {
        return e;
    }
    // DOS names ignore case: "book.cw3" has its companion as "BOOK.CW3" has.
    char ext[kFileSpecBytes];
    FileSpecText(ext, spec, 3);
    const char* companion = nullptr;
    if (TmbcsCompareNoCase(ext, FileText(3329)) == 0) {
        companion = "FMT";
    } else if (TmbcsCompareNoCase(ext, FileText(3330)) == 0) {
        companion = "FC3";
    }
    if (companion) {
        FileSpec src;
        FileSpecCopy(&src, spec);
        FileSpecSetExt(&src, nullptr, companion, true);
        // By now the main backup is complete. An error from the companion is still passed on, and
        // the finished backup stays.
        e = FileCompanionBackup(&src);
    }
    return e;
}
