// The set-information command played as the program's toggles and pages
// write it: the control panel's toggle hides and shows what surrounds the
// sheet, zero display and the currencies change as on their pages, and a
// setting of a part the program does not have, a wrong value or one
// argument too many is refused with its message and changes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "commands/macro/options.h"
#include "commands/macro/recorder.h"
#include "commands/macro/transcript.h"
#include "commands/props/props.h"
#include "commands/tests/window_macro_fixture.h"
#include "display/views/windowview.h"
#include "frame/frame.h"
#include "frame/statusbar/statusbar.h"
#include "model/attrs/attrs.h"
#include "model/attrs/fmtcmds.h"
#include "model/numbers/intl.h"
#include "model/views/viewquery.h"
#include "platform/screen/testapi.h"

namespace {

// What surrounds the sheet, as one value to compare.
struct Surroundings {
    int panel, statusBar, scrollBars, frame, tabs;
    bool operator==(const Surroundings&) const = default;
};

class InfoSetTest : public macrotest::WindowMacroTest {
protected:
    void SetUp() override {
        WindowMacroTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Settle();
        shown_ = Now();
        currency_ = IntlDefaultCurrency();
        sheetCurrency_ = SheetDefaultCurrency(ModelPaneCurrentSheet());
    }
    void TearDown() override {
        Do(kShowAll);
        GlobalZeroOff(ModelPaneCurrentSheet());
        IntlDefaultCurrencyChoose(currency_);
        SheetDefaultStyleSet(ModelPaneCurrentSheet(), 128, sheetCurrency_);
        Settle();
        WindowMacroTest::TearDown();
    }
    static Surroundings Now() {
        const WindowView* v = WindowViewCurrent();
        return {ControlPanelShown(), StatusBarIsOn() ? 1 : 0, v != nullptr ? v->scrollBars : -1,
                v != nullptr && v->frameStyle != kFrameNone ? 1 : 0, v != nullptr ? v->sheetTabs : -1};
    }
    static std::string ZeroLabel() {
        char text[600] = {};
        return GlobalZeroLabelGet(ModelPaneCurrentSheet(), text, sizeof text) > 0 ? text : "<none>";
    }
    // The whole transcript played back, as its window's play command does
    // with every line selected.
    static void PlayTranscript() {
        TranscriptSelect(0, static_cast<uint32_t>(Text().size()));
        ASSERT_EQ(TranscriptCommand(kTranscriptPlayBack), 0);
        Settle();
    }
    // A line a toggle or page built, run as the main loop runs it.
    static void Played(ErrCode built) {
        ASSERT_EQ(built, 0);
        MacroPlay();
        Settle();
    }
    static int StateFlag(uint16_t property) {
        char buffer[8] = {};
        uint16_t status = 0;
        EXPECT_EQ(PropAccess(property, kPropState, buffer, sizeof buffer, &status, 0), 0);
        return static_cast<unsigned char>(buffer[0]) | (static_cast<unsigned char>(buffer[1]) << 8);
    }
    static void Shot(const char* name) {
        if (const char* dir = std::getenv("TMPDIR")) HeadlessWritePng((std::string(dir) + "/" + name).c_str());
    }

    // The control panel's toggle, as it writes its lines: window updates
    // off, the five settings, window updates on.
    static constexpr const char* kHideAll =
        "{VINDU-AV}{INFO-SETT \"KONTROLLPANEL\";USANN}{INFO-SETT \"RAMME\";USANN}"
        "{INFO-SETT \"RULLEFELT\";USANN}{INFO-SETT \"STATUSLINJE\";USANN}"
        "{INFO-SETT \"ARKFANER\";USANN}{VINDU-PA}";
    static constexpr const char* kShowAll =
        "{VINDU-AV}{INFO-SETT \"KONTROLLPANEL\";SANN}{INFO-SETT \"RAMME\";SANN}"
        "{INFO-SETT \"RULLEFELT\";SANN}{INFO-SETT \"STATUSLINJE\";SANN}"
        "{INFO-SETT \"ARKFANER\";SANN}{VINDU-PA}";

    Surroundings shown_{};
    int currency_ = 0;
    int sheetCurrency_ = 0;
};

TEST_F(InfoSetTest, TheControlPanelToggleHidesAndShowsWhatSurroundsTheSheet) {
    ASSERT_EQ(shown_, (Surroundings{1, 1, 1, 1, 1})) << "a fresh program shows them all";
    ASSERT_EQ(Do(kHideAll), 0) << LastBoxText();
    EXPECT_EQ(Now(), (Surroundings{0, 0, 0, 0, 0}));
    Shot("infoset_hidden.png");
    ASSERT_EQ(Do(kShowAll), 0) << LastBoxText();
    EXPECT_EQ(Now(), shown_);
    Shot("infoset_shown.png");
    // Each one alone, by any of the yes and no words.
    ASSERT_EQ(Do("{INFO-SETT \"ARKFANER\";NEI}"), 0);
    EXPECT_EQ(Now(), (Surroundings{1, 1, 1, 1, 0}));
    ASSERT_EQ(Do("{INFO-SETT ARKFANER;JA}{INFO-SETT rullefelt;av}"), 0);
    EXPECT_EQ(Now(), (Surroundings{1, 1, 0, 1, 1}));
    EXPECT_TRUE(Boxes().empty()) << LastBoxText();
}

TEST_F(InfoSetTest, ZeroDisplayAndCurrenciesPlayBackAsTheirPagesSetThem) {
    struct Case {
        const char* lines;
        const char* label;   // the sheet's zero text afterwards
    };
    const Case cases[] = {
        {"{INFO-SETT \"NULLVISNING\";\"BLANK\"}", "\""},
        {"{INFO-SETT \"NULLVISNING\";\"NULL\"}", "<none>"},
        {"{INFO-SETT \"NULLVISNING\";\"TEKST\"}{INFO-SETT \"NULLTEKST\";\"ingen\"}", "\"ingen"},
        // A quote in the text stays in it, doubled as the recorder writes it.
        {"{INFO-SETT \"NULLVISNING\";\"TEKST\"}{INFO-SETT \"NULLTEKST\";\"\"\"null\"\"\"}", "\"null\""},
        {"{INFO-SETT \"NULLVISNING\";\"NULL\"}", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(Do(c.lines), 0) << LastBoxText();
        EXPECT_EQ(ZeroLabel(), c.label);
    }
    // Currencies by the name of their country (currency n is text 14179 + n).
    ASSERT_EQ(Do("{INFO-SETT \"STANDARDVALUTA\";\"Australia\"}"), 0) << LastBoxText();
    EXPECT_EQ(IntlDefaultCurrency(), 2);
    ASSERT_EQ(Do("{INFO-SETT \"VALUTA\";\"Argentina\"}"), 0) << LastBoxText();
    EXPECT_EQ(SheetDefaultCurrency(ModelPaneCurrentSheet()), 1);
}

TEST_F(InfoSetTest, TheTogglesAndPagesLinesRecordedPlayBackToTheSameSettings) {
    RecorderSwitchOn();
    Played(ControlPanelToggleRun());
    Played(ZeroDisplayRun("kr \"0\""));
    Played(CurrencyOptionRun(false, 2));
    Played(CurrencyOptionRun(true, 1));
    RecorderSwitchOff();
    EXPECT_TRUE(Boxes().empty()) << LastBoxText();
    const Surroundings hidden = Now();
    EXPECT_EQ(hidden, (Surroundings{0, 0, 0, 0, 0}));
    EXPECT_EQ(ZeroLabel(), "\"kr \"0\"");
    EXPECT_EQ(IntlDefaultCurrency(), 2);
    EXPECT_EQ(SheetDefaultCurrency(ModelPaneCurrentSheet()), 1);
    EXPECT_NE(Text().find("{INFO-SETT \"NULLTEKST\";\"kr \"\"0\"\"\"}"), std::string::npos) << Text();

    // Back as a fresh program has them, then the transcript played.
    Played(ControlPanelToggleRun());
    ASSERT_EQ(Now(), shown_);
    GlobalZeroOff(ModelPaneCurrentSheet());
    IntlDefaultCurrencyChoose(currency_);
    SheetDefaultStyleSet(ModelPaneCurrentSheet(), 128, sheetCurrency_);
    PlayTranscript();
    EXPECT_TRUE(Boxes().empty()) << LastBoxText();
    EXPECT_EQ(Now(), hidden);
    EXPECT_EQ(ZeroLabel(), "\"kr \"0\"");
    EXPECT_EQ(IntlDefaultCurrency(), 2);
    EXPECT_EQ(SheetDefaultCurrency(ModelPaneCurrentSheet()), 1);

    // The zero field's two other forms.
    Played(ZeroDisplayRun(""));
    EXPECT_EQ(ZeroLabel(), "\"");
    Played(ZeroDisplayRun("0"));
    EXPECT_EQ(ZeroLabel(), "<none>");
}

TEST_F(InfoSetTest, SingleStepAndTraceAreSwitchedByTheirSettings) {
    ASSERT_EQ(Do("{INFO-SETT \"SPORING\";SANN}"), 0) << LastBoxText();
    EXPECT_EQ(StateFlag(1036), 1);
    ASSERT_EQ(Do("{INFO-SETT \"SPORING\";USANN}"), 0) << LastBoxText();
    EXPECT_EQ(StateFlag(1036), 0);
    ASSERT_EQ(Do("{INFO-SETT \"TRINNVIS\";JA}"), 0) << LastBoxText();
    EXPECT_EQ(StateFlag(1035), 1);
    // Switched off again as the toggle does, outside a macro.
    const char off[2] = {0, 0};
    ASSERT_EQ(PropApply(1035, kPropState, off, nullptr, 0), 0);
    EXPECT_EQ(StateFlag(1035), 0);
}

TEST_F(InfoSetTest, RefusedSettingsShowTheirMessageAndChangeNothing) {
    struct Case {
        const char* line;
        ErrCode error;
    };
    const Case cases[] = {
        // Printing is not part of this program.
        {"{INFO-SETT \"LIGGENDE\";SANN}", kErrMacroUnknownCommand},
        {"{INFO-SETT \"TOPPTEKST-VENSTRE\";\"Budsjett\"}", kErrMacroUnknownCommand},
        {"{INFO-SETT \"TILPASS-SIDER\";\"ALT-PA-EN-SIDE\"}", kErrMacroUnknownCommand},
        // No such setting, a value that is not one of the setting's words,
        // an element index on a setting without elements.
        {"{INFO-SETT \"INGENTING\";SANN}", kErrFontNotSet},
        {"{INFO-SETT \"NULLVISNING\";\"KANSKJE\"}", kErrFontNotSet},
        {"{INFO-SETT \"KONTROLLPANEL[2]\";USANN}", kErrFontNotSet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Boxes().clear();
        EXPECT_EQ(Do(c.line), c.error);
        EXPECT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Now(), shown_);
    }
    EXPECT_NE(LastBoxText().find("{INFO-SETT}"), std::string::npos) << LastBoxText();
    // The refusal stays with its command: the next one, without arguments, runs.
    EXPECT_EQ(Do("{VINDU-PA}"), 0) << LastBoxText();
    // Arguments after the last the command takes are dropped.
    EXPECT_EQ(Do("{INFO-SETT \"ARKFANER\";USANN;}"), 0) << LastBoxText();
    EXPECT_EQ(Now().tabs, 0);
    EXPECT_EQ(Do("{INFO-SETT \"ARKFANER\";SANN;1}"), 0) << LastBoxText();
    EXPECT_EQ(Now().tabs, 1);
}

}  // namespace
