// The number format list from the resource library: entries, enabled
// entries from "nflist", currency positions and display names.
#include <cstring>
#include <string>

#include "core/app/config.h"
#include "core/app/restext.h"
#include "platform/kernel/module.h"
#include "model/numbers/tests/numtest.h"

namespace {

// Loads the number format list from the resource library and checks its entries, the enabled set
// read from and saved to the configuration, and the display names. SetUp empties "nflist" and
// frees the list, so the next list call loads it again under the setting a test writes. Some tests
// replace the byte source or the string source to see failed loads or the ids that are asked for.
// The list and its string source outlive a single test, which is why TearDown clears both.
class NumFmtListTest : public NumTest {
protected:
    void SetUp() override {
        NumTest::SetUp();
        ASSERT_EQ(IniLoad(nullptr), kErrOk);
        NumFmtListFree();
        IniPutString("NFORMAT", "nflist", "");
    }
    void TearDown() override {
        NumFmtListFree();
        NumFmtListStringSourceSet(nullptr);
        NumTest::TearDown();
    }
};

TEST_F(NumFmtListTest, TheResourceHoldsSixtySixEntries) {
    ASSERT_EQ(NumFmtListLoad(), 0);
    ASSERT_EQ(NumFmtListCount(), 66);
    struct Case {
        int n, id, decimals, currency;
    };
    // The samples stand on both sides of each jump in the string ids: 12 has 47, 13 starts again
    // at 57, 28 at 400, and 57 goes on with 48. Entries 13 to 56 are the currencies, numbered
    // entry minus 12, so 33 is currency 21.
    const Case cases[] = {{0, 35, -1, 0},  {4, 39, 2, 0},    {7, 42, -1, 0},   {12, 47, -1, 0}, {13, 57, 2, 1},
                          {27, 71, 0, 15}, {28, 400, 2, 16}, {33, 405, 0, 21}, {56, 428, 2, 44}, {57, 48, -1, 0},
                          {65, 56, -1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(NumFmtListId(c.n), c.id) << c.n;
        EXPECT_EQ(NumFmtListDecimals(c.n), c.decimals) << c.n;
        EXPECT_EQ(NumFmtListCurrency(c.n), c.currency) << c.n;
    }
    // 66 is one past the last entry and gets the fallback answers, two decimals and enabled.
    EXPECT_EQ(NumFmtListDecimals(66), 2);
    EXPECT_EQ(NumFmtListIsEnabled(66), 1);
    uint16_t d = 0, s = 0;
    NumFmtListTexts(13, &d, &s);
    EXPECT_EQ(d, 7239);
    EXPECT_EQ(s, 14180);
    // Kind 1 turns a position counted from 0 into a currency number, and kind 2 goes back, with -1
    // for a currency beyond 44.
    EXPECT_EQ(NumFmtListCurrencyMap(1, 0), 1);
    EXPECT_EQ(NumFmtListCurrencyMap(1, 43), 44);
    EXPECT_EQ(NumFmtListCurrencyMap(2, 28), 27);
    EXPECT_EQ(NumFmtListCurrencyMap(2, 45), -1);
}

TEST_F(NumFmtListTest, EnabledEntriesComeFromTheConfiguration) {
    IniPutString("NFORMAT", "nflist", "0;4;13;200;2;x7;");
    // Only 0, 4 and 13 count: 200 is beyond the list, 2 is a heading and "x7" is not a number.
    EXPECT_EQ(NumFmtListEnabledCount(), 3);
    EXPECT_EQ(NumFmtListIsEnabled(0), 1);
    EXPECT_EQ(NumFmtListIsEnabled(2), 0) << "headings cannot be enabled";
    EXPECT_EQ(NumFmtListIsEnabled(7), 0);
    EXPECT_EQ(NumFmtListNthEnabled(2), 13);
    EXPECT_EQ(NumFmtListEnabledIndex(13), 2);
    EXPECT_EQ(NumFmtListEnabledIndex(5), -1);
    NumFmtListDialogKindSet(1);
    EXPECT_EQ(NumFmtListIsEnabled(0), 0);
    NumFmtListDialogKindSet(0);
    // The default currency's entry counts once.
    ASSERT_EQ(IntlDefaultCurrencySet(1), kErrOk);
    EXPECT_EQ(NumFmtListEnabledCount(), 3);
    // Currency 28 is at position 27, so entry 13 + 27 = 40 joins the three. Currency 1 is entry
    // 13, which was already there.
    ASSERT_EQ(IntlDefaultCurrencySet(28), kErrOk);
    EXPECT_EQ(NumFmtListEnabledCount(), 4);
    NumFmtListEnable(4, false);
    NumFmtListSave();
    char buf[64];
    IniGetString("NFORMAT", "nflist", "", buf, sizeof buf);
    // Entry 4 is gone, and the default currency's entry 40 is written although the setting never
    // named it.
    EXPECT_STREQ(buf, "0;13;40;");
}

TEST_F(NumFmtListTest, InternationalNamesFollowTheForms) {
    NumFmtListStringSourceSet([](uint16_t id, char* buffer, int size) {
        std::string s = "s" + std::to_string(id);
        std::strncpy(buffer, s.c_str(), static_cast<size_t>(size));
        return static_cast<int>(s.size());
    });
    char name[64];
    EXPECT_GT(NumFmtListDisplayName(4, name, sizeof name), 0);
    EXPECT_STREQ(name, "s39");
    // Entries that follow the country forms take a base id plus the form: 78 + 2 gives "s80" here,
    // and 82 + 3 gives "s85" for entry 64 below.
    NumFmtListDisplayName(60, name, sizeof name);
    EXPECT_STREQ(name, "s78");
    ASSERT_EQ(IntlDateFormSet(2), kErrOk);
    NumFmtListDisplayName(60, name, sizeof name);
    EXPECT_STREQ(name, "s80");
    NumFmtListDisplayName(61, name, sizeof name);
    EXPECT_STREQ(name, "s88");
    NumFmtListDisplayName(64, name, sizeof name);
    EXPECT_STREQ(name, "s82");
    ASSERT_EQ(IntlTimeFormSet(3), kErrOk);
    NumFmtListDisplayName(64, name, sizeof name);
    EXPECT_STREQ(name, "s85");
    NumFmtListDisplayName(65, name, sizeof name);
    EXPECT_STREQ(name, "s93");
}

TEST_F(NumFmtListTest, AMissingResourceLeavesTheListUnloaded) {
    NumFmtListSourceSet([](uint32_t*) -> const uint8_t* { return nullptr; });
    EXPECT_EQ(NumFmtListLoad(), -4);
    EXPECT_FALSE(NumFmtListIsLoaded());
    EXPECT_EQ(NumFmtListCount(), 0);
    EXPECT_EQ(NumFmtListIsEnabled(0), 1) << "as for a number beyond the list";
    EXPECT_EQ(NumFmtListDecimals(0), 2);
    static const uint8_t shortItems[] = {2, 0, 35, 0, 0, 0};   // two items announced, none there
    NumFmtListSourceSet([](uint32_t* size) -> const uint8_t* {
        *size = sizeof shortItems;
        return shortItems;
    });
    EXPECT_EQ(NumFmtListLoad(), -4);
    // The source has to be put back here, because TearDown resets only the string source.
    NumFmtListSourceSet(nullptr);
    EXPECT_EQ(NumFmtListCount(), 66) << "the next use tries again";
}

TEST_F(NumFmtListTest, ShippedTextsDescribeEveryEntry) {
    ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk);
    ASSERT_EQ(NumFmtListLoad(), 0);
    for (int n = 0; n < NumFmtListCount(); ++n) {
        uint16_t description = 0, second = 0;
        NumFmtListTexts(n, &description, &second);
        // An id of 0 means that the entry has no such text.
        if (description) {
            EXPECT_STRNE(ResTextById(description), "") << n;
        }
        if (second) {
            EXPECT_STRNE(ResTextById(second), "") << n;
        }
    }
    ResTextFreeMain();
}

}  // namespace

// The names come from the resource library as shipped.
TEST_F(NumFmtListTest, ShippedNamesOfTheEntries) {
    NumFmtListStringSourceSet(nullptr);
    HINSTANCE lib = LoadLibrary("QZWHEAP.DLL");
    // LoadLibrary reports a failure as a value below 32.
    ASSERT_GE(lib, 32);
    struct Case {
        int entry;
        const char* name;
    } cases[] = {
        {0, "Automatisk"}, {6, ". Punktum"}, {12, "Etikett"}, {13, "Argentinean Peso"},
        {27, "Greek Drachma"}, {28, "Hong Kong Dollar"}, {56, "Annet land"}, {59, "Des-93"},
    };
    char name[64];
    for (const Case& c : cases) {
        // Emptied first, so that a call that writes nothing cannot pass with the name before it.
        name[0] = 0;
        NumFmtListDisplayName(c.entry, name, sizeof name);
        EXPECT_STREQ(name, c.name) << c.entry;
    }
    ASSERT_EQ(IntlDateFormSet(2), kErrOk);
    NumFmtListDisplayName(60, name, sizeof name);
    EXPECT_STREQ(name, "31.12.93");
    FreeLibrary(lib);
}
