// An add-in a user attaches from Verktøy > Tilleggsprogram: its @function
// used in a formula, its macro command run from a macro typed into cells,
// then the add-in detached from the same page. The formula that used it
// then shows an error rather than the old value, and attaching the add-in
// again brings the value back.
#include "app/tests/session_steps.h"

#include "commands/macro/interp.h"
#include "core/addin/host.h"
#include "core/addin/tests/addin_fixture.h"
#include "display/paint/celltext.h"

namespace {

struct AddinSession : SessionSteps {
    void SetUp() override {
        SessionSteps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(addin.ok()) << "TSTADDIN.DLL is built beside the tests";
    }
    void TearDown() override {
        if (main.Running()) AddinDetachAll(kScopeProgram);
        SessionSteps::TearDown();
    }
    // Verktøy, then its last item (T is Tegne's letter too).
    void AddinPage() {
        main.KeyDown(VK_MENU);
        main.KeyUp(VK_MENU);
        main.PressKey('E', 'e');
        Press(VK_UP);
        Press(VK_RETURN);
        ASSERT_NE(Page(), 0);
        ASSERT_EQ(Text(Page()), "Tilleggsprogram");
    }
    // Verktøy > Tilleggsprogram: the add-in attached by its typed name.
    void Attach(const char* typed) {
        AddinPage();
        Type(typed);
        Press(VK_RETURN);
        ASSERT_EQ(Page(), 0) << ErrorBoxText();
    }
    static std::string Shown(const char* cell) {
        CellText t;
        if (!CellTextGet(testsupport::CellAt(cell), 9, 0, &t)) return "";
        return std::string(t.text, static_cast<size_t>(t.length));
    }

    addintest::TestAddin addin{"TSTADDIN"};
};

TEST_F(AddinSession, AFormulaThatUsedADetachedAddinShowsAnError) {
    GoTo("B1");
    Entry("21");
    Attach("tstaddin");
    ASSERT_EQ(AddinAttachedCount(kScopeProgram), 1);

    GoTo("A1");
    Entry("@ADDINCALL(\"TDOUBLE\",B1)+1");
    EXPECT_EQ(At("A1"), "F@ADDINCALL(\"TDOUBLE\",B1)+1=43");
    GoTo("B1");
    Entry("50");
    EXPECT_EQ(At("A1"), "F@ADDINCALL(\"TDOUBLE\",B1)+1=101") << "the formula follows its input";

    // The add-in's macro command from a macro in cells.
    GoTo("H1");
    Entry("{TSTORE 7}{HOYRE}");
    NameRange("\\k", "h1");
    Ctrl('K');
    Settle();
    EXPECT_EQ(ErrorBoxText(), "");
    EXPECT_EQ(addin.Probe(addintest::kProbeStored), 7u) << "the command ran with its argument";
    Shot("s2_addin_attached.png");

    AddinPage();
    Type("TSTADDIN.DLL");
    ClickControl(104);   // Fjern
    ASSERT_EQ(Page(), 0) << ErrorBoxText();
    ASSERT_EQ(AddinAttachedCount(kScopeProgram), 0);

    GoTo("B1");
    Entry("60");
    EXPECT_EQ(At("A1"), "F@ADDINCALL(\"TDOUBLE\",B1)+1=ERR") << "no value without the add-in";
    EXPECT_EQ(Shown("A1"), "ERR");
    Shot("s2_addin_detached.png");

    Attach("tstaddin");
    GoTo("B1");
    Entry("70");
    EXPECT_EQ(At("A1"), "F@ADDINCALL(\"TDOUBLE\",B1)+1=141");
}

}  // namespace

namespace {

// An attached add-in's @function is typed by its own name, like a built-in
// one, shows as typed, and follows its input; a name no add-in registered
// stays in the edit line as a mistake.
TEST_F(AddinSession, AnAddinFunctionIsTypedByItsOwnName) {
    GoTo("B1");
    Entry("21");
    Attach("tstaddin");

    GoTo("A1");
    Entry("@tdouble(B1)+1");
    EXPECT_EQ(At("A1"), "F@TDOUBLE(B1)+1=43");
    GoTo("B1");
    Entry("50");
    EXPECT_EQ(At("A1"), "F@TDOUBLE(B1)+1=101") << "the formula follows its input";

    GoTo("A2");
    Entry("@NOSUCHFN(B1)");
    EXPECT_EQ(At("A2"), "") << "an unknown name is refused";
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
}

}  // namespace
