// The query operations over sheet tables.
#include "database/query/ops.h"

#include <algorithm>
#include <memory>

#include "calc/engine/valstack.h"
#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "database/criteria/fieldvalue.h"
#include "database/criteria/tree.h"
#include "database/tables/pool.h"
#include "database/tables/table.h"
#include "frame/modes/settings.h"
#include "model/recalc/recalc.h"

namespace {

// The settings' hidden names: the input list writes its position over the
// first letter.
constexpr char kSettingInput[kSettingNameBytes] = {kSettingNameLead, 'Q', 'I', 'N', 0};
constexpr char kSettingCriteria[kSettingNameBytes] = {kSettingNameLead, 'Q', 'C', 'R', 0};
constexpr char kSettingOutput[kSettingNameBytes] = {kSettingNameLead, 'Q', 'O', 'U', 0};

int32_t g_resultCount = 0;
bool g_running = false;

bool NeedsOutput(int kind) {
    return !(kind == kQueryFind || kind == kQueryDelete || kind == kQueryFindRequest || kind == kQueryFindTexts ||
             kind == kQueryDeleteTexts);
}

bool IsUnique(int kind) { return kind == kQueryUnique || kind == kQueryUniqueTexts; }

bool OneSheet(const RangeRecord& r) { return AddrSheet(r.start) == AddrSheet(r.end); }

RangeRecord Ordered(RangeRecord r) {
    RangeOrderCorners(&r);
    return r;
}

// A table's checks: present, on one sheet.
ErrCode RefCheck(bool present, const RangeRecord& r, ErrCode missing) {
    if (!present) return missing;
    if (!OneSheet(r)) return kErrDbSeveralSheets;
    return kErrOk;
}

// The order of two field values for sorting: blanks first, then numbers,
// then texts in the same comparison that decides their equality, then ERR
// and NA.
int KindRank(uint8_t kind) {
    switch (kind) {
        case kDbBlank: return 0;
        case kDbNumber: return 1;
        case kDbLabel:
        case kDbString: return 2;
        case kDbErr: return 3;
        default: return 4;
    }
}

int ValueOrder(const DbFieldValue& a, const DbFieldValue& b) {
    int ra = KindRank(a.kind), rb = KindRank(b.kind);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 1) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    if (ra != 2) return 0;
    ValPushStrConst(a.text ? a.text : "");
    ValPushStrConst(b.text ? b.text : "");
    int c = ValCompare(0);
    ValDrop2();
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// What one operation builds; the pool owns the objects, the cursors close
// when the operation ends, whichever way it ends.
struct Operation {
    int kind = 0;
    std::unique_ptr<DbPool> pool = std::make_unique<DbPool>();
    Cursor* mark = nullptr;
    std::vector<TableObject*> inputs;
    TableObject* outputTable = nullptr;
    Cursor* plan = nullptr;
    Cursor* output = nullptr;
    uint32_t count = 0;

    Operation() : mark(CursorsHead()) {}
    ~Operation() { CursorsCloseAbove(mark); }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
};

struct Refs {
    std::vector<RangeRecord> inputs;
    bool hasCriteria = false;
    RangeRecord criteria;
    bool hasOutput = false;
    RangeRecord output;
};

// The references of the operation: the request's where it gives them,
// else the file's settings.
ErrCode RefsRead(const QueryRequest* request, int kind, Refs* refs) {
    if (request && request->hasInputs) refs->inputs = request->inputs;
    else refs->inputs = SettingRangesGet(kSettingInput);
    for (RangeRecord& r : refs->inputs) r = Ordered(r);

    const uint8_t form = request ? request->criteriaForm : kCriteriaFromSetting;
    if (form == kCriteriaRange) {
        refs->hasCriteria = true;
        refs->criteria = Ordered(request->criteria);
    } else if (form == kCriteriaFromSetting) {
        refs->hasCriteria = SettingRangeGet(kSettingCriteria, &refs->criteria);
        refs->criteria = Ordered(refs->criteria);
    } else {
        // Criteria texts and native conditions need the criteria library
        // and external tables.
        return kErrDbNotSupported;
    }
    (void)kind;
    if (request && request->hasOutput) {
        refs->hasOutput = true;
        refs->output = Ordered(request->output);
    } else {
        refs->hasOutput = SettingRangeGet(kSettingOutput, &refs->output);
        refs->output = Ordered(refs->output);
    }
    return kErrOk;
}

ErrCode Prepare(const QueryRequest* request, Operation* op) {
    const int kind = op->kind;
    const bool needsOutput = NeedsOutput(kind);
    if (RecalcIsAutomatic() && RecalcPending()) RecalcIfNeeded(false);

    Refs refs;
    ErrCode rc = RefsRead(request, kind, &refs);
    if (rc != kErrOk) return rc;
    rc = RefCheck(!refs.inputs.empty(), refs.inputs.empty() ? RangeRecord{} : refs.inputs.front(), kErrDbInput);
    if (rc != kErrOk) return rc;
    if (refs.hasCriteria && !OneSheet(refs.criteria)) return kErrDbCriteriaRange;
    if (!refs.hasCriteria && kind != kQueryModifyInsert) return kErrDbCriteria;
    if (needsOutput && (rc = RefCheck(refs.hasOutput, refs.output, kErrDbOutput)) != kErrOk) return rc;
    if (needsOutput && QueryRangesOverlap(refs.inputs.front(), refs.output)) return kErrDbInputOutput;
    if (needsOutput && refs.hasCriteria && QueryRangesOverlap(refs.criteria, refs.output)) return kErrDbCriteriaOutput;
    if ((rc = TableFieldNamesCheck(refs.inputs.front())) != kErrOk) return rc;
    for (size_t i = 1; i < refs.inputs.size(); ++i) {
        if (!needsOutput) return kErrDbOneInput;
        if (!OneSheet(refs.inputs[i])) return kErrDbSeveralSheets;
        if ((rc = TableFieldNamesCheck(refs.inputs[i])) != kErrOk) return rc;
        if (QueryRangesOverlap(refs.inputs[i], refs.output)) return kErrDbInputOutput;
    }
    // Records joined across several tables are not run over sheets yet.
    if (refs.inputs.size() > 1) return kErrDbNotSupported;

    for (const RangeRecord& r : refs.inputs) {
        TableObject* t = nullptr;
        if ((rc = TableObjectNew(op->pool.get(), r, &t)) != kErrOk) return rc;
        op->inputs.push_back(t);
    }
    std::vector<DbFieldValue> fields;
    if (needsOutput) {
        if ((rc = TableObjectNew(op->pool.get(), refs.output, &op->outputTable)) != kErrOk) return rc;
        bool unmatched = false;
        rc = op->outputTable->cls->fieldsBuild(op->outputTable, op->inputs, &fields, &unmatched);
        if (rc != kErrOk) return rc;
    }

    CriteriaNode* tree = nullptr;
    if (refs.hasCriteria && (rc = DbCriteriaFromRange(op->pool.get(), op->inputs, refs.criteria, &tree)) != kErrOk)
        return rc;
    if ((rc = CursorOpen(op->pool.get(), op->inputs, fields, tree, &op->plan)) != kErrOk) return rc;
    if ((rc = op->plan->tables.front()->cls->open(op->plan)) != kErrOk) return rc;
    if ((rc = op->plan->methods->begin(op->plan)) != kErrOk) return rc;
    if (!needsOutput) return kErrOk;

    if ((rc = CursorOpen(op->pool.get(), {op->outputTable}, fields, nullptr, &op->output)) != kErrOk) return rc;
    op->output->isOutput = true;
    if ((rc = op->outputTable->cls->open(op->output)) != kErrOk) return rc;
    return op->output->methods->begin(op->output);
}

// Writes the plan's current record (or a kept copy) to the output.
ErrCode Write(Operation* op, const std::vector<DbFieldValue>& values, bool countOnly) {
    ++op->count;
    if (countOnly) return kErrOk;
    op->output->values = values;
    return op->output->methods->append(op->output);
}

// Extract writes each matching record; Unique writes each combination of
// the output fields once, in their order, equal values decided by the one
// comparison that also orders them.
ErrCode RecordLoop(Operation* op, bool countOnly) {
    Cursor* plan = op->plan;
    Cursor* out = op->output;
    ErrCode rc = out->methods->writeMode(out, 0);
    if (rc != kErrOk) return rc;
    std::vector<std::vector<DbFieldValue>> kept;
    while ((rc = plan->methods->nextMatch(plan)) == kErrOk) {
        if (!IsUnique(op->kind)) {
            if ((rc = Write(op, plan->values, countOnly)) != kErrOk) break;
            continue;
        }
        kept.emplace_back();
        DbFieldListCopy(plan->values, &kept.back());
    }
    if (rc == kErrDbNoRecord && IsUnique(op->kind)) {
        rc = kErrOk;
        std::vector<size_t> keys;
        for (size_t i = 0; i < plan->values.size(); ++i)
            if (plan->values[i].flags & kFieldOutput) keys.push_back(i);
        std::stable_sort(kept.begin(), kept.end(), [&](const auto& a, const auto& b) {
            for (size_t k : keys)
                if (int c = ValueOrder(a[k], b[k])) return c < 0;
            return false;
        });
        const std::vector<DbFieldValue>* previous = nullptr;
        for (const auto& record : kept) {
            if (previous && DbRecordsFirstDiff(*previous, record, keys) < 0) continue;
            previous = &record;
            if ((rc = Write(op, record, countOnly)) != kErrOk) break;
        }
        if (rc == kErrOk) rc = kErrDbNoRecord;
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
                rc = RecordLoop(&op, countOnly);
                break;
            case kQueryDelete:
                rc = DeleteRecords(&op);
                break;
            case kQueryFindRequest:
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
    ErrCode rc = SettingRangesDrop(kSettingInput);
    if (rc == kErrOk) rc = SettingRangeDrop(kSettingOutput);
    if (rc == kErrOk) rc = SettingRangeDrop(kSettingCriteria);
    if (rc == kErrOk) rc = FileSetWord78(FileCurrent(), 0);
    return EventAfterBit(kEventQueryReset) ? EventNotifyPost(kEventQueryReset, rc) : rc;
}

ErrCode QueryRangesSet(const std::vector<RangeRecord>* inputs, const RangeRecord* criteria,
                       const RangeRecord* output) {
    if (inputs) {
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

int32_t QueryResultCount() { return g_resultCount; }

int32_t QueryResultCountSet(int32_t count) { return g_resultCount = count; }
