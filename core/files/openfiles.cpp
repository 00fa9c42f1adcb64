/*
 * Keeps the records of the open files in one ordered list, and with it a single sheet numbering
 * that runs through all of them. A record stores just the number of its last sheet; its first
 * sheet follows from the record before it, so list order is sheet order and a size change in one
 * file moves the files after it. Changes that undo must reverse are logged first and made second,
 * and the replay functions at the end put the old state back through the same list. Per-sheet
 * change marks and a shift hook follow the moves, after the list already holds the new numbers.
 * Records taken out under undo stay allocated, and the log's release functions free them if they
 * never come back.
 */
#include "core/files/openfiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/app/restext.h"
#include "core/files/access.h"
#include "core/files/holds.h"
#include "core/files/links.h"
#include "core/undo/undo.h"
#include "platform/dos/dos.h"

namespace {

// Kinds under which the undo log is handed pointers to free later. They must match the release
// functions set in FileListUndoRegister: the first passes one record, the second a whole saved
// vector of records.
constexpr int16_t kReleaseFileRecord = -27;
constexpr int16_t kReleaseFileList = -28;

// One release function per extension slot, shared by all records. While a slot has none, a
// record's destructor leaves the pointer in that slot alone.
void (*g_extRelease[kFileExtSlots])(void*) = {};
// One bit per sheet, indexed by the sheet number that runs through all files, set when the sheet
// has unsaved changes. The size is a plain division, so kMaxSheetsInAll has to be a multiple of
// eight or the last sheets would have no byte.
uint8_t g_sheetBits[kMaxSheetsInAll / 8];

// Everything kept for one open file. Copying is forbidden because the destructor releases the
// extension pointers, and two copies would release them twice. Records are therefore passed around
// as pointers, and either the list or the undo log owns them.
struct OpenFileRecord {
    OpenFileRecord() = default;
    OpenFileRecord(const OpenFileRecord&) = delete;
    OpenFileRecord& operator=(const OpenFileRecord&) = delete;
    ~OpenFileRecord() {
        for (int k = 0; k < kFileExtSlots; ++k)
            if (ext[k] != nullptr && g_extRelease[k] != nullptr) g_extRelease[k](ext[k]);
    }
    FileId number = 0;
    // Sheet number across all open files, not within this one. The file's first sheet is not
    // stored; FirstSheetAt takes it from the previous record.
    uint16_t lastSheet = 0;
    uint16_t group = 0;
    uint16_t saveAllowed = 1;
    // Nonzero makes TearDown give up the hold on disk; zero leaves the disk file untouched.
    uint16_t held = 0;
    uint16_t modified = 0;
    uint16_t keptOnDisk = 0;
    uint16_t locked = 0;
    uint16_t reserved = 0;
    uint8_t lockPassword[16] = {};
    uint16_t passwordFlag = 0;
    uint8_t windowLayout[28] = {};
    uint16_t stamp68[3] = {};
    uint32_t long74 = 0;
    uint16_t word78 = 0;
    uint16_t word80 = 0;
    uint16_t date[3] = {0, 1, 1};
    uint16_t time[3] = {0, 0, 0};
    uint32_t size = 0;
    uint16_t hold[2] = {0xFFFF, 0};  // DOS handle, flags
    std::string path;
    uint32_t long108 = 0;
    uint32_t long112 = 0;
    uint32_t long116 = 0;
    uint32_t window = 0;
    uint32_t charCode = 0;
    uint16_t word128 = 0;
    uint16_t hiddenNames[3] = {};
    // Three 10-byte reals one after the other, at offsets 0, 10 and 20.
    uint8_t numbers[30] = {};
    uint16_t word166 = 1;
    uint16_t word174 = 0;
    uint8_t passwordKey[16] = {};
    uint32_t container[2] = {};
    uint32_t long2839 = 0;
    uint16_t word2907 = 0;
    bool hasSecondPath = false;
    std::string secondPath;   // database files: a copy of the path (518 bytes at most)
    DocPropsBlock docProps;
    void* ext[kFileExtSlots] = {};
};

// The three numbers' reset values 0, 1 and 8191 as 10-byte reals.
void PutReal(uint8_t* out, long double v) {
    std::memset(out, 0, 10);
    // Takes the first ten bytes of the long double, which is the whole value where long double is
    // the x87 extended format; the padding behind it is left out.
    std::memcpy(out, &v, 10);
}

// Today as a serial date (day 1 = 1 January 1900, 29 February 1900 counted)
// and the time of day.
DocPropsStamp StampNow() {
    DosDateInfo d;
    DosTimeInfo t;
    DosGetSystemDate(&d);
    DosGetSystemTime(&t);
    static constexpr uint16_t kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // A clock before 1900 counts as 1900 and an impossible month as January, so the subtraction
    // cannot wrap and the month table is not read outside its twelve entries.
    uint32_t y = d.year >= 1900 ? d.year - 1900u : 0;
    uint32_t month = d.month >= 1 && d.month <= 12 ? d.month : 1;
    // The term (y + 3) / 4 counts the leap days of the years before this one. For 1 January 1900
    // the sum is 0 + 0 + 1 = 1; for 1901 it is 365 + 1 + 1 = 367, as 1900 is given 366 days.
    uint32_t day = 365 * y + (y + 3) / 4 + 1;   // 1 January; 1900 counts as a leap year
    day += kDaysBefore[month - 1] + d.day - 1;
    // The table holds the days of a common year, so from March on a leap year needs one more. 1
    // March 1900 gives 1 + 59 = 60 and becomes 61, which leaves 60 for 29 February.
    if (month > 2 && y % 4 == 0) ++day;
    DocPropsStamp s;
    s.day = day;
    s.hour = t.hour;
    s.minute = t.minute;
    s.second = t.second;
    return s;
}

// Writes the current time into the stamp that slot selects; an unknown slot changes nothing. The
// opening time loses its seconds, and FileEditMinutes later works from its day, hour and minute
// alone.
void StampInto(DocPropsBlock& b, uint16_t slot) {
    DocPropsStamp now = StampNow();
    if (slot == kDocStampCreated) {
        b.created = now;
    } else if (slot == kDocStampRevised) {
        b.revised = now;
    } else if (slot == kDocStampOpened) {
        now.second = 0;
        b.openedAt = now;
    }
}

// Gives a new record its starting numbers and fresh document properties. Created and opened are
// stamped with the present moment, while revised keeps its default until DocPropStamp sets it.
void FileRecordReset(OpenFileRecord* r) {
    PutReal(r->numbers, 0);
    PutReal(r->numbers + 10, 1);
    PutReal(r->numbers + 20, 8191);
    r->docProps = DocPropsBlock{};
    StampInto(r->docProps, kDocStampCreated);
    StampInto(r->docProps, kDocStampOpened);
}

// The one list behind all functions here. The vector is ordered by sheets, not by file number, and
// lastNumber is the number most recently handed out, -1 before the first. The hooks may be null
// and are tested before each call.
struct FileList {
    std::vector<OpenFileRecord*> files;
    FileId lastNumber = -1;
    void (*shiftHook)(int start, int count) = nullptr;
    void (*tearDownHook)(FileId n) = nullptr;
    ErrCode (*dataInitHook)(FileId n) = nullptr;
    int (*currentSheetHook)() = nullptr;
    ~FileList() {
        for (OpenFileRecord* r : files) delete r;
    }
};

OpenFileRecord* NewRecord() {
    auto* r = new OpenFileRecord;
    FileRecordReset(r);
    return r;
}

// Never destroyed: what other subsystems keep with a record is released
// with it, and their state must not be gone by then.
FileList& List() {
    // The first call also makes file 0, unnamed and with the single sheet 0, so the program has a
    // file before anything is opened.
    static FileList* list = [] {
        auto* l = new FileList;
        l->files.push_back(NewRecord());
        l->lastNumber = 0;
        return l;
    }();
    return *list;
}

// Turns a file number into its place in the list, or -1. The two differ as soon as a file is
// inserted before another or one is closed, so an index must not be kept across a change to the
// list.
int IndexOf(FileId n) {
    auto& l = List();
    for (size_t i = 0; i < l.files.size(); ++i)
        if (l.files[i]->number == n) return static_cast<int>(i);
    return -1;
}

// A number that is not open reads as no file, never as another file.
OpenFileRecord* FileRecordByNumber(FileId n) {
    int i = n >= 0 ? IndexOf(n) : -1;
    return i < 0 ? nullptr : List().files[static_cast<size_t>(i)];
}

// With last sheets 2, 5 and 9, the file at index 1 starts at 2 + 1 = 3. A file whose sheets have
// all been shifted away yields a first sheet one past its last.
int FirstSheetAt(int index) { return index == 0 ? 0 : List().files[static_cast<size_t>(index) - 1]->lastSheet + 1; }

// The next free number: last + 1 (0 when negative), skipping numbers in use.
FileId NextNumber() {
    auto& l = List();
    // Numbers are 16 bits wide: after 32767 the cast gives a negative value, and the search goes
    // on from 0. Negative values have to be skipped because they stand for link ids or for no
    // file.
    FileId n = static_cast<FileId>(l.lastNumber + 1);
    if (n < 0) n = 0;
    while (IndexOf(n) >= 0) {
        n = static_cast<FileId>(n + 1);
        if (n < 0) n = 0;
    }
    return n;
}

// A new record, reset, with the next free number; the caller makes that the
// last number handed out once the record has its place.
OpenFileRecord* FileRecordAlloc() {
    OpenFileRecord* r = NewRecord();
    r->number = NextNumber();
    return r;
}

// The record before file n; null for the first record or a number not open.
OpenFileRecord* FileBefore(FileId n) {
    int i = IndexOf(n);
    return i <= 0 ? nullptr : List().files[static_cast<size_t>(i) - 1];
}

// With no undo unit being recorded the log answers kErrUndoNotRecording. That is no failure here:
// the change goes ahead and simply cannot be undone. Other errors pass through and stop the caller
// before it changes anything.
ErrCode Recorded(ErrCode e) { return e == kErrUndoNotRecording ? kErrOk : e; }

// Field records (36-44): {i16 number, old bytes}.
ErrCode RecordField(uint16_t type, FileId n, const void* old, uint16_t size) {
    // Two bytes of file number, low byte first, leave room for 14 bytes of old value. The largest
    // field recorded this way is the six bytes of hidden name counts.
    uint8_t buf[16];
    buf[0] = static_cast<uint8_t>(n);
    buf[1] = static_cast<uint8_t>(static_cast<uint16_t>(n) >> 8);
    std::memcpy(buf + 2, old, size);
    return Recorded(UndoRecordBytes(type, buf, static_cast<uint16_t>(size + 2)));
}

// Changes one field with undo. The old value is logged first, so a refusal by the log leaves the
// field as it was. A number that is not open counts as success and changes nothing. The type
// passed must have a case in FieldOf with the same size, or the replay ignores the record.
template <typename T>
ErrCode SetUndoable(uint16_t type, FileId n, T OpenFileRecord::*field, const T& value) {
    OpenFileRecord* r = FileRecordByNumber(n);
    if (!r) return kErrOk;
    if (ErrCode e = RecordField(type, n, &(r->*field), sizeof(T))) return e;
    r->*field = value;
    return kErrOk;
}

// Where a field record's bytes go back to.
void* FieldOf(OpenFileRecord* r, uint16_t type, uint16_t* size) {
    switch (type) {
    case kUndoFileModified: *size = 2; return &r->modified;
    case kUndoFileCharCode: *size = 4; return &r->charCode;
    case kUndoFileWord128: *size = 2; return &r->word128;
    case kUndoFileHiddenNames: *size = 6; return r->hiddenNames;
    case kUndoFileGroup: *size = 2; return &r->group;
    case kUndoFileHold: *size = 4; return r->hold;
    case kUndoFileWord80: *size = 2; return &r->word80;
    case kUndoFileWord78: *size = 2; return &r->word78;
    case kUndoFileSaveAllowed: *size = 2; return &r->saveAllowed;
    default: return nullptr;
    }
}

// Adds delta to the last sheet of the file at index and of the files behind it. The file at index
// changes size, because its first sheet stays put; the later ones move and keep theirs. Last
// sheets 2, 5, 9 with index 1 and delta 2 become 2, 7, 11: the second file grows from three sheets
// to five and the third still has four.
void ShiftFrom(int index, int delta) {
    auto& l = List();
    for (size_t k = static_cast<size_t>(index); k < l.files.size(); ++k)
        l.files[k]->lastSheet = static_cast<uint16_t>(l.files[k]->lastSheet + delta);
}

// Sheet shift record (35): {i16 first file index, i16 count to add back,
// i16 the first sheet that moved}. The sheet goes with it so that undo
// tells those who keep things per sheet where the shift was, not where the
// file starts.
ErrCode RecordShift(int index, int undoDelta, int start) {
    uint8_t buf[6] = {static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(undoDelta),
                      static_cast<uint8_t>(static_cast<uint16_t>(undoDelta) >> 8), static_cast<uint8_t>(start),
                      static_cast<uint8_t>(start >> 8)};
    return Recorded(UndoRecordBytes(kUndoFileSheetShift, buf, sizeof buf));
}

// The sheet set moves with the sheets; then whoever keeps more per sheet is
// told.
void Tell(int start, int count) {
    if (count == 0) return;
    // The bits move before the hook runs, and the callers have already shifted the list, so a hook
    // that asks about a sheet gets answers in the new numbering.
    SheetBitsShift(count, start);
    if (List().shiftHook) List().shiftHook(start, count);
}

// Releases what the program keeps for a file while its record is still in
// the list: first what other subsystems keep, then the hold on disk (and an
// empty file the hold created). A file the program does not hold is left
// alone on disk: an empty file of the user's is never deleted on closing.
void TearDown(OpenFileRecord* r) {
    // The hook gets a number, not the record, and can look the file up only while it is still
    // listed. Callers therefore tear down before they erase.
    if (List().tearDownHook) List().tearDownHook(r->number);
    if (r->held) FileHoldTearDown(r->number);
}

// Takes a record out of the list after tearing it down; undoable records
// keep it alive for the log (record 54: previous number, record), otherwise
// it is freed.
ErrCode FileRecordUnlink(int index, bool undoable) {
    auto& l = List();
    OpenFileRecord* r = l.files[static_cast<size_t>(index)];
    if (undoable && UndoIsRecording()) {
        // The neighbour's number is logged rather than the index; -1 means the record was first in
        // the list.
        FileId prev = index > 0 ? l.files[static_cast<size_t>(index) - 1]->number : -1;
        uint8_t buf[2 + sizeof(void*)];
        buf[0] = static_cast<uint8_t>(prev);
        buf[1] = static_cast<uint8_t>(static_cast<uint16_t>(prev) >> 8);
        std::memcpy(buf + 2, &r, sizeof r);
        // Both log entries are made before the teardown and the erase, so a refusal returns with
        // the record still listed and its resources untouched.
        ErrCode e = Recorded(UndoDeferRelease(sizeof r, kReleaseFileRecord, &r));
        if (!e) e = Recorded(UndoRecordBytes(kUndoFileUnlinked, buf, sizeof buf));
        if (e) return e;
        TearDown(r);
        l.files.erase(l.files.begin() + index);
        return kErrOk;
    }
    TearDown(r);
    l.files.erase(l.files.begin() + index);
    delete r;
    return kErrOk;
}

}  // namespace

// Starts over with one unnamed file, number 0, without undo. The teardown hook and the disk holds
// are not called, though the record destructors still release the extension data. Installed hooks
// stay in place.
void FileListReset() {
    auto& l = List();
    for (OpenFileRecord* r : l.files) delete r;
    l.files.clear();
    l.files.push_back(NewRecord());
    l.lastNumber = 0;
}

// Adds a file behind the others, without undo and without telling the shift hook, since no
// existing sheet moves. If sheet 4 is the last in use and three are asked for, used is 5 and the
// new file ends at 5 + 3 - 1 = 7. A count of zero is refused, and out is written only on success.
ErrCode FileListAppend(uint16_t sheets, const char* path, FileId* out) {
    auto& l = List();
    int used = SheetLastInUse() + 1;
    if (sheets == 0 || used + sheets > kMaxSheetsInAll) return kErrTooManySheets;
    OpenFileRecord* r = FileRecordAlloc();
    r->lastSheet = static_cast<uint16_t>(used + sheets - 1);
    r->path = path ? path : "";
    l.files.push_back(r);
    l.lastNumber = r->number;
    if (out) *out = r->number;
    return kErrOk;
}

ErrCode FileListRemove(FileId n) {
    auto& l = List();
    int i = IndexOf(n);
    if (i < 0) return kErrOk;
    // Span and first sheet are read before the record goes, as both depend on its place in the
    // list. Afterwards index i names the file that followed. With last sheets 2, 5, 9 and the
    // middle file removed, the list reads 2, 9 and the shift by -3 makes it 2, 6.
    int span = l.files[static_cast<size_t>(i)]->lastSheet - FirstSheetAt(i) + 1;
    int first = FirstSheetAt(i);
    FileRecordUnlink(i, false);
    ShiftFrom(i, -span);
    Tell(first, -span);
    return kErrOk;
}

// Adds sheets at the end of file n without an undo record and without marking them as changed.
// FileSheetsAppend is the form that does both.
ErrCode FileSheetsInsert(FileId n, uint16_t count) {
    int i = IndexOf(n);
    if (i < 0) return kErrOk;
    if (SheetLastInUse() + 1 + count > kMaxSheetsInAll) return kErrTooManySheets;
    int start = List().files[static_cast<size_t>(i)]->lastSheet + 1;
    ShiftFrom(i, count);
    Tell(start, count);
    return kErrOk;
}

namespace {
// Grows the file at list index i and every later one by count; the sheets
// from `start` on move.
ErrCode ShiftUpAt(int i, int start, int count) {
    if (count <= 0) return kErrOk;
    if (SheetLastInUse() + 1 + count > kMaxSheetsInAll) return kErrTooManySheets;
    if (i < 0) return kErrOk;
    // The limit is checked and the undo record written before the list is touched, so neither
    // error leaves a half-made shift. The logged count is negative because undo adds it as it
    // stands.
    if (ErrCode e = RecordShift(i, -count, start)) return e;
    ShiftFrom(i, count);
    Tell(start, count);
    // New sheets are unsaved changes of their file (an open or a new file
    // clears the mark once it is whole).
    for (int s = start; s < start + count; ++s) SheetBitSet(s);
    return kErrOk;
}
}  // namespace

ErrCode FileShiftSheetsUp(int start, int count) {
    FileId f = FileOfSheet(start);
    // A sheet past the last file belongs to nobody, and the last file grows in that case.
    return ShiftUpAt(f < 0 ? static_cast<int>(List().files.size()) - 1 : IndexOf(f), start, count);
}

// Grows file f at its end. FileShiftSheetsUp would not do, because the sheet after f's last one
// belongs to the next file and that file would get the new sheets.
ErrCode FileSheetsAppend(FileId f, int count) {
    int i = IndexOf(f);
    if (i < 0) return kErrOk;
    return ShiftUpAt(i, List().files[static_cast<size_t>(i)]->lastSheet + 1, count);
}

// Removes count sheets from start on, taking the whole loss from the file that holds start. The
// caller must keep the range inside that file: the count is not checked against its end, and the
// later files only move down.
ErrCode FileShiftSheetsDown(int start, int count) {
    if (count <= 0) return kErrOk;
    FileId f = FileOfSheet(start);
    int i = f < 0 ? -1 : IndexOf(f);
    if (i < 0) return kErrOk;
    if (ErrCode e = RecordShift(i, count, start)) return e;
    const int first = FirstSheetAt(i);
    // Worked out before the shift changes the last sheet. A file on sheets 3 to 5 that loses three
    // has 5 - 3 + 1 = 3, which is not more than 3, so nothing is marked; losing two marks its
    // first sheet.
    const bool keepsSheets = List().files[static_cast<size_t>(i)]->lastSheet - first + 1 > count;
    ShiftFrom(i, -count);
    Tell(start, -count);
    // Sheets deleted from a file that keeps others change it; a file that
    // leaves the list (its every sheet) changes no other file.
    if (keepsSheets) SheetBitSet(first);
    return kErrOk;
}

// Closes a file with undo in two steps, first its sheets and then its record. The order matters to
// undo: the shift is logged by list index, so the record must be back in its place before the
// shift is reversed, and it is because it was logged later.
ErrCode FileRemove(FileId n) {
    int i = IndexOf(n);
    if (i < 0) return kErrOk;
    int first = FirstSheetAt(i), span = List().files[static_cast<size_t>(i)]->lastSheet - first + 1;
    ErrCode e = FileShiftSheetsDown(first, span);
    if (e) return e;   // refused before any change
    // The record now ends before its first sheet; it leaves the list. The
    // unlink fails only while the log takes records, so the newest record
    // is then the shift's, and the rollback goes to the record before it.
    // (A head taken before the shift would name a freed record when the
    // shift's record discarded the previous unit.)
    void* shiftRecord = UndoHead();
    e = FileRecordUnlink(i, true);
    if (e && shiftRecord) UndoRollBackTo(UndoRecordNext(shiftRecord));
    return e;
}

namespace {

// A database file keeps a second copy of its path.
void SetSecondPath(OpenFileRecord* r) {
    r->hasSecondPath = false;
    r->secondPath.clear();
    FileSpec spec;
    char ext[kFileSpecTextMax + 1] = {};
    // An unnamed file, or one whose path does not parse, has no second path. Otherwise the
    // extension alone decides, in either case of its letters.
    if (r->path.empty() || FileSpecFromText(&spec, r->path.c_str()) != kErrOk) return;
    FileSpecText(ext, &spec, 3);
    if ((ext[0] == 'G' || ext[0] == 'g') && (ext[1] == 'S' || ext[1] == 's') && ext[2] == '4' && ext[3] == 0) {
        r->hasSecondPath = true;
        r->secondPath = r->path.substr(0, 518);
    }
}

}  // namespace

// Opens a file of one sheet before, after or in place of file w. It logs the last number, fills a
// record that is not yet listed, makes room among the sheets, logs the new file and only then
// inserts it. Until the insert a failure costs just the record and a rollback; after it, a failed
// data init has to take the file out again.
ErrCode FileOpenNewRecord(const FileTemplate& t, FileId w, uint8_t mode, FileId* out) {
    auto& l = List();
    int wi = IndexOf(w);
    if (wi < 0 || mode > kFileReplace) return kErrTooManySheets;
    int wFirst = FirstSheetAt(wi);
    int wSpan = l.files[static_cast<size_t>(wi)]->lastSheet - wFirst + 1;
    // Last sheet plus 2 is the sheet count once the new one is in. Replacing needs no such test,
    // since w gives up its sheets first.
    if (mode != kFileReplace && SheetLastInUse() + 2 > kMaxSheetsInAll) return kErrTooManySheets;
    FileId lastBefore = l.lastNumber;
    ErrCode e = Recorded(UndoRecordBytes(kUndoFileLastNumber, &lastBefore, sizeof lastBefore));
    if (e) return e;
    // The mark is taken after the first record: that record may have
    // discarded the previous unit, and a head taken before it would then
    // name a freed record (whose place the new records may take).
    void* mark = UndoHead();
    // The number is only reserved by this record; lastNumber moves on after the insert, so a
    // failure before that uses up no number.
    OpenFileRecord* r = FileRecordAlloc();
    r->path = t.path ? t.path : "";
    r->group = t.group;
    r->saveAllowed = t.saveAllowed;
    r->held = t.held;
    r->size = t.size;
    r->hold[0] = t.holdHandle;
    r->hold[1] = t.holdFlags;
    std::memcpy(r->date, t.date, sizeof r->date);
    std::memcpy(r->time, t.time, sizeof r->time);
    r->word174 = t.word174;
    r->long2839 = t.long2839;
    std::memcpy(r->container, t.container, sizeof r->container);
    r->keptOnDisk = t.keptOnDisk;
    SetSecondPath(r);
    bool passwordFlag = false;
    FilePendingPasswordGet(&passwordFlag, r->passwordKey);
    r->passwordFlag = passwordFlag ? 1 : 0;
    int at = wi;
    if (mode == kFileBefore) {
        // The shift makes w one sheet longer, and the new record in front of it then takes the
        // first of them. With w on 3 to 5, w's last becomes 6 and the new file ends at 3, so w is
        // left with 4 to 6, its three old sheets.
        e = FileShiftSheetsUp(wFirst, 1);
        r->lastSheet = static_cast<uint16_t>(wFirst);
    } else if (mode == kFileAfter) {
        int start = l.files[static_cast<size_t>(wi)]->lastSheet + 1;
        at = wi + 1;
        // When w is the last file nothing has to move, and the shift would wrongly lengthen w.
        // Otherwise the next file makes room: with w ending at 5 and the next on 6 to 8, that one
        // ends at 9 and, once the new file has sheet 6, starts at 7.
        if (at < static_cast<int>(l.files.size())) e = FileShiftSheetsUp(start, 1);
        r->lastSheet = static_cast<uint16_t>(start);
    } else {
        // In w's place: w's sheets go, w's record is kept for undo (31).
        e = FileShiftSheetsDown(wFirst, wSpan);
        if (!e) {
            OpenFileRecord* old = l.files[static_cast<size_t>(wi)];
            uint8_t buf[2 + sizeof(void*)];
            buf[0] = static_cast<uint8_t>(wi);
            buf[1] = static_cast<uint8_t>(wi >> 8);
            std::memcpy(buf + 2, &old, sizeof old);
            // While recording, the log takes charge of the old record, so it is torn down and
            // unlisted but not freed. Without recording nobody else would keep it, and it is
            // deleted at once.
            if (UndoIsRecording()) {
                e = Recorded(UndoDeferRelease(sizeof old, kReleaseFileRecord, &old));
                if (!e) e = Recorded(UndoRecordBytes(kUndoFileReplaced, buf, sizeof buf));
                if (!e) TearDown(old);
                if (!e) l.files.erase(l.files.begin() + wi);
            } else {
                TearDown(old);
                l.files.erase(l.files.begin() + wi);
                delete old;
            }
        }
        // The erase has moved the following file to index at, and it now gives one sheet to the
        // new file. With last sheets 2, 5, 8 and the middle file replaced, the list goes 2, 2, 5,
        // then 2, 5, then 2, 6, and the new file with last sheet 3 goes between them.
        if (!e && at < static_cast<int>(l.files.size())) e = FileShiftSheetsUp(wFirst, 1);
        r->lastSheet = static_cast<uint16_t>(wFirst);
    }
    // Logged after the shifts, so that undo removes the new record first. The indexes in the shift
    // records were taken without it and fit the list again by then.
    if (!e) {
        uint8_t buf[2] = {static_cast<uint8_t>(r->number), static_cast<uint8_t>(static_cast<uint16_t>(r->number) >> 8)};
        e = Recorded(UndoRecordBytes(kUndoFileNew, buf, 2));
    }
    if (e) {
        // The record was never listed, so it can be deleted directly, with no teardown.
        delete r;
        UndoRollBackTo(mark);
        return e;
    }
    l.files.insert(l.files.begin() + at, r);
    l.lastNumber = r->number;
    if (ErrCode init = FileDataInit(r->number)) {
        // The list goes back to what it was: the record leaves (torn down,
        // as the init may have left data behind) and the log restores the
        // sheets and a replaced file.
        FileRecordUnlink(IndexOf(r->number), false);
        // The mark lies behind the record of the last number, so the rollback does not reach it
        // and the number is put back by hand. The rollback does replay the record of the new file,
        // which finds no such number any more and does nothing.
        l.lastNumber = lastBefore;
        UndoRollBackTo(mark);
        return init;
    }
    // The password state belongs to this file now, and to no later one.
    FilePendingPasswordClear();
    if (out) *out = r->number;
    return kErrOk;
}

// Empties the list and leaves it empty, so the caller has to add a file afterwards, as
// FileListInit does. With undo the records survive in a saved vector that the log holds; without
// it they are freed.
ErrCode FileListClear(bool undoable) {
    auto& l = List();
    if (undoable && UndoIsRecording()) {
        // The records stay alive for the log (record 33 puts them back).
        auto* saved = new std::vector<OpenFileRecord*>(l.files);
        ErrCode e = Recorded(UndoDeferRelease(sizeof saved, kReleaseFileList, &saved));
        if (!e) e = Recorded(UndoRecordBytes(kUndoFileListCleared, &saved, sizeof saved));
        if (e) {
            delete saved;
            return e;
        }
        for (OpenFileRecord* r : l.files) TearDown(r);
        l.files.clear();
        return kErrOk;
    }
    // Two passes, so that a hook called for one file can still look up the others: no record is
    // freed until the last has been torn down.
    for (OpenFileRecord* r : l.files) TearDown(r);
    for (OpenFileRecord* r : l.files) delete r;
    l.files.clear();
    return kErrOk;
}

ErrCode FileListInit(bool undoable) {
    auto& l = List();
    ErrCode e = undoable ? Recorded(UndoRecordBytes(kUndoFileLastNumber, &l.lastNumber, sizeof l.lastNumber)) : kErrOk;
    if (e) return e;
    // Marked after the first record (see FileOpenNewRecord).
    void* mark = UndoHead();
    e = FileListClear(undoable);
    if (e) {
        UndoRollBackTo(mark);
        return e;
    }
    if (undoable) FilePendingPasswordClear();
    // From -1 the next number is 0, so the fresh file in the emptied list is file 0 again, with
    // the single sheet 0.
    l.lastNumber = -1;
    OpenFileRecord* r = FileRecordAlloc();
    l.files.push_back(r);
    l.lastNumber = r->number;
    if (undoable) {
        uint8_t buf[2] = {static_cast<uint8_t>(r->number), static_cast<uint8_t>(static_cast<uint16_t>(r->number) >> 8)};
        Recorded(UndoRecordBytes(kUndoFileNew, buf, 2));
    }
    return FileDataInit(r->number);
}

bool FileIsOpenNumber(FileId n) { return FileRecordByNumber(n) != nullptr; }

int FileFirstSheet(FileId n) {
    int i = n >= 0 ? IndexOf(n) : -1;
    return i < 0 ? -1 : FirstSheetAt(i);
}

int FileLastSheetIndex(FileId n) {
    const OpenFileRecord* r = FileRecordByNumber(n);
    return r ? r->lastSheet : -1;
}

int FileSheetSpan(FileId n) {
    int i = n >= 0 ? IndexOf(n) : -1;
    return i < 0 ? 0 : List().files[static_cast<size_t>(i)]->lastSheet - FirstSheetAt(i) + 1;
}

// Either output may be null, and neither is written when the file is not open.
bool FileSheetRange(FileId n, int* first, int* last) {
    int i = n >= 0 ? IndexOf(n) : -1;
    if (i < 0) return false;
    if (first) *first = FirstSheetAt(i);
    if (last) *last = List().files[static_cast<size_t>(i)]->lastSheet;
    return true;
}

// An empty list also answers 0, the same as one file with one sheet; FileCount tells the two
// apart.
int SheetLastInUse() {
    auto& l = List();
    return l.files.empty() ? 0 : l.files.back()->lastSheet;
}

// Last sheets rise along the list, so the first record that reaches the sheet is its owner. With
// last sheets 2, 5 and 9, sheet 4 passes the first and stops at the second.
FileId FileOfSheet(int sheet) {
    auto& l = List();
    if (sheet < 0) return -1;
    for (OpenFileRecord* r : l.files)
        if (r->lastSheet >= sheet) return r->number;
    return -1;
}

// Without a hook sheet 0 counts as current, which gives the first file in the list.
FileId FileCurrent() { return FileOfSheet(List().currentSheetHook ? List().currentSheetHook() : 0); }

int FileOfSheetOut(int sheet, FileId* out) {
    FileId n = FileOfSheet(sheet);
    if (out) *out = n;
    return n < 0 ? 0 : 1;
}

uint16_t FileOfSheetWord8(int sheet) { return FileGetWord8(FileOfSheet(sheet)); }

// One walk of the list: every formula of a file read or written asks this
// for each of its addresses.
int FileFirstSheetOfSheet(int sheet) {
    if (sheet < 0) return -1;
    int first = 0;
    for (const OpenFileRecord* r : List().files) {
        if (r->lastSheet >= sheet) return first;
        first = r->lastSheet + 1;
    }
    return -1;
}

// Follows list order, so the answer may be smaller than n. Both the last file and a number that is
// not open give -1.
FileId FileNextNumber(FileId n) {
    int i = IndexOf(n);
    auto& l = List();
    return (i < 0 || i + 1 >= static_cast<int>(l.files.size())) ? -1 : l.files[static_cast<size_t>(i) + 1]->number;
}

FileId FilePrevNumber(FileId n) {
    const OpenFileRecord* before = FileBefore(n);
    return before ? before->number : -1;
}

int FileCount() { return static_cast<int>(List().files.size()); }

FileId FileNumberAt(int index) {
    auto& l = List();
    return (index < 0 || index >= static_cast<int>(l.files.size())) ? -1 : l.files[static_cast<size_t>(index)]->number;
}

// The pointer leads into the record's own string: it lasts until the path is set again or the
// record is freed. An unnamed file and a number that is not open both read as empty text.
const char* FileGetPath(FileId n) {
    const OpenFileRecord* r = FileRecordByNumber(n);
    return r ? r->path.c_str() : "";
}

ErrCode FileSetPath(FileId n, const char* path) {
    OpenFileRecord* r = FileRecordByNumber(n);
    if (r) r->path = path ? path : "";
    return kErrOk;
}

int FileFindOpenPath(const char* path, FileId* out) {
    if (out) *out = -1;
    if (!path || !*path) return 0;
    // The plain text comparison comes first because it needs no disk access, while FileFindOpen
    // may have to ask DOS.
    for (OpenFileRecord* r : List().files) {
        if (!r->path.empty() && r->path == path) {
            if (out) *out = r->number;
            return 1;
        }
    }
    // Another spelling of an open file's path ("d:\tre.cw4" from a list
    // that shows names in lower case) names the same file.
    FileSpec spec;
    return FileSpecParse(&spec, path, FileDefaultDir(), nullptr) == kErrOk ? FileFindOpen(&spec, out) : 0;
}

// Finds the open file that spec names, comparing canonical names where they can be had. It may go
// to the disk, and for a name not there yet it even creates a file for a moment. If no canonical
// name is found, the spec is compared as given. Unnamed files are passed over.
int FileFindOpen(const FileSpec* spec, FileId* out) {
    if (out) *out = -1;
    if (!spec) return 0;
    FileSpec want;
    FileSpecCopy(&want, spec);
    if (!FileSpecIsEmpty(spec) && spec->text[0] != '~') {
        FileSpec canon;
        // FileTruePath answers 0 on success and FileExists answers 0 when the file is there, so
        // the second branch is taken just for a file that is not found.
        if (FileTruePath(spec, &canon) == 0) {
            FileSpecCopy(&want, &canon);
        } else if (FileExists(spec) != 0) {
            // Not on disk yet: create it held for the moment to learn its
            // canonical name. The create fails when a file of that name is
            // there after all (one the search does not show, or one made
            // meanwhile), so only a file made here is deleted again.
            char dos[kFileSpecTextMax + 1];
            DosHandle dh = DOS_NO_HANDLE;
            if (FileDosPath(spec, dos, sizeof dos) == 0 &&
                DosExtOpen(dos, 0x20A2, DOS_ATTR_NORMAL, DOS_ABSENT_CREATE | DOS_EXISTS_FAIL, &dh) == 0) {
                uint16_t le = FileTruePath(spec, &canon);
                // The handle is closed before the delete so that the file is no longer in use when
                // DOS removes it.
                DosClose(dh);
                DosDelete(dos);
                if (le == 0) FileSpecCopy(&want, &canon);
            }
        }
    }
    for (OpenFileRecord* r : List().files) {
        FileSpec have;
        if (r->path.empty() || FileSpecFromText(&have, r->path.c_str()) != kErrOk) continue;
        if (FileSpecEqual(&have, &want)) {
            if (out) *out = r->number;
            return 1;
        }
    }
    return 0;
}

// Builds the display text for an open file or a link; selector picks the part of the name. The
// result is cut to size - 1 bytes and always ends with a zero, and the return value is the length
// after cutting: a 10-byte text in a buffer of 8 gives 7.
int FileNameText(FileId id, char* buffer, int selector, bool framed, uint16_t size) {
    if (buffer == nullptr || size == 0) return 0;
    char name[kFileSpecTextMax + 1] = {};
    if (id == -1 || id == -2) {
        std::strcpy(name, "?");
    } else {
        char path[kFileSpecTextMax + 1] = {};
        // The remaining negative ids name link entries. Id -32766 is 0x8002 as 16 bits, and taking
        // off 0x8000 leaves slot 2.
        if (id < 0) {
            LinkPathText(LinkIndexOf(id), path, sizeof path);
        } else {
            std::strncpy(path, FileGetPath(id), sizeof path - 1);
        }
        FileSpec spec;
        if (FileSpecFromText(&spec, path) == kErrOk) {
            FileSpecText(name, &spec, selector);
        } else {
            // A path that does not parse is shown whole. Both arrays have the same size, so the
            // ending zero is copied too.
            std::memcpy(name, path, sizeof name);
        }
    }
    std::string text;
    if (framed) text += ResTextById(5142);
    text += name;
    if (framed) text += ResTextById(5143);
    size_t n = std::min<size_t>(text.size(), size - 1u);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

int FileCountNamed() {
    int n = 0;
    for (OpenFileRecord* r : List().files) n += r->path.empty() ? 0 : 1;
    return n;
}

bool FileSeveralNamed() { return FileCountNamed() >= 2; }

namespace {

// Numbers, not records: a routine may change the list.
std::vector<FileId> OpenNumbers() {
    std::vector<FileId> numbers;
    for (OpenFileRecord* r : List().files) numbers.push_back(r->number);
    return numbers;
}

}  // namespace

// A routine that returns 0 stops the walk, and the walk then returns 0. Files the routine closes
// are skipped when their turn comes, and files it opens are not visited.
int FileForEach(int (*fn)(FileId n)) {
    for (FileId n : OpenNumbers())
        if (FileIsOpenNumber(n) && !fn(n)) return 0;
    return 1;
}

int FileForEachArg(int (*fn)(FileId n, void* ctx), void* ctx) {
    for (FileId n : OpenNumbers())
        if (FileIsOpenNumber(n) && !fn(n, ctx)) return 0;
    return 1;
}

// The opposite convention to FileForEach: a nonzero answer ends the walk and is returned, and 0
// means no file gave one.
int FileForEachUntil(int (*fn)(FileId n, void* state), void* state) {
    FileOpenStateKeeper keep;
    for (FileId n : OpenNumbers()) {
        if (!FileIsOpenNumber(n)) continue;
        if (int answer = fn(n, state)) return answer;
    }
    return 0;
}

void FileSetModified(FileId n, bool modified) {
    auto& l = List();
    // As a file number, -2 stands for the last file in the list.
    if (n == -2 && !l.files.empty()) n = l.files.back()->number;
    SetUndoable<uint16_t>(kUndoFileModified, n, &OpenFileRecord::modified, modified ? 1 : 0);
}

ErrCode FileMarkModified(FileId n) {
    if (n < 0) return kErrOk;
    const OpenFileRecord* r = FileRecordByNumber(n);
    // A file already marked gets no second undo record, so a long run of edits does not fill the
    // log with identical entries.
    if (!r || r->modified) return kErrOk;
    return SetUndoable<uint16_t>(kUndoFileModified, n, &OpenFileRecord::modified, 1);
}

bool FileIsModified(FileId n) {
    const OpenFileRecord* r = FileRecordByNumber(n);
    return r && r->modified;
}

// More than a query: when the hook finds data in an unmarked file, the file is marked as modified
// here, without an undo record, and later calls need not ask the hook again.
bool FileHasSheetData(FileId n) {
    int i = n >= 0 ? IndexOf(n) : -1;
    if (i < 0) return false;
    OpenFileRecord* r = List().files[static_cast<size_t>(i)];
    const FileOpenHooks& hooks = FileGetOpenHooks();
    if (!r->modified && hooks.fileHasData && hooks.fileHasData(n)) r->modified = 1;
    return r->modified != 0;
}

// Clears the file's mark together with the change bits of its sheets, so the two cannot disagree
// afterwards. Nothing is logged.
void FileClearModified(FileId n) {
    int i = n >= 0 ? IndexOf(n) : -1;
    if (i < 0) return;
    OpenFileRecord* r = List().files[static_cast<size_t>(i)];
    r->modified = 0;
    int first = FirstSheetAt(i);
    SheetBitsClear(first, r->lastSheet - first + 1);
}

// Sheets outside the range are ignored. Sheet 10 is bit 2 of byte 1, from 10 >> 3 and 10 & 7.
void SheetBitSet(int sheet) {
    if (sheet >= 0 && sheet < kMaxSheetsInAll) g_sheetBits[sheet >> 3] |= static_cast<uint8_t>(1u << (sheet & 7));
}
namespace {
// No range check in this pair: the callers keep the sheet between 0 and kMaxSheetsInAll - 1.
bool SheetBit(int sheet) { return (g_sheetBits[sheet >> 3] >> (sheet & 7)) & 1; }
void SheetBitPut(int sheet, bool on) {
    if (on) g_sheetBits[sheet >> 3] |= static_cast<uint8_t>(1u << (sheet & 7));
    else g_sheetBits[sheet >> 3] &= static_cast<uint8_t>(~(1u << (sheet & 7)));
}
}  // namespace
void SheetBitsClear(int first, int count) {
    for (int s = first; s < first + count && s < kMaxSheetsInAll; ++s)
        if (s >= 0) SheetBitPut(s, false);
}
bool SheetBitsAny(int first, int count) {
    for (int s = first; s < first + count && s < kMaxSheetsInAll; ++s)
        if (s >= 0 && SheetBit(s)) return true;
    return false;
}
// Moves the marks as the sheets move. A positive count opens a gap of clear bits at position, and
// marks pushed past the end are lost. A negative count drops the marks of the removed sheets: with
// count -2 and position 3, bits 3 and 4 disappear and bit 5 becomes bit 3.
void SheetBitsShift(int count, int position) {
    if (position < 0 || position >= kMaxSheetsInAll || count == 0) return;
    // The old and new places overlap, so the result is built from an unpacked copy instead of in
    // place.
    bool bits[kMaxSheetsInAll];
    for (int s = 0; s < kMaxSheetsInAll; ++s) bits[s] = SheetBit(s);
    bool out[kMaxSheetsInAll] = {};
    for (int s = 0; s < position; ++s) out[s] = bits[s];
    if (count > 0) {
        for (int s = position; s < kMaxSheetsInAll; ++s)
            if (s + count < kMaxSheetsInAll) out[s + count] = bits[s];
    } else {
        int gone = -count;
        for (int s = position + gone; s < kMaxSheetsInAll; ++s) out[s - gone] = bits[s];
    }
    for (int s = 0; s < kMaxSheetsInAll; ++s) SheetBitPut(s, out[s]);
}

void FileSetLocked(FileId n, bool locked) {
    OpenFileRecord* r = FileRecordByNumber(n);
    if (r) r->locked = locked ? 1 : 0;
}

bool FileIsLocked(FileId n) {
    const OpenFileRecord* r = FileRecordByNumber(n);
    return r && r->locked;
}

bool FileIsLockedOrReserved(FileId n) {
    const OpenFileRecord* r = FileRecordByNumber(n);
    return r && (r->locked || r->reserved);
}

void FileSetReserved(FileId n, bool reserved) {
    OpenFileRecord* r = FileRecordByNumber(n);
    if (r) r->reserved = reserved ? 1 : 0;
}

// ---- fields ----
#define FILE_GET(name, type, member) \
    type name(FileId n) {            \
        const OpenFileRecord* r = FileRecordByNumber(n); \
        return r ? r->member : type{};    \
    }
// Setters made with this macro leave no undo record and ignore a number that is not open. A field
// whose changes must be undoable goes through SetUndoable instead.
#define FILE_SET(name, type, member) \
    void name(FileId n, type v) {    \
        OpenFileRecord* r = FileRecordByNumber(n);  \
        if (r) r->member = v;        \
    }

FILE_GET(FileGetWord8, uint16_t, group)
FILE_GET(FileGetWord10, uint16_t, saveAllowed)
FILE_GET(FileGetHoldFlag, uint16_t, held)
FILE_SET(FileSetHoldFlag, uint16_t, held)
FILE_GET(FileGetWord16, uint16_t, keptOnDisk)
FILE_SET(FileSetWord16, uint16_t, keptOnDisk)
FILE_GET(FileGetLong74, uint32_t, long74)
FILE_SET(FileSetLong74, uint32_t, long74)
FILE_GET(FileGetWord78, uint16_t, word78)
FILE_GET(FileGetWord80, uint16_t, word80)
FILE_GET(FileGetSize, uint32_t, size)
FILE_GET(FileGetLong108, uint32_t, long108)
FILE_SET(FileSetLong108, uint32_t, long108)
FILE_GET(FileGetLong112, uint32_t, long112)
FILE_GET(FileGetLong116, uint32_t, long116)
FILE_SET(FileSetLong116, uint32_t, long116)
FILE_GET(FileGetLong120, uint32_t, window)
FILE_SET(FileSetLong120, uint32_t, window)
FILE_GET(FileGetCharCode, uint32_t, charCode)
FILE_GET(FileGetWord128, uint16_t, word128)
FILE_GET(FileGetWord174, uint16_t, word174)
FILE_GET(FileGetWord2907, uint16_t, word2907)
FILE_SET(FileSetWord2907, uint16_t, word2907)
#undef FILE_GET
#undef FILE_SET

ErrCode FileSetWord8(FileId n, uint16_t v) { return SetUndoable(kUndoFileGroup, n, &OpenFileRecord::group, v); }

ErrCode FileSetWord10(FileId n, uint16_t v) {
    const OpenFileRecord* r = FileRecordByNumber(n);
    // On a locked or reserved file the word cannot be changed; the refusal comes before anything
    // is logged.
    if (r && (r->locked || r->reserved)) return kErrFileSealed;
    return SetUndoable(kUndoFileSaveAllowed, n, &OpenFileRecord::saveAllowed, v);
}

ErrCode FileSetWord78(FileId n, uint16_t v) { return SetUndoable(kUndoFileWord78, n, &OpenFileRecord::word78, v); }
ErrCode FileSetWord80(FileId n, uint16_t v) { return SetUndoable(kUndoFileWord80, n, &OpenFileRecord::word80, v); }
ErrCode FileSetCharCode(FileId n, uint32_t v) { return SetUndoable(kUndoFileCharCode, n, &OpenFileRecord::charCode, v); }
ErrCode FileSetWord128(FileId n, uint16_t v) { return SetUndoable(kUndoFileWord128, n, &OpenFileRecord::word128, v); }

namespace {
// The array length comes from the member itself, so out must have room for as many elements. A
// file that is not open fills it with zeros, leaving no stale values with the caller.
template <size_t N>
void CopyOut(FileId n, uint16_t (OpenFileRecord::*field)[N], uint16_t* out) {
    const OpenFileRecord* r = FileRecordByNumber(n);
    for (size_t i = 0; i < N; ++i) out[i] = r ? (r->*field)[i] : 0;
}
template <size_t N>
void CopyBytesOut(FileId n, uint8_t (OpenFileRecord::*field)[N], uint8_t* out) {
    const OpenFileRecord* r = FileRecordByNumber(n);
    if (r) std::memcpy(out, r->*field, N);
    else std::memset(out, 0, N);
}
template <size_t N>
void CopyBytesIn(FileId n, uint8_t (OpenFileRecord::*field)[N], const uint8_t* in) {
    OpenFileRecord* r = FileRecordByNumber(n);
    if (r) std::memcpy(r->*field, in, N);
}
}  // namespace

void FileGetStamp68(FileId n, uint16_t out[3]) { CopyOut(n, &OpenFileRecord::stamp68, out); }
void FileSetStamp68(FileId n, const uint16_t in[3]) {
    OpenFileRecord* r = FileRecordByNumber(n);
    if (r) std::memcpy(r->stamp68, in, sizeof r->stamp68);
}
void FileGetStamp82(FileId n, uint16_t out[3]) { CopyOut(n, &OpenFileRecord::date, out); }
void FileGetStamp88(FileId n, uint16_t out[3]) { CopyOut(n, &OpenFileRecord::time, out); }
void FileGetHiddenNameCounts(FileId n, uint16_t out[3]) { CopyOut(n, &OpenFileRecord::hiddenNames, out); }

ErrCode FileSetHiddenNameCounts(FileId n, const uint16_t in[3]) {
    OpenFileRecord* r = FileRecordByNumber(n);
    if (!r) return kErrOk;
    // Written out here because SetUndoable assigns its value, which an array does not allow. The
    // order is the same: log, then change.
    if (ErrCode e = RecordField(kUndoFileHiddenNames, n, r->hiddenNames, sizeof r->hiddenNames)) return e;
    std::memcpy(r->hiddenNames, in, sizeof r->hiddenNames);
    return kErrOk;
}

void FileGetHoldHandle(FileId n, uint16_t* handle, uint16_t* flags) {
    const OpenFileRecord* r = FileRecordByNumber(n);
    if (handle) *handle = r ? r->hold[0] : 0xFFFF;
    if (flags) *flags = r ? r->hold[1] : 0;
}

ErrCode FileSetHoldHandle(FileId n, uint16_t handle, uint16_t flags) {
    OpenFileRecord* r = FileRecordByNumber(n);
    if (!r) return kErrOk;
    if (ErrCode e = RecordField(kUndoFileHold, n, r->hold, sizeof r->hold)) return e;
    r->hold[0] = handle;
    r->hold[1] = flags;
    return kErrOk;
}

// Stores the same two words as FileSetHoldHandle but without a record, so undo will not bring the
// former handle back.
void FileStoreHoldHandle(FileId n, uint16_t handle, uint16_t flags) {
    OpenFileRecord* r = FileRecordByNumber(n);
    if (!r) return;
    r->hold[0] = handle;
    r->hold[1] = flags;
}

void FileSetDiskInfo(FileId n, uint32_t size, const uint16_t date[3], const uint16_t time[3]) {
    OpenFileRecord* r = FileRecordByNumber(n);
    if (!r) return;
    r->size = size;
    std::memcpy(r->date, date, sizeof r->date);
    std::memcpy(r->time, time, sizeof r->time);
}

void FileGetLockWords(FileId n, uint16_t* locked, uint16_t* reserved) {
    const OpenFileRecord* r = FileRecordByNumber(n);
    if (locked) *locked = r ? r->locked : 0;
    if (reserved) *reserved = r ? r->reserved : 0;
}

void FileSetLockWords(FileId n, uint16_t locked, uint16_t reserved) {
    OpenFileRecord* r = FileRecordByNumber(n);
    if (!r) return;
    r->locked = locked;
    r->reserved = reserved;
}

// Flag and key may be null. A file that is not open reads as flag 0 and a key of zeros, so the
// return value is what tells it from an open file with that state.
bool FileGetPasswordState(FileId n, uint16_t* flag, uint8_t key[16]) {
    const OpenFileRecord* r = FileRecordByNumber(n);
    if (flag) *flag = r ? r->passwordFlag : 0;
    if (key) {
        if (r) std::memcpy(key, r->passwordKey, sizeof r->passwordKey);
        else std::memset(key, 0, sizeof r->passwordKey);
    }
    return r != nullptr;
}

void FileSetPasswordState(FileId n, uint16_t flag, const uint8_t key[16]) {
    OpenFileRecord* r = FileRecordByNumber(n);
    if (!r) return;
    r->passwordFlag = flag;
    if (key) std::memcpy(r->passwordKey, key, sizeof r->passwordKey);
    else std::memset(r->passwordKey, 0, sizeof r->passwordKey);
}

void FileGetContainerFields(FileId n, uint32_t out[2]) {
    const OpenFileRecord* r = FileRecordByNumber(n);
    out[0] = r ? r->container[0] : 0;
    out[1] = r ? r->container[1] : 0;
}

void FileSetContainerFields(FileId n, uint32_t first, uint32_t second) {
    OpenFileRecord* r = FileRecordByNumber(n);
    if (!r) return;
    r->container[0] = first;
    r->container[1] = second;
}

void FileGetLockPassword(FileId n, uint8_t out[16]) { CopyBytesOut(n, &OpenFileRecord::lockPassword, out); }
void FileSetLockPassword(FileId n, const uint8_t in[16]) { CopyBytesIn(n, &OpenFileRecord::lockPassword, in); }
void FileGetBlock40(FileId n, uint8_t out[28]) { CopyBytesOut(n, &OpenFileRecord::windowLayout, out); }
void FileSetBlock40(FileId n, const uint8_t in[28]) { CopyBytesIn(n, &OpenFileRecord::windowLayout, in); }
void FileGetNumbers136(FileId n, uint8_t out[30]) { CopyBytesOut(n, &OpenFileRecord::numbers, out); }

void FileSetNumber136(FileId n, const uint8_t v[10]) {
    OpenFileRecord* r = FileRecordByNumber(n);
    if (r) std::memcpy(r->numbers, v, 10);
}
void FileSetNumber146(FileId n, const uint8_t v[10]) {
    OpenFileRecord* r = FileRecordByNumber(n);
    if (!r) return;
    std::memcpy(r->numbers + 10, v, 10);
    r->word166 = 1;
}
void FileSetNumber156(FileId n, const uint8_t v[10]) {
    OpenFileRecord* r = FileRecordByNumber(n);
    if (r) std::memcpy(r->numbers + 20, v, 10);
}

// Null means the file has no second path, which differs from FileGetPath, where a missing path is
// empty text.
const char* FileGetSecondPath(FileId n) {
    const OpenFileRecord* r = FileRecordByNumber(n);
    return r && r->hasSecondPath ? r->secondPath.c_str() : nullptr;
}

// Points into the live record, so it must not be used after the file is closed. Changes made
// through it are not logged.
DocPropsBlock* FileGetDocProps(FileId n) {
    OpenFileRecord* r = FileRecordByNumber(n);
    return r ? &r->docProps : nullptr;
}

// Maps a property kind to its place in the text array. Kinds 0 to 4 are their own index, but 9
// goes to 5 and 5 goes to 6, so kind and index must not be mixed. Other kinds give -1.
int DocPropTextIndex(uint16_t kind) {
    if (kind <= 4) return kind;
    if (kind == 9) return 5;
    if (kind == 5) return 6;
    return -1;
}

namespace {

// Byte limits by text index, not by kind: kind 5 uses the last entry.
constexpr size_t kDocPropLimit[kDocPropTexts] = {256, 256, 256, 256, 2048, 128, 128};

}  // namespace

void DocPropSetText(FileId n, uint16_t kind, const char* text) {
    OpenFileRecord* r = FileRecordByNumber(n);
    int i = DocPropTextIndex(kind);
    if (!r || i < 0) return;
    std::string& t = r->docProps.text[i];
    if (!text) {
        t.clear();
        return;
    }
    // Stops at the zero or at the limit, whichever comes first, so 300 bytes for kind 0 are stored
    // as the first 256.
    t.assign(text, strnlen(text, kDocPropLimit[i]));
}

// Record 104: {i16 number, u16 kind, the old text without its zero}.
ErrCode FileSetDocProp(FileId n, uint16_t kind, const char* text) {
    OpenFileRecord* r = FileRecordByNumber(n);
    int i = DocPropTextIndex(kind);
    if (!r || i < 0) return kErrOk;
    const std::string& old = r->docProps.text[i];
    // Four header bytes and the old text. Texts set through DocPropSetText hold at most 2048
    // bytes, so the size fits the 16 bits that the log takes.
    std::vector<uint8_t> buf(4 + old.size());
    buf[0] = static_cast<uint8_t>(n);
    buf[1] = static_cast<uint8_t>(static_cast<uint16_t>(n) >> 8);
    buf[2] = static_cast<uint8_t>(kind);
    buf[3] = static_cast<uint8_t>(kind >> 8);
    std::memcpy(buf.data() + 4, old.data(), old.size());
    if (ErrCode e = Recorded(UndoRecordBytes(kUndoFileDocProp, buf.data(), static_cast<uint16_t>(buf.size())))) return e;
    DocPropSetText(n, kind, text);
    return kErrOk;
}

void DocPropStamp(FileId n, uint16_t slot) {
    if (OpenFileRecord* r = FileRecordByNumber(n)) StampInto(r->docProps, slot);
}

uint32_t FileEditMinutes(FileId n) {
    const OpenFileRecord* r = FileRecordByNumber(n);
    if (!r) return 0;
    const DocPropsBlock& b = r->docProps;
    DocPropsStamp now = StampNow();
    // Whole days count 1440 minutes and the clock difference may be negative. Opened on day 100 at
    // 23:50 and asked on day 101 at 00:10, this gives 1440 + 10 - 1430 = 20. If the clock was set
    // back the negative result counts as 0, and the stored minutes are returned alone.
    int64_t since = (static_cast<int64_t>(now.day) - b.openedAt.day) * 1440 + (now.hour * 60 + now.minute) -
                    (b.openedAt.hour * 60 + b.openedAt.minute);
    return b.editMinutes + static_cast<uint32_t>(since > 0 ? since : 0);
}

DocPropsStamp FileGetCreated(FileId n) {
    const OpenFileRecord* r = FileRecordByNumber(n);
    return r ? r->docProps.created : DocPropsStamp{};
}

DocPropsStamp FileGetRevised(FileId n) {
    const OpenFileRecord* r = FileRecordByNumber(n);
    return r ? r->docProps.revised : DocPropsStamp{};
}

void FileListSetSheetShiftHook(void (*hook)(int start, int count)) { List().shiftHook = hook; }
void FileListSetTearDownHook(void (*hook)(FileId n)) { List().tearDownHook = hook; }
void FileListSetDataInitHook(ErrCode (*hook)(FileId n)) { List().dataInitHook = hook; }
void FileListSetCurrentSheetHook(int (*hook)()) { List().currentSheetHook = hook; }

ErrCode FileDataInit(FileId n) {
    OpenFileRecord* r = FileRecordByNumber(n);
    if (!r) return kErrOk;
    return List().dataInitHook ? List().dataInitHook(n) : kErrOk;
}

void* FileExtGet(FileId n, int slot) {
    OpenFileRecord* r = FileRecordByNumber(n);
    return r != nullptr && slot >= 0 && slot < kFileExtSlots ? r->ext[slot] : nullptr;
}

// On success the record takes over the pointer and its destructor hands it to the slot's release
// function. On false the caller still owns it. A pointer already in the slot is overwritten
// without being released, so the caller deals with the old one first.
bool FileExtSet(FileId n, int slot, void* data) {
    OpenFileRecord* r = FileRecordByNumber(n);
    if (r == nullptr || slot < 0 || slot >= kFileExtSlots) return false;
    r->ext[slot] = data;
    return true;
}

void FileExtReleaseSet(int slot, void (*release)(void* data)) {
    if (slot >= 0 && slot < kFileExtSlots) g_extRelease[slot] = release;
}

// Releases what is kept for the file but leaves the record itself in the list.
void FileRecordTearDown(FileId n) {
    if (OpenFileRecord* r = FileRecordByNumber(n)) TearDown(r);
}

// ---- undo replays ----
namespace {

FileId Number(const uint8_t* p) { return static_cast<FileId>(p[0] | (p[1] << 8)); }

void ReplayField(uint16_t type, void* payload, uint16_t size) {
    const auto* p = static_cast<const uint8_t*>(payload);
    if (size < 2) return;
    OpenFileRecord* r = FileRecordByNumber(Number(p));
    if (!r) return;
    uint16_t n = 0;
    void* field = FieldOf(r, type, &n);
    // The stored size must match the field exactly, so a record of another shape or an unknown
    // type is ignored instead of overwriting neighbouring fields.
    if (field && size == n + 2) std::memcpy(field, p + 2, n);
}

// The log calls a replay with payload and size but no type, so each field type gets its own
// instance that supplies it.
template <uint16_t Type>
void ReplayFieldOf(void* payload, uint16_t size) {
    ReplayField(Type, payload, size);
}

void ReplayDocProp(void* payload, uint16_t size) {
    if (size < 4) return;
    const auto* p = static_cast<const uint8_t*>(payload);
    std::string text(reinterpret_cast<const char*>(p + 4), size - 4u);
    DocPropSetText(Number(p), static_cast<uint16_t>(p[2] | (p[3] << 8)), text.c_str());
}

void ReplayShift(void* payload, uint16_t size) {
    const auto* p = static_cast<const uint8_t*>(payload);
    if (size < 6) return;
    int index = static_cast<int16_t>(p[0] | (p[1] << 8));
    // The 16-bit cast brings the sign back: a growth by 2 was logged as -2, stored as 0xFFFE, and
    // is read as -2 again.
    int delta = static_cast<int16_t>(p[2] | (p[3] << 8));
    int start = static_cast<int16_t>(p[4] | (p[5] << 8));
    if (index < 0 || index >= FileCount()) return;
    ShiftFrom(index, delta);
    Tell(start, delta);
}

void ReplayNew(void* payload, uint16_t size) {
    if (size < 2) return;
    int i = IndexOf(Number(static_cast<const uint8_t*>(payload)));
    // Takes the file out for good, with teardown and without logging, since this already runs as
    // part of an undo.
    if (i >= 0) FileRecordUnlink(i, false);
}

void ReplayLastNumber(void* payload, uint16_t size) {
    if (size < sizeof(FileId)) return;
    std::memcpy(&List().lastNumber, payload, sizeof(FileId));
}

OpenFileRecord* KeptRecord(const uint8_t* p) {
    OpenFileRecord* r = nullptr;
    // The pointer sits at offset 2 and may be unaligned, so its bytes are copied out instead of
    // read through a cast.
    std::memcpy(&r, p + 2, sizeof r);
    return r;
}

void ReplayUnlinked(void* payload, uint16_t size) {
    const auto* p = static_cast<const uint8_t*>(payload);
    if (size < 2 + sizeof(void*)) return;
    OpenFileRecord* r = KeptRecord(p);
    FileId prev = Number(p);
    auto& l = List();
    // Goes right behind the former neighbour, or to the front if there was none. The record comes
    // back without its sheets; the shift record logged before it restores them next.
    int at = prev < 0 ? 0 : IndexOf(prev) + 1;
    if (at < 0 || IndexOf(r->number) >= 0) return;
    l.files.insert(l.files.begin() + at, r);
}

void ReplayReplaced(void* payload, uint16_t size) {
    const auto* p = static_cast<const uint8_t*>(payload);
    if (size < 2 + sizeof(void*)) return;
    OpenFileRecord* old = KeptRecord(p);
    int i = Number(p);  // the place it had
    auto& l = List();
    // The new file was logged later, so its replay has already freed this place. A place equal to
    // the list's size is valid and puts the record at the end.
    if (IndexOf(old->number) >= 0 || i < 0 || i > static_cast<int>(l.files.size())) return;
    l.files.insert(l.files.begin() + i, old);
}

void ReplayListCleared(void* payload, uint16_t size) {
    if (size < sizeof(void*)) return;
    std::vector<OpenFileRecord*>* saved = nullptr;
    std::memcpy(&saved, payload, sizeof saved);
    auto& l = List();
    for (OpenFileRecord* r : *saved)
        if (IndexOf(r->number) < 0) l.files.push_back(r);
    // The list owns them again; the same replay drops the log's release.
    delete saved;
}

// Frees the records of a cleared list once the log lets go of it. A record that is in the open
// list again belongs to that list and is spared; the saved vector itself goes in either case.
void ReleaseList(void* data, uint16_t size) {
    if (size < sizeof(void*)) return;
    std::vector<OpenFileRecord*>* saved = nullptr;
    std::memcpy(&saved, data, sizeof saved);
    for (OpenFileRecord* r : *saved) {
        bool live = false;
        for (OpenFileRecord* x : List().files) live = live || x == r;
        if (!live) delete r;
    }
    delete saved;
}

// Compares pointers rather than file numbers, because a number can be handed out again to a
// different record.
void ReleaseRecord(void* data, uint16_t size) {
    if (size < sizeof(void*)) return;
    OpenFileRecord* r = nullptr;
    std::memcpy(&r, data, sizeof r);
    // A record back in the list (its undo ran) is not freed.
    for (OpenFileRecord* live : List().files)
        if (live == r) return;
    delete r;
}

}  // namespace

// Connects the log's record types to their replays and has to run before a change is undone. A new
// undoable field needs its line here as well as its case in FieldOf.
void FileListUndoRegister() {
    UndoRegisterType(kUndoFileReplaced, ReplayReplaced);
    UndoRegisterType(kUndoFileNew, ReplayNew);
    UndoRegisterType(kUndoFileLastNumber, ReplayLastNumber);
    UndoRegisterType(kUndoFileSheetShift, ReplayShift);
    UndoRegisterType(kUndoFileModified, ReplayFieldOf<kUndoFileModified>);
    UndoRegisterType(kUndoFileCharCode, ReplayFieldOf<kUndoFileCharCode>);
    UndoRegisterType(kUndoFileWord128, ReplayFieldOf<kUndoFileWord128>);
    UndoRegisterType(kUndoFileHiddenNames, ReplayFieldOf<kUndoFileHiddenNames>);
    UndoRegisterType(kUndoFileGroup, ReplayFieldOf<kUndoFileGroup>);
    UndoRegisterType(kUndoFileHold, ReplayFieldOf<kUndoFileHold>);
    UndoRegisterType(kUndoFileWord80, ReplayFieldOf<kUndoFileWord80>);
    UndoRegisterType(kUndoFileWord78, ReplayFieldOf<kUndoFileWord78>);
    UndoRegisterType(kUndoFileSaveAllowed, ReplayFieldOf<kUndoFileSaveAllowed>);
    UndoRegisterType(kUndoFileUnlinked, ReplayUnlinked);
    UndoRegisterType(kUndoFileDocProp, ReplayDocProp);
    UndoRegisterRelease(kReleaseFileRecord, ReleaseRecord);
    UndoRegisterType(kUndoFileListCleared, ReplayListCleared);
    UndoRegisterRelease(kReleaseFileList, ReleaseList);
}
