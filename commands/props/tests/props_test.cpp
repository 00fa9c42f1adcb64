// The property layer over a started program: every setting of the state
// category read back as applied, choices outside their range ignored, the
// number fields validated, document texts kept, and a paused macro's
// arguments answering in place of the program's state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/props/props.h"
#include "core/app/mainloop.h"
#include "core/files/openfiles.h"
#include "model/analysis/sortcmd.h"
#include "files/tests/workbook_fixture.h"
#include "testsupport/full_start.h"

namespace {

// Each test here runs against its own fully started program, so a setting applied in one test is
// applied through PropApply and read back through PropAccess within that same start. Choose, Word
// and Text wrap those two calls: Choose writes a state choice, Word reads a binary word and Text
// reads a string. The tests about paused macros install hooks with PropSetHooks and steer them
// through g_paused. SetUp prepares, starts and settles the program in that order, and googletest
// calls TearDown even when SetUp skipped or failed, so FullStartEnd can be reached without a
// start.
struct Props : ::testing::Test {
    void SetUp() override {
        if (!testsupport::HaveProgramFiles()) GTEST_SKIP() << "program files not built";
        testsupport::FullStartPrepare([](int) {}, wstest::StopWhenIdle);
        ASSERT_EQ(testsupport::FullStart(), 0);
        wstest::Settle();
    }
    void TearDown() override {
        // Empty hooks replace the test's own before the program ends, so nothing installed by one
        // test can answer reads in the next.
        PropSetHooks({});
        testsupport::FullStartEnd();
    }

    // Returns the first two bytes of the answer as a word. The buffer starts zeroed, so a call
    // that delivers nothing also reads as 0; a test that must tell the two apart has to look at
    // the status. The status is output only: each call starts it at 0, whatever the caller's
    // variable held.
    static uint16_t Word(uint16_t property, uint16_t selector, uint16_t* status = nullptr) {
        char buffer[64] = {};
        uint16_t s = 0;
        EXPECT_EQ(PropAccess(property, selector, buffer, sizeof buffer, &s, 0), 0) << property;
        if (status != nullptr) *status = s;
        uint16_t w = 0;
        std::memcpy(&w, buffer, 2);
        return w;
    }
    static std::string Text(uint16_t property, uint16_t selector, uint16_t* status = nullptr) {
        // The junk makes an expected "" meaningful: it passes only if the call itself wrote the
        // terminator.
        char buffer[3072] = "junk";
        uint16_t s = 0;
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns a string.
        EXPECT_EQ(PropAccess(property, selector, buffer, sizeof buffer, &s, 0), 0) << property;
        if (status != nullptr) *status = s;
        return buffer;
    }
    // A state choice travels as a raw byte, not as a digit: 2 is sent as the byte 2 and a
    // terminator, not as "2". Choice 0 is therefore the same as an empty text.
    static ErrCode Choose(uint16_t property, uint8_t value) {
        char buffer[2] = {static_cast<char>(value), 0};
        if (value == 0) buffer[1] = 0;
        return PropApply(property, kPropState, buffer, nullptr, 0);
    }
};

TEST_F(Props, EveryStateSettingReadsBackWhatWasAppliedAndIgnoresChoicesOutOfRange) {
    struct Case {
        uint16_t property;
        // Steps run in order on the same setting, so an ignored choice is expected to read as the
        // step before it. For 769, applying 1 and 2 reads 1 and 2, applying 3 still reads 2, and 0
        // then reads 0. Reordering the steps changes the expected values.
        std::vector<std::pair<uint8_t, uint16_t>> steps;   // applied, then read
    };
    // Not every on/off setting treats a large value alike. 1028 goes from 0 to 1 when 5 is
    // applied, so nonzero counts as on, while 838 stays at 0 when 2 is applied.
    const std::vector<Case> cases = {
        {769, {{1, 1}, {2, 2}, {3, 2}, {0, 0}}},                  // recalculation order
        {770, {{1, 1}, {0, 0}}},                                  // regression intercept at zero
        {773, {{2, 2}, {3, 3}, {4, 3}, {0, 0}}},                  // date form
        {774, {{7, 7}, {8, 7}, {1, 1}, {0, 0}}},                  // punctuation
        {775, {{1, 1}, {3, 3}, {9, 3}, {0, 0}}},                  // time form
        {781, {{1, 1}, {0, 0}}},                                  // manual recalculation
        {782, {{1, 1}, {0, 0}}},                                  // reservation
        {783, {{1, 1}, {0, 0}}},                                  // negative in parentheses
        {784, {{1, 1}, {0, 0}}},
        {785, {{1, 1}, {0, 0}}},
        {838, {{0, 0}, {2, 0}, {1, 1}}},                          // currency display
        {1025, {{1, 1}, {0, 0}}},                                 // group mode
        {1028, {{0, 0}, {5, 1}}},                                 // autoexec
        {1029, {{0, 0}, {1, 1}}},                                 // beep
        {837, {{0, 0}, {1, 1}}},                                  // refresh links
        {1030, {{0, 0}, {1, 1}}},                                 // undo
        {1035, {{1, 1}, {0, 0}}},                                 // single step
        {1036, {{1, 1}, {0, 0}}},                                 // trace
        {1051, {{0, 0}, {1, 1}}},                                 // status bar
        {1054, {{1, 1}, {0, 0}}},                                 // automatic saving
        {1033, {{1, 1}, {0, 0}}},                                 // panes scroll together
        {1055, {{0, 0}, {1, 1}}},
        {1057, {{0, 0}, {1, 1}}},
        {1061, {{0, 0}, {1, 1}}},
        {1063, {{1, 1}, {0, 0}}},
        {1064, {{1, 1}, {0, 0}}},
    };
    for (const Case& c : cases) {
        for (const auto& [applied, read] : c.steps) {
            // An ignored choice still returns 0, so only the read that follows shows whether it
            // took effect.
            EXPECT_EQ(Choose(c.property, applied), 0) << c.property << " <- " << int(applied);
            uint16_t status = 0;
            EXPECT_EQ(Word(c.property, kPropState, &status), read) << c.property << " <- " << int(applied);
            EXPECT_NE(status, kPropStatusUnknown) << c.property;
        }
    }
    // 837 and 1062 are one setting.
    EXPECT_EQ(Word(1062, kPropState), Word(837, kPropState));
}

TEST_F(Props, FixedAnswersUnknownNumbersAndCategories) {
    EXPECT_EQ(Word(777, kPropState), 1);
    EXPECT_EQ(Word(811, kPropState), 0);
    // A new file has no password and no secondary sort key.
    EXPECT_EQ(Word(1032, kPropState), 0);
    EXPECT_EQ(Word(778, kPropState), 0);
    uint16_t status = 0;
    // An unknown number inside a known category is no error: the call returns 0, empties the text
    // and reports through the status. A selector outside the categories, tested next, leaves the
    // status at 0 instead.
    EXPECT_EQ(Text(800, kPropState, &status), "");
    EXPECT_EQ(status, kPropStatusUnknown);
    // A selector outside the categories answers 0 and an empty text.
    EXPECT_EQ(Text(5, 0x1234, &status), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(PropApply(5, 0xA000, "x", nullptr, 0), 0);
    // The recent-files count is capped at five.
    EXPECT_EQ(PropApply(587, kPropWindow, "9", nullptr, 0), 0);
    // Too large a count is lowered to the limit and stored, unlike the auto-save interval, where
    // such a value is dropped and the old one kept.
    EXPECT_EQ(Text(587, kPropWindow), "5");
    EXPECT_EQ(PropApply(587, kPropWindow, "3", nullptr, 0), 0);
    EXPECT_EQ(Text(587, kPropWindow), "3");
}

TEST_F(Props, TheAutoSaveIntervalTakesOneToNinetyNineMinutes) {
    ASSERT_EQ(PropApply(588, kPropWindow, "20", nullptr, 0), 0);
    for (const char* ignored : {"0", "100"}) {
        EXPECT_EQ(PropApply(588, kPropWindow, ignored, nullptr, 0), 0);
        EXPECT_EQ(Text(588, kPropWindow), "20") << ignored;
    }
    ASSERT_EQ(PropApply(588, kPropWindow, "99", nullptr, 0), 0);
    EXPECT_EQ(Text(588, kPropWindow), "99");
    // Applying the interval also sets the countdown: 99 minutes at 1080 counts a minute, or 18 a
    // second, make 106920.
    EXPECT_EQ(g_autoSave.countdown, 106920);
}

TEST_F(Props, NumberFieldsAreValidatedBeforeTheyApply) {
    // Both bounds belong to the range: 1 and 99 pass, 0 and 100 fail with separate errors.
    // PropValidate reports these, whereas PropApply on the same property returns 0 and ignores
    // them. Blanks around the number are allowed, but the rest must be a whole number, so "4x" and
    // "2.5" fail and an empty text is not taken as 0.
    const PropBounds minutes{1, 99};
    struct Case {
        const char* text;
        ErrCode expected;
    };
    const Case cases[] = {
        {"42", 0}, {" 7 ", 0}, {"1", 0}, {"99", 0}, {"0", kErrValueBelowMinimum}, {"100", kErrValueAboveMaximum},
        {"", kErrPropNotWholeNumber}, {"abc", kErrPropNotWholeNumber}, {"2.5", kErrPropNotWholeNumber},
        {"4x", kErrPropNotWholeNumber},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PropValidate(588, kPropWindow, c.text, &minutes), c.expected) << "'" << c.text << "'";
    }
    // Text properties are not numbers.
    EXPECT_EQ(PropValidate(41, kPropInfo, "abc", nullptr), 0);
}

TEST_F(Props, DocumentTextsAreKeptForTheCurrentFileWithinTheirLengths) {
    const std::pair<uint16_t, const char*> texts[] = {
        {41, "Budsjett"}, {42, "Tall for 1994"}, {43, "drift; lønn"}, {44, "Foreløpig"}, {51, "Andre utkast"},
    };
    for (const auto& [property, text] : texts) {
        ASSERT_EQ(PropApply(property, kPropInfo, text, nullptr, 0), 0) << property;
    }
    // Reading starts only after all five texts are applied, so two properties sharing one store
    // would show up as a wrong text.
    for (const auto& [property, text] : texts) {
        EXPECT_EQ(Text(property, kPropInfo), text) << property;
    }
    EXPECT_TRUE(FileIsModified(FileCurrent()));
    // A text that is too long is refused whole, not cut, and the earlier title survives. The limit
    // depends on the property: 257 characters are too many for 41, while 51 takes 2048 and refuses
    // 2049.
    std::string tooLong(257, 'x');
    EXPECT_EQ(PropApply(41, kPropInfo, tooLong.c_str(), nullptr, 0), kErrTextTooLong);
    EXPECT_EQ(Text(41, kPropInfo), "Budsjett");
    std::string revisions(2048, 'r');
    EXPECT_EQ(PropApply(51, kPropInfo, revisions.c_str(), nullptr, 0), 0);
    revisions += 'r';
    EXPECT_EQ(PropApply(51, kPropInfo, revisions.c_str(), nullptr, 0), kErrTextTooLong);
    // An empty text clears.
    EXPECT_EQ(PropApply(42, kPropInfo, "", nullptr, 0), 0);
    EXPECT_EQ(Text(42, kPropInfo), "");
}

// Below an hour only minutes are shown. From 60 on, the hours come first and the minutes stay even
// when 0, with "time" for one hour and "timer" for more: 125 is 2 times 60 plus 5.
TEST_F(Props, EditingTimeAndSizeReadAsTheDialogShowsThem) {
    EXPECT_EQ(PropEditTimeText(59), "59 minutter");
    EXPECT_EQ(PropEditTimeText(60), "1 time 0 minutter");
    EXPECT_EQ(PropEditTimeText(125), "2 timer 5 minutter");
    // Sizes round to the nearest 1024 bytes, with the half going up: 1536 is exactly 1.5 kB and
    // gives 2, one byte less gives 1.
    EXPECT_EQ(PropFileSizeText(1536), "2 kB");
    EXPECT_EQ(PropFileSizeText(1535), "1 kB");
}

// The command number the hooks report, 0 for no paused macro. It is read at each call, so a test
// can change it without installing the hooks again. TearDown does not reset it, so tests set it
// back to 0 themselves.
uint16_t g_paused = 0;
// Stands in for the macro's arguments. The text carries the number asked for, so a test sees which
// argument a property was mapped to; -1 means the argument was not given.
int PausedArg(int n, char* buffer, size_t size) {
    if (n != 3 && n != 1) return -1;   // only the first and third were given
    std::snprintf(buffer, size, "arg%d", n);
    return 0;
}

TEST_F(Props, APausedMacrosArgumentsAnswerTheDialogsReads) {
    PropSetHooks({[] { return g_paused; }, PausedArg});
    g_paused = 3988;
    uint16_t status = 0;
    EXPECT_EQ(Text(5, kPropInfo, &status), "arg3");   // the third argument of 3988
    EXPECT_EQ(status, kPropStatusFromMacro);
    // The property word names argument 1 itself.
    EXPECT_EQ(Text(0x1336, kPropState, &status), "arg1");
    // An argument not given leaves the read to the handler.
    g_paused = 3966;
    EXPECT_EQ(Text(9, kPropInfo, &status), "arg1");
    g_paused = 3993;
    // 610 asks for argument 2 of this command and PausedArg answers -1, so the handler takes over
    // and reports the number as unknown.
    EXPECT_EQ(Text(610, kPropWindow, &status), "");   // argument 2 missing
    EXPECT_EQ(status, kPropStatusUnknown);
    // No macro paused: the handler answers.
    g_paused = 0;
    // The mask drops the top digit, which named the argument, and leaves property 0x336 for the
    // ordinary state handler.
    EXPECT_EQ(Word(0x1336 & 0x0FFF, kPropState, &status), 0);
}

TEST_F(Props, TheSecondarySortKeyReadsAscendingOnlyWithItsOrder) {
    const RangeRecord column = RangeMake(AddrMake(1, 0, 0), AddrMake(1, 9, 0));
    ASSERT_EQ(SortSetKey(2, column, SortAscendingLetter()), 0);
    // 1 needs a kept second key in ascending order. A 0 is ambiguous: it is read both for a
    // descending key and, as in a new file, for no key at all.
    EXPECT_EQ(Word(778, kPropState), 1);
    ASSERT_EQ(SortSetKey(2, column, SortDescendingLetter()), 0);
    EXPECT_EQ(Word(778, kPropState), 0);
}

TEST_F(Props, TheVariantOfASharedDialogFollowsThePausedCommand) {
    // With no argument hook, the command number alone has to decide these answers.
    PropSetHooks({[] { return g_paused; }, nullptr});
    struct Case {
        uint16_t property;
        uint16_t paused;
        uint16_t read;
    };
    // The answer with no macro paused differs by property: 1044 and 1045 read 1, 1050 and 1070
    // read 0. Each still counts as known, unlike the insert and delete choices in the next test.
    const Case cases[] = {
        {789, 3965, 1}, {789, 3966, 0}, {798, 3966, 1},  {801, 3977, 1},  {801, 3975, 0},  {802, 3975, 0},
        {802, 3974, 1}, {803, 3977, 1}, {820, 4018, 2},  {820, 4014, 0},  {1043, 3973, 1}, {1044, 3973, 0},
        {1044, 0, 1},   {1045, 3989, 0}, {1045, 0, 1},   {1049, 3988, 1}, {1050, 3991, 1}, {1050, 0, 0},
        {790, 3954, 0}, {790, 3956, 2}, {1070, 4016, 1}, {1070, 4017, 0}, {1070, 0, 0},
    };
    for (const Case& c : cases) {
        g_paused = c.paused;
        uint16_t status = 0;
        EXPECT_EQ(Word(c.property, kPropState, &status), c.read) << c.property << " paused " << c.paused;
        EXPECT_NE(status, kPropStatusUnknown) << c.property;
    }
    g_paused = 0;
}

// The insert and delete pages' choices come from the paused command; with
// no macro paused the page keeps the choices it starts with.
TEST_F(Props, TheInsertAndDeleteChoicesFollowThePausedCommandOnly) {
    PropSetHooks({[] { return g_paused; }, nullptr});
    struct Case {
        uint16_t property;
        uint16_t paused;
        int read;   // -1: unknown, the control keeps its value
    };
    const Case cases[] = {
        {804, 3981, 0}, {805, 3981, 0}, {806, 3981, 1}, {807, 3981, 1}, {808, 3982, 1},
        {809, 3982, 0}, {810, 3984, 1}, {804, 0, -1},   {806, 0, -1},   {807, 0, -1},  {809, 0, -1},
    };
    for (const Case& c : cases) {
        g_paused = c.paused;
        uint16_t status = 0;
        uint16_t word = Word(c.property, kPropState, &status);
        // The status must decide here, because an unknown property leaves the word at 0. Property
        // 804 reads 0 as a real choice under 3981, but with nothing paused the same 0 means no
        // answer.
        if (c.read < 0) {
            EXPECT_EQ(status, kPropStatusUnknown) << c.property;
        } else {
            EXPECT_NE(status, kPropStatusUnknown) << c.property << " paused " << c.paused;
            EXPECT_EQ(word, c.read) << c.property << " paused " << c.paused;
        }
    }
    g_paused = 0;
}

TEST_F(Props, TheFixedDefaultDirectoryReadsEmptyAndAnEmptyTextFixesIt) {
    // The built-in directory is compared with a trailing backslash added, the form in which
    // property 39 returns it.
    const std::string started = std::string(PropBuiltInDefaultDir()) + "\\";
    const std::string windows = Text(59, kPropInfo);
    ASSERT_EQ(PropApply(50, kPropInfo, windows.c_str(), nullptr, 0), 0);
    EXPECT_FALSE(PropDefaultDirFixed());
    EXPECT_EQ(Text(50, kPropInfo), windows);
    EXPECT_EQ(Text(2, kPropInfo), windows);
    // A folder that is not there is refused; the directory stays.
    EXPECT_NE(PropApply(39, kPropInfo, "Z:\\NO\\SUCH\\FOLDER", nullptr, 0), 0);
    EXPECT_EQ(Text(39, kPropInfo), windows);

    // An empty text is a setting of its own, not a refusal: it turns the fixed state on.
    // Properties 50 and 2 then read empty, while 39 still names a real directory, now the built-in
    // one.
    ASSERT_EQ(PropApply(50, kPropInfo, "", nullptr, 0), 0);
    EXPECT_TRUE(PropDefaultDirFixed());
    EXPECT_EQ(Text(50, kPropInfo), "");
    EXPECT_EQ(Text(2, kPropInfo), "");
    EXPECT_EQ(Text(39, kPropInfo), started);
}

}  // namespace
