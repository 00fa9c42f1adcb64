/*
 * Loads, writes, backs up and deletes the companion that holds a worksheet's presentation, either
 * as a file beside it or as a property in its container. Loading and saving first settle name,
 * kind and sheet span, then have IoBegin reset the shared FmtIo() state that the record readers
 * and writers work from. The body is a header followed by typed records, each handed to the table
 * row for its type. A companion file is written under a temporary name and then swapped in, so a
 * failed save leaves the old one. The slot functions at the end find the open file and pass the
 * work on.
 */
#include "files/companion/companion.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <strings.h>

#include "core/files/access.h"
#include "core/files/container.h"
#include "core/files/filename.h"
#include "core/files/wsversion.h"
#include "display/layer/fmtmodule.h"
#include "display/layer/layerlink.h"
#include "display/records/classicread.h"
#include "display/state/panelerr.h"
#include "display/undo/fmtundo.h"
#include "display/views.h"
#include "files/companion/layerrecs.h"
#include "files/companion/records.h"
#include "files/companion/tables.h"
#include "files/stream/open.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "platform/kernel/memory.h"
#include "print/fmtfile.h"

namespace {

constexpr const char* kProperty = "FC3 Property";
constexpr const char* kPropertyType = "FC3";
constexpr uint16_t kHeaderMode = 1;
constexpr uint16_t kHeaderModeContainer = 4;
constexpr uint16_t kHeaderRows = 8191;

bool SameExt(const char* path, const char* ext) { return strcasecmp(FmtFileExtension(path), ext) == 0; }

// The size must cover the closing zero as well: a name of 12 characters needs 13 bytes. A name
// that does not fit leaves the target untouched.
bool CopyName(const char* from, char* out, int size) {
    const size_t n = std::strlen(from);
    if (n + 1 > static_cast<size_t>(size)) return false;
    std::memcpy(out, from, n + 1);
    return true;
}

// The span of the open file: false when it is not open.
bool SpanOf(FileId file, int* first, int* last) { return FileSheetRange(file, first, last) && *first >= 0; }

// Starts a load or save from a clean state. Callers check the span beforehand, since its result is
// not passed back here. The first sheet is also put in FmtLink(), where the slot functions look
// for it.
void IoBegin(FileId file, int kind, bool writing) {
    FmtCompanionIo& io = FmtIo();
    // This clears container, version, flags and damaged too, so whatever differs from the defaults
    // has to be set after this call.
    io = FmtCompanionIo{};
    io.file = file;
    io.kind = kind;
    io.writing = writing;
    SpanOf(file, &io.first, &io.last);
    io.sheet = io.first;
    FmtLink().loadFirst = io.first;
    FmtLink().loadLast = io.last;
}

// ---- the header ----

void WriteHeader(uint16_t version) {
    FmtCompanionIo& io = FmtIo();
    FmtFileWriteWord(kFmtRecordHeader);
    // The two header forms differ in length, and FmtCompanionReadBody tells them apart by that:
    // the current one has a fixed block, the other just the version word.
    if (version == kFmtVersionCurrent) {
        uint8_t h[kFmtHeaderCurrentBytes] = {};
        h[0] = static_cast<uint8_t>(version);
        h[1] = static_cast<uint8_t>(version >> 8);
        h[2] = static_cast<uint8_t>(io.container ? kHeaderModeContainer : kHeaderMode);
        h[8] = 255;
        // The number of sheets after the first: a file spanning sheets 2 to 4 stores 2. The reader
        // refuses a companion that needs more sheets than the open file has.
        h[9] = static_cast<uint8_t>(std::clamp(io.last - io.first, 0, 255));
        h[10] = static_cast<uint8_t>(kHeaderRows);
        h[11] = static_cast<uint8_t>(kHeaderRows >> 8);
        h[16] = 1;
        FmtFileWriteWord(kFmtHeaderCurrentBytes);
        FmtFileWrite(h, sizeof h);
        return;
    }
    FmtFileWriteWord(2);
    FmtFileWriteWord(version);
    // The sheet kind's fixed records, which its readers expect.
    const uint8_t zero[2] = {};
    const uint8_t format[2] = {0x10, 0x03};
    FmtRecordWrite(2, format, 2);
    for (int type = 131; type <= 134; ++type) FmtRecordWrite(type, zero, 1);
    FmtRecordWrite(135, zero, 2);
    FmtRecordWrite(136, zero, 2);
    FmtRecordWrite(137, zero, 1);
}

// A temporary name beside the companion: the same folder, another extension.
bool BesideName(const char* name, const char* ext, char* out, int size) {
    return CopyName(name, out, size) && FmtFileSetExtension(out, size, ext);
}

bool OnDisk(const char* path) { return FmtFileExists(path); }

// Puts the written companion in place of the old one: the old goes aside
// first and comes back when the new one cannot take its place.
int PutInPlace(const char* written, const char* target) {
    // Both paths are on the same folder's names, so the swap is done with renames alone. Answers 0
    // when the new companion is in place and 1 otherwise.
    FileSpec w;
    FileSpec t;
    if (FileSpecFromText(&w, written) || FileSpecFromText(&t, target)) return 1;
    if (!OnDisk(target)) return FileRename(&w, &t) != 0 ? 1 : 0;
    char aside[kFmtNameBytes];
    FileSpec a;
    if (!BesideName(target, ".$FO", aside, sizeof aside) || FileSpecFromText(&a, aside)) return 1;
    // An aside file left from an earlier run would stand in the way of the rename below, so it
    // goes first. If it cannot be deleted, the target has not been touched yet.
    if (OnDisk(aside) && FileDelete(&a) != 0) return 1;
    if (FileRename(&t, &a) != 0) return 1;
    if (FileRename(&w, &t) != 0) {
        // The target name is free at this point, so the old companion can take it back.
        FileRename(&a, &t);
        return 1;
    }
    // The new companion is already in place, so the result of this delete does not change the
    // answer. A leftover is cleared by the next swap.
    FileDelete(&a);
    return 0;
}

void MessageOneSheet() { PanelErrorPostText(FmtText(kFmtTextOneSheetOnly)); }

void LayerRefresh() {
    if (FmtLayerRecord* layer = FmtLayerCurrent()) RealFontListReset(layer);
    FmtLayerDefaultsLoad();
    WindowsRepaint(2, 1);
}

// The worksheet's file opened on the current file handle with its
// container, for the time of one read of its "FC3 Property".
struct WorksheetContainer {
    // Set only when this object opened the file itself, so the destructor leaves alone a handle
    // that was in use before.
    bool opened = false;
    explicit WorksheetContainer(const char* path) {
        // A container that is already open is read as it stands. The other early returns leave
        // none open, and the caller learns of that from FmtContainerProperty, which then answers
        // 1.
        if (ContainerIsOpen()) return;
        FileSpec spec;
        if (FileSpecFromText(&spec, path) != kErrOk) return;
        FileHandle* cur = FileCurrentHandle();
        if (!FileHandleIsClosed(*cur)) return;
        if (FileOpenRead(&spec, cur, false) != 0) return;
        // Set before the container is opened, so the file is closed again even if that step fails.
        opened = true;
        ContainerOpen(true, &spec);
    }
    ~WorksheetContainer() {
        if (opened) FileCloseForce(FileCurrentHandle());
    }
};

}  // namespace

// ---- names ----

bool FmtCompanionName(const char* worksheet, char* out, int size) {
    // The companion's name is the worksheet's with another extension: BUDGET.CW1 gives BUDGET.FMT,
    // a .BAK gives .FMB, a .CS1 gives .FMS, and anything else .FC3. Case does not matter in the
    // comparison. On failure a usable buffer is left holding an empty name.
    if (out == nullptr || size <= 0) return false;
    out[0] = 0;
    if (worksheet == nullptr || *worksheet == 0 || !CopyName(worksheet, out, size)) return false;
    const char* ext = ".FC3";
    if (SameExt(worksheet, ".CW1") || SameExt(worksheet, ".CWS")) ext = ".FMT";
    else if (SameExt(worksheet, ".BAK")) ext = ".FMB";
    else if (SameExt(worksheet, ".CS1")) ext = ".FMS";
    // The length is held below kFmtNameBytes whatever the size of the buffer, because the
    // functions here copy companion names into arrays of that size.
    if (!FmtFileSetExtension(out, size, ext) || std::strlen(out) >= kFmtNameBytes) {
        out[0] = 0;
        return false;
    }
    return true;
}

int FmtCompanionKindOfName(const char* companion) {
    if (SameExt(companion, ".FMC")) return kFmtKindClassic;
    if (SameExt(companion, ".FMT") || SameExt(companion, ".FMS")) return kFmtKindSheet;
    return kFmtKindCurrent;
}

// Answers 0 when the property is open, 1 on failure, and in find mode 2 when it is absent without
// an error. The load treats 2 as a worksheet with no presentation, which is no failure.
int FmtContainerProperty(int mode) {
    if (!ContainerIsOpen()) return 1;
    if (mode == kFmtPropertyFind) {
        if (ContainerOpenValue(true, kProperty, kPropertyType) == kErrOk) return 0;
        return ContainerLastError() == 0 ? 2 : 1;
    }
    if (mode == kFmtPropertyMake) return ContainerOpenValue(false, kProperty, kPropertyType) == kErrOk ? 0 : 1;
    return 1;
}

// ---- reading ----

int FmtCompanionReadOne(int* out, uint16_t flags) {
    // Handles a single record. At the end mark, or when type or length is negative, it answers 1
    // and leaves the out value unset; otherwise both carry the reader's answer.
    const int type = FmtFileReadWord();
    const int length = FmtFileReadWord();
    if (type == kFmtRecordEnd || type < 0 || length < 0) return 1;
    int answer = 0;
    const FmtReadRow* row = FmtReadRowOf(type);
    // Records of an unknown type, or of a group the flags leave out, are skipped by their length
    // so that the next read starts at a record head.
    if (row == nullptr || (row->mask & flags) == 0) {
        FmtFileSkip(length);
    } else if (row->direct != nullptr) {
        answer = FmtReadDirect(*row, length);
    } else {
        answer = row->reader(length, type);
    }
    if (out != nullptr) *out = answer;
    return answer;
}

// Checks the header, then reads records until the end mark. Answers 0, kFmtDamaged,
// kFmtTextSheetsBeyond, or the first nonzero answer of a record reader. IoBegin must have run,
// since the sheet span is taken from the shared state.
int FmtCompanionReadBody(uint16_t flags) {
    FmtCompanionIo& io = FmtIo();
    io.flags = flags;
    if (FmtFileReadWord() != kFmtRecordHeader) return kFmtDamaged;
    const int length = FmtFileReadWord();
    int version = -1;
    if (length == kFmtHeaderCurrentBytes) {
        uint8_t h[kFmtHeaderCurrentBytes];
        if (FmtFileRead(h, sizeof h) != static_cast<int>(sizeof h)) return kFmtDamaged;
        version = h[0] | (h[1] << 8);
        // With sheets 2 to 4 open the difference is 2, so a companion storing 3 is refused before
        // any record is applied.
        if (io.last - io.first < h[9]) return kFmtTextSheetsBeyond;
    } else if (length == 2) {
        version = FmtFileReadWord();
    } else {
        return kFmtDamaged;
    }
    if (version != kFmtVersionOlder && version != kFmtVersionSheet && version != kFmtVersionCurrent)
        return kFmtDamaged;
    // The version is published before the first record is read, so the readers can go by it.
    io.version = static_cast<uint16_t>(version);
    FmtLink().companionVersion = io.version;
    // What an earlier read left (its attribute table, the records held for
    // the groups read again) does not carry into this one.
    FmtRecordsBegin();
    for (;;) {
        const int type = FmtFileReadWord();
        const int len = FmtFileReadWord();
        if (type == kFmtRecordEnd || type < 0 || len < 0) break;
        const FmtReadRow* row = FmtReadRowOf(type);
        if (row == nullptr || (row->mask & flags) == 0) {
            FmtFileSkip(len);
            continue;
        }
        const int answer = row->direct != nullptr ? FmtReadDirect(*row, len) : row->reader(len, type);
        // A failing reader stops the loop, but FmtRecordsEnd still runs, so each FmtRecordsBegin
        // here has its counterpart.
        if (answer != 0) return FmtRecordsEnd(answer);
    }
    const int answer = FmtRecordsEnd(0);
    // An answer from FmtRecordsEnd comes first; the damaged flag in the shared state counts only
    // when that is 0.
    return answer != 0 ? answer : io.damaged ? kFmtDamaged : 0;
}

int FmtCompanionLoadFile(FileId file, const char* name, uint16_t flags) {
    int first = 0;
    int last = -1;
    if (!SpanOf(file, &first, &last)) return 1;
    // The sheet has to be selected before the current layer is asked for.
    FmtSheetSelect(first);
    if (FmtLayerCurrent() == nullptr) return 1;
    const bool explicitName = name != nullptr && *name != 0;
    char companion[kFmtNameBytes];
    int kind = kFmtKindCurrent;
    bool container = false;
    const char* worksheet = FileGetPath(file);
    if (explicitName) {
        if (!CopyName(name, companion, sizeof companion)) return 1;
        kind = SameExt(companion, ".FMT") ? kFmtKindSheet : kFmtKindCurrent;
    } else {
        if (!FmtCompanionName(worksheet, companion, sizeof companion)) return 1;
        uint16_t version = 0;
        if (WsFileVersionForName(worksheet, &version) != kErrOk) return 1;
        // The version stored in the worksheet decides, not its extension. An older worksheet named
        // .CW3 first gets .FC3 from FmtCompanionName and is turned to .FMT here, while .FMS stays.
        // Versions not covered by these branches have nothing to load and answer 0.
        if (WsVersionIsOlder(version)) {
            if (!SameExt(companion, ".FMS")) FmtFileSetExtension(companion, sizeof companion, ".FMT");
            kind = kFmtKindSheet;
        } else if (version == kWsVersionCurrentOther) {
            container = true;
        } else if (version != kWsVersionCurrent) {
            return 0;
        }
    }
    if (SameExt(companion, ".FMC")) kind = kFmtKindClassic;

    // What a worksheet brings with it is no change of the user's to undo.
    std::optional<FmtUndoSuppression> quiet;
    // Held in an optional so that, once started, the suppression lasts until the function returns,
    // early returns included. A companion named explicitly is loaded without it.
    if (!explicitName) quiet.emplace();
    // Taken before any record is read, since the load itself may mark the file as modified.
    const bool wasModified = FileIsModified(file);
    IoBegin(file, kind, false);
    // Has to follow IoBegin, which clears the flag.
    FmtIo().container = container;
    int result = 0;
    if (container) {
        // The value is read where the worksheet keeps it: in the container
        // open on the current file handle, or in its file opened for this.
        WorksheetContainer open(worksheet);
        const int found = FmtContainerProperty(kFmtPropertyFind);
        if (found != 0) return found == 2 ? 0 : 1;
        FmtFileUse(FmtFileSink::kContainer);
        if (FmtFileOpen(companion, kFmtOpenRead) != 0) return 1;
        // Set just around the body read, with no return in between, so it cannot stay on after a
        // load.
        FmtLink().containerStream = true;
        result = FmtCompanionReadBody(flags);
        FmtFileClose();
        FmtLink().containerStream = false;
    } else {
        FmtFileUse(FmtFileSink::kFile);
        if (FmtFileOpen(companion, kFmtOpenRead) != 0) {
            // A worksheet of the sheet kind may still have its classic
            // companion.
            if (explicitName || kind != kFmtKindSheet) return 1;
            if (!FmtFileSetExtension(companion, sizeof companion, ".FMC")) return 1;
            if (FmtFileOpen(companion, kFmtOpenRead) != 0) return 1;
            kind = kFmtKindClassic;
            FmtIo().kind = kind;
        }
        FmtSheetSelect(first);
        if (kind == kFmtKindClassic) {
            result = FmtClassicRead(kClassicAll) != 0 ? 1 : 0;
        } else {
            result = FmtCompanionReadBody(flags);
        }
        FmtFileClose();
    }
    // For a worksheet's own companion the reader's codes become the two companion errors. With an
    // explicit name the caller gets the reader's code unchanged.
    if (result != 0 && !explicitName) {
        result = result == kFmtTextSheetsBeyond ? kErrCompanionSheets : kErrCompanionDamaged;
    }
    // A worksheet just opened is as it was on disk, its presentation too.
    if (!explicitName && !wasModified) FileClearModified(file);
    // Also reached when the body read failed, because records read before the failure may already
    // have changed the layer.
    LayerRefresh();
    return result;
}

// ---- writing ----

int FmtCompanionWriteBody(const char* name, uint16_t version) {
    FmtCompanionIo& io = FmtIo();
    io.version = version;
    char written[kFmtNameBytes];
    // A container or stream is written directly; a plain file goes to a .$FC name first, so the
    // old companion stays whole until the new one is closed.
    const bool beside = !io.container && !io.stream;
    if (beside) {
        if (!BesideName(name, ".$FC", written, sizeof written)) return 1;
    } else if (!CopyName(name, written, sizeof written)) {
        return 1;
    }
    FmtFileUse(io.container ? FmtFileSink::kContainer : FmtFileSink::kFile);
    if (FmtFileOpen(written, kFmtOpenCreate) != 0) return 1;
    FmtRecordsBegin();
    WriteHeader(version);
    // Records go out in rising order of type, from kFmtFirstType up to but not including
    // kFmtEndType. Types without a row are passed over; a row has either its own writer or is
    // written directly.
    for (int type = kFmtFirstType; type < kFmtEndType; ++type) {
        const FmtWriteRow* row = FmtWriteRowOf(type);
        if (row == nullptr) continue;
        if (row->writer != nullptr) {
            row->writer(0, type);
        } else {
            FmtWriteDirect(*row, type);
        }
    }
    FmtFileWriteWord(kFmtRecordEnd);
    FmtFileWriteWord(0);
    int result = FmtFileClose();
    if (!beside) return result;
    FileSpec w;
    if (result != 0) {
        // What came short is no companion; the old one stays.
        if (FileSpecFromText(&w, written) == kErrOk) FileDelete(&w);
        return 1;
    }
    // If the swap fails, the temporary file is removed and the answer is 1.
    if (PutInPlace(written, name) != 0) {
        if (FileSpecFromText(&w, written) == kErrOk) FileDelete(&w);
        return 1;
    }
    return 0;
}

namespace {
// Shared by all saves and compared with kFmtSaveBackup there; it keeps its value until it is set
// again.
int g_backupSetting = 0;
}  // namespace

void FmtCompanionBackupSettingSet(int kind) { g_backupSetting = kind; }
int FmtCompanionBackupSetting() { return g_backupSetting; }

// Answers 0 when written, kErrCompanionWrite when the write fails, 1 when no name can be formed,
// and -1 when the format holds one sheet but the file has more; in that last case the message has
// already been posted.
int FmtCompanionSaveFile(FileId file, const FileSpec* spec, const char* name) {
    char companion[kFmtNameBytes];
    // The spec's name goes before the path of the open file, so the companion follows the name the
    // worksheet is being saved under.
    const char* worksheet = spec != nullptr ? spec->text : FileGetPath(file);
    if (name != nullptr && *name != 0) {
        if (!CopyName(name, companion, sizeof companion)) return 1;
    } else if (!FmtCompanionName(worksheet, companion, sizeof companion)) {
        return 1;
    }
    int first = 0;
    int last = -1;
    if (!SpanOf(file, &first, &last)) return kErrCompanionWrite;
    FmtSheetSelect(first);
    if (FmtLayerCurrent() == nullptr) return kErrCompanionWrite;
    const bool oneSheet = last == first;
    // Settled before the container is looked at, so a .FMC name gives a classic file even while a
    // container is open for writing.
    if (SameExt(companion, ".FMC")) {
        if (!oneSheet) {
            MessageOneSheet();
            return -1;
        }
        IoBegin(file, kFmtKindClassic, true);
        return FmtClassicSave(companion) != 0 ? kErrCompanionWrite : 0;
    }
    const bool container = ContainerOpenForWriting();
    // An open container takes the current version whatever the companion's extension, so the
    // one-sheet limit applies to files alone.
    const bool sheetKind = !container && FmtCompanionKindOfName(companion) == kFmtKindSheet;
    if (sheetKind && !oneSheet) {
        MessageOneSheet();
        return -1;
    }
    // The old companion is kept before anything replaces it; without its
    // backup it stays as it is.
    if (!container && g_backupSetting == kFmtSaveBackup && FmtCompanionBackup(companion) != 0) return kErrCompanionWrite;
    IoBegin(file, sheetKind ? kFmtKindSheet : kFmtKindCurrent, true);
    FmtIo().container = container;
    // The property must exist before the body can be written into it.
    if (container && FmtContainerProperty(kFmtPropertyMake) != 0) return kErrCompanionWrite;
    const int result = FmtCompanionWriteBody(companion, sheetKind ? kFmtVersionSheet : kFmtVersionCurrent);
    return result != 0 ? kErrCompanionWrite : 0;
}

int FmtCompanionBackup(const char* companion) {
    FileSpec spec;
    if (companion == nullptr || FileSpecFromText(&spec, companion) != kErrOk) return 1;
    return FileCompanionBackup(&spec) != kErrOk ? 1 : 0;
}

// Deletes by the worksheet's extension. A .CW1 or .CWS loses both .FMT and .FMC, since the load
// may use either; an extension not listed here deletes nothing.
void FmtCompanionDelete(const char* worksheet) {
    if (worksheet == nullptr || *worksheet == 0) return;
    const char* exts[2] = {};
    if (SameExt(worksheet, ".CW3")) {
        exts[0] = ".FC3";
    } else if (SameExt(worksheet, ".CW1") || SameExt(worksheet, ".CWS")) {
        exts[0] = ".FMT";
        exts[1] = ".FMC";
    }
    for (const char* ext : exts) {
        char name[kFmtNameBytes];
        FileSpec spec;
        if (ext == nullptr || !BesideName(worksheet, ext, name, sizeof name)) continue;
        if (FileSpecFromText(&spec, name) == kErrOk && OnDisk(name)) FileDelete(&spec);
    }
}

// ---- the display's slots ----

int FmtCompanionLoadSlot(uint32_t name, uint16_t flags) {
    // The first sheet noted by the last IoBegin goes before the current sheet. With neither there
    // is no file, and the answer is 1.
    const int sheet = FmtLink().loadFirst >= 0 ? FmtLink().loadFirst : FmtCurrentSheet();
    const FileId file = sheet >= 0 ? FileOfSheet(sheet) : -1;
    if (file < 0) return 1;
    // A name of 0 becomes null, which makes FmtCompanionLoadFile look for the worksheet's own
    // companion.
    const char* explicitName = name != 0 ? static_cast<const char*>(FarPtr(name)) : nullptr;
    return FmtCompanionLoadFile(file, explicitName, flags);
}

int FmtCompanionSaveSlot(const FileSpec* spec, const char* name) {
    const int sheet = FmtLink().loadFirst >= 0 ? FmtLink().loadFirst : FmtCurrentSheet();
    FileId file = sheet >= 0 ? FileOfSheet(sheet) : -1;
    if (spec != nullptr) FileFindOpen(spec, &file);
    if (file < 0) return kErrCompanionWrite;
    return FmtCompanionSaveFile(file, spec, name);
}

// A nonzero flag deletes the worksheet's companions and answers 0. Otherwise the companion's name
// is checked; a missing spec or a name that cannot be formed leaves nothing to check and also
// answers 0.
int FmtCompanionCheckSlot(const FileSpec* spec, uint16_t, uint16_t flag) {
    if (spec == nullptr) return 0;
    if (flag != 0) {
        FmtCompanionDelete(spec->text);
        return 0;
    }
    char companion[kFmtNameBytes];
    if (!FmtCompanionName(spec->text, companion, sizeof companion)) return 0;
    return FmtCompanionCheck(companion, true);
}
