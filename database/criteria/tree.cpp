// Criteria ranges and formulas into trees, and trees into programs.
#include "database/criteria/tree.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "base/bytecode.h"
#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "database/criteria/fieldvalue.h"
#include "database/tables/pool.h"
#include "database/tables/table.h"
#include "model/cells/entry.h"
#include "model/cells/refnode.h"

namespace {

// Turns criteria into a form a cursor can test record by record. Compiling binds the references in
// postfix formula code to table fields or freezes them as constants, and splitting then breaks the
// result at its top-level AND and OR into leaves; a criteria range feeds its cells into the same
// kind of tree. The tree is flattened into steps holding the indexes of their successors, which
// the runner follows over the cursor's current values. Compilation shares its nesting depth and
// the list of formulas being expanded; g_running names the cursor whose formula leaf is being
// evaluated.
Cursor* g_running = nullptr;

CriteriaNode* Leaf(DbPool* pool, const uint8_t* code, size_t length) {
    CriteriaNode* n = pool->NewNode();
    n->kind = kNodeLeaf;
    n->code.assign(code, code + length);
    if (n->code.empty() || n->code.back() != kOpEnd) n->code.push_back(kOpEnd);
    return n;
}

// The operands a token takes off the stack of the postfix code, -1 for a
// token criteria code cannot hold.
int TokenArity(const uint8_t* p, const uint8_t* end) {
    uint8_t op = *p;
    switch (op) {
        case kOpNumber: case kOpCell: case kOpRange: case kOpPacked: case kOpString: case kOpRefName:
        case kOpRefNameAbs: case kOpInvalidRef: case kOpErrRef: case kOpConstant: case kOpTypedRef:
        case kOpReserved: case kOpDbField: case kOpDbRange: case kOpDbReal:
            return 0;
        case kOpParen: case kOpNeg: case kOpNot: case kOpUPlus:
            return 1;
        default: break;
    }
    if ((op >= kOpAdd && op <= kOpConcat) || op == kOpDbEqual || op == kOpDbDiffer) return 2;
    // The operand count of these two is the byte after the opcode; code cut off before that byte
    // gives -1, which DbCodeTokens refuses.
    if (op == kOpExtended || op == kOpAddinCall) return end - p > 1 ? p[1] : -1;
    if (op >= kOpFirstFunction && op <= kOpFunction214) {
        int spec = FunctionArgSpec(op);
        if (spec >= 0) return spec;
        return end - p > 1 ? p[1] : -1;
    }
    return -1;
}

}  // namespace

// Replays the postfix code on a stack that holds the offset where each pending expression starts,
// not its value. With tokens at offsets 0, 3 and 12, the last taking two operands, the last pops
// 3, then 0, and gets exprStart 0. Tokens are appended, so out should come in empty.
bool DbCodeTokens(const uint8_t* code, size_t length, std::vector<DbCodeToken>* out) {
    const uint8_t* p = code;
    const uint8_t* end = code + length;
    std::vector<size_t> starts;
    while (p < end && *p != kOpEnd) {
        const uint8_t* next = FormulaTokenEnd(p, end);
        int arity = TokenArity(p, end);
        // The depth test must precede the pops below, since back() on an empty vector is
        // undefined. The test for a negative arity comes first, so the cast sees only real counts.
        if (!next || arity < 0 || starts.size() < static_cast<size_t>(arity)) return false;
        size_t at = static_cast<size_t>(p - code);
        size_t start = at;
        for (int i = 0; i < arity; ++i) {
            start = starts.back();
            starts.pop_back();
        }
        starts.push_back(start);
        out->push_back({at, static_cast<size_t>(next - p), start});
        p = next;
    }
    return true;
}

namespace {

// Joining trees leaves parent links alone, so they are set here in one pass before
// CriteriaProgramBuild climbs them. The root's parent must be null, as that ends the climb.
void SetParents(CriteriaNode* root) {
    std::vector<CriteriaNode*> todo{root};
    root->parent = nullptr;
    while (!todo.empty()) {
        CriteriaNode* n = todo.back();
        todo.pop_back();
        for (CriteriaNode* child : {n->left, n->right}) {
            if (!child) continue;
            child->parent = n;
            todo.push_back(child);
        }
    }
}

bool IsLeafKind(uint8_t kind) { return kind != kNodeAnd && kind != kNodeOr && kind != kNodeNot; }

const CriteriaNode* FirstLeaf(const CriteriaNode* n) {
    while (n && !IsLeafKind(n->kind)) n = n->left;
    return n;
}

}  // namespace

// Null stands for no condition, so callers can start from a null tree and fold conditions in one
// at a time; two nulls give null.
CriteriaNode* DbCriteriaJoin(DbPool* pool, CriteriaNode* left, CriteriaNode* right, uint8_t kind) {
    if (!left) return right;
    if (!right) return left;
    CriteriaNode* n = pool->NewNode();
    n->kind = kind;
    n->left = left;
    n->right = right;
    return n;
}

namespace {

// Criteria compilations under way, innermost last: a nested database
// @function is evaluated while its outer criteria compiles, and its own
// criteria may hold formulas that do the same.
constexpr int kCompileNestingMax = 12;
int g_compileDepth = 0;
// The formulas whose nested @functions are being evaluated: meeting one of
// them again would expand it without end.
std::vector<std::vector<uint8_t>> g_expanding;

bool IsNestedDatabaseFunction(uint8_t op) { return DbIsDatabaseFunction(op) && op != 128; }

}  // namespace

// Rewrites the code token by token into out. Every failure leaves out empty; success ends it with
// kOpEnd. The input must not lie inside *out, which is cleared before the code is read.
ErrCode DbCompileCriteria(const uint8_t* code, size_t length, const std::vector<TableObject*>& tables,
                          std::vector<uint8_t>* out) {
    out->clear();
    std::vector<DbCodeToken> tokens;
    if (!DbCodeTokens(code, length, &tokens)) return kErrDbNotAllowed;
    // The end token and whatever follows it are left out, so the comparison below covers the
    // formula's own tokens only.
    const uint8_t* formulaEnd = tokens.empty() ? code : code + tokens.back().at + tokens.back().length;
    for (const auto& e : g_expanding)
        if (e.size() == static_cast<size_t>(formulaEnd - code) && std::equal(e.begin(), e.end(), code))
            return kErrDbSelfReference;
    // Twelve compilations may be active at once and a thirteenth is refused. The test stands
    // before the guard object, so a refused call never changes the count.
    if (g_compileDepth >= kCompileNestingMax) return kErrDbNestedTooDeep;
    struct Nesting {
        Nesting() { ++g_compileDepth; }
        ~Nesting() { --g_compileDepth; }
    } nesting;
    // Where each input token's output begins, so that a nested @function
    // can take back what its arguments wrote.
    std::vector<size_t> outAt;
    outAt.reserve(tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        const uint8_t* p = code + tokens[i].at;
        const uint8_t* next = p + tokens[i].length;
        outAt.push_back(out->size());
        if (IsNestedDatabaseFunction(*p)) {
            // The nested @function over its own criteria gives the same
            // answer for every record: its value now is the constant.
            size_t first = i;
            while (first > 0 && tokens[first].at > tokens[i].exprStart) --first;
            // The arguments have already been written to out and must go, as one constant replaces
            // the whole call. With tokens at 0, 5, 9 and 14 and a function at 14 whose expression
            // starts at 5, first steps back from 3 to 1, and out keeps only what token 0 wrote.
            out->resize(outAt[first]);
            // Taken from the input, not from out, so the evaluator gets the call with its original
            // references rather than the outer formula's field tokens.
            std::vector<uint8_t> nested(code + tokens[i].exprStart, next);
            nested.push_back(kOpEnd);
            g_expanding.emplace_back(code, formulaEnd);
            FormulaEval(nested.data(), nested.size());
            g_expanding.pop_back();
            ErrCode rc = DbTopToConstant(out);
            if (rc != kErrOk) {
                out->clear();
                return rc;
            }
        } else if (*p == kOpCell) {
            CellAddr coded = CodeGetU32(p + 1);
            CellAddr a = AddrStripRelFlags(coded);
            FieldEntry* f = nullptr;
            // One relative part in the reference is enough to look for a field; the lookup itself
            // uses the address without its flags.
            if (AddrRelFlags(coded) != 0 && FieldByCell(a, tables, &f) == kErrOk) {
                DbPutFieldToken(out, f->id);
                f->flags |= kFieldCriteria;
            } else {
                // A cell outside the tables, or named absolutely: its value now.
                DbCellToConstant(out, a);
            }
        } else if ((*p == kOpRange || *p == kOpRefName || *p == kOpRefNameAbs) && RefNodeName(CodeGetU32(p + 1))) {
            // A name reads the field it names; a name of nothing else is
            // an unknown field.
            FarAddr node = CodeGetU32(p + 1);
            FieldEntry* f = nullptr;
            ErrCode rc = FieldFind(RefNodeName(node), tables, &f);
            if (rc == kErrOk) {
                DbPutFieldToken(out, f->id);
                f->flags |= kFieldCriteria;
            } else if (RangeRecord r; RefNodeToRange(node, &r) != kErrOk) {
                out->clear();
                // The error returned is the field search's, not that of the failed range lookup.
                return rc;
            } else {
                out->insert(out->end(), p, next);
            }
        } else {
            out->insert(out->end(), p, next);
        }
        // The extra one keeps room for the final kOpEnd: 1099 bytes pass and become 1100, while
        // 1100 bytes are refused.
        if (out->size() + 1 > kCriteriaCodeMax) {
            out->clear();
            return kErrDbNotAllowed;
        }
    }
    out->push_back(kOpEnd);
    return kErrOk;
}

// Recurses from the outermost operator, which is the last token in postfix code. *tree changes
// only at the final join, so an error leaves it as it was.
ErrCode DbCriteriaSplit(DbPool* pool, const uint8_t* code, size_t length, CriteriaNode** tree, uint8_t kind) {
    std::vector<DbCodeToken> tokens;
    if (!DbCodeTokens(code, length, &tokens) || tokens.empty()) return kErrDbNotAllowed;
    size_t last = tokens.size() - 1;
    while (last > 0 && code[tokens[last].at] == kOpUPlus) --last;
    uint8_t op = code[tokens[last].at];
    CriteriaNode* made = nullptr;
    if (op == kOpParen || op == kOpAnd || op == kOpOr) {
        std::vector<uint8_t> left, right;
        if (op == kOpParen) {
            left.assign(code, code + tokens[last].at);
            left.push_back(kOpEnd);
            // made is still null here, so the kind passed has no effect and the inner tree comes
            // back as it is.
            ErrCode rc = DbCriteriaSplit(pool, left.data(), left.size(), &made, kNodeAnd);
            if (rc != kErrOk) return rc;
        } else {
            // The right operand ends just before the operator, so its exprStart is the boundary.
            // For A B = C D = AND, the token before AND is the second =, whose expression starts
            // at C; the left half is then A B =.
            size_t rightStart = tokens[last - 1].exprStart;
            left.assign(code, code + rightStart);
            left.push_back(kOpEnd);
            right.assign(code + rightStart, code + tokens[last].at);
            right.push_back(kOpEnd);
            CriteriaNode* a = nullptr;
            CriteriaNode* b = nullptr;
            ErrCode rc = DbCriteriaSplit(pool, left.data(), left.size(), &a, kNodeAnd);
            if (rc == kErrOk) rc = DbCriteriaSplit(pool, right.data(), right.size(), &b, kNodeAnd);
            if (rc != kErrOk) return rc;
            made = DbCriteriaJoin(pool, a, b, op == kOpAnd ? kNodeAnd : kNodeOr);
        }
    } else if (op == kCondNa && tokens.size() == 1) {
        made = nullptr;  // @NA alone gives no condition
    } else {
        // A condition that reads no field would select all records or none.
        bool field = false;
        for (const DbCodeToken& t : tokens) field = field || code[t.at] == kOpDbField || code[t.at] == kOpDbRange;
        if (!field) return kErrDbNoFieldInCondition;
        made = Leaf(pool, code, tokens.back().at + tokens.back().length);
    }
    *tree = DbCriteriaJoin(pool, *tree, made, kind);
    return kErrOk;
}

ErrCode DbCriteriaFromRange(DbPool* pool, const std::vector<TableObject*>& tables, const RangeRecord& range,
                            CriteriaNode** out) {
    *out = nullptr;
    RangeRecord r = range;
    RangeOrderCorners(&r);
    if (AddrSheet(r.start) != AddrSheet(r.end) || AddrRow(r.end) == AddrRow(r.start)) return kErrDbCriteriaRange;
    const int sheet = AddrSheet(r.start), top = AddrRow(r.start);
    CriteriaNode* tree = nullptr;
    // One buffer serves all the cells, because Leaf copies the code it is given.
    std::vector<uint8_t> code;
    for (int row = top + 1; row <= AddrRow(r.end); ++row) {
        CriteriaNode* rowTree = nullptr;
        for (int col = AddrColumn(r.start); col <= AddrColumn(r.end); ++col) {
            CellAddr cell = AddrMake(col, row, sheet);
            size_t length = 0;
            // A formula cell is a complete condition and ignores the heading; other cells are
            // paired with the top cell of their column.
            if (const uint8_t* formula = FormulaCodeAt(cell, &length)) {
                ErrCode rc = DbCompileCriteria(formula, length, tables, &code);
                if (rc == kErrOk) rc = DbCriteriaSplit(pool, code.data(), code.size(), &rowTree, kNodeAnd);
                if (rc != kErrOk) return rc;
                continue;
            }
            ErrCode rc = DbCellToCondition(cell, AddrMake(col, top, sheet), tables, &code);
            if (rc != kErrOk) return rc;
            if (!code.empty()) rowTree = DbCriteriaJoin(pool, rowTree, Leaf(pool, code.data(), code.size()), kNodeAnd);
        }
        // A row without conditions leaves rowTree null and the tree unchanged.
        tree = DbCriteriaJoin(pool, tree, rowTree, kNodeOr);
    }
    ErrCode rc = DbCriteriaNormalize(pool, tables, &tree);
    if (rc != kErrOk) return rc;
    *out = tree;
    return kErrOk;
}

ErrCode CriteriaProgramBuild(const CriteriaNode* tree, std::vector<CriteriaStep>* out) {
    out->clear();
    if (!tree) return kErrOk;
    // Only the parent links of the caller's tree are written.
    SetParents(const_cast<CriteriaNode*>(tree));
    // The leaves in order, walked with an explicit stack.
    std::vector<const CriteriaNode*> todo{tree};
    std::unordered_map<const CriteriaNode*, int> index;
    while (!todo.empty()) {
        const CriteriaNode* n = todo.back();
        todo.pop_back();
        if (IsLeafKind(n->kind)) {
            if (out->size() >= kCriteriaStepsMax) {
                out->clear();
                return kErrDbCriteriaTooBig;
            }
            CriteriaStep s;
            s.leaf = n;
            s.cond = DbConditionDecode(n->code.data(), n->code.size());
            index[n] = static_cast<int>(out->size());
            out->push_back(s);
            continue;
        }
        // The right side is pushed first so that the left is popped first. Step 0 is therefore the
        // leftmost leaf, where CriteriaProgramRun begins.
        if (n->right) todo.push_back(n->right);
        if (n->left) todo.push_back(n->left);
    }
    for (CriteriaStep& s : *out) {
        bool haveTrue = false, haveFalse = false;
        // Climbs until the nearest AND and the nearest OR entered from their left side are found.
        // For (A AND B) OR C, numbered 0, 1 and 2, A gets onTrue 1 and onFalse 2, B gets only
        // onFalse 2, and C gets neither.
        for (const CriteriaNode* n = s.leaf; n->parent && !(haveTrue && haveFalse); n = n->parent) {
            const CriteriaNode* p = n->parent;
            // Coming up from the right side, the leaf's answer settles this node too, so only a
            // higher ancestor can name a successor.
            if (p->left != n) continue;
            if (p->kind == kNodeAnd && !haveTrue) {
                s.onTrue = index[FirstLeaf(p->right)];
                haveTrue = true;
            } else if (p->kind == kNodeOr && !haveFalse) {
                s.onFalse = index[FirstLeaf(p->right)];
                haveFalse = true;
            }
        }
    }
    return kErrOk;
}

bool DbIsDatabaseFunction(uint8_t op) {
    return (op >= 91 && op <= 97) || op == 127 || op == 128 || op == 133 || op == 134;
}

void DbCriteriaArguments(const uint8_t* code, size_t length, std::vector<std::pair<size_t, size_t>>* spans) {
    spans->clear();
    std::vector<DbCodeToken> tokens;
    if (!DbCodeTokens(code, length, &tokens)) return;
    for (size_t k = 1; k < tokens.size(); ++k) {
        if (!DbIsDatabaseFunction(code[tokens[k].at])) continue;
        // In postfix code the expression ending just before the function is its last argument,
        // which is the criteria.
        const DbCodeToken& last = tokens[k - 1];
        uint8_t first = code[last.exprStart];
        bool single = last.exprStart == last.at;
        if (single && (first == kOpRange || first == kOpCell || first == kOpRefName || first == kOpRefNameAbs))
            continue;  // a criteria range
        spans->push_back({last.exprStart, last.at + last.length});
    }
}

Cursor* CriteriaRunningCursor() { return g_running; }

namespace {

// A formula leaf over the current record: its field tokens become the
// cells of the record, then the evaluator runs it. A number other than 0
// and NA select; text, blank and ERR do not, nor a field beyond the sheet.
bool RunFormulaLeaf(Cursor* c, CriteriaStep& s) {
    // Each patch overwrites five bytes in place, an opcode and a four-byte address, and is redone
    // for every record. This comes before the shared state is changed, so the early return has
    // nothing to restore.
    for (const auto& [at, field] : s.patches) {
        CellAddr a = CursorFieldCell(c, field);
        if (a == kAddrNone) return false;
        s.work[at] = kOpCell;
        CodePutU32(&s.work[at + 1], a);
    }
    // Evaluating a formula may run another criteria, so the outer cursor and record row are put
    // back afterwards.
    Cursor* saved = g_running;
    g_running = c;
    uint16_t savedRow = EvalDbRecordRow();
    EvalSetDbRecordRow(static_cast<uint16_t>(c->record));
    FormulaEval(s.work.data(), s.work.size());
    EvalSetDbRecordRow(savedRow);
    g_running = saved;
    uint8_t tag = ValTopTag();
    bool yes = tag == kTagNa || ((tag & kTagNumber) && ValNumberAt(0) != 0);
    ValDrop();
    return yes;
}

}  // namespace

// In a program from CriteriaProgramBuild, successors always lie further right, so the loop ends
// after testing each leaf at most once.
bool CriteriaProgramRun(Cursor* c) {
    if (c->program.empty()) return true;
    int step = 0;
    for (;;) {
        CriteriaStep& s = c->program[static_cast<size_t>(step)];
        bool yes;
        if (s.cond.simple) {
            yes = DbConditionTest(s.cond, c->values[static_cast<size_t>(s.cond.value)]);
        } else {
            yes = RunFormulaLeaf(c, s);
        }
        int next = yes ? s.onTrue : s.onFalse;
        // No successor means this answer decides the whole tree. In (A AND B) OR C, B true ends
        // the run with true, while B false moves on to C.
        if (next < 0) return yes;
        step = next;
    }
}
