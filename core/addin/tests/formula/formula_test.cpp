// Add-in @functions inside formulas of the running program: the formula
// reaches the add-in by name through the lookup @functions, and a direct
// routine works on the real value stack through the value services.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/addr.h"
#include "calc/engine/eval.h"
#include "calc/engine/valstack.h"
#include "core/addin/host.h"
#include "model/formula/compiler.h"
#include "model/formula/filecode.h"
#include "testsupport/full_start.h"

namespace {

class AddinFormulaTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::HaveProgramFiles()) GTEST_SKIP() << "the resource or container library is not built";
        testsupport::FullStartPrepare([](int) {}, [] { AppLoopExit = 1; });
        ASSERT_EQ(testsupport::FullStart(), 0);
        AddinListEntry* e = nullptr;
        ASSERT_EQ(AddinLoadFile("TSTADDIN", true, &e), 2);
    }
    void TearDown() override { testsupport::FullStartEnd(); }

    // The formula's value: its number, or NaN for ERR and other kinds.
    static long double Evaluate(const char* text) {
        CellAddr cell = AddrMake(0, 0, 0);
        uint8_t code[kFormulaCodeBuffer];
        CompileResult compiled;
        EXPECT_EQ(FormulaCompile(text, cell, code, &compiled), 0) << text;
        FormulaEvalAtCell(code, cell, compiled.codeLength);
        FormulaCodeRelease(code, compiled.codeLength);
        bool number = (ValTopTag() & kTagNumber) != 0;
        long double v = ValPopLongDouble();
        return number ? v : std::numeric_limits<long double>::quiet_NaN();
    }
};

TEST_F(AddinFormulaTest, AddinFunctionsAreEvaluatedInsideFormulas) {
    EXPECT_EQ(Evaluate("@ADDINCALL(\"TDOUBLE\",21)+1"), 43);
    EXPECT_EQ(Evaluate("@ADDINCALL(\"tadd\",2,3)*2"), 10);
    EXPECT_EQ(Evaluate("@ADDINCALL(\"TLEN\",\"abc\")"), 3);
    // A direct routine pops and pushes through the value services.
    EXPECT_EQ(Evaluate("@ADDINCALL(\"TSUM\",1,2,3)"), 6);
    EXPECT_EQ(Evaluate("@ADDINKNOWN(\"TJOIN\")"), 1);
    EXPECT_EQ(Evaluate("@ADDINKNOWN(\"NOSUCH\")"), 0);
    // A wrong kind, or an unknown name, gives ERR.
    EXPECT_TRUE(std::isnan(Evaluate("@ADDINCALL(\"TADD\",\"x\",1)")));
    EXPECT_TRUE(std::isnan(Evaluate("@ADDINCALL(\"NOSUCH\",1)")));
}

}  // namespace
