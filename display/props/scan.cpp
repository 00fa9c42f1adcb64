// The selection scan: one walk over every selected range that stops at the
// first cell whose asked property differs from the first cell's. Cells are
// taken run by run (rows sharing one attribute record, columns sharing one
// word), so a whole sheet of equal cells costs one comparison per run.
#include <cstring>

#include "display/props/props.h"
#include "display/select/selection.h"
#include "display/views.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"
#include "model/attrs/stylepool.h"
#include "core/files/openfiles.h"

void NamedStyleResolve(AttrWord* word) {
    if (word == nullptr) return;
    uint16_t n = AttrStyleIndex(*word);
    if (n < 1 || n > kFmtStyleCount) return;
    const FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr) return;
    *word = layer->styleWords[n - 1];
}

// Named styles resolved, and a word with the sheet's default number format
// takes the default's format bits.
AttrWord FmtCellWord(CellAddr cell) { return AttrWordResolveAt(AddrSheet(cell), CellAttrRawGet(cell)); }

void FmtWordStyle(int sheet, AttrWord resolved, uint8_t out14[14]) { AttrWordStyleGet(sheet, resolved, out14); }

namespace {

const FmtFontDesc* FontOf(const uint8_t* style) {
    FmtLayerRecord* layer = FmtLayerCurrent();
    if (layer == nullptr) return nullptr;
    int n = (style[0] | style[1] << 8) & 0x0FFF;
    if (n >= FmtFontCapacity(layer)) return nullptr;
    return FmtFontEntryOf(layer, n);
}

// One word's value, with the words met so far remembered in a small
// table: a sheet uses few distinct words, so most cells cost a lookup.
struct Walk {
    static constexpr int kCache = 64;
    FmtScanState* state;
    AttrWord keys[kCache] = {};
    bool known[kCache] = {};
    bool differs[kCache] = {};
    int sheet = -1;   // words of another sheet's file may name other styles

    bool Differs(int at, AttrWord raw) {
        if (at != sheet) {
            // The sheet's file's fonts answer for its cells.
            std::memset(known, 0, sizeof known);
            sheet = at;
            FmtSheetSelect(at);
        }
        int slot = static_cast<int>((raw * 2654435761u) >> 26) & (kCache - 1);
        if (known[slot] && keys[slot] == raw) return differs[slot];
        AttrWord w = AttrWordResolveAt(sheet, raw);
        uint8_t style[14];
        AttrWordStyleGet(sheet, w, style);
        int32_t v = state->compare(w, style, FontOf(style));
        keys[slot] = raw;
        known[slot] = true;
        differs[slot] = v != state->first;
        return differs[slot];
    }
};

int RunVisit(void* ctx, int sheet, int firstColumn, int columns, uint32_t rows) {
    auto* walk = static_cast<Walk*>(ctx);
    AttrWord words[256];
    if (columns > 256) columns = 256;
    CellAttrRunGet(AddrMake(firstColumn, rows & 0xFFFF, sheet), columns, words);
    for (int i = 0; i < columns; ++i) {
        if (walk->Differs(sheet, words[i])) {
            walk->state->mixed = true;
            return 1;
        }
    }
    return 0;
}

}  // namespace

RangeRecord FmtScanRange(bool* multiple) {
    RangeRecord r;
    bool fromList = SelListCurrent(&r, true) != 0;
    if (!fromList) {
        CellAddr at = CellPointerGet();
        r = RangeMake(at, at);
    }
    if (multiple != nullptr) *multiple = fromList;
    return r;
}

void FmtSelScanInit(const RangeRecord& range, FmtScanState* state, FmtScanValue compare) {
    state->sheet = AddrSheet(range.start);
    FmtSheetSelect(state->sheet);
    state->word = FmtCellWord(range.start);
    AttrWordStyleGet(state->sheet, state->word, state->style);
    state->font = FontOf(state->style);
    state->mixed = false;
    state->compare = compare;
    state->first = compare != nullptr ? compare(state->word, state->style, state->font) : 0;
}

uintptr_t FmtSelScan(int kind, FmtScanState* state, FmtScanValue compare) {
    bool multiple = false;
    RangeRecord first = FmtScanRange(&multiple);
    FmtSelScanInit(first, state, compare);
    Walk walk{state};
    if (compare != nullptr) {
        if (!multiple) {
            RunVisit(&walk, AddrSheet(first.start), AddrColumn(first.start), 1, AddrRow(first.start));
        } else {
            RangeRecord r;
            SelIter it;
            for (int more = SelListNext(true, &r, &it, true); more != 0 && !state->mixed;
                 more = SelListNext(false, &r, &it, true)) {
                RangeForEachAttrRun(r, RunVisit, &walk, true);
            }
        }
    }
    // The font layer follows the first range's sheet again.
    FmtSheetSelect(state->sheet);
    switch (kind) {
        case 0: return state->mixed ? 0 : reinterpret_cast<uintptr_t>(state->style);
        case 1: return state->mixed ? 0 : reinterpret_cast<uintptr_t>(state->font);
        default: return state->mixed ? static_cast<uintptr_t>(-1) : state->word;
    }
}

const uint8_t* FmtSelStyleScan(FmtScanState* state, FmtScanValue compare) {
    return reinterpret_cast<const uint8_t*>(FmtSelScan(0, state, compare));
}

const FmtFontDesc* FmtSelFontScan(FmtScanState* state, FmtScanValue compare) {
    return reinterpret_cast<const FmtFontDesc*>(FmtSelScan(1, state, compare));
}

AttrWord FmtSelAttrScan(FmtScanState* state, FmtScanValue compare) {
    uintptr_t w = FmtSelScan(2, state, compare);
    return w == static_cast<uintptr_t>(-1) ? 0xFFFFFFFFu : static_cast<AttrWord>(w);
}

namespace {
int32_t AlignmentBits(AttrWord, const uint8_t* style, const FmtFontDesc*) { return (style[5] >> 2) & 7; }
}  // namespace

const uint8_t* FmtSelAlignScan(FmtScanState* state) { return FmtSelStyleScan(state, AlignmentBits); }

int CellTextAngleGet(CellAddr cell, int codeFlag) {
    FmtSheetSelect(AddrSheet(cell));
    uint8_t style[14];
    AttrWordStyleGet(AddrSheet(cell), FmtCellWord(cell), style);
    const FmtFontDesc* f = FontOf(style);
    if (f == nullptr) return 0;
    return codeFlag == 0 ? f->escapement / 10 : f->orientationCode >> 5;
}
