// Criteria trees classified by the tables their leaves read, and rewritten
// for queries over several tables or connections: a condition that reads
// two connections cannot be pushed to either, so an OR over ANDs is spread
// into an AND of ORs whose parts each side can take.
#include <algorithm>

#include "base/bytecode.h"
#include "database/external/driver.h"
#include "database/criteria/tree.h"
#include "database/tables/pool.h"
#include "database/tables/table.h"

namespace {

// Trees are walked by recursion; deeper than the largest criteria program
// can be is refused, never a stack overflow.
constexpr int kTreeDepthMax = static_cast<int>(2 * kCriteriaStepsMax);

// Only the address matters: it is the identity shared by tables that have no connection of their
// own.
const char kSheetsConnection = 0;

// Looks through the tables in order and returns the first field with the id. Null means the id
// belongs to none of them, which LeafTables reports as a condition that is not allowed.
FieldEntry* FieldOfId(const std::vector<TableObject*>& tables, uint32_t id) {
    for (TableObject* t : tables)
        for (auto& e : t->fields)
            if (e->id == id) return e.get();
    return nullptr;
}

// Keeps the order in which tables are first met, and that order decides which becomes table1 and
// which table2. Nulls and repeats are dropped, so the list's size is the number of distinct
// tables.
void AddTable(std::vector<TableObject*>* list, TableObject* t) {
    if (t && std::find(list->begin(), list->end(), t) == list->end()) list->push_back(t);
}

// The two-table summary of a list of tables.
void Record(CriteriaNode* n, const std::vector<TableObject*>& distinct, bool sameConnection) {
    // With three or more tables both pointers are null, yet the connection may still be set: three
    // tables of one database give null, null and that database.
    n->table1 = distinct.size() >= 1 && distinct.size() <= 2 ? distinct[0] : nullptr;
    n->table2 = distinct.size() == 2 ? distinct[1] : nullptr;
    n->connection = sameConnection && !distinct.empty() ? DbTableConnection(distinct[0]) : nullptr;
}

bool IsInner(const CriteriaNode* n) { return n->kind == kNodeAnd || n->kind == kNodeOr || n->kind == kNodeNot; }

// Classifies a leaf and records its tables; may turn its equality into a
// join equality.
ErrCode LeafTables(const std::vector<TableObject*>& tables, CriteriaNode* n, std::vector<TableObject*>* met) {
    // A native condition is not decoded, so it adds no tables to the count.
    if (n->kind == kNodeNative) return kErrOk;
    std::vector<DbCodeToken> tokens;
    if (!DbCodeTokens(n->code.data(), n->code.size(), &tokens) || tokens.empty()) return kErrDbNotAllowed;
    std::vector<TableObject*> distinct;
    int fieldRefs = 0;
    // These flags gather over all tokens what kind of condition this is; the classification below
    // needs the whole picture.
    bool wholeField = false, joinEqual = false, onlyFields = true;
    for (const DbCodeToken& t : tokens) {
        uint8_t op = n->code[t.at];
        if (op == kOpDbField || op == kOpDbRange) {
            // The field's id is the four bytes after the operation byte.
            FieldEntry* f = FieldOfId(tables, CodeGetU32(&n->code[t.at + 1]));
            if (!f) return kErrDbNotAllowed;
            AddTable(&distinct, f->table);
            if (op == kOpDbField) ++fieldRefs;
            wholeField = wholeField || op == kOpDbRange;
        }
        if (op == kOpDbEqual) joinEqual = true;
        // Stays true only for a plain comparison of fields. A constant, a range or any other
        // operation clears it.
        if (op != kOpDbField && op != kOpParen && op != kOpUPlus && op != kOpEq) onlyFields = false;
    }
    if (fieldRefs == 0 && !wholeField) return kErrDbNoFieldInCondition;
    // Tested before the table count so that classifying again gives the same answer: an equality
    // changed below is found here on the next pass, when its operation is no longer kOpEq.
    if (joinEqual) {
        n->kind = kNodeJoin;
    } else if (distinct.size() <= 1) {
        n->kind = kNodeLeaf;
    } else if (distinct.size() >= 3) {
        n->kind = kNodeManyTables;
    } else {
        // Operands come before their operation, so the last one is applied to the whole condition.
        // Unary pluses change nothing about an equality and are stepped over: for field, field,
        // equal, plus the search stops at equal.
        size_t last = tokens.size() - 1;
        while (last > 0 && n->code[tokens[last].at] == kOpUPlus) --last;
        if (onlyFields && fieldRefs == 2 && n->code[tokens[last].at] == kOpEq) {
            // Changed in place, one byte for another, so the length of the code and the token
            // positions stay as they are.
            n->code[tokens[last].at] = kOpDbEqual;
            n->kind = kNodeJoin;
        } else {
            n->kind = kNodeTwoTables;
        }
    }
    bool same = true;
    for (TableObject* t : distinct) same = same && DbTableConnection(t) == DbTableConnection(distinct[0]);
    Record(n, distinct, same);
    for (TableObject* t : distinct) AddTable(met, t);
    return kErrOk;
}

// Works from the leaves up: each inner node gets its tables and connection from its children. An
// error stops the walk and leaves the nodes above it with their old values.
ErrCode Tables(const std::vector<TableObject*>& tables, CriteriaNode* n, std::vector<TableObject*>* met,
               int depth) {
    if (depth > kTreeDepthMax) return kErrDbCriteriaTooBig;
    if (!IsInner(n)) return LeafTables(tables, n, met);
    // Kept apart from met, which may already hold tables from a sibling branch; the node's own
    // summary must cover only what lies below it.
    std::vector<TableObject*> below;
    const void* connection = nullptr;
    bool first = true, same = true;
    for (CriteriaNode* child : {n->left, n->right}) {
        if (!child) continue;
        ErrCode rc = Tables(tables, child, &below, depth + 1);
        if (rc != kErrOk) return rc;
        if (first) {
            connection = child->connection;
            first = false;
        } else {
            same = same && child->connection == connection;
        }
        // A child without a single connection leaves its parent without one too. Children on X and
        // X give X; X and Y, or X and null, give null.
        same = same && child->connection != nullptr;
    }
    n->table1 = below.size() >= 1 && below.size() <= 2 ? below[0] : nullptr;
    n->table2 = below.size() == 2 ? below[1] : nullptr;
    n->connection = same ? connection : nullptr;
    for (TableObject* t : below) AddTable(met, t);
    return kErrOk;
}

// Copies the whole subtree, code bytes included, so that the two places a condition ends up in can
// be classified and changed separately.
CriteriaNode* Copy(DbPool* pool, const CriteriaNode* n, int depth) {
    if (!n || depth > kTreeDepthMax) return nullptr;
    CriteriaNode* c = pool->NewNode();
    c->kind = n->kind;
    c->mark = n->mark;
    c->code = n->code;
    c->table1 = n->table1;
    c->table2 = n->table2;
    c->connection = n->connection;
    c->left = Copy(pool, n->left, depth + 1);
    c->right = Copy(pool, n->right, depth + 1);
    return c;
}

// Sets only kind and children. The tables and connection are filled in when DbCriteriaTables runs
// over the finished tree.
CriteriaNode* Node(DbPool* pool, uint8_t kind, CriteriaNode* left, CriteriaNode* right) {
    CriteriaNode* n = pool->NewNode();
    n->kind = kind;
    n->left = left;
    n->right = right;
    return n;
}

bool IsAnd(const CriteriaNode* n) { return n && n->kind == kNodeAnd; }
bool IsOr(const CriteriaNode* n) { return n && n->kind == kNodeOr; }
// NOT counts as an inner node, so (a AND b) OR NOT c matches no rule and stays as it is. The same
// holds for a native condition beside an AND.
bool IsCondition(const CriteriaNode* n) { return n && !IsInner(n) && n->kind != kNodeNative; }

// One rewrite of an OR node by the first rule that matches; false when
// none does.
bool RewriteOnce(DbPool* pool, CriteriaNode** at) {
    CriteriaNode* n = *at;
    if (!IsOr(n)) return false;
    CriteriaNode* l = n->left;
    CriteriaNode* r = n->right;
    // The right side is needed twice. The original goes into one half and a copy into the other,
    // so that no node gets two parents.
    if (IsAnd(l) && IsCondition(r)) {
        // (a AND b) OR c  ->  (a OR c) AND (b OR c)
        *at = Node(pool, kNodeAnd, Node(pool, kNodeOr, l->left, r), Node(pool, kNodeOr, l->right, Copy(pool, r, 0)));
        return true;
    }
    if (IsAnd(l) && IsAnd(r)) {
        // (a AND b) OR (c AND d)  ->  (a OR c) AND (a OR d) AND (b OR c) AND (b OR d)
        CriteriaNode *a = l->left, *b = l->right, *c = r->left, *d = r->right;
        // Each of the four parts is used twice: the originals go into ad and bc, the copies into
        // ac and bd.
        CriteriaNode* ac = Node(pool, kNodeOr, Copy(pool, a, 0), Copy(pool, c, 0));
        CriteriaNode* ad = Node(pool, kNodeOr, a, d);
        CriteriaNode* bc = Node(pool, kNodeOr, b, c);
        CriteriaNode* bd = Node(pool, kNodeOr, Copy(pool, b, 0), Copy(pool, d, 0));
        *at = Node(pool, kNodeAnd, Node(pool, kNodeAnd, ac, ad), Node(pool, kNodeAnd, bc, bd));
        return true;
    }
    // Only turns the sides round, so that the next round finds the OR on the left and the rule
    // below can spread it.
    if (IsAnd(l) && IsOr(r)) {
        std::swap(n->left, n->right);
        return true;
    }
    if (IsOr(l) && IsAnd(r)) {
        // e OR (a AND b)  ->  (e OR a) AND (e OR b)
        *at = Node(pool, kNodeAnd, Node(pool, kNodeOr, l, r->left), Node(pool, kNodeOr, Copy(pool, l, 0), r->right));
        return true;
    }
    // Swapped for the first rule, which wants the AND on the left.
    if (IsCondition(l) && IsAnd(r)) {
        std::swap(n->left, n->right);
        return true;
    }
    return false;
}

// Settles both children, applies one rule to the node and starts again until no rule fits. For c
// OR (a AND b) round one swaps, round two spreads, and round three finds an AND and stops.
ErrCode Rewrite(DbPool* pool, CriteriaNode** at, int depth) {
    if (depth > kTreeDepthMax) return kErrDbCriteriaTooBig;
    CriteriaNode* n = *at;
    if (!n || !IsInner(n)) return kErrOk;
    for (int guard = 0;; ++guard) {
        if (guard > 64) return kErrDbCriteriaTooBig;
        // Read through at, since RewriteOnce may have put a new node there; n still points to the
        // old one.
        ErrCode rc = Rewrite(pool, &(*at)->left, depth + 1);
        if (rc == kErrOk) rc = Rewrite(pool, &(*at)->right, depth + 1);
        if (rc != kErrOk) return rc;
        if (!RewriteOnce(pool, at)) return kErrOk;
    }
}

// Runs the classification again for its list of tables, so it writes to the nodes despite the
// const parameter. An error gives -1, which callers comparing with 1 treat like a small count.
int CountTables(const std::vector<TableObject*>& tables, const CriteriaNode* tree) {
    std::vector<TableObject*> met;
    ErrCode rc = Tables(tables, const_cast<CriteriaNode*>(tree), &met, 0);
    return rc == kErrOk ? static_cast<int>(met.size()) : -1;
}

}  // namespace

// Never returns null, so two tables can be compared by pointer alone, and a null connection on a
// classified inner node means its parts do not share one.
const void* DbTableConnection(const TableObject* t) {
    if (t && t->connection) return t->connection;
    // An external table belongs to the database entry above its table
    // entry: two tables of one database share a connection.
    if (t && TableIsExternal(t)) {
        if (const TableEntry* e = DbExtTableEntry(t); e && e->parent) return e->parent;
    }
    return &kSheetsConnection;
}

// Adds one condition to a tree, joined to what is there by kind. The leaf is classified first, so
// on an error the caller's tree is unchanged.
ErrCode DbCriteriaLeaf(DbPool* pool, const std::vector<TableObject*>& tables, CriteriaNode** tree,
                       const uint8_t* code, size_t length, uint8_t kind) {
    CriteriaNode* n = pool->NewNode();
    n->kind = kNodeLeaf;
    n->code.assign(code, code + length);
    // Code may come with or without its end mark; the node's copy has one either way.
    if (n->code.empty() || n->code.back() != kOpEnd) n->code.push_back(kOpEnd);
    std::vector<TableObject*> met;
    ErrCode rc = LeafTables(tables, n, &met);
    if (rc != kErrOk) return rc;
    *tree = DbCriteriaJoin(pool, *tree, n, kind);
    return kErrOk;
}

ErrCode DbCriteriaTables(const std::vector<TableObject*>& tables, CriteriaNode* tree) {
    if (!tree) return kErrOk;
    std::vector<TableObject*> met;
    return Tables(tables, tree, &met, 0);
}

// Classifies the tree, decides whether it must be spread, and classifies again afterwards. A tree
// that reads at most one table is left in its original form.
ErrCode DbCriteriaNormalize(DbPool* pool, const std::vector<TableObject*>& tables, CriteriaNode** tree) {
    if (!*tree) return kErrOk;
    ErrCode rc = DbCriteriaTables(tables, *tree);
    if (rc != kErrOk) return rc;
    int count = CountTables(tables, *tree);
    if (count <= 1) return kErrOk;
    CriteriaNode* root = *tree;
    // No common connection always calls for spreading. On a common one, two tables are spread only
    // if the first table's class cannot take the criteria whole; three or more are left alone.
    bool needed = root->connection == nullptr;
    if (!needed && count == 2) {
        TableObject* first = root->table1;
        needed = !first || !first->cls || !(first->cls->caps() & kCapTwoTableCriteria) ||
                 !DbCanPushCriteria(first, root);
    }
    if (!needed) return kErrOk;
    rc = Rewrite(pool, tree, 0);
    if (rc != kErrOk) return rc;
    // The spread tree has new nodes with no tables or connection recorded, so the summary must be
    // made again.
    return DbCriteriaTables(tables, *tree);
}

ErrCode DbCriteriaFromFormula(DbPool* pool, const std::vector<TableObject*>& tables, const uint8_t* code,
                              size_t length, CriteriaNode** out) {
    *out = nullptr;
    std::vector<uint8_t> compiled;
    ErrCode rc = DbCompileCriteria(code, length, tables, &compiled);
    if (rc == kErrOk) rc = DbCriteriaSplit(pool, compiled.data(), compiled.size(), out, kNodeAnd);
    if (rc == kErrOk) rc = DbCriteriaNormalize(pool, tables, out);
    // A failure while spreading can leave the tree half rewritten, so the caller gets null and not
    // that tree.
    if (rc != kErrOk) *out = nullptr;
    return rc;
}
