// The program started in full with an SQLite file connected through the
// driver manager: the file is made by the sqlite3 shell, the driver and
// database are connected by the manager's ordinals, and each table gets a
// registry entry as the connection layer would make it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "database/external/driver.h"
#include "database/tables/pool.h"
#include "database/tests/query_fixture.h"

namespace dbtest {

inline bool HaveSqliteShell() { return std::system("sqlite3 -version >/dev/null 2>&1") == 0; }

// Runs SQL in the sqlite3 shell on a file; answers its output.
inline std::string SqliteShell(const std::string& file, const std::string& sql) {
    // The SQL goes through a file, so it needs no quoting for the shell; the path itself stands in
    // single quotes and must not hold one. Error messages join the output, which lets a caller
    // check that a script without SELECT answers "".
    std::string script = file + ".sql";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs(sql.c_str(), f);
        std::fclose(f);
    }
    std::string cmd = "sqlite3 -batch '" + file + "' < '" + script + "' 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// `entries` owns each TableEntry through a pointer, so an entry keeps its address while the vector
// grows and table objects made from it can go on using it.
class ExternalTest : public QueryTest {
protected:
    std::string folder;
    DriverEntry driver;
    DatabaseEntry database;
    std::vector<std::unique_ptr<TableEntry>> entries;
    DbPool pool;

    void SetUp() override {
        QueryTest::SetUp();
        // A skip in the base SetUp only returns from that function, so each derived SetUp has to
        // ask again before it goes on.
        if (IsSkipped()) return;
        if (!HaveSqliteShell()) GTEST_SKIP() << "no sqlite3 shell";
        const char* home = std::getenv("CALCORA_HOME");
        folder = std::string(home ? home : "/tmp");
        ASSERT_EQ(DriverManagerEnsure(), 0);
    }
    // The cursors go first and the connections next, while what QueryTest set up is still there.
    void TearDown() override {
        CursorsCloseAbove(nullptr);
        Disconnect();
        QueryTest::TearDown();
    }

    // A fresh file name in the test's folder (an earlier test's file is removed).
    std::string File(const char* name) const {
        std::string path = folder + "/" + name;
        std::remove(path.c_str());
        return path;
    }

    // Connects the driver and the database as the connection layer does.
    uint16_t Connect(const char* driverName, const std::string& dbName, const char* user = "",
                     const char* password = "") {
        // The driver is connected first, since the database is opened under it. Each handle is
        // stored as soon as it exists, so Disconnect can release a connection that failed halfway.
        // The capability words are read into database.info last, and pushdown is judged by them.
        const DriverManagerApi* dm = DriverManagerGet();
        if (dm == nullptr) return kDrvNoSuchDriver;
        char message[256] = {};
        DbDriverObject* drv = nullptr;
        uint16_t s = dm->driverConnect(0, driverName, user, password, 1, &drv, message, 256,
                                       DriverManagerEnvironment());
        if (s != 0) return s;
        driver.name = driverName;
        driver.connection = drv;
        DbDriverObject* db = nullptr;
        s = dm->databaseConnect(drv, 0, dbName.c_str(), user, password, 1, &db);
        if (s != 0) return s;
        database.name = dbName;
        database.parent = &driver;
        database.connection = db;
        return DbInfoBufferSet(db, database.info);
    }
    void Disconnect() {
        CursorsCloseAbove(nullptr);
        const DriverManagerApi* dm = DriverManagerGet();
        // The database is closed before the driver it was opened under. Both handles become null
        // afterwards, so a second call closes nothing twice.
        if (dm && database.connection) dm->databaseDisconnect(database.connection);
        if (dm && driver.connection) dm->driverDisconnect(driver.connection);
        database.connection = nullptr;
        driver.connection = nullptr;
    }
    TableObject* Table(const char* range, const char* table, const char* owner = "") {
        auto e = std::make_unique<TableEntry>();
        e->used = true;
        e->name = range;
        e->table = table;
        e->owner = owner;
        // An empty owner means that none was given; the argument must not be null.
        e->hasOwner = owner[0] != 0;
        e->parent = &database;
        entries.push_back(std::move(e));
        return DbExtTableObjectNew(&pool, entries.back().get());
    }

    // The records a cursor over the table selects with criteria from a
    // range of the sheet, as "value|value" lines.
    std::vector<std::string> Select(TableObject* t, const char* criteria, std::vector<const char*> fields) {
        // A failure comes back as a line of text, such as "open 9218", in place of the rows, so a
        // comparison with the expected rows shows which step stopped and with what code.
        std::vector<std::string> out;
        CriteriaNode* tree = nullptr;
        if (criteria) {
            ErrCode rc = DbCriteriaFromRange(&pool, {t}, Range(criteria), &tree);
            if (rc != 0) return {"criteria " + std::to_string(rc)};
        }
        std::vector<DbFieldValue> values;
        for (const char* name : fields) {
            DbFieldValue v;
            ErrCode rc = FieldFind(name, {t}, &v.field);
            if (rc != 0) return {"field " + std::to_string(rc)};
            v.flags = kFieldOutput;
            values.push_back(v);
        }
        Cursor* c = nullptr;
        ErrCode rc = CursorOpen(&pool, {t}, values, tree, &c);
        if (rc != 0) return {"open " + std::to_string(rc)};
        rc = c->methods->begin(c);
        if (rc != 0) return {"begin " + std::to_string(rc)};
        while ((rc = c->methods->nextMatch(c)) == 0) out.push_back(Line(c, fields.size()));
        // kErrDbNoRecord is the normal end of the rows; any other code is added as a line and
        // makes the comparison fail.
        if (rc != kErrDbNoRecord) out.push_back("fetch " + std::to_string(rc));
        c->methods->end(c);
        c->methods->destroy(c);
        return out;
    }
    // Writes a row as the sqlite3 shell prints it, with | between values and nothing for a blank:
    // 'Ost' with a blank amount gives "Ost|". A kind without a text form shows as ? and its
    // number.
    static std::string Line(const Cursor* c, size_t n) {
        std::string s;
        for (size_t i = 0; i < n && i < c->values.size(); ++i) {
            const DbFieldValue& v = c->values[i];
            if (i) s += "|";
            char buf[64];
            switch (v.kind) {
                case kDbNumber: std::snprintf(buf, sizeof buf, "%.15Lg", v.number); s += buf; break;
                case kDbLabel:
                case kDbString: s += v.text ? v.text : ""; break;
                case kDbBlank: break;
                default: s += "?" + std::to_string(v.kind); break;
            }
        }
        return s;
    }
    // A newline at the end adds no empty line, and a last line without one is kept: "a\nb\n" and
    // "a\nb" both give a and b.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> out;
        size_t at = 0;
        while (at < text.size()) {
            size_t nl = text.find('\n', at);
            if (nl == std::string::npos) nl = text.size();
            out.push_back(text.substr(at, nl - at));
            at = nl + 1;
        }
        return out;
    }
};

}  // namespace dbtest
