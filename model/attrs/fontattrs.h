// Fonts of cell styles: the font-attribute merge over a range (bold and
// italic of built-in fonts by their number, any other change through the
// file's font table), word, style and font changed in one call, the style
// and font of a cell, and the row height computed from the fonts of a row.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/errcode.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/stylepool.h"

constexpr int kFontDescSize = static_cast<int>(sizeof(FmtFontDesc));
constexpr int kFontFlagsByte = 12;   // bold bit 0, italic bit 1
constexpr uint16_t kFontIdMask = 0x0FFF;
constexpr uint16_t kFontIdBold = 8;
constexpr uint16_t kFontIdItalic = 16;

// A font change: each byte of the cell's font description becomes
// (cell & mask) | value. A mask of all 0xFF bytes (byte 12 may be 0xFC to
// 0xFE, leaving bold or italic to the value) with a value of nothing but
// bold and italic, applied to built-in font 0, 8, 16 or 24, only moves bits
// 3 and 4 of the font number.
struct FontRequest {
    FmtFontDesc mask;
    FmtFontDesc value;
};
// A request that keeps everything but sets (or clears) bold and italic as
// given; -1 leaves the attribute alone.
FontRequest FontRequestBoldItalic(int bold, int italic);
// A request that replaces the whole description.
FontRequest FontRequestReplace(const FmtFontDesc& font);

// The font number of a style record (bits 0-11 of its first word).
inline uint16_t StyleFontId(const uint8_t* record) {
    return static_cast<uint16_t>((record[0] | record[1] << 8) & kFontIdMask);
}
inline void StyleFontIdSet(uint8_t* record, uint16_t id) {
    uint16_t w = static_cast<uint16_t>(((record[0] | record[1] << 8) & ~kFontIdMask) | (id & kFontIdMask));
    record[0] = static_cast<uint8_t>(w);
    record[1] = static_cast<uint8_t>(w >> 8);
}

// The font merge over a range: each cell's style takes the merged font's
// number and goes through the pool. 9218 when the font table is full (the
// cells of that run keep their words), 9313, 9361 as the other appliers.
ErrCode RangeSetFont(const RangeRecord& r, const FontRequest& request, int option = 0);

// Word, style and font in one call: the word part when its mask (without
// bit 11) is nonzero, the style part when its keep mask keeps less than
// everything or its value sets a bit, the font merge when the word mask has
// bit 11.
struct AttrRecordSet {
    AttrWord word = 0;
    uint8_t style[kStyleRecordSize] = {};
    FmtFontDesc font;
};
ErrCode RangeAttrRecordsSet(const RangeRecord& r, const AttrRecordSet& masks, const AttrRecordSet& values,
                            int option = 0);

// A change of style bits and font fields to apply with the call above: every
// bit the masks keep stays as each cell has it, so a change touches only
// what it sets.
struct AttrRecordChange {
    AttrRecordSet masks;
    AttrRecordSet values;
    AttrRecordChange() {
        std::memset(masks.style, 0xFF, sizeof masks.style);
        std::memset(static_cast<void*>(&masks.font), 0xFF, sizeof masks.font);
    }
    void Style(int byte, uint8_t bits, uint8_t value) {
        masks.style[byte] = static_cast<uint8_t>(masks.style[byte] & ~bits);
        values.style[byte] = static_cast<uint8_t>((values.style[byte] & ~bits) | (value & bits));
    }
    // The font part takes part once any of its fields is set.
    FmtFontDesc& FontMask() {
        masks.word |= kAttrFontMerge;
        return masks.font;
    }
    FmtFontDesc& Font() { return values.font; }
    void FontFlag(uint8_t bit, bool on) {
        FontMask().styleFlags = static_cast<uint8_t>(masks.font.styleFlags & ~bit);
        values.font.styleFlags = static_cast<uint8_t>((values.font.styleFlags & ~bit) | (on ? bit : 0));
    }
};
// Style and font together (masks.word is not used).
ErrCode RangeStyleFontApply(const RangeRecord& r, const AttrRecordSet& masks, const AttrRecordSet& values,
                            int option = 0);
// Every cell of the range back to no style (font and display attributes).
ErrCode RangeStyleFontClear(const RangeRecord& r, int option = 0);

// The style record and font of a cell: with resolve the cell's own word
// (named style merged in) is used, otherwise the given word. sizes gets 14
// and 49. Answers the font number.
int CellStyleAccess(CellAddr a, AttrWord word, bool resolve, uint8_t* record14, FmtFontDesc* font, int* sizes2);
// Finds or adds the font in the format layer of the cell's file, then the
// record (with that font number) in the pool, and stores the index into the
// word. 9218 when the font table is full, 9478 when the pool is.
ErrCode CellStyleFontSet(CellAddr a, AttrWord* word, uint8_t* record14, const FmtFontDesc* font);
// Makes the format layer of a file current (its first sheet selected).
bool FileFontLayerSelect(int file);

// Row height from the fonts of a row's words (count from column 0) of a
// sheet: the header's flags 0x20 and 4 are recomputed; with flag 2 the
// height becomes the tallest font (at most 255; the default when nothing
// was measured or a marked style's line is taller) and the second height
// the height less the largest ascent. An unmeasurable font leaves the
// height and sets the second height 0xFFFF.
void RowHeightFromFonts(int sheet, const AttrWord* words, int count, RowHeader* header);

// Measuring a font of the current format layer, in points. The display
// measures, through the view-query table, in its pixels, which are
// converted; a test may put its own routine in, answering in points (null
// restores the table's).
using AttrFontMeasureFn = int (*)(FmtFontMeasureRequest* request);
AttrFontMeasureFn AttrFontMeasureHookSet(AttrFontMeasureFn fn);
int AttrFontMeasure(int sheet, uint16_t fontId, FmtFontMeasureRequest* out);
