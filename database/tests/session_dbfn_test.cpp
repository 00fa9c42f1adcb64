// A user keeps a sales list of forty orders and, beside it, a criteria range
// naming a region and a lowest amount. The database @functions typed below
// answer from the orders that match, and follow when an order, the criteria
// or the region asked for changes, and when the change is undone.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/tests/session_steps.h"

namespace {

struct Order {
    std::string seller;
    std::string region;
    int amount;
    int units;
};

std::vector<Order> Orders() {
    const char* sellers[] = {"Kari", "Ola", "Nils", "Siri", "Per"};
    const char* regions[] = {"Nord", "Vest", "Sor", "Ost"};
    std::vector<Order> v;
    for (int i = 0; i < 40; ++i)
        v.push_back({sellers[i % 5], regions[(i * 7) % 4], 50 + (i * 37) % 400, 1 + (i * 5) % 9});
    return v;
}

struct SalesList : SessionSteps {
    std::vector<Order> orders = Orders();

    void TypeTable() {
        GoTo("A1");
        for (const char* h : {"Selger", "Region", "Belop", "Antall"}) Entry(h, VK_RIGHT);
        for (size_t r = 0; r < orders.size(); ++r) {
            GoTo("A" + std::to_string(r + 2));
            Entry(orders[r].seller, VK_RIGHT);
            Entry(orders[r].region, VK_RIGHT);
            Entry(std::to_string(orders[r].amount), VK_RIGHT);
            Entry(std::to_string(orders[r].units), VK_RIGHT);
        }
    }
    // The criteria: region in G2, lowest amount in H2.
    void TypeCriteria(const std::string& region, int from) {
        GoTo("G1");
        Entry("Region", VK_RIGHT);
        Entry("Belop");
        GoTo("G2");
        Entry(region, VK_RIGHT);
        Entry(">=" + std::to_string(from));
    }
    // The amounts of the orders the criteria pick, worked out here.
    std::vector<double> Picked(const std::string& region, int from) const {
        std::vector<double> v;
        for (const Order& o : orders)
            if (o.region == region && o.amount >= from) v.push_back(o.amount);
        return v;
    }
    static double Sum(const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return s;
    }
    static double Var(const std::vector<double>& v, int b) {
        double m = Sum(v) / v.size(), s = 0;
        for (double x : v) s += (x - m) * (x - m);
        return s / (v.size() - b);
    }
    void CheckAnswers(const std::string& region, int from) {
        const std::vector<double> v = Picked(region, from);
        ASSERT_GE(v.size(), 2u);
        EXPECT_NEAR(Number("J1"), Sum(v), 1e-9);
        EXPECT_NEAR(Number("J2"), Sum(v) / v.size(), 1e-9);
        EXPECT_EQ(Number("J3"), v.size());
        EXPECT_EQ(Number("J4"), *std::min_element(v.begin(), v.end()));
        EXPECT_EQ(Number("J5"), *std::max_element(v.begin(), v.end()));
        EXPECT_NEAR(Number("J6"), Var(v, 0), 1e-6);
        EXPECT_NEAR(Number("J7"), std::sqrt(Var(v, 0)), 1e-9);
        EXPECT_NEAR(Number("J8"), Var(v, 1), 1e-6);
        EXPECT_NEAR(Number("J9"), std::sqrt(Var(v, 1)), 1e-9);
    }
};

TEST_F(SalesList, DatabaseFunctionsAnswerFromTheMatchingOrdersAndFollowEdits) {
    TypeTable();
    TypeCriteria("Vest", 200);
    const char* formulas[] = {
        "@DSUM(A1..D41,\"Belop\",G1..H2)",   "@DAVG(A1..D41,\"Belop\",G1..H2)",
        "@DCOUNT(A1..D41,\"Belop\",G1..H2)", "@DMIN(A1..D41,\"Belop\",G1..H2)",
        "@DMAX(A1..D41,\"Belop\",G1..H2)",   "@DVAR(A1..D41,\"Belop\",G1..H2)",
        "@DSTD(A1..D41,\"Belop\",G1..H2)",   "@DVARS(A1..D41,\"Belop\",G1..H2)",
        "@DSTDS(A1..D41,\"Belop\",G1..H2)",
    };
    for (size_t i = 0; i < sizeof formulas / sizeof formulas[0]; ++i) {
        GoTo("J" + std::to_string(i + 1));
        Entry(formulas[i]);
    }
    CheckAnswers("Vest", 200);
    GoTo("A1");
    GoTo("F1");
    Shot("session_dbfn_sales.png");

    // One order of the west moves above the lowest amount.
    size_t moved = 0;
    while (!(orders[moved].region == "Vest" && orders[moved].amount < 200)) ++moved;
    GoTo("C" + std::to_string(moved + 2));
    Entry("999");
    orders[moved].amount = 999;
    CheckAnswers("Vest", 200);

    // The criteria change: another region, another lowest amount.
    GoTo("G2");
    Entry("Nord");
    CheckAnswers("Nord", 200);
    GoTo("H2");
    Entry(">=100");
    CheckAnswers("Nord", 100);

    // Undone, the lowest amount is 200 again.
    Ctrl('Z');
    CheckAnswers("Nord", 200);
}

TEST_F(SalesList, OneOrderIsLookedUpAndCountedWithoutCriteria) {
    TypeTable();
    GoTo("G1");
    Entry("Selger", VK_RIGHT);
    Entry("Belop");
    GoTo("G2");
    Entry(orders[3].seller, VK_RIGHT);
    Entry("'=" + std::to_string(orders[3].amount));
    GoTo("J1");
    Entry("@DGET(A1..D41,\"Antall\",G1..H2)");
    GoTo("J2");
    Entry("@DCOUNTN(A1..D41,\"Belop\")");
    GoTo("J3");
    Entry("@DGET(A1..D41,\"Antall\",G1..G2)");
    EXPECT_EQ(Number("J1"), orders[3].units);
    EXPECT_EQ(Number("J2"), 40);
    EXPECT_EQ(Value("J3"), "ERR") << "the seller has eight orders";
}

}  // namespace
