// Pages whose work the recorder takes down: places reached with F5 Gå til,
// number formats from Stil > Numerisk format (a typed range, the
// selection, a currency of another country, parentheses, Nullstill) and a
// font from Stil > Skrift og attributter. Played back from the transcript
// on a new file, the lines put the entries in the same cells with the same
// formats and fonts.
#include <string>

#include "app/tests/session13_steps.h"
#include "model/attrs/fontattrs.h"

namespace {

struct RecordedPages : MacroSteps<SessionSteps> {
    // A cell's face, size and bold and italic bits as its style gives them.
    static std::string FontOf(const char* cell) {
        CellAddr a = testsupport::CellAt(cell);
        FmtFontDesc font;
        uint8_t record[kStyleRecordSize] = {};
        CellStyleAccess(a, CellAttrWordGet(a), true, record, &font, nullptr);
        return std::string(font.face) + " " + std::to_string(font.size) +
               ((font.styleFlags & kFontBold) != 0 ? " fet" : "") + ((font.styleFlags & kFontItalic) != 0 ? " kursiv" : "");
    }
};

TEST_F(RecordedPages, GotoNumberFormatsAndAFontPlayBackOnANewFile) {
    RecordFromHere();
    GoTo("C3");
    Entry("1234.5");
    GoTo("E6");
    Entry("0.25");
    GoTo("C5");
    Entry("99");
    // The comma form with one decimal for a typed range; percent for the
    // selection (the pointer's cell); a currency of the fourth country.
    NumberFormat(4, -1, "1", "c3");
    GoTo("E6");
    NumberFormat(7, -1, "0", "");
    GoTo("C5");
    NumberFormat(1, 3, "2", "");
    // Fixed with three decimals and negatives in parentheses, picked by
    // the keys; then Nullstill takes E6 back to the sheet's format.
    GoTo("E8");
    Entry("-3.5");
    Pick('S', 'N');
    ASSERT_NE(Page(), 0);
    Press(VK_HOME);
    Press(VK_DOWN, 2);
    Alt('D');
    Press(VK_BACK);
    Type("3");
    Choose('P');
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    const uint32_t percent = CellAttrWordGet(testsupport::CellAt("E6"));
    Pick('S', 'N');
    ASSERT_NE(Page(), 0);
    Alt('O');
    Type("e6");
    ClickControl(106);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_NE(CellAttrWordGet(testsupport::CellAt("E6")), percent) << "Nullstill changed E6";
    GoTo("C3");
    ASSERT_NO_FATAL_FAILURE(Font("Times New Roman", "14", true, false, "session15_font_page.png"));
    // A place on a new second sheet, and back.
    InsertSheetsAfter(1);
    GoTo("B:D2");
    Entry("7");
    GoTo("A:A1");
    const std::string recorded = StopRecording();

    EXPECT_EQ(At("C3"), "N1234.5") << recorded;
    EXPECT_NE(recorded.find("{VELG A:C3}"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("{VELG B:D2}"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("{TALLFORMAT \"Tusenskille og fast antall desimaler\";1;\"USANN\";C3}"), std::string::npos)
        << recorded;
    EXPECT_NE(recorded.find(";2;\"USANN\";C5;\"Belgia\"}"), std::string::npos) << "the currency's country: " << recorded;
    EXPECT_NE(recorded.find("{TALLFORMAT \"Fast antall desimaler\";3;\"SANN\";E8}"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("{TALLFORMAT-NULLSTILL E6}"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("{SKRIFT \"Times New Roman\";14;\"SANN\";\"USANN\";\"USANN\";C3}"), std::string::npos) << recorded;
    EXPECT_EQ(FontOf("C3"), "Times New Roman 14 fet");
    const ModelText made = ModelText::Now();
    const std::string font = FontOf("C3");

    NewFile();
    RunTranscript();
    EXPECT_EQ(ErrorBoxText(), "") << recorded;
    EXPECT_EQ(g_macroState.running, 0) << recorded;
    HideTranscript();
    Shot("session15_recorded_pages_played.png");
    EXPECT_EQ(ModelText::Now(), made) << recorded;
    EXPECT_EQ(FontOf("C3"), font) << recorded;
    EXPECT_EQ(FontOf("E6"), FontOf("A1")) << "only C3 took the font";
}

}  // namespace
