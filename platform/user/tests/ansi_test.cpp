// The Windows set against the OEM set of code page 850 and back, in place
// too, and case in the Windows set, for texts and single characters.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/user/user.h"

namespace {

TEST(AnsiSets, WindowsTextGoesToTheOemSetAndBackInPlaceToo) {
    ASSERT_EQ(DosSetCodePage(850), 0);
    // "Lønn på året" in the Windows set; ø 0xF8, å 0xE5 there, 0x9B and
    // 0x86 in code page 850.
    const char ansi[] = "L\xF8nn p\xE5 \xE5ret";
    char oem[32] = {};
    EXPECT_TRUE(AnsiToOem(ansi, oem));
    EXPECT_STREQ(oem, "L\x9Bnn p\x86 \x86ret");
    char back[32] = {};
    EXPECT_TRUE(OemToAnsi(oem, back));
    EXPECT_STREQ(back, ansi);
    char same[32];
    std::strcpy(same, ansi);
    EXPECT_TRUE(AnsiToOem(same, same));
    EXPECT_STREQ(same, oem) << "in place";
    // The euro sign has no place in code page 850.
    EXPECT_TRUE(AnsiToOem("5 \x80", oem));
    EXPECT_STREQ(oem, "5 _");
    EXPECT_FALSE(AnsiToOem(nullptr, oem));
}

TEST(AnsiSets, CaseFollowsTheWindowsSetForTextsAndSingleCharacters) {
    char text[] = "s\xE6r \xF8l \xE5 \xDF \xF7 \x9A\xFF";
    EXPECT_EQ(AnsiUpper(text), text);
    EXPECT_STREQ(text, "S\xC6R \xD8L \xC5 \xDF \xF7 \x8A\x9F") << "ß and ÷ stay";
    EXPECT_STREQ(AnsiLower(text), "s\xE6r \xF8l \xE5 \xDF \xF7 \x9A\xFF");
    const struct {
        uint8_t in, upper, lower;
    } cases[] = {{'a', 'A', 'a'}, {0xE5, 0xC5, 0xE5}, {0xD7, 0xD7, 0xD7}, {'7', '7', '7'}};
    for (const auto& c : cases) {
        auto* asChar = reinterpret_cast<LPSTR>(static_cast<uintptr_t>(c.in));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiUpper(asChar)), c.upper) << int(c.in);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiLower(asChar)), c.lower) << int(c.in);
    }
}

}  // namespace
