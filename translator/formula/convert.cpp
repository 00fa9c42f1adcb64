// The second pass: calls whose arguments the two products take differently
// (order, origin, sign, defaults, a mode argument) are rebuilt in the native
// code. The first pass recorded where each call is; here its arguments are
// found again as the last complete operands in front of it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/bytecode.h"
#include "translator/formula/functions.h"
#include "translator/formula/translate.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Rebuilds calls in the postfix native code so that their arguments and results mean the same to
// the native functions. ConvertCallsToNative takes the recorded sites in turn, finds the operands
// in front of the call with FindSpans, copies them into a Call and lets Convert edit it. Convert
// leaves its outcome in the Call: changed arguments, code to follow the call, or a replacement for
// the whole. The result is spliced over the old bytes and later sites move by the difference in
// length, so their positions hold when their turn comes.
struct Arg {
    Bytes code;
    bool expression = false;
};

// Value() gives back number, text or none: a boolean in a cell becomes a number and an error in a
// cell becomes none. fromCell tells a value looked up in a cell from a literal, because the cell
// can change later and must not be folded into the code.
struct Constant {
    uint8_t kind = kValueNone;   // number, boolean, text, error; none when not constant
    double number = 0;
    std::string text;
    bool fromCell = false;
};

// The host's value stack does the encoding; the push and the pop must stay paired. The readers
// below take the word as twice the value with the low bit clear, so 1 is stored as the bytes 2, 0.
Bytes Packed(int16_t v) {
    host::ValPushInt(v);
    const uint16_t w = host::ValPopPacked();
    return Bytes{kOpPacked, static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
}

Bytes Real(double v) {
    Bytes b{kOpNumber};
    uint8_t r[10];
    NativeRealFromDouble(v, r);
    b.insert(b.end(), r, r + 10);
    return b;
}

// A literal number of the code: a real, or a packed integer.
bool LiteralOf(const Arg& a, double* v) {
    if (a.expression || a.code.empty()) return false;
    if (a.code[0] == kOpNumber && a.code.size() == 11) {
        // Ten bytes are copied over a zeroed long double, which relies on that type having the
        // 80-bit extended layout.
        long double x = 0;
        std::memcpy(&x, a.code.data() + 1, 10);
        *v = static_cast<double>(x);
        return true;
    }
    if (a.code[0] == kOpPacked && a.code.size() == 3) {
        const uint16_t w = static_cast<uint16_t>(a.code[1] | (a.code[2] << 8));
        // A set low bit marks a word that is not a plain integer, so it is no literal here.
        // Otherwise the signed shift recovers the value: 0xFFFE is -2 and gives -1.
        if (w & 1) return false;
        *v = static_cast<int16_t>(w) >> 1;
        return true;
    }
    return false;
}

// A number as the code holds a literal: packed when it is a small integer.
Arg LiteralArg(double v) {
    // Packed form is used from -16383 to 16383. Fractions fail the trip through int32_t, and
    // negative zero is kept out because an integer would lose its sign.
    if (v == static_cast<double>(static_cast<int32_t>(v)) && v > -16384 && v < 16384 && !(v == 0 && std::signbit(v)))
        return Arg{Packed(static_cast<int16_t>(v)), false};
    Bytes b{kOpNumber};
    uint8_t r[10];
    NativeRealShortest(v, r);
    b.insert(b.end(), r, r + 10);
    return Arg{b, false};
}

// An argument without its last `n` bytes (a complete operand is left).
Arg Without(const Arg& a, size_t n) {
    Arg r{Bytes(a.code.begin(), a.code.end() - static_cast<long>(n)), true};
    const uint8_t* p = r.code.data();
    // What is left counts as a plain operand again when its first token covers all of it;
    // LiteralOf and the single-operand tests depend on this flag.
    r.expression = NativeTokenLength(p, p + r.code.size()) != r.code.size();
    return r;
}

bool EndsWith(const Bytes& b, std::initializer_list<uint8_t> tail) {
    // A match of the whole length is refused, so Without has an operand left to return.
    if (b.size() <= tail.size()) return false;
    return std::equal(tail.begin(), tail.end(), b.end() - static_cast<long>(tail.size()));
}

// -(a). A number is negated in place, and -(x) gives x back: a formula
// written by this program reads back as it was.
Arg Neg(const Arg& a) {
    double v = 0;
    // Subtracting from 0.0 turns 0 into plain 0 and not into negative zero, so it can still be
    // packed.
    if (LiteralOf(a, &v)) return LiteralArg(0.0 - v);
    if (a.expression && EndsWith(a.code, {kOpParen, kOpNeg})) return Without(a, 2);
    Arg r = a;
    r.code.push_back(kOpParen);
    r.code.push_back(kOpNeg);
    r.expression = true;
    return r;
}

// (a)-1, with a number counted down in place and (x)+1 giving x back.
Arg MinusOne(const Arg& a) {
    double v = 0;
    if (LiteralOf(a, &v)) return LiteralArg(v - 1);
    // The bytes 2, 0 are a packed 1. The five bytes taken off are the parenthesis, the three of
    // the packed 1, and the addition.
    if (a.expression && EndsWith(a.code, {kOpParen, kOpPacked, 2, 0, kOpAdd})) return Without(a, 5);
    Arg r = a;
    // A single operand needs no parentheses to be counted down.
    if (a.expression) r.code.push_back(kOpParen);
    const Bytes one = Packed(1);
    r.code.insert(r.code.end(), one.begin(), one.end());
    r.code.push_back(kOpSub);
    r.expression = true;
    return r;
}

Arg Int(int16_t v) { return Arg{Packed(v), false}; }

// Postfix code for "+ n" behind a call, closed by a parenthesis so the sum stays one operand for
// the formula around it. UndoneAfter compares against the output of this same function, so both
// follow a change made here.
Bytes PlusAfter(int16_t n) {
    Bytes b = Packed(n);
    b.push_back(kOpAdd);
    b.push_back(kOpParen);
    return b;
}

// Working copy of one call while Convert edits it. Argument indexes start at 1, as in A(1). For an
// extended function the number operand is kept apart, so the conversions count and move real
// arguments and the number goes back last.
struct Call {
    Translation* tr = nullptr;
    const NativeCallSite* site = nullptr;
    uint16_t foreign = 0;       // the foreign function (for log lines)
    std::vector<Arg> args;      // without an extended function's number
    Bytes number;               // the extended function's number operand
    uint8_t opcode = 0;
    Bytes after;                // code after the call
    bool replaced = false;      // `replacement` stands for arguments and call
    Bytes replacement;

    bool short_ = false;        // an argument the call does not have was asked for
    Arg none;
    // A missing index gives a fresh packed 0, so the conversion can run on, but short_ makes the
    // caller refuse the formula afterwards. A returned reference is no longer valid once args is
    // resized or reassigned.
    Arg& A(size_t i) {
        if (i >= 1 && i <= args.size()) return args[i - 1];
        short_ = true;
        none = Arg{Packed(0), false};
        return none;
    }
    size_t N() const { return args.size(); }
    bool Has(size_t i) const { return i >= 1 && i <= args.size(); }

    std::string Name() const { return XlatorTextGet(site->kind == 1 ? AddinFunction(site->number)->nameText
                                                                   : ForeignFunctionNameText(foreign)); }
    void LogNote(uint16_t text) {
        tr->Log(tr->cellText + XlatorTextGet(3088) + Name() + XlatorTextGet(text));
        tr->flags |= kXlateChanged;
    }
    void NeedConstant() { LogNote(3092); }

    // The value of an argument, when it has one the file can tell.
    Constant Value(size_t i) {
        Constant c;
        if (!Has(i)) return c;
        const Bytes& b = A(i).code;
        if (b.empty()) return c;
        // A negated number is written as the number and a negation.
        if (A(i).expression) {
            // The exact lengths matter: a packed number with its negation is 3 + 1 = 4 bytes and a
            // real is 11 + 1 = 12. Without them a longer expression that begins with a number and
            // ends in a negation would pass for a constant.
            const bool negated = b.back() == kOpNeg && ((b[0] == kOpPacked && b.size() == 4) ||
                                                        (b[0] == kOpNumber && b.size() == 12));
            if (!negated) return c;
            // The bare number goes through the switch below by way of a copy of the call, so this
            // call's arguments stay untouched.
            Call inner = *this;
            inner.args = {Arg{Bytes(b.begin(), b.end() - 1), false}};
            c = inner.Value(1);
            c.number = -c.number;
            return c;
        }
        switch (b[0]) {
        case kOpNumber: {
            long double v = 0;
            std::memcpy(&v, b.data() + 1, 10);
            c.kind = kValueNumber;
            c.number = static_cast<double>(v);
            return c;
        }
        case kOpPacked: {
            const uint16_t w = static_cast<uint16_t>(b[1] | (b[2] << 8));
            if (w & 1) return c;
            c.kind = kValueNumber;
            c.number = static_cast<int16_t>(w) >> 1;
            return c;
        }
        case kOpString:
            c.kind = kValueText;
            // The text is read up to a zero byte, which the operand has to contain.
            c.text = reinterpret_cast<const char*>(b.data() + 1);
            return c;
        case kOpCell:
        case kOpRange: {
            // The address is little-endian with the row in the low 16 bits, then the sheet, then
            // the column: the bytes 4, 0, 1, 2 mean row 4, sheet 1, column 2. For a range this
            // reads its first corner.
            const uint32_t a = static_cast<uint32_t>(b[2] | (b[3] << 8) | (b[4] << 16) | (b[5] << 24));
            const uint16_t sheet = (a >> 16) & 0xFF;
            const uint16_t column = a >> 24;
            FormulaCellValue v;
            const FormulaReaderHooks* h = tr->rd.hooks;
            if (h && h->sheetCellValue) {
                // Any sheet of the workbook, through that sheet's records.
                if (!h->sheetCellValue(tr->rd.user, sheet, static_cast<uint16_t>(a & 0xFFFF), column, &v)) return c;
            } else {
                // With just the current sheet's records at hand, rows past 8192 are found on the
                // following native sheets. Reading sheet 2, a reference to sheet 3 row 10 is
                // foreign row 8192 + 10 = 8202; a sheet before the current one cannot be reached.
                if (sheet < tr->rd.sheet) return c;
                const uint32_t row = (sheet - tr->rd.sheet) * 8192u + (a & 0xFFFF);
                if (row >= kForeignRows || !h || !h->cellValue ||
                    !h->cellValue(tr->rd.user, static_cast<uint16_t>(row), column, &v))
                    return c;
            }
            c.fromCell = true;
            c.kind = v.kind == kValueBool ? kValueNumber : v.kind;
            c.number = v.number;
            c.text = v.text;
            if (c.kind != kValueNumber && c.kind != kValueText) c.kind = kValueNone;
            return c;
        }
        default:
            return c;
        }
    }
    bool NumberIs(size_t i, double* v) {
        const Constant c = Value(i);
        if (c.kind != kValueNumber) return false;
        *v = c.number;
        return true;
    }
    // Listed arguments come first and the others follow in their old sequence: {2, 1} turns a, b,
    // c into b, a, c. A listed index that is absent is skipped without setting short_.
    void Order(std::initializer_list<size_t> order) {
        std::vector<Arg> out;
        for (size_t i : order)
            if (Has(i)) out.push_back(A(i));
        for (size_t i = 1; i <= N(); ++i) {
            bool used = false;
            for (size_t j : order) used = used || j == i;
            if (!used) out.push_back(A(i));
        }
        args.swap(out);
    }
    void Append(int16_t v) { args.push_back(Int(v)); }
    void Drop(size_t i) {
        if (Has(i)) args.erase(args.begin() + static_cast<long>(i - 1));
    }
    void Keep(size_t n) {
        if (args.size() > n) args.resize(n);
    }
};

// Arguments put into cells of one row below the spill position, replaced by
// one area over them (opcode 9 when one cannot be written).
void SpillArguments(Call& c, size_t from) {
    Translation& tr = *c.tr;
    FormulaReader& rd = tr.rd;
    // Works along the row under the last spill, from spillStartColumn to the right. An expression,
    // an operand of another kind, a column past 255 or a failed write ends the loop.
    CellPos at = rd.spill;
    CellPosAddRows(&at, 1);
    at.column = rd.spillStartColumn;
    CellPos first = at, last = at;
    bool written = true;
    for (size_t i = from; i <= c.N() && written; ++i) {
        const Arg& a = c.A(i);
        if (at.column > 255) {
            written = false;
            break;
        }
        ErrCode e = kErrOk;
        const uint8_t op = a.code.empty() ? 0xFF : a.code[0];
        if (a.expression) {
            written = false;
        } else if (op == kOpPacked) {
            e = PutNativeCell(tr, kNativeRecPacked, at, a.code.data() + 1, 2);
        } else if (op == kOpNumber) {
            e = PutNativeCell(tr, kNativeRecNumber, at, a.code.data() + 1, 10);
        } else if (op == kOpCell || op == kOpRange || op == kOpRefName || op == kOpRefNameAbs) {
            // A reference cannot be stored as a value, so the cell gets a small formula: ten bytes
            // of result tagged as an error, the reference itself, and the end opcode.
            Bytes body(10, 0);
            NativeValueTag(kValueErr, body.data());
            body.insert(body.end(), a.code.begin(), a.code.end());
            body.push_back(kOpEnd);
            e = PutNativeCell(tr, kNativeRecFormula, at, body.data(), body.size());
        } else {
            written = false;
        }
        if (e) {
            written = false;
        }
        if (written) {
            last = at;
            ++at.column;
        }
    }
    Arg area;
    if (written) {
        area.code = {kOpRange, 0xC0};
        const CellAddr a = NativeCellAddr(first), b = NativeCellAddr(last);
        for (int i = 0; i < 4; ++i) area.code.push_back(static_cast<uint8_t>(a >> (8 * i)));
        for (int i = 0; i < 4; ++i) area.code.push_back(static_cast<uint8_t>(b >> (8 * i)));
        // The spill position moves on success, which puts the next spill one row lower.
        rd.spill = last;
    } else {
        // The call stays in the formula with an invalid reference as its argument, and the log
        // line and flag tell of it.
        area.code = {kOpInvalidRef, 0, 0, 0, 0};
        tr.Log(tr.cellText + XlatorTextGet(3088) + c.Name() + XlatorTextGet(3094));
        tr.flags |= kXlateCallByName;
    }
    // Arguments before `from` stay; the single area takes the place of the rest.
    c.args.resize(from - 1);
    c.args.push_back(area);
}

bool SingleCell(const Arg& a) { return !a.expression && !a.code.empty() && a.code[0] == kOpCell; }

// The four address bytes are written twice, as both corners, behind the same flag byte, so a cell
// becomes an area of one cell.
void CellsToAreas(Call& c) {
    for (Arg& a : c.args) {
        if (!SingleCell(a)) continue;
        Bytes b{kOpRange, a.code[1]};
        b.insert(b.end(), a.code.begin() + 2, a.code.begin() + 6);
        b.insert(b.end(), a.code.begin() + 2, a.code.begin() + 6);
        a.code = b;
    }
}

bool IsReferenceOrName(const Arg& a) {
    if (a.expression || a.code.empty()) return false;
    const uint8_t op = a.code[0];
    return op == kOpCell || op == kOpRange || op == kOpRefName || op == kOpRefNameAbs;
}

// Runs the conversion of a code; false refuses the formula.
bool Convert(Call& c, uint8_t code, uint8_t version) {
    // Many cases return early when arguments are missing and so leave the call as it was. Others
    // read a missing argument through A(), which refuses the formula by way of short_.
    switch (code) {
    case 1:
        c.after = PlusAfter(1900);
        return true;
    // Arguments a, b, c, d, e, f become a, -b, c, e, d, f. With four, a 0 goes in before d, since
    // the native order has e ahead of it.
    case 2: {
        std::vector<Arg> a{c.A(1), Neg(c.A(2))};
        if (c.Has(3)) a.push_back(c.A(3));
        if (c.N() == 4) {
            a.push_back(Int(0));
            a.push_back(c.A(4));
        } else if (c.N() >= 5) {
            a.push_back(c.A(5));
            a.push_back(c.A(4));
            if (c.N() >= 6) a.push_back(c.A(6));
        }
        c.args = a;
        return true;
    }
    // a, b, c, d, e become -b, a, d, e, -c, with 0 for a missing d or e.
    case 3: {
        if (c.N() < 3) return true;
        std::vector<Arg> a{Neg(c.A(2)), c.A(1)};
        if (c.N() == 3) {
            a.push_back(Int(0));
            a.push_back(Int(0));
        } else if (c.N() == 4) {
            a.push_back(c.A(4));
            a.push_back(Int(0));
        } else {
            a.push_back(c.A(4));
            a.push_back(c.A(5));
        }
        a.push_back(Neg(c.A(3)));
        c.args = a;
        return true;
    }
    case 4:
    case 47:
        CellsToAreas(c);
        return true;
    // Two arguments become a quotient of two calls: x, call, y, call, parenthesis, division. The
    // opcode is written without a count byte.
    case 5: {
        if (c.N() != 2) return true;
        c.replaced = true;
        Bytes& r = c.replacement;
        r = c.A(1).code;
        r.push_back(c.opcode);
        r.insert(r.end(), c.A(2).code.begin(), c.A(2).code.end());
        r.push_back(c.opcode);
        r.push_back(kOpParen);
        r.push_back(kOpDiv);
        return true;
    }
    // a, b, c, d, e become -c, a, b, e, -d; a 0 stands in for e when d is the last one given.
    case 6: {
        if (c.N() < 3) return true;
        std::vector<Arg> a{Neg(c.A(3)), c.A(1), c.A(2)};
        if (c.N() == 4) {
            a.push_back(Int(0));
            a.push_back(Neg(c.A(4)));
        } else if (c.N() >= 5) {
            a.push_back(c.A(5));
            a.push_back(Neg(c.A(4)));
        }
        c.args = a;
        return true;
    }
    // The second and third arguments change places and are counted from 0: a, 5, 2 becomes a, 1,
    // 4.
    case 7: {
        if (c.N() < 3) return true;
        std::vector<Arg> a{c.A(1), MinusOne(c.A(3)), MinusOne(c.A(2))};
        for (size_t i = 4; i <= c.N(); ++i) a.push_back(c.A(i));
        c.args = a;
        return true;
    }
    // The start counts from 0, so 1 becomes 0 and a missing start is 0 as well. The result is
    // shifted back by the 1 added after the call.
    case 8: {
        if (c.N() < 2) return true;
        std::vector<Arg> a{c.A(1), c.A(2), c.Has(3) ? MinusOne(c.A(3)) : Int(0)};
        c.args = a;
        c.after = PlusAfter(1);
        return true;
    }
    // A call over a list becomes a chain of the binary operator: a, b, c turns into ((a) op (b) op
    // (c)). The operator follows its right operand, hence none after the first argument.
    case 9: {
        c.replaced = true;
        Bytes& r = c.replacement;
        for (size_t i = 1; i <= c.N(); ++i) {
            r.insert(r.end(), c.A(i).code.begin(), c.A(i).code.end());
            r.push_back(kOpParen);
            if (i > 1) r.push_back(c.opcode);
        }
        r.push_back(kOpParen);
        return true;
    }
    // A number is counted down and a text is left alone. An expression is counted down on the
    // assumption that it yields a number, with a note in the log; a reference of unknown content
    // is noted and left as it is.
    case 10: {
        if (!c.Has(2)) return true;
        const Constant v = c.Value(2);
        if (c.A(2).expression) {
            c.A(2) = MinusOne(c.A(2));
            c.NeedConstant();
        } else if (v.kind == kValueNumber) {
            c.A(2) = MinusOne(c.A(2));
        } else if (v.kind != kValueText) {
            c.NeedConstant();
        }
        return true;
    }
    // The mode defaults to 1, and a known -1 becomes 2. Other known values pass unchanged, and an
    // unknown one is noted and passed on. The result gains 1 after the call.
    case 11: {
        if (c.N() < 2) return true;
        if (!c.Has(3)) {
            c.Append(1);
        } else {
            double v = 0;
            if (c.NumberIs(3, &v)) {
                if (v == -1) c.A(3) = Int(2);
            } else {
                c.NeedConstant();
            }
        }
        c.after = PlusAfter(1);
        return true;
    }
    // A third argument other than a known 1 is noted, then dropped in either case. The value test
    // looks through references, so a cell that holds text gets the extra opcode too.
    case 12: {
        if (c.N() < 2) return true;
        double v = 0;
        if (c.Has(3) && !(c.NumberIs(3, &v) && v == 1)) c.NeedConstant();
        c.Keep(2);
        for (size_t i = 1; i <= 2; ++i) {
            if (c.Value(i).kind == kValueText) {
                c.A(i).code.push_back(77);
                c.A(i).expression = true;
            }
        }
        return true;
    }
    // Two arguments gain 1 and 2. With three, a 0 is put in ahead of the last: a, b, c becomes a,
    // b, 0, c. Four or more stay as they are.
    case 13:
        if (c.N() == 2) {
            c.Append(1);
            c.Append(2);
        } else if (c.N() == 3) {
            Arg a3 = c.A(3);
            c.Keep(2);
            c.Append(0);
            c.args.push_back(a3);
        }
        return true;
    case 14: {
        if (c.N() < 4) return true;
        double v = 0;
        Arg mode = c.A(4);
        if (c.NumberIs(4, &v)) {
            // The mode maps 1 to 2, 3 to 1 and other known values to 0, and moves ahead of the
            // third argument: a, b, c, 3 becomes a, b, 1, c. An unknown mode is moved unchanged
            // and noted.
            mode = Arg{Real(v == 1 ? 2 : v == 3 ? 1 : 0), false};
        } else {
            c.NeedConstant();
        }
        c.args = {c.A(1), c.A(2), mode, c.A(3)};
        return true;
    }
    // The third argument moves to the front: c, a, b, d, e, f. When e is a packed literal 0, a
    // 1000 goes in before it, giving c, a, b, d, 1000, 0, f; a cell that holds 0 does not trigger
    // this. With seven arguments a 0 is set before the last.
    case 15: {
        if (c.N() < 6) return true;
        std::vector<Arg> a{c.A(3), c.A(1), c.A(2), c.A(4)};
        double v = 0;
        if (!c.A(5).expression && !c.A(5).code.empty() && c.A(5).code[0] == kOpPacked && c.NumberIs(5, &v) && v == 0)
            a.push_back(Int(1000));
        a.push_back(c.A(5));
        a.push_back(c.A(6));
        if (c.N() == 7) {
            a.push_back(Int(0));
            a.push_back(c.A(7));
        } else if (c.N() >= 8) {
            if (version >= 5 && !(c.NumberIs(7, &v) && v < 4)) c.LogNote(3140);
            a.push_back(c.A(7));
            a.push_back(c.A(8));
        }
        c.args = a;
        return true;
    }
    case 16:
        c.Keep(1);
        return true;
    case 17:
        c.Order({2, 1});
        return true;
    case 18:
        c.Order({2, 1});
        if (c.N() == 2) c.Append(3);
        return true;
    // A known, nonzero fifth argument m divides the result by 12 / m: for 6 the call is followed
    // by a division by 2. An unknown or zero one is noted and leaves the result undivided. The
    // native call keeps four arguments at most.
    case 20: {
        double m = 0;
        const bool months = c.Has(5) && c.NumberIs(5, &m) && m != 0;
        if (c.Has(5) && !months) c.NeedConstant();
        c.Keep(4);
        if (months) {
            c.after = Real(12.0 / m);
            c.after.push_back(kOpDiv);
            c.after.push_back(kOpParen);
        }
        return true;
    }
    case 21: {
        if (c.N() < 4) return true;
        // a, b, c, d, e, f become -d, a, c, b, b, f, -e: the second argument is used twice. With e
        // as the last one, 0 takes the place of f.
        std::vector<Arg> a{Neg(c.A(4)), c.A(1), c.A(3), c.A(2), c.A(2)};
        if (c.N() == 5) {
            a.push_back(Int(0));
            a.push_back(Neg(c.A(5)));
        } else if (c.N() >= 6) {
            a.push_back(c.A(6));
            a.push_back(Neg(c.A(5)));
        }
        c.args = a;
        return true;
    }
    case 22: {
        if (c.N() < 3) return true;
        std::vector<Arg> a{Neg(c.A(3)), c.A(1), c.A(2)};
        for (size_t i = 4; i <= c.N(); ++i) a.push_back(c.A(i));
        c.args = a;
        return true;
    }
    case 23: {
        if (!c.Has(1)) return true;
        const Constant v = c.Value(1);
        // Codes below 128 pass unchanged. From 128 a literal is mapped to the host character set
        // here, while a number in a cell cannot be rewritten from the formula and is logged with
        // its value.
        if (v.kind == kValueNumber && v.number >= 128) {
            if (v.fromCell) {
                // The text comes from the text file: its fields are filled
                // by hand, never by a format string.
                std::string detail = XlatorTextGet(3093);
                if (size_t at = detail.find("%d"); at != std::string::npos) detail.replace(at, 2, "1");
                if (size_t at = detail.find("%s"); at != std::string::npos)
                    detail.replace(at, 2, std::to_string(static_cast<long>(v.number)));
                c.tr->Log(c.tr->cellText + XlatorTextGet(3088) + XlatorTextGet(1647) + detail);
                c.tr->flags |= kXlateChanged;
            } else {
                c.A(1) = Int(static_cast<int16_t>(host::TmbcsFromHost(static_cast<uint16_t>(v.number))));
            }
        }
        return true;
    }
    case 25:
        if (c.Has(2)) c.A(2) = MinusOne(c.A(2));
        return true;
    case 26:
        if (c.Has(1)) c.A(1) = MinusOne(c.A(1));
        return true;
    case 27: {
        if (!c.Has(4)) return true;
        double v = 0;
        if (c.NumberIs(4, &v)) {
            // The flag is inverted on the way: nonzero becomes 0 and 0 becomes 2.
            c.A(4) = Int(v != 0 ? 0 : 2);
        } else {
            c.NeedConstant();
        }
        return true;
    }
    case 29: case 30: case 36:
        c.Append(0);
        if (code == 36) {
            c.Append(1);
            c.Append(0);
        }
        return true;
    case 31:
        if (c.N() == 2) c.Append(0);
        return true;
    case 32: case 33: case 34: case 38: case 40:
        c.Append(1);
        return true;
    case 35:
        // The other program's function 285 is the mode the reverse
        // translation reads as -1.
        c.Append(-1);
        return true;
    case 37:
        c.Append(0);
        c.Append(1);
        c.Append(1);
        return true;
    case 39:
        c.Append(0);
        return true;
    case 41:
        // One argument x becomes 0.1, x: the default is added last and the exchange below brings
        // it to the front.
        if (c.N() == 1) c.args.push_back(Arg{Real(0.1), false});
        c.Order({2, 1});
        return true;
    case 42: case 43: case 44: {
        // The constant is added before the test, so a call with one argument x sees it as a
        // constant second argument and becomes x, x, 1 for code 42. With a literal 5 given, x, 5
        // becomes x, x, 5, 1; with a reference r, it becomes r, x, 1.
        c.Append(code == 42 ? 1 : code == 43 ? 3 : 2);
        if (c.N() < 2) return true;
        const bool constant = c.Value(2).kind != kValueNone && !c.Value(2).fromCell;
        if (!constant) {
            c.Order({2, 1});
        } else {
            std::vector<Arg> a{c.A(1), c.A(1)};
            for (size_t i = 2; i <= c.N(); ++i) a.push_back(c.A(i));
            c.args = a;
        }
        return true;
    }
    // The native result counts from 0. Type 1, also the default, becomes ((r + 1) mod 7) + 1, so 6
    // gives 1 and 0 gives 2; type 2 becomes r + 1, and type 3 keeps r. An unknown or other type is
    // noted and also keeps r.
    case 46: {
        double type = 1;
        const bool given = c.Has(2);
        const bool known = !given || c.NumberIs(2, &type);
        c.Keep(1);
        if (!known || (type != 1 && type != 2 && type != 3)) {
            c.NeedConstant();
            return true;
        }
        if (type == 1) {
            c.after = PlusAfter(1);
            const Bytes seven = Packed(7);
            c.after.insert(c.after.end(), seven.begin(), seven.end());
            c.after.push_back(47);
            const Bytes plus = PlusAfter(1);
            c.after.insert(c.after.end(), plus.begin(), plus.end());
        } else if (type == 2) {
            c.after = PlusAfter(1);
        }
        return true;
    }
    case 48: {
        if (!c.Has(1)) return true;
        c.replaced = true;
        Bytes& r = c.replacement;
        r = c.A(1).code;
        r.push_back(kOpParen);
        r.push_back(c.opcode);
        r.push_back(kOpParen);
        return true;
    }
    case 49:
        // One reference or name can stand as the area itself; other arguments are first written to
        // cells to make one.
        if (!(c.N() == 1 && IsReferenceOrName(c.A(1)))) SpillArguments(c, 1);
        c.Append(1);
        return true;
    case 50:
        // The first argument stays in the call, and the list starts at the second.
        if (c.N() >= 2 && !(c.N() == 2 && IsReferenceOrName(c.A(2)))) SpillArguments(c, 2);
        return true;
    case 51:
        c.Append(0);
        c.Append(1);
        return true;
    case 52:
        c.Append(2);
        c.Append(1);
        return true;
    case 53: {
        if (c.N() == 1) {
            c.Append(2);
            return true;
        }
        c.Keep(2);
        double v = 0;
        // A second argument that is negative or unknown is kept but noted in the log.
        if (!(c.NumberIs(2, &v) && v >= 0)) c.LogNote(3138);
        return true;
    }
    case 54:
    case 55: {
        const size_t at = code == 54 ? 6 : 7;
        double v = 0;
        if (version >= 5 && c.Has(at) && !(c.NumberIs(at, &v) && v < 4)) c.LogNote(3140);
        return true;
    }
    case 56: {
        if (c.N() < 3) return true;
        double v = 0;
        // The fourth argument is dropped in either case; the note is left out when it is a known
        // nonzero value. The third is then counted from 0.
        if (c.Has(4) && !(c.NumberIs(4, &v) && v != 0)) c.NeedConstant();
        c.Keep(3);
        c.A(3) = MinusOne(c.A(3));
        return true;
    }
    case 57: {
        double v = 0;
        // A literal below 0 decides this for good. A negative number found in a cell may change,
        // so nothing is added for it.
        if (c.Has(2) && c.NumberIs(2, &v) && v < 0 && !c.Value(2).fromCell) c.Append(1);
        return true;
    }
    default:
        return true;
    }
}

// The end is not stored: an operand runs up to the start of the next span, or up to the call for
// the last one.
struct Span {
    size_t start;
    bool expression;
};

// The spans of the last n operands in front of the call at `at`.
bool FindSpans(const Bytes& code, size_t at, size_t n, std::vector<Span>* spans) {
    // Token lengths vary and cannot be read backwards, so the code is walked from its start with a
    // stack of operands. A token that takes k operands replaces them by one span from the first
    // one's start: after a, b and a call of two, one span is left, starting at a.
    std::vector<Span> st;
    const uint8_t* base = code.data();
    const uint8_t* end = base + code.size();
    size_t pos = 0;
    while (pos < at) {
        const uint8_t* p = base + pos;
        const size_t len = NativeTokenLength(p, end);
        // A length of 0 would keep the loop on the same spot for ever.
        if (len == 0) return false;
        if (NativeIsOperand(p, end)) {
            st.push_back({pos, false});
        } else {
            const size_t k = static_cast<size_t>(NativeArgsTaken(p, end));
            if (st.size() < k) return false;
            const size_t start = k ? st[st.size() - k].start : pos;
            st.resize(st.size() - k);
            st.push_back({start, true});
        }
        pos += len;
    }
    // Stopping past `at` means the recorded position lies inside a token.
    if (pos != at || st.size() < n) return false;
    spans->assign(st.end() - static_cast<long>(n), st.end());
    return true;
}

bool CodeAt(const Bytes& code, size_t at, const Bytes& what) {
    return at + what.size() <= code.size() && std::equal(what.begin(), what.end(), code.begin() + static_cast<long>(at));
}

// The bytes after a call that take back what `after` adds to its result:
// (call + n) against call - n (with its parentheses), and the weekday's
// count from Sunday against the modulo of call + 5 and 7. 0 when the code
// goes on otherwise.
size_t UndoneAfter(const Bytes& code, size_t at, const Bytes& after) {
    for (int16_t n : {1, 1900}) {
        if (after != PlusAfter(n)) continue;
        Bytes minus = Packed(n);
        minus.push_back(kOpSub);
        if (!CodeAt(code, at, minus)) return 0;
        // The packed number and the subtraction are 4 bytes; a closing parenthesis behind them
        // belongs to the undoing and makes it 5.
        return minus.size() + (at + minus.size() < code.size() && code[at + minus.size()] == kOpParen ? 1 : 0);
    }
    Bytes weekday = PlusAfter(1);
    const Bytes seven = Packed(7);
    weekday.insert(weekday.end(), seven.begin(), seven.end());
    weekday.push_back(47);
    const Bytes plus = PlusAfter(1);
    weekday.insert(weekday.end(), plus.begin(), plus.end());
    if (after != weekday) return 0;
    // With r from 0 to 6, the shifted weekday is ((r + 1) mod 7) + 1, and adding 5 modulo 7 leads
    // back to r: 6 becomes 1, and 1 + 5 is 6. Both steps can go, and the bare native call gives
    // the same value.
    Bytes modulo = Packed(5);
    modulo.push_back(kOpAdd);
    modulo.insert(modulo.end(), seven.begin(), seven.end());
    modulo.push_back(47);
    return CodeAt(code, at, modulo) ? modulo.size() : 0;
}

}  // namespace

void ConvertCallsToNative(Translation& tr) {
    // Sites are handled in recorded order, and one failure marks the whole formula untranslatable
    // and ends the pass.
    for (size_t s = 0; s < tr.sites.size() && !tr.Untranslatable(); ++s) {
        NativeCallSite& site = tr.sites[s];
        uint8_t code = 0;
        uint16_t foreign = site.number;
        if (site.kind == 1) {
            const AddinFunctionRow* a = AddinFunction(site.number);
            code = a ? a->conversion : 0;
        } else {
            const ForeignFunctionRow* f = ForeignFunction(site.number);
            code = f ? f->conversion : 0;
        }
        // Code 0 stands both for a function missing from the tables and for one that needs no
        // conversion.
        if (code == 0) continue;
        std::vector<Span> spans;
        if (site.position >= tr.code.size() || !FindSpans(tr.code, site.position, site.count, &spans)) {
            tr.SetUntranslatable();
            return;
        }
        const uint8_t op = tr.code[site.position];
        const bool extended = op == kOpExtended;
        // Some opcodes carry a byte with the argument count behind them. It has to be included in
        // the length cut out below and written anew with the new count.
        const bool counted = extended || (op >= kOpFirstFunction && (host::FnAttrOf(op) & kArgCountByte) != 0);
        const size_t callLength = counted ? 2 : 1;
        Call c;
        c.tr = &tr;
        c.site = &site;
        c.foreign = foreign;
        c.opcode = op;
        for (size_t i = 0; i < spans.size(); ++i) {
            const size_t from = spans[i].start;
            const size_t to = i + 1 < spans.size() ? spans[i + 1].start : site.position;
            Arg a{Bytes(tr.code.begin() + static_cast<long>(from), tr.code.begin() + static_cast<long>(to)),
                  spans[i].expression};
            c.args.push_back(a);
        }
        if (extended && !c.args.empty()) {
            // The function number is the last operand of an extended call. It is included in
            // site.count, so it is added back to the count below.
            c.number = c.args.back().code;
            c.args.pop_back();
        }
        // A call with fewer arguments than its conversion reads is not the
        // other program's function as the tables know it.
        if (!Convert(c, code, tr.rd.version) || c.short_) {
            tr.SetUntranslatable();
            return;
        }
        // What the writer put after such a call to undo the result's shift
        // is dropped together with the shift.
        size_t undone = 0;
        // A replacement is complete in itself and has no shift to undo.
        if (!c.after.empty() && !c.replaced) {
            const size_t rest = site.position + callLength;
            undone = UndoneAfter(tr.code, rest, c.after);
            if (undone) c.after.clear();
        }
        Bytes rebuilt;
        if (c.replaced) {
            rebuilt = c.replacement;
        } else {
            for (const Arg& a : c.args) rebuilt.insert(rebuilt.end(), a.code.begin(), a.code.end());
            rebuilt.insert(rebuilt.end(), c.number.begin(), c.number.end());
        }
        // The offset of the opcode within the rebuilt bytes, so that site.position can point at
        // the call again after the splice. For a replacement it is the end of the replacement.
        const size_t callAt = rebuilt.size();
        if (!c.replaced) {
            rebuilt.push_back(op);
            const size_t count = c.args.size() + (extended ? 1 : 0);
            if (counted) rebuilt.push_back(static_cast<uint8_t>(count));
            site.count = static_cast<uint8_t>(count);
        }
        rebuilt.insert(rebuilt.end(), c.after.begin(), c.after.end());
        // A call without operands has no span, so the cut starts at the call itself.
        const size_t from = spans.empty() ? site.position : spans.front().start;
        const size_t to = site.position + callLength + undone;
        // Signed, because a conversion can shorten the code. If bytes 10 to 20 become 13 bytes,
        // delta is 3 and a later site at 25 moves to 28; sites in front of the cut's end keep
        // their position.
        const long delta = static_cast<long>(rebuilt.size()) - static_cast<long>(to - from);
        tr.code.erase(tr.code.begin() + static_cast<long>(from), tr.code.begin() + static_cast<long>(to));
        tr.code.insert(tr.code.begin() + static_cast<long>(from), rebuilt.begin(), rebuilt.end());
        site.position = from + callAt;
        for (size_t later = s + 1; later < tr.sites.size(); ++later)
            if (tr.sites[later].position >= to)
                tr.sites[later].position = static_cast<size_t>(static_cast<long>(tr.sites[later].position) + delta);
        // Checked after each splice, since added arguments and duplicated operands can push the
        // code past the limit.
        if (tr.code.size() > kNativeCodeMax) {
            tr.SetUntranslatable();
            return;
        }
    }
}
