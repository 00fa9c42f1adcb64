/*
 * Moves format-file bytes through one static buffer between the callers and a file, a container
 * value, a memory image or the journal memory. FmtFileUse picks the place, FmtFileOpen takes that
 * choice, and the read and write calls then work on the buffer, which SourceRead fills and
 * SinkWrite empties. Flush, rewind and close keep buffer and position in step, and errors stay in
 * the shared state for the caller to ask after. The rest stands beside this path: handle
 * primitives over the file layer, a table that gives pointers one-byte codes, and helpers for file
 * names and companion worksheets.
 */
#include "print/fmtfile.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "core/files/access.h"
#include "core/files/container.h"
#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "print/journal.h"

namespace {

constexpr int kBufferBytes = 1024;
// A name converted to the Windows character set, with its terminator.
constexpr uint16_t kHostNameBytes = 157;
constexpr int kErrWorksheetReadOnly = 9289;

// The buffer serves one direction at a time. When reading, the bytes from at up to end are still
// unread; when writing, the bytes below at are still to go out and end is not used.
struct FmtFileState {
    uint8_t buffer[kBufferBytes] = {};
    int at = 0;              // next byte to read or write
    int end = 0;             // bytes the last refill brought
    int handle = -1;         // the file's handle (kFile only)
    bool open = false;
    bool writing = false;
    bool writeError = false;
    int lastError = 0;
    FmtFileSink sink = FmtFileSink::kFile;   // of the next open
    FmtFileSink source = FmtFileSink::kFile; // of the open file
    uint32_t offset = 0;     // the running offset in the container value
    int streamState = 0;
};

FmtFileState g_fmt;

// The name as the system takes it; false (and the error kept) when the
// converted name would not fit: a cut name is another file.
bool HostNameFits(const char* path) {
    // The converted name is only a probe for length and is thrown away; the callers go on with the
    // path as given.
    char host[kHostNameBytes];
    if (path == nullptr || path[0] == 0 || TmbcsToHost(path, host, kHostNameBytes) == 0) {
        g_fmt.lastError = kFileErrBadName;
        return false;
    }
    return true;
}

bool SpecOf(const char* path, FileSpec* spec) {
    if (!HostNameFits(path)) return false;
    if (FileSpecParse(spec, path, FileDefaultDir(), nullptr) != kErrOk) {
        g_fmt.lastError = kFileErrBadName;
        return false;
    }
    return true;
}

// Cuts the number to 16 bits, so callers check the range first; otherwise -1 would turn into
// 65535.
FileHandle HandleOf(int handle) {
    FileHandle h;
    h.handle = static_cast<uint16_t>(handle);
    return h;
}

// A layer error of 0 is replaced by kFileErrOther, so a failure is not recorded as no error.
int Failed(uint16_t layerError) {
    g_fmt.lastError = layerError != 0 ? layerError : kFileErrOther;
    return -1;
}

// Bytes from the open source into the buffer's place; the count read.
int SourceRead(uint8_t* to, int n) {
    switch (g_fmt.source) {
    case FmtFileSink::kFile: {
        int got = FmtDosRead(g_fmt.handle, to, n);
        return got < 0 ? 0 : got;
    }
    case FmtFileSink::kContainer: {
        uint32_t done = 0;
        uint16_t le = ContainerReadValue(to, g_fmt.offset, static_cast<uint32_t>(n), &done);
        // A short read is the normal end of the data and is not kept as an error; the count tells
        // the caller.
        if (le != 0 && le != kFileErrShortRead) g_fmt.lastError = le;
        if (done > static_cast<uint32_t>(n)) done = static_cast<uint32_t>(n);
        // The container read is given its position each time, so the offset must move by what
        // really arrived.
        g_fmt.offset += done;
        return static_cast<int>(done);
    }
    case FmtFileSink::kMemoryImage: {
        uint32_t done = 0;
        uint16_t le = FileRead(FileCurrentHandle(), to, static_cast<uint32_t>(n), &done);
        if (le != 0 && le != kFileErrShortRead) g_fmt.lastError = le;
        return static_cast<int>(done > static_cast<uint32_t>(n) ? static_cast<uint32_t>(n) : done);
    }
    case FmtFileSink::kStream: {
        int got = JournalMemRead(to, n);
        if (got < n) g_fmt.streamState = 255;
        return got;
    }
    }
    return 0;
}

// The buffered bytes out to the open sink; false when fewer went out.
bool SinkWrite(const uint8_t* from, int n) {
    switch (g_fmt.source) {
    case FmtFileSink::kFile:
        return FmtDosWrite(g_fmt.handle, from, n) == n;
    case FmtFileSink::kContainer: {
        uint16_t le = ContainerWriteValue(from, g_fmt.offset, static_cast<uint32_t>(n));
        if (le != 0) {
            g_fmt.lastError = le;
            return false;
        }
        // The offset moves only after a successful write, so after a failure it still marks the
        // end of what went out.
        g_fmt.offset += static_cast<uint32_t>(n);
        return true;
    }
    case FmtFileSink::kMemoryImage: {
        uint16_t le = FileWrite(FileCurrentHandle(), from, static_cast<uint32_t>(n));
        if (le != 0) g_fmt.lastError = le;
        return le == 0;
    }
    case FmtFileSink::kStream:
        if (JournalMemAppend(from, static_cast<size_t>(n)) != kErrOk) {
            g_fmt.lastError = kFileErrMemory;
            g_fmt.streamState = 255;
            return false;
        }
        return true;
    }
    return false;
}

bool Reading() { return g_fmt.open && !g_fmt.writing; }

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The loop stops at the first end of either text, and the last test is true only if both ended
// there: ".fmt" equals ".FMT" but not ".FMTX".
bool SameText(const char* a, const char* b) {
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (Upper(*a) != Upper(*b)) return false;
    }
    return *a == *b;
}

// The slot of a code and back: codes 16..254 are slots 0..238.
constexpr int kCodeFirst = 16;
// The last slot gives code 16 + 238 = 254, which leaves 255 free to mean no code. The count must
// match the array sizes in FmtCodeTable.
constexpr int kCodeSlots = 239;

}  // namespace

void FmtFileUse(FmtFileSink sink) {
    g_fmt.sink = sink;
    if (sink == FmtFileSink::kStream) g_fmt.streamState = 1;
}

// While a file is open this is where its bytes go; otherwise it is the choice waiting for the next
// open.
FmtFileSink FmtFileSinkInUse() { return g_fmt.open ? g_fmt.source : g_fmt.sink; }

int FmtFileStreamState() { return g_fmt.streamState; }

int FmtFileOpen(const char* path, int mode) {
    // One format file at a time: a file left open is closed (its bytes
    // written), not leaked.
    FmtFileSink sink = g_fmt.sink;
    // Closing resets the chosen sink to kFile even when nothing was open, so the choice is saved
    // before and put back after.
    FmtFileClose();
    g_fmt.sink = sink;
    g_fmt.at = g_fmt.end = 0;
    g_fmt.offset = 0;
    g_fmt.writeError = false;
    g_fmt.lastError = 0;
    g_fmt.writing = mode != kFmtOpenRead;
    g_fmt.source = g_fmt.sink;
    // The choice is used up here, before anything can fail, so a failed open does not pass it on
    // to the next one.
    g_fmt.sink = FmtFileSink::kFile;
    switch (g_fmt.source) {
    case FmtFileSink::kFile:
        if (mode == kFmtOpenCreate) {
            g_fmt.handle = FmtDosCreate(path, 0);
        } else if (mode == kFmtOpenWrite || mode == kFmtOpenRead) {
            g_fmt.handle = FmtDosOpen(path, mode);
        } else {
            g_fmt.lastError = kFileErrOther;
        }
        // This catches an unknown mode as well as a failed open, because the handle is still -1
        // from the last close.
        if (g_fmt.handle < 0) return 1;
        break;
    case FmtFileSink::kContainer:
        if (!ContainerIsOpen()) {
            g_fmt.lastError = kFileErrContainer;
            return 1;
        }
        break;
    case FmtFileSink::kMemoryImage:
        if (!FileImageActive()) {
            g_fmt.lastError = kFileErrOther;
            return 1;
        }
        break;
    case FmtFileSink::kStream:
        // Only a reader starts from the beginning; a writer appends to the journal memory.
        if (!g_fmt.writing) JournalMemRewind();
        break;
    }
    // Set last, so each failing return above leaves the state closed and a later FmtFileClose has
    // nothing to flush.
    g_fmt.open = true;
    return 0;
}

int FmtFileClose() {
    if (!g_fmt.open) {
        g_fmt.sink = FmtFileSink::kFile;
        return 0;
    }
    // The flush needs the handle and the source, so it comes before the file is closed and the
    // state reset.
    if (g_fmt.writing) FmtFileFlush();
    if (g_fmt.source == FmtFileSink::kFile && FmtDosClose(g_fmt.handle) < 0 && g_fmt.writing) {
        // A close that fails may have lost what the system still held.
        g_fmt.writeError = true;
    }
    g_fmt.handle = -1;
    g_fmt.open = false;
    g_fmt.source = FmtFileSink::kFile;
    g_fmt.sink = FmtFileSink::kFile;
    g_fmt.at = g_fmt.end = 0;
    // The flag is not cleared here, only by the next open; a failed close counts only when
    // writing.
    return g_fmt.writeError ? 1 : 0;
}

void FmtFileRewind() {
    if (!g_fmt.open) return;
    // Buffered bytes belong to the old position and must go out before it moves.
    if (g_fmt.writing) FmtFileFlush();
    switch (g_fmt.source) {
    case FmtFileSink::kFile:
        FmtDosSeek(g_fmt.handle, 0, 0);
        break;
    case FmtFileSink::kContainer:
        g_fmt.offset = 0;
        break;
    case FmtFileSink::kMemoryImage:
        FileSeek(FileCurrentHandle(), 0, 0);
        break;
    case FmtFileSink::kStream:
        JournalMemRewind();
        break;
    }
    // Drops what was read ahead, so the next read refills from the start.
    g_fmt.at = g_fmt.end = 0;
}

int FmtFileFlush() {
    if (!g_fmt.open || !g_fmt.writing) return 0;
    int n = g_fmt.at;
    // The buffer is emptied before the write is tried: bytes that fail to go out are dropped, not
    // sent again, and writeError remembers the loss until the next open.
    g_fmt.at = 0;
    if (n == 0) return 0;
    if (!SinkWrite(g_fmt.buffer, n)) {
        g_fmt.writeError = true;
        return 1;
    }
    return 0;
}

int FmtFileRefill() {
    // Unread bytes are discarded, so this is called when the buffer is used up. The answer is 1 at
    // the end of the data as well as when no file is open for reading.
    g_fmt.at = g_fmt.end = 0;
    if (!Reading()) return 1;
    g_fmt.end = SourceRead(g_fmt.buffer, kBufferBytes);
    return g_fmt.end > 0 ? 0 : 1;
}

bool FmtFileIsOpen() { return g_fmt.open; }
bool FmtFileWriting() { return g_fmt.open && g_fmt.writing; }
int FmtFileLastError() { return g_fmt.lastError; }

// ---- reading ----

int FmtFileReadByte() {
    if (!Reading()) return -1;
    if (g_fmt.source == FmtFileSink::kStream) {
        // The stream is read as it stands: its reader may be interleaved
        // with other readers of the same memory.
        uint8_t b = 0;
        return SourceRead(&b, 1) == 1 ? b : -1;
    }
    if (g_fmt.at >= g_fmt.end && FmtFileRefill() != 0) return -1;
    return g_fmt.buffer[g_fmt.at++];
}

// Bytes 0x34, 0x12 give 0x1234. A full word is never negative, so -1 is unambiguous; if the data
// ends after the low byte, that byte is already consumed.
int FmtFileReadWord() {
    int lo = FmtFileReadByte();
    if (lo < 0) return -1;
    int hi = FmtFileReadByte();
    if (hi < 0) return -1;
    return lo | (hi << 8);
}

int FmtFileRead(void* buffer, int n) {
    if (buffer == nullptr || n <= 0 || !Reading()) return 0;
    uint8_t* to = static_cast<uint8_t*>(buffer);
    if (g_fmt.source == FmtFileSink::kStream) return SourceRead(to, n);
    int done = 0;
    while (done < n) {
        if (g_fmt.at >= g_fmt.end && FmtFileRefill() != 0) break;
        // Copies the smaller of what is buffered and what is still wanted. With 24 bytes left in
        // the buffer, a request for 1,500 takes 24, then 1,024, then 452.
        int take = g_fmt.end - g_fmt.at;
        if (take > n - done) take = n - done;
        std::memcpy(to + done, g_fmt.buffer + g_fmt.at, static_cast<size_t>(take));
        g_fmt.at += take;
        done += take;
    }
    return done;
}

// Skips by reading, which works for each source, since not all of them can seek here; it stops
// early at the end of the data.
void FmtFileSkip(int n) {
    uint8_t scratch[256];
    while (n > 0) {
        int got = FmtFileRead(scratch, n < 256 ? n : 256);
        if (got <= 0) return;
        n -= got;
    }
}

// ---- writing ----

int FmtFileWriteByte(int byte) {
    // A write with no file open for writing stores nothing; it only raises the error flag, and the
    // answer is still the byte.
    if (!g_fmt.open || !g_fmt.writing) {
        g_fmt.writeError = true;
        return byte;
    }
    // Byte 1,025 sends out the first 1,024. The flush sets at to 0 even when it fails, so the
    // store below stays inside the buffer.
    if (g_fmt.at >= kBufferBytes) FmtFileFlush();
    g_fmt.buffer[g_fmt.at++] = static_cast<uint8_t>(byte);
    return byte;
}

// The low byte goes first, as FmtFileReadWord expects; bits above the sixteenth are dropped.
void FmtFileWriteWord(int word) {
    FmtFileWriteByte(word & 0xFF);
    FmtFileWriteByte((word >> 8) & 0xFF);
}

void FmtFileWrite(const void* bytes, int n) {
    if (bytes == nullptr || n <= 0) return;
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    for (int i = 0; i < n; ++i) FmtFileWriteByte(from[i]);
}

void FmtFileWriteText(const char* text) {
    // A null text is written as an empty one, a single zero byte, so a reader still finds a
    // terminator.
    if (text == nullptr) text = "";
    FmtFileWrite(text, static_cast<int>(std::strlen(text)) + 1);
}

// ---- system primitives ----

int FmtDosCreate(const char* path, int /*attributes*/) {
    FileSpec spec;
    if (!SpecOf(path, &spec)) return -1;
    FileHandle h;
    uint16_t le = FileOpenReplace(&spec, &h, false);
    return le != 0 ? Failed(le) : h.handle;
}

int FmtDosOpen(const char* path, int access) {
    FileSpec spec;
    if (!SpecOf(path, &spec)) return -1;
    FileHandle h;
    // The low two bits choose the access: kFmtOpenRead is 64, whose low bits are 0, so it reads,
    // while kFmtOpenWrite is 1 and opens for writing.
    uint16_t le = (access & 0x03) == 0 ? FileOpenRead(&spec, &h, false) : FileOpenExisting(&spec, &h, false);
    return le != 0 ? Failed(le) : h.handle;
}

int FmtDosClose(int handle) {
    if (handle < 0 || handle >= kFileNoHandle) return Failed(kFileErrBadName);
    FileHandle h = HandleOf(handle);
    uint16_t le = FileClose(&h);
    return le != 0 ? Failed(le) : 0;
}

int FmtDosRead(int handle, void* buffer, int n) {
    if (handle < 0 || handle >= kFileNoHandle || buffer == nullptr || n < 0) return Failed(kFileErrBadName);
    FileHandle h = HandleOf(handle);
    uint32_t done = 0;
    uint16_t le = FileReadDirect(&h, buffer, static_cast<uint32_t>(n), &done);
    // A short read is a success with a smaller count, so 0 means the end and -1 an error.
    if (le != 0 && le != kFileErrShortRead) return Failed(le);
    return static_cast<int>(done);
}

int FmtDosWrite(int handle, const void* buffer, int n) {
    if (handle < 0 || handle >= kFileNoHandle || buffer == nullptr || n < 0) return Failed(kFileErrBadName);
    FileHandle h = HandleOf(handle);
    uint16_t le = FileWrite(&h, buffer, static_cast<uint32_t>(n));
    return le != 0 ? Failed(le) : n;
}

long FmtDosSeek(int handle, int method, long offset) {
    if (handle < 0 || handle >= kFileNoHandle) return Failed(kFileErrBadName);
    FileHandle h = HandleOf(handle);
    uint16_t le = FileSeek(&h, static_cast<int32_t>(offset), method);
    uint32_t position = 0;
    // The new position is asked for separately, and only after the seek succeeded.
    if (le == 0) le = FileTell(&h, &position);
    return le != 0 ? Failed(le) : static_cast<long>(position);
}

int FmtAnswerZero(int, int) { return 0; }

// Existence is tested by opening for reading, so a file that cannot be opened counts as missing,
// and the failed try changes the kept last error.
bool FmtFileExists(const char* path) {
    int h = FmtDosOpen(path, kFmtOpenRead);
    if (h < 0) return false;
    FmtDosClose(h);
    return true;
}

// ---- pointer codes ----
//
// A value takes the first free slot from code 16 on, and the limit is the
// highest slot in use: a find that scans limit + 1 slots from code 16 then
// meets every value the table holds, whatever was added or removed since.

int FmtCodeAdd(const void* value, FmtCodeTable* table) {
    // No search for duplicates is made: a value added twice takes two slots, so callers look it up
    // first. Once set, the overflow bit refuses each add until FmtCodeTableCheck finds a free
    // slot.
    if (table == nullptr || (table->flags & kFmtCodeOverflow) != 0) return 255;
    for (int i = 0; i < kCodeSlots; ++i) {
        if (table->used[i]) continue;
        table->slots[i] = value;
        table->used[i] = true;
        if (i > table->limit) table->limit = static_cast<uint8_t>(i);
        return kCodeFirst + i;
    }
    table->flags |= kFmtCodeOverflow;
    return 255;
}

namespace {

int ReservedCode(int64_t value) {
    if (value == 0) return 0;
    // The low three bits order the values: -8 gives 0 + 1 = 1 and -1 gives 7 + 1 = 8.
    if (value >= -8 && value <= -1) return static_cast<int>(value & 7) + 1;
    return -1;
}

template <typename Same>
int FindSlot(const FmtCodeTable* table, Same same) {
    if (table == nullptr) return 255;
    int scan = table->limit + 1;
    if (scan > kCodeSlots) scan = kCodeSlots;
    for (int i = 0; i < scan; ++i) {
        // The used flag must be tested too, because a slot that was given up still holds its old
        // value. The lowest matching slot wins.
        if (table->used[i] && same(table->slots[i])) return kCodeFirst + i;
    }
    return 255;
}

}  // namespace

int FmtCodeFind(const void* value, const FmtCodeTable* table) {
    int reserved = ReservedCode(static_cast<int64_t>(reinterpret_cast<intptr_t>(value)));
    if (reserved >= 0) return reserved;
    return FindSlot(table, [value](const void* slot) { return slot == value; });
}

int FmtCodeFindValue(uint32_t value, const FmtCodeTable* table) {
    // The cast to a signed 32-bit value makes 0xFFFFFFF8 read as -8, code 1; without it the
    // reserved values would look like large positive numbers.
    int reserved = ReservedCode(static_cast<int32_t>(value));
    if (reserved >= 0) return reserved;
    return FindSlot(table, [value](const void* slot) { return reinterpret_cast<uintptr_t>(slot) == value; });
}

void FmtCodeTableCheck(FmtCodeTable* table) {
    if (table == nullptr) return;
    table->limit = 0;
    // The table is taken as full until a free slot clears the bit. With slots 0, 1 and 5 in use,
    // giving up 5 brings the limit down to 1.
    table->flags |= kFmtCodeOverflow;
    for (int i = 0; i < kCodeSlots; ++i) {
        if (!table->used[i]) {
            table->flags &= static_cast<uint8_t>(~kFmtCodeOverflow);
        } else if (i > table->limit) {
            table->limit = static_cast<uint8_t>(i);
        }
    }
}

// ---- names ----

const char* FmtPathFileName(const char* path) {
    if (path == nullptr) return "";
    const char* name = path;
    for (const char* p = path; *p != 0; ++p) {
        // The result points into the path itself, just after the last separator, so a path that
        // ends in one gives an empty name.
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    }
    return name;
}

const char* FmtFileExtension(const char* name) {
    // Only the file name part is searched, so a dot in a folder name does not count. Without a dot
    // the result points at the terminator, which lets FmtFileSetExtension take the stem length by
    // subtraction.
    const char* file = FmtPathFileName(name);
    const char* dot = std::strrchr(file, '.');
    return dot != nullptr ? dot : file + std::strlen(file);
}

bool FmtFileSetExtension(char* name, int size, const char* extension) {
    if (name == nullptr || size <= 0 || extension == nullptr) return false;
    size_t stem = static_cast<size_t>(FmtFileExtension(name) - name);
    const char* add = extension[0] == '.' ? extension + 1 : extension;
    // Counts stem, dot, extension and terminator: "A.FMT" with ".CW1" needs 1 + 1 + 3 + 1 = 6
    // bytes. The check comes before any change, so a refused name is left whole.
    size_t need = stem + (add[0] != 0 ? 1 + std::strlen(add) : 0) + 1;
    if (need > static_cast<size_t>(size)) return false;
    name[stem] = 0;
    if (add[0] != 0) {
        name[stem] = '.';
        std::strcpy(name + stem + 1, add);
    }
    return true;
}

void FmtFileAddExtension(const char* name, const char* extension, char* out, int size) {
    if (out == nullptr || size <= 0) return;
    out[0] = 0;
    if (name == nullptr) return;
    size_t length = std::strlen(name);
    // A name that would not fit is given back empty, never cut.
    if (length + 1 > static_cast<size_t>(size)) return;
    std::memcpy(out, name, length + 1);
    // A name that already has an extension is kept as it is. When the new one does not fit, out
    // still holds the bare name and is emptied.
    if (FmtFileExtension(out)[0] == 0 && extension != nullptr && !FmtFileSetExtension(out, size, extension)) out[0] = 0;
}

int FmtWorksheetReadOnly(const char* companion, bool checkOpen) {
    if (companion == nullptr) return 0;
    char worksheet[kFileSpecTextMax + 1];
    size_t length = std::strlen(companion);
    if (length + 1 > sizeof worksheet) return 0;
    std::memcpy(worksheet, companion, length + 1);
    const char* ext = FmtFileExtension(worksheet);
    const char* to = nullptr;
    if (SameText(ext, ".FMT") || SameText(ext, ".FMC")) {
        to = ".CW1";
    } else if (SameText(ext, ".FC3")) {
        to = ".CW3";
    }
    if (to == nullptr || !FmtFileSetExtension(worksheet, sizeof worksheet, to)) return 0;
    // A missing worksheet must be ruled out first, or the failed open below would report it as
    // read-only.
    if (!FmtFileExists(worksheet)) return 0;
    if (checkOpen) {
        FileSpec spec;
        FileId id = -1;
        // The program's own current file could fail the exclusive open below although it is not
        // read-only, so it is answered before the try.
        if (SpecOf(worksheet, &spec) && FileFindOpen(&spec, &id) == 1 && id == FileCurrent()) return 0;
    }
    // Opening for writing is the whole test; nothing is written, and the handle is closed at once.
    int h = FmtDosOpen(worksheet, kFmtOpenWrite);
    if (h < 0) return 1;
    FmtDosClose(h);
    return 0;
}

int FmtCompanionCheck(const char* companion, bool checkOpen) {
    return FmtWorksheetReadOnly(companion, checkOpen) == 1 ? kErrWorksheetReadOnly : 0;
}
