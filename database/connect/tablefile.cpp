// Table files through the database layer: the SQLite file is connected as
// a database of the SQLite driver, its table read row by row into a new
// worksheet named as the file.
#include "database/connect/tablefile.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/glue/filecmds.h"
#include "core/files/filename.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "database/connect/connect.h"
#include "database/connect/namelists.h"
#include "database/connect/querytable.h"
#include "database/connect/registry.h"
#include "database/connect/tabledef.h"
#include "database/external/driver.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "platform/dos/dos.h"

namespace {

constexpr ErrCode kErrNoTableInFile = 11364;
constexpr uint16_t kRawEnd = 14;
constexpr uint8_t kFormatDate = 0x72;
constexpr uint32_t kRowLimit = 8191;

template <typename F, typename... A>
uint16_t Call(DatabaseEntry* db, int slot, A... args) {
    F f = DbSlot<F>(db->connection, slot, dbslot::kSlots);
    if (f == nullptr) return 1;
    DbDriverCallEnter(db->connection);
    const uint16_t s = f(db->connection, args...);
    DbDriverCallLeave(db->connection);
    return s;
}

ErrCode Map(uint16_t status, DatabaseEntry* db) { return status ? DbStatusToError(status, DriverOf(db), db) : 0; }

// The file's DOS path with the default directory, and its name without
// the extension.
ErrCode PathOf(const char* name, std::string* path, std::string* base) {
    FileSpec spec;
    if (ErrCode rc = FileSpecParse(&spec, name, FileDefaultDir(), nullptr)) return rc;
    *path = std::string(spec.text);
    *base = std::string(spec.text + spec.nameOff, spec.nameLen);
    return kErrOk;
}

// The table named as the file, else the file's only table.
ErrCode TableOfFile(const std::string& base, std::string* table) {
    ConnNameList tables;
    Conn().level = kLevelTable;
    if (ErrCode rc = ExtNameListBuild(&tables)) return rc;
    for (const ConnNameEntry& e : tables)
        if (strcasecmp(e.name.c_str(), base.c_str()) == 0) {
            *table = e.name;
            return kErrOk;
        }
    if (tables.size() != 1) return kErrNoTableInFile;
    *table = tables.front().name;
    return kErrOk;
}

ErrCode FieldNames(DatabaseEntry* db, const std::string& table, std::vector<std::string>* out) {
    uint32_t cursor = 0;
    ErrCode rc = Map(DbCatalogueOpen(db->connection, &cursor), db);
    if (rc) return rc;
    DbNameBlock name{nullptr, table.c_str(), nullptr};
    rc = Map(DbCatalogueSelect(db->connection, cursor, &name), db);
    while (rc == kErrOk) {
        const uint16_t st = DbCatalogueNext(db->connection, cursor);
        if (st == kRawEnd) break;
        if ((rc = Map(st, db))) break;
        DbCatalogueColumn c;
        DbCatalogueColumnRead(db->connection, cursor, 8, &c);
        if (c.indicator >= 0 && c.text) out->push_back(c.text);
    }
    DbCatalogueClose(db->connection, cursor);
    return rc;
}

std::string FromHost(const char* text, uint32_t length) {
    const std::string src(text ? text : "", text ? length : 0);
    std::string out(src.size() * 3 + 1, '\0');
    TmbcsFromHost(src.c_str(), out.data(), static_cast<uint16_t>(out.size() > 65535 ? 65535 : out.size()));
    out.resize(std::strlen(out.c_str()));
    return out;
}

// A pass over every row of a table with the given fields: the query
// opened, its rows described and the pass begun; `End` closes what `Begin`
// opened. The blocks the driver was handed stay where they are.
struct TablePass {
    DbNameBlock name{};
    std::vector<DbmSelect> select;
    std::vector<uint16_t> positions;
    DbmParamBlock block;
    uint32_t handle = 0;
    DbmRowDescriptor rows;
    bool open = false;

    TablePass() = default;
    TablePass(const TablePass&) = delete;
    TablePass& operator=(const TablePass&) = delete;

    ErrCode Begin(DatabaseEntry* db, const std::string& table, const std::vector<std::string>& fields) {
        name = DbNameBlock{nullptr, table.c_str(), nullptr};
        select.assign(fields.size(), DbmSelect{});
        positions.assign(1, static_cast<uint16_t>(fields.size()));
        for (size_t i = 0; i < fields.size(); ++i) {
            select[i].field = fields[i].c_str();
            positions.push_back(static_cast<uint16_t>(i));
        }
        block.tables = &name;
        block.tableCount = 1;
        block.select = select.data();
        block.selectCount = static_cast<uint16_t>(select.size());
        block.positions = positions.data();
        ErrCode rc = Map(Call<dbslot::QueryOpen>(db, kDbSlotQueryOpen, static_cast<const DbmParamBlock*>(&block), 0u,
                                                 0u, static_cast<const uint16_t*>(positions.data()), &handle),
                         db);
        if (rc) return rc;
        open = true;
        static const uint8_t kAccepted[8] = {2, 1, 17, 33, 65, 66, 67, 0};
        rc = Map(Call<dbslot::Describe>(db, kDbSlotDescribe, handle, static_cast<const DbmSelect*>(select.data()),
                                        static_cast<const uint16_t*>(positions.data()), &rows,
                                        static_cast<const DbNameBlock*>(&name), kAccepted),
                 db);
        if (rc == kErrOk) rc = Map(Call<dbslot::Cursor>(db, kDbSlotPassBegin, handle), db);
        return rc;
    }

    void End(DatabaseEntry* db) {
        if (!open) return;
        open = false;
        Call<dbslot::Cursor>(db, kDbSlotPassEnd, handle);
        Call<dbslot::Fetch>(db, kDbSlotQueryClose, handle, &rows);
        Call<dbslot::Cursor>(db, kDbSlotQueryRelease, handle);
    }
};

// The rows of the table into the sheet, below a row of its field names.
ErrCode ReadRows(DatabaseEntry* db, const std::string& table, const std::vector<std::string>& fields, int sheet) {
    for (size_t c = 0; c < fields.size(); ++c)
        if (ErrCode rc = CellStoreText(AddrMake(static_cast<uint32_t>(c), 0, sheet), fields[c].c_str(), '\''))
            return rc;
    TablePass pass;
    ErrCode rc = pass.Begin(db, table, fields);
    if (rc && !pass.open) return rc;
    const uint32_t handle = pass.handle;
    DbmRowDescriptor& rows = pass.rows;
    for (uint32_t row = 1; rc == kErrOk; ++row) {
        const uint16_t st = Call<dbslot::Fetch>(db, kDbSlotFetch, handle, &rows);
        if (st == kRawEnd) break;
        if ((rc = Map(st, db))) break;
        if (row > kRowLimit) {
            rc = kErrNotIterable;
            break;
        }
        for (uint16_t c = 0; c < rows.count && c < fields.size() && rc == kErrOk; ++c) {
            const DbmColumn& v = rows.columns[c];
            const CellAddr a = AddrMake(c, row, sheet);
            if (v.indicator == kDbmBlank) continue;
            if (v.indicator < 0) {
                rc = CellStoreSpecial(a, 208);
            } else if (v.indicator > 0) {
                rc = CellStoreSpecial(a, 192);
            } else if (v.type == kDbmString || v.type == kDbmBinary) {
                rc = CellStoreText(a, FromHost(v.text, v.length).c_str(), '\'');
            } else if (v.type == kDbmBool) {
                rc = CellStoreNumberValue(a, v.boolean ? 1 : 0);
            } else {
                rc = CellStoreNumberValue(a, v.real);
                if (rc == kErrOk && (v.type == kDbmDate || v.type == kDbmDateTime))
                    rc = CellAttrSet(a, (CellAttrWordGet(a) & ~0x7Fu) | kFormatDate);
            }
        }
    }
    pass.End(db);
    return rc;
}

// Connects the file as a database of the SQLite driver.
ErrCode ConnectFile(const std::string& path) {
    if (ErrCode rc = ExtNameSplit(("SQLite " + path).c_str())) return rc;
    ErrCode rc = ExtDriverManagerReady();
    if (rc == kErrOk) rc = ExtSelectDriver();
    if (rc == kErrOk) rc = ExtDriverInfo();
    if (rc == kErrOk) rc = ExtConnectDriver();
    if (rc == kErrOk) rc = ExtSelectDatabase();
    if (rc == kErrOk) rc = ExtDatabaseInfo();
    if (rc == kErrOk) rc = ExtConnectDatabase();
    ConnLoginsWipe();
    return rc;
}

std::string ToHost(const std::string& text) {
    std::string out(text.size() * 3 + 1, '\0');
    TmbcsToHost(text.c_str(), out.data(), static_cast<uint16_t>(out.size() > 65535 ? 65535 : out.size()));
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Writes the sheet's records over the table's rows: every row of the
// table is deleted by its identity, then each record is added. The caller
// commits or rolls back the whole.
ErrCode WriteRows(DatabaseEntry* db, const std::string& table, const std::vector<std::string>& fields, int sheet) {
    TablePass pass;
    ErrCode rc = pass.Begin(db, table, fields);
    if (rc && !pass.open) return rc;
    const DbNameBlock& name = pass.name;
    const std::vector<DbmSelect>& select = pass.select;
    const std::vector<uint16_t>& positions = pass.positions;
    const uint32_t handle = pass.handle;
    DbmRowDescriptor& rows = pass.rows;
    while (rc == kErrOk) {
        const uint16_t st = Call<dbslot::Fetch>(db, kDbSlotFetch, handle, &rows);
        if (st == kRawEnd) break;
        if ((rc = Map(st, db))) break;
        rc = Map(Call<dbslot::DeleteCurrent>(db, kDbSlotDeleteCurrent, static_cast<const DbNameBlock*>(&name), handle),
                 db);
    }
    pass.End(db);
    if (rc) return rc;
    // The records: every row below the names down to the last one used.
    uint32_t last = 0;
    for (uint32_t row = 1; row <= kRowLimit; ++row)
        for (size_t c = 0; c < fields.size(); ++c) {
            long double v;
            const CellAddr a = AddrMake(static_cast<uint32_t>(c), row, sheet);
            if (TextCellAt(a) || CellNumberAt(a, &v) || FormulaRecordAt(a)) last = row;
        }
    std::vector<DbmValue> values(fields.size());
    std::vector<std::string> texts(fields.size());
    for (uint32_t row = 1; row <= last && rc == kErrOk; ++row) {
        for (size_t c = 0; c < fields.size(); ++c) {
            const CellAddr a = AddrMake(static_cast<uint32_t>(c), row, sheet);
            DbmValue& v = values[c];
            v = DbmValue{};
            long double number = 0;
            if (const char* t = TextCellAt(a)) {
                texts[c] = ToHost(t);
                v.type = kDbmString;
                v.text = texts[c].c_str();
                v.length = static_cast<uint32_t>(texts[c].size());
            } else if (CellNumberAt(a, &number)) {
                const uint8_t format = static_cast<uint8_t>(CellAttrWordGet(a) & 0x7F);
                v.type = format == kFormatDate ? kDbmDate : kDbmReal;
                v.real = static_cast<double>(number);
            } else {
                v.isNull = 1;
            }
        }
        rc = Map(Call<dbslot::Append>(db, kDbSlotAppend, static_cast<const DbNameBlock*>(&name),
                                      static_cast<const DbmSelect*>(select.data()),
                                      static_cast<const uint16_t*>(positions.data()),
                                      static_cast<const DbmValue*>(values.data())),
                 db);
    }
    return rc;
}

// The field names the sheet's first row holds now: its labels from column
// A to the first blank cell. A number or formula there, a blank name or
// one that repeats (letter case ignored) cannot name a field: 9365.
ErrCode SheetFieldNames(int sheet, std::vector<std::string>* out) {
    out->clear();
    for (uint32_t c = 0; c <= 255; ++c) {
        const CellAddr a = AddrMake(c, 0, sheet);
        const char* label = TextCellAt(a);
        long double v = 0;
        if (!label) {
            if (CellNumberAt(a, &v) || FormulaRecordAt(a)) return kErrDefBadRow;
            break;
        }
        if (!*label) return kErrDefBadRow;
        for (const std::string& n : *out)
            if (TmbcsCompareNoCase(n.c_str(), label) == 0) return kErrDefBadRow;
        out->push_back(label);
    }
    return out->empty() ? kErrDefBadRow : kErrOk;
}

// The type a new field takes from its column: a date where its first
// value has a date format, a real where it is a number, else text.
uint8_t ColumnType(int sheet, uint32_t column) {
    for (uint32_t row = 1; row <= kRowLimit; ++row) {
        const CellAddr a = AddrMake(column, row, sheet);
        if (TextCellAt(a)) return kDbmString;
        long double v = 0;
        if (CellNumberAt(a, &v))
            return static_cast<uint8_t>(CellAttrWordGet(a) & 0x7F) == kFormatDate ? kDbmDate : kDbmReal;
    }
    return kDbmString;
}

// A table whose field names changed is made again inside its file: the old
// table is dropped and one of the sheet's fields created, in the same
// transaction as the records written into it, so that the file's other
// tables stay and a failure leaves the table as it was.
ErrCode TableRemake(DatabaseEntry* db, const std::string& table, const std::vector<std::string>& fields, int sheet) {
    DbNameBlock name{nullptr, table.c_str(), nullptr};
    std::vector<std::string> hostNames;
    for (const std::string& f : fields) hostNames.push_back(ToHost(f));
    std::vector<DbFieldDefinition> defs(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        defs[i].name = hostNames[i].c_str();
        defs[i].type = ColumnType(sheet, static_cast<uint32_t>(i));
    }
    ErrCode rc = Map(DbTableDropTable(db->connection, &name), db);
    if (rc == kErrOk)
        rc = Map(DbTableCreateCall(db->connection, &name, defs.data(), static_cast<uint16_t>(defs.size()), ""), db);
    return rc;
}

}  // namespace

ErrCode DatabaseTableOpenDriver(const char* name, int16_t type, int, uint16_t, FileId* out) {
    if (out) *out = -1;
    // No driver reads dBase files.
    if (type == kTableFileDbase) return kErrCannotLoad;
    std::string path, base;
    if (ErrCode rc = PathOf(name, &path, &base)) return rc;
    ErrCode rc = ConnectFile(path);
    if (rc) return rc;
    DatabaseEntry* db = g_connDatabase;
    std::string table;
    std::vector<std::string> fields;
    rc = TableOfFile(base, &table);
    if (rc == kErrOk) rc = FieldNames(db, table, &fields);
    FileId n = -1;
    if (rc == kErrOk) rc = FileNewPlain(&n);
    if (rc == kErrOk) rc = ReadRows(db, table, fields, FileFirstSheet(n));
    // A database that holds no table of this program's opens nothing: the
    // connection made for it goes again.
    if (db->childCount == 0) ExtDisconnectDatabase(db);
    if (rc) {
        // What was read of a table that failed goes with its file.
        if (n >= 0) {
            FileSetModified(n, false);
            FileCloseCurrent();
        }
        return rc;
    }
    FileSetPath(n, path.c_str());
    FileClearModified(n);
    if (out) *out = n;
    return kErrOk;
}

ErrCode DatabaseTableSaveDriver(FileId n, const char* name, int16_t type, uint16_t) {
    if (type == kTableFileDbase) return kErrCannotLoad;
    std::string path, base;
    if (ErrCode rc = PathOf(name, &path, &base)) return rc;
    if (ErrCode rc = ConnectFile(path)) return rc;
    DatabaseEntry* db = g_connDatabase;
    std::string table;
    std::vector<std::string> fields;
    ErrCode rc = TableOfFile(base, &table);
    if (rc == kErrOk) rc = FieldNames(db, table, &fields);
    const int sheet = FileFirstSheet(n);
    std::vector<std::string> now;
    if (rc == kErrOk) rc = SheetFieldNames(sheet, &now);
    bool same = rc == kErrOk && now.size() == fields.size();
    for (size_t c = 0; same && c < fields.size(); ++c) same = TmbcsCompareNoCase(now[c].c_str(), fields[c].c_str()) == 0;
    // A numbered copy of the file, taken before anything is written: should
    // the transaction not end cleanly, the copy gives the file back.
    std::string copy;
    if (rc == kErrOk) rc = QueryDatabaseCopy(db, path.c_str(), &copy);
    if (rc == kErrOk && !same) rc = TableRemake(db, table, now, sheet);
    if (rc == kErrOk) rc = WriteRows(db, table, same ? fields : now, sheet);
    // The file changes whole or not at all.
    const ErrCode end = DbExtCommit(db, rc == kErrOk ? 0 : 1);
    if (rc == kErrOk) rc = end;
    const bool closed = db->childCount == 0;
    if (closed) ExtDisconnectDatabase(db);
    if (!copy.empty()) {
        // The copy goes back only when neither the commit nor the roll back
        // could end the work (and nothing else holds the file open); else
        // it is ours to delete.
        if (end != kErrOk) {
            if (closed) {
                ErrCode restored = QueryFileRestore(path.c_str(), copy.c_str());
                if (restored != kErrOk && rc == kErrOk) rc = restored;
            }
        } else {
            DosDelete(copy.c_str());
        }
    }
    if (rc == kErrOk) FileClearModified(n);
    return rc;
}
