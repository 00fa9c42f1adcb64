// Criteria trees back into the criteria library's grids, for the query
// library and the criteria dialog: a grid can only say "any row of all its
// cells", so the tree is first spread into an OR of ANDs.
#include <cstdio>
#include <string>
#include <vector>

#include "base/bytecode.h"
#include "database/criteria/critlib.h"
#include "database/criteria/fieldvalue.h"
#include "database/criteria/tree.h"
#include "database/tables/table.h"

namespace {

// Bounds the recursion of Rows; a NOT node uses up a level just as AND and OR do.
constexpr int kDepthMax = static_cast<int>(2 * kCriteriaStepsMax);

// One condition of a row. The leaf is borrowed from the tree, which must outlive the rows; negated
// gathers the negations met on the way down to it.
struct Term {
    const CriteriaNode* leaf;
    bool negated;
};
using Row = std::vector<Term>;

// A kNodeNegated node is not inner: it is a leaf that carries its own inversion.
bool IsInner(const CriteriaNode* n) { return n->kind == kNodeAnd || n->kind == kNodeOr || n->kind == kNodeNot; }

// The rows of a subtree under a negation flag.
ErrCode Rows(const CriteriaNode* n, bool negated, int depth, std::vector<Row>* out) {
    // Negation is pushed down to the leaves, where it swaps AND and OR: NOT (A AND B) becomes two
    // rows, NOT A and NOT B. An absent subtree gives no rows.
    out->clear();
    if (!n) return kErrOk;
    if (depth > kDepthMax) return kErrDbCriteriaTooBig;
    if (n->kind == kNodeNot) return Rows(n->left ? n->left : n->right, !negated, depth + 1, out);
    if (!IsInner(n)) {
        // Two negations cancel: a kNodeNegated leaf below one NOT ends up plain.
        out->push_back({{n, negated != (n->kind == kNodeNegated)}});
        return kErrOk;
    }
    std::vector<Row> a, b;
    ErrCode rc = Rows(n->left, negated, depth + 1, &a);
    if (rc == kErrOk) rc = Rows(n->right, negated, depth + 1, &b);
    if (rc != kErrOk) return rc;
    bool isOr = (n->kind == kNodeOr) != negated;
    // A side without rows sets no condition, so under AND too the other side is taken over as it
    // is; multiplying by zero rows would lose it.
    if (a.empty() || b.empty() || isOr) {
        *out = std::move(a);
        out->insert(out->end(), b.begin(), b.end());
        return out->size() > kCritMaxRows ? kErrDbCriteriaTooBig : kErrOk;
    }
    // AND pairs each row of one side with each of the other: (A OR B) AND (C OR D OR E) makes 2 *
    // 3 = 6 rows of two cells. The product is tested first, so an oversized result is never built.
    if (a.size() * b.size() > kCritMaxRows) return kErrDbCriteriaTooBig;
    for (const Row& x : a)
        for (const Row& y : b) {
            Row r = x;
            r.insert(r.end(), y.begin(), y.end());
            if (r.size() > kCritMaxColumns) return kErrDbCriteriaTooBig;
            out->push_back(std::move(r));
        }
    return kErrOk;
}

const FieldEntry* FieldOfId(const std::vector<TableObject*>& tables, uint32_t id) {
    for (TableObject* t : tables)
        for (auto& e : t->fields)
            if (e->id == id) return e.get();
    return nullptr;
}

// Inverting gives the complement, not the mirror image: "<" turns into ">=". Null means the code
// has no operator a grid can show.
const char* OperatorText(uint8_t op, bool invert) {
    switch (op) {
        case kCondEqual: case kOpEq: case kOpDbEqual: return invert ? "<>" : "=";
        case kOpNe: case kCondNoMatch: return invert ? "=" : "<>";
        case kOpLe: return invert ? ">" : "<=";
        case kOpGe: return invert ? "<" : ">=";
        case kOpLt: return invert ? ">=" : "<";
        case kOpGt: return invert ? "<=" : ">";
        default: return nullptr;
    }
}

struct CellText {
    std::string field, op, value;
    uint8_t form = kCritText;
};

// Handles two shapes, a field against a constant and a field against a field; a leaf of any other
// form cannot be put in a grid and is refused.
ErrCode LeafCell(const std::vector<TableObject*>& tables, const Term& t, CellText* c) {
    const std::vector<uint8_t>& code = t.leaf->code;
    DbCondition d = DbConditionDecode(code.data(), code.size());
    if (d.simple) {
        const FieldEntry* f = FieldOfId(tables, d.fieldId);
        // The inversion from the tree and the one decoded from the condition cancel when both are
        // set.
        const char* op = OperatorText(d.op, t.negated != d.negate);
        if (!f || !op) return kErrDbNotAllowed;
        c->field = f->name;
        c->op = op;
        if (d.constOp == kOpString) {
            c->value = d.text ? d.text : "";
        } else if (d.constOp == kOpNumber || d.constOp == kOpDbReal) {
            char buf[64];
            // Fifteen significant digits hide binary rounding, so 0.1 is written as 0.1.
            std::snprintf(buf, sizeof buf, "%.15Lg", d.number);
            c->value = buf;
        } else if (d.constOp == kCondBlank) {
            c->value.clear();
        } else {
            return kErrDbNotAllowed;
        }
        return kErrOk;
    }
    // A comparison of two fields: the value is the second field.
    if (code.size() == 12 && code[0] == kOpDbField && code[5] == kOpDbField && code[11] == kOpEnd) {
        // The ids sit right after their field tokens, at bytes 1 and 6, with the operator at byte
        // 10. CellCode in fromtexts.cpp emits the same order: two fields, operator, end.
        const FieldEntry* a = FieldOfId(tables, CodeGetU32(&code[1]));
        const FieldEntry* b = FieldOfId(tables, CodeGetU32(&code[6]));
        const char* op = OperatorText(code[10], t.negated);
        if (!a || !b || !op) return kErrDbNotAllowed;
        c->field = a->name;
        c->op = op;
        c->value = b->name;
        c->form = kCritField;
        return kErrOk;
    }
    return kErrDbNotAllowed;
}

}  // namespace

ErrCode CriteriaToGrid(const std::vector<TableObject*>& tables, const CriteriaNode* tree, uint16_t context,
                       CritGrid** out) {
    *out = nullptr;
    const CritLib* lib = CritLibrary();
    if (!lib) return kErrMemFull;
    std::vector<Row> rows;
    ErrCode rc = Rows(tree, false, 0, &rows);
    if (rc != kErrOk) return rc;
    size_t columns = 0;
    // The widest row sets the column count; shorter rows leave their remaining cells unfilled.
    for (const Row& r : rows) columns = r.size() > columns ? r.size() : columns;
    CritGrid* g = nullptr;
    // Rows go in the low half and columns in the high half: 2 rows of 3 columns give 0x00030002.
    uint32_t size = static_cast<uint32_t>(rows.size()) | static_cast<uint32_t>(columns) << 16;
    if (lib->gridNew(context, &g, size) != kCritOk) return kErrMemFull;
    for (size_t r = 0; r < rows.size() && rc == kErrOk; ++r) {
        for (size_t c = 0; c < rows[r].size() && rc == kErrOk; ++c) {
            CellText t;
            rc = LeafCell(tables, rows[r][c], &t);
            if (rc != kErrOk) break;
            CritCell cell;
            cell.type = 1;
            for (size_t i = 0; i < t.op.size() && i < 3; ++i) cell.op[i] = t.op[i];
            // In a join grid the value is marked as a field whatever form the leaf had.
            cell.valueForm = context == kCritJoin ? kCritField : t.form;
            cell.value = t.value.c_str();
            cell.valueLength = static_cast<uint16_t>(t.value.size());
            cell.field = t.field.c_str();
            cell.fieldLength = static_cast<uint16_t>(t.field.size());
            if (lib->cellPut(g, static_cast<uint16_t>(c), static_cast<uint16_t>(r), &cell) != kCritOk)
                rc = kErrDbCriteriaTooBig;
        }
    }
    if (rc != kErrOk) {
        // A partly filled grid is not handed out: it is freed and the caller's pointer stays null.
        lib->gridFree(&g);
        return rc;
    }
    *out = g;
    return kErrOk;
}
