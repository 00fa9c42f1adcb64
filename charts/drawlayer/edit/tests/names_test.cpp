// Names of drawn objects: the small formatter and the parser that reads a
// name back, over the program's multi-byte text.
#include <gtest/gtest.h>

#include "charts/drawlayer/edit/names.h"

namespace {

// Checks that object names can be written from a format and read back with one. %s, %u and %c
// stand for a text, a number and a letter counted from zero, so 2 is C, and the capital forms do
// the same. The parser answers 0 when text and format end together and 1 otherwise.
TEST(DrawNames, TheFormatterInsertsTextsNumbersAndLettersInEitherCase) {
    char out[kDrawNameBytes];
    struct Case {
        const char* format;
        const char* expect;
    } cases[] = {
        {"%s %u", "Rektangel 3"},
        {"%S %U", "Rektangel 3"},
        {"%c%u", "C3"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        // The arguments are variadic, so their types must suit the format: an int for %c, a text
        // for %s.
        if (c.format[1] == 'c') DrawNameFormat(out, sizeof out, c.format, 2, 3);
        else DrawNameFormat(out, sizeof out, c.format, "Rektangel", 3);
        EXPECT_STREQ(out, c.expect) << c.format;
    }
}

TEST(DrawNames, TheFormatterNeverPassesItsBufferNorCutsACharacterInTwo) {
    char out[8];
    DrawNameFormat(out, sizeof out, "%s", "abcdefghijkl");
    EXPECT_STREQ(out, "abcdefg");
    // A three-byte character that would not fit whole is left out.
    char small[6];
    // 0x10 leads a three-byte character. After abcd and the end mark one byte is free, so a
    // byte-wise copy would leave a lone lead byte.
    const char text[] = {'a', 'b', 'c', 'd', 0x10, 0x41, 0x42, 0};
    DrawNameFormat(small, sizeof small, "%s", text);
    EXPECT_STREQ(small, "abcd");
}

TEST(DrawNames, TheParserReadsALetterAndANumberAndFailsOnWhatIsLeftOver) {
    struct Case {
        const char* text;
        const char* format;
        int result, letter, number;
    } cases[] = {
        {"C12", "%c%u", 0, 2, 12},
        {"c12", "%C%U", 0, 2, 12},
        {"C12x", "%c%u", 1, 2, 12},
        {"C0", "%c%u", 1, 2, -1},
        {"C", "%c%u", 1, 2, -1},
        {"Rektangel 3", "rektangel %u", 0, -1, 3},
        {"Rektangel 3", "Sirkel %u", 1, -1, -1},
        {"7", "%c", 1, -1, -1},
    };
    for (const Case& c : cases) {
        int letter = -1, number = -1;
        int r;
        if (c.format[1] == 'c' || c.format[1] == 'C') r = DrawNameParse(c.text, c.format, &letter, &number);
        else r = DrawNameParse(c.text, c.format, &number);
        EXPECT_EQ(r, c.result) << c.text;
        if (c.letter >= 0) {
            EXPECT_EQ(letter, c.letter) << c.text;
        }
        // A number is compared after success alone; a letter read before the failure is compared
        // too.
        if (c.result == 0 && c.number >= 0) {
            EXPECT_EQ(number, c.number) << c.text;
        }
    }
}

}  // namespace
