// Query tables by macro over a real SQLite file: the query-table commands
// bring the records the criteria text selects into a range, a new criteria
// text and a refresh bring them again, records are deleted in the file,
// and the external request runs the user's own statement; the sqlite3
// shell reads and changes the same file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "commands/glue/tests/menu_fixture.h"
#include "commands/glue/textmacro.h"
#include "commands/macro/play.h"
#include "core/files/openfiles.h"
#include "database/connect/connect.h"
#include "database/connect/querycmds.h"
#include "database/connect/querytable.h"
#include "database/connect/registry.h"
#include "database/external/driver.h"
#include "model/cells/entry.h"
#include "model/cells/store.h"

namespace {

std::string Shell(const std::string& file, const std::string& sql) {
    const std::string script = file + ".sql";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs(sql.c_str(), f);
        std::fclose(f);
    }
    std::string out;
    if (FILE* p = popen(("sqlite3 -batch '" + file + "' < '" + script + "' 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

struct QueryTables : FileMenu {
    std::string db;
    void SetUp() override {
        FileMenu::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (std::system("sqlite3 -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3 shell";
        DriverManagerApiSet(nullptr);
        if (DriverManagerEnsure() != 0) GTEST_SKIP() << "the driver manager is not built";
        db = (root / "SALG.DB").string();
        Shell(db, "CREATE TABLE kunder(navn TEXT, saldo REAL);"
                  "INSERT INTO kunder VALUES('Kari', 500), ('Per', 200), ('Liv', 350), ('O''Neil; --', 900);");
    }
    void TearDown() override {
        if (main.Running()) Close();
        ConnReset();
        FileMenu::TearDown();
    }
    void RunMacro(const std::string& lines) {
        char* text = static_cast<char*>(std::calloc(lines.size() + 2, 1));
        std::memcpy(text, lines.data(), lines.size());
        MacroRunText(text, 1, nullptr, nullptr);
        MacroPlaySoon();
        main.AdvanceTime(200);
    }
    // The rows of a two-column range below its header, as the shell
    // writes them ("navn|saldo"), down to the first blank row.
    static std::string Rows(uint32_t column, uint32_t row) {
        std::string out;
        for (uint32_t r = row; r < row + 50; ++r) {
            const char* name = TextCellAt(AddrMake(column, r, 0));
            long double v = 0;
            const bool number = CellNumberAt(AddrMake(column + 1, r, 0), &v);
            if (!name && !number) break;
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.1Lf", v);
            out += std::string(name ? name : "") + "|" + (number ? buf : "") + "\n";
        }
        return out;
    }
};

TEST_F(QueryTables, AQueryTableBringsTheRecordsItsCriteriaTextSelects) {
    RunMacro("{DB-KOBLE-TIL \"SQLite\";;;;\"D:\\SALG.DB\";;;;\"kunder\";\"KUNDER\"}");
    ASSERT_EQ(ErrorBoxText(), "");
    ASSERT_EQ(CellEnterTyped(AddrMake(9, 0, 0), "navn"), 0);
    ASSERT_EQ(CellEnterTyped(AddrMake(10, 0, 0), "saldo"), 0);
    RunMacro("{DB-NY-SPORRING KUNDER;J1..K20;\"saldo > 300\";\"SPORRING\"}");
    ASSERT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(Rows(9, 1), Shell(db, "SELECT navn, saldo FROM kunder WHERE saldo > 300;"));

    // A new criteria text refreshes the table with what it selects (the
    // commands the query window runs, reached here without one).
    QueryTableArgs criteria;
    criteria.command = 3853;
    criteria.criteria = "saldo < 400";
    ASSERT_EQ(QueryCommandRun(criteria), 0);
    EXPECT_EQ(Rows(9, 1), Shell(db, "SELECT navn, saldo FROM kunder WHERE saldo < 400;"));

    // A row changed in the file shows at the next refresh.
    Shell(db, "UPDATE kunder SET saldo = 10 WHERE navn = 'Kari';");
    QueryTableArgs refresh;
    refresh.command = 3856;
    ASSERT_EQ(QueryCommandRun(refresh), 0);
    EXPECT_EQ(Rows(9, 1), Shell(db, "SELECT navn, saldo FROM kunder WHERE saldo < 400;"));

    // Records deleted by criteria text leave the file.
    RunMacro("{DB-SLETT KUNDER;\"navn = Per\"}");
    ASSERT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(Shell(db, "SELECT navn FROM kunder ORDER BY navn;"), "Kari\nLiv\nO'Neil; --\n");
}

TEST_F(QueryTables, TheExternalRequestRunsTheUsersOwnStatement) {
    RunMacro("{DB-KOBLE-TIL \"SQLite\";;;;\"D:\\SALG.DB\";;;;\"kunder\";\"KUNDER\"}");
    ASSERT_EQ(ErrorBoxText(), "");
    RunMacro("{DB-FORESPORSEL KUNDER;\"SELECT navn, saldo FROM kunder WHERE saldo >= 500\";A10;D10}");
    ASSERT_EQ(ErrorBoxText(), "");
    EXPECT_STREQ(TextCellAt(AddrMake(0, 9, 0)), "navn");
    EXPECT_STREQ(TextCellAt(AddrMake(1, 9, 0)), "saldo");
    EXPECT_EQ(Rows(0, 10), Shell(db, "SELECT navn, saldo FROM kunder WHERE saldo >= 500;"));
    long double status = -1;
    EXPECT_TRUE(CellNumberAt(AddrMake(3, 9, 0), &status));
    EXPECT_EQ(status, 0);
}

TEST_F(QueryTables, NumberedCopiesTakeTheFirstFreeNameAndARestoreReplacesTheFileWhole) {
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(root / name, std::ios::binary) << bytes;
    };
    auto read = [&](const char* name) {
        std::ifstream in(root / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    write("FILE0001.DB", "taken");
    std::string name;
    ASSERT_EQ(QueryTempFileName(&name, "DB", "D:\\"), 0);
    EXPECT_EQ(name, "D:\\FILE0002.DB");
    // Whole blocks and a rest, and a size that is whole blocks only.
    for (size_t size : {size_t{2048 * 3}, size_t{5000}, size_t{0}}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7);
        write("KILDE.DB", bytes);
        std::filesystem::remove(root / "KOPI.DB");
        ASSERT_EQ(QueryFileCopy("D:\\KILDE.DB", "D:\\KOPI.DB"), 0);
        EXPECT_EQ(read("KOPI.DB"), bytes);
    }
    // A copy over an existing file is refused and leaves it.
    EXPECT_EQ(QueryFileCopy("D:\\KILDE.DB", "D:\\FILE0001.DB"), kErrQueryFile);
    EXPECT_EQ(read("FILE0001.DB"), "taken");
    write("SALG2.DB", "current");
    ASSERT_EQ(QueryFileRestore("D:\\SALG2.DB", "D:\\FILE0001.DB"), 0);
    EXPECT_EQ(read("SALG2.DB"), "taken");
    EXPECT_FALSE(std::filesystem::exists(root / "FILE0001.DB"));
    EXPECT_EQ(QueryFileRestore("", "D:\\KOPI.DB"), kErrQueryPath);
    EXPECT_EQ(QueryFileRestore("D:\\SALG2.DB", "D:\\INGEN.DB"), kErrQueryFile);
    EXPECT_EQ(read("SALG2.DB"), "taken");
}

}  // namespace
