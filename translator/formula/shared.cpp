/*
 * Turns formulas that belong to several cells into one formula per cell. A shared formula is
 * looked up by its anchor cell, read on demand through the reader's hook, kept sorted in
 * reader.shared, and copied with its relative references fixed to the asking cell. Array and table
 * records are reduced to a token string and a range, which RangeFormulaToNative translates and
 * stores cell by cell. The record handlers set the token version before any token is read or
 * written; SharedFormulaForCell leaves that to its caller.
 */
#include "translator/formula/shared.h"

#include <algorithm>

#include "translator/formula/tokens.h"
#include "translator/formula/translate.h"

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint16_t kCommandTable = 41;

// The order of reader.shared: row first, then column. Both the search and the insertion depend on
// it, so they must keep using the same comparison.
bool KeyLess(const SharedFormulaEntry& e, uint16_t row, uint16_t column) {
    return e.row < row || (e.row == row && e.column < column);
}

SharedFormulaEntry* SharedFind(FormulaReader& reader, uint16_t row, uint16_t column) {
    // The 0 is only a placeholder; the comparison takes its key from the captured row and column.
    auto it = std::lower_bound(reader.shared.begin(), reader.shared.end(), 0,
                               [&](const SharedFormulaEntry& e, int) { return KeyLess(e, row, column); });
    return it != reader.shared.end() && it->row == row && it->column == column ? &*it : nullptr;
}

// Inserting at the lower bound keeps the list sorted. It does not check for an entry with the same
// key, so the caller looks first. Pointers into the list do not survive the insertion.
void SharedAdd(FormulaReader& reader, uint16_t row, uint16_t column, std::vector<uint8_t> tokens) {
    auto it = std::lower_bound(reader.shared.begin(), reader.shared.end(), 0,
                               [&](const SharedFormulaEntry& e, int) { return KeyLess(e, row, column); });
    SharedFormulaEntry e;
    e.row = row;
    e.column = column;
    e.tokens = std::move(tokens);
    reader.shared.insert(it, std::move(e));
}

void PutCorner(std::vector<uint8_t>* out, size_t at, TokenCorner c, uint16_t row) {
    // Rows wrap within 14 bits, which lets a large offset act as a negative one: 16382 in row 10
    // gives 16392, masked to 8. The two bits above the row keep the relative flags.
    const uint16_t r = static_cast<uint16_t>(((c.rowRelative ? row + c.row : c.row)) & 0x3FFF);
    const uint16_t w = static_cast<uint16_t>(r | (c.columnRelative ? 0x4000 : 0) | (c.rowRelative ? 0x8000 : 0));
    (*out)[at] = static_cast<uint8_t>(w);
    (*out)[at + 1] = static_cast<uint8_t>(w >> 8);
}

// Columns wrap at 256 in the same way: an offset of 255 in column 3 gives 258, which is column 2.
uint8_t PlainColumn(const TokenCorner& c, uint16_t column) {
    return static_cast<uint8_t>((c.columnRelative ? column + c.column : c.column) & 0xFF);
}

}  // namespace

// The cell's own tokens only name the anchor; the real formula comes from the list or from the
// hook. The result has the same length as the shared tokens, because references are patched in
// place. The stored entry stays unchanged for the next cell that uses it.
ErrCode SharedFormulaForCell(FormulaReader& reader, const std::vector<uint8_t>& tokens, uint16_t row,
                             uint16_t column, std::vector<uint8_t>* out) {
    TokenStream s{tokens.data(), tokens.size(), 0};
    FormulaToken anchor;
    if (ReadToken(&s, &anchor) != kTokAnchor) return kXlatorErrMalformed;
    SharedFormulaEntry* e = SharedFind(reader, anchor.row, anchor.column);
    if (!e) {
        std::vector<uint8_t> found;
        const FormulaReaderHooks* h = reader.hooks;
        if (h && h->sharedFormula && h->sharedFormula(reader.user, &found)) {
            // Filed under the anchor the cell named, so later cells with that anchor find it
            // without reading on.
            SharedAdd(reader, anchor.row, anchor.column, std::move(found));
            // Searched again because the insertion may have moved the entries.
            e = SharedFind(reader, anchor.row, anchor.column);
        }
    }
    if (!e) return kXlatorErrMalformed;
    out->clear();
    TokenStream src{e->tokens.data(), e->tokens.size(), 0};
    while (!src.AtEnd()) {
        const size_t start = src.pos;
        FormulaToken t;
        const int code = ReadToken(&src, &t);
        if (code < 0) {
            // A code without a token: the rest goes as it is, and the
            // translation finds the formula untranslatable there.
            out->insert(out->end(), e->tokens.begin() + static_cast<long>(start), e->tokens.end());
            break;
        }
        const size_t at = out->size();
        // The token is copied byte for byte first; only the two cell-relative kinds are then
        // changed.
        out->insert(out->end(), e->tokens.begin() + static_cast<long>(start),
                    e->tokens.begin() + static_cast<long>(src.pos));
        // Subtracting the distance between the two codes, rather than writing kTokRef, leaves the
        // token's class bits as they were.
        if (code == kTokRefN) {
            (*out)[at] = static_cast<uint8_t>((*out)[at] - (kTokRefN - kTokRef));
            PutCorner(out, at + 1, t.first, row);
            (*out)[at + 3] = PlainColumn(t.first, column);
        } else if (code == kTokAreaN) {
            (*out)[at] = static_cast<uint8_t>((*out)[at] - (kTokAreaN - kTokArea));
            // An area holds both row words first and then both column bytes, so the corners are
            // written at 1 and 3 and the columns at 5 and 6.
            PutCorner(out, at + 1, t.first, row);
            PutCorner(out, at + 3, t.last, row);
            (*out)[at + 5] = PlainColumn(t.first, column);
            (*out)[at + 6] = PlainColumn(t.last, column);
        }
    }
    return kErrOk;
}

// Bounds are inclusive and checked before any cell is put. An error later on stops the loop at
// once, and cells stored before it stay stored.
ErrCode RangeFormulaToNative(FormulaReader& reader, const std::vector<uint8_t>& tokens,
                             const std::vector<uint8_t>& extra, uint16_t firstRow, uint16_t lastRow,
                             uint16_t firstColumn, uint16_t lastColumn, bool arrayCells) {
    if (lastRow >= kForeignRows || lastColumn > 255 || firstRow > lastRow || firstColumn > lastColumn)
        return kXlatorErrMalformed;
    const FormulaReaderHooks* h = reader.hooks;
    for (uint32_t row = firstRow; row <= lastRow; ++row) {
        for (uint32_t column = firstColumn; column <= lastColumn; ++column) {
            // Each cell gets a fresh translation, and fresh streams below, since reading moves a
            // stream's position and the next cell must start from the first token.
            Translation tr(reader);
            TranslationBegin(tr, static_cast<uint16_t>(row), static_cast<uint16_t>(column));
            FormulaCellValue cached;
            if (!(h && h->cellValue &&
                  h->cellValue(reader.user, static_cast<uint16_t>(row), static_cast<uint16_t>(column), &cached)))
                cached = FormulaCellValue{};
            const std::string resultText = ResultText(cached);
            TokenStream ts{tokens.data(), tokens.size(), 0};
            TokenStream es{extra.data(), extra.size(), 0};
            if (ErrCode e = FormulaToNative(tr, ts, es)) return e;
            if (ErrCode e = StoreNativeFormula(tr, cached, resultText, arrayCells)) return e;
        }
    }
    return kErrOk;
}

ErrCode ArrayFormulaToNative(FormulaReader& reader, const uint8_t* body, size_t length) {
    TokenVersionSet(reader.version);
    const uint8_t v = reader.version;
    // The fixed part grows with the version, and the token length moves with it: a byte at 7 in
    // version 2, a word at 8 in versions 3 and 4, a word at 12 in version 5.
    const size_t head = v <= 2 ? 8 : v >= 5 ? 14 : 10;
    if (length < head) return kXlatorErrMalformed;
    const size_t count = v <= 2 ? body[7] : U16(body + (v >= 5 ? 12 : 8));
    if (head + count > length) return kXlatorErrMalformed;
    const std::vector<uint8_t> tokens(body + head, body + head + count);
    // Whatever follows the tokens is the constant array data. A version 5 body of 30 bytes with 11
    // token bytes leaves 30 - 14 - 11 = 5 bytes here.
    const std::vector<uint8_t> extra(body + head + count, body + length);
    return RangeFormulaToNative(reader, tokens, extra, U16(body), U16(body + 2), body[4], body[5], true);
}

namespace {

void InputCell(std::vector<uint8_t>* out, uint16_t row, uint16_t column) {
    FormulaToken t;
    t.first.row = row;
    t.first.column = column;
    WriteTokenByCode(out, kTokRef, &t);
}

void Missing(std::vector<uint8_t>* out) {
    FormulaToken t;
    WriteTokenByCode(out, kTokMissing, &t);
}

// Closes the token string after its two arguments, as reverse Polish order requires. From version
// 4 on the command is marked by a flag in the counted call; earlier versions have a separate token
// for it.
void TableCall(std::vector<uint8_t>* out, uint8_t version) {
    FormulaToken t;
    t.countByte = 2;
    t.index = kCommandTable;
    if (version >= 4) {
        t.command = 1;
        WriteTokenByCode(out, kTokFuncVar, &t);
    } else {
        WriteTokenByCode(out, kTokFuncCommand, &t);
    }
}

ErrCode TableRange(FormulaReader& reader, const uint8_t* body, const std::vector<uint8_t>& tokens) {
    return RangeFormulaToNative(reader, tokens, {}, U16(body), U16(body + 2), body[4], body[5], false);
}

}  // namespace

// Builds a call with two arguments, the row input before the column input, and a missing argument
// for the one not used. With options 0x04 the tokens are cell, missing, call; with 0 they are
// missing, cell, call.
ErrCode TableFormulaToNative(FormulaReader& reader, const uint8_t* body, size_t length) {
    TokenVersionSet(reader.version);
    const uint8_t v = reader.version;
    std::vector<uint8_t> tokens;
    if (v <= 2) {
        if (length < 12) return kXlatorErrMalformed;
        const bool rowInput = body[7] != 0;
        if (!rowInput) Missing(&tokens);
        InputCell(&tokens, U16(body + 8), U16(body + 10));
        if (rowInput) Missing(&tokens);
    } else {
        // The second cell's bytes are required even when only one input is used.
        if (length < 16) return kXlatorErrMalformed;
        const uint16_t options = U16(body + 6);
        const bool rowInput = (options & 0x04) != 0;
        const bool twoInputs = (options & 0x08) != 0;
        // With two inputs the row flag is not consulted, as both places are filled.
        if (twoInputs) {
            InputCell(&tokens, U16(body + 8), U16(body + 10));
            InputCell(&tokens, U16(body + 12), U16(body + 14));
        } else {
            if (!rowInput) Missing(&tokens);
            InputCell(&tokens, U16(body + 8), U16(body + 10));
            if (rowInput) Missing(&tokens);
        }
    }
    TableCall(&tokens, v);
    return TableRange(reader, body, tokens);
}

// This record always carries two input cells, so no options are read and no argument is missing.
ErrCode Table2FormulaToNative(FormulaReader& reader, const uint8_t* body, size_t length) {
    TokenVersionSet(reader.version);
    if (length < 16) return kXlatorErrMalformed;
    std::vector<uint8_t> tokens;
    InputCell(&tokens, U16(body + 8), U16(body + 10));
    InputCell(&tokens, U16(body + 12), U16(body + 14));
    TableCall(&tokens, reader.version);
    return TableRange(reader, body, tokens);
}
