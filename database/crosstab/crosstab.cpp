// The crosstab builder: the range checks and the texts the composed program
// is filled with (field names and the range between double quotes, each
// quote doubled, the work cells on the new sheet).
#include "database/crosstab/crosstab.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "calc/engine/valstack.h"
#include "commands/glue/rangeglue.h"
#include "commands/macro/interp.h"
#include "commands/macro/play.h"
#include "commands/macro/recorder.h"
#include "commands/commands.h"
#include "platform/win.h"
#include "core/app/errors.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "database/query/ops.h"
#include "display/display.h"
#include "display/views.h"
#include "model/attrs/attrs.h"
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
constexpr uint16_t kCursorBusyBegin = 0x80;
constexpr uint16_t kCursorBusyEnd = 0x40;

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
    // The program's formulas stand on the new sheet: the text names the
    // range's own sheet.
    RangeFormatText(moved, AddrMake(0, 0, static_cast<uint32_t>(currentSheet)), FileOfSheet(currentSheet), text,
                    sizeof text, kFmtSheet);
    return CrosstabQuoted(text);
}

// ---- the program ----
//
// The composed program runs as a text macro of four parts. The query
// engine's Unique lists the distinct values of a heading field; the macro
// language has no command for it, so each listing runs between two parts,
// where the program's text source is asked for the next one, over the
// cells the part before has prepared: the output header in S:A4 and the
// one-column criteria S:A1..S:A2 whose blank second row takes every
// record. The parts after a listing are composed once its values are
// there, so that they name the table's cells exactly.
namespace {

constexpr ResTextId kTextInsertSheet = 12800;
constexpr ResTextId kTextPut = 12802;
constexpr ResTextId kTextAcross = 12803;
constexpr ResTextId kTextClear = 12805;
constexpr ResTextId kTextFormulaFirst = 12807;
constexpr ResTextId kTextWhatIf = 12814;
constexpr ResTextId kTextEnd = 12818;
constexpr ResTextId kTextFormat = 12839;
constexpr ResTextId kTextRecord = 12845;
constexpr ResTextId kTextWorkClear = 12853;
constexpr ResTextId kTitleOfKind[5] = {12840, 12843, 12844, 12842, 12841};
constexpr ResTextId kNameOfKind[5] = {12848, 12849, 12850, 12851, 12852};
constexpr char kMacroName[] = "crosstab";

struct Build {
    bool running = false;
    int step = 0;
    int kind = 0;
    int newSheet = 0;           // program-wide number of the new sheet
    RangeRecord input;          // the database range once the new sheet stands
    std::string inputText;      // its text, for the formulas
    std::string row, column, summary;
    std::string formatName;     // empty: none
    int decimals = 0;
    uint32_t columns = 0, rows = 0;  // distinct heading values
    std::string block;          // the part handed out
    ErrCode listing = kErrOk;   // a listing that failed ends the program
    uint16_t cursor = 0;        // the mouse cursor before the busy phase
    UINT startTimer = 0;        // a start that waits for the macro command
};
Build g_build;

std::string Work(int sheet, uint32_t column, uint32_t row) {
    char text[32];
    RangeFormatTextIn(RangeMake(AddrMake(column, row, sheet), AddrMake(column, row, sheet)), kAddrNone, text,
                      sizeof text, kFmtSheet);
    return text;
}

std::string WorkRange(int sheet, uint32_t c0, uint32_t r0, uint32_t c1, uint32_t r1) {
    char text[64];
    RangeFormatTextIn(RangeMake(AddrMake(c0, r0, sheet), AddrMake(c1, r1, sheet)), kAddrNone, text, sizeof text,
                      kFmtSheet);
    return text;
}

// A template filled printf style; sized from what it holds.
std::string Fill(ResTextId id, std::initializer_list<std::string> args) {
    const std::string form = ResTextById(id);
    std::string out;
    auto arg = args.begin();
    for (size_t i = 0; i < form.size(); ++i) {
        if (form[i] == '%' && i + 1 < form.size() && form[i + 1] == 's') {
            if (arg != args.end()) out += *arg++;
            ++i;
        } else if (form[i] == '%' && i + 1 < form.size() && form[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += form[i];
        }
    }
    return out;
}

// The number format of the summary field: the format of the cell below its
// name, as the name of the format command.
void SummaryFormat(const RangeRecord& range, const std::string& summary) {
    g_build.formatName.clear();
    std::string wanted = summary;
    for (char& ch : wanted) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (uint32_t c = AddrColumn(range.start); c <= AddrColumn(range.end); ++c) {
        std::string name = EntryText(AddrMake(c, AddrRow(range.start), AddrSheet(range.start)));
        if (!name.empty() && IsLabelPrefix(name[0])) name.erase(0, 1);
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (name != wanted) continue;
        const uint8_t code =
            static_cast<uint8_t>(CellAttrRawGet(AddrMake(c, AddrRow(range.start) + 1, AddrSheet(range.start))) &
                                 kAttrFormatMask);
        ResTextId id = 0;
        switch (code & 0x70) {
            case 0x00: id = 12821; break;
            case 0x10: id = 12822; break;
            case 0x20: id = 12819; break;
            case 0x30: id = 12820; break;
            case 0x40: id = 12823; break;
            case 0x50:
            case 0x60: id = 12827; break;
            default: {
                static const struct {
                    uint8_t code;
                    ResTextId id;
                } kCodes[] = {{0x70, 12837}, {0x71, 12825}, {0x72, 12828}, {0x73, 12829}, {0x74, 12830},
                              {0x76, 12824}, {0x77, 12834}, {0x78, 12833}, {0x79, 12831}, {0x7A, 12832},
                              {0x7B, 12835}, {0x7C, 12836}, {0x7D, 12827}, {0x7E, 12827}};
                for (const auto& k : kCodes)
                    if (k.code == code) id = k.id;
            }
        }
        if (id != 0) {
            g_build.formatName = ResTextById(id);
            g_build.decimals = code < 0x50 ? (code & 0x0F) : 0;
        }
        return;
    }
}

// The distinct values of a field below S:A4, by the query engine's Unique;
// the count, or the error.
ErrCode ListDistinct(uint32_t* count) {
    const int s = g_build.newSheet;
    QueryRequest request;
    request.hasInputs = true;
    request.inputs = {g_build.input};
    request.hasOutput = true;
    request.output = RangeMake(AddrMake(0, 3, s), AddrMake(0, 3, s));
    request.criteriaForm = kCriteriaRange;
    request.criteria = RangeMake(AddrMake(0, 0, s), AddrMake(0, 1, s));
    ErrCode rc = QueryOperation(QueryOpWord(kQueryUnique, kLastQueryUnique), &request);
    *count = request.count;
    return rc;
}

std::string Quoted(const std::string& s) { return CrosstabQuoted(s); }

// Part 1: the new sheet after the current one, the column field as the
// listing's output header and criteria.
std::string PartColumns(int current) {
    const int s = g_build.newSheet;
    return Fill(kTextInsertSheet, {Work(current, 0, 0)}) +
           Fill(kTextPut, {Work(s, 0, 3), Quoted(g_build.column)}) + Fill(kTextPut, {Work(s, 0, 0), Quoted(g_build.column)});
}

// Part 2: the column headings across from S:B4, the row field's listing
// prepared.
std::string PartRows() {
    const int s = g_build.newSheet;
    const uint32_t last = 3 + std::max<uint32_t>(g_build.columns, 1);
    return Fill(kTextAcross, {Work(s, 1, 3), WorkRange(s, 0, 4, 0, last)}) +
           Fill(kTextClear, {WorkRange(s, 0, 3, 0, last)}) + Fill(kTextPut, {Work(s, 0, 3), Quoted(g_build.row)}) +
           Fill(kTextPut, {Work(s, 0, 0), Quoted(g_build.row)});
}

// Part 3: the criteria of one crossing and its formula in the corner.
std::string PartFormula() {
    const int s = g_build.newSheet;
    const std::string criteria = WorkRange(s, 0, 0, 1, 1), field = Quoted(g_build.summary);
    std::string formula;
    if (g_build.kind == kCrosstabSum || g_build.kind == kCrosstabCount) {
        formula = Fill(static_cast<ResTextId>(kTextFormulaFirst + g_build.kind),
                       {Work(s, 0, 3), g_build.inputText, field, criteria});
    } else {
        formula = Fill(static_cast<ResTextId>(kTextFormulaFirst + g_build.kind),
                       {Work(s, 0, 3), g_build.inputText, field, criteria, g_build.inputText, field, criteria});
    }
    return Fill(kTextPut, {Work(s, 0, 0), Quoted(g_build.row)}) + Fill(kTextPut, {Work(s, 1, 0), Quoted(g_build.column)}) +
           formula;
}

// Part 4: the table filled, its numbers formatted, its title, the work
// cells cleared.
std::string PartFinal() {
    const int s = g_build.newSheet;
    const uint32_t lastColumn = std::max<uint32_t>(g_build.columns, 1), lastRow = 3 + std::max<uint32_t>(g_build.rows, 1);
    std::string text = Fill(kTextWhatIf, {WorkRange(s, 0, 3, lastColumn, lastRow), Work(s, 0, 1), Work(s, 1, 1)});
    if (g_build.kind != kCrosstabCount && !g_build.formatName.empty()) {
        text += Fill(kTextFormat, {Quoted(g_build.formatName), std::to_string(g_build.decimals),
                                   WorkRange(s, 1, 4, lastColumn, lastRow)});
    }
    const std::string title = Fill(kTitleOfKind[g_build.kind], {g_build.summary, g_build.row, g_build.column});
    text += Fill(kTextPut, {Work(s, 0, 2), Quoted(title)});
    text += Fill(kTextWorkClear, {WorkRange(s, 0, 0, 1, 1)}) + Fill(kTextWorkClear, {Work(s, 0, 3)});
    return text + Fill(kTextEnd, {Work(s, 0, 2)});
}

const char* NextText(int advance) {
    if (!g_build.running) return nullptr;
    if (!advance) return g_build.step <= 4 && g_build.listing == kErrOk ? g_build.block.c_str() : nullptr;
    ++g_build.step;
    switch (g_build.step) {
        case 2:
            g_build.listing = ListDistinct(&g_build.columns);
            if (g_build.listing == kErrOk) g_build.block = PartRows();
            break;
        case 3:
            g_build.listing = ListDistinct(&g_build.rows);
            if (g_build.listing == kErrOk) g_build.block = PartFormula();
            break;
        case 4: g_build.block = PartFinal(); break;
        default: g_build.block.clear(); break;
    }
    if (g_build.listing != kErrOk) ErrSetCurrent(g_build.listing, nullptr);
    return nullptr;
}

int End(int code) {
    g_build.running = false;
    g_build.block.clear();
    CursorSetKind(static_cast<uint16_t>((g_build.cursor & 0x0F) | kCursorBusyEnd));
    return code;
}

int MacroName(char* buffer) {
    std::memcpy(buffer, kMacroName, sizeof kMacroName);
    return static_cast<int>(sizeof kMacroName - 1);
}

ErrCode Start() {
    MacroInputRecord input;
    input.textSource = NextText;
    input.endCallback = End;
    input.positionFormatter = MacroName;
    if (ErrCode rc = MacroStartWithInput(input)) {
        End(0);
        return rc;
    }
    MacroPlaySoon();
    return kErrOk;
}

void StartLater(HWND, UINT, UINT, DWORD) {
    KillTimer(0, g_build.startTimer);
    g_build.startTimer = 0;
    if (ErrCode rc = Start()) ErrReport(rc);
}

// The line a macro builds the same table with, in the transcript.
void Record(const std::string& range) {
    const std::string kindName = ResTextById(kNameOfKind[g_build.kind]);
    const std::string line = Fill(kTextRecord, {range, Quoted(g_build.row), Quoted(g_build.column),
                                                Quoted(g_build.summary), "\"", kindName, "\""});
    char host[1100] = {};
    TmbcsToHost(line.c_str(), host, sizeof host);
    TranscriptAppend(0, host);
}

}  // namespace

ErrCode CrosstabBuild(const char* rangeText, const char* rowField, const char* columnField, const char* summaryField,
                      int kind) {
    if (HighestSheetInUse() >= 255) return kErrCrosstabNoSheet;
    if (!rangeText || !*rangeText || !rowField || !*rowField || !columnField || !*columnField) {
        return kErrCrosstabMissing;
    }
    if (kind < kCrosstabSum || kind > kCrosstabMaximum || !summaryField || !*summaryField) return kErrCrosstabMissing;
    if (g_build.running) return kErrCrosstabMissing;
    RangeRecord range;
    if (ErrCode rc = RangeDlgParse(rangeText, &range)) return rc == kErrRangeSyntax ? kErrCrosstabNoParse : rc;
    RangeOrderCorners(&range);
    const int current = static_cast<int>(AddrSheet(CellPointerGet()));
    g_build = Build{};
    g_build.kind = kind;
    g_build.row = rowField;
    g_build.column = columnField;
    g_build.summary = summaryField;
    g_build.newSheet = current + 1;
    SummaryFormat(range, summaryField);
    // The new sheet goes in after the current one: a range on a later
    // sheet is one sheet further on by the time the program reads it.
    g_build.input = range;
    if (static_cast<int>(AddrSheet(range.start)) > current) {
        g_build.input.start = AddrMake(AddrColumn(range.start), AddrRow(range.start), AddrSheet(range.start) + 1);
        g_build.input.end = AddrMake(AddrColumn(range.end), AddrRow(range.end), AddrSheet(range.end) + 1);
    }
    const std::string quotedRange = CrosstabQuoteRange(range, current);
    g_build.inputText = quotedRange.substr(1, quotedRange.size() - 2);
    g_build.step = 1;
    g_build.block = PartColumns(current);
    g_build.running = true;
    g_build.cursor = CursorSetKind(kCursorBusyBegin);
    Record(quotedRange);
    // Started from a macro's own command, the program waits until that
    // command is done: it then runs as a macro of its own.
    if (g_macroState.running) {
        g_build.startTimer = SetTimer(0, 0, 1, StartLater);
        return g_build.startTimer != 0 ? kErrOk : (End(0), kErrMemFull);
    }
    if (ErrCode rc = Start()) return rc;
    return kErrOk;
}
