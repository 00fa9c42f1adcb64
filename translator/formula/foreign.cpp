#include "translator/formula/foreign.h"

#include <cstring>
#include <deque>
#include <initializer_list>

#include "base/bytecode.h"
#include "translator/formula/functions.h"
#include "translator/formula/needs.h"
#include "translator/formula/tokens.h"
#include "translator/formula/translate.h"

namespace {

using Bytes = std::vector<uint8_t>;

// 32 blocks of 128 nodes: a tree beyond that is out of the pool's memory.
constexpr size_t kNodeLimit = 32 * 128;
// A foreign string constant has a length byte.
constexpr size_t kForeignStringMax = 255;
// The host converts at most this much of a text into the Windows set.
constexpr size_t kHostStringMax = 513;
constexpr uint16_t kNativeYear = 62;

struct Node;

// An argument of a function node: a function node of its own, or a leaf
// (native operand bytes until converted, foreign tokens after).
struct Arg {
    Node* node = nullptr;
    const uint8_t* native = nullptr;
    size_t length = 0;
    bool converted = false;
    Bytes tokens;
    bool hasValue = false;   // a constant the conversions put in
    double value = 0;
};

struct Node {
    uint16_t opcode = 0;              // native opcode; a numbered function's number for an add-in call
    const uint8_t* token = nullptr;   // its native token
    size_t length = 0;
    const uint8_t* span = nullptr;    // first byte of the native code of the whole call
    std::vector<Arg> args;
    bool done = false;                // converted (or made by a conversion)
    Bytes own;                        // foreign tokens after the arguments
    int classAt = -1;                 // offset in `own` of the token that takes the argument's class
    int foreign = -1;                 // the foreign function whose class masks the arguments take
    bool counted = false;             // own[classAt] is a 0x22 whose count follows the arguments
};

enum class Value { Number, Reference, None };

struct Walk {
    ForeignWriter& w;
    CellAddr cell;
    uint16_t sheet;
    bool collecting;
    std::deque<Node> nodes;
    ErrCode fatal = kErrOk;
    std::string cellText;

    const ForeignWriterHooks& H() const { return *w.hooks; }
    Node* New() {
        if (nodes.size() >= kNodeLimit) {
            fatal = kXlatorErrMemory;
            return nullptr;
        }
        nodes.emplace_back();
        return &nodes.back();
    }
    void Log(const std::string& line) const {
        if (!collecting && H().log) H().log(w.user, cellText + line);
    }
};

// ---- foreign tokens ----

Bytes Tok(FormulaToken t) {
    Bytes b;
    WriteTokenByCode(&b, t.code, &t);
    return b;
}

Bytes IntToken(uint16_t v) {
    FormulaToken t;
    t.code = kTokInt;
    t.intValue = v;
    return Tok(t);
}

Bytes NumberToken(double v) {
    FormulaToken t;
    t.code = kTokNumber;
    t.number = v;
    return Tok(t);
}

Bytes OneByte(uint8_t code) { return Bytes{code}; }

Bytes RefToken(const ForeignCorner& c) {
    FormulaToken t;
    t.code = kTokRef;
    t.first.row = c.row;
    t.first.column = c.column;
    t.first.columnRelative = c.rel & kRelColumn;
    t.first.rowRelative = c.rel & kRelRow;
    return Tok(t);
}

Bytes AreaToken(const ForeignCorner& a, const ForeignCorner& b) {
    FormulaToken t;
    t.code = kTokArea;
    t.first.row = a.row;
    t.first.column = a.column;
    t.first.columnRelative = a.rel & kRelColumn;
    t.first.rowRelative = a.rel & kRelRow;
    t.last.row = b.row;
    t.last.column = b.column;
    t.last.columnRelative = b.rel & kRelColumn;
    t.last.rowRelative = b.rel & kRelRow;
    return Tok(t);
}

Bytes NameToken(uint16_t index) {
    FormulaToken t;
    t.code = kTokName;
    t.index = index;
    return Tok(t);
}

// A name of the registry behind a sheet prefix.
Bytes PrefixedName(uint16_t externSheet, uint16_t name) {
    FormulaToken p;
    p.code = kTokSheet;
    p.index = externSheet;
    Bytes b = Tok(p);
    const Bytes n = NameToken(name);
    b.insert(b.end(), n.begin(), n.end());
    FormulaToken e;
    e.code = kTokEndSheet;
    const Bytes end = Tok(e);
    b.insert(b.end(), end.begin(), end.end());
    return b;
}

Bytes CallToken(uint16_t foreign, bool counted, size_t count) {
    FormulaToken t;
    t.code = counted ? kTokFuncVar : kTokFunc;
    t.index = foreign;
    t.countByte = static_cast<uint8_t>(count & 0x7F);
    return Tok(t);
}

void Append(Bytes* to, const Bytes& b) { to->insert(to->end(), b.begin(), b.end()); }

// ---- native operands ----

double RealOf(const uint8_t* p) {
    long double v = 0;
    std::memcpy(&v, p, 10);
    return static_cast<double>(v);
}

// The host's packed cell number: an integer, or 12 bits with a scale.
double PackedValue(uint16_t p, bool* whole) {
    const auto s = static_cast<int16_t>(p);
    if (!(p & 1)) {
        *whole = true;
        return s >> 1;
    }
    const double m = s >> 4;
    const int scale = (p >> 1) & 7;
    *whole = scale <= 1;
    switch (scale) {
    case 0: return m * 5000.0;
    case 1: return m * 500.0;
    case 2: return m / 20.0;
    case 3: return m / 200.0;
    case 4: return m / 2000.0;
    case 5: return m / 20000.0;
    case 6: return m / 16.0;
    default: return m / 64.0;
    }
}

std::string NulText(const uint8_t* p, const uint8_t* end) {
    std::string s;
    while (p < end && *p) s += static_cast<char>(*p++);
    return s;
}

ForeignCorner CornerOf(CellAddr a, uint8_t rel) {
    ForeignCorner c;
    c.sheet = AddrSheet(a);
    c.column = AddrColumn(a);
    c.row = static_cast<uint16_t>(AddrRow(a) & 0x1FFF);
    c.rel = rel & 7;
    return c;
}

CellAddr AddrOf(const ForeignCorner& c) { return AddrMake(c.column, c.row, c.sheet); }

bool Literal(const Arg& a, double* v) {
    if (a.hasValue) {
        *v = a.value;
        return true;
    }
    if (a.node || a.converted || !a.native) return false;
    if (a.native[0] == kOpNumber) {
        *v = RealOf(a.native + 1);
        return true;
    }
    if (a.native[0] == kOpPacked) {
        bool whole = false;
        *v = PackedValue(CodeGetU16(a.native + 1), &whole);
        return true;
    }
    return false;
}

bool IsPackedOne(const Arg& a) {
    return !a.node && !a.converted && a.native && a.native[0] == kOpPacked && CodeGetU16(a.native + 1) == 2;
}

// The value an argument has now: a number constant, a reference or name
// (with its first cell's number when it holds one), or a sub-expression the
// host evaluates.
Value ValueOf(Walk& k, const Arg& a, double* v) {
    if (Literal(a, v)) return Value::Number;
    const ForeignWriterHooks& h = k.H();
    if (a.node) {
        const Node* n = a.node;
        if (n->done || !n->span || !h.evaluate) return Value::None;
        Bytes code(n->span, n->token + n->length);
        code.push_back(kOpEnd);
        return h.evaluate(k.w.user, code.data(), code.size(), k.cell, v) ? Value::Number : Value::None;
    }
    if (a.converted || !a.native) return Value::None;
    const uint8_t op = a.native[0];
    CellAddr at = 0;
    if (op == kOpCell || op == kOpRange) {
        at = AddrStripRelFlags(CodeGetU32(a.native + 2)) & 0xFFFF1FFFu;
    } else if (op == kOpRefName || op == kOpRefNameAbs) {
        std::string text = NulText(a.native + 1, a.native + a.length);
        if (!text.empty() && text[0] == '$') text.erase(0, 1);
        ForeignCorner first, last;
        uint8_t kind = 0;
        if (!h.parseName || !h.parseName(k.w.user, text, &first, &last, &kind)) return Value::None;
        at = AddrOf(first);
    } else {
        return Value::None;
    }
    return h.cellNumber && h.cellNumber(k.w.user, at, v) ? Value::Number : Value::Reference;
}

// ---- the tree ----

bool IsLeaf(const uint8_t* p) {
    const uint8_t op = *p;
    if (op <= kOpReserved) return op != kOpParen && op != kOpEnd;
    return op == kOpDbField || op == kOpDbRange || op == kOpDbReal;
}

bool Build(Walk& k, const Bytes& code, Arg* root) {
    const uint8_t* p = code.data();
    const uint8_t* end = p + code.size();
    std::vector<Arg> stack;
    std::vector<const uint8_t*> starts;
    while (p < end && *p != kOpEnd) {
        const size_t n = NativeTokenLength(p, end);
        if (n == 0) return false;
        int taken = 0;
        bool leaf = IsLeaf(p);
        uint16_t opcode = *p;
        if (*p == kOpAddinCall) {
            taken = p[1];
            // A numbered function without arguments is still a call.
            if (taken == 0 && k.H().numberedCall) {
                Bytes call(p, p + n);
                call.push_back(kOpEnd);
                const uint16_t number = k.H().numberedCall(k.w.user, call.data(), call.size(), k.cell);
                leaf = number == 0;
                if (number) opcode = number;
            } else {
                leaf = taken == 0;
            }
        } else if (!leaf) {
            taken = NativeArgsTaken(p, end);
        }
        if (leaf) {
            Arg a;
            a.native = p;
            a.length = n;
            stack.push_back(a);
            starts.push_back(p);
        } else {
            if (taken < 0 || stack.size() < static_cast<size_t>(taken)) return false;
            Node* node = k.New();
            if (!node) return false;
            node->opcode = opcode;
            node->token = p;
            node->length = n;
            const size_t from = stack.size() - static_cast<size_t>(taken);
            node->span = taken ? starts[from] : p;
            node->args.assign(stack.begin() + static_cast<long>(from), stack.end());
            stack.resize(from);
            starts.resize(from);
            Arg a;
            a.node = node;
            stack.push_back(a);
            starts.push_back(node->span);
        }
        p += n;
    }
    if (p >= end || stack.size() != 1) return false;
    *root = stack[0];
    return true;
}

Node* Clone(Walk& k, const Node* n);

Arg CloneArg(Walk& k, const Arg& a) {
    Arg c = a;
    if (a.node) c.node = Clone(k, a.node);
    return c;
}

Node* Clone(Walk& k, const Node* n) {
    Node* c = k.New();
    if (!c) return nullptr;
    *c = *n;
    for (Arg& a : c->args) {
        if (!a.node) continue;
        a.node = Clone(k, a.node);
        if (!a.node) return nullptr;
    }
    return c;
}

void Layout(const Node* n, Bytes* out) {
    for (const Arg& a : n->args) {
        if (a.node) {
            Layout(a.node, out);
        } else {
            Append(out, a.tokens);
        }
    }
    Append(out, n->own);
}

// ---- the conversions of one call ----

struct Conv {
    Walk& k;
    Node* n;
    uint16_t native;
    const NativeFunctionRow* row;
    bool adjusted;
    std::string addinName;   // an add-in call's own name

    size_t N() const { return n->args.size(); }
    Arg& A(size_t i) { return n->args[i - 1]; }

    std::string FunctionName() const {
        if (!addinName.empty()) return addinName;
        const ForeignWriterHooks& h = k.H();
        return h.functionName ? h.functionName(k.w.user, native) : std::to_string(native);
    }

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
    Arg Missing() { return Leaf(OneByte(kTokMissing)); }

    // A node made here: its tokens are foreign already, its arguments not yet.
    bool Synth(std::vector<Arg> args, const Bytes& own, Arg* out) {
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

    bool Insert(size_t position, const Arg& a) {
        if (position < 1 || position > N() + 1) return Refuse(kXlogTooFew);
        n->args.insert(n->args.begin() + static_cast<long>(position - 1), a);
        return true;
    }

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

    bool Negate(size_t i) {
        if (i > N()) return Refuse(kXlogTooFew);
        Arg& a = A(i);
        double v = 0;
        if (Literal(a, &v)) {
            a = Number(0.0 - v);
            return true;
        }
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
        if (!Synth({Int(1), A(i)}, Bytes{kTokParen, kTokDiv}, &r)) return false;
        A(i) = r;
        return true;
    }

    Value ValueAt(size_t i, double* v) { return i <= N() ? ValueOf(k, A(i), v) : Value::None; }

    // An argument that must be one of the constants: its value, or a refusal
    // with the given text for a value that is none of them.
    bool ConstantIn(size_t i, std::initializer_list<double> allowed, uint16_t notConstant, uint16_t badValue,
                    double* v) {
        if (ValueAt(i, v) != Value::Number) return Refuse(notConstant, static_cast<int>(i));
        for (double x : allowed)
            if (*v == x) return true;
        return Refuse(badValue, static_cast<int>(i));
    }

    void SetOwnCall(uint16_t foreign, bool counted) {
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
        if (!h.addinReference ||
            !h.addinReference(k.w.user, k.collecting, XlatorTextGet(static_cast<uint16_t>(nameText + 512)),
                              XlatorTextGet(nameText), XlatorTextGet(static_cast<uint16_t>(nameText + 768)), &sheet,
                              &name))
            return Refuse(kXlogNotAvailable);
        n->args.insert(n->args.begin(), Leaf(PrefixedName(sheet, name)));
        SetOwnCall(255, true);
        return true;
    }

    bool Emit(uint16_t foreign, uint8_t callForm) {
        if (foreign == 0xFFFF) return Refuse(kXlogNotAvailable);
        if (foreign == 255) return Addin(row->nameText);
        SetOwnCall(foreign, callForm == kCallFormCounted);
        return true;
    }
    bool Emit() { return Emit(row->foreign, row->callForm); }

    // The call so far becomes an argument of what this node turns into.
    bool Inner(Arg* out) {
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
        n->own = OneByte(static_cast<uint8_t>(row->foreign));
        return true;
    case 3:
        if (!Emit()) return false;
        if (native == kNativeYear) {
            // The program's year counts from 1900, the other one's is the year.
            Bytes minus = IntToken(1900);
            minus.push_back(kTokSub);
            minus.push_back(kTokParen);
            return WrapAfter({}, minus);
        }
        return true;
    case 4: {
        FormulaToken t;
        t.code = kTokError;
        t.byteValue = 15;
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
        if (!Need(3, 5) || !Reorder({2, 3, 1}) || !Negate(3)) return false;
        if (N() == 4 && !Insert(4, Missing())) return false;
        if (N() == 5 && (!Reorder({1, 2, 3, 5, 4}) || !Negate(4))) return false;
        return Emit();
    }
    case 9:
        return Need(3, 3) && Reorder({3, 2, 1}) && Negate(2) && Insert(2, Missing()) && Emit();
    case 10:
        return Need(3, 3) && Reorder({2, 1, 3}) && Negate(2) && Insert(3, Missing()) && Emit();
    case 11:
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
        n->args = {sum, Int(7)};
        SetOwnCall(39, false);
        return true;
    }
    case 13: {
        if (!Emit()) return false;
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
        if (v < 0 || v > 65535 || v != static_cast<double>(static_cast<int64_t>(v))) return Refuse(kXlogBadValue, 1);
        auto c = static_cast<uint32_t>(v);
        if (c >= 128) {
            std::string text;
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
        if (N() < 3 && !Insert(3, Int(2))) return false;
        return Emit();
    case 25:
        if (!Need(3, 5) || !Negate(2)) return false;
        if (N() == 3 && (!Insert(4, Int(0)) || !Insert(5, Int(0)))) return false;
        if (N() == 4 && !Insert(5, Int(0))) return false;
        return Reorder({1, 2, 3, 5, 4}) && Emit();
    case 26:
        if (!Need(3, 5) || !Negate(1)) return false;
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
        if (ValueAt(2, &v) == Value::Number && !PlusOne(2)) return false;
        const Arg& criteria = A(3);
        if (criteria.node || Literal(criteria, &v)) return Refuse(kXlogNotConstant, 3);
        return Emit();
    }
    case 30: {
        if (!Need(3, 4) || !Reorder({2, 1, 3})) return false;
        if (N() == 3 && !Insert(4, Int(0))) return false;
        if (ValueAt(4, &v) != Value::Number || v != 2) return Emit();
        // The upper tail: 1 - P(X <= x) + P(X = x).
        std::vector<Arg> copy;
        for (size_t i = 1; i <= 3; ++i) {
            Arg c = CloneArg(k, A(i));
            if (A(i).node && !c.node) return false;
            copy.push_back(c);
        }
        copy.push_back(Int(0));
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
        return Run(44);
    case 33: {
        if (!Need(3, 3)) return false;
        if (!ConstantIn(3, {0, 1}, kXlogNotConstant, kXlogNotConstant, &v)) return false;
        Delete(3);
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
        if (N() < 2 && !Insert(2, Int(0))) return false;
        if (N() < 3 && !Insert(3, Int(1))) return false;
        if (type == 1) return Emit(295, 0);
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
        const uint16_t number = v == 1 ? 311 : v == 2 ? 314 : 313;
        return Reorder({2, 1}) && Emit(number, 0);
    }
    case 39:
    case 52: {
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
            mapped = v == 0 ? 2 : v == 1 ? 3 : 1;
        }
        return Insert(3, Int(2)) && Insert(4, Int(static_cast<uint16_t>(mapped))) && Emit();
    }
    case 43: {
        const uint16_t foreign = native == 224 ? 167 : 168;
        if (N() < 4 || N() > 7) return Refuse(kXlogNotAvailable);
        if (!Negate(1)) return false;
        if (N() == 4) return Reorder({2, 4, 3, 1}) && Emit(foreign, kCallFormCounted);
        if (N() == 5 && (!Insert(6, Int(0)) || !Insert(7, Int(0)))) return false;
        if (N() == 6 && !Insert(7, Int(0))) return false;
        double first = 0, last = 0;
        if (ValueAt(4, &first) != Value::Number || ValueAt(5, &last) != Value::Number)
            return Refuse(kXlogTwoArguments, 4, 5);
        if (first == last) {
            if (!Negate(7)) return false;
            Delete(5);
            return Reorder({2, 4, 3, 1, 6, 5}) && Emit(foreign, kCallFormCounted);
        }
        Delete(7);
        return Reorder({2, 3, 1}) && Addin(row->nameText);
    }
    case 44:
        if (N() == 4) {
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
        const uint8_t* end = n->token + n->length;
        while (p < end && *p && *p < 0x20) ++p;
        name = NulText(p, end);
    }
    const ForeignWriterHooks& h = k.H();
    return h.toWindows ? h.toWindows(k.w.user, name) : name;
}

bool ConvertFunctionNode(Walk& k, Node* n, bool adjusted) {
    uint16_t native = n->opcode;
    std::string addin;
    if (n->opcode == kOpAddinCall) {
        // A call by name may be one of the program's own numbered functions.
        const ForeignWriterHooks& h = k.H();
        Bytes code(n->span, n->token + n->length);
        code.push_back(kOpEnd);
        native = h.numberedCall ? h.numberedCall(k.w.user, code.data(), code.size(), k.cell) : 0;
        if (native == 0) addin = AddinCallName(k, n);
    }
    static const NativeFunctionRow kNone = {0, 0xFFFF, 0, 0};
    const NativeFunctionRow* row = addin.empty() ? NativeFunction(native) : nullptr;
    if (!row) row = &kNone;
    Conv c{k, n, native, row, adjusted, addin};
    return c.Run(row->conversion);
}

int ConvertOperand(Walk& k, Node* parent, size_t i);

bool ConvertNode(Walk& k, Node* n, bool root) {
    if (!root && !n->done) {
        bool adjusted = false;
        // (f(...)+1) of the functions whose origin the reading added one to.
        if (n->opcode == kOpParen && n->args.size() == 1 && n->args[0].node) {
            Node* plus = n->args[0].node;
            if (!plus->done && plus->opcode == kOpAdd && plus->args.size() == 2 && plus->args[0].node &&
                IsPackedOne(plus->args[1])) {
                Node* call = plus->args[0].node;
                if (!call->done && (call->opcode == 76 || call->opcode == 130 || call->opcode == 246)) {
                    *n = *call;
                    adjusted = true;
                }
            }
        }
        if (!ConvertFunctionNode(k, n, adjusted)) return false;
        n->done = true;
    }
    uint32_t valueMask = kClassAll;
    uint32_t arrayMask = 0;
    if (n->foreign >= 0 && n->foreign <= 331) ForeignClassMasks(static_cast<uint16_t>(n->foreign), &valueMask, &arrayMask);
    for (size_t i = 0; i < n->args.size(); ++i) {
        size_t produced = 1;
        if (n->args[i].node) {
            if (!ConvertNode(k, n->args[i].node, false)) return false;
        } else if (!n->args[i].converted) {
            const int r = ConvertOperand(k, n, i);
            if (r <= 0) return false;
            produced = static_cast<size_t>(r);
        }
        if (produced > 1 && !(n->counted && AggregateFunction(static_cast<uint16_t>(n->foreign)))) return false;
        for (size_t j = i; j < i + produced; ++j) {
            const uint32_t bit = j < 30 ? (1u << j) : 0;
            const uint8_t add = (arrayMask & bit) ? 0x40 : (valueMask & bit) ? 0x20 : 0;
            Arg& a = n->args[j];
            uint8_t* first = nullptr;
            if (a.node) {
                Node* m = a.node;
                if (m->classAt >= 0 && static_cast<size_t>(m->classAt) < m->own.size()) first = &m->own[static_cast<size_t>(m->classAt)];
            } else if (!a.tokens.empty()) {
                size_t at = a.tokens[0] == kTokSheet ? 11 : 0;
                if (at < a.tokens.size()) first = &a.tokens[at];
            }
            if (first && *first >= 0x20 && *first <= 0x3F) *first = static_cast<uint8_t>(*first + add);
        }
        i += produced - 1;
    }
    if (n->counted && n->classAt >= 0 && static_cast<size_t>(n->classAt) + 1 < n->own.size()) {
        uint8_t& count = n->own[static_cast<size_t>(n->classAt) + 1];
        count = static_cast<uint8_t>((count & 0x80) | (n->args.size() & 0x7F));
    }
    return true;
}

// A reference that leaves the sheet being written goes through a name of
// the registry.
bool OtherSheet(Walk& k, const ForeignCorner& a, const ForeignCorner& b, bool single, const std::string& text,
                Bytes* out) {
    const ForeignWriterHooks& h = k.H();
    uint16_t sheet = 0;
    uint16_t name = 0;
    if (!h.sheetReference || !h.sheetReference(k.w.user, k.collecting, a, b, single, text, &sheet, &name)) return false;
    *out = PrefixedName(sheet, name);
    return true;
}

// A range name of exactly this range, as the NAME the writer gives it.
bool NamedRange(Walk& k, const ForeignCorner& a, const ForeignCorner& b, Bytes* out) {
    if (k.collecting) return false;
    const ForeignWriterHooks& h = k.H();
    if (!h.rangeName || !h.nameIndex) return false;
    const std::string name = h.rangeName(k.w.user, AddrOf(a), AddrOf(b));
    if (name.empty() || name.size() > 15) return false;
    const uint16_t index = h.nameIndex(k.w.user, name);
    if (index == 0) return false;
    *out = NameToken(index);
    return true;
}

// A range on the sheet being written: a name, a cell or an area.
Bytes OwnSheet(Walk& k, const ForeignCorner& a, const ForeignCorner& b) {
    Bytes t;
    if (NamedRange(k, a, b, &t)) return t;
    if (a.column == b.column && a.row == b.row) return RefToken(a);
    return AreaToken(a, b);
}

// The parts of a range over several sheets, one argument each.
bool SplitSheets(Walk& k, const ForeignCorner& a, const ForeignCorner& b, bool throughRegistry,
                 const std::string& text, std::vector<Bytes>* parts) {
    for (uint16_t s = a.sheet; s <= b.sheet; ++s) {
        ForeignCorner x = a, y = b;
        x.sheet = y.sheet = s;
        Bytes t;
        if (!throughRegistry && s == k.sheet) {
            t = OwnSheet(k, x, y);
        } else if (!OtherSheet(k, x, y, x.column == y.column && x.row == y.row, text, &t)) {
            return false;
        }
        parts->push_back(std::move(t));
    }
    return true;
}

int ConvertOperand(Walk& k, Node* parent, size_t i) {
    Arg& a = parent->args[i];
    const uint8_t* p = a.native;
    const uint8_t op = *p;
    const ForeignWriterHooks& h = k.H();
    std::vector<Bytes> parts;
    if (k.collecting && op != kOpCell && op != kOpRange && op != kOpRefName && op != kOpRefNameAbs) {
        a.converted = true;
        a.tokens = OneByte(kTokMissing);
        return 1;
    }
    switch (op) {
    case kOpNumber:
        parts.push_back(NumberToken(RealOf(p + 1)));
        break;
    case kOpPacked: {
        bool whole = false;
        const double v = PackedValue(CodeGetU16(p + 1), &whole);
        if (whole && v >= 0 && v <= 65535) {
            parts.push_back(IntToken(static_cast<uint16_t>(v)));
        } else {
            parts.push_back(NumberToken(v));
        }
        break;
    }
    case kOpString: {
        std::string text = NulText(p + 1, p + a.length);
        if (text.size() > kHostStringMax) text.resize(kHostStringMax);
        if (h.toWindows) text = h.toWindows(k.w.user, text);
        // The length byte holds no more: such a text is no formula there.
        if (text.size() > kForeignStringMax) return 0;
        FormulaToken t;
        t.code = kTokString;
        t.text = text;
        parts.push_back(Tok(t));
        break;
    }
    case kOpCell: {
        const ForeignCorner c = CornerOf(CodeGetU32(p + 2), p[1]);
        Bytes t;
        if (c.sheet != k.sheet) {
            if (!OtherSheet(k, c, c, true, std::string(), &t)) return 0;
        } else {
            t = NamedRange(k, c, c, &t) ? t : RefToken(c);
        }
        parts.push_back(std::move(t));
        break;
    }
    case kOpRange: {
        const ForeignCorner c1 = CornerOf(CodeGetU32(p + 2), p[1]);
        const ForeignCorner c2 = CornerOf(CodeGetU32(p + 6), static_cast<uint8_t>(p[1] >> 3));
        Bytes t;
        if (c1.sheet == c2.sheet) {
            if (c1.sheet != k.sheet) {
                if (!OtherSheet(k, c1, c2, false, std::string(), &t)) return 0;
            } else if (!NamedRange(k, c1, c2, &t)) {
                t = AreaToken(c1, c2);
            }
            parts.push_back(std::move(t));
        } else {
            if (c2.sheet < c1.sheet) return 0;
            // A range name of the whole range is reached through the registry on every sheet.
            const bool named = h.rangeName && !h.rangeName(k.w.user, AddrOf(c1), AddrOf(c2)).empty();
            if (!SplitSheets(k, c1, c2, named, std::string(), &parts)) return 0;
        }
        break;
    }
    case kOpRefName:
    case kOpRefNameAbs: {
        std::string text = NulText(p + 1, p + a.length);
        if (!text.empty() && text[0] == '$') text.erase(0, 1);
        ForeignCorner c1, c2;
        uint8_t kind = 0;
        const bool parsed = h.parseName && h.parseName(k.w.user, text, &c1, &c2, &kind);
        if (!parsed || (kind != kForeignNameRange2 && kind != kForeignNameRange4 && kind != kForeignNameRange7 &&
                        kind != kForeignNameRange8) || c2.sheet < c1.sheet) {
            std::string line = XlatorTextGet(kXlogNameKind);
            const size_t at = line.find("%s");
            if (at != std::string::npos) line.replace(at, 2, text);
            k.Log(line);
            return 0;
        }
        if (!SplitSheets(k, c1, c2, true, text, &parts)) return 0;
        break;
    }
    case kOpInvalidRef:
    case kOpErrRef: {
        Bytes t{kTokAreaErr, 0, 0, 0, 0, 0, 0};
        parts.push_back(t);
        break;
    }
    case kOpTypedRef:
    case kOpReserved:
        parts.push_back(OneByte(kTokMissing));
        break;
    default:
        return 0;
    }
    if (parts.empty()) return 0;
    a.converted = true;
    a.tokens = std::move(parts[0]);
    for (size_t j = 1; j < parts.size(); ++j) {
        Arg extra;
        extra.converted = true;
        extra.tokens = std::move(parts[j]);
        parent->args.insert(parent->args.begin() + static_cast<long>(i + j), std::move(extra));
    }
    return static_cast<int>(parts.size());
}

void Start(ForeignWriter& w) {
    if (w.started) return;
    w.started = true;
    if (w.hooks && w.hooks->fnAttrTable) w.attr = w.hooks->fnAttrTable(w.user, &w.attrCount);
}

// One walk over the cell's formula: true with the tokens in `out`.
bool Walk1(ForeignWriter& w, CellAddr cell, bool collecting, Bytes* out, ErrCode* fatal) {
    Start(w);
    NeedsHostAttrTableSet(w.attr, w.attrCount);
    Walk k{w, cell, AddrSheet(cell), collecting, {}, kErrOk, {}};
    CellPos pos;
    pos.sheet = AddrSheet(cell);
    pos.column = AddrColumn(cell);
    pos.row = static_cast<uint16_t>(AddrRow(cell) & 0x1FFF);
    k.cellText = CellPosText(pos);
    const ForeignWriterHooks& h = *w.hooks;
    Bytes code;
    if (!h.cellCode || h.cellCode(w.user, cell, &code) || code.empty() || code.size() > kForeignCodeMax)
        return false;
    const uint8_t version = TokenVersion();
    TokenVersionSet(4);
    Arg root;
    bool ok = Build(k, code, &root);
    if (ok) {
        Node* r = k.New();
        ok = r != nullptr;
        if (ok) {
            r->args = {root};
            r->done = true;
            ok = ConvertNode(k, r, true);
            if (ok) Layout(r, out);
        }
    }
    TokenVersionSet(version);
    *fatal = k.fatal;
    return ok && !k.fatal;
}

}  // namespace

void ForeignWriterBegin(ForeignWriter& writer, const ForeignWriterHooks* hooks, void* user) {
    writer = ForeignWriter{};
    writer.hooks = hooks;
    writer.user = user;
}

ErrCode FormulaToForeign(ForeignWriter& writer, CellAddr cell, std::vector<uint8_t>* out, bool* written) {
    out->clear();
    *written = false;
    if (!writer.hooks) return kErrOk;
    ErrCode fatal = kErrOk;
    const bool ok = Walk1(writer, cell, false, out, &fatal);
    if (fatal) {
        out->clear();
        return fatal;
    }
    if (ok && out->size() < kForeignTokensMax) {
        *written = true;
        return kErrOk;
    }
    out->clear();
    if (writer.hooks->cellFormulaText) {
        const std::string text = writer.hooks->cellFormulaText(writer.user, cell);
        out->assign(text.begin(), text.end());
    }
    return kErrOk;
}

ErrCode CollectFormulaNames(ForeignWriter& writer, CellAddr cell) {
    if (!writer.hooks) return kErrOk;
    Bytes out;
    ErrCode fatal = kErrOk;
    Walk1(writer, cell, true, &out, &fatal);
    return fatal;
}
