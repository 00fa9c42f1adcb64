// Dialog trigger actions of the new-file page: a new worksheet made from
// the chosen template, and what the page shows of a template.
#include <cstring>
#include <string>
#include <vector>

#include "commands/glue/filecmds.h"
#include "commands/glue/framemethod.h"
#include "commands/glue/triggers.h"
#include "commands/macro/recorder.h"
#include "core/app/config.h"
#include "core/app/errors.h"
#include "dialogs/startup/startup.h"
#include "display/windows/records.h"
#include "files/dialogs/filedlg.h"
#include "files/documents/document.h"
#include "platform/win.h"

namespace {

constexpr const char* kConfig = "config";
constexpr uint16_t kCommandNewFile = 3896;
constexpr uint16_t kKeywordNewFile = 7174;
constexpr uint16_t kDocComments = 0;
constexpr uint16_t kDocTitle = 1;
constexpr int kUntitledString = 182;
constexpr size_t kTitleMost = 45;

std::string Field(TriggerControls& c, int i) {
    if (i >= c.Count()) return std::string();
    std::vector<char> buffer(kFileDlgPathSize + 1, 0);
    if (!c.GetText(i, buffer.data(), kFileDlgPathSize)) return std::string();
    return buffer.data();
}

// The directory of a path without its last backslash; empty when the path
// names no directory.
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Ny fil's OK: a new worksheet from the template in the path field, or a
// plain one when the page's plain-worksheet box is set or no template is
// chosen. The template and its directory are remembered for the next time.
int32_t TemplateCreateFromChoice(TriggerControls& c) {
    std::string path = Field(c, 0);
    bool plain = c.Count() > 1 && c.GetValue(1) != 0;
    if (plain || path.empty()) {
        FileId n = -1;
        if (FileNewPlain(&n) != kErrOk) return 0;
        IniPutString(kConfig, "masterset_file", "");
        return 1;
    }
    FileId n = -1;
    if (ErrCode e = DocNewFromTemplate(path.c_str(), &n)) {
        ErrSetCurrent(e, nullptr);
        return kFrameMethodErrorCurrent;
    }
    MacroRecordLine("{%m ;\"%i\";\"%s\"}", 0, kCommandNewFile, kKeywordNewFile, path.c_str());
    IniPutString(kConfig, "template_directory", DirectoryOf(path).c_str());
    IniPutString(kConfig, "masterset_file", path.c_str());
    // The new file is shown where the user works on next.
    if (ErrCode e = FileWindowShow(n)) {
        ErrSetCurrent(e, nullptr);
        return kFrameMethodErrorCurrent;
    }
    return 1;
}

// The chosen template's comments and file name beside the list (a single
// blank each without a template).
int32_t TemplateShowInfo(TriggerControls& c) {
    std::string path = Field(c, 0);
    std::string comments = " ";
    std::string name = " ";
    if (!path.empty()) {
        comments = DocInfoTextOfFile(path.c_str(), kDocComments);
        name = NameOf(path);
    }
    if (c.Count() > 1) c.SetText(1, comments.c_str());
    if (c.Count() > 2) c.SetText(2, name.c_str());
    return 1;
}

}  // namespace

std::string TemplateTitleOf(const char* path) {
    std::string title = DocInfoTextOfFile(path, kDocTitle);
    if (title.empty()) {
        char text[64] = {};
        LoadString(DlgResourceLibrary(), kUntitledString, text, sizeof text);
        title = text;
    }
    if (title.size() > kTitleMost) title.resize(kTitleMost);
    return title;
}

int32_t FrameNewFileDialogAction(uint16_t action, TriggerControls& controls) {
    switch (action) {
        case 1777:
            return TemplateCreateFromChoice(controls);
        case 1778:
            return TemplateShowInfo(controls);
        default:
            return kFrameActionUnknown;
    }
}
