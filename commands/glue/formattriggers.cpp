// Dialog trigger actions of the format, view and macro dialogs. Each page
// changes what it shows and keeps the rest of a cell's style, over the
// range typed or each range of the selection, as one undoable command. An
// error is shown at once and answered as 0, as a dialog command does; a
// page left with nothing chosen stays open.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/glue/formatpages.h"
#include "commands/glue/rangeglue.h"
#include "commands/macro/interp.h"
#include "commands/macro/options.h"
#include "commands/macro/play.h"
#include "commands/macro/recorder.h"
#include "commands/props/props.h"
#include "core/app/errors.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "display/panes/layouts.h"
#include "display/props/namedstyles.h"
#include "display/props/props.h"
#include "display/views.h"
#include "frame/modes/services.h"
#include "model/analysis/justify.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fmtcmds.h"
#include "model/attrs/fontattrs.h"
#include "model/numbers/numfmt.h"
#include "model/views/collayout.h"
#include "model/views/rowfit.h"
#include "model/views/sheetviews.h"

namespace {

constexpr int kDecimalsMax = 15;
constexpr int kPointSizeMax = 999;

// Style record fields (byte offsets) the pages change.
constexpr int kStyleUnderlineByte = 1;      // bits 5-7: underline style + 1
constexpr uint8_t kStyleUnderlineBits = 0xE0;
constexpr int kStyleAlignByte = 5;          // bits 0-1 vertical, 2-4 horizontal
constexpr int kStyleFlowByte = 6;           // bit 0 wrapped text

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The range a page's field names, each range of the selection when it is
// left empty: fn runs on each, inside one undoable command.
ErrCode ForTargets(const std::string& text, RangeDlgEachFn fn, void* arg) {
    RangeRecord r;
    if (!Blank(text)) {
        if (ErrCode e = RangeDlgParse(text, &r)) return e;
    }
    UndoBeginCommand();
    return Blank(text) ? RangeDlgForEachSelected(fn, arg) : fn(r, arg);
}

ErrCode StyleChangeOf(const RangeRecord& r, void* arg) {
    const AttrRecordChange& c = *static_cast<AttrRecordChange*>(arg);
    if (ErrCode e = RangeAttrRecordsSet(r, c.masks, c.values, 1)) return e;
    return ModelFitRowHeights(r, 0, 1);
}

// ---- Numerisk format ------------------------------------------------------------

// The format families in list order: the codes they stand for.
constexpr uint8_t kFamilyCodes[kFormatFamilies] = {
    kFmtAutomatic,    kFmtCurrency,      kFmtFixed,       kFmtScientific, kFmtComma,
    kFmtGeneral,      kFmtPlusMinus,     kFmtPercent,     kFmtText,       kFmtHidden,
    kFmtLabel,        kFmtDayMonthYear,  kFmtDayMonth,    kFmtMonthYear,  kFmtDateIntlLong,
    kFmtDateIntlShort, kFmtTime12Sec,    kFmtTime12,      kFmtTimeIntlLong, kFmtTimeIntlShort,
};

bool TakesDecimals(uint8_t code) { return code < 0x50 && (code & 0x0F) == 0; }

// The family of a cell's format in the list; a cell that keeps the sheet's
// format shows as many decimals as it needs unless the sheet says more.
int FamilyOf(uint8_t format) {
    if (format == kFmtDefault) format = kFmtGeneral;
    if (format < 0x50) format = static_cast<uint8_t>(format & 0x70);
    for (int i = 0; i < kFormatFamilies; ++i) {
        if (kFamilyCodes[i] == format) return i;
    }
    return -1;
}

// The macro commands whose lines play the format and font pages back, one
// line for each range the page changed, so that a typed range and each
// range of the selection play back where they were.
constexpr int kMacroFont = 3762;
constexpr int kMacroNumberFormatReset = 3922;
constexpr int kMacroNumberFormat = 3923;
// The format keywords in the order of the page's families; the countries
// of the currencies in the order of its currency list; false, then true.
constexpr int kWordFormatFirst = 7238;
constexpr int kWordCountryFirst = 14180;
constexpr int kWordFalse = 7172;

struct NumberFormatLine {
    int family = 0;
    int places = 0;
    bool parentheses = false;
    int country = -1;   // the currency list's index, -1 the program's default
};

ErrCode NumberFormatOf(const RangeRecord& r, void* arg) {
    if (ErrCode e = RangeApplyPendingFormat(r)) return e;
    const NumberFormatLine& f = *static_cast<const NumberFormatLine*>(arg);
    const int format = kWordFormatFirst + f.family;
    const int parentheses = kWordFalse + (f.parentheses ? 1 : 0);
    if (f.country >= 0) {
        MacroRecordLine("{%m \"%i\";%d;\"%i\";%r;\"%i\"}", 0, kMacroNumberFormat, format, f.places, parentheses, &r,
                        kWordCountryFirst + f.country);
    } else {
        MacroRecordLine("{%m \"%i\";%d;\"%i\";%r}", 0, kMacroNumberFormat, format, f.places, parentheses, &r);
    }
    return kErrOk;
}

ErrCode NumberFormatResetOf(const RangeRecord& r, void*) {
    if (ErrCode e = RangeApplyPendingFormat(r)) return e;
    MacroRecordLine("{%m %r}", 0, kMacroNumberFormatReset, &r);
    return kErrOk;
}

// 1731: format family list, decimals, parentheses, range, currency list
// (the country whose currency a currency format shows: the program's
// default when none is chosen); 1732: range. An empty decimals field takes
// the family's default, the currency's own for a currency.
int32_t NumberFormat(uint16_t action, TriggerControls& c) {
    if (action == 1732) {
        PendingFormatReset();
        return RangeDlgShown(ForTargets(RangeDlgText(c, 0), NumberFormatResetOf, nullptr));
    }
    int family = c.Count() > 0 ? c.ListIndex(0) : -1;
    if (family < 0 || family >= kFormatFamilies) return kTriggerFailed;
    std::string decimals = RangeDlgText(c, 1, 16);
    int places = -1;
    if (!Blank(decimals)) {
        if (ErrCode e = RangeDlgWholeNumber(decimals, 0, kDecimalsMax, &places)) return RangeDlgShown(e);
    }
    const uint8_t code = kFamilyCodes[family];
    NumberFormatLine line;
    line.family = family;
    g_pendingFormat = PendingFormat{};
    if (code == kFmtCurrency) {
        line.country = c.Count() > 4 ? c.ListIndex(4) : -1;
        PendingCurrencySet(line.country + 1);
        if (places < 0) places = g_pendingFormat.defaultDecimals;
    } else {
        PendingFormatSet(code);
        if (places < 0) places = 2;
    }
    if (TakesDecimals(code)) PendingFormatDecimals(static_cast<uint32_t>(places));
    // Parentheses go with the format, not instead of it.
    g_pendingFormat.mask |= 0x1200;
    line.parentheses = RangeDlgValue(c, 2) != 0;
    line.places = places;
    g_pendingFormat.value = static_cast<uint16_t>((g_pendingFormat.value & ~0x200) | (line.parentheses ? 0x200 : 0));
    return RangeDlgShown(ForTargets(RangeDlgText(c, 3), NumberFormatOf, &line));
}

// ---- Skrift og attributter ------------------------------------------------------

// The selection's font as the page opens: face, size, bold, italic,
// underline, each read over every selected cell; what the cells do not
// share stays empty (a box unchecked).
int32_t FontShow(TriggerControls& c) {
    char face[64] = {};
    FmtPropertyAccess(FmtCellRequest(65), face, sizeof face, kFmtTargetCells);
    c.SetText(0, face);
    auto word = [](uint16_t code) {
        uint8_t out[2] = {0xFF, 0xFF};
        FmtPropertyAccess(FmtCellRequest(code), out, sizeof out, kFmtTargetCells);
        return static_cast<int16_t>(out[0] | out[1] << 8);
    };
    char size[16] = {};
    int points = word(529);
    if (points > 0) std::snprintf(size, sizeof size, "%d", points);
    c.SetText(1, size);
    const uint16_t flags[3] = {801, 802, 803};
    for (int i = 0; i < 3; ++i) c.SetValue(2 + i, word(flags[i]) == 1 ? 1 : 0);
    return 1;
}

// What the font page changes, and the line that plays it back: an empty
// face or size is an empty argument, which keeps the cells' own.
struct FontLine {
    AttrRecordChange change;
    std::string face;
    std::string size;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

ErrCode FontOf(const RangeRecord& r, void* arg) {
    FontLine& f = *static_cast<FontLine*>(arg);
    if (ErrCode e = StyleChangeOf(r, &f.change)) return e;
    MacroRecordLine("{%m \"%s\";%s;\"%i\";\"%i\";\"%i\";%r}", 0, kMacroFont, f.face.c_str(), f.size.c_str(),
                    kWordFalse + (f.bold ? 1 : 0), kWordFalse + (f.italic ? 1 : 0), kWordFalse + (f.underline ? 1 : 0), &r);
    return kErrOk;
}

// Face, size, bold, italic, underline, range. An empty face or size keeps
// the cells' own.
int32_t FontApply(TriggerControls& c) {
    FontLine line;
    std::string face = RangeDlgText(c, 0, 32);
    std::string sizeText = RangeDlgText(c, 1, 16);
    AttrRecordChange& change = line.change;
    if (!Blank(sizeText)) {
        int size = 0;
        if (ErrCode e = RangeDlgWholeNumber(sizeText, 1, kPointSizeMax, &size)) return RangeDlgShown(e);
        change.FontMask().size = 0;
        change.masks.font.lineSize = 0;
        change.values.font.size = static_cast<int16_t>(size);
        change.values.font.lineSize = static_cast<int16_t>(size);
        line.size = std::to_string(size);
    }
    if (!Blank(face)) {
        std::memset(change.FontMask().face, 0, sizeof change.masks.font.face);
        std::snprintf(change.values.font.face, sizeof change.values.font.face, "%s", face.c_str());
        line.face = change.values.font.face;
    }
    line.bold = RangeDlgValue(c, 2) != 0;
    line.italic = RangeDlgValue(c, 3) != 0;
    line.underline = RangeDlgValue(c, 4) != 0;
    change.FontFlag(kFontBold, line.bold);
    change.FontFlag(kFontItalic, line.italic);
    // Cells keep their underline in the style record (style 0, single).
    change.Style(kStyleUnderlineByte, kStyleUnderlineBits, line.underline ? 1 << 5 : 0);
    return RangeDlgShown(ForTargets(RangeDlgText(c, 5), FontOf, &line));
}

// ---- Justering ----------------------------------------------------------------------

// The first of `n` choices from control `first` that is on; -1 none.
int Chosen(TriggerControls& c, int first, int n) {
    for (int i = 0; i < n; ++i) {
        if (RangeDlgValue(c, first + i) != 0) return i;
    }
    return -1;
}

// Horizontal: general, left, right, centred, justified (controls 0-4);
// vertical: top, middle, bottom (5-7); wrapped text (8); range (9). Only
// left, right and centred text wraps.
int32_t AlignApply(TriggerControls& c) {
    static const uint8_t kHorizontal[] = {0, 1, 2, 3, 5};
    static const uint8_t kVertical[] = {2, 1, 0};
    int h = Chosen(c, 0, 5);
    int v = Chosen(c, 5, 3);
    bool wrap = RangeDlgValue(c, 8) != 0;
    if (h < 0 && v < 0) return kTriggerFailed;
    if (wrap && (h == 0 || h == 4)) return RangeDlgShown(kErrFontNotSet);
    AttrRecordChange change;
    if (h >= 0) change.Style(kStyleAlignByte, 0x1C, static_cast<uint8_t>(kHorizontal[h] << 2));
    if (v >= 0) change.Style(kStyleAlignByte, 0x03, kVertical[v]);
    change.Style(kStyleFlowByte, 0x01, wrap ? 0x01 : 0);
    return RangeDlgShown(ForTargets(RangeDlgText(c, 9), StyleChangeOf, &change));
}

// ---- Linjer og farger --------------------------------------------------------------

// One edge of a cell's style record: a 4-bit line nibble (style + 1, 0 no
// line) in the words at bytes 8 and 10.
struct EdgeField {
    int word;
    int shift;
};
constexpr EdgeField kEdgeRight{10, 4};
constexpr EdgeField kEdgeTop{10, 0};
constexpr EdgeField kEdgeLeft{10, 8};
constexpr EdgeField kEdgeBottom{8, 10};

void EdgeSet(AttrRecordChange& c, const EdgeField& e, bool on) {
    uint16_t bits = static_cast<uint16_t>(0x0F << e.shift);
    uint16_t value = static_cast<uint16_t>((on ? 1 : 0) << e.shift);
    c.Style(e.word, static_cast<uint8_t>(bits), static_cast<uint8_t>(value));
    c.Style(e.word + 1, static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(value >> 8));
}

// What the lines page asks: outline, every cell's edges, left, right, top,
// bottom of each cell, and none (every line off first).
struct LinesJob {
    bool outline, grid, left, right, top, bottom, none;
};

ErrCode EdgeOf(const RangeRecord& r, const EdgeField& e, bool on) {
    AttrRecordChange c;
    EdgeSet(c, e, on);
    return StyleChangeOf(r, &c);
}

ErrCode LinesOf(const RangeRecord& r, void* arg) {
    const LinesJob& job = *static_cast<LinesJob*>(arg);
    const EdgeField* edges[] = {&kEdgeLeft, &kEdgeRight, &kEdgeTop, &kEdgeBottom};
    const bool each[] = {job.left || job.grid, job.right || job.grid, job.top || job.grid, job.bottom || job.grid};
    if (job.none) {
        AttrRecordChange off;
        for (const EdgeField* e : edges) EdgeSet(off, *e, false);
        if (ErrCode err = StyleChangeOf(r, &off)) return err;
    }
    AttrRecordChange c;
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        if (each[i]) {
            EdgeSet(c, *edges[i], true);
            any = true;
        }
    }
    if (any) {
        if (ErrCode err = StyleChangeOf(r, &c)) return err;
    }
    if (!job.outline) return kErrOk;
    // The outline: each side of the range through its own row or column.
    const int c0 = AddrColumn(r.start), c1 = AddrColumn(r.end);
    const int r0 = AddrRow(r.start), r1 = AddrRow(r.end);
    const uint32_t s0 = AddrSheet(r.start), s1 = AddrSheet(r.end);
    auto part = [&](int fc, int fr, int lc, int lr) {
        return RangeMake(AddrMake(static_cast<uint32_t>(fc), static_cast<uint32_t>(fr), s0),
                         AddrMake(static_cast<uint32_t>(lc), static_cast<uint32_t>(lr), s1));
    };
    if (ErrCode err = EdgeOf(part(c0, r0, c0, r1), kEdgeLeft, true)) return err;
    if (ErrCode err = EdgeOf(part(c1, r0, c1, r1), kEdgeRight, true)) return err;
    if (ErrCode err = EdgeOf(part(c0, r0, c1, r0), kEdgeTop, true)) return err;
    return EdgeOf(part(c0, r1, c1, r1), kEdgeBottom, true);
}

// Outline, every cell's edges, left, right, top, bottom (controls 0-5),
// range (6), none (7).
int32_t BordersApply(TriggerControls& c) {
    LinesJob job{RangeDlgValue(c, 0) != 0, RangeDlgValue(c, 1) != 0, RangeDlgValue(c, 2) != 0,
                 RangeDlgValue(c, 3) != 0, RangeDlgValue(c, 4) != 0, RangeDlgValue(c, 5) != 0,
                 RangeDlgValue(c, 7) != 0};
    if (!(job.outline || job.grid || job.left || job.right || job.top || job.bottom || job.none)) {
        return kTriggerFailed;
    }
    return RangeDlgShown(ForTargets(RangeDlgText(c, 6), LinesOf, &job));
}

// ---- Fyll og mønster ---------------------------------------------------------------

constexpr int kColourMax = 255;
constexpr int kPatternMax = 63;
constexpr int kStylePatternColour = 2;
constexpr int kStyleBackground = 3;
constexpr int kStyleFillByte = 4;   // bit 0 background given, bit 1 pattern colour given, 2-7 pattern

// Background colour, pattern, pattern colour (colours 0-255, patterns
// 0-63), range; a field left empty keeps the cells' own.
int32_t FillApply(TriggerControls& c) {
    AttrRecordChange change;
    int given = 0;
    for (int i = 0; i < 3; ++i) {
        std::string text = RangeDlgText(c, i, 16);
        if (Blank(text)) continue;
        int value = 0;
        if (ErrCode e = RangeDlgWholeNumber(text, 0, i == 1 ? kPatternMax : kColourMax, &value)) return RangeDlgShown(e);
        ++given;
        if (i == 0) {
            change.Style(kStyleBackground, 0xFF, static_cast<uint8_t>(value));
            change.Style(kStyleFillByte, 0x01, 0x01);
        } else if (i == 1) {
            change.Style(kStyleFillByte, 0xFC, static_cast<uint8_t>(value << 2));
        } else {
            change.Style(kStylePatternColour, 0xFF, static_cast<uint8_t>(value));
            change.Style(kStyleFillByte, 0x02, 0x02);
        }
    }
    if (given == 0) return kTriggerFailed;
    return RangeDlgShown(ForTargets(RangeDlgText(c, 3), StyleChangeOf, &change));
}

// ---- Navngitt stil ----------------------------------------------------------------

constexpr int kNamedStyles = 16;

// The style number (1-16) of a name among the current file's named
// styles; 0 when none has it.
uint16_t NamedStyleIndex(const std::string& name) {
    for (int i = 1; i <= kNamedStyles && !name.empty(); ++i) {
        if (name == NamedStyleNameAt(i)) return static_cast<uint16_t>(i);
    }
    return 0;
}

ErrCode NamedStyleOf(const RangeRecord& r, void* arg) {
    const uint16_t index = *static_cast<uint16_t*>(arg);
    return RangeSetAttrEx(r, kAttrStyleMask | kAttrStyleSet, AttrWithStyle(0, index), 1);
}

// Name (at most 7 characters) and description: the style takes the look
// of the cell pointer's cell, which then follows the style. A name in use
// is redefined; a new one takes the first free place. One undo takes it all
// back.
int32_t StyleDefine(TriggerControls& c) {
    std::string name = Trimmed(RangeDlgText(c, 0, 64));
    if (name.empty()) return kTriggerFailed;
    if (name.size() > kFmtStyleNameLength) return RangeDlgShown(kErrValueAboveMaximum);
    const FileId file = FileCurrent();
    if (file < 0) return RangeDlgShown(kErrFileSealed);
    uint16_t index = NamedStyleIndex(name);
    for (int i = 1; index == 0 && i <= kNamedStyles; ++i) {
        if (NamedStyleNameAt(i).empty()) index = static_cast<uint16_t>(i);
    }
    if (index == 0) return RangeDlgShown(kErrStylePoolFull);
    CellAddr at = CellPointerGet();
    std::string description = RangeDlgText(c, 1, kFmtStyleDescriptionLength + 1);
    UndoBeginCommand();
    return RangeDlgShown(NamedStyleDefine(name.c_str(), description.c_str(), index, RangeMake(at, at), false));
}

// The style named in the field (0), else the one picked from the list (1),
// onto the range (2; the selection when left empty).
int32_t StyleApply(TriggerControls& c) {
    std::string name = Trimmed(RangeDlgText(c, 0, 64));
    if (name.empty() && c.Count() > 1) {
        char item[16] = {};
        int chosen = c.ListIndex(1);
        if (chosen >= 0 && c.ListText(1, chosen, item, sizeof item)) name = item;
    }
    if (name.empty()) return kTriggerFailed;
    uint16_t index = NamedStyleIndex(name);
    if (index == 0) return RangeDlgShown(kErrFontNotSet);
    return RangeDlgShown(ForTargets(RangeDlgText(c, 2), NamedStyleOf, &index));
}

// ---- Standardvalg --------------------------------------------------------------------

// Format family list, decimals and default column width of the cell
// pointer's sheet; an empty width keeps the sheet's.
int32_t SheetDefaults(TriggerControls& c) {
    int family = c.Count() > 0 ? c.ListIndex(0) : -1;
    std::string decimals = RangeDlgText(c, 1, 16);
    std::string widthText = RangeDlgText(c, 2, 16);
    int places = 2, width = 0;
    if (!Blank(decimals)) {
        if (ErrCode e = RangeDlgWholeNumber(decimals, 0, kDecimalsMax, &places)) return RangeDlgShown(e);
    }
    if (!Blank(widthText)) {
        if (ErrCode e = RangeDlgWholeNumber(widthText, 1, kColWidthMax, &width)) return RangeDlgShown(e);
    }
    if (family < 0 && width == 0) return kTriggerFailed;
    const int sheet = static_cast<int>(AddrSheet(CellPointerGet()));
    UndoBeginCommand();
    if (family >= 0 && family < kFormatFamilies) {
        const uint8_t code = kFamilyCodes[family];
        g_pendingFormat = PendingFormat{};
        if (code == kFmtCurrency) {
            PendingCurrencySet(0);
            if (Blank(decimals)) places = g_pendingFormat.defaultDecimals;
        } else {
            PendingFormatSet(code);
        }
        if (TakesDecimals(code)) PendingFormatDecimals(static_cast<uint32_t>(places));
        if (ErrCode e = GlobalFormatSet(sheet)) return RangeDlgShown(e);
    }
    if (width > 0) {
        if (ErrCode e = ColDefaultWidthSet(sheet, static_cast<uint8_t>(width))) return RangeDlgShown(e);
    }
    return RangeDlgShown(kErrOk);
}

// ---- Skjul, Sideskift -------------------------------------------------------------

ErrCode ColumnsHideOf(const RangeRecord& r, void* arg) {
    bool hide = *static_cast<bool*>(arg);
    int s0 = AddrSheet(r.start), s1 = AddrSheet(r.end);
    int c0 = AddrColumn(r.start), c1 = AddrColumn(r.end);
    return hide ? ColHide(s0, s1, c0, c1) : ColUnhide(s0, s1, c0, c1);
}

ErrCode SheetsHideOf(const RangeRecord& r, void* arg) {
    bool hide = *static_cast<bool*>(arg);
    int s0 = AddrSheet(r.start), s1 = AddrSheet(r.end);
    return hide ? SheetHide(s0, s1) : SheetUnhide(s0, s1);
}

// The columns or the sheets of the range (control 1; the selection when
// left empty) hidden or shown, when choice button 0 is set.
int32_t HideFromDialog(uint16_t action, TriggerControls& c) {
    if (RangeDlgValue(c, 0) == 0) return 0;
    bool hide = action == kActionColumnsHide || action == kActionSheetsHide;
    bool sheets = action == kActionSheetsHide || action == kActionSheetsShow;
    return RangeDlgShown(ForTargets(RangeDlgText(c, 1), sheets ? SheetsHideOf : ColumnsHideOf, &hide));
}

// A page break above the cell pointer's row, when choice button 0 is set;
// check box 1 puts it on every sheet of the file.
int32_t BreakFromDialog(uint16_t action, TriggerControls& c) {
    if (RangeDlgValue(c, 0) == 0) return 0;
    if (action == kActionColumnBreak) return RangeDlgShown(kErrCannotLoad);
    UndoBeginCommand();
    CellAddr next = 0;
    return RangeDlgShown(PageBreakInsert(CellPointerGet(), RangeDlgValue(c, 1) != 0, &next));
}

// ---- Frys titler, Del -------------------------------------------------------------

// Rows, columns or both (controls 0-2) above and left of the cell pointer.
int32_t TitlesFromDialog(TriggerControls& c) {
    static const int kKinds[] = {kTitlesRows, kTitlesColumns, kTitlesBoth};
    int kind = Chosen(c, 0, 3);
    if (kind < 0) return kTriggerFailed;
    return RangeDlgShown(TitlesFreeze(kKinds[kind]));
}

// One above the other or side by side (controls 0-1) at the cell pointer,
// scrolling together (2). A window that cannot be split stays as it is.
int32_t SplitFromDialog(TriggerControls& c) {
    static constexpr int kKinds[] = {kSplitAbove, kSplitSideBySide, kSplitPerspective};
    int kind = Chosen(c, 0, 3);
    if (kind < 0) return kTriggerFailed;
    SplitWindow(kKinds[kind], RangeDlgValue(c, 3) != 0);
    return RangeDlgShown(kErrOk);
}

// ---- Utfør makro -----------------------------------------------------------------

// The macro typed into the field (0), else the name picked from the list (1).
int32_t MacroRunFromDialog(TriggerControls& c) {
    std::string name = Trimmed(RangeDlgText(c, 0, 256));
    if (name.empty() && c.Count() > 1) {
        char item[256] = {};
        int index = c.ListIndex(1);
        if (index >= 0 && c.ListText(1, index, item, sizeof item)) name = item;
    }
    if (name.empty()) return kTriggerFailed;
    ErrCode e = MacroRunByName(name.c_str());
    if (e != kErrOk) return RangeDlgShown(e);
    MacroPlaySoon();
    return 0;
}

// ---- Standardvalg, Internasjonalt: zero display and currency -----------------

// The option lines run as soon as the page is left; an error of theirs
// shows as a macro's does.
int32_t OptionLinesPlayed(ErrCode built) {
    if (built != kErrOk) return RangeDlgShown(built);
    MacroPlaySoon();
    return 0;
}

// The zero field (0): empty shows zeros blank, "0" as numbers, any other
// text instead of them. The field opens with the setting in force; left as
// it was, nothing runs, so the page's other changes stay one undo step.
int32_t ZeroDisplayFromDialog(TriggerControls& c) {
    constexpr uint16_t kPropZeroText = 1;
    std::string typed = RangeDlgText(c, 0, kZeroLabelMax + 1);
    char now[kZeroLabelMax + 1] = {};
    if (PropAccess(kPropZeroText, kPropInfo, now, sizeof now, nullptr, -1) == kErrOk && typed == now) return 0;
    return OptionLinesPlayed(ZeroDisplayRun(typed.c_str()));
}

// The currency list (0): its items are the currencies from number 1 on;
// with none chosen the currency stays as it is.
int32_t CurrencyFromDialog(uint16_t action, TriggerControls& c) {
    int index = c.Count() > 0 ? c.ListIndex(0) : -1;
    if (index < 0) return 0;
    return OptionLinesPlayed(CurrencyOptionRun(action == kActionCurrencySheet, index + 1));
}

}  // namespace

int32_t FrameFormatDialogAction(uint16_t action, TriggerControls& c) {
    switch (action) {
        case 1731:
        case 1732:
            return NumberFormat(action, c);
        case kActionFormatListFill:
        case kActionNumberFormatShow:
            // Two decimals until the user types others.
            ListFillFormatFamilies(c, 0);
            if (c.Count() > 1) c.SetText(1, "2");
            ListFillCurrencies(c, 2);
            // Numerisk format opens on the cell pointer's format: with no
            // family chosen its OK would put no format and say nothing.
            if (action == kActionNumberFormatShow) {
                c.ListChoose(0, FamilyOf(static_cast<uint8_t>(CellAttrWordGet(CellPointerGet()) & kAttrFormatMask)));
            }
            return 1;
        case kActionFontShow:
            return FontShow(c);
        case kActionFontApply:
            return FontApply(c);
        case kActionAlignApply:
            return AlignApply(c);
        case kActionBordersApply:
            return BordersApply(c);
        case kActionColumnsHide:
        case kActionSheetsHide:
        case kActionColumnsShow:
        case kActionSheetsShow:
            return HideFromDialog(action, c);
        case kActionRowBreak:
        case kActionColumnBreak:
            return BreakFromDialog(action, c);
        case kActionTitlesFreeze:
            return TitlesFromDialog(c);
        case kActionWindowSplit:
            return SplitFromDialog(c);
        case kActionMacroRun:
            return MacroRunFromDialog(c);
        case kActionNamesListFill:
            ListFillRangeNames(c, 0);
            return 1;
        case kActionStyleDefine:
            return StyleDefine(c);
        case kActionStyleApply:
            return StyleApply(c);
        case kActionStylesListFill:
            ListFillNamedStyles(c, 0);
            return 1;
        case kActionSheetDefaults:
            return SheetDefaults(c);
        case kActionFillApply:
            return FillApply(c);
        case kActionZeroDisplay:
            return ZeroDisplayFromDialog(c);
        case kActionCurrencyProgram:
        case kActionCurrencySheet:
            return CurrencyFromDialog(action, c);
        default:
            return kFrameActionUnknown;
    }
}
