// Expressions in #if lines, ids, coordinates and styles: C's operators
// over 32-bit values, plus NOT, which collects the bits to clear from a
// control's default style. Names resolve through the defines, then the
// built-in names.
#include "tools/rc/rc.h"

namespace rc {

// Evaluates an expression while parsing it, by recursive descent with one method for each level of
// precedence, from || at the loosest down to the signs, names and brackets in Unary. Each level
// reads its left side from the next tighter one and then folds in operators of its own from left
// to right. All levels share the caller's cursor and one mask of NOT bits, which is handed back
// apart from the value. A false result means the value must not be used.
bool Expr::Parse(uint32_t* value, uint32_t* notMask) {
    uint32_t nm = 0;
    bool ok = LogicalOr(value, &nm);
    if (notMask != nullptr) {
        *notMask = nm;
    }
    return ok;
}

const Token* Expr::Peek(size_t ahead) const { return *pos_ + ahead < t_.size() ? &t_[*pos_ + ahead] : nullptr; }

bool Expr::IsPunct(const char* p, size_t ahead) const {
    const Token* t = Peek(ahead);
    return t != nullptr && t->kind == Tok::Punct && t->text == p;
}

// Two-character operators arrive as two one-character tokens.
bool Expr::IsPair(const char* a, const char* b) const { return IsPunct(a) && IsPunct(b, 1); }

bool Expr::LogicalOr(uint32_t* v, uint32_t* nm) {
    if (!LogicalAnd(v, nm)) {
        return false;
    }
    // The right side is evaluated even when the left one decides, because the cursor has to move
    // past it; an error there still fails the expression.
    while (IsPair("|", "|")) {
        *pos_ += 2;
        uint32_t r = 0;
        if (!LogicalAnd(&r, nm)) {
            return false;
        }
        *v = (*v != 0 || r != 0) ? 1 : 0;
    }
    return true;
}

bool Expr::LogicalAnd(uint32_t* v, uint32_t* nm) {
    if (!Or(v, nm)) {
        return false;
    }
    while (IsPair("&", "&")) {
        *pos_ += 2;
        uint32_t r = 0;
        if (!Or(&r, nm)) {
            return false;
        }
        *v = (*v != 0 && r != 0) ? 1 : 0;
    }
    return true;
}

bool Expr::Or(uint32_t* v, uint32_t* nm) {
    if (!And(v, nm)) {
        return false;
    }
    // The first half of "||" must be left for LogicalOr. Taken here, it would make the next level
    // start on the second bar and fail.
    while (IsPunct("|") && !IsPair("|", "|")) {
        ++*pos_;
        uint32_t r = 0;
        if (!And(&r, nm)) {
            return false;
        }
        *v |= r;
    }
    return true;
}

bool Expr::And(uint32_t* v, uint32_t* nm) {
    if (!Compare(v, nm)) {
        return false;
    }
    while (IsPunct("&") && !IsPair("&", "&")) {
        ++*pos_;
        uint32_t r = 0;
        if (!Compare(&r, nm)) {
            return false;
        }
        *v &= r;
    }
    return true;
}

bool Expr::Compare(uint32_t* v, uint32_t* nm) {
    if (!Add(v, nm)) {
        return false;
    }
    for (;;) {
        // Pairs are tried before single characters, or "<=" would be read as "<" followed by a
        // stray "=". Codes 1 to 4 are the pairs, which is why they advance the cursor by two.
        int op = IsPair("=", "=") ? 1 : IsPair("!", "=") ? 2 : IsPair("<", "=") ? 3 : IsPair(">", "=") ? 4
                 : IsPunct("<") ? 5 : IsPunct(">") ? 6 : 0;
        if (op == 0) {
            return true;
        }
        *pos_ += op <= 4 ? 2 : 1;
        uint32_t r = 0;
        if (!Add(&r, nm)) {
            return false;
        }
        // Values are compared as signed numbers, so -1 < 0 holds although -1 is kept as
        // 0xFFFFFFFF.
        auto a = static_cast<int64_t>(static_cast<int32_t>(*v));
        auto b = static_cast<int64_t>(static_cast<int32_t>(r));
        bool res = op == 1 ? a == b : op == 2 ? a != b : op == 3 ? a <= b : op == 4 ? a >= b : op == 5 ? a < b : a > b;
        *v = res ? 1 : 0;
    }
}

bool Expr::Add(uint32_t* v, uint32_t* nm) {
    if (!Mul(v, nm)) {
        return false;
    }
    // Folding from the left makes 10 - 3 - 2 equal 5. Results wrap at 32 bits, which is how
    // negative values are represented.
    while (IsPunct("+") || IsPunct("-")) {
        bool plus = Peek()->text == "+";
        ++*pos_;
        uint32_t r = 0;
        if (!Mul(&r, nm)) {
            return false;
        }
        *v = plus ? *v + r : *v - r;
    }
    return true;
}

bool Expr::Mul(uint32_t* v, uint32_t* nm) {
    if (!Unary(v, nm)) {
        return false;
    }
    while (IsPunct("*") || IsPunct("/")) {
        bool times = Peek()->text == "*";
        ++*pos_;
        uint32_t r = 0;
        if (!Unary(&r, nm)) {
            return false;
        }
        if (!times && r == 0) {
            // The cursor already stands behind the divisor, so the token before it gives the
            // place.
            Fail(t_[*pos_ - 1].where, "division by zero");
            return false;
        }
        *v = times ? *v * r : *v / r;
    }
    return true;
}

bool Expr::Unary(uint32_t* v, uint32_t* nm) {
    const Token* t = Peek();
    if (t == nullptr) {
        Fail(t_.empty() ? "" : t_.back().where, "expression expected");
        return false;
    }
    // The operand is read by Unary again, so signs can be stacked and bind tighter than any binary
    // operator: -2 + 5 is 3.
    if (t->kind == Tok::Punct && (t->text == "-" || t->text == "~" || t->text == "+" || t->text == "!")) {
        char op = t->text[0];
        ++*pos_;
        if (!Unary(v, nm)) {
            return false;
        }
        *v = op == '-' ? static_cast<uint32_t>(-static_cast<int64_t>(*v))
             : op == '~' ? ~*v
             : op == '!' ? (*v == 0 ? 1 : 0)
                         : *v;
        return true;
    }
    // NOT takes one operand, so NOT WS_BORDER | WS_GROUP clears the first and sets the second;
    // brackets are needed to clear several. Its own value is 0, which leaves the rest of an |
    // chain unchanged. The test must come before the one for names, which would look NOT up.
    if (t->kind == Tok::Ident && t->text == "NOT") {
        ++*pos_;
        uint32_t r = 0;
        if (!Unary(&r, nm)) {
            return false;
        }
        *nm |= r;
        *v = 0;
        return true;
    }
    if (t->kind == Tok::Punct && t->text == "(") {
        ++*pos_;
        if (!LogicalOr(v, nm)) {
            return false;
        }
        if (!IsPunct(")")) {
            Fail(t->where, "missing )");
            return false;
        }
        ++*pos_;
        return true;
    }
    if (t->kind == Tok::Number) {
        *v = t->number;
        ++*pos_;
        return true;
    }
    if (t->kind == Tok::Ident) {
        // Lookup reports an unknown name only by its result, because Compiler::Name takes such a
        // word as text; here it is an error.
        if (!Lookup(t->text, defs_, v)) {
            Fail(t->where, "unknown name " + t->text);
            return false;
        }
        ++*pos_;
        return true;
    }
    Fail(t->where, "expression expected");
    return false;
}

bool Expr::Lookup(const std::string& name, const Defines& defs, uint32_t* v, int) {
    // Definitions that refer to each other in a circle end here.
    static int nesting = 0;
    // The counter is shared by the nested Expr objects and goes down on every return, so it
    // measures depth and not the number of names looked up.
    struct Guard {
        Guard() { ++nesting; }
        ~Guard() { --nesting; }
    } guard;
    auto it = defs.map.find(name);
    if (it != defs.map.end()) {
        if (nesting > 32) {
            Fail(name, "definition refers to itself");
            return false;
        }
        // A definition is evaluated on its own and not pasted in as text: with A defined as 1+2,
        // A*2 is 3*2 = 6.
        std::vector<Token> toks;
        if (!Preprocessor::Tokenize(it->second, name, &toks) || toks.empty()) {
            return false;
        }
        // Names inside a definition resolve through the same table.
        size_t pos = 0;
        Expr e(toks, &pos, defs);
        uint32_t nm = 0;
        // The whole definition must be used up; one with tokens left over, such as "1 2", does not
        // count as a number.
        return e.Parse(v, &nm) && pos == toks.size();
    }
    return FindBuiltin(name, v);
}

}  // namespace rc
