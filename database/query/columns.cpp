// Computed and aggregate output columns.
#include "database/query/columns.h"

#include "base/bytecode.h"
#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "database/criteria/tree.h"
#include "model/cells/entry.h"

namespace {

// Turns formula headings of an output range into columns and works out their values while records
// go by. Relating compiles a formula to field tokens and ties each field to an index in the plan's
// value list, so that list must keep its order afterwards. A computed column is then evaluated per
// record by QueryColumnsCompute. An aggregate goes through reset, accumulate for each record of
// the group, and finish. Either way the value lands in the column's result, which
// QueryColumnsAppend copies behind the plan's values.
constexpr uint8_t kFnSum = 80, kFnAvg = 81, kFnCount = 82, kFnMin = 83, kFnMax = 84;

// 0 means the function is no aggregate, the same value that marks a computed column.
uint8_t AggregateOf(uint8_t op) {
    switch (op) {
        case kFnSum: return kAggSum;
        case kFnAvg: return kAggAvg;
        case kFnCount: return kAggCount;
        case kFnMin: return kAggMin;
        case kFnMax: return kAggMax;
        default: return 0;
    }
}

// Returns an index and not a pointer, since a later push_back may move the values. A field already
// listed is shared and keeps its flags; a new one is marked as read but not as output.
int ValueOfField(std::vector<DbFieldValue>* values, FieldEntry* f) {
    for (size_t i = 0; i < values->size(); ++i)
        if ((*values)[i].field == f) return static_cast<int>(i);
    DbFieldValue v;
    v.field = f;
    v.flags = kFieldCriteria;
    values->push_back(v);
    return static_cast<int>(values->size() - 1);
}

FieldEntry* FieldOfId(const std::vector<TableObject*>& tables, uint32_t id) {
    for (TableObject* t : tables)
        for (auto& e : t->fields)
            if (e->id == id) return e.get();
    return nullptr;
}

// Drops the text along with its copy, because text may point into owned.
void SetNumber(DbFieldValue* v, long double n) {
    v->kind = kDbNumber;
    v->number = n;
    v->text = nullptr;
    v->owned.clear();
}

}  // namespace

bool QueryColumns::HasAggregates() const {
    for (const QueryColumn& c : list)
        if (c.aggregate) return true;
    return false;
}

ErrCode QueryColumnsRelateCode(const uint8_t* code, size_t length, int16_t column,
                               const std::vector<TableObject*>& inputs, std::vector<DbFieldValue>* values,
                               QueryColumns* columns) {
    QueryColumn c;
    c.column = column;
    ErrCode rc = DbCompileCriteria(code, length, inputs, &c.code);
    if (rc != kErrOk) return kErrDbNotAllowed;
    std::vector<DbCodeToken> tokens;
    if (!DbCodeTokens(c.code.data(), c.code.size(), &tokens)) return kErrDbNotAllowed;
    // An aggregate is exactly a field token followed by the function, whose argument count, if the
    // token carries one, is 1. So @SUM(Lonn) becomes an aggregate, while @SUM(Lonn)*2 has more
    // tokens and is treated as computed per record.
    if (tokens.size() == 2 && c.code[tokens[0].at] == kOpDbField && AggregateOf(c.code[tokens[1].at]) &&
        (tokens[1].length == 1 || c.code[tokens[1].at + 1] == 1)) {
        FieldEntry* f = FieldOfId(inputs, CodeGetU32(&c.code[tokens[0].at + 1]));
        if (!f) return kErrDbNotAllowed;
        c.aggregate = AggregateOf(c.code[tokens[1].at]);
        c.argument = ValueOfField(values, f);
    } else {
        for (const DbCodeToken& t : tokens) {
            if (c.code[t.at] != kOpDbField) continue;
            FieldEntry* f = FieldOfId(inputs, CodeGetU32(&c.code[t.at + 1]));
            if (!f) return kErrDbNotAllowed;
            // Offsets stay valid when the column is moved into the list, where pointers into the
            // code would be harder to keep right.
            c.patches.push_back({t.at, ValueOfField(values, f)});
        }
    }
    // Points into the QueryColumns itself, so that object must not be copied or moved once a
    // column is related.
    c.result.field = &columns->entry;
    c.result.flags = kFieldOutput;
    c.result.column = c.column;
    columns->list.push_back(std::move(c));
    return kErrOk;
}

ErrCode QueryColumnsRelate(const RangeRecord& output, const std::vector<TableObject*>& inputs,
                           std::vector<DbFieldValue>* values, QueryColumns* columns) {
    columns->list.clear();
    const int width = AddrColumn(output.end) - AddrColumn(output.start);
    // Width is the distance between the corners, hence the inclusive end. Columns count from 0
    // within the output: in C1..E1 a formula in E1 gets 2.
    for (int col = 0; col <= width; ++col) {
        CellAddr head = AddrMake(AddrColumn(output.start) + col, AddrRow(output.start), AddrSheet(output.start));
        size_t length = 0;
        const uint8_t* code = FormulaCodeAt(head, &length);
        if (!code) continue;
        ErrCode rc = QueryColumnsRelateCode(code, length, static_cast<int16_t>(col), inputs, values, columns);
        if (rc != kErrOk) return rc;
    }
    return kErrOk;
}

void QueryColumnsCompute(QueryColumns* columns, const std::vector<DbFieldValue>& values) {
    for (QueryColumn& c : columns->list) {
        if (c.aggregate) continue;
        // Each field token reads the cell the record's value came from.
        bool readable = true;
        // A cell token takes the field token's place byte for byte: one opcode, then four bytes
        // that change from field id to address. The formula engine can then run the code as an
        // ordinary formula.
        for (const auto& [at, index] : c.patches) {
            CellAddr a = values[static_cast<size_t>(index)].source;
            if (a == kAddrNone) readable = false;
            c.code[at] = kOpCell;
            CodePutU32(&c.code[at + 1], a == kAddrNone ? 0 : a);
        }
        DbFieldValue& r = c.result;
        r.text = nullptr;
        r.owned.clear();
        // One field without a source cell makes the whole result ERR, and the formula is not run
        // with the placeholder address 0.
        if (!readable) {
            r.kind = kDbErr;
            continue;
        }
        FormulaEval(c.code.data(), c.code.size());
        const uint8_t tag = ValTopTag();
        if (tag & kTagNumber) {
            SetNumber(&r, ValNumberAt(0));
        } else if (tag & kTagStringMask) {
            r.kind = kDbLabel;
            // The text is copied before ValDrop takes the value off the stack, and text then
            // points at the column's own copy.
            r.owned = ValStringAt(0);
            r.text = r.owned.c_str();
        } else if (tag == kTagNa) {
            r.kind = kDbNa;
        } else if (tag == kTagBlank) {
            r.kind = kDbBlank;
        } else {
            r.kind = kDbErr;
        }
        ValDrop();
        // Back to field tokens for the next record.
        for (const auto& patch : c.patches) c.code[patch.first] = kOpDbField;
    }
}

// Has to run before the first record of each group, or the group would go on from the previous
// totals.
void QueryColumnsReset(QueryColumns* columns) {
    for (QueryColumn& c : columns->list) {
        c.total = 0;
        c.count = 0;
        c.errorKind = 0;
    }
}

void QueryColumnsAccumulate(QueryColumns* columns, const std::vector<DbFieldValue>& values) {
    for (QueryColumn& c : columns->list) {
        if (!c.aggregate) continue;
        const DbFieldValue& v = values[static_cast<size_t>(c.argument)];
        // Blanks are left out of every aggregate, the count included.
        if (v.kind == kDbBlank) continue;
        // The first ERR or NA met decides the group's result; a count takes such values like any
        // other. The total may go unseeded after this, which does no harm, as QueryColumnsFinish
        // looks at errorKind before the total.
        if ((v.kind == kDbErr || v.kind == kDbNa) && c.aggregate != kAggCount) {
            if (!c.errorKind) c.errorKind = v.kind;
            ++c.count;
            continue;
        }
        // A text counts as 0, as it does in the list @functions.
        const long double n = v.kind == kDbNumber ? v.number : 0;
        // The first value seeds least and greatest. For 5 and 3 the least goes 5, then 3; starting
        // from 0 it would stay 0.
        if (c.count == 0) c.total = c.aggregate == kAggMin || c.aggregate == kAggMax ? n : 0;
        switch (c.aggregate) {
            case kAggMin: c.total = n < c.total ? n : c.total; break;
            case kAggMax: c.total = n > c.total ? n : c.total; break;
            case kAggSum:
            case kAggAvg: c.total += n; break;
            default: break;
        }
        ++c.count;
    }
}

void QueryColumnsFinish(QueryColumns* columns) {
    for (QueryColumn& c : columns->list) {
        if (!c.aggregate) continue;
        DbFieldValue& r = c.result;
        r.text = nullptr;
        r.owned.clear();
        // The count comes first, so errors do not affect it and a group without values gives 0.
        if (c.aggregate == kAggCount) {
            SetNumber(&r, c.count);
        } else if (c.errorKind) {
            r.kind = c.errorKind;
        } else if (c.count == 0) {
            // No value to take the least, the greatest or the mean of.
            r.kind = c.aggregate == kAggSum ? kDbNumber : kDbErr;
            r.number = 0;
        } else if (c.aggregate == kAggAvg) {
            // Blanks are not in the divisor but texts are: 500, blank and 300 give 800 / 2 = 400,
            // while 500 and a text give 250.
            SetNumber(&r, c.total / c.count);
        } else {
            SetNumber(&r, c.total);
        }
    }
}

// Results must be computed or finished before this call if their values matter. Called earlier, it
// still supplies each column's field, flags and position, which is enough to lay out the output.
void QueryColumnsAppend(QueryColumns* columns, std::vector<DbFieldValue>* out) {
    // Room first: a text points into its value's own copy, which must not
    // move once made.
    out->reserve(out->size() + columns->list.size());
    for (QueryColumn& c : columns->list) {
        out->emplace_back();
        DbFieldCopy(c.result, &out->back());
    }
}
