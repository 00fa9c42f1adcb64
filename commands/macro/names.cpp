// References in macro text: an address, or a range name of the open files.
#include "commands/macro/interp.h"
#include "commands/runner/runner.h"
#include "core/files/openfiles.h"
#include "display/views.h"
#include "model/cells/rangeiter.h"
#include "model/names/rangenames.h"

bool MacroNameFind(const char* name, RangeRecord* out) {
    FarAddr node = 0;
    return RangeNameFindAnyFile(name, &node) && RangeNameRange(node, out) == kErrOk;
}

ErrCode MacroRefParse(const char* text, bool relative, RangeRecord* out) {
    if (text == nullptr || *text == 0) return kErrInputNotShown;
    CellAddr base = relative ? MacroOwnCell() : CellPointerGet();
    int sheet = base != kAddrNone ? AddrSheet(base) : 0;
    // Sheet letters belong to a file: a reference without one names a
    // sheet of the file the macro works in, not the first open file's.
    FileId owner = base != kAddrNone ? FileOfSheet(sheet) : -1;
    int16_t file = owner >= 0 ? static_cast<int16_t>(owner) : kFileAny;
    RangeRecord r;
    // A range of another open file, as the recorder writes a drop between
    // two files' windows: the prefix names the file.
    if (text[0] == '<' && text[1] == '<') {
        if (RefParseAndResolve(text, file, &r, 0) != kErrOk) return kErrInputNotShown;
        RangeOrderCorners(&r);
        *out = r;
        return kErrOk;
    }
    const char* cursor = text;
    int status = RangeParseText(&cursor, sheet, &r, file);
    if ((status == kParseRange || status == kParseCell) && *cursor == 0) {
        RangeOrderCorners(&r);
        *out = r;
        return kErrOk;
    }
    if (MacroNameFind(text, out)) return kErrOk;
    return kErrInputNotShown;
}
