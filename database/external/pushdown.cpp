// The translation walks a leaf's postfix code with a stack of node
// numbers: an operand pushes a node, an operator pops its operands into
// the links of a new node. Whatever the walk does not know makes the whole
// tree stay with the program.
#include "database/external/pushdown.h"

#include <cstring>

#include "base/bytecode.h"
#include "core/text/tmbcs.h"
#include "database/criteria/fieldvalue.h"
#include "database/criteria/tree.h"

namespace {

// Capability words of the information buffer.
constexpr int kInfoGroups = 2;
constexpr int kInfoExpr = 34;
constexpr int kInfoLogic = 38;
constexpr int kInfoArith = 42;
constexpr uint16_t kGroupLogic = 0x80;
constexpr uint16_t kGroupArith = 0x40;
constexpr uint16_t kExprAtAll = 0x8000;
constexpr uint16_t kExprFields = 0x4000;
constexpr uint16_t kExprConstants = 0x2000;
constexpr uint16_t kLogicPattern = 0x0010;
constexpr uint16_t kLogicNoPattern = 0x2000;

// One program opcode and what it asks of the driver: `bit` must be set in the capability word at
// offset `word`, and that word counts only when the `group` bit is set in word kInfoGroups.
// kOpAdd, for example, needs 0x40 in word 2 and 0x8000 in word 42. `code` and `arity` serve the
// builder.
struct OpRow {
    uint8_t opcode;
    int word;
    uint16_t group;
    uint16_t bit;
    uint16_t code;
    int arity;
};
// An opcode without a row here is refused in both passes: LeafPushable answers false and
// Builder::Leaf returns kErrDbNotAllowed.
constexpr OpRow kOps[] = {
    {kOpEq, kInfoLogic, kGroupLogic, 0x1000, kExprEq, 2},
    {kOpNe, kInfoLogic, kGroupLogic, 0x0800, kExprNe, 2},
    {kOpLe, kInfoLogic, kGroupLogic, 0x0100, kExprLe, 2},
    {kOpGe, kInfoLogic, kGroupLogic, 0x0080, kExprGe, 2},
    {kOpLt, kInfoLogic, kGroupLogic, 0x0400, kExprLt, 2},
    {kOpGt, kInfoLogic, kGroupLogic, 0x0200, kExprGt, 2},
    {kOpAnd, kInfoLogic, kGroupLogic, 0x8000, kExprAnd, 2},
    {kOpOr, kInfoLogic, kGroupLogic, 0x4000, kExprOr, 2},
    {kCondEqual, kInfoLogic, kGroupLogic, 0x1000, kExprEq, 2},
    {kOpDbEqual, kInfoLogic, kGroupLogic, 0x1000, kExprEq, 2},
    {kCondNoMatch, kInfoLogic, kGroupLogic, 0x0800, kExprNe, 2},
    {kOpNeg, kInfoArith, kGroupArith, 0x0400, kExprNeg, 1},
    {kOpAdd, kInfoArith, kGroupArith, 0x8000, kExprAdd, 2},
    {kOpSub, kInfoArith, kGroupArith, 0x4000, kExprSub, 2},
    {kOpMul, kInfoArith, kGroupArith, 0x2000, kExprMul, 2},
    {kOpDiv, kInfoArith, kGroupArith, 0x1000, kExprDiv, 2},
};

const OpRow* FindOp(uint8_t opcode) {
    for (const OpRow& r : kOps)
        if (r.opcode == opcode) return &r;
    return nullptr;
}

// A word whose group bit is missing reads as 0, so every capability test on it fails. A group of 0
// skips that check.
uint16_t Word(const uint8_t* info, int offset, uint16_t group) {
    if (group != 0 && !(DbInfoWord(info, kInfoGroups) & group)) return 0;
    return DbInfoWord(info, offset);
}

// Relies on long double keeping its value in its first ten bytes, as the x87 extended format does.
long double GetReal10(const uint8_t* p) {
    long double v = 0;
    std::memcpy(&v, p, 10);
    return v;
}

// The text of a string token (opcode 6) at `at`.
const char* TokenText(const std::vector<uint8_t>& code, size_t at) {
    return reinterpret_cast<const char*>(code.data() + at + 1);
}

// Hands back the first opcode after token i that is not a parenthesis, whatever it is; the callers
// check that it is a comparison. Answers false, with *op untouched, when nothing but parentheses
// follows.
bool NextIsComparison(const std::vector<uint8_t>& code, const std::vector<DbCodeToken>& tokens, size_t i,
                      uint8_t* op) {
    for (size_t k = i + 1; k < tokens.size(); ++k) {
        uint8_t o = code[tokens[k].at];
        if (o == kOpParen) continue;
        *op = o;
        return true;
    }
    return false;
}

// Judges one leaf token by token.
bool LeafPushable(const CriteriaNode* leaf, const uint8_t* info) {
    std::vector<DbCodeToken> tokens;
    if (!DbCodeTokens(leaf->code.data(), leaf->code.size(), &tokens) || tokens.empty()) return false;
    const uint16_t expr = DbInfoWord(info, kInfoExpr);
    const uint16_t logic = Word(info, kInfoLogic, kGroupLogic);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const uint8_t o = leaf->code[tokens[i].at];
        switch (o) {
            case kOpParen: continue;
            case kOpNumber:
            case kOpDbReal:
                if (!(expr & kExprConstants)) return false;
                continue;
            case kOpString: {
                if (!(expr & kExprConstants)) return false;
                uint8_t next = 0;
                // A * or ? makes a pattern only when kCondEqual or kCondNoMatch follows the
                // string; before kOpEq the same text is a plain constant.
                if (NextIsComparison(leaf->code, tokens, i, &next) && (next == kCondEqual || next == kCondNoMatch) &&
                    DbHasWildcards(TokenText(leaf->code, tokens[i].at))) {
                    if (!(logic & kLogicPattern)) return false;
                    if (next == kCondNoMatch && !(logic & kLogicNoPattern)) return false;
                }
                continue;
            }
            case kOpDbField:
                if (!(expr & kExprFields)) return false;
                continue;
            default: {
                const OpRow* r = FindOp(o);
                // The comparison itself is judged here, so a field, "N*" and kCondEqual need the
                // pattern bit at the string and bit 0x1000 at the operator.
                if (r == nullptr || !(Word(info, r->word, r->group) & r->bit)) return false;
                continue;
            }
        }
    }
    return true;
}

bool TreePushable(const CriteriaNode* n, const uint8_t* info, int depth) {
    if (n == nullptr) return true;
    // Bounds the recursion: the root has depth 0, and a node deeper than 200 leaves the whole tree
    // with the program.
    if (depth > 200) return false;
    switch (n->kind) {
        case kNodeAnd:
        case kNodeOr: {
            const uint16_t logic = Word(info, kInfoLogic, kGroupLogic);
            if (!(logic & (n->kind == kNodeAnd ? 0x8000 : 0x4000))) return false;
            return TreePushable(n->left, info, depth + 1) && TreePushable(n->right, info, depth + 1);
        }
        case kNodeLeaf: return LeafPushable(n, info);
        default: return false;  // NOT, negated leaves, native conditions, anything unknown
    }
}

// Fills *out during one build; `fields` is a reference, so the caller's vector must outlive the
// builder. Nodes link by index, not by pointer, so the links stay valid while out->nodes grows.
struct Builder {
    const std::vector<uint32_t>& fields;
    DbPushdown* out;

    uint16_t Add(const DbmExprNode& n) {
        out->nodes.push_back(n);
        return static_cast<uint16_t>(out->nodes.size() - 1);
    }
    // Positions count the selected fields first, then the extras. With fields {3, 4}, id 7 is
    // appended and gets 2; a second request for 7 finds it in `extra` and gets 2 again.
    uint16_t FieldPosition(uint32_t id) {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i] == id) return static_cast<uint16_t>(i);
        for (size_t i = 0; i < out->extra.size(); ++i)
            if (out->extra[i] == id) return static_cast<uint16_t>(fields.size() + i);
        out->extra.push_back(id);
        return static_cast<uint16_t>(fields.size() + out->extra.size() - 1);
    }
    uint16_t Text(std::string s) {
        out->texts.push_back(std::move(s));
        return static_cast<uint16_t>(out->texts.size() - 1);
    }

    // Here `stack` holds the indexes of subtrees that no operator has taken yet. lastWild carries
    // from a string to the operator behind it the fact that the text is now a driver pattern.
    ErrCode Leaf(const CriteriaNode* leaf, uint16_t* root) {
        std::vector<DbCodeToken> tokens;
        if (!DbCodeTokens(leaf->code.data(), leaf->code.size(), &tokens)) return kErrDbCriteriaTooBig;
        std::vector<uint16_t> stack;
        int lastText = -1;
        bool lastWild = false;
        for (size_t i = 0; i < tokens.size(); ++i) {
            const size_t at = tokens[i].at;
            const uint8_t o = leaf->code[at];
            DbmExprNode n;
            if (o == kOpParen) continue;
            if (o == kOpNumber || o == kOpDbReal) {
                n.cls = kExprConstant;
                n.type = o == kOpDbReal ? kDbmDate : kDbmReal;
                double v = static_cast<double>(GetReal10(&leaf->code[at + 1]));
                // The program's calendar counts a 29 February 1900 that the
                // driver's does not: earlier days are one less here.
                if (o == kOpDbReal && v < 60) v += 1;
                // So 59, the program's 28 February 1900, goes out as 60, and 61, its 1 March, goes
                // out as 61.
                n.real = v;
                stack.push_back(Add(n));
                lastText = -1;
                continue;
            }
            if (o == kOpString) {
                std::string s = TokenText(leaf->code, at);
                uint8_t next = 0;
                lastWild = false;
                // This test must stay the same as the one in LeafPushable. It also keeps plain
                // constants away from DbWildcardsToDriver, which escapes even without a wildcard:
                // an equality with "a_b" would otherwise compare with "a\_b".
                if (NextIsComparison(leaf->code, tokens, i, &next) && (next == kCondEqual || next == kCondNoMatch) &&
                    DbHasWildcards(s.c_str()))
                    lastWild = DbWildcardsToDriver(&s);
                char host[1024] = {};
                TmbcsToHost(s.c_str(), host, sizeof host);
                n.cls = kExprConstant;
                n.type = kDbmString;
                lastText = Text(host);
                n.length = static_cast<uint32_t>(std::strlen(host));
                n.real = lastText;  // the text is bound once the texts are stable
                stack.push_back(Add(n));
                continue;
            }
            if (o == kOpDbField) {
                n.cls = kExprField;
                n.code = FieldPosition(CodeGetU32(&leaf->code[at + 1]));
                stack.push_back(Add(n));
                continue;
            }
            const OpRow* r = FindOp(o);
            // The size check also protects the loop below, which would otherwise pop from an empty
            // stack.
            if (r == nullptr || stack.size() < static_cast<size_t>(r->arity)) return kErrDbNotAllowed;
            n.cls = kExprOperator;
            n.code = r->code;
            if ((o == kCondEqual || o == kCondNoMatch) && lastWild) n.code = kExprLike;
            // The right operand was pushed last, so the links fill from the back: for a - b,
            // link[0] is a and link[1] is b.
            for (int k = r->arity - 1; k >= 0; --k) {
                n.link[k] = stack.back();
                stack.pop_back();
            }
            uint16_t made = Add(n);
            // A pattern that must not match takes two nodes: the LIKE just added becomes the
            // operand of a NOT, and the NOT goes on the stack.
            if (o == kCondNoMatch && lastWild) {
                DbmExprNode neg;
                neg.cls = kExprOperator;
                neg.code = kExprNot;
                neg.link[0] = made;
                made = Add(neg);
            }
            stack.push_back(made);
            // Cleared so that an earlier pattern does not turn a later comparison of the same leaf
            // into LIKE.
            lastWild = false;
        }
        // A complete expression leaves exactly one index. More means an operand without an
        // operator; none means code without operands.
        if (stack.size() != 1) return kErrDbNotAllowed;
        *root = stack.back();
        return kErrOk;
    }

    // Adds the left subtree, the right subtree and then the joining node. A kind other than leaf
    // and AND is built as OR, so the tree must first have passed DbCanPushTree, which refuses the
    // remaining kinds.
    ErrCode Tree(const CriteriaNode* n, uint16_t* root) {
        if (n->kind == kNodeLeaf) return Leaf(n, root);
        uint16_t l = 0, r = 0;
        ErrCode rc = Tree(n->left, &l);
        if (rc == kErrOk) rc = Tree(n->right, &r);
        if (rc != kErrOk) return rc;
        DbmExprNode op;
        op.cls = kExprOperator;
        op.code = n->kind == kNodeAnd ? kExprAnd : kExprOr;
        op.link[0] = l;
        op.link[1] = r;
        *root = Add(op);
        return kErrOk;
    }
};

}  // namespace

bool DbHasWildcards(const char* text) { return std::strchr(text, '*') != nullptr || std::strchr(text, '?') != nullptr; }

// Rewrites the text even when the answer is false: "50%" becomes "50\%" with false, "a_b?" becomes
// "a\_b_" with true.
bool DbWildcardsToDriver(std::string* text) {
    std::string out;
    bool any = false;
    for (char ch : *text) {
        switch (ch) {
            case '*': out += '%'; any = true; break;
            case '?': out += '_'; any = true; break;
            case '%':
            case '_':
            case '\\':
                out += '\\';
                out += ch;
                break;
            default: out += ch; break;
        }
    }
    *text = out;
    return any;
}

// The kExprAtAll bit is asked before the tree, so without it even a null tree is not pushable.
bool DbCanPushTree(const CriteriaNode* tree, const uint8_t* info) {
    if (info == nullptr || !(DbInfoWord(info, kInfoExpr) & kExprAtAll)) return false;
    return TreePushable(tree, info, 0);
}

ErrCode DbPushdownBuild(const CriteriaNode* tree, const std::vector<uint32_t>& fields, DbPushdown* out) {
    *out = DbPushdown{};
    // No criteria is a success with no nodes. A failed build empties *out again, so the caller
    // gets a whole tree or nothing.
    if (tree == nullptr) return kErrOk;
    Builder b{fields, out};
    uint16_t root = 0;
    ErrCode rc = b.Tree(tree, &root);
    if (rc != kErrOk) {
        *out = DbPushdown{};
        return rc;
    }
    // The root goes last, where the driver looks for it.
    if (root != out->nodes.size() - 1) {
        DbmExprNode keep;
        keep.cls = kExprOperator;
        keep.code = kExprAnd;
        keep.link[0] = root;
        keep.link[1] = root;
        out->nodes.push_back(keep);
    }
    // Bound last because a short std::string may keep its characters inside itself, and growth of
    // `texts` would move them. The pointers refer into out->texts, so a copy of the struct would
    // still point at the texts of the original.
    for (DbmExprNode& n : out->nodes)
        if (n.cls == kExprConstant && n.type == kDbmString) {
            n.text = out->texts[static_cast<size_t>(n.real)].c_str();
            n.real = 0;
        }
    return kErrOk;
}
