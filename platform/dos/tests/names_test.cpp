#include "platform/dos/testapi.h"
#include "testsupport/dos_fixture.h"

#include <ctime>

namespace {

TEST(DosWildcards, MatchesLikeDos) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "REPORT.CW4", true},
        {"*.*", "README", true},
        {"*", "README", true},
        {"*", "REPORT.CW4", false},          // no dot: the extension must be blank
        {"*.CW?", "REPORT.CW4", true},
        {"*.CW?", "REPORT.CW", true},        // "?" also matches the blank at the end
        {"*.CW?", "REPORT.TXT", false},
        {"R*.cw4", "report.CW4", true},      // case is ignored
        {"R*T.CW4", "RXYZ.CW4", true},       // "*" fills the field: what follows is ignored
        {"????.*", "ABCD.X", true},
        {"????.*", "ABCDE.X", false},
        {"FILE????.CW*", "FILE0001.CW4", true},
        {"FILE????.CW*", "FILE01.CW4", true},
        {"A.B", "a.b", true},
        {"A.B", "A.BC", false},
        {"*.*", ".", true},
        {"\x86*.*", "\x8f" "RET.CW4", true},  // folded through the code page: a-ring and A-ring
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DosWildMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
    }
}

TEST(DosNames, Valid83) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"REPORT.CW4", true}, {"A", true}, {"ABCDEFGH.XYZ", true}, {"abc.d", true},
        {"ABCDEFGHI", false}, {"A.WXYZ", false}, {".PROFILE", false}, {"A.", false},
        {"A B.TXT", false}, {"A+B", false}, {"A.B.C", false}, {"", false}, {"\x86RET", true},
    };
    for (const Case& c : cases) EXPECT_EQ(DosIsValid83(c.name), c.valid) << c.name;
}

TEST(DosNames, ShortNameOfLongLinuxNames) {
    EXPECT_EQ(DosShortName("REPORT.CW4"), "REPORT.CW4");
    EXPECT_EQ(DosShortName("Report.cw4"), "Report.cw4");
    std::string a = DosShortName("Budget for 2024.cw4");
    std::string b = DosShortName("Budget for 2025.cw4");
    EXPECT_TRUE(DosIsValid83(a.c_str())) << a;
    EXPECT_EQ(a.substr(0, 2), "BU");
    EXPECT_EQ(a.substr(a.size() - 6), "~1.CW4");
    EXPECT_NE(a, b);
    EXPECT_EQ(a, DosShortName("Budget for 2024.cw4"));
    EXPECT_TRUE(DosIsValid83(DosShortName(".bashrc").c_str()));
    EXPECT_TRUE(DosIsValid83(DosShortName("\xe6\x97\xa5\xe6\x9c\xac.txt").c_str()));  // not in the code page
}

TEST(DosCodePage, ConvertsWithTheChosenPage) {
    DosResetState();
    struct Case {
        uint16_t page;
        const char* oem;
        const char* utf8;
    } cases[] = {
        {850, "\x86", "\xc3\xa5"},        // a-ring
        {850, "\x9b", "\xc3\xb8"},        // o-slash
        {850, "\xd5", "\xc4\xb1"},        // dotless i
        {437, "\x9b", "\xc2\xa2"},        // cent sign in 437
        {865, "\x9b", "\xc3\xb8"},        // o-slash in the Nordic page
        {865, "\x9d", "\xc3\x98"},
        {865, "ABC", "ABC"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(DosSetCodePage(c.page), 0);
        std::string utf8, back;
        ASSERT_TRUE(DosOemToUtf8(c.oem, &utf8));
        EXPECT_EQ(utf8, c.utf8) << c.page;
        ASSERT_TRUE(DosUtf8ToOem(utf8.c_str(), &back));
        EXPECT_EQ(back, c.oem) << c.page;
    }
    EXPECT_EQ(DosSetCodePage(1252), DOSERR_INVALID_FUNCTION);
    std::string oem;
    ASSERT_EQ(DosSetCodePage(850), 0);
    EXPECT_FALSE(DosUtf8ToOem("\xe6\x97\xa5", &oem));   // no such character in 850
    EXPECT_FALSE(DosUtf8ToOem("\xff", &oem));           // not UTF-8
    DosResetState();
    EXPECT_EQ(DosGetCodePage(), 850);
}

// Names are folded in the DOS page itself: the Nordic letters have their
// partners there, so "lønnæå" and "LØNNÆÅ" are one name whatever the page.
TEST(DosCodePage, CaseFoldsTheLettersOfThePage) {
    struct Case {
        uint16_t page;
        const char* lower;
        const char* upper;
    } cases[] = {
        {850, "l\x9bnn\x91\x86.cw4", "L\x9dNN\x92\x8f.CW4"},   // ø æ å
        {865, "l\x9bnn\x91\x86.cw4", "L\x9dNN\x92\x8f.CW4"},
        {850, "\x87\x82\x81", "\x80\x90\x9a"},                // ç é ü
        {850, "\xd0\xec", "\xd1\xed"},                          // ð ý, only in 850
        {437, "\x87\x82\x81", "\x80\x90\x9a"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(DosSetCodePage(c.page), 0);
        EXPECT_EQ(DosOemUpper(c.lower), c.upper) << c.page << " " << c.lower;
        EXPECT_EQ(DosOemLower(c.upper), c.lower) << c.page << " " << c.upper;
    }
    // A letter whose partner the page lacks stays as it is: 437 has ß and
    // â but no capital â; 850's dotless i has no capital of its own there.
    ASSERT_EQ(DosSetCodePage(437), 0);
    EXPECT_EQ(DosOemUpper("\xe1\x83"), "\xe1\x83");
    ASSERT_EQ(DosSetCodePage(850), 0);
    EXPECT_EQ(DosOemUpper("\xd5"), "\xd5");
    EXPECT_EQ(DosOemLower("\xd5\xb3"), "\xd5\xb3");   // box drawing
    DosResetState();
}

TEST(DosDateTime, PackingRoundTrips) {
    struct Case {
        unsigned y, mo, d, h, mi, s;
        uint16_t date, time;
    } cases[] = {
        {1980, 1, 1, 0, 0, 0, 0x0021, 0x0000},
        {2107, 12, 31, 23, 59, 58, 0xFF9F, 0xBF7D},
        {1995, 6, 15, 13, 45, 30, static_cast<uint16_t>((15 << 9) | (6 << 5) | 15),
         static_cast<uint16_t>((13 << 11) | (45 << 5) | 15)},
        {2000, 2, 29, 12, 0, 1, static_cast<uint16_t>((20 << 9) | (2 << 5) | 29), static_cast<uint16_t>(12 << 11)},
    };
    for (const Case& c : cases) {
        uint16_t date = DosPackDate(c.y, c.mo, c.d), time = DosPackTime(c.h, c.mi, c.s);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
        EXPECT_EQ(DosDateYear(date), c.y);
        EXPECT_EQ(DosDateMonth(date), c.mo);
        EXPECT_EQ(DosDateDay(date), c.d);
        EXPECT_EQ(DosTimeHour(time), c.h);
        EXPECT_EQ(DosTimeMinute(time), c.mi);
        EXPECT_EQ(DosTimeSecond(time), c.s & ~1u);  // two-second steps
        int64_t t = DosUnpackToUnixTime(date, time);
        ASSERT_GE(t, 0);
        uint16_t d2, t2;
        DosPackUnixTime(t, &d2, &t2);
        EXPECT_EQ(d2, date);
        EXPECT_EQ(t2, time);
    }
    uint16_t d, t;
    DosPackUnixTime(0, &d, &t);  // before 1980: clamped
    EXPECT_EQ(d, DosPackDate(1980, 1, 1));
    EXPECT_EQ(DosUnpackToUnixTime(DosPackDate(1999, 13, 1), 0), -1);
    EXPECT_EQ(DosUnpackToUnixTime(DosPackDate(1999, 2, 30), 0), -1);
    EXPECT_EQ(DosUnpackToUnixTime(DosPackDate(1999, 1, 1), DosPackTime(24, 0, 0)), -1);
}

TEST(DosDateTime, SystemDateAndTime) {
    time_t now = time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    DosDateInfo date;
    DosTimeInfo t;
    DosGetSystemDate(&date);
    DosGetSystemTime(&t);
    EXPECT_EQ(date.year, tm.tm_year + 1900);
    EXPECT_GE(date.month, 1);
    EXPECT_LE(date.month, 12);
    EXPECT_LT(t.hour, 24);
    EXPECT_LT(t.hundredths, 100);
}

}  // namespace
