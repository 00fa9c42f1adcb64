// Stil > Standardvalg shows the sheet's zero display in its field, so an OK
// that changes something else leaves it as it was; a text typed there is
// what zeros show from then on, and the page opened again shows it.
#include "app/tests/session_steps.h"

#include "model/attrs/fmtcmds.h"
#include "model/views/viewquery.h"

namespace {

struct DefaultsZero : SessionSteps {
    static std::string ZeroLabel() {
        char text[kZeroLabelMax + 1] = {};
        return GlobalZeroLabelGet(ModelPaneCurrentSheet(), text, sizeof text) > 0 ? text : "<none>";
    }
    std::string ZeroField() {
        char text[64] = {};
        GetDlgItemText(Page(), 111, text, sizeof text);
        return text;
    }
    void OpenDefaults() {
        Pick('S', 'T');
        ASSERT_NE(Page(), 0);
    }
};

TEST_F(DefaultsZero, TheFieldShowsTheSettingAndAnOkKeepsOrChangesIt) {
    Entry("0");
    OpenDefaults();
    EXPECT_EQ(ZeroField(), "0") << "zeros show as numbers";
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(ZeroLabel(), "<none>") << "an OK that changed nothing leaves zeros as numbers";

    OpenDefaults();
    Alt('N');
    Press(VK_END);
    Press(VK_BACK, 3);
    Type("null");
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    const std::string set = ZeroLabel();
    EXPECT_NE(set.find("null"), std::string::npos) << set;

    OpenDefaults();
    Shot("defaults_zero_page.png");
    EXPECT_EQ(ZeroField(), set);
    Press(VK_RETURN);
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    EXPECT_EQ(ZeroLabel(), set) << "opened again and confirmed, the text stays as it was";
}

}  // namespace
