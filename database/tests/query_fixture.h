// The program started in full for the database @functions: a table and its
// criteria are entered into the first worksheet as a user types them, the
// sheet is recalculated, and the values the @functions end with are read
// back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/addr.h"
#include "core/app/mainloop.h"
#include "database/dbfn/dbfn.h"
#include "model/attrs/attrs.h"
#include "model/cells/entry.h"
#include "model/cells/formularec.h"
#include "model/cells/store.h"
#include "model/recalc/recalc.h"
#include "testsupport/cell_value.h"
#include "testsupport/full_start.h"
#include "testsupport/model_fixture.h"

namespace dbtest {

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::HaveProgramFiles()) GTEST_SKIP() << "the resource or container library is not built";
        testsupport::FullStartPrepare([](int) {}, [] { AppLoopExit = 1; });
        static testsupport::StartArguments start;
        ASSERT_EQ(start.Start({}), 0);
        AppMainLoop();
    }
    void TearDown() override { testsupport::FullStartEnd(); }

    static CellAddr At(const char* cell) { return testsupport::CellAt(cell); }
    static RangeRecord Range(const char* text) { return testsupport::RangeAt(text); }
    static void Put(const char* cell, const std::string& typed) {
        ASSERT_EQ(CellEnterTyped(At(cell), typed.c_str()), 0) << cell << " " << typed;
    }
    static void PutAt(int column, int row, const std::string& typed) {
        if (typed.empty()) {
            CellErase(AddrMake(column, row, 0));
            return;
        }
        ASSERT_EQ(CellEnterTyped(AddrMake(column, row, 0), typed.c_str()), 0) << typed;
    }
    // A block typed row by row from A1 down.
    static void PutRows(const std::vector<std::vector<std::string>>& rows) {
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c) PutAt(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
    }
    // A date or time format on a cell.
    static void DateFormat(const char* cell, uint8_t format = 0x72) {
        CellAddr a = At(cell);
        ASSERT_EQ(CellAttrSet(a, (CellAttrWordGet(a) & ~0x7Fu) | format), 0);
    }
    static void Erase(const char* range) {
        RangeRecord r = Range(range);
        for (int c = AddrColumn(r.start); c <= AddrColumn(r.end); ++c)
            for (int row = AddrRow(r.start); row <= AddrRow(r.end); ++row) {
                CellAddr a = AddrMake(c, row, 0);
                CellErase(a);
                CellAttrSet(a, CellAttrWordGet(AddrMake(255, 8000, 0)));
            }
    }

    // The value a cell holds: "n:<number>", "s:<text>", "ERR", "NA", "".
    static std::string ValueAt(CellAddr a) { return testsupport::CellValueText(a, 15); }
    static std::string ValueAt(const char* cell) { return ValueAt(At(cell)); }
    // A formula typed into a cell of its own, the sheet recalculated.
    static std::string Eval(const std::string& formula, const char* cell = "IV8000") {
        size_t pos = 0;
        int rc = CellEnterTyped(At(cell), formula.c_str(), &pos);
        if (rc != 0) return "refused at " + std::to_string(pos);
        RecalcIfNeeded(true);
        return ValueAt(cell);
    }
    static std::string Num(long double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "n:%.15Lg", v);
        return buf;
    }
};

}  // namespace dbtest
