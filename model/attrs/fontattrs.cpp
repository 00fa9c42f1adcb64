/*
 * Rewrites the words, styles and fonts of cell ranges, and works out row heights from the fonts a
 * row uses. A cell's word names a style record in the sheet's pool, and that record holds the font
 * number. The range functions that merge settings fill a RecordsChange, which RangeRewriteAttrs
 * hands to RewriteRecords along with the words. Font numbers mean something only in the selected
 * font layer, so FmtSheetSelect has to run before a font is looked up, added or measured.
 */
#include "model/attrs/fontattrs.h"

#include <bitset>
#include <cstring>

#include "base/muldiv.h"
#include "core/files/openfiles.h"
#include "model/views/viewquery.h"
#include "platform/gdi/gdi.h"

namespace {

AttrFontMeasureFn g_measure = nullptr;

void ToBytes(const FmtFontDesc& d, uint8_t* out) { std::memcpy(out, &d, kFontDescSize); }
FmtFontDesc FromBytes(const uint8_t* b) {
    FmtFontDesc d;
    std::memcpy(&d, b, kFontDescSize);
    return d;
}

// The description a font number stands for in the current layer; built-in
// numbers carry their bold and italic bits into the style flags.
FmtFontDesc DescriptionOf(uint16_t id) {
    FmtFontDesc d;
    if (const FmtFontDesc* e = FmtFontEntry(id)) d = *e;
    if (id < kFontBuiltinCount) {
        if (id & kFontIdBold) d.styleFlags |= kFontBold;
        if (id & kFontIdItalic) d.styleFlags |= kFontItalic;
    }
    return d;
}

struct FontMerge {
    uint8_t mask[kFontDescSize];
    uint8_t value[kFontDescSize];
    bool shortcut = false;
    // The last font number merged and its result, for the file it was in.
    int cacheFile = -2;
    int cacheOld = -1;
    int cacheNew = -1;
};

void FontMergeInit(FontMerge* m, const FontRequest& r) {
    ToBytes(r.mask, m->mask);
    ToBytes(r.value, m->value);
    // Only bold and italic may change: every other byte kept and nothing
    // ORed into it (such a request goes through the table).
    bool others = true;
    for (int i = 0; i < kFontDescSize; ++i)
        if (i != kFontFlagsByte && (m->mask[i] != 0xFF || m->value[i] != 0)) others = false;
    // A flags mask of 0xFC or more keeps the upper six bits, so at most the low two can be
    // cleared; the value may add nothing but bold and italic.
    m->shortcut = others && m->mask[kFontFlagsByte] >= 0xFC && (m->value[kFontFlagsByte] & ~(kFontBold | kFontItalic)) == 0;
}

int MergeId(FontMerge* m, uint16_t id) {
    uint8_t maskFlags = m->mask[kFontFlagsByte], valueFlags = m->value[kFontFlagsByte];
    if (m->shortcut && (id == 0 || id == 8 || id == 16 || id == 24)) {
        // Bold and italic of the default font are bits of its number.
        bool bold = ((id & kFontIdBold) && (maskFlags & kFontBold)) || (valueFlags & kFontBold);
        bool italic = ((id & kFontIdItalic) && (maskFlags & kFontItalic)) || (valueFlags & kFontItalic);
        // With bold requested and italic kept, number 0 gives kFontIdBold without a search of the
        // font table.
        return (bold ? kFontIdBold : 0) | (italic ? kFontIdItalic : 0);
    }
    uint8_t cell[kFontDescSize];
    ToBytes(DescriptionOf(id), cell);
    // Mask bits of 1 keep the old description and the value is ORed in: byte 0x0A with mask 0 and
    // value 0x0C becomes 0x0C.
    for (int i = 0; i < kFontDescSize; ++i) cell[i] = static_cast<uint8_t>((cell[i] & m->mask[i]) | m->value[i]);
    FmtFontDesc merged = FromBytes(cell);
    return FmtFontFind(&merged, 0);
}

// Works on a copy of the style record, adds it to the pool with the merged font number and puts
// the resulting index into the word. Changing the pool's record in place would alter other cells
// that use the same index.
ErrCode RewriteFont(void* ctx, int sheet, AttrWord* w, int first, int last) {
    FontMerge* m = static_cast<FontMerge*>(ctx);
    StylePool* pool = SheetStylePool(sheet);
    if (!pool) return kErrMemFull;
    int file = FileOfSheet(sheet);
    FmtSheetSelect(sheet);
    for (int c = first; c <= last; ++c) {
        uint8_t rec[kStyleRecordSize];
        AttrWordStyleGet(sheet, w[c], rec);
        uint16_t id = StyleFontId(rec);
        int nid;
        // The file is part of the key because font numbers belong to a file's own table. The cache
        // lives as long as the request, so a run of cells in one font is merged once.
        if (m->cacheFile == file && m->cacheOld == id) {
            nid = m->cacheNew;
        } else {
            nid = MergeId(m, id);
            if (nid < 0) return kErrMemFull;   // the font table is full
            m->cacheFile = file;
            m->cacheOld = id;
            m->cacheNew = nid;
        }
        StyleFontIdSet(rec, static_cast<uint16_t>(nid));
        uint16_t ni = 0;
        if (ErrCode e = StylePoolAdd(pool, rec, &ni)) return e;
        w[c] = AttrWithStyle(w[c], ni);
    }
    return kErrOk;
}

ErrCode RewriteStyleClear(void*, int, AttrWord* w, int first, int last) {
    for (int c = first; c <= last; ++c) w[c] = AttrWithStyle(w[c], 0);
    return kErrOk;
}

// Word, style and font of one row in turn.
struct RecordsChange {
    AttrMaskValue word{0, 0};
    bool wordPart = false;
    AttrStyleChange style{nullptr, nullptr};
    bool stylePart = false;
    FontMerge font;
    bool fontPart = false;
};

// The order matters, as each part works on the words the one before left. The font comes last so
// that its number goes into the already changed style record and is not overwritten by the style
// part.
ErrCode RewriteRecords(void* ctx, int sheet, AttrWord* w, int first, int last) {
    RecordsChange* rc = static_cast<RecordsChange*>(ctx);
    if (rc->wordPart)
        if (ErrCode e = AttrRewriteMask(&rc->word, sheet, w, first, last)) return e;
    if (rc->stylePart)
        if (ErrCode e = AttrRewriteStyle(&rc->style, sheet, w, first, last)) return e;
    if (rc->fontPart)
        if (ErrCode e = RewriteFont(&rc->font, sheet, w, first, last)) return e;
    return kErrOk;
}

bool StylePartWanted(const AttrRecordSet& masks, const AttrRecordSet& values) {
    for (int i = 0; i < kStyleRecordSize; ++i)
        if (masks.style[i] != 0xFF || values.style[i] != 0) return true;
    return false;
}

ErrCode ApplyRecords(const RangeRecord& r, const AttrRecordSet& masks, const AttrRecordSet& values, int option,
                     bool wordPart) {
    RecordsChange change;
    RecordsChange* rc = &change;
    // kAttrFontMerge only switches the font part on; left in the mask it would be taken for a bit
    // of the word to change.
    AttrWord wordMask = masks.word & ~kAttrFontMerge;
    rc->wordPart = wordPart && wordMask != 0;
    rc->word = {wordMask, values.word};
    rc->stylePart = StylePartWanted(masks, values);
    rc->style = {values.style, masks.style};
    rc->fontPart = (masks.word & kAttrFontMerge) != 0;
    FontMergeInit(&rc->font, FontRequest{masks.font, values.font});
    int widen = 0;
    // New style bits in the word can exchange the whole style, so both directions are asked for. A
    // style change asks for what its mask calls for, and a font change alone asks for none.
    if (rc->wordPart && (wordMask & kAttrStyleMask)) widen |= kAttrWidenUp | kAttrWidenDown;
    if (rc->stylePart) widen |= StyleChangeWidening(masks.style);
    ErrCode e = kErrOk;
    if (rc->wordPart || rc->stylePart || rc->fontPart) e = RangeRewriteAttrs(r, option, RewriteRecords, rc, widen);
    return e;
}

}  // namespace

FontRequest FontRequestBoldItalic(int bold, int italic) {
    FontRequest r;
    uint8_t all[kFontDescSize];
    // All ones keep the whole font. Bold 1 with italic -1 then clears just the bold bit of the
    // mask and sets it in the value; bold 0 clears it in the mask only.
    std::memset(all, 0xFF, sizeof all);
    r.mask = FromBytes(all);
    if (bold >= 0) {
        r.mask.styleFlags &= static_cast<uint8_t>(~kFontBold);
        if (bold) r.value.styleFlags |= kFontBold;
    }
    if (italic >= 0) {
        r.mask.styleFlags &= static_cast<uint8_t>(~kFontItalic);
        if (italic) r.value.styleFlags |= kFontItalic;
    }
    return r;
}

FontRequest FontRequestReplace(const FmtFontDesc& font) {
    FontRequest r;
    r.value = font;
    return r;
}

ErrCode RangeSetFont(const RangeRecord& r, const FontRequest& request, int option) {
    AttrRecordSet masks, values;
    masks.word = kAttrFontMerge;
    std::memset(masks.style, 0xFF, sizeof masks.style);
    masks.font = request.mask;
    values.font = request.value;
    return ApplyRecords(r, masks, values, option, false);
}

ErrCode RangeAttrRecordsSet(const RangeRecord& r, const AttrRecordSet& masks, const AttrRecordSet& values, int option) {
    return ApplyRecords(r, masks, values, option, true);
}

ErrCode RangeStyleFontApply(const RangeRecord& r, const AttrRecordSet& masks, const AttrRecordSet& values, int option) {
    return ApplyRecords(r, masks, values, option, false);
}

ErrCode RangeStyleFontClear(const RangeRecord& r, int option) {
    return RangeRewriteAttrs(r, option, RewriteStyleClear, nullptr, kAttrWidenUp | kAttrWidenDown);
}

bool FileFontLayerSelect(int file) {
    int first = 0, last = -1;
    if (file < 0 || !FileSheetRange(static_cast<FileId>(file), &first, &last)) return false;
    FmtSheetSelect(first);
    return FmtLayerCurrent() != nullptr;
}

// Returns the font number; record, font and sizes may each be null. The given word is used only
// without resolve, and the sheet's font layer is selected only when a font is asked for.
int CellStyleAccess(CellAddr a, AttrWord word, bool resolve, uint8_t* record, FmtFontDesc* font, int* sizes) {
    int sheet = AddrSheet(a);
    AttrWord w = resolve ? CellAttrWordGet(a) : word;
    uint8_t rec[kStyleRecordSize];
    AttrWordStyleGet(sheet, w, rec);
    uint16_t id = StyleFontId(rec);
    if (record) std::memcpy(record, rec, kStyleRecordSize);
    if (font) {
        FmtSheetSelect(sheet);
        *font = DescriptionOf(id);
    }
    if (sizes) {
        sizes[0] = kStyleRecordSize;
        sizes[1] = kFontDescSize;
    }
    return id;
}

// The address serves only to find the sheet. No cell is written, so the caller has to store the
// word, which changes only on success; the record gets its font number before the pool is tried.
ErrCode CellStyleFontSet(CellAddr a, AttrWord* word, uint8_t* record, const FmtFontDesc* font) {
    int sheet = AddrSheet(a);
    FmtSheetSelect(sheet);
    int id = FmtFontFind(font, 1);
    if (id < 0) return kErrMemFull;
    StyleFontIdSet(record, static_cast<uint16_t>(id));
    StylePool* pool = SheetStylePool(sheet);
    if (!pool) return kErrMemFull;
    uint16_t idx = 0;
    if (ErrCode e = StylePoolAdd(pool, record, &idx)) return e;
    *word = AttrWithStyle(*word, idx);
    return kErrOk;
}

AttrFontMeasureFn AttrFontMeasureHookSet(AttrFontMeasureFn fn) {
    AttrFontMeasureFn old = g_measure;
    g_measure = fn;
    return old;
}

namespace {
// The display measures in its own pixels, but rows keep their heights in
// points: a font measured in pixels would make every row it sizes taller
// than a row of the same font that kept the points it was given.
void PixelsToPoints(FmtFontMeasureRequest* m) {
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    int dpi = ic ? GetDeviceCaps(ic, LOGPIXELSY) : 0;
    if (ic) DeleteDC(ic);
    // Without a usable device resolution 96 is assumed, where 16 pixels make 12 points.
    if (dpi <= 0) dpi = 96;
    auto points = [dpi](int16_t pixels) { return static_cast<int16_t>(MulDivRound(pixels, 72, dpi)); };
    m->height = points(m->height);
    m->ascent = points(m->ascent);
    m->descent = points(m->descent);
}
}  // namespace

int AttrFontMeasure(int sheet, uint16_t fontId, FmtFontMeasureRequest* out) {
    FmtSheetSelect(sheet);
    out->fontId = fontId;
    out->height = out->ascent = out->descent = 0;
    // The hook's result is passed on unconverted, so it has to be in points; only the pixels of
    // ModelFontMeasure are converted, and only when it succeeded.
    if (g_measure) return g_measure(out);
    int ok = ModelFontMeasure(out);
    if (ok) PixelsToPoints(out);
    return ok;
}

// Measures the fonts of a row and updates its header. The flags 4 and 0x20 are worked out afresh
// from the styles; the heights are touched only when flag 2 is set.
void RowHeightFromFonts(int sheet, const AttrWord* words, int count, RowHeader* header) {
    if (count > kColumns) count = kColumns;
    std::bitset<4096> measured;
    int tallest = 0, ascent = 0, descent = 0, markedTallest = 0;
    bool unmeasured = false;
    uint8_t flags = static_cast<uint8_t>(header->flags & ~(0x20 | 4));
    uint16_t defaultId = SheetDefaultFontId(sheet);
    FmtSheetSelect(sheet);
    int c = 0;
    while (c < count) {
        int n = 1;
        while (c + n < count && words[c + n] == words[c]) ++n;
        uint8_t rec[kStyleRecordSize];
        AttrWordStyleGet(sheet, words[c], rec);
        c += n;
        uint16_t id = StyleFontId(rec);
        // Font 0 stands for the sheet's default font, and a default of 32 is taken as 0.
        if (id == 0) id = defaultId == 32 ? 0 : defaultId;
        if (rec[6] & 0x10) flags |= 4;
        const FmtFontDesc* d = FmtFontEntry(id);
        bool marked = (rec[6] & 1) || (d && d->orientationCode > 31);
        FmtFontMeasureRequest m;
        if (marked) {
            // The display fits such rows itself; only a taller line counts.
            flags |= 0x20;
            if (AttrFontMeasure(sheet, id, &m) && m.height > markedTallest) markedTallest = m.height;
            continue;
        }
        if (measured.test(id)) continue;
        measured.set(id);
        if (!AttrFontMeasure(sheet, id, &m)) {
            unmeasured = true;
            continue;
        }
        if (m.height > tallest) tallest = m.height;
        if (m.ascent > ascent) ascent = m.ascent;
        if (m.descent > descent) descent = m.descent;
    }
    header->flags = flags;
    if (!(flags & 2)) return;
    // One font that could not be measured leaves the maxima incomplete, so height stays as it was
    // and only height2 becomes 0xFFFF.
    if (unmeasured) {
        header->height2 = 0xFFFF;
        return;
    }
    // A row of no words ends here too. With tallest 12, a marked font of 18 sets both fields to
    // 0xFFFF, while one of 10 leaves the 12 in force.
    if (tallest == 0 || markedTallest > tallest) {
        header->height = 0xFFFF;
        header->height2 = 0xFFFF;
        return;
    }
    int height = tallest > 255 ? 255 : tallest;
    header->height = static_cast<uint16_t>(height);
    // The maxima may come from different fonts: 15 high with ascent 12 and 14 high with ascent 13
    // give 15 - 13 = 2. A height cut to 255 can fall below the ascent, and then 0 is stored.
    header->height2 = static_cast<uint16_t>(height > ascent ? height - ascent : 0);
}
