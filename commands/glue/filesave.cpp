// Saving and closing files from the menus, and the questions before a
// changed file goes.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/glue/filecmds.h"
#include "commands/glue/fileimport.h"
#include "commands/glue/rangeglue.h"
#include "commands/macro/recorder.h"
#include "core/app/errors.h"
#include "core/app/restext.h"
#include "core/files/access.h"
#include "core/files/filename.h"
#include "dialogs/menus/menus.h"
#include "display/views.h"
#include "display/windows/records.h"
#include "files/dialogs/filedlg.h"
#include "files/documents/document.h"
#include "files/records/held.h"
#include "files/stream/scramble.h"
#include "frame/menus/recent.h"
#include "platform/win.h"

namespace {

// A file whose changes the user would lose: its modified word, or a sheet
// the cell store marked changed since the last save.
bool NeedsAsking(FileId n) {
    int first = 0;
    int last = -1;
    return FileIsModified(n) || (FileSheetRange(n, &first, &last) && SheetBitsAny(first, last - first + 1));
}

// A file that must be named before it is saved: an untitled one, or one
// that carries an automatic name (a file made from a template or a text)
// no file on disk has yet.
bool NeedsName(FileId n) {
    const char* path = FileGetPath(n);
    if (*path == 0) return true;
    FileSpec spec;
    return FileSpecFromText(&spec, path) == kErrOk && FileSpecIsAutoName(&spec) && FileExists(&spec) != 0;
}

// The keyword of a file type in a recorded save line.
int TypeKeyword(int16_t type) {
    switch (type) {
        case 1: return 7406;
        case 2: return 7403;
        case 4: return 7408;
        case 8: return 7400;
        case 9: return 7401;
        case 17: return 7407;
        case 19: return 7405;
        case 20: return 7404;
        default: return 7402;
    }
}

constexpr uint16_t kCommandExtract = 3894;

void RecordSave(const char* path, int16_t type, int16_t disposition) {
    MacroRecordLine("{%m \"%s\";\"%i\";;\"%i\"}", 0, 3892, path, TypeKeyword(type),
                    disposition == kSaveBackup ? 7396 : 7397);
}

ErrCode SaveRequest(FileId n, FileDialogRequest& request, bool copy) {
    // Text is written by the text writer; the worksheet keeps its name.
    if (request.type == kFileTypeText) return FileSaveAsText(request.path, request.range, kFileCallFromDialog);
    // A database table is written by the database layer.
    if (FileTypeIsDbTable(request.type)) {
        WsSecretWipe(request.password, sizeof request.password);
        const DbTableFileHooks& db = DbTableFileHooksGet();
        ErrCode e = db.save ? db.save(n, request.path, request.type, kFileCallFromDialog) : kErrCannotLoad;
        if (e != kErrOk) FileDlgMessage(e, request.path);
        return e;
    }
    DocSaveOptions options;
    options.backup = request.saveDisposition == kSaveBackup;
    // A new password replaces the file's; the box cleared takes it off.
    if (request.passwordState != 0) {
        options.newPassword = request.password;
    } else if (request.passwordBox == 0) {
        options.removePassword = true;
    }
    uint16_t warning = 0;
    options.warning = &warning;
    // Bare merket område: the range alone goes to the other file, in the
    // family its name asks for; the open file keeps its name and changes.
    if (request.range[0] != 0) {
        RangeRecord range{};
        ErrCode e = RangeDlgParse(request.range, &range);
        if (e == kErrOk) {
            RangeRecordNormalize(&range);
            e = DocExtractRange(range.start, range.end, request.path, options);
        }
        WsSecretWipe(request.password, sizeof request.password);
        if (e != kErrOk) {
            FileDlgMessage(e, request.path);
            return e;
        }
        char text[160] = {};
        RangeFormatTextIn(range, CellPointerGet(), text, sizeof text, 0);
        MacroRecordLine("{%m \"%s\";\"%i\";;\"%i\";%s}", 0, kCommandExtract, request.path, TypeKeyword(request.type),
                        request.saveDisposition == kSaveBackup ? 7396 : 7397, text);
        if (warning != 0) FileDlgMessage(warning, request.path);
        return kErrOk;
    }
    std::string oldPath = FileGetPath(n);
    bool wasModified = NeedsAsking(n);
    // The comments typed in the dialog go with the file.
    if (request.comment[0] != 0 && !copy) {
        if (ErrCode e = FileSetDocProp(n, 0, request.comment)) return e;
    }
    // A copy takes its password from the dialog; the open file keeps the
    // one it is saved with.
    WsPasswordKey heldKey = HeldPasswordGet(n);
    ErrCode e = DocSaveFile(n, request.path, options);
    WsSecretWipe(request.password, sizeof request.password);
    if (e != kErrOk) {
        WsSecretWipe(&heldKey, sizeof heldKey);
        FileDlgMessage(e, request.path);
        return e;
    }
    if (copy) {
        // A copy leaves the file as it was: its name and its changes.
        FileSetPath(n, oldPath.c_str());
        HeldPasswordSet(n, heldKey);
        if (wasModified) FileMarkModified(n);
    } else {
        RecentFileAdd(FileGetPath(n));
    }
    WsSecretWipe(&heldKey, sizeof heldKey);
    RecordSave(request.path, request.type, request.saveDisposition);
    if (warning != 0) FileDlgMessage(warning, request.path);
    return kErrOk;
}

// Asks whether to save a changed file: IDYES, IDNO or IDCANCEL.
int AskSave(FileId n) {
    const char* path = FileGetPath(n);
    char text[240];
    char name[kFileDlgPathSize] = {};
    FileNameText(n, name, 0, false, sizeof name);
    // A file that never had a name is asked about by the name its window
    // shows.
    const char* shown = *name ? name : (*path ? path : ResTextById(kTextDefaultTitle));
    std::snprintf(text, sizeof text, "Vil du lagre endringene i %s?", shown);
    return MessageBox(MenuFrameWindow(), text, "Calcora", MB_YESNOCANCEL | MB_ICONQUESTION);
}

// Saves file n before it goes: under its name, or through Save As.
ErrCode SaveBeforeClose(FileId n) {
    if (!NeedsName(n)) {
        ErrCode e = DocSaveFile(n, nullptr, {});
        if (e != kErrOk) FileDlgMessage(e, FileGetPath(n));
        return e;
    }
    FileDialogRequest request;
    ErrCode e = FileDlgRun(&request, kFileDlgSaveAs, MenuFrameWindow());
    if (e != kErrOk) return e;
    e = SaveRequest(n, request, false);
    FileDlgRequestFree(&request);
    return e;
}

ErrCode AskAndSave(FileId n) {
    if (!NeedsAsking(n)) return kErrOk;
    switch (AskSave(n)) {
        case IDYES:
            return SaveBeforeClose(n) == kErrOk ? kErrOk : kErrFileDlgCancelled;
        case IDNO:
            return kErrOk;
        default:
            return kErrFileDlgCancelled;
    }
}

}  // namespace

ErrCode FileSaveByDialog(uint16_t dialogMode) {
    FileId n = FileCurrent();
    if (!FileIsOpenNumber(n)) return kErrOk;
    FileDialogRequest request;
    std::snprintf(request.path, sizeof request.path, "%s", FileGetPath(n));
    ErrCode e = FileDlgRun(&request, dialogMode, MenuFrameWindow());
    if (e != kErrOk) return e;
    e = SaveRequest(n, request, dialogMode == kFileDlgSaveCopy);
    FileDlgRequestFree(&request);
    return e;
}

ErrCode FileSaveCurrent() {
    FileId n = FileCurrent();
    if (!FileIsOpenNumber(n)) return kErrOk;
    if (NeedsName(n)) return FileSaveByDialog(kFileDlgSaveAs);
    const int16_t type = FileTypeFromName(FileGetPath(n), kFileTypeCurrent, nullptr, 0);
    if (FileTypeIsDbTable(type)) {
        const DbTableFileHooks& db = DbTableFileHooksGet();
        ErrCode e = db.save ? db.save(n, FileGetPath(n), type, kFileCallInteractive) : kErrCannotLoad;
        if (e != kErrOk) FileDlgMessage(e, FileGetPath(n));
        return e;
    }
    ErrCode e = DocSaveFile(n, nullptr, {});
    if (e != kErrOk) {
        FileDlgMessage(e, FileGetPath(n));
        return e;
    }
    RecordSave(FileGetPath(n), FileTypeFromName(FileGetPath(n), kFileTypeCurrent, nullptr, 0), kSaveReplace);
    return kErrOk;
}

ErrCode FileCloseCurrent() {
    FileId n = FileCurrent();
    if (!FileIsOpenNumber(n)) return kErrOk;
    if (ErrCode e = AskAndSave(n)) return e;
    ErrCode e = DocCloseFile(n);
    if (e != kErrOk) FileDlgMessage(e, FileGetPath(n));
    // The closed file's window goes with it.
    SheetWindowsFollowFiles();
    return e;
}

ErrCode FileNewPlain(FileId* out) {
    FileTemplate t;
    FileId n = -1;
    ErrCode e = FileOpenNewRecord(t, FileNumberAt(FileCount() - 1), kFileAfter, &n);
    if (e != kErrOk) {
        ErrReport(e);
        return e;
    }
    if (out != nullptr) *out = n;
    // The new file gets a window of its own, where the user types next.
    return FileWindowShow(n);
}

ErrCode FileExitAsk() {
    for (int i = 0; i < FileCount(); ++i) {
        if (ErrCode e = AskAndSave(FileNumberAt(i))) return e;
    }
    return kErrOk;
}
