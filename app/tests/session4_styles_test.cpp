// Ctrl+B, Ctrl+I and Ctrl+U over a selected block of labels and numbers:
// every cell of the block gets the style, none outside it; saved, closed
// and opened again, the styles and the pixels of the block are as they
// were before the save.
#include <vector>

#include "app/tests/session_steps.h"
#include "model/attrs/fontattrs.h"
#include "model/attrs/fonttable.h"

namespace {

struct StyleKeys : SessionSteps {
    // Bold and italic of the cell's font, and 4 when it is underlined.
    static int Style(const char* cell) {
        CellAddr a = testsupport::CellAt(cell);
        FmtFontDesc font;
        uint8_t record[14] = {};
        CellStyleAccess(a, CellAttrWordGet(a), true, record, &font, nullptr);
        // The underline style sits in bits 5-7 of the record's byte 1.
        return (font.styleFlags & 0x03) | ((record[1] & 0xE0) != 0 ? 4 : 0);
    }
    // The pointer parked outside the block, so that its highlight is no
    // part of what is compared.
    void Park() {
        Press(VK_HOME);
        Press(VK_DOWN, 8);
    }
};

TEST_F(StyleKeys, BoldItalicUnderlineOverABlockComeBackAfterASave) {
    Entry("Navn", VK_RIGHT);
    Entry("1234");
    GoTo("A2");
    Entry("Sum", VK_RIGHT);
    Entry("+B1*2");
    GoTo("A3");
    Entry("ute");

    GoTo("A1");
    Shift(VK_RIGHT);
    Shift(VK_DOWN);
    struct Key {
        uint16_t vk;
        int after;
    };
    const Key keys[] = {{'B', kFontBold}, {'I', kFontBold | kFontItalic}, {'U', kFontBold | kFontItalic | 4}};
    for (const Key& k : keys) {
        SCOPED_TRACE(static_cast<char>(k.vk));
        Ctrl(k.vk);
        EXPECT_EQ(ErrorBoxText(), "");
        for (const char* cell : {"A1", "B1", "A2", "B2"}) EXPECT_EQ(Style(cell), k.after) << cell;
        EXPECT_EQ(Style("A3"), 0) << "outside the block";
        EXPECT_EQ(Style("C1"), 0) << "outside the block";
    }
    Park();
    Shot("session4_styles_before.png");
    const ModelText before = ModelText::Now();
    const std::vector<uint32_t> pixels = BlockPixels(2, 3);

    SaveCloseAndOpen("stiler");
    Park();
    Shot("session4_styles_reopened.png");
    const ModelText reopened = ModelText::Now();
    EXPECT_EQ(reopened.cells, before.cells);
    EXPECT_EQ(reopened.attrs, before.attrs);
    for (const char* cell : {"A1", "B1", "A2", "B2"}) {
        EXPECT_EQ(Style(cell), kFontBold | kFontItalic | 4) << cell;
    }
    EXPECT_EQ(Style("A3"), 0);
    std::vector<uint32_t> back = BlockPixels(2, 3);
    ASSERT_EQ(back.size(), pixels.size());
    size_t differ = 0;
    for (size_t i = 0; i < back.size(); ++i) differ += back[i] != pixels[i] ? 1 : 0;
    EXPECT_EQ(differ, 0u) << "the block on the screen after the file came back";

    // Pressed again over the block, each key turns its own style off.
    GoTo("A1");
    Shift(VK_RIGHT);
    Shift(VK_DOWN);
    Ctrl('I');
    Ctrl('U');
    for (const char* cell : {"A1", "B1", "A2", "B2"}) EXPECT_EQ(Style(cell), kFontBold) << cell;
}

// The keys' macro lines carry the words JA and NEI; reading them must not
// leave a range name of that word in the file.
TEST_F(StyleKeys, TheStyleKeysMakeNoRangeName) {
    Entry("Navn");
    for (uint16_t vk : {'B', 'I', 'U', 'N'}) {
        Ctrl(vk);
        EXPECT_TRUE(wstest::Names(FileCurrent()).empty()) << static_cast<char>(vk) << " " << ModelText::Now();
    }
}

}  // namespace
