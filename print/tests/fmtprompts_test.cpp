// The formatting module's start-up with and without its texts, lengths as
// typed and shown (against exact fractions), and its panel output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/addin/addin.h"
#include "core/addin/host.h"
#include "print/fmtmodule.h"
#include "print/fmtprompts.h"
#include "print/print.h"
#include "testsupport/memory_fixture.h"

namespace {

// Starts and ends the formatting module against the add-in host, checks length parsing against a
// Python model, and reads back what the panel formatter wrote. Only the start-up tests need this
// fixture with its memory and host; the others call the functions directly. The length tests
// depend on order, because the unit last typed carries over to a following bare number, so they
// set the unit state before they begin.
class FmtModuleStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion inside StartMemory would return only from there; the macro stops SetUp
        // as well.
        ASSERT_NO_FATAL_FAILURE(testsupport::StartMemory());
        ASSERT_EQ(AddinHostSetUp(), kErrOk);
    }
    void TearDown() override {
        // Runs after a start that failed and also after a test that has already ended the module,
        // so ending must work when nothing is loaded.
        FmtModuleEnd();
        FmtModuleTextsNameSet(nullptr);
        testsupport::EndMemory();
    }
};

TEST_F(FmtModuleStartTest, WithoutItsTextsTheModuleReportsWhatItCannotLoadAndStaysUnloaded) {
    FormatModuleTextsClose();
    FmtModuleTextsNameSet("NOFMTLAY.RI");
    EXPECT_EQ(FmtModuleStart(&HostVector()), 1);
    EXPECT_FALSE(FmtModuleLoaded());
    // rfind with position 0 can match only at the start, so the result 0 means the text begins
    // with these words.
    EXPECT_EQ(std::string(FmtModuleErrorText()).rfind("Cannot load ", 0), 0u) << FmtModuleErrorText();
    EXPECT_EQ(std::string(AddinErrorText()).rfind("Cannot load ", 0), 0u) << AddinErrorText();
    // The descriptor is an add-in record that names the module.
    EXPECT_EQ(RecordName(FmtModuleDescriptor()), "fmtlayer");
}

TEST_F(FmtModuleStartTest, WithItsTextsTheModuleLoadsAndItsEndFreesTheDescriptor) {
    EXPECT_EQ(FmtModuleStart(&HostVector()), 0);
    EXPECT_TRUE(FmtModuleLoaded());
    EXPECT_STREQ(FmtModuleErrorText(), "");
    EXPECT_TRUE(FormatModuleHasTexts());
    EXPECT_NE(std::string(FmtModulePath()).find("FMTLAYER.DLW"), std::string::npos);
    // Taken while the module is loaded, so the check after the end shows that unloading leaves the
    // head of the chain alone.
    const AddinFar before = HostVector().firstRecord;
    FmtModuleEnd();
    EXPECT_FALSE(FmtModuleLoaded());
    EXPECT_EQ(FmtModuleDescriptor(), 0u);
    EXPECT_EQ(HostVector().firstRecord, before) << "the add-ins' chain is left as it was";
    EXPECT_FALSE(FormatModuleHasTexts());
}

// ---- lengths ----

TEST(FmtLengthTest, TypedLengthsReadAsTheFractionsSay) {
    // Spaces are written '_' for the model's lines.
    const std::vector<std::string> typed = {
        "1.5in",   "25,4_mm", "2.54cm",  "1_ft",   "900mm",    "830mm",    "2",      "1in",     "2",
        "0.0005in", "0.0015in", "0.0025in", "32.767in", "32.768in", "33in", "100000in", "12.3456in", "3.2cm",
        "320cm",   "3200cm",  "1,25_IN", "5_Mm",   "0.05mm",   "0.15mm",   "12.7mm", "",        "abc",
        "7_in_",   "1.",      "99999",   "mm",     "2",        ".5cm",     "0,001mm",
    };
    std::string input;
    // An empty entry is sent to the model as "in". The parser is later given the text from the
    // model's output, not the entry in the list.
    for (const std::string& t : typed) input += (t.empty() ? "in" : t) + "\n";
    // The quoted EOF keeps the shell from expanding anything in the input, and the newline after
    // each entry leaves the closing EOF on a line of its own.
    const std::string command = std::string("python3 '") + LENGTHS_MODEL_SCRIPT + "' > lengths.out <<'EOF'\n" + input + "EOF";
    ASSERT_EQ(std::system(command.c_str()), 0);
    FILE* f = std::fopen("lengths.out", "r");
    ASSERT_NE(f, nullptr);
    FmtUnitMetricSet(false);
    char line[256];
    int n = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        std::string text, shown;
        int expected = 0;
        std::istringstream in(line);
        std::getline(in, text, '\t');
        in >> expected >> shown;
        std::string typedText = text;
        for (char& c : typedText)
            if (c == '_') c = ' ';
        const int got = FmtMeasureParse(typedText.c_str());
        EXPECT_EQ(got, expected) << "'" << typedText << "'";
        // A negative value means the text is refused, so there is no length to show.
        if (expected >= 0) {
            char out[16];
            EXPECT_EQ(FmtLengthText(got, out, true), shown) << "'" << typedText << "'";
        }
        ++n;
    }
    std::fclose(f);
    std::remove("lengths.out");
    // Without this count, a model that stopped early would pass on the few lines it wrote.
    EXPECT_EQ(n, static_cast<int>(typed.size()));
    FmtUnitMetricSet(false);
}

TEST(FmtLengthTest, TheCasesOfThePanelPromptsReadAsWritten) {
    FmtUnitMetricSet(false);
    // Lengths are whole thousandths of an inch, so 1.5in is 1500 and 25.4 mm is 1000.
    EXPECT_EQ(FmtMeasureParse("1.5in"), 1500);
    EXPECT_EQ(FmtMeasureParse("25,4 mm"), 1000);
    EXPECT_EQ(FmtMeasureParse("2.54cm"), 1000);
    EXPECT_EQ(FmtMeasureParse("1 ft"), -1);
    // 900 mm would be about 35433, above the 16-bit limit, and is held at 0x7FFF; 830 mm is 32677
    // and still fits.
    EXPECT_EQ(FmtMeasureParse("900mm"), 0x7FFF);
    EXPECT_EQ(FmtMeasureParse("830mm"), 32677);
    // 2 mm is 78.74 thousandths, rounded to 79. Read as inches it would be 2000.
    EXPECT_EQ(FmtMeasureParse("2"), 79) << "a bare number after millimetres is millimetres";
    // The parses above ended in millimetres; this goes back to inches for the texts below.
    FmtUnitMetricSet(false);
    char out[16];
    EXPECT_STREQ(FmtLengthText(1500, out, true), "1.5in");
    EXPECT_STREQ(FmtLengthText(1500, out, false), "1.5");
    EXPECT_STREQ(FmtLengthText(2000, out, true), "2in");
    EXPECT_EQ(FmtParseInt("  42abc"), 42);
    EXPECT_EQ(FmtParseInt("x42"), 0);
    // 5 * 1 / 2 is 2.5 and gives 2, and 3.5 gives 3, where rounding halves up would give 3 and 4.
    // A zero divisor answers 0x7FFF.
    EXPECT_EQ(FmtMulDivHalfDown(5, 1, 2), 2) << "an exact half goes down";
    EXPECT_EQ(FmtMulDivHalfDown(7, 1, 2), 3);
    EXPECT_EQ(FmtMulDivHalfDown(1, 1, 0), 0x7FFF);
}

TEST(FmtPanelTest, DirectivesWriteNumbersUnpaddedAndLongTextsAsDots) {
    const char* ten = "ABCDEFGHIJ";
    // Arguments travel as plain machine words, with strings as cast pointers. Ten letters in a
    // width of 5 become dots instead of being cut, while a width of 20 adds no padding. %_6fs
    // fills AB up to six places with dots. %zd writes nothing for 0, and %d takes 0xFFFF as a
    // signed 16-bit value, -1.
    const struct {
        const char* format;
        std::vector<uintptr_t> args;
        const char* expected;
    } cases[] = {
        {"%5d", {42}, "42"},
        {"%~5fs", {reinterpret_cast<uintptr_t>(ten)}, "..."},
        {"%~20fs", {reinterpret_cast<uintptr_t>(ten)}, "ABCDEFGHIJ"},
        {"%_6fs|", {reinterpret_cast<uintptr_t>("AB")}, "AB....|"},
        {"%zd%u", {0, 65535}, "65535"},
        {"%d", {static_cast<uintptr_t>(0xFFFF)}, "-1"},
        {"%ld", {123456}, "123456"},
        {"%3w", {'*'}, "***"},
        {"%c%c", {'O', 'K'}, "OK"},
        {"100%%", {}, "100%"},
        {"a\nb", {}, "a\nb"},
    };
    for (const auto& c : cases) {
        FmtPanelPrintf(c.format, c.args.data(), static_cast<int>(c.args.size()));
        EXPECT_STREQ(FmtPanelLast(), c.expected) << c.format;
    }
}

}  // namespace
