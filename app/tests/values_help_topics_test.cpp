// Help on the token under the cursor in the running program: the scanners
// learn @function names, macro command names, formula text and the names
// of open files from the layers above them at start-up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/bytecode.h"
#include "commands/runner/runner.h"
#include "core/app/mainloop.h"
#include "core/text/scanner.h"
#include "testsupport/full_start.h"

namespace {

class HelpTopics : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::HaveProgramFiles()) GTEST_SKIP() << "the resource or container library is not built";
        testsupport::FullStartPrepare([](int) {}, [] { AppLoopExit = 1; });
        ASSERT_EQ(testsupport::FullStart(), 0);
    }
    void TearDown() override { testsupport::FullStartEnd(); }

    // The topic with the cursor just after the first occurrence of `at`.
    static uint16_t TopicAfter(const char* text, const char* at) {
        const char* p = std::strstr(text, at);
        EXPECT_NE(p, nullptr) << at;
        int cursor = p ? static_cast<int>(p - text + std::strlen(at)) : 0;
        return HelpIdForToken(text, cursor, 0);
    }
};

TEST_F(HelpTopics, TheTokenUnderTheCursorChoosesTheTopic) {
    const uint16_t sum = static_cast<uint16_t>(kHelpFunctionFirst + 80 - 31);
    const uint16_t vlookup = static_cast<uint16_t>(kHelpFunctionFirst + 85 - 31);
    const uint16_t macro = CmdHelpTopicForText("la", 2);
    struct Case {
        const char* text;
        const char* cursorAfter;
        uint16_t topic;
    };
    const Case cases[] = {
        {"@SUM(A1..A3)", "@SU", sum},
        {"@sum(A1..A3)", "@sum", sum},                               // names in either case
        {"+A1+@VLOOKUP(2,B1..C4,1)", "@VLOOK", vlookup},
        {"@NOSUCHTHING(1)", "@NOSUCH", kHelpUnknownFunction},
        {"+A1*2", "A1", kHelpFormulaText},
        {"+\"@SUM\"&A1", "@SU", kHelpFormulaText},                   // an at sign inside a string
        {"'Sales by month", "Sales", kHelpMacroText},
        {"{la A1}", "{l", macro},
        {"{ukjent A1}", "{ukj", kHelpMacroText},
    };
    for (const Case& c : cases) EXPECT_EQ(TopicAfter(c.text, c.cursorAfter), c.topic) << c.text;
    EXPECT_NE(macro, 0);
}

}  // namespace
