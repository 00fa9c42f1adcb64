// The cell line's description of a cell's formatting, and the standard
// fonts of a layer kept in step: their names, character sets and families.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/layer/celldesc.h"
#include "display/layer/tests/layer_fixture.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fonttable.h"
#include "model/attrs/layer.h"

namespace {

using layertest::LayerTest;

// Checks the small text and font helpers on plain structures, then the description of a formatted
// cell through the layer fixture. The cell tests write a 14-byte style record to A1 of sheet 0 and
// read it back as text with PanelCellFormatText. The fixture's module answers text number n with
// "Tn", so the expected strings show which texts were picked and in what order. The last test
// edits a font entry of the current layer and refreshes it to see the derived name and character
// set follow.
TEST(FontClassifyTest, SymbolFacesAndFamiliesByKind) {
    // The face can override the family its kind would give: kind 1 gives 16 for ITC Zapf Dingbats
    // but 32 for Times New Roman, and Symbol gives 16 for both kind 0 and kind 2.
    const struct {
        const char* face;
        uint8_t kind;
        uint8_t charset;
        uint8_t family;
    } cases[] = {
        {"Wingdings", 0, 2, 32},
        {"ITC Zapf Dingbats", 1, 2, 16},
        {"ZapfDingbats", 2, 2, 48},
        {"Arial", 3, 2, 0},
        {"Arial", 0, 0, 32},
        {"Arial", 4, 0, 64},
        {"Arial", 5, 0, 80},
        {"Arial", 6, 0, 0},
        {"Times New Roman", 1, 0, 32},
        {"Symbol", 2, 0, 16},
        {"Symbol", 0, 0, 16},
    };
    for (const auto& c : cases) {
        FmtFontDesc d = testsupport::FontDesc(11, c.kind, c.face);
        // Cleared first, so that the 11 found afterwards can only have been put there by
        // FontClassify.
        d.lineSize = 0;
        FontClassify(&d);
        EXPECT_EQ(d.charset, c.charset) << c.face << " kind " << int(c.kind);
        EXPECT_EQ(d.pitchFamily, c.family) << c.face << " kind " << int(c.kind);
        EXPECT_EQ(d.lineSize, 11) << "the size is copied";
    }
}

TEST(PanelFormatItemTest, TwoDigitsAndTheLimits) {
    char two[3];
    PanelTwoDigits(7, two);
    EXPECT_STREQ(two, "07");
    PanelTwoDigits(123, two);
    EXPECT_STREQ(two, "23");

    PanelFormatLine line;
    // The result is the number of characters added: the opening brace and three letters make 4,
    // then a space and six letters make 7.
    EXPECT_EQ(PanelFormatItem(&line, "Fet"), 4);
    EXPECT_EQ(PanelFormatItem(&line, "Kursiv"), 7);
    EXPECT_EQ(std::string(line.text), "{Fet Kursiv");
    const std::string long50(50, 'x');
    PanelFormatItem(&line, long50.c_str());
    // The line held 11 characters; a space and 50 more make 62. The limit of 60 is tested before
    // an item is added, so this one still goes in whole and the next becomes the dots.
    EXPECT_EQ(line.length, 62) << "the item that passes 60 is written";
    PanelFormatItem(&line, "Mer");
    PanelFormatItem(&line, "Enda mer");
    EXPECT_EQ(std::string(line.text), "{Fet Kursiv " + long50 + " ...") << "then \"...\" and nothing more";

    PanelFormatLine full;
    // From 510, a space and "ab" would reach 513 and the dots 514, so neither fits.
    full.length = 510;
    full.started = true;
    EXPECT_EQ(PanelFormatItem(&full, "ab"), 0) << "nothing past 512 characters";
}

class CellDescriptionTest : public LayerTest {
protected:
    // Gives cell A1 of sheet 0 a style record.
    static void Style(const uint8_t* record) {
        RangeRecord r;
        r.start = r.end = AddrMake(0, 0, 0);
        // Each case below expects only its own item, so a new record must replace the formatting
        // of the one before it.
        uint8_t keep[14] = {};
        ASSERT_EQ(RangeSetStyle(r, record, keep), kErrOk);
    }
    static std::string Description() {
        char out[600];
        PanelCellFormatText(AddrMake(0, 0, 0), out, sizeof out);
        return out;
    }
};

TEST_F(CellDescriptionTest, NamesEachFormattingOfTheCell) {
    EXPECT_EQ(Description(), "") << "a cell with no formatting writes nothing, not even braces";
    // A value is written straight after its text number: underline 2 is text 3354 followed by 2,
    // giving T33542. A border adds two more digits, so top border 2 is 3364, 2 and 00. Several
    // bytes hold two fields, hence the shifts.
    const struct {
        const char* what;
        int byte;
        uint8_t value;
        const char* expected;
    } cases[] = {
        {"bold built-in font", 0, 8, "{Arial 12 T3352} "},
        {"italic built-in font", 0, 16, "{Arial 12 T3353} "},
        {"underline 2", 1, 0x40, "{T33542} "},
        {"pattern 3", 4, 3 << 2, "{T33593 T33570} "},
        {"fill colour", 4, 1, "{T33580} "},
        {"vertical alignment", 5, 2, "{T33602} "},
        {"horizontal alignment", 5, 3 << 2, "{T33613} "},
        {"top border", 10, 2, "{T3364200} "},
        {"right border", 10, 0x30, "{T3365300} "},
        {"left border", 11, 1, "{T3363100} "},
        {"bottom border", 9, 4 << 2, "{T3366400} "},
        {"flags", 6, 0x1F, "{T3367 T3368 T3369 T3356 T3355} "},
        {"further flags", 11, 0x30, "{T3370 T3371} "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t st[14] = {};
        st[c.byte] = c.value;
        Style(st);
        std::string d = Description();
        EXPECT_EQ(d, c.expected);
    }
}

TEST_F(CellDescriptionTest, PageBreakMarksByKind) {
    FmtModuleServices s = layertest::RecordingModule();
    // The kind is the column number plus one, so the cells A1 to F1 yield the kinds 1 to 6 in
    // turn.
    s.printBreakKind = [](CellAddr a) { return static_cast<int>(AddrColumn(a)) + 1; };
    FmtModuleServicesSet(s);
    const char* expected[] = {"{T3349} ", "{T3350} ", "{T3350} ", "", "{T3349} ", "{T3350} "};
    for (int kind = 1; kind <= 6; ++kind) {
        char out[100];
        PanelCellFormatText(AddrMake(static_cast<uint32_t>(kind - 1), 0, 0), out, sizeof out);
        EXPECT_STREQ(out, expected[kind - 1]) << "kind " << kind;
    }
}

TEST_F(CellDescriptionTest, ALongDescriptionEndsInDots) {
    uint8_t st[14] = {};
    st[6] = 0x1F;
    st[11] = 0x31;
    st[10] = 0x22;
    // 0x0E packs horizontal alignment 3 (3 << 2) and vertical alignment 2. With the flags and
    // borders above, the items come to over 80 characters, well past the limit of 60.
    st[5] = 0x0E;
    Style(st);
    std::string d = Description();
    EXPECT_NE(d.find(" ...} "), std::string::npos) << d;
    EXPECT_EQ(d.substr(d.size() - 6), " ...} ");
    EXPECT_EQ(d.find("T3371"), std::string::npos) << "no item after the dots";
}

TEST_F(CellDescriptionTest, StandardFontNamesFollowTheLayer) {
    FmtSheetSelect(0);
    FmtFontDesc* d = FmtFontEntry(2);
    ASSERT_NE(d, nullptr);
    // The whole field is cleared so that nothing of a longer old name stays behind the new one's
    // terminator.
    std::memset(d->face, 0, sizeof d->face);
    std::strcpy(d->face, "Wingdings");
    d->styleFlags = kFontBold;
    LayerFontRefresh(2);
    EXPECT_STREQ(LayerFontName(2), (std::string("Wingdings ") + std::to_string(FmtFontSize(2))).c_str());
    EXPECT_EQ(d->charset, 2);
    EXPECT_EQ(d->styleFlags, 0) << "a standard font's flags are cleared";
    EXPECT_EQ(LayerFontNameSet(8, "Arial"), nullptr) << "only fonts 0-7 have names";
    EXPECT_EQ(ScaleFourFifths(10), 8);
    // Four fifths of -3 is -2.4, which gives -2 and not -3.
    EXPECT_EQ(ScaleFourFifths(-3), -2);
}

}  // namespace
