/*
 * Answers and changes the per-sheet defaults of the attribute layer, and walks the rows of sheets
 * and ranges by the record they share. The setters that can be undone keep one order: get a record
 * of the sheet's own through OwnSheet, save the old values for undo, then write, so a failure on
 * the way leaves the values as they were. Changes to the default font or word also measure the row
 * height again. The walks compare record pointers instead of words, which works because rows with
 * equal contents share one record.
 */
#include "model/attrs/attrs.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "model/attrs/attrtables.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/stylepool.h"
#include "model/cells/store.h"
#include "model/numbers/intl.h"
#include "model/views/viewquery.h"

using namespace attrtables;

// ---- sheets ----

AttrWord SheetAttrDefault(int sheet) {
    SheetAttrRecord* s = SheetRec(sheet);
    return s ? s->defaultWord : 0x71;
}
char SheetLabelPrefix(int sheet) {
    SheetAttrRecord* s = SheetRec(sheet);
    return s ? s->prefix : '\'';
}
// Answers whether the sheet has a label at all; the answer is the same with a null buffer, so a
// caller can ask without fetching the text.
bool SheetAttrTextGet(int sheet, char* out, int size) {
    SheetAttrRecord* s = SheetRec(sheet);
    if (!s || !s->hasZero) {
        if (out && size > 0) out[0] = 0;
        return false;
    }
    if (out && size > 0) {
        // Room is kept for the terminator: with size 4 and a label of 10 bytes, 3 bytes are copied
        // and out[3] is the zero.
        size_t n = s->zeroLabel.size() < static_cast<size_t>(size - 1) ? s->zeroLabel.size() : static_cast<size_t>(size - 1);
        std::memcpy(out, s->zeroLabel.data(), n);
        out[n] = 0;
    }
    return true;
}
uint16_t SheetDefaultCurrency(int sheet) {
    SheetAttrRecord* s = SheetRec(sheet);
    return s ? s->currency : 0;
}
uint16_t SheetDefaultRowHeight(int sheet) {
    SheetAttrRecord* s = SheetRec(sheet);
    return s ? s->rowHeight : 14;
}
uint16_t SheetDefaultRowSecond(int sheet) {
    SheetAttrRecord* s = SheetRec(sheet);
    return s ? s->rowAscent : 11;
}
uint16_t SheetDefaultFontId(int sheet) {
    SheetAttrRecord* s = SheetRec(sheet);
    return s ? s->fontId : 32;
}
uint16_t SheetDefaultFontAttrs(int sheet) {
    SheetAttrRecord* s = SheetRec(sheet);
    return s ? s->fontAttrs : 255;
}

namespace {
// The font that stands for the default style's font (32: the style has
// none, the display's default font 0 then).
uint16_t DefaultMeasureId(const SheetAttrRecord* s) { return s->fontId == 32 ? 0 : s->fontId; }

// Needs fontId set already, as it picks the font to measure. The field rowAscent holds height less
// ascent, not the ascent: height 16 and ascent 12 store 16 and 4. An ascent at or above the height
// stores 0, which keeps the unsigned field from wrapping.
void MeasureDefaults(int sheet, SheetAttrRecord* s) {
    FmtFontMeasureRequest m;
    if (AttrFontMeasure(sheet, DefaultMeasureId(s), &m) && m.height > 0) {
        s->rowHeight = static_cast<uint16_t>(m.height);
        s->rowAscent = static_cast<uint16_t>(m.height > m.ascent ? m.height - m.ascent : 0);
    } else {
        s->rowHeight = 14;
        s->rowAscent = 11;
    }
}
}  // namespace

void SheetDefaultRowHeightUpdate(int sheet) {
    // Writing to the shared default record would change the height of every sheet that uses it.
    if (sheet < 0 || sheet > 255 || !g.SheetAttrTable[sheet] || g.SheetAttrTable[sheet] == g.DefaultSheetAttrRecord) return;
    MeasureDefaults(sheet, g.SheetAttrTable[sheet]);
}

// Only the bits set in mask change: with old word 0xF1, mask 0x80 and value 0 the new word is
// 0x71. A sheet number outside 0..255 is ignored and still answers success.
ErrCode SheetDefaultSet(int sheet, AttrWord mask, AttrWord value) {
    if (sheet < 0 || sheet > 255) return kErrOk;
    SheetAttrRecord* s = nullptr;
    if (ErrCode e = OwnSheet(sheet, &s)) return e;
    if (ErrCode e = SaveDefaults(sheet, s)) return e;
    AttrWord old = s->defaultWord;
    s->defaultWord = (old & ~mask) | (value & mask);
    // Keeps the currency in step with the new format. Formats 0x20 to 0x2F keep a currency already
    // chosen and take the international default only when there is none; the other formats below
    // 0x70 clear it. A mask that leaves bits 4 to 6 alone, such as 0x0F, cannot leave the 0x20
    // group, so the currency stays.
    if ((mask & 0x70) && (s->defaultWord & 0x7F) < 0x70) {
        if ((s->defaultWord & 0x70) == 0x20) {
            if (s->currency == 0) s->currency = static_cast<uint16_t>(IntlDefaultCurrency());
        } else {
            s->currency = 0;
        }
    } else if ((mask & 0x7F) && (s->defaultWord & 0x7F) >= 0x70) {
        // Formats from 0x70 up carry no currency, even when only the low format bits were changed.
        s->currency = 0;
    }
    MeasureDefaults(sheet, s);
    return kErrOk;
}

// The mask has no format bits, so the currency stays as it is.
ErrCode SheetProtectSet(int sheet, bool on) { return SheetDefaultSet(sheet, kAttrProtected, on ? kAttrProtected : 0); }

ErrCode SheetLabelPrefixSet(int sheet, char prefix) {
    if (sheet < 0 || sheet > 255) return kErrOk;
    SheetAttrRecord* s = nullptr;
    if (ErrCode e = OwnSheet(sheet, &s)) return e;
    // The old prefix must be recorded before the assignment below, since undo has no other source
    // for it.
    UndoPrefix u{static_cast<uint8_t>(sheet), s->prefix};
    if (ErrCode e = Record(kUndoAttrPrefix, &u, sizeof u)) return e;
    s->prefix = prefix;
    return kErrOk;
}

ErrCode SheetAttrTextSet(int sheet, const char* text) {
    if (sheet < 0 || sheet > 255) return kErrOk;
    // Checked before OwnSheet, so a text that is too long leaves the sheet on the record it had.
    if (text && std::strlen(text) > 512) return kErrTextTooLong;
    SheetAttrRecord* s = nullptr;
    if (ErrCode e = OwnSheet(sheet, &s)) return e;
    // Undo layout: sheet number, flag for a label being set, then the old label's bytes without a
    // terminator; its length follows from the record size.
    std::vector<uint8_t> u(2 + s->zeroLabel.size());
    u[0] = static_cast<uint8_t>(sheet);
    u[1] = s->hasZero ? 1 : 0;
    std::memcpy(u.data() + 2, s->zeroLabel.data(), s->zeroLabel.size());
    if (ErrCode e = Record(kUndoAttrZeroLabel, u.data(), static_cast<uint16_t>(u.size()))) return e;
    // A null text takes the label away.
    s->hasZero = text != nullptr;
    s->zeroLabel = text ? text : "";
    return kErrOk;
}

// The kind picks one field of the default style, and value is cut to 16 bits before use. A kind
// not listed in the switch changes no field, but the sheet still gets its own record and an undo
// record.
ErrCode SheetDefaultStyleSet(int sheet, int kind, int value) {
    if (sheet < 0 || sheet > 255) return kErrOk;
    uint16_t v = static_cast<uint16_t>(value);
    if (kind == 16 && v > kFontIdMask) return kErrFontNotSet;
    // The font attributes of a default font from the font table make a
    // font of their own, found or added there before anything changes.
    int fontFromAttrs = -1;
    if (kind == 0) {
        // Nine bits are kept: bit 8 goes to the lowest bit of colourFlags and the low byte to
        // textColour. With v = 0x105 these become 1 and 5.
        v &= 0x1FF;
        uint16_t id = SheetDefaultFontId(sheet);
        if (id != 32 && id >= kFontBuiltinCount) {
            FmtSheetSelect(sheet);
            if (const FmtFontDesc* cur = FmtFontEntry(id)) {
                // Works on a copy, so the table's entry stays as it is for others that use the
                // same font.
                FmtFontDesc d = *cur;
                d.colourFlags = static_cast<uint8_t>((d.colourFlags & ~1u) | (v >> 8));
                d.textColour = static_cast<uint8_t>(v);
                fontFromAttrs = FmtFontFind(&d, 0);
                if (fontFromAttrs < 0) return kErrFontNotSet;
            }
        }
    }
    SheetAttrRecord* s = nullptr;
    if (ErrCode e = OwnSheet(sheet, &s)) return e;
    if (ErrCode e = SaveDefaults(sheet, s)) return e;
    switch (kind) {
        case 0:
            s->fontAttrs = v;
            // Without a font from the table (id 32 or a built-in one) only the attributes change
            // and the font id stays.
            if (fontFromAttrs >= 0) s->fontId = static_cast<uint16_t>(fontFromAttrs);
            MeasureDefaults(sheet, s);
            break;
        case 2: s->colourB = v & 0x1FF; break;
        case 4: s->align = v & 7; break;
        case 8: s->byte5 = v & 3; break;
        case 16:
            s->fontId = v;
            MeasureDefaults(sheet, s);
            break;
        case 33:
        case 65: s->display = v; break;
        case 128: s->currency = v <= kCurrencyCount ? v : 0; break;
        default: break;
    }
    return kErrOk;
}

// An empty table slot counts as the default record; a sheet number out of range answers false.
bool SheetUsesDefaultRecord(int sheet) { return sheet >= 0 && sheet <= 255 && (!g.SheetAttrTable[sheet] || g.SheetAttrTable[sheet] == g.DefaultSheetAttrRecord); }

bool SheetBlockIsEmpty(int sheet, int block) {
    SheetAttrRecord* s = SheetRec(sheet);
    return !s || block < 0 || block >= kBlocksPerSheet || BlockIsEmpty(s->blocks[block]);
}

AttrWord DefaultSheetWord() { return g.DefaultSheetAttrRecord ? g.DefaultSheetAttrRecord->defaultWord : 0x71; }
// Writes the shared record in place and records no undo; sheets with a record of their own keep
// their word.
void DefaultSheetWordSet(AttrWord word) {
    if (g.DefaultSheetAttrRecord) g.DefaultSheetAttrRecord->defaultWord = word;
}
ErrCode SheetOwnCopy(int sheet) {
    if (sheet < 0 || sheet > 255) return kErrOk;
    SheetAttrRecord* s = nullptr;
    return OwnSheet(sheet, &s);
}

int SheetAttrLastUsed() {
    for (int s = 255; s >= 0; --s)
        if (!SheetUsesDefaultRecord(s)) return s;
    return -1;
}

// Answers -1 when no row has attributes. Later sheets are searched only down to the best row so
// far: after a find at row 100, the next sheet stops at row 101.
int SheetLastAttrRow(int first, int last) {
    int best = -1;
    for (int sh = first; sh <= last && sh <= 255; ++sh) {
        SheetAttrRecord* s = SheetRec(sh);
        if (!s) continue;
        for (int row = kMaxRow; row > best; --row)
            if (RowRec(sh, row) != g.EmptyRowAttrRecord) {
                best = row;
                break;
            }
    }
    return best;
}

int SheetsWidestRun(int first, int last) {
    int best = -1;
    for (int sh = first; sh <= last && sh <= 255; ++sh) {
        for (int row = 0; row <= kMaxRow; ++row) {
            RowAttrRecord* r = RowRec(sh, row);
            if (r == g.EmptyRowAttrRecord) {
                // Skips a whole empty block, tested only at its first row: at row 64 the step of
                // 63 gives 127 and the loop goes on at 128.
                if ((row & 63) == 0 && SheetBlockIsEmpty(sh, row >> 6)) row += 63;
                continue;
            }
            AttrWord w[kColumns];
            Expand(r, w);
            // Cuts the trailing initial words off; what is left ends at the row's last changed
            // column. With column 5 the last one changed, end is 6 and the answer 5.
            int end = kColumns;
            while (end > 0 && w[end - 1] == kAttrInitial) --end;
            if (end - 1 > best) best = end - 1;
        }
    }
    return best;
}

int SheetAttrForEachRowRun(int sheet, AttrRowRunFn fn, void* ctx) {
    int row = 0;
    while (row <= kMaxRow) {
        RowAttrRecord* r = RowRec(sheet, row);
        if (r == g.EmptyRowAttrRecord) {
            ++row;
            continue;
        }
        // Runs may cross block borders. If rows 3 to 5 share a record and row 6 has another, fn
        // gets 3..5 and then a run starting at 6. The record is looked up again after each call,
        // so r is not used once fn has run.
        int last = row;
        while (last + 1 <= kMaxRow && RowRec(sheet, last + 1) == r) ++last;
        if (int e = fn(ctx, sheet, row, last)) return e;
        row = last + 1;
    }
    return 0;
}

// Runs are cut at the range's edges: a record shared by rows 5 to 30 is reported as 10..20 for a
// range over rows 10 to 20, with the rows packed as 0x0014000A. The columns passed are the full
// width of the range, not runs of equal words.
int RangeForEachAttrRun(const RangeRecord& r, AttrRangeRunFn fn, void* ctx, bool includeEmpty) {
    CellAddr s, e;
    if (!Resolve(r, &s, &e)) return kErrNotARange;
    int columns = AddrColumn(e) - AddrColumn(s) + 1;
    for (int sh = AddrSheet(s); sh <= AddrSheet(e); ++sh) {
        int row = AddrRow(s);
        while (row <= AddrRow(e)) {
            RowAttrRecord* rec = RowRec(sh, row);
            int last = row;
            while (last + 1 <= AddrRow(e) && RowRec(sh, last + 1) == rec) ++last;
            if (rec != g.EmptyRowAttrRecord || includeEmpty)
                if (int x = fn(ctx, sh, AddrColumn(s), columns, static_cast<uint32_t>(last) << 16 | static_cast<uint32_t>(row)))
                    return x;
            row = last + 1;
        }
    }
    return 0;
}

// Covers all 256 columns without gaps, so a row of one word gives a single call with column 0 and
// count 256. The words are expanded into a local copy first, so the walk does not depend on the
// record while fn runs.
void RowForEachRun(int sheet, int row, AttrItemFn fn, void* ctx) {
    AttrWord w[kColumns];
    Expand(RowRec(sheet, row), w);
    int c = 0;
    while (c < kColumns) {
        int n = 1;
        while (c + n < kColumns && w[c + n] == w[c]) ++n;
        fn(ctx, w[c], c, n);
        c += n;
    }
}

