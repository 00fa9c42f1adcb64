// Add-in @functions through the bridge and directly on the value stack,
// macro commands, and the client library's add-ins.
#include <string>
#include <vector>

#include "core/addin/tests/addin_fixture.h"
#include "core/app/errors.h"
#include "core/app/restext.h"

namespace {

using namespace addintest;

struct Arg {
    bool text;
    long double number;
    const char* s;
};
Arg N(long double v) { return {false, v, nullptr}; }
Arg S(const char* s) { return {true, 0, s}; }

// Runs an add-in @function on the arguments: the one value left.
Value Call(const char* name, const std::vector<Arg>& args) {
    Stack().clear();
    for (const Arg& a : args) {
        if (a.text) {
            Push(a.s);
        } else {
            Push(a.number);
        }
    }
    EXPECT_TRUE(AddinFunctionRunByName(name, static_cast<int>(args.size()))) << name;
    EXPECT_EQ(Stack().size(), 1u) << name;
    return Stack().empty() ? Value{} : Stack().back();
}

TEST_F(AddinTest, BridgedFunctionsTakeAndGiveEveryTypeLetter) {
    ASSERT_NE(LoadDriver(), nullptr);
    struct Case {
        const char* name;
        std::vector<Arg> args;
        long double number;
    } numbers[] = {
        {"TDOUBLE", {N(21)}, 42},               // real in, real out through a result buffer
        {"@tadd", {N(2), N(-5)}, -3},           // two 16-bit words, a 16-bit result
        {"TLEN", {S("hello")}, 5},              // a string in, a 32-bit result
        {"TNOT", {N(0)}, 1},                    // logicals from numbers
        {"TNOT", {S("true")}, 0},               // and from their words
        {"TSUMREFS", {N(1.5), N(2), N(3), N(1)}, 7.5},  // every argument by address
        {"TCOUNTED", {S("xyz")}, 3},            // a counted string
        {"TSUM", {N(1), N(2), N(3)}, 6},        // direct: works on the value stack
        {"TSUM", {N(4)}, 4},
    };
    for (const Case& c : numbers) {
        Value v = Call(c.name, c.args);
        EXPECT_EQ(v.kind, kAddinValueNumber) << c.name;
        EXPECT_FALSE(v.err) << c.name;
        EXPECT_EQ(v.number, c.number) << c.name;
    }
    EXPECT_EQ(Call("TJOIN", {S("ab"), S("cd")}).text, "abcd");
    EXPECT_EQ(Call("TSHOUT", {S("shout")}).text, "SHOUT");
}

TEST_F(AddinTest, BridgeRefusesWhatDoesNotFitWithoutCallingTheAddin) {
    ASSERT_NE(LoadDriver(), nullptr);
    struct Case {
        const char* what;
        const char* name;
        std::vector<Arg> args;
    } cases[] = {
        {"a string for an integer", "TADD", {S("x"), N(1)}},
        {"a number for a string", "TLEN", {N(3)}},
        {"a logical that is neither 0 nor 1", "TNOT", {N(2)}},
        {"too few arguments", "TADD", {N(1)}},
        {"fewer than a direct routine needs", "TSUM", {}},
    };
    for (const Case& c : cases) {
        Value v = Call(c.name, c.args);
        EXPECT_TRUE(v.err) << c.what;
    }
    // A long string is cut to fit 255 bytes with its terminator.
    std::string longText(300, 'a');
    EXPECT_EQ(Call("TLEN", {S(longText.c_str())}).number, 254);
    // An unknown name is not run at all.
    Stack().clear();
    EXPECT_FALSE(AddinFunctionRunByName("NOSUCH", 0));
}

TEST_F(AddinTest, MacroCommandsRunAndReportTheAddinsOwnText) {
    ASSERT_NE(LoadDriver(), nullptr);
    std::vector<std::string> commands = AddinNames(false, true);
    EXPECT_EQ(commands, (std::vector<std::string>{"TCMD", "TSTORE"}));
    EXPECT_EQ(AddinFunctionFind("TCMD"), nullptr);
    ErrCode shown = 1;
    g_addinHooks.statusShow = [](ErrCode) {};
    AddinNameEntry* cmd = AddinCommandFind("tcmd");
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(AddinCommandRun(5, cmd), 0);
    EXPECT_EQ(driver_.Probe(kProbeLastCommand), 5u);
    shown = AddinCommandRun(99, cmd);
    EXPECT_EQ(shown, static_cast<ErrCode>(-2));
    EXPECT_STREQ(AddinErrorText(), "bad argument");
}

TEST_F(AddinTest, ABuiltinAddinWhoseLibraryIsMissingIsNotTriedAgain) {
    AddinTableEntry* solver = AddinBuiltinByName("solver");
    ASSERT_NE(solver, nullptr);
    EXPECT_EQ(solver->state, kStateNotLoaded);
    EXPECT_EQ(AddinBuiltinByName("CW3PlusTranslate")->state, kStateUnavailable);
    // A name registered for it before its load: its use loads only that library.
    AddinNameEntry e;
    e.builtin = solver;
    e.kind = kNameBridge;
    e.types = "DD";
    ASSERT_EQ(AddinRegisterName("SOLVEIT", true, e), 1);
    EXPECT_TRUE(Call("SOLVEIT", {N(1)}).err);
    EXPECT_EQ(solver->state, kStateUnavailable);
    EXPECT_EQ(AddinLoad(solver), 3);
    EXPECT_TRUE(AddinLoadedList().empty());
    // Asked for by name, it is tried once more.
    EXPECT_EQ(AddinLoadByName("Solver"), static_cast<ErrCode>(-2));
    EXPECT_EQ(ErrMessageText(), "Tilleggsprogrammet SOLVER kunne ikke settes i gang.");
    EXPECT_EQ(AddinLoadByName("No such add-in"), kErrCannotLoad);
}

TEST_F(AddinTest, NamesOfTheAddinsThatComeWithTheProgramLoadThemOnUse) {
    ASSERT_EQ(ResTextLoadMain("QZWTXT1.RI"), kErrOk);
    AddinInstallBuiltins();
    AddinNameEntry* send = AddinCommandFind("POST-SEND");
    ASSERT_NE(send, nullptr);
    AddinTableEntry* routing = AddinBuiltinByName("Range Routing");
    EXPECT_EQ(send->builtin, routing);
    EXPECT_NE(AddinCommandFind("VERSJON-OPPDATER"), nullptr);
    // Its library is not there: the use fails in words, and the next use
    // tries the library again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(AddinCommandRun(0, send), static_cast<ErrCode>(-2));
        EXPECT_EQ(ErrMessageText(), "Tilleggsprogrammet RANGE ROUTING kunne ikke settes i gang.");
        EXPECT_EQ(routing->state, kStateUnavailable);
    }
    EXPECT_TRUE(AddinLoadedList().empty());
    ResTextFreeMain();
}

TEST_F(AddinTest, ClientAddinsRunThroughTheClientLibrary) {
    TestAddin client("TSTCLNT");
    ASSERT_TRUE(client.ok());
    AddinListEntry* e = nullptr;
    ASSERT_EQ(AddinLoadFile("TSTCLNT", true, &e), 0);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(LciReady());
    EXPECT_TRUE(e->flags & kEntryClient);
    EXPECT_EQ(client.Probe(kProbeInits), 1u);
    EXPECT_EQ(Call("TCLIENTSUM", {N(1), N(2)}).number, 30);
    AddinNameEntry* cmd = AddinCommandFind("TCLIENTCMD");
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(AddinCommandRun(7, cmd), 0);
    EXPECT_EQ(client.Probe(kProbeLastCommand), 7u);
    // On an invoke key it is run through the library; the run is left pending.
    AddinKeyAssign(e, 2);
    EXPECT_EQ(AddinInvokeKey(2), 0);
    EXPECT_EQ(client.Probe(kProbeRuns), 1u);
    EXPECT_EQ(LciPendingRun(), e->clientIndex);
    // The idle step continues it, and then it is done.
    LciIdle(0);
    EXPECT_EQ(client.Probe(kProbeRuns), 2u);
    EXPECT_EQ(client.Probe(kProbeLastInvoke), 5u);
    EXPECT_EQ(LciPendingRun(), -1);
    LciIdle(0);
    EXPECT_EQ(client.Probe(kProbeRuns), 2u);
    AddinEntryFree(e);
    EXPECT_EQ(client.Probe(kProbeTerms), 1u);
    EXPECT_FALSE(LciReady()) << "the client library goes with its last add-in";
    EXPECT_EQ(AddinFunctionFind("TCLIENTSUM"), nullptr);
    EXPECT_EQ(AddinInvokeKey(2), kErrAddinNoKey);
}

}  // namespace
