// The print job's arithmetic: the rounding multiply-divide, the available
// size of a page set-up at its scale and margins, the count of pages to
// output, the single-page numbering, and the expansion of header and
// footer parts.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "model/numbers/numfmt.h"
#include "print/printjob.h"
#include "print/scale.h"

namespace {

// Expected values computed with Python integers: the product of the 16-bit
// operands, the quotient moved away from zero only when the remainder's
// magnitude passes |c| / 2, 32767 for c = 0 or a quotient out of 16 bits.
TEST(ScaleMulDivTest, RoundsHalvesTowardZeroAndAnswers32767OutsideSixteenBits) {
    const struct {
        int a, b, c, expected;
    } cases[] = {
        {7, 1, 2, 3},       {-7, 1, 2, -3},     {5, 1, 3, 2},        {-5, 1, 3, -2},
        {7, 1, -2, -3},     {9, 1, 4, 2},       {-9, 1, 4, -2},      {10, 1, 4, 2},
        {11, 1, 4, 3},      {1, 1, 3, 0},       {2, 1, 3, 1},        {-3, 7, -2, 10},
        {3, 7, -2, -10},    {100, 0, 0, 32767}, {0, 5, 0, 32767},    {20000, 2, 1, 32767},
        {-20000, 2, 1, 32767}, {-32768, 1, 1, -32768}, {-32768, -1, 1, 32767}, {32767, 32767, 32767, 32767},
        {7500, 8, 50, 1200}, {10000, 72, 500, 1440}, {5120, 12, 120, 512}, {9, 426, 64, 60},
        // Operands are 16-bit words: wider values lose their high bits.
        {70000, 1, 1, 4464}, {65535, 1, 1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScaleMulDiv(c.a, c.b, c.c), c.expected) << c.a << " x " << c.b << " / " << c.c;
    }
}

FmtPageLayout Page(int width, int height, int left, int right, int top, int bottom, int scale) {
    FmtPageLayout p;
    FmtPageLayoutDefault(&p);
    FmtPageWordPut(&p, FmtPage::kPageWidth, static_cast<uint16_t>(width));
    FmtPageWordPut(&p, FmtPage::kPageHeight, static_cast<uint16_t>(height));
    FmtPageWordPut(&p, FmtPage::kMarginLeft, static_cast<uint16_t>(left));
    FmtPageWordPut(&p, FmtPage::kMarginRight, static_cast<uint16_t>(right));
    FmtPageWordPut(&p, FmtPage::kMarginTop, static_cast<uint16_t>(top));
    FmtPageWordPut(&p, FmtPage::kMarginBottom, static_cast<uint16_t>(bottom));
    FmtPageWordPut(&p, FmtPage::kScale, static_cast<uint16_t>(scale));
    return p;
}

TEST(PrintAvailableSizeTest, ScaleAndMarginsGiveTheSignedPrintableArea) {
    const struct {
        int width, height, left, right, top, bottom, scale;
        ErrCode error;
        int across, down;   // 1/80 and 1/72 inch
    } cases[] = {
        {8500, 11000, 500, 500, 500, 500, 100, kErrOk, 600, 720},
        // Half the scale doubles the page, twice the scale halves it.
        {8500, 11000, 500, 500, 500, 500, 50, kErrOk, 1200, 1440},
        {8500, 11000, 500, 500, 500, 500, 200, kErrOk, 300, 360},
        // Barely anything left still prints.
        {8500, 11000, 4240, 4240, 500, 500, 100, kErrOk, 2, 720},
        // Margins that meet the paper, or pass it by up to 100, leave
        // nothing to print: no wrapped size, a message.
        {8500, 11000, 4250, 4250, 500, 500, 100, 9620, 0, 0},
        {8500, 11000, 4300, 4300, 500, 500, 100, 9620, 0, 0},
        {8500, 11000, 500, 500, 5550, 5550, 100, 9620, 0, 0},
        // Past the paper by more than 100.
        {8500, 11000, 8000, 601, 500, 500, 100, 9620, 0, 0},
        {8500, 11000, 500, 500, 60000, 500, 100, 9620, 0, 0},
        // A page that rounds to nothing across.
        {8500, 11000, 4245, 4250, 500, 500, 100, 9620, 0, 0},
    };
    for (const auto& c : cases) {
        FmtPageLayout p = Page(c.width, c.height, c.left, c.right, c.top, c.bottom, c.scale);
        int w = -7, h = -7;
        EXPECT_EQ(PrintAvailableSize(p, &w, &h), c.error) << c.left << "/" << c.right << "/" << c.top;
        if (c.error == kErrOk) {
            EXPECT_EQ(w, c.across) << c.left << "/" << c.right << " at " << c.scale;
            EXPECT_EQ(h, c.down) << c.top << "/" << c.bottom << " at " << c.scale;
        }
    }
}

TEST(PrintPagesToOutputTest, PagesBeforeTheFirstOutputAndAfterTheLastAreNotCounted) {
    const struct {
        int across, down, firstNumber, firstOutput, last, expected;
    } cases[] = {
        {2, 3, 1, 1, 9999, 6},
        {2, 3, 5, 7, 9999, 4},      // pages 5 and 6 are laid out, not output
        {2, 3, 5, 7, 8, 2},
        {2, 3, 1, 4, 4, 1},
        {2, 3, 1, 5, 4, 0},         // last before first: nothing
        {0, 0, 1, 1, 9999, 0},      // never paginated
        {256, 256, 1, 1, 65535, 65535},   // 32 bits: a 16-bit product would be 0
        {300, 300, 60000, 60000, 65535, 5536},
        {300, 300, 1, 1, 9999, 9999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrintPagesToOutput(c.across, c.down, c.firstNumber, c.firstOutput, c.last), c.expected)
            << c.across << "x" << c.down << " from " << c.firstOutput << " to " << c.last;
    }
}

TEST(PrintSinglePageNumbersTest, OptionTenWithoutTwentyPrintsOnlyTheFirstNumberedPage) {
    const struct {
        int options;
        uint16_t first, last;
    } cases[] = {{0x10, 4, 4}, {0x1F, 4, 4}, {0x30, 2, 9}, {0x20, 2, 9}, {0x0F, 2, 9}, {0x7F, 2, 9}};
    for (const auto& c : cases) {
        PrintJobState& j = PrintJob();
        j.pageNumbers[0] = 2;
        j.pageNumbers[1] = 9;
        j.pageNumbers[2] = 4;
        PrintSinglePageNumbers(c.options);
        EXPECT_EQ(j.pageNumbers[0], c.first) << c.options;
        EXPECT_EQ(j.pageNumbers[1], c.last) << c.options;
        EXPECT_EQ(j.pageNumbers[2], 4) << c.options;
    }
}

std::string Expand(const std::string& text, size_t* stoppedAt = nullptr) {
    char out[kPrintHeaderBufferBytes];
    std::memset(out, 'Z', sizeof out);
    const char* end = HeaderPartExpand(text.c_str(), out);
    if (stoppedAt != nullptr) *stoppedAt = static_cast<size_t>(end - text.c_str());
    return std::string(out);
}

TEST(HeaderPartExpandTest, PageNumbersApostrophesAndAttributeBytes) {
    PrintJob().currentPage = 7;
    const struct {
        std::string text, expected;
        size_t stop;
    } cases[] = {
        {"Side #", "Side 7", 6},
        {"#|@|^", "7", 1},                  // a part ends at its bar
        {"'#", "#", 2},
        {"''", "'", 2},
        {"'+'@'^", "+@^", 6},
        {"'x", "'x", 2},                    // an apostrophe before anything else stays
        {"av '#", "av #", 5},
        {std::string("\x01#", 2), std::string("\x01#", 2), 2},      // the byte after a control byte is kept
        {std::string("\x10#|a", 4), std::string("\x10#|a", 4), 4},   // 16-23 keep two
        {std::string("A\x10", 2), std::string("A\x10", 2), 2},       // at the end: stops at the terminator
        {std::string("A\x11#", 3), std::string("A\x11#", 3), 3},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        size_t stop = 99;
        EXPECT_EQ(Expand(c.text, &stop), c.expected) << c.text;
        EXPECT_EQ(stop, c.stop) << c.text;
    }
}

TEST(HeaderPartExpandTest, TodaysDateAndAtMost512Bytes) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char date[64] = {};
    DateToText(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, date);
    ASSERT_STRNE(date, "");
    EXPECT_EQ(Expand("@"), date);
    EXPECT_EQ(Expand(std::string(600, 'x')), std::string(kPrintHeaderTextMax, 'x'));
    PrintJob().currentPage = 12345;
    EXPECT_EQ(Expand(std::string(510, 'x') + "#"), std::string(510, 'x') + "12");
}

}  // namespace
