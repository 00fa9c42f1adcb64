// Each international date and time form of the settings: what a cell shows
// in the form, typed back in, is the same date or time again. The forms
// are chosen as the settings do; the entries are typed with the keyboard.
#include "commands/glue/tests/session_fixture.h"

#include <chrono>
#include <ctime>
#include <string>

#include "display/paint/celltext.h"
#include "model/numbers/intl.h"

namespace {

struct Forms : Session {
    static std::string Shown(const char* cell) {
        CellText t;
        if (!CellTextGet(testsupport::CellAt(cell), 14, 0, &t)) return "";
        return std::string(t.text, static_cast<size_t>(t.length));
    }
    void TearDown() override {
        IntlTimeFormSet(0);
        IntlDateFormSet(0);
        Session::TearDown();
    }
};

TEST_F(Forms, TimesShownInEachFormReadBack) {
    struct Case {
        int form;
        const char* withSeconds;   // as the long form shows 13:47:12
        const char* withoutSeconds;   // as the short form shows 13:47
    };
    const Case cases[] = {
        {0, "13:47:12", "13:47"},
        {1, "13.47.12", "13.47"},
        {2, "13,47,12", "13,47"},
        {3, "13t47m12s", "13t47m"},
    };
    const long double long1347 = (13 * 3600 + 47 * 60 + 12) / 86400.0L;
    const long double short1347 = (13 * 3600 + 47 * 60) / 86400.0L;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        ASSERT_EQ(IntlTimeFormSet(c.form), kErrOk);
        GoTo("A1");
        Entry(c.withSeconds, VK_DOWN);
        Entry(c.withoutSeconds, VK_DOWN);
        long double v = 0;
        ASSERT_TRUE(CellNumberAt(testsupport::CellAt("A1"), &v)) << At("A1");
        EXPECT_NEAR(static_cast<double>(v), static_cast<double>(long1347), 1e-15);
        EXPECT_EQ(Shown("A1"), c.withSeconds);
        ASSERT_TRUE(CellNumberAt(testsupport::CellAt("A2"), &v)) << At("A2");
        EXPECT_NEAR(static_cast<double>(v), static_cast<double>(short1347), 1e-15);
        EXPECT_EQ(Shown("A2"), c.withoutSeconds);
        Press(VK_DELETE);
        GoTo("A1");
        Press(VK_DELETE);
    }
    // The letters of the last form still end the hours and minutes: a
    // time cut short is no time.
    ASSERT_EQ(IntlTimeFormSet(3), kErrOk);
    GoTo("B1");
    Entry("13t47", VK_DOWN);
    EXPECT_EQ(At("B1"), "L'13t47");
}

TEST_F(Forms, DatesShownInEachFormReadBack) {
    const char* full[] = {"12/31/2024", "31/12/2024", "31.12.2024", "2024-12-31"};   // forms 0..3
    for (int form = 0; form < 4; ++form) {
        SCOPED_TRACE(form);
        ASSERT_EQ(IntlDateFormSet(form), kErrOk);
        GoTo("C1");
        Entry(full[form]);
        EXPECT_EQ(At("C1"), "N45657");
        EXPECT_EQ(Shown("C1"), full[form]);
        Press(VK_DELETE);
    }
    // The short form without the year is this year's date where no number
    // reads the whole text (12/31 is a fraction, 31.12 a decimal).
    using namespace std::chrono;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const year thisYear{local.tm_year + 1900};
    const long serial = (sys_days{thisYear / December / 31} - sys_days{1899y / December / 30}).count();
    GoTo("C2");
    Entry("12-31");
    EXPECT_EQ(At("C2"), "N" + std::to_string(serial));
    EXPECT_EQ(Shown("C2"), "12-31");
}

}  // namespace
