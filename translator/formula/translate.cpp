/*
 * Turns the tokens of a foreign formula, read in reverse Polish order, into native bytecode and
 * stores the result as a cell record. TranslationBegin sets the base cell and clears the last
 * formula's state, FormulaToNative drives TokensToNative and TranslateToken over the tokens, and
 * StoreNativeFormula writes what came out. The emitters share one Translation: its code bytes, the
 * start offset of each pending operand, and the positions of calls that ConvertCallsToNative has
 * to rework. Whatever adds, inserts or removes code must keep those offsets in step. Malformed
 * data comes back as an ErrCode, while a formula that merely has no native form sets the
 * untranslatable mark and returns kErrOk, so that reading can go on.
 */
#include "translator/formula/translate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/addr.h"
#include "base/bytecode.h"
#include "translator/formula/functions.h"

namespace {

// Name definitions nest; a name that refers to itself must not recurse for ever.
constexpr int kMaxNameDepth = 16;

// Low byte first, whatever the machine's own byte order.
void PutU16(std::vector<uint8_t>& v, uint16_t w) {
    v.push_back(static_cast<uint8_t>(w));
    v.push_back(static_cast<uint8_t>(w >> 8));
}
void PutU32(std::vector<uint8_t>& v, uint32_t d) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(d >> (8 * i)));
}

// ---- emitting, with the pending operands kept ----

void PushOperand(Translation& tr, size_t start) { tr.operands.push_back(start); }

// k operands become one (an operator or a call emitted after them).
void Reduce(Translation& tr, size_t k, size_t opPos) {
    // With k = 0 nothing is taken off the list, so a call without arguments becomes an operand
    // that starts at its own opcode.
    size_t start = opPos;
    if (k > 0 && tr.operands.size() >= k) {
        // The result starts where the first of its k operands started. Pending starts {0, 3, 6}
        // with k = 2 become {0, 3}: the operand at 3 now covers both old ones and the operator
        // after them.
        start = tr.operands[tr.operands.size() - k];
        tr.operands.resize(tr.operands.size() - k);
    } else if (k > 0) {
        // Too few operands mean the token run did not add up. The formula is given up, and the
        // push below still leaves one entry, so the list is not empty for the code that runs next.
        tr.operands.clear();
        tr.SetUntranslatable();
    }
    tr.operands.push_back(start);
}

void EmitPacked(Translation& tr, int16_t v) {
    PushOperand(tr, tr.code.size());
    tr.code.push_back(kOpPacked);
    // The host's value stack does the packing: the integer is pushed and taken off again as a
    // two-byte packed word. With the opcode the token is 3 bytes, as NativeTokenLength expects.
    host::ValPushInt(v);
    PutU16(tr.code, host::ValPopPacked());
}

// Widens the double directly, without the search for a short decimal that EmitConstant does. The
// callers here pass only whole numbers: 0, and integers from 0x4000 up.
void EmitReal(Translation& tr, double v) {
    PushOperand(tr, tr.code.size());
    tr.code.push_back(kOpNumber);
    uint8_t r[10];
    NativeRealFromDouble(v, r);
    tr.code.insert(tr.code.end(), r, r + 10);
}

// For number constants of the formula: the ten bytes come from the shortest decimal that gives the
// double back, so that a constant such as 0.1 is kept as 0.1 in the wider format too.
void EmitConstant(Translation& tr, double v) {
    PushOperand(tr, tr.code.size());
    tr.code.push_back(kOpNumber);
    uint8_t r[10];
    NativeRealShortest(v, r);
    tr.code.insert(tr.code.end(), r, r + 10);
}

void EmitText(Translation& tr, uint8_t op, const std::string& text) {
    PushOperand(tr, tr.code.size());
    tr.code.push_back(op);
    tr.code.insert(tr.code.end(), text.begin(), text.end());
    // The zero byte is the only mark of the text's end; NativeTokenLength searches for it to find
    // the next token.
    tr.code.push_back(0);
}

void EmitOperator(Translation& tr, uint8_t op, size_t operands) {
    // Taken before the push, since Reduce needs the position of the opcode and not the one after
    // it.
    const size_t at = tr.code.size();
    tr.code.push_back(op);
    Reduce(tr, operands, at);
}

void EmitInvalidRef(Translation& tr) {
    PushOperand(tr, tr.code.size());
    tr.code.push_back(kOpInvalidRef);
    // The four zero bytes stand where an address would be; the token must be 5 bytes long for
    // NativeTokenLength to step over it.
    PutU32(tr.code, 0);
}

// Inserts bytes into the code, moving what follows (and the calls recorded
// there) up.
void InsertCode(Translation& tr, size_t at, const uint8_t* bytes, size_t n) {
    tr.code.insert(tr.code.begin() + static_cast<long>(at), bytes, bytes + n);
    // A call whose opcode stands exactly at the insertion point is pushed up by the new bytes, so
    // its recorded position moves as well.
    for (NativeCallSite& s : tr.sites)
        if (s.position >= at) s.position += n;
    // An operand that starts exactly at the insertion point keeps its start, so the new bytes
    // count as its beginning. A caller that means them to close the operand before must move that
    // start itself, as EmitPower does.
    for (size_t& o : tr.operands)
        if (o > at) o += n;
}

// Cuts the half-open range from..to. The entry of the operand that began at from stays in the
// list, and the caller has to erase it. An operand starting at to moves down to from: cutting
// 10..15 moves the start 15 to 10.
void RemoveCode(Translation& tr, size_t from, size_t to) {
    tr.code.erase(tr.code.begin() + static_cast<long>(from), tr.code.begin() + static_cast<long>(to));
    const size_t n = to - from;
    for (NativeCallSite& s : tr.sites)
        if (s.position >= to) s.position -= n;
    for (size_t& o : tr.operands)
        if (o >= to) o -= n;
}

std::string Text(uint16_t id) { return XlatorTextGet(id); }

// The call by name of a function the spreadsheet lacks: missing arguments
// padded with a placeholder text, then opcode 122 with the name.
void CallByName(Translation& tr, const std::string& name, size_t given, size_t wanted, uint16_t logText) {
    // The padding texts are operands like any other, so the count given to Reduce below fits. With
    // 1 argument given and 3 wanted, two texts are added and the call takes 3.
    for (size_t i = given; i < wanted; ++i) EmitText(tr, kOpString, Text(1031));
    const size_t count = wanted > given ? wanted : given;
    const std::string full = Text(1024) + name + Text(1025);
    const size_t at = tr.code.size();
    tr.code.push_back(kOpAddinCall);
    tr.code.push_back(static_cast<uint8_t>(count));
    // The length word counts the name and its closing zero but not the four bytes before them
    // (opcode, count, length word). A full name of 10 characters gives the word 11 and a token of
    // 15 bytes, which is how NativeTokenLength steps over it.
    PutU16(tr.code, static_cast<uint16_t>(full.size() + 1));
    tr.code.insert(tr.code.end(), full.begin(), full.end());
    tr.code.push_back(0);
    Reduce(tr, count, at);
    // This flag makes StoreNativeFormula append the result text, if there is one, after the code.
    tr.flags |= kXlateCallByName;
    tr.Log(tr.cellText + Text(logText) + " " + name);
}

// ---- references ----

struct RefPlace {
    CellPos pos;
    uint8_t rel = 0;         // native bits: column, row, sheet
    // The row before CellPosFromForeign maps it to a native sheet and row. TranslateReference
    // needs it to tell on which side of kNativeRows a corner lies.
    uint16_t foreignRow = 0;
};

RefPlace Corner(const Translation& tr, const TokenCorner& c, bool relativeToken, uint16_t sheet) {
    uint32_t row = c.row;
    uint32_t column = c.column;
    if (relativeToken) {
        // In these tokens a part marked relative is an offset from the base cell, and the sum
        // wraps round the sheet's edge. Offsets need no sign that way: a column stored as 255 acts
        // as minus one, so base column 3 gives 258 % 256 = 2. Rows wrap at kForeignRows in the
        // same way.
        if (c.rowRelative) row = (row + tr.baseRow) % kForeignRows;
        if (c.columnRelative) column = (column + tr.baseColumn) % 256;
    }
    RefPlace p;
    p.foreignRow = static_cast<uint16_t>(row);
    // The mapping may move a high row to another native sheet, so p.pos.sheet need not be the
    // sheet passed in.
    p.pos = CellPosFromForeign(sheet, static_cast<uint16_t>(column), row);
    // A relative row is relative across the native sheets too.
    p.rel = static_cast<uint8_t>((c.columnRelative ? kRelColumn : 0) | (c.rowRelative ? kRelRow | kRelSheet : 0));
    return p;
}

std::string CornerText(const RefPlace& p) {
    std::string s;
    // A dollar sign marks a part that is not relative. The sheet is written in letters, as a
    // column is.
    if (!(p.rel & kRelSheet)) s += "$";
    s += ColumnLetters(p.pos.sheet) + ":";
    if (!(p.rel & kRelColumn)) s += "$";
    s += ColumnLetters(p.pos.column);
    if (!(p.rel & kRelRow)) s += "$";
    // Rows count from 0 inside and from 1 in text: row 4 is shown as 5.
    s += std::to_string(p.pos.row + 1);
    return s;
}

// Leaves the sheet out, for references into another file, where the file's own text comes in
// front.
std::string PlainCornerText(const RefPlace& p) {
    std::string s;
    if (!(p.rel & kRelColumn)) s += "$";
    s += ColumnLetters(p.pos.column);
    if (!(p.rel & kRelRow)) s += "$";
    s += std::to_string(p.pos.row + 1);
    return s;
}

void EmitCell(Translation& tr, const RefPlace& a) {
    PushOperand(tr, tr.code.size());
    tr.code.push_back(kOpCell);
    // The flag byte has a three-bit group for each corner of a range. A single cell fills both
    // groups with the same flags: a rel of 1 gives 0xC0 | 1 | 8 = 0xC9.
    tr.code.push_back(static_cast<uint8_t>(0xC0 | a.rel | (a.rel << 3)));
    PutU32(tr.code, NativeCellAddr(a.pos));
}

void EmitArea(Translation& tr, const RefPlace& a, const RefPlace& b, bool sameSide) {
    // An area whose corners fall on native sheets that do not go together cannot be one range. An
    // invalid reference takes its place, so that the operand count stays right and the rest of the
    // formula still translates; the log line shows both corners.
    if (!sameSide) {
        tr.Log(tr.cellText + Text(3088) + CornerText(a) + ".." + CornerText(b) + Text(3118));
        tr.flags |= kXlateChanged;
        EmitInvalidRef(tr);
        return;
    }
    PushOperand(tr, tr.code.size());
    tr.code.push_back(kOpRange);
    // The first corner's flags go in the low three bits and the second's in the next three: 1 and
    // 2 give 0xC0 | 1 | 16 = 0xD1.
    tr.code.push_back(static_cast<uint8_t>(0xC0 | a.rel | (b.rel << 3)));
    PutU32(tr.code, NativeCellAddr(a.pos));
    PutU32(tr.code, NativeCellAddr(b.pos));
}

uint16_t NativeSheetOf(const Translation& tr, uint16_t foreignSheet) {
    const FormulaReaderHooks* h = tr.rd.hooks;
    // Without a hook the foreign sheet number is used as the native one.
    return h && h->nativeSheetOf ? h->nativeSheetOf(tr.rd.user, foreignSheet) : foreignSheet;
}

// Classifies an external sheet index for a reference: true with the sheet
// when it stands for a sheet of this file; false when the reference has
// been dealt with (another file's text, or untranslatable).
bool ReferenceSheet(Translation& tr, uint16_t index, const FormulaToken& t, bool area, bool relativeToken,
                    uint16_t* sheet) {
    // The index counts the table's entries from 1, as a name's does.
    ExternSheet e;
    const FormulaReaderHooks* h = tr.rd.hooks;
    // The hook counts entries from 0, so index 1 asks for entry 0. Index 0 must be refused first,
    // or the subtraction would wrap to 65535.
    if (index == 0 || !h || !h->externSheet || !h->externSheet(tr.rd.user, static_cast<uint16_t>(index - 1), &e)) {
        tr.SetUntranslatable();
        return false;
    }
    if (e.kind == kExternThisFile) {
        *sheet = e.sheet;
        return true;
    }
    if (e.kind == kExternOtherFile) {
        // The sheet passed is only a filler, as PlainCornerText does not show it. The text is
        // emitted here as the operand, so on false the caller must emit nothing more.
        RefPlace a = Corner(tr, t.first, relativeToken, 0);
        std::string text = e.filePart + PlainCornerText(a);
        if (area) text += ".." + PlainCornerText(Corner(tr, t.last, relativeToken, 0));
        EmitText(tr, kOpRefNameAbs, text);
        tr.flags |= kXlateChanged;
        return false;
    }
    tr.SetUntranslatable();
    return false;
}

void TranslateReference(Translation& tr, uint8_t code, const FormulaToken& t, uint16_t sheetPrefix) {
    // Only these two tokens store offsets from the base cell. In the others the row and column are
    // already the position, and the flags just say how the reference is written.
    const bool relativeToken = code == kTokRefN || code == kTokAreaN;
    const bool area = code == kTokArea || code == kTokAreaN || code == kTokArea3d;
    const bool threeD = code == kTokRef3d || code == kTokArea3d;
    uint16_t first = tr.rd.sheet;
    uint16_t last = first;
    if (threeD) {
        // A negative index means sheets of this file, and the token names the first and last
        // itself. Otherwise the index leads to a table entry that gives a single sheet.
        if (t.externSheet < 0) {
            first = NativeSheetOf(tr, t.firstSheet);
            last = NativeSheetOf(tr, t.lastSheet);
        } else if (!ReferenceSheet(tr, static_cast<uint16_t>(t.externSheet), t, area, false, &first)) {
            return;
        } else {
            last = first;
        }
    } else if (sheetPrefix != 0) {
        if (!ReferenceSheet(tr, sheetPrefix, t, area, relativeToken, &first)) return;
        last = first;
    }
    const RefPlace a = Corner(tr, t.first, relativeToken, first);
    if (!area && first == last) {
        EmitCell(tr, a);
        return;
    }
    // One cell taken through several sheets is a range too: both corners come from t.first and
    // differ only in the sheet.
    const RefPlace b = Corner(tr, area ? t.last : t.first, relativeToken, last);
    if (first == last) {
        // Within one foreign sheet a corner with a high row can land on another native sheet, so
        // the area is kept only if both corners share one.
        EmitArea(tr, a, b, a.pos.sheet == b.pos.sheet);
        return;
    }
    // Corners on different foreign sheets have different native sheets anyway, so comparing those
    // would refuse every such area. It is enough that both rows lie below kNativeRows or both at
    // or above it.
    const bool sameSide = (a.foreignRow >= kNativeRows) == (b.foreignRow >= kNativeRows);
    EmitArea(tr, a, b, sameSide);
}

// ---- constant arrays ----

ErrCode TranslateArray(Translation& tr, TokenStream& extra) {
    // A constant array has no operand form here. Its values are put as cells of their own in the
    // spill area, and the formula gets a range over those cells.
    ArrayHeader h;
    if (!ReadArrayHeader(&extra, &h)) return kXlatorErrMalformed;
    FormulaReader& rd = tr.rd;
    // Checked before the first cell is put. Columns run from 0 to 255: from start column 250 an
    // array of 6 ends at 255 and fits, one of 7 would end at 256.
    if (rd.spillStartColumn + h.columns - 1 > 255 || h.rows == 0) return kXlatorErrMalformed;
    RefPlace a, b;
    for (uint16_t i = 0; i < h.rows; ++i) {
        for (uint16_t j = 0; j < h.columns; ++j) {
            ArrayValue v;
            if (!ReadArrayValue(&extra, &v)) return kXlatorErrMalformed;
            CellPos at = rd.spill;
            at.column = static_cast<uint16_t>(rd.spillStartColumn + j);
            // rd.spill is the last row already used, so the first row of values goes one below it.
            CellPosAddRows(&at, i + 1u);
            // The first cell fixes one corner, and b follows the loop, so that it ends as the
            // opposite corner.
            if (i == 0 && j == 0) a.pos = at;
            b.pos = at;
            ErrCode e = kErrOk;
            if (v.type == 1) {
                uint8_t r[10];
                NativeRealFromDouble(v.number, r);
                e = PutNativeCell(tr, kNativeRecNumber, at, r, 10);
            } else if (v.type == 2) {
                // The label gets an apostrophe in front, as the one in StoreNativeFormula does,
                // and its closing zero is part of the data: the text ab is put as 4 bytes.
                std::string label = "'" + v.text;
                e = PutNativeCell(tr, kNativeRecLabel, at, reinterpret_cast<const uint8_t*>(label.c_str()),
                                  label.size() + 1);
            } else {
                host::ValPushInt(static_cast<int16_t>(v.boolean));
                const uint16_t packed = host::ValPopPacked();
                const uint8_t w[2] = {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8)};
                e = PutNativeCell(tr, kNativeRecPacked, at, w, 2);
            }
            if (e) return e;
        }
    }
    // The range is written as relative in column, row and sheet.
    a.rel = b.rel = kRelColumn | kRelRow | kRelSheet;
    EmitArea(tr, a, b, a.pos.sheet == b.pos.sheet);
    // Moves past the rows just filled, so that the next array does not overwrite them: 3 rows take
    // spill + 1 to spill + 3, and the next array begins at spill + 4.
    CellPosAddRows(&rd.spill, h.rows);
    if (rd.spill.column + h.columns > 255) return kXlatorErrMalformed;
    rd.spill.column = static_cast<uint16_t>(rd.spill.column + h.columns);
    return kErrOk;
}

// ---- names ----

// The definition of a name translated in place: as a parenthesised
// sub-expression, or (for an external name's definition) bare.
ErrCode NameInPlace(Translation& tr, const std::vector<uint8_t>& tokens, const std::vector<uint8_t>& extraBytes,
                    bool parenthesis) {
    if (tr.depth >= kMaxNameDepth) {
        tr.SetUntranslatable();
        return kErrOk;
    }
    TokenStream s{tokens.data(), tokens.size(), 0};
    TokenStream extra{extraBytes.data(), extraBytes.size(), 0};
    // Remembered so that the check below can tell whether the definition left exactly one operand
    // more: with 2 pending before there must be 3 after.
    const size_t before = tr.operands.size();
    const size_t start = tr.code.size();
    // The definition starts with a sheet prefix of its own, so it neither takes over nor changes
    // the prefix of the formula that uses the name.
    uint16_t prefix = 0;
    ++tr.depth;
    const ErrCode e = TokensToNative(tr, s, extra, &prefix);
    // Lowered before the error is looked at. TranslationBegin does not reset the depth, so an
    // early return would otherwise leave it raised for the formulas that follow.
    --tr.depth;
    if (e) return e;
    if (tr.Untranslatable()) return kErrOk;
    // Bytes left in extra mean that the definition was not read as it was written, so its result
    // is dropped even if the operand count fits.
    if (tr.operands.size() != before + 1 || !extra.AtEnd()) {
        tr.SetUntranslatable();
        return kErrOk;
    }
    if (parenthesis) {
        // The parenthesis mark comes after what it encloses, and the operand's start is set to the
        // definition's first byte so that later steps take the two as one.
        tr.code.push_back(kOpParen);
        tr.operands.back() = start;
    }
    return kErrOk;
}

ErrCode TranslateName(Translation& tr, uint8_t code, const FormulaToken& t, uint16_t sheetPrefix) {
    const FormulaReaderHooks* h = tr.rd.hooks;
    // One of these tokens carries its own table index, and a value of 0 or less counts as none;
    // the other takes the sheet prefix in force. Like a reference's index, k counts from 1.
    const uint16_t k = code == kTokNameX ? static_cast<uint16_t>(t.externSheet > 0 ? t.externSheet : 0) : sheetPrefix;
    if (k > 0) {
        ExternSheet e;
        if (!h || !h->externSheet || !h->externSheet(tr.rd.user, static_cast<uint16_t>(k - 1), &e)) {
            tr.SetUntranslatable();
            return kErrOk;
        }
        // The upper four bits of the flags pick out entries whose names are not looked up. This
        // case and the next put a fixed text as the operand, log it and mark the formula changed.
        if ((e.flags & 0xF0) == 0xF0) {
            EmitText(tr, kOpRefName, Text(3110));
            tr.Log(tr.cellText + Text(3088) + Text(3110) + Text(3117));
            tr.flags |= kXlateChanged;
            return kErrOk;
        }
        if ((e.flags & 0xF0) == 0x30) {
            EmitText(tr, kOpRefName, Text(3109));
            tr.Log(tr.cellText + Text(3087) + Text(3109) + Text(3116));
            tr.flags |= kXlateChanged;
            return kErrOk;
        }
        ExternName x;
        if (!h->externName) return kXlatorErrMalformed;
        if (ErrCode err = h->externName(tr.rd.user, static_cast<uint16_t>(k - 1), t.index, &x)) return err;
        switch (x.kind) {
        // These kinds bring finished native code. A single start is recorded for it, so it must
        // amount to exactly one operand.
        case 1: case 3: case 58: case 127:
            PushOperand(tr, tr.code.size());
            tr.code.insert(tr.code.end(), x.code.begin(), x.code.end());
            return kErrOk;
        case 2:
            // In parentheses like any other definition: without them the
            // text shown would not be the code that runs (1+2 times 3
            // would read 1+2*3), and editing it would change the value.
            return NameInPlace(tr, x.tokens, {}, true);
        case 4:
            // The call takes three texts whatever the link holds; missing parts become empty
            // texts, which keeps the count at 3.
            for (size_t i = 0; i < 3; ++i) EmitText(tr, kOpString, i < x.link.size() ? x.link[i] : std::string());
            CallByName(tr, Text(1032), 3, 3, 3119);
            return kErrOk;
        default:
            tr.SetUntranslatable();
            return kErrOk;
        }
    }
    FormulaName n;
    if (!h || !h->name) return kXlatorErrMalformed;
    if (ErrCode err = h->name(tr.rd.user, t.index, &n)) return err;
    // A usable name is written as text and looked up by the host. Any other name is replaced by
    // its definition.
    if (n.usable) {
        EmitText(tr, kOpRefNameAbs, n.text);
        return kErrOk;
    }
    return NameInPlace(tr, n.tokens, n.extra, true);
}

// ---- function calls ----

struct NativeRule {
    bool variable = false;
    int count = 0;   // fixed count, or the minimum when variable
};

NativeRule RuleOf(uint16_t native) {
    NativeRule r;
    // Codes below the first function are operators: the four listed take one operand, the rest are
    // counted as two.
    if (native < kOpFirstFunction) {
        r.count = (native == kOpParen || native == kOpNeg || native == kOpNot || native == kOpUPlus) ? 1 : 2;
        return r;
    }
    // The host's attribute byte gives both parts of the rule: one bit says that a count byte
    // follows the opcode, and the masked bits give the fixed or least number of arguments.
    const uint8_t attr = host::FnAttrOf(native);
    r.variable = (attr & kArgCountByte) != 0;
    r.count = attr & kArgCountMask;
    return r;
}

// Emits an accepted native call of `count` arguments.
void EmitNativeCall(Translation& tr, uint16_t native, size_t count, const NativeRule& rule, bool record,
                    uint16_t kind, uint16_t number) {
    // An extended function has no opcode of its own. Its number is pushed as one more operand
    // after the arguments, and the shared opcode counts it: a call with 2 arguments is written
    // with a count of 3, and Reduce takes 3.
    if (native >= kOpExtended) {
        EmitPacked(tr, static_cast<int16_t>(native));
        const size_t at = tr.code.size();
        if (record) tr.sites.push_back({kind, number, at, static_cast<uint8_t>(count + 1)});
        tr.code.push_back(kOpExtended);
        tr.code.push_back(static_cast<uint8_t>(count + 1));
        Reduce(tr, count + 1, at);
        return;
    }
    const size_t at = tr.code.size();
    // Recorded before the push, so that the position is that of the opcode. InsertCode and
    // RemoveCode keep it right afterwards.
    if (record) tr.sites.push_back({kind, number, at, static_cast<uint8_t>(count)});
    tr.code.push_back(static_cast<uint8_t>(native));
    // Only functions with a variable count have this byte. NativeTokenLength reads the same
    // attribute bit, so writing it elsewhere would throw off every walk over the code.
    if (rule.variable) tr.code.push_back(static_cast<uint8_t>(count));
    Reduce(tr, count, at);
}

// The name a call of the foreign function 255 gives in its first argument.
std::string CallName(const Translation& tr, size_t from, size_t to) {
    if (from >= to) return std::string();
    // Skips the opcode of the text token; what follows is the text up to its zero byte.
    const uint8_t* p = tr.code.data() + from + 1;
    const uint8_t* end = tr.code.data() + to;
    std::string text;
    while (p < end && *p) text += static_cast<char>(*p++);
    // Everything up to and including the first >> is dropped: ab>>cd gives cd.
    const size_t close = text.find(">>");
    return close == std::string::npos ? text : text.substr(close + 2);
}

// Decides in steps how a call is written: as a native call, as a native call that
// ConvertCallsToNative reworks later, or by name when the host has no match for the function or
// its argument count. Operand counts are checked before any code is emitted or removed.
ErrCode TranslateCall(Translation& tr, uint8_t code, const FormulaToken& t) {
    const uint8_t version = tr.rd.version;
    size_t count = 0;
    uint16_t number = t.index;
    if (code == kTokFuncCommand) {
        count = t.countByte;
        number = t.index;
    } else if (code == kTokFuncVar) {
        // The top bit is not part of the count: 0x83 means 3 arguments.
        count = t.countByte & 0x7F;
    }
    if (code == kTokFuncCommand || (code == kTokFuncVar && t.command)) {
        if (tr.operands.size() < count) return tr.SetUntranslatable(), kErrOk;
        CallByName(tr, Text(CommandNameText(number)), count, count, 3095);
        return kErrOk;
    }
    // A foreign function number past the table is an unknown function of a
    // later version: the formula cannot be translated, the file reads on.
    const ForeignFunctionRow* row = ForeignFunction(number);
    if (!row) {
        tr.SetUntranslatable();
        return kErrOk;
    }
    if (code == kTokFunc) {
        // The fixed count can differ between file versions. The value 255 means the table has none
        // for this version, and without it the operands cannot be told apart.
        count = version >= 5 ? row->fixedCount5 : row->fixedCount24;
        if (count == 255) {
            tr.SetUntranslatable();
            return kErrOk;
        }
    }
    // The code below indexes the list at size - count, which would wrap if fewer operands were
    // pending.
    if (tr.operands.size() < count) {
        tr.SetUntranslatable();
        return kErrOk;
    }
    uint16_t kind = 0;
    int native = row->native;
    uint8_t conversion = row->conversion;
    uint8_t flags = row->flags;
    bool converted = (flags & (version >= 5 ? kFnConvertedV5 : kFnConvertedV24)) != 0;
    std::string name = Text(ForeignFunctionNameText(number));
    uint16_t noteText = (flags & kFnHasNote) ? FnNoteText(flags) : 3095;
    if (number == 255) {
        if (count == 0) {
            tr.SetUntranslatable();
            return kErrOk;
        }
        const size_t from = tr.operands[tr.operands.size() - count];
        // The name's code ends where the next argument starts, or at the end of the code if the
        // name is the only argument.
        const size_t to = count > 1 ? tr.operands[tr.operands.size() - count + 1] : tr.code.size();
        name = CallName(tr, from, to);
        RemoveCode(tr, from, to);
        // The name's entry goes with its code. Starts {0, 20, 23} with count 3: cutting 0..20
        // gives {0, 0, 3}, and erasing the first of them leaves {0, 3} for the two real arguments.
        tr.operands.erase(tr.operands.end() - static_cast<long>(count));
        --count;
        const int index = AddinFunctionFind(name.data(), name.size());
        if (count == 0) {
            // A call with a name and no arguments is filled up with placeholder texts: as many as
            // the known function needs, or one when the name is not in the table.
            size_t wanted = 1;
            if (index >= 0) {
                const NativeRule rule = RuleOf(AddinFunction(static_cast<uint16_t>(index))->native);
                wanted = static_cast<size_t>(rule.count);
            }
            CallByName(tr, name, 0, wanted, 3090);
            return kErrOk;
        }
        if (index < 0) {
            CallByName(tr, name, count, count, 3095);
            return kErrOk;
        }
        const AddinFunctionRow* a = AddinFunction(static_cast<uint16_t>(index));
        // From here on number is a row of the add-in table and no longer a foreign function
        // number. The kind of 1 tells the two apart in the recorded call.
        kind = 1;
        number = static_cast<uint16_t>(index);
        native = a->native;
        conversion = a->conversion;
        converted = (a->flags & 1) != 0;
        noteText = (a->flags & 2) ? AddinNoteText(a->flags) : 3095;
    }
    if (native <= 0) {
        CallByName(tr, name, count, count, noteText);
        return kErrOk;
    }
    const NativeRule rule = RuleOf(static_cast<uint16_t>(native));
    // A variable function takes its minimum or more, a fixed one exactly its count. With a count
    // of 2 in the rule, 3 arguments suit the first but not the second.
    const bool accepted = rule.variable ? count >= static_cast<size_t>(rule.count)
                                        : count == static_cast<size_t>(rule.count);
    // A converted call passes even with a count the native function does not take. Calls with a
    // conversion are recorded, so that ConvertCallsToNative can find them once the code is
    // complete.
    if (accepted || converted) {
        EmitNativeCall(tr, static_cast<uint16_t>(native), count, rule, conversion != 0, kind, number);
        return kErrOk;
    }
    // CallByName pads up to the rule's count in either case; this only picks which text is logged.
    const bool tooFew = rule.variable && count < static_cast<size_t>(rule.count);
    CallByName(tr, name, count, static_cast<size_t>(rule.count), tooFew ? 3090 : 3091);
    return kErrOk;
}

// ---- power ----

// An operand the other program reads with unary minus (or percent) first
// gets a parenthesis mark, so that the power binds as it did there.
bool NeedsParen(const Translation& tr, size_t from, size_t to) {
    if (to <= from) return false;
    const uint8_t* code = tr.code.data();
    // A number token is the opcode and ten bytes, lowest first, so the byte at offset 10 holds the
    // sign in its top bit. This catches a lone negative constant, which has no minus operator to
    // find.
    if (code[from] == kOpNumber && to - from == 11 && (code[from + 10] & 0x80)) return true;
    // The operand's last token: walk it.
    const uint8_t* p = code + from;
    const uint8_t* end = code + to;
    const uint8_t* last = p;
    while (p < end) {
        last = p;
        const size_t n = NativeTokenLength(p, end);
        // A token that cannot be measured ends the walk, and the operand goes without a mark.
        if (n == 0) return false;
        p += n;
    }
    // A percent is a division here, and binds tighter than the power
    // there: shown without parentheses it would read as another formula.
    return *last == kOpNeg || *last == kOpDiv;
}

void EmitPower(Translation& tr) {
    if (tr.operands.size() < 2) {
        tr.SetUntranslatable();
        return;
    }
    const size_t a = tr.operands[tr.operands.size() - 2];
    const size_t b = tr.operands[tr.operands.size() - 1];
    // The second operand is dealt with first, because its mark goes at the very end and moves
    // nothing. The other way round, b would be out of date by then.
    if (NeedsParen(tr, b, tr.code.size())) tr.code.push_back(kOpParen);
    if (NeedsParen(tr, a, b)) {
        const uint8_t paren = kOpParen;
        InsertCode(tr, b, &paren, 1);
        // InsertCode leaves a start equal to the insertion point alone, so the second operand is
        // moved here. With a = 0, b = 4 and 7 bytes of code, both marks needed: one goes to 7, the
        // other to 4, and the second operand then starts at 5.
        tr.operands.back() = b + 1;
    }
    EmitOperator(tr, kOpPow, 2);
}

// TranslateToken passes only the codes listed here, so the 0 does not reach the code.
uint8_t NativeOperator(uint8_t code) {
    switch (code) {
    case kTokAdd: return kOpAdd;
    case kTokSub: return kOpSub;
    case kTokMul: return kOpMul;
    case kTokDiv: return kOpDiv;
    case kTokConcat: return kOpConcat;
    case kTokLess: return kOpLt;
    case kTokLessEqual: return kOpLe;
    case kTokEqual: return kOpEq;
    case kTokGreaterEqual: return kOpGe;
    case kTokGreater: return kOpGt;
    case kTokNotEqual: return kOpNe;
    default: return 0;
    }
}

uint16_t ErrorText(uint8_t error) {
    switch (error) {
    case 0: return 2565;
    case 7: return 2564;
    case 15: return 2563;
    case 29: return 2562;
    case 36: return 2566;
    case 42: return 2560;
    // Any other code shares the text that the reference-error tokens put.
    default: return 2567;
    }
}

std::string StringToHostSet(const std::string& s) {
    std::string out;
    // Plain ASCII passes unchanged and higher bytes are mapped one to one, so the length stays the
    // same. The limit check made on the text before conversion relies on that.
    for (unsigned char c : s) out += static_cast<char>(c >= 0x80 ? host::TmbcsFromHost(c) & 0xFF : c);
    return out;
}

ErrCode TranslateToken(Translation& tr, uint8_t code, FormulaToken& t, TokenStream& extra, uint16_t* prefix) {
    switch (code) {
    case kTokAdd: case kTokSub: case kTokMul: case kTokDiv: case kTokConcat: case kTokLess: case kTokLessEqual:
    case kTokEqual: case kTokGreaterEqual: case kTokGreater: case kTokNotEqual:
        EmitOperator(tr, NativeOperator(code), 2);
        return kErrOk;
    case kTokPower:
        EmitPower(tr);
        return kErrOk;
    case kTokUnaryPlus:
        EmitOperator(tr, kOpUPlus, 1);
        return kErrOk;
    case kTokUnaryMinus:
        EmitOperator(tr, kOpNeg, 1);
        return kErrOk;
    case kTokParen:
        EmitOperator(tr, kOpParen, 1);
        return kErrOk;
    case kTokIntersect:
    case kTokUnion:
    case kTokRange: {
        const uint16_t text = code == kTokIntersect ? 1030 : code == kTokUnion ? 1029 : 1028;
        if (tr.operands.size() < 2) return tr.SetUntranslatable(), kErrOk;
        CallByName(tr, Text(text), 2, 2, 3096);
        return kErrOk;
    }
    case kTokPercent:
        // There is no percent operator to emit, so x% becomes x 100 / in reverse Polish order.
        // NeedsParen looks for that division when a power follows.
        EmitPacked(tr, 100);
        EmitOperator(tr, kOpDiv, 2);
        return kErrOk;
    case kTokMissing:
        // An argument left out still needs an operand, or the call after it would count one too
        // few; it becomes 0.
        EmitPacked(tr, 0);
        return kErrOk;
    case kTokString: {
        // The text alone would take the code past its limit.
        if (tr.code.size() + t.text.size() + 2 > kNativeCodeMax) {
            tr.SetUntranslatable();
            return kErrOk;
        }
        EmitText(tr, kOpString, StringToHostSet(t.text));
        return kErrOk;
    }
    case kTokAttr:
        // The sum attribute stands for a call with one argument. The rule is made up here as
        // variable, so that the count of 1 is written too. Other attributes emit nothing.
        if (t.attrSum) EmitNativeCall(tr, 80, 1, NativeRule{true, 1}, false, 0, 0);
        return kErrOk;
    // The prefix holds for the references and names that follow, inside sub-expressions too, until
    // the closing token clears it.
    case kTokSheet:
        *prefix = t.index;
        return kErrOk;
    case kTokEndSheet:
        *prefix = 0;
        return kErrOk;
    case kTokError:
        EmitText(tr, kOpRefNameAbs, Text(ErrorText(t.byteValue)));
        return kErrOk;
    case kTokBool:
        EmitPacked(tr, t.byteValue ? 1 : 0);
        return kErrOk;
    case kTokInt:
        // 16383 is still packed, 16384 is written as a ten-byte number.
        if (t.intValue < 0x4000) {
            EmitPacked(tr, static_cast<int16_t>(t.intValue));
        } else {
            EmitReal(tr, t.intValue);
        }
        return kErrOk;
    case kTokNumber:
        EmitConstant(tr, t.number);
        return kErrOk;
    case kTokArray:
        return TranslateArray(tr, extra);
    case kTokFunc:
    case kTokFuncVar:
    case kTokFuncCommand:
        return TranslateCall(tr, code, t);
    case kTokName:
    case kTokNameX:
        return TranslateName(tr, code, t, *prefix);
    case kTokRef: case kTokArea: case kTokRefN: case kTokAreaN: case kTokRef3d: case kTokArea3d:
        TranslateReference(tr, code, t, *prefix);
        return kErrOk;
    case kTokRefErr: case kTokAreaErr: case kTokRefErr3d: case kTokAreaErr3d:
        EmitText(tr, kOpRefNameAbs, Text(2567));
        return kErrOk;
    case kTokMemArea: {
        // The areas the sub-expression covered, kept after the formula.
        if (extra.pos + 2 > extra.count) return kXlatorErrMalformed;
        // A two-byte count, low byte first, and then 6 bytes for each area: a count of 3 skips 20
        // bytes. The areas are not needed, as the sub-expression is translated itself, but left
        // unread they would make FormulaToNative give the formula up.
        const size_t n = static_cast<size_t>(extra.bytes[extra.pos] | (extra.bytes[extra.pos + 1] << 8));
        if (extra.pos + 2 + 6 * n > extra.count) return kXlatorErrMalformed;
        extra.pos += 2 + 6 * n;
        [[fallthrough]];
    }
    case kTokMemErr:
    case kTokMemNoMem:
    case kTokMemFunc:
    case kTokMemAreaN:
    case kTokMemNoMemN: {
        if (code == kTokMemErr) {
            const std::vector<uint8_t>& s = t.subExpression;
            const uint8_t inner = s.empty() ? 0 : TokenFold(s[0]);
            // This token may only enclose a single reference error: a code with three operand
            // bytes, or an area's code with six.
            const bool one = (s.size() == 4 && (inner == kTokRefErr)) || (s.size() == 7 && inner == kTokAreaErr);
            if (!one) return kXlatorErrMalformed;
        }
        // The sub-expression runs on the same translation, so its result is left as a pending
        // operand of the outer formula.
        TokenStream sub{t.subExpression.data(), t.subExpression.size(), 0};
        return TokensToNative(tr, sub, extra, prefix);
    }
    default:
        tr.SetUntranslatable();
        return kErrOk;
    }
}

std::string FixedText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10f", v);
    std::string s = buf;
    // Zeros are dropped only behind a decimal point. 2.5 prints as 2.5000000000 and becomes 2.5; 3
    // prints as 3.0000000000 and loses the point as well.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

}  // namespace

void Translation::Log(const std::string& line) const {
    if (rd.hooks && rd.hooks->log) rd.hooks->log(rd.user, line);
}

CellAddr NativeCellAddr(const CellPos& p) { return AddrMake(p.column, p.row, p.sheet); }

void NativeRealShortest(double v, uint8_t out[10]) {
    // Zero, infinities and NaN have no decimal to search for and go straight to the plain
    // conversion.
    if (std::isfinite(v) && v != 0) {
        // A decimal of up to 15 digits that gives back the double is what
        // 15 digits print (the zeros after it dropped), so three tries find
        // the shortest.
        char text[40];
        for (int digits = 15; digits <= 17; ++digits) {
            std::snprintf(text, sizeof text, "%.*g", digits, v);
            // Too few digits to give the double back, so one more is tried.
            if (std::strtod(text, nullptr) != v) continue;
            const long double wide = std::strtold(text, nullptr);
            // The wider value must still round to the same double; if it does not, the plain
            // conversion below is used.
            if (static_cast<double>(wide) != v) break;
            std::memset(out, 0, 10);
            // Relies on long double being the 80-bit x87 format, whose value fills the first ten
            // bytes.
            std::memcpy(out, &wide, 10);
            return;
        }
    }
    NativeRealFromDouble(v, out);
}

ErrCode PutNativeCell(Translation& tr, uint16_t kind, const CellPos& at, const uint8_t* data, size_t length) {
    std::vector<uint8_t> body;
    PutU32(body, NativeCellAddr(at));
    body.insert(body.end(), data, data + length);
    const FormulaReaderHooks* h = tr.rd.hooks;
    // Without a hook the record is dropped and the call still succeeds.
    return h && h->putRecord ? h->putRecord(tr.rd.user, kind, body.data(), body.size()) : kErrOk;
}

// Must run before each formula, with tr.rd.sheet already set, because the native cell is worked
// out from it. Relative tokens are resolved against the row and column given here.
void TranslationBegin(Translation& tr, uint16_t row, uint16_t column) {
    tr.flags = 0;
    tr.code.clear();
    tr.sites.clear();
    tr.operands.clear();
    tr.baseRow = row;
    tr.baseColumn = column;
    tr.cell = CellPosFromForeign(tr.rd.sheet, column, row);
    tr.cellText = CellPosText(tr.cell);
    tr.rd.lastBaseRow = row;
    tr.rd.lastBaseColumn = column;
}

// The answer is 0 when the token does not fit before end. A caller that walks the code must stop
// then, or it would not move on.
size_t NativeTokenLength(const uint8_t* p, const uint8_t* end) {
    if (p >= end) return 0;
    const uint8_t op = *p;
    size_t n = 1;
    switch (op) {
    case kOpNumber: case kOpConstant: case kOpDbReal: n = 11; break;
    case kOpCell: n = 6; break;
    case kOpRange: n = 10; break;
    case kOpPacked: n = 3; break;
    case kOpString: case kOpRefName: case kOpRefNameAbs: {
        const void* nul = std::memchr(p + 1, 0, static_cast<size_t>(end - p - 1));
        if (!nul) return 0;
        // From the opcode to the zero byte inclusive: the text ab makes a token of 4 bytes.
        n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) + 1;
        break;
    }
    case kOpInvalidRef: case kOpTypedRef: case kOpReserved: case kOpDbField: case kOpDbRange: n = 5; break;
    case kOpErrRef: n = 6; break;
    case kOpAddinCall:
        // The length word is at offsets 2 and 3, so all four bytes must be there before it is
        // read.
        if (end - p < 4) return 0;
        n = 4u + static_cast<size_t>(p[2] | (p[3] << 8));
        break;
    case kOpExtended: n = 2; break;
    default:
        // For functions the length depends on the host's attribute byte; the two opcodes named are
        // left at one byte without asking it.
        if (op >= kOpFirstFunction && op != kOpDbEqual && op != kOpDbDiffer && (host::FnAttrOf(op) & kArgCountByte)) n = 2;
        break;
    }
    return p + n <= end ? n : 0;
}

int NativeArgsTaken(const uint8_t* p, const uint8_t* end) {
    // Reads the opcode without a check, so p must be before end.
    const uint8_t op = *p;
    if (op == kOpParen || op == kOpNeg || op == kOpNot || op == kOpUPlus) return 1;
    if ((op >= kOpAdd && op <= kOpOr) || op == kOpConcat) return 2;
    if (op < kOpFirstFunction || op == kOpDbField || op == kOpDbRange || op == kOpDbReal) return 0;
    // The count is in the code and not in the attributes. For an extended call it includes the
    // function number pushed last.
    if (op == kOpAddinCall || op == kOpExtended) return end - p >= 2 ? p[1] : 0;
    const uint8_t attr = host::FnAttrOf(op);
    if (attr & kArgCountByte) return end - p >= 2 ? p[1] : 0;
    return attr & kArgCountMask;
}

bool NativeIsOperand(const uint8_t* p, const uint8_t* end) {
    const uint8_t op = *p;
    // Up to kOpReserved everything puts a value of its own, apart from the parenthesis mark and
    // the end mark.
    if (op <= kOpReserved) return op != kOpParen && op != kOpEnd;
    if (op == kOpDbField || op == kOpDbRange || op == kOpDbReal) return true;
    // A function that takes no arguments counts as an operand as well.
    return NativeArgsTaken(p, end) == 0 && op >= kOpFirstFunction;
}

ErrCode TokensToNative(Translation& tr, TokenStream& tokens, TokenStream& extra, uint16_t* sheetPrefix) {
    while (!tokens.AtEnd() && !tr.Untranslatable()) {
        FormulaToken t;
        const int code = ReadToken(&tokens, &t);
        // An unreadable token costs only this formula: the mark is set and no error is returned.
        if (code < 0) {
            tr.SetUntranslatable();
            break;
        }
        // A raw 0x00 or 0x80 makes no object, so there is nothing to translate or free.
        if (code == 0) continue;
        if (code == kTokAnchor || code == kTokTableAnchor) {
            // Only a formula's first token may name the array or table it
            // belongs to (FormulaToNative looks there); anywhere else it is
            // nothing this program can hold.
            tr.SetUntranslatable();
            break;
        }
        const ErrCode e = TranslateToken(tr, static_cast<uint8_t>(code), t, extra, sheetPrefix);
        // Done before the error is checked, so that the token is released on either path.
        FreeTokenByCode(static_cast<uint8_t>(code), &t);
        if (e) return e;
        // Checked after each token; the loop's condition then ends the run, also for the outer
        // levels of a nested definition.
        if (tr.code.size() > kNativeCodeMax) tr.SetUntranslatable();
    }
    return kErrOk;
}

ErrCode FormulaToNative(Translation& tr, TokenStream& tokens, TokenStream& extra) {
    uint16_t prefix = 0;
    // An anchor as the first token: nothing of this cell is put.
    if (!tokens.AtEnd()) {
        // Only looks at the code byte, folded so that its class does not matter. The code stays
        // empty, and StoreNativeFormula takes that as nothing to put.
        const uint8_t first = TokenFold(tokens.bytes[tokens.pos]);
        if (first == kTokAnchor || first == kTokTableAnchor) return kErrOk;
    }
    ErrCode e = TokensToNative(tr, tokens, extra, &prefix);
    if (e) return e;
    if (tr.Untranslatable()) return kErrOk;
    // Unread extra bytes or a second operand mean the tokens did not form one expression. No
    // operand at all is allowed, and the next step turns empty code into the constant 0.
    if (!extra.AtEnd() || tr.operands.size() > 1) {
        tr.SetUntranslatable();
        return kErrOk;
    }
    if (tr.code.empty()) EmitReal(tr, 0);
    tr.code.push_back(kOpEnd);
    // Runs on the complete code, end mark included. The mark and the size limit are checked again
    // after it, since both may have changed.
    if (!tr.sites.empty()) ConvertCallsToNative(tr);
    if (tr.Untranslatable()) return kErrOk;
    if (tr.code.size() > kNativeCodeMax) {
        tr.SetUntranslatable();
        return kErrOk;
    }
    // Code the host's own reader would refuse would fail the whole open.
    if (host::FormulaCodeFromFileForm(tr.code.data(), tr.code.size(), tr.cell.sheet, tr.cell.column, tr.cell.row))
        tr.SetUntranslatable();
    return kErrOk;
}

std::string ResultText(const FormulaCellValue& v) {
    switch (v.kind) {
    case kValueText: return v.text;
    case kValueErr: return Text(2561);
    case kValueNa: return Text(2560);
    case kValueBool: return Text(v.number != 0 ? 2569 : 2568);
    case kValueNumber: return FixedText(v.number);
    default: return std::string();
    }
}

ErrCode StoreNativeFormula(Translation& tr, const FormulaCellValue& cached, const std::string& resultText,
                           bool arrayCell) {
    const FormulaReaderHooks* h = tr.rd.hooks;
    if (tr.Untranslatable()) {
        tr.Log(tr.cellText + " " + Text(3095));
        // The formula is lost, its value is not: the cell keeps what the
        // other program computed.
        const bool hasValue = cached.kind == kValueNumber || cached.kind == kValueBool || cached.kind == kValueErr ||
                              cached.kind == kValueNa || (cached.kind == kValueText && !resultText.empty());
        if (hasValue) {
            FormulaCellValue v = cached;
            // The text comes from the separate argument; the one in cached is not used here.
            if (v.kind == kValueText) v.text = resultText;
            if (h && h->putValueCell) return h->putValueCell(tr.rd.user, tr.baseRow, tr.baseColumn, v);
            return kErrOk;
        }
        FormulaCellValue label;
        label.kind = kValueText;
        label.xf = cached.xf;
        label.text = Text(3095);
        // A cell of an array is put as a native label at tr.cell. Other cells go through the hook
        // with the foreign row and column, and so keep the cached xf.
        if (arrayCell) {
            const std::string text = "'" + label.text;
            return PutNativeCell(tr, kNativeRecLabel, tr.cell, reinterpret_cast<const uint8_t*>(text.c_str()),
                                 text.size() + 1);
        }
        if (h && h->putValueCell) return h->putValueCell(tr.rd.user, tr.baseRow, tr.baseColumn, label);
        return kErrOk;
    }
    if (tr.code.empty()) return kErrOk;  // a cell of an array or table: its record puts it
    uint8_t* block = tr.rd.block;
    uint8_t local[kNativeBlockBytes];
    // The reader may lend a block to save the local one; it must hold kNativeBlockBytes.
    if (!block) block = local;
    const CellAddr addr = NativeCellAddr(tr.cell);
    for (int i = 0; i < 4; ++i) block[i] = static_cast<uint8_t>(addr >> (8 * i));
    if (cached.kind == kValueNumber || cached.kind == kValueBool) {
        NativeRealFromDouble(cached.number, block + 4);
    } else {
        // Only numbers and booleans fit the ten-byte value field. Other kinds store a tag there,
        // and a formula without any cached value is tagged as an error.
        NativeValueTag(cached.kind == kValueNone ? kValueErr : cached.kind, block + 4);
    }
    // The code starts at offset 14, after 4 bytes of address and 10 of value.
    size_t length = 14 + tr.code.size();
    std::memcpy(block + 14, tr.code.data(), tr.code.size());
    if ((tr.flags & (kXlateCallByName | kXlateChanged)) && !resultText.empty()) {
        tr.Log(tr.cellText + Text(3089) + resultText);
        // The value the other program computed travels after the code.
        const size_t n = std::min(resultText.size(), kNativeBlockBytes - length - 1);
        // The text was cut so that one byte of the block remains for its closing zero.
        std::memcpy(block + length, resultText.data(), n);
        length += n;
        block[length++] = 0;
    }
    ErrCode e = h && h->putRecord ? h->putRecord(tr.rd.user, kNativeRecFormula, block, length) : kErrOk;
    if (e) return e;
    // A text result does not fit the value field, so it follows in a record of its own with the
    // same address, after the formula record has been put without error.
    if (cached.kind == kValueText && !resultText.empty()) {
        std::vector<uint8_t> body;
        PutU32(body, addr);
        body.insert(body.end(), resultText.begin(), resultText.end());
        body.push_back(0);
        e = h && h->putRecord ? h->putRecord(tr.rd.user, kNativeRecString, body.data(), body.size()) : kErrOk;
    }
    return e;
}
