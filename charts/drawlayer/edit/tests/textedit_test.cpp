// The text a text block's edit control gives back, as it is stored: every
// byte kept however many soft breaks the control put in, and the control
// given the text without them.
#include <gtest/gtest.h>

#include <string>

#include "charts/drawlayer/edit/textedit.h"

namespace {

// A control's text of n typed bytes, with a soft break after every width.
std::string WithSoftBreaks(size_t n, size_t width) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s.push_back(static_cast<char>('a' + i % 26));
        if ((i + 1) % width == 0 && i + 1 < n) s += "\r\r\n";
    }
    return s;
}

std::string WithoutSoftBreaks(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 3, "\r\r\n") == 0) {
            i += 2;
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

TEST(TextEditWriteBack, AFullTextWithItsSoftBreaksIsKeptWhole) {
    struct Case {
        size_t typed, width;
    } cases[] = {{2040, 10}, {2040, 1}, {2040, 3000}, {1, 1}, {0, 1}};
    for (const Case& c : cases) {
        std::string shown = WithSoftBreaks(c.typed, c.width);
        std::string stored = TextEditWriteBackConvert(shown.c_str(), shown.size());
        std::string back = TextEditControlText(stored.c_str());
        EXPECT_EQ(back.size(), c.typed) << c.typed << "/" << c.width;
        EXPECT_EQ(back, WithoutSoftBreaks(shown)) << c.typed << "/" << c.width;
    }
}

TEST(TextEditWriteBack, TheControlGetsAtMostItsLimitWithoutSoftBreaks) {
    std::string shown = WithSoftBreaks(3000, 7);
    std::string stored = TextEditWriteBackConvert(shown.c_str(), shown.size());
    std::string given = TextEditControlText(stored.c_str());
    EXPECT_EQ(given.size(), static_cast<size_t>(kTextEditLimit));
    EXPECT_EQ(given.find('\r'), std::string::npos);
    EXPECT_TRUE(TextEditControlText(nullptr).empty());
}

TEST(TextEditWriteBack, HardLineEndsStay) {
    std::string shown = "one\r\ntwo\r\r\nthree";
    std::string stored = TextEditWriteBackConvert(shown.c_str(), shown.size());
    std::string back = TextEditControlText(stored.c_str());
    EXPECT_EQ(back, "one\r\ntwothree");
}

}  // namespace
