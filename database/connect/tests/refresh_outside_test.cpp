// The timed refresh over an outside table: a PostgreSQL table connected by
// macro (the login typed as its arguments) is the input of the last
// Extract; a row changed through psql shows in the output after the third
// clock run of an interval count of 3, and the login is nowhere to be seen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/glue/tests/menu_fixture.h"
#include "commands/glue/textmacro.h"
#include "commands/macro/play.h"
#include "core/addin/host.h"
#include "core/files/openfiles.h"
#include "core/undo/undo.h"
#include "database/connect/connect.h"
#include "database/connect/registry.h"
#include "database/database.h"
#include "database/external/driver.h"
#include "database/query/ops.h"
#include "model/cells/entry.h"
#include "testsupport/cell_value.h"
#include "testsupport/pg_server.h"

namespace {

// Builds a small PostgreSQL table afresh for the test, then drives the sheet by macro, by direct
// query calls and by simulated clock steps. The macro connects the table, an Extract copies the
// matching names into the output range, and the timed refresh repeats that Extract after psql has
// changed a row. Cells are read back as text with a type mark.
struct OutsideRefresh : FileMenu {
    testsupport::PgServer* pg = nullptr;
    void SetUp() override {
        FileMenu::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that call, so it has to be
        // tested here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        DriverManagerApiSet(nullptr);
        if (DriverManagerEnsure() != 0) GTEST_SKIP() << "the driver manager is not built";
        pg = testsupport::PgServer::Get();
        if (pg == nullptr) GTEST_SKIP() << testsupport::PgServer::Why();
        pg->WriteServiceFile("butikk");
        // The message level keeps the notice for a missing table out of the output, which must be
        // empty. The owner becomes the user the macro logs in as.
        ASSERT_EQ(pg->Psql("SET client_min_messages = warning; DROP TABLE IF EXISTS ansatt;\n"
                           "CREATE TABLE ansatt(navn text, avdeling text);\nALTER TABLE ansatt OWNER TO " +
                           pg->user() + ";\nINSERT INTO ansatt VALUES ('Kari', 'Salg'), ('Ola', 'Lager');\n"),
                  "");
    }
    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, when main may not be running.
        if (main.Running()) Close();
        ConnReset();
        FileMenu::TearDown();
    }
    void RunMacro(const std::string& lines) {
        // The zeroed buffer is two bytes longer than the text, so the copy ends in zeros without a
        // terminator being written.
        char* text = static_cast<char*>(std::calloc(lines.size() + 2, 1));
        std::memcpy(text, lines.data(), lines.size());
        MacroRunText(text, 1, nullptr, nullptr);
        MacroPlaySoon();
        main.AdvanceTime(200);
    }
    static uint32_t Service(uint16_t n, std::vector<uint16_t> words = {}) {
        return HostDispatch(n, static_cast<uint16_t>(words.size()), words.data());
    }
    static std::string At(int column, int row) { return testsupport::CellValueText(AddrMake(column, row, 0), 15); }
};

TEST_F(OutsideRefresh, ARowChangedThroughPsqlShowsAfterTheThirdClockRun) {
    RunMacro("{DB-KOBLE-TIL \"PostgreSQL\";;;;\"butikk\";\"" + pg->user() + "\";\"" + pg->password() +
             "\";\"public\";\"ansatt\";\"ANSATT\"}");
    ASSERT_EQ(ErrorBoxText(), "");
    TableEntry* t = ConnTableOfName("ANSATT", FileCurrent());
    ASSERT_NE(t, nullptr);
    // D1..D2 hold the criteria, avdeling equal to Salg, and the heading in F1 asks for navn alone.
    // Of the two rows only Kari matches, so F2 fills and F3 stays blank.
    ASSERT_EQ(CellEnterTyped(AddrMake(3, 0, 0), "avdeling"), 0);
    ASSERT_EQ(CellEnterTyped(AddrMake(3, 1, 0), "Salg"), 0);
    ASSERT_EQ(CellEnterTyped(AddrMake(5, 0, 0), "navn"), 0);
    // The input range is left blank because the records come from the table node given below.
    std::vector<RangeRecord> inputs = {RangeRecord{}};
    RangeRecord criteria = RangeMake(AddrMake(3, 0, 0), AddrMake(3, 1, 0));
    RangeRecord output = RangeMake(AddrMake(5, 0, 0), AddrMake(5, 5, 0));
    ASSERT_EQ(QueryRangesSet(&inputs, &criteria, &output), kErrOk);
    QueryInputTablesSet({t->node});
    ASSERT_EQ(QueryExtract(), kErrOk);
    EXPECT_EQ(At(5, 1), "s:Kari");
    EXPECT_EQ(At(5, 2), "");

    ASSERT_EQ(Service(251, {3}), 3u);
    UndoDiscard(kUndoOff);
    ASSERT_EQ(Service(846), 0u);
    // The row changes on the server alone, so Ola can reach F3 only through a refresh.
    ASSERT_EQ(pg->Psql("UPDATE ansatt SET avdeling = 'Salg' WHERE navn = 'Ola';\n"), "");
    main.AdvanceTime(1000);
    main.AdvanceTime(1000);
    EXPECT_EQ(At(5, 2), "") << "two clock runs are not yet the interval";
    main.AdvanceTime(1000);
    EXPECT_EQ(At(5, 2), "s:Ola");
    RefreshStop();
    // The login went to the driver and nowhere else.
    EXPECT_EQ(std::string(Caption(frame)).find(pg->password()), std::string::npos);
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(ConnLogin(i), "");
    // The whole log is searched, so the connect and each later refresh are covered.
    const std::string log = pg->Log();
    EXPECT_EQ(log.find(pg->password()), std::string::npos);
}

}  // namespace
