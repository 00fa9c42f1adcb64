// Add-in commands in macros on the running program: a macro attaches the
// test add-in by name, runs the command the add-in registered with its
// arguments on the value stack, and detaches it again; the lines the add-in
// page records play back the same way.
#include <gtest/gtest.h>

#include <string>

#include "calc/engine/valstack.h"
#include "commands/tests/macro_fixture.h"
#include "core/addin/host.h"
#include "core/addin/tests/addin_fixture.h"

namespace {

struct AddinMacro : macrotest::MacroTest {
    void SetUp() override {
        MacroTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(addin.ok()) << "TSTADDIN.DLL is built beside the tests";
    }
    void TearDown() override {
        AddinDetachAll(kScopeProgram);
        MacroTest::TearDown();
    }
    // The lines as a macro named MAC from A1 down, run to its end.
    void RunLines(std::initializer_list<const char*> lines) {
        Macro(0, 0, lines);
        Name("MAC", 0, 0);
        Run("MAC");
    }

    addintest::TestAddin addin{"TSTADDIN"};
};

}  // namespace

TEST_F(AddinMacro, AMacroAttachesTheAddinRunsItsCommandWithArgumentsAndDetachesIt) {
    int depth = ValDepth();
    RunLines({"{TILLEGG-LAST \"TSTADDIN\"}", "{TSTORE 2;3;4}", "{tstore 10}", "{TILLEGG-KJOR \"TSTADDIN\"}"});
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    EXPECT_EQ(addin.Probe(addintest::kProbeRuns), 2u);
    EXPECT_EQ(addin.Probe(addintest::kProbeStored), 10u) << "the second run took its one argument";
    EXPECT_EQ(addin.Probe(addintest::kProbeTerms), 1u);
    EXPECT_EQ(AddinAttachedCount(kScopeProgram), 0);
    EXPECT_EQ(ValDepth(), depth);
}

TEST_F(AddinMacro, AnAddinCommandTakesItsFirstArgumentsAndTheRestAreDropped) {
    struct Case {
        const char* line;
        uint32_t stored;   // what TSTORE summed
        bool error;        // the macro stops with an error box
    };
    // TSTORE takes one to three numbers.
    const Case cases[] = {
        {"{TSTORE 1;2;3}", 6, false},
        {"{TSTORE 1;2;3;4;5}", 6, false},
        {"{TSTORE}", 0, true},
        {"{NOSUCHCOMMAND 1}", 0, true},
    };
    for (const Case& c : cases) {
        Boxes().clear();
        int depth = ValDepth();
        RunLines({"{TILLEGG-LAST \"TSTADDIN\"}", c.line});
        EXPECT_EQ(!Boxes().empty(), c.error) << c.line;
        if (!c.error) {
            EXPECT_EQ(addin.Probe(addintest::kProbeStored), c.stored) << c.line;
        }
        EXPECT_EQ(ValDepth(), depth) << c.line;
        AddinDetachAll(kScopeProgram);
    }
}

TEST_F(AddinMacro, TheRemoveAllCommandAndAnAddinOutsideTheInstalledFoldersAreAsThePageHasThem) {
    RunLines({"{TILLEGG-LAST \"TSTADDIN\"}", "{TILLEGG-DIALOG}"});
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(AddinAttachedCount(kScopeProgram), 0);
    RunLines({"{TILLEGG-LAST \"Z:\\tmp\\TSTADDIN.DLL\"}"});
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().front().find("Bare installerte"), std::string::npos) << Boxes().front();
    EXPECT_EQ(AddinAttachedCount(kScopeProgram), 0);
}
