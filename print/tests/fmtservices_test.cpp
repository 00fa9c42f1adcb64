// The formatting module's small services: its texts as the built program
// loads them, scaling, lengths, and the printers WIN.INI lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/profile.h"
#include "print/fmthelpers.h"
#include "print/print.h"
#include "print/printers.h"
#include "testsupport/memory_fixture.h"

namespace {

// The order matters: memory must be up before the texts load, and the texts are ended before the
// memory is. The loaded count goes from 1 to 0 at the end, and id 4404, which had a text before,
// has none after it.
TEST(FmtTextsTest, TheModulesTextsLoadFromTheProgramDirectory) {
    ASSERT_NO_FATAL_FAILURE(testsupport::StartMemory());
    FormatModuleTexts();
    ASSERT_TRUE(FormatModuleHasTexts());
    EXPECT_EQ(FmtTextsLoaded(), 1);
    EXPECT_STREQ(FmtTextById(3331), "Stilens beskrivelse:");
    // The ids go through one expectation, so the id is streamed to tell which text is missing.
    for (int id : {257, 274, 2561, 2568, 3329, 3331, 3348, 3371, 3379, 3380, 3382, 3434, 3435, 3622, 3625, 3684,
                   4356, 4397, 4401, 4404, 4413, 4415, 9619}) {
        EXPECT_STRNE(FmtTextById(id), "") << id;
    }
    // The library patterns are read after their first two characters.
    EXPECT_EQ(std::string(FmtTextById(3435)).substr(2), "*.AF3");
    EXPECT_STREQ(FmtTextById(7), "");
    // A text of one's own wins over the id; a null pointer falls back to the id's text.
    EXPECT_STREQ(FmtTextRefOf("egen", 4404), "egen");
    EXPECT_STREQ(FmtTextRefOf(nullptr, 4404), FmtTextById(4404));
    FormatModuleEnd();
    EXPECT_EQ(FmtTextsLoaded(), 0);
    EXPECT_STREQ(FmtTextById(4404), "");
    testsupport::EndMemory();
}

// The product is held wider than sixteen bits before it is divided: 32767 * 2 is 65534, yet
// dividing by 2 gives back 32767. Results beyond the range stop at 32767 or -32767, so the limits
// are symmetric and -32768 is not used.
TEST(FmtScalingTest, MulDivRoundsHoldsToSixteenBitsAndKeepsTheSign) {
    const struct {
        int a, b, c, expected;
    } cases[] = {
        {10, 10, 40, 2},         // 2.5 goes toward zero
        {11, 10, 40, 3},         // 2.75
        {-11, 10, 40, -3},
        {11, -10, -40, 3},
        {0, 5, 0, 0},            // a or b zero wins over c zero
        {7, 0, 3, 0},
        {5, 3, 0, 0x7FFF},       // division by zero
        {-5, 3, 0, -0x7FFF},
        {30000, 30000, 1, 0x7FFF},
        {-30000, 30000, 1, -0x7FFF},
        {32767, 2, 2, 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.c));
        EXPECT_EQ(FmtMulDivRound(c.a, c.b, c.c), c.expected);
    }
    // The root of 2 is 1.41 and gives 1. Two sides of 2147483647 would give about 3.04 billion,
    // more than an int holds, so the answer stops at the largest int.
    EXPECT_EQ(FmtHypot(3, 4), 5);
    EXPECT_EQ(FmtHypot(-1, 1), 1);
    EXPECT_EQ(FmtHypot(0, 0), 0);
    EXPECT_EQ(FmtHypot(-2147483647, -2147483647), 2147483647);
}

// Lengths are thousandths of an inch. A unit in the text wins over the metric flag, which decides
// for bare numbers: "1" is 1000 in inches, but as one centimetre it is 393.7, rounded to 394. Text
// that is no length, or is out of range, answers -1.
TEST(FmtLengthTest, LengthsAreReadInTheirUnitsAndShownWithOne) {
    const struct {
        const char* text;
        bool metric;
        int expected;
    } cases[] = {
        {"0.5", false, 500}, {"0,5in", false, 500}, {" 1 IN ", false, 1000}, {"2.54cm", false, 1000},
        {"25.4 mm", false, 1000}, {"1", true, 394},  {"10mm", true, 394},    {"12", false, 12000},
        {"", false, -1},     {"in", false, -1},     {"1.2.3", false, -1},   {"5 ft", false, -1},
        {"70", false, -1},   {"-1", false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FmtLengthParse(c.text, c.metric), c.expected);
    }
    char out[16];
    EXPECT_STREQ(FmtLengthTextFixed(500, out, false), "0.50in");
    EXPECT_STREQ(FmtLengthTextFixed(1000, out, true), "2.54cm");
    // 1250 survives the round trip because "1.25in" holds it exactly; a thousandth in the last
    // place would be lost to the two decimals.
    EXPECT_EQ(FmtLengthParse(FmtLengthTextFixed(1250, out, false), false), 1250);
    char letters[3];
    EXPECT_STREQ(FmtColumnLetters(0, letters), "A");
    EXPECT_STREQ(FmtColumnLetters(26, letters), "AA");
    EXPECT_STREQ(FmtColumnLetters(255, letters), "IV");
    EXPECT_STREQ(FmtColumnLetters(256, letters), "");
    EXPECT_STREQ(FmtColumnLetters(-1, letters), "");
}

TEST(PrinterListTest, ThePrintersComeFromTheDevicesOfWinIni) {
    ASSERT_TRUE(WriteProfileString("devices", "Laser 4", "HPPCL,LPT1:"));
    char list[256];
    int used = PrinterNames(list, sizeof list);
    std::vector<std::string> names;
    // Names lie one after another, each with its closing zero, and the count includes those zeros,
    // so a step is the name's length plus one.
    for (int i = 0; i < used; i += static_cast<int>(std::strlen(list + i)) + 1) names.emplace_back(list + i);
    EXPECT_EQ(names, (std::vector<std::string>{"PDF Printer", "PostScript Printer", "Laser 4"}));
    // "PDF Printer" takes 12 bytes with its zero, and the 2 left cannot hold the next name. Room
    // for no name answers 0, unlike the -1 for a missing section below.
    EXPECT_EQ(PrinterNames(list, 14), 12);   // whole names only
    EXPECT_EQ(PrinterNames(list, 5), 0);

    // Case is ignored in the search, but the current name takes the list's spelling.
    EXPECT_EQ(PrinterSelectByName("pdf printer"), 1);
    EXPECT_STREQ(PrinterCurrentName(), "PDF Printer");
    EXPECT_EQ(PrinterSelectByName("LASER 4"), 1);
    char setting[64];
    EXPECT_EQ(PrinterSettingText(902, setting, sizeof setting), 11);
    EXPECT_STREQ(setting, "HPPCL,LPT1:");
    EXPECT_EQ(PrinterSelectByName("Plotter"), 0);
    EXPECT_STREQ(PrinterCurrentName(), "Laser 4");   // unchanged
    EXPECT_EQ(PrinterSelectByName(""), 1);            // the default of device=
    EXPECT_STREQ(PrinterCurrentName(), "PDF Printer");
    EXPECT_GT(PrinterSettingText(159, setting, sizeof setting), 0);
    EXPECT_STREQ(setting, "PDF Printer");
    EXPECT_EQ(PrinterSettingText(1, setting, sizeof setting), -1);

    // A null key deletes the whole section, so even a name that was selectable before is refused.
    // An entry is written back at the end because the profile outlives this test.
    ASSERT_TRUE(WriteProfileString("devices", nullptr, nullptr));
    EXPECT_EQ(PrinterNames(list, sizeof list), -1);
    EXPECT_EQ(PrinterSelectByName("PDF Printer"), 0);
    ASSERT_TRUE(WriteProfileString("devices", "PDF Printer", "PDF,SPOOL:"));
}

}  // namespace
