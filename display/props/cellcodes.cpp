// The cell-format property codes: what each one reads of a cell's style
// record, font and attribute word, and what it answers when the selected
// cells differ. One table row per code; the scan compares the row's value.
#include <cstring>
#include <initializer_list>

#include "display/props/access.h"
#include "display/views/windowview.h"
#include "model/attrs/fonttable.h"

namespace {

// Low byte first: bytes 0x34, 0x12 at `at` give 0x1234. The byte at `at + 1` is read too, so `at`
// can be at most 12 in a 14-byte record.
uint16_t Word(const uint8_t* s, int at) { return static_cast<uint16_t>(s[at] | s[at + 1] << 8); }
int FontNumber(const uint8_t* s) { return Word(s, 0) & 0x0FFF; }

// Font numbers below 32 carry bold in bit 3 of the number itself, so they answer even when the
// font slot is free. From 32 up the font's own flag decides, and a free slot reads as not bold.
// Number 10 (8 + 2) is bold, 18 (16 + 2) is not.
bool Bold(const uint8_t* s, const FmtFontDesc* f) {
    int n = FontNumber(s);
    if (n >= 32) return f != nullptr && (f->styleFlags & kFontBold) != 0;
    return (n & 0x08) != 0;
}
// The same split as Bold, with bit 4 of the number: 18 is italic, 10 is not, 24 is both.
bool Italic(const uint8_t* s, const FmtFontDesc* f) {
    int n = FontNumber(s);
    if (n >= 32) return f != nullptr && (f->styleFlags & kFontItalic) != 0;
    return (n & 0x10) != 0;
}
// The top three bits of the word that also holds the font number; 0 means no underline.
int UnderlineField(const uint8_t* s) { return Word(s, 0) >> 13; }

// Border kinds 1-4 and colours, as the record's bit fields hold them.
int Border1(const uint8_t* s) { return s[11] & 0x0F; }
int Border2(const uint8_t* s) { return s[10] >> 4; }
int Border3(const uint8_t* s) { return s[10] & 0x0F; }
int Border4(const uint8_t* s) { return (s[9] >> 2) & 0x0F; }
// These five bits straddle bytes 8 and 9. With byte 8 = 0xA3 and byte 9 = 0x02 the word is 0x02A3,
// which gives 21 here, while Colour879 takes 3 from the low bits of the same byte 8.
int Colour878(const uint8_t* s) { return (Word(s, 8) >> 5) & 0x1F; }
int Colour879(const uint8_t* s) { return s[8] & 0x1F; }
int Colour880(const uint8_t* s) { return (s[7] >> 2) & 0x1F; }
int Colour881(const uint8_t* s) { return (Word(s, 6) >> 5) & 0x1F; }

int DefaultText() { return StyleDefaultsGet().textColour & 0xFF; }
int DefaultBackground() { return StyleDefaultsGet().backgroundColour & 0xFF; }

// Gives each reader the FmtScanValue signature, so that it can stand in the table and be handed to
// the scan as its comparison.
#define V(name) int32_t name(AttrWord w, const uint8_t* s, const FmtFontDesc* f)
#define UNUSED (void)w, (void)s, (void)f

V(FontSize) { UNUSED; return f != nullptr ? f->size : -1; }
V(FontOrientation) { UNUSED; return f != nullptr ? f->orientationCode >> 5 : 0; }
// Codes other than 4 are answered as they stand. Code 4 takes the escapement in tenths of a
// degree: 300 answers 30, while 9 divides down to 0 and answers 45.
V(FontAngle) {
    UNUSED;
    if (f == nullptr) return 0;
    int code = f->orientationCode >> 5;
    if (code != 4) return code;
    // A custom angle of 0 reads as the mixed answer.
    return f->escapement / 10 != 0 ? f->escapement / 10 : 45;
}
V(FontBold) { UNUSED; return Bold(s, f) ? 1 : 0; }
V(FontItalic) { UNUSED; return Italic(s, f) ? 1 : 0; }
V(Underlined) { UNUSED; return UnderlineField(s) != 0 ? 1 : 0; }
// Kinds are answered from 0, so "no underline" and the first kind both give 0; code 803 tells them
// apart.
V(UnderlineKind) { UNUSED; int u = UnderlineField(s); return u != 0 ? u - 1 : 0; }
V(FontColour) {
    UNUSED;
    if (f != nullptr && (f->colourFlags & 1) != 0) return f->textColour;
    return DefaultText();
}
// Computes the same value as FontColour. The difference lies in the table: 805 compares the whole
// selection, 807 answers from the first cell.
V(FontColourOwn) {
    UNUSED;
    if (f != nullptr && (f->colourFlags & 1) != 0) return f->textColour;
    return DefaultText();
}
// The underline tested here is the font's own style flag, not the field of the style record that
// codes 803 and 804 read.
V(Plain) {
    UNUSED;
    bool underline = f != nullptr && (f->styleFlags & kFontUnderline) != 0;
    return !Bold(s, f) && !Italic(s, f) && !underline ? 1 : 0;
}
V(NegativeBit) {
    UNUSED;
    return (w & kAttrNegative) != 0 ? 1 : 0;
}
// The four kinds are joined before the test, since | binds tighter than ?:, so one nonzero kind is
// enough for 2. Cells with different borders therefore still compare equal.
V(AnyBorder) { UNUSED; return Border1(s) | Border2(s) | Border3(s) | Border4(s) ? 2 : 0; }
V(HasBorder1) { UNUSED; return Border1(s) != 0 ? 1 : 0; }
V(HasBorder2) { UNUSED; return Border2(s) != 0 ? 1 : 0; }
V(HasBorder3) { UNUSED; return Border3(s) != 0 ? 1 : 0; }
V(HasBorder4) { UNUSED; return Border4(s) != 0 ? 1 : 0; }
V(Byte6Bit4) { UNUSED; return (s[6] >> 4) & 1; }
V(Byte6Bit3) { UNUSED; return (s[6] >> 3) & 1; }
V(Byte6Bit0) { UNUSED; return s[6] & 1; }
// The record numbers alignments differently from the answers: 2 and 3 change places and 5 becomes
// 4. Byte 5 = 0x08 holds 2 and answers 3; the values not listed answer 0.
V(Alignment) {
    UNUSED;
    switch ((s[5] >> 2) & 7) {
        case 1: return 1;
        case 2: return 3;
        case 3: return 2;
        case 5: return 4;
        default: return 0;
    }
}
V(Vertical) { UNUSED; int v = s[5] & 3; return v == 1 || v == 2 ? v : 0; }
// Takes the first border that is set, in the order 1 to 4, and counts its kind from 0: kinds 0, 0,
// 3, 1 answer 2. No border at all also answers 0.
V(FirstBorderKind) {
    UNUSED;
    for (int k : {Border1(s), Border2(s), Border3(s), Border4(s)})
        if (k != 0) return k - 1;
    return 0;
}
// Bits 1 and 0 of byte 4 tell whether bytes 2 and 3 hold colours of the cell's own; otherwise the
// style defaults answer.
V(TextColour) { UNUSED; return (s[4] & 2) != 0 ? s[2] : DefaultText(); }
V(BackColour) { UNUSED; return (s[4] & 1) != 0 ? s[3] : DefaultBackground(); }
V(Pattern) { UNUSED; int p = s[4] >> 2; return p == 0 ? 2 : p; }
V(FirstBorderColour) {
    UNUSED;
    for (int c : {Colour878(s), Colour879(s), Colour880(s), Colour881(s)})
        if (c != 0) return c;
    return 0;
}
// No border gives -1, which reaches the caller as the word 0xFFFF, the same word a mixed selection
// gives.
V(Kind1) { UNUSED; return Border1(s) - 1; }
V(Kind2) { UNUSED; return Border2(s) - 1; }
V(Kind4) { UNUSED; return Border4(s) - 1; }
V(Kind3) { UNUSED; return Border3(s) - 1; }
V(C878) { UNUSED; return Colour878(s); }
V(C879) { UNUSED; return Colour879(s); }
V(C880) { UNUSED; return Colour880(s); }
V(C881) { UNUSED; return Colour881(s); }

#undef V
#undef UNUSED

// How a code is answered: by a scan over the selection (its mixed value),
// or from the first cell alone.
enum Reach : uint8_t { kScan, kFirst };

// `mixed` is read for kScan rows alone; in kFirst rows its 0 has no effect.
struct CellCode {
    uint16_t code;
    FmtScanValue value;
    Reach reach;
    int16_t mixed;
};

const CellCode kCellCodes[] = {
    {529, FontSize, kScan, -1},          {530, FontAngle, kScan, 45},      {801, FontBold, kScan, 2},
    {802, FontItalic, kScan, 2},         {803, Underlined, kScan, 2},       {804, UnderlineKind, kScan, -1},
    {805, FontColour, kScan, -1},        {806, Plain, kScan, 2},            {807, FontColourOwn, kFirst, 0},
    {849, NegativeBit, kScan, 2},        {850, AnyBorder, kScan, 2},        {865, AnyBorder, kScan, 2},
    {851, HasBorder1, kScan, 2},         {852, HasBorder2, kScan, 2},       {853, HasBorder3, kScan, 2},
    {854, HasBorder4, kScan, 2},         {855, Byte6Bit4, kScan, 2},        {856, Alignment, kScan, -1},
    {857, Byte6Bit3, kScan, 2},          {858, Vertical, kScan, -1},        {859, Byte6Bit0, kScan, 2},
    {861, FirstBorderKind, kFirst, 0},   {862, TextColour, kScan, -1},      {863, BackColour, kScan, -1},
    {864, Pattern, kScan, -1},           {866, FirstBorderColour, kFirst, 0}, {870, FontOrientation, kScan, -1},
    {871, TextColour, kFirst, 0},        {872, BackColour, kFirst, 0},      {873, Pattern, kFirst, 0},
    {874, Kind1, kScan, -1},             {875, Kind2, kScan, -1},           {876, Kind4, kScan, -1},
    {877, Kind3, kScan, -1},             {878, C878, kScan, -1},            {879, C879, kScan, -1},
    {880, C880, kScan, -1},              {881, C881, kScan, -1},
};

const CellCode* Find(uint16_t code) {
    for (const CellCode& c : kCellCodes)
        if (c.code == code) return &c;
    return nullptr;
}

// The face name is compared by its text.
int32_t FaceHash(AttrWord, const uint8_t*, const FmtFontDesc* f) {
    // Cells whose font slots are free compare equal to one another.
    if (f == nullptr) return 0;
    uint32_t h = 2166136261u;
    // Stops at 32 bytes because a full face name has no terminator.
    for (int i = 0; i < 32 && f->face[i] != 0; ++i) h = (h ^ static_cast<uint8_t>(f->face[i])) * 16777619u;
    return static_cast<int32_t>(h);
}

}  // namespace

// Code 65 answers a text; the others answer a word. Codes outside the table end in an error.
ErrCode FmtCellCodeAnswer(uint16_t code, FmtOut& out) {
    bool multiple = false;
    RangeRecord range = FmtScanRange(&multiple);
    FmtScanState state;
    if (code == 65) {
        if (multiple) {
            FmtSelScan(1, &state, FaceHash);
            // Differing faces leave the caller's buffer untouched and still answer 0, so the
            // caller must fill it beforehand to notice.
            if (state.mixed) return kErrOk;
        } else {
            // No comparison is needed for a single cell; this just fills in state.font.
            FmtSelScanInit(range, &state, nullptr);
        }
        return out.Text(state.font != nullptr ? FmtFaceOf(state.font).c_str() : "");
    }
    if (code == 867 || code == 868 || code == 869) {
        // Range frames belong to the drawing layer, which draws none yet:
        // no selected range has one.
        return out.Word(0);
    }
    const CellCode* c = Find(code);
    if (c == nullptr) {
        // The word is cleared as well, so a caller that ignores the error reads 0.
        out.Word(0);
        return kErrFontNotSet;
    }
    if (c->reach == kScan && multiple) {
        FmtSelScan(0, &state, c->value);
        if (state.mixed) return out.Word(static_cast<uint16_t>(c->mixed));
        return out.Word(static_cast<uint16_t>(state.first));
    }
    // Reached by kFirst codes and when there is no selection entry: the value comes from the first
    // cell of the range.
    FmtSelScanInit(range, &state, c->value);
    int32_t v = state.first;
    // Without a selection entry code 855 answers its mixed value, whatever the bit holds.
    if (code == 855 && !multiple) v = 2;
    return out.Word(static_cast<uint16_t>(v));
}
