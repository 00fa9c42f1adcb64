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

ErrCode SheetEnd(Cursor* c) {
    c->inPass = false;
    return kErrOk;
}

ErrCode SheetDeleteCurrent(Cursor*) { return kErrDbNotSupported; }
ErrCode SheetNotYet(Cursor*) { return kErrDbNotSupported; }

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
    c->last = AddrRow(c->range.end) - AddrRow(c->range.start);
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
    SheetEnd,       SheetDeleteCurrent, SheetNotYet,     SheetNextMatch, SheetNotYet,
    SheetBegin,     SheetNotYet,        SheetSeekMethod, SheetMove,      SheetNextMatch,
    SheetWriteMode, SheetDestroy,
};

}  // namespace

const TableClass kSheetTableClass = {
    SheetCreate, SheetFieldFind, SheetFieldName, SheetCaps, SheetOpen, &kSheetMethods,
};
