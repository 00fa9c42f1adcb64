// The file commands of the menus: open (through the Open dialog, by name,
// or from the recent-files items), save, save as, save a copy, close with
// the question whether to save a changed file, new file, and the question
// before the program ends. Each reports its errors to the user in the
// caller's style and answers the error (0 done; 100 when the user chose
// not to go on).
#pragma once

#include <cstdint>
#include <string>

#include "core/errcode.h"
#include "core/files/openfiles.h"

// How the caller wants errors: 0 and 2 returned quietly, 1 shown (and a
// password asked for when the file needs one), 9 from the Open dialog
// (shown, the dialog asked for the password already).
enum FileCallMode : uint16_t {
    kFileCallQuiet = 0,
    kFileCallInteractive = 1,
    kFileCallQuietAlt = 2,
    kFileCallFromDialog = 9,
};

// Outside database tables open as a file of their own and save back
// through the database layer (types 19 and 20 of the file names), which
// installs its drivers at start-up; without them such a file cannot be
// opened (9222).
struct DbTableFileHooks {
    ErrCode (*open)(const char* name, int16_t type, int import, uint16_t mode, FileId* out) = nullptr;
    ErrCode (*save)(FileId n, const char* name, int16_t type, uint16_t mode) = nullptr;
};
void DbTableFileHooksSet(const DbTableFileHooks& hooks);
const DbTableFileHooks& DbTableFileHooksGet();
// The two table types.
bool FileTypeIsDbTable(int16_t type);

// Opens a worksheet file. password may be null (mode 1 then asks when the
// file needs one); it is wiped. 0 and *out, or the error.
ErrCode FileOpenDriver(const char* name, char* password, uint16_t mode, FileId* out);
// Fil > Åpne: the Open dialog (mode 1 from the menu, 2 from a dialog), then
// every chosen file. 100 when the user cancelled.
ErrCode FileOpenByDialog(uint16_t dialogMode);
// The recent-file item with this command id.
ErrCode FileOpenRecent(uint16_t commandId);
// The file to open at start-up: the one named on the command line, else
// the start-up file of the default directory; opened as any file the user
// names (a password is asked for). Nothing there opens nothing and says
// nothing; option bit 4 leaves a command-line file that is in use or
// wants a password closed.
ErrCode FileOpenAtStartup(const char* commandLineFile, uint16_t startupOptions);

// Fil > Lagre som (6), Lagre kopi som (7): the Save As dialog, then the
// save of the current file in the type chosen.
ErrCode FileSaveByDialog(uint16_t dialogMode);
// Fil > Lagre: the current file under its own name; an untitled file
// asks for one.
ErrCode FileSaveCurrent();
// Fil > Lukk: closes the current file; a changed one asks first whether to
// save it. 100 when the user cancelled.
ErrCode FileCloseCurrent();
// Fil > Ny: a new untitled worksheet file behind the others.
ErrCode FileNewPlain(FileId* out);
// The title a template shows in the new-file list: its document title, or
// the untitled text when it has none (at most 45 characters).
std::string TemplateTitleOf(const char* path);
// Before the program ends: asks for each changed file whether to save it.
// 0 to go on, 100 when the user cancelled.
ErrCode FileExitAsk();
