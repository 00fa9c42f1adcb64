/*
 * Checks the INI profile calls from both sides: raw bytes are written and read directly in the
 * Windows directory, while the calls under test reach the same files by bare name. Lookups start
 * from a hand-written file and compare the answer; writes go through the calls and compare the
 * whole file byte for byte. The tests on WIN.INI use the calls without a file name and rely on its
 * seeded contents.
 */
#include "platform/kernel/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel/system.h"

namespace {

std::string HomeFile(const char* name) {
    return KrnWindowsDirHost() + "/" + name;
}

// Binary mode keeps CR and LF exactly as given, and the temporary stream is closed by the end of
// the statement, so the next profile call sees the complete text.
void WriteRaw(const char* name, const std::string& text) {
    std::ofstream(HomeFile(name), std::ios::binary | std::ios::trunc) << text;
}

std::string ReadRaw(const char* name) {
    std::ifstream f(HomeFile(name), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The string is built from the returned count, not from the NUL, so a wrong count fails the
// comparison too. The default "?" occurs in none of the test files and so marks a missing key.
std::string Get(const char* sec, const char* key, const char* file, const char* def = "?") {
    char buf[256];
    int n = GetPrivateProfileString(sec, key, def, buf, sizeof buf, file);
    return std::string(buf, static_cast<size_t>(n));
}

}  // namespace

TEST(Profiles, LookupMatchesWholeNamesAcrossLineEndings) {
    // Mixed CRLF and LF lines, blanks around names, and a last line without an end.
    WriteRaw("T1.INI",
             "[TIME_DATE]\r\nTIME=wrong\r\n"
             "[time]\nTIME_DATE=wrong\n  Time = 12:30 \nquoted=\"  spaced  \"\n"
             "; comment=x\n"
             "[ Other ]\r\nlast=tail");
    struct Case {
        const char* sec;
        const char* key;
        const char* expect;
    } cases[] = {
        {"TIME", "TIME", "12:30"},
        {"time", "time_date", "wrong"},
        {"TIME", "TIM", "?"},            // no prefix match
        {"TIM", "TIME", "?"},
        {"TIME_DATE", "TIME", "wrong"},
        {"other", "LAST", "tail"},       // last line without an end
        {"TIME", "quoted", "  spaced  "},
        {"TIME", "; comment", "?"},
        {"missing", "TIME", "?"},
    };
    // Near misses come first in the file: section TIME_DATE stands before time, and key TIME_DATE
    // before Time, so a prefix match would answer "wrong". Blanks around a name or value are
    // dropped, but those inside quotes stay while the quotes go.
    for (const Case& c : cases) {
        EXPECT_EQ(Get(c.sec, c.key, "T1.INI"), c.expect) << c.sec << "/" << c.key;
    }
    EXPECT_EQ(Get("TIME", "TIME", "NOFILE.INI", "dflt"), "dflt");
    // A value longer than the buffer is cut.
    char small[4];
    // "12:30" has five characters; a buffer of 4 holds three and the NUL, and the count leaves the
    // NUL out.
    EXPECT_EQ(GetPrivateProfileString("TIME", "TIME", "", small, 4, "T1.INI"), 3);
    EXPECT_STREQ(small, "12:");
}

TEST(Profiles, KeyAndSectionLists) {
    WriteRaw("T2.INI", "[a]\nx=1\ny=2\n[b]\nz=3\n");
    char buf[64];
    // A null key asks for the key names, each ended by a NUL, with one more NUL after the last.
    // The count 4 covers "x\0y\0" but not that final NUL.
    int n = GetPrivateProfileString("A", nullptr, "", buf, sizeof buf, "T2.INI");
    EXPECT_EQ(n, 4);
    // Adding buf[5] to the expected side makes the sixth byte equal to itself, so only the first
    // five bytes are really compared.
    EXPECT_EQ(std::string(buf, 6), std::string("x\0y\0\0", 5) + buf[5]);
    EXPECT_EQ(buf[4], '\0');
    // With the section null as well, the section names are listed in the same form.
    n = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, "T2.INI");
    EXPECT_EQ(n, 4);
    EXPECT_EQ(std::string(buf, 5), std::string("a\0b\0\0", 5));
    // A list cut short still ends in two NULs and answers size - 2.
    char tiny[4];
    n = GetPrivateProfileString("a", nullptr, "", tiny, 4, "T2.INI");
    EXPECT_EQ(n, 2);
    EXPECT_EQ(tiny[2], '\0');
    EXPECT_EQ(tiny[3], '\0');
    n = GetPrivateProfileString("none", nullptr, "", buf, sizeof buf, "T2.INI");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(buf[0], '\0');
}

TEST(Profiles, WritesKeepTheRestOfTheFile) {
    const std::string original = "; settings\r\n[one]\r\na=1\r\n\r\n[two]\r\nb=2\r\n";
    WriteRaw("T3.INI", original);
    // The line is replaced where it stands and takes the spelling of the key as passed, so a=1
    // becomes A=10.
    EXPECT_TRUE(WritePrivateProfileString("one", "A", "10", "T3.INI"));
    EXPECT_EQ(ReadRaw("T3.INI"), "; settings\r\n[one]\r\nA=10\r\n\r\n[two]\r\nb=2\r\n");
    EXPECT_TRUE(WritePrivateProfileString("one", "c", "3", "T3.INI"));  // after the section's last key
    EXPECT_TRUE(WritePrivateProfileString("three", "d", "4", "T3.INI"));  // a new section at the end
    // The new key goes before the blank line that ends its section, and the new section is set off
    // by a blank line of its own. Both use the CRLF the file already has.
    EXPECT_EQ(ReadRaw("T3.INI"),
              "; settings\r\n[one]\r\nA=10\r\nc=3\r\n\r\n[two]\r\nb=2\r\n\r\n[three]\r\nd=4\r\n");
    EXPECT_TRUE(WritePrivateProfileString("one", "c", nullptr, "T3.INI"));  // delete a key
    EXPECT_TRUE(WritePrivateProfileString("two", nullptr, nullptr, "T3.INI"));  // delete a section
    // The blank line after [two] went with that section, so a single one is left before [three].
    EXPECT_EQ(ReadRaw("T3.INI"), "; settings\r\n[one]\r\nA=10\r\n\r\n[three]\r\nd=4\r\n");
    // LF files stay LF; a last line without an end gets one before new lines.
    WriteRaw("T4.INI", "[s]\nk=v");
    EXPECT_TRUE(WritePrivateProfileString("s", "n", "-5", "T4.INI"));
    EXPECT_EQ(ReadRaw("T4.INI"), "[s]\nk=v\nn=-5\n");
    // A missing file is created.
    EXPECT_TRUE(WritePrivateProfileString("new", "k", "v", "T5.INI"));
    // With no earlier line ends to follow, a new file gets CRLF.
    EXPECT_EQ(ReadRaw("T5.INI"), "[new]\r\nk=v\r\n");
}

TEST(Profiles, IntegersIncludingNegativeRoundTrip) {
    struct Case {
        const char* text;
        int expect;
    } cases[] = {
        {"-5", -5}, {"0", 0}, {"42", 42}, {"+7", 7}, {"12abc", 12},
        {"65535", 65535}, {"-32768", -32768}, {"abc", 99}, {"", 99},
    };
    // The value is written and read back under names in another case. Reading stops at the first
    // character that is not a digit, so "12abc" gives 12, while text without a leading number
    // gives the default 99. 65535 must not wrap to -1 as a 16-bit int would.
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteProfileString("calcora test", "value", c.text));
        EXPECT_EQ(GetProfileInt("Calcora Test", "VALUE", 99), c.expect) << c.text;
    }
    EXPECT_EQ(GetProfileInt("calcora test", "absent", -3), -3);
}

TEST(Profiles, WinIniIsSeededAndPathsResolve) {
    char buf[64];
    // No test here writes these entries, so they must come from the seeded WIN.INI.
    EXPECT_EQ(GetProfileString("intl", "sDecimal", "", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, ".");
    EXPECT_EQ(GetProfileInt("intl", "iCountry", 0), 1);
    EXPECT_GT(GetProfileString("devices", nullptr, "", buf, sizeof buf), 0);
    EXPECT_GT(GetProfileString("windows", "device", "", buf, sizeof buf), 0);
    // A DOS path to the Windows directory names the same file as a bare name.
    char dir[260];
    UINT n = GetWindowsDirectory(dir, sizeof dir);
    // Guards the look at dir[1] below, which needs more than a drive letter and colon to be
    // meaningful.
    ASSERT_GT(n, 2u);
    EXPECT_EQ(dir[1], ':');
    std::string full = std::string(dir) + "\\win.ini";
    EXPECT_EQ(GetPrivateProfileString("intl", "sThousand", "", buf, sizeof buf, full.c_str()), 1);
    EXPECT_STREQ(buf, ",");
    // So does the Linux path.
    std::string host = KrnWindowsDirHost() + "/WIN.INI";
    EXPECT_EQ(GetPrivateProfileInt("intl", "iCurrDigits", 0, host.c_str()), 2);
}
