// Formatting from the Stil menu, kept across a save: numbers given fixed,
// currency and percent formats, a label centred and bold, an outline round
// the block and a wider column; saved, closed and opened again, the model
// and the pixels of the block are what they were.
#include "app/tests/session_steps.h"

#include "display/paint/celltext.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/fonttable.h"
#include "platform/user/testapi.h"
#include "model/views/collayout.h"

namespace {

struct FormatSession : SessionSteps {
    static std::string Shown(const char* cell) {
        CellText t;
        return CellTextGet(testsupport::CellAt(cell), 14, 0, &t) ? std::string(t.text, static_cast<size_t>(t.length))
                                                                  : "";
    }
    static int Width(int column) {
        ColumnLayout v;
        return ColumnLayoutOf(0, 0, &v) && v.widths != nullptr ? v.widths[column] : -1;
    }
};

TEST_F(FormatSession, FormatsFontsLinesAndWidthsComeBackAfterASave) {
    Entry("1234.5", VK_DOWN);
    Entry("7", VK_DOWN);
    Entry("0.25");
    GoTo("B1");
    Entry("Tekst");

    NumberFormat(2, -1, "2", "a1");        // Fast, two decimals
    NumberFormat(1, 27, "2", "a2");        // Valuta, Norge
    NumberFormat(7, -1, "1", "a3");        // Prosent, one decimal
    EXPECT_EQ(Shown("A1"), "1234.50");
    EXPECT_NE(Shown("A2").find("kr"), std::string::npos) << Shown("A2");
    EXPECT_EQ(Shown("A3"), "25.0%");

    Pick('S', 'J');
    ASSERT_NE(Page(), 0);
    ASSERT_EQ(Text(Page()), "Justering");
    Type("b1");
    Choose('M');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();

    Pick('S', 'S');
    ASSERT_NE(Page(), 0);
    ASSERT_EQ(Text(Page()), "Skrift og attributter");
    Choose('F');
    Press(VK_RETURN);   // the pointer's cell, B1
    ASSERT_EQ(Page(), 0) << ErrorBoxText();

    Pick('S', 'L');
    ASSERT_NE(Page(), 0);
    ASSERT_EQ(Text(Page()), "Linjer og farger");
    Type("a1..b3");
    ClickControl(110);   // the outline
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();

    ColumnWidth(14, "a1");
    ASSERT_EQ(Width(0), 14);

    // The pointer below the block, the pane at its top left corner.
    Press(VK_HOME);
    Press(VK_DOWN, 5);
    const ModelText before = ModelText::Now();
    const std::vector<uint32_t> pixels = BlockPixels(2, 3);
    Shot("session_format_before.png");

    SaveCloseAndOpen("stil");
    if (HasFatalFailure()) return;
    Press(VK_HOME);
    Press(VK_DOWN, 5);
    Shot("session_format_after.png");

    EXPECT_EQ(ModelText::Now(), before);
    EXPECT_EQ(Width(0), 14);
    EXPECT_EQ(Shown("A1"), "1234.50");
    EXPECT_EQ(Shown("A3"), "25.0%");
    std::vector<uint32_t> after = BlockPixels(2, 3);
    ASSERT_EQ(after.size(), pixels.size()) << "the block is as large on the screen";
    size_t differ = 0;
    for (size_t i = 0; i < after.size(); ++i) differ += after[i] != pixels[i] ? 1 : 0;
    EXPECT_EQ(differ, 0u) << "the screen shows the block as before the save";
}

// Ctrl+B, Ctrl+I and Ctrl+U turn their style on and, pressed again, off;
// Ctrl+N turns all three off.
TEST_F(FormatSession, TheStyleKeysTurnTheirStyleOnAndOff) {
    Entry("Overskrift");
    auto style = [] {
        CellAddr a = testsupport::CellAt("A1");
        FmtFontDesc font;
        CellStyleAccess(a, CellAttrWordGet(a), true, nullptr, &font, nullptr);
        return font.styleFlags & 0x03;
    };
    auto underlined = [] {
        CellAddr a = testsupport::CellAt("A1");
        uint8_t record[14] = {};
        CellStyleAccess(a, CellAttrWordGet(a), true, record, nullptr, nullptr);
        return (record[1] & 0xE0) != 0;   // the underline style, bits 5-7 of byte 1
    };
    ASSERT_EQ(style(), 0);
    Ctrl('B');
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(style(), kFontBold);
    Ctrl('I');
    EXPECT_EQ(style(), kFontBold | kFontItalic);
    Ctrl('B');
    EXPECT_EQ(style(), kFontItalic) << "bold again turns it off";
    Ctrl('U');
    EXPECT_TRUE(underlined());
    Shot("session_style_keys.png");
    Ctrl('N');
    EXPECT_EQ(style(), 0);
    EXPECT_FALSE(underlined());
}

}  // namespace
