/*
 * Answers queries about cell attributes, such as whether a property is the same over a range or
 * how wide its borders are, and carries out a few commands that copy, clear or relabel. Row and
 * range queries expand a row into attribute words with RowAttrExpand; where the style matters, a
 * word leads on to its style record and from there to a font number. SheetAttrsClear and
 * LabelAlignWith put an event before their changes and pass their result through another one
 * afterwards. Style indexes 1 to 16 stand for named styles, so the two functions that hand out
 * style pointers treat them as index 0.
 */
#include "model/attrs/services.h"

#include <cstring>
#include <string>

#include "calc/engine/valstack.h"
#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "model/attrs/fmtcmds.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/layer.h"
#include "model/attrs/stylepool.h"
#include "model/cells/entry.h"
#include "model/numbers/intl.h"
#include "model/numbers/numfmt.h"

namespace {

constexpr uint16_t kEventSheetsClear = 416;

// Puts the corners of r in order, so callers can loop upwards from s to e. A missing corner or a
// last row above kMaxRow gives false, and s and e are then not to be used.
bool Ordered(const RangeRecord& r, CellAddr* s, CellAddr* e) {
    if (r.start == kAddrNone || r.end == kAddrNone) return false;
    *s = r.start;
    *e = r.end;
    AddrOrderCorners(s, e);
    return AddrRow(*e) <= kMaxRow;
}

// Bold bit 0 and italic bit 1 of a font: bits 3 and 4 of a built-in
// number, the style flags of a font from the table.
uint32_t FontBoldItalic(int sheet, uint16_t font) {
    // For a built-in font the number itself carries the answer: 8 gives 1 (bold), 16 gives 2
    // (italic).
    if (font < kFontBuiltinCount) return (font >> 3) & 3;
    FmtSheetSelect(sheet);
    const FmtFontDesc* d = FmtFontEntry(font);
    return d ? d->styleFlags & (kFontBold | kFontItalic) : 0;
}

// The font description of a style's font number (zeros when none).
FmtFontDesc FontOf(int sheet, uint16_t font) {
    // FmtFontEntry takes only a font number, so the sheet has to be selected first to settle which
    // table is read.
    FmtSheetSelect(sheet);
    const FmtFontDesc* d = FmtFontEntry(font);
    return d ? *d : FmtFontDesc{};
}

std::string FaceOf(int sheet, AttrWord raw) {
    uint8_t s[kStyleRecordSize];
    AttrWordStyleGet(sheet, raw, s);
    FmtFontDesc d = FontOf(sheet, StyleFontId(s));
    // The length is bounded by the field, so a face name that fills it without a closing zero is
    // still read correctly.
    return std::string(d.face, strnlen(d.face, sizeof d.face));
}

// Reduces one property of a cell to a number that can be compared with ==. Style properties come
// from the record of the raw word; number format, decimals, sign and protection come from the
// resolved word w, so an inherited format compares by what it resolves to.
uint32_t PropertyValue(int sheet, AttrWord raw, AttrProperty p) {
    uint8_t s[kStyleRecordSize];
    AttrWordStyleGet(sheet, raw, s);
    uint16_t font = StyleFontId(s);
    AttrWord w = AttrWordResolveAt(sheet, raw);
    switch (p) {
        case AttrProperty::Alignment: return (s[5] >> 2) & 7;
        case AttrProperty::Byte5Low: return s[5] & 3;
        case AttrProperty::Byte4Field: return s[4] >> 2;
        case AttrProperty::Byte1Field: return s[1] >> 5;
        case AttrProperty::Byte1FieldZero: return (s[1] >> 5) == 0;
        case AttrProperty::Byte6Bit0: return s[6] & 1;
        case AttrProperty::Byte6Bit3: return (s[6] >> 3) & 1;
        case AttrProperty::Byte6Bit4: return (s[6] >> 4) & 1;
        // The field straddles two bytes: the top three bits of byte 6 and the low two of byte 7.
        // With 0x40 and 0x01 the word is 0x140, and the answer is 10.
        case AttrProperty::Word6Field: return ((s[6] | s[7] << 8) >> 5) & 0x1F;
        case AttrProperty::Byte7Field: return (s[7] >> 2) & 0x1F;
        case AttrProperty::Byte8Field: return s[8] & 0x1F;
        case AttrProperty::Word8Field: return ((s[8] | s[9] << 8) >> 5) & 0x1F;
        // Bit 8 marks the colour as present, so colour number 0 stays distinct from no colour at
        // all.
        case AttrProperty::ColourA: return (s[4] & 2) ? 0x100u | s[2] : 0;
        case AttrProperty::ColourB: return (s[4] & 1) ? 0x100u | s[3] : 0;
        // A name does not fit in the number; RangePropertyUniform compares it separately through
        // FaceOf.
        case AttrProperty::FontFace: return 0;
        case AttrProperty::FontSize: return static_cast<uint16_t>(FontOf(sheet, font).size);
        case AttrProperty::FontWord2: return static_cast<uint16_t>(FontOf(sheet, font).escapement);
        case AttrProperty::FontByte8: return FontOf(sheet, font).orientationCode;
        case AttrProperty::FontFlags: {
            FmtFontDesc d = FontOf(sheet, font);
            return static_cast<uint32_t>(d.colourFlags & 1) << 8 | d.textColour;
        }
        case AttrProperty::Bold: return FontBoldItalic(sheet, font) & 1;
        case AttrProperty::Italic: return FontBoldItalic(sheet, font) >> 1;
        case AttrProperty::BoldItalic: return FontBoldItalic(sheet, font);
        case AttrProperty::BorderBottom: return (s[9] >> 2) & 0x0F;
        case AttrProperty::BorderTop: return s[10] & 0x0F;
        case AttrProperty::BorderSides: return (s[10] >> 4) | (s[11] & 0x0F) << 4;
        // Packs one nibble per edge, from the lowest: bottom, top, byte 10 high, byte 11 low.
        // Bytes 9 to 11 of 0x04, 0x21, 0x03 give 0x3211.
        case AttrProperty::BorderAll: return (s[9] >> 2 & 0x0F) | (s[10] << 4) | (s[11] & 0x0F) << 12;
        case AttrProperty::NumberFormat: {
            uint32_t code = w & 0x7F;
            // Below 0x70 the low nibble holds the decimals and is dropped, so 0x22 and 0x25 are
            // both type 0x20. From 0x70 on the whole code is the type.
            uint32_t type = code < 0x70 ? (code & 0x70) : code;
            if (type == 0x20) {
                uint8_t rs[kStyleRecordSize];
                AttrWordStyleGet(sheet, w, rs);
                // The style's own currency wins. The sheet's default currency counts only when the
                // raw code was 0x7F, that is, when the format was inherited; otherwise the
                // currency is 0. Currency 3 makes the value 0x320.
                int cur = rs[12] ? rs[12] : ((raw & 0x7F) == 0x7F ? SheetDefaultCurrency(sheet) : 0);
                type |= static_cast<uint32_t>(cur) << 8;
            }
            return type;
        }
        case AttrProperty::Decimals: return w & 0x7F;   // compared by SameValue
        case AttrProperty::Negative: return (w >> 8) & 1;
        case AttrProperty::Parens: return (w >> 9) & 1;
        case AttrProperty::Protection: return (w >> 7) & 1;
        case AttrProperty::LabelAlignment: return 0;   // by the cell's content, below
    }
    return 0;
}

// The alignment a label's prefix stands for; kNoLabel for other cells.
constexpr uint32_t kNoLabel = 0xFFFFFFFFu;
// Lies outside the alignment values 1, 2, 3 and 5 returned below, so it can match only another
// repeat label.
constexpr uint32_t kRepeatLabel = 0x100;   // no alignment of byte 5

uint32_t LabelAlignmentAt(CellAddr a) {
    switch (LabelPrefixAt(a)) {
        case 0: return kNoLabel;
        case '\'': return 1;
        case '"': return 2;
        case '^': return 3;
        case '|': return 5;
        default: return kRepeatLabel;
    }
}

// Decimals compare the low nibble, all seven bits when the reference is a
// special code (type 0x70); every other property compares whole values.
bool SameValue(AttrProperty p, uint32_t reference, uint32_t v) {
    if (p != AttrProperty::Decimals) return v == reference;
    // With reference 0x22 a cell of 0x32 matches, as both have 2 decimals; with reference 0x72
    // only 0x72 does.
    if ((reference & 0x70) == 0x70) return (v & 0x7F) == (reference & 0x7F);
    return (v & 0x0F) == (reference & 0x0F);
}

// LabelAlignmentAt does not return 0, so a reference of 0 can only come from a caller that set it
// beforehand.
bool LabelAlignmentMatches(uint32_t reference, uint32_t v) { return v == reference || (reference == 0 && v == 1); }

// Border types are not numbered by width, so they are mapped to a rank that can be compared with
// >.
int LineWidth(int type) { return type == 2 ? 3 : type == 3 ? 2 : type ? 1 : 0; }

}  // namespace

// Stops at the first cell that differs. In mode 2 the query carries its state from call to call,
// and once mixed is set further ranges are not looked at. A range that Ordered refuses leaves the
// query's findings as they were.
int RangePropertyUniform(const RangeRecord& r, RangePropertyQuery* q, int mode) {
    if (mode != 2) {
        q->started = false;
        q->mixed = false;
    }
    CellAddr s, e;
    if (q->mixed || !Ordered(r, &s, &e)) return q->mixed;
    for (int sh = AddrSheet(s); sh <= AddrSheet(e); ++sh)
        for (int row = AddrRow(s); row <= AddrRow(e); ++row) {
            AttrWord w[kColumns];
            RowAttrExpand(sh, row, w, nullptr);
            for (int c = AddrColumn(s); c <= AddrColumn(e); ++c) {
                if (q->property == AttrProperty::LabelAlignment) {
                    uint32_t v = LabelAlignmentAt(AddrMake(c, row, sh));
                    // Cells without a label are passed over before a reference is taken, so a
                    // range with no labels leaves started false and answers 0.
                    if (v == kNoLabel) continue;
                    if (!q->started) {
                        q->reference = v;
                        q->started = true;
                    } else if (!LabelAlignmentMatches(q->reference, v)) {
                        q->mixed = true;
                        return 1;
                    }
                    continue;
                }
                uint32_t v = PropertyValue(sh, w[c], q->property);
                // For other properties both faces are empty and the face test below has no effect;
                // for FontFace it is v that is the same for all cells.
                std::string face = q->property == AttrProperty::FontFace ? FaceOf(sh, w[c]) : std::string();
                if (!q->started) {
                    q->reference = v;
                    q->referenceFace = face;
                    q->started = true;
                } else if (!SameValue(q->property, q->reference, v) || face != q->referenceFace) {
                    q->mixed = true;
                    return 1;
                }
            }
        }
    return 0;
}

int RangeBorderWidths(const RangeRecord& r, int* widths) {
    for (int i = 0; i < 4; ++i) widths[i] = 0;
    CellAddr s, e;
    if (!Ordered(r, &s, &e)) return 0;
    for (int sh = AddrSheet(s); sh <= AddrSheet(e); ++sh)
        for (int row = AddrRow(s); row <= AddrRow(e); ++row) {
            AttrWord w[kColumns];
            RowAttrExpand(sh, row, w, nullptr);
            for (int c = AddrColumn(s); c <= AddrColumn(e); ++c) {
                uint8_t st[kStyleRecordSize];
                AttrWordStyleGet(sh, w[c], st);
                int lines[4] = {LineWidth(st[10] & 0x0F), LineWidth((st[9] >> 2) & 0x0F), LineWidth(st[11] & 0x0F),
                                LineWidth(st[10] >> 4)};
                // Keeps the widest line seen so far for the edge: types 1 and 2 in the same range
                // leave 3.
                for (int i = 0; i < 4; ++i)
                    if (lines[i] > widths[i]) widths[i] = lines[i];
            }
        }
    return widths[0] | widths[1] | widths[2] | widths[3];
}

// The caller's array needs kColumns + 1 entries. It is zeroed before the sheet and row are
// checked, so a bad row still yields a closed array. A column without a border can also hold 0, so
// a reader must go by the column count and not stop at the first 0.
uint16_t RowBorderWords(int sheet, int row, uint16_t* out) {
    uint16_t all = 0;
    for (int c = 0; c < kColumns; ++c) out[c] = 0;
    out[kColumns] = 0;
    if (sheet < 0 || sheet > 255 || row < 0 || row > kMaxRow) return 0;
    AttrWord w[kColumns];
    RowAttrExpand(sheet, row, w, nullptr);
    for (int c = 0; c < kColumns; ++c) {
        if (!(w[c] & kAttrStyleSet)) continue;
        uint8_t st[kStyleRecordSize];
        AttrWordStyleGet(sheet, w[c], st);
        out[c] = static_cast<uint16_t>(st[9] | st[10] << 8);
        all |= out[c];
    }
    return all;
}

void StylePtrsExpand(int sheet, const AttrWord* words, const uint8_t** out, int n) {
    StylePool* pool = SheetStylePool(sheet);
    for (int i = 0; i < n; ++i) {
        // Neighbouring cells often share a word; copying the previous pointer saves a lookup in
        // the pool.
        if (i > 0 && words[i] == words[i - 1]) {
            out[i] = out[i - 1];
            continue;
        }
        uint16_t idx = AttrStyleIndex(words[i]);
        // Indexes 1 to 16 name a style and do not point to formatting of their own here, so they
        // yield record 0.
        if (idx >= 1 && idx <= 16) idx = 0;
        out[i] = StyleRecordPtr(pool, idx);
    }
}

// Columns beyond the last one are cut off: with 256 columns, first 250 and count 10 copy 6 words.
// Nothing to copy counts as success.
ErrCode RowColumnsCopy(CellAddr target, CellAddr source, int first, int count) {
    if (first < 0 || first > kMaxColumn || count <= 0) return kErrOk;
    if (first + count > kColumns) count = kColumns - first;
    AttrWord src[kColumns], dst[kColumns];
    RowHeader h;
    RowAttrExpand(AddrSheet(source), AddrRow(source), src, nullptr);
    // RowAttrWordsSet takes a whole row, so the target is read first; its header and the columns
    // outside the span are written back as they were.
    RowAttrExpand(AddrSheet(target), AddrRow(target), dst, &h);
    for (int c = first; c < first + count; ++c) dst[c] = src[c];
    return RowAttrWordsSet(AddrSheet(target), AddrRow(target), dst, h);
}

// The row of the address is the reference, and the rows below it up to lastRow are compared word
// by word on the same sheet. With no row below it the answer is false.
bool RowsAttrDiffer(CellAddr a, int columns, int lastRow) {
    AttrWord ref[kColumns];
    RowAttrExpand(AddrSheet(a), AddrRow(a), ref, nullptr);
    int c0 = AddrColumn(a);
    for (int row = AddrRow(a) + 1; row <= lastRow && row <= kMaxRow; ++row) {
        AttrWord w[kColumns];
        RowAttrExpand(AddrSheet(a), row, w, nullptr);
        for (int c = c0; c < c0 + columns && c < kColumns; ++c)
            if (w[c] != ref[c]) return true;
    }
    return false;
}

int CellNamedStyleGet(CellAddr a, char* description, int size) {
    uint16_t idx = AttrStyleIndex(CellAttrRawGet(a));
    if (idx < 1 || idx > 16) return -1;
    if (description && size > 0) {
        const FmtLayerRecord* layer = FmtLayerOfFile(FileOfSheet(AddrSheet(a)));
        std::strncpy(description, layer != nullptr ? layer->styleDescriptions[idx - 1] : "", static_cast<size_t>(size - 1));
        // strncpy writes no closing zero when the text fills its limit, so the last byte is set
        // here.
        description[size - 1] = 0;
    }
    return idx - 1;
}

int CellFormatDescription(CellAddr a, char* buffer) {
    AttrWord w = CellAttrWordGet(a);
    // Flag 2 means the cell is unprotected; flag 1 means it is protected on a sheet whose default
    // is protected too. A protected cell on an unprotected sheet passes 0.
    int flags = 0;
    if (!(w & kAttrProtected)) flags |= 2;
    else if (SheetAttrDefault(AddrSheet(a)) & kAttrProtected) flags |= 1;
    return FormatDescription(flags, w, buffer);
}

int CellFormatPanelText(CellAddr a, char* buffer) { return CellFormatDescription(a, buffer); }

int CellDateEditText(CellAddr a, char* buffer) {
    buffer[0] = 0;
    if ((SheetAttrDefault(AddrSheet(a)) & 0x7F) != 0x7E) return 0;
    long double v = 0;
    if (!CellNumberAt(a, &v)) return 0;
    AttrWord w = 0;
    CellAttrResolve(a, &w, nullptr);
    uint8_t code = w & 0x7F;
    bool date = code == 0x72 || code == 0x73 || code == 0x74 || code == 0x79 || code == 0x7A;
    bool time = code == 0x77 || code == 0x78 || code == 0x7B || code == 0x7C;
    // The upper bound is the last serial plus one, exclusive, so any time of day on the last date
    // is accepted. A value of 0.5 is refused under a date code but passes under a time code.
    if (date && !(v >= 1 && v < kDateSerialMax + 1)) return 0;
    if (!date && !time) return 0;
    // The value reaches the formatter by way of the value stack, so the push has to come directly
    // before the call.
    ValPushLongDouble(v);
    NumberFormatText(nullptr, 240, buffer, false, 0, w);
    return 1;
}

ErrCode SheetAttrsClear(int first, int last) {
    if (EventBeforeBit(kEventSheetsClear)) {
        uint16_t r = EventNotify(kEventSheetsClear, &first);
        // An answer of 1 ends the command as a success without clearing anything; any other
        // nonzero answer is returned as the error.
        if (r == 1) return kErrOk;
        if (r) return r;
    }
    ErrCode e = kErrOk;
    for (int sh = first; sh <= last && sh <= 255 && e == kErrOk; ++sh) {
        if (sh < 0 || SheetUsesDefaultRecord(sh)) continue;
        // Every row back to the empty record, then the sheet settings.
        for (int row = 0; row <= kMaxRow && e == kErrOk; ++row) {
            if ((row & 63) == 0 && SheetBlockIsEmpty(sh, row >> 6)) {
                // Skips an empty block of 64 rows at once. At row 128 this gives 191, and the
                // loop's own step then goes on to 192, the start of the next block.
                row += 63;
                continue;
            }
            // Rows already on the shared empty record are not stored again.
            if (AttrRowRecord(sh, row) != AttrEmptyRowRecord()) e = AttrRowRecordStore(sh, row, AttrEmptyRowRecord());
        }
        if (e == kErrOk) e = SheetDefaultSet(sh, 0xFFFFFFFFu, DefaultSheetWord());
        if (e == kErrOk) e = SheetLabelPrefixSet(sh, '\'');
        if (e == kErrOk) e = SheetAttrTextSet(sh, nullptr);
        // Each step tests e, so the first failure keeps the remaining settings from being changed
        // and also ends the loop over the sheets.
        for (int kind : {0, 2, 4, 8, 16, 33, 128})
            if (e == kErrOk) e = SheetDefaultStyleSet(sh, kind, kind == 0 ? 255 : kind == 2 ? 15 : kind == 16 ? 32 : 0);
    }
    if (e == kErrOk) AttrMemoryCompact();
    if (EventAfterBit(kEventSheetsClear)) e = EventNotifyPost(kEventSheetsClear, e, &first);
    return e;
}

namespace {

// Gives every label cell of the range the prefix; a range in a file in
// group mode takes in every sheet of that file.
ErrCode LabelAlignWith(const RangeRecord& r, char prefix) {
    // Quotation mark and caret have their own event numbers; every other prefix goes out as 81.
    uint16_t event = prefix == '"' ? 82 : prefix == '^' ? 83 : 81;
    if (EventBeforeBit(event)) {
        uint16_t a = EventNotify(event, &r);
        if (a == 1) return kErrOk;
        if (a) return a;
    }
    CellAddr s, e;
    ErrCode result = kErrOk;
    if (!Ordered(r, &s, &e)) {
        result = kErrNotARange;
    } else {
        int firstSheet = AddrSheet(s), lastSheet = AddrSheet(e);
        FileId file = FileOfSheet(firstSheet);
        int groupFirst = 0, groupLast = 0;
        if (file >= 0 && FileGetWord8(file) != 0 && FileSheetRange(file, &groupFirst, &groupLast)) {
            // The group can only widen the range: sheets 3 to 4 in a file holding 2 to 6 become 2
            // to 6.
            if (groupFirst < firstSheet) firstSheet = groupFirst;
            if (groupLast > lastSheet) lastSheet = groupLast;
        }
        // All sheets are checked before the first cell is touched, so a sealed file cannot leave
        // the range half changed.
        for (int sh = firstSheet; sh <= lastSheet && !result; ++sh)
            if (FileIsLocked(static_cast<FileId>(FileOfSheet(sh)))) result = kErrFileSealed;
        for (int sh = firstSheet; sh <= lastSheet && !result; ++sh)
            for (int c = AddrColumn(s); c <= AddrColumn(e) && !result; ++c)
                for (int row = AddrRow(s); row <= AddrRow(e) && !result; ++row) {
                    CellAddr a = AddrMake(c, row, sh);
                    const char* text = TextCellAt(a);
                    if (!text || LabelPrefixAt(a) == prefix) continue;
                    // The text is copied first because the store rewrites the very cell it was
                    // read from.
                    std::string copy = text;
                    result = CellStoreText(a, copy.c_str(), prefix);
                }
    }
    // Failures go through the closing event as well, including a range that was refused, and its
    // answer replaces the result.
    if (EventAfterBit(event)) result = EventNotifyPost(event, result, &r);
    return result;
}

}  // namespace

ErrCode RangeLabelAlign(const RangeRecord& r) { return LabelAlignWith(r, PendingLabelPrefix()); }

ErrCode RangeLabelAlignDefault(const RangeRecord& r) {
    // A missing start has no sheet to ask, so the apostrophe stands in; LabelAlignWith then
    // refuses the range itself.
    char prefix = r.start == kAddrNone ? '\'' : SheetLabelPrefix(AddrSheet(r.start));
    return LabelAlignWith(r, prefix);
}

void StyleMarkUsed(int file, AttrWord word) {
    if (!(word & kAttrStyleSet)) return;
    StylePool* pool = FileStylePool(file);
    uint16_t idx = AttrStyleIndex(word);
    StylePoolMarkUsed(pool, idx);
    const uint8_t* rec = StyleRecordPtr(pool, idx);
    // The font is marked only once the file's font layer has been selected, because
    // FmtFontMarkUsed takes just a number.
    if (rec && FileFontLayerSelect(file)) FmtFontMarkUsed(StyleFontId(rec));
}

// The marker is recognised by its address: its bytes are all zero, just like the record of a plain
// style, so comparing contents would not tell them apart.
const uint8_t* RowStyleEndMarker() {
    static const uint8_t kEnd[kStyleRecordSize] = {};
    return kEnd;
}

// The caller's array needs count + 1 entries, the last for the end marker. A row without runs
// starts at 3, others at 2; a column with a style index above 16 clears bit 1, leaving 1 or 0.
int RowStylePtrs(CellAddr a, int first, int count, const uint8_t** out) {
    int sheet = AddrSheet(a);
    StylePool* pool = SheetStylePool(sheet);
    const uint8_t* zero = StyleRecordPtr(pool, 0);
    int result = 2;
    bool noRuns = AddrRow(a) > kMaxRow || AttrRowRunBytes(AttrRowRecord(sheet, AddrRow(a))) == 0;
    if (noRuns) result = 3;
    AttrWord w[kColumns];
    if (AddrRow(a) <= kMaxRow) RowAttrExpand(sheet, AddrRow(a), w, nullptr);
    bool styled = false;
    for (int i = 0; i < count; ++i) {
        int c = first + i;
        // For rows past the limit w was not filled in, so this test must come before w is read.
        if (AddrRow(a) > kMaxRow || c > kMaxColumn) {
            out[i] = zero;
            continue;
        }
        uint16_t idx = AttrStyleIndex(w[c]);
        if (idx >= 1 && idx <= 16) idx = 0;
        styled |= idx != 0;
        out[i] = idx ? StyleRecordPtr(pool, idx) : zero;
    }
    out[count] = RowStyleEndMarker();
    return styled ? (result & ~2) : result;
}

void RowsMarkedWalk(int sheet, void (*fn)(void* ctx, int sheet, int row), void* ctx) {
    // The limit is taken once, so rows that gain attributes below it while fn runs are not
    // visited.
    int last = SheetLastAttrRow(sheet, sheet);
    for (int row = 0; row <= last; ++row)
        if (AttrRowHeader(AttrRowRecord(sheet, row)).flags & 0x10) fn(ctx, sheet, row);
}

// Merges neighbouring columns of equal font, so fonts 0, 0, 5, 5 followed by 0 to the end become
// {0, 0}, {2, 5}, {4, 0}. Each row passes at least one run. The array lives on the stack and is
// valid only during the call of fn.
ErrCode RowFontRunsWrite(int sheet, RowFontRunFn fn, void* ctx) {
    if (sheet < 0 || sheet > 255 || fn == nullptr) return kErrOk;
    int last = SheetLastAttrRow(sheet, sheet);
    for (int row = 0; row <= last; ++row) {
        AttrWord w[kColumns];
        RowAttrExpand(sheet, row, w, nullptr);
        const uint8_t* recs[kColumns];
        StylePtrsExpand(sheet, w, recs, kColumns);
        RowFontRun runs[kColumns];
        int n = 0;
        for (int c = 0; c < kColumns; ++c) {
            uint16_t font = recs[c] ? StyleFontId(recs[c]) : 0;
            if (n > 0 && runs[n - 1].font == font) continue;
            runs[n++] = {static_cast<uint16_t>(c), font};
        }
        if (ErrCode e = fn(ctx, row, runs, n)) return e;
    }
    return kErrOk;
}
