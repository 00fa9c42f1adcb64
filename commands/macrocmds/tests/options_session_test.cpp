// A user's session with the set-information command: settings typed as a
// macro into cells, named with Område > Navn and run with their Ctrl keys,
// change the window and the sheet's settings as their pages and toggles
// do, and a second macro puts them back.
#include "app/tests/session_steps.h"

#include "commands/macro/interp.h"
#include "display/views/windowview.h"
#include "model/attrs/fmtcmds.h"
#include "model/views/viewquery.h"

namespace {

struct OptionSession : SessionSteps {
    static std::string ZeroLabel() {
        char text[600] = {};
        return GlobalZeroLabelGet(ModelPaneCurrentSheet(), text, sizeof text) > 0 ? text : "<none>";
    }
};

TEST_F(OptionSession, SettingsTypedAsAMacroHideTheTabsAndScrollBarsAndSetZeroDisplay) {
    GoTo("H1");
    Entry("{INFO-SETT \"ARKFANER\";USANN}{INFO-SETT \"RULLEFELT\";USANN}", VK_DOWN);
    Entry("{INFO-SETT \"NULLVISNING\";\"TEKST\"}{INFO-SETT \"NULLTEKST\";\"null\"}");
    GoTo("H5");
    Entry("{INFO-SETT ARKFANER;SANN}{INFO-SETT RULLEFELT;SANN}{INFO-SETT NULLVISNING;NULL}");
    NameRange("\\t", "h1");
    NameRange("\\j", "h5");
    GoTo("A1");
    Entry("0");

    const WindowView* view = WindowViewCurrent();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->sheetTabs, 1);
    ASSERT_EQ(view->scrollBars, 1);
    Ctrl('T');
    Settle();
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(view->sheetTabs, 0);
    EXPECT_EQ(view->scrollBars, 0);
    EXPECT_EQ(ZeroLabel(), "\"null");
    Shot("options_session_hidden.png");

    Ctrl('J');
    Settle();
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(view->sheetTabs, 1);
    EXPECT_EQ(view->scrollBars, 1);
    EXPECT_EQ(ZeroLabel(), "<none>");
    Shot("options_session_shown.png");
}

}  // namespace
