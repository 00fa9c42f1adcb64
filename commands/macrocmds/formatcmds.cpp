// Style and format commands on ranges: fonts, orientation, alignment,
// colours and pattern, borders, named styles, number formats, protection
// and column widths.
//
// A style or font change is built as two records, the new values and a
// keep-mask of the same size (all ones at first): each setter writes its
// field and clears that field's mask bits, so that applying the pair
// changes nothing else of a cell. Every setter runs before anything is
// applied: a value out of range leaves every target as it was.
#include <cstring>

#include "commands/macrocmds/common.h"
#include "core/files/openfiles.h"
#include "display/paint/fitwidth.h"
#include "model/attrs/attrs.h"
#include "model/attrs/layer.h"
#include "model/attrs/fmtcmds.h"
#include "model/attrs/fontattrs.h"
#include "model/numbers/intl.h"
#include "model/numbers/numfmt.h"
#include "model/views/collayout.h"
#include "model/views/rowfit.h"

namespace macrocmds {
namespace {

constexpr int kPointSizeMax = 999;
constexpr int kColourMax = 255;
constexpr int kPatternMax = 63;
constexpr int kDecimalsMax = 15;
constexpr int kAngleDefault = 45;

// Style record fields (byte offsets).
constexpr int kStyleUnderlineByte = 1;      // bits 5-7: underline style of cells
constexpr uint8_t kStyleUnderlineBits = 0xE0;
constexpr int kStylePatternColour = 2;
constexpr int kStyleBackground = 3;
constexpr int kStyleFillByte = 4;           // bit 0 background given, bit 1 pattern colour given, bits 2-7 pattern
constexpr int kStyleAlignByte = 5;          // bits 0-1 vertical, 2-4 horizontal
constexpr int kStyleFlowByte = 6;           // bit 0 wrap, bit 3 over columns

// Font orientation byte: bits 5-7 the orientation choice.
constexpr uint8_t kOrientationBits = 0xE0;
constexpr int kOrientationAngle = 4;

ErrCode ApplyChange(const RangeRecord& r, void* ctx) {
    const AttrRecordChange& c = *static_cast<const AttrRecordChange*>(ctx);
    if (ErrCode err = RangeAttrRecordsSet(r, c.masks, c.values, 1)) return err;
    return ModelFitRowHeights(r, 0, 1);
}

ErrCode Apply(AttrRecordChange& c, int rangeArg) { return ForEachTarget(rangeArg, ApplyChange, &c); }

// A value argument bounded by [0, maximum]; `absent` when not given.
ErrCode Bounded(int arg, int maximum, int absent, int* out) {
    *out = Int(arg, absent);
    return *out < 0 || *out > maximum ? kErrFontNotSet : kErrOk;
}

void FontSize(AttrRecordChange& c, int size) {
    c.FontMask().size = 0;
    c.FontMask().lineSize = 0;
    c.Font().size = static_cast<int16_t>(size);
    c.Font().lineSize = static_cast<int16_t>(size);
}

ErrCode SizeArg(AttrRecordChange& c, int arg) {
    const int size = Int(arg, 0);
    if (size < 1 || size > kPointSizeMax) return kErrFontNotSet;
    FontSize(c, size);
    return kErrOk;
}

ErrCode CmdFontSize() {
    AttrRecordChange c;
    if (ErrCode err = SizeArg(c, 0)) return err;
    return Apply(c, 1);
}

// Cells keep the underline style in their style record, so that the
// font's own underline bit is left alone: style argument 0..6 is stored
// as 1..7, 1 when none is given.
ErrCode Underline(AttrRecordChange& c, bool on, int styleArg) {
    int style = 0;
    if (on) {
        style = Int(styleArg, 0) + 1;
        if (style < 1 || style > 7) return kErrFontNotSet;
    }
    c.Style(kStyleUnderlineByte, kStyleUnderlineBits, static_cast<uint8_t>(style << 5));
    return kErrOk;
}

void Typeface(AttrRecordChange& c, const char* face) {
    if (face == nullptr || *face == 0) return;
    std::memset(c.FontMask().face, 0, sizeof c.masks.font.face);
    std::memset(c.Font().face, 0, sizeof c.values.font.face);
    std::strncpy(c.Font().face, face, sizeof c.values.font.face - 1);
}

void Family(AttrRecordChange& c, int family) {
    static constexpr uint8_t kPitchFamily[] = {0x50, 0x00, 0x30, 0x10, 0x40, 0x20};
    static constexpr uint8_t kFamilyCode[] = {255, 255, 2, 1, 255, 0};
    const int i = family >= 0 && family < 6 ? family : 1;
    c.FontMask().pitchFamily = 0;
    c.FontMask().familyCode = 0;
    c.Font().pitchFamily = kPitchFamily[i];
    c.Font().familyCode = kFamilyCode[i];
}

void Charset(AttrRecordChange& c, int set) {
    static constexpr uint8_t kCharset[] = {0, 255, 2, 128, 136, 129};
    c.FontMask().charset = 0;
    c.Font().charset = set >= 0 && set < 6 ? kCharset[set] : 1;
    // A symbol set draws with its own glyphs whatever the family.
    if (c.values.font.charset == 2) {
        c.FontMask().familyCode = 0;
        c.Font().familyCode = 3;
    }
}

// [typeface];[size];[bold];[italic];[underline];[range];[underline_style];
// [font_family];[character_set]: every given part at once.
ErrCode CmdFont() {
    AttrRecordChange c;
    Typeface(c, Given(0) ? Arg(0).text : nullptr);
    if (Given(1)) {
        if (ErrCode err = SizeArg(c, 1)) return err;
    }
    if (Given(2)) c.FontFlag(kFontBold, Int(2, 0) != 0);
    if (Given(3)) c.FontFlag(kFontItalic, Int(3, 0) != 0);
    if (Given(4)) {
        if (ErrCode err = Underline(c, Int(4, 0) != 0, 6)) return err;
    }
    if (Given(7)) Family(c, Int(7, 1));
    if (Given(8)) Charset(c, Int(8, 0));
    return Apply(c, 5);
}

// Every cell's font back to the font of its sheet's default style.
ErrCode FontResetApply(const RangeRecord& r, void*) {
    FmtFontDesc font;
    CellStyleAccess(r.start, SheetAttrDefault(AddrSheet(r.start)), false, nullptr, &font, nullptr);
    AttrRecordChange c;
    c.masks.word = kAttrFontMerge;
    std::memset(static_cast<void*>(&c.masks.font), 0, sizeof c.masks.font);
    c.values.font = font;
    return ApplyChange(r, &c);
}

ErrCode CmdFontReset() { return ForEachTarget(0, FontResetApply, nullptr); }

// Bold, italic or underline on or off.
ErrCode CmdFontAttribute() {
    constexpr int kBold = 0, kItalic = 1, kUnderline = 2;
    const int attribute = Keyword(0, kBold);
    const bool on = (Int(1, 0) & 1) != 0;
    AttrRecordChange c;
    if (attribute == kBold || attribute == kItalic) {
        c.FontFlag(attribute == kBold ? kFontBold : kFontItalic, on);
    } else if (attribute == kUnderline) {
        if (ErrCode err = Underline(c, on, 3)) return err;
    } else {
        return kErrFontNotSet;
    }
    return Apply(c, 2);
}

// Typeface, with the family and character set when given.
ErrCode CmdTypeface() {
    AttrRecordChange c;
    Typeface(c, Arg(0).text);
    if (Given(2)) Family(c, Int(2, 1));
    if (Given(3)) Charset(c, Int(3, 0));
    if ((c.masks.word & kAttrFontMerge) == 0) return kErrOk;
    return Apply(c, 1);
}

// Normal, stacked, rotated 90 or 270 degrees, or by an angle of 1..90.
ErrCode CmdOrientation() {
    const int orientation = Int(0, 0);
    if (orientation < 0 || orientation > kOrientationAngle) return kErrFontNotSet;
    int tenths = 0;
    if (orientation == kOrientationAngle) {
        const int angle = Int(1, kAngleDefault);
        if (angle < 1 || angle > 90) return kErrFontNotSet;
        tenths = angle * 10;
    }
    AttrRecordChange c;
    c.FontMask().orientationCode = static_cast<uint8_t>(~kOrientationBits);
    c.FontMask().escapement = 0;
    c.FontMask().orientation = 0;
    c.Font().orientationCode = static_cast<uint8_t>(orientation << 5);
    c.Font().escapement = static_cast<int16_t>(tenths);
    c.Font().orientation = static_cast<int16_t>(tenths);
    return Apply(c, 2);
}

// Horizontal alignment by keyword, text over columns, wrapped text.
ErrCode CmdAlignHorizontal() {
    constexpr int kUnchanged = 4;
    static constexpr uint8_t kCodes[] = {1, 2, 3, 5, 0, 0};
    const int keyword = Keyword(0, kUnchanged);
    AttrRecordChange c;
    if (keyword != kUnchanged) c.Style(kStyleAlignByte, 0x1C, static_cast<uint8_t>(kCodes[keyword % 6] << 2));
    if (Given(2)) c.Style(kStyleFlowByte, 0x08, Int(2, 0) != 0 ? 0x08 : 0);
    if (Given(3)) {
        // Wrapped text only goes with left, right or centred text, and
        // always stands upright.
        if (keyword > 2 && keyword != kUnchanged) return kErrFontNotSet;
        c.Style(kStyleFlowByte, 0x01, Int(3, 0) != 0 ? 0x01 : 0);
        c.FontMask().orientationCode = static_cast<uint8_t>(~kOrientationBits);
        c.FontMask().escapement = 0;
        c.FontMask().orientation = 0;
    }
    return Apply(c, 1);
}

ErrCode CmdAlignVertical() {
    static constexpr uint8_t kCodes[] = {2, 1, 0};
    const int keyword = Keyword(0, 2);
    AttrRecordChange c;
    c.Style(kStyleAlignByte, 0x03, kCodes[keyword % 3]);
    return Apply(c, 1);
}

ErrCode TextColour(AttrRecordChange& c, int arg) {
    int colour = 0;
    if (ErrCode err = Bounded(arg, kColourMax, 0, &colour)) return err;
    c.FontMask().textColour = 0;
    c.FontMask().colourFlags = static_cast<uint8_t>(~1u);
    c.Font().textColour = static_cast<uint8_t>(colour);
    c.Font().colourFlags = 1;
    return kErrOk;
}

// Background or pattern colour, with its "given" flag.
ErrCode FillColour(AttrRecordChange& c, int arg, int byte, uint8_t givenBit) {
    int value = 0;
    if (ErrCode err = Bounded(arg, kColourMax, 0, &value)) return err;
    c.Style(byte, 0xFF, static_cast<uint8_t>(value));
    c.Style(kStyleFillByte, givenBit, givenBit);
    return kErrOk;
}

ErrCode Pattern(AttrRecordChange& c, int arg) {
    int value = 0;
    if (ErrCode err = Bounded(arg, kPatternMax, 0, &value)) return err;
    c.Style(kStyleFillByte, 0xFC, static_cast<uint8_t>(value << 2));
    return kErrOk;
}

// value;[range]: one field alone.
template <ErrCode (*Set)(AttrRecordChange&, int)>
ErrCode OneField() {
    AttrRecordChange c;
    if (ErrCode err = Set(c, 0)) return err;
    return Apply(c, 1);
}

ErrCode PatternColourArg(AttrRecordChange& c, int arg) { return FillColour(c, arg, kStylePatternColour, 0x02); }
ErrCode BackgroundArg(AttrRecordChange& c, int arg) { return FillColour(c, arg, kStyleBackground, 0x01); }

struct ColoursRequest {
    AttrRecordChange change;
    bool styled = false;
    int negatives = -1;   // -1 not given
};

ErrCode ColoursApply(const RangeRecord& r, void* ctx) {
    ColoursRequest& q = *static_cast<ColoursRequest*>(ctx);
    if (q.styled) {
        if (ErrCode err = ApplyChange(r, &q.change)) return err;
    }
    if (q.negatives < 0) return kErrOk;
    PendingNegativeSet(q.negatives != 0);
    return RangeApplyPendingFormat(r);
}

// [background_color];[pattern];[pattern_color];[text_color];[negatives];[range]
ErrCode CmdColours() {
    ColoursRequest q;
    struct Field {
        int arg;
        ErrCode (*set)(AttrRecordChange&, int);
    };
    const Field fields[] = {{0, BackgroundArg}, {1, Pattern}, {2, PatternColourArg}, {3, TextColour}};
    for (const Field& f : fields) {
        if (!Given(f.arg)) continue;
        if (ErrCode err = f.set(q.change, f.arg)) return err;
        q.styled = true;
    }
    if (Given(4)) q.negatives = Int(4, 0) != 0 ? 1 : 0;
    return ForEachTarget(5, ColoursApply, &q);
}

// ---- borders ----

// One edge of a cell's style record: a 4-bit style nibble (line style + 1,
// 0 no line) and a 5-bit colour field, each somewhere in the words at
// bytes 6, 8 and 10.
struct EdgeField {
    int styleWord;
    int styleShift;
    int colourWord;
    int colourShift;
};
constexpr EdgeField kEdgeRight{10, 4, 8, 0};
constexpr EdgeField kEdgeTop{10, 0, 6, 10};
constexpr EdgeField kEdgeLeft{10, 8, 8, 5};
constexpr EdgeField kEdgeBottom{8, 10, 6, 5};

void WordBits(AttrRecordChange& c, int word, uint16_t bits, uint16_t value) {
    c.Style(word, static_cast<uint8_t>(bits), static_cast<uint8_t>(value));
    c.Style(word + 1, static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(value >> 8));
}

struct BorderSetting {
    bool display;
    int colour;   // -1 not given
    int style;    // -1 not given
};

void Edge(AttrRecordChange& c, const EdgeField& e, const BorderSetting& b) {
    const uint16_t styleBits = static_cast<uint16_t>(0x0F << e.styleShift);
    const uint16_t colourBits = static_cast<uint16_t>(0x1F << e.colourShift);
    if (!b.display) {
        WordBits(c, e.styleWord, styleBits, 0);
        WordBits(c, e.colourWord, colourBits, 0);
        return;
    }
    int style = b.style;
    int colour = b.colour;
    if (style < 0 && colour < 0) {
        style = 0;
        colour = 0;
    }
    if (style >= 0) WordBits(c, e.styleWord, styleBits, static_cast<uint16_t>((style + 1) << e.styleShift));
    if (colour >= 0) WordBits(c, e.colourWord, colourBits, static_cast<uint16_t>(colour << e.colourShift));
}

struct BorderRequest {
    int keyword;
    BorderSetting setting;
};

ErrCode BorderPart(const RangeRecord& r, const EdgeField& e, const BorderSetting& b) {
    AttrRecordChange c;
    Edge(c, e, b);
    return ApplyChange(r, &c);
}

ErrCode BorderApply(const RangeRecord& r, void* ctx) {
    const BorderRequest& q = *static_cast<const BorderRequest*>(ctx);
    constexpr int kOutline = 0, kAll = 1, kRight = 2, kLeft = 3, kTop = 4, kBottom = 5, kGrid = 6, kTop2 = 7, kLeft2 = 8;
    const int c0 = AddrColumn(r.start), c1 = AddrColumn(r.end);
    const int r0 = AddrRow(r.start), r1 = AddrRow(r.end);
    const int s0 = AddrSheet(r.start), s1 = AddrSheet(r.end);
    auto sub = [&](int fc, int fr, int lc, int lr) { return RangeMake(AddrMake(fc, fr, s0), AddrMake(lc, lr, s1)); };
    switch (q.keyword) {
    case kOutline:
    case kAll:
        // Each edge of the range through its own row or column of cells.
        if (ErrCode err = BorderPart(sub(c0, r0, c0, r1), kEdgeLeft, q.setting)) return err;
        if (ErrCode err = BorderPart(sub(c1, r0, c1, r1), kEdgeRight, q.setting)) return err;
        if (ErrCode err = BorderPart(sub(c0, r0, c1, r0), kEdgeTop, q.setting)) return err;
        return BorderPart(sub(c0, r1, c1, r1), kEdgeBottom, q.setting);
    case kGrid: {
        AttrRecordChange c;
        for (const EdgeField* e : {&kEdgeBottom, &kEdgeTop, &kEdgeLeft, &kEdgeRight}) Edge(c, *e, q.setting);
        return ApplyChange(r, &c);
    }
    case kRight: return BorderPart(r, kEdgeRight, q.setting);
    case kLeft:
    case kLeft2: return BorderPart(r, kEdgeLeft, q.setting);
    case kTop:
    case kTop2: return BorderPart(r, kEdgeTop, q.setting);
    case kBottom: return BorderPart(r, kEdgeBottom, q.setting);
    default: return kErrFontNotSet;
    }
}

// border;display;[range];[color];[style]
ErrCode CmdBorder() {
    BorderRequest q{Keyword(0, 0), {Int(1, 1) != 0, Int(3, -1), Int(4, -1)}};
    if (q.setting.colour > 15 || q.setting.style > 7 || (Given(3) && q.setting.colour < 0) ||
        (Given(4) && q.setting.style < 0)) {
        return kErrFontNotSet;
    }
    return ForEachTarget(2, BorderApply, &q);
}

// ---- named styles ----

ErrCode NamedStyleApply(const RangeRecord& r, void* ctx) {
    const uint16_t index = *static_cast<const uint16_t*>(ctx);
    return RangeSetAttrEx(r, kAttrStyleMask | kAttrStyleSet, AttrWithStyle(0, index), 1);
}

// style_name;[range]: the cells take the file's named style of that name.
ErrCode CmdNamedStyle() {
    const char* name = Arg(0).text != nullptr ? Arg(0).text : "";
    const FileId file = FileCurrent();
    const FmtLayerRecord* layer = file >= 0 ? FmtLayerOfFile(file) : nullptr;
    uint16_t index = 0;
    for (uint16_t i = 0; layer != nullptr && i < kFmtStyleCount; ++i) {
        const char* bare = FmtStyleBareName(layer, i + 1);
        if (bare[0] != 0 && std::strcmp(bare, name) == 0) {
            index = static_cast<uint16_t>(i + 1);
            break;
        }
    }
    if (index == 0) return kErrFontNotSet;
    return ForEachTarget(1, NamedStyleApply, &index);
}

// ---- number formats and protection through the pending format ----

ErrCode ApplyPending(const RangeRecord& r, void*) { return RangeApplyPendingFormat(r); }

// Format keywords in the order of their run: the codes they stand for.
constexpr uint8_t kFormatCodes[] = {
    kFmtAutomatic,     kFmtCurrency,     kFmtFixed,         kFmtScientific,  kFmtComma,         kFmtGeneral,
    kFmtPlusMinus,     kFmtPercent,      kFmtText,          kFmtHidden,      kFmtLabel,         kFmtDayMonthYear,
    kFmtDayMonth,      kFmtMonthYear,    kFmtDateIntlLong,  kFmtDateIntlShort, kFmtTime12Sec,   kFmtTime12,
    kFmtTimeIntlLong,  kFmtTimeIntlShort, kFmtCurrency,     kFmtDayMonthYear,
};

bool TakesDecimals(uint8_t code) { return code < 0x50 && (code & 0x0F) == 0; }

// [format];[decimals];[parentheses];[range];[currency], the two latter
// at other places in the long form.
ErrCode NumberFormat(int parensArg, int rangeArg, int currencyArg) {
    g_pendingFormat = PendingFormat{};
    if (Given(0)) {
        const int keyword = Keyword(0, 0);
        if (keyword < 0 || keyword >= static_cast<int>(sizeof kFormatCodes)) return kErrFontNotSet;
        const uint8_t code = kFormatCodes[keyword];
        int decimals = 2;
        if (code == kFmtCurrency) {
            PendingCurrencySet(Given(currencyArg) ? Keyword(currencyArg, 0) + 1 : 0);
            decimals = g_pendingFormat.defaultDecimals;
        } else {
            PendingFormatSet(code);
        }
        if (TakesDecimals(code)) {
            decimals = Int(1, decimals);
            if (decimals < 0) return kErrValueBelowMinimum;
            if (decimals > kDecimalsMax) return kErrValueAboveMaximum;
            PendingFormatDecimals(static_cast<uint32_t>(decimals));
        }
    }
    if (Given(parensArg)) {
        g_pendingFormat.mask |= 0x1200;
        g_pendingFormat.value =
            static_cast<uint16_t>((g_pendingFormat.value & ~0x200) | (Int(parensArg, 0) != 0 ? 0x200 : 0));
    }
    if (g_pendingFormat.mask == 0) return kErrOk;
    return ForEachTarget(rangeArg, ApplyPending, nullptr);
}

ErrCode CmdNumberFormat() { return NumberFormat(2, 3, 4); }
ErrCode CmdNumberFormatLong() { return NumberFormat(3, 6, 7); }

ErrCode CmdFormatReset() {
    PendingFormatReset();
    return ForEachTarget(0, ApplyPending, nullptr);
}

ErrCode Protect(bool on) {
    PendingProtectSet(on);
    return ForEachTarget(0, ApplyPending, nullptr);
}
ErrCode CmdProtect() { return Protect(true); }
ErrCode CmdUnprotect() { return Protect(false); }

// ---- column widths ----

struct Width {
    int width;   // 0: back to the sheet's default
};

ErrCode WidthApply(const RangeRecord& r, void* ctx) {
    const int width = static_cast<const Width*>(ctx)->width;
    const int s0 = AddrSheet(r.start), s1 = AddrSheet(r.end);
    const int c0 = AddrColumn(r.start), c1 = AddrColumn(r.end);
    return width == 0 ? ColWidthReset(s0, s1, c0, c1) : ColWidthSet(s0, s1, c0, c1, static_cast<uint8_t>(width));
}

ErrCode CmdColumnWidth() {
    Width w{Int(0, 0)};
    if (w.width < 0) w.width = 0;
    if (w.width > kColWidthMax) return kErrValueAboveMaximum;
    return ForEachTarget(1, WidthApply, &w);
}

ErrCode CmdColumnWidthReset() {
    Width w{0};
    return ForEachTarget(0, WidthApply, &w);
}

// Each target's columns as wide as their widest entry shows on screen.
ErrCode FitApply(const RangeRecord& r, void*) {
    return ColumnsFitWidest(AddrSheet(r.start), AddrSheet(r.end), AddrColumn(r.start), AddrColumn(r.end));
}

ErrCode CmdColumnWidthFit() { return ForEachTarget(0, FitApply, nullptr); }

}  // namespace

void FormatCommandsInstall() {
    CmdBodySet(3762, CmdFont);
    CmdBodySet(3763, CmdFontAttribute);
    CmdBodySet(3764, CmdFontReset);
    CmdBodySet(3776, CmdFontAttribute);
    CmdBodySet(3765, CmdOrientation);
    CmdBodySet(3766, CmdFontSize);
    CmdBodySet(3767, CmdTypeface);
    CmdBodySet(3768, OneField<TextColour>);
    CmdBodySet(3769, OneField<PatternColourArg>);
    CmdBodySet(3770, OneField<BackgroundArg>);
    CmdBodySet(3771, OneField<Pattern>);
    CmdBodySet(3772, CmdAlignHorizontal);
    CmdBodySet(3773, CmdAlignHorizontal);
    CmdBodySet(3774, CmdAlignVertical);
    CmdBodySet(3775, CmdBorder);
    CmdBodySet(3781, CmdColours);
    CmdBodySet(3880, CmdNamedStyle);
    CmdBodySet(3921, CmdNumberFormatLong);
    CmdBodySet(3922, CmdFormatReset);
    CmdBodySet(3923, CmdNumberFormat);
    CmdBodySet(3924, CmdFormatReset);
    CmdBodySet(3925, CmdColumnWidth);
    CmdBodySet(3926, CmdColumnWidthFit);
    CmdBodySet(3927, CmdColumnWidthReset);
    CmdBodySet(3928, CmdProtect);
    CmdBodySet(3929, CmdUnprotect);
    CmdBodySet(3930, CmdProtect);
    CmdBodySet(3931, CmdUnprotect);
}

}  // namespace macrocmds
