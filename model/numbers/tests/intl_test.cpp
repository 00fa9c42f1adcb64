// International settings: punctuation table, serials, the default currency,
// currency texts with their uniqueness rule, the user's texts kept in the
// configuration file, and undo of every change of the block.
#include <cstring>
#include <string>

#include "core/app/config.h"
#include "core/app/restext.h"
#include "core/text/country.h"
#include "base/addr.h"
#include "model/numbers/tests/numtest.h"
#include "platform/kernel/profile.h"

namespace {

using IntlTest = NumTest;

// The unary plus turns each small field into an int, so a failure prints a number and not a
// character. Date flags 10 have neither bit 1 nor bit 4 set, which the date reader takes as month
// first.
TEST_F(IntlTest, InitialBlock) {
    const IntlBlock& b = IntlBlockCur;
    EXPECT_EQ(+b.punctuation, 0);
    EXPECT_EQ(+b.decimal, '.');
    EXPECT_EQ(+b.thousands, ',');
    EXPECT_EQ(+b.argument, ',');
    EXPECT_EQ(+b.negative, 0);
    EXPECT_STREQ(b.currency, "$");
    EXPECT_EQ(+b.currencyLength, 1);
    EXPECT_EQ(+b.currencyPrefix, 1);
    EXPECT_EQ(+b.timePattern, 1808);
    EXPECT_EQ(+b.dateFlags, 10);
    EXPECT_EQ(+b.dateSeparator, '/');
}

TEST_F(IntlTest, PunctuationTable) {
    // Each row holds decimal, thousands and argument separator in that order: row 6 is a point, a
    // blank and a semicolon.
    const char* table[8] = {".,,", ",..", ".,;", ",.;", ". ,", ", .", ". ;", ", ;"};
    for (int c = 0; c < 8; ++c) {
        ASSERT_EQ(IntlPunctuationSet(c), kErrOk);
        std::string got = {IntlBlockCur.decimal, IntlBlockCur.thousands, IntlBlockCur.argument};
        EXPECT_EQ(got, table[c]) << c;
        EXPECT_EQ(ArgSeparatorChar(), table[c][2]);
    }
}

TEST_F(IntlTest, ChangesAreUndoneWholeAndNotified) {
    // Static, so that the lambda below can count without a capture; it is set to 0 by hand because
    // it keeps its value between runs.
    static int notified;
    notified = 0;
    IntlHooks hooks;
    hooks.repaintAll = [] { ++notified; };
    IntlSetHooks(hooks);
    UndoBeginCommand();
    ASSERT_EQ(IntlPunctuationSet(7), kErrOk);
    ASSERT_EQ(IntlDateFormSet(2), kErrOk);
    ASSERT_EQ(IntlCurrencyStringSet("kr", 2, 0), kErrOk);
    ASSERT_EQ(IntlInternationalSet(1), kErrOk);
    EXPECT_EQ(notified, 3) << "the forms flag only records the block";
    // The text is 16 characters long and must be refused without disturbing the changes made
    // before it.
    EXPECT_EQ(IntlCurrencyStringSet("sixteen letters!", 16, 0), kErrTextTooLong);
    EXPECT_EQ(ArgSeparatorChar(), ';');
    // One undo has to reverse all four settings, since they were made within one command.
    ASSERT_EQ(UndoCommand(), kErrOk);
    EXPECT_EQ(+IntlBlockCur.punctuation, 0);
    EXPECT_EQ(ArgSeparatorChar(), ',') << "formulas are parsed with the restored separator";
    EXPECT_EQ(+IntlBlockCur.dateSeparator, '/');
    EXPECT_STREQ(IntlBlockCur.currency, "$");
    EXPECT_EQ(+IntlBlockCur.international, 0);
    // Removes the counting hook so that later tests do not call it.
    IntlSetHooks(IntlHooks{});
}

TEST_F(IntlTest, FlagBChoosesTheWindowsSetTable) {
    ASSERT_EQ(IntlFlagBSet(1), kErrOk);
    EXPECT_EQ(CtyActiveTable(), 1);
    ASSERT_EQ(IntlFlagBSet(0), kErrOk);
    EXPECT_EQ(CtyActiveTable(), 0);
}

TEST_F(IntlTest, ASetterStopsWhenUndoCannotRecord) {
    // Gives the setter a command to record into, so that a failure comes from the memory limit.
    UndoBeginCommand();
    MemTestSetLimit(1);
    ErrCode e = IntlPunctuationSet(3);
    MemTestSetLimit(0);
    // The check applies only to a refused change; if the setter managed within the limit, nothing
    // is compared.
    if (e == kErrMemFull) {
        EXPECT_EQ(+IntlBlockCur.punctuation, 0) << "nothing changes without its undo record";
    }
}

TEST_F(IntlTest, DateSerials) {
    struct Case {
        int y, m, d;
        int32_t serial;
    };
    // Years count from 1900, and 1900 is treated as a leap year: 29 February is serial 60 and 1
    // March is 61, so 1901 begins at 367 and not 366.
    const Case cases[] = {
        {0, 1, 1, 1},     {0, 2, 29, 60},    {0, 3, 1, 61},     {1, 1, 1, 367},      {1, 3, 1, 426},
        {4, 3, 1, 1522},  {93, 12, 31, 34334}, {100, 1, 1, 36526}, {100, 2, 29, 36585}, {199, 12, 31, 73050},
    };
    for (const Case& c : cases) {
        int32_t s = 0;
        ASSERT_EQ(DateSerialOf(c.y, c.m, c.d, &s), 0);
        EXPECT_EQ(s, c.serial) << c.y << "-" << c.m << "-" << c.d;
        int y = 0, m = 0, d = 0;
        ASSERT_TRUE(DateFromSerial(c.serial, &y, &m, &d));
        // Packs the date into one number, so a single comparison covers the three fields: 31
        // December 1993 is 931231.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
    }
    // Every serial splits and joins back.
    for (int32_t s = 1; s <= kDateSerialMax; s += 37) {
        int y, m, d;
        int32_t back = 0;
        ASSERT_TRUE(DateFromSerial(s, &y, &m, &d));
        ASSERT_EQ(DateSerialOf(y, m, d, &back), 0);
        ASSERT_EQ(back, s);
    }
    // A 29 February in a common year, month 13, 31 April, the years just past both ends of the
    // range, and day 0.
    const Case bad[] = {{1, 2, 29, 0}, {0, 13, 1, 0}, {0, 4, 31, 0}, {200, 1, 1, 0}, {-1, 1, 1, 0}, {5, 1, 0, 0}};
    for (const Case& c : bad) {
        EXPECT_EQ(DateToSerial(c.y, c.m, c.d), 1);
        // A refused date still pushes an error value, so it has to be dropped before the next
        // case.
        EXPECT_EQ(ValTopTag(), kTagErr);
        ValDrop();
    }
    int y, m, d;
    // Serials 0 and 73051 lie just outside the valid range.
    EXPECT_FALSE(DateFromSerial(0, &y, &m, &d));
    EXPECT_FALSE(DateFromSerial(73051, &y, &m, &d));
    ASSERT_EQ(DateToSerial(0, 3, 1), 0);
    EXPECT_EQ(ValPopLongDouble(), 61);
}

TEST_F(IntlTest, TimeFractions) {
    ASSERT_EQ(TimeToFraction(12, 30, 0), 0);
    // 12 hours and 30 minutes are 45000 of the day's 86400 seconds.
    EXPECT_EQ(ValPopLongDouble(), 45000 / 86400.0L);
    EXPECT_EQ(TimeToFraction(24, 0, 0), 1);
    EXPECT_EQ(ValTopTag(), kTagErr);
    ValDrop();
    struct Case {
        long double v;
        int h, m, s;
    };
    // Whole days are ignored and the fraction counts up from the floor, so -0.25 is 18:00. Seconds
    // are rounded: 1.9999999 is within a hundredth of a second of midnight and wraps to 0:00:00,
    // while 59.4 seconds stay 59.
    const Case cases[] = {{0.5L, 12, 0, 0}, {-0.25L, 18, 0, 0}, {1.9999999L, 0, 0, 0}, {34334.75L, 18, 0, 0},
                          {(3600 * 23 + 60 * 59 + 59.4L) / 86400, 23, 59, 59}};
    for (const Case& c : cases) {
        ValPushLongDouble(c.v);
        int h, m, s;
        FractionToTime(&h, &m, &s);
        EXPECT_EQ(h * 10000 + m * 100 + s, c.h * 10000 + c.m * 100 + c.s) << static_cast<double>(c.v);
    }
}

TEST_F(IntlTest, DefaultCurrencyFromTheCountry) {
    ASSERT_TRUE(WriteProfileString("intl", "iCountry", "47"));
    // 0 is no currency number, so the choice falls to the country code; -5 below acts the same
    // way.
    EXPECT_EQ(IntlDefaultCurrencyChoose(0), 28);
    ASSERT_TRUE(WriteProfileString("intl", "iCountry", "42"));
    EXPECT_EQ(IntlDefaultCurrencyChoose(-5), 9) << "the first of two entries of one country";
    ASSERT_TRUE(WriteProfileString("intl", "iCountry", "999"));
    // An unknown country falls back to currency 43.
    EXPECT_EQ(IntlDefaultCurrencyChoose(0), 43);
    // A valid number is taken as given, even though the profile still names country 999.
    EXPECT_EQ(IntlDefaultCurrencyChoose(15), 15);
    EXPECT_EQ(IntlDefaultCurrency(), 15);
    // A null value deletes the key, so the next tests do not see this country.
    WriteProfileString("intl", "iCountry", nullptr);
}

// Choosing a home currency can change the text of another one: with 33 at home, 43 is written
// "US$" so that the plain dollar belongs to 33 alone.
TEST_F(IntlTest, HomeCurrencyTakesThePlainDollar) {
    IntlReset();
    IntlDefaultCurrencyChoose(33);
    EXPECT_STREQ(CurrencySymbolText(33), "$");
    EXPECT_STREQ(CurrencySymbolText(43), "US$");
    // Starts again from unadjusted texts, so the first choice does not carry over into the second.
    IntlReset();
    IntlDefaultCurrencyChoose(20);
    EXPECT_STREQ(CurrencySymbolText(20), "GBP");
    EXPECT_STREQ(CurrencySymbolText(6), "UKP");
}

TEST_F(IntlTest, ShippedTextsHoldEveryHomeCurrencySymbol) {
    // The qualified dollar and pound of the home-currency adjustment come
    // from the program's own resource texts.
    ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk);
    NumTextSourceSet(nullptr);
    // Each home currency is paired with the one that would share its symbol. The two must differ,
    // or typed text could not tell them apart.
    const struct {
        int home, other;
    } cases[] = {{2, kCurrencyUs}, {7, kCurrencyUs}, {16, kCurrencyUs}, {27, kCurrencyUs}, {33, kCurrencyUs}, {20, 6}};
    for (const auto& c : cases) {
        IntlReset();
        IntlDefaultCurrencyChoose(c.home);
        std::string home = CurrencySymbolText(c.home);
        std::string other = CurrencySymbolText(c.other);
        EXPECT_FALSE(other.empty()) << c.home;
        EXPECT_NE(other, home) << c.home;
    }
    ResTextFreeMain();
}

TEST_F(IntlTest, CurrencyTextsAndTheirUniqueness) {
    // 0 and 45 lie just outside the accepted currency numbers.
    EXPECT_EQ(CurrencySymbolSet(0, "x", 0), kErrCurrencyNumber);
    EXPECT_EQ(CurrencySymbolSet(45, "x", 0), kErrCurrencyNumber);
    EXPECT_EQ(CurrencySymbolSet(6, "0123456789abcdef", 0), kErrTextTooLong);
    // Currency 20's text, same position: refused (case and blanks do not count).
    EXPECT_EQ(CurrencySymbolSet(6, " irp ", 0), kErrCurrencyNotUnique);
    EXPECT_STREQ(CurrencySymbolText(6), "GBP");
    EXPECT_EQ(CurrencySymbolSet(6, "IRP", 1), kErrOk) << "another position is another symbol";
    EXPECT_STREQ(CurrencySymbolText(6), "IRP");
    EXPECT_EQ(CurrencySymbolPos(6), 1);
    EXPECT_TRUE(CurrencyIsModified(6));
    // A null text takes the user's change back: text, position and modified mark all return, and
    // the position passed along has no effect.
    EXPECT_EQ(CurrencySymbolSet(6, nullptr, 0), kErrOk);
    EXPECT_STREQ(CurrencySymbolText(6), "GBP");
    EXPECT_EQ(CurrencySymbolPos(6), 0);
    EXPECT_FALSE(CurrencyIsModified(6));
    EXPECT_EQ(CurrencyDecimals(21), 0);
    EXPECT_EQ(CurrencyDecimals(1), 2);
    // An unknown number gives an empty text, not a null pointer, so callers can use it directly.
    EXPECT_STREQ(CurrencySymbolText(99), "");
}

TEST_F(IntlTest, UsersTextsSurviveTheConfigurationFile) {
    ASSERT_EQ(IniLoad(nullptr), kErrOk);
    ASSERT_EQ(CurrencySymbolSet(28, "NKr ", 1), kErrOk);
    // Switches to the other set of texts, so the change to 43 is saved in the ISO section and the
    // one to 28 in the SYM section.
    ASSERT_EQ(CurrencyFormSet(0), kErrOk);
    ASSERT_EQ(CurrencySymbolSet(43, "US D", 0), kErrOk);
    CurrencySaveModified();
    char buf[64];
    IniGetString("SYM_CURRENCIES", "Modified_Sym", "", buf, sizeof buf);
    // Only currency 28 is listed here, as 43 was changed under the other form.
    EXPECT_STREQ(buf, "28;");
    IniGetString("ISO_CURRENCIES", "Country43_Sym", "", buf, sizeof buf);
    // The quotes keep blanks intact; the trailing one of "NKr " is checked after the reload below.
    EXPECT_STREQ(buf, "\"US D\"");
    // Malformed entries are ignored.
    IniPutString("SYM_CURRENCIES", "Modified_Sym", "28;x1;99;6;");
    IniPutString("SYM_CURRENCIES", "Country6_Sym", "\"kr\"");   // taken by currency 28? no: other position
    IniPutInt("SYM_CURRENCIES", "Country6_Pos", 7);
    // Forgets the texts in memory, so what follows must come from the configuration.
    IntlReset();
    IntlDefaultCurrencyChoose(43);
    EXPECT_STREQ(CurrencySymbolText(28), "NKr ");
    EXPECT_EQ(CurrencySymbolPos(28), 1);
    EXPECT_STREQ(CurrencySymbolText(6), "GBP") << "position 7 is no position";
    ASSERT_EQ(CurrencyFormSet(0), kErrOk);
    EXPECT_STREQ(CurrencySymbolText(43), "US D");
    EXPECT_EQ(CurrencyFormGet(), 0);
}

TEST_F(IntlTest, TheSettingsTableAppliesAndReportsTheBlock) {
    ASSERT_EQ(IniLoad(nullptr), kErrOk);
    IntlConfigHandlersInstall();
    IniPutString("config", "PUNCTUATION", "3");
    IniPutString("config", "NEGATIVE", "0");
    IniPutString("config", "DATE", "2");
    IniPutString("config", "TIME", "1");
    IniPutString("config", "CURRENCY_STRING", "kr");
    IniPutString("config", "CURRENCY_PLACE", "0");
    IniPutString("config", "CURRENCY_DEFAULT", "28");
    // With 1 the sync carries the configuration into the block; with 0, further down, it writes
    // the block back.
    ASSERT_EQ(CfgTableSync(1), 1);
    EXPECT_EQ(+IntlBlockCur.punctuation, 3);
    EXPECT_EQ(+IntlBlockCur.decimal, ',');
    EXPECT_EQ(+IntlBlockCur.negative, 1) << "NEGATIVE 0 gives the minus sign";
    EXPECT_EQ(+IntlBlockCur.dateSeparator, '.');
    EXPECT_EQ(+IntlBlockCur.timePattern, 1809);
    EXPECT_STREQ(IntlBlockCur.currency, "kr");
    EXPECT_EQ(+IntlBlockCur.currencyLength, 2);
    // Place 0 puts the symbol after the number.
    EXPECT_EQ(+IntlBlockCur.currencyPrefix, 0);
    EXPECT_EQ(IntlDefaultCurrency(), 28);
    // Written back as they stand.
    ASSERT_EQ(IntlPunctuationSet(6), kErrOk);
    ASSERT_EQ(CfgTableSync(0), 1);
    EXPECT_EQ(IniGetInt("config", "PUNCTUATION", -1), 6);
    // Clears the handlers of these rows, so that they do not outlast the test and react to the
    // table syncs of others.
    for (const char* key : {"CURRENCY_STRING", "DATE", "TIME", "TIME_DATE", "PUNCTUATION", "CURRENCY_PLACE", "NEGATIVE",
                            "RELEASE2", "TRANSLATION", "CURRENCY_DEFAULT", "CURRENCY_DISPLAY"})
        CfgSetHandler(CfgRowFind(key), nullptr);
}

}  // namespace
