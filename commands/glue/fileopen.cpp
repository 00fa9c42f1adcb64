// Opening files from the menus: the Open dialog, a name, a recent item.
#include <cstring>

#include "commands/glue/filecmds.h"
#include "commands/glue/fileimport.h"
#include "commands/macro/recorder.h"
#include "core/app/errors.h"
#include "dialogs/menus/menus.h"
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

}  // namespace

ErrCode FileOpenDriver(const char* name, char* password, uint16_t mode, FileId* out) {
    // A text file becomes a worksheet file of its own through the text reader.
    if (FileIsTextByName(name)) return FileImportTextOpen(name, kTextAutomatic, mode, out);
    FileId n = -1;
    char typed[kFileDlgPasswordMax + 1] = {};
    ErrCode e = DocOpenFile(name, password, &n);
    if (e == kErrNeedsPassword && mode == kFileCallInteractive) {
        if (FileGetPasswordAsk(MenuFrameWindow(), name, typed, sizeof typed) != kErrOk) {
            // Cancelled: the user is told the file stays closed.
            Report(kErrNeedsPassword, name, mode);
            return kErrNeedsPassword;
        }
        e = DocOpenFile(name, typed, &n);
        WsSecretWipe(typed, sizeof typed);
    }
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
