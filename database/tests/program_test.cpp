// Criteria trees as programs: each leaf names the leaf to test next when it
// is true and when it is false, so that a leaf whose answer cannot change
// the outcome is never tested.
#include <gtest/gtest.h>

#include "database/criteria/tree.h"
#include "database/tables/pool.h"

namespace {

struct Shape {
    const char* name;
    // A tree written with leaves a, b, c, d and & (AND) | (OR), prefix form.
    const char* tree;
    std::vector<std::pair<int, int>> successors;  // per leaf in order: true, false
};

CriteriaNode* Parse(DbPool* pool, const char** p) {
    char c = *(*p)++;
    if (c == '&' || c == '|') {
        CriteriaNode* left = Parse(pool, p);
        CriteriaNode* right = Parse(pool, p);
        return DbCriteriaJoin(pool, left, right, c == '&' ? kNodeAnd : kNodeOr);
    }
    CriteriaNode* leaf = pool->NewNode();
    leaf->kind = kNodeLeaf;
    leaf->code = {static_cast<uint8_t>(c), 3};
    return leaf;
}

TEST(CriteriaProgram, EachLeafLeadsToTheNextThatCanStillDecide) {
    const Shape shapes[] = {
        {"one leaf", "a", {{-1, -1}}},
        {"a AND b", "&ab", {{1, -1}, {-1, -1}}},
        {"a OR b", "|ab", {{-1, 1}, {-1, -1}}},
        {"(a AND b) OR c", "|&abc", {{1, 2}, {-1, 2}, {-1, -1}}},
        {"(a OR b) AND c", "&|abc", {{2, 1}, {2, -1}, {-1, -1}}},
        {"(a AND b) OR (c AND d)", "|&ab&cd", {{1, 2}, {-1, 2}, {3, -1}, {-1, -1}}},
        {"a OR (b AND c)", "|a&bc", {{-1, 1}, {2, -1}, {-1, -1}}},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        DbPool pool;
        const char* p = s.tree;
        CriteriaNode* tree = Parse(&pool, &p);
        std::vector<CriteriaStep> steps;
        ASSERT_EQ(CriteriaProgramBuild(tree, &steps), 0);
        std::vector<std::pair<int, int>> got;
        for (const CriteriaStep& st : steps) got.push_back({st.onTrue, st.onFalse});
        EXPECT_EQ(got, s.successors);
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ(steps[i].leaf->code[0], 'a' + i) << "the leaves in order";
    }
    std::vector<CriteriaStep> none;
    EXPECT_EQ(CriteriaProgramBuild(nullptr, &none), 0);
    EXPECT_TRUE(none.empty());
}

}  // namespace
