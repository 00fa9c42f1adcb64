#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/analysis/parseline.h"

namespace {

// The format line written with the program's letters: v l d t s for the
// five kinds.
std::string Fmt(const char* generic) {
    std::string s;
    for (const char* p = generic; *p; ++p) {
        switch (*p) {
            case 'v': s += ParseFieldLetter(kParseValue); break;
            case 'l': s += ParseFieldLetter(kParseLabel); break;
            case 'd': s += ParseFieldLetter(kParseDate); break;
            case 't': s += ParseFieldLetter(kParseTime); break;
            case 's': s += ParseFieldLetter(kParseSkip); break;
            default: s += *p;
        }
    }
    return s;
}

// Fields as "kind:text" joined with "|"; kinds v l d t.
std::string Cut(const char* format, const char* data) {
    std::vector<ParsedField> fields;
    ParseDataLine(Fmt(format).c_str(), data, &fields);
    std::string s;
    for (const ParsedField& f : fields) s += (s.empty() ? "" : "|") + std::string(1, "vldt"[f.kind]) + ":" + f.text;
    return s;
}

TEST(ParseLine, FieldsAreCutPreferringWholeWords) {
    struct Case {
        const char* format;
        const char* data;
        const char* fields;
    };
    const Case cases[] = {
        {"v>>>***l>>>", "5678   hello world", "v:5678|l:hello world"},
        // The value field is cut where the next field's letter stands.
        {"v>>>***l>>>", "abcdefgh xyz", "v:abcdefg|l:h xyz"},
        // A word starting inside the fixed span is taken whole; the rest
        // goes under the last field's kind once the format line is passed.
        {"v>>>", "56 xx yy", "v:56 xx|v: yy"},
        // A skip field leaves no column.
        {"v>>s>>l>>", "12 ab xyz", "v:12|l:xyz"},
        // A blank field still takes its column.
        {"v>>*l>>>*v>>", "      abc  7", "v:|l:  abc|v:  7"},
        // Blanks at the end finish the line.
        {"v>*v>*v>", "1  2   ", "v:1|v:2"},
        // A label field ahead of a skip field runs to the skip's letter; a
        // field's text starts at its letter when the data starts later.
        {"l>>**s>>v>", "ab cd ef 9", "l:ab cd|v: 9"},
        // A format line that starts with ">" makes a label field.
        {">>v>", "ab 12", "l:ab|v: 12"},
        {"v>>>***v>>>", "1 ", "v:1"},
        {"v>>*v>>", "1  2  rest of it", "v:1|v:2  rest of it"},
        // The rest while the cursor is inside the format line: a label.
        {"v>>*v>>", "1  23  rest", "v:1|v:23|l:  rest"},
    };
    for (const Case& c : cases) EXPECT_EQ(Cut(c.format, c.data), c.fields) << c.format << " / " << c.data;
}

TEST(ParseLine, WhatIsAFormatLine) {
    EXPECT_TRUE(ParseIsFormatLine('|', Fmt("v>>l").c_str()));
    EXPECT_FALSE(ParseIsFormatLine('\'', Fmt("v>>l").c_str()));
    EXPECT_FALSE(ParseIsFormatLine('|', "::"));
    EXPECT_FALSE(ParseIsFormatLine('|', "|v>"));
    EXPECT_EQ(ParseCheckFormatLine(Fmt("v>>*l>s>d>t").c_str()), kErrOk);
    std::string lower = Fmt("v>>*l");
    for (char& ch : lower) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    EXPECT_EQ(ParseCheckFormatLine(lower.c_str()), kErrOk);
    EXPECT_EQ(ParseCheckFormatLine(Fmt("v>>?").c_str()), kErrParseBadFormatLine);
    EXPECT_EQ(ParseCheckFormatLine(Fmt("v> l").c_str()), kErrParseBadFormatLine);
}

TEST(ParseLine, FormatLineFromASample) {
    auto classify = [](const std::string& token) {
        if (token == "12/01/99") return kParseDate;
        return token[0] >= '0' && token[0] <= '9' ? kParseValue : kParseLabel;
    };
    EXPECT_EQ(ParseBuildFormatLine("Smith  1200 12/01/99 x", classify), Fmt("l>>>>**v>>>*d>>>>>>>*l"));
    EXPECT_EQ(ParseBuildFormatLine("  42", classify), Fmt("**v>"));
}

}  // namespace
