/*
 * Translates the packed style record of a cell into display fields or into the 32-bit word, and a
 * word back into a record. The two readers take the same bits of the record, but the word has less
 * room: ten border styles shrink to four codes, 64 patterns to four shades and palette colours to
 * eight codes, so a trip through the word loses detail. Text colour belongs to the font and not to
 * the record, which is why the way back may have to find or add a font. Choosing between two
 * neighbouring borders is separate and rests on two rank tables.
 */
#include "display/paint/cellattrs.h"

#include <cstring>

#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/stylepool.h"

namespace {

const uint8_t kShade[64] = {
    0, 3, 0, 1, 2, 1, 1, 2, 2, 2, 1, 1, 2, 1, 1, 2,  //
    1, 2, 1, 2, 2, 2, 1, 1, 2, 3, 2, 2, 2, 1, 1, 1,  //
    1, 1, 0, 2, 2, 1, 1, 1, 1, 2, 2, 2, 1, 2, 2, 1,  //
    1, 2, 2, 2, 1, 2, 2, 2, 1, 2, 0, 0, 2, 2, 2, 2,
};
// The patterns shade levels 1, 2 and 3 come back as.
const uint8_t kShadePattern[4] = {0, 3, 4, 1};

// A higher rank is stronger. Styles 1 to 8 have ranks of their own, so a tie means the same style
// on both sides or a pairing of the rank 0 styles, 0 and 9.
const uint8_t kBorderRank[10] = {0, 6, 8, 7, 2, 1, 5, 4, 3, 0};
const uint8_t kBorderColorRank[16] = {32, 0, 23, 20, 29, 18, 22, 19, 30, 27, 31, 25, 28, 24, 21, 26};

// Palette indices of the classic colour numbers 0..7 (black, blue, green,
// cyan, red, magenta, yellow, white): codes 1..6 of the word name them.
const uint8_t kClassic[8] = {255, 168, 68, 70, 129, 124, 50, 15};

// Looks a palette index up backwards, so 68 gives 2, and gives 0 for a colour outside codes 1 to
// 6. Code 7 is left to the callers, because it stands for 255 in text but for 15 in a fill.
int ClassicCode(int palette) {
    for (int i = 1; i <= 6; ++i) {
        if (kClassic[i] == palette) return i;
    }
    return 0;
}

uint16_t Word(const uint8_t* s, int at) { return static_cast<uint16_t>(s[at] | (s[at + 1] << 8)); }

}  // namespace

int BorderRank(int style) { return style >= 0 && style < 10 ? kBorderRank[style] : 0; }
// The mask keeps the index inside the 16 entries.
int BorderColorRank(int colour) { return kBorderColorRank[colour & 15]; }

// Own style 1 (rank 6) loses to style 2 (rank 8) but beats style 4 (rank 2). On a tie the other
// style is returned, and the own colour is kept only if it ranks higher: own colour 0 (32) beats
// colour 1 (0).
void BorderResolve(int ownStyle, int ownColour, int otherStyle, int otherColour, int* style, int* colour) {
    int own = BorderRank(ownStyle), other = BorderRank(otherStyle);
    if (own > other) {
        *style = ownStyle;
        *colour = ownColour;
        return;
    }
    *style = otherStyle;
    *colour = own == other && BorderColorRank(ownColour) > BorderColorRank(otherColour) ? ownColour : otherColour;
}

// Codes 2 and 3 are swapped against the styles. Styles 0 to 3 survive the trip through
// BorderStyleOfCode, while a style such as 5 becomes code 1 and comes back as style 1.
int BorderCode(int style) {
    switch (style) {
        case 0: return 0;
        case 2: return 3;
        case 3: return 2;
        default: return 1;
    }
}

int BorderStyleOfCode(int code) {
    switch (code & 3) {
        case 1: return 1;
        case 2: return 3;
        case 3: return 2;
        default: return 0;
    }
}

int PatternShade(int pattern) { return pattern > 0 && pattern < 64 ? kShade[pattern] : 0; }

void CellDisplayFromStyle(const uint8_t* s, CellDisplay* out) {
    CellDisplay d;
    uint16_t w0 = Word(s, 0);
    d.fontId = static_cast<uint16_t>(w0 & 0x0FFF);
    d.underline = (w0 >> 13) & 7;
    // A built-in number carries bold and italic in its own bits; a table font keeps them in its
    // entry. If there is no entry, both stay false.
    if (d.fontId < kFontBuiltinCount) {
        d.bold = (d.fontId & kFontBoldBit) != 0;
        d.italic = (d.fontId & kFontItalicBit) != 0;
    } else if (const FmtFontDesc* f = FmtFontEntry(d.fontId)) {
        d.bold = (f->styleFlags & kFontBold) != 0;
        d.italic = (f->styleFlags & kFontItalic) != 0;
    }
    // The bold and italic bits are cut off, because built-in fonts share the base entries 0 to 7.
    if (const FmtFontDesc* f = FmtFontEntry(d.fontId < kFontBuiltinCount ? (d.fontId & 7) : d.fontId)) {
        // Colour 255 leaves textColour at -1, the sheet's default.
        if ((f->colourFlags & 1) && f->textColour != 255) d.textColour = f->textColour;
    }
    if (s[4] & 1) d.fillColour = s[3];
    if (s[4] & 2) d.patternColour = s[2];
    d.pattern = s[4] >> 2;
    if (d.pattern < 2) d.pattern = 2;
    d.hAlign = (s[5] >> 2) & 7;
    d.vAlign = s[5] & 3;
    d.negativeRed = (s[6] & 0x02) != 0;
    d.runOn = (s[6] & 0x08) != 0;
    d.shadow = (s[6] & 0x10) != 0;
    d.border[kEdgeTop] = s[10] & 0x0F;
    d.border[kEdgeRight] = s[10] >> 4;
    d.border[kEdgeLeft] = s[11] & 0x0F;
    d.border[kEdgeBottom] = (s[9] >> 2) & 0x0F;
    d.borderColour[kEdgeTop] = (s[7] >> 2) & 0x1F;
    // This field crosses a byte border: its low three bits are the top of byte 6 and its high two
    // the bottom of byte 7.
    d.borderColour[kEdgeBottom] = (Word(s, 6) >> 5) & 0x1F;
    d.borderColour[kEdgeLeft] = (Word(s, 8) >> 5) & 0x1F;
    d.borderColour[kEdgeRight] = Word(s, 8) & 0x1F;
    // The fields are five bits wide, but border colours have only 16 values.
    for (uint8_t& c : d.borderColour) c &= 15;
    *out = d;
}

// Word layout: bits 0-2 base font, 3 bold, 4 italic, 5-6 underline, 8-10 text colour, 16-18 fill
// colour, 19-20 shade, 21 shadow, 23 run-on, then two bits each for the left, right, top and
// bottom border. FmtAttrsForCell must keep to the same places.
uint32_t CellAttrWord(const uint8_t* s) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr || FmtFontCapacity(layer) <= 0) return 0;
    uint16_t w0 = Word(s, 0);
    int code = w0 & 0x0FFF;
    uint32_t w = 0;
    const FmtFontDesc* font = nullptr;
    if (code < kFontBuiltinCount) {
        w |= code & 7;
        if (code & kFontBoldBit) w |= 1u << 3;
        if (code & kFontItalicBit) w |= 1u << 4;
        font = FmtFontEntry(code & 7);
    } else {
        // A table font leaves bits 0-2 at zero; only its style and colour reach the word.
        font = FmtFontEntry(code);
        if (font != nullptr) {
            if (font->styleFlags & kFontBold) w |= 1u << 3;
            if (font->styleFlags & kFontItalic) w |= 1u << 4;
        }
    }
    // Only the low two of the three underline bits fit, so 5 becomes 1.
    w |= static_cast<uint32_t>((w0 >> 13) & 3) << 5;
    if (font != nullptr && (font->colourFlags & 1)) {
        int c = font->textColour == 255 ? 7 : ClassicCode(font->textColour);
        w |= static_cast<uint32_t>(c) << 8;
    }
    if (s[11] & 0x10) w |= 1u << 13;
    if (s[6] & 0x02) w |= 1u << 15;
    if (s[4] & 1) {
        int c = s[3] == 15 ? 7 : ClassicCode(s[3]);
        w |= static_cast<uint32_t>(c) << 16;
    }
    w |= static_cast<uint32_t>(PatternShade(s[4] >> 2)) << 19;
    if ((s[6] & 0x10) || (s[5] & 0x20)) w |= 1u << 21;
    if (s[6] & 0x08) w |= 1u << 23;
    w |= static_cast<uint32_t>(BorderCode(s[11] & 0x0F)) << 24;
    w |= static_cast<uint32_t>(BorderCode(s[10] >> 4)) << 26;
    w |= static_cast<uint32_t>(BorderCode(s[10] & 0x0F)) << 28;
    w |= static_cast<uint32_t>(BorderCode((s[9] >> 2) & 0x0F)) << 30;
    return w;
}

uint32_t CellAttrWordAt(int column, int row) {
    int sheet = FmtCurrentSheet();
    if (sheet < 0 || row < 0 || row > kMaxRow || column < 0 || column > kMaxColumn) return 0;
    uint8_t rec[kStyleRecordSize];
    // CellStyleGet takes the row before the column, the other way round from this function.
    CellStyleGet(sheet, row, column, rec);
    return CellAttrWord(rec);
}

void FmtAttrsForCell(uint8_t* out, uint8_t* second, uint32_t w) {
    std::memset(out, 0, kStyleRecordSize);
    if (second != nullptr) std::memset(second, 0, kStyleRecordSize);
    if (w == 0) return;
    uint16_t code = static_cast<uint16_t>((w & 7) | (w & (1u << 3)) | (w & (1u << 4)));
    uint16_t w0 = static_cast<uint16_t>(code | (((w >> 5) & 3) << 13));
    int colourCode = (w >> 8) & 7;
    if (colourCode != 0) {
        // The colour lives in the font: find or add the numbered font with it.
        const FmtFontDesc* base = FmtFontEntry(code & 7);
        if (base != nullptr) {
            FmtFontDesc d = *base;
            d.textColour = colourCode == 7 ? 255 : kClassic[colourCode];
            d.colourFlags |= 1;
            // The new font is a table font, which is read by its flags, so bold and italic must
            // move from the number into the description.
            d.styleFlags = static_cast<uint8_t>((d.styleFlags & ~(kFontBold | kFontItalic)) |
                                                ((w & (1u << 3)) ? kFontBold : 0) | ((w & (1u << 4)) ? kFontItalic : 0));
            int n = FmtFontFind(&d, 0);
            // The top four bits, with the underline in them, stay and only the font number
            // changes. If no font was found, the built-in number remains and the colour is
            // dropped.
            if (n >= 0) w0 = static_cast<uint16_t>((w0 & 0xF000) | (n & 0x0FFF));
        }
    }
    out[0] = static_cast<uint8_t>(w0);
    out[1] = static_cast<uint8_t>(w0 >> 8);
    int back = (w >> 16) & 7;
    if (back != 0) {
        out[3] = back == 7 ? 15 : kClassic[back];
        out[4] |= 1;
    }
    if (w & (1u << 15)) out[6] |= 0x02;
    int shade = (w >> 19) & 3;
    // The low two bits are kept because they hold the fill flag set above. Each pattern chosen has
    // the shade it stands for: shade 2 gives pattern 4, and kShade[4] is 2.
    if (shade != 0) out[4] = static_cast<uint8_t>((out[4] & 3) | (kShadePattern[shade] << 2));
    if (w & (1u << 21)) out[6] |= 0x10;
    if (w & (1u << 23)) out[6] |= 0x08;
    out[11] = static_cast<uint8_t>((out[11] & 0xF0) | BorderStyleOfCode((w >> 24) & 3));
    out[10] = static_cast<uint8_t>((BorderStyleOfCode((w >> 26) & 3) << 4) | BorderStyleOfCode((w >> 28) & 3));
    // The bottom border sits in bits 2-5: code 2 gives style 3, stored as 0x0C.
    out[9] = static_cast<uint8_t>((out[9] & ~0x3C) | (BorderStyleOfCode((w >> 30) & 3) << 2));
}
