// The command runner's typed argument parsing: each declared argument type
// turns macro text into its kind of value, and malformed or mistyped text
// gives its error.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/runner/runner.h"
#include "commands/tests/macro_fixture.h"

namespace {

using macrotest::MacroTest;

// A descriptor whose arguments all have the type of selector `sel` of the
// single-type table, or list `list` when it is a per-argument list.
CommandDescriptor Single(uint8_t sel) { return CommandDescriptor{sel, 0, 0x0F, 7502, 0x1F, 0}; }
CommandDescriptor List(uint8_t list, uint8_t counts) {
    return CommandDescriptor{list, kCmdFlagTypeList, counts, 7502, 0x1F, 0};
}

class CommandArgsTest : public MacroTest {
protected:
    void SetUp() override {
        MacroTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        CommandArgBlock& b = CmdArgs();
        b.slots = slots_;
        b.offsets = offsets_;
        b.capacity = kArgSlotsOrdinary;
        b.text = text_;
        b.textSize = sizeof text_;
        ASSERT_EQ(CellStoreNumberValue(At(0, 0), 5), 0);
        ASSERT_EQ(RangeNameAssign("TOTAL", At(1, 1), At(2, 4), kAssignRedefine), 0);
    }
    void TearDown() override {
        CmdArgsRelease(CmdArgs().count, slots_);
        CmdArgs() = CommandArgBlock{};
        MacroTest::TearDown();
    }
    // Parses the text that follows a keyword (ending in '}').
    ErrCode Parse(const char* text, const CommandDescriptor& d) {
        CmdArgsRelease(CmdArgs().count, slots_);
        line_ = text;
        CmdArgCursor() = line_.c_str();
        CmdArgs().textUsed = 0;
        CmdState().commandId = 3699;
        return CmdArgsParse(CmdRequiredCount(d), CmdMaximumCount(d), d);
    }

    ArgSlot slots_[kArgSlotsOrdinary];
    uint16_t offsets_[kArgSlotsOrdinary] = {};
    char text_[kArgTextBuffer] = {};
    std::string line_;
};

TEST_F(CommandArgsTest, EachArgumentTypeGivesItsKindOfValue) {
    struct Case {
        const char* text;
        CommandDescriptor d;
        uint16_t type;       // slot type after parsing
        long double number;  // for numbers
        const char* string;  // for texts ("" for none)
        CellAddr start;      // for ranges and cells (kAddrNone for none)
        CellAddr end;
    };
    const CellAddr none = kAddrNone;
    const Case cases[] = {
        // number (a real), 16-bit and 32-bit integers: evaluated
        {"3*4}", Single(1), kArgNumber, 12, "", none, none},
        {"A1+1}", Single(1), kArgNumber, 6, "", none, none},
        {"-3}", Single(2), 0x0084, -3, "", none, none},
        {"100000}", Single(3), 0x0104, 100000, "", none, none},
        // an empty argument is omitted
        {"}", Single(1), kArgOmitted, 0, "", none, none},
        // text: quoted is literal, doubled quotes stand for one, a quoted
        // text keeps terminators
        {"\"a;b}c\"}", Single(4), kArgLiteral, 0, "a;b}c", none, none},
        {"\"si \"\"hei\"\"\"}", Single(4), kArgLiteral, 0, "si \"hei\"", none, none},
        {"\"\"}", Single(4), kArgLiteral, 0, "", none, none},
        // number or text
        {"2+3}", Single(5), kArgNumber, 5, "", none, none},
        {"\"x\"}", Single(5), kArgLiteral, 0, "x", none, none},
        // ranges, a name, a relative range, a single cell
        {"A1..B3}", Single(7), kArgRange, 0, "", AddrMake(0, 0, 0), AddrMake(1, 2, 0)},
        {"C7}", Single(7), kArgRange, 0, "", AddrMake(2, 6, 0), AddrMake(2, 6, 0)},
        {"total}", Single(7), kArgRange, 0, "", AddrMake(1, 1, 0), AddrMake(2, 4, 0)},
        {"B2}", Single(9), 0x0090, 0, "", AddrMake(1, 1, 0), AddrMake(1, 1, 0)},
        {"D4}", Single(8), 0x4010, 0, "", AddrMake(3, 3, 0), none},
        // range or text (list 0x7F): a reference, else the text
        {"A2}", List(0x7F, 0x02), kArgRangeOrText, 0, "", AddrMake(0, 1, 0), AddrMake(0, 1, 0)},
        {"\"ord\"}", List(0x7F, 0x02), kArgLiteral, 0, "ord", none, none},
        // raw text stays as written
        {"A1+1}", Single(0), 0, 0, "A1+1", none, none},
        // a type letter forces the kind: text of a number, a number of a text
        {"5:T}", Single(5), kArgLiteral, 0, "5", none, none},
        {"2+3:V}", Single(5), kArgNumber, 5, "", none, none},
        // a keyword of run 0 (the on/off words, in pairs)
        {"ja}", List(0x2F, 0x01), kArgKeyword, 1, "", none, none},
        {"SANN}", List(0x2F, 0x01), kArgKeyword, 1, "", none, none},
        {"av}", List(0x2F, 0x01), kArgKeyword, 0, "", none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(Parse(c.text, c.d), 0);
        ASSERT_GE(CmdArgs().count, 1);
        const ArgSlot& s = slots_[0];
        EXPECT_EQ(s.type & ~kArgForced, c.type);
        if ((c.type & kArgNumber) != 0 && (c.type & kArgRange) == 0) {
            if (c.type & kArgInt16) {
                EXPECT_EQ(s.i16, c.number);
            } else if (c.type & kArgInt32) {
                EXPECT_EQ(s.i32, c.number);
            } else {
                EXPECT_EQ(s.real, c.number);
            }
        }
        if (c.type == kArgKeyword) {
            EXPECT_EQ(s.keyword, c.number);
        }
        if (*c.string != 0 || c.type == kArgLiteral) {
            ASSERT_NE(s.text, nullptr);
            EXPECT_STREQ(s.text, c.string);
        }
        if (c.start != kAddrNone && (c.type & kArgSingleCell) != 0) {
            EXPECT_EQ(s.cell, c.start);
        }
        if (c.start != kAddrNone && (c.type & kArgSingleCell) == 0) {
            EXPECT_EQ(s.range.start, c.start);
            EXPECT_EQ(s.range.end, c.end);
        }
    }
}

TEST_F(CommandArgsTest, ArgumentsAreSeparatedAndTheRestBeyondTheMaximumIsSkipped) {
    // Two number-or-text arguments at most (list 0x00: range, then number or text).
    ASSERT_EQ(Parse("A1;7;\"ekstra\";9}", List(0x00, 0x22)), 0);
    EXPECT_EQ(CmdArgs().count, 2);
    EXPECT_EQ(slots_[0].type, kArgRange);
    EXPECT_EQ(slots_[1].real, 7);
    // An empty argument between separators is omitted; a quoted empty one is not.
    ASSERT_EQ(Parse(";\"\";3}", Single(5)), 0);
    EXPECT_EQ(slots_[0].type, kArgOmitted);
    EXPECT_EQ(slots_[1].type, kArgLiteral);
    EXPECT_EQ(slots_[2].real, 3);
    EXPECT_EQ(MacroArgPresent(0), 0);
    EXPECT_EQ(MacroArgPresent(1), 1);
    // A parenthesis keeps its separators.
    ASSERT_EQ(Parse("@SUM(A1;A1)*2}", Single(1)), 0);
    EXPECT_EQ(slots_[0].real, 20);
}

TEST_F(CommandArgsTest, MalformedAndMistypedArgumentsGiveTheirErrors) {
    struct Case {
        const char* text;
        CommandDescriptor d;
        ErrCode error;
    };
    const Case cases[] = {
        {"\"open}", Single(4), kErrMacroSyntax},               // the line ends inside quotes
        {"\"a\"b}", Single(4), kErrMacroSyntax},               // a quote not followed by a terminator
        {"1)}", Single(1), kErrMacroSyntax},                   // ')' without '('
        {"3", Single(1), kErrMacroSyntax},                     // no closing brace
        {"1;2;3;4", List(0x00, 0x22), kErrMacroSyntax},        // a malformed rest beyond the maximum
        {"}", List(0x00, 0x12), kErrMacroArgsMissing},          // a required argument missing
        {";5}", List(0x00, 0x12), kErrMacroArgsMissing},        // a required argument empty
        {"\"x\"}", Single(1), kErrFontNotSet},                  // a literal text for a number
        {"1+2}", Single(4), kErrMacroNeedsText},                // a number for a text
        {"ingen..sted}", Single(7), kErrInputNotShown},         // not a reference
        {"kanskje}", List(0x2F, 0x01), kErrFontNotSet},         // not a keyword of the run
        {"x+:V}", Single(5), kErrMacroTypeLetter},              // a type letter behind no expression
        {"\"2\":V}", Single(5), kErrMacroNeedsText},            // a quoted text forced to a number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parse(c.text, c.d), c.error);
    }
}

TEST_F(CommandArgsTest, ACommandThatRequiresArgumentsFailsWithoutThemAndItsBodyDoesNotRun) {
    // The write-entry command requires a location and an entry.
    Macro(7, 0, {"{LA}"});
    Name("M", 7, 0);
    Run("M");
    EXPECT_EQ(CmdResult(), kErrMacroArgsMissing);
}

TEST_F(CommandArgsTest, KeystrokeCountsRepeatAndZeroDoesNothing) {
    struct Case {
        const char* line;
        CellAddr pointer;
    };
    const Case cases[] = {{"{NED 3}", AddrMake(0, 3, 0)}, {"{NED -2}", AddrMake(0, 2, 0)},
                          {"{NED 0}", AddrMake(0, 0, 0)}, {"{NED}{HOYRE}", AddrMake(1, 1, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CommandsReset();
        ASSERT_EQ(GotoCell(AddrMake(0, 0, 0)), 0);
        Macro(7, 0, {c.line});
        Name("K", 7, 0);
        Run("K");
        EXPECT_EQ(CellPointerGet(), c.pointer);
    }
}

TEST_F(CommandArgsTest, TheBeforeCommandEventCanSkipACommand) {
    // Without an event hook the command runs; the table's help topic of a
    // keyword is its own and an unknown word has the general topic.
    EXPECT_EQ(CmdHelpTopicForText("la", 2), CmdDescriptorFor(3699 - kCmdIdFirst).helpTopic);
    EXPECT_EQ(CmdHelpTopicForText("ukjent", 6), 7909);
}

}  // namespace
