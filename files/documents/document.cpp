// Opening, combining, saving and closing worksheet files.
#include "files/documents/document.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "core/addin/host.h"
#include "core/files/access.h"
#include "core/files/container.h"
#include "core/files/filename.h"
#include "core/files/links.h"
#include "core/files/wsversion.h"
#include "display/state/state.h"
#include "display/views.h"
#include "files/companion/companion.h"
#include "files/companion/records.h"
#include "files/dialogs/filedlg.h"
#include "files/documents/docprops.h"
#include "files/records/views.h"
#include "files/records/charthooks.h"
#include "files/records/current.h"
#include "files/records/held.h"
#include "files/records/names.h"
#include "files/records/older.h"
#include "files/stream/translator.h"
#include "model/attrs/attrs.h"
#include "model/attrs/filerecs.h"
#include "model/cells/store.h"
#include "model/names/rangenames.h"
#include "model/names/sheetnames.h"
#include "model/recalc/recalc.h"
#include "model/structure/blockcells.h"
#include "model/structure/bracket.h"
#include "model/structure/structchange.h"
#include "model/views/collayout.h"
#include "platform/dos/dos.h"

namespace {

// Closes the current file handle whatever happened.
struct CurrentHandleGuard {
    ~CurrentHandleGuard() {
        FileHandle* cur = FileCurrentHandle();
        if (!FileHandleIsClosed(*cur)) FileCloseForce(cur);
    }
};

// Opens a named worksheet for reading on the current file handle and
// identifies it. password may be null.
ErrCode OpenAndIdentify(const char* name, char* password, FileSpec* spec, WsIdentity* id, WsPasswordKey* key) {
    ErrCode e = FileFindWithDefaults(name, spec, nullptr, false);
    if (e) {
        if (password) WsSecretWipe(password, std::strlen(password));
        return e;
    }
    FileHandle* cur = FileCurrentHandle();
    if (!FileHandleIsClosed(*cur)) FileCloseForce(cur);
    if (uint16_t le = FileOpenRead(spec, cur, false)) {
        if (password) WsSecretWipe(password, std::strlen(password));
        return FileErrorToMessage(le);
    }
    e = WsFileOpenIdentify(cur, kWsKindWorksheet, id, spec);
    if (e == kErrNeedsPassword) {
        if (!password) return kErrNeedsPassword;
        e = WsFilePasswordCheck(*id, password, key);
    } else if (password) {
        WsSecretWipe(password, std::strlen(password));
    }
    return e;
}

// A worksheet open for reading on the current file handle, identified,
// with a reader at its first record; the handle closes with the object.
struct OpenedBook {
    CurrentHandleGuard guard;
    FileSpec spec;
    WsIdentity id;
    WsPasswordKey key;
    std::unique_ptr<WsStreamReader> reader;

    ErrCode Open(const char* name, char* password) {
        ErrCode e = OpenAndIdentify(name, password, &spec, &id, &key);
        if (!e) reader = std::make_unique<WsStreamReader>(FileCurrentHandle());
        return e;
    }
    // A load of the current family over this file.
    WsLoad Load(WsLoadMode mode) const {
        WsLoad load;
        load.mode = mode;
        load.id = id;
        load.reader = reader.get();
        load.key = key;
        return load;
    }
    ~OpenedBook() { WsSecretWipe(&key, sizeof key); }
};

// The sheet windows that showed file `from` show file `to` now.
void WindowsRebind(FileId from, FileId to) {
    for (int guard = 0; guard < kSheetWindowsMax; ++guard) {
        HWND hwnd = WindowFindByFile(from);
        WindowDisplayState* state = hwnd ? ViewWindowState(hwnd) : nullptr;
        if (!state) return;
        state->file = to;
    }
}

// Removes a file with everything it keeps: its records, cells and
// attributes; the sheets of later files move down into its place. The last
// file to go leaves a new untitled one.
ErrCode RemoveFile(FileId n) {
    int first = 0;
    int last = -1;
    if (!FileSheetRange(n, &first, &last)) return kErrBadRef;
    int count = last - first + 1;
    HeldRecordsDrop(n);
    WsKeptRecordsFree(n);
    ErrCode e = BlockCellsRemove(AddrMake(0, 0, static_cast<uint32_t>(first)),
                                 AddrMake(kMaxColumn, kMaxRow, static_cast<uint32_t>(last)), kAddrNone, kAddrNone);
    if (!e) e = AttrSheetsDelete(first, count);
    if (!e && last < SheetLastInUse()) {
        // The views follow their sheets through the open-file list.
        StructChangeSet(AddrMake(0, 0, static_cast<uint32_t>(last + 1)), AddrMake(kMaxColumn, kMaxRow, kMaxSheet),
                        AddrMake(0, 0, static_cast<uint32_t>(first)), kStructSheets);
        e = StructChangeApply(StructViewShift{});
    }
    if (!e) e = FileRemove(n);
    if (!e && FileCount() == 0 && (e = FileListInit(false)) == kErrOk) WindowsRebind(n, FileNumberAt(0));
    return e;
}

// Removes a file whose load failed, with whatever it had stored.
void DropFile(FileId n) { RemoveFile(n); }

bool HoldsCells(FileId n) {
    int first = 0;
    int last = -1;
    FileSheetRange(n, &first, &last);
    for (int s = first; s <= last; ++s)
        if (SheetHighestColumn(s) >= 0) return true;
    return false;
}

// The untitled file of a fresh session gives way to the first file opened.
bool IsFreshUntitled(FileId n) {
    return FileIsOpenNumber(n) && FileGetPath(n)[0] == 0 && !FileIsModified(n) && FileSheetSpan(n) == 1 &&
           !HoldsCells(n);
}

ErrCode LoadOlder(WsStreamReader& reader, const WsIdentity& id, WsPasswordKey& key, OlderLoad& ol) {
    ol.textConvert = WsOlderTextConvert(id.version);
    // The first record (and a password record) are the driver's.
    uint16_t type = 0;
    uint16_t length = 0;
    const uint8_t* body = nullptr;
    bool atEnd = false;
    if (ErrCode e = reader.Next(&type, &body, &length, &atEnd)) return e;
    if (id.passwordRecord) {
        if (ErrCode e = reader.Next(&type, &body, &length, &atEnd)) return e;
        key.index = 0;
        reader.SetKey(&key, true);
    }
    return OlderFileRead(reader, ol);
}

ErrCode gOpenWarning = kErrOk;

// The add-ins a file names for itself (for its @functions, say) are loaded
// by their names from where add-ins are installed, the program's folder or
// the add-in folder: a folder the file gives is dropped, so that no file
// can make the program run a library from anywhere else. One that cannot
// be loaded is said once the file is open; the file opens all the same.
ErrCode FileAddinsLoad(FileId n) {
    const std::vector<HeldRecord>* held = HeldRecordsOf(n);
    if (!held) return kErrOk;
    std::vector<std::string> names;
    for (const HeldRecord& r : *held) {
        if (r.type != kRecAddinEntry || r.olderFamily) continue;
        const char* text = reinterpret_cast<const char*>(r.data.data());
        std::string name(text, strnlen(text, r.data.size()));
        const size_t folder = name.find_last_of("/\\:");
        if (folder != std::string::npos) name.erase(0, folder + 1);
        if (!name.empty()) names.push_back(name);
    }
    ErrCode warning = kErrOk;
    bool loaded = false;
    for (const std::string& name : names) {
        AddinListEntry* entry = nullptr;
        ErrCode e = AddinAttach(name.c_str(), kScopeFile, &entry);
        // Each failure in words replaces the one before: the last is told.
        if (e > 2 && e != kErrAddinAttached) warning = e;
        loaded |= e <= 2 && entry;
    }
    // The values the file kept were computed without the add-in's
    // functions: they are computed again now that they are there.
    if (loaded) {
        FormulaMarkAllDirty();
        RecalcRequest();
    }
    return warning;
}

}  // namespace

namespace {

ErrCode OpenDo(const char* name, char* password, FileId* out) {
    gOpenWarning = kErrOk;
    OpenedBook book;
    ErrCode e = book.Open(name, password);
    if (e) return e;
    const FileSpec& spec = book.spec;
    const WsIdentity& id = book.id;
    WsPasswordKey& key = book.key;
    FileId already = -1;
    if (FileFindOpen(&spec, &already)) return kErrFileIsOpen;
    const bool translated = id.reader == kReaderTranslator;
    if (id.reader != kReaderCurrent && id.reader != kReaderOlder && !translated) {
        return id.reader == kReaderOther ? kErrCombineNotAllowed : kErrLinkNotWorksheet;
    }
    // A translated workbook starts on one sheet: the translator adds the
    // sheets it needs once it has counted them.
    int sheets = id.reader == kReaderOlder || translated ? 1 : WsFileBofSheets(id.bof);
    if (sheets < 1) {
        if (translated) XlatorExit();
        return kErrLinkNotWorksheet;
    }

    // The untitled empty file of a fresh session gives way to the first
    // file opened, and its sheets with it; any other file opens behind the
    // last one.
    FileId last = FileNumberAt(FileCount() - 1);
    bool replace = FileCount() == 1 && IsFreshUntitled(last);
    const int inUse = replace ? 0 : SheetLastInUse() + 1;
    if (inUse + sheets > kMaxSheetsInAll) return kErrTooManySheets;
    // The file is known by its canonical path, whatever spelling opened it
    // ("d:\tre.cw4" from a list): that is how it is found open again,
    // named in links and titled.
    FileTemplate t;
    FileSpec canon;
    t.path = spec.text[0] != '~' && FileTruePath(&spec, &canon) == 0 ? canon.text : spec.text;
    FileId n = -1;
    if ((e = FileOpenNewRecord(t, last, replace ? kFileReplace : kFileAfter, &n))) return e;
    if (replace) WindowsRebind(last, n);
    if (sheets > 1 && (e = FileShiftSheetsUp(FileFirstSheet(n), sheets - 1))) {
        DropFile(n);
        return e;
    }
    ErrCode textCut = kErrOk;
    if (translated) {
        WsLoad load = book.Load(kLoadOpen);
        load.file = n;
        load.firstSheet = FileFirstSheet(n);
        load.sheets = sheets;
        load.charSet = WsFileCharSet{};
        WsAttrLoad attr;
        attr.file = n;
        attr.firstSheet = load.firstSheet;
        attr.sheetCount = sheets;
        attr.options = kLoadHasStylePool;
        WsAttrLoadBegin(attr);
        XlatorLoadSet(&load);
        e = XlatorRead();
        if (!e) e = XlatorReadFmt();
        XlatorLoadSet(nullptr);
        XlatorExit();
        textCut = load.textCut;
        if (!e) e = WsAttrLoadDone(n);
    } else if (id.reader == kReaderCurrent) {
        WsLoad load = book.Load(kLoadOpen);
        load.file = n;
        load.firstSheet = FileFirstSheet(n);
        load.sheets = sheets;
        WsAttrLoad attr;
        attr.file = n;
        attr.firstSheet = load.firstSheet;
        attr.sheetCount = sheets;
        attr.options = kLoadHasStylePool;
        WsAttrLoadBegin(attr);
        e = WsFileReadBody(load);
        textCut = load.textCut;
        if (!e) e = WsAttrLoadDone(n);
        // The properties count the saves the first record counted, unless
        // the file's own properties say otherwise.
        HeldSaveCountSet(n, id.bof.extra);
        if (DocPropsBlock* props = FileGetDocProps(n)) props->revisionsCount = id.bof.extra;
        if (!e && id.containerNeeded && ContainerOpen(true, &spec) == kErrOk) e = DocInfoRead(n);
        WsSecretWipe(&load.key, sizeof load.key);
    } else {
        auto ol = std::make_unique<OlderLoad>();
        ol->version = id.version;
        ol->sheet = FileFirstSheet(n);
        ol->mode = kOldLoadOpen;
        e = LoadOlder(*book.reader, id, key, *ol);
        if (!e) {
            OlderColumnsApply(0, ol->sheet, ol->settings.defaultWidth, ol->widths, ol->hidden);
            e = OlderNamesApply(n, ol->sheet, ol->names);
        }
        if (!e && ol->viewRead) e = WsSheetViewFieldsSet(0, ol->sheet, ol->view);
        for (size_t i = 0; !e && i < ol->kept.size(); ++i) {
            const HeldRecord& r = ol->kept[i];
            bool taken = false;
            e = HeldOlderPrintRead(n, r, WsOlderTextConvert(id.version), &taken);
            if (!e && !taken) e = ChartOlderRecordTake(n, ol->sheet, r, WsOlderTextConvert(id.version), &taken);
            if (!e && !taken) e = HeldRecordAdd(n, r.type, r.data.data(), static_cast<uint16_t>(r.data.size()), true);
        }
        if (!e && ol->whatIfWord >= 0) e = FileSetWord128(n, static_cast<uint16_t>(ol->whatIfWord));
        if (!e && ol->queryWord >= 0) e = FileSetWord78(n, static_cast<uint16_t>(ol->queryWord));
        if (!e && ol->regressionWord >= 0) e = FileSetWord80(n, static_cast<uint16_t>(ol->regressionWord));
    }
    if (e) {
        DropFile(n);
        return e;
    }
    HeldPasswordSet(n, key);
    // Links that name this file now read it; what the new file's formulas
    // need of files that stay closed is read from them.
    LinkUpdateOpenState();
    RangeNamesLinkedRead();
    gOpenWarning = FileAddinsLoad(n);
    if (!gOpenWarning) gOpenWarning = textCut;
    FileClearModified(n);
    *out = n;
    return kErrOk;
}

}  // namespace

ErrCode DocOpenFile(const char* name, char* password, FileId* out) {
    DocEventArgs args;
    args.name = name;
    return EventBracketed(kEventFileOpen, &args, [&] { return OpenDo(name, password, out); });
}

ErrCode DocOpenWarning() { return gOpenWarning; }

ErrCode DocNewFromTemplate(const char* name, FileId* out) {
    char temp[kFileSpecTextMax + 1] = {};
    if (ErrCode e = MakeUniqueNameWithExt(temp, sizeof temp, nullptr)) return e;
    FileId n = -1;
    if (ErrCode e = DocOpenFile(name, nullptr, &n)) return e;
    if (ErrCode e = FileSetPath(n, temp)) {
        DocCloseFile(n);
        return e;
    }
    FileClearModified(n);
    *out = n;
    return kErrOk;
}

std::string DocInfoTextOfFile(const char* name, uint16_t kind) {
    OpenedBook book;
    if (book.Open(name, nullptr) != kErrOk || !book.id.containerNeeded) return {};
    if (ContainerOpen(true, &book.spec) != kErrOk) return {};
    return DocInfoReadText(kind);
}

ErrCode DocFindNamedRange(const char* name, const char* rangeName, CellAddr* start, CellAddr* end) {
    OpenedBook book;
    ErrCode e = book.Open(name, nullptr);
    if (e) return e;
    if (book.id.reader == kReaderOlder) {
        auto ol = std::make_unique<OlderLoad>();
        ol->version = book.id.version;
        ol->mode = kOldLoadFindName;
        ol->soughtName = rangeName ? rangeName : "";
        if ((e = LoadOlder(*book.reader, book.id, book.key, *ol))) return e;
        if (!ol->nameFound || ol->found.IsUndefined()) return kErrNamedRangeMissing;
        *start = AddrMake(ol->found.startColumn, ol->found.startRow, 0);
        *end = AddrMake(ol->found.endColumn, ol->found.endRow, 0);
        return kErrOk;
    }
    if (book.id.reader != kReaderCurrent) return kErrNamedRangeMissing;
    WsLoad load = book.Load(kLoadFindName);
    load.soughtName = rangeName ? rangeName : "";
    if ((e = WsFileReadBody(load))) return e;
    if (!load.found) return kErrNamedRangeMissing;
    *start = load.foundStart;
    *end = load.foundEnd;
    return kErrOk;
}

namespace {

ErrCode CombineDo(const char* name, WsCombineKind kind, const char* range, CellAddr target) {
    CellAddr sourceStart = AddrMake(0, 0, 0);
    CellAddr sourceEnd = kAddrNone;
    bool rangeMode = false;
    if (range && *range) {
        RangeRecord r;
        const char* p = range;
        int st = RangeParseText(&p, 0, &r, -1);
        if ((st == kParseRange || st == kParseCell) && !*p) {
            sourceStart = r.start;
            sourceEnd = st == kParseCell ? r.start : r.end;
        } else if (ErrCode e = DocFindNamedRange(name, range, &sourceStart, &sourceEnd)) {
            return e;
        }
        AddrOrderCorners(&sourceStart, &sourceEnd);
        rangeMode = true;
    }
    OpenedBook book;
    ErrCode e = book.Open(name, nullptr);
    if (e) return e;
    const WsIdentity& id = book.id;
    FileId targetFile = FileOfSheet(AddrSheet(target));
    if (targetFile < 0) return kErrBadRef;
    if (id.reader == kReaderOlder) {
        if (rangeMode) return kErrCombineNotAllowed;
        auto ol = std::make_unique<OlderLoad>();
        ol->version = id.version;
        ol->sheet = AddrSheet(target);
        ol->mode = kOldLoadCombine;
        ol->combine = kind == kCombineAdd ? kOldCombineAdd : kind == kCombineSubtract ? kOldCombineSubtract : kOldCombineCopy;
        ol->targetColumn = AddrColumn(target);
        ol->targetRow = AddrRow(target);
        e = LoadOlder(*book.reader, id, book.key, *ol);
        if (!e) FileMarkModified(targetFile);
        return e;
    }
    if (id.reader != kReaderCurrent) return kErrCombineNotAllowed;
    const WsFileBofInfo& bof = id.bof;
    if (!rangeMode) {
        sourceEnd = bof.areaEnd;
        if (AddrColumn(target) + AddrColumn(sourceEnd) > kMaxColumn || AddrRow(target) + AddrRow(sourceEnd) > kMaxRow)
            return kErrStylePoolFull;   // 9478: the file would pass the sheet's edge
        int sourceSheets = AddrSheet(sourceEnd) - AddrSheet(sourceStart) + 1;
        if (sourceSheets > FileLastSheetIndex(targetFile) - AddrSheet(target) + 1) return kErrCombineTooManySheets;
    } else if (AddrSheet(sourceStart) > AddrSheet(bof.areaEnd) || AddrSheet(sourceEnd) > AddrSheet(bof.areaEnd)) {
        return kErrRangeBeyondSheets;
    }
    WsLoad load = book.Load(kLoadCombine);
    load.combine = kind;
    load.sourceStart = sourceStart;
    load.sourceEnd = sourceEnd;
    load.target = target;
    load.targetFile = targetFile;
    e = WsFileReadBody(load);
    FileMarkModified(targetFile);
    return e;
}

}  // namespace

ErrCode DocCombineFile(const char* name, WsCombineKind kind, const char* range, CellAddr target) {
    DocEventArgs args;
    args.name = name;
    args.kind = kind;
    args.start = target;
    uint16_t event = static_cast<uint16_t>(kEventCombineCopy + (kind == kCombineAdd ? 1 : kind == kCombineSubtract ? 2 : 0));
    return EventBracketed(event, &args, [&] { return CombineDo(name, kind, range, target); });
}

namespace {

// The spec of a sibling of target with another extension.
ErrCode Sibling(const FileSpec& target, const char* ext, FileSpec* out) {
    FileSpecCopy(out, &target);
    return FileSpecSetExt(out, nullptr, ext, true);
}

bool OnDisk(const FileSpec& spec) { return FileExists(&spec) == 0; }

// A file on disk marked read-only. Renaming it aside would not ask, so a
// save would put a new file in its place and leave the old one beside it.
bool ReadOnlyOnDisk(const FileSpec& spec) {
    FileInfo info{};
    return FileGetInfo(&spec, &info) == 0 && (info.attributes & DOS_ATTR_READONLY) != 0;
}

// Whether the target's directory entry has a name other than the one a
// rename to its DOS path would give: a long name, or one in other letters
// or case, which the DOS layer shows by its short form. Renaming the new
// file onto the DOS path would leave the user's file under that short name.
bool KnownByAnotherName(const FileSpec& target) {
    char dos[kFileSpecTextMax + 1];
    if (FileDosPath(&target, dos, sizeof dos)) return false;
    std::string linuxPath;
    if (DosResolvePath(dos, &linuxPath) != DOSERR_OK) return false;
    const char* base = std::strrchr(dos, '\\');
    base = base ? base + 1 : (dos[0] && dos[1] == ':' ? dos + 2 : dos);
    std::string given;
    if (!DosOemToUtf8(base, &given)) return false;
    return linuxPath.substr(linuxPath.rfind('/') + 1) != given;
}

// Copies a file's bytes over another, which is made empty first (its entry
// and name stay). A layer error, or 0.
uint16_t CopyBytes(const FileSpec& from, const FileSpec& to) {
    FileHandle in, out;
    uint16_t le = FileOpenRead(&from, &in, false);
    if (le) return le;
    le = FileOpenReplace(&to, &out, false);
    std::vector<uint8_t> buffer(32768);
    while (!le) {
        uint32_t done = 0;
        le = FileReadDirect(&in, buffer.data(), static_cast<uint32_t>(buffer.size()), &done);
        if (le == kFileErrShortRead) le = 0;
        if (le || done == 0) break;
        le = FileWrite(&out, buffer.data(), done);
    }
    FileClose(&in);
    if (!FileHandleIsClosed(out)) {
        uint16_t closed = FileClose(&out);
        if (!le) le = closed;
    }
    return le;
}

// A target known by another name is written over in place: its old bytes
// go to the backup, or aside until the new ones are all in, and back when
// they cannot be.
ErrCode PutInPlaceByCopy(const FileSpec& written, const FileSpec& target, const FileSpec& aside, bool backup) {
    if (CopyBytes(target, aside)) {
        FileDelete(&aside);
        return backup ? kErrFileBackupWrite : kErrSaveTargetUnwritable;
    }
    if (CopyBytes(written, target)) {
        CopyBytes(aside, target);
        if (!backup) FileDelete(&aside);
        return kErrSaveTargetUnwritable;
    }
    FileDelete(&written);
    if (!backup) FileDelete(&aside);
    return kErrOk;
}

// The presentation the file's format layer keeps, written where the
// file's family keeps it: the container being written, or a companion file
// beside the file. A failure is told as a warning: the cells are saved.
ErrCode CompanionSave(FileId n, const FileSpec& target, uint16_t* warning) {
    const int r = FmtCompanionSaveFile(n, &target, nullptr);
    if (FmtIo().warning != 0 && *warning == 0) *warning = FmtIo().warning;
    if (ContainerIsOpen()) return r > 1 ? static_cast<ErrCode>(r) : kErrOk;
    if (r > 1) *warning = static_cast<uint16_t>(r);
    return kErrOk;
}

// Puts the written file in place of the target: the old one becomes the
// backup, or is moved aside until the new one is in place.
ErrCode PutInPlace(const FileSpec& written, const FileSpec& target, bool backup) {
    if (!OnDisk(target)) return FileRename(&written, &target) ? kErrSaveTargetUnwritable : kErrOk;
    FileSpec aside;
    if (ErrCode e = Sibling(target, backup ? FileText(3354) : "$$~", &aside)) return e;
    if (OnDisk(aside) && FileDelete(&aside)) return backup ? kErrFileBackupWrite : kErrSaveTargetUnwritable;
    if (KnownByAnotherName(target)) return PutInPlaceByCopy(written, target, aside, backup);
    if (FileRename(&target, &aside)) return backup ? kErrFileBackupWrite : kErrSaveTargetUnwritable;
    if (FileRename(&written, &target)) {
        FileRename(&aside, &target);   // the old file back as it was
        return kErrSaveTargetUnwritable;
    }
    if (!backup) FileDelete(&aside);
    return kErrOk;
}

// The older family's password: its record (type 75, the check word)
// follows the first record unscrambled, and every record after it is
// scrambled with the older scheme.
class OlderPasswordSink : public RecordSink {
public:
    OlderPasswordSink(WsStreamWriter& out, WsPasswordKey* key) : out_(out), key_(key) {}
    ErrCode Put(uint16_t type, const uint8_t* body, uint16_t length) override {
        if (!first_ || !key_->hash) return out_.Put(type, body, length);
        first_ = false;
        if (ErrCode e = out_.PutPlain(type, body, length)) return e;
        uint8_t check[2];
        CodePutU16(check, key_->check);
        ErrCode e = out_.PutPlain(kOldRecPassword, check, sizeof check);
        key_->index = 0;
        out_.SetKey(key_, true);
        return e;
    }

private:
    WsStreamWriter& out_;
    WsPasswordKey* key_;
    bool first_ = true;
};

// False when the file holds something the family cannot keep (a name it
// cannot write, the sheet's name or tab colour).
bool OlderSaveFrom(FileId n, OlderSave& os) {
    os.sheet = FileFirstSheet(n);
    if (SheetViewExists(0, os.sheet)) OlderColumnsCollect(0, os.sheet, &os.defaultWidth, os.widths, os.hidden);
    WsSheetViewFieldsGet(0, os.sheet, &os.view);
    bool whole = OlderNamesCollect(n, os.sheet, &os.names);
    return whole && !SheetNameGet(os.sheet) && !SheetTabColor(os.sheet);
}

}  // namespace

namespace {

// The other vendor's worksheet and workbook extensions: the translator
// writes those files.
bool IsTranslatorTarget(const FileSpec& target) {
    if (target.extLen <= 1) return false;
    std::string ext(target.text + target.extOff + 1, target.extLen - 1u);
    return strcasecmp(ext.c_str(), FileText(3393)) == 0 || strcasecmp(ext.c_str(), FileText(3398)) == 0;
}

DocTranslatorArea g_translatorArea;

// The area of the write in progress, for as long as it runs.
struct TranslatorAreaSet {
    TranslatorAreaSet(const CellAddr* range, bool formulas) {
        g_translatorArea = DocTranslatorArea{};
        g_translatorArea.formulas = formulas;
        if (range) {
            g_translatorArea.range = true;
            g_translatorArea.start = range[0];
            g_translatorArea.end = range[1];
        }
    }
    ~TranslatorAreaSet() { g_translatorArea = DocTranslatorArea{}; }
};

// A save through the translator: it writes the sibling file, which then
// takes the target's place. None of the program's own records, container
// or properties go into it. Whatever fails deletes the new file and leaves
// the old one and the document as they were. An extract (`range`) writes
// the range alone and leaves the document's name and state as they were.
ErrCode TranslatorSave(FileId n, const FileSpec& target, const FileSpec& written, bool backup, const CellAddr* range,
                       bool formulas) {
    ErrCode e = kErrOk;
    {
        CurrentHandleGuard guard;
        TranslatorAreaSet area(range, formulas);
        FileHandle* cur = FileCurrentHandle();
        if (!FileHandleIsClosed(*cur)) FileCloseForce(cur);
        if (uint16_t le = FileOpenReplace(&written, cur, false)) {
            e = FileErrorToMessage(le);
            return e == kErrFileBadDir || e == 9438 ? kErrSaveTargetUnwritable : e;
        }
        std::string ext(target.text + target.extOff + 1, target.extLen - 1u);
        e = XlatorFileWrite(n, cur, &target, ext.c_str());
        XlatorExit();
        if (!e) {
            if (uint16_t le = FileClose(cur)) e = FileErrorToMessage(le);
        }
        if (e) {
            FileCloseForce(cur);
            FileDelete(&written);
            return e;
        }
    }
    if ((e = PutInPlace(written, target, backup))) {
        FileDelete(&written);
        return e;
    }
    if (range) return kErrOk;
    if (FileGetPath(n) != std::string_view(target.text)) FileSetPath(n, target.text);
    FileClearModified(n);
    LinkRefreshFile(n);
    LinkUpdateOpenState();
    return kErrOk;
}

// A save of file n, or with `range` (two corners) an extract of that range
// into another file, which leaves file n's record as it was.
ErrCode SaveOrExtract(FileId n, const char* name, const DocSaveOptions& options, const CellAddr* range) {
    auto wipe = [&] {
        if (options.newPassword) WsSecretWipe(options.newPassword, std::strlen(options.newPassword));
    };
    if (!FileIsOpenNumber(n)) {
        wipe();
        return kErrBadRef;
    }
    FileSpec target;
    const char* text = name && *name ? name : FileGetPath(n);
    ErrCode e = *text ? FileSpecParse(&target, text, FileDefaultDir(), FileText(3331)) : kErrFileBadPath;
    uint16_t version = kWsVersionCurrentOther;
    if (!e) e = WsFileVersionForName(target.text, &version);
    FileId other = -1;
    if (!e && FileFindOpen(&target, &other) && other != n) e = kErrFileIsOpen;
    bool older = WsVersionIsOlder(version);
    bool manySheets = range ? AddrSheet(range[0]) != AddrSheet(range[1]) : FileSheetSpan(n) > 1;
    if (!e && older && (manySheets || FileIsLockedOrReserved(n))) e = kErrOlderFormatCannotHold;
    // A read-only file stays as it is: the user hears what writing to it
    // would answer, and nothing is written.
    if (!e && ReadOnlyOnDisk(target)) e = FileErrorToMessage(FileErrorFromDos(DOSERR_ACCESS_DENIED));
    // The key the save writes with; an extract has only the one given.
    WsPasswordKey key;
    bool warnPassword = false;
    if (options.newPassword && *options.newPassword) {
        WsFileKeyDerive(options.newPassword, older, &key);
    } else if (!options.removePassword && !range) {
        key = HeldPasswordGet(n);
        if (key.hash && key.olderFamily != older) {
            // A key is made for one family; without the typed password it
            // cannot be made for the other, so the file goes without it.
            WsSecretWipe(&key, sizeof key);
            key = WsPasswordKey{};
            warnPassword = true;
        }
    }
    wipe();
    if (e) return e;
    RecalcIfNeeded(false);

    FileSpec written;
    if ((e = Sibling(target, "$$$", &written))) return e;
    if (IsTranslatorTarget(target)) {
        // The other vendor's format keeps no password: the file goes
        // without it, and the user hears so.
        const bool password = key.hash != 0;
        WsSecretWipe(&key, sizeof key);
        e = TranslatorSave(n, target, written, options.backup, range, options.formulas);
        if (!e && password && options.warning) *options.warning = kErrSaveDropped;
        return e;
    }
    uint16_t warning = warnPassword ? kErrSaveDropped : 0;
    // What the file brought from the other family cannot go into this one.
    if (!range && HeldRecordsOfOtherFamily(n, older)) warning = kErrSaveDropped;
    uint16_t saveCount = 0;
    // Writing the properties counts the save and names its user; a save
    // that fails, and an extract, leave the file's properties as they were.
    std::unique_ptr<DocPropsBlock> propsBefore;
    if (const DocPropsBlock* p = FileGetDocProps(n)) propsBefore = std::make_unique<DocPropsBlock>(*p);
    auto restoreProps = [&] {
        DocPropsBlock* p = FileGetDocProps(n);
        if (p && propsBefore) *p = *propsBefore;
    };
    {
        CurrentHandleGuard guard;
        FileHandle* cur = FileCurrentHandle();
        if (!FileHandleIsClosed(*cur)) FileCloseForce(cur);
        if (uint16_t le = FileOpenReplace(&written, cur, false)) {
            e = FileErrorToMessage(le);
            return e == kErrFileBadDir || e == 9438 ? kErrSaveTargetUnwritable : e;
        }
        auto out = std::make_unique<WsStreamWriter>(cur);
        if (older) {
            auto os = std::make_unique<OlderSave>();
            bool whole = OlderSaveFrom(n, *os);
            if (range) {
                os->sheet = AddrSheet(range[0]);
                os->start = range[0];
                os->end = range[1];
                os->names.clear();
            }
            os->formulas = options.formulas;
            os->textConvert = WsOlderTextConvert(version);
            uint16_t printWarning = 0;
            if (!range) {
                os->kept = HeldRecordsOf(n);
                os->print = HeldOlderPrintRecords(n, os->textConvert, &printWarning);
                e = ChartOlderRecords(n, os->sheet, os->textConvert, &os->charts, &printWarning);
            }
            OlderPasswordSink sink(*out, &key);
            if (!e) e = OlderFileWrite(sink, version, *os);
            if (os->warning) warning = os->warning;
            if (printWarning) warning = printWarning;
            if (!range && !whole) warning = kErrSaveDropped;
        } else {
            auto save = std::make_unique<WsSave>();
            save->file = n;
            save->version = version;
            save->formulas = options.formulas;
            save->key = key;
            save->saveCount = static_cast<uint16_t>(HeldSaveCount(n) + 1);
            saveCount = save->saveCount;
            WsSaveExtent(*save);
            if (range) WsSaveExtentOfRange(*save, range[0], range[1]);
            e = WsCurWriteAll(*out, *save);
            if (save->warning) warning = save->warning;
            WsSecretWipe(&save->key, sizeof save->key);
        }
        if (!e) e = out->Flush();
        if (!e && version == kWsVersionCurrentOther) {
            // The properties part follows the records in a container, and
            // the presentation the format layer keeps follows them.
            e = ContainerOpen(false, &written);
            if (!e) e = DocInfoWrite(n, version, &warning);
            if (!e && !range) e = CompanionSave(n, target, &warning);
        } else if (!e) {
            e = DocInfoWrite(n, version, &warning);
        }
        if (!e) {
            uint16_t le = FileClose(cur);
            // Only a save that wrote a container asks it for its error: what
            // an earlier open left there belongs to that open.
            if (!le && version == kWsVersionCurrentOther) le = ContainerLastError();
            if (le) e = FileErrorToMessage(le);
        }
        if (e) {
            FileCloseForce(cur);
            FileDelete(&written);
            WsSecretWipe(&key, sizeof key);
            restoreProps();
            return e;
        }
    }
    if ((e = PutInPlace(written, target, options.backup))) {
        FileDelete(&written);
        WsSecretWipe(&key, sizeof key);
        restoreProps();
        return e;
    }
    if (range) restoreProps();
    // The companion beside the file is written once the file is in place:
    // a save that failed leaves the old one as it was.
    if (!range && version != kWsVersionCurrentOther) {
        // A save with backup keeps the old companion too; the companion's
        // save makes that copy, and writes nothing when it cannot.
        FmtCompanionBackupSettingSet(options.backup ? kFmtSaveBackup : 0);
        CompanionSave(n, target, &warning);
        FmtCompanionBackupSettingSet(0);
    }
    // Only a whole save of the file changes its record.
    if (!range) {
        if (FileGetPath(n) != std::string_view(target.text)) FileSetPath(n, target.text);
        HeldPasswordSet(n, options.removePassword || !key.hash ? WsPasswordKey{} : key);
        if (!older) HeldSaveCountSet(n, saveCount);
        FileClearModified(n);
        // Links that named the file by its old name read that file on disk
        // now; links that name its new name read the open file.
        LinkRefreshFile(n);
        LinkUpdateOpenState();
    }
    WsSecretWipe(&key, sizeof key);
    if (options.warning) *options.warning = warning;
    return kErrOk;
}

}  // namespace

DocTranslatorArea DocTranslatorAreaGet() { return g_translatorArea; }

ErrCode DocSaveFile(FileId n, const char* name, const DocSaveOptions& options) {
    // The path is copied: the save may change the file's record.
    std::string path = name && *name ? name : FileGetPath(n);
    DocEventArgs args;
    args.file = n;
    args.name = path.c_str();
    args.kind = options.backup ? 1 : 0;
    // A caller that takes no warning still has a user who must hear that
    // the file went without something: Fil > Lagre, the save before a
    // close, the save-all and the macros' saves.
    DocSaveOptions told = options;
    uint16_t warning = 0;
    if (!told.warning) told.warning = &warning;
    ErrCode e = EventBracketed(kEventFileSave, &args, [&] { return SaveOrExtract(n, name, told, nullptr); });
    if (options.newPassword) WsSecretWipe(options.newPassword, std::strlen(options.newPassword));
    if (e == kErrOk && warning != 0) FileDlgMessage(warning, FileGetPath(n));
    return e;
}

ErrCode DocExtractRange(CellAddr start, CellAddr end, const char* name, const DocSaveOptions& options) {
    AddrOrderCorners(&start, &end);
    FileId n = FileOfSheet(AddrSheet(start));
    if (n < 0 || FileOfSheet(AddrSheet(end)) != n || !name || !*name) {
        if (options.newPassword) WsSecretWipe(options.newPassword, std::strlen(options.newPassword));
        return kErrNotARange;
    }
    const CellAddr range[2] = {start, end};
    DocEventArgs args;
    args.file = n;
    args.name = name;
    args.start = start;
    args.end = end;
    uint16_t event = options.formulas ? kEventRangeExtract : kEventRangeExtract + 1;
    ErrCode e = EventBracketed(event, &args, [&] { return SaveOrExtract(n, name, options, range); });
    if (options.newPassword) WsSecretWipe(options.newPassword, std::strlen(options.newPassword));
    return e;
}

ErrCode DocSaveAll(bool automatic) {
    for (int i = 0; i < FileCount(); ++i) {
        FileId n = FileNumberAt(i);
        if (!FileIsModified(n) || !HoldsCells(n)) continue;
        const char* path = FileGetPath(n);
        char autoName[kFileSpecBytes];
        if (!*path && automatic) {
            // The timer's save would ask for a name, which no dialog gives
            // yet: the untitled file waits for a save of the user's.
            continue;
        }
        if (!*path) {
            // An untitled file gets the first free automatic name.
            if (ErrCode e = MakeUniqueNameWithExt(autoName, sizeof autoName, nullptr)) return e;
            path = autoName;
        } else if (automatic) {
            FileSpec spec;
            if (FileSpecFromText(&spec, path) == kErrOk && spec.extLen > 1) {
                const char* ext = spec.text + spec.extOff + 1;
                // Files the translator writes are not saved automatically.
                if (strcasecmp(ext, FileText(3398)) == 0 || strcasecmp(ext, FileText(3393)) == 0) continue;
            }
        }
        if (ErrCode e = DocSaveFile(n, path, {})) return e;
    }
    return kErrOk;
}

namespace {

ErrCode EraseAllDo() {
    int sheets = SheetLastInUse() + 1;
    for (int i = FileCount() - 1; i >= 0; --i) {
        FileId n = FileNumberAt(i);
        HeldRecordsDrop(n);
        WsKeptRecordsFree(n);
        LinkDetachFile(n);
    }
    for (int s = 0; s < sheets; ++s) {
        SheetClear(s);
        SheetExtrasClear(s);
        SheetViewFree(0, s);
        SheetViewFree(1, s);
    }
    std::vector<FileId> old;
    for (int i = 0; i < FileCount(); ++i) old.push_back(FileNumberAt(i));
    if (ErrCode e = AttrSheetsDelete(0, sheets)) return e;
    if (ErrCode e = FileListInit(false)) return e;
    for (FileId n : old) WindowsRebind(n, FileNumberAt(0));
    return kErrOk;
}

}  // namespace

ErrCode WorksheetEraseAll() { return EventBracketed(kEventEraseAll, nullptr, EraseAllDo); }

ErrCode DocCloseFile(FileId n) {
    if (!FileIsOpenNumber(n)) return kErrBadRef;
    if (FileCount() == 1) return WorksheetEraseAll();
    std::string path = FileGetPath(n);   // the record goes with the file
    DocEventArgs args;
    args.file = n;
    args.name = path.c_str();
    return EventBracketed(kEventFileClose, &args, [&] {
        LinkDetachFile(n);
        return RemoveFile(n);
    });
}

ErrCode FileFindOpenByName(const char* name, FileId* out) {
    if (!name || !*name) return kErrFileNoFile;
    FileSpec spec;
    ErrCode e = FileFindWithDefaults(name, &spec, nullptr, false);
    if (e == kErrFileNoFile) e = FileSpecParse(&spec, name, FileDefaultDir(), FileText(3331));
    if (e) return e;
    if (FileFindOpen(&spec, out)) return kErrOk;
    // An open file may carry another extension than the defaults give.
    std::string bare(spec.text, spec.extOff);
    for (int i = 0; i < FileCount(); ++i) {
        FileId n = FileNumberAt(i);
        FileSpec open;
        if (FileSpecFromText(&open, FileGetPath(n)) != kErrOk || !open.text[0]) continue;
        if (strcasecmp(std::string(open.text, open.extOff).c_str(), bare.c_str()) == 0) {
            *out = n;
            return kErrOk;
        }
    }
    return kErrFileNoFile;
}

ErrCode MakeUniqueNameWithExt(char* out, size_t size, const char* ext) {
    for (int number = 1; number <= 9999; ++number) {
        char name[16];
        FileAutoName(name, number);
        FileSpec spec;
        if (FileSpecParse(&spec, name, FileDefaultDir(), ext ? ext : FileText(3331))) continue;
        // A name an open file carries is taken even before it is saved.
        FileId open = -1;
        if (FileExists(&spec) == kFileErrNotFound && !FileFindOpen(&spec, &open)) {
            std::snprintf(out, size, "%s", spec.text);
            return kErrOk;
        }
    }
    return kErrFileNoFile;
}
