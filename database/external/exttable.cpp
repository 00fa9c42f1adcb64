// The external table class. A cursor opens its query at the driver when
// its first pass begins, once the query engine has added the values its
// criteria read, so that one select list serves output and criteria. Rows
// stream: the driver hands one row at a time into the column buffers.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/bytecode.h"
#include "calc/engine/valstack.h"
#include "core/text/tmbcs.h"
#include "database/criteria/fieldvalue.h"
#include "database/criteria/tree.h"
#include "database/external/driver.h"
#include "database/external/pushdown.h"
#include "database/tables/pool.h"
#include "model/attrs/attrs.h"

namespace {

constexpr ErrCode kErrValueNotConvertible = 9495;
constexpr ErrCode kErrWriteErr = 9328;

// TabCaps bits from the information buffer.
constexpr int kInfoTable = 18;
constexpr int kInfoCursor = 26;
constexpr int kInfoGroups70 = 70;
constexpr int kInfoTransactions = 82;

struct ExtCursor {
    DatabaseEntry* db = nullptr;
    uint32_t handle = 0;
    bool opened = false;
    std::vector<DbNameBlock> tables;
    std::vector<DbmSelect> select;
    std::vector<std::string> selectNames;
    std::vector<uint16_t> positions;
    DbPushdown pushdown;
    DbmParamBlock block;
    DbmRowDescriptor rows;
    // Write arrays, built once.
    bool writeBuilt = false;
    std::vector<DbmSelect> writeSelect;
    std::vector<uint16_t> writeIndex;
    std::vector<DbmValue> writeValues;
    std::vector<std::string> writeTexts;
    int kind = 0;
    uint32_t prepared = 0;  // a native statement's
    bool native = false;
    // The formula leaves of the criteria program: where each field token
    // lies in the leaf's code and the value that feeds it.
    bool formulasBound = false;
    std::vector<std::vector<std::pair<size_t, int>>> formulaFields;
};

// A criteria tree whose root is a native condition: its text is a
// statement of the driver's own.
bool IsNative(const CriteriaNode* n) { return n != nullptr && n->kind == kNodeNative; }

struct ExtState {
    std::unordered_map<const TableObject*, TableEntry*> tables;
    std::unordered_map<const Cursor*, std::unique_ptr<ExtCursor>> cursors;
    int kind = 0;
    bool macroRunning = false;
};
ExtState& X() {
    static ExtState s;
    return s;
}

ExtCursor* Ext(const Cursor* c) {
    auto it = X().cursors.find(c);
    return it == X().cursors.end() ? nullptr : it->second.get();
}

DatabaseEntry* DatabaseOfEntry(const TableEntry* e) { return e ? static_cast<DatabaseEntry*>(e->parent) : nullptr; }
DriverEntry* DriverOfDatabase(const DatabaseEntry* d) { return d ? static_cast<DriverEntry*>(d->parent) : nullptr; }

DatabaseEntry* DatabaseOfTable(const TableObject* t) { return DatabaseOfEntry(DbExtTableEntry(t)); }

// The table's 14-byte name block: owner (or none), table, and the entry's
// name when the connection asks for it.
DbNameBlock BlockOf(const TableEntry* e) {
    DbNameBlock b;
    b.owner = e->owner.empty() ? nullptr : e->owner.c_str();
    b.table = e->table.c_str();
    b.name = e->nameFlag ? e->name.c_str() : nullptr;
    return b;
}

ErrCode Map(uint16_t status, DatabaseEntry* db) {
    return DbStatusToError(status, DriverOfDatabase(db), db);
}

// One call on a database connection with the program's callback around
// it; a slot the connection lacks answers 1.
template <typename F, typename... A>
uint16_t Call(DatabaseEntry* db, int slot, A... args) {
    F f = DbSlot<F>(db->connection, slot, dbslot::kSlots);
    if (f == nullptr) return 1;
    DbDriverCallEnter(db->connection);
    uint16_t s = f(db->connection, args...);
    DbDriverCallLeave(db->connection);
    return s;
}

bool Present(uint32_t handle) { return (handle >> 16) != 0; }

std::string ToHost(const char* tmbcs) {
    std::string out(std::strlen(tmbcs) * 3 + 1, '\0');
    TmbcsToHost(tmbcs, out.data(), static_cast<uint16_t>(out.size() > 65535 ? 65535 : out.size()));
    out.resize(std::strlen(out.c_str()));
    return out;
}
std::string FromHost(const char* host, uint32_t length) {
    std::string src(host, length);
    std::string out(src.size() * 3 + 1, '\0');
    TmbcsFromHost(src.c_str(), out.data(), static_cast<uint16_t>(out.size() > 65535 ? 65535 : out.size()));
    out.resize(std::strlen(out.c_str()));
    return out;
}

int TableIndex(const std::vector<TableObject*>& tables, const TableObject* t) {
    for (size_t i = 0; i < tables.size(); ++i)
        if (tables[i] == t) return static_cast<int>(i);
    return 0;
}

const FieldEntry* FieldById(const Cursor* c, uint32_t id) {
    for (TableObject* t : c->tables)
        for (auto& f : t->fields)
            if (f->id == id) return f.get();
    return nullptr;
}

// The fields a formula leaf reads become values of the cursor, so that
// the row fetched carries them.
void FormulaFieldsAdd(Cursor* c, const CriteriaNode* n, int depth) {
    if (n == nullptr || depth > 2 * static_cast<int>(kCriteriaStepsMax)) return;
    if (n->kind == kNodeAnd || n->kind == kNodeOr || n->kind == kNodeNot) {
        FormulaFieldsAdd(c, n->left, depth + 1);
        FormulaFieldsAdd(c, n->right, depth + 1);
        return;
    }
    if (n->kind == kNodeNative) return;
    std::vector<DbCodeToken> tokens;
    if (!DbCodeTokens(n->code.data(), n->code.size(), &tokens)) return;
    for (const DbCodeToken& t : tokens) {
        if (n->code[t.at] != kOpDbField) continue;
        const uint32_t id = CodeGetU32(&n->code[t.at + 1]);
        bool have = false;
        for (const DbFieldValue& v : c->values) have = have || (v.field && v.field->id == id);
        const FieldEntry* f = have ? nullptr : FieldById(c, id);
        if (f == nullptr) continue;
        DbFieldValue v;
        v.field = const_cast<FieldEntry*>(f);
        v.flags = kFieldCriteria;
        c->values.push_back(v);
    }
}

// A fetched row has no cells for a formula leaf to read: each leaf's field
// tokens become constants of the row's values before the program runs.
void FormulaLeavesBind(Cursor* c, ExtCursor* x) {
    if (!x->formulasBound) {
        x->formulasBound = true;
        x->formulaFields.assign(c->program.size(), {});
        for (size_t i = 0; i < c->program.size(); ++i) {
            CriteriaStep& s = c->program[i];
            if (s.cond.simple) continue;
            for (const auto& [at, field] : s.patches) {
                int index = -1;
                for (size_t k = 0; k < c->values.size() && index < 0; ++k)
                    if (c->values[k].field == field) index = static_cast<int>(k);
                x->formulaFields[i].push_back({at, index});
            }
            // The evaluator runs the work code as it stands.
            s.patches.clear();
        }
    }
    for (size_t i = 0; i < c->program.size(); ++i) {
        CriteriaStep& s = c->program[i];
        if (s.cond.simple || s.leaf == nullptr) continue;
        const std::vector<uint8_t>& code = s.leaf->code;
        s.work.clear();
        size_t from = 0;
        for (const auto& [at, index] : x->formulaFields[i]) {
            if (at < from || at + 5 > code.size()) break;
            s.work.insert(s.work.end(), code.begin() + static_cast<std::ptrdiff_t>(from),
                          code.begin() + static_cast<std::ptrdiff_t>(at));
            const DbFieldValue* v = index >= 0 ? &c->values[static_cast<size_t>(index)] : nullptr;
            const uint8_t kind = v ? v->kind : kDbBlank;
            if (kind == kDbNa) {
                s.work.push_back(kCondNa);
            } else if (kind == kDbErr) {
                s.work.push_back(kCondErr);
            } else {
                // A blank reads as a blank cell does in arithmetic: 0.
                if (kind == kDbNumber) ValPushLongDouble(v->number);
                else if (kind == kDbLabel || kind == kDbString) ValPushString(v->text ? v->text : "");
                else ValPushLongDouble(0);
                DbTopToConstant(&s.work);
            }
            from = at + 5;
        }
        s.work.insert(s.work.end(), code.begin() + static_cast<std::ptrdiff_t>(from), code.end());
    }
}

// A native statement: one that yields rows becomes the cursor's query;
// any other runs at once and leaves a cursor without rows.
ErrCode OpenNative(Cursor* c, ExtCursor* x) {
    x->native = true;
    x->opened = true;
    std::string text(c->criteria->code.begin(), c->criteria->code.end());
    text = text.c_str();  // up to its terminator
    std::string host = ToHost(text.c_str());
    uint32_t prepared = 0, rows = 0;
    uint16_t s = Call<dbslot::Prepare>(x->db, kDbSlotPrepare, host.c_str(), &prepared, 0u, &rows, 0u);
    if (s != 0) return Map(s, x->db);
    x->prepared = prepared;
    if (rows == 0) {
        s = Call<dbslot::Cursor>(x->db, kDbSlotExecute, prepared);
        Call<dbslot::Cursor>(x->db, kDbSlotPreparedRelease, prepared);
        x->prepared = 0;
        x->db->pendingWork = 1;
        return Map(s, x->db);
    }
    uint32_t handle = 0;
    s = Call<dbslot::PreparedOpen>(x->db, kDbSlotPreparedOpen, prepared, &handle);
    if (s != 0) return Map(s, x->db);
    x->handle = handle;
    s = Call<dbslot::Describe>(x->db, kDbSlotDescribe, handle, static_cast<const DbmSelect*>(nullptr),
                                static_cast<const uint16_t*>(nullptr), &x->rows,
                                static_cast<const DbNameBlock*>(nullptr), static_cast<const uint8_t*>(nullptr));
    if (s != 0) return Map(s, x->db);
    x->db->pendingWork = 1;
    return kErrOk;
}

// ---- class methods ----

ErrCode ExtCreate(DbPool* pool, std::vector<TableObject*> tables, std::vector<DbFieldValue> values,
                  CriteriaNode* criteria, Cursor** out) {
    DatabaseEntry* db = DatabaseOfTable(tables.front());
    if (db == nullptr || db->connection == nullptr) return kErrDbNotSupported;
    Cursor* c = pool->NewCursor();
    c->tables = std::move(tables);
    c->values = std::move(values);
    c->criteria = criteria;
    c->methods = kDbExtTableClass.methods;
    c->record = -1;
    auto x = std::make_unique<ExtCursor>();
    x->db = db;
    x->kind = X().kind;
    ExtCursor* ext = x.get();
    X().cursors[c] = std::move(x);
    *out = c;
    if (IsNative(criteria)) return OpenNative(c, ext);
    FormulaFieldsAdd(c, criteria, 0);
    return kErrOk;
}

ErrCode ExtFieldFind(TableObject* t, uint32_t id, const char* name, FieldEntry** out) {
    TableEntry* e = DbExtTableEntry(t);
    if (e == nullptr) return kErrDbFieldNotFound;
    ErrCode rc = DbExtNameList(t);
    if (rc != kErrOk) return rc;
    const char* sep = std::strchr(name, '.');
    for (int pass = 0; pass < (sep ? 2 : 1); ++pass) {
        const char* wanted = pass == 0 ? name : sep + 1;
        for (size_t i = 0; i < e->fieldNames.size(); ++i) {
            if (TmbcsCompareNoCase(e->fieldNames[i].c_str(), wanted) != 0) continue;
            auto f = std::make_unique<FieldEntry>();
            f->table = t;
            f->name = e->fieldNames[i];
            f->id = id != 0 ? id : FieldIdNext();
            f->column = static_cast<uint16_t>(i);
            t->fields.push_back(std::move(f));
            *out = t->fields.back().get();
            return kErrOk;
        }
    }
    return kErrDbFieldNotFound;
}

ErrCode ExtFieldName(TableObject* t, int position, std::string* out) {
    TableEntry* e = DbExtTableEntry(t);
    if (e == nullptr) return kErrDbFieldNotFound;
    ErrCode rc = DbExtNameList(t);
    if (rc != kErrOk) return rc;
    if (position < 0 || static_cast<size_t>(position) >= e->fieldNames.size()) return kErrDbFieldNotFound;
    *out = e->fieldNames[static_cast<size_t>(position)];
    return kErrOk;
}

// Both drivers of the manager advertise the same table capabilities; the
// per-database answer is DbExtCaps.
uint16_t ExtCaps() { return kCapTable | kCapDeleteCurrent | kCapReplace | kCapInsert | kCapFilters; }

ErrCode ExtFieldsBuild(TableObject* output, const std::vector<TableObject*>& inputs, std::vector<DbFieldValue>* list,
                       bool* unmatched) {
    TableEntry* e = DbExtTableEntry(output);
    if (e == nullptr) return kErrDbNoFields;
    ErrCode rc = DbExtNameList(output);
    if (rc != kErrOk) return rc;
    bool any = false;
    for (size_t i = 0; i < e->fieldNames.size(); ++i) {
        FieldEntry* f = nullptr;
        rc = FieldFind(e->fieldNames[i].c_str(), inputs, &f);
        if (rc == kErrDbFieldNotFound) {
            *unmatched = true;
            continue;
        }
        if (rc != kErrOk) return rc;
        DbFieldValue v;
        v.field = f;
        v.flags = kFieldOutput;
        v.column = static_cast<int16_t>(i);
        list->push_back(v);
        any = true;
    }
    return any ? kErrOk : kErrDbNoFields;
}

ErrCode ExtOpen(Cursor*) { return kErrOk; }

// ---- the query at the driver ----

// Whether this cursor needs a query cursor at the driver.
bool NeedsQuery(const Cursor* c, const ExtCursor* x) {
    if (c->isOutput) {
        switch (x->kind) {
            case 5: case 16: return true;   // a modify writes rows it read
            default: return false;           // an output only adds rows
        }
    }
    return x->kind != 6 && x->kind != 15;
}

ErrCode OpenQuery(Cursor* c, ExtCursor* x) {
    x->opened = true;
    if (!NeedsQuery(c, x)) return kErrOk;
    for (TableObject* t : c->tables) {
        TableEntry* e = DbExtTableEntry(t);
        if (e == nullptr) return kErrDbNotSupported;
        x->tables.push_back(BlockOf(e));
    }
    std::vector<uint32_t> ids;
    for (const DbFieldValue& v : c->values) {
        // A value that is not read from the row (computed, aggregated)
        // takes no column, as the fetch skips it.
        if (v.flags & ~0x03u) continue;
        DbmSelect s;
        std::string name;
        if (v.field != nullptr) {
            s.table = static_cast<uint16_t>(TableIndex(c->tables, v.field->table));
            name = v.field->name;
            ids.push_back(v.field->id);
        } else {
            ids.push_back(0);
        }
        x->selectNames.push_back(name);
        x->select.push_back(s);
    }
    if (c->criteria != nullptr && !c->isOutput && DbCanPushCriteria(c->tables.front(), c->criteria)) {
        ErrCode rc = DbPushdownBuild(c->criteria, ids, &x->pushdown);
        if (rc != kErrOk) return rc;
        for (uint32_t id : x->pushdown.extra) {
            const FieldEntry* f = FieldById(c, id);
            if (f == nullptr) return kErrDbNotAllowed;
            DbmSelect s;
            s.table = static_cast<uint16_t>(TableIndex(c->tables, f->table));
            x->select.push_back(s);
            x->selectNames.push_back(f->name);
        }
    }
    for (size_t i = 0; i < x->select.size(); ++i) x->select[i].field = x->selectNames[i].c_str();
    x->positions.push_back(static_cast<uint16_t>(c->values.size()));
    for (size_t i = 0; i < c->values.size(); ++i) x->positions.push_back(static_cast<uint16_t>(i));
    DbmParamBlock& b = x->block;
    b.tables = x->tables.data();
    b.tableCount = static_cast<uint16_t>(x->tables.size());
    b.select = x->select.data();
    b.selectCount = static_cast<uint16_t>(x->select.size());
    b.nodes = x->pushdown.nodes.empty() ? nullptr : x->pushdown.nodes.data();
    b.nodeCount = static_cast<uint16_t>(x->pushdown.nodes.size());
    b.positions = x->positions.data();
    uint32_t handle = 0;
    uint16_t s = Call<dbslot::QueryOpen>(x->db, kDbSlotQueryOpen, static_cast<const DbmParamBlock*>(&b), 0u, 0u,
                                         static_cast<const uint16_t*>(x->positions.data()), &handle);
    if (s != 0) return Map(s, x->db);
    x->handle = handle;
    static const uint8_t kAccepted[8] = {2, 1, 17, 33, 65, 66, 67, 0};
    s = Call<dbslot::Describe>(x->db, kDbSlotDescribe, handle, static_cast<const DbmSelect*>(x->select.data()),
                               static_cast<const uint16_t*>(x->positions.data()), &x->rows,
                               static_cast<const DbNameBlock*>(x->tables.data()), kAccepted);
    if (s != 0) return Map(s, x->db);
    x->db->pendingWork = 1;
    return kErrOk;
}

// A fetched real as the program holds it: rounded to 14 significant
// digits, so that what a cell shows is what the criteria compare.
long double Round14(double v) {
    if (v == static_cast<double>(static_cast<int64_t>(v)) && v < 1e14 && v > -1e14) return v;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.13e", v);
    return std::strtold(buf, nullptr);
}

// The program's day numbers count a 29 February 1900 the driver's do not.
long double DayFromDriver(double v) {
    long double d = Round14(v);
    return d < 61 ? d - 1 : d;
}

constexpr uint32_t kFormatNumber = 113;
constexpr uint32_t kFormatDate = 121;
constexpr uint32_t kFormatTime = 123;
constexpr uint32_t kFormatText = 125;

void FillValues(Cursor* c, ExtCursor* x) {
    size_t col = 0;
    for (DbFieldValue& v : c->values) {
        if (v.flags & ~0x03u) continue;
        if (col >= x->rows.count) break;
        const DbmColumn& k = x->rows.columns[col++];
        v.text = nullptr;
        v.owned.clear();
        uint32_t format = kFormatNumber;
        if (k.indicator == kDbmBlank) {
            v.kind = kDbBlank;
        } else if (k.indicator < 0) {
            v.kind = kDbNa;
        } else if (k.indicator > 0) {
            v.kind = kDbErr;
        } else {
            switch (k.type) {
                case kDbmBool: v.kind = kDbNumber; v.number = k.boolean ? 1 : 0; break;
                case kDbmReal: v.kind = kDbNumber; v.number = Round14(k.real); break;
                case kDbmString:
                case kDbmBinary:
                    v.kind = kDbLabel;
                    v.owned = FromHost(k.text ? k.text : "", k.length);
                    v.text = v.owned.c_str();
                    format = kFormatText;
                    break;
                case kDbmDate:
                case kDbmDateTime:
                    v.kind = kDbNumber;
                    v.number = DayFromDriver(k.real);
                    format = kFormatDate;
                    break;
                case kDbmTime:
                    v.kind = kDbNumber;
                    v.number = Round14(k.real);
                    format = kFormatTime;
                    break;
                default: break;
            }
        }
        v.format = (v.format & ~0xFFu) | format | 0x80;
    }
}

// The rows of a native statement carry its own columns, in order: they
// replace the cursor's values.
void FillNative(Cursor* c, ExtCursor* x) {
    c->values.resize(x->rows.count);
    for (DbFieldValue& v : c->values) v.flags = kFieldOutput;
    FillValues(c, x);
}

ErrCode ExtNextMatch(Cursor* c) {
    ExtCursor* x = Ext(c);
    if (x == nullptr || !Present(x->handle)) return kErrDbNoRecord;
    for (;;) {
        uint16_t s = Call<dbslot::Fetch>(x->db, kDbSlotFetch, x->handle, &x->rows);
        if (s == kDrvNoMoreRows) return kErrDbNoRecord;
        if (s != 0) return Map(s, x->db);
        ++c->record;
        if (x->native) {
            FillNative(c, x);
            return kErrOk;
        }
        FillValues(c, x);
        FormulaLeavesBind(c, x);
        // The driver's selection may be wider than the criteria; the
        // program's own test decides.
        if (CriteriaProgramRun(c)) return kErrOk;
    }
}

ErrCode ExtBegin(Cursor* c) {
    ExtCursor* x = Ext(c);
    if (x == nullptr) return kErrDbNotSupported;
    c->inPass = true;
    c->record = 0;
    if (!x->opened) {
        ErrCode rc = OpenQuery(c, x);
        if (rc != kErrOk) {
            c->inPass = false;
            return rc;
        }
    }
    if (Present(x->handle)) {
        uint16_t s = Call<dbslot::Cursor>(x->db, kDbSlotPassBegin, x->handle);
        if (s != 0) {
            c->inPass = false;
            return Map(s, x->db);
        }
    }
    return kErrOk;
}

ErrCode ExtEnd(Cursor* c) {
    ExtCursor* x = Ext(c);
    c->inPass = false;
    if (x == nullptr || !Present(x->handle)) return kErrOk;
    uint16_t s = Call<dbslot::Cursor>(x->db, kDbSlotPassEnd, x->handle);
    if (s != 0) c->inPass = true;
    return Map(s, x->db);
}

ErrCode BuildWrite(Cursor* c, ExtCursor* x) {
    if (!x->writeBuilt) {
        for (const DbFieldValue& v : c->values) {
            if (!(v.flags & kFieldOutput)) continue;
            DbmSelect s;
            std::string name;
            if (c->isOutput) {
                std::string n;
                if (v.column >= 0 && ExtFieldName(c->tables.front(), v.column, &n) == kErrOk) name = n;
            }
            if (name.empty() && v.field) name = v.field->name;
            x->selectNames.push_back(name);
            x->writeSelect.push_back(s);
        }
        size_t first = x->selectNames.size() - x->writeSelect.size();
        for (size_t i = 0; i < x->writeSelect.size(); ++i)
            x->writeSelect[i].field = x->selectNames[first + i].c_str();
        x->writeIndex.push_back(static_cast<uint16_t>(x->writeSelect.size()));
        for (size_t i = 0; i < x->writeSelect.size(); ++i) x->writeIndex.push_back(static_cast<uint16_t>(i));
        x->writeValues.assign(x->writeSelect.size(), DbmValue{});
        x->writeBuilt = true;
        // selectNames may have moved: bind the select names again.
        for (size_t i = 0; i < x->select.size(); ++i) x->select[i].field = x->selectNames[i].c_str();
    }
    x->writeTexts.assign(x->writeValues.size(), std::string());
    size_t n = 0;
    for (const DbFieldValue& v : c->values) {
        if (v.kind == kDbErr) return kErrWriteErr;
        if (!(v.flags & kFieldOutput)) continue;
        DbmValue& w = x->writeValues[n];
        w = DbmValue{};
        switch (v.kind) {
            case kDbNumber: {
                const double d = static_cast<double>(v.number);
                if (v.number != v.number || d - d != 0) return kErrValueNotConvertible;
                w.type = kDbmReal;
                w.real = d;
                // A value read from a cell is a date by the cell's format.
                const uint32_t format = v.source != kAddrNone ? CellAttrWordGet(v.source) : v.format;
                if (DbFormatIsDate(format)) {
                    // The driver's calendar has no 29 February 1900: that
                    // day is refused, not written as a null the caller
                    // would take for the date.
                    w.type = kDbmDate;
                    const double day = std::floor(d);
                    if (day == 60) return kErrDbDay60;
                    if (day < 60) w.real = d + 1;
                }
                break;
            }
            case kDbLabel:
            case kDbString:
                x->writeTexts[n] = ToHost(v.text ? v.text : "");
                w.type = kDbmString;
                w.text = x->writeTexts[n].c_str();
                w.length = static_cast<uint32_t>(x->writeTexts[n].size());
                break;
            default: w.isNull = 1; break;
        }
        ++n;
    }
    return kErrOk;
}

ErrCode ExtAppend(Cursor* c) {
    ExtCursor* x = Ext(c);
    if (x == nullptr) return kErrDbNotSupported;
    ErrCode rc = BuildWrite(c, x);
    if (rc != kErrOk) return rc;
    DbNameBlock block = BlockOf(DbExtTableEntry(c->tables.front()));
    uint16_t s = Call<dbslot::Append>(x->db, kDbSlotAppend, static_cast<const DbNameBlock*>(&block),
                                      static_cast<const DbmSelect*>(x->writeSelect.data()),
                                      static_cast<const uint16_t*>(x->writeIndex.data()),
                                      static_cast<const DbmValue*>(x->writeValues.data()));
    if (s == 0) ++c->written;
    return Map(s, x->db);
}

ErrCode ExtWriteCurrent(Cursor* c) {
    ExtCursor* x = Ext(c);
    if (x == nullptr || !Present(x->handle)) return kErrDbNoCurrent;
    ErrCode rc = BuildWrite(c, x);
    if (rc != kErrOk) return rc;
    DbNameBlock block = BlockOf(DbExtTableEntry(c->tables.front()));
    uint16_t s = Call<dbslot::WriteCurrent>(x->db, kDbSlotWriteCurrent, static_cast<const DbNameBlock*>(&block),
                                            x->handle, static_cast<const DbmSelect*>(x->writeSelect.data()),
                                            static_cast<const uint16_t*>(x->writeIndex.data()),
                                            static_cast<const DbmValue*>(x->writeValues.data()));
    return Map(s, x->db);
}

ErrCode ExtDeleteCurrent(Cursor* c) {
    ExtCursor* x = Ext(c);
    if (x == nullptr || !Present(x->handle)) return kErrDbNoCurrent;
    DbNameBlock block = BlockOf(DbExtTableEntry(c->tables.front()));
    uint16_t s = Call<dbslot::DeleteCurrent>(x->db, kDbSlotDeleteCurrent, static_cast<const DbNameBlock*>(&block),
                                             x->handle);
    if (s == 0) ++c->deleted;
    return Map(s, x->db);
}

ErrCode ExtDeleteMatching(Cursor*) { return kErrDbNotSupported; }
ErrCode ExtSeek(Cursor*, int) { return kErrDbNotSupported; }

ErrCode ExtWriteMode(Cursor* c, int mode) {
    ExtCursor* x = Ext(c);
    if (x == nullptr) return kErrOk;
    if (!(DbInfoWord(x->db->info, kInfoTable) & 0x0200)) return kErrOk;
    DbNameBlock block = BlockOf(DbExtTableEntry(c->tables.front()));
    return Map(Call<dbslot::Mode>(x->db, mode == 0 ? kDbSlotWriteModeOff : kDbSlotWriteModeOn,
                                  static_cast<const DbNameBlock*>(&block)),
               x->db);
}

void ExtDestroy(Cursor* c) {
    auto it = X().cursors.find(c);
    if (it != X().cursors.end()) {
        ExtCursor* x = it->second.get();
        if (Present(x->handle)) {
            Call<dbslot::Fetch>(x->db, kDbSlotQueryClose, x->handle, &x->rows);
            if (Call<dbslot::Cursor>(x->db, kDbSlotQueryRelease, x->handle) == 0 && Present(x->prepared))
                Call<dbslot::Cursor>(x->db, kDbSlotPreparedRelease, x->prepared);
        }
        X().cursors.erase(it);
    }
    CursorRelease(c);
}

const TabMethods kExtMethods = {
    ExtEnd,  ExtDeleteCurrent, ExtDeleteMatching, ExtNextMatch, ExtAppend,    ExtBegin,
    ExtWriteCurrent, ExtSeek,  ExtSeek,           ExtNextMatch, ExtWriteMode, ExtDestroy,
};

}  // namespace

const TableClass kDbExtTableClass = {
    ExtCreate, ExtFieldFind, ExtFieldName, ExtCaps, ExtFieldsBuild, ExtOpen, &kExtMethods,
};

bool TableIsExternal(const TableObject* t) { return t && t->cls == &kDbExtTableClass; }

TableObject* DbExtTableObjectNew(DbPool* pool, TableEntry* entry) {
    if (pool == nullptr || entry == nullptr || DatabaseOfEntry(entry) == nullptr) return nullptr;
    TableObject* t = pool->NewTable();
    t->cls = &kDbExtTableClass;
    t->name = entry->name;
    X().tables[t] = entry;
    return t;
}

TableEntry* DbExtTableEntry(const TableObject* t) {
    // A table object's place may have held an external table of an earlier
    // pass: only the class tells.
    if (!TableIsExternal(t)) return nullptr;
    auto it = X().tables.find(t);
    return it == X().tables.end() ? nullptr : it->second;
}

uint16_t DbExtCaps(const DatabaseEntry* db) {
    uint16_t caps = kCapTable;
    const uint16_t w26 = DbInfoWord(db->info, kInfoCursor);
    const uint16_t w18 = DbInfoWord(db->info, kInfoTable);
    if (w26 & 0x8000) caps |= 0x0040;
    if (w26 & 0x0400) caps |= kCapOrders;
    if (w26 & 0x2000) caps |= kCapFilters;
    if (w26 & 0x4000) caps |= 0x0800;
    if (DbInfoWord(db->info, kInfoGroups70) & 0x0020) caps |= kCapGroups;
    if ((DbInfoWord(db->info, kInfoTransactions) & 0xC000) == 0xC000) caps |= 0x0100;
    if (w18 & 0x8000) caps |= kCapDeleteCurrent;
    if (w18 & 0x4000) caps |= kCapDeleteMatching;
    if (w18 & 0x2000) caps |= kCapReplace;
    if (w18 & 0x0800) caps |= kCapInsert;
    return caps;
}

bool DbCanPushCriteria(const TableObject* table, const CriteriaNode* tree) {
    DatabaseEntry* db = DatabaseOfTable(table);
    if (db == nullptr || !(DbExtCaps(db) & kCapFilters)) return false;
    return DbCanPushTree(tree, db->info);
}

ErrCode DbExtCommit(DatabaseEntry* db, int flag) {
    if (db == nullptr) return kErrOk;
    uint16_t s = 0;
    if ((DbInfoWord(db->info, kInfoTransactions) & 0xC000) == 0xC000)
        s = Call<dbslot::Plain>(db, flag == 0 ? kDbSlotCommit : kDbSlotRollback);
    if (s == 0) db->pendingWork = 0;
    return Map(s, db);
}

ErrCode DbExtAfterChange(ErrCode status, DatabaseEntry* db) {
    if (status != kErrOk) {
        DbExtCommit(db, 1);
        return status;
    }
    if (X().macroRunning) {
        if (db) db->pendingWork = 1;
        return kErrOk;
    }
    return DbExtCommit(db, 0);
}

ErrCode DbExtNameList(TableObject* table) {
    TableEntry* e = DbExtTableEntry(table);
    if (e == nullptr) return kErrDbFieldNotFound;
    if (e->fieldList != 0) return kErrOk;
    DatabaseEntry* db = DatabaseOfEntry(e);
    if (db == nullptr || db->connection == nullptr) return kErrDbNotSupported;
    uint32_t cursor = 0;
    uint16_t s = Call<dbslot::CatOpen>(db, kDbSlotCatalogOpen, &cursor);
    if (s != 0) return Map(s, db);
    DbNameBlock block = BlockOf(e);
    ErrCode rc = Map(Call<dbslot::CatSelect>(db, kDbSlotCatalogSelect, cursor, static_cast<const DbNameBlock*>(&block)), db);
    std::vector<std::string> names;
    while (rc == kErrOk) {
        s = Call<dbslot::CatNext>(db, kDbSlotCatalogNext, cursor, 0u);
        if (s == kDrvNoMoreRows) break;
        if (s != 0) {
            rc = Map(s, db);
            break;
        }
        DbCatalogueColumn col;
        s = Call<dbslot::CatColumn>(db, kDbSlotCatalogRead, cursor, static_cast<uint16_t>(8), &col);
        if (s != 0) {
            rc = Map(s, db);
            break;
        }
        if (col.indicator >= 0 && col.text != nullptr)
            names.push_back(FromHost(col.text, static_cast<uint32_t>(std::strlen(col.text))));
    }
    ErrCode closed = Map(Call<dbslot::CatClose>(db, kDbSlotCatalogClose, cursor), db);
    if (rc != kErrOk) return rc;
    e->fieldNames = std::move(names);
    e->fieldList = 1;
    return closed;
}

void DbExtNameListFree(TableEntry* entry) {
    if (entry == nullptr) return;
    entry->fieldNames.clear();
    entry->fieldList = 0;
}

std::string DbExtDescribe(const TableEntry* e) {
    std::string out;
    auto add = [&](const std::string& s) {
        if (s.empty()) return;
        if (!out.empty()) out += ' ';
        out += s;
    };
    const DatabaseEntry* db = DatabaseOfEntry(e);
    if (db && db->parent) add(db->parent->name);
    if (db) add(db->name);
    add(e->owner);
    add(e->table);
    add(e->description);
    if (out.size() > 79) out.resize(79);
    return out;
}

void DbExtSetOperationKind(int kind) { X().kind = kind; }
void DbExtSetMacroRunning(bool running) { X().macroRunning = running; }
