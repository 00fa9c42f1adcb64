// The "SQLite" driver: a database is an SQLite file named by its DOS path
// (its 8.3 name when the file's own name is long). Dates are ISO texts in
// the file; a current row is written or deleted by its rowid; SQL is built
// only from identifiers (quoted) and parameters (bound).
#include <dirent.h>
#include <sqlite3.h>
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/kernel/system.h"
#include "platform/outside/QZWDBM/dbm_internal.h"

namespace dbm {
namespace {

// Maps a declared column type to a dbm type code by looking for words inside it, so "VARCHAR(20)"
// gives kDbmString and "INTEGER", matching no word, falls through to kDbmReal. Zero means that no
// type was declared: the text is null or empty.
uint8_t TypeOfDecl(const char* decl) {
    if (decl == nullptr) return 0;
    std::string d;
    for (const char* p = decl; *p; ++p) d += static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    // The order of the tests matters: "DATETIME" also contains "DATE" and "TIME", and "TIMESTAMP"
    // contains "TIME", so the longer words must be tried before the shorter ones.
    if (d.find("DATETIME") != std::string::npos || d.find("TIMESTAMP") != std::string::npos) return kDbmDateTime;
    if (d.find("DATE") != std::string::npos) return kDbmDate;
    if (d.find("TIME") != std::string::npos) return kDbmTime;
    if (d.find("BOOL") != std::string::npos) return kDbmBool;
    if (d.find("CHAR") != std::string::npos || d.find("TEXT") != std::string::npos ||
        d.find("CLOB") != std::string::npos)
        return kDbmString;
    if (d.find("BLOB") != std::string::npos) return kDbmBinary;
    if (d.empty()) return 0;
    return kDbmReal;
}

// One column of a table as ColumnsOf reads it. The name keeps the file's own spelling in UTF-8,
// and type is TypeOfDecl's code for decl, 0 when there is none.
struct Column {
    std::string name;
    std::string decl;
    uint8_t type = 0;
};

// The state of a walk through the catalogue. CatalogOpen fills tables and kinds in parallel,
// CatalogSelect moves along them or picks a table by name, and CatalogNext moves along the fields
// of a table picked by name.
struct Catalog : CursorBase {
    std::vector<std::string> tables;   // table rows
    std::vector<std::string> kinds;
    size_t nextTable = 0;
    std::string table;                 // the current table row or the selected table
    std::string tableKind;
    std::vector<Column> fields;
    // Counts the fields already passed, so the current field is at nextField - 1.
    size_t nextField = 0;
    // Tells CatalogRead whether a column number refers to the current field or to the table row.
    bool onField = false;
    // Keeps the characters that the last text read points to; the next text read on this cursor
    // replaces them.
    std::string text;                  // a column read
};

// A running SELECT and the buffers its rows are handed out in. A cursor from QueryOpen owns its
// statement, while one from PreparedOpen borrows the statement of a Prepared, which must therefore
// outlive the cursor's use.
struct Query : CursorBase {
    sqlite3_stmt* stmt = nullptr;
    bool rowid = false;           // column 0 is the rowid
    // The rowid of the row last fetched, which DeleteCurrent and WriteCurrent act on. It is set
    // only when rowid is true.
    int64_t current = 0;
    // One entry for each column the caller sees; the leading rowid is not counted here, nor in
    // columns and texts.
    std::vector<uint8_t> declTypes;
    std::vector<DbmColumn> columns;
    // Backing store for the text pointers in columns, index for index. Fetch overwrites the
    // strings but never resizes the vector.
    std::vector<std::string> texts;
    bool prepared = false;        // over a native statement: the statement is the prepared one's
    ~Query() override {
        // Finalizing a borrowed statement here would free it a second time when its Prepared is
        // destroyed.
        if (stmt && !prepared) sqlite3_finalize(stmt);
    }
};

// Owner of a compiled native statement. Execute runs it to its end, and PreparedOpen lends it to a
// Query that fetches its rows.
struct Prepared : CursorBase {
    sqlite3_stmt* stmt = nullptr;
    ~Prepared() override {
        if (stmt) sqlite3_finalize(stmt);
    }
};

// One open database file. Methods that change data or tables call Begin first, so their work stays
// in a transaction until Commit is called, and the destructor rolls back what is left. Table names
// from the caller go through TableNamed, and SQL is then built with the spelling found there.
class SqliteConnection : public DatabaseConnection {
public:
    sqlite3* db = nullptr;
    ~SqliteConnection() override {
        // Statements have to go before the handle: sqlite3_close_v2 keeps a connection alive
        // behind the scenes for as long as one of its statements is not finalized.
        cursors.clear();
        if (db) {
            if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
        }
    }

    // Reads the text and the extended code of the most recent failure on db, so it must be called
    // before another SQLite call on the same handle replaces them.
    uint16_t SqlFail(uint16_t status) {
        return Fail(status, FromUtf8(sqlite3_errmsg(db), std::strlen(sqlite3_errmsg(db))),
                    static_cast<uint32_t>(sqlite3_extended_errcode(db)));
    }

    // Changes run inside one transaction until the program commits.
    uint16_t Begin() {
        // Autocommit is on exactly when no transaction is open, so the first change starts one and
        // later changes join it. If the change itself then fails, the transaction stays open until
        // Commit.
        if (sqlite3_get_autocommit(db) && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            return SqlFail(kDrvStatementFailed);
        return 0;
    }

    // Lists the columns in table order. An empty result can mean that the query failed as well as
    // that there is no such table.
    std::vector<Column> ColumnsOf(const std::string& table) {
        std::vector<Column> out;
        sqlite3_stmt* st = nullptr;
        std::string sql = "SELECT name, type FROM pragma_table_info(?)";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return out;
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            Column c;
            const char* n = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            // SQLite's text pointers last only until the next step, so the strings are copied into
            // the Column here.
            c.name = n ? n : "";
            c.decl = t ? t : "";
            c.type = TypeOfDecl(t);
            out.push_back(c);
        }
        sqlite3_finalize(st);
        return out;
    }

    // The table's name as the catalogue spells it (names are matched
    // without regard to case, as SQLite does), or empty.
    std::string TableNamed(const char* wanted, std::string* kind) {
        std::string out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT name, type FROM sqlite_schema WHERE type IN ('table','view') AND "
                               "name = ? COLLATE NOCASE",
                               -1, &st, nullptr) != SQLITE_OK)
            return out;
        // The catalogue holds UTF-8, so the caller's name is converted before it is compared.
        // NOCASE folds only the ASCII letters: "kunde" finds "KUNDE", but a letter such as "ø"
        // must match in its own case.
        std::string w = ToUtf8(wanted);
        sqlite3_bind_text(st, 1, w.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            // kind is written only when a row is found; otherwise the caller's string keeps its
            // old value.
            if (kind) *kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        }
        sqlite3_finalize(st);
        return out;
    }

    // Reads the whole list of tables and views at once, sorted by name. A table made afterwards
    // does not turn up in this cursor's walk, though CatalogSelect can still find it by name. The
    // underscore is escaped because LIKE would otherwise take it for any character and hide more
    // than SQLite's own "sqlite_" tables.
    uint16_t CatalogOpen(uint32_t* cursor) override {
        auto c = std::make_unique<Catalog>();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT name, type FROM sqlite_schema WHERE type IN ('table','view') AND name NOT "
                               "LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name",
                               -1, &st, nullptr) != SQLITE_OK)
            return SqlFail(kDrvStatementFailed);
        while (sqlite3_step(st) == SQLITE_ROW) {
            c->tables.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            c->kinds.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        }
        sqlite3_finalize(st);
        *cursor = Keep(std::move(c));
        return 0;
    }
    // Works in two ways. Without a table name it steps to the next table row of the list and
    // returns kDrvNoMoreRows at the end; with one it looks the table up in the file and loads its
    // fields for CatalogNext, leaving the walk's position alone.
    uint16_t CatalogSelect(uint32_t cursor, const DbNameBlock* name) override {
        Catalog* c = Find<Catalog>(cursor);
        if (c == nullptr) return kDrvBadArgument;
        // Column numbers refer to the table row again until CatalogNext reaches a field.
        c->onField = false;
        if (name == nullptr || name->table == nullptr) {
            if (c->nextTable >= c->tables.size()) return kDrvNoMoreRows;
            c->table = c->tables[c->nextTable];
            c->tableKind = c->kinds[c->nextTable++];
            return 0;
        }
        std::string found = TableNamed(name->table, &c->tableKind);
        if (found.empty()) return Fail(kDrvNoSuchTable, "");
        c->table = found;
        c->fields = ColumnsOf(found);
        c->nextField = 0;
        return 0;
    }
    uint16_t CatalogNext(uint32_t cursor) override {
        Catalog* c = Find<Catalog>(cursor);
        if (c == nullptr) return kDrvBadArgument;
        if (c->nextField >= c->fields.size()) return kDrvNoMoreRows;
        // Moving on before the row is read means that CatalogRead finds the current field one
        // place back: after the first call nextField is 1 and the field is fields[0].
        ++c->nextField;
        c->onField = true;
        return 0;
    }
    uint16_t CatalogRead(uint32_t cursor, uint16_t column, DbCatalogueColumn* out) override {
        Catalog* c = Find<Catalog>(cursor);
        if (c == nullptr || out == nullptr) return kDrvBadArgument;
        *out = DbCatalogueColumn{};
        // The converted text is stored in the cursor because out only carries a pointer; a pointer
        // to a local string would dangle on return.
        auto text = [&](const std::string& s) {
            c->text = FromUtf8(s.data(), s.size());
            out->text = c->text.c_str();
            out->indicator = 0;
        };
        // Numbers go out both as a double and as a 16-bit word, so the values given here must fit
        // in the word.
        auto number = [&](double v) {
            out->number = v;
            out->word = static_cast<uint16_t>(v);
            out->indicator = 0;
        };
        if (c->onField) {
            // onField is set only after nextField has been raised, so the subtraction cannot go
            // below zero.
            const Column& f = c->fields[c->nextField - 1];
            switch (column) {
                case 8: text(f.name); break;
                // A column declared without a type is shown as a string, since 0 is no type code.
                case 4: number(f.type ? f.type : kDbmString); break;
                case 5: number(0); break;
                case 11: number(0); break;
                default: break;  // no value
            }
            return 0;
        }
        switch (column) {
            case 1: text(c->table); break;
            case 12: number(c->tableKind == "view" ? 2 : 1); break;
            default: break;  // owner (7), description (2): none in a file
        }
        return 0;
    }
    uint16_t CatalogClose(uint32_t cursor) override {
        Drop(cursor);
        return 0;
    }
    // The name put into the statement is the one found in the catalogue, not the caller's text.
    // The drop takes effect for good only at Commit, and a rollback brings the table or view back.
    uint16_t Drop(const DbNameBlock* name, bool view) override {
        if (name == nullptr || name->table == nullptr) return kDrvBadArgument;
        std::string kind;
        std::string t = TableNamed(name->table, &kind);
        if (t.empty()) return Fail(kDrvNoSuchTable, "");
        uint16_t s = Begin();
        if (s) return s;
        std::string sql = std::string(view ? "DROP VIEW " : "DROP TABLE ") + QuoteIdent(t);
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return SqlFail(kDrvStatementFailed);
        return 0;
    }
    uint16_t InfoBuffer(uint8_t* buffer) override {
        // The caller's buffer is remembered, not copied, so it has to stay in place for as long as
        // the connection uses info.
        info = buffer;
        if (buffer == nullptr) return kDrvBadArgument;
        std::memset(buffer, 0, kDbInfoSize);
        DbInfoPut(buffer, 2, 0x80 | 0x40);
        DbInfoPut(buffer, 18, 0x8000 | 0x2000 | 0x0800);
        DbInfoPut(buffer, 26, 0x2000);
        DbInfoPut(buffer, 34, 0x8000 | 0x4000 | 0x2000);
        DbInfoPut(buffer, 38, 0x8000 | 0x4000 | 0x1000 | 0x0800 | 0x0400 | 0x0200 | 0x0100 | 0x0080 | 0x0010);
        DbInfoPut(buffer, 42, 0x8000 | 0x4000 | 0x2000 | 0x1000 | 0x0400);
        DbInfoPut(buffer, 82, 0xC000);
        DbInfoPut(buffer, kDbInfoCreateCaps, kDbCanCreate | kDbCanDropTable | kDbCanDropView);
        return 0;
    }
    const char* TypeCodes() override { return "\x02\x11\x21\x41\x42\x43"; }
    // Each name is one that TypeOfDecl turns back into the same code: "BOOLEAN" contains "BOOL",
    // and "REAL" falls through to kDbmReal. Keep the two in step, or a table made by CreateTable
    // will read back with other types. For other codes the result is null, which CreateTable
    // refuses.
    const char* TypeName(uint8_t code) override {
        switch (code) {
            case kDbmBool: return "BOOLEAN";
            case kDbmReal: return "REAL";
            case kDbmString: return "TEXT";
            case kDbmBinary: return "BLOB";
            case kDbmDate: return "DATE";
            case kDbmDateTime: return "DATETIME";
            case kDbmTime: return "TIME";
            default: return nullptr;
        }
    }

    // Builds a SELECT from the parameter block. The tables are resolved first, because the
    // selected fields refer to them by index; the fields then give both the column list and the
    // SQL that ExprToSql uses for the condition.
    uint16_t QueryOpen(const DbmParamBlock* b, uint32_t* cursor) override {
        if (b == nullptr || b->tableCount == 0 || b->tables == nullptr || cursor == nullptr) return kDrvBadArgument;
        std::vector<std::string> names;
        std::vector<std::vector<Column>> cols;
        for (uint16_t i = 0; i < b->tableCount; ++i) {
            if (b->tables[i].table == nullptr) return kDrvBadArgument;
            std::string t = TableNamed(b->tables[i].table, nullptr);
            if (t.empty()) return Fail(kDrvNoSuchTable, "");
            names.push_back(t);
            cols.push_back(ColumnsOf(t));
        }
        auto q = std::make_unique<Query>();
        SqlDialect d;
        std::string list;
        const bool one = b->tableCount == 1;
        // Only with a single table does a result row stand for one stored row, so only then is the
        // rowid fetched and the cursor open to DeleteCurrent and WriteCurrent.
        q->rowid = one;
        if (one) list = "rowid";
        for (uint16_t i = 0; i < b->selectCount; ++i) {
            const DbmSelect& s = b->select[i];
            if (s.table >= b->tableCount) return kDrvBadArgument;
            std::string field = s.field ? ToUtf8(s.field) : "";
            const Column* found = nullptr;
            for (const Column& c : cols[s.table])
                if (strcasecmp(c.name.c_str(), field.c_str()) == 0) found = &c;
            // A field the table does not have is selected as NULL rather than left out, so that
            // the other result columns, declTypes and the dialect's lists stay at the same index
            // as b->select.
            std::string sql = "NULL";
            uint8_t type = 0;
            if (found) {
                // With several tables each column is qualified by its table's alias: field NAVN of
                // the second table becomes t1."NAVN", matching the "AS t1" written in the FROM
                // clause below.
                sql = (one ? "" : "t" + std::to_string(s.table) + ".") + QuoteIdent(found->name);
                type = found->type;
            }
            d.columnSql.push_back(sql);
            d.columnTypes.push_back(type);
            q->declTypes.push_back(type);
            if (!list.empty()) list += ", ";
            list += sql;
        }
        std::string from;
        for (size_t i = 0; i < names.size(); ++i) {
            if (i) from += ", ";
            from += QuoteIdent(names[i]);
            if (!one) from += " AS t" + std::to_string(i);
        }
        std::vector<SqlParam> params;
        std::string where = ExprToSql(*b, d, &params);
        // The list is empty only when several tables are joined and nothing is selected; the
        // constant 1 then keeps the SQL valid while the rows can still be counted by fetching.
        std::string sql = "SELECT " + (list.empty() ? std::string("1") : list) + " FROM " + from;
        // A condition of plain "1" is true for every row, so it is left out.
        if (where != "1") sql += " WHERE " + where;
        // Rows written or deleted by rowid while the query steps must not
        // come round again: in rowid order a change never moves a row
        // ahead of the scan (an index the WHERE uses would).
        if (one) sql += " ORDER BY rowid";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q->stmt, nullptr) != SQLITE_OK)
            return SqlFail(kDrvStatementFailed);
        for (size_t i = 0; i < params.size(); ++i) {
            // SQLite numbers parameters from 1: params[0] belongs to the first "?". The only marks
            // in the statement are those of the WHERE text, so no offset is needed.
            const int n = static_cast<int>(i + 1);
            if (params[i].kind == SqlParam::kReal)
                sqlite3_bind_double(q->stmt, n, params[i].real);
            else
                sqlite3_bind_text(q->stmt, n, params[i].text.c_str(), -1, SQLITE_TRANSIENT);
        }
        *cursor = Keep(std::move(q));
        return 0;
    }

    // Compiles one native statement and keeps it under a handle. rowsFlag becomes 1 when the
    // statement yields columns, as a SELECT does, and 0 when it does not, as with a plain UPDATE.
    uint16_t Prepare(const char* text, uint32_t* prepared, uint32_t* rowsFlag) override {
        if (text == nullptr || prepared == nullptr || rowsFlag == nullptr) return kDrvBadArgument;
        std::string sql = ToUtf8(text);
        auto p = std::make_unique<Prepared>();
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &p->stmt, &tail) != SQLITE_OK)
            return SqlFail(kDrvStatementFailed);
        // SQLite compiles only the first statement and points tail at the rest. Blanks and
        // semicolons may follow, so "SELECT 1; ;" passes, while "DELETE FROM a; DELETE FROM b" is
        // refused instead of being half run.
        for (; tail && *tail; ++tail)
            if (!isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
                return Fail(kDrvStatementFailed, "Bare en setning om gangen.");
        // Text holding only blanks or comments compiles without error but gives no statement.
        if (p->stmt == nullptr) return Fail(kDrvStatementFailed, "Setningen er tom.");
        *rowsFlag = sqlite3_column_count(p->stmt) > 0 ? 1 : 0;
        *prepared = Keep(std::move(p));
        return 0;
    }
    // Wraps the prepared statement in a Query so that Describe and Fetch serve both kinds of
    // cursor. rowid stays false, so such a cursor cannot be used to write or delete the current
    // row.
    uint16_t PreparedOpen(uint32_t prepared, uint32_t* cursor) override {
        Prepared* p = Find<Prepared>(prepared);
        if (p == nullptr || cursor == nullptr) return kDrvBadArgument;
        auto q = std::make_unique<Query>();
        q->stmt = p->stmt;
        q->prepared = true;
        for (int i = 0; i < sqlite3_column_count(p->stmt); ++i)
            q->declTypes.push_back(TypeOfDecl(sqlite3_column_decltype(p->stmt, i)));
        *cursor = Keep(std::move(q));
        return 0;
    }
    // Sizes the row buffers, and must come before Fetch, which fills only as many columns as were
    // set up here. Calling it again clears the buffers and ends the life of text pointers handed
    // out earlier.
    uint16_t Describe(uint32_t cursor, DbmRowDescriptor* rows) override {
        Query* q = Find<Query>(cursor);
        if (q == nullptr || rows == nullptr) return kDrvBadArgument;
        q->columns.assign(q->declTypes.size(), DbmColumn{});
        q->texts.assign(q->declTypes.size(), std::string());
        rows->columns = q->columns.data();
        rows->count = static_cast<uint16_t>(q->columns.size());
        return 0;
    }
    uint16_t Fetch(uint32_t cursor, DbmRowDescriptor* rows) override {
        Query* q = Find<Query>(cursor);
        if (q == nullptr || rows == nullptr) return kDrvBadArgument;
        int rc = sqlite3_step(q->stmt);
        if (rc == SQLITE_DONE) return kDrvNoMoreRows;
        if (rc != SQLITE_ROW) return SqlFail(kDrvFailed);
        // The rowid sits in result column 0 and is kept from the caller, so caller column 0 is
        // result column 1 on a single-table query and result column 0 otherwise.
        const int first = q->rowid ? 1 : 0;
        if (q->rowid) q->current = sqlite3_column_int64(q->stmt, 0);
        for (size_t i = 0; i < q->columns.size(); ++i) {
            const int n = first + static_cast<int>(i);
            DbmColumn& c = q->columns[i];
            // Clears what the previous row left, so that a NULL does not carry an old text pointer
            // or number.
            c = DbmColumn{};
            const uint8_t decl = q->declTypes[i];
            // SQLite stores a type with each value, so the value decides first and the declaration
            // only helps to interpret text. A number in a DATE column therefore goes out as a
            // number.
            switch (sqlite3_column_type(q->stmt, n)) {
                case SQLITE_NULL: c.indicator = kDbmBlank; break;
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    c.indicator = 0;
                    c.real = sqlite3_column_double(q->stmt, n);
                    c.type = decl == kDbmBool ? kDbmReal : kDbmReal;
                    break;
                default: {
                    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(q->stmt, n));
                    // The length is asked for after the text, because sqlite3_column_text may
                    // convert the value and sqlite3_column_bytes then gives the size of the
                    // result.
                    const int len = sqlite3_column_bytes(q->stmt, n);
                    double serial = 0;
                    bool hasTime = false;
                    c.indicator = 0;
                    if ((decl == kDbmDate || decl == kDbmDateTime) && t && IsoToSerial(t, &serial, &hasTime)) {
                        // The type follows the value: a text without a time of day in a DATETIME
                        // column goes out as kDbmDate. Text that IsoToSerial does not accept takes
                        // the other branch and is passed on as a string.
                        c.type = hasTime ? kDbmDateTime : kDbmDate;
                        c.real = serial;
                    } else {
                        q->texts[i] = FromUtf8(t ? t : "", static_cast<size_t>(len));
                        c.type = kDbmString;
                        c.text = q->texts[i].c_str();
                        c.length = static_cast<uint32_t>(q->texts[i].size());
                    }
                    break;
                }
            }
        }
        rows->columns = q->columns.data();
        return 0;
    }
    uint16_t QueryRelease(uint32_t cursor) override {
        Drop(cursor);
        return 0;
    }

    // Binds one written value; a date, or a number written to a date
    // column, goes in as ISO text.
    void BindValue(sqlite3_stmt* st, int n, const DbmValue& v, uint8_t columnType) {
        if (v.isNull) {
            sqlite3_bind_null(st, n);
        } else if (v.type == kDbmString) {
            std::string u = ToUtf8(v.text ? v.text : "", v.length);
            sqlite3_bind_text(st, n, u.c_str(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
        } else if (v.type == kDbmDate || columnType == kDbmDate || columnType == kDbmDateTime) {
            // Dates are ISO texts in the file.
            const bool time = columnType == kDbmDateTime || v.real != static_cast<double>(static_cast<int64_t>(v.real));
            std::string iso = SerialToIso(v.real, time);
            sqlite3_bind_text(st, n, iso.c_str(), -1, SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_double(st, n, v.real);
        }
    }

    // Finds a column by the caller's name, ignoring ASCII case. The pointer leads into cols, so it
    // is good only while that vector lives unchanged.
    const Column* ColumnNamed(const std::vector<Column>& cols, const char* name) {
        std::string u = ToUtf8(name ? name : "");
        for (const Column& c : cols)
            if (strcasecmp(c.name.c_str(), u.c_str()) == 0) return &c;
        return nullptr;
    }

    // Runs one INSERT, UPDATE or DELETE. index[0] is a count and the entries after it choose
    // positions in fields and values: {2, 0, 3} binds values[0] to the first "?" and values[3] to
    // the second. The SQL must have its marks in that order, with the rowid's mark last.
    uint16_t RunChange(const std::string& sql, const std::vector<Column>& cols, const DbmSelect* fields,
                       const uint16_t* index, const DbmValue* values, const int64_t* rowid) {
        uint16_t s = Begin();
        if (s) return s;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return SqlFail(kDrvStatementFailed);
        int n = 1;
        const uint16_t count = index ? index[0] : 0;
        for (uint16_t i = 0; i < count; ++i) {
            const Column* c = ColumnNamed(cols, fields[index[1 + i]].field);
            BindValue(st, n++, values[index[1 + i]], c ? c->type : 0);
        }
        // n now stands one past the last value: with two values the rowid is parameter 3, and for
        // DeleteCurrent, which passes no index, it is parameter 1.
        if (rowid) sqlite3_bind_int64(st, n, *rowid);
        int rc = sqlite3_step(st);
        // Finalizing after a failed step leaves that step's error on the connection, so SqlFail
        // can still report it.
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) return SqlFail(kDrvValueRefused);
        // A current row that is gone is no success.
        if (rowid && sqlite3_changes(db) != 1) return Fail(kDrvNotSameTable, "");
        return 0;
    }

    uint16_t DeleteCurrent(const DbNameBlock* name, uint32_t cursor) override {
        Query* q = Find<Query>(cursor);
        if (q == nullptr || !q->rowid || name == nullptr || name->table == nullptr) return kDrvNotSameTable;
        std::string t = TableNamed(name->table, nullptr);
        if (t.empty()) return Fail(kDrvNoSuchTable, "");
        return RunChange("DELETE FROM " + QuoteIdent(t) + " WHERE rowid = ?", {}, nullptr, nullptr, nullptr,
                         &q->current);
    }
    // Updates the row last fetched through the cursor, setting just the fields that index chooses.
    uint16_t WriteCurrent(const DbNameBlock* name, uint32_t cursor, const DbmSelect* fields, const uint16_t* index,
                          const DbmValue* values) override {
        Query* q = Find<Query>(cursor);
        if (q == nullptr || !q->rowid || name == nullptr || name->table == nullptr || index == nullptr)
            return kDrvNotSameTable;
        std::string t = TableNamed(name->table, nullptr);
        if (t.empty()) return Fail(kDrvNoSuchTable, "");
        std::vector<Column> cols = ColumnsOf(t);
        std::string set;
        for (uint16_t i = 0; i < index[0]; ++i) {
            const Column* c = ColumnNamed(cols, fields[index[1 + i]].field);
            // An unknown field has to stop the call: skipping it would leave one "?" too few, and
            // the values and rowid that RunChange binds would land on the wrong marks.
            if (c == nullptr) return Fail(kDrvBadArgument, "");
            if (!set.empty()) set += ", ";
            set += QuoteIdent(c->name) + " = ?";
        }
        // With no fields chosen there is nothing to write, and no transaction is started.
        if (set.empty()) return 0;
        return RunChange("UPDATE " + QuoteIdent(t) + " SET " + set + " WHERE rowid = ?", cols, fields, index, values,
                         &q->current);
    }
    uint16_t Append(const DbNameBlock* name, const DbmSelect* fields, const uint16_t* index,
                    const DbmValue* values) override {
        if (name == nullptr || name->table == nullptr || index == nullptr) return kDrvBadArgument;
        std::string t = TableNamed(name->table, nullptr);
        if (t.empty()) return Fail(kDrvNoSuchTable, "");
        std::vector<Column> cols = ColumnsOf(t);
        std::string list, marks;
        for (uint16_t i = 0; i < index[0]; ++i) {
            const Column* c = ColumnNamed(cols, fields[index[1 + i]].field);
            if (c == nullptr) return Fail(kDrvBadArgument, "");
            // Names and marks grow together, so two fields give ("A", "B") VALUES (?, ?).
            if (!list.empty()) list += ", ", marks += ", ";
            list += QuoteIdent(c->name);
            marks += "?";
        }
        // SQLite has no INSERT with an empty column list, so a row without given fields is made
        // with DEFAULT VALUES.
        std::string sql = "INSERT INTO " + QuoteIdent(t) +
                          (list.empty() ? std::string(" DEFAULT VALUES") : " (" + list + ") VALUES (" + marks + ")");
        return RunChange(sql, cols, fields, index, values, nullptr);
    }
    uint16_t Commit(bool rollback) override {
        // COMMIT or ROLLBACK outside a transaction is an error in SQLite; with nothing open the
        // call simply succeeds.
        if (sqlite3_get_autocommit(db)) return 0;
        if (sqlite3_exec(db, rollback ? "ROLLBACK" : "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            return SqlFail(kDrvFailed);
        return 0;
    }
    // All the checks are made before Begin, so a refused call leaves no transaction open. The
    // table's name comes from the caller's text here, as the catalogue has no spelling for it yet.
    uint16_t CreateTable(const DbNameBlock* name, const DbFieldDefinition* fields, uint16_t count, const char*) override {
        if (name == nullptr || name->table == nullptr || (count && fields == nullptr)) return kDrvBadArgument;
        if (!TableNamed(name->table, nullptr).empty()) return Fail(kDrvTableExists, "");
        std::string list;
        for (uint16_t i = 0; i < count; ++i) {
            const char* type = TypeName(fields[i].type);
            if (fields[i].name == nullptr || type == nullptr) return Fail(kDrvBadArgument, "");
            if (!list.empty()) list += ", ";
            list += QuoteIdent(ToUtf8(fields[i].name)) + " " + type;
        }
        uint16_t s = Begin();
        if (s) return s;
        std::string sql = "CREATE TABLE " + QuoteIdent(ToUtf8(name->table)) + " (" + list + ")";
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return SqlFail(kDrvStatementFailed);
        return 0;
    }
    uint16_t Backup(const char* dosPath) override {
        std::string host;
        if (dosPath == nullptr || !KrnPathToHost(dosPath, nullptr, &host)) return kDrvBadArgument;
        // The copy is of what the file holds: work not yet committed is
        // ended first.
        if (!sqlite3_get_autocommit(db)) return Fail(kDrvFailed, "Databasen har arbeid som ikke er avsluttet.");
        sqlite3* to = nullptr;
        if (sqlite3_open_v2(host.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            // SQLite may hand back a handle even when opening fails, and it must be closed;
            // closing a null one does nothing.
            sqlite3_close_v2(to);
            return Fail(kDrvFailed, "");
        }
        sqlite3_backup* b = sqlite3_backup_init(to, "main", db, "main");
        // A count of -1 copies all the pages in one step, so success is SQLITE_DONE and not
        // SQLITE_OK.
        int rc = b ? sqlite3_backup_step(b, -1) : SQLITE_ERROR;
        // The backup object uses the target connection and has to be finished before that is
        // closed.
        if (b) sqlite3_backup_finish(b);
        sqlite3_close_v2(to);
        return rc == SQLITE_DONE ? 0 : Fail(kDrvFailed, "");
    }
    // Runs the statement to its end inside the transaction and discards the rows it may yield.
    uint16_t Execute(uint32_t prepared) override {
        Prepared* p = Find<Prepared>(prepared);
        if (p == nullptr) return kDrvBadArgument;
        uint16_t s = Begin();
        if (s) return s;
        int rc;
        while ((rc = sqlite3_step(p->stmt)) == SQLITE_ROW) {
        }
        // The reset makes the statement ready to run again. After a failure it leaves the step's
        // error in place for SqlFail.
        sqlite3_reset(p->stmt);
        return rc == SQLITE_DONE ? 0 : SqlFail(kDrvStatementFailed);
    }
    uint16_t PreparedRelease(uint32_t prepared) override {
        DatabaseConnection::Drop(prepared);
        return 0;
    }
    // Unlike Prepare, this accepts several statements in one text, since sqlite3_exec runs them in
    // turn and stops at the first failure. Those before it stay in the open transaction, for the
    // caller to commit or roll back.
    uint16_t Command(const char* text) override {
        if (text == nullptr) return kDrvBadArgument;
        std::string sql = ToUtf8(text);
        uint16_t s = Begin();
        if (s) return s;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return SqlFail(kDrvStatementFailed);
        return 0;
    }
    using DatabaseConnection::Drop;
};

bool HostOf(const char* dosName, std::string* host) { return KrnPathToHost(dosName, nullptr, host); }

// Tells an SQLite file by its first 16 bytes: the 15 characters of the text and the zero that ends
// it. A shorter file, an empty one included, does not count.
bool IsSqliteFile(const std::string& host) {
    FILE* f = std::fopen(host.c_str(), "rb");
    if (f == nullptr) return false;
    char head[16] = {};
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n == 16 && std::memcmp(head, "SQLite format 3", 16) == 0;
}

// With a name it checks that one file and returns false if it is not an SQLite file. Without one
// it lists the directory and returns true even when nothing is found or the directory cannot be
// read.
bool List(const char* name, std::vector<DmListEntry>* out, std::vector<std::string>* texts) {
    // The entries point into these strings, so the vector must never grow past its reserved room:
    // reallocation would leave the earlier names dangling. The loop below stops when the capacity
    // is used up.
    texts->reserve(512);
    if (name != nullptr) {
        std::string host;
        if (!HostOf(name, &host) || !IsSqliteFile(host)) return false;
        texts->push_back(name);
        DmListEntry e;
        e.name = texts->back().c_str();
        e.flags = kDbmModeRead;
        out->push_back(e);
        return true;
    }
    // The SQLite files of the current directory, by their DOS names.
    std::string dir;
    if (!HostOf(".", &dir)) return true;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return true;
    while (dirent* e = readdir(d)) {
        const char* n = e->d_name;
        size_t len = std::strlen(n);
        // A name needs at least one character before the ending: "a.db" has four and is taken,
        // ".db" has three and is not.
        if (len < 4 || strcasecmp(n + len - 3, ".db") != 0) continue;
        if (!IsSqliteFile(dir + "/" + n)) continue;
        if (texts->size() == texts->capacity()) break;
        texts->push_back(DosShortName(n));
        DmListEntry entry;
        entry.name = texts->back().c_str();
        entry.flags = kDbmModeRead;
        out->push_back(entry);
    }
    closedir(d);
    return true;
}

uint16_t Connect(DriverConnection*, const char* name, const char*, const char*, DatabaseConnection** out,
                 std::string* message) {
    std::string host;
    if (!HostOf(name, &host) || !IsSqliteFile(host)) return kDrvNoSuchDatabase;
    auto c = std::make_unique<SqliteConnection>();
    // Without the create flag, opening never makes a new file. If it fails, the message is copied
    // at once, because it belongs to the handle that c's destructor closes on return.
    if (sqlite3_open_v2(host.c_str(), &c->db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        *message = c->db ? sqlite3_errmsg(c->db) : "";
        return kDrvNoSuchDatabase;
    }
    // Gives the connection's calls the detailed result codes. The plain SQLITE_OK, SQLITE_ROW and
    // SQLITE_DONE that the methods compare with are unchanged by this.
    sqlite3_extended_result_codes(c->db, 1);
    *out = c.release();
    return 0;
}

const DriverKind kSqlite = {"SQLite", "SQLite-databasefiler", List, Connect};

}  // namespace

const DriverKind& SqliteDriver() { return kSqlite; }

}  // namespace dbm
