// The timed refresh on the running program: the interval count through the
// host services and the setting, the countdown started by its service and
// lowered by the clock, and the last Extract run again when it falls due.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/addr.h"
#include "commands/glue/tests/menu_fixture.h"
#include "core/addin/host.h"
#include "core/app/config.h"
#include "core/app/mainloop.h"
#include "core/undo/undo.h"
#include "database/database.h"
#include "database/query/ops.h"
#include "model/cells/entry.h"
#include "testsupport/cell_value.h"

namespace {

struct Refresh : FileMenu {
    void TearDown() override {
        if (main.Running()) Close();
        FileMenu::TearDown();
    }
    static uint32_t Service(uint16_t n, std::vector<uint16_t> words = {}) {
        return HostDispatch(n, static_cast<uint16_t>(words.size()), words.data());
    }
    static void Put(int column, int row, const char* typed) {
        ASSERT_EQ(CellEnterTyped(AddrMake(column, row, 0), typed), 0) << typed;
    }
    static RangeRecord Range(int c1, int r1, int c2, int r2) {
        RangeRecord r;
        r.start = AddrMake(c1, r1, 0);
        r.end = AddrMake(c2, r2, 0);
        return r;
    }
    static std::string At(int column, int row) { return testsupport::CellValueText(AddrMake(column, row, 0), 15); }
};

TEST_F(Refresh, TheIntervalCountTakesOneToThreeThousandSixHundredAndForty) {
    struct Case {
        uint16_t count;
        bool taken;
    };
    const Case cases[] = {{1, true}, {3640, true}, {0, false}, {3641, false}, {0xFFFF, false}, {7, true}};
    uint16_t expected = QueryRefreshCountGet();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const uint32_t answer = Service(251, {c.count});
        if (c.taken) {
            EXPECT_EQ(answer, c.count);
            expected = c.count;
        } else {
            EXPECT_EQ(answer, static_cast<uint32_t>(kErrNumberOutOfRange));
        }
        EXPECT_EQ(Service(252), expected);
        EXPECT_EQ(QueryRefreshReload, expected * 18) << "the interval follows only a count taken";
    }
    // The setting file's value goes through the same check.
    const int row = CfgRowFind("INTERVAL");
    ASSERT_GE(row, 0);
    IniPutInt("config", "INTERVAL", 5000);
    CfgTableSync(1);
    EXPECT_EQ(Service(252), expected);
    IniPutInt("config", "INTERVAL", 4);
    CfgTableSync(1);
    EXPECT_EQ(Service(252), 4u);
}

TEST_F(Refresh, ARowChangedInTheTableShowsAfterTheThirdClockRun) {
    const char* rows[][2] = {{"Navn", "Avdeling"}, {"Kari", "Salg"}, {"Ola", "Lager"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) Put(c, r, rows[r][c]);
    Put(3, 0, "Avdeling");
    Put(3, 1, "Salg");
    Put(5, 0, "Navn");
    std::vector<RangeRecord> inputs = {Range(0, 0, 1, 2)};
    RangeRecord criteria = Range(3, 0, 3, 1);
    RangeRecord output = Range(5, 0, 5, 5);
    ASSERT_EQ(QueryRangesSet(&inputs, &criteria, &output), kErrOk);
    ASSERT_EQ(QueryExtract(), kErrOk);
    EXPECT_EQ(At(5, 1), "s:Kari");
    EXPECT_EQ(At(5, 2), "");

    ASSERT_EQ(Service(251, {3}), 3u);
    // The countdown does not start while undo is on.
    UndoDiscard(1);
    if (UndoIsEnabled()) {
        EXPECT_EQ(Service(846), static_cast<uint32_t>(kErrUndoDbBusy));
    }
    UndoDiscard(kUndoOff);
    ASSERT_EQ(Service(846), 0u);
    EXPECT_EQ(QueryRefreshCountdown, 54);

    Put(1, 2, "Salg");  // Ola moves to Salg
    const uint32_t before = QueryRefreshCount();
    main.AdvanceTime(1000);
    main.AdvanceTime(1000);
    EXPECT_EQ(QueryRefreshCount(), before) << "two clock runs lower 54 to 18";
    EXPECT_EQ(At(5, 2), "");
    main.AdvanceTime(1000);
    EXPECT_EQ(QueryRefreshCount(), before + 1);
    EXPECT_TRUE(QueryRefreshDone());
    EXPECT_EQ(At(5, 2), "s:Ola");
    EXPECT_EQ(QueryRefreshCountdown, 54) << "the refresh starts the next interval";
    // Stopping puts the countdown in the undo log and ends the refresh.
    RefreshStop();
    EXPECT_EQ(QueryRefreshCountdown, -1);
}

}  // namespace
