// The database @functions' arguments and passes.
#include "database/dbfn/dbfn.h"

#include <cstdio>
#include <memory>

#include "base/bytecode.h"
#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "model/cells/entry.h"
#include "model/cells/refnode.h"
#include "database/criteria/tree.h"
#include "database/exec/join.h"
#include "database/external/driver.h"
#include "database/connect/registry.h"
#include "database/tables/pool.h"
#include "database/tables/table.h"

namespace {

// The pool nested calls share and the depth of calls using it.
std::unique_ptr<DbPool> g_pool;
int g_nesting = 0;
int g_passes = 0;

// The criteria code of the database @function now running at each depth,
// when its criteria is a condition written among its arguments.
constexpr int kDepths = 16;
std::vector<uint8_t> g_valueCriteria[kDepths];
// Which of a formula's condition criteria comes next: the @functions of a
// formula run in the order of its code, one after the other.
CellAddr g_ordinalCell = kAddrNone;
size_t g_ordinal = 0;

// The slot of the database @function running now (its depth counts from 1).
int CurrentSlot() {
    int d = EvalDbDepthRaise();
    EvalDbDepthLower();
    return d - 2;
}

// The code of the criteria argument of the database @function starting now
// in the current cell's formula.
bool ValueCriteriaCode(std::vector<uint8_t>* out) {
    CellAddr cell = EvalCurrentCell();
    size_t length = 0;
    const uint8_t* code = FormulaCodeAt(cell, &length);
    if (!code) return false;
    std::vector<std::pair<size_t, size_t>> spans;
    DbCriteriaArguments(code, length, &spans);
    if (spans.empty()) return false;
    if (cell != g_ordinalCell || g_ordinal >= spans.size()) {
        g_ordinalCell = cell;
        g_ordinal = 0;
    }
    const auto& span = spans[g_ordinal++];
    out->assign(code + span.first, code + span.second);
    out->push_back(kOpEnd);
    return true;
}

struct PoolUse {
    PoolUse() {
        if (g_nesting++ == 0) g_pool = std::make_unique<DbPool>();
    }
    ~PoolUse() {
        if (--g_nesting == 0) g_pool.reset();
    }
    PoolUse(const PoolUse&) = delete;
    PoolUse& operator=(const PoolUse&) = delete;
};

ErrCode ReadRange(int at, RangeRecord* out) {
    if (ValTagAt(at) != kTagRef) return kErrBadRef;
    RangeRecord r;
    if (ValRefToRange(ValPayloadAt(at), &r) != kErrOk) return kErrBadRef;
    RangeOrderCorners(&r);
    if (AddrSheet(r.start) != AddrSheet(r.end)) return kErrDbSeveralSheets;
    *out = r;
    return kErrOk;
}

// The outside table a reference stands for: a range name of one, or a
// reference to such a name; null for anything else.
TableEntry* OutsideTable(FarAddr node) {
    if (TableEntry* t = ConnTableOfNode(node)) return t;
    return RefNodeKind(node) == kNodeNameRef ? ConnTableOfNode(RefNodeTarget(node)) : nullptr;
}

// The tables and the criteria tree of a query, in the shared pool.
ErrCode Build(const DbFnQuery& q, std::vector<TableObject*>* tables, CriteriaNode** criteria) {
    for (size_t i = 0; i < q.inputs.size(); ++i) {
        TableObject* t = nullptr;
        if (i < q.external.size() && q.external[i]) {
            t = DbExtTableObjectNew(g_pool.get(), q.external[i]);
            if (t == nullptr) return kErrDbInput;
            tables->push_back(t);
            continue;
        }
        const RangeRecord& r = q.inputs[i];
        ErrCode rc = TableFieldNamesCheck(r);
        if (rc == kErrOk) rc = TableObjectNew(g_pool.get(), r, &t);
        if (rc != kErrOk) return rc;
        tables->push_back(t);
    }
    *criteria = nullptr;
    if (!q.formula.empty()) {
        std::vector<uint8_t> code;
        ErrCode rc = DbCompileCriteria(q.formula.data(), q.formula.size(), *tables, &code);
        if (rc != kErrOk) return rc;
        return DbCriteriaSplit(g_pool.get(), code.data(), code.size(), criteria, kNodeAnd);
    }
    if (!q.hasCriteria) return kErrOk;
    return DbCriteriaFromRange(g_pool.get(), *tables, q.criteria, criteria);
}

// One pass over the first table with the criteria; each matching record's
// non-blank value of the field goes to `deliver`.
template <typename Deliver>
ErrCode Pass(const std::vector<TableObject*>& tables, FieldEntry* field, CriteriaNode* criteria, uint32_t* count,
             Deliver deliver) {
    *count = 0;
    Cursor* mark = CursorsHead();
    std::vector<DbFieldValue> values(1);
    values[0].field = field;
    values[0].flags = kFieldOutput;
    field->flags |= kFieldOutput;
    Cursor* c = nullptr;
    ++g_passes;
    // Several tables are joined into a temporary table of this pass's own.
    DbCleanupList joined;
    ErrCode rc = kErrOk;
    if (tables.size() > 1) {
        rc = DbJoinPlan(g_pool.get(), &joined, tables, std::move(values), criteria, &c);
    } else {
        rc = CursorOpen(g_pool.get(), tables, std::move(values), criteria, &c);
        if (rc == kErrOk) rc = c->tables.front()->cls->open(c);
        if (rc == kErrOk) rc = c->methods->begin(c);
    }
    if (rc == kErrOk) rc = c->methods->writeMode(c, 0);
    while (rc == kErrOk) {
        rc = c->methods->nextMatch(c);
        if (rc != kErrOk) break;
        const DbFieldValue& v = c->values[0];
        if (v.kind == kDbBlank) continue;
        ++*count;
        deliver(v);
    }
    if (rc == kErrDbNoRecord) rc = kErrOk;
    if (c) c->methods->writeMode(c, 1);
    // Only what this pass opened is closed: an outer pass keeps its cursors.
    CursorsCloseAbove(mark);
    --g_passes;
    return rc;
}

void PushValue(const DbFieldValue& v) {
    if (v.kind == kDbLabel || v.kind == kDbString) {
        ValPushString(v.text);
    } else if (v.source != kAddrNone) {
        ValPushCellAt(v.source);
    } else if (v.kind == kDbNumber) {
        // A value fetched from an outside table has no cell.
        ValPushLongDouble(v.number);
    } else if (v.kind == kDbErr) {
        ValPushErr();
    } else {
        ValPushNa();
    }
}

}  // namespace

ErrCode DbFnArgsRead(int n, int above, DbFnQuery* out) {
    *out = DbFnQuery{};
    if (n < 2 || n > ValDepth() - above) return kErrBadRef;
    int at = above;
    if (n >= 3) {
        out->hasCriteria = true;
        if (ValTagAt(at) != kTagRef) {
            int slot = CurrentSlot();
            if (slot < 0 || slot >= kDepths || g_valueCriteria[slot].empty()) return kErrDbCriteria;
            out->formula = g_valueCriteria[slot];
        }
        ErrCode rc = out->formula.empty() ? ReadRange(at, &out->criteria) : kErrOk;
        if (rc != kErrOk) return rc == kErrDbSeveralSheets ? kErrDbCriteriaRange : kErrDbCriteria;
        ++at;
    }
    ++at;  // the field
    int inputs = n >= 3 ? n - 2 : 1;
    // The first input lies deepest.
    for (int i = inputs - 1; i >= 0; --i) {
        RangeRecord r;
        // A range name that stands for an outside table is that table.
        TableEntry* external =
            ValTagAt(at + i) == kTagRef ? OutsideTable(static_cast<FarAddr>(ValPayloadAt(at + i))) : nullptr;
        ErrCode rc = external ? kErrOk : ReadRange(at + i, &r);
        if (rc != kErrOk) return rc;
        out->inputs.push_back(r);
        out->external.push_back(external);
    }
    return kErrOk;
}

ErrCode DbFnRun(const DbFnQuery& q, int fieldAt, void (*step)(void* ctx), void* ctx, uint32_t* count) {
    PoolUse use;
    std::vector<TableObject*> tables;
    CriteriaNode* criteria = nullptr;
    ErrCode rc = Build(q, &tables, &criteria);
    if (rc != kErrOk) return rc;
    FieldEntry* field = nullptr;
    rc = FieldByValue(tables, fieldAt, &field);
    if (rc != kErrOk) return rc;
    return Pass(tables, field, criteria, count, [&](const DbFieldValue& v) {
        PushValue(v);
        step(ctx);
    });
}

ErrCode DbFnSelect(const DbFnQuery& q, const char* fieldName, std::vector<std::string>* values) {
    values->clear();
    PoolUse use;
    std::vector<TableObject*> tables;
    CriteriaNode* criteria = nullptr;
    ErrCode rc = Build(q, &tables, &criteria);
    if (rc != kErrOk) return rc;
    FieldEntry* field = nullptr;
    rc = FieldFind(fieldName, tables, &field);
    if (rc != kErrOk) return rc;
    uint32_t count = 0;
    return Pass(tables, field, criteria, &count, [&](const DbFieldValue& v) {
        char buf[64];
        switch (v.kind) {
            case kDbNumber:
                std::snprintf(buf, sizeof buf, "n:%.15Lg", v.number);
                values->push_back(buf);
                break;
            case kDbErr: values->push_back("ERR"); break;
            case kDbNa: values->push_back("NA"); break;
            default: values->push_back(std::string("s:") + (v.text ? v.text : "")); break;
        }
    });
}

uint8_t DbFnArgsCheck(int n, int depth) {
    // The depth counts from 1 for the outermost call.
    int slot = depth - 1;
    if (slot >= 0 && slot < kDepths) {
        g_valueCriteria[slot].clear();
        // Anything but a reference is a condition evaluated once by the
        // evaluator; its code is read again per record.
        if (n >= 3 && ValTagAt(0) != kTagRef && !ValueCriteriaCode(&g_valueCriteria[slot])) return kTagErr;
    }
    DbFnQuery q;
    return DbFnArgsRead(n, 0, &q) == kErrOk ? kTagRef : kTagErr;
}

int DbFnDeliver(int n, void (*step)(void* ctx), void* ctx) {
    DbFnQuery q;
    if (DbFnArgsRead(n, 1, &q) != kErrOk) return -1;
    uint32_t count = 0;
    int fieldAt = n >= 3 ? 2 : 1;
    if (DbFnRun(q, fieldAt, step, ctx, &count) != kErrOk) return -1;
    return static_cast<int>(count);
}

bool DbFnFieldCell(const uint8_t* operand4, CellAddr* cell) {
    Cursor* c = CriteriaRunningCursor();
    if (!c) return false;
    uint32_t id = CodeGetU32(operand4);
    for (TableObject* t : c->tables) {
        for (auto& f : t->fields) {
            if (f->id != id) continue;
            CellAddr a = CursorFieldCell(c, f.get());
            if (a == kAddrNone) return false;
            *cell = a;
            return true;
        }
    }
    return false;
}

bool DbFnRange(const uint8_t* operand4, RangeRecord* out) {
    Cursor* c = CriteriaRunningCursor();
    if (!c) return false;
    uint32_t id = CodeGetU32(operand4);
    for (TableObject* t : c->tables) {
        for (auto& f : t->fields) {
            if (f->id != id) continue;
            // The field in the first record; the evaluator moves it to the
            // current one.
            CellAddr a = AddrMake(AddrColumn(c->start) + f->column, AddrRow(c->start) + 1u + f->row,
                                  AddrSheet(c->start));
            *out = RangeMake(a, a);
            return true;
        }
    }
    return false;
}

int DbFnBusy() { return g_passes > 0 ? 1 : 0; }
