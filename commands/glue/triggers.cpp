// Dialog trigger actions of the file, window and new-file dialogs, and the
// document information.
#include "commands/glue/triggers.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "commands/glue/chartdlgs.h"
#include "commands/glue/dbglue.h"
#include "commands/glue/filecmds.h"
#include "commands/glue/framemethod.h"
#include "core/app/config.h"
#include "core/app/errors.h"
#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "dialogs/menus/menus.h"
#include "dialogs/startup/startup.h"
#include "display/windows/records.h"
#include "files/dialogs/filedlg.h"
#include "files/documents/document.h"
#include "frame/menus/recent.h"
#include "platform/win.h"

namespace {

// Written by TemplateListEntry and searched for by TemplateNameOfEntry, so both must use the same
// length.
constexpr size_t kTemplateGap = 100;
constexpr const char* kConfig = "config";

// A missing control and a failed read both give an empty string, so callers cannot tell them from
// an emptied field. The buffer has one zeroed byte more than GetText is told of, which keeps the
// text terminated even when all of size is filled.
std::string Field(TriggerControls& c, int i, size_t size = kFileDlgPathSize) {
    if (i >= c.Count()) return std::string();
    std::vector<char> buffer(size + 1, 0);
    if (!c.GetText(i, buffer.data(), size)) return std::string();
    return buffer.data();
}

// Points into the given path, and is the whole path when it has no backslash; the result lives
// only as long as the path does.
const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    return slash != nullptr ? slash + 1 : path;
}

// The configuration entry goes before CfgValues.templateDir, which serves when the entry is empty.
// Trailing backslashes are cut because the caller adds its own: "D:\MALER\" becomes "D:\MALER".
std::string TemplateDir() {
    char dir[kFileDlgPathSize] = {};
    IniGetString(kConfig, "template_directory", "", dir, sizeof dir);
    std::string d = dir[0] != 0 ? dir : CfgValues.templateDir;
    while (!d.empty() && d.back() == '\\') d.pop_back();
    return d;
}

// Runs a file dialog and puts the chosen name into the first control and,
// for a second control, whether a shared file was chosen.
int32_t FileDialogToField(uint16_t mode, TriggerControls& c) {
    FileDialogRequest request;
    if (FileDlgRun(&request, mode, 0) != kErrOk) return kTriggerFailed;
    // The controls take what they need before the request is freed; after a failed dialog they are
    // left as they were.
    if (c.Count() > 0) c.SetText(0, request.path);
    if (c.Count() > 1) c.SetValue(1, request.type == kFileTypeShared ? 1 : 0);
    FileDlgRequestFree(&request);
    return kTriggerDone;
}

// Closes the file named in the field (the current file for an empty one).
int32_t CloseNamed(TriggerControls& c) {
    std::string name = Field(c, 0);
    FileId n = FileCurrent();
    // Here 0 means that no open file has this path. The name must not fall back to the current
    // file, or the wrong one would be closed.
    if (!name.empty() && FileFindOpenPath(name.c_str(), &n) == 0) {
        ErrSetCurrent(kErrFileNoFile, nullptr);
        return 0;
    }
    if (ErrCode e = DocCloseFile(n)) {
        ErrSetCurrent(e, nullptr);
        return 0;
    }
    SheetWindowsFollowFiles();
    return 1;
}

// Saves the file named in the field; with close it goes afterwards.
int32_t SaveFromField(TriggerControls& c, bool close) {
    std::string name = Field(c, 0);
    FileId n = FileCurrent();
    if (!name.empty()) FileFindOpenPath(name.c_str(), &n);
    // A file that has no path yet is saved through the dialog that asks for one.
    ErrCode e = *FileGetPath(n) != 0 ? DocSaveFile(n, nullptr, {}) : FileSaveByDialog(kFileDlgSaveAs);
    if (e != kErrOk) {
        // A cancelled dialog is the user's own choice and gets no message, but the action still
        // counts as failed, so a file that was to be closed stays open.
        if (e != kErrFileDlgCancelled) FileDlgMessage(e, FileGetPath(n));
        return kTriggerFailed;
    }
    if (close && DocCloseFile(n) != kErrOk) return kTriggerFailed;
    // A closed file's window goes with it.
    if (close) SheetWindowsFollowFiles();
    return kTriggerDone;
}

int32_t CloseEmptyFiles() {
    // Counts down because closing a file moves the later ones up. One file is left even if all are
    // empty: of three empty ones, those at 2 and 1 go and the loop stops at a count of one.
    for (int i = FileCount() - 1; i >= 0 && FileCount() > 1; --i) {
        FileId n = FileNumberAt(i);
        if (!FileHasSheetData(n)) DocCloseFile(n);
    }
    SheetWindowsFollowFiles();
    return 0;
}

// Closes the files one after the other, each asking about its changes,
// until a close fails or only the unnamed empty file is left.
int32_t CloseAll() {
    // The guard ends the loop even if closing does not bring the count down: with three files
    // there are at most four rounds.
    for (int guard = FileCount() + 1; guard > 0; --guard) {
        FileId n = FileCurrent();
        if (FileCount() == 1 && *FileGetPath(n) == 0 && !FileHasSheetData(n)) break;
        if (FileCloseCurrent() != kErrOk) break;
    }
    return kTriggerFailed;
}

// Dokumentinformasjon: title, subject, keywords, comments, revisions.
int32_t DocInfoStore(TriggerControls& c) {
    // Document property kind for each control position; the fourth control, the comments, is kind
    // 0.
    static const uint16_t kKinds[5] = {1, 2, 3, 0, 4};
    FileId n = FileCurrent();
    for (int i = 0; i < 5 && i < c.Count(); ++i) {
        std::string text = Field(c, i, 2049);
        // An empty field is passed as null, which clears the text. The first error ends the loop,
        // and the fields before it are already stored by then.
        if (ErrCode e = FileSetDocProp(n, kKinds[i], text.empty() ? nullptr : text.c_str())) {
            ErrSetCurrent(e, nullptr);
            return 0;
        }
    }
    FileMarkModified(n);
    return 1;
}

// Kind 4 is what the fifth control of DocInfoStore writes. Without such a text the control is left
// untouched, and the result is 1 all the same.
int32_t DocInfoRevisionsShow(TriggerControls& c) {
    DocPropsBlock* block = FileGetDocProps(FileCurrent());
    int index = DocPropTextIndex(4);
    if (block != nullptr && index >= 0 && !block->text[index].empty() && c.Count() > 0) {
        c.SetText(0, block->text[index].c_str());
    }
    return 1;
}

// The paths of the templates the list was given, by the file name its
// entries show: a template browsed from a folder of its own is found there,
// not in the template directory.
std::vector<std::pair<std::string, std::string>> g_listedTemplates;

// Ny fil: the list's choice made a path in the hidden field.
int32_t TemplatePathOfChoice(TriggerControls& c) {
    if (c.Count() < 2) return 0;
    int index = c.ListIndex(1);
    std::string path;
    if (index >= 0) {
        char item[383] = {};
        if (c.ListText(1, index, item, sizeof item)) {
            std::string name = TemplateNameOfEntry(item);
            // The template directory is only the first assumption; a listed template of the same
            // name, compared without regard to case, replaces it with its full path below.
            if (!name.empty()) path = TemplateDir() + "\\" + name;
            for (const auto& [listed, full] : g_listedTemplates) {
                if (!name.empty() && strcasecmp(listed.c_str(), name.c_str()) == 0) path = full;
            }
        }
    }
    // Set in every case, so that without a choice the path of an earlier one does not remain in
    // the field.
    c.SetText(0, path.c_str());
    return 1;
}

void TemplateListAdd(TriggerControls& c, int list, const std::string& path) {
    if (path.empty()) return;
    std::string entry = TemplateListEntry(TemplateTitleOf(path.c_str()).c_str(), path.c_str());
    // Read back out of the finished entry, so the key is the very name TemplatePathOfChoice will
    // later get from the chosen entry.
    std::string name = TemplateNameOfEntry(entry.c_str());
    // One path is kept for each name and the latest wins: after D:\MALER\REISE.CT4, adding
    // E:\ARKIV\reise.ct4 leaves only the second.
    std::erase_if(g_listedTemplates, [&](const auto& t) { return strcasecmp(t.first.c_str(), name.c_str()) == 0; });
    g_listedTemplates.emplace_back(name, path);
    c.ListAdd(list, entry.c_str());
}

// Either the last template goes into the list or, when none is stored, the second control is set
// to 1 for a plain worksheet; never both.
int32_t TemplateListLast(TriggerControls& c) {
    char path[kFileDlgPathSize] = {};
    IniGetString(kConfig, "masterset_file", "", path, sizeof path);
    if (path[0] != 0) {
        if (c.Count() > 0) TemplateListAdd(c, 0, path);
    } else if (c.Count() > 1) {
        c.SetValue(1, 1);
    }
    return 1;
}

}  // namespace

// A null title counts as empty, but the path must not be null. The blanks push the file name far
// to the right of the title, where TemplateNameOfEntry finds it again.
std::string TemplateListEntry(const char* title, const char* path) {
    return std::string(title != nullptr ? title : "") + std::string(kTemplateGap, ' ') + BaseName(path);
}

std::string TemplateNameOfEntry(const char* entry) {
    const char* p = entry;
    size_t run = 0;
    for (; *p != 0; ++p) {
        // Counts blanks in a row only, so the ordinary spaces between the words of a title never
        // add up to a gap. On a full gap p stands on its hundredth blank, and the loop below skips
        // any more, such as those of a title that itself ends in blanks.
        run = *p == ' ' ? run + 1 : 0;
        if (run == kTemplateGap) break;
    }
    // The text ended before a full gap was seen, so it holds no file name.
    if (run < kTemplateGap) return std::string();
    while (*p == ' ') ++p;
    return p;
}

// Styles is a count, so with 14 the choices 0 to 13 are valid. An answer of -1 has the low byte
// 0xFF and thus means no choice, as does any number beyond the gallery.
int GalleryStyleOfListAnswer(int32_t answer, int styles) {
    // The low byte is the list's choice; 0xFF: none.
    int choice = answer & 0xFF;
    if (choice == 0xFF || choice >= styles) return -1;
    return choice;
}

// Carries out the action a dialog trigger names by number, working on the trigger's controls. The
// numbers of this file are handled in the switch and the rest are offered to the other groups in
// turn. What the result means depends on the action: some answer 0 or 1, others kTriggerDone or
// kTriggerFailed.
int32_t FrameDialogAction(uint16_t action, TriggerControls& c) {
    switch (action) {
        case 1611:
            RecentFilesMenuRemove(1);
            return 0;
        case 1693:
            return FileOpenByDialog(kFileDlgOpenFromDialog) == kErrOk ? kTriggerDone : kTriggerFailed;
        case 1720:
            return FileDialogToField(kFileDlgLoadAddin, c);
        case 1721:
            return FileDialogToField(kFileDlgSaveSettings, c);
        case 1722:
            return FileDialogToField(kFileDlgGetSettings, c);
        case 1776:
            return FileDialogToField(kFileDlgBrowseTemplates, c);
        case 1742: {
            const char* path = FileDlgLastPath();
            if (c.Count() > 0) c.SetText(0, path);
            if (c.Count() > 1) c.SetText(1, BaseName(path));
            return 0;
        }
        case 1760:
            return CloseEmptyFiles();
        case 1761:
            return CloseNamed(c);
        case 1762:
            return CloseAll();
        case 1763:
            return SaveFromField(c, true);
        case 1764:
            return SaveFromField(c, false);
        case 1779:
            return TemplatePathOfChoice(c);
        case 1792:
            // An empty entry makes the next 1793 set the plain worksheet box instead of listing a
            // template.
            IniPutString(kConfig, "masterset_file", "");
            return 0;
        case 1793:
            return TemplateListLast(c);
        case 1794:
            // The browsed path is in control 1 and the list is control 0, the reverse of what 1779
            // expects.
            TemplateListAdd(c, 0, Field(c, 1));
            return 0;
        case 1795:
            return DocInfoStore(c);
        case 1796:
            return DocInfoRevisionsShow(c);
        case 1633:
            return ListChoiceFromText(c);
        case 1805: {
            HWND frame = MenuFrameWindow();
            // Without a frame window the state is stored as not maximized, and IsZoomed is not
            // asked.
            IniPutString("START UP", "Maximized", frame != 0 && IsZoomed(frame) ? "1" : "0");
            return 0;
        }
        case 1729:
            // The gallery's styles come with the style gallery; a choice is
            // checked against the gallery before anything indexes it.
            if (c.Count() > 0 && GalleryStyleOfListAnswer(c.ListIndex(0), 0) < 0) return 0;
            ErrSetCurrent(kErrCannotLoad, nullptr);
            return kFrameMethodErrorCurrent;
        case 1506:
        case 1806:
        case 1758:
        case 1612:
        case 1719:
            ErrSetCurrent(kErrCannotLoad, nullptr);
            return kFrameMethodErrorCurrent;
        default:
            // The first group that knows the number ends the search; kFrameActionUnknown is the
            // only answer that passes it on, so a group must not return it for an action it has
            // carried out.
            if (int32_t r = FrameFormatDialogAction(action, c); r != kFrameActionUnknown) return r;
            if (int32_t r = FrameDataDialogAction(action, c); r != kFrameActionUnknown) return r;
            if (int32_t r = FramePrefsDialogAction(action, c); r != kFrameActionUnknown) return r;
            if (int32_t r = FrameAddinDialogAction(action, c); r != kFrameActionUnknown) return r;
            if (int32_t r = FrameNewFileDialogAction(action, c); r != kFrameActionUnknown) return r;
            if (int32_t r = FramePrintDialogAction(action, c); r != kFrameActionUnknown) return r;
            if (int32_t r = FrameChartDialogAction(action, c); r != kFrameActionUnknown) return r;
            // The database hook is optional, and without it the search goes straight on.
            if (auto db = DbGlueHooksGet().dialogAction) {
                if (int32_t r = db(action, c); r != kFrameActionUnknown) return r;
            }
            // The last group's answer is returned as it is, kFrameActionUnknown included.
            return FrameRangeDialogAction(action, c);
    }
}
