// Typed text into a cell, classified as the edit line does: a label when its
// first character says so, a number when the number reader takes all of it
// (blanks after it allowed), else a formula.
#include "model/cells/typedentry.h"

#include <cstring>

#include "calc/engine/valstack.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fmtcmds.h"
#include "model/attrs/services.h"
#include "model/cells/entry.h"
#include "model/numbers/parse.h"

namespace {

constexpr uint8_t kFormatLabel = 0x7D;
constexpr uint8_t kFormatAutomatic = 0x7E;
constexpr uint8_t kFormatDefault = 0x7F;

// The two ranges leave out 0x75 and 0x76, which count as neither date nor time here.
bool IsDateOrTimeFormat(uint8_t f) { return (f >= 0x72 && f <= 0x74) || (f >= 0x77 && f <= 0x7C); }

int StoreLabel(CellAddr a, const char* text, uint8_t format) {
    char prefix;
    const char* stored = text;
    // In a cell with the label format a leading prefix character is part of the text: 'abc is
    // stored whole under the cell's own prefix. Elsewhere the quote becomes the prefix and only
    // abc is stored.
    if (format != kFormatLabel && IsLabelPrefix(text[0])) {
        prefix = text[0];
        ++stored;
    } else {
        prefix = CellEntryLabelPrefix(a);
    }
    if (ErrCode e = CellStoreText(a, stored, prefix)) return e;
    return CellAutoFormat(0, kFormatDefault, a);
}

}  // namespace

uint8_t CellEntryFormat(CellAddr a) {
    AttrWord w = 0;
    CellAttrResolve(a, &w, nullptr);
    return static_cast<uint8_t>(w & kAttrFormatMask);
}

char CellEntryLabelPrefix(CellAddr a) {
    AttrWord w = CellAttrWordGet(a);
    const uint8_t* style = nullptr;
    if (AttrStyleIndex(w) != 0) StylePtrsExpand(static_cast<int>(AddrSheet(a)), &w, &style, 1);
    // Bits 2 to 4 of style byte 5 hold the alignment choice; 0 or a value above 3 falls back to
    // the sheet's prefix.
    switch (style != nullptr ? (style[5] >> 2) & 7 : 0) {
        case 1: return '\'';
        case 2: return '"';
        case 3: return '^';
        default: return SheetLabelPrefix(static_cast<int>(AddrSheet(a)));
    }
}

// The context cell is set only for the duration of the parse and then cleared, so later parses
// don't inherit it. A result above 0 is the count of characters read, with the number left on the
// value stack for the caller to store or drop.
int CellEntryParseValue(const char* text, int length, CellAddr context, uint32_t* format, int* currency) {
    DateContextCellSet(context);
    TextValueRequest r;
    r.text = text;
    r.length = length;
    int used = TextToValue(&r);
    DateContextCellSet(kAddrNone);
    *format = r.entryFormat;
    *currency = NumParseCurrency();
    return used;
}

// errorPos may be null and is written only when the text is finally refused with -1.
int CellEnterTyped(CellAddr a, const char* typed, size_t* errorPos) {
    if (typed[0] == '\0') return CellStoreText(a, "", '\'');
    const uint8_t format = CellEntryFormat(a);
    const bool special = InputStartsCurrencyOrMonth(typed);
    if (format == kFormatLabel || IsLabelPrefix(typed[0]) || (!InputStartsValue(typed[0]) && !special))
        return StoreLabel(a, typed, format);

    // The cell serves as date context only if it has a date or time format itself and the sheet's
    // default is automatic or default.
    CellAddr context = kAddrNone;
    const uint8_t sheetFormat = static_cast<uint8_t>(SheetAttrDefault(AddrSheet(a)) & kAttrFormatMask);
    if ((sheetFormat == kFormatAutomatic || sheetFormat == kFormatDefault) && IsDateOrTimeFormat(format)) context = a;
    const int length = static_cast<int>(std::strlen(typed));
    uint32_t recognised = 0;
    int currency = 0;
    const int used = CellEntryParseValue(typed, length, context, &recognised, &currency);
    // Trailing blanks still count as a number: "12  " has used 2 and length 4, and whole advances
    // to 4.
    int whole = used;
    while (whole > 0 && whole < length && typed[whole] == ' ') ++whole;
    if (used > 0 && whole == length) {
        if (ErrCode e = CellStoreNumber(a)) return e;
        return CellAutoFormat(currency, recognised, a);
    }
    // A partly read number, as in "12+A1", must leave the stack before the text is tried as
    // something else.
    if (used > 0) ValDrop();
    if (special) return StoreLabel(a, typed, format);
    size_t consumed = 0;
    const int r = CellStoreFormulaText(a, typed, &consumed);
    if (r != -1) return r;
    // Text starting with a digit that fails as a formula becomes a label in an automatic cell.
    if (format == kFormatAutomatic && typed[0] >= '0' && typed[0] <= '9') return StoreLabel(a, typed, format);
    if (errorPos) *errorPos = consumed;
    return -1;
}
