// Find mode and the Modify commands.
//
// A pass here is what a query operation builds (table objects, criteria,
// cursors in one scratch pool), but it may outlive the command: the find
// cursor stays open while find mode lasts, and a pending modify keeps the
// keys of the records it copied. Whatever stays is taken out of the list
// of open cursors, so that no other operation's clean-up closes it, and it
// is closed here when the mode or the modify ends.
//
// Modify also works over an outside table. Its records have no cells: the
// key of an extracted record is its place among the rows the driver
// delivered, and Replace writes each edited row over the row the driver
// holds current at that place, by the row's identity. The rows a Replace or
// an Insert changes go in one transaction, which a failure part way takes
// back whole.
#include "database/find/find.h"

#include <memory>
#include <vector>

#include "core/app/errors.h"
#include "core/app/hooks.h"
#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "database/criteria/fieldvalue.h"
#include "database/connect/registry.h"
#include "database/criteria/tree.h"
#include "database/external/driver.h"
#include "database/query/ops.h"
#include "database/tables/pool.h"
#include "database/tables/table.h"
#include "display/display.h"
#include "display/nav/moves.h"
#include "display/nav/pointer.h"
#include "display/select/selection.h"
#include "display/views.h"
#include "frame/keys/keycodes.h"
#include "model/attrs/attrs.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"
#include "platform/win.h"

namespace {

constexpr ErrCode kErrModifyNotPending = 9311;
constexpr ErrCode kErrModifyNothing = 9312;
constexpr ErrCode kErrModifyMismatch = 9327;
constexpr ErrCode kErrOutputBeyondSheet = 9330;
// A table that cannot replace or insert records answers as one that cannot
// delete them: one message for what the table's class does not do.
constexpr ErrCode kErrTableCannot = kErrDbCannotDelete;

// The second codes the key translation gives Home, End and the arrows.
bool KeyIs(uint16_t code, uint16_t first, uint16_t second) { return code == first || code == second; }

RangeRecord Ordered(RangeRecord r) {
    RangeOrderCorners(&r);
    return r;
}

bool OneSheet(const RangeRecord& r) { return AddrSheet(r.start) == AddrSheet(r.end); }

// One pass over the input table, and over the output range when the
// command needs one. Its cursors close with it unless they were taken out
// of the open list.
struct Pass {
    std::unique_ptr<DbPool> pool = std::make_unique<DbPool>();
    Cursor* mark = CursorsHead();
    TableObject* input = nullptr;
    TableObject* outputTable = nullptr;
    Cursor* plan = nullptr;
    RangeRecord output;
    bool hasOutput = false;
    // The database of an outside input table (null: a sheet table).
    DatabaseEntry* database = nullptr;

    Pass() = default;
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    ~Pass() {
        Close();
        DbExtSetOperationKind(0);
    }
    void Close() {
        if (pool) CursorsCloseAbove(mark);
    }
};

// The input table, the criteria and the output: a request's where it gives
// them, else the file's query settings. Criteria are optional where the
// command reads every record. The kind tells an outside table's cursors
// what they serve; where the kind is 0 the command takes sheet tables only.
ErrCode PassPrepare(const QueryRequest* request, int kind, bool withOutput, bool criteriaNeeded, Pass* p) {
    if (RecalcIsAutomatic() && RecalcPending()) RecalcIfNeeded(false);
    std::vector<RangeRecord> inputs;
    std::vector<TableEntry*> outside;
    if (request && request->hasInputs) {
        inputs = request->inputs;
        outside = request->external;
    } else {
        QueryInputsGet(&inputs);
        for (FarAddr node : QueryInputTablesGet()) {
            TableEntry* t = node ? ConnTableOfNode(node) : nullptr;
            // A table whose connection has gone is no input at all.
            if (node && !t) return kErrDbInput;
            outside.push_back(t);
        }
    }
    if (outside.size() > inputs.size()) inputs.resize(outside.size());
    outside.resize(inputs.size(), nullptr);
    if (inputs.empty()) return kErrDbInput;
    if (inputs.size() > 1) return kErrDbOneInput;
    TableEntry* const table = outside.front();
    if (table && kind == 0) return kErrDbNotSupported;
    const RangeRecord input = Ordered(inputs.front());
    if (!table && !OneSheet(input)) return kErrDbSeveralSheets;

    RangeRecord criteria;
    bool hasCriteria = false;
    // A command that reads every record takes no criteria at all.
    if (criteriaNeeded) {
        const uint8_t form = request ? request->criteriaForm : kCriteriaFromSetting;
        if (form == kCriteriaRange) {
            hasCriteria = true;
            criteria = Ordered(request->criteria);
        } else if (form == kCriteriaFromSetting) {
            hasCriteria = QueryCriteriaGet(&criteria);
            criteria = Ordered(criteria);
        } else {
            return kErrDbNotSupported;
        }
    }
    if (hasCriteria && !OneSheet(criteria)) return kErrDbCriteriaRange;
    if (!hasCriteria && criteriaNeeded) return kErrDbCriteria;

    if (withOutput) {
        if (request && request->hasOutput) {
            p->hasOutput = true;
            p->output = Ordered(request->output);
        } else {
            p->hasOutput = QueryOutputGet(&p->output);
            p->output = Ordered(p->output);
        }
        if (!p->hasOutput) return kErrDbOutput;
        if (!OneSheet(p->output)) return kErrDbSeveralSheets;
        if (!table && QueryRangesOverlap(input, p->output)) return kErrDbInputOutput;
        if (hasCriteria && QueryRangesOverlap(criteria, p->output)) return kErrDbCriteriaOutput;
    }
    ErrCode rc = kErrOk;
    DbExtSetOperationKind(kind);
    if (table) {
        p->input = DbExtTableObjectNew(p->pool.get(), table);
        if (p->input == nullptr) return kErrDbInput;
        p->database = DatabaseOf(table);
    } else {
        if ((rc = TableFieldNamesCheck(input)) != kErrOk) return rc;
        if ((rc = TableObjectNew(p->pool.get(), input, &p->input)) != kErrOk) return rc;
    }
    std::vector<DbFieldValue> fields;
    if (withOutput) {
        if ((rc = TableObjectNew(p->pool.get(), p->output, &p->outputTable)) != kErrOk) return rc;
        bool unmatched = false;
        rc = p->outputTable->cls->fieldsBuild(p->outputTable, {p->input}, &fields, &unmatched);
        if (rc != kErrOk) return rc;
    }
    CriteriaNode* tree = nullptr;
    if (hasCriteria && (rc = DbCriteriaFromRange(p->pool.get(), {p->input}, criteria, &tree)) != kErrOk) return rc;
    if ((rc = CursorOpen(p->pool.get(), {p->input}, fields, tree, &p->plan)) != kErrOk) return rc;
    if ((rc = p->input->cls->open(p->plan)) != kErrOk) return rc;
    return p->plan->methods->begin(p->plan);
}

// A cursor over a range as a table of its own: its header names the fields
// and every row below is a record, read in full.
ErrCode ReaderOpen(Pass* p, const RangeRecord& range, Cursor** out) {
    TableObject* t = nullptr;
    ErrCode rc = TableObjectNew(p->pool.get(), range, &t);
    if (rc != kErrOk) return rc;
    std::vector<DbFieldValue> values;
    const int columns = AddrColumn(range.end) - AddrColumn(range.start) + 1;
    for (int col = 0; col < columns; ++col) {
        std::string name;
        if (t->cls->fieldName(t, col, &name) != kErrOk) continue;
        FieldEntry* f = nullptr;
        if (t->cls->fieldFind(t, 0, name.c_str(), &f) != kErrOk) continue;
        DbFieldValue v;
        v.field = f;
        values.push_back(v);
    }
    if (values.empty()) return kErrDbNoFields;
    if ((rc = CursorOpen(p->pool.get(), {t}, values, nullptr, out)) != kErrOk) return rc;
    if ((rc = t->cls->open(*out)) != kErrOk) return rc;
    return (*out)->methods->begin(*out);
}

// The values of a read output row bound to the input's fields of the same
// names, to be written in the input's own columns with its own formats.
std::vector<DbFieldValue> BindToInput(const Cursor* reader, TableObject* input, bool* anyData) {
    std::vector<DbFieldValue> out;
    // The copies keep their texts: no copy moves once made.
    out.reserve(reader->values.size());
    *anyData = false;
    for (const DbFieldValue& v : reader->values) {
        FieldEntry* f = nullptr;
        if (FieldFind(v.field->name.c_str(), {input}, &f) != kErrOk) continue;
        DbFieldValue& w = out.emplace_back();
        DbFieldCopy(v, &w);
        w.field = f;
        w.flags = kFieldOutput;
        w.column = -1;
        // A driver tells dates by the format the value came with.
        if (w.source != kAddrNone) w.format = CellAttrWordGet(w.source);
        w.source = kAddrNone;
        if (w.kind != kDbBlank) *anyData = true;
    }
    return out;
}

// The rows of a reader holding data: trailing blank rows are no records.
ErrCode ReaderRows(Cursor* reader, std::vector<std::vector<DbFieldValue>>* rows, std::vector<bool>* data) {
    ErrCode rc;
    while ((rc = reader->methods->nextMatch(reader)) == kErrOk) {
        rows->emplace_back();
        DbFieldListCopy(reader->values, &rows->back());
        bool any = false;
        for (const DbFieldValue& v : reader->values) any = any || v.kind != kDbBlank;
        data->push_back(any);
    }
    if (rc != kErrDbNoRecord) return rc;
    while (!data->empty() && !data->back()) {
        data->pop_back();
        rows->pop_back();
    }
    return kErrOk;
}

// Each record is a row of the table; its first cell and its width.
CellAddr RecordCell(const Cursor* c) {
    return AddrMake(AddrColumn(c->range.start), AddrRow(c->range.start) + static_cast<uint32_t>(c->record),
                    AddrSheet(c->range.start));
}
int RecordColumns(const Cursor* c) { return AddrColumn(c->range.end) - AddrColumn(c->range.start) + 1; }

// ---- find mode ----

struct FindState {
    std::unique_ptr<DbPool> pool;
    Cursor* cursor = nullptr;
    CellAddr record = kAddrNone;  // the current record's first cell
    CellAddr lastCell = kAddrNone;
    int columns = 0;
    bool display = false;
    uint16_t cursorBefore = 0;  // the mouse cursor's kind before find mode
};
FindState g_find;

// While find mode shows its record the mouse cursor says so.
constexpr uint16_t kCursorFindMode = 8;

void FindRecordTake() {
    g_find.record = RecordCell(g_find.cursor);
    g_find.columns = RecordColumns(g_find.cursor);
    g_find.lastCell = g_find.cursor->range.end;
}

void FindClose() {
    if (g_find.cursor) {
        Cursor* c = g_find.cursor;
        if (c->inPass) c->methods->end(c);
        c->methods->destroy(c);
    }
    g_find = FindState{};
}

// ---- modify ----

struct ModifyState {
    bool pending = false;
    std::vector<int> keys;  // the source record of each extracted row
    size_t fieldCount = 0;  // the input plan's field values at the extract
    RangeRecord output;     // the output range as it stood after the extract
};
ModifyState g_modify;

void ModifyForget() { g_modify = ModifyState{}; }

void ModifyUndo(void*, uint16_t) { ModifyForget(); }

uint16_t EventRun(uint16_t event, ErrCode (*run)(QueryRequest*), QueryRequest* request) {
    if (EventBeforeBit(event)) {
        uint16_t answer = EventNotify(event, request);
        if (answer == 1) return kErrOk;
        if (answer) return answer;
    }
    ErrCode rc = run(request);
    return EventAfterBit(event) ? EventNotifyPost(event, rc, request) : rc;
}

ErrCode LastQuerySet(uint16_t code) { return FileSetWord78(FileCurrent(), code); }

ErrCode ExtractRun(QueryRequest* request) {
    QueryResultCountSet(0);
    if (ErrCode rc = LastQuerySet(kLastQueryModify)) return rc;
    ModifyForget();
    Pass p;
    ErrCode rc = PassPrepare(request, kQueryModifyExtract, true, true, &p);
    if (rc != kErrOk) return rc;
    Cursor* out = nullptr;
    if ((rc = CursorOpen(p.pool.get(), {p.outputTable}, p.plan->values, nullptr, &out)) != kErrOk) return rc;
    out->isOutput = true;
    if ((rc = p.outputTable->cls->open(out)) != kErrOk) return rc;
    if ((rc = out->methods->begin(out)) != kErrOk) return rc;
    const bool headerOnly = AddrRow(p.output.start) == AddrRow(p.output.end);

    UndoUnit unit;
    std::vector<int> keys;
    if ((rc = out->methods->writeMode(out, 0)) != kErrOk) return unit.Finish(rc);
    while ((rc = p.plan->methods->nextMatch(p.plan)) == kErrOk) {
        out->values = p.plan->values;
        if ((rc = out->methods->append(out)) != kErrOk) break;
        keys.push_back(p.plan->record);
    }
    if (rc == kErrDbNoRecord) rc = out->methods->writeMode(out, 1);
    RangeRecord written = p.output;
    if (rc == kErrOk) {
        // An output of its header row alone grows to hold the records.
        if (headerOnly && !keys.empty()) {
            const uint32_t last = AddrRow(p.output.start) + static_cast<uint32_t>(keys.size());
            if (last > kMaxRow) rc = kErrOutputBeyondSheet;
            else written.end = AddrMake(AddrColumn(p.output.end), last, AddrSheet(p.output.end));
            if (rc == kErrOk && !(request && request->hasOutput)) rc = QueryRangesSet(nullptr, nullptr, &written);
        }
    }
    // The pending modify ends when the extract is undone.
    if (rc == kErrOk) {
        ErrCode u = UndoAppend(0, kUndoModifyPending);
        if (u != kErrOk && u != kErrUndoNotRecording) rc = u;
    }
    const uint32_t count = static_cast<uint32_t>(keys.size());
    if (request) request->count = count;
    QueryResultCountSet(static_cast<int32_t>(count));
    if (rc != kErrOk) return unit.Finish(rc);
    g_modify.pending = true;
    g_modify.keys = std::move(keys);
    g_modify.fieldCount = p.plan->values.size();
    g_modify.output = written;
    return kErrOk;
}

// Replace over an outside table. Its rows stream and are written while
// the driver holds them current, so the check that the criteria select the
// extracted records goes along with the writes, and a mismatch takes the
// transaction back: nothing is written then either.
ErrCode ReplaceOutside(Pass* p, QueryRequest* request) {
    Cursor* reader = nullptr;
    ErrCode rc = ReaderOpen(p, g_modify.output, &reader);
    std::vector<std::vector<DbFieldValue>> rows;
    std::vector<bool> data;
    if (rc == kErrOk) rc = ReaderRows(reader, &rows, &data);
    if (rc != kErrOk) return DbExtAfterChange(rc, p->database);
    if (rows.size() != g_modify.keys.size()) {
        ModifyForget();
        return DbExtAfterChange(kErrModifyMismatch, p->database);
    }
    Cursor* plan = p->plan;
    rc = plan->methods->writeMode(plan, 0);
    const std::vector<DbFieldValue> planValues = plan->values;
    uint32_t count = 0;
    size_t i = 0;
    while (rc == kErrOk && (rc = plan->methods->nextMatch(plan)) == kErrOk) {
        if (i >= rows.size() || plan->record != g_modify.keys[i]) {
            rc = kErrModifyMismatch;
            break;
        }
        reader->values = rows[i];
        bool any = false;
        plan->values = BindToInput(reader, p->input, &any);
        rc = plan->methods->writeCurrent(plan);
        // The fetch fills the plan's own values, in their own order.
        plan->values = planValues;
        if (rc == kErrOk) ++count;
        ++i;
    }
    if (rc == kErrDbNoRecord) rc = i == rows.size() ? kErrOk : kErrModifyMismatch;
    ErrCode end = plan->methods->writeMode(plan, 1);
    if (rc == kErrOk) rc = end;
    rc = DbExtAfterChange(rc, p->database);
    ModifyForget();
    if (rc != kErrOk) count = 0;
    QueryResultCountSet(static_cast<int32_t>(count));
    if (request) request->count = count;
    return rc;
}

ErrCode ReplaceRun(QueryRequest* request) {
    QueryResultCountSet(0);
    if (ErrCode rc = LastQuerySet(kLastQueryModify)) return rc;
    if (!g_modify.pending) return kErrModifyNotPending;
    Pass p;
    ErrCode rc = PassPrepare(request, kQueryModifyReplace, false, true, &p);
    if (rc != kErrOk) {
        ModifyForget();
        return rc == kErrDbNoRecord ? kErrModifyNothing : rc;
    }
    if (!(p.input->cls->caps() & kCapReplace)) {
        ModifyForget();
        return kErrTableCannot;
    }
    if (p.database != nullptr) return ReplaceOutside(&p, request);
    // The records the criteria select now must be the ones extracted, and
    // the output must hold one edited row for each; all of it is checked
    // before a record is written, so that a mismatch writes nothing.
    std::vector<int> now;
    while ((rc = p.plan->methods->nextMatch(p.plan)) == kErrOk) now.push_back(p.plan->record);
    if (rc != kErrDbNoRecord) return rc;
    Cursor* reader = nullptr;
    if ((rc = ReaderOpen(&p, g_modify.output, &reader)) != kErrOk) return rc;
    std::vector<std::vector<DbFieldValue>> rows;
    std::vector<bool> data;
    if ((rc = ReaderRows(reader, &rows, &data)) != kErrOk) return rc;
    if (now != g_modify.keys || rows.size() != g_modify.keys.size()) {
        ModifyForget();
        return kErrModifyMismatch;
    }
    UndoUnit unit;
    if ((rc = p.plan->methods->writeMode(p.plan, 0)) != kErrOk) return unit.Finish(rc);
    uint32_t count = 0;
    const std::vector<DbFieldValue> planValues = p.plan->values;
    for (size_t i = 0; i < rows.size() && rc == kErrOk; ++i) {
        reader->values = rows[i];
        bool any = false;
        p.plan->values = BindToInput(reader, p.input, &any);
        p.plan->record = g_modify.keys[i];
        if ((rc = p.plan->methods->writeCurrent(p.plan)) == kErrOk) ++count;
    }
    p.plan->values = planValues;
    ErrCode end = p.plan->methods->writeMode(p.plan, 1);
    if (rc == kErrOk) rc = end;
    ModifyForget();
    QueryResultCountSet(static_cast<int32_t>(count));
    if (request) request->count = count;
    return unit.Finish(rc);
}

ErrCode InsertRun(QueryRequest* request) {
    QueryResultCountSet(0);
    if (ErrCode rc = LastQuerySet(kLastQueryModify)) return rc;
    Pass p;
    ErrCode rc = PassPrepare(request, kQueryModifyInsert, true, false, &p);
    if (rc != kErrOk) return rc;
    if (!(p.input->cls->caps() & kCapInsert)) return kErrTableCannot;
    Cursor* reader = nullptr;
    if ((rc = ReaderOpen(&p, p.output, &reader)) != kErrOk) return rc;
    std::vector<std::vector<DbFieldValue>> rows;
    std::vector<bool> data;
    if ((rc = ReaderRows(reader, &rows, &data)) != kErrOk) return rc;
    size_t records = 0;
    for (bool d : data) records += d ? 1 : 0;
    // Every row the records need below the table must be free and open to
    // change before the first is written; an outside table has no rows on
    // the sheet.
    const RangeRecord& t = p.input->range;
    const uint32_t firstRow = AddrRow(t.end) + 1;
    if (records > 0 && p.database == nullptr) {
        if (firstRow + records - 1 > kMaxRow) return kErrDbNoRoom;
        const RangeRecord below = RangeMake(AddrMake(AddrColumn(t.start), firstRow, AddrSheet(t.start)),
                                            AddrMake(AddrColumn(t.end), firstRow + static_cast<uint32_t>(records) - 1,
                                                     AddrSheet(t.start)));
        for (uint32_t row = AddrRow(below.start); row <= AddrRow(below.end); ++row)
            for (uint32_t col = AddrColumn(below.start); col <= AddrColumn(below.end); ++col)
                if (CellRefGet(AddrMake(col, row, AddrSheet(below.start))) != kCellRefEmpty) return kErrDbNoRoom;
        if ((rc = RangeCheckProtected(below)) != kErrOk) return rc;
    }
    UndoUnit unit;
    if ((rc = p.plan->methods->writeMode(p.plan, 0)) != kErrOk) return unit.Finish(rc);
    uint32_t count = 0;
    for (size_t i = 0; i < rows.size() && rc == kErrOk; ++i) {
        if (!data[i]) continue;
        reader->values = rows[i];
        bool any = false;
        p.plan->values = BindToInput(reader, p.input, &any);
        if (!any) continue;
        if ((rc = p.plan->methods->append(p.plan)) == kErrOk) ++count;
    }
    ErrCode end = p.plan->methods->writeMode(p.plan, 1);
    if (rc == kErrOk) rc = end;
    if (p.database != nullptr) {
        // The rows go in whole or not at all.
        rc = DbExtAfterChange(rc, p.database);
        if (rc != kErrOk) count = 0;
    } else if (rc == kErrOk && count > 0 && !(request && request->hasInputs)) {
        // The appended records widen the input setting with the table.
        std::vector<RangeRecord> inputs = {p.input->range};
        rc = QueryRangesSet(&inputs, nullptr, nullptr);
    }
    if (rc == kErrOk) ModifyForget();
    QueryResultCountSet(static_cast<int32_t>(count));
    if (request) request->count = count;
    return unit.Finish(rc);
}

ErrCode FindRun(QueryRequest* request) {
    QueryResultCountSet(0);
    if (ErrCode rc = LastQuerySet(kLastQueryFind)) return rc;
    FindEnd(kFindEndKeepPointer);
    Pass p;
    // Find mode moves the cell pointer over records: a sheet table's only.
    ErrCode rc = PassPrepare(request, 0, false, true, &p);
    if (rc != kErrOk) return rc;
    rc = p.plan->methods->nextMatch(p.plan);
    if (rc == kErrDbNoRecord) return 2;
    if (rc != kErrOk) return rc;
    // The find cursor outlives the pass: out of the open list, its pool
    // kept by the mode.
    CursorRelease(p.plan);
    g_find.pool = std::move(p.pool);
    g_find.cursor = p.plan;
    g_find.display = true;
    g_find.cursorBefore = static_cast<uint16_t>(CursorSetKind(kCursorFindMode) & 0x0F);
    FindRecordTake();
    QueryResultCountSet(1);
    RecordHighlightBegin();
    FindHighlight();
    return kErrOk;
}

}  // namespace

void QueryFindModifyInit() {
    // A start of the program begins with neither mode.
    FindClose();
    ModifyForget();
    UndoRegisterType(kUndoModifyPending, ModifyUndo);
}

ErrCode QueryFindMode(QueryRequest* request) { return EventRun(kEventQueryFind, FindRun, request); }

bool FindModeActive() { return g_find.cursor != nullptr; }

bool FindRecordRange(RangeRecord* out) {
    if (!g_find.cursor) return false;
    *out = RangeMake(g_find.record, AddrMake(AddrColumn(g_find.lastCell), AddrRow(g_find.record),
                                             AddrSheet(g_find.record)));
    return true;
}

void FindHighlight() {
    RangeRecord r;
    if (!FindRecordRange(&r)) return;
    // The pointer stays in its column when that lies within the record.
    CellAddr pointer = CellPointerGet();
    uint32_t column = AddrColumn(pointer);
    if (column < AddrColumn(r.start) || column > AddrColumn(r.end)) column = AddrColumn(r.start);
    RecordHighlightGoto(r.start, g_find.columns);
    GotoCell(AddrMake(column, AddrRow(r.start), AddrSheet(r.start)));
    DisplaySelectionApply(&r, 1);
}

int FindKey(uint32_t key) {
    if (!g_find.cursor) return -1;
    if (key >> 16) return -1;
    Cursor* c = g_find.cursor;
    const uint16_t code = static_cast<uint16_t>(key);
    ErrCode rc;
    // The record search runs with the normal cursor.
    if (g_find.display && !KeyIs(code, kKeyLeft, 6255) && !KeyIs(code, kKeyRight, 6256) && code != kKeyEnter)
        CursorSetKind(kCursorNormal);
    if (KeyIs(code, kKeyHome, 6249)) {
        const int was = c->record;
        rc = c->methods->seek(c, 0);
        if (rc == kErrOk) rc = c->methods->nextMatch(c);
        if (rc != kErrOk) c->record = was;
    } else if (KeyIs(code, kKeyEnd, 6250)) {
        const int was = c->record;
        rc = c->methods->seek(c, -1);
        if (rc == kErrOk) rc = c->methods->move(c, -1);
        if (rc != kErrOk) c->record = was;
    } else if (KeyIs(code, kKeyUp, 6257)) {
        rc = c->methods->move(c, -1);
    } else if (KeyIs(code, kKeyDown, 6258)) {
        rc = c->methods->move(c, 1);
    } else if (KeyIs(code, kKeyLeft, 6255) || KeyIs(code, kKeyRight, 6256)) {
        const bool left = KeyIs(code, kKeyLeft, 6255);
        CellAddr pointer = CellPointerGet();
        const uint32_t column = AddrColumn(pointer);
        if (left ? column <= AddrColumn(g_find.record) : column >= AddrColumn(g_find.lastCell)) return -1;
        GotoCell(AddrMake(left ? column - 1 : column + 1, AddrRow(pointer), AddrSheet(pointer)));
        RangeRecord r;
        if (FindRecordRange(&r)) DisplaySelectionApply(&r, 1);
        return 0;
    } else if (code == kKeyEnter) {
        return 0;
    } else {
        return -1;
    }
    if (g_find.display) CursorSetKind(kCursorFindMode);
    if (rc == kErrDbNoRecord) return -1;
    if (rc != kErrOk) return rc;
    FindRecordTake();
    FindHighlight();
    return 0;
}

void FindKeyFilter(uint32_t* key) {
    if (*key == 0 || !g_find.cursor) return;
    // Only the sheet's keys: a page or a box over the frame has its own.
    if (GetActiveWindow() != AppFrameWindow()) return;
    // The user went to another file's window: find mode ends there, and
    // the key acts as ever.
    if (FileOfSheet(AddrSheet(CellPointerGet())) != FileOfSheet(AddrSheet(g_find.record))) {
        FindEnd(kFindEndKeepPointer);
        return;
    }
    const int answer = FindKey(*key);
    if (answer == -1) FindEnd(kFindEndFull);
    else if (answer != 0) ErrSetCurrent(static_cast<ErrCode>(answer), nullptr);
    *key = 0;
}

void FindEnd(int form) {
    if (!g_find.cursor) return;
    const bool display = g_find.display;
    const uint16_t cursor = g_find.cursorBefore;
    FindClose();
    if (display) CursorSetKind(cursor);
    QueryResultCountSet(0);
    if (display && form == kFindEndFull) {
        RecordHighlightEnd();
        SelListClear();
    } else if (display) {
        RecordHighlightSet(false, kAddrNone, 0);
    }
}

int FindNavigate(RangeRecord* out, int action) {
    if (action == 0) {
        FindEnd(kFindEndKeepPointer);
        return 0;
    }
    if (!g_find.cursor) return -1;
    Cursor* c = g_find.cursor;
    ErrCode rc;
    const int was = c->record;
    switch (action) {
        case 1: rc = c->methods->move(c, -1); break;
        case 2: rc = c->methods->move(c, 1); break;
        case 3:
            rc = c->methods->seek(c, -1);
            if (rc == kErrOk) rc = c->methods->move(c, -1);
            break;
        case 4:
            rc = c->methods->seek(c, 0);
            if (rc == kErrOk) rc = c->methods->nextMatch(c);
            break;
        default: return -1;
    }
    if (rc != kErrOk) {
        c->record = was;
        return rc;
    }
    FindRecordTake();
    if (out) {
        out->start = AddrMake(AddrColumn(out->start), AddrRow(g_find.record), AddrSheet(out->start));
        out->end = AddrMake(AddrColumn(out->end), AddrRow(g_find.record), AddrSheet(out->end));
    }
    return 0;
}

ErrCode ModifyExtract(QueryRequest* request) { return EventRun(kEventModifyExtract, ExtractRun, request); }

ErrCode ModifyReplace(QueryRequest* request) { return EventRun(kEventModifyReplace, ReplaceRun, request); }

ErrCode ModifyInsert(QueryRequest* request) { return EventRun(kEventModifyInsert, InsertRun, request); }

ErrCode ModifyCancel() {
    const uint16_t last = FileGetWord78(FileCurrent());
    if (last == kLastQueryModify || last == kLastQueryModifyGlue) {
        if (ErrCode rc = LastQuerySet(0)) return rc;
    }
    ModifyForget();
    return kErrOk;
}

bool ModifyPending() { return g_modify.pending; }
