// Opening files from the menus: the Open dialog, a name, a recent item.
#include <cstring>

#include "commands/glue/filecmds.h"
#include "commands/glue/fileimport.h"
#include "commands/macro/recorder.h"
#include "core/app/errors.h"
#include "core/files/holds.h"
#include "dialogs/menus/menus.h"
#include "display/windows/records.h"
#include "files/dialogs/filedlg.h"
#include "files/documents/document.h"
#include "files/stream/scramble.h"
#include "files/text/textopts.h"
#include "frame/menus/recent.h"

namespace {

void Report(ErrCode e, const char* name, uint16_t mode) {
    if (e == kErrOk || mode == kFileCallQuiet || mode == kFileCallQuietAlt) return;
    FileDlgMessage(e, name);
}

// The last part of the name carries no extension (a name ending in "."
// was typed so on purpose and has one, empty).
bool WithoutExtension(const char* name) {
    const char* last = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') last = p + 1;
    return std::strchr(last, '.') == nullptr;
}

// A file of exactly this name (no extension added) exists and its first
// record makes it no worksheet.
bool BareFileIsNoWorksheet(const char* name) {
    WsIdentity id;
    return FileIdentifyByName(name, &id) == kErrLinkNotWorksheet;
}

ErrCode OpenByType(const char* name, char* password, uint16_t mode, FileId* out);

DbTableFileHooks g_dbTables;

}  // namespace

void DbTableFileHooksSet(const DbTableFileHooks& hooks) { g_dbTables = hooks; }
const DbTableFileHooks& DbTableFileHooksGet() { return g_dbTables; }
bool FileTypeIsDbTable(int16_t type) { return type == kFileTypeParadox || type == kFileTypeDbase; }

// Every road that opens a file ends here, so each opened file is shown in
// its window, made current.
ErrCode FileOpenDriver(const char* name, char* password, uint16_t mode, FileId* out) {
    FileId n = -1;
    ErrCode e = OpenByType(name, password, mode, &n);
    if (e != kErrOk || n < 0) return e;
    if (out != nullptr) *out = n;
    // A text file read as a worksheet names no add-ins; a worksheet's
    // warning belongs to the open that just ended.
    const ErrCode warning = FileIsTextByName(name) ? kErrOk : DocOpenWarning();
    e = FileWindowShow(n);
    // An add-in the file asks for that could not be loaded is said once the
    // file shows; it is open all the same. (The add-in's failure in words
    // is the current error text already.)
    if (warning != kErrOk && mode != kFileCallQuiet && mode != kFileCallQuietAlt) {
        if (warning == static_cast<ErrCode>(-2)) {
            ErrShowBox();
        } else {
            Report(warning, name, mode);
        }
    }
    return e;
}

namespace {

ErrCode OpenByType(const char* name, char* password, uint16_t mode, FileId* out) {
    // A text file becomes a worksheet file of its own through the text reader.
    if (FileIsTextByName(name)) return FileImportTextOpen(name, kTextAutomatic, mode, out);
    // A database table opens through the database layer.
    const int16_t type = FileTypeFromName(name, kFileTypeAnySheet, nullptr, 0);
    if (FileTypeIsDbTable(type)) {
        if (password != nullptr) WsSecretWipe(password, std::strlen(password));
        ErrCode e = g_dbTables.open ? g_dbTables.open(name, type, 0, mode, out) : kErrCannotLoad;
        Report(e, name, mode);
        return e;
    }
    // Another user's file loads read-only only when the user agrees; a
    // refusal is said, not passed over.
    if (mode == kFileCallInteractive && FileReserveAsk(MenuFrameWindow(), name) != kErrOk) {
        if (password != nullptr) WsSecretWipe(password, std::strlen(password));
        Report(kErrFileSealed, name, mode);
        return kErrFileSealed;
    }
    FileId n = -1;
    char typed[kFileDlgPasswordMax + 1] = {};
    ErrCode e = DocOpenFile(name, password, &n);
    // The worksheet extensions found nothing for a name typed without one,
    // but a file of that very name holds something else.
    if (e == kErrFileNoFile && WithoutExtension(name) && BareFileIsNoWorksheet(name)) e = kErrLinkNotWorksheet;
    if (e == kErrNeedsPassword && mode == kFileCallInteractive) {
        if (FileGetPasswordAsk(MenuFrameWindow(), name, typed, sizeof typed) != kErrOk) {
            // Cancelled: the user is told the file stays closed.
            Report(kErrNeedsPassword, name, mode);
            return kErrNeedsPassword;
        }
        e = DocOpenFile(name, typed, &n);
        WsSecretWipe(typed, sizeof typed);
    }
    // A name without extension that holds no worksheet is read as text,
    // when the caller is one that asked for no kind of file.
    if (e == kErrLinkNotWorksheet && (mode == kFileCallQuiet || mode == kFileCallInteractive) &&
        WithoutExtension(name))
        return FileImportTextOpen(name, kTextAutomatic, mode, out);
    if (e != kErrOk) {
        Report(e, name, mode);
        return e;
    }
    RecentFileAdd(FileGetPath(n));
    // The line names the file as it was found; the recorder quotes it.
    MacroRecordLine("{%m \"%s\";;\"%i\";\"%i\"}", 0, 3891, FileGetPath(n), 7168, 7174);
    if (out != nullptr) *out = n;
    return kErrOk;
}

}  // namespace

ErrCode FileOpenByDialog(uint16_t dialogMode) {
    FileDialogRequest request;
    ErrCode e = FileDlgRun(&request, dialogMode, MenuFrameWindow());
    if (e != kErrOk) return e;
    ErrCode result = kErrOk;
    for (FileDialogRequest* r = &request; r != nullptr; r = r->next) {
        e = FileOpenDriver(r->path, r->passwordGiven != 0 ? r->password : nullptr, kFileCallFromDialog, nullptr);
        if (e != kErrOk && result == kErrOk) result = e;
    }
    FileDlgRequestFree(&request);
    return result;
}

ErrCode FileOpenRecent(uint16_t commandId) {
    const char* path = RecentFileOfCommand(commandId);
    if (path == nullptr) return kErrOk;
    char copy[kRecentPathSize];
    std::strncpy(copy, path, sizeof copy - 1);
    copy[sizeof copy - 1] = 0;
    return FileOpenDriver(copy, nullptr, kFileCallInteractive, nullptr);
}

ErrCode FileOpenAtStartup(const char* commandLineFile, uint16_t startupOptions) {
    return FileOpenAtStart(commandLineFile, startupOptions, [](const char* name) {
        // The open's own copy: the driver wipes nothing of the caller's.
        char copy[kFileSpecBytes];
        std::strncpy(copy, name, sizeof copy - 1);
        copy[sizeof copy - 1] = 0;
        return FileOpenDriver(copy, nullptr, kFileCallInteractive, nullptr);
    });
}
