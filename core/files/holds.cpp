/*
 * Prepares the opening of worksheet files and keeps each open file's hold, seal, reservation and
 * password. FileOpenPrepare finds the file, tries to hold it, reads its header and leaves the
 * results in gOpen. FileOpenFillTemplate then describes the file for a new record, and
 * FileOpenTakeHold moves the hold, the disk information and the pending password into that record.
 * gSaved has the state from before the preparation, and a failed open goes back to it. Hold and
 * seal changes made through FileSetHold and FileSetSeal are recorded for undo first, and the
 * replays near the top apply those records.
 */
#include "core/files/holds.h"

#include <cstdio>
#include <cstring>

#include "core/app/hooks.h"
#include "core/files/links.h"
#include "core/memory/blklist.h"
#include "core/memory/farmem.h"
#include "core/undo/undo.h"

namespace {

// The program-wide state of an open in progress; saved at the start of a
// preparation and restored when it fails. Everything that belongs to one
// open file lives in that file's record of the open-file list.
struct OpenState {
    uint16_t sheetCount = 0;
    uint16_t headerFlags = 0;
    bool holdTaken = false;
    // True when the file was absent before the hold was tried. Fail may then delete it if it is
    // empty, and the record's kept-on-disk word is not set for it.
    bool holdCreated = false;
    // True while the held working file is opened over itself. The current handle is then a copy of
    // that file's own hold, so closing it would end the hold.
    bool reopen = false;
    bool autoSave = false;
    FileInfo info = {};
    bool infoValid = false;
    WsHeader header;
    FileSpec spec = {};
};

// There is one level of saved state only: a second preparation overwrites gSaved. Code that opens
// another file in the middle of an open needs a FileOpenStateKeeper around it.
OpenState gOpen;
OpenState gSaved;
FileOpenHooks gHooks;
FileId gWorking = 0;
bool gOptionCw4 = false;
uint16_t gOptionTranslator = 0;
bool gPendingFlag = false;
// Flag and key wait here until a record takes them; they belong to no file yet, and Clear must run
// before an unrelated open.
uint8_t gPendingKey[kFilePasswordBytes] = {};
FileReadState gRead = {};
char gTemplatePath[kFileSpecBytes] = {};

// Answers a copy. After releasing or changing it, the caller must put the new state back with
// StoreHold, or the record keeps a stale handle.
FileHandle HoldOf(FileId n) {
    FileHandle h;
    FileGetHoldHandle(n, &h.handle, &h.flags);
    return h;
}

void StoreHold(FileId n, const FileHandle& h) { FileStoreHoldHandle(n, h.handle, h.flags); }

// The lock password as the record and the worksheet file keep it: the text,
// at most 16 bytes, zero-padded.
void PasswordField(const char* password, uint8_t out[kFilePasswordBytes]) {
    std::memset(out, 0, kFilePasswordBytes);
    if (password) {
        // A password of 20 bytes keeps its first 16, and then no terminating zero is stored, so
        // the field must be handled by length and not as a string.
        std::memcpy(out, password, strnlen(password, kFilePasswordBytes));
    }
}

// Compares all 16 bytes whatever differs first.
bool SamePassword(const uint8_t* a, const uint8_t* b) {
    uint8_t diff = 0;
    for (int i = 0; i < kFilePasswordBytes; ++i) {
        diff = static_cast<uint8_t>(diff | (a[i] ^ b[i]));
    }
    return diff == 0;
}

void Wipe(uint8_t* bytes, size_t n) {
    // The volatile pointer keeps the compiler from dropping these writes to buffers that are not
    // read again.
    volatile uint8_t* p = bytes;
    for (size_t i = 0; i < n; ++i) {
        p[i] = 0;
    }
}

// Undo that is not recording is no reason to refuse a change: the change goes ahead without a
// record. Other errors pass through and stop it.
ErrCode Undoable(ErrCode e) { return e == kErrUndoNotRecording ? kErrOk : e; }

bool SpecOfFile(FileId n, FileSpec* spec) {
    const char* p = FileGetPath(n);
    return p && p[0] && FileSpecFromText(spec, p) == kErrOk;
}

// False also when the file information cannot be read, so a missing file does not count as empty.
bool FileOnDiskEmpty(const FileSpec* spec) {
    FileInfo info;
    return FileGetInfo(spec, &info) == 0 && info.size == 0;
}

// After a hold ends: a file that was empty when it came and is empty on disk
// now goes, unless the kept-on-disk word says it stays. A file that was on
// disk before the program held it has that word set, so a user's empty file
// is never deleted.
void DeleteIfLeftEmpty(FileId n) {
    FileSpec spec;
    // The recorded size and the size on disk must both be zero; data written by someone else since
    // the open therefore keeps the file.
    if (FileGetWord16(n) == 0 && FileGetSize(n) == 0 && SpecOfFile(n, &spec) && FileOnDiskEmpty(&spec)) {
        FileDelete(&spec);
    }
}

// ---- Undo replays ----

// Type 10: {file number, locked word, reserved word, 16-byte lock password}.
constexpr uint16_t kSealRecordBytes = 6 + kFilePasswordBytes;

// Puts the words and password back directly, without events or a password check. A short record,
// or one whose file has been closed since, is ignored.
void ReplaySeal(void* payload, uint16_t size) {
    if (size < kSealRecordBytes) {
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    FileId n = static_cast<FileId>(MemRd16(p));
    if (!FileIsOpenNumber(n)) {
        return;
    }
    FileSetLockWords(n, MemRd16(p + 2), MemRd16(p + 4));
    FileSetLockPassword(n, p + 6);
}

// Type 45: {file number, held word before}. The hold itself is taken again
// or released, not only the word.
void ReplayHold(void* payload, uint16_t size) {
    if (size < 4) {
        return;
    }
    FileId n = static_cast<FileId>(MemRd16(payload));
    if (!FileIsOpenNumber(n)) {
        return;
    }
    uint16_t wasHeld = MemRd16(static_cast<uint8_t*>(payload) + 2);
    // The present state is compared with the recorded one, so a file that is already in the wanted
    // state is left alone.
    bool held = FileGetHoldFlag(n) != 0;
    FileSpec spec;
    if (wasHeld && !held && SpecOfFile(n, &spec)) {
        FileHandle h;
        // If the file cannot be held again, the flag stays 0 and the record goes on without a
        // hold.
        if (FileOpenHeld(&spec, &h, false) == 0) {
            StoreHold(n, h);
            FileSetHoldFlag(n, 1);
        }
    } else if (!wasHeld && held) {
        FileHandle h = HoldOf(n);
        FileSetHoldFlag(n, 0);
        FileRelease(&h);
        StoreHold(n, FileHandle{});
    }
}

// Stores the state as it is now, so it must run before the setters. The bytes follow the layout
// ReplaySeal reads, and the local copy is wiped because it contains the password.
ErrCode RecordSeal(FileId n) {
    uint8_t rec[kSealRecordBytes];
    uint16_t locked = 0;
    uint16_t reserved = 0;
    FileGetLockWords(n, &locked, &reserved);
    MemWr16(rec, static_cast<uint16_t>(n));
    MemWr16(rec + 2, locked);
    MemWr16(rec + 4, reserved);
    FileGetLockPassword(n, rec + 6);
    ErrCode e = Undoable(UndoRecordBytes(kUndoSeal, rec, sizeof rec));
    Wipe(rec, sizeof rec);
    return e;
}

ErrCode RecordWord(uint16_t type, FileId n, uint16_t value) {
    uint8_t rec[4];
    MemWr16(rec, static_cast<uint16_t>(n));
    MemWr16(rec + 2, value);
    return Undoable(UndoRecordBytes(type, rec, sizeof rec));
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

// Ends a failed preparation and hands the error back. The order matters: the handle is closed
// before the file is deleted, and gOpen is restored last because reopen, holdCreated and spec are
// still needed until then.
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
const FileOpenHooks& FileGetOpenHooks() { return gHooks; }

void FileHoldsInit() {
    UndoRegisterType(kUndoSeal, ReplaySeal);
    UndoRegisterType(kUndoHold, ReplayHold);
}

// Releases every hold without undo records and without deleting empty files, unlike FileSetHold.
// The open state and the pending password go too.
void FileHoldsReset() {
    for (int i = 0; i < FileCount(); ++i) {
        FileId n = FileNumberAt(i);
        if (FileGetHoldFlag(n)) {
            FileHandle h = HoldOf(n);
            FileRelease(&h);
            StoreHold(n, FileHandle{});
            FileSetHoldFlag(n, 0);
        }
    }
    gOpen = OpenState{};
    gSaved = OpenState{};
    gWorking = 0;
    FilePendingPasswordClear();
}
void FileSetWorking(FileId n) { gWorking = n; }
// gWorking may outlive its file, so a number that is no longer open falls back to the first file
// of the list.
FileId FileWorking() { return FileIsOpenNumber(gWorking) ? gWorking : FileNumberAt(0); }
void FileSetOpenOptions(bool checkWithCw4, uint16_t translatorExt) {
    gOptionCw4 = checkWithCw4;
    gOptionTranslator = translatorExt;
}

FileId FileIsOpenBySpec(const FileSpec* spec) {
    FileSpec canon;
    // The copy stands in when the true path is not looked up, which is the case for an empty spec
    // and for text beginning with '~'.
    FileSpecCopy(&canon, spec);
    if (!FileSpecIsEmpty(spec) && spec->text[0] != '~') {
        FileTruePath(spec, &canon);
    }
    for (int i = 0; i < FileCount(); ++i) {
        FileId n = FileNumberAt(i);
        FileSpec s;
        // Files without a usable path are skipped, so an unnamed file never matches. The answer is
        // -1 when nothing does.
        if (SpecOfFile(n, &s) && FileSpecEqual(&s, &canon)) {
            return n;
        }
    }
    return -1;
}

// Mode 0 opens a further file and mode 1 replaces the working one. Answers 0 when the file is
// ready to read, 2 when it needs a password or is reserved, and otherwise an error. After 0 or 2
// gOpen stays filled for the next steps; after an error the former state is back.
ErrCode FileOpenPrepare(int mode, const char* name) {
    if (gHooks.dataExchangeActive && gHooks.dataExchangeActive() && EventBeforeBit(kEventOpenRequest)) {
        uint16_t a = EventNotify(kEventOpenRequest, name);
        // Answer 1 lets the open go on; other nonzero answers end it with that code. Nothing has
        // been changed yet, so nothing needs restoring.
        if (a && a != 1) {
            return a;
        }
    }
    // From here on an error return must restore gSaved or go through Fail.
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
    // The search for an open copy uses its own spec, so that the changed extension does not reach
    // the shared one.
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
    // The shared open spec can be refilled by another name lookup; Fail and FileOpenFillTemplate
    // work from this copy.
    FileSpecCopy(&gOpen.spec, spec);
    FileHandle* cur = FileCurrentHandle();
    if (already >= 0) {
        // With file 3 working, mode 1 may open file 3 again, but a name that belongs to open file
        // 5 is refused. Mode 0 refuses both.
        if (mode == 0 || already != working) {
            gOpen = gSaved;
            return kErrFileIsOpen;
        }
        // A working file without a hold is not treated as a reopen; it tries for a hold below like
        // any other file.
        if (FileGetHoldFlag(working)) {
            gOpen.reopen = true;
            *cur = HoldOf(working);
        }
    }
    if (gHooks.recalcPending) {
        gHooks.recalcPending();
    }
    gOpen.infoValid = FileGetInfo(spec, &gOpen.info) == 0;
    if (!gOpen.reopen) {
        // This must be asked before the hold is tried, because a file created by the hold would
        // look as if it had been there already.
        bool existed = FileExists(spec) == 0;
        // Failing to get the hold is not an error here. The open goes on without one, and
        // FileOpenRead decides whether the file can be read.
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
    // Without an identify hook no file counts as a worksheet.
    e = gHooks.identify ? gHooks.identify(cur, &header) : kErrLinkNotWorksheet;
    if (e == kErrOk || e == kErrNeedsPassword) {
        gOpen.header = header;
        // Both ends count: first 0 and last 2 give 3 sheets. A reversed range counts as 1.
        gOpen.sheetCount = static_cast<uint16_t>(header.lastSheet >= header.firstSheet
                                                     ? header.lastSheet - header.firstSheet + 1
                                                     : 1);
        gOpen.headerFlags = header.flags;
        int replaced = mode == 1 ? FileSheetSpan(working) : 0;
        // The last index plus one is the count. With last index 9, a file of 5 sheets and 3 sheets
        // replaced, 10 + 5 - 3 = 12 is compared with the limit.
        int inUse = SheetLastInUse() + 1;
        if (inUse + gOpen.sheetCount - replaced > kMaxSheetsInAll) {
            return Fail(kErrTooManySheets);
        }
        // On a reopen the working file's own hold is in use, so the reserved flag does not stop
        // the open.
        bool reservedByOther = (header.flags & kWsHeaderReserved) && !gOpen.reopen;
        if (e == kErrNeedsPassword || reservedByOther) {
            if (!FileImageActive()) {
                CloseCurrent();
            }
            // gSaved is not restored here: the caller either carries on with gOpen or gives up
            // through FileOpenRestoreState.
            return 2;
        }
        return kErrOk;
    }
    // Loading the add-in does not rescue this open, which still closes the file and ends with the
    // identify error.
    if (!gOpen.reopen && gHooks.loadForeignAddin) {
        gHooks.loadForeignAddin();
    }
    return Fail(e);
}

// Drops a password left from an earlier open before preparing, so it cannot end up in this file's
// record.
ErrCode FileOpenStartup(const char* name) {
    FilePendingPasswordClear();
    return FileOpenPrepare(1, name);
}

// Does not clear the pending password; a caller that wants a fresh one must clear it first.
ErrCode FileOpenByName(const char* name) { return FileOpenPrepare(0, name); }

ErrCode FileOpenAtStart(const char* commandLineFile, uint16_t startupOptions, FileOpenByNameFn open) {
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
        // With bit 0x10 set, a command-line file that is in use or protected is passed over
        // silently. Otherwise the panel may be shown first, though not while a macro runs, and the
        // open is still tried.
        if (fromCommandLine && (startupOptions & 0x10)) {
            return kErrOk;
        }
        if (gHooks.showClassicPanel && !(gHooks.macroRunning && gHooks.macroRunning())) {
            gHooks.showClassicPanel();
        }
    }
    char text[kFileSpecBytes];
    FileSpecText(text, &s, 0);
    if (open) {
        // FileOpenStartup clears the pending password itself; a caller's own open function gets
        // the same clean start here.
        FilePendingPasswordClear();
        e = open(text);
    } else {
        e = FileOpenStartup(text);
    }
    if (e == kErrOk && gHooks.startupView) {
        gHooks.startupView();
    }
    return e;
}

// Call after a successful FileOpenPrepare, while the current handle is still that of the open.
void FileOpenFillTemplate(FileTemplate* t) {
    *t = FileTemplate{};
    // The template only points to this static buffer, so its path lasts until the next call fills
    // the buffer again.
    FileSpecText(gTemplatePath, &gOpen.spec, 0);
    t->path = gTemplatePath;
    const FileHandle* cur = FileCurrentHandle();
    // A reopen in place goes on with the working file's hold.
    if ((gOpen.holdTaken || gOpen.reopen) && (cur->flags & kFileHeld)) {
        t->held = 1;
        t->holdHandle = cur->handle;
        t->holdFlags = cur->flags;
        // A reopen inherits the working file's word. Otherwise a file created by the hold gets 0,
        // which allows its deletion if it stays empty, and a file found on disk gets 1.
        t->keptOnDisk = gOpen.reopen ? FileGetWord16(FileWorking()) : (gOpen.holdCreated ? 0 : 1);
    }
    if (gOpen.infoValid) {
        t->size = gOpen.info.size;
        t->date[0] = gOpen.info.year;
        t->date[1] = gOpen.info.month;
        t->date[2] = gOpen.info.day;
        t->time[0] = gOpen.info.hour;
        t->time[1] = gOpen.info.minute;
        t->time[2] = gOpen.info.second;
    }
}

void FileOpenTakeHold(FileId n) {
    if (!FileIsOpenNumber(n)) {
        return;
    }
    FileHandle* cur = FileCurrentHandle();
    FileHandle old = HoldOf(n);
    // The record may already have this very handle. Releasing it as the old one would then end the
    // hold that is being taken over.
    bool hasIt = FileGetHoldFlag(n) && old.handle == cur->handle;
    if (gOpen.holdTaken && (cur->flags & kFileHeld) && !hasIt) {
        FileRelease(&old);
        // The reader keeps reading through its own copy; the close of that
        // copy leaves a held handle open.
        StoreHold(n, *cur);
        FileSetHoldFlag(n, 1);
        // Only a file that was there before the hold is marked as kept on disk; DeleteIfLeftEmpty
        // relies on this.
        if (!gOpen.holdCreated) {
            FileSetWord16(n, 1);
        }
    }
    if (gOpen.infoValid) {
        const uint16_t date[3] = {gOpen.info.year, gOpen.info.month, gOpen.info.day};
        const uint16_t time[3] = {gOpen.info.hour, gOpen.info.minute, gOpen.info.second};
        FileSetDiskInfo(n, gOpen.info.size, date, time);
    }
    // A new record took the password state already and cleared it; an
    // empty state must not wipe the one it took.
    bool pending = gPendingFlag;
    for (int i = 0; i < kFilePasswordBytes && !pending; ++i) {
        pending = gPendingKey[i] != 0;
    }
    if (pending) {
        FileSetPasswordState(n, gPendingFlag ? 1 : 0, gPendingKey);
        // Cleared once handed over, so that the next file does not receive this one's password.
        FilePendingPasswordClear();
    }
}

const WsHeader& FileOpenHeader() { return gOpen.header; }
uint16_t FileOpenSheetCount() { return gOpen.sheetCount; }
// Puts back the variables only; it closes no handle and releases no hold.
void FileOpenRestoreState() { gOpen = gSaved; }

namespace {
struct KeptOpenState {
    OpenState open;
    OpenState saved;
    FileSpec spec;
};
}  // namespace

// Keeps both levels of state and the shared open spec for the lifetime of the object, so another
// open can run in between. The pending password, the working file number and the current handle
// are not covered.
FileOpenStateKeeper::FileOpenStateKeeper() {
    auto* k = new KeptOpenState{gOpen, gSaved, {}};
    FileSpecCopy(&k->spec, FileOpenSpec());
    saved_ = k;
}

FileOpenStateKeeper::~FileOpenStateKeeper() {
    // The cast must name the type the constructor allocated, since the delete below goes through
    // it.
    auto* k = static_cast<KeptOpenState*>(saved_);
    gOpen = k->open;
    gSaved = k->saved;
    FileSpecCopy(FileOpenSpec(), &k->spec);
    delete k;
}

// Opens the file briefly and lets identify judge it. A 0 also means that it could not tell: no
// such file, no hook, the current handle busy or the read refused.
int FileIsPasswordProtected(const FileSpec* spec, int kind) {
    FileSpec s;
    if (FileResolveByKind(spec, kind, &s) || !gHooks.identify) {
        return 0;
    }
    FileHandle h;
    FileHandle* cur = FileCurrentHandle();
    // The check borrows the current handle, so it must not run over an open in progress, whose
    // handle would be lost.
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
    // A file held by this program is not reserved by another, so the header need not be read.
    if (n >= 0 && FileGetHoldFlag(n)) {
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
    // A file that asks for a password still counts, because its header flags are consulted in that
    // case too.
    return (e == kErrOk || e == kErrNeedsPassword) && (header.flags & kWsHeaderSealed) ? 1 : 0;
}

// ---- Holds ----

ErrCode FileSetHold(FileId n, bool on, bool create) {
    if (!FileIsOpenNumber(n)) {
        return kErrHoldNoPath;
    }
    if (on) {
        FileSpec spec;
        if (!SpecOfFile(n, &spec)) {
            return kErrHoldNoPath;
        }
        if (FileGetHoldFlag(n)) {
            return kErrHeldAlready;
        }
        bool existed = FileExists(&spec) == 0;
        FileHandle h;
        uint16_t le = FileOpenHeld(&spec, &h, create);
        if (le) {
            return FileErrorToMessage(le);
        }
        // The hold is taken first and recorded second, so a refused hold leaves no undo record. If
        // the recording fails, the new hold is given back.
        ErrCode u = RecordWord(kUndoHold, n, 0);
        if (u) {
            FileRelease(&h);
            return u;
        }
        StoreHold(n, h);
        FileSetHoldFlag(n, 1);
        if (existed) {
            FileSetWord16(n, 1);
        }
        return kErrOk;
    }
    if (!FileGetHoldFlag(n)) {
        return kErrOk;
    }
    // Recorded before the release: if this fails, the hold is still in place.
    ErrCode u = RecordWord(kUndoHold, n, 1);
    if (u) {
        return u;
    }
    FileHandle h = HoldOf(n);
    FileSetHoldFlag(n, 0);
    FileRelease(&h);
    StoreHold(n, FileHandle{});
    // Comes last, when the handle is released and the record no longer refers to it.
    DeleteIfLeftEmpty(n);
    return kErrOk;
}

// Ends a file's hold without an undo record, then removes the file if it was left empty. That last
// step also runs when there was no hold.
void FileHoldTearDown(FileId n) {
    if (!FileIsOpenNumber(n)) {
        return;
    }
    if (FileGetHoldFlag(n)) {
        FileHandle h = HoldOf(n);
        FileHandle* cur = FileCurrentHandle();
        if (gOpen.reopen && cur->handle == h.handle) {
            // Reopened in place: the hold goes on as the new record's.
            return;
        }
        // The current handle is a copy of the hold about to be released; forgetting it keeps later
        // code from using a closed handle.
        if (cur->handle == h.handle) {
            *cur = FileHandle{};
        }
        FileRelease(&h);
        StoreHold(n, FileHandle{});
        FileSetHoldFlag(n, 0);
    }
    DeleteIfLeftEmpty(n);
}

// ---- Seals and reservations ----

ErrCode FileSetSeal(FileId n, const char* password, uint16_t value, bool reserve) {
    if (!FileIsOpenNumber(n)) {
        return kErrHoldNoPath;
    }
    uint16_t event = reserve ? kEventReserve : kEventSeal;
    struct {
        const char* path;
        uint16_t value;
    } args{FileGetPath(n), value};
    if (EventBeforeBit(event)) {
        uint16_t a = EventNotify(event, &args);
        // Answer 1 means the event has dealt with the request, which ends as a success with
        // nothing changed here. Other nonzero answers are returned as errors.
        if (a == 1) {
            return kErrOk;
        }
        if (a) {
            return a;
        }
    }
    ErrCode result = kErrOk;
    uint8_t given[kFilePasswordBytes];
    uint8_t stored[kFilePasswordBytes];
    PasswordField(password, given);
    FileGetLockPassword(n, stored);
    uint16_t locked = 0;
    uint16_t reserved = 0;
    FileGetLockWords(n, &locked, &reserved);
    if (value != 0) {
        // The old words and password are recorded before any setter runs; if that fails, nothing
        // changes.
        result = RecordSeal(n);
        if (!result) {
            FileSetLockPassword(n, given);
            if (reserve) {
                // The two words are written together, so the one not being set is passed back as
                // it was read.
                FileSetLockWords(n, locked, value);
            } else {
                FileSetLockWords(n, value, reserved);
                if (gHooks.clearDrawSelection) {
                    gHooks.clearDrawSelection();
                }
            }
        }
    } else if (!SamePassword(given, stored)) {
        result = kErrWrongPassword;
    } else {
        result = RecordSeal(n);
        if (!result) {
            FileSetLockWords(n, 0, 0);
        }
    }
    Wipe(given, sizeof given);
    Wipe(stored, sizeof stored);
    if (EventAfterBit(event)) {
        // The after event is told of failures too, and its answer replaces the result.
        result = EventNotifyPost(event, result, &args);
    }
    return result;
}

ErrCode FileSeal(FileId n, const char* password, uint16_t value) { return FileSetSeal(n, password, value, false); }
ErrCode FileReserve(FileId n, const char* password, uint16_t value) { return FileSetSeal(n, password, value, true); }

uint16_t FileLockedWord(FileId n) {
    uint16_t locked = 0;
    FileGetLockWords(n, &locked, nullptr);
    return locked;
}
uint16_t FileReservedWord(FileId n) {
    uint16_t reserved = 0;
    FileGetLockWords(n, nullptr, &reserved);
    return reserved;
}

ErrCode FileSetSaveAllowed(FileId n, uint16_t value) {
    if (!FileIsOpenNumber(n)) {
        return kErrHoldNoPath;
    }
    return FileSetWord10(n, value);
}

// Counts a reservation as well as a seal, whereas FileCurrentLockMessage below reports the seal
// alone.
int FileCurrentIsLocked() { return FileIsLockedOrReserved(FileWorking()) ? 1 : 0; }
ErrCode FileCurrentLockMessage() { return FileIsLocked(FileWorking()) ? kErrFileSealed : kErrOk; }
ErrCode FileSheetFileLocked(int sheet) {
    return FileIsLockedOrReserved(FileOfSheet(sheet)) ? kErrSheetFileLocked : kErrOk;
}
// The opposite guard to FileSheetFileLocked, for commands that need a locked or reserved file.
ErrCode FileSheetFileNotLocked(int sheet) {
    return FileIsLockedOrReserved(FileOfSheet(sheet)) ? kErrOk : kErrSheetFileNotLocked;
}

// ---- Passwords of files ----

ErrCode FileSetPassword(FileId n, bool flag, const uint8_t key[kFilePasswordBytes]) {
    if (!FileIsOpenNumber(n)) {
        return kErrHoldNoPath;
    }
    FileSetPasswordState(n, flag ? 1 : 0, key);
    return kErrOk;
}

// The flag pointer must not be null here, unlike in FilePendingPasswordGet, where both outputs are
// optional.
bool FileGetPassword(FileId n, bool* flag, uint8_t key[kFilePasswordBytes]) {
    uint16_t word = 0;
    bool open = FileGetPasswordState(n, &word, key);
    *flag = word != 0;
    return open;
}

// A null key changes the flag only; the key bytes set earlier stay.
void FilePendingPasswordSet(bool flag, const uint8_t key[kFilePasswordBytes]) {
    gPendingFlag = flag;
    if (key) {
        std::memcpy(gPendingKey, key, kFilePasswordBytes);
    }
}

void FilePendingPasswordGet(bool* flag, uint8_t key[kFilePasswordBytes]) {
    if (flag) {
        *flag = gPendingFlag;
    }
    if (key) {
        std::memcpy(key, gPendingKey, kFilePasswordBytes);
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

// Narrows the read range to the sheets of one file and puts the former range into save, which
// FileReadRangeEnd must get back. The first sheet is not saved separately, since it can be taken
// from the start cell.
void FileReadRangeBegin(uint8_t save[10], FileId n) {
    save[0] = gRead.newSheets;
    save[1] = gRead.lastSheet;
    MemWr32(save + 2, gRead.startCell);
    MemWr32(save + 6, gRead.endCell);
    int first = FileFirstSheet(n);
    int last = FileLastSheetIndex(n);
    // A file without sheets leaves the range as it is. The save area is filled by then, so the
    // matching End call still works.
    if (first < 0) {
        return;
    }
    gRead.firstSheet = static_cast<uint8_t>(first);
    gRead.lastSheet = static_cast<uint8_t>(last);
    gRead.startCell = static_cast<uint32_t>(first) << 16;
    // The sheet sits in bits 16 to 23. For sheets 2 to 4 the start is 0x00020000 and the end
    // 0xFF041FFF.
    gRead.endCell = (0xFFu << 24) | (static_cast<uint32_t>(last) << 16) | 8191u;
}

void FileReadRangeEnd(const uint8_t save[10]) {
    gRead.newSheets = save[0];
    gRead.lastSheet = save[1];
    gRead.startCell = MemRd32(save + 2);
    gRead.endCell = MemRd32(save + 6);
    // Recovers the sheet from the restored start cell: 0x00020000 gives 2.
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
        // At most 13 bytes are copied into a zeroed entry, so byte 13 stays zero and ends the
        // name.
        std::memcpy(e, name, strnlen(name, 13));
        uint16_t date[3];
        uint16_t time[3];
        FileGetStamp82(n, date);
        FileGetStamp88(n, time);
        for (int k = 0; k < 3; ++k) {
            MemWr16(e + 14 + 2 * k, date[k]);
            MemWr16(e + 20 + 2 * k, time[k]);
        }
        MemWr32(e + 26, FileGetSize(n));
        MemWr16(e + 30, FileGetHoldFlag(n));
        MemWr16(e + 32, static_cast<uint16_t>(FileLastSheetIndex(n)));
        MemWr16(e + 34, static_cast<uint16_t>(n));
        MemWr16(e + 36, static_cast<uint16_t>(FileSheetSpan(n)));
        bool data = FileIsModified(n) || (gHooks.fileHasData && gHooks.fileHasData(n));
        MemWr16(e + 38, data ? 1 : 0);
        void* slot = BlkListAppend(&it);
        if (!slot) {
            return kErrMemFull;
        }
        // The list's element size may differ from the entry size; the smaller one limits the copy.
        std::memcpy(slot, e, size < kFileListEntry ? size : kFileListEntry);
    }
    return kErrOk;
}

// Writes a row of fixed width plus a zero, so the buffer needs kFileListRowWidth + 1 bytes. A null
// list, an index past the end or elements that are too small give a blank row.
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
    // Copies without the terminating zero and stops at the field or row width, so the blanks set
    // at the start fill the rest.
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
        // The year counts from 1900: year 95, month 3, day 7 becomes 07.03.1995.
        std::snprintf(field, sizeof field, "%02u.%02u.%04u", day, month, 1900u + year);
    }
    // Each field starts at least one column after the end of the one before: the name fills 0 to
    // 12, the date 14 to 25, the time 27 to 38.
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
