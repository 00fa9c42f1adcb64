// Opening, combining and saving text files.
#include "commands/glue/fileimport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/glue/filecmds.h"
#include "commands/macro/recorder.h"
#include "commands/runner/cmdtable.h"
#include "commands/runner/runner.h"
#include "core/app/restext.h"
#include "core/files/filename.h"
#include "core/text/tmbcs.h"
#include "display/views.h"
#include "files/dialogs/filedlg.h"
#include "files/documents/document.h"
#include "files/text/textexport.h"
#include "files/text/textimport.h"
#include "files/text/textopts.h"
#include "frame/menus/recent.h"
#include "model/cells/store.h"

namespace {

constexpr uint16_t kCommandOpen = 3891;
constexpr uint16_t kCommandExtract = 3894;
constexpr uint16_t kCommandImportText = 3895;
constexpr uint16_t kKeywordNo = 7168;
constexpr uint16_t kKeywordNewFile = 7174;
// The text type keywords are consecutive, so type 3 is keyword 7176 + 3 = 7179.
constexpr uint16_t kKeywordFirstTextType = 7176;
constexpr uint16_t kKeywordText = 7403;
constexpr uint16_t kKeywordReplace = 7397;
constexpr uint16_t kKeywordValues = 7540;
constexpr int kTextTypeKeywords = 7;

// The quiet modes show nothing, so callers must still return the error themselves.
void Report(ErrCode e, const char* name, uint16_t mode) {
    if (e == kErrOk || mode == kFileCallQuiet || mode == kFileCallQuietAlt) return;
    FileDlgMessage(e, name);
}

// A type outside 0 to 6 falls back to the first type keyword, so a recorded line never carries a
// number beyond that run.
uint16_t TypeKeyword(uint16_t type) {
    return type < kTextTypeKeywords ? static_cast<uint16_t>(kKeywordFirstTextType + type) : kKeywordFirstTextType;
}

// The untitled file of a fresh session, which gives way to the first file
// opened.
bool IsFreshUntitled(FileId n) {
    // A path, a change or a second sheet each rules the file out. The last test wants the one
    // sheet empty, which shows as a negative highest column.
    if (!FileIsOpenNumber(n) || FileGetPath(n)[0] != 0 || FileIsModified(n) || FileSheetSpan(n) != 1) return false;
    return SheetHighestColumn(FileFirstSheet(n)) < 0;
}

// Runs the import with the type of the option (9: the options' own) and
// puts the options' type back afterwards.
ErrCode ImportWithOption(const char* name, uint16_t option, CellAddr start, bool intoCurrent) {
    // These options leave the type already set in the text options in force, so there is nothing
    // to put back.
    if (option == kTextAutomatic || option > kTextOwnDelimiter) return TextImportFile(name, start, intoCurrent);
    const char* own = nullptr;
    uint16_t before = TextOptionsDelimiter(&own);
    // Copied before the type is changed, because the pointer may refer to text the options
    // replace.
    std::string ownCopy = own != nullptr ? own : "";
    TextOptionsSetType(nullptr, option, false);
    ErrCode e = TextImportFile(name, start, intoCurrent);
    // Runs whether or not the import succeeded, so a failed import does not leave the temporary
    // type behind.
    TextOptionsSetType(ownCopy.c_str(), before, false);
    return e;
}

}  // namespace

bool FileIsTextByName(const char* name) {
    // A type chosen in the file dialog decides first; a negative answer means none was chosen, and
    // any sheet type is then the default.
    int16_t chosen = FileDlgChosenType(name);
    int16_t type = FileTypeFromName(name, chosen >= 0 ? chosen : static_cast<int16_t>(kFileTypeAnySheet), nullptr, 0);
    return type == kFileTypeText;
}

ErrCode FileImportTextOpen(const char* name, uint16_t textOption, uint16_t mode, FileId* out) {
    FileSpec spec;
    ErrCode e = TextFileFind(name, &spec);
    if (e != kErrOk) {
        Report(e, name, mode);
        return e;
    }
    // The worksheet made from the text gets a name of its own, so that a
    // save does not overwrite the text file with a worksheet.
    char temp[kFileDlgPathSize] = {};
    if ((e = MakeUniqueNameWithExt(temp, sizeof temp, nullptr))) {
        Report(e, name, mode);
        return e;
    }
    // Taken before a file is added, so that the new one is placed after the last of those already
    // open.
    FileId last = FileNumberAt(FileCount() - 1);
    FileId n = -1;
    // The untitled file is reused only when it is the sole file; with two files open, a new record
    // is made even if both are empty.
    if (FileCount() == 1 && IsFreshUntitled(last)) {
        n = last;
        e = FileSetPath(n, temp);
    } else {
        FileTemplate t;
        t.path = temp;
        e = FileOpenNewRecord(t, last, kFileAfter, &n);
    }
    if (e == kErrOk) {
        // Loading begins in the first column and row of the file's first sheet, wherever the cell
        // pointer stands.
        CellAddr start = AddrMake(0, 0, static_cast<uint32_t>(FileFirstSheet(n)));
        e = ImportWithOption(spec.text, textOption, start, false);
    }
    if (e != kErrOk) {
        Report(e, name, mode);
        return e;
    }
    // The path that was found is remembered, not the name as given, and only once the import has
    // succeeded.
    RecentFileAdd(spec.text);
    uint16_t type = TextImportLastType();
    MacroRecordLine("{%m \"%s\";;\"%i\";\"%i\";\"%i\";\"%i\"}", 0, kCommandOpen, spec.text, kKeywordNo, kKeywordNewFile,
                    TypeKeyword(type), TextOptionsCharSetKeyword());
    if (out != nullptr) *out = n;
    return kErrOk;
}

// Reads the text in at the cell pointer of the current file. Unlike opening, it creates no file
// and adds nothing to the recent files.
ErrCode FileImportTextCombine(const char* name, uint16_t textOption, uint16_t mode) {
    FileSpec spec;
    ErrCode e = TextFileFind(name, &spec);
    if (e == kErrOk) e = ImportWithOption(spec.text, textOption, CellPointerGet(), true);
    if (e != kErrOk) {
        Report(e, name, mode);
        return e;
    }
    FileId n = FileOfSheet(static_cast<int>(AddrSheet(CellPointerGet())));
    if (n >= 0) FileMarkModified(n);
    uint16_t type = TextImportLastType();
    // The order is type, file name, character set, which is how CmdImportText reads its slots 0, 1
    // and 2 on playback.
    MacroRecordLine("{%m \"%i\";\"%s\";\"%i\"}", 0, kCommandImportText, TypeKeyword(type), spec.text,
                    TextOptionsCharSetKeyword());
    return kErrOk;
}

ErrCode FileSaveAsText(const char* name, const char* rangeText, uint16_t mode) {
    FileId n = FileCurrent();
    int first = 0;
    int last = -1;
    // Without any sheets nothing is written, and the call still answers success.
    if (!FileSheetRange(n, &first, &last)) return kErrOk;
    CellAddr start = AddrMake(0, 0, static_cast<uint32_t>(first));
    CellAddr end = AddrMake(kMaxColumn, kMaxRow, static_cast<uint32_t>(last));
    std::string range = rangeText != nullptr ? rangeText : "";
    if (!range.empty()) {
        RangeRecord r;
        const char* p = range.c_str();
        int kind = RangeParseText(&p, static_cast<int>(AddrSheet(CellPointerGet())), &r, static_cast<int16_t>(n));
        // Text left over after the reference is refused too, so the whole string must be one cell
        // or one range.
        if ((kind != kParseRange && kind != kParseCell) || *p != 0) {
            Report(kErrBadRef, name, mode);
            return kErrBadRef;
        }
        start = r.start;
        end = kind == kParseCell ? r.start : r.end;
    } else {
        // Only as far as the sheets hold something.
        int columns = -1;
        int rows = -1;
        for (int s = first; s <= last; ++s) {
            int column = -1;
            // Rows and columns are maximised separately: sheets reaching column 3, row 10 and
            // column 5, row 2 give an end at column 5, row 10.
            rows = std::max(rows, SheetUsedExtent(s, &column));
            columns = std::max(columns, column);
        }
        // When every sheet is empty the extent falls back to the first cell, which keeps negative
        // numbers out of the unsigned address.
        if (columns < 0) columns = 0;
        if (rows < 0) rows = 0;
        end = AddrMake(static_cast<uint32_t>(columns), static_cast<uint32_t>(rows), static_cast<uint32_t>(last));
    }
    ErrCode e = TextExportRange(start, end, name, TextOptionsCharSet(false));
    if (e != kErrOk) {
        Report(e, name, mode);
        return e;
    }
    RecentFileAdd(name);
    // The range is recorded as it was given, so it stays empty when the extent was measured from
    // the sheets.
    MacroRecordLine("{%m \"%s\";\"%i\";;\"%i\";\"%s\";\"%i\"}", 0, kCommandExtract, name, kKeywordText, kKeywordReplace,
                    range.c_str(), kKeywordValues);
    return kErrOk;
}

namespace {

// Callers check MacroArgPresent for the slot first.
const ArgSlot& Arg(int i) { return CmdArgs().slots[i]; }

// The import command: [read_text_as];file_name;[character_set]. A
// read_text_as of 1 reads numbers the classic way, any other value text.
ErrCode CmdImportText() {
    uint16_t option = kTextAutomatic;
    std::string own;
    if (MacroArgPresent(0)) {
        const ArgSlot& a = Arg(0);
        if (ArgIsKeyword(a.type)) {
            option = a.keyword;
        } else if (a.type & kArgNumber) {
            option = static_cast<uint16_t>(a.i16);
        } else if (a.text != nullptr) {
            // One of the keywords written as a text, or one to three
            // characters: the user's own delimiter.
            option = kTextOwnDelimiter;
            // A text starts out as the user's own delimiter and changes only if it matches a
            // keyword's text, ignoring case. The length test below then applies only to unmatched
            // texts: ";" passes, four unmatched bytes are refused.
            for (uint16_t k = 0; k < kTextTypeKeywords; ++k) {
                if (TmbcsCompareNoCase(a.text, ResTextById(static_cast<ResTextId>(kKeywordFirstTextType + k))) == 0) option = k;
            }
            size_t length = std::strlen(a.text);
            if (option == kTextOwnDelimiter && (length == 0 || length > 3)) return kErrMacroNeedsText;
            own = a.text;
        }
    }
    if (!MacroArgPresent(1) || Arg(1).text == nullptr || *Arg(1).text == 0) return kErrMacroArgsMissing;
    const char* name = Arg(1).text;
    // Leaves room for the terminating zero in a path buffer of kFileDlgPathSize.
    if (std::strlen(name) > kFileDlgPathSize - 1) return kErrFileTooLong;
    if (MacroArgPresent(2) && ArgIsKeyword(Arg(2).type)) TextOptionsSetCharSet(TextOptionsCharSetOfPosition(Arg(2).keyword));
    // ImportWithOption passes no delimiter text, so the user's own delimiter is set here. The
    // import is then called with kTextAutomatic, which makes it use the options as they stand.
    if (option == kTextOwnDelimiter) {
        const char* beforeOwn = nullptr;
        uint16_t before = TextOptionsDelimiter(&beforeOwn);
        std::string beforeCopy = beforeOwn != nullptr ? beforeOwn : "";
        TextOptionsSetType(own.c_str(), kTextOwnDelimiter, false);
        ErrCode e = FileImportTextCombine(name, kTextAutomatic, kFileCallQuiet);
        // The earlier type and delimiter come back before the error is returned, so one macro
        // command does not alter later imports.
        TextOptionsSetType(beforeCopy.c_str(), before, false);
        return e;
    }
    return FileImportTextCombine(name, option, kFileCallQuiet);
}

}  // namespace

// Ties the macro command number to its body; this must run before a macro can use the import
// command.
void FileImportCommandsInstall() { CmdBodySet(kCommandImportText, CmdImportText); }
