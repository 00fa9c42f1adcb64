// The crosstab builder: the range checks and the texts the composed program
// is filled with (field names and the range between double quotes, each
// quote doubled, the work cells on the new sheet).
#include "database/crosstab/crosstab.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "calc/engine/valstack.h"
#include "commands/glue/rangeglue.h"
#include "core/files/openfiles.h"
#include "display/views.h"
#include "model/cells/entry.h"
#include "model/formula/decompile.h"

namespace {

constexpr ErrCode kErrCrosstabMissing = 9297;
constexpr ErrCode kErrCrosstabQuote = 9312;
constexpr ErrCode kErrCrosstabNotRange = 9358;
constexpr ErrCode kErrCrosstabWalk = 9359;
constexpr ErrCode kErrCrosstabTooFew = 9360;
constexpr ErrCode kErrCrosstabSheets = 9397;
constexpr ErrCode kErrCrosstabNoSheet = 9499;
constexpr ErrCode kErrCrosstabOtherFile = 9531;
constexpr ErrCode kErrCrosstabFormulaName = 11318;
constexpr ErrCode kErrRangeSyntax = 9305;
constexpr ErrCode kErrCrosstabNoParse = 9323;
constexpr size_t kNameBytes = 513;

// What the user typed into a cell: a label with its prefix, a formula as
// the edit line shows it, a number as it reads.
std::string EntryText(CellAddr a) {
    size_t length = 0;
    if (FormulaCodeAt(a, &length)) {
        char text[kNameBytes + 1] = {};
        CellFormulaText(a, text, sizeof text);
        return text;
    }
    std::string out;
    ValPushCellAt(a);
    const uint8_t tag = ValTopTag();
    if (tag == kTagCellLabel) {
        if (char prefix = LabelPrefixAt(a)) out += prefix;
        out += ValStringAt(0);
    } else if (tag & kTagNumber) {
        char text[64];
        std::snprintf(text, sizeof text, "%.15Lg", ValNumberAt(0));
        out = text;
    }
    ValDrop();
    if (out.size() > kNameBytes) out.resize(kNameBytes);
    return out;
}

bool IsLabelPrefix(char c) { return c == '\'' || c == '"' || c == '^' || c == '\\' || c == '|'; }

int HighestSheetInUse() {
    int highest = -1;
    for (FileId f = 0; f < kMaxSheetsInAll; ++f) {
        const int last = FileLastSheetIndex(f);
        if (last > highest) highest = last;
    }
    return highest;
}

std::string ColumnLetters(int index) {
    std::string s;
    if (index / 26 >= 1) s += static_cast<char>('A' + index / 26 - 1);
    s += static_cast<char>('A' + index % 26);
    return s;
}

}  // namespace

std::string CrosstabQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

std::string CrosstabLabel(const std::string& name) { return !name.empty() && name[0] == '"' ? "'" + name : name; }

std::string CrosstabWorkSheet(int currentSheet) {
    const FileId file = FileOfSheet(currentSheet);
    const int first = file < 0 ? 0 : FileFirstSheet(file);
    return ColumnLetters(currentSheet - first + 1);
}

ErrCode CrosstabValidateRange(const char* rangeText, RangeRecord* out) {
    if (!rangeText || !*rangeText) return kErrCrosstabMissing;
    if (std::strchr(rangeText, '"')) return kErrCrosstabQuote;
    RangeRecord r;
    ErrCode rc = RangeDlgParse(rangeText, &r);
    if (rc == kErrRangeSyntax) return kErrCrosstabOtherFile;
    if (rc != kErrOk) return rc;
    if (r.start == kAddrNone || r.end == kAddrNone) return kErrCrosstabNotRange;
    const FileId here = FileOfSheet(AddrSheet(CellPointerGet()));
    if (FileOfSheet(AddrSheet(r.start)) != here || FileOfSheet(AddrSheet(r.end)) != here) return kErrCrosstabOtherFile;
    if (AddrColumn(r.start) > kMaxColumn || AddrColumn(r.end) > kMaxColumn) return kErrCrosstabWalk;
    RangeOrderCorners(&r);
    const uint32_t columns = AddrColumn(r.end) - AddrColumn(r.start) + 1;
    if (columns < 3) return kErrCrosstabTooFew;
    int names = 0;
    for (uint32_t c = AddrColumn(r.start); c <= AddrColumn(r.end); ++c) {
        const std::string name = EntryText(AddrMake(c, AddrRow(r.start), AddrSheet(r.start)));
        if (!name.empty() && (name[0] == '+' || name[0] == '@')) return kErrCrosstabFormulaName;
        if (!name.empty()) ++names;
    }
    if (names < 3) return kErrCrosstabTooFew;
    if (AddrRow(r.end) == AddrRow(r.start)) return kErrCrosstabTooFew;
    if (AddrSheet(r.start) != AddrSheet(r.end)) return kErrCrosstabSheets;
    *out = r;
    return kErrOk;
}

std::vector<std::string> CrosstabFieldNames(const RangeRecord& range) {
    std::vector<std::string> names;
    for (uint32_t c = AddrColumn(range.start); c <= AddrColumn(range.end); ++c) {
        std::string name = EntryText(AddrMake(c, AddrRow(range.start), AddrSheet(range.start)));
        if (!name.empty() && IsLabelPrefix(name[0])) name.erase(0, 1);
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

std::string CrosstabQuoteRange(const RangeRecord& range, int currentSheet) {
    // The new sheet goes in after the current one: a range on a later sheet
    // is one sheet further on by the time the program runs.
    RangeRecord moved = range;
    if (static_cast<int>(AddrSheet(range.start)) > currentSheet) {
        const uint32_t sheet = AddrSheet(range.start) + 1;
        moved.start = AddrMake(AddrColumn(range.start), AddrRow(range.start), sheet);
        moved.end = AddrMake(AddrColumn(range.end), AddrRow(range.end), sheet);
    }
    char text[kNameBytes + 1] = {};
    // The sheet it names need not be there yet: the text is written for the
    // current sheet's file.
    RangeFormatText(moved, AddrMake(0, 0, static_cast<uint32_t>(currentSheet)), FileOfSheet(currentSheet), text,
                    sizeof text, 0);
    return CrosstabQuoted(text);
}

ErrCode CrosstabBuild(const char* rangeText, const char* rowField, const char* columnField, const char*, int kind) {
    if (HighestSheetInUse() >= 255) return kErrCrosstabNoSheet;
    if (!rangeText || !*rangeText || !rowField || !*rowField || !columnField || !*columnField) {
        return kErrCrosstabMissing;
    }
    if (kind < kCrosstabSum || kind > kCrosstabMaximum) return kErrCrosstabMissing;
    RangeRecord range;
    if (ErrCode rc = RangeDlgParse(rangeText, &range)) return rc == kErrRangeSyntax ? kErrCrosstabNoParse : rc;
    // The command templates the program is composed from are not among
    // the program's texts yet: nothing is started without them.
    return kErrCannotLoad;
}
