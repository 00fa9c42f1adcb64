/*
 * Keeps one set of fill settings per file and writes a number series through a range. The settings
 * functions work on the current file's entry, created with defaults at first use; the range sits
 * apart, in the shared analysis settings. FillSetSettings records the old values, stores the new
 * ones and can go on to FillRun, which picks unit and format and calls FillRange inside the event
 * bracket.
 */
#include "model/analysis/fillcmd.h"

#include <cmath>
#include <cstring>
#include <map>

#include "calc/analysis/fill.h"
#include "calc/engine/valstack.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "model/analysis/common.h"
#include "model/analysis/settings.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/numbers/numfmt.h"
#include "model/numbers/parse.h"

namespace {

// The unit lists run in parallel and must keep one order: text 1819 + i names kUnitOfWord[i], with
// kUnitFallback[i] as its substitute, so 1821 goes with kFillMonths.
constexpr ResTextId kTextFirstUnit = 1819;   // year .. second
constexpr int kUnitWords = 8;
constexpr uint16_t kUnitOfWord[kUnitWords] = {kFillYears, kFillQuarters, kFillMonths, kFillWeeks,
                                               kFillDays,  kFillHours,    kFillMinutes, kFillSeconds};
const char* const kUnitFallback[kUnitWords] = {"year", "quarter", "month", "week", "day", "hour", "minute", "second"};

std::map<int, FillSettings>& Files() {
    static std::map<int, FillSettings> files;
    return files;
}
FillSettings& Current() { return Files()[FileCurrent()]; }

const char* UnitWord(int i) {
    const char* t = ResTextById(static_cast<ResTextId>(kTextFirstUnit + i));
    return t != nullptr && *t ? t : kUnitFallback[i];
}

// Keeps the 10 bytes of an x87 extended value without its padding, so long double must have that
// format.
void PutReal(uint8_t* p, long double v) {
    std::memset(p, 0, 10);
    std::memcpy(p, &v, 10);
}
long double GetReal(const uint8_t* p) {
    long double v = 0;
    std::memcpy(&v, p, 10);
    return v;
}

// Undo record 52: file, previous start, step and stop, unit word.
ErrCode RecordSettings(const FillSettings& st) {
    // 2 bytes of file, three reals of 10 and 2 of unit make 34. ReplaySettings reads the same
    // offsets, low byte first.
    uint8_t rec[34];
    int file = FileCurrent();
    rec[0] = static_cast<uint8_t>(file & 0xFF);
    rec[1] = static_cast<uint8_t>((file >> 8) & 0xFF);
    PutReal(rec + 2, st.start);
    PutReal(rec + 12, st.step);
    PutReal(rec + 22, st.stop);
    rec[32] = static_cast<uint8_t>(st.unit & 0xFF);
    rec[33] = static_cast<uint8_t>(st.unit >> 8);
    ErrCode err = UndoRecordBytes(kUndoFillSettings, rec, sizeof rec);
    return err == kErrUndoNotRecording ? kErrOk : err;
}

void ReplaySettings(void* payload, uint16_t size) {
    if (size < 34) return;
    auto* p = static_cast<const uint8_t*>(payload);
    // The cast restores the sign: -1 is stored as FF FF and would otherwise come back as 65535.
    // The recorded file gets the values, whichever is current.
    FillSettings& st = Files()[static_cast<int16_t>(p[0] | (p[1] << 8))];
    st.start = GetReal(p + 2);
    st.step = GetReal(p + 12);
    st.stop = GetReal(p + 22);
    st.unit = static_cast<uint16_t>(p[32] | (p[33] << 8));
}

}  // namespace

uint8_t FillCellFormat(uint8_t startFormat, uint16_t unit) {
    if (startFormat != kFmtDefault) return startFormat;
    if (FillUnitIsDate(unit)) return kFmtDayMonthYear;
    if (unit == kFillSeconds) return kFmtTimeIntlLong;
    if (FillUnitIsTime(unit)) return kFmtTimeIntlShort;
    return kFmtDefault;
}

ErrCode FillRange(const RangeRecord& in, long double start, long double step, long double stop, uint16_t unit,
                  uint8_t format) {
    if (!RangeIsSet(in)) return kErrNotARange;
    RangeRecord r = RangeOrdered(in);
    if (ErrCode err = RangeCheckProtected(r)) return err;
    // One series runs through the whole block: start 1, step 1 over 3 rows and 2 columns gives 1,
    // 2, 3, then 4, 5, 6. With stop 5 the last cell is left alone.
    FillSeries series;
    FillSeriesBegin(&series, start, step, stop, unit);
    bool more = true;
    for (int s = AddrSheet(r.start); s <= AddrSheet(r.end); ++s)
        for (int c = AddrColumn(r.start); c <= AddrColumn(r.end); ++c) {
            int first = AddrRow(r.start), row = first;
            for (; row <= AddrRow(r.end); ++row) {
                long double v;
                if (!FillSeriesNext(&series, &v)) {
                    more = false;
                    break;
                }
                if (ErrCode err = CellStoreNumberValue(AddrMake(c, row, s), v)) return err;
            }
            // The column's written cells take the format in one change.
            if (row > first && format != kFmtDefault) {
                // row is one past the last cell written, so a column that the series ends in is
                // formatted only down to row - 1.
                RangeRecord written = RangeMake(AddrMake(c, first, s), AddrMake(c, row - 1, s));
                if (ErrCode err = RangeSetAttr(written, kAttrFormatMask, format)) return err;
            }
            if (!more) return kErrOk;
        }
    return kErrOk;
}

ErrCode FillRun(const RangeRecord& range, long double start, long double step, long double stop) {
    const FillSettings& st = Current();
    // Unit and format are copied before the event, so a listener that changes the settings does
    // not alter this fill.
    uint16_t unit = st.unit;
    uint8_t format = FillCellFormat(st.format, unit);
    return AnalysisEventBracket(kEventFill, &range, [&] { return FillRange(range, start, step, stop, unit, format); });
}

ErrCode FillSetSettings(const RangeRecord* range, const long double* start, const long double* step,
                        const uint16_t* unit, const long double* stop, bool run) {
    FillSettings& st = Current();
    if (range) {
        if (ErrCode err = AnalysisSettingSet(kSetFillRange, *range)) return err;
    }
    // The old values must be recorded before the first of them changes. The range, stored above,
    // is not part of this record.
    if (ErrCode err = RecordSettings(st)) return err;
    if (start) st.start = *start;
    if (step) {
        st.step = *step;
        if (unit) st.unit = *unit;
    }
    if (stop) st.stop = *stop;
    if (run) return FillRun(AnalysisSettingGet(kSetFillRange), st.start, st.step, st.stop);
    return kErrOk;
}

FillSettings FillGetSettings() {
    FillSettings st = Current();
    st.range = AnalysisSettingGet(kSetFillRange);
    return st;
}
void FillSetStartFormat(uint8_t format) { Current().format = format; }
void FillClearRange() { AnalysisSettingDrop(kSetFillRange); }

int FillStepFromText(const char* text) {
    int length = static_cast<int>(std::strlen(text));
    int used = TextParseNumber(length, text);
    if (used <= 0) return -1;
    // Popped before the unit is looked at, so the number is off the value stack even when no word
    // matches.
    long double number = ValPopLongDouble();
    const char* rest = text + used;
    while (*rest == ' ') ++rest;
    FillSettings& st = Current();
    if (*rest == 0) {
        st.step = number;
        st.unit = kFillPlain;
        return 0;
    }
    for (int i = 0; i < kUnitWords; ++i) {
        // The whole rest must equal a unit word, case aside. With the fallback words, "2.7 day"
        // sets step 2 and kFillDays.
        if (TmbcsCompareNoCase(rest, UnitWord(i)) == 0) {
            st.step = std::trunc(number);
            st.unit = kUnitOfWord[i];
            return 0;
        }
    }
    return -1;
}

int FillStepToText(char* buffer) {
    FillSettings& st = Current();
    ValPushLongDouble(st.step);
    int n = ValueToGeneralText(buffer);
    for (int i = 0; i < kUnitWords; ++i) {
        if (st.unit == kUnitOfWord[i]) {
            const char* w = UnitWord(i);
            // The word follows the number without a blank, a form FillStepFromText also takes. The
            // caller's buffer must have room for both and the closing 0.
            std::strcpy(buffer + n, w);
            n += static_cast<int>(std::strlen(w));
        }
    }
    buffer[n] = 0;
    return n;
}

void FillRegisterUndo() { UndoRegisterType(kUndoFillSettings, ReplaySettings); }
void FillSettingsClear() {
    Files().clear();
    AnalysisSettingsForget({kSetFillRange});
}
