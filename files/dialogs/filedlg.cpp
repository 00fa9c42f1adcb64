// The file dialog runner and the checks of a chosen name.
#include "files/dialogs/filedlg.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/app/config.h"
#include "core/app/errors.h"
#include "core/app/restext.h"
#include "core/files/access.h"
#include "core/files/filename.h"
#include "core/files/holds.h"
#include "core/files/openfiles.h"
#include "core/files/wsversion.h"
#include "core/text/tmbcs.h"
#include "dialogs/startup/startup.h"
#include "files/records/held.h"
#include "files/stream/open.h"
#include "files/stream/scramble.h"
#include "files/dialogs/textoptsdlg.h"
#include "files/text/textimport.h"
#include "files/text/textopts.h"
#include "platform/kernel/resource.h"
#include "platform/user/commdlg.h"
#include "platform/win.h"

namespace {

// " is reserved by another user", after the file's name.
constexpr ResTextId kTextReservedByOther = 11527;

// The program's controls in the file dialogs.
constexpr int kIdComments = 113;
constexpr int kIdFileInfo = 114;
constexpr int kIdCombine = 115;
constexpr int kIdTextOptions = 116;
constexpr int kIdPassword = 118;
constexpr int kIdRangeOnly = 119;
constexpr int kIdRangeField = 120;

// What one mode needs to run. The types stand in the order of the filter list's entries, because a
// type is found by its position there; changing one without the other gives files the wrong type.
struct ModeRow {
    uint16_t mode;
    const char* templateName;
    uint16_t title;
    uint16_t filter;          // without the groupware
    // Both lists have to use the same separator, since FileDlgFilter takes it from the end of the
    // joined text.
    uint16_t filterMore;      // a second list joined behind, 0 none
    int16_t defaultType;
    std::vector<int16_t> types;
};

// The list's first entry is type 0, which adds no extension of its own and lets
// FileOpenNameResolve try several.
const std::vector<int16_t> kOpenTypes = {0, 18, 2, 3, 4, 5, 6, 20, 19};
const std::vector<int16_t> kSaveTypes = {7, 8, 9, 18, 2, 17, 4, 20, 19};

const ModeRow kModes[] = {
    {kFileDlgOpen, "FileOpenDialog", 28, 19, 20, 0, kOpenTypes},
    {kFileDlgOpenFromDialog, "FileOpenDialog", 28, 19, 20, 0, kOpenTypes},
    {kFileDlgGetSettings, "TesraFileDialog", 31, 24, 0, 0, {10}},
    {kFileDlgLoadAddin, "TesraFileDialog", 32, 25, 0, 0, {11}},
    {kFileDlgBrowseTemplates, "BrowseDialog", 34, 26, 0, 0, {18}},
    {kFileDlgSaveAs, "FileSaveAsDialog", 29, 22, 0, 7, kSaveTypes},
    {kFileDlgSaveCopy, "FileSaveAsDialog", 30, 22, 0, 7, kSaveTypes},
    {kFileDlgSaveSettings, "TesraFileDialog", 16, 24, 0, 0, {10}},
    {kFileDlgSaveNamed, "FileSaveAsDialog", 29, 23, 0, 7, {7, 8, 9}},
};

// Gives null for a mode that has no row; FileDlgRun then fails before a dialog is shown.
const ModeRow* ModeOf(uint16_t mode) {
    for (const ModeRow& r : kModes) {
        if (r.mode == mode) return &r;
    }
    return nullptr;
}

// Rests on the numbering of the modes: those above 5 save, the rest open. A new mode has to be
// numbered on the right side.
bool IsSave(uint16_t mode) { return mode > 5; }

struct ExtType {
    const char* ext;
    int16_t type;
};
// What each extension says; "wr" stands for every extension beginning so.
const ExtType kExtTypes[] = {
    {"cw4", 7},  {"cw3", 8},  {"cw1", 9},  {"ct4", 18}, {"cgm", 5},
    {"pic", 6},  {"xls", 4},  {"xlt", 4},  {"txt", 2},  {"prn", 2},  {"csv", 2},  {"dat", 2},
    {"out", 2},  {"asc", 2},  {"gs4", 1},  {"xlw", 17}, {"db", 19},  {"dbf", 20}, {"al3", 10},
    {"adw", 11},
};

// A dot before the last backslash belongs to a directory, so C:\A.B\FILE has no extension. Null
// means no dot at all, while a name ending in a dot gives an empty string; the callers tell the
// two apart.
const char* Extension(const char* name) {
    const char* slash = std::strrchr(name, '\\');
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr || (slash != nullptr && dot < slash)) return nullptr;
    return dot + 1;
}

// Cuts text that is too long but still ends it, and treats null as empty. A null target is left
// alone, so callers may pass one when they want no copy.
void CopyText(char* out, size_t size, const char* text) {
    if (out == nullptr || size == 0) return;
    std::snprintf(out, size, "%s", text != nullptr ? text : "");
}

// The buffer starts out zeroed, so a text that cannot be loaded comes back empty.
std::string ResString(uint16_t id) {
    char buffer[400] = {};
    LoadString(DlgResourceLibrary(), id, buffer, sizeof buffer);
    return buffer;
}

// Index 0 is for opening and 1 for saving, so the two remember their folders apart.
std::string g_startDir[2];
std::string g_lastPath;
// The paths of the last run with the type chosen for each.
std::vector<std::pair<std::string, int16_t>> g_chosenTypes;

// ---- the working block of one run ----

struct RunState {
    // Belongs to the caller and takes the first chosen file; the others go into further.
    FileDialogRequest* request = nullptr;
    uint16_t mode = 0;
    const ModeRow* row = nullptr;
    HWND dialog = 0;
    OPENFILENAME* ofn = nullptr;
    std::vector<char> bigBuffer;     // an enlarged selection buffer
    // Set once the buffer has been enlarged, so that the size check is not applied to the second
    // answer.
    bool enlarged = false;
    // Owned here until the dialog is accepted. FileDlgRun then releases them into the caller's
    // chain; otherwise they go with the run.
    std::vector<std::unique_ptr<FileDialogRequest>> further;
};
// The hook gets no pointer to the run, so it finds it here. Null outside a run.
RunState* g_run = nullptr;

int16_t SelectedType(HWND dlg) {
    int pos = static_cast<int>(SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0));
    // No selection gives a negative position, which comes back as -1 and falls to the mode's
    // default type.
    int16_t t = FileDlgTypeAt(g_run->mode, pos);
    return t < 0 ? g_run->row->defaultType : t;
}

// Enables the controls that suit the chosen type. It has to run after each change of type, and
// before code that asks whether the password box is enabled.
void ControlsUpdate(HWND dlg) {
    int16_t type = SelectedType(dlg);
    if (IsSave(g_run->mode)) {
        // Text and the other programs' files carry no password.
        bool password = type == 7 || type == 8 || type == 9 || type == 18;
        if (HWND box = GetDlgItem(dlg, kIdPassword)) {
            // The tick is cleared as well as disabled, because NameOk reads the tick and not
            // whether the box can be used.
            if (!password) CheckDlgButton(dlg, kIdPassword, 0);
            EnableWindow(box, password);
        }
    } else {
        bool sheet = type == 0 || type == 3 || type == 19 || type == 20 || type == 7 || type == 8 || type == 9;
        // Combining needs a sheet to combine into, hence at least one open file.
        if (HWND b = GetDlgItem(dlg, kIdCombine)) EnableWindow(b, sheet && FileCount() > 0);
        if (HWND b = GetDlgItem(dlg, kIdTextOptions)) EnableWindow(b, type == 2);
    }
}

// The text options, over the dialog. With one file chosen and the options
// still automatic, the separator that file uses is found first, so that
// the options start from what the file holds.
void TextOptionsAsk(HWND dlg) {
    char typed[kFileDlgPathSize] = {}, dir[kFileDlgPathSize] = {};
    GetDlgItemText(dlg, edt1, typed, sizeof typed);
    // A bare name lies in the directory the dialog shows.
    GetDlgItemText(dlg, stc1, dir, sizeof dir);
    FileSpec spec;
    // A blank means several names and a wildcard means none in particular; the separator can only
    // be looked for in one definite file.
    bool one = typed[0] != 0 && std::strpbrk(typed, "*? ") == nullptr &&
               FileSpecParse(&spec, typed, dir, nullptr) == kErrOk;
    if (one && TextOptionsType(false) == kTextAutomatic) {
        char name[kFileDlgPathSize] = {};
        // The file specification is still in the Windows character set, as it came from the field,
        // while the detection takes internal text.
        TmbcsFromHost(spec.text, name, sizeof name);
        TextDelimiterDetect(name);
    }
    // The options open even when no file could be examined; they then start from what was set
    // before.
    TextOptionsDialogRun(dlg);
}

// A save name typed without extension gets the chosen type's.
void DefaultExtApply(HWND dlg) {
    char name[kFileDlgPathSize] = {};
    GetDlgItemText(dlg, edt1, name, sizeof name);
    // Wildcards are left for the dialog to list. An extension the user typed stays, and so does a
    // final dot, which counts as an empty extension.
    if (name[0] == 0 || std::strpbrk(name, "*?") != nullptr || Extension(name) != nullptr) return;
    size_t n = std::strlen(name);
    if (name[n - 1] == '.') return;
    // Taken from the type list: "budget" with type 7 selected becomes "budget.cw4". A type with no
    // extension leaves the name alone.
    const char* ext = FileTypeDefaultExt(SelectedType(dlg));
    if (*ext == 0) return;
    // The field shows names in lower case, as the file list does.
    std::string completed = std::string(name) + ".";
    for (const char* p = ext; *p; ++p) completed += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    SetDlgItemText(dlg, edt1, completed.c_str());
}

void InfoShow(HWND dlg) {
    // Several files picked at once cannot be combined together.
    if (!IsSave(g_run->mode)) {
        ControlsUpdate(dlg);
        // Comes after ControlsUpdate, which may just have enabled the button again by type alone.
        if (SendDlgItemMessage(dlg, lst1, LB_GETSELCOUNT, 0, 0) > 1) EnableWindow(GetDlgItem(dlg, kIdCombine), FALSE);
    }
    char name[kFileDlgPathSize] = {};
    char dir[kFileDlgPathSize] = {};
    GetDlgItemText(dlg, edt1, name, sizeof name);
    // A bare name lies in the directory the dialog shows.
    GetDlgItemText(dlg, stc1, dir, sizeof dir);
    std::string info;
    FileSpec spec;
    // Only a single plain name has a size to show. In other cases the text stays empty and clears
    // what the last selection left.
    if (name[0] != 0 && std::strpbrk(name, "*? ") == nullptr &&
        FileSpecParse(&spec, name, dir, nullptr) == kErrOk) {
        FileInfo fi{};
        if (FileGetInfo(&spec, &fi) == 0) {
            char text[80];
            std::snprintf(text, sizeof text, "%lu %s", static_cast<unsigned long>(fi.size), ResString(27).c_str());
            info = text;
        }
    }
    SetDlgItemText(dlg, kIdFileInfo, info.c_str());
}

// ---- checking a chosen name ----

bool NameOk(HWND dlg, const char* chosen, FileDialogRequest* r, bool several) {
    // Checks one chosen name and fills its request. On false the user has been told or has
    // cancelled a question, and the dialog stays open for another choice. Refusals by type come
    // first, so that nobody is asked for a password for a file that will not be taken.
    uint16_t mode = g_run->mode;
    char name[kFileDlgPathSize] = {};
    // The name's extension outweighs the type list: BUDGET.CW3 is of type 8 whatever is selected.
    // A bare name gets the selected type's extension.
    int16_t type = FileTypeFromName(chosen, SelectedType(dlg), name, sizeof name);
    r->type = type;
    CopyText(r->path, sizeof r->path, name);
    // Names beginning with two backslashes are refused in every mode.
    if (std::strncmp(name, "\\\\", 2) == 0) {
        FileDlgMessage(kErrFileBadDir, nullptr);
        return false;
    }
    if (type == kFileTypeMetafile || type == kFileTypePicture) {
        // With several files chosen the message names the one at fault; with one the user knows
        // which it is.
        FileDlgMessage(kErrLinkNotWorksheet, several ? name : nullptr);
        return false;
    }
    if (type == kFileTypeShared) {
        // Shared files need the groupware add-in, which is not there.
        FileDlgMessage(kErrSharedFilesMissing, nullptr);
        return false;
    }
    // In this mode the types named here cannot be written, even if the user typed their extension.
    if (mode == kFileDlgSaveNamed && (type == 1 || type == 2 || type == 4 || type == 17 || type == 18)) {
        FileDlgMessage(kErrLinkNotWorksheet, name);
        return false;
    }
    if (mode == kFileDlgBrowseTemplates && type != kFileTypeTemplate) {
        FileDlgMessage(kErrLinkNotWorksheet, name);
        return false;
    }
    if (IsSave(mode)) {
        FileSpec spec;
        // The full path replaces the typed name, so that the check for an open file and the
        // question about an existing one concern the same file.
        if (FileSpecParse(&spec, name, FileDefaultDir(), nullptr) == kErrOk) CopyText(r->path, sizeof r->path, spec.text);
        if (FileAlreadyOpenCheck(r->path) != 0 && mode != kFileDlgSaveNamed) {
            // Saving under the name of the file itself is a plain save.
            FileId open = -1;
            FileFindOpenPath(r->path, &open);
            // Only another open file under that name stands in the way.
            if (open != FileCurrent()) {
                FileDlgMessage(kErrFileIsOpen, r->path);
                return false;
            }
        }
        // Asked once the name is accepted and before the password. A cancel here returns to the
        // dialog.
        if (FileSaveOptionsAsk(dlg, r->path, type, &r->saveDisposition) != 0) return false;
        r->passwordState = 0;
        // The box is recorded apart from the password's state, so the caller can tell a box left
        // clear from a password that was given.
        r->passwordBox = IsDlgButtonChecked(dlg, kIdPassword) != 0 ? 1 : 0;
        if (r->passwordBox != 0) {
            if (FileSetPasswordAsk(dlg, r->password, sizeof r->password) != 0) return false;
            r->passwordState = 1;
        }
        // Other types leave the comment in the request as it was.
        if (type == kFileTypeCurrent || type == kFileTypeTemplate) {
            char comment[257] = {};
            GetDlgItemText(dlg, kIdComments, comment, sizeof comment);
            CopyText(r->comment, sizeof r->comment, comment);
        }
        if (IsDlgButtonChecked(dlg, kIdRangeOnly) != 0) {
            GetDlgItemText(dlg, kIdRangeField, r->range, sizeof r->range);
        }
        return true;
    }
    char found[kFileDlgPathSize] = {};
    // For a bare name several extensions may be tried, so the path is replaced by the one that was
    // found.
    if (ErrCode e = FileOpenNameResolve(name, type, found, sizeof found)) {
        FileDlgMessage(e, name);
        return false;
    }
    CopyText(r->path, sizeof r->path, found);
    // The found name may have gained an extension: BUDGET found as BUDGET.CW3 turns from the
    // general type into 8.
    r->type = FileTypeFromName(found, type, nullptr, 0);
    if (mode == kFileDlgOpen || mode == kFileDlgOpenFromDialog) {
        // Checked before the password, as a file that is open already cannot be opened again from
        // here.
        if (ErrCode e = FileAlreadyOpenCheck(found)) {
            FileDlgMessage(e, found);
            return false;
        }
        r->passwordGiven = 0;
        // The file is asked itself whether it needs a password, so the question appears only when
        // it does.
        if (FilePasswordProbe(found)) {
            if (FileGetPasswordAsk(dlg, found, r->password, sizeof r->password) != 0) return false;
            r->passwordGiven = 1;
        }
        // Comes last, when nothing else can refuse the file. A cancel keeps the dialog open.
        if (FileReserveAsk(dlg, found) != 0) return false;
        r->reservation = 1;
    }
    return true;
}

// The selection as the common dialog left it: one path, or a directory
// followed by names, separated by blanks.
std::vector<std::string> Selection(const char* text) {
    std::vector<std::string> parts;
    std::string cur;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ') {
            // Runs of blanks give no empty names.
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    // A single part is a whole path and needs no directory put before it.
    if (parts.size() <= 1) return parts;
    std::string dir = parts[0];
    std::vector<std::string> out;
    // Names beyond the limit are left out without a message.
    for (size_t i = 1; i < parts.size() && out.size() < kFileDlgMaxFiles; ++i) {
        out.push_back(dir + (dir.back() == '\\' ? "" : "\\") + parts[i]);
    }
    return out;
}

// Answers the dialog's OK. 1 keeps the dialog open and 0 lets it close, so one name that fails
// refuses the whole selection.
UINT FileNameOkCheck(HWND dlg) {
    OPENFILENAME* ofn = g_run->ofn;
    // A selection that did not fit: the needed size is in the first word.
    if (ofn->nMaxFile >= 3 && (ofn->lpstrFile[1] == 0 || ofn->lpstrFile[2] == 0) && !g_run->enlarged &&
        static_cast<unsigned char>(ofn->lpstrFile[0]) + 256u * static_cast<unsigned char>(ofn->lpstrFile[1]) >
            std::strlen(ofn->lpstrFile)) {
        // The low byte comes first: bytes 44 and 1 mean 300 characters, and 301 are reserved for
        // the end mark.
        size_t need = static_cast<unsigned char>(ofn->lpstrFile[0]) + 256u * static_cast<unsigned char>(ofn->lpstrFile[1]);
        g_run->bigBuffer.assign(need + 1, 0);
        ofn->lpstrFile = g_run->bigBuffer.data();
        ofn->nMaxFile = static_cast<DWORD>(need + 1);
        g_run->enlarged = true;
        // OK is posted again so that the dialog fills the larger buffer. The structure has to
        // point to it by then, and this first answer returns 1 to keep the dialog open.
        PostMessage(dlg, WM_COMMAND, IDOK, 0);
        return 1;
    }
    std::vector<std::string> names = Selection(ofn->lpstrFile);
    // Requests from an earlier attempt that was refused must not mix with this one.
    g_run->further.clear();
    if (names.empty()) return 1;
    bool several = names.size() > 1;
    for (size_t i = 0; i < names.size(); ++i) {
        // The first name goes into the caller's own request, the later ones into requests owned by
        // the run.
        FileDialogRequest* r = g_run->request;
        if (i > 0) {
            g_run->further.push_back(std::make_unique<FileDialogRequest>());
            r = g_run->further.back().get();
        }
        // The dialog speaks the Windows character set; the program's names
        // are internal text, or "ø" would reach the disk as another letter.
        char chosen[kFileDlgPathSize] = {};
        TmbcsFromHost(names[i].c_str(), chosen, sizeof chosen);
        if (!NameOk(dlg, chosen, r, several)) {
            g_run->further.clear();
            return 1;
        }
    }
    // Set only when all names have passed, so a refused attempt leaves the count at 0.
    g_run->request->count = static_cast<int16_t>(names.size());
    return 0;
}

// Sees the dialog's messages before the platform does. 1 means the message is dealt with, while 0
// leaves it to the normal handling, as the list and type changes need.
UINT CALLBACK_Hook(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (g_run == nullptr) return 0;
    static UINT fileOk = 0;
    // The message number is given out at run time, so it is fetched on the first call and kept.
    if (fileOk == 0) fileOk = RegisterWindowMessage(FILEOKSTRING);
    if (msg == WM_INITDIALOG) {
        g_run->dialog = dlg;
        // Matches the buffer of 257 bytes in NameOk, which holds 256 characters and the end mark.
        SendDlgItemMessage(dlg, kIdComments, EM_LIMITTEXT, 256, 0);
        // Has to come before the password box is looked at, as it decides whether the box is
        // enabled for the type.
        ControlsUpdate(dlg);
        if (IsSave(g_run->mode)) {
            DefaultExtApply(dlg);
            // The box shows whether the file is saved with a password now;
            // clearing it is how the user takes the password off.
            HWND box = GetDlgItem(dlg, kIdPassword);
            FileId n = FileCurrent();
            if (box != 0 && IsWindowEnabled(box) && FileIsOpenNumber(n) && HeldPasswordGet(n).hash != 0) {
                CheckDlgButton(dlg, kIdPassword, 1);
            }
        }
        // What the name field shows first is replaced by what the user types.
        SendDlgItemMessage(dlg, edt1, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
        return 0;
    }
    if (msg == fileOk) return FileNameOkCheck(dlg);
    if (msg == WM_COMMAND) {
        int id = static_cast<int>(wParam);
        int code = HIWORD(lParam);
        if (id == cmb1 && code == CBN_SELCHANGE) {
            ControlsUpdate(dlg);
            // A name with an extension keeps it when the type changes; only a bare name is
            // completed.
            if (IsSave(g_run->mode)) DefaultExtApply(dlg);
        } else if (id == lst1 && code == LBN_SELCHANGE) {
            // The platform fills the name field after the hook saw the
            // message; the information follows on the next selection.
            PostMessage(dlg, WM_COMMAND, kIdFileInfo, 0);
        } else if (id == kIdFileInfo) {
            InfoShow(dlg);
            return 1;
        } else if (id == kIdRangeOnly && code == BN_CLICKED) {
            if (IsDlgButtonChecked(dlg, kIdRangeOnly) != 0) {
                SetFocus(GetDlgItem(dlg, kIdRangeField));
            } else {
                // Clearing the box also clears the field, so no old range stays to be seen beside
                // it.
                SetDlgItemText(dlg, kIdRangeField, "");
            }
        } else if (id == kIdTextOptions) {
            TextOptionsAsk(dlg);
            return 1;
        } else if (id == kIdCombine) {
            // Combining opens a page of its own, which is not built yet.
            FileDlgMessage(kErrCannotLoad, nullptr);
            return 1;
        }
    }
    return 0;
}

// ---- the questions ----

struct AskState {
    // The caller's buffer. It is written only when OK is accepted, so a cancelled question gives
    // nothing back.
    char* password = nullptr;
    size_t size = 0;
    const char* name = nullptr;
    int16_t type = 0;
    int answer = 0;
};
// The question procedures find their state here; Ask sets it for the length of one dialog.
AskState* g_ask = nullptr;

// Buttons 140 and 141 end the dialog with their own number, which FileSaveOptionsAsk turns into
// replace or backup. For text and database types the backup button is disabled.
BOOL SaveOptionsProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        int16_t t = g_ask->type;
        if (t == 2 || t == 19 || t == 20) EnableWindow(GetDlgItem(dlg, 141), FALSE);
        return TRUE;
    }
    if (msg == WM_COMMAND) {
        int id = static_cast<int>(wParam);
        if (id == 140 || id == 141 || id == IDCANCEL) {
            EndDialog(dlg, id);
            return TRUE;
        }
    }
    return FALSE;
}

// Asks for a new password twice. The dialog ends with OK only when both fields agree; otherwise it
// stays open with the focus in the first field.
BOOL SetPasswordProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        SendDlgItemMessage(dlg, 144, EM_LIMITTEXT, kFileDlgPasswordMax, 0);
        SendDlgItemMessage(dlg, 146, EM_LIMITTEXT, kFileDlgPasswordMax, 0);
        return TRUE;
    }
    if (msg == WM_COMMAND) {
        int id = static_cast<int>(wParam);
        if (id == IDOK) {
            char a[kFileDlgPasswordMax + 1] = {};
            char b[kFileDlgPasswordMax + 1] = {};
            GetDlgItemText(dlg, 144, a, sizeof a);
            GetDlgItemText(dlg, 146, b, sizeof b);
            bool same = std::strcmp(a, b) == 0;
            if (same) CopyText(g_ask->password, g_ask->size, a);
            // Both local copies are wiped before the two paths part, so neither the message nor
            // the end of the dialog leaves them on the stack.
            WsSecretWipe(a, sizeof a);
            WsSecretWipe(b, sizeof b);
            if (!same) {
                FileDlgMessage(kErrPasswordsDiffer, nullptr);
                SetFocus(GetDlgItem(dlg, 144));
                return TRUE;
            }
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
    }
    return FALSE;
}

// Asks once for the password of an existing file, whose name stands above the field. Whether it is
// the right one is not checked here.
BOOL GetPasswordProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        std::string label = std::string(g_ask->name != nullptr ? g_ask->name : "") + ":";
        SetDlgItemText(dlg, 150, label.c_str());
        SendDlgItemMessage(dlg, 148, EM_LIMITTEXT, kFileDlgPasswordMax, 0);
        return TRUE;
    }
    if (msg == WM_COMMAND) {
        int id = static_cast<int>(wParam);
        if (id == IDOK) {
            char a[kFileDlgPasswordMax + 1] = {};
            GetDlgItemText(dlg, 148, a, sizeof a);
            CopyText(g_ask->password, g_ask->size, a);
            WsSecretWipe(a, sizeof a);
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
    }
    return FALSE;
}

// The state may live on the caller's stack because the dialog is modal and ends before this
// returns. The former state is put back, so a question raised during another does not break it.
int Ask(const char* templateName, HWND owner, DLGPROC proc, AskState& state) {
    AskState* previous = g_ask;
    g_ask = &state;
    int r = static_cast<int>(DialogBoxParam(DlgResourceLibrary(), templateName, owner, proc, 0));
    g_ask = previous;
    return r;
}

}  // namespace

// ---- types and names ----

int16_t FileTypeFromName(const char* name, int16_t defaultType, char* out, size_t size) {
    if (name == nullptr) name = "";
    int16_t type = defaultType;
    const char* ext = Extension(name);
    if (ext != nullptr && *ext != 0) {
        // The comparison ignores case, and an extension that is not listed leaves the default type
        // standing.
        for (const ExtType& e : kExtTypes) {
            if (strcasecmp(ext, e.ext) == 0) {
                type = e.type;
                break;
            }
        }
        // Looked at only when the table gave nothing new, so that WR1, WRK and the like share one
        // type.
        if (type == defaultType && strncasecmp(ext, "wr", 2) == 0) type = kFileTypeOlderProduct;
        CopyText(out, size, name);
        return type;
    }
    size_t n = std::strlen(name);
    if (ext != nullptr || (n > 0 && name[n - 1] == '.')) {
        // A final "." typed by the user: the name stays as typed.
        CopyText(out, size, name);
        return type;
    }
    const char* def = FileTypeDefaultExt(defaultType);
    if (out != nullptr) {
        if (*def != 0 && n > 0) {
            // BUDGET with type 7 becomes BUDGET.CW4. With type 0, which has no extension, the name
            // is copied as it is.
            std::snprintf(out, size, "%s.%s", name, def);
        } else {
            CopyText(out, size, name);
        }
    }
    return type;
}

// Types without a case of their own get CW4, type 7 among them. The empty string for 0 means that
// nothing is to be added.
const char* FileTypeDefaultExt(int16_t type) {
    switch (type) {
        case 0: return "";
        case 1: return "GS4";
        case 2: return "TXT";
        case 3: return "WR1";
        case 4: return "XLS";
        case 5: return "CGM";
        case 6: return "PIC";
        case 8: return "CW3";
        case 9: return "CW1";
        case 17: return "XLW";
        case 18: return "CT4";
        case 19: return "DB";
        case 20: return "DBF";
        default: return "CW4";
    }
}

// Turns a position in the type list into a type. With nine types, 0 to 8 come from the table, 9
// gives the mode's default, and anything else gives -1.
int16_t FileDlgTypeAt(uint16_t mode, int position) {
    const ModeRow* row = ModeOf(mode);
    if (row == nullptr || position < 0) return -1;
    if (static_cast<size_t>(position) < row->types.size()) return row->types[static_cast<size_t>(position)];
    // The entry after the table ("All Files") takes the mode's default.
    return static_cast<size_t>(position) == row->types.size() ? row->defaultType : -1;
}

// Turns the resource text into the form the common dialog reads: each separator becomes a zero
// byte, and an extra one ends the list. The text's last character tells which separator it uses.
bool FileDlgFilter(uint16_t mode, char* out, size_t size) {
    const ModeRow* row = ModeOf(mode);
    if (row == nullptr || size < 2) return false;
    std::string text = ResString(row->filter);
    if (row->filterMore != 0) text += ResString(row->filterMore);
    if (text.empty()) return false;
    char sep = text.back();
    size_t n = 0;
    for (char c : text) {
        // Leaves room for the two closing zeros; a list that is too long is cut here.
        if (n + 2 >= size) break;
        out[n++] = c == sep ? '\0' : c;
    }
    out[n] = 0;
    out[n + 1] = 0;
    return true;
}

// Finds the file a typed name means. The order of the extensions decides: if BUDGET.CW4 and
// BUDGET.XLS both exist, BUDGET gives the CW4 file. A name with an extension or a final dot is
// tried only as typed.
ErrCode FileOpenNameResolve(const char* name, int16_t type, char* out, size_t size) {
    std::vector<std::string> tries;
    const char* ext = Extension(name);
    size_t n = std::strlen(name);
    if (type == kFileTypeAnySheet && ext == nullptr && n > 0 && name[n - 1] != '.') {
        for (const char* e : {"CW4", "CW3", "CW1", "XLS"}) tries.push_back(std::string(name) + "." + e);
    } else {
        tries.push_back(name);
    }
    for (const std::string& t : tries) {
        FileSpec spec;
        // A form that cannot be parsed is passed over, so if none works the answer is the same as
        // for a missing file.
        if (FileSpecParse(&spec, t.c_str(), FileDefaultDir(), nullptr) != kErrOk) continue;
        if (FileExists(&spec) == 0) {
            CopyText(out, size, spec.text);
            return kErrOk;
        }
    }
    return kErrFileNoFile;
}

ErrCode FileAlreadyOpenCheck(const char* path) {
    FileId n = -1;
    return FileFindOpenPath(path, &n) != 0 ? kErrFileIsOpen : kErrOk;
}

// Opens the file just long enough to learn its kind and version. The handle is closed whatever the
// identification answers, and an open error is turned into the program's message code.
ErrCode FileIdentifyByName(const char* path, WsIdentity* id) {
    FileSpec spec;
    if (FileSpecParse(&spec, path, FileDefaultDir(), nullptr) != kErrOk) return kErrFileBadPath;
    FileHandle h{};
    if (uint16_t le = FileOpenRead(&spec, &h, false)) return FileErrorToMessage(le);
    ErrCode e = WsFileOpenIdentify(&h, kWsKindWorksheet, id);
    FileClose(&h);
    return e;
}

// Only the one error that asks for a password counts; a missing or damaged file gives false and is
// reported elsewhere.
bool FilePasswordProbe(const char* path) {
    WsIdentity id;
    return FileIdentifyByName(path, &id) == kErrNeedsPassword;
}

// Tells whether another user holds the file, judged by the flag in its header. A file that needs a
// password is still examined, since its version and flags are used here all the same; any other
// error counts as not reserved.
bool FileReservedProbe(const char* path) {
    FileSpec spec;
    if (FileSpecParse(&spec, path, FileDefaultDir(), nullptr) != kErrOk) return false;
    // A file this program holds open is reserved by nobody else.
    FileId open = -1;
    if (FileFindOpen(&spec, &open) && FileGetHoldFlag(open)) return false;
    WsIdentity id;
    ErrCode e = FileIdentifyByName(path, &id);
    return (e == kErrOk || e == kErrNeedsPassword) && WsVersionIsCurrent(id.version) &&
           (id.bof.flags & kWsHeaderSealed) != 0;
}

// Asks only when the file is reserved. OK accepts loading it write-protected and gives the same
// answer as a file that is free.
ErrCode FileReserveAsk(HWND owner, const char* path) {
    if (!FileReservedProbe(path)) return kErrOk;
    std::string text = std::string(path) + " " + ResTextById(kTextReservedByOther) + "\r\n\r\nLaste inn skrivebeskyttet fil?";
    // The title is in the Windows character set, where C5 is the letter Å. The escape ends by
    // itself there, because p is not a hexadecimal digit.
    int answer = MessageBox(owner, text.c_str(), "\xC5pne fil", MB_OKCANCEL | MB_ICONQUESTION);
    return answer == IDOK ? kErrOk : kErrFileDlgAskCancelled;
}

// A file that does not exist yet needs no question and is marked as new. Anything but the two
// buttons, a dialog that could not be shown included, counts as a cancel.
ErrCode FileSaveOptionsAsk(HWND owner, const char* path, int16_t type, int16_t* disposition) {
    FileSpec spec;
    if (FileSpecParse(&spec, path, FileDefaultDir(), nullptr) != kErrOk || FileExists(&spec) != 0) {
        *disposition = kSaveNewFile;
        return kErrOk;
    }
    AskState state;
    state.type = type;
    int r = Ask("FileSaveOptionsDlg", owner, SaveOptionsProc, state);
    if (r == 140) {
        *disposition = kSaveReplace;
    } else if (r == 141) {
        *disposition = kSaveBackup;
    } else {
        *disposition = kSaveCancelled;
        return kErrFileDlgAskCancelled;
    }
    return kErrOk;
}

ErrCode FileSetPasswordAsk(HWND owner, char* password, size_t size) {
    // Wiped before asking, so that a cancel does not leave a password from an earlier attempt in
    // the buffer.
    WsSecretWipe(password, size);
    AskState state;
    state.password = password;
    state.size = size;
    return Ask("FileSetPasswordDlg", owner, SetPasswordProc, state) == IDOK ? kErrOk : kErrFileDlgAskCancelled;
}

// Works like FileSetPasswordAsk, but with a single field and the file's name shown.
ErrCode FileGetPasswordAsk(HWND owner, const char* path, char* password, size_t size) {
    WsSecretWipe(password, size);
    AskState state;
    state.password = password;
    state.size = size;
    state.name = path;
    return Ask("FileGetPasswordDlg", owner, GetPasswordProc, state) == IDOK ? kErrOk : kErrFileDlgAskCancelled;
}

void FileDlgMessage(ErrCode code, const char* name) {
    // Shown at once, over the dialog that asked.
    std::string text = ResTextById(static_cast<ResTextId>(code));
    // With a name the text reads "BUDGET.CW4 - " and then the message.
    if (name != nullptr && *name != 0) text = std::string(name) + " - " + text;
    ErrReportText(code, text.c_str(), static_cast<uint16_t>(text.size()));
}

const char* FileDlgLastPath() { return g_lastPath.c_str(); }

// Covers the last accepted run only, and gives -1 for other paths. Case is ignored in the
// comparison.
int16_t FileDlgChosenType(const char* path) {
    if (path == nullptr) return -1;
    for (const auto& [p, type] : g_chosenTypes) {
        if (strcasecmp(p.c_str(), path) == 0) return type;
    }
    return -1;
}

const char* FileDlgStartDir(bool save) { return g_startDir[save ? 1 : 0].c_str(); }

// Keeps the folder part of a path. For C:\BUDGET.CW4 the backslash is at 2 and three characters
// are kept, as C: alone would not name the root; for C:\DATA\A.CW4 the result is C:\DATA. A path
// without a backslash clears the folder.
void FileDlgStartDirSet(bool save, const char* path) {
    std::string p = path != nullptr ? path : "";
    size_t slash = p.find_last_of('\\');
    g_startDir[save ? 1 : 0] = slash == std::string::npos ? std::string() : p.substr(0, slash == 2 ? 3 : slash);
}

// ---- the run ----

ErrCode FileDlgRun(FileDialogRequest* request, uint16_t mode, HWND owner) {
    // Prepares the request, shows the dialog and, once it is accepted, hands over the chosen
    // files. The checking is done by the hook while the dialog is still open, so on success the
    // requests are filled in already. The buffers given to the dialog are locals and have to last
    // until it returns.
    const ModeRow* row = ModeOf(mode);
    if (request == nullptr || row == nullptr) return kErrFileDlgFailed;
    auto state = std::make_unique<RunState>();
    state->request = request;
    state->mode = mode;
    state->row = row;
    // The chain is cut, not freed, so a request used again has to go through FileDlgRequestFree
    // first.
    request->next = nullptr;
    request->textType = 9;
    request->charset = -16;
    request->saveDisposition = kSaveNotAsked;
    request->count = 0;

    char filter[700] = {};
    FileDlgFilter(mode, filter, sizeof filter);
    std::string title = ResString(row->title);
    char file[kFileDlgPathSize] = {};
    char fileTitle[kFileDlgPathSize] = {};
    std::string initialDir = FileDlgStartDir(IsSave(mode));
    // A folder remembered from an earlier run that is gone by now gives way
    // to the default directory, not to wherever the process happens to be.
    if (initialDir.empty() || FileDirExists(initialDir.c_str()) != kErrOk) initialDir = FileDefaultDir();
    // The dialog speaks the Windows character set, as for the file name.
    char initialHost[kFileDlgPathSize] = {};
    TmbcsToHost(initialDir.c_str(), initialHost, sizeof initialHost);
    // When saving, the field starts with the path in the request, so the caller has to fill that
    // in beforehand. When opening it starts empty.
    if (mode == kFileDlgSaveNamed || IsSave(mode)) TmbcsToHost(request->path, file, sizeof file);

    OPENFILENAME ofn;
    ofn.hwndOwner = owner != 0 ? owner : GetActiveWindow();
    ofn.hInstance = DlgResourceLibrary();
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = sizeof fileTitle;
    ofn.lpstrInitialDir = initialHost;
    ofn.lpstrTitle = title.c_str();
    ofn.lpfnHook = CALLBACK_Hook;
    ofn.lpTemplateName = row->templateName;
    ofn.Flags = (mode == kFileDlgOpen || mode == kFileDlgOpenFromDialog) ? 0x0A6C : 0x086C;
    state->ofn = &ofn;

    RunState* previous = g_run;
    // The hook works only while this is set. The former run is put back afterwards, so a dialog
    // started from within another leaves it working.
    g_run = state.get();
    BOOL ok = IsSave(mode) ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
    g_run = previous;

    if (!ok) {
        // A refusal without an error code is the user's cancel and passes silently; the codes
        // listed here are failures and get a message.
        DWORD e = CommDlgExtendedError();
        if ((e >= 1 && e <= 12) || (e >= 0x3000 && e <= 0x3003) || e == 0xFFFF) {
            FileDlgMessage(kErrFileDlgFailed, nullptr);
            return kErrFileDlgFailed;
        }
        return kErrFileDlgCancelled;
    }
    // Link the further files of a multiple choice behind the first.
    FileDialogRequest* tail = request;
    for (auto& r : state->further) {
        // Ownership passes to the caller's chain here, to be given back through
        // FileDlgRequestFree.
        tail->next = r.release();
        tail = tail->next;
    }
    // The count is still 0 if the hook did not set it; the caller may rely on at least one file.
    if (request->count == 0) request->count = 1;
    FileDlgStartDirSet(IsSave(mode), request->path);
    g_lastPath = request->path;
    // Filled anew with the accepted files, so types from an earlier run are forgotten. A cancelled
    // run returns before this and keeps them.
    g_chosenTypes.clear();
    for (const FileDialogRequest* r = request; r != nullptr; r = r->next) g_chosenTypes.emplace_back(r->path, r->type);
    return kErrOk;
}

// Frees the further requests and wipes their passwords first. The first request belongs to the
// caller, so it is wiped and cut from the chain but not deleted, and calling this again does no
// harm.
void FileDlgRequestFree(FileDialogRequest* request) {
    if (request == nullptr) return;
    WsSecretWipe(request->password, sizeof request->password);
    FileDialogRequest* r = request->next;
    request->next = nullptr;
    while (r != nullptr) {
        // Read before the delete, as the request cannot be used after it.
        FileDialogRequest* next = r->next;
        WsSecretWipe(r->password, sizeof r->password);
        delete r;
        r = next;
    }
}
