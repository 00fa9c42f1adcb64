// Verktøy > Tilleggsprogram on the running program: the test add-in typed
// into the page's field is attached and run, listed when the page opens
// again, detached by its name or with all others; each change is recorded
// as the macro line that does it, and a library outside the folders where
// add-ins are installed is refused with one error box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/glue/tests/page_fixture.h"
#include "commands/macro/recorder.h"
#include "core/addin/host.h"
#include "core/addin/tests/addin_fixture.h"
#include "platform/dos/dos.h"
#include "platform/kernel/system.h"

namespace {

constexpr uint16_t kAddinPage = 606;
constexpr int kNameField = 101;
constexpr int kAttachedList = 103;
constexpr int kDetachButton = 104;
constexpr int kDetachAllButton = 105;
constexpr int kBrowseButton = 106;

struct AddinPage : pagetest::PageTest {
    void SetUp() override {
        PageTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(addin.ok()) << "TSTADDIN.DLL is built beside the tests";
    }
    void TearDown() override {
        if (main.Running()) AddinDetachAll(kScopeProgram);
        PageTest::TearDown();
    }

    // Verktøy, then its last item (the letter T is Tegne's first).
    HWND OpenPage() {
        MenuPick("E");
        Press(VK_UP);
        Press(VK_RETURN);
        HWND dialog = PageWindow(kAddinPage);
        EXPECT_NE(dialog, 0);
        EXPECT_EQ(DlgModelessCount(), 1);
        return dialog;
    }
    static std::vector<std::string> Listed(HWND dialog) {
        std::vector<std::string> items;
        LRESULT n = SendDlgItemMessage(dialog, kAttachedList, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char item[128] = {};
            SendDlgItemMessage(dialog, kAttachedList, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
            // The list shows one blank item while it is empty.
            if (item[0] != ' ' && item[0] != 0) items.emplace_back(item);
        }
        return items;
    }
    // The texts of the error box that is up (its lines broken where they
    // fill it), which Enter then closes; empty when no box is up.
    std::string ErrorShown() {
        HWND box = GetActiveWindow();
        if (box == 0 || box == frame || box == PageWindow(kAddinPage)) return std::string();
        std::string texts;
        for (HWND w = GetWindow(box, GW_CHILD); w != 0; w = GetWindow(w, GW_HWNDNEXT)) texts += Text(w) + "|";
        Press(VK_RETURN);
        return texts;
    }
    // Types the name and attaches it with Enter (the default button).
    void AttachTyped(const std::string& name) {
        OpenPage();
        Type(name);
        Press(VK_RETURN);
    }
    static std::string Recorded() { return TranscriptExists() ? Transcript().text : std::string(); }

    addintest::TestAddin addin{"TSTADDIN"};
};

}  // namespace

TEST_F(AddinPage, TheTypedAddinIsAttachedRunListedAndDetachedWithItsLinesRecorded) {
    TranscriptCreate();
    RecorderSwitchOn();
    HWND dialog = OpenPage();
    EXPECT_EQ(Text(dialog), "Tilleggsprogram");
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kNameField));
    EXPECT_TRUE(Listed(dialog).empty());
    Type("tstaddin");
    Press(VK_RETURN);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(AddinAttachedNames(kScopeProgram), std::vector<std::string>{"TSTADDIN.DLL"});
    EXPECT_EQ(addin.Probe(addintest::kProbeInits), 1u);
    EXPECT_EQ(addin.Probe(addintest::kProbeLastInvoke), 6u) << "an attached add-in is run";

    dialog = OpenPage();
    EXPECT_EQ(Listed(dialog), std::vector<std::string>{"TSTADDIN.DLL"});
    Screenshot("addin_page.png");
    Type("TSTADDIN.DLL");
    Click(dialog, kDetachButton);
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(AddinAttachedNames(kScopeProgram).empty());
    EXPECT_EQ(addin.Probe(addintest::kProbeTerms), 1u) << "a detached add-in ends";

    using ::testing::HasSubstr;
    EXPECT_THAT(Recorded(), HasSubstr("{TILLEGG-LAST \"tstaddin\"}"));
    EXPECT_THAT(Recorded(), HasSubstr("{TILLEGG-KJOR \"TSTADDIN.DLL\"}"));
    RecorderSwitchOff();
}

TEST_F(AddinPage, FjernAlleDetachesEveryAddinAndRecordsItsCommand) {
    AttachTyped("TSTADDIN");
    ASSERT_EQ(AddinAttachedCount(kScopeProgram), 1);
    TranscriptCreate();
    RecorderSwitchOn();
    HWND dialog = OpenPage();
    Click(dialog, kDetachAllButton);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(AddinAttachedCount(kScopeProgram), 0);
    EXPECT_THAT(Recorded(), ::testing::HasSubstr("{TILLEGG-DIALOG}"));
    RecorderSwitchOff();

    // With none attached there is nothing to detach: one box says so.
    dialog = OpenPage();
    Alt('A');   // the button's letter presses it
    EXPECT_THAT(ErrorShown(), ::testing::HasSubstr("Ingen tilleggsprogrammer"));
    EXPECT_TRUE(Closed());
}

TEST_F(AddinPage, OnlyAddinsInstalledWithTheProgramAreAttached) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    // A name with a folder outside the program's and the add-in folder, a
    // name that no installed library has, and the attached one again.
    const Case cases[] = {
        {"Z:\\tmp\\TSTADDIN.DLL", "Bare installerte"},
        {"NOSUCHADDIN", "Bare installerte"},
    };
    for (const Case& c : cases) {
        AttachTyped(c.typed);
        EXPECT_THAT(ErrorShown(), ::testing::HasSubstr(c.shown)) << c.typed;
        EXPECT_TRUE(Closed()) << c.typed;
        EXPECT_EQ(AddinAttachedCount(kScopeProgram), 0) << c.typed;
    }
    AttachTyped("TSTADDIN");
    EXPECT_EQ(ErrorShown(), "");
    AttachTyped("TSTADDIN");
    EXPECT_THAT(ErrorShown(), ::testing::HasSubstr("allerede"));
    EXPECT_EQ(AddinAttachedCount(kScopeProgram), 1);
}

TEST_F(AddinPage, BlaGjennomPutsTheChosenLibraryIntoTheFieldForAttaching) {
    // The program's folder as drive D:, so that its path types plainly.
    ASSERT_EQ(DosMapDrive(3, KrnProgramDir()), 0);
    HWND dialog = OpenPage();
    Click(dialog, kBrowseButton);
    HWND chooser = GetActiveWindow();
    ASSERT_NE(chooser, dialog) << "the file dialog waits for a name";
    EXPECT_EQ(Text(chooser), "Last");
    for (char c : std::string("D:\\TSTADDIN.DLL")) {
        uint16_t vk = c == ':' ? VK_OEM_1 : c == '\\' ? VK_OEM_5 : c == '.' ? VK_OEM_PERIOD : static_cast<uint16_t>(c);
        main.PressKey(vk, static_cast<uint8_t>(c));
    }
    Press(VK_RETURN);
    ASSERT_EQ(GetActiveWindow(), dialog);
    char field[260] = {};
    GetDlgItemText(dialog, kNameField, field, sizeof field);
    EXPECT_NE(std::string(field).find("TSTADDIN.DLL"), std::string::npos) << field;
    // The chosen library lies in the program's folder: it is attached.
    Click(dialog, IDOK);
    EXPECT_EQ(ErrorShown(), "");
    EXPECT_TRUE(Closed());
    EXPECT_EQ(AddinAttachedNames(kScopeProgram), std::vector<std::string>{"TSTADDIN.DLL"});
}
