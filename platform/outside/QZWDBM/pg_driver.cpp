// The "PostgreSQL" driver: its databases are the services of the user's
// libpq service file, or, without one, the databases of the server the
// libpq environment names; a table's owner is its schema. Logins go to
// libpq as keyword and value arrays and are wiped once the connection is
// made or refused. Rows stream through a server-side cursor; a current row
// is written or deleted by its row identity.
#include <libpq-fe.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/outside/QZWDBM/dbm_internal.h"

namespace dbm {
namespace {

// Turns the manager's catalogue, query, write and statement calls into SQL for libpq. List finds
// the names to offer and Connect opens one as a PgConnection, which keeps its cursors and prepared
// statements under number handles that later calls pass back. Reading runs QueryOpen or
// PreparedOpen, then Describe, Fetch until no rows are left, and QueryRelease; Describe has to
// come before Fetch because it makes the columns Fetch fills. Table queries and changes share one
// transaction, tracked by inTransaction and changed, and Commit ends it whether keeping or
// discarding. Writes to a current row use the ctid that Fetch noted.
constexpr int kFetchBatch = 2000;

// Takes the type names as information_schema spells them, without length or precision. Whatever is
// not listed, such as character varying, uuid or an array, counts as a string and is read as its
// text.
uint8_t TypeOfName(const std::string& t) {
    if (t == "boolean") return kDbmBool;
    if (t == "smallint" || t == "integer" || t == "bigint" || t == "real" || t == "double precision" ||
        t == "numeric")
        return kDbmReal;
    if (t == "date") return kDbmDate;
    // The prefix test covers the forms with and without time zone. It has to stand before the test
    // for time, because a name starting with timestamp also starts with time.
    if (t.rfind("timestamp", 0) == 0) return kDbmDateTime;
    if (t.rfind("time", 0) == 0) return kDbmTime;
    if (t == "bytea") return kDbmBinary;
    return kDbmString;
}

struct Column {
    std::string name;
    uint8_t type = 0;
    int width = 0;
    int decimals = 0;
    std::string description;
};

// The list of tables is loaded whole when the cursor opens; the fields are loaded when one table
// is selected by name. CatalogRead answers from fields when onField is set and from schema, table
// and kind otherwise.
struct Catalog : CursorBase {
    std::vector<std::string> schemas, tables, kinds;
    size_t nextTable = 0;
    std::string schema, table, kind;
    std::vector<Column> fields;
    size_t nextField = 0;
    bool onField = false;
    // Holds the last text handed out, so a text read from this cursor is valid only until the next
    // text read on it.
    std::string text;
};

// Holds rows from one of two sources: batches fetched from a named server-side cursor, or the
// complete result of a prepared statement with name empty. The query owns result, and its
// destructor clears it.
struct Query : CursorBase {
    std::string name;          // the server-side cursor; empty: rows in `result`
    PGresult* result = nullptr;
    // Position within result, not within the whole query; -1 means no row is current, which is why
    // the current-row writes refuse a negative value.
    int row = -1;
    bool identity = false;     // column 0 is the row identity
    std::string current;       // the identity of the current row
    std::vector<uint8_t> types;
    std::vector<DbmColumn> columns;
    std::vector<std::string> texts;
    // Set when the server has nothing more to give. Rows still left in result are delivered before
    // Fetch reports the end.
    bool done = false;
    ~Query() override {
        if (result) PQclear(result);
    }
};

struct Prepared : CursorBase {
    std::string name;
    bool rows = false;
};

// Reads the section names of the service file. PGSERVICEFILE wins over the file in HOME; with
// neither set the path is empty, the stream does not open and the list comes back empty.
std::vector<std::string> Services() {
    std::vector<std::string> out;
    std::string path;
    if (const char* f = std::getenv("PGSERVICEFILE")) {
        path = f;
    } else if (const char* h = std::getenv("HOME")) {
        path = std::string(h) + "/.pg_service.conf";
    }
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t a = line.find_first_not_of(" \t");
        if (a == std::string::npos || line[a] != '[') continue;
        // For a line of two blanks and then [sales], a is 2 and b is 8, so five characters from
        // position 3 are taken. An empty pair of brackets fails b > a + 1 and is skipped.
        size_t b = line.find(']', a);
        if (b != std::string::npos && b > a + 1) out.push_back(line.substr(a + 1, b - a - 1));
    }
    return out;
}

bool IsService(const char* name) {
    for (const std::string& s : Services())
        if (strcasecmp(s.c_str(), name) == 0) return true;
    return false;
}

// The transaction starts lazily: Begin opens it for a table query, BeginChange or Change for a
// change. While changed is set, a failed statement leaves the transaction open for Commit(true),
// so that flag must be set before a changing statement is sent.
class PgConnection : public DatabaseConnection {
public:
    PGconn* pg = nullptr;
    bool inTransaction = false;
    bool changed = false;  // the transaction holds changes
    // Shared by cursor and prepared statement names, so each number is used once per connection: a
    // query may become calcora_q1 and the next statement calcora_p2.
    int nextCursor = 1;
    ~PgConnection() override {
        // Frees the results the cursors hold without telling the server. PQfinish then ends the
        // session, and the server discards its cursors, its prepared statements and any
        // transaction that was not committed.
        cursors.clear();
        if (pg) PQfinish(pg);
    }

    // Takes the message from the result if there is one and from the connection otherwise, drops
    // trailing newlines and blanks, and records it in the program's code page. It has to run
    // before the result is cleared, since the message belongs to it.
    uint16_t PgFail(uint16_t status, const PGresult* r = nullptr) {
        const char* m = r ? PQresultErrorMessage(r) : PQerrorMessage(pg);
        std::string text = m ? m : "";
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return Fail(status, FromUtf8(text.data(), text.size()));
    }

    // A statement with its parameters as texts; null for a failure (the
    // status in *status).
    PGresult* Exec(const std::string& sql, const std::vector<SqlParam>& params, uint16_t* status,
                   uint16_t failure = kDrvStatementFailed) {
        // The texts are all built before their pointers are taken. Short strings keep their
        // characters inside the object, so a pointer taken while the vector could still grow might
        // be left dangling.
        std::vector<std::string> texts;
        std::vector<const char*> values;
        texts.reserve(params.size());
        for (const SqlParam& p : params) {
            if (p.kind == SqlParam::kText) {
                texts.push_back(p.text);
            } else {
                char buf[40];
                // Seventeen significant digits bring a double back unchanged when the server reads
                // it. The longest such text, with sign, point and a three-digit exponent, is 24
                // characters, so 40 bytes are enough.
                std::snprintf(buf, sizeof buf, "%.17g", p.real);
                texts.push_back(buf);
            }
        }
        for (size_t i = 0; i < params.size(); ++i) values.push_back(texts[i].c_str());
        // With no types given, the server infers each parameter's type from where it stands in the
        // statement. Values travel apart from the SQL, so they need no quoting, and the final 0
        // asks for results as text, which Fetch and the catalogue readers rely on.
        PGresult* r = PQexecParams(pg, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                   values.empty() ? nullptr : values.data(), nullptr, nullptr, 0);
        // A null result counts as a fatal error here, and PgFail then reads the connection's
        // message instead, so running out of memory or losing the connection follows the same
        // path.
        ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            *status = PgFail(failure, r);
            PQclear(r);
            // A failed statement spoils the transaction: one that changed
            // nothing yet is ended here, so that reading goes on; one with
            // changes waits for the program's roll-back.
            if (inTransaction && !changed) {
                PGresult* end = PQexec(pg, "ROLLBACK");
                PQclear(end);
                inTransaction = false;
            }
            return nullptr;
        }
        *status = 0;
        // The caller owns the result and must clear it.
        return r;
    }
    // For statements whose rows do not matter: clears the result and passes on only the status.
    uint16_t Run(const std::string& sql, const std::vector<SqlParam>& params = {}) {
        uint16_t s = 0;
        if (PGresult* r = Exec(sql, params, &s)) PQclear(r);
        return s;
    }
    // Does nothing when a transaction is already open, so callers may ask for one each time
    // without nesting BEGINs.
    uint16_t Begin() {
        if (inTransaction) return 0;
        uint16_t s = Run("BEGIN");
        if (s == 0) inTransaction = true;
        return s;
    }
    // Marks the transaction as changed before the caller's statement runs. If that statement then
    // fails, Exec does not roll back by itself, and earlier changes are not dropped without the
    // program knowing.
    uint16_t BeginChange() {
        uint16_t s = Begin();
        if (s == 0) changed = true;
        return s;
    }
    static SqlParam Text(const std::string& t) {
        SqlParam p;
        p.kind = SqlParam::kText;
        p.text = t;
        return p;
    }

    // The schema and name of a table as the catalogue spells them; a
    // table without owner is the first of the search path.
    bool Lookup(const DbNameBlock* n, std::string* schema, std::string* table, std::string* kind) {
        // Needs at least a table name. False also covers a failed catalogue query, so callers
        // report a missing table in both cases.
        if (n == nullptr || n->table == nullptr) return false;
        uint16_t s = 0;
        // Names match without regard to case, and an absent owner is sent as an empty text that
        // matches every schema. True sorts after false, so DESC puts the current schema first and
        // then the exact spelling: with Orders and orders in one schema, asking for orders picks
        // orders.
        PGresult* r = Exec(
            "SELECT table_schema, table_name, table_type FROM information_schema.tables "
            "WHERE lower(table_name) = lower($1) AND ($2 = '' OR lower(table_schema) = lower($2)) "
            "ORDER BY table_schema = current_schema() DESC, table_name = $1 DESC LIMIT 1",
            {Text(ToUtf8(n->table)), Text(n->owner ? ToUtf8(n->owner) : "")}, &s);
        if (r == nullptr) return false;
        bool found = PQntuples(r) == 1;
        if (found) {
            *schema = PQgetvalue(r, 0, 0);
            *table = PQgetvalue(r, 0, 1);
            if (kind) *kind = PQgetvalue(r, 0, 2);
        }
        PQclear(r);
        return found;
    }
    // Schema and table must be spelled as Lookup returned them, since they are compared exactly
    // here. An empty list can mean a failed query as well as a table without columns.
    std::vector<Column> ColumnsOf(const std::string& schema, const std::string& table) {
        std::vector<Column> out;
        uint16_t s = 0;
        // Width is the character length if there is one, else the numeric precision, else 0:
        // varchar(20) gives 20 and 0 decimals, numeric(10,2) gives 10 and 2, text gives 0 and 0.
        // The quoted names cast to regclass let col_description find the column's comment for
        // mixed-case tables too.
        PGresult* r = Exec(
            "SELECT c.column_name, c.data_type, coalesce(c.character_maximum_length, c.numeric_precision, 0), "
            "coalesce(c.numeric_scale, 0), coalesce(col_description((quote_ident(c.table_schema) || '.' || "
            "quote_ident(c.table_name))::regclass, c.ordinal_position), '') FROM information_schema.columns c "
            "WHERE c.table_schema = $1 AND c.table_name = $2 ORDER BY c.ordinal_position",
            {Text(schema), Text(table)}, &s);
        if (r == nullptr) return out;
        for (int i = 0; i < PQntuples(r); ++i) {
            Column c;
            c.name = PQgetvalue(r, i, 0);
            c.type = TypeOfName(PQgetvalue(r, i, 1));
            c.width = std::atoi(PQgetvalue(r, i, 2));
            c.decimals = std::atoi(PQgetvalue(r, i, 3));
            c.description = PQgetvalue(r, i, 4);
            out.push_back(c);
        }
        PQclear(r);
        return out;
    }
    static std::string Qualified(const std::string& schema, const std::string& table) {
        return QuoteIdent(schema) + "." + QuoteIdent(table);
    }

    // Takes the whole table list at once and clears the result, so stepping through it later needs
    // no server cursor and no open transaction.
    uint16_t CatalogOpen(uint32_t* cursor) override {
        uint16_t s = 0;
        PGresult* r = Exec(
            "SELECT table_schema, table_name, table_type FROM information_schema.tables WHERE table_schema NOT IN "
            "('pg_catalog', 'information_schema') ORDER BY table_schema, table_name",
            {}, &s);
        if (r == nullptr) return s;
        auto c = std::make_unique<Catalog>();
        for (int i = 0; i < PQntuples(r); ++i) {
            c->schemas.push_back(PQgetvalue(r, i, 0));
            c->tables.push_back(PQgetvalue(r, i, 1));
            c->kinds.push_back(PQgetvalue(r, i, 2));
        }
        PQclear(r);
        *cursor = Keep(std::move(c));
        return 0;
    }
    uint16_t CatalogSelect(uint32_t cursor, const DbNameBlock* name) override {
        Catalog* c = Find<Catalog>(cursor);
        if (c == nullptr) return kDrvBadArgument;
        // Cleared before anything can fail or nextField is reset. CatalogRead uses nextField - 1
        // whenever onField is set, so the flag must not outlive the position it belongs to.
        c->onField = false;
        // Without a table name the cursor steps to the next listed table and loads no fields; with
        // a name, that table is looked up and its fields are loaded for CatalogNext.
        if (name == nullptr || name->table == nullptr) {
            if (c->nextTable >= c->tables.size()) return kDrvNoMoreRows;
            c->schema = c->schemas[c->nextTable];
            c->table = c->tables[c->nextTable];
            c->kind = c->kinds[c->nextTable++];
            return 0;
        }
        if (!Lookup(name, &c->schema, &c->table, &c->kind)) return Fail(kDrvNoSuchTable, "");
        c->fields = ColumnsOf(c->schema, c->table);
        c->nextField = 0;
        return 0;
    }
    uint16_t CatalogNext(uint32_t cursor) override {
        Catalog* c = Find<Catalog>(cursor);
        if (c == nullptr) return kDrvBadArgument;
        if (c->nextField >= c->fields.size()) return kDrvNoMoreRows;
        // Moves past the field before it is read, so the current field is at nextField - 1, and
        // the first call after a selection makes field 0 current.
        ++c->nextField;
        c->onField = true;
        return 0;
    }
    uint16_t CatalogRead(uint32_t cursor, uint16_t column, DbCatalogueColumn* out) override {
        Catalog* c = Find<Catalog>(cursor);
        if (c == nullptr || out == nullptr) return kDrvBadArgument;
        *out = DbCatalogueColumn{};
        // An empty text is left as no value: the indicator stays at -1 and the text pointer stays
        // null.
        auto text = [&](const std::string& s) {
            if (s.empty()) return;
            c->text = FromUtf8(s.data(), s.size());
            out->text = c->text.c_str();
            out->indicator = 0;
        };
        auto number = [&](double v) {
            out->number = v;
            out->word = static_cast<uint16_t>(v);
            out->indicator = 0;
        };
        if (c->onField) {
            const Column& f = c->fields[c->nextField - 1];
            switch (column) {
                case 8: text(f.name); break;
                case 4: number(f.type); break;
                case 5: number(f.width); break;
                case 11: number(f.decimals); break;
                case 10: text(f.description); break;
                default: break;
            }
            // A column this driver has nothing for still answers success; only the negative
            // indicator shows that there is no value.
            return 0;
        }
        switch (column) {
            case 1: text(c->table); break;
            case 7: text(c->schema); break;
            case 12: number(c->kind == "VIEW" ? 2 : 1); break;
            default: break;
        }
        return 0;
    }
    uint16_t CatalogClose(uint32_t cursor) override {
        // The class name is needed because the Drop override for tables and views hides the base
        // class's Drop for handles.
        DatabaseConnection::Drop(cursor);
        return 0;
    }
    uint16_t Drop(const DbNameBlock* name, bool view) override {
        std::string schema, table;
        if (!Lookup(name, &schema, &table, nullptr)) return Fail(kDrvNoSuchTable, "");
        // The table is looked up first, so a wrong name does not open a transaction. PostgreSQL
        // runs DDL inside transactions, so the drop is final only at commit and a roll-back brings
        // the table back.
        uint16_t s = BeginChange();
        if (s) return s;
        return Run(std::string(view ? "DROP VIEW " : "DROP TABLE ") + Qualified(schema, table));
    }
    uint16_t InfoBuffer(uint8_t* buffer) override {
        // The connection keeps the program's pointer and does not copy the buffer, which therefore
        // belongs to the caller.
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
        DbInfoPut(buffer, kDbInfoEntryFlags, 0);
        // Creating, dropping tables and dropping views add up to 0xE000; stored low byte first,
        // offset 30 gets 0x00 and offset 31 gets 0xE0.
        DbInfoPut(buffer, kDbInfoCreateCaps, kDbCanCreate | kDbCanDropTable | kDbCanDropView);
        return 0;
    }
    // The codes here and the cases of TypeName must stay in step: CreateTable refuses a field
    // whose code has no name there.
    const char* TypeCodes() override { return "\x01\x02\x11\x21\x41\x42\x43"; }
    // The names go straight into CREATE TABLE, so each must be a type PostgreSQL accepts. A null
    // answer marks an unknown code.
    const char* TypeName(uint8_t code) override {
        switch (code) {
            case kDbmBool: return "BOOLEAN";
            case kDbmReal: return "DOUBLE PRECISION";
            case kDbmString: return "TEXT";
            case kDbmBinary: return "BYTEA";
            case kDbmDate: return "DATE";
            case kDbmDateTime: return "TIMESTAMP";
            case kDbmTime: return "TIME";
            default: return nullptr;
        }
    }

    uint16_t QueryOpen(const DbmParamBlock* b, uint32_t* cursor) override {
        if (b == nullptr || b->tableCount == 0 || b->tables == nullptr || cursor == nullptr) return kDrvBadArgument;
        std::vector<std::string> from;
        std::vector<std::vector<Column>> cols;
        for (uint16_t i = 0; i < b->tableCount; ++i) {
            std::string schema, table;
            if (!Lookup(&b->tables[i], &schema, &table, nullptr)) return Fail(kDrvNoSuchTable, "");
            // The aliases t0, t1 and so on follow the table array, so a select entry's table index
            // leads directly to its alias, even if the same table is listed twice.
            from.push_back(Qualified(schema, table) + " AS t" + std::to_string(i));
            cols.push_back(ColumnsOf(schema, table));
        }
        auto q = std::make_unique<Query>();
        const bool one = b->tableCount == 1;
        // Only a query on a single table can tell which row to write back to, so only then is the
        // ctid put in front of the selected fields. Fetch skips that extra column, and joins
        // cannot be written through.
        q->identity = one;
        std::string list = one ? "t0.ctid::text" : "";
        SqlDialect d;
        d.postgres = true;
        for (uint16_t i = 0; i < b->selectCount; ++i) {
            const DbmSelect& s = b->select[i];
            if (s.table >= b->tableCount) return kDrvBadArgument;
            std::string field = s.field ? ToUtf8(s.field) : "";
            const Column* found = nullptr;
            for (const Column& c : cols[s.table])
                if (strcasecmp(c.name.c_str(), field.c_str()) == 0) found = &c;
            // A field the table does not have is selected as NULL with type 0 instead of being
            // left out. Result columns, types and the positions used by the expression would
            // otherwise shift against each other.
            std::string sql = "NULL";
            uint8_t type = 0;
            if (found) {
                sql = "t" + std::to_string(s.table) + "." + QuoteIdent(found->name);
                type = found->type;
            }
            d.columnSql.push_back(sql);
            d.columnTypes.push_back(type);
            q->types.push_back(type);
            if (!list.empty()) list += ", ";
            list += sql;
        }
        std::string tables;
        for (size_t i = 0; i < from.size(); ++i) tables += (i ? ", " : "") + from[i];
        std::vector<SqlParam> params;
        std::string where = ExprToSql(*b, d, &params);
        // A join with no selected field still needs a select list, so a constant stands in. With
        // one table the list already holds the ctid.
        std::string select = "SELECT " + (list.empty() ? std::string("1") : list) + " FROM " + tables;
        // An expression of 1 means every row, so the clause is dropped; PostgreSQL would refuse it
        // because WHERE needs a boolean, not an integer.
        if (where != "1") select += " WHERE " + where;
        // A server-side cursor declared without HOLD exists only within a transaction, so one must
        // be open before DECLARE.
        uint16_t s = Begin();
        if (s) return s;
        q->name = "calcora_q" + std::to_string(nextCursor++);
        s = Run("DECLARE " + QuoteIdent(q->name) + " NO SCROLL CURSOR FOR " + select, params);
        if (s) return s;
        *cursor = Keep(std::move(q));
        return 0;
    }
    uint16_t Prepare(const char* text, uint32_t* prepared, uint32_t* rowsFlag) override {
        if (text == nullptr || prepared == nullptr || rowsFlag == nullptr) return kDrvBadArgument;
        auto p = std::make_unique<Prepared>();
        p->name = "calcora_p" + std::to_string(nextCursor++);
        // A prepared statement holds one statement: the server refuses more.
        PGresult* r = PQprepare(pg, p->name.c_str(), ToUtf8(text).c_str(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            uint16_t s = PgFail(kDrvStatementFailed, r);
            PQclear(r);
            return s;
        }
        PQclear(r);
        // The server describes the statement without running it; a statement with at least one
        // result column counts as returning rows. If the description fails, the flag is 0 but the
        // statement is still kept.
        r = PQdescribePrepared(pg, p->name.c_str());
        p->rows = PQresultStatus(r) == PGRES_COMMAND_OK && PQnfields(r) > 0;
        PQclear(r);
        *rowsFlag = p->rows ? 1 : 0;
        *prepared = Keep(std::move(p));
        return 0;
    }
    uint16_t PreparedOpen(uint32_t prepared, uint32_t* cursor) override {
        Prepared* p = Find<Prepared>(prepared);
        if (p == nullptr || cursor == nullptr) return kDrvBadArgument;
        PGresult* r = PQexecPrepared(pg, p->name.c_str(), 0, nullptr, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            uint16_t s = PgFail(kDrvStatementFailed, r);
            PQclear(r);
            return s;
        }
        auto q = std::make_unique<Query>();
        // The query takes over the result, and the complete row set is already in memory. With
        // done set from the start, Fetch never sends a FETCH for a cursor that has no name.
        q->result = r;
        q->done = true;
        // Type 0 makes Fetch deliver every column of a prepared statement as text, whatever the
        // server's type is.
        for (int i = 0; i < PQnfields(r); ++i) q->types.push_back(0);
        *cursor = Keep(std::move(q));
        return 0;
    }
    uint16_t Describe(uint32_t cursor, DbmRowDescriptor* rows) override {
        Query* q = Find<Query>(cursor);
        if (q == nullptr || rows == nullptr) return kDrvBadArgument;
        // Makes one column and one text buffer per selected field; the identity column is not
        // counted. The descriptor points into the query's own storage, so it is valid until
        // Describe is called again or the cursor is released.
        q->columns.assign(q->types.size(), DbmColumn{});
        q->texts.assign(q->types.size(), std::string());
        rows->columns = q->columns.data();
        rows->count = static_cast<uint16_t>(q->columns.size());
        return 0;
    }
    uint16_t Fetch(uint32_t cursor, DbmRowDescriptor* rows) override {
        Query* q = Find<Query>(cursor);
        if (q == nullptr || rows == nullptr) return kDrvBadArgument;
        // With a batch of 2000, row 1999 is the last one held: the next call finds 2000 >= 2000
        // and asks the server for more. A query just opened has no result yet and goes the same
        // way.
        if (q->result == nullptr || q->row + 1 >= PQntuples(q->result)) {
            if (q->done) return kDrvNoMoreRows;
            if (q->result) PQclear(q->result);
            q->result = nullptr;
            uint16_t s = 0;
            q->result = Exec("FETCH FORWARD " + std::to_string(kFetchBatch) + " FROM " + QuoteIdent(q->name), {}, &s,
                             kDrvFailed);
            if (q->result == nullptr) return s;
            q->row = -1;
            // A short batch means the cursor is exhausted and saves a further request. 4500 rows
            // arrive as 2000, 2000 and 500; exactly 4000 rows need a third, empty batch before the
            // end is known.
            if (PQntuples(q->result) < kFetchBatch) q->done = true;
            if (PQntuples(q->result) == 0) return kDrvNoMoreRows;
        }
        ++q->row;
        const int first = q->identity ? 1 : 0;
        // Copied out of the result because the next batch clears it, and because Change replaces
        // it with the row's new identity after an update.
        if (q->identity) q->current = PQgetvalue(q->result, q->row, 0);
        for (size_t i = 0; i < q->columns.size(); ++i) {
            const int n = first + static_cast<int>(i);
            DbmColumn& c = q->columns[i];
            // Resets the column so that no text pointer or number of the previous row is left
            // behind; a database NULL then shows as blank, with type 0.
            c = DbmColumn{};
            if (PQgetisnull(q->result, q->row, n)) {
                c.indicator = kDbmBlank;
                continue;
            }
            c.indicator = 0;
            const char* t = PQgetvalue(q->result, q->row, n);
            uint8_t type = q->types[i];
            double serial = 0;
            bool hasTime = false;
            switch (type) {
                case kDbmReal:
                    c.type = kDbmReal;
                    c.real = std::strtod(t, nullptr);
                    break;
                case kDbmBool:
                    // Booleans reach the program as numbers 1 and 0; in text format the server
                    // sends t or f.
                    c.type = kDbmReal;
                    c.real = t[0] == 't' ? 1 : 0;
                    break;
                case kDbmDate:
                case kDbmDateTime:
                    // The text decides whether the value is a date or a date and time. One that is
                    // not an ISO date, such as infinity, falls through and is delivered as text.
                    if (IsoToSerial(t, &serial, &hasTime)) {
                        c.type = hasTime ? kDbmDateTime : kDbmDate;
                        c.real = serial;
                        break;
                    }
                    [[fallthrough]];
                default: {
                    const int len = PQgetlength(q->result, q->row, n);
                    // The converted text is stored in the query, one buffer per column, so the
                    // column's pointer holds until the next fetch overwrites it. Times, binary
                    // values and columns of unknown type also come this way.
                    q->texts[i] = FromUtf8(t, static_cast<size_t>(len));
                    c.type = kDbmString;
                    c.text = q->texts[i].c_str();
                    c.length = static_cast<uint32_t>(q->texts[i].size());
                    break;
                }
            }
        }
        rows->columns = q->columns.data();
        return 0;
    }
    uint16_t QueryRelease(uint32_t cursor) override {
        Query* q = Find<Query>(cursor);
        // CLOSE is sent only while the transaction is open, since its end has already removed the
        // cursor on the server. An unknown handle is ignored.
        if (q && !q->name.empty() && inTransaction) Run("CLOSE " + QuoteIdent(q->name));
        DatabaseConnection::Drop(cursor);
        return 0;
    }

    // Chooses how a value is sent from both its own type and the column's. A plain number written
    // to a date column is therefore sent as an ISO date: for serial 2.5, a timestamp column asks
    // for the time as well, a date column does not.
    SqlParam Value(const DbmValue& v, uint8_t type, bool* isNull) {
        SqlParam p;
        *isNull = v.isNull != 0;
        if (v.type == kDbmString) {
            p.kind = SqlParam::kText;
            p.text = ToUtf8(v.text ? v.text : "", v.length);
        } else if (v.type == kDbmDate || type == kDbmDate || type == kDbmDateTime) {
            p.kind = SqlParam::kText;
            p.text = SerialToIso(v.real, type == kDbmDateTime);
        } else {
            p.real = v.real;
        }
        return p;
    }

    // Builds and runs the INSERT, UPDATE or DELETE that head begins. A ctid marks the current-row
    // forms and insert the append; on an update, the text ctid points to is replaced by the row's
    // new identity.
    uint16_t Change(const std::string& head, const std::string& schema, const std::string& table,
                    const DbmSelect* fields, const uint16_t* index, const DbmValue* values, const std::string* ctid,
                    bool insert) {
        std::vector<Column> cols = ColumnsOf(schema, table);
        std::vector<SqlParam> params;
        std::string set, names, marks;
        // index holds a count and then positions into both fields and values: 2, 0, 3 writes
        // entries 0 and 3. A null index, as a delete passes, means no fields.
        const uint16_t count = index ? index[0] : 0;
        for (uint16_t i = 0; i < count; ++i) {
            const DbmSelect& f = fields[index[1 + i]];
            std::string want = ToUtf8(f.field ? f.field : "");
            const Column* c = nullptr;
            for (const Column& k : cols)
                if (strcasecmp(k.name.c_str(), want.c_str()) == 0) c = &k;
            // An unknown field ends the call before a transaction is opened or anything is sent.
            if (c == nullptr) return Fail(kDrvBadArgument, "");
            bool isNull = false;
            SqlParam p = Value(values[index[1 + i]], c->type, &isNull);
            // NULL is written into the statement and takes no parameter, so the numbers stay
            // without gaps. Setting a, b and c to 5, NULL and x gives a = $1, b = NULL, c = $2,
            // and the ctid becomes $3.
            std::string mark = "NULL";
            if (!isNull) {
                params.push_back(p);
                mark = "$" + std::to_string(params.size());
            }
            if (insert) {
                names += (names.empty() ? "" : ", ") + QuoteIdent(c->name);
                marks += (marks.empty() ? "" : ", ") + mark;
            } else {
                set += (set.empty() ? "" : ", ") + QuoteIdent(c->name) + " = " + mark;
            }
        }
        std::string sql;
        if (insert) {
            sql = head + (names.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + marks + ")");
        } else if (ctid) {
            params.push_back(Text(*ctid));
            if (head.rfind("UPDATE", 0) == 0) {
                // An update with no fields has nothing to do and succeeds without touching the
                // row.
                if (set.empty()) return 0;
                sql = head + " SET " + set;
            } else {
                sql = head;
            }
            // RETURNING yields one row if the identity still matched and none if it did not, for
            // instance after another session updated or deleted the row.
            sql += " WHERE ctid = $" + std::to_string(params.size()) + "::tid RETURNING ctid::text";
        }
        uint16_t s = Begin();
        if (s) return s;
        changed = true;
        PGresult* r = Exec(sql, params, &s, kDrvValueRefused);
        if (r == nullptr) return s;
        // An insert has no RETURNING clause and so yields no rows to count; its success is already
        // known from the status.
        const int rows = insert ? 1 : PQntuples(r);
        // A changed row has a new identity; a row that is gone is no
        // success.
        if (!insert && rows == 1 && ctid) *const_cast<std::string*>(ctid) = PQgetvalue(r, 0, 0);
        PQclear(r);
        return rows == 1 ? 0 : Fail(kDrvNotSameTable, "");
    }
    uint16_t DeleteCurrent(const DbNameBlock* name, uint32_t cursor) override {
        Query* q = Find<Query>(cursor);
        std::string schema, table;
        // Only a fetched row of a single-table query has an identity to delete by. Results of
        // joins and of prepared statements are refused.
        if (q == nullptr || !q->identity || q->row < 0) return kDrvNotSameTable;
        if (!Lookup(name, &schema, &table, nullptr)) return Fail(kDrvNoSuchTable, "");
        return Change("DELETE FROM " + Qualified(schema, table), schema, table, nullptr, nullptr, nullptr, &q->current,
                      false);
    }
    uint16_t WriteCurrent(const DbNameBlock* name, uint32_t cursor, const DbmSelect* fields, const uint16_t* index,
                          const DbmValue* values) override {
        Query* q = Find<Query>(cursor);
        std::string schema, table;
        if (q == nullptr || !q->identity || q->row < 0) return kDrvNotSameTable;
        if (!Lookup(name, &schema, &table, nullptr)) return Fail(kDrvNoSuchTable, "");
        return Change("UPDATE " + Qualified(schema, table), schema, table, fields, index, values, &q->current, false);
    }
    uint16_t Append(const DbNameBlock* name, const DbmSelect* fields, const uint16_t* index,
                    const DbmValue* values) override {
        std::string schema, table;
        if (!Lookup(name, &schema, &table, nullptr)) return Fail(kDrvNoSuchTable, "");
        return Change("INSERT INTO " + Qualified(schema, table), schema, table, fields, index, values, nullptr, true);
    }
    uint16_t Commit(bool rollback) override {
        if (!inTransaction) return 0;
        // Both flags are cleared before the statement runs, so if COMMIT itself fails, Exec does
        // not try a second roll-back.
        inTransaction = false;
        changed = false;
        // The server's cursors end with the transaction, so their queries are marked done: rows of
        // the batch already in memory can still be read, but no FETCH is sent to a cursor that is
        // gone.
        for (auto& [h, c] : cursors)
            if (auto* q = dynamic_cast<Query*>(c.get()); q && !q->name.empty()) q->done = true;
        return Run(rollback ? "ROLLBACK" : "COMMIT");
    }
    uint16_t CreateTable(const DbNameBlock* name, const DbFieldDefinition* fields, uint16_t count, const char*) override {
        if (name == nullptr || name->table == nullptr || (count && fields == nullptr)) return kDrvBadArgument;
        std::string schema, table;
        // The lookup ignores case and, without an owner, searches every schema, so a table named
        // Orders anywhere blocks creating orders.
        if (Lookup(name, &schema, &table, nullptr)) return Fail(kDrvTableExists, "");
        // Without an owner the name is left unqualified, and the server creates the table in the
        // first usable schema of the search path.
        std::string target = name->owner ? QuoteIdent(ToUtf8(name->owner)) + "." : "";
        target += QuoteIdent(ToUtf8(name->table));
        std::string list;
        for (uint16_t i = 0; i < count; ++i) {
            // Width and decimals are not used: a string field becomes TEXT whatever width is
            // given.
            const char* type = TypeName(fields[i].type);
            if (fields[i].name == nullptr || type == nullptr) return Fail(kDrvBadArgument, "");
            list += (list.empty() ? "" : ", ") + QuoteIdent(ToUtf8(fields[i].name)) + " " + type;
        }
        uint16_t s = BeginChange();
        if (s) return s;
        if ((s = Run("CREATE TABLE " + target + " (" + list + ")")) != 0) return s;
        // A field's description is kept as the column's comment: a literal
        // the server quotes, never text of the statement.
        for (uint16_t i = 0; i < count; ++i) {
            // If a comment fails, the call ends with that status while the table already exists
            // inside the transaction; the program's roll-back removes it.
            if (fields[i].property10 == nullptr || fields[i].property10[0] == 0) continue;
            std::string d = ToUtf8(fields[i].property10);
            char* lit = PQescapeLiteral(pg, d.c_str(), d.size());
            if (lit == nullptr) return PgFail(kDrvBadArgument);
            s = Run("COMMENT ON COLUMN " + target + "." + QuoteIdent(ToUtf8(fields[i].name)) + " IS " + lit);
            // The literal was allocated by libpq, so libpq's function frees it, and that happens
            // before the status is checked so that a failure does not leak it.
            PQfreemem(lit);
            if (s) return s;
        }
        return 0;
    }
    uint16_t Backup(const char*) override { return kDrvNotCapable; }
    uint16_t Execute(uint32_t prepared) override {
        Prepared* p = Find<Prepared>(prepared);
        if (p == nullptr) return kDrvBadArgument;
        // The statement may change data, so it is treated as a change whatever it does, and it
        // takes effect for others only at commit.
        uint16_t s = BeginChange();
        if (s) return s;
        PGresult* r = PQexecPrepared(pg, p->name.c_str(), 0, nullptr, nullptr, nullptr, 0);
        ExecStatusType st = PQresultStatus(r);
        s = (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) ? 0 : PgFail(kDrvStatementFailed, r);
        PQclear(r);
        return s;
    }
    uint16_t PreparedRelease(uint32_t prepared) override {
        Prepared* p = Find<Prepared>(prepared);
        // The server keeps a prepared statement until the session ends, even across transactions,
        // so dropping the handle alone would leave it there.
        if (p) Run("DEALLOCATE " + QuoteIdent(p->name));
        DatabaseConnection::Drop(prepared);
        return 0;
    }
    uint16_t Command(const char* text) override {
        if (text == nullptr) return kDrvBadArgument;
        uint16_t s = BeginChange();
        if (s) return s;
        // The text runs as the server's own client sends it: the simple
        // protocol, which takes several statements.
        PGresult* r = PQexec(pg, ToUtf8(text).c_str());
        ExecStatusType st = PQresultStatus(r);
        s = (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) ? 0 : PgFail(kDrvStatementFailed, r);
        PQclear(r);
        return s;
    }
};

// Fields left out fall back to libpq's environment variables and defaults. The caller owns the
// connection, has to test its status, and must finish it even when connecting failed.
PGconn* Open(const char* name, const char* user, const char* password) {
    // The key and value arrays hold pointers into these strings, so the strings must stay
    // unchanged until the connect call returns; only then are user and password wiped.
    std::string n = name ? ToUtf8(name) : "", u = user ? ToUtf8(user) : "", p = password ? ToUtf8(password) : "";
    std::vector<const char*> keys, values;
    if (!n.empty()) {
        keys.push_back(IsService(name) ? "service" : "dbname");
        values.push_back(n.c_str());
    }
    if (!u.empty()) {
        keys.push_back("user");
        values.push_back(u.c_str());
    }
    if (!p.empty()) {
        keys.push_back("password");
        values.push_back(p.c_str());
    }
    // The conversions between the program's code page and UTF-8 depend on this, since without it
    // the server could send text in another encoding.
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The last argument 0 keeps libpq from expanding the database name, so a name containing an
    // equals sign is taken as a plain name and cannot set other connection options.
    PGconn* c = PQconnectdbParams(keys.data(), values.data(), 0);
    Wipe(&u);
    Wipe(&p);
    return c;
}

bool List(const char* name, std::vector<DmListEntry>* out, std::vector<std::string>* texts) {
    std::vector<std::string> services = Services();
    // The entries point at the characters of these strings, which would move if the vector grew.
    // The space is therefore reserved up front, and add stops when it is full.
    texts->reserve(services.size() + 512);
    auto add = [&](const std::string& n) {
        if (texts->size() == texts->capacity()) return;
        texts->push_back(n);
        DmListEntry e;
        e.name = texts->back().c_str();
        // The three flags add up to 0xC010: the read mode, a user id and a password.
        e.flags = kDbmModeRead | kDbmNeedsUserId | kDbmNeedsPassword;
        out->push_back(e);
    };
    // A named database is answered without contacting the server; whether it exists shows only
    // when Connect tries it. A matching service is listed with the file's spelling.
    if (name != nullptr) {
        for (const std::string& s : services)
            if (strcasecmp(s.c_str(), name) == 0) {
                add(s);
                return true;
            }
        add(name);  // a database of the server the environment names
        return true;
    }
    if (!services.empty()) {
        for (const std::string& s : services) add(s);
        return true;
    }
    // With no services, the server is asked through its customary postgres database, using only
    // the environment's login. If that fails, the list stays empty and the call still succeeds.
    PGconn* c = Open("postgres", nullptr, nullptr);
    if (PQstatus(c) == CONNECTION_OK) {
        PGresult* r = PQexec(c, "SELECT datname FROM pg_database WHERE datallowconn AND NOT datistemplate ORDER BY 1");
        if (PQresultStatus(r) == PGRES_TUPLES_OK)
            for (int i = 0; i < PQntuples(r); ++i) add(FromUtf8(PQgetvalue(r, i, 0), std::strlen(PQgetvalue(r, i, 0))));
        PQclear(r);
    }
    PQfinish(c);
    return true;
}

uint16_t Connect(DriverConnection*, const char* name, const char* user, const char* password,
                 DatabaseConnection** out, std::string* message) {
    PGconn* c = Open(name, user, password);
    if (PQstatus(c) != CONNECTION_OK) {
        // Copied because the message belongs to the connection, which is finished before the
        // status is chosen.
        std::string m = PQerrorMessage(c);
        const bool login = m.find("password") != std::string::npos || m.find("authentication") != std::string::npos;
        PQfinish(c);
        // The server's words may name the user; the user reads the
        // program's own message instead.
        message->clear();
        return login ? kDrvLoginFailed : kDrvNoSuchDatabase;
    }
    auto db = std::make_unique<PgConnection>();
    // From here PgConnection owns the connection and finishes it in its destructor; the caller
    // receives the object as a plain pointer and has to delete it.
    db->pg = c;
    *out = db.release();
    return 0;
}

const DriverKind kPostgres = {"PostgreSQL", "PostgreSQL-databaser", List, Connect};

}  // namespace

const DriverKind& PostgresDriver() { return kPostgres; }

}  // namespace dbm
