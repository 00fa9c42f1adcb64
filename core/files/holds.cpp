#include "core/files/holds.h"

#include <cstdio>
#include <cstring>
#include <list>

#include "core/app/hooks.h"
#include "core/files/links.h"
#include "core/memory/blklist.h"
#include "core/memory/farmem.h"
#include "core/undo/undo.h"

namespace {

struct PerFile {
    FileId number = -1;
    uint16_t held = 0;
    FileHandle hold;
    bool holdCreated = false;
    uint16_t locked = 0;
    uint16_t reserved = 0;
    uint8_t sealDigest[kFilePasswordBytes] = {};
    bool passwordFlag = false;
    uint8_t passwordKey[kFilePasswordBytes] = {};
    uint16_t saveAllowed = 1;
    uint16_t keptOnDisk = 0;
    uint32_t size = 0;
    uint16_t date[3] = {0, 1, 1};
    uint16_t time[3] = {0, 0, 0};
};

// The program-wide state of an open in progress; saved at the start of a
// preparation and restored when it fails.
struct OpenState {
    uint16_t sheetCount = 0;
    uint16_t headerFlags = 0;
    bool holdTaken = false;
    bool holdCreated = false;
    bool reopen = false;
    bool autoSave = false;
    FileInfo info = {};
    bool infoValid = false;
    WsHeader header;
    FileSpec spec = {};
};

// A list, so that a record stays where it is while others come and go.
std::list<PerFile> gFiles;
OpenState gOpen;
OpenState gSaved;
FileOpenHooks gHooks;
FileId gWorking = 0;
bool gOptionCw4 = false;
uint16_t gOptionTranslator = 0;
bool gPendingFlag = false;
uint8_t gPendingKey[kFilePasswordBytes] = {};
FileReadState gRead = {};

PerFile* Find(FileId n) {
    for (auto& f : gFiles) {
        if (f.number == n) {
            return &f;
        }
    }
    return nullptr;
}

// The record of an open file, made on first use; null for a number that is
// not open.
PerFile* Rec(FileId n) {
    if (!FileIsOpenNumber(n)) {
        return nullptr;
    }
    if (PerFile* f = Find(n)) {
        return f;
    }
    gFiles.push_back(PerFile{});
    gFiles.back().number = n;
    return &gFiles.back();
}

// ---- Seal digest: SHA-256 of a fixed prefix and the text, cut to 16 bytes ----

struct Sha256 {
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    uint8_t block[64] = {};
    uint32_t used = 0;
    uint64_t bits = 0;

    static uint32_t Rot(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

    void Compress() {
        static const uint32_t k[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
        uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            w[i] = (static_cast<uint32_t>(block[4 * i]) << 24) | (static_cast<uint32_t>(block[4 * i + 1]) << 16) |
                   (static_cast<uint32_t>(block[4 * i + 2]) << 8) | block[4 * i + 3];
        }
        for (int i = 16; i < 64; ++i) {
            uint32_t s0 = Rot(w[i - 15], 7) ^ Rot(w[i - 15], 18) ^ (w[i - 15] >> 3);
            uint32_t s1 = Rot(w[i - 2], 17) ^ Rot(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            uint32_t s1 = Rot(e, 6) ^ Rot(e, 11) ^ Rot(e, 25);
            uint32_t ch = (e & f) ^ (~e & g);
            uint32_t t1 = hh + s1 + ch + k[i] + w[i];
            uint32_t s0 = Rot(a, 2) ^ Rot(a, 13) ^ Rot(a, 22);
            uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
            uint32_t t2 = s0 + maj;
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
    }
    void Add(const void* data, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) {
            block[used++] = p[i];
            bits += 8;
            if (used == 64) {
                Compress();
                used = 0;
            }
        }
    }
    void Finish(uint8_t out[32]) {
        uint64_t total = bits;
        uint8_t pad = 0x80;
        Add(&pad, 1);
        uint8_t zero = 0;
        while (used != 56) {
            Add(&zero, 1);
        }
        uint8_t len[8];
        for (int i = 0; i < 8; ++i) {
            len[i] = static_cast<uint8_t>(total >> (56 - 8 * i));
        }
        Add(len, 8);
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 4; ++j) {
                out[4 * i + j] = static_cast<uint8_t>(h[i] >> (24 - 8 * j));
            }
        }
    }
};

void SealDigest(const char* password, uint8_t out[kFilePasswordBytes]) {
    // The text counts up to 16 bytes, as the record kept it.
    char text[kFilePasswordBytes] = {};
    if (password) {
        size_t n = strnlen(password, kFilePasswordBytes);
        std::memcpy(text, password, n);
    }
    Sha256 sha;
    static const char kPrefix[] = "calcora seal v1";
    sha.Add(kPrefix, sizeof kPrefix);
    sha.Add(text, sizeof text);
    uint8_t full[32];
    sha.Finish(full);
    std::memcpy(out, full, kFilePasswordBytes);
    volatile char* wipe = text;
    for (size_t i = 0; i < sizeof text; ++i) {
        wipe[i] = 0;
    }
}

bool SameDigest(const uint8_t* a, const uint8_t* b) {
    uint8_t diff = 0;
    for (int i = 0; i < kFilePasswordBytes; ++i) {
        diff = static_cast<uint8_t>(diff | (a[i] ^ b[i]));
    }
    return diff == 0;
}

ErrCode Undoable(ErrCode e) { return e == kErrUndoNotRecording ? kErrOk : e; }

// ---- Undo replays ----

void ReplaySeal(void* payload, uint16_t size) {
    if (size < 6 + kFilePasswordBytes) {
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    PerFile* f = Rec(static_cast<FileId>(MemRd16(p)));
    if (!f) {
        return;
    }
    f->locked = MemRd16(p + 2);
    f->reserved = MemRd16(p + 4);
    std::memcpy(f->sealDigest, p + 6, kFilePasswordBytes);
    FileSetLocked(f->number, f->locked != 0);
}

void ReplaySaveAllowed(void* payload, uint16_t size) {
    if (size < 4) {
        return;
    }
    if (PerFile* f = Rec(static_cast<FileId>(MemRd16(payload)))) {
        f->saveAllowed = MemRd16(static_cast<uint8_t*>(payload) + 2);
    }
}

void ReplayHold(void* payload, uint16_t size) {
    if (size < 4) {
        return;
    }
    PerFile* f = Rec(static_cast<FileId>(MemRd16(payload)));
    if (!f) {
        return;
    }
    uint16_t wasHeld = MemRd16(static_cast<uint8_t*>(payload) + 2);
    FileSpec spec;
    const char* path = FilePath(f->number);
    if (wasHeld && !f->held && path[0] && FileSpecFromText(&spec, path) == kErrOk) {
        if (FileOpenHeld(&spec, &f->hold, false) == 0) {
            f->held = 1;
        }
    } else if (!wasHeld && f->held) {
        f->held = 0;
        FileRelease(&f->hold);
    }
}

ErrCode RecordSeal(const PerFile* f) {
    uint8_t rec[6 + kFilePasswordBytes];
    MemWr16(rec, static_cast<uint16_t>(f->number));
    MemWr16(rec + 2, f->locked);
    MemWr16(rec + 4, f->reserved);
    std::memcpy(rec + 6, f->sealDigest, kFilePasswordBytes);
    return Undoable(UndoRecordBytes(kUndoSeal, rec, sizeof rec));
}

ErrCode RecordWord(uint16_t type, FileId n, uint16_t value) {
    uint8_t rec[4];
    MemWr16(rec, static_cast<uint16_t>(n));
    MemWr16(rec + 2, value);
    return Undoable(UndoRecordBytes(type, rec, sizeof rec));
}

bool SpecOfFile(FileId n, FileSpec* spec) {
    const char* p = FilePath(n);
    return p && p[0] && FileSpecFromText(spec, p) == kErrOk;
}

bool FileOnDiskEmpty(const FileSpec* spec) {
    FileInfo info;
    return FileGetInfo(spec, &info) == 0 && info.size == 0;
}

void CloseCurrent() {
    FileHandle* cur = FileCurrentHandle();
    if (gOpen.reopen) {
        // The working file's hold stays open: only forget it here.
        *cur = FileHandle{};
        return;
    }
    FileCloseForce(cur);
}

ErrCode Fail(ErrCode e) {
    FileHandle* cur = FileCurrentHandle();
    if (!FileHandleIsClosed(*cur)) {
        CloseCurrent();
    }
    if (gOpen.holdCreated) {
        FileSpec s;
        FileSpecCopy(&s, &gOpen.spec);
        if (FileOnDiskEmpty(&s)) {
            FileDelete(&s);
        }
    }
    gOpen = gSaved;
    return e;
}

}  // namespace

void FileSetOpenHooks(const FileOpenHooks& hooks) { gHooks = hooks; }

void FileHoldsInit() {
    UndoRegisterType(kUndoSeal, ReplaySeal);
    UndoRegisterType(kUndoSaveAllowed, ReplaySaveAllowed);
    UndoRegisterType(kUndoHold, ReplayHold);
}

void FileHoldsReset() {
    for (auto& f : gFiles) {
        FileRelease(&f.hold);
    }
    gFiles.clear();
    gOpen = OpenState{};
    gSaved = OpenState{};
    gWorking = 0;
    FilePendingPasswordClear();
}

void FileSetWorking(FileId n) { gWorking = n; }
FileId FileWorking() { return FileIsOpenNumber(gWorking) ? gWorking : FileNumberAt(0); }
void FileSetOpenOptions(bool checkWithCw4, uint16_t translatorExt) {
    gOptionCw4 = checkWithCw4;
    gOptionTranslator = translatorExt;
}

FileId FileIsOpenBySpec(const FileSpec* spec) {
    FileSpec canon;
    FileSpecCopy(&canon, spec);
    if (!FileSpecIsEmpty(spec) && spec->text[0] != '~') {
        FileTruePath(spec, &canon);
    }
    for (int i = 0; i < FileCount(); ++i) {
        FileId n = FileNumberAt(i);
        FileSpec s;
        if (SpecOfFile(n, &s) && FileSpecEqual(&s, &canon)) {
            return n;
        }
    }
    return -1;
}

ErrCode FileOpenPrepare(int mode, const char* name) {
    if (gHooks.dataExchangeActive && gHooks.dataExchangeActive() && EventBeforeBit(kEventOpenRequest)) {
        uint16_t a = EventNotify(kEventOpenRequest, name);
        if (a && a != 1) {
            return a;
        }
    }
    gSaved = gOpen;
    gOpen.reopen = false;
    gOpen.holdTaken = false;
    gOpen.holdCreated = false;
    gOpen.autoSave = gHooks.autoSaveOn && gHooks.autoSaveOn();
    FileId working = FileWorking();

    FileSpec* spec = FileOpenSpec();
    ErrCode e = FileFindWithDefaults(name, spec, nullptr, false);
    if (e) {
        gOpen = gSaved;
        return e;
    }
    FileSpec probe;
    FileSpecCopy(&probe, spec);
    if (gOptionCw4 && spec->extLen) {
        FileSpecSetExt(&probe, nullptr, FileText(3331), true);
    }
    FileId already = FileIsOpenBySpec(&probe);
    if (gOptionCw4 && spec->extLen) {
        FileFindWithDefaults(name, spec, nullptr, true);
    }
    if (gOptionTranslator == 1) {
        char ext[8];
        FileSpecText(ext, spec, 3);
        if (std::strcmp(ext, FileText(3393)) == 0 || std::strcmp(ext, FileText(3398)) == 0) {
            FileFindWithDefaults(name, spec, ext, true);
        }
    }
    FileSpecCopy(&gOpen.spec, spec);
    FileHandle* cur = FileCurrentHandle();
    if (already >= 0) {
        if (mode == 0 || already != working) {
            gOpen = gSaved;
            return kErrFileIsOpen;
        }
        PerFile* w = Rec(working);
        if (w && w->held) {
            gOpen.reopen = true;
            *cur = w->hold;
        }
    }
    if (gHooks.recalcPending) {
        gHooks.recalcPending();
    }
    gOpen.infoValid = FileGetInfo(spec, &gOpen.info) == 0;
    if (!gOpen.reopen) {
        bool existed = FileExists(spec) == 0;
        if (FileOpenHeld(spec, cur, false) == 0) {
            gOpen.holdTaken = true;
            gOpen.holdCreated = !existed;
        }
    }
    uint16_t le = FileOpenRead(spec, cur, true);
    if (le) {
        return Fail(FileErrorToMessage(le));
    }
    WsHeader header;
    e = gHooks.identify ? gHooks.identify(cur, &header) : kErrLinkNotWorksheet;
    if (e == kErrOk || e == kErrNeedsPassword) {
        gOpen.header = header;
        gOpen.sheetCount = static_cast<uint16_t>(header.lastSheet >= header.firstSheet
                                                     ? header.lastSheet - header.firstSheet + 1
                                                     : 1);
        gOpen.headerFlags = header.flags;
        int replaced = mode == 1 ? FileSheetSpan(working) : 0;
        int inUse = SheetLastInUse() + 1;
        if (inUse + gOpen.sheetCount - replaced > kMaxSheetsInAll) {
            return Fail(kErrTooManySheets);
        }
        bool reservedByOther = (header.flags & kWsHeaderReserved) && !gOpen.reopen;
        if (e == kErrNeedsPassword || reservedByOther) {
            if (!FileImageActive()) {
                CloseCurrent();
            }
            return 2;
        }
        return kErrOk;
    }
    if (!gOpen.reopen && gHooks.loadForeignAddin) {
        gHooks.loadForeignAddin();
    }
    return Fail(e);
}

ErrCode FileOpenStartup(const char* name) {
    FilePendingPasswordClear();
    return FileOpenPrepare(1, name);
}

ErrCode FileOpenByName(const char* name) { return FileOpenPrepare(0, name); }

ErrCode FileOpenAtStart(const char* commandLineFile, uint16_t startupOptions) {
    bool fromCommandLine = commandLineFile && commandLineFile[0];
    FileSpec s;
    ErrCode e = fromCommandLine ? FileFindWithDefaults(commandLineFile, &s, nullptr, false)
                                : FileFindWithDefaults(FileText(3384), &s, nullptr, false);
    if (e == kErrFileNoFile) {
        return kErrOk;   // nothing to open, and nothing to say
    }
    if (e) {
        return e;
    }
    if (FileIsInUse(&s, 0) || FileIsPasswordProtected(&s, 0)) {
        if (fromCommandLine && (startupOptions & 0x10)) {
            return kErrOk;
        }
        if (gHooks.showClassicPanel && !(gHooks.macroRunning && gHooks.macroRunning())) {
            gHooks.showClassicPanel();
        }
    }
    char text[kFileSpecBytes];
    FileSpecText(text, &s, 0);
    e = FileOpenStartup(text);
    if (e == kErrOk && gHooks.startupView) {
        gHooks.startupView();
    }
    return e;
}

void FileOpenTakeHold(FileId n) {
    PerFile* f = Rec(n);
    FileHandle* cur = FileCurrentHandle();
    if (!f) {
        return;
    }
    if (gOpen.holdTaken && (cur->flags & kFileHeld)) {
        FileRelease(&f->hold);
        f->hold = *cur;
        f->held = 1;
        f->holdCreated = gOpen.holdCreated;
        // The reader keeps reading through its own copy; the close of that
        // copy leaves a held handle open.
    }
    if (gOpen.infoValid) {
        f->size = gOpen.info.size;
        f->date[0] = gOpen.info.year;
        f->date[1] = gOpen.info.month;
        f->date[2] = gOpen.info.day;
        f->time[0] = gOpen.info.hour;
        f->time[1] = gOpen.info.minute;
        f->time[2] = gOpen.info.second;
    }
    f->passwordFlag = gPendingFlag;
    std::memcpy(f->passwordKey, gPendingKey, kFilePasswordBytes);
    FilePendingPasswordClear();
}

const WsHeader& FileOpenHeader() { return gOpen.header; }
uint16_t FileOpenSheetCount() { return gOpen.sheetCount; }
void FileOpenRestoreState() { gOpen = gSaved; }

int FileIsPasswordProtected(const FileSpec* spec, int kind) {
    FileSpec s;
    if (FileResolveByKind(spec, kind, &s) || !gHooks.identify) {
        return 0;
    }
    FileHandle h;
    FileHandle* cur = FileCurrentHandle();
    if (!FileHandleIsClosed(*cur) || FileOpenRead(&s, &h, false)) {
        return 0;
    }
    *cur = h;
    WsHeader header;
    ErrCode e = gHooks.identify(cur, &header);
    FileCloseForce(cur);
    return e == kErrNeedsPassword ? 1 : 0;
}

int FileIsReservedByOther(const FileSpec* spec, int kind) {
    FileSpec s;
    if (FileResolveByKind(spec, kind, &s) || !gHooks.identify) {
        return 0;
    }
    FileId n = FileIsOpenBySpec(&s);
    if (n >= 0 && FileHoldIsOn(n)) {
        return 0;
    }
    FileHandle h;
    FileHandle* cur = FileCurrentHandle();
    if (!FileHandleIsClosed(*cur) || FileOpenRead(&s, &h, false)) {
        return 0;
    }
    *cur = h;
    WsHeader header;
    ErrCode e = gHooks.identify(cur, &header);
    FileCloseForce(cur);
    return (e == kErrOk || e == kErrNeedsPassword) && (header.flags & kWsHeaderSealed) ? 1 : 0;
}

// ---- Holds ----

ErrCode FileSetHold(FileId n, bool on, bool create) {
    PerFile* f = Rec(n);
    if (!f) {
        return kErrHoldNoPath;
    }
    if (on) {
        FileSpec spec;
        if (!SpecOfFile(n, &spec)) {
            return kErrHoldNoPath;
        }
        if (f->held) {
            return kErrHeldAlready;
        }
        bool existed = FileExists(&spec) == 0;
        uint16_t le = FileOpenHeld(&spec, &f->hold, create);
        if (le) {
            return FileErrorToMessage(le);
        }
        ErrCode u = RecordWord(kUndoHold, n, 0);
        if (u) {
            FileRelease(&f->hold);
            return u;
        }
        f->held = 1;
        f->holdCreated = !existed;
        return kErrOk;
    }
    if (!f->held) {
        return kErrOk;
    }
    ErrCode u = RecordWord(kUndoHold, n, 1);
    if (u) {
        return u;
    }
    f->held = 0;
    FileRelease(&f->hold);
    FileSpec spec;
    // Only a file that the hold itself created, and that is still empty,
    // goes again; a user's empty file stays.
    if (!f->keptOnDisk && f->size == 0 && f->holdCreated && SpecOfFile(n, &spec) && FileOnDiskEmpty(&spec)) {
        FileDelete(&spec);
    }
    f->holdCreated = false;
    return kErrOk;
}

bool FileHoldIsOn(FileId n) {
    PerFile* f = Rec(n);
    return f && f->held;
}

FileHandle* FileHoldHandle(FileId n) {
    PerFile* f = Rec(n);
    return f ? &f->hold : nullptr;
}

void FileSetKeptOnDisk(FileId n, uint16_t value) {
    if (PerFile* f = Rec(n)) {
        f->keptOnDisk = value;
    }
}

void FileHoldTearDown(FileId n) {
    PerFile* f = Find(n);
    if (!f) {
        return;
    }
    FileSpec spec;
    bool hasSpec = SpecOfFile(n, &spec);
    if (f->held) {
        FileHandle* cur = FileCurrentHandle();
        if (cur->handle == f->hold.handle) {
            *cur = FileHandle{};
        }
        FileRelease(&f->hold);
    }
    if (!f->keptOnDisk && f->size == 0 && f->holdCreated && hasSpec && FileOnDiskEmpty(&spec)) {
        FileDelete(&spec);
    }
    gFiles.remove_if([n](const PerFile& p) { return p.number == n; });
}

// ---- Seals and reservations ----

ErrCode FileSetSeal(FileId n, const char* password, uint16_t value, bool reserve) {
    PerFile* f = Rec(n);
    if (!f) {
        return kErrHoldNoPath;
    }
    uint16_t event = reserve ? kEventReserve : kEventSeal;
    struct {
        const char* path;
        uint16_t value;
    } args{FilePath(n), value};
    if (EventBeforeBit(event)) {
        uint16_t a = EventNotify(event, &args);
        if (a == 1) {
            return kErrOk;
        }
        if (a) {
            return a;
        }
    }
    ErrCode result = kErrOk;
    uint8_t digest[kFilePasswordBytes];
    SealDigest(password, digest);
    if (value != 0) {
        result = RecordSeal(f);
        if (!result) {
            std::memcpy(f->sealDigest, digest, kFilePasswordBytes);
            if (reserve) {
                f->reserved = value;
            } else {
                f->locked = value;
                FileSetLocked(n, true);
                if (gHooks.clearDrawSelection) {
                    gHooks.clearDrawSelection();
                }
            }
        }
    } else if (!SameDigest(digest, f->sealDigest)) {
        result = kErrWrongPassword;
    } else {
        result = RecordSeal(f);
        if (!result) {
            f->locked = 0;
            f->reserved = 0;
            FileSetLocked(n, false);
        }
    }
    if (EventAfterBit(event)) {
        result = EventNotifyPost(event, result, &args);
    }
    return result;
}

ErrCode FileSeal(FileId n, const char* password, uint16_t value) { return FileSetSeal(n, password, value, false); }
ErrCode FileReserve(FileId n, const char* password, uint16_t value) { return FileSetSeal(n, password, value, true); }

uint16_t FileLockedWord(FileId n) {
    PerFile* f = Rec(n);
    return f ? f->locked : 0;
}
uint16_t FileReservedWord(FileId n) {
    PerFile* f = Rec(n);
    return f ? f->reserved : 0;
}
bool FileSealOrReserveSet(FileId n) { return FileLockedWord(n) || FileReservedWord(n); }

ErrCode FileSetSaveAllowed(FileId n, uint16_t value) {
    PerFile* f = Rec(n);
    if (!f) {
        return kErrHoldNoPath;
    }
    if (f->locked || f->reserved) {
        return kErrFileSealed;
    }
    ErrCode u = RecordWord(kUndoSaveAllowed, n, f->saveAllowed);
    if (u) {
        return u;
    }
    f->saveAllowed = value;
    return kErrOk;
}

uint16_t FileGetSaveAllowed(FileId n) {
    PerFile* f = Rec(n);
    return f ? f->saveAllowed : 0;
}

int FileCurrentIsLocked() { return FileSealOrReserveSet(FileWorking()) ? 1 : 0; }
ErrCode FileCurrentLockMessage() { return FileLockedWord(FileWorking()) ? kErrFileSealed : kErrOk; }
ErrCode FileSheetFileLocked(int sheet) {
    return FileSealOrReserveSet(FileOfSheet(sheet)) ? kErrSheetFileLocked : kErrOk;
}
ErrCode FileSheetFileNotLocked(int sheet) {
    return FileSealOrReserveSet(FileOfSheet(sheet)) ? kErrOk : kErrSheetFileNotLocked;
}

// ---- Passwords of files ----

ErrCode FileSetPassword(FileId n, bool flag, const uint8_t key[kFilePasswordBytes]) {
    PerFile* f = Rec(n);
    if (!f) {
        return kErrHoldNoPath;
    }
    f->passwordFlag = flag;
    if (key) {
        std::memcpy(f->passwordKey, key, kFilePasswordBytes);
    } else {
        std::memset(f->passwordKey, 0, kFilePasswordBytes);
    }
    return kErrOk;
}

bool FileGetPassword(FileId n, bool* flag, uint8_t key[kFilePasswordBytes]) {
    PerFile* f = Rec(n);
    *flag = f ? f->passwordFlag : false;
    if (key) {
        if (f) {
            std::memcpy(key, f->passwordKey, kFilePasswordBytes);
        } else {
            std::memset(key, 0, kFilePasswordBytes);
        }
    }
    return f != nullptr;
}

void FilePendingPasswordSet(bool flag, const uint8_t key[kFilePasswordBytes]) {
    gPendingFlag = flag;
    if (key) {
        std::memcpy(gPendingKey, key, kFilePasswordBytes);
    }
}

void FilePendingPasswordClear() {
    gPendingFlag = false;
    volatile uint8_t* k = gPendingKey;
    for (int i = 0; i < kFilePasswordBytes; ++i) {
        k[i] = 0;
    }
}

// ---- Read bracket ----

FileReadState* FileReadStateGet() { return &gRead; }

void FileReadRangeBegin(uint8_t save[10], FileId n) {
    save[0] = gRead.newSheets;
    save[1] = gRead.lastSheet;
    MemWr32(save + 2, gRead.startCell);
    MemWr32(save + 6, gRead.endCell);
    int first = FileFirstSheet(n);
    int last = FileLastSheetIndex(n);
    if (first < 0) {
        return;
    }
    gRead.firstSheet = static_cast<uint8_t>(first);
    gRead.lastSheet = static_cast<uint8_t>(last);
    gRead.startCell = static_cast<uint32_t>(first) << 16;
    gRead.endCell = (0xFFu << 24) | (static_cast<uint32_t>(last) << 16) | 8191u;
}

void FileReadRangeEnd(const uint8_t save[10]) {
    gRead.newSheets = save[0];
    gRead.lastSheet = save[1];
    gRead.startCell = MemRd32(save + 2);
    gRead.endCell = MemRd32(save + 6);
    gRead.firstSheet = static_cast<uint8_t>((gRead.startCell >> 16) & 0xFF);
}

// ---- Open-files list ----

ErrCode FileListForDialog(BlkList* list) {
    BlkListIter it;
    BlkListIterInit(-1, &it, list);
    uint16_t size = BlkListElementSize(list, -1);
    for (int i = 0; i < FileCount(); ++i) {
        FileId n = FileNumberAt(i);
        uint8_t e[kFileListEntry] = {};
        FileSpec s;
        char name[kFileSpecBytes];
        if (SpecOfFile(n, &s)) {
            FileSpecText(name, &s, 1);
        } else {
            std::snprintf(name, sizeof name, "%s", FileText(3353));
        }
        std::memcpy(e, name, strnlen(name, 13));
        PerFile* f = Rec(n);
        for (int k = 0; k < 3; ++k) {
            MemWr16(e + 14 + 2 * k, f ? f->date[k] : 0);
            MemWr16(e + 20 + 2 * k, f ? f->time[k] : 0);
        }
        MemWr32(e + 26, f ? f->size : 0);
        MemWr16(e + 30, f ? f->held : 0);
        MemWr16(e + 32, static_cast<uint16_t>(FileLastSheetIndex(n)));
        MemWr16(e + 34, static_cast<uint16_t>(n));
        MemWr16(e + 36, static_cast<uint16_t>(FileSheetSpan(n)));
        bool data = FileIsModified(n) || (gHooks.fileHasData && gHooks.fileHasData(n));
        MemWr16(e + 38, data ? 1 : 0);
        void* slot = BlkListAppend(&it);
        if (!slot) {
            return kErrMemFull;
        }
        std::memcpy(slot, e, size < kFileListEntry ? size : kFileListEntry);
    }
    return kErrOk;
}

int FileListRow(BlkList* list, uint16_t index, char* buffer) {
    std::memset(buffer, ' ', kFileListRowWidth);
    buffer[kFileListRowWidth] = 0;
    if (!list || index >= BlkListCount(-1, list) || BlkListElementSize(list, -1) < kFileListEntry) {
        return kFileListRowWidth;
    }
    BlkListIter it;
    BlkListIterInit(-1, &it, list);
    BlkListIterSeek(&it, index);
    const uint8_t* e = static_cast<const uint8_t*>(BlkListIterCurrent(&it));
    if (!e) {
        return kFileListRowWidth;
    }
    auto put = [&](int column, const char* text, int width) {
        for (int i = 0; i < width && text[i] && column + i < kFileListRowWidth; ++i) {
            buffer[column + i] = text[i];
        }
    };
    char field[32];
    std::snprintf(field, sizeof field, "%.13s", reinterpret_cast<const char*>(e));
    put(0, field, 13);
    uint16_t year = MemRd16(e + 14), month = MemRd16(e + 16), day = MemRd16(e + 18);
    if (gHooks.dateText) {
        gHooks.dateText(year, month, day, field, sizeof field);
    } else {
        std::snprintf(field, sizeof field, "%02u.%02u.%04u", day, month, 1900u + year);
    }
    put(14, field, 12);
    std::snprintf(field, sizeof field, "%02u:%02u:%02u", MemRd16(e + 20), MemRd16(e + 22), MemRd16(e + 24));
    put(27, field, 12);
    std::snprintf(field, sizeof field, "%u", MemRd32(e + 26));
    put(40, field, 14);
    std::snprintf(field, sizeof field, "%u", MemRd16(e + 36));
    put(55, field, 4);
    put(60, FileText(MemRd16(e + 38) ? 3362 : 3363), 6);
    put(67, FileText(MemRd16(e + 30) ? 3364 : 3365), 7);
    return kFileListRowWidth;
}
