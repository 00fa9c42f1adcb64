// Steps of the sessions in which a user types formulas with @functions
// and reads their results: a column of formulas typed one under the
// other, a cell's number held against one the test works out, the text a
// cell shows in a column of a given width.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "app/tests/session_steps.h"
#include "core/text/tmbcs.h"
#include "display/paint/celltext.h"

struct FormulaSteps : SessionSteps {
    // Each text typed into its own cell down a column from a first cell,
    // ended with Down; the pointer goes there with F5 only once.
    void TypeDown(const std::string& first, const std::vector<std::string>& texts) {
        GoTo(first);
        for (const std::string& t : texts) Entry(t, VK_DOWN);
    }
    // A cell's number against the test's own, within a relative tolerance
    // (an absolute one for values near 0).
    static void Near(const std::string& cell, long double want, long double rel = 1e-12) {
        const std::string v = Value(cell.c_str());
        if (v == "ERR" || v == "NA" || (!v.empty() && v[0] == '\'')) {
            ADD_FAILURE() << cell << " holds " << At(cell.c_str()) << ", not " << static_cast<double>(want);
            return;
        }
        const long double got = Number(cell);
        const long double room = std::fabs(want) > 1 ? std::fabs(want) * rel : rel;
        EXPECT_LE(std::fabs(got - want), room)
            << cell << " " << At(cell.c_str()) << " against " << static_cast<double>(want);
    }
    // Formulas typed down a column from its first row, each held against
    // the value the test works out for it within the tolerance rel gives
    // for its formula; a value of NAN means the cell holds ERR (and, with
    // errShown, shows it).
    template <typename Cases, typename Rel>
    void WorkedDown(const std::string& column, const Cases& cases, bool errShown, Rel rel) {
        std::vector<std::string> formulas;
        for (const auto& c : cases) formulas.emplace_back(c.formula);
        TypeDown(column + "1", formulas);
        int row = 1;
        for (const auto& c : cases) {
            const std::string cell = column + std::to_string(row++);
            const std::string formula(c.formula);
            SCOPED_TRACE(formula);
            if (std::isnan(static_cast<double>(c.value))) {
                EXPECT_EQ(Value(cell.c_str()), "ERR");
                if (errShown) {
                    EXPECT_EQ(Shown(cell), "ERR");
                }
            } else {
                Near(cell, c.value, rel(formula));
            }
        }
    }
    // The text a cell shows in a column so many characters wide.
    static std::string Shown(const std::string& cell, int width = 9) {
        CellText t;
        if (!CellTextGet(testsupport::CellAt(cell.c_str()), width, 0, &t)) return "";
        return std::string(t.text, static_cast<size_t>(t.length));
    }
    // A text as a formula's value spells it: the label prefix, and each
    // Norwegian letter in the program's two-byte form.
    static std::string Label(const std::string& host) {
        char internal[600];
        EXPECT_EQ(TmbcsFromHost(host.c_str(), internal, sizeof internal), 1);
        return std::string("'") + internal;
    }
};

// Places of the families in the format list.
namespace formlist {
constexpr int kFixed = 2;
constexpr int kScientific = 3;
constexpr int kComma = 4;
constexpr int kGeneral = 5;
}  // namespace formlist
