/*
 * Splits a column of labels into cells by the format lines found among them. A run goes down the
 * input once, keeping the latest format line as its state; each label below is cut into fields by
 * it, and the fields go to one output row, converted to numbers where their kind asks for it. Both
 * ranges are read afresh from the settings on each use, because inserting a row moves them. Ranges
 * are therefore stored first, a format line is built next, and the run comes last.
 */
#include "model/analysis/parsecmd.h"

#include <cstring>
#include <string>
#include <vector>

#include "calc/analysis/parseline.h"
#include "calc/engine/valstack.h"
#include "core/files/openfiles.h"
#include "model/analysis/common.h"
#include "model/analysis/settings.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/numbers/parse.h"
#include "model/recalc/recalc.h"
#include "model/structure/structure.h"

namespace {

struct ParseSettings {
    RangeRecord input, output;
};

ParseSettings Current() { return {AnalysisSettingGet(kSetParseInput), AnalysisSettingGet(kSetParseOutput)}; }

// Only the low byte counts, so 0x172 tests as 0x72 and is a date. No code is in both this set and
// the time set, so the order of the two tests does not matter.
bool IsDateFormat(uint32_t f) {
    f &= 0xFF;
    return (f >= 0x61 && f <= 0x64) || (f >= 0x72 && f <= 0x74) || f == 0x79 || f == 0x7A;
}
bool IsTimeFormat(uint32_t f) {
    f &= 0xFF;
    return f == 0x77 || f == 0x78 || f == 0x7B || f == 0x7C;
}

// A parse that used the whole text leaves its number on the stack; any
// other leaves nothing.
bool WholeParse(int used, int length) {
    // Empty text gives 0 == 0 and must not pass as a number, as nothing was pushed for it. A parse
    // that used 2 of 5 characters did push one, which has to be dropped to keep the stack level.
    if (used == length && used > 0) return true;
    if (used > 0) ValDrop();
    return false;
}

ErrCode StoreField(CellAddr a, const ParsedField& f) {
    if (ErrCode err = CellCheckProtected(a)) return err;
    const std::string& t = f.text;
    if (f.kind == kParseValue || f.kind == kParseDate || f.kind == kParseTime) {
        // Leading spaces are passed over for the number parse only. A field of nothing but spaces
        // leaves a length of 0, fails the parse and is stored as text with its spaces.
        size_t lead = t.find_first_not_of(' ');
        const char* p = t.c_str() + (lead == std::string::npos ? t.size() : lead);
        int len = static_cast<int>(std::strlen(p));
        int used = 0;
        uint32_t format = 0;
        if (f.kind == kParseValue) used = TextToNumber(p, len, &format);
        else if (f.kind == kParseDate) used = TextParseDate(len, p);
        else used = TextParseTime(p, len);
        if (WholeParse(used, len)) {
            if (ErrCode err = CellStoreNumber(a)) return err;
            // The cell shows the number the way it was written.
            uint32_t recognised = f.kind == kParseValue ? format : EntryFormatGet();
            // Zero in the low seven bits means that no format was recognised, and the cell keeps
            // the one it has.
            if (recognised & 0x7F) return RangeSetAttr(RangeMake(a, a), 0x7F, static_cast<AttrWord>(recognised & 0x7F));
            return kErrOk;
        }
    }
    // Label fields, and number, date or time fields that did not parse to their end, are kept as
    // text, so no input is lost.
    return CellStoreText(a, t.c_str(), '\'');
}

// A format line of skip fields only leaves the output where it is.
bool HasOutputField(const std::string& format) {
    char skip = ParseFieldLetter(kParseSkip);
    for (char c : format) {
        char up = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        // With S as the skip letter, "S>>>**" has no output field, while one other letter anywhere
        // makes the answer true.
        if (up != '>' && up != '*' && up != skip) return true;
    }
    return false;
}

ErrCode Run() {
    ParseSettings st = Current();
    if (!RangeIsSet(st.input)) return kErrParseNoInput;
    RangeRecord in = RangeOrdered(st.input);
    if (RangeSheetCount(in) != 1) return kErrParseInputSheets;
    if (!RangeIsSet(st.output)) return kErrParseNoOutput;
    if (st.output.kind != kRangeKindPlain) return kErrNotARange;
    // Only the top-left cell of the output counts; the size of the range does not limit what is
    // written.
    CellAddr out = RangeOrdered(st.output).start;
    RecalcIfNeeded(false);
    std::string format;
    bool haveFormat = false;
    int outRow = AddrRow(out);
    std::vector<ParsedField> fields;
    for (int row = AddrRow(in.start); row <= AddrRow(in.end); ++row) {
        CellAddr a = AddrMake(AddrColumn(in.start), row, AddrSheet(in.start));
        char prefix = LabelPrefixAt(a);
        const char* text = TextCellAt(a);
        if (text == nullptr) {
            // Blank cells use up no output row. Other cells without text are passed over too, but
            // only once a format line has been seen.
            if (CellKind(CellRefGet(a)) == kCellBlank) continue;
            if (!haveFormat) return kErrParseNoFormatLine;
            continue;
        }
        // A later format line replaces the earlier one for the labels below it and uses no output
        // row itself.
        if (ParseIsFormatLine(prefix, text)) {
            if (ErrCode err = ParseCheckFormatLine(text)) return err;
            format = text;
            haveFormat = true;
            continue;
        }
        if (!haveFormat) return kErrParseNoFormatLine;
        // The text may move when cells are stored.
        std::string line = text;
        fields.clear();
        ParseDataLine(format.c_str(), line.c_str(), &fields);
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].text.empty()) continue;
            // The field's index is its column offset, so an empty field leaves a gap: "12", "",
            // "x" go to the first and third columns, and the middle cell is not touched.
            int column = AddrColumn(out) + static_cast<int>(i);
            if (outRow > kMaxRow || column > kMaxColumn) return kErrOutputNoFit;
            if (ErrCode err = StoreField(AddrMake(column, outRow, AddrSheet(out)), fields[i])) return err;
        }
        // A label that yields no fields still takes a row when the format has an output field,
        // which keeps the output rows in step with the labels.
        if (!fields.empty() || HasOutputField(format)) ++outRow;
    }
    return kErrOk;
}

ParseFieldKind ClassifyToken(const std::string& token) {
    TextValueRequest r;
    r.text = token.c_str();
    r.length = static_cast<int>(token.size());
    int used = TextToValue(&r);
    if (!WholeParse(used, r.length)) return kParseLabel;
    // Only the format is wanted here, so the number that a whole parse leaves behind is dropped.
    ValDrop();
    if (IsDateFormat(r.entryFormat)) return kParseDate;
    if (IsTimeFormat(r.entryFormat)) return kParseTime;
    return kParseValue;
}

}  // namespace

ErrCode ParseRun() {
    return AnalysisEventBracket(kEventParse, nullptr, [] { return Run(); });
}

ErrCode ParseReset() {
    return AnalysisEventBracket(kEventParseReset, nullptr, [] {
        return AnalysisSettingDrop(kSetParseOutput);
    });
}

ErrCode ParseSetRanges(const RangeRecord* input, const RangeRecord* output, bool createFormat, bool run) {
    // An output that is a list or collection cannot be kept as a block.
    if (output && RangeIsSet(*output) && output->kind != kRangeKindPlain) return kErrNotARange;
    // The ranges are stored before the format line is built, because ParseCreateFormatLine reads
    // the input range back from the settings.
    if (input)
        if (ErrCode err = AnalysisSettingSet(kSetParseInput, *input)) return err;
    if (output)
        if (ErrCode err = AnalysisSettingSet(kSetParseOutput, *output)) return err;
    ParseSettings st = Current();
    if (createFormat && RangeIsSet(st.input)) {
        if (ErrCode err = ParseCreateFormatLine(RangeOrdered(st.input).start)) return err;
    }
    return run ? ParseRun() : kErrOk;
}

bool ParseGetRanges(RangeRecord* input, RangeRecord* output) {
    ParseSettings st = Current();
    *input = st.input;
    *output = st.output;
    return RangeIsSet(st.input);
}

ErrCode ParseCreateFormatLine(CellAddr sample) {
    const char* text = TextCellAt(sample);
    if (text == nullptr) return kErrParseSampleNotLabel;
    ParseSettings st = Current();
    // The new line goes above the first row of the input when there is one, even if the sample
    // lies further down.
    CellAddr start = RangeIsSet(st.input) ? RangeOrdered(st.input).start : sample;
    const char* first = TextCellAt(start);
    // A format line already at the top is kept, so repeated calls do not pile up rows.
    if (first != nullptr && ParseIsFormatLine(LabelPrefixAt(start), first)) return kErrOk;
    // The line is built before the row is inserted, while the sample's text is still where it was
    // found.
    std::string line = ParseBuildFormatLine(std::string(text).c_str(), ClassifyToken);
    if (ErrCode err = RowsInsert(RangeMake(start, start))) return err;
    if (ErrCode err = CellStoreText(start, line.c_str(), '|')) return err;
    // The inserted row pushed the kept input down; it starts at the format
    // line again.
    RangeRecord in = AnalysisSettingGet(kSetParseInput);
    // With input rows 5 to 20, the insertion at row 5 moves the kept range to 6 to 21, and it is
    // stored again as 5 to 21.
    if (RangeIsSet(in)) return AnalysisSettingSet(kSetParseInput, RangeMake(start, RangeOrdered(in).end));
    return kErrOk;
}

void ParseSettingsClear() { AnalysisSettingsForget({kSetParseInput, kSetParseOutput}); }
