/*
 * Turns a cell's native postfix formula code into the token stream of a foreign spreadsheet file.
 * Build makes a tree of the code, ConvertNode converts it from the top down, with ConvertOperand
 * handling the leaves, and Layout writes it back as postfix tokens. References that leave the
 * sheet being written are resolved through the writer's hooks. A formula that can't be converted
 * is handed back as text instead. CollectFormulaNames makes the same walk with the collecting flag
 * set and drops the tokens. ForeignWriterBegin must come first, since it gives the writer its
 * hooks.
 */
#include "translator/formula/foreign.h"

#include <cctype>
#include <cstring>
#include <deque>
#include <initializer_list>

#include "base/bytecode.h"
#include "translator/formula/foreign_tree.h"
#include "translator/formula/functions.h"
#include "translator/formula/needs.h"
#include "translator/formula/tokens.h"
#include "translator/formula/translate.h"

namespace foreign_tree {

// ---- foreign tokens ----

Bytes Tok(FormulaToken t) {
    Bytes b;
    WriteTokenByCode(&b, t.code, &t);
    return b;
}

// The value is an unsigned 16-bit number, so negative, fractional or larger values have to go
// through NumberToken; ConvertOperand makes that choice.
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
    // The result is three tokens in a row: sheet prefix, name, end of prefix. ConvertNode counts
    // on this order and on the prefix's length when it looks for the name token to set its class.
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

// A reference to another sheet of the file being written: a 3-D token of
// that sheet alone. Both its external-sheet entry (its name, for readers
// that go by the name) and the sheet's place in the file (for readers
// that go by the place) name the sheet. The token has the layout of the
// version that brought 3-D tokens in; a version-4 file carries it as
// well, since readers of such files take no other form of a reference to
// another sheet of a bundle.
Bytes SheetToken(uint16_t externSheet, const ForeignCorner& a, const ForeignCorner& b, bool single) {
    FormulaToken t;
    t.code = single ? kTokRef3d : kTokArea3d;
    // The external-sheet index is stored negated, so entry 3 becomes -3. The sheet's place is
    // taken from a alone; b supplies just the second corner's row, column and flags.
    t.externSheet = static_cast<int16_t>(-static_cast<int32_t>(externSheet));
    t.firstSheet = t.lastSheet = a.sheet;
    t.first.row = a.row;
    t.first.column = a.column;
    t.first.columnRelative = a.rel & kRelColumn;
    t.first.rowRelative = a.rel & kRelRow;
    t.last.row = b.row;
    t.last.column = b.column;
    t.last.columnRelative = b.rel & kRelColumn;
    t.last.rowRelative = b.rel & kRelRow;
    // The token version is shared state that Walk1 has set to 4 for the rest of the formula, so
    // the earlier value must be put back before the next token is written.
    const uint8_t version = TokenVersion();
    TokenVersionSet(5);
    Bytes out = Tok(t);
    TokenVersionSet(version);
    return out;
}

// The count is kept to seven bits, as the top bit of that byte is not part of it. ConvertNode
// writes the count again later, when operands have been split into more arguments.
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
    // Ten bytes are copied into a zeroed long double, so this needs a platform whose long double
    // is the 80-bit extended format, and ten readable bytes at p.
    long double v = 0;
    std::memcpy(&v, p, 10);
    return static_cast<double>(v);
}

// The host's packed cell number: an integer, or 12 bits with a scale.
double PackedValue(uint16_t p, bool* whole) {
    // With the low bit clear, the other 15 bits are a signed integer: 2 gives 1. With it set, bits
    // 1 to 3 choose the scale and the top 12 bits are the signed number: 0x0015 has number 1 and
    // scale 2, so 1 / 20 = 0.05. Scales 0 and 1 multiply, so their results are whole too.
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

// The row keeps 13 bits, which gives rows 0 to 8191, and the flags keep three bits. Callers may
// therefore pass a flag byte that still has other bits above those three.
ForeignCorner CornerOf(CellAddr a, uint8_t rel) {
    ForeignCorner c;
    c.sheet = AddrSheet(a);
    c.column = AddrColumn(a);
    c.row = static_cast<uint16_t>(AddrRow(a) & 0x1FFF);
    c.rel = rel & 7;
    return c;
}

CellAddr AddrOf(const ForeignCorner& c) { return AddrMake(c.column, c.row, c.sheet); }

// Reads a constant without calling the host. A value already set on the argument wins over its
// native code; on false, v is left untouched.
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

// The packed form of 1 is the integer 1 shifted left by one, hence 2. A 1 stored as a full number
// is not matched.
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
        // A node already converted has no value to offer here, so callers must ask before the node
        // is done.
        if (n->done || !n->span || !h.evaluate) return Value::None;
        // The span runs from the first byte of the node's first argument to the end of its own
        // token. That is the complete postfix code of the sub-expression, and it needs just an end
        // mark to be evaluated alone.
        Bytes code(n->span, n->token + n->length);
        code.push_back(kOpEnd);
        return h.evaluate(k.w.user, code.data(), code.size(), k.cell, v) ? Value::Number : Value::None;
    }
    if (a.converted || !a.native) return Value::None;
    const uint8_t op = a.native[0];
    CellAddr at = 0;
    if (op == kOpCell || op == kOpRange) {
        // The mask clears the top three bits of the row half, leaving the same 13-bit row that
        // CornerOf uses. For a range this is its first corner.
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
    // Reference means that the operand does point at a cell but no number could be had from it;
    // callers should not use v then.
    return h.cellNumber && h.cellNumber(k.w.user, at, v) ? Value::Number : Value::Reference;
}

// ---- the tree ----

bool IsLeaf(const uint8_t* p) {
    const uint8_t op = *p;
    if (op <= kOpReserved) return op != kOpParen && op != kOpEnd;
    return op == kOpDbField || op == kOpDbRange || op == kOpDbReal;
}

// Runs the postfix code over a stack: a leaf is pushed, and an operator or function takes its
// arguments off the top and pushes one node. It fails on a token of unknown length, on too few
// arguments, when no node can be had, when the end mark is missing, or when anything but one entry
// is left. The tree keeps pointers into code, so that buffer must outlive it.
bool Build(Walk& k, const Bytes& code, Arg* root) {
    const uint8_t* p = code.data();
    const uint8_t* end = p + code.size();
    std::vector<Arg> stack;
    // Runs in step with stack and holds where the code of each entry begins. For "1 2 +", the plus
    // takes two entries and its span starts at the 1.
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
                // A call without arguments becomes a node only if the host gives it a number, and
                // that number replaces the opcode. Otherwise it stays a leaf, which ConvertOperand
                // refuses unless names are being collected.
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

// Copies the node and everything below it, so that a subtree used twice can be converted twice
// without the copies sharing nodes. Pointers into the native code are still shared. Gives null as
// soon as one node can't be had.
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

// Arguments go out before the node's own tokens, which restores postfix order: 1+2 comes out as 1,
// 2, plus. Must run after ConvertNode, as operands have no tokens before that.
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


}  // namespace foreign_tree

namespace {

using namespace foreign_tree;

// A foreign string constant has a length byte.
constexpr size_t kForeignStringMax = 255;
// The host converts at most this much of a text into the Windows set.
constexpr size_t kHostStringMax = 513;

int ConvertOperand(Walk& k, Node* parent, size_t i);

// Converts the node before its arguments, because Literal and ValueOf can read an argument's
// native code only while it is unconverted. The root flag marks the wrapper made in Walk1, which
// has no function of its own to convert.
bool ConvertNode(Walk& k, Node* n, bool root) {
    if (!root && !n->done) {
        bool adjusted = false;
        // (f(...)+1) of the functions whose origin the reading added one to.
        if (n->opcode == kOpParen && n->args.size() == 1 && n->args[0].node) {
            // The pattern is a parenthesis around an addition of a call and a packed 1. The call
            // takes the parenthesis's place, which drops the +1, and adjusted tells
            // ConvertFunctionNode that this was done.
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
    // Bit i of a mask speaks for argument i. Nodes without a foreign function number from 0 to 331
    // keep these defaults, so their arguments are taken as values.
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
        // A range over several sheets becomes several arguments, which only a function with a
        // counted argument list that aggregates can take. Anywhere else the extra arguments would
        // change the meaning, so the formula is given up.
        if (produced > 1 && !(n->counted && AggregateFunction(static_cast<uint16_t>(n->foreign)))) return false;
        for (size_t j = i; j < i + produced; ++j) {
            const uint32_t bit = j < 30 ? (1u << j) : 0;
            // Array class wins over value class, and with neither bit set the token stays a
            // reference. A token of 0x24 becomes 0x44 as a value and 0x64 as an array. Arguments
            // from the 31st on have no bit and keep their class.
            const uint8_t add = (arrayMask & bit) ? 0x40 : (valueMask & bit) ? 0x20 : 0;
            Arg& a = n->args[j];
            uint8_t* first = nullptr;
            if (a.node) {
                Node* m = a.node;
                if (m->classAt >= 0 && static_cast<size_t>(m->classAt) < m->own.size()) first = &m->own[static_cast<size_t>(m->classAt)];
            } else if (!a.tokens.empty()) {
                // Behind a sheet prefix, the class belongs to the name token, which starts after
                // the prefix's 11 bytes.
                size_t at = a.tokens[0] == kTokSheet ? 11 : 0;
                if (at < a.tokens.size()) first = &a.tokens[at];
            }
            // Only tokens still in the base range are moved, so tokens without a class, and those
            // that have been given one, stay as they are.
            if (first && *first >= 0x20 && *first <= 0x3F) *first = static_cast<uint8_t>(*first + add);
        }
        // The inserted arguments have just been given their class, so the loop steps over them.
        i += produced - 1;
    }
    // The count byte follows the function token. It is rewritten because operands may have been
    // split: 0x81 with three arguments now present becomes 0x83, the top bit being kept.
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
    bool thisFile = false;
    if (!h.sheetReference ||
        !h.sheetReference(k.w.user, k.collecting, a, b, single, text, &sheet, &name, &thisFile))
        return false;
    *out = thisFile ? SheetToken(sheet, a, b, single) : PrefixedName(sheet, name);
    return true;
}

// A range name of exactly this range, as the NAME the writer gives it.
bool NamedRange(Walk& k, const ForeignCorner& a, const ForeignCorner& b, Bytes* out) {
    // While names are collected no NAME is looked up, and the caller falls back to plain cells.
    // The tokens of that walk are dropped, so this makes no difference to what is written.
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
    // A range A:A1..C:B2 gives three parts, in sheet order. Both ends are included, and reversed
    // sheets would give no parts at all, so callers refuse those first.
    for (uint16_t s = a.sheet; s <= b.sheet; ++s) {
        ForeignCorner x = a, y = b;
        x.sheet = y.sheet = s;
        Bytes t;
        if (s == k.sheet) {
            // The sheet being written needs no name of the registry: its
            // range name, when it has one, or its cells.
            t = throughRegistry ? (x.column == y.column && x.row == y.row ? RefToken(x) : AreaToken(x, y))
                                : OwnSheet(k, x, y);
        } else if (!OtherSheet(k, x, y, x.column == y.column && x.row == y.row, text, &t)) {
            return false;
        }
        parts->push_back(std::move(t));
    }
    return true;
}

// One corner of a range text of the program ("$A:$B$3"): the sheet's and
// the column's letters and the row, each relative unless a "$" marks it.
bool CornerText(const std::string& s, size_t* at, ForeignCorner* c) {
    // Reads one or two letters as a number in base 26 without a zero: B is 2, AB is 1 * 26 + 2 =
    // 28, and the stored value is one less. Anything above 256 (IV) is refused.
    auto letters = [&](uint16_t* v, bool* fixed) {
        *fixed = *at < s.size() && s[*at] == '$';
        if (*fixed) ++*at;
        uint32_t n = 0;
        size_t from = *at;
        while (*at < s.size() && std::isalpha(static_cast<unsigned char>(s[*at])) && *at - from < 2)
            n = n * 26 + static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(s[(*at)++])) - 'A' + 1);
        if (*at == from || n > 256) return false;
        *v = static_cast<uint16_t>(n - 1);
        return true;
    };
    bool sheetFixed = false, columnFixed = false;
    if (!letters(&c->sheet, &sheetFixed) || *at >= s.size() || s[*at] != ':') return false;
    ++*at;
    if (!letters(&c->column, &columnFixed)) return false;
    const bool rowFixed = *at < s.size() && s[*at] == '$';
    if (rowFixed) ++*at;
    uint32_t row = 0;
    size_t from = *at;
    while (*at < s.size() && std::isdigit(static_cast<unsigned char>(s[*at])) && *at - from < 5)
        row = row * 10 + static_cast<uint32_t>(s[(*at)++] - '0');
    // Rows are 1 to 8192 in the text and 0 to 8191 in the corner. "$A:$B$3" ends as sheet 0,
    // column 1, row 2 with no relative flags.
    if (*at == from || row == 0 || row > 8192) return false;
    c->row = static_cast<uint16_t>(row - 1);
    c->rel = static_cast<uint8_t>((columnFixed ? 0 : kRelColumn) | (rowFixed ? 0 : kRelRow) | (sheetFixed ? 0 : kRelSheet));
    return true;
}

// A reference into another file ("<<PRISER.CW4>>A:A1..A:B2", or a name
// of that file, "<<PRISER.CW4>>MOMS"): a name of the registry behind the
// sheet prefix of that file's sheet, one argument per sheet of a range.
bool OtherFile(Walk& k, const std::string& text, std::vector<Bytes>* parts) {
    const ForeignWriterHooks& h = k.H();
    const size_t close = text.find(">>");
    // The caller has already seen the leading "<<"; a file name of no characters is refused here.
    if (close == std::string::npos || close <= 2) return false;
    const std::string file = text.substr(2, close - 2);
    const std::string rest = text.substr(close + 2);
    ForeignCorner a, b;
    size_t at = 0;
    bool range = CornerText(rest, &at, &a);
    if (range) {
        b = a;
        if (at + 2 <= rest.size() && rest.compare(at, 2, "..") == 0) {
            at += 2;
            range = CornerText(rest, &at, &b);
        }
        // The whole rest must be used up by the range. Text left over, or sheets in falling order,
        // sends it on to be tried as a name of that file.
        range = range && at == rest.size() && a.sheet <= b.sheet;
    }
    if (!range) {
        uint16_t sheet = 0, index = 0;
        if (rest.empty() || rest.size() > 15 || !h.addinReference ||
            !h.addinReference(k.w.user, k.collecting, file, rest, std::string(), &sheet, &index))
            return false;
        parts->push_back(PrefixedName(sheet, index));
        return true;
    }
    for (uint16_t s = a.sheet; s <= b.sheet; ++s) {
        ForeignCorner x = a, y = b;
        x.sheet = y.sheet = s;
        uint16_t sheet = 0, name = 0;
        bool thisFile = false;
        const bool single = x.column == y.column && x.row == y.row;
        if (!h.sheetReference || !h.sheetReference(k.w.user, k.collecting, x, y, single, text, &sheet, &name, &thisFile))
            return false;
        parts->push_back(PrefixedName(sheet, name));
    }
    return true;
}

// Converts one leaf in place and returns how many arguments it has become, with any extra ones
// inserted right after it. Zero means that the operand has no foreign form, which makes the whole
// formula fall back to text.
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
        // Whole numbers from 0 to 65535 fit the shorter integer token; -1 or 70000 goes out as a
        // floating-point number.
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
        // The flag byte holds three bits for the first corner and the next three for the second,
        // so 0x38 makes the first corner absolute and the second fully relative.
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
        if (text.compare(0, 2, "<<") == 0) {
            if (!OtherFile(k, text, &parts)) return 0;
            break;
        }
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
        // With the registry flag set, a part on the sheet being written goes out as its cells or
        // area, even if the range has a name.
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
    // The operand must be filled before the inserts below: a refers into parent->args, and growing
    // that vector can move its elements.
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
    // The table is set again on every walk, since it is kept outside the writer and another writer
    // may have set its own.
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
        // The root is hung under a wrapper marked done, so that a formula of a single bare operand
        // is converted and given its class by the same argument loop as any other.
        Node* r = k.New();
        ok = r != nullptr;
        if (ok) {
            r->args = {root};
            r->done = true;
            ok = ConvertNode(k, r, true);
            if (ok) Layout(r, out);
        }
    }
    // Reached on success and failure alike, so the shared token version never stays at 4 after a
    // walk.
    TokenVersionSet(version);
    *fatal = k.fatal;
    return ok && !k.fatal;
}

}  // namespace

// Resets everything, so the attribute table is fetched again on the next walk. The hooks are kept
// by pointer and must outlive the writer.
void ForeignWriterBegin(ForeignWriter& writer, const ForeignWriterHooks* hooks, void* user) {
    writer = ForeignWriter{};
    writer.hooks = hooks;
    writer.user = user;
}

// With written true, out holds tokens. With written false it holds the formula's text, or nothing
// if there are no hooks or no text. A fatal error leaves out empty and is returned.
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
    // The limit itself is already too long: tokens must stay below it, or the text is given
    // instead.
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
    // The result is ignored on purpose: a formula that can't be converted is no error here, and
    // only a fatal code is passed on.
    Walk1(writer, cell, true, &out, &fatal);
    return fatal;
}
