// Table objects, field lookup and the list of open cursors.
#include "database/tables/table.h"

#include <cstring>

#include "base/bytecode.h"
#include "calc/engine/valstack.h"
#include "core/text/tmbcs.h"
#include "database/criteria/tree.h"
#include "database/tables/pool.h"
#include "model/names/rangenames.h"

namespace {

// Singly linked through Cursor::next, newest first. CursorOpen pushes at the head, and
// CursorsCloseAbove depends on that order to stop at a mark.
Cursor* g_openCursors = nullptr;
// The last id handed out. It is raised before use, so the first entry gets 1, and the default id 0
// of a FieldEntry matches none of these until the 32-bit counter wraps.
uint32_t g_fieldIds = 0;

bool SameName(const char* a, const char* b) { return TmbcsCompareNoCase(a, b) == 0; }

// One column can have several entries, one for each row offset, so name and row must both match.
// Lookups by name pass row 0.
FieldEntry* LookupInTable(TableObject* t, const char* name, uint16_t row) {
    for (auto& f : t->fields)
        if (f->row == row && SameName(f->name.c_str(), name)) return f.get();
    return nullptr;
}

// Finds the field in one table (its class appends entries it had not
// listed yet); 0 or 9257.
ErrCode FindInTable(TableObject* t, const char* name, FieldEntry** out) {
    if (FieldEntry* f = LookupInTable(t, name, 0)) {
        *out = f;
        return kErrOk;
    }
    return t->cls->fieldFind(t, 0, name, out);
}

// The search goes on after a hit, because a second, different entry makes the name ambiguous.
// Comparing entries by address lets a table listed twice count once. On failure *out is left as it
// was.
ErrCode FindUnqualified(const char* name, const std::vector<TableObject*>& tables, FieldEntry** out) {
    FieldEntry* found = nullptr;
    for (TableObject* t : tables) {
        FieldEntry* f = nullptr;
        // Whatever error a table gives, it only means "not in this one"; the caller sees
        // kErrDbFieldNotFound if no table has the name.
        if (FindInTable(t, name, &f) != kErrOk) continue;
        if (found && found != f) return kErrDbAmbiguousField;
        found = f;
    }
    if (!found) return kErrDbFieldNotFound;
    *out = found;
    return kErrOk;
}

}  // namespace

uint32_t FieldIdNext() { return ++g_fieldIds; }

bool TableIsSheet(const TableObject* t) { return t && t->cls == &kSheetTableClass; }

ErrCode TableObjectNew(DbPool* pool, const RangeRecord& range, TableObject** out) {
    RangeRecord r = range;
    RangeOrderCorners(&r);
    // Tested before the pool is asked for a table, so a refused range creates nothing.
    if (AddrSheet(r.start) != AddrSheet(r.end)) return kErrDbSeveralSheets;
    TableObject* t = pool->NewTable();
    t->cls = &kSheetTableClass;
    t->range = RangeMake(r.start, r.end);
    // Without a range name the table's name stays empty, and FieldFind then skips it for names of
    // the form table.field.
    if (FarAddr name = RangeFindName(t->range)) {
        if (const char* text = RangeNameText(name)) t->name = text;
    }
    *out = t;
    return kErrOk;
}

// Each heading passes over the value stack, one push and one drop per column. Headings "Sum" and
// "sum" clash, while two headings holding the number 1 pass, since only texts are compared.
ErrCode TableFieldNamesCheck(const RangeRecord& range) {
    RangeRecord r = range;
    RangeOrderCorners(&r);
    std::vector<std::string> names;
    for (int col = AddrColumn(r.start); col <= AddrColumn(r.end); ++col) {
        ValPushCellAt(AddrMake(col, AddrRow(r.start), AddrSheet(r.start)));
        uint8_t tag = ValTopTag();
        // The text is copied into a std::string here because the value it comes from is dropped on
        // the next line.
        std::string text = (tag & kTagStringMask) ? ValStringAt(0) : "";
        ValDrop();
        if (tag == kTagBlank || ((tag & kTagStringMask) && text.empty())) return kErrDbFieldName;
        if (!(tag & kTagStringMask)) continue;
        for (const std::string& n : names)
            if (SameName(n.c_str(), text.c_str())) return kErrDbFieldName;
        names.push_back(text);
    }
    return kErrOk;
}

ErrCode FieldFind(const char* name, const std::vector<TableObject*>& tables, FieldEntry** out) {
    const char* sep = std::strchr(name, '.');
    // A comma counts only when there is no dot at all: "a,b.c" splits into table "a,b" and field
    // "c".
    if (!sep) sep = std::strchr(name, ',');
    if (!sep) return FindUnqualified(name, tables, out);
    std::string table(name, static_cast<size_t>(sep - name));
    const char* field = sep + 1;
    FieldEntry* found = nullptr;
    for (TableObject* t : tables) {
        if (t->name.empty() || !SameName(t->name.c_str(), table.c_str())) continue;
        FieldEntry* f = nullptr;
        if (FindInTable(t, field, &f) != kErrOk) continue;
        if (found && found != f) return kErrDbAmbiguousField;
        found = f;
    }
    if (found) {
        *out = found;
        return kErrOk;
    }
    // No table of that name had the field, so the whole text is tried as a plain name. This is how
    // a heading that itself contains a dot, such as "No.1", is found.
    return FindUnqualified(name, tables, out);
}

ErrCode FieldByCell(CellAddr cell, const std::vector<TableObject*>& tables, FieldEntry** out) {
    for (TableObject* t : tables) {
        if (!TableIsSheet(t)) continue;
        const RangeRecord& r = t->range;
        // The row test uses <= at the top, so a cell in the header row belongs to no field. With
        // the range A1..D11, cell C3 gives position 2 and row 3 - 1 - 1 = 1, one row below the
        // current record; C2 gives row 0, the same entry a lookup by name uses.
        if (AddrSheet(cell) != AddrSheet(r.start) || AddrColumn(cell) < AddrColumn(r.start) ||
            AddrColumn(cell) > AddrColumn(r.end) || AddrRow(cell) <= AddrRow(r.start) ||
            AddrRow(cell) > AddrRow(r.end))
            continue;
        int position = AddrColumn(cell) - AddrColumn(r.start);
        std::string name;
        if (t->cls->fieldName(t, position, &name) != kErrOk) return kErrDbFieldNotFound;
        // The test-only call leaves before any entry is appended to the table.
        if (!out) return kErrOk;
        uint16_t row = static_cast<uint16_t>(AddrRow(cell) - AddrRow(r.start) - 1);
        if (FieldEntry* f = LookupInTable(t, name.c_str(), row)) {
            *out = f;
            return kErrOk;
        }
        auto f = std::make_unique<FieldEntry>();
        f->table = t;
        f->name = name;
        f->id = FieldIdNext();
        f->column = static_cast<uint16_t>(position);
        f->row = row;
        // The table now owns the entry and f is empty, so the address must be taken from the list.
        // It stays valid when the vector grows, because only the unique_ptr moves.
        t->fields.push_back(std::move(f));
        *out = t->fields.back().get();
        return kErrOk;
    }
    return kErrDbFieldNotFound;
}

ErrCode FieldByValue(const std::vector<TableObject*>& tables, int at, FieldEntry** out) {
    if (tables.empty()) return kErrDbFieldArgument;
    uint8_t tag = ValTagAt(at);
    long double number = 0;
    std::string text;
    if (tag == kTagRef) {
        RangeRecord r;
        if (ValRefToRange(ValPayloadAt(at), &r) != kErrOk) return kErrDbFieldArgument;
        RangeOrderCorners(&r);
        // The push shifts every place on the stack by one, so from here the cell is read at 0, not
        // at `at`. The drop below restores the stack before anything returns.
        ValPushCellAt(r.start);
        tag = ValTopTag();
        if (tag & kTagNumber) number = ValNumberAt(0);
        if (tag & kTagStringMask) text = ValStringAt(0);
        ValDrop();
    } else {
        if (tag & kTagNumber) number = ValNumberAt(at);
        if (tag & kTagStringMask) text = ValStringAt(at);
    }
    if (tag & kTagNumber) {
        TableObject* t = tables.front();
        // The bounds are tested before the cast to int. A fraction is cut off: 2.7 becomes column
        // 2, position 1, while 0.5 is refused.
        if (!TableIsSheet(t) || number < 1 || number > 256) return kErrDbFieldArgument;
        std::string name;
        if (t->cls->fieldName(t, static_cast<int>(number) - 1, &name) != kErrOk) return kErrDbFieldArgument;
        // The column is turned into its heading and looked up by that, so a field given by number
        // shares its entry with the same field given by name.
        return FindInTable(t, name.c_str(), out) == kErrOk ? kErrOk : kErrDbFieldArgument;
    }
    if (tag & kTagStringMask) return FieldFind(text.c_str(), tables, out);
    return kErrDbFieldArgument;
}

ErrCode CursorOpen(DbPool* pool, std::vector<TableObject*> tables, std::vector<DbFieldValue> values,
                   CriteriaNode* criteria, Cursor** out) {
    if (tables.empty()) return kErrDbNoFields;
    Cursor* c = nullptr;
    // Both vectors are moved into the cursor, so the code below must read c->tables and c->values,
    // not the parameters.
    ErrCode rc = tables.front()->cls->create(pool, std::move(tables), std::move(values), criteria, &c);
    if (rc != kErrOk) return rc;
    // A native condition is the driver's own statement: the table class
    // runs it, nothing is left for the program to test.
    const bool native = criteria && criteria->kind == kNodeNative;
    rc = native ? kErrOk : CriteriaProgramBuild(criteria, &c->program);
    if (rc != kErrOk) return rc;
    auto fieldOf = [&](uint32_t id) -> FieldEntry* {
        for (TableObject* t : c->tables)
            for (auto& e : t->fields)
                if (e->id == id) return e.get();
        return nullptr;
    };
    // Each leaf's field gets a value of the record (the criteria's first);
    // a formula leaf learns where its field tokens are.
    for (CriteriaStep& s : c->program) {
        if (!s.cond.simple) {
            // The copy is what gets patched for each record; the leaf's own code stays intact.
            s.work = s.leaf->code;
            std::vector<DbCodeToken> tokens;
            if (!DbCodeTokens(s.work.data(), s.work.size(), &tokens)) return kErrDbNotAllowed;
            for (const DbCodeToken& t : tokens) {
                if (s.work[t.at] != kOpDbField) continue;
                // The field id is the four bytes after the opcode. The patch keeps the token's
                // offset and its entry, so the record loop need not search by id again.
                const FieldEntry* f = fieldOf(CodeGetU32(&s.work[t.at + 1]));
                if (!f) return kErrDbNotAllowed;
                s.patches.push_back({t.at, f});
            }
            continue;
        }
        int index = -1;
        for (size_t i = 0; i < c->values.size(); ++i)
            if (c->values[i].field && c->values[i].field->id == s.cond.fieldId) index = static_cast<int>(i);
        // A condition may test a field the query does not carry. If the values hold only Name, the
        // test Sum > 40 appends Sum as value 1 and cond.value becomes 1; a later leaf on Sum finds
        // it there. An index is stored because push_back may move the values.
        if (index < 0) {
            FieldEntry* f = fieldOf(s.cond.fieldId);
            if (!f) return kErrDbNotAllowed;
            DbFieldValue v;
            v.field = f;
            v.flags = kFieldCriteria;
            c->values.push_back(v);
            index = static_cast<int>(c->values.size() - 1);
        }
        c->values[static_cast<size_t>(index)].flags |= kFieldCriteria;
        s.cond.value = index;
    }
    c->next = g_openCursors;
    g_openCursors = c;
    *out = c;
    return kErrOk;
}

// Only unlinks; destroying is left to the cursor's methods. Walking the links themselves treats
// the head like any other place, and a cursor that is not in the list changes nothing.
void CursorRelease(Cursor* c) {
    for (Cursor** p = &g_openCursors; *p; p = &(*p)->next) {
        if (*p == c) {
            *p = c->next;
            c->next = nullptr;
            return;
        }
    }
}

Cursor* CursorsHead() { return g_openCursors; }

// A null mark closes every open cursor.
void CursorsCloseAbove(Cursor* mark) {
    while (g_openCursors && g_openCursors != mark) {
        Cursor* c = g_openCursors;
        if (c->inPass) c->methods->end(c);
        c->methods->destroy(c);
        // The class's destroy may have unlinked the cursor already. Either way the head moves on,
        // which is what ends the loop.
        if (g_openCursors == c) CursorRelease(c);
    }
}

CellAddr CursorFieldCell(const Cursor* c, const FieldEntry* f) {
    // Record 0 is the header row, so record 3 with a field row of 1 reads four rows below the
    // header. The sum is kept in an int and tested before it becomes an address.
    int row = AddrRow(c->start) + c->record + f->row;
    if (row > kMaxRow) return kAddrNone;
    return AddrMake(AddrColumn(c->start) + f->column, static_cast<uint32_t>(row), AddrSheet(c->start));
}

void CursorFetch(Cursor* c, int i) {
    DbFieldValue& v = c->values[static_cast<size_t>(i)];
    // Cleared first, since it may still point at the previous record's text. The number is not
    // reset, so a reader must look at kind before using it.
    v.text = nullptr;
    CellAddr a = CursorFieldCell(c, v.field);
    v.source = a;
    if (a == kAddrNone) {
        v.kind = kDbBlank;
        return;
    }
    ValPushCellAt(a);
    uint8_t tag = ValTopTag();
    if (tag & kTagNumber) {
        v.kind = kDbNumber;
        v.number = ValNumberAt(0);
    } else if (tag & kTagStringMask) {
        v.kind = tag == kTagCellLabel ? kDbLabel : kDbString;
        // An owned string goes away with its stack value, so it is copied into the field value
        // before the drop. Other strings are pointed at where they are.
        if (tag == kTagOwnedStr) {
            v.owned = ValStringAt(0);
            v.text = v.owned.c_str();
        } else {
            v.text = ValStringAt(0);
        }
    } else if (tag == kTagErr) {
        v.kind = kDbErr;
    } else if (tag == kTagNa) {
        v.kind = kDbNa;
    } else {
        v.kind = kDbBlank;
    }
    ValDrop();
}
