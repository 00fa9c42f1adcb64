// The FORMULA record of a cell into a native formula cell, and the first
// token of a name's definition into two cell positions.
#include <algorithm>

#include "translator/formula/shared.h"
#include "translator/formula/translate.h"

namespace {

// Turns the formula record of a cell into a stored native cell: the header is checked against the
// record length, the tokens and the bytes behind them become two streams, and FormulaToNative
// fills the Translation that StoreNativeFormula then writes. A shared formula has its tokens
// swapped for the cell's own before translation. The second entry point reads one token and turns
// it into two corner positions. Both set the token version from the reader before a token is read.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

ErrCode FormulaCellToNative(FormulaReader& reader, const uint8_t* body, size_t length) {
    TokenVersionSet(reader.version);
    const bool v2 = reader.version <= 2;
    const bool v5 = reader.version >= 5;
    const size_t head = v2 ? 17 : v5 ? 22 : 18;
    // The token count is the last field of the header in all three layouts, so this check also
    // covers the reads below: one byte at 16 up to version 2, two bytes at 16 for versions 3 and
    // 4, two bytes at 20 from version 5.
    if (length < head) return kXlatorErrMalformed;
    const uint16_t row = U16(body);
    const uint16_t column = U16(body + 2);
    const size_t resultAt = v2 ? 7 : 6;
    const size_t tokenCount = v2 ? body[16] : U16(body + (v5 ? 20 : 16));
    if (head + tokenCount > length || row >= kForeignRows || column > 255) return kXlatorErrMalformed;
    const bool shared = v5 && (U16(body + 14) & 0x08);

    Translation tr(reader);
    TranslationBegin(tr, row, column);

    FormulaCellValue cached;
    cached.xf = v2 ? 15 : U16(body + 4);
    // Version 2 has three attribute bytes where later records hold the two-byte xf, which is why
    // its result starts at 7 and not at 6.
    if (v2) std::copy(body + 4, body + 7, cached.attributes);
    uint8_t value[10];
    uint8_t error = 0;
    cached.kind = FormulaResultToValue(body + resultAt, value, &cached.number, &error);

    std::vector<uint8_t> tokens(body + head, body + head + tokenCount);
    std::vector<uint8_t> extra(body + head + tokenCount, body + length);
    if (shared) {
        std::vector<uint8_t> materialised;
        if (ErrCode e = SharedFormulaForCell(reader, tokens, row, column, &materialised)) return e;
        tokens.swap(materialised);
    }

    std::string resultText;
    if (cached.kind == kValueText) {
        const FormulaReaderHooks* h = reader.hooks;
        // A hook that fails may have left something in the string, so it is emptied again.
        if (!(h && h->stringResult && h->stringResult(reader.user, &resultText))) resultText.clear();
        cached.text = resultText;
    } else {
        resultText = ResultText(cached);
    }

    // The streams point into the vectors, so they are made after the swap above.
    TokenStream ts{tokens.data(), tokens.size(), 0};
    TokenStream es{extra.data(), extra.size(), 0};
    if (ErrCode e = FormulaToNative(tr, ts, es)) return e;
    return StoreNativeFormula(tr, cached, resultText, false);
}

ErrCode NameRangeFromTokens(FormulaReader& reader, const uint8_t* tokens, size_t length, CellPos* first,
                            CellPos* second, bool keepSheets) {
    TokenVersionSet(reader.version);
    TokenStream s{tokens, length, 0};
    FormulaToken t;
    const int code = ReadToken(&s, &t);
    *first = CellPos{};
    *second = CellPos{};
    auto sheetOf = [&](uint16_t foreign) {
        const FormulaReaderHooks* h = reader.hooks;
        return h && h->nativeSheetOf ? h->nativeSheetOf(reader.user, foreign) : foreign;
    };
    auto place = [&](const TokenCorner& c, bool relative, uint16_t sheet) {
        uint32_t row = c.row;
        uint32_t column = c.column;
        if (relative) {
            // Offsets wrap round the sheet: a column offset of 255 from base column 3 gives 258 %
            // 256 = 2, one column to the left.
            if (c.rowRelative) row = (row + reader.lastBaseRow) % kForeignRows;
            if (c.columnRelative) column = (column + reader.lastBaseColumn) % 256;
        }
        return CellPosFromForeign(sheet, static_cast<uint16_t>(column), row);
    };
    switch (code) {
    case kTokRef:
    case kTokRefN:
        *first = *second = place(t.first, code == kTokRefN, reader.sheet);
        break;
    case kTokArea:
    case kTokAreaN:
        *first = place(t.first, code == kTokAreaN, reader.sheet);
        *second = place(t.last, code == kTokAreaN, reader.sheet);
        break;
    case kTokRef3d:
        *first = place(t.first, false, sheetOf(t.firstSheet));
        *second = place(t.first, false, sheetOf(t.lastSheet));
        break;
    case kTokArea3d:
        // Both corners must lie on the same side of kNativeRows; an area across that row is
        // refused, with both outputs already reset to defaults.
        if ((t.first.row >= kNativeRows) != (t.last.row >= kNativeRows)) return kXlatorErrNameSplit;
        *first = place(t.first, false, sheetOf(t.firstSheet));
        *second = place(t.last, false, sheetOf(t.lastSheet));
        break;
    default:
        return kXlatorErrNameNotRange;
    }
    // Without keepSheets an area over several sheets shrinks to the sheet of its first corner.
    if (!keepSheets) second->sheet = first->sheet;
    return kErrOk;
}
