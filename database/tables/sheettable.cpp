// The sheet-range table class: a range whose first row names the fields
// and whose other rows are the records. A cursor counts the rows of the
// range from 0, the header row; it reads the fields the criteria need
// first, tests the record, and only then reads the rest.
#include <cstring>

#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "core/text/tmbcs.h"
#include "database/criteria/tree.h"
#include "database/tables/pool.h"
#include "database/tables/table.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"
#include "model/names/rangenames.h"
#include "model/structure/copymove.h"

namespace {

bool HeaderLabel(const TableObject* t, int position, std::string* out) {
    const RangeRecord& r = t->range;
    if (position < 0 || position > AddrColumn(r.end) - AddrColumn(r.start)) return false;
    ValPushCellAt(AddrMake(AddrColumn(r.start) + position, AddrRow(r.start), AddrSheet(r.start)));
    bool label = ValTopTag() == kTagCellLabel;
    if (label) *out = ValStringAt(0);
    ValDrop();
    return label;
}

FieldEntry* Append(TableObject* t, uint32_t id, const std::string& name, int column) {
    auto f = std::make_unique<FieldEntry>();
    f->table = t;
    f->name = name;
    f->id = id != 0 ? id : FieldIdNext();
    f->column = static_cast<uint16_t>(column);
    t->fields.push_back(std::move(f));
    return t->fields.back().get();
}

// ---- class methods ----

ErrCode SheetCreate(DbPool* pool, std::vector<TableObject*> tables, std::vector<DbFieldValue> values,
                    CriteriaNode* criteria, Cursor** out) {
    Cursor* c = pool->NewCursor();
    c->tables = std::move(tables);
    c->values = std::move(values);
    c->criteria = criteria;
    c->methods = kSheetTableClass.methods;
    c->range = c->tables.front()->range;
    c->start = c->range.start;
    c->record = -1;
    *out = c;
    return kErrOk;
}

ErrCode SheetFieldFind(TableObject* t, uint32_t id, const char* name, FieldEntry** out) {
    if (id != 0) {
        *out = Append(t, id, name, 0);
        return kErrOk;
    }
    const char* sep = std::strchr(name, '.');
    if (!sep) sep = std::strchr(name, ',');
    int columns = AddrColumn(t->range.end) - AddrColumn(t->range.start) + 1;
    for (int pass = 0; pass < (sep ? 2 : 1); ++pass) {
        const char* wanted = pass == 0 ? name : sep + 1;
        for (int col = 0; col < columns; ++col) {
            std::string label;
            if (HeaderLabel(t, col, &label) && TmbcsCompareNoCase(label.c_str(), wanted) == 0) {
                *out = Append(t, 0, label, col);
                return kErrOk;
            }
        }
    }
    return kErrDbFieldNotFound;
}

ErrCode SheetFieldName(TableObject* t, int position, std::string* out) {
    return HeaderLabel(t, position, out) ? kErrOk : kErrDbFieldNotFound;
}

uint16_t SheetCaps() { return kSheetCaps; }

ErrCode SheetFieldsBuild(TableObject* output, const std::vector<TableObject*>& inputs,
                         std::vector<DbFieldValue>* list, bool* unmatched) {
    list->clear();
    *unmatched = false;
    const RangeRecord& r = output->range;
    const int columns = AddrColumn(r.end) - AddrColumn(r.start) + 1;
    for (int col = 0; col < columns; ++col) {
        CellAddr head = AddrMake(AddrColumn(r.start) + col, AddrRow(r.start), AddrSheet(r.start));
        size_t length = 0;
        // A formula heading is a computed or aggregate column, which the
        // operation relates itself.
        if (FormulaCodeAt(head, &length)) continue;
        std::string label;
        if (!HeaderLabel(output, col, &label)) {
            *unmatched = true;
            continue;
        }
        FieldEntry* f = nullptr;
        ErrCode rc = FieldFind(label.c_str(), inputs, &f);
        if (rc == kErrDbFieldNotFound) {
            *unmatched = true;
            continue;
        }
        if (rc != kErrOk) return rc;
        bool used = false;
        for (const DbFieldValue& v : *list) used = used || v.field == f;
        if (used) {
            *unmatched = true;
            continue;
        }
        f->flags |= kFieldOutput;
        DbFieldValue v;
        v.field = f;
        v.flags = kFieldOutput;
        v.column = static_cast<int16_t>(col);
        list->push_back(v);
    }
    return list->empty() ? kErrDbNoFields : kErrOk;
}

ErrCode SheetOpen(Cursor* c) {
    c->fetchCriteria.clear();
    c->fetchRest.clear();
    for (size_t i = 0; i < c->values.size(); ++i) {
        if (c->values[i].flags & kFieldCriteria) c->fetchCriteria.push_back(static_cast<int>(i));
        else c->fetchRest.push_back(static_cast<int>(i));
    }
    return kErrOk;
}

// ---- cursor methods ----

// An output's rows below the last one written are emptied: what an
// earlier output left there does not stay beside the new records.
ErrCode SheetEnd(Cursor* c) {
    c->inPass = false;
    if (!c->isOutput || c->written >= c->last) return kErrOk;
    const int width = AddrColumn(c->range.end) - AddrColumn(c->range.start);
    for (int r = c->written + 1; r <= c->last; ++r)
        for (int col = 0; col <= width; ++col) {
            CellAddr a = AddrMake(AddrColumn(c->start) + col, AddrRow(c->start) + r, AddrSheet(c->start));
            ErrCode rc = CellErase(a);
            if (rc != kErrOk) return rc;
        }
    return kErrOk;
}

ErrCode SheetDeleteCurrent(Cursor*) { return kErrDbNotSupported; }

bool Matches(Cursor* c);

CellAddr CellOf(const Cursor* c, int column, int record) {
    return AddrMake(AddrColumn(c->start) + column, AddrRow(c->start) + record, AddrSheet(c->start));
}

// The record's output values into a row of the range: labels, numbers,
// ERR and NA through the cell store, with the attribute word of the cell a
// value came from.
ErrCode WriteRow(Cursor* c, int record) {
    if (record < 0) return kErrDbNoCurrent;
    for (const DbFieldValue& v : c->values) {
        if (!(v.flags & kFieldOutput) || !v.field) continue;
        CellAddr a = CellOf(c, v.column >= 0 ? v.column : v.field->column, record);
        ErrCode rc = kErrOk;
        switch (v.kind) {
            case kDbNumber: rc = CellStoreNumberValue(a, v.number); break;
            case kDbLabel:
            case kDbString: rc = CellStoreText(a, v.text ? v.text : "", '\''); break;
            case kDbErr: rc = CellStoreSpecial(a, 192); break;
            case kDbNa: rc = CellStoreSpecial(a, 208); break;
            default: rc = CellErase(a); break;
        }
        if (rc == kErrOk && v.source != kAddrNone && v.source != a) rc = CellAttrSet(a, CellAttrWordGet(v.source));
        if (rc != kErrOk) return rc;
    }
    return kErrOk;
}

ErrCode SheetWriteCurrent(Cursor* c) { return WriteRow(c, c->record); }

// The range's rows below the header from `first` to `last` (relative).
RangeRecord Rows(const Cursor* c, int first, int last) {
    int width = AddrColumn(c->range.end) - AddrColumn(c->range.start);
    return RangeMake(CellOf(c, 0, first), CellOf(c, width, last));
}

ErrCode SheetAppend(Cursor* c) {
    if (c->isOutput) {
        if (c->written >= c->last) return kErrDbOutputFull;
        ErrCode rc = WriteRow(c, c->written + 1);
        if (rc == kErrOk) ++c->written;
        return rc;
    }
    // A record added below the table: the row must be free in the table's
    // columns, or what stands there would be overwritten.
    const int row = c->last + 1;
    if (AddrRow(c->start) + row > kMaxRow) return kErrDbNoRoom;
    int width = AddrColumn(c->range.end) - AddrColumn(c->range.start);
    for (int col = 0; col <= width; ++col)
        if (CellRefGet(CellOf(c, col, row)) != kCellRefEmpty) return kErrDbNoRoom;
    ErrCode rc = RangeCheckProtected(Rows(c, row, row));
    if (rc != kErrOk) return rc;
    TableObject* t = c->tables.front();
    FarAddr name = t->name.empty() ? 0 : RangeFindName(t->range);
    if (name != 0) {
        rc = RangeNameResize(name, 1, 0);
        if (rc != kErrOk) return rc;
    }
    rc = WriteRow(c, row);
    if (rc != kErrOk) {
        if (name != 0) RangeNameResize(name, -1, 0);
        return rc;
    }
    ++c->last;
    c->written = c->last;
    c->range.end = CellOf(c, width, c->last);
    t->range = c->range;
    return kErrOk;
}

// Removes the matching records: the kept rows move up over them in order,
// the rows freed at the end are erased and a named range shrinks by as many
// rows. Protected cells anywhere in the records stop it before any row
// moves.
ErrCode SheetDeleteMatching(Cursor* c) {
    c->deleted = 0;
    if (c->last < 1) return kErrOk;
    ErrCode rc = RangeCheckProtected(Rows(c, 1, c->last));
    if (rc != kErrOk) return rc;
    std::vector<bool> keep(static_cast<size_t>(c->last) + 1, true);
    for (int r = 1; r <= c->last; ++r) {
        c->record = r;
        keep[static_cast<size_t>(r)] = !Matches(c);
    }
    const int width = AddrColumn(c->range.end) - AddrColumn(c->range.start);
    // Each run of kept records moves up over the deleted ones before it as
    // a block, as the user would move it, so that undo takes it back.
    int to = 1;
    for (int r = 1; r <= c->last;) {
        if (!keep[static_cast<size_t>(r)]) {
            ++r;
            continue;
        }
        const int first = r;
        while (r <= c->last && keep[static_cast<size_t>(r)]) ++r;
        const int length = r - first;
        if (to != first && (rc = RangeMove(Rows(c, first, r - 1), Rows(c, to, to + length - 1))) != kErrOk) return rc;
        to += length;
    }
    for (int r = to; r <= c->last; ++r)
        for (int col = 0; col <= width; ++col) {
            rc = CellErase(CellOf(c, col, r));
            if (rc != kErrOk) return rc;
        }
    c->deleted = c->last - to + 1;
    TableObject* t = c->tables.front();
    if (c->deleted > 0 && !t->name.empty()) {
        if (FarAddr name = RangeFindName(t->range)) RangeNameResize(name, -c->deleted, 0);
    }
    c->record = 0;
    return kErrOk;
}

// Whether the current record passes: the criteria's fields, the test, the
// rest of the fields.
bool Matches(Cursor* c) {
    for (int i : c->fetchCriteria) CursorFetch(c, i);
    if (!CriteriaProgramRun(c)) return false;
    for (int i : c->fetchRest) CursorFetch(c, i);
    return true;
}

ErrCode SheetNextMatch(Cursor* c) {
    if (c->record < 0) return kErrDbNoCurrent;
    for (int r = c->record + 1; r <= c->last; ++r) {
        c->record = r;
        if (Matches(c)) return kErrOk;
    }
    c->record = c->last;
    return kErrDbNoRecord;
}

ErrCode SheetBegin(Cursor* c) {
    c->inPass = true;
    c->record = 0;
    const int rows = AddrRow(c->range.end) - AddrRow(c->range.start);
    if (c->isOutput) {
        // An output range of its header row alone runs to the sheet's end.
        c->last = rows == 0 ? kMaxRow - AddrRow(c->range.start) : rows;
        c->written = 0;
        return kErrOk;
    }
    c->last = rows;
    c->written = c->last;
    return kErrOk;
}

ErrCode SheetSeek(Cursor* c, int n) {
    if (n == -1) {
        c->record = c->last + 1;
        return kErrOk;
    }
    if (n < 0 || n > c->last) return kErrDbNoRecord;
    c->record = n;
    return kErrOk;
}

ErrCode SheetMove(Cursor* c, int n) {
    if (n == 0) return kErrOk;
    if (c->record < 0) return kErrDbNoCurrent;
    int start = c->record;
    int step = n > 0 ? 1 : -1;
    int wanted = n > 0 ? n : -n;
    for (int r = start + step; r >= 1 && r <= c->last; r += step) {
        c->record = r;
        if (Matches(c) && --wanted == 0) return kErrOk;
    }
    c->record = start;
    if (start >= 1 && start <= c->last) Matches(c);
    return kErrDbNoRecord;
}

ErrCode SheetWriteMode(Cursor*, int) { return kErrOk; }

void SheetDestroy(Cursor* c) {
    c->program.clear();
    c->inPass = false;
    CursorRelease(c);
}

ErrCode SheetSeekMethod(Cursor* c, int n) { return SheetSeek(c, n); }

const TabMethods kSheetMethods = {
    SheetEnd,       SheetDeleteCurrent, SheetDeleteMatching, SheetNextMatch, SheetAppend,
    SheetBegin,     SheetWriteCurrent,  SheetSeekMethod,     SheetMove,      SheetNextMatch,
    SheetWriteMode, SheetDestroy,
};

}  // namespace

const TableClass kSheetTableClass = {
    SheetCreate, SheetFieldFind, SheetFieldName, SheetCaps, SheetFieldsBuild, SheetOpen, &kSheetMethods,
};
