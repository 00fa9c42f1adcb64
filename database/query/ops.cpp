// The query operations: one table read through its cursor, several joined
// into a temporary table, Unique and aggregates read sorted from one.
#include "database/query/ops.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "calc/engine/valstack.h"
#include "core/app/hooks.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "database/criteria/fieldvalue.h"
#include "database/connect/registry.h"
#include "database/criteria/tree.h"
#include "database/external/driver.h"
#include "database/exec/join.h"
#include "database/exec/temptable.h"
#include "database/find/find.h"
#include "database/query/columns.h"
#include "database/tables/pool.h"
#include "database/tables/table.h"
#include "frame/modes/settings.h"
#include "model/attrs/attrs.h"
#include "model/cells/refnode.h"
#include "model/cells/store.h"
#include "model/formula/compiler.h"
#include "model/numbers/numfmt.h"
#include "model/recalc/recalc.h"

namespace {

// The settings' hidden names: the input list writes its position over the
// first letter.
constexpr char kSettingInput[kSettingNameBytes] = {kSettingNameLead, 'Q', 'I', 'N', 0};
constexpr char kSettingCriteria[kSettingNameBytes] = {kSettingNameLead, 'Q', 'C', 'R', 0};
constexpr char kSettingOutput[kSettingNameBytes] = {kSettingNameLead, 'Q', 'O', 'U', 0};

int32_t g_resultCount = 0;
bool g_running = false;
// The outside tables of each file's input setting, by position.
std::map<int16_t, std::vector<FarAddr>> g_inputTables;

bool NeedsOutput(int kind) {
    return !(kind == kQueryFind || kind == kQueryDelete || kind == kQueryFindRequest || kind == kQueryFindTexts ||
             kind == kQueryDeleteTexts);
}

bool IsUnique(int kind) { return kind == kQueryUnique || kind == kQueryUniqueTexts || kind == kQueryFieldTexts; }

bool OneSheet(const RangeRecord& r) { return AddrSheet(r.start) == AddrSheet(r.end); }

RangeRecord Ordered(RangeRecord r) {
    RangeOrderCorners(&r);
    return r;
}

// The database an outside table's rows live in.
DatabaseEntry* TableDatabaseOf(const TableObject* t) { return DatabaseOf(DbExtTableEntry(t)); }

// A table's checks: present, on one sheet.
ErrCode RefCheck(bool present, const RangeRecord& r, ErrCode missing) {
    if (!present) return missing;
    if (!OneSheet(r)) return kErrDbSeveralSheets;
    return kErrOk;
}

// What one operation builds; the pool owns the objects, the cursors close
// when the operation ends, whichever way it ends.
struct Operation {
    int kind = 0;
    std::unique_ptr<DbPool> pool = std::make_unique<DbPool>();
    // Temporary tables of the operation, released after its cursors close.
    DbCleanupList cleanup;
    QueryColumns columns;
    bool aggregate = false;
    // The plan's values that decide Unique's duplicates and the groups.
    std::vector<size_t> keys;
    Cursor* mark = nullptr;
    std::vector<TableObject*> inputs;
    TableObject* outputTable = nullptr;
    Cursor* plan = nullptr;
    Cursor* output = nullptr;
    uint32_t count = 0;

    Operation() : mark(CursorsHead()) {}
    ~Operation() {
        CursorsCloseAbove(mark);
        DbCleanupRun(&cleanup);
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
};

struct Refs {
    std::vector<RangeRecord> inputs;
    // The outside table at each input's position (null: a sheet range).
    std::vector<TableEntry*> external;
    TableEntry* outputExternal = nullptr;
    bool hasCriteria = false;
    RangeRecord criteria;
    bool hasOutput = false;
    RangeRecord output;
    // The criteria come from the request as texts or as a native
    // condition, not from a range.
    bool notRange = false;
};

bool TextCriteriaKind(int kind) {
    return (kind >= kQueryExtractTexts && kind <= kQueryModifyExtractTexts) || kind >= kQueryModifyReplaceTexts;
}

bool FieldTextKind(int kind) { return kind == kQueryFieldTexts || kind == kQueryFieldTextFirst; }

// The references of the operation: the request's where it gives them,
// else the file's settings.
ErrCode RefsRead(const QueryRequest* request, int kind, Refs* refs) {
    if (request && request->hasInputs) {
        refs->inputs = request->inputs;
        refs->external = request->external;
    } else {
        refs->inputs = SettingRangesGet(kSettingInput);
        auto it = g_inputTables.find(FileCurrent());
        if (it != g_inputTables.end()) {
            for (FarAddr node : it->second) refs->external.push_back(node ? ConnTableOfNode(node) : nullptr);
            // A table whose connection has gone is no input at all.
            for (size_t i = 0; i < it->second.size(); ++i)
                if (it->second[i] && !refs->external[i]) return kErrDbInput;
        }
    }
    if (refs->external.size() > refs->inputs.size()) refs->inputs.resize(refs->external.size());
    refs->external.resize(refs->inputs.size(), nullptr);
    for (RangeRecord& r : refs->inputs) r = Ordered(r);

    const uint8_t form = request ? request->criteriaForm : kCriteriaFromSetting;
    if (kind == kQueryExtractHeader || TextCriteriaKind(kind)) {
        // These kinds read their criteria from the request alone.
        refs->notRange = true;
    } else if (form == kCriteriaRange) {
        refs->hasCriteria = true;
        refs->criteria = Ordered(request->criteria);
    } else if (form == kCriteriaFromSetting) {
        refs->hasCriteria = SettingRangeGet(kSettingCriteria, &refs->criteria);
        refs->criteria = Ordered(refs->criteria);
    } else {
        // A condition text or criteria texts given to a kind that reads a
        // range: no criteria.
        refs->notRange = true;
    }
    if (kind == kQueryExtractHeader) {
        refs->hasOutput = request && request->hasOutput;
        if (refs->hasOutput) refs->output = Ordered(request->output);
    } else if (request && request->hasOutput) {
        refs->hasOutput = true;
        refs->output = Ordered(request->output);
        refs->outputExternal = request->outputExternal;
    } else {
        refs->hasOutput = SettingRangeGet(kSettingOutput, &refs->output);
        refs->output = Ordered(refs->output);
    }
    return kErrOk;
}

// The input plan: a cursor delivering the matching records. Several
// tables are joined into a temporary table; Unique and aggregates read the
// records from a temporary table sorted by the output's plain fields.
ErrCode PlanBuild(Operation* op, const std::vector<DbFieldValue>& fields, CriteriaNode* tree) {
    DbPool* pool = op->pool.get();
    ErrCode rc = kErrOk;
    if (op->inputs.size() > 1) {
        rc = DbJoinPlan(pool, &op->cleanup, op->inputs, fields, tree, &op->plan);
        if (rc != kErrOk) return rc;
    } else {
        if ((rc = CursorOpen(pool, op->inputs, fields, tree, &op->plan)) != kErrOk) return rc;
        if ((rc = op->plan->tables.front()->cls->open(op->plan)) != kErrOk) return rc;
        if ((rc = op->plan->methods->begin(op->plan)) != kErrOk) return rc;
    }
    if (!op->aggregate && !IsUnique(op->kind)) return kErrOk;
    op->keys.clear();
    for (size_t i = 0; i < fields.size(); ++i)
        if ((fields[i].flags & kFieldOutput) && fields[i].flags <= 3) op->keys.push_back(i);

    Cursor* source = op->plan;
    if (!DbTableIsTemp(source->tables.front())) {
        // Its records into a temporary table, which can hold more than
        // memory would.
        DbTempTable* t = DbTempTableNew(source->values, &op->cleanup);
        std::vector<DbFieldValue> values = source->values;
        for (size_t i = 0; i < values.size(); ++i) values[i].field = t->fields[i].get();
        Cursor* temp = nullptr;
        if ((rc = DbTempCursorOpen(pool, t, values, nullptr, &temp)) != kErrOk) return rc;
        if ((rc = temp->methods->begin(temp)) != kErrOk) return rc;
        while ((rc = source->methods->nextMatch(source)) == kErrOk) {
            for (size_t i = 0; i < values.size(); ++i) {
                DbFieldValue& to = temp->values[i];
                const DbFieldValue& from = source->values[i];
                to.kind = from.kind;
                to.number = from.number;
                to.text = from.text;
                to.format = from.format;
                to.source = from.source;
            }
            if ((rc = temp->methods->append(temp)) != kErrOk) return rc;
        }
        if (rc != kErrDbNoRecord) return rc;
        if (source->inPass) source->methods->end(source);
        source->methods->destroy(source);
        op->plan = temp;
    }
    auto* t = static_cast<DbTempTable*>(op->plan->tables.front());
    t->keys.clear();
    for (size_t k : op->keys) t->keys.push_back({static_cast<uint16_t>(op->plan->values[k].field->column), false});
    if ((rc = DbTempSort(op->plan)) != kErrOk) return rc;
    return op->plan->methods->seek(op->plan, 0);
}

// Kind 9's output: a single cell widens to as many columns as the first
// input has fields (no further than the sheet's last column), the range is
// emptied and its first row names the input's fields as labels.
ErrCode HeaderOutput(Refs* refs, TableObject* input) {
    const RangeRecord& in = refs->inputs.front();
    RangeRecord& out = refs->output;
    // An outside table's fields are its catalogue's.
    std::vector<std::string> outsideNames;
    if (TableIsExternal(input)) {
        if (ErrCode rc = DbExtNameList(input)) return rc;
        outsideNames = DbExtTableEntry(input)->fieldNames;
    }
    const int fields = TableIsExternal(input) ? static_cast<int>(outsideNames.size())
                                              : static_cast<int>(AddrColumn(in.end) - AddrColumn(in.start) + 1);
    if (fields == 0) return kErrDbNoFields;
    if (out.start == out.end) {
        const int last = std::min<int>(kMaxColumn, static_cast<int>(AddrColumn(out.start)) + fields - 1);
        out.end = AddrMake(static_cast<uint32_t>(last), AddrRow(out.start), AddrSheet(out.start));
    }
    const int width = AddrColumn(out.end) - AddrColumn(out.start) + 1;
    for (uint32_t row = AddrRow(out.start); row <= AddrRow(out.end); ++row)
        for (uint32_t col = AddrColumn(out.start); col <= AddrColumn(out.end); ++col)
            if (CellErase(AddrMake(col, row, AddrSheet(out.start))) != kErrOk) return kErrDbNotAllowed;
    for (int i = 0; i < std::min(width, fields); ++i) {
        std::string name;
        if (!outsideNames.empty()) {
            name = outsideNames[static_cast<size_t>(i)];
        } else {
            ValPushCellAt(
                AddrMake(AddrColumn(in.start) + static_cast<uint32_t>(i), AddrRow(in.start), AddrSheet(in.start)));
            name = (ValTopTag() & kTagStringMask) ? ValStringAt(0) : "";
            ValDrop();
        }
        CellAddr a = AddrMake(AddrColumn(out.start) + static_cast<uint32_t>(i), AddrRow(out.start), AddrSheet(out.start));
        if (ErrCode rc = CellStoreText(a, name.c_str(), '\'')) return rc;
    }
    return kErrOk;
}

// Kinds 17 and 18 report one field of the first input: named, or for kind
// 18 a formula over the records computed per record.
ErrCode FieldTextList(const QueryRequest* request, Operation* op, std::vector<DbFieldValue>* fields) {
    FieldEntry* f = nullptr;
    ErrCode rc = FieldFind(request->field.c_str(), {op->inputs.front()}, &f);
    if (rc == kErrOk) {
        DbFieldValue v;
        v.field = f;
        v.flags = kFieldOutput;
        fields->push_back(v);
        return kErrOk;
    }
    if (op->kind == kQueryFieldTexts) return kErrDbNotAllowed;
    std::vector<uint8_t> code(kFormulaCodeBuffer);
    CompileResult result;
    const CellAddr at = op->inputs.front()->range.start;
    if (FormulaCompile(request->field.c_str(), at, code.data(), &result) != 0) return kErrDbNotAllowed;
    rc = QueryColumnsRelateCode(code.data(), result.codeLength, 0, op->inputs, fields, &op->columns);
    FormulaCodeRelease(code.data(), result.codeLength);
    if (rc != kErrOk) return rc;
    // A computed value is one record's; it cannot stand for a group.
    const QueryColumn& c = op->columns.list.front();
    if (!c.aggregate && (FileGetWord78(FileCurrent()) == kLastQueryUnique || op->columns.HasAggregates()))
        return kErrDbNotAllowed;
    op->aggregate = c.aggregate != 0;
    return kErrOk;
}

ErrCode Prepare(const QueryRequest* request, Operation* op) {
    const int kind = op->kind;
    const bool fieldText = FieldTextKind(kind);
    const bool needsOutput = NeedsOutput(kind) && !fieldText;
    if (RecalcIsAutomatic() && RecalcPending()) RecalcIfNeeded(false);

    Refs refs;
    ErrCode rc = RefsRead(request, kind, &refs);
    if (rc != kErrOk) return rc;
    // The outside tables' cursors read the kind to know what they serve.
    DbExtSetOperationKind(kind);
    const bool firstOutside = !refs.external.empty() && refs.external.front() != nullptr;
    if (!firstOutside) {
        rc = RefCheck(!refs.inputs.empty(), refs.inputs.empty() ? RangeRecord{} : refs.inputs.front(), kErrDbInput);
        if (rc != kErrOk) return rc;
    }
    if (refs.hasCriteria && !OneSheet(refs.criteria)) return kErrDbCriteriaRange;
    if (!refs.hasCriteria && !refs.notRange && kind != kQueryModifyInsert) return kErrDbCriteria;
    const bool checkOutput = needsOutput && !(kind == kQueryExtractHeader && !refs.hasOutput);
    const bool outputOutside = refs.outputExternal != nullptr;
    if (checkOutput && !outputOutside && (rc = RefCheck(refs.hasOutput, refs.output, kErrDbOutput)) != kErrOk)
        return rc;
    // Whether an input and the output are one table or share cells.
    auto overlapsOutput = [&](size_t i) {
        if (!checkOutput) return false;
        if (refs.external[i] || outputOutside) return QueryTablesOverlap(refs.external[i], refs.outputExternal) != 0;
        return QueryRangesOverlap(refs.inputs[i], refs.output) != 0;
    };
    if (overlapsOutput(0)) return kErrDbInputOutput;
    if (checkOutput && !outputOutside && refs.hasCriteria && QueryRangesOverlap(refs.criteria, refs.output))
        return kErrDbCriteriaOutput;
    if (!firstOutside && (rc = TableFieldNamesCheck(refs.inputs.front())) != kErrOk) return rc;
    for (size_t i = 1; i < refs.inputs.size(); ++i) {
        if (!needsOutput || kind == kQueryModifyExtract || kind == kQueryModifyExtractTexts) return kErrDbOneInput;
        if (!refs.external[i]) {
            if (!OneSheet(refs.inputs[i])) return kErrDbSeveralSheets;
            if ((rc = TableFieldNamesCheck(refs.inputs[i])) != kErrOk) return rc;
        }
        if (overlapsOutput(i)) return kErrDbInputOutput;
    }
    for (size_t i = 0; i < refs.inputs.size(); ++i) {
        TableObject* t = nullptr;
        if (refs.external[i]) {
            t = DbExtTableObjectNew(op->pool.get(), refs.external[i]);
            if (t == nullptr) return kErrDbInput;
        } else if ((rc = TableObjectNew(op->pool.get(), refs.inputs[i], &t)) != kErrOk) {
            return rc;
        }
        op->inputs.push_back(t);
    }
    if (kind == kQueryExtractHeader) {
        if (!refs.hasOutput) return kErrDbOutput;
        if ((rc = HeaderOutput(&refs, op->inputs.front())) != kErrOk) return rc;
    }
    std::vector<DbFieldValue> fields;
    if (fieldText) {
        if ((rc = FieldTextList(request, op, &fields)) != kErrOk) return rc;
    } else if (needsOutput) {
        if (outputOutside) {
            op->outputTable = DbExtTableObjectNew(op->pool.get(), refs.outputExternal);
            if (op->outputTable == nullptr) return kErrDbOutput;
        } else if ((rc = TableObjectNew(op->pool.get(), refs.output, &op->outputTable)) != kErrOk) {
            return rc;
        }
        bool unmatched = false;
        rc = op->outputTable->cls->fieldsBuild(op->outputTable, op->inputs, &fields, &unmatched);
        if (rc != kErrOk && rc != kErrDbNoFields) return rc;
        // Only a sheet output's header row can hold formulas of columns.
        ErrCode related = outputOutside ? kErrOk
                                        : QueryColumnsRelate(op->outputTable->range, op->inputs, &fields, &op->columns);
        if (related != kErrOk) return related;
        if (rc == kErrDbNoFields && op->columns.list.empty()) return rc;
        op->aggregate = op->columns.HasAggregates();
        // A computed column has no value of its own to tell duplicates or
        // groups apart by.
        if (op->aggregate || IsUnique(kind))
            for (const QueryColumn& c : op->columns.list)
                if (!c.aggregate) return kErrDbNotAllowed;
    }

    CriteriaNode* tree = nullptr;
    if (kind == kQueryExtractHeader) {
        // A condition for an external table's driver; a sheet table has no
        // way to read it, so it gives no records.
        if (request->criteriaForm != kCriteriaNative || TableIsSheet(op->inputs.front())) return kErrDbNoRecord;
        tree = op->pool->NewNode();
        tree->kind = 5;
        tree->code.assign(request->native.begin(), request->native.end());
    } else if (TextCriteriaKind(kind)) {
        if (request->criteriaForm == kCriteriaTexts) {
            rc = CriteriaFromTexts(op->pool.get(), op->inputs, request->texts.records.c_str(),
                                   request->texts.join.c_str(), &tree);
            if (rc != kErrOk) return rc;
        }
    } else if (refs.hasCriteria) {
        if ((rc = DbCriteriaFromRange(op->pool.get(), op->inputs, refs.criteria, &tree)) != kErrOk) return rc;
    }
    if ((rc = PlanBuild(op, fields, tree)) != kErrOk) return rc;
    if (!needsOutput) return kErrOk;

    std::vector<DbFieldValue> written = fields;
    QueryColumnsAppend(&op->columns, &written);
    if ((rc = CursorOpen(op->pool.get(), {op->outputTable}, written, nullptr, &op->output)) != kErrOk) return rc;
    op->output->isOutput = true;
    if ((rc = op->outputTable->cls->open(op->output)) != kErrOk) return rc;
    return op->output->methods->begin(op->output);
}

// Writes a record to the output: the plan's values and the output's
// computed and aggregate columns.
ErrCode Write(Operation* op, const std::vector<DbFieldValue>& values, bool countOnly) {
    ++op->count;
    if (countOnly) return kErrOk;
    if (op->columns.list.empty()) {
        op->output->values = values;
    } else {
        std::vector<DbFieldValue>& out = op->output->values;
        out.clear();
        out.reserve(values.size() + op->columns.list.size());
        out.assign(values.begin(), values.end());
        // A copy's text must point at its own copy of an owned text.
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i].text && values[i].text == values[i].owned.c_str()) out[i].text = out[i].owned.c_str();
        QueryColumnsAppend(&op->columns, &out);
    }
    return op->output->methods->append(op->output);
}

// Whether two records fall together: equal on every key in the order
// that sorted them.
bool SameGroup(const Operation* op, const std::vector<DbFieldValue>& a, const std::vector<DbFieldValue>& b) {
    for (size_t k : op->keys)
        if (DbValueOrder(a[k], b[k]) != 0) return false;
    return true;
}

// Extract writes each matching record. Unique writes each combination of
// the output fields once; with aggregate columns each group of records
// equal on the plain output fields becomes one record. Both read the
// records sorted by those fields, and tell duplicates and groups by the
// same comparison that sorted them.
ErrCode RecordLoop(Operation* op, bool countOnly) {
    Cursor* plan = op->plan;
    Cursor* out = op->output;
    ErrCode rc = out->methods->writeMode(out, 0);
    if (rc != kErrOk) return rc;
    const bool unique = IsUnique(op->kind);
    // A copy, not the plan's values: those point into the record block,
    // which the next read changes.
    std::vector<DbFieldValue> snapshot;
    bool haveSnapshot = false;
    while ((rc = plan->methods->nextMatch(plan)) == kErrOk) {
        if (op->aggregate) {
            if (haveSnapshot && !SameGroup(op, snapshot, plan->values)) {
                QueryColumnsFinish(&op->columns);
                if ((rc = Write(op, snapshot, countOnly)) != kErrOk) break;
                haveSnapshot = false;
            }
            if (!haveSnapshot) {
                DbFieldListCopy(plan->values, &snapshot);
                haveSnapshot = true;
                QueryColumnsReset(&op->columns);
            }
            QueryColumnsAccumulate(&op->columns, plan->values);
            continue;
        }
        if (unique) {
            if (haveSnapshot && SameGroup(op, snapshot, plan->values)) continue;
            DbFieldListCopy(plan->values, &snapshot);
            haveSnapshot = true;
        }
        QueryColumnsCompute(&op->columns, plan->values);
        if ((rc = Write(op, plan->values, countOnly)) != kErrOk) break;
    }
    if ((rc == kErrDbNoRecord || rc == kErrOk) && op->aggregate && haveSnapshot) {
        QueryColumnsFinish(&op->columns);
        ErrCode last = Write(op, snapshot, countOnly);
        if (last != kErrOk) rc = last;
    }
    ErrCode end = out->methods->writeMode(out, 1);
    if (rc == kErrDbNoRecord || rc == kErrOk) rc = end;
    return rc;
}

ErrCode DeleteRecords(Operation* op) {
    Cursor* plan = op->plan;
    ErrCode rc = plan->methods->writeMode(plan, 0);
    if (rc != kErrOk) return rc;
    const uint16_t caps = plan->tables.front()->cls->caps();
    if (caps & kCapDeleteMatching) {
        rc = plan->methods->deleteMatching(plan);
        op->count = static_cast<uint32_t>(plan->deleted);
        // A bulk delete does not count what it removed.
        g_resultCount = -1;
    } else if (caps & kCapDeleteCurrent) {
        while ((rc = plan->methods->nextMatch(plan)) == kErrOk) {
            if ((rc = plan->methods->deleteCurrent(plan)) != kErrOk) break;
            ++op->count;
        }
        if (rc == kErrDbNoRecord) rc = kErrOk;
    } else {
        rc = kErrDbCannotDelete;
    }
    ErrCode end = plan->methods->writeMode(plan, 1);
    return rc != kErrOk ? rc : end;
}

// Whether a label would read as something else when taken back as typed:
// a number, or a text starting the way a value starts.
bool NeedsQuotes(const char* text) {
    const size_t n = std::strlen(text);
    if (n >= 2 && text[0] == '"' && text[n - 1] == '"') return true;
    if (std::strchr("0123456789+-.(@#$=", text[0]) != nullptr) return true;
    char* end = nullptr;
    std::strtod(text, &end);
    return end != text && *end == 0;
}

// The reported field of the current record as text; empty when there is
// nothing to report. False when the text would be too long.
bool RecordText(const DbFieldValue& v, std::string* out) {
    out->clear();
    const uint32_t word = v.source != kAddrNone ? CellAttrWordGet(v.source) : v.format;
    switch (v.kind) {
        case kDbNumber: {
            // The formats a driver's values arrive with read as their
            // nearest sheet formats.
            uint32_t w = word;
            const uint32_t low = w & 0x7F;
            if (low == 0x7F) w = (w & ~0xFFu) | 0x71;
            else if (low == 0x73 || low == 0x74) w = (w & ~0x7Fu) | 0x72;
            else if (low == 0x7A) w = (w & ~0x7Fu) | 0x79;
            char buf[kNumTextMax + 1] = {};
            ValPushLongDouble(v.number);
            const int length = NumberFormatText(nullptr, 40, buf, true, 0, w);
            out->assign(buf, static_cast<size_t>(std::max(0, length)));
            return true;
        }
        case kDbLabel:
        case kDbString: {
            if ((word & 0x7F) == 0x76) return true;  // hidden
            const char* t = v.text ? v.text : "";
            *out = NeedsQuotes(t) && *t ? "\"" + std::string(t) + "\"" : std::string(t);
            return out->size() <= kQueryRecordTextMax;
        }
        case kDbErr:
        case kDbNa: {
            const char* t = ResTextById(v.kind == kDbErr ? 1804 : 1805);
            *out = "@" + std::string(t ? t : "", 0, 8);
            return true;
        }
        default: return true;
    }
}

// Kinds 17 and 18: the field of each matching record (18: of the first)
// to the caller's callback, until it clears its continue flag.
ErrCode RecordTexts(Operation* op, const QueryRequest* request) {
    Cursor* plan = op->plan;
    const uint16_t report = op->kind == kQueryFieldTexts ? 3 : 4;
    const bool computed = !op->columns.list.empty();
    uint16_t more = 1;
    ErrCode rc = kErrOk;
    auto send = [&](const DbFieldValue& v) -> ErrCode {
        std::string text;
        if (!RecordText(v, &text) || text.empty()) return kErrOk;
        if (request->texts.record) {
            uint16_t status = request->texts.record(request->texts.context, 0, report, text.c_str(), v.kind, &more);
            if (status != 0) return status;
        }
        if (!more || op->kind == kQueryFieldTextFirst) return kErrDbOutputFull;
        return kErrOk;
    };
    if (computed && op->aggregate) {
        QueryColumnsReset(&op->columns);
        while ((rc = plan->methods->nextMatch(plan)) == kErrOk) QueryColumnsAccumulate(&op->columns, plan->values);
        if (rc != kErrDbNoRecord) return rc;
        QueryColumnsFinish(&op->columns);
        rc = send(op->columns.list.front().result);
        return rc == kErrOk ? kErrDbNoRecord : rc;
    }
    std::vector<DbFieldValue> previous;
    bool havePrevious = false;
    while ((rc = plan->methods->nextMatch(plan)) == kErrOk) {
        if (IsUnique(op->kind)) {
            if (havePrevious && SameGroup(op, previous, plan->values)) continue;
            DbFieldListCopy(plan->values, &previous);
            havePrevious = true;
        }
        if (computed) QueryColumnsCompute(&op->columns, plan->values);
        const DbFieldValue& v = computed ? op->columns.list.front().result : plan->values.front();
        if ((rc = send(v)) != kErrOk) return rc;
    }
    return rc;
}

ErrCode Run(QueryRequest* request, uint16_t code, int kind) {
    g_resultCount = 0;
    if (kind != kQueryExtractHeader && kind != kQueryFieldTexts && kind != kQueryFieldTextFirst) {
        if (ErrCode rc = FileSetWord78(FileCurrent(), code)) return rc;
    }
    if (!request && (kind == kQueryFindRequest || kind == kQueryFindTexts)) return kErrDbNoRequest;
    if (g_running) return kErrDbBusy;
    g_running = true;
    Operation op;
    op.kind = kind;
    const bool countOnly = request && request->countOnly;
    ErrCode rc = Prepare(request, &op);
    if (rc == kErrOk) {
        switch (kind) {
            case kQueryExtract:
            case kQueryUnique:
            case kQueryExtractHeader:
            case kQueryExtractTexts:
            case kQueryUniqueTexts:
                rc = RecordLoop(&op, countOnly);
                if (op.outputTable && TableIsExternal(op.outputTable))
                    rc = DbExtAfterChange(rc, TableDatabaseOf(op.outputTable));
                break;
            case kQueryFieldTexts:
            case kQueryFieldTextFirst:
                rc = RecordTexts(&op, request);
                break;
            case kQueryDelete:
            case kQueryDeleteTexts:
                rc = DeleteRecords(&op);
                // The rows of an outside table go in one transaction: a
                // failure part way takes back what was deleted.
                if (TableIsExternal(op.inputs.front()))
                    rc = DbExtAfterChange(rc, TableDatabaseOf(op.inputs.front()));
                break;
            case kQueryFindRequest:
            case kQueryFindTexts:
                // The found record is the first match; its table's range
                // goes back to the caller.
                rc = op.plan->methods->nextMatch(op.plan);
                if (rc == kErrOk) {
                    op.count = 1;
                    request->found = op.plan->range;
                }
                break;
            case kQueryNothing:
                break;
            default:
                // Find mode, the Modify steps and the request forms with
                // criteria texts are not run over sheets yet.
                rc = kErrDbNotSupported;
                break;
        }
    }
    if (request) request->count = g_resultCount == -1 ? 0 : op.count;
    if (g_resultCount != -1) g_resultCount = static_cast<int32_t>(op.count);
    DbExtSetOperationKind(0);
    g_running = false;
    if (rc == kErrDbNoRecord) rc = FileGetWord78(FileCurrent()) == kLastQueryFind ? 2 : kErrOk;
    return rc;
}

uint16_t EventOf(int kind) {
    switch (kind) {
        case kQueryExtract:
        case kQueryExtractTexts: return kEventQueryExtract;
        case kQueryFind:
        case kQueryFindRequest:
        case kQueryFindTexts: return kEventQueryFind;
        case kQueryUnique:
        case kQueryUniqueTexts: return kEventQueryUnique;
        case kQueryDelete:
        case kQueryDeleteTexts: return kEventQueryDelete;
        default: return 0;
    }
}

}  // namespace

ErrCode QueryOperation(uint32_t operation, QueryRequest* request) {
    const int kind = static_cast<int>(operation >> 16);
    const uint16_t code = static_cast<uint16_t>(operation & 0xFFFF);
    if (kind < kQueryExtract || kind > kQueryFieldTextFirst) return kErrDbNotSupported;
    // The Modify steps start from their own commands, with their own events.
    if ((kind >= kQueryModifyReplace && kind <= kQueryModifyExtract) || kind == kQueryModifyExtractTexts ||
        kind == kQueryModifyReplaceTexts)
        return kErrDbNotSupported;
    // Find mode keeps its cursor past the operation and brackets its own
    // events.
    if (kind == kQueryFind) return QueryFindMode(request);
    const uint16_t event = EventOf(kind);
    if (event == 0) return Run(request, code, kind);
    if (EventBeforeBit(event)) {
        uint16_t answer = EventNotify(event, request);
        if (answer == 1) return kErrOk;
        if (answer) return answer;
    }
    ErrCode rc = Run(request, code, kind);
    return EventAfterBit(event) ? EventNotifyPost(event, rc, request) : rc;
}

ErrCode QueryFind() { return QueryOperation(QueryOpWord(kQueryFind, kLastQueryFind), nullptr); }
ErrCode QueryExtract() { return QueryOperation(QueryOpWord(kQueryExtract, kLastQueryExtract), nullptr); }
ErrCode QueryUnique() { return QueryOperation(QueryOpWord(kQueryUnique, kLastQueryUnique), nullptr); }
ErrCode QueryDelete() { return QueryOperation(QueryOpWord(kQueryDelete, kLastQueryDelete), nullptr); }

int QueryRepeat() {
    switch (FileGetWord78(FileCurrent())) {
        case kLastQueryExtract: return QueryExtract();
        case kLastQueryUnique: return QueryUnique();
        case kLastQueryFind:
        case kLastQueryDelete:
        case kLastQueryModify: return 2;
        default: return -1;
    }
}

ErrCode QueryReset() {
    if (EventBeforeBit(kEventQueryReset)) {
        uint16_t answer = EventNotify(kEventQueryReset);
        if (answer == 1) return kErrOk;
        if (answer) return answer;
    }
    g_resultCount = 0;
    g_inputTables.erase(FileCurrent());
    ErrCode rc = SettingRangesDrop(kSettingInput);
    if (rc == kErrOk) rc = SettingRangeDrop(kSettingOutput);
    if (rc == kErrOk) rc = SettingRangeDrop(kSettingCriteria);
    if (rc == kErrOk) rc = FileSetWord78(FileCurrent(), 0);
    // The ranges a pending modify came from are forgotten with it.
    if (rc == kErrOk) rc = ModifyCancel();
    return EventAfterBit(kEventQueryReset) ? EventNotifyPost(kEventQueryReset, rc) : rc;
}

ErrCode QueryRangesSet(const std::vector<RangeRecord>* inputs, const RangeRecord* criteria,
                       const RangeRecord* output) {
    if (inputs) {
        g_inputTables.erase(FileCurrent());
        ErrCode rc = SettingRangesDrop(kSettingInput);
        if (rc != kErrOk) return rc;
        if (!inputs->empty()) {
            int set = SettingRangesSetList(kSettingInput, inputs->data(), inputs->size());
            if (set > 0) return static_cast<ErrCode>(set);
        }
    }
    if (criteria) {
        if (ErrCode rc = SettingRangeSet(kSettingCriteria, *criteria)) return rc;
    }
    if (output) {
        if (ErrCode rc = SettingRangeSet(kSettingOutput, *output)) return rc;
    }
    return kErrOk;
}

bool QueryInputsGet(std::vector<RangeRecord>* inputs) {
    *inputs = SettingRangesGet(kSettingInput);
    return !inputs->empty();
}

bool QueryCriteriaGet(RangeRecord* criteria) { return SettingRangeGet(kSettingCriteria, criteria); }

bool QueryOutputGet(RangeRecord* output) { return SettingRangeGet(kSettingOutput, output); }

int QueryRangesOverlap(const RangeRecord& a, const RangeRecord& b) {
    RangeRecord x = Ordered(a), y = Ordered(b);
    auto apart = [](uint32_t lo1, uint32_t hi1, uint32_t lo2, uint32_t hi2) { return hi1 < lo2 || hi2 < lo1; };
    if (apart(AddrSheet(x.start), AddrSheet(x.end), AddrSheet(y.start), AddrSheet(y.end))) return 0;
    if (apart(AddrColumn(x.start), AddrColumn(x.end), AddrColumn(y.start), AddrColumn(y.end))) return 0;
    if (apart(AddrRow(x.start), AddrRow(x.end), AddrRow(y.start), AddrRow(y.end))) return 0;
    return 1;
}

int QueryTablesOverlap(const TableEntry* a, const TableEntry* b) {
    if (a == nullptr || b == nullptr) return 0;
    if (a == b) return 1;
    return a->parent == b->parent && a->parent != nullptr && a->owner == b->owner && a->table == b->table ? 1 : 0;
}

void QueryInputTablesSet(const std::vector<FarAddr>& nodes) {
    bool any = false;
    for (FarAddr n : nodes) any = any || n != 0;
    if (any) g_inputTables[FileCurrent()] = nodes;
    else g_inputTables.erase(FileCurrent());
}

std::vector<FarAddr> QueryInputTablesGet() {
    auto it = g_inputTables.find(FileCurrent());
    return it == g_inputTables.end() ? std::vector<FarAddr>{} : it->second;
}

TableEntry* QueryOutsideTableOfNode(FarAddr node) {
    if (node == 0) return nullptr;
    if (TableEntry* t = ConnTableOfNode(node)) return t;
    return RefNodeKind(node) == kNodeNameRef ? ConnTableOfNode(RefNodeTarget(node)) : nullptr;
}

int32_t QueryResultCount() { return g_resultCount; }

int32_t QueryResultCountSet(int32_t count) { return g_resultCount = count; }
