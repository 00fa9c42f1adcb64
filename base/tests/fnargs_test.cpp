// The @function attribute table: argument counts and recalculation bits by
// function number, and nothing for numbers outside 31..292.
#include <gtest/gtest.h>

#include "base/bytecode.h"

namespace {

TEST(FunctionAttributes, CountsAndRecalcBitsByNumber) {
    const struct {
        uint16_t number;
        int args;       // fixed count, or minus the minimum when variable
        uint8_t recalc;  // kArgVolatile | kArgClock
    } cases[] = {
        {33, 1, 0},                           // one fixed argument
        {48, -2, 0},                          // variable, at least two
        {31, 0, 0},                           // first function number
        {53, 0, kArgVolatile},                // runs again at every recalculation
        {55, 0, kArgVolatile | kArgClock},    // also when the clock moves
        {30, 0, 0},                           // below the table
        {293, 0, 0},                          // past its end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(FunctionArgSpec(c.number), c.args);
        EXPECT_EQ(FnArgSpecOf(c.number) & (kArgVolatile | kArgClock), c.recalc);
    }
}

}  // namespace
