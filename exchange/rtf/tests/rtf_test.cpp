// The rich-text document of a copied range, as a word processor receives
// it: a user types and dresses cells from the menus, and the document the
// range gives is compared byte for byte with one written by hand.
#include <cstdlib>
#include <string>

#include "app/tests/session31_steps.h"
#include "exchange/rtf/rtf.h"

namespace {

struct RichText : DressedFileSteps {
    static std::string Document(const char* from, const char* to) {
        RangeRecord r = RangeMake(Addr(from), Addr(to));
        std::string out;
        EXPECT_EQ(RtfRangeWrite(r, &out), kErrOk);
        return out;
    }
    static CellAddr Addr(const char* cell) {
        return AddrMake(static_cast<uint32_t>(cell[0] - 'A'), static_cast<uint32_t>(std::atoi(cell + 1) - 1), 0);
    }
    // What a new file's tables and named styles give every document: the
    // default face, black and white, the colour of negative numbers, and
    // the sixteen named styles of a new file.
    static std::string Head(const std::string& fonts, const std::string& colours) {
        std::string s = "{\\rtf1\\ansi \\deff0{\\fonttbl{\\f0\\fnil Arial;}" + fonts + "}\r\n";
        s += "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;" + colours + "}\r\n";
        s += "{\\stylesheet";
        for (int k = 1; k <= 16; ++k) s += "{\\s" + std::to_string(k) + " \\f0 \\fs24 \\cf0 Normal;}";
        s += "}\r\n\\widowctrl\\ftnbj ";
        return s;
    }
};

TEST_F(RichText, AStyledBlockOfFourIsTheHandMadeDocument) {
    TypeRows({{"'Navn", "12.5"}, {"^midt", "-3"}}, "A1");
    SelectFrom("A1", 1, 0);
    Font("Arial", "14", true, false);
    const std::string red = "\\red255\\green0\\blue0;";
    std::string expected = Head("{\\f33\\fnil Arial;}", red) +
                           "\\sectd \\linex0\\endnhere "
                           // The first row is as high as its 14-point bold face
                           // asks (17 points), the second keeps the default 14.
                           "\\trowd \\trgaph30\\trleft-30\\trrh357 \\cellx1296\\cellx2592"
                           "\\pard \\intbl \\f0\\fs24\r\n"
                           "\\ql{\\f33 \\fs28 \\b\\cf0 Navn\\cell }\r\n"
                           "\\qr{\\f33 \\fs28 \\b\\cf0 12.5\\cell }\r\n"
                           "\\pard \\intbl \\row \r\n"
                           "\\trowd \\trgaph30\\trleft-30\\trrh294 \\cellx1296\\cellx2592"
                           "\\pard \\intbl \\f0\\fs24\r\n"
                           "\\qc \\cf0 midt\\cell \r\n"
                           "\\qr \\cf0 -3\\cell \r\n"
                           "\\pard \\intbl \\row \r\n"
                           "\r\n}";
    EXPECT_EQ(Document("A1", "B2"), expected);
}

TEST_F(RichText, OneCellIsItsFormattedTextWithoutARow) {
    TypeRows({{"'a{b}\\c\xE6"}}, "A1");
    // Braces and backslashes are escaped, a letter of the upper half is
    // written as its hex code in the Windows set.
    EXPECT_EQ(Document("A1", "A1"), Head("", "\\red255\\green0\\blue0;") + "\\ql \\cf0 a\\{b\\}\\\\c\\'e6}");
}

TEST_F(RichText, AFaceNameWithBracesAndSemicolonsCannotBreakTheFontTable) {
    TypeRows({{"'x"}}, "A1");
    GoTo("A1");
    Font("Gr}ov;t", "10", false, false);
    std::string doc = Document("A1", "A1");
    EXPECT_NE(doc.find("{\\f33\\fnil Gr\\}ov\\'3bt;}"), std::string::npos) << doc;
    // The document's braces still pair up.
    int depth = 0;
    for (size_t i = 0; i < doc.size(); ++i) {
        if (doc[i] == '\\') {
            ++i;
            continue;
        }
        if (doc[i] == '{') ++depth;
        if (doc[i] == '}') --depth;
        ASSERT_GE(depth, doc.size() - 1 == i ? 0 : 1) << doc.substr(0, i + 1);
    }
    EXPECT_EQ(depth, 0);
}

TEST_F(RichText, AHiddenMiddleColumnHasNeitherBoundaryNorCell) {
    TypeRows({{"'a", "'b", "'c"}}, "A1");
    Hide("A:B1", false);
    std::string doc = Document("A1", "C1");
    EXPECT_NE(doc.find("\\cellx1296\\cellx2592\\pard"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("b\\cell"), std::string::npos) << doc;
    EXPECT_NE(doc.find("a\\cell \r\n\\ql \\cf0 c\\cell "), std::string::npos) << doc;
}

TEST_F(RichText, LinesAllRoundGiveEveryCellItsFourBorders) {
    TypeRows({{"1", "2"}, {"3", "4"}}, "A1");
    SelectFrom("A1", 1, 1);
    LinesAllRound();
    std::string doc = Document("A1", "B2");
    // Thin black lines on each edge, before each cell's boundary.
    const std::string edges =
        "\\clbrdrl\\brdrs\\brdrw15\\brdrcf0 \\clbrdrt\\brdrs\\brdrw15\\brdrcf0 "
        "\\clbrdrr\\brdrs\\brdrw15\\brdrcf0 \\clbrdrb\\brdrs\\brdrw15\\brdrcf0 ";
    const std::string row = "\\trowd \\trgaph30\\trleft-30\\trrh294 " + edges + "\\cellx1296" + edges + "\\cellx2592";
    size_t first = doc.find(row);
    ASSERT_NE(first, std::string::npos) << doc;
    EXPECT_NE(doc.find(row, first + 1), std::string::npos) << doc;
    EXPECT_NE(doc.find("\\qr{\\f0 \\fs24 \\cf0 4\\cell }"), std::string::npos) << doc;
}

TEST_F(RichText, AWideRangeIsScaledToThePage) {
    TypeRows({{"'a"}}, "A1");
    // Thirty columns of nine characters: 270 characters on 31680 twips,
    // 117 twips a character.
    std::string doc;
    ASSERT_EQ(RtfRangeWrite(RangeMake(AddrMake(0, 0, 0), AddrMake(29, 1, 0)), &doc), kErrOk);
    EXPECT_NE(doc.find("\\trrh294 \\cellx1053\\cellx2106\\"), std::string::npos) << doc.substr(0, 600);
    EXPECT_NE(doc.find("\\cellx31590\\pard"), std::string::npos) << doc.substr(0, 600);
}

}  // namespace
