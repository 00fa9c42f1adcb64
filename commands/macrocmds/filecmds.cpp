// Macro command bodies of the worksheet files as the menus record them:
// open a file, save the current one (under its name or another, in a
// file type), save a range to another file, and make a new file (plain
// or from a template). Each checks and converts its arguments and hands
// the work to the file drivers, which answer errors quietly: the macro
// error path shows them.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/glue/filecmds.h"
#include "commands/macro/helpers.h"
#include "commands/glue/fileimport.h"
#include "commands/macrocmds/common.h"
#include "display/views.h"
#include "display/windows/records.h"
#include "files/documents/document.h"
#include "files/stream/scramble.h"
#include "files/text/textopts.h"

namespace macrocmds {
namespace {

constexpr size_t kFileNameMost = 156;
constexpr size_t kPasswordMost = 15;
constexpr int kFileTypeText = 2;
constexpr int kFileTypeDefault = 7;
constexpr int kBackupKeyword = 0;      // "keep a backup" of the backup choice
constexpr int kValuesKeyword = 1;      // formulas saved as their values

// A text argument of at most `most` characters into out ("" when absent);
// 9333 when longer.
ErrCode TextArg(int i, size_t most, std::string* out) {
    out->clear();
    if (!Given(i) || Arg(i).text == nullptr) return kErrOk;
    if (std::strlen(Arg(i).text) > most) return kErrFileTooLong;
    *out = Arg(i).text;
    return kErrOk;
}

// The file type keyword's place as the file layer's type code.
int FileTypeCode(int keyword) {
    switch (keyword) {
    case 1: case 5: return kFileTypeText;
    case 2: return 8;
    case 3: return 9;
    case 6: return 20;
    case 7: return 19;
    case 8: return 1;
    case 9: return 17;
    case 10: return 4;
    default: return kFileTypeDefault;
    }
}

// A password argument, copied so that it can be wiped after use.
struct Password {
    char text[kPasswordMost + 1] = {};
    bool given = false;
    ~Password() { WsSecretWipe(text, sizeof text); }
    ErrCode Read(int i) {
        if (!Given(i) || Arg(i).text == nullptr || *Arg(i).text == 0) return kErrOk;
        if (std::strlen(Arg(i).text) > kPasswordMost) return kErrFileTooLong;
        std::snprintf(text, sizeof text, "%s", Arg(i).text);
        given = true;
        return kErrOk;
    }
};

constexpr int kRunTextTypes = 2;

// A text file opened with the way to read it named: a text type keyword
// or one to three characters of the user's own delimiter; the character
// set by keyword. The text options are put back afterwards.
ErrCode TextFileOpen(const char* name) {
    uint16_t option = kTextAutomatic;
    std::string own;
    if (Given(4) && Arg(4).text != nullptr && *Arg(4).text != 0) {
        int k = KeywordRunMatch(Arg(4).text, kRunTextTypes);
        if (k >= 0) {
            option = static_cast<uint16_t>(k);
        } else if (std::strlen(Arg(4).text) <= 3) {
            option = kTextOwnDelimiter;
            own = Arg(4).text;
        } else {
            return kErrMacroNeedsText;
        }
    }
    if (Given(5) && ArgIsKeyword(Arg(5).type)) TextOptionsSetCharSet(TextOptionsCharSetOfPosition(Arg(5).keyword));
    const char* before = nullptr;
    uint16_t beforeType = TextOptionsDelimiter(&before);
    std::string beforeText = before != nullptr ? before : "";
    if (option == kTextOwnDelimiter) TextOptionsSetType(own.c_str(), kTextOwnDelimiter, false);
    FileId n = -1;
    uint16_t read = option == kTextOwnDelimiter ? static_cast<uint16_t>(kTextAutomatic) : option;
    ErrCode err = FileImportTextOpen(name, read, kFileCallQuiet, &n);
    if (option == kTextOwnDelimiter) TextOptionsSetType(beforeText.c_str(), beforeType, false);
    return err;
}

ErrCode CmdFileOpen() {
    std::string name;
    Password password;
    if (ErrCode err = TextArg(0, kFileNameMost, &name)) return err;
    if (ErrCode err = password.Read(1)) return err;
    if (name.empty()) return kErrMacroArgsMissing;
    if (FileIsTextByName(name.c_str())) return TextFileOpen(name.c_str());
    FileId n = -1;
    return FileOpenDriver(name.c_str(), password.given ? password.text : nullptr, kFileCallQuiet, &n);
}

ErrCode CmdFileSave() {
    std::string name;
    Password password;
    if (ErrCode err = TextArg(0, kFileNameMost, &name)) return err;
    if (ErrCode err = password.Read(2)) return err;
    FileId n = FileCurrent();
    if (n < 0) return kErrMacroWrongWindow;
    if (FileTypeCode(Keyword(1, -1)) == kFileTypeText) {
        return FileSaveAsText(name.empty() ? FileGetPath(n) : name.c_str(), "", kFileCallQuiet);
    }
    DocSaveOptions options;
    options.backup = Keyword(3, -1) == kBackupKeyword;
    if (password.given) options.newPassword = password.text;
    return DocSaveFile(n, name.empty() ? nullptr : name.c_str(), options);
}

ErrCode CmdFileExtract() {
    std::string name;
    Password password;
    if (ErrCode err = TextArg(0, kFileNameMost, &name)) return err;
    if (ErrCode err = password.Read(2)) return err;
    if (name.empty()) return kErrMacroArgsMissing;
    int type = FileTypeCode(Keyword(1, -1));
    if ((type == 19 || type == 20) && !IsRange(4)) return kErrMacroArgsMissing;
    CellAddr pointer = CellPointerGet();
    RangeRecord range = IsRange(4) ? Arg(4).range : RangeMake(pointer, pointer);
    RangeRecordNormalize(&range);
    if (type == kFileTypeText) {
        // Without a range the whole file goes, as the menu records it.
        char text[400] = {};
        if (IsRange(4)) RangeFormatTextIn(range, pointer, text, sizeof text, 0);
        return FileSaveAsText(name.c_str(), text, kFileCallQuiet);
    }
    DocSaveOptions options;
    options.backup = Keyword(3, -1) == kBackupKeyword;
    options.formulas = Keyword(5, 0) != kValuesKeyword;
    if (password.given) options.newPassword = password.text;
    return DocExtractRange(range.start, range.end, name.c_str(), options);
}

ErrCode CmdFileNew() {
    std::string name, templatePath;
    if (ErrCode err = TextArg(0, kFileNameMost, &name)) return err;
    if (ErrCode err = TextArg(2, kFileNameMost, &templatePath)) return err;
    FileId n = -1;
    if (templatePath.empty()) {
        if (ErrCode err = FileNewPlain(&n)) return err;
    } else {
        if (ErrCode err = DocNewFromTemplate(templatePath.c_str(), &n)) return err;
        if (ErrCode err = FileWindowShow(n)) return err;
    }
    if (!name.empty()) FileSetPath(n, name.c_str());
    return kErrOk;
}

}  // namespace

void FileCommandsInstall() {
    CmdBodySet(3891, CmdFileOpen);
    CmdBodySet(3892, CmdFileSave);
    CmdBodySet(3894, CmdFileExtract);
    CmdBodySet(3896, CmdFileNew);
}

}  // namespace macrocmds
