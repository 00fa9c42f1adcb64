/*
 * Drives the sort engine through its callbacks and compares the outcome with known orders. The
 * context pointer given to the sort comes back in each callback, where the integer tests count
 * calls and can make a chosen swap fail. The last test instead sorts raw fixed-size records with
 * two built-in modes, described by a size and byte offsets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "calc/analysis/sortengine.h"

namespace {

// Records are plain integers; the test counts what the engine asks.
struct Ints {
    std::vector<int> v;
    int compares = 0;
    int swaps = 0;
    // Zero disables the failure, because the swap count is already at least 1 when it is compared.
    int failAtSwap = 0;   // 1-based swap that answers 9218
};

int CompareInts(void* ctx, int i, int j) {
    auto* c = static_cast<Ints*>(ctx);
    ++c->compares;
    // Gives -1, 0 or 1 without a subtraction that could overflow: 3 against 5 is 0 - 1 = -1.
    return (c->v[i] > c->v[j]) - (c->v[i] < c->v[j]);
}

ErrCode SwapInts(void* ctx, int i, int j) {
    auto* c = static_cast<Ints*>(ctx);
    // Counted before the failure check, so a failing swap is included in the count although it
    // leaves the vector unchanged.
    ++c->swaps;
    if (c->failAtSwap == c->swaps) return kErrMemFull;
    std::swap(c->v[i], c->v[j]);
    return kErrOk;
}

const SortMode kIntMode{CompareInts, SwapInts, nullptr, nullptr};

TEST(SortEngine, SortsEveryShapeOfInput) {
    // The fixed seed repeats the same data on every run. The generator is shared, so reordering
    // shapes or sizes changes the later random inputs.
    std::mt19937 rng(7);
    struct Shape {
        const char* name;
        std::vector<int> (*make)(int n, std::mt19937& rng);
    };
    const Shape shapes[] = {
        {"random", [](int n, std::mt19937& r) {
             std::vector<int> v(n);
             for (int& x : v) x = static_cast<int>(r() % 1000);
             return v;
         }},
        {"sorted", [](int n, std::mt19937&) {
             std::vector<int> v(n);
             for (int i = 0; i < n; ++i) v[i] = i;
             return v;
         }},
        {"reversed", [](int n, std::mt19937&) {
             std::vector<int> v(n);
             for (int i = 0; i < n; ++i) v[i] = n - i;
             return v;
         }},
        {"all equal", [](int n, std::mt19937&) { return std::vector<int>(n, 5); }},
        {"organ pipe", [](int n, std::mt19937&) {
             std::vector<int> v(n);
             // Rises, then falls: n = 9 gives 0 1 2 3 4 4 3 2 1.
             for (int i = 0; i < n; ++i) v[i] = std::min(i, n - i);
             return v;
         }},
        {"two values", [](int n, std::mt19937& r) {
             std::vector<int> v(n);
             for (int& x : v) x = static_cast<int>(r() % 2);
             return v;
         }},
    };
    for (const Shape& s : shapes) {
        // 9 and 10 lie on either side of the size where partitioning starts.
        for (int n : {0, 1, 2, 9, 10, 11, 100, 8192}) {
            SCOPED_TRACE(std::string(s.name) + " n=" + std::to_string(n));
            Ints c;
            c.v = s.make(n, rng);
            std::vector<int> expected = c.v;
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(SortRecordsWith(n, kIntMode, &c), kErrOk);
            EXPECT_EQ(c.v, expected);
            if (n <= 1) {
                EXPECT_EQ(c.compares, 0);
            }
        }
    }
}

TEST(SortEngine, NineRecordsNeedOnlyTheInsertionPass) {
    // Already in order, nine records are compared once per neighbour pair;
    // ten go through one partition first.
    Ints nine;
    for (int i = 0; i < 9; ++i) nine.v.push_back(i);
    ASSERT_EQ(SortRecordsWith(9, kIntMode, &nine), kErrOk);
    EXPECT_EQ(nine.compares, 8);
    EXPECT_EQ(nine.swaps, 0);
    Ints ten;
    for (int i = 0; i < 10; ++i) ten.v.push_back(i);
    ASSERT_EQ(SortRecordsWith(10, kIntMode, &ten), kErrOk);
    EXPECT_GT(ten.compares, 9);
    EXPECT_GT(ten.swaps, 0);   // the pivot moves to lo + 1 and back
}

TEST(SortEngine, FirstFailingSwapEndsTheSort) {
    // Five records stay within the insertion pass and fifty get partitioned, so the error must
    // come back from both.
    for (int n : {5, 50}) {
        Ints c;
        for (int i = 0; i < n; ++i) c.v.push_back(n - i);
        c.failAtSwap = 1;
        EXPECT_EQ(SortRecordsWith(n, kIntMode, &c), kErrMemFull);
        EXPECT_EQ(c.swaps, 1);
    }
}

TEST(SortEngine, SetupAndFinishFrameTheSort) {
    // Statics are usable in the lambdas without a capture, but they outlive a run of the test,
    // hence the reset.
    static int setups, finishes;
    setups = finishes = 0;
    SortMode m = kIntMode;
    m.setup = [](void*, int) -> ErrCode {
        ++setups;
        return kErrOk;
    };
    m.finish = [](void*, int, ErrCode result) -> ErrCode {
        ++finishes;
        return result;
    };
    Ints c;
    // Out of order on purpose: sorted input might never reach the failing swap.
    c.v = {3, 1, 2};
    c.failAtSwap = 1;
    EXPECT_EQ(SortRecordsWith(3, m, &c), kErrMemFull);
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(finishes, 1) << "the finish step runs after an error too";
}

TEST(SortEngine, NamedElementsWithTheLastFlagSortAfterTheOthers) {
    struct Element {
        uint8_t flag;
        // "charly" with its terminator fills all seven bytes; a longer name would not fit.
        char name[7];
    };
    Element e[] = {{0, "delta"}, {0x10, "alpha"}, {0, "charly"}, {0x10, "bravo"}, {0, "echo"}};
    SortNamesContext ctx;
    ctx.elements = reinterpret_cast<uint8_t*>(e);
    ctx.elementBytes = sizeof(Element);
    ctx.nameOffset = 1;
    ctx.flagOffset = 0;
    ASSERT_EQ(SortRecords(5, kSortModeFlaggedNames, &ctx), kErrOk);
    std::string order;
    for (const Element& x : e) order += std::string(x.name) + " ";
    EXPECT_EQ(order, "charly delta echo alpha bravo ");
    // Starts from the order the first sort left in place; ignoring the flag brings alpha and bravo
    // back to the front.
    ASSERT_EQ(SortRecords(5, kSortModeNames, &ctx), kErrOk);
    order.clear();
    for (const Element& x : e) order += std::string(x.name) + " ";
    EXPECT_EQ(order, "alpha bravo charly delta echo ");
}

}  // namespace
