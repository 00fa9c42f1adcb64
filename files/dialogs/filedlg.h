// The file dialogs: every dialog in which the user picks a file (open, save
// as, save a copy, named settings, add-ins, templates) is one run of the
// common Open or Save As dialog with the program's own layout and hook. The
// hook checks each chosen name before the dialog may close: the type follows
// the extension, a missing extension is supplied, an open needs an existing
// file that is not open already and asks for a protected file's password, a
// save asks before it replaces a file and may set a new password. The
// answers go back in the caller's request; the file layer applies them.
//
// A password lives only in the request, is never shown nor logged, and is
// wiped by whoever uses it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errcode.h"
#include "files/stream/open.h"
#include "platform/types.h"

constexpr uint16_t kFileDlgPathSize = 157;
constexpr uint16_t kFileDlgPasswordMax = 15;
constexpr uint16_t kFileDlgMaxFiles = 33;

// The user cancelled (or a sub-flow closed the dialog); COMMDLG failed.
constexpr ErrCode kErrFileDlgCancelled = 100;
constexpr ErrCode kErrFileDlgFailed = kErrFileDialogFailed;
// A question of a name check was cancelled.
constexpr ErrCode kErrFileDlgAskCancelled = 300;

enum FileDlgMode : uint16_t {
    kFileDlgOpen = 1,
    kFileDlgOpenFromDialog = 2,
    kFileDlgGetSettings = 3,
    kFileDlgLoadAddin = 4,
    kFileDlgBrowseTemplates = 5,
    kFileDlgSaveAs = 6,
    kFileDlgSaveCopy = 7,
    kFileDlgSaveSettings = 8,
    kFileDlgSaveNamed = 9,
};

// File types, by what the name's extension says.
enum FileDlgType : int16_t {
    kFileTypeAnySheet = 0,
    kFileTypeShared = 1,
    kFileTypeText = 2,
    kFileTypeOlderProduct = 3,
    kFileTypeOtherSheet = 4,
    kFileTypeMetafile = 5,
    kFileTypePicture = 6,
    kFileTypeCurrent = 7,
    kFileTypePrevious = 8,
    kFileTypeOlder = 9,
    kFileTypeSettings = 10,
    kFileTypeAddin = 11,
    kFileTypeOtherBook = 17,
    kFileTypeTemplate = 18,
    kFileTypeParadox = 19,
    kFileTypeDbase = 20,
};

// Save dispositions.
enum : int16_t {
    kSaveBackup = 0,
    kSaveReplace = 1,
    kSaveNewFile = 2,
    kSaveCancelled = 8,
    kSaveNotAsked = 9,
};

struct FileDialogRequest {
    char path[kFileDlgPathSize] = {};
    char password[kFileDlgPasswordMax + 1] = {};
    char range[513] = {};
    int16_t type = kFileTypeAnySheet;
    int16_t openOption = 1;
    int16_t textType = 9;
    int16_t charset = -16;
    int16_t saveDisposition = kSaveNotAsked;
    int16_t passwordState = 0;    // save: 1 when a new password was entered
    int16_t passwordBox = 0;      // save: 1 when the password box was left set
    int16_t passwordGiven = 0;    // open: 1 when a password was entered
    int16_t reservation = 0;      // open: 1 go on, 8 cancelled
    int16_t count = 0;            // files chosen (first record)
    char comment[257] = {};
    FileDialogRequest* next = nullptr;   // the next file of a multiple choice
};

// Runs the dialog of `mode` over owner (0: the active window). 0 with the
// answers in request (and further records behind request->next for several
// files, which FileDlgRequestFree frees); 100 cancelled; 9410 the common
// dialog failed (reported); 9218 out of memory.
ErrCode FileDlgRun(FileDialogRequest* request, uint16_t mode, HWND owner);
// Frees the further records of a multiple choice and wipes the passwords.
void FileDlgRequestFree(FileDialogRequest* request);

// The type of a name by its extension (case ignored), defaultType for an
// unknown or missing one. When out is given it receives the name completed
// with the default extension of defaultType if it has no extension and does
// not end in "." (a final "." typed by the user keeps the name as typed).
int16_t FileTypeFromName(const char* name, int16_t defaultType, char* out, size_t size);
// The extension (no dot, upper case as DOS names are) a save of this type
// gets when none is typed.
const char* FileTypeDefaultExt(int16_t type);
// The file type at a position of a mode's type list (-1 past the end).
int16_t FileDlgTypeAt(uint16_t mode, int position);
// The filter text of a mode, NUL-separated and doubly NUL-ended as the
// common dialog takes it; false when the mode is unknown.
bool FileDlgFilter(uint16_t mode, char* out, size_t size);

// An open name made concrete: a worksheet name without extension tries the
// current, previous, older and other extensions in turn. 0 with the found
// path in out, or 9238.
ErrCode FileOpenNameResolve(const char* name, int16_t type, char* out, size_t size);
// 9350 when a file of that name is open already, else 0.
ErrCode FileAlreadyOpenCheck(const char* path);
// The first record of a file named exactly so (no extension is added):
// 0 and *id, 9381 when it needs a password, 9287 when it is no worksheet,
// or the error of finding and opening it.
ErrCode FileIdentifyByName(const char* path, WsIdentity* id);
// Whether opening the file needs a password.
bool FilePasswordProbe(const char* path);
// Whether another user reserved the file (its first record says so and
// this program does not hold it).
bool FileReservedProbe(const char* path);

// The questions, each 0 or 300 when the user cancels. The save options ask
// only when the file exists (else *disposition = 2).
ErrCode FileSaveOptionsAsk(HWND owner, const char* path, int16_t type, int16_t* disposition);
ErrCode FileSetPasswordAsk(HWND owner, char* password, size_t size);
ErrCode FileGetPasswordAsk(HWND owner, const char* path, char* password, size_t size);
// A file another user reserved: whether to load it all the same, read-only
// (it keeps the other user's seal). 0 also when nobody reserved it.
ErrCode FileReserveAsk(HWND owner, const char* path);

// A message about a file: the name, " - " and the message.
void FileDlgMessage(ErrCode code, const char* name);

// The path the last dialog handed over ("" before the first).
const char* FileDlgLastPath();
// The type the last dialog chose for a path it handed over (its extension,
// or the type picked in the list when the extension says nothing); -1 for
// a path it did not hand over. The open and save drivers pick the text
// reader and writer by it.
int16_t FileDlgChosenType(const char* path);

// The working directory each kind of dialog starts in (open, save); kept
// for the program run.
const char* FileDlgStartDir(bool save);
void FileDlgStartDirSet(bool save, const char* path);
