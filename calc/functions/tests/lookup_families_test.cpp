// Every @function of the financial, text, lookup and information families
// has a handler of its own: none is left to the placeholder that answers
// ERR for a function without code.
#include <gtest/gtest.h>

#include "calc/engine/eval.h"
#include "calc/engine/fndispatch.h"

namespace {

TEST(FunctionFamilies, EveryFunctionHasAHandlerOfItsOwn) {
    ASSERT_EQ(CalcEngineInit(false), kErrOk);
    const FnHandler placeholder = FnDispatchTable[FnEntryOfOpcode(114)];
    const int opcodes[] = {
        // annuities, depreciation, cash flows and the securities opcodes
        56, 57, 58, 86, 89, 116, 117, 118, 119, 120, 121, 132, 148, 149, 150, 161, 162, 163, 164,
        // text
        70, 71, 72, 73, 74, 75, 76, 101, 102, 103, 104, 105, 106, 107, 109, 110, 111, 112, 113, 130,
        // lookup, reference, conversion, information
        85, 90, 98, 99, 100, 123, 115, 126, 129, 146, 147, 151, 152, 79, 108, 124};
    const int extended[] = {168, 169, 189, 224, 225, 227, 228, 229, 231, 232, 241, 247, 268, 276, 277, 278, 280, 283,
                            290, 291, 287, 244, 246, 255, 261, 266, 267, 279, 282, 284};
    for (int op : opcodes) EXPECT_NE(FnDispatchTable[FnEntryOfOpcode(op)], placeholder) << "opcode " << op;
    for (int x : extended) EXPECT_NE(FnDispatchTable[FnEntryOfExtended(x)], placeholder) << "extended " << x;
}

}  // namespace
