// Random acyclic graphs of formulas for the recalculation tests: column A
// holds the inputs, formula i of column B (row i + 1) adds 1, one or more
// inputs or formulas of lower index, and now and then an @SUM of a range
// of column B below it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/model_fixture.h"

namespace testsupport {

// A fixed linear congruential sequence, so a failing round can be rerun.
struct TestRandom {
    uint32_t seed;
    uint32_t operator()(uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    }
};

struct RandomSumGraph {
    int inputs = 0;
    std::vector<std::vector<int>> reads;            // sources: < inputs an input, else a formula
    std::vector<std::pair<int, int>> ranges;        // formulas summed, {-1, -1} for none
    std::vector<std::string> text;

    int formulas() const { return static_cast<int>(text.size()); }

    // readsUpTo: 1 .. readsUpTo sources per formula; a formula past index
    // rangesFrom sums a range with odds 1 in rangeOdds.
    static RandomSumGraph Make(TestRandom& rnd, int inputs, int formulas, uint32_t readsUpTo, int rangesFrom,
                               uint32_t rangeOdds) {
        RandomSumGraph g;
        g.inputs = inputs;
        g.reads.resize(formulas);
        g.ranges.assign(formulas, {-1, -1});
        g.text.resize(formulas);
        for (int i = 0; i < formulas; ++i) {
            std::string t = "1";
            int n = 1 + static_cast<int>(rnd(readsUpTo));
            for (int k = 0; k < n; ++k) {
                int src = static_cast<int>(rnd(static_cast<uint32_t>(inputs + i)));
                g.reads[i].push_back(src);
                t += src < inputs ? "+A" + std::to_string(src + 1) : "+B" + std::to_string(src - inputs + 1);
            }
            if (i > rangesFrom && rnd(rangeOdds) == 0) {
                int lo = static_cast<int>(rnd(static_cast<uint32_t>(i)));
                int hi = lo + static_cast<int>(rnd(static_cast<uint32_t>(i - lo)));
                g.ranges[i] = {lo, hi};
                t += "+@SUM(B" + std::to_string(lo + 1) + "..B" + std::to_string(hi + 1) + ")";
            }
            g.text[i] = t;
        }
        return g;
    }

    // Inputs set to 1, then the formulas entered in a random order.
    void EnterShuffled(TestRandom& rnd) const {
        std::vector<int> order(formulas());
        for (int i = 0; i < formulas(); ++i) order[i] = i;
        for (int i = formulas() - 1; i > 0; --i) std::swap(order[i], order[rnd(static_cast<uint32_t>(i + 1))]);
        for (int k = 0; k < inputs; ++k) Enter(("A" + std::to_string(k + 1)).c_str(), "1");
        for (int i : order) Enter(("B" + std::to_string(i + 1)).c_str(), text[i].c_str());
    }

    // Every formula holds what its sources add up to.
    void ExpectCurrent() const {
        std::vector<long double> in(inputs), want(formulas());
        for (int k = 0; k < inputs; ++k) in[k] = Num(("A" + std::to_string(k + 1)).c_str());
        for (int i = 0; i < formulas(); ++i) {
            long double v = 1;
            for (int src : reads[i]) v += src < inputs ? in[src] : want[src - inputs];
            if (ranges[i].first >= 0)
                for (int j = ranges[i].first; j <= ranges[i].second; ++j) v += want[j];
            want[i] = v;
        }
        for (int i = 0; i < formulas(); ++i)
            ASSERT_EQ(Num(("B" + std::to_string(i + 1)).c_str()), want[i]) << "B" << i + 1 << " " << text[i];
    }
};

}  // namespace testsupport
