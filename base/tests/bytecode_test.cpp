// The walkers over compiled code: token lengths by opcode, the operand
// searches built on them, and the check of a formula's operand depth.
#include "base/bytecode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(CodeWalkers, TokenLengthByOpcode) {
    const struct {
        Bytes token;  // the token, then one spare byte
        int length;
    } cases[] = {
        {{kOpNumber, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}, 11},
        {{kOpCell, 1, 2, 3, 4, 9}, 5},
        {{kOpRange, 1, 2, 3, 4, 9}, 5},
        {{kOpEnd, 9}, 1},
        {{kOpParen, 9}, 1},
        {{kOpPacked, 2, 0, 9}, 3},
        {{kOpString, 'a', 1, 'b', 0, 9}, 5},  // operand bytes inside a string are text
        {{kOpRefName, 1, 2, 3, 4, 9}, 5},
        {{kOpRefNameAbs, 1, 2, 3, 4, 9}, 5},
        {{kOpInvalidRef, 1, 2, 3, 4, 9}, 5},
        {{kOpErrRef, 1, 2, 3, 4, 9}, 5},
        {{kOpConstant, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}, 11},
        {{kOpTypedRef, 1, 2, 3, 4, 9}, 5},
        {{kOpReserved, 1, 2, 3, 4, 9}, 5},
        {{kOpNeg, 9}, 1},
        {{kOpConcat, 9}, 1},
        {{33, 9}, 1},                        // fixed count
        {{48, 3, 9}, 2},                     // count byte
        {{kOpAddinCall, 1, 3, 0, 'A', 'B', 'C', 9}, 7},
        {{kOpExtended, 2, 9}, 2},
        {{kOpDbField, 1, 2, 3, 4, 9}, 5},
        {{kOpDbRange, 1, 2, 3, 4, 9}, 5},
        {{kOpDbEqual, 9}, 1},
        {{kOpDbReal, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}, 11},
        {{kOpDbDiffer, 9}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.token[0]));
        const uint8_t* p = c.token.data();
        EXPECT_EQ(FormulaTokenLength(p, p + c.token.size()), c.length);
        // Cut one byte short of its end, the token is refused.
        EXPECT_EQ(FormulaTokenEnd(p, p + c.length - 1), nullptr);
    }
}

// The looked-up lengths are the decided ones for every opcode, also where
// the buffer ends inside the token.
TEST(CodeWalkers, LookedUpLengthsAgreeWithTheDecisionForEveryOpcode) {
    for (int op = 0; op < 256; ++op) {
        for (size_t size = 1; size <= 12; ++size) {
            uint8_t code[12] = {static_cast<uint8_t>(op), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            ASSERT_EQ(FormulaTokenEnd(code, code + size), FormulaTokenEndDecided(code, code + size))
                << op << " in " << size;
        }
    }
    EXPECT_EQ(FormulaTokenEnd(nullptr, nullptr), nullptr);
}

TEST(CodeWalkers, OperandSearches) {
    // "x" & A1 + range + range, end: strings and packed numbers are stepped over.
    Bytes code{kOpString, kOpCell, kOpRange, 0,   kOpPacked, kOpCell, 0,       kOpConcat, kOpCell, 1,
               0,         0,       0,        kOpAdd, kOpRange, 7,     0,       0,         0,       kOpAdd,
               kOpRange,  8,       0,        0,      0,        kOpAdd, kOpEnd};
    const uint8_t* end = code.data() + code.size();
    uint8_t op = 0;
    const uint8_t* p = FormulaNextOperand(code.data(), end, &op);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p - code.data(), 8);
    EXPECT_EQ(op, kOpCell);
    p = FormulaNextOperand(FormulaTokenEnd(p, end), end, &op);
    EXPECT_EQ(p - code.data(), 14);
    EXPECT_EQ(op, kOpRange);

    // The callback answers the node's value; 7 and 8 are nonzero.
    auto answer = [](uint32_t node, void*) { return static_cast<int>(node); };
    EXPECT_EQ(FormulaForEachRange(code.data(), code.size(), true, answer, nullptr), 14);
    EXPECT_EQ(FormulaForEachRange(code.data(), code.size(), false, answer, nullptr), 8);
    auto none = [](uint32_t, void*) { return 0; };
    EXPECT_EQ(FormulaForEachRange(code.data(), code.size(), true, none, nullptr), 0);
    EXPECT_EQ(FormulaCodeLength(code.data(), code.size()), static_cast<int>(code.size()));
    EXPECT_EQ(FormulaCodeCheck(code.data(), code.size(), nullptr), 0);
}

TEST(CodeWalkers, CodeCheckCountsPendingOperands) {
    // 49 pending operands before an operator pass; 50 fail.
    for (int count : {49, 50}) {
        Bytes code;
        for (int i = 0; i < count; ++i) code.insert(code.end(), {kOpPacked, 2, 0});
        for (int i = 0; i < count - 1; ++i) code.push_back(kOpAdd);
        code.push_back(kOpEnd);
        EXPECT_EQ(FormulaCodeCheck(code.data(), code.size(), nullptr), count == 49 ? 0 : kErrFormulaTooComplex)
            << count;
    }
    // Damaged code: an operator without operands, a cut token, no end.
    Bytes bad1{kOpAdd, kOpEnd}, bad2{kOpNumber, 1, 2}, bad3{kOpPacked, 2, 0};
    EXPECT_EQ(FormulaCodeCheck(bad1.data(), bad1.size(), nullptr), kErrFormulaTooComplex);
    EXPECT_EQ(FormulaCodeCheck(bad2.data(), bad2.size(), nullptr), kErrFormulaTooComplex);
    EXPECT_EQ(FormulaCodeCheck(bad3.data(), bad3.size(), nullptr), kErrFormulaTooComplex);
    // Database-table functions flag the formula.
    Bytes db{kOpPacked, 2, 0, kOpPacked, 2, 0, kOpPacked, 2, 0, 91, kOpEnd};
    uint8_t flags = 0;
    EXPECT_EQ(FormulaCodeCheck(db.data(), db.size(), &flags), 0);
    EXPECT_EQ(flags & kFormulaFlagDbTable, kFormulaFlagDbTable);
}

TEST(CodeWalkers, CodeFromAFileMayHoldNoMemoryAddress) {
    // Opcodes 12 and 13 carry an address in memory: the program's own code
    // may hold them, code read from a file never.
    for (uint8_t op : {kOpTypedRef, kOpReserved}) {
        Bytes code{op, 1, 2, 3, 4, kOpEnd};
        EXPECT_EQ(FormulaCodeCheck(code.data(), code.size(), nullptr), 0) << int(op);
        EXPECT_EQ(FormulaCodeCheck(code.data(), code.size(), nullptr, true), kErrFormulaTooComplex) << int(op);
        // Also behind other operands, not only as the first token.
        Bytes later{kOpPacked, 2, 0, op, 1, 2, 3, 4, kOpAdd, kOpEnd};
        EXPECT_EQ(FormulaCodeCheck(later.data(), later.size(), nullptr, true), kErrFormulaTooComplex) << int(op);
    }
    Bytes plain{kOpPacked, 2, 0, kOpEnd};
    EXPECT_EQ(FormulaCodeCheck(plain.data(), plain.size(), nullptr, true), 0);
}

}  // namespace
