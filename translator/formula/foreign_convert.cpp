// The conversions of one call into the other format: each native
// function's row names one, which writes the node's own token and may
// reorder, negate, insert, delete or wrap its arguments first. What the
// other format cannot express is refused with a log line naming the
// program's own function, and the whole formula is then written as its text.
#include <cstring>
#include <initializer_list>

#include "base/bytecode.h"
#include "translator/formula/foreign_tree.h"
#include "translator/formula/functions.h"

namespace foreign_tree {

namespace {

// Singled out in conversion 3, where this function's result also has 1900 taken off.
constexpr uint16_t kNativeYear = 62;

// ---- the conversions of one call ----

struct Conv {
    Walk& k;
    Node* n;
    uint16_t native;
    const NativeFunctionRow* row;
    // Set by the caller when it does not want the closing "- 1" that conversions 13 and 46
    // otherwise put after the call. The result then stays as the other program counts it.
    bool adjusted;
    std::string addinName;   // an add-in call's own name

    size_t N() const { return n->args.size(); }
    // Positions count from 1, as in the conversion cases and the log texts. The reference points
    // into n->args, so it must not be kept across an Insert, Delete or Reorder, which move or
    // replace the elements.
    Arg& A(size_t i) { return n->args[i - 1]; }

    std::string FunctionName() const {
        if (!addinName.empty()) return addinName;
        const ForeignWriterHooks& h = k.H();
        return h.functionName ? h.functionName(k.w.user, native) : std::to_string(native);
    }

    // Logs the text with each %s replaced by the function's name and the %d marks by p1 and p2 in
    // turn, a third one printing 0. It returns false in every case, so a conversion can end with
    // "return Refuse(...)".
    bool Refuse(uint16_t text, int p1 = 0, int p2 = 0) {
        std::string f = XlatorTextGet(text);
        std::string line;
        int positions[2] = {p1, p2};
        int next = 0;
        for (size_t i = 0; i < f.size(); ++i) {
            if (f[i] == '%' && i + 1 < f.size() && f[i + 1] == 's') {
                line += FunctionName();
                ++i;
            } else if (f[i] == '%' && i + 1 < f.size() && f[i + 1] == 'd') {
                line += std::to_string(next < 2 ? positions[next] : 0);
                ++next;
                ++i;
            } else {
                line += f[i];
            }
        }
        k.Log(line);
        return false;
    }

    // An argument whose foreign tokens are ready made. A constant also keeps its number beside the
    // tokens, while Missing and the add-in name carry none.
    Arg Leaf(const Bytes& tokens, bool hasValue = false, double value = 0) {
        Arg a;
        a.converted = true;
        a.tokens = tokens;
        a.hasValue = hasValue;
        a.value = value;
        return a;
    }
    Arg Int(uint16_t v) { return Leaf(IntToken(v), true, v); }
    Arg Number(double v) { return Leaf(NumberToken(v), true, v); }
    Arg Bool(bool v) {
        FormulaToken t;
        t.code = kTokBool;
        t.byteValue = v ? 1 : 0;
        return Leaf(Tok(t), true, v ? 1 : 0);
    }
    // Holds the place of an omitted argument, so that the arguments after it keep the positions
    // the foreign function expects.
    Arg Missing() { return Leaf(OneByte(kTokMissing)); }

    // A node made here: its tokens are foreign already, its arguments not yet.
    bool Synth(std::vector<Arg> args, const Bytes& own, Arg* out) {
        // A null node makes the conversion fail here without a log line, and the conversions pass
        // that false straight on.
        Node* s = k.New();
        if (!s) return false;
        s->args = std::move(args);
        s->own = own;
        s->done = true;
        *out = Arg{};
        out->node = s;
        return true;
    }

    // The arguments beyond the count a conversion covers, or too few for
    // the positions it writes, are refused, never written with a gap.
    bool Need(size_t least, size_t most) {
        if (N() < least) return Refuse(kXlogTooFew);
        if (N() > most) return Refuse(kXlogTooMany);
        return true;
    }

    // The list gives old positions in their new order, and arguments beyond the list follow
    // unchanged: {2, 1} turns (a, b, c) into (b, a, c). The new list is built aside, so a refusal
    // leaves the node as it was.
    bool Reorder(std::initializer_list<int> order) {
        std::vector<Arg> a;
        for (int i : order) {
            if (i < 1 || static_cast<size_t>(i) > N()) return Refuse(kXlogTooFew);
            a.push_back(A(static_cast<size_t>(i)));
        }
        for (size_t i = order.size() + 1; i <= N(); ++i) a.push_back(A(i));
        if (order.size() > N()) return Refuse(kXlogTooFew);
        n->args = std::move(a);
        return true;
    }

    void Delete(size_t i) {
        if (i >= 1 && i <= N()) n->args.erase(n->args.begin() + static_cast<long>(i - 1));
    }

    // Position N() + 1 appends. Anything further would leave a gap and is refused.
    bool Insert(size_t position, const Arg& a) {
        if (position < 1 || position > N() + 1) return Refuse(kXlogTooFew);
        n->args.insert(n->args.begin() + static_cast<long>(position - 1), a);
        return true;
    }

    // Makes argument i one larger, for positions that the other program counts from 1. A literal 3
    // is written as 4, x - 1 as plain x, and anything else as (x) + 1. The number of arguments
    // stays the same, so this may also run after Emit.
    bool PlusOne(size_t i) {
        if (i > N()) return Refuse(kXlogTooFew);
        Arg& a = A(i);
        double v = 0;
        if (Literal(a, &v)) {
            a = Number(v + 1);
            return true;
        }
        // x - 1 (or (x) - 1) gives back x.
        if (a.node && !a.node->done && a.node->opcode == kOpSub && a.node->args.size() == 2 &&
            IsPackedOne(a.node->args[1])) {
            // The subtraction node is bypassed rather than wrapped. One pair of parentheses around
            // x goes too, as it was there for the subtraction.
            Arg x = a.node->args[0];
            if (x.node && !x.node->done && x.node->opcode == kOpParen && x.node->args.size() == 1) x = x.node->args[0];
            a = x;
            return true;
        }
        Bytes own{kTokParen};
        Append(&own, IntToken(1));
        own.push_back(kTokAdd);
        Arg r;
        if (!Synth({a}, own, &r)) return false;
        A(i) = r;
        return true;
    }

    // Changes the sign of argument i in the shortest form: a literal is folded, -x and (-x) give
    // back x, and anything else becomes -(x). It leaves the argument count alone.
    bool Negate(size_t i) {
        if (i > N()) return Refuse(kXlogTooFew);
        Arg& a = A(i);
        double v = 0;
        if (Literal(a, &v)) {
            // Subtracting from 0.0 keeps a zero argument at plain 0, where a unary minus would
            // produce negative zero.
            a = Number(0.0 - v);
            return true;
        }
        // A node that is already done holds foreign tokens, so its opcode is not examined and it
        // is wrapped as a whole.
        if (a.node && !a.node->done) {
            const Node* m = a.node;
            if (m->opcode == kOpNeg && m->args.size() == 1) {
                a = m->args[0];
                return true;
            }
            if (m->opcode == kOpParen && m->args.size() == 1 && m->args[0].node && !m->args[0].node->done &&
                m->args[0].node->opcode == kOpNeg && m->args[0].node->args.size() == 1) {
                a = m->args[0].node->args[0];
                return true;
            }
        }
        Arg r;
        if (!Synth({a}, Bytes{kTokParen, kTokUnaryMinus}, &r)) return false;
        A(i) = r;
        return true;
    }

    // Argument i becomes 1 / (a).
    bool Reciprocal(size_t i) {
        if (i > N()) return Refuse(kXlogTooFew);
        Arg r;
        // In reverse Polish order this is 1, a, parentheses, divide, so the parentheses enclose a
        // alone.
        if (!Synth({Int(1), A(i)}, Bytes{kTokParen, kTokDiv}, &r)) return false;
        A(i) = r;
        return true;
    }

    // A position past the last argument gives Value::None, so callers can test an optional
    // argument without checking the count first.
    Value ValueAt(size_t i, double* v) { return i <= N() ? ValueOf(k, A(i), v) : Value::None; }

    // An argument that must be one of the constants: its value, or a refusal
    // with the given text for a value that is none of them.
    bool ConstantIn(size_t i, std::initializer_list<double> allowed, uint16_t notConstant, uint16_t badValue,
                    double* v) {
        // The value is left in *v for the caller, which often deletes the argument afterwards and
        // picks the foreign function by it. Comparison is exact, so 1.5 does not pass for 1.
        if (ValueAt(i, v) != Value::Number) return Refuse(notConstant, static_cast<int>(i));
        for (double x : allowed)
            if (*v == x) return true;
        return Refuse(badValue, static_cast<int>(i));
    }

    void SetOwnCall(uint16_t foreign, bool counted) {
        // The argument count is taken here. Arguments must be inserted or deleted before this
        // call; reordering or wrapping one afterwards does no harm, since the count stays the
        // same.
        n->own = CallToken(foreign, counted, N());
        n->classAt = 0;
        n->foreign = foreign;
        n->counted = counted;
    }

    // A call of the other program's add-in function: a counted call of its
    // function 255 whose first argument names the function.
    bool Addin(uint16_t nameText) {
        const ForeignWriterHooks& h = k.H();
        uint16_t sheet = 0;
        uint16_t name = 0;
        // Three texts describe the add-in function: its name under nameText, its file 512 further
        // on and its reference 768 further on. The same call registers the name in the collecting
        // pass and looks it up when writing, so both passes have to reach it with the same texts.
        if (!h.addinReference ||
            !h.addinReference(k.w.user, k.collecting, XlatorTextGet(static_cast<uint16_t>(nameText + 512)),
                              XlatorTextGet(nameText), XlatorTextGet(static_cast<uint16_t>(nameText + 768)), &sheet,
                              &name))
            return Refuse(kXlogNotAvailable);
        // The name goes in before the call token is built, because it counts as an argument: a
        // function of three arguments becomes a counted call of four.
        n->args.insert(n->args.begin(), Leaf(PrefixedName(sheet, name)));
        SetOwnCall(255, true);
        return true;
    }

    // Gives the node its foreign call token. 0xFFFF marks a function with no counterpart, and 255
    // sends the call through Addin under the row's name text.
    bool Emit(uint16_t foreign, uint8_t callForm) {
        if (foreign == 0xFFFF) return Refuse(kXlogNotAvailable);
        if (foreign == 255) return Addin(row->nameText);
        SetOwnCall(foreign, callForm == kCallFormCounted);
        return true;
    }
    bool Emit() { return Emit(row->foreign, row->callForm); }

    // The call so far becomes an argument of what this node turns into.
    bool Inner(Arg* out) {
        // The contents move to a new node while n keeps its address, so whatever points at n now
        // sees the outer expression. The inner node is marked done because its own token is
        // already foreign. Emit must therefore come before any wrapping.
        Node* inner = k.New();
        if (!inner) return false;
        *inner = std::move(*n);
        inner->done = true;
        *n = Node{};
        n->done = true;
        *out = Arg{};
        out->node = inner;
        return true;
    }

    // call op (constant tokens after), e.g. 1 / call or call - 1.
    bool WrapAfter(std::vector<Arg> before, const Bytes& after) {
        Arg call;
        if (!Inner(&call)) return false;
        before.push_back(call);
        n->args = std::move(before);
        n->own = after;
        return true;
    }

    // The call becomes the argument of a foreign function of one argument.
    bool WrapIn(uint16_t foreign) {
        Arg call;
        if (!Inner(&call)) return false;
        n->args = {call};
        SetOwnCall(foreign, false);
        return true;
    }

    bool Run(uint8_t code);
};

// Carries out one conversion, working on the argument list in place. False means the call cannot
// be written; the arguments may then be half changed, so the node must not be used further. In the
// traces below a, b, c and so on are the native arguments in order.
bool Conv::Run(uint8_t code) {
    double v = 0;
    switch (code) {
    case 0:
        return Refuse(kXlogNotAvailable);
    case 1:
    case 31:
    case 42:
        return false;
    case 2:
        // For these rows the foreign number is itself the one-byte token, and the arguments stay
        // as they are.
        n->own = OneByte(static_cast<uint8_t>(row->foreign));
        return true;
    case 3:
        if (!Emit()) return false;
        if (native == kNativeYear) {
            // The program's year counts from 1900, the other one's is the year.
            Bytes minus = IntToken(1900);
            // The result reads (call - 1900), so a year of 2024 comes out as 124. The parentheses
            // keep the subtraction together inside a larger expression.
            minus.push_back(kTokSub);
            minus.push_back(kTokParen);
            return WrapAfter({}, minus);
        }
        return true;
    case 4: {
        FormulaToken t;
        t.code = kTokError;
        t.byteValue = 15;
        // The whole call is replaced by an error constant, so its arguments must not be laid out
        // in front of it.
        n->args.clear();
        n->own = Tok(t);
        return true;
    }
    case 5:
        return Emit() && PlusOne(1);
    case 6:
        return Emit() && PlusOne(2);
    case 7:
        return Emit() && PlusOne(3);
    case 8: {
        // Three arguments (a, b, c) become (b, c, -a).
        if (!Need(3, 5) || !Reorder({2, 3, 1}) || !Negate(3)) return false;
        if (N() == 4 && !Insert(4, Missing())) return false;
        if (N() == 5 && (!Reorder({1, 2, 3, 5, 4}) || !Negate(4))) return false;
        return Emit();
    }
    case 9:
        // (a, b, c) becomes (c, missing, -b, a). The sign is changed before the insertion, while b
        // is still at position 2.
        return Need(3, 3) && Reorder({3, 2, 1}) && Negate(2) && Insert(2, Missing()) && Emit();
    case 10:
        // (a, b, c) becomes (b, -a, missing, c).
        return Need(3, 3) && Reorder({2, 1, 3}) && Negate(2) && Insert(3, Missing()) && Emit();
    case 11:
        // (a, b, c) becomes (a, missing, -c, b).
        return Need(3, 3) && Reorder({1, 3, 2}) && Negate(2) && Insert(2, Missing()) && Emit();
    case 12: {
        // The other program counts the weekday from 1 on Sunday.
        if (!Emit()) return false;
        Arg call;
        if (!Inner(&call)) return false;
        Bytes plus = IntToken(5);
        plus.push_back(kTokAdd);
        Arg sum;
        if (!Synth({call}, plus, &sum)) return false;
        // The outer call receives call + 5 and 7, so a Sunday, 1 in the other program, goes in as
        // 6 and a Monday as 7. Inner has emptied n by now, which is why its arguments are set
        // afresh.
        n->args = {sum, Int(7)};
        SetOwnCall(39, false);
        return true;
    }
    case 13: {
        if (!Emit()) return false;
        // The optional third argument goes up by one and the result goes down by one, as the two
        // programs count from different starts: a result of 4 there is 3 here.
        if (N() >= 3 && !PlusOne(3)) return false;
        if (adjusted) return true;
        Bytes minus = IntToken(1);
        minus.push_back(kTokSub);
        minus.push_back(kTokParen);
        return WrapAfter({}, minus);
    }
    case 14:
        return Need(2, 2) && Insert(3, Bool(true)) && Emit();
    case 15: {
        if (!Need(1, 1)) return false;
        const Arg& a = A(1);
        const bool reference = !a.node && !a.converted && a.native &&
                               (a.native[0] == kOpCell || a.native[0] == kOpRange || a.native[0] == kOpRefName ||
                                a.native[0] == kOpRefNameAbs);
        if (reference) return Refuse(kXlogReference, 1);
        if (!Literal(a, &v)) return Refuse(kXlogNotConstant, 1);
        // The range is tested before the cast, so the conversion to an integer stays within
        // bounds. A fraction such as 65.5 is refused.
        if (v < 0 || v > 65535 || v != static_cast<double>(static_cast<int64_t>(v))) return Refuse(kXlogBadValue, 1);
        auto c = static_cast<uint32_t>(v);
        if (c >= 128) {
            std::string text;
            // The code is split into at most two bytes, high byte first, with zero bytes left out.
            // 200 gives one byte, while 321 gives 1 and 65. After the change of character set the
            // last byte is the code written; codes below 128 skip all this.
            for (int shift = 8; shift >= 0; shift -= 8)
                if ((c >> shift) & 0xFF) text += static_cast<char>((c >> shift) & 0xFF);
            const ForeignWriterHooks& h = k.H();
            if (h.toWindows) text = h.toWindows(k.w.user, text);
            if (text.empty()) return Refuse(kXlogBadValue, 1);
            c = static_cast<uint8_t>(text.back());
        }
        A(1) = Int(static_cast<uint16_t>(c));
        return Emit();
    }
    case 16:
        return Need(2, 2) && Emit() && Reorder({2, 1});
    case 17: {
        // (a, b, c) becomes (a, c + 1, b + 1): the two positions change places and then count from
        // 1.
        if (!Need(3, 4) || !Reorder({1, 3, 2}) || !PlusOne(2) || !PlusOne(3)) return false;
        if (N() > 3) {
            Refuse(kXlogDropped, 4);
            Delete(4);
        }
        return Emit();
    }
    case 18:
        return Need(1, 1) && Emit() && Reciprocal(1);
    case 19:
        return Emit() && WrapAfter({Int(1)}, OneByte(kTokDiv));
    case 20:
        return Emit() && WrapIn(21);
    case 21:
        return Emit() && WrapIn(22);
    case 22: {
        if (!Need(1, 1)) return false;
        // Builds (a)^2, which Negate then wraps, so an argument of 3 is passed on as -((3)^2),
        // that is -9.
        Bytes square{kTokParen};
        Append(&square, IntToken(2));
        square.push_back(kTokPower);
        Arg r;
        if (!Synth({A(1)}, square, &r)) return false;
        A(1) = r;
        return Negate(1) && Emit();
    }
    case 23:
        return Need(2, 2) && Reorder({2, 1}) && Emit();
    case 24:
        if (!Need(2, 3) || !Reorder({2, 1})) return false;
        // An omitted third argument is written out as 2, after (a, b) has become (b, a).
        if (N() < 3 && !Insert(3, Int(2))) return false;
        return Emit();
    case 25:
        if (!Need(3, 5) || !Negate(2)) return false;
        if (N() == 3 && (!Insert(4, Int(0)) || !Insert(5, Int(0)))) return false;
        if (N() == 4 && !Insert(5, Int(0))) return false;
        // The optional arguments are filled with zeros first, so five exist by now: (a, b, c) ends
        // as (a, -b, c, 0, 0) and (a, b, c, d, e) as (a, -b, c, e, d).
        return Reorder({1, 2, 3, 5, 4}) && Emit();
    case 26:
        if (!Need(3, 5) || !Negate(1)) return false;
        // The zero fills the third place of the foreign call: (a, b, c) becomes (b, -a, 0, c) and
        // (a, b, c, d) becomes (b, -a, 0, c, d). With five arguments that place takes the last one
        // negated, giving (b, -a, -e, c, d).
        if (N() == 3) {
            if (!Insert(4, Int(0)) || !Reorder({2, 1, 4, 3})) return false;
        } else if (N() == 4) {
            if (!Insert(5, Int(0)) || !Reorder({2, 1, 5, 3, 4})) return false;
        } else if (!Negate(5) || !Reorder({2, 1, 5, 3, 4})) {
            return false;
        }
        return Emit();
    case 27:
        if (!Need(2, 3)) return false;
        if (N() == 2 && !Insert(3, Int(0))) return false;
        return Emit();
    case 28:
        if (N() == 4) {
            if (!ConstantIn(4, {56}, kXlogNotConstant, kXlogBadValue, &v)) return false;
            Delete(4);
        }
        return Emit();
    case 29: {
        if (!Need(3, 3)) return false;
        // A numeric second argument is a position and goes up by one; one that yields no number is
        // left as it stands.
        if (ValueAt(2, &v) == Value::Number && !PlusOne(2)) return false;
        const Arg& criteria = A(3);
        // The third argument may be neither a computed expression nor a literal.
        if (criteria.node || Literal(criteria, &v)) return Refuse(kXlogNotConstant, 3);
        return Emit();
    }
    case 30: {
        if (!Need(3, 4) || !Reorder({2, 1, 3})) return false;
        if (N() == 3 && !Insert(4, Int(0))) return false;
        if (ValueAt(4, &v) != Value::Number || v != 2) return Emit();
        // The upper tail: 1 - P(X <= x) + P(X = x).
        std::vector<Arg> copy;
        // Two calls are needed, and nodes are converted in place, so the second call gets clones
        // instead of sharing nodes. They must be taken before Inner moves the arguments away.
        for (size_t i = 1; i <= 3; ++i) {
            Arg c = CloneArg(k, A(i));
            if (A(i).node && !c.node) return false;
            copy.push_back(c);
        }
        copy.push_back(Int(0));
        // The original call is made cumulative with 1 and the copy gets 0 for the single
        // probability. With two even trials and x = 1 the sum is 1 - 0.75 + 0.5 = 0.75.
        A(4) = Int(1);
        if (!Emit()) return false;
        Node* p = k.New();
        if (!p) return false;
        p->args = std::move(copy);
        p->own = CallToken(row->foreign, false, 4);
        p->classAt = 0;
        p->foreign = row->foreign;
        p->done = true;
        Arg cdf;
        if (!Inner(&cdf)) return false;
        Arg density;
        density.node = p;
        Arg diff;
        if (!Synth({Int(1), cdf}, OneByte(kTokSub), &diff)) return false;
        n->args = {diff, density};
        n->own = OneByte(kTokAdd);
        return true;
    }
    case 32:
        if (!Need(3, 255) || !Reorder({2, 3, 1})) return false;
        // After (a, b, c, ...) has become (b, c, a, ...), the filling of defaults and the add-in
        // call are those of conversion 44, which refuses fewer than four arguments.
        return Run(44);
    case 33: {
        if (!Need(3, 3)) return false;
        if (!ConstantIn(3, {0, 1}, kXlogNotConstant, kXlogNotConstant, &v)) return false;
        Delete(3);
        // The third argument is not written; it picks the foreign function instead, so it must be
        // a constant known now.
        return Emit(v == 0 ? 274 : 275, 0);
    }
    case 34:
        return Need(2, 2) && Emit();
    case 35:
        if (!Need(2, 3)) return false;
        if (N() == 3) {
            if (!ConstantIn(3, {0}, kXlogBadValue, kXlogBadValue, &v)) return false;
            Delete(3);
        }
        return Emit();
    case 36: {
        if (!Need(3, 4)) return false;
        uint16_t number = 281;
        if (N() == 4) {
            if (!ConstantIn(4, {0, 1}, kXlogBadValue, kXlogBadValue, &v)) return false;
            Delete(4);
            number = v == 0 ? 281 : 282;
        }
        return Emit(number, 0);
    }
    case 37: {
        if (!Need(1, 4)) return false;
        double type = 0;
        if (N() == 4) {
            if (!ConstantIn(4, {0, 1, 2}, kXlogBadValue, kXlogBadValue, &type)) return false;
            Delete(4);
        }
        // Omitted second and third arguments become 0 and 1, so (a) is written as (a, 0, 1). The
        // fourth, which picks the form, was removed above and does not disturb these positions.
        if (N() < 2 && !Insert(2, Int(0))) return false;
        if (N() < 3 && !Insert(3, Int(1))) return false;
        if (type == 1) return Emit(295, 0);
        // Types 0 and 2 share one function and differ in the added flag, true for 0 and false for
        // 2. Type 1 has a function of its own with three arguments.
        return Insert(4, Bool(type == 0)) && Emit(293, 0);
    }
    case 38: {
        if (!Need(3, 4)) return false;
        if (N() == 4) {
            if (!ConstantIn(4, {1}, kXlogDropped, kXlogDropped, &v)) return false;
            Delete(4);
        }
        if (!ConstantIn(3, {1, 2, 3}, kXlogDropped, kXlogBadValue, &v)) return false;
        Delete(3);
        // By now v holds the third argument, which overwrote the value read from the fourth.
        const uint16_t number = v == 1 ? 311 : v == 2 ? 314 : 313;
        return Reorder({2, 1}) && Emit(number, 0);
    }
    case 39:
    case 52: {
        // The last argument must be present and equal to 1, and is then left out.
        const size_t last = code == 39 ? 2 : 3;
        if (N() != last) return Refuse(kXlogDropped, static_cast<int>(last));
        if (!ConstantIn(last, {1}, kXlogDropped, kXlogDropped, &v)) return false;
        Delete(last);
        return Emit();
    }
    case 40:
        if (N() >= 3) {
            if (ValueAt(3, &v) != Value::Number || (v != 0 && v != 1)) return Refuse(kXlogDropped, 3);
            return Refuse(kXlogTooMany);
        }
        return Need(2, 2) && Insert(3, Int(2)) && Emit(301, 0);
    case 41: {
        if (!Need(2, 3)) return false;
        double mapped = 2;
        if (N() == 3) {
            if (!ConstantIn(3, {0, 1, 2}, kXlogBadValue, kXlogBadValue, &v)) return false;
            Delete(3);
            // The types are numbered differently: 0 becomes 2, 1 becomes 3 and 2 becomes 1.
            // Without a type argument 2 is used, as for type 0.
            mapped = v == 0 ? 2 : v == 1 ? 3 : 1;
        }
        return Insert(3, Int(2)) && Insert(4, Int(static_cast<uint16_t>(mapped))) && Emit();
    }
    case 43: {
        const uint16_t foreign = native == 224 ? 167 : 168;
        if (N() < 4 || N() > 7) return Refuse(kXlogNotAvailable);
        if (!Negate(1)) return false;
        // (a, b, c, d) becomes (b, d, c, -a).
        if (N() == 4) return Reorder({2, 4, 3, 1}) && Emit(foreign, kCallFormCounted);
        if (N() == 5 && (!Insert(6, Int(0)) || !Insert(7, Int(0)))) return false;
        if (N() == 6 && !Insert(7, Int(0))) return false;
        double first = 0, last = 0;
        // Whether the fourth and fifth arguments are equal decides which function is called, so
        // both must have a value at this point.
        if (ValueAt(4, &first) != Value::Number || ValueAt(5, &last) != Value::Number)
            return Refuse(kXlogTwoArguments, 4, 5);
        if (first == last) {
            // With equal ends one of them is enough. The seventh is negated before the fifth is
            // deleted, since deleting shifts the positions: (a, b, c, d, e, f, g) becomes (b, d,
            // c, -a, -g, f).
            if (!Negate(7)) return false;
            Delete(5);
            return Reorder({2, 4, 3, 1, 6, 5}) && Emit(foreign, kCallFormCounted);
        }
        Delete(7);
        return Reorder({2, 3, 1}) && Addin(row->nameText);
    }
    case 44:
        if (N() == 4) {
            // Omitted fifth and sixth arguments are written out as 100 and 2. A sixth argument
            // that is given must be 1, 2 or 4.
            if (!Insert(5, Int(100)) || !Insert(6, Int(2))) return false;
        } else if (N() == 5) {
            if (!Insert(6, Int(2))) return false;
        } else if (N() == 6 || N() == 7) {
            if (!ConstantIn(6, {1, 2, 4}, kXlogDropped, kXlogDropped, &v)) return false;
        } else {
            return Refuse(kXlogNotAvailable);
        }
        return Addin(row->nameText);
    case 45: {
        if (!Need(2, 3)) return false;
        double mode = 0;
        if (N() == 3) {
            if (ValueAt(3, &mode) != Value::Number) return Refuse(kXlogTooFew);
            if (mode != -1 && mode != 0 && mode != 1) return Refuse(kXlogBadValue, 3);
            Delete(3);
        }
        double a = 0, b = 0;
        // Both values must be known, because a pair with opposite signs, such as 7 and -2, is
        // refused. A zero on either side passes.
        if (ValueAt(1, &a) != Value::Number || ValueAt(2, &b) != Value::Number || (a > 0 && b < 0) ||
            (a < 0 && b > 0))
            return Refuse(kXlogTwoArguments, 2, 3);
        if (mode == -1) return Emit(285, 0);
        if (mode == 1) return Emit(288, 0);
        return Addin(row->nameText);
    }
    case 46: {
        // The program's own function 130 has nothing to become there.
        if (row->foreign == 0xFFFF) return Refuse(kXlogNotAvailable);
        if (!Need(2, 3)) return false;
        if (N() == 3) {
            if (!ConstantIn(3, {0, 1, 2}, kXlogBadValue, kXlogBadValue, &v)) return false;
            // Type 2 is -1 in the other program, while 0 and 1 keep their numbers.
            if (v == 2) A(3) = Number(-1);
        }
        if (!Emit()) return false;
        if (adjusted) return true;
        Bytes minus = IntToken(1);
        minus.push_back(kTokSub);
        return WrapAfter({}, minus);
    }
    case 47:
        if (N() == 4) {
            if (!Insert(5, Int(2))) return false;
        } else if (N() == 5 || N() == 6) {
            if (!ConstantIn(5, {1, 2, 4}, kXlogDropped, kXlogDropped, &v)) return false;
        } else {
            return Refuse(kXlogNotAvailable);
        }
        return Addin(row->nameText);
    case 48: {
        if (N() == 2) return Addin(row->nameText);
        if (N() != 3 && N() != 4) return Refuse(kXlogNotAvailable);
        if (N() == 4) {
            if (!ConstantIn(4, {1}, kXlogDropped, kXlogDropped, &v)) return false;
            Delete(4);
        }
        if (!ConstantIn(3, {0, 2}, kXlogBadValue, kXlogDropped, &v)) return false;
        Delete(3);
        // The third argument picks one of two add-in functions by the number of its name text. A
        // call of two arguments uses the row's own text instead.
        return Addin(v == 0 ? 4886 : 4889);
    }
    case 49:
        if (N() == 3) return Refuse(kXlogTooFew);
        if (N() != 4) return Refuse(kXlogNotAvailable);
        if (!ConstantIn(4, {1}, kXlogBadValue, kXlogBadValue, &v)) return false;
        Delete(4);
        return Emit();
    case 50:
        if (N() == 3) {
            if (!ConstantIn(3, {0}, kXlogBadValue, kXlogBadValue, &v)) return false;
        } else if (N() != 2) {
            return Refuse(kXlogNotAvailable);
        }
        return Emit();
    case 51: {
        if (!Need(1, 1)) return false;
        const Arg& a = A(1);
        // A minus applied to another minus gets parentheses, so it is written as -(-x).
        if (a.node && a.node->opcode == kOpNeg) {
            Arg r;
            if (!Synth({a}, OneByte(kTokParen), &r)) return false;
            A(1) = r;
        }
        n->own = OneByte(kTokUnaryMinus);
        return true;
    }
    default:
        return false;
    }
}

// The name of an add-in call as its token holds it, in the Windows set.
std::string AddinCallName(Walk& k, const Node* n) {
    std::string name;
    if (n->length > 4) {
        const uint8_t* p = n->token + 4;
        // Control bytes in front of the name are skipped, and the name ends at the first zero byte
        // or at the end of the token.
        const uint8_t* end = n->token + n->length;
        while (p < end && *p && *p < 0x20) ++p;
        name = NulText(p, end);
    }
    const ForeignWriterHooks& h = k.H();
    return h.toWindows ? h.toWindows(k.w.user, name) : name;
}

}  // namespace

// Finds the table row for the call and runs its conversion. The result says whether the node can
// be written.
bool ConvertFunctionNode(Walk& k, Node* n, bool adjusted) {
    uint16_t native = n->opcode;
    std::string addin;
    if (n->opcode == kOpAddinCall) {
        // A call by name may be one of the program's own numbered functions.
        const ForeignWriterHooks& h = k.H();
        // The bytes from the start of the node's span to the end of its token hold the arguments
        // followed by the call, a complete formula once the end opcode is added.
        Bytes code(n->span, n->token + n->length);
        code.push_back(kOpEnd);
        native = h.numberedCall ? h.numberedCall(k.w.user, code.data(), code.size(), k.cell) : 0;
        if (native == 0) addin = AddinCallName(k, n);
    }
    // Stands in for a call that stayed an add-in and for a number without a row. Its conversion is
    // 0, so the call is refused with a log line, which names the add-in when there is one.
    static const NativeFunctionRow kNone = {0, 0xFFFF, 0, 0};
    const NativeFunctionRow* row = addin.empty() ? NativeFunction(native) : nullptr;
    if (!row) row = &kNone;
    Conv c{k, n, native, row, adjusted, addin};
    return c.Run(row->conversion);
}

}  // namespace foreign_tree
