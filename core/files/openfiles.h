// The list of open files. Every open file owns a run of the program-wide
// sheet numbering; list order is sheet order: a file's first sheet is the
// previous file's last sheet plus one. At most 256 sheets exist in all.
// Each record also keeps the per-file settings other subsystems store
// there; changes that a user may take back go through the undo log.
#pragma once

#include <cstdint>
#include <string>

#include "core/errcode.h"

using FileId = int16_t;

constexpr int kFileExtSlots = 5;
constexpr int kFileExtFontLayer = 0;
// The worksheet file layer's per-file data (records it keeps for a save).
constexpr int kFileExtWorksheetRecords = 2;
// What the file's window shows besides the sheets' own views, kept while
// no window shows the file (model/views/fileviews.h).
constexpr int kFileExtViewState = 1;
// The mark of a file's links to other programs (exchange/links), so that
// they go with the file's record.
constexpr int kFileExtLinks = 3;
// The file's classic print settings and its named print settings.
constexpr int kFileExtPrintSettings = 4;

constexpr int kMaxSheetsInAll = 256;

// Empties the list and opens one untitled file with one sheet (file 0).
void FileListReset();
// Appends a file holding `sheets` sheets; answers 0 and its number, or 9499.
ErrCode FileListAppend(uint16_t sheets, const char* path, FileId* out);
// Closes a file: its sheets leave the numbering and later files move down.
ErrCode FileListRemove(FileId n);
// Adds `count` sheets at the end of a file (later files' sheets move up).
ErrCode FileSheetsInsert(FileId n, uint16_t count);

bool FileIsOpenNumber(FileId n);
int FileFirstSheet(FileId n);       // -1 when not open
int FileLastSheetIndex(FileId n);   // -1 when not open
int FileSheetSpan(FileId n);        // 0 when not open
// First and last program-wide sheet of a file; false when it is not open.
bool FileSheetRange(FileId n, int* first, int* last);
int SheetLastInUse();
FileId FileOfSheet(int sheet);      // -1 when no file holds it
// The file holding the sheet of the active view (-1 when none holds it).
FileId FileCurrent();
// 1 and the number of the file holding the sheet, else 0 (out: -1).
int FileOfSheetOut(int sheet, FileId* out);
// The group word of the file holding the sheet (0 when none).
uint16_t FileOfSheetWord8(int sheet);
int FileFirstSheetOfSheet(int sheet);
FileId FileNextNumber(FileId n);    // -1 after the last
FileId FilePrevNumber(FileId n);    // -1 for the first
int FileCount();
FileId FileNumberAt(int index);
const char* FileGetPath(FileId n);     // "" for an untitled or unknown file
void FileSetModified(FileId n, bool modified);  // -2: the last file
bool FileIsModified(FileId n);
// Sets an open file's modified word unless it is set already (undoable;
// the undo log's failure is answered and nothing changes). Nothing for
// link ids or files that are not open.
ErrCode FileMarkModified(FileId n);
void FileSetLocked(FileId n, bool locked);
bool FileIsLocked(FileId n);

// ---- the list as the file commands change it (undoable) ----

// Removes every record (undoable: the log keeps them, record 33).
ErrCode FileListClear(bool undoable);
// A new session: the list cleared and one untitled file 0 with one sheet
// made; 0 or 9218.
ErrCode FileListInit(bool undoable);

// The header values a file being created or opened brings along.
struct FileTemplate {
    const char* path = "";
    uint16_t group = 0;
    uint16_t saveAllowed = 1;
    uint16_t held = 0;
    uint32_t size = 0;
    uint16_t holdHandle = 0xFFFF;
    uint16_t holdFlags = 0;
    uint16_t date[3] = {0, 1, 1};
    uint16_t time[3] = {0, 0, 0};
    uint16_t word174 = 0;
    uint32_t long2839 = 0;
    uint32_t container[2] = {0, 0};
    // Set when the file was on disk before the program held it, so that an
    // empty file of the user's is never deleted when the hold ends.
    uint16_t keptOnDisk = 0;
};
enum FilePlace : uint8_t { kFileBefore = 0, kFileAfter = 1, kFileReplace = 2 };
// Makes the record of a new file with one sheet, placed before, after or
// in place of the working file w; 0 and its number, 9499 or 9218. The
// record takes the program-wide password flag and key of the file being
// opened or created, which are then cleared so that they go to this file
// alone. On failure the list and the password state are as they were.
ErrCode FileOpenNewRecord(const FileTemplate& t, FileId w, uint8_t mode, FileId* out);
// Room for `count` sheets at `start` (the file holding start and every
// later file grow); 9499 when more than 256 would exist.
ErrCode FileShiftSheetsUp(int start, int count);
// Room for `count` sheets after the last sheet of file f (f and every later
// file grow); the sheets that move are those after f's last.
ErrCode FileSheetsAppend(FileId f, int count);
// The reverse, for `count` sheets removed at start.
ErrCode FileShiftSheetsDown(int start, int count);
// Removes a file's sheets and its record (undoable). Every way a record
// leaves the list tears it down first (FileRecordTearDown).
ErrCode FileRemove(FileId n);
// Records of files with a name, and whether at least two exist.
int FileCountNamed();
bool FileSeveralNamed();
// Calls fn(n) for each file in list order until one answers 0 (answer 0),
// else 1. A routine may change the list: files gone by their turn are
// skipped.
int FileForEach(int (*fn)(FileId n));
// The same with an argument passed to each call.
int FileForEachArg(int (*fn)(FileId n, void* ctx), void* ctx);
// Calls fn(n, state) for each file in list order until one answers nonzero;
// answers that value, 0 when every file was visited. The file-open state is
// the same after the walk as before it.
int FileForEachUntil(int (*fn)(FileId n, void* state), void* state);
ErrCode FileSetPath(FileId n, const char* path);
// 1 and the number of the file opened under that name ("" never matches).
int FileFindOpenPath(const char* path, FileId* out);
// The same for a spec, first made the canonical path of the file on disk
// (a file not on disk yet is created for that moment and deleted again);
// specs beginning with "~" are compared as they stand.
struct FileSpec;
int FileFindOpen(const FileSpec* spec, FileId* out);
// The name of file id by a FileSpecText selector (a link id through its
// entry's path; -1 and -2 give "?"), framed by the file-reference marks
// (texts 5142 and 5143) when asked, cut to size - 1 bytes and a zero.
// Answers the length.
int FileNameText(FileId id, char* buffer, int selector, bool framed, uint16_t size);
// Clears the modified word and drops the file's sheets from the sheet set.
void FileClearModified(FileId n);
// The modified word; set first when a sheet of the file holds data (as
// the file-open table's fileHasData answers; none without it).
bool FileHasSheetData(FileId n);

// The sheet set: one bit per sheet of the program-wide numbering. The cell
// store sets a sheet's bit when the sheet changes; the list clears the bits
// of a file whose changes are saved or dropped, and add-ins reach the bits
// as host services. Sheets outside 0..255 are ignored.
void SheetBitSet(int sheet);
// Clears count bits from first (at most up to sheet 255).
void SheetBitsClear(int first, int count);
// Whether any bit of the span is set.
bool SheetBitsAny(int first, int count);
// Moves the bits when count sheets are inserted at position (count > 0:
// the bits at and above it move up, the freed bits clear) or removed there
// (count < 0: the removed sheets' bits go, the bits above move down).
void SheetBitsShift(int count, int position);

// Initialises what the other subsystems keep for a new file (windows, cell
// store, attributes, sheet names, the format layer: the hook they
// install); 0, or the hook's error (9218 when memory fails).
ErrCode FileDataInit(FileId n);
void FileListSetDataInitHook(ErrCode (*hook)(FileId n));

// ---- per-file fields ----
// Setters answer 0, 9218 when the undo log refuses (nothing changes), or
// 9361 where a sealed file refuses; getters read 0 for a file not open.
uint16_t FileGetWord8(FileId n);            // group mode
ErrCode FileSetWord8(FileId n, uint16_t v);
uint16_t FileGetWord10(FileId n);           // save allowed
ErrCode FileSetWord10(FileId n, uint16_t v);
uint16_t FileGetHoldFlag(FileId n);
void FileSetHoldFlag(FileId n, uint16_t v);
uint16_t FileGetWord16(FileId n);           // kept on disk
void FileSetWord16(FileId n, uint16_t v);
bool FileIsLockedOrReserved(FileId n);
void FileSetReserved(FileId n, bool reserved);
void FileGetLockPassword(FileId n, uint8_t out[16]);
void FileSetLockPassword(FileId n, const uint8_t in[16]);
void FileGetBlock40(FileId n, uint8_t out[28]);
void FileSetBlock40(FileId n, const uint8_t in[28]);
void FileGetStamp68(FileId n, uint16_t out[3]);
void FileSetStamp68(FileId n, const uint16_t in[3]);
uint32_t FileGetLong74(FileId n);
void FileSetLong74(FileId n, uint32_t v);
uint16_t FileGetWord78(FileId n);
ErrCode FileSetWord78(FileId n, uint16_t v);
uint16_t FileGetWord80(FileId n);
ErrCode FileSetWord80(FileId n, uint16_t v);
void FileGetStamp82(FileId n, uint16_t out[3]);  // year, month, day
void FileGetStamp88(FileId n, uint16_t out[3]);  // hour, minute, second
uint32_t FileGetSize(FileId n);
// Size, date (year, month, day) and time (hour, minute, second) of the
// file on disk when it was read or saved.
void FileSetDiskInfo(FileId n, uint32_t size, const uint16_t date[3], const uint16_t time[3]);
void FileGetHoldHandle(FileId n, uint16_t* handle, uint16_t* flags);
// Records the old handle (type 41) first.
ErrCode FileSetHoldHandle(FileId n, uint16_t handle, uint16_t flags);
// Stores the handle without a record: the hold routines record their own
// change (type 45) and open or close the handle themselves.
void FileStoreHoldHandle(FileId n, uint16_t handle, uint16_t flags);
// The locked and reserved words as values (the seal routines record them
// with the lock password themselves, type 10).
void FileGetLockWords(FileId n, uint16_t* locked, uint16_t* reserved);
void FileSetLockWords(FileId n, uint16_t locked, uint16_t reserved);
// The file's own password: the flag that it is saved with one and its
// 16-byte key. False (flag 0, key zero) for a number that is not open.
bool FileGetPasswordState(FileId n, uint16_t* flag, uint8_t key[16]);
void FileSetPasswordState(FileId n, uint16_t flag, const uint8_t key[16]);
// The two container fields; cleared when the file's container closes.
void FileGetContainerFields(FileId n, uint32_t out[2]);
void FileSetContainerFields(FileId n, uint32_t first, uint32_t second);
uint32_t FileGetLong108(FileId n);
void FileSetLong108(FileId n, uint32_t v);
uint32_t FileGetLong112(FileId n);
uint32_t FileGetLong116(FileId n);
void FileSetLong116(FileId n, uint32_t v);
uint32_t FileGetLong120(FileId n);
void FileSetLong120(FileId n, uint32_t v);
uint32_t FileGetCharCode(FileId n);
ErrCode FileSetCharCode(FileId n, uint32_t v);
uint16_t FileGetWord128(FileId n);
ErrCode FileSetWord128(FileId n, uint16_t v);
void FileGetHiddenNameCounts(FileId n, uint16_t out[3]);
ErrCode FileSetHiddenNameCounts(FileId n, const uint16_t in[3]);
// The three 10-byte reals (reset 0, 1, 8191).
void FileGetNumbers136(FileId n, uint8_t out[30]);
void FileSetNumber136(FileId n, const uint8_t v[10]);
void FileSetNumber146(FileId n, const uint8_t v[10]);  // also sets word 166
void FileSetNumber156(FileId n, const uint8_t v[10]);
uint16_t FileGetWord174(FileId n);
uint16_t FileGetWord2907(FileId n);
void FileSetWord2907(FileId n, uint16_t v);
// The copy of the path that a database file (extension "GS4") keeps;
// null for any other file and for a file not open.
const char* FileGetSecondPath(FileId n);

// ---- document properties ----
// Text kinds: 0 comments, 1 title, 2 subject, 3 keywords, 4 revision
// remarks, 9 author, 5 last revisor. A kind's text is cut to 256 bytes
// (kinds 0-3), 2,048 (kind 4) or 128 (kinds 9 and 5); empty means not set.
// Days are serial dates (day 1 = 1 January 1900).
struct DocPropsStamp {
    uint32_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
};
constexpr int kDocPropTexts = 7;
struct DocPropsBlock {
    // comments, title, subject, keywords, revisions, author, last revisor
    std::string text[kDocPropTexts];
    uint32_t editMinutes = 0;     // editing time before the file was last opened
    DocPropsStamp openedAt;       // stamp slot 11 (hour and minute)
    DocPropsStamp created;        // stamp slot 7
    DocPropsStamp revised;        // stamp slot 10
    uint16_t revisionsCount = 0;
};
constexpr uint16_t kUndoFileDocProp = 104;
constexpr uint16_t kDocStampCreated = 7;
constexpr uint16_t kDocStampRevised = 10;
constexpr uint16_t kDocStampOpened = 11;
// The block of an open file; null when the file is not open.
DocPropsBlock* FileGetDocProps(FileId n);
// Index of a text kind in DocPropsBlock::text; -1 for a kind without text.
int DocPropTextIndex(uint16_t kind);
// Stores a kind's text without undo (cut to the kind's limit); a null or
// empty text clears it.
void DocPropSetText(FileId n, uint16_t kind, const char* text);
// The same through the undo log (type 104): the undo log's failure is
// answered and nothing changes.
ErrCode FileSetDocProp(FileId n, uint16_t kind, const char* text);
// Writes the current date and time into stamp slot 7, 10 or 11.
void DocPropStamp(FileId n, uint16_t slot);
// Stored editing minutes plus the minutes since the file was opened.
uint32_t FileEditMinutes(FileId n);
DocPropsStamp FileGetCreated(FileId n);
DocPropsStamp FileGetRevised(FileId n);

// Registers the replays of the list's undo records (start-up).
void FileListUndoRegister();
// Undo record types of the list.
constexpr uint16_t kUndoFileReplaced = 31;
constexpr uint16_t kUndoFileNew = 32;
constexpr uint16_t kUndoFileListCleared = 33;
constexpr uint16_t kUndoFileLastNumber = 34;
constexpr uint16_t kUndoFileSheetShift = 35;
constexpr uint16_t kUndoFileModified = 36;
constexpr uint16_t kUndoFileCharCode = 37;
constexpr uint16_t kUndoFileWord128 = 38;
constexpr uint16_t kUndoFileHiddenNames = 39;
constexpr uint16_t kUndoFileGroup = 40;
constexpr uint16_t kUndoFileHold = 41;
constexpr uint16_t kUndoFileWord80 = 42;
constexpr uint16_t kUndoFileWord78 = 43;
constexpr uint16_t kUndoFileSaveAllowed = 44;
// Types 10 (seal and reservation) and 45 (hold) belong to the hold and seal
// routines, which register their own replays.
constexpr uint16_t kUndoFileUnlinked = 54;

// Told when sheets are inserted (count > 0) or removed (count < 0) at
// start, so that the engine's sheet set and the changed-sheet bitmap move
// with them; installed by the subsystems that keep them.
void FileListSetSheetShiftHook(void (*hook)(int start, int count));

// Releases what the program keeps for an open file: first what other
// subsystems keep (the hook they install), then the file's hold on disk,
// deleting the file when the hold left it empty and it is not to be kept.
void FileRecordTearDown(FileId n);

// Data other subsystems keep with an open file. It lives in the file's
// record and is released with it (also when the undo log finally lets go
// of a closed file), so an undone close brings it back.
void* FileExtGet(FileId n, int slot);              // null for a file not open
bool FileExtSet(FileId n, int slot, void* data);   // false for a file not open
void FileExtReleaseSet(int slot, void (*release)(void* data));
void FileListSetTearDownHook(void (*hook)(FileId n));
// Answers the sheet the active pane shows, whose file FileCurrent answers;
// installed by the display. Without it sheet 0 counts, as when no window
// is open.
void FileListSetCurrentSheetHook(int (*hook)());
