// Ny fil's actions through a trigger's controls: what the page shows of a
// template, and the new worksheet made from it, which carries the
// template's contents under a name of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/glue/filecmds.h"
#include "commands/glue/framemethod.h"
#include "commands/glue/tests/fake_controls.h"
#include "commands/glue/triggers.h"
#include "core/app/config.h"
#include "core/app/errors.h"
#include "files/tests/workbook_fixture.h"

namespace {

using gluetest::FakeControls;
using wstest::At;

struct NewFile : wstest::WorkbookTest {
    void SetUp() override {
        WorkbookTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::filesystem::create_directories(root / "MALER");
        IniPutString("config", "template_directory", "");
        IniPutString("config", "masterset_file", "");
    }
    // A template of one sheet with two cells and, when given, its title
    // and comments; the program is left with one empty file.
    void MakeTemplate(const char* path, const char* title, const char* comments) {
        FileId n = OnlyFile();
        Enter(At(0, 0), "Reise");
        Enter(At(1, 0), "+2*21");
        if (title) {
            ASSERT_EQ(FileSetDocProp(n, 1, title), 0);
        }
        if (comments) {
            ASSERT_EQ(FileSetDocProp(n, 0, comments), 0);
        }
        ASSERT_EQ(DocSaveFile(n, path, {}), 0);
        ASSERT_EQ(WorksheetEraseAll(), 0);
    }
    static std::string Config(const char* key) {
        char text[160] = {};
        IniGetString("config", key, "?", text, sizeof text);
        return text;
    }
};

TEST_F(NewFile, ThePageShowsTheTemplatesTitleCommentsAndName) {
    MakeTemplate("D:\\MALER\\REISE.CT4", "Reiseregning", "Fylles ut etter hver reise");
    EXPECT_EQ(TemplateTitleOf("D:\\MALER\\REISE.CT4"), "Reiseregning");

    FakeControls info(3);
    info.texts[0] = "D:\\MALER\\REISE.CT4";
    EXPECT_EQ(FrameDialogAction(1778, info), 1);
    EXPECT_EQ(info.texts[1], "Fylles ut etter hver reise");
    EXPECT_EQ(info.texts[2], "REISE.CT4");

    // No template chosen: a blank in each.
    info.texts = {"", "x", "y"};
    EXPECT_EQ(FrameDialogAction(1778, info), 1);
    EXPECT_EQ(info.texts[1], " ");
    EXPECT_EQ(info.texts[2], " ");
}

TEST_F(NewFile, ATemplateWithoutATitleIsListedAsUntitled) {
    struct Case {
        const char* what;
        const char* path;
        const char* title;
        std::string shown;
    } cases[] = {
        {"no title", "D:\\MALER\\TOM.CT4", nullptr, "<Ikke navngitt>"},
        {"a file that holds no properties", "D:\\MALER\\GAMMEL.CW3", "Tittel", "<Ikke navngitt>"},
        {"a long title", "D:\\MALER\\LANG.CT4", "Budsjett for avdelingene i region nord og region sør 1995",
         "Budsjett for avdelingene i region nord og reg"},
        {"no such file", "D:\\MALER\\BORTE.CT4", nullptr, "<Ikke navngitt>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) != "no such file") MakeTemplate(c.path, c.title, nullptr);
        EXPECT_EQ(TemplateTitleOf(c.path), c.shown);
    }
}

TEST_F(NewFile, ANewFileFromATemplateHasItsContentsUnderANameOfItsOwn) {
    MakeTemplate("D:\\MALER\\REISE.CT4", "Reiseregning", nullptr);
    std::vector<uint8_t> before = Bytes("MALER/REISE.CT4");

    FakeControls ok(2);
    ok.texts[0] = "D:\\MALER\\REISE.CT4";
    EXPECT_EQ(FrameDialogAction(1777, ok), 1);
    FileId n = FileCurrent();
    EXPECT_EQ(wstest::Cells(n), (std::map<std::string, std::string>{{"0:0:0", "L'Reise"}, {"0:1:0", "F2*21=42"}}));
    std::string path = FileGetPath(n);
    EXPECT_NE(path.find("FILE0001"), std::string::npos) << path;
    EXPECT_EQ(path.find("MALER"), std::string::npos) << path;
    EXPECT_FALSE(FileIsModified(n));
    EXPECT_EQ(Config("template_directory"), "D:\\MALER");
    EXPECT_EQ(Config("masterset_file"), "D:\\MALER\\REISE.CT4");

    // A second one from the same template is named apart from the first,
    // though neither is on disk yet.
    EXPECT_EQ(FrameDialogAction(1777, ok), 1);
    EXPECT_NE(std::string(FileGetPath(FileNumberAt(FileCount() - 1))), path);

    // Saving the new file leaves the template as it was.
    Enter(At(0, 1, FileFirstSheet(n)), "7");
    ASSERT_EQ(DocSaveFile(n, nullptr, {}), 0);
    EXPECT_EQ(Bytes("MALER/REISE.CT4"), before);
}

TEST_F(NewFile, AFailedTemplateLeavesNothingAndTheSettingsAsTheyWere) {
    IniPutString("config", "masterset_file", "D:\\MALER\\REISE.CT4");
    int files = FileCount();
    FakeControls ok(2);
    ok.texts[0] = "D:\\MALER\\BORTE.CT4";
    EXPECT_EQ(FrameDialogAction(1777, ok), kFrameMethodErrorCurrent);
    EXPECT_EQ(g_errCurrent.code, kErrFileNoFile);
    EXPECT_EQ(FileCount(), files);
    EXPECT_EQ(Config("masterset_file"), "D:\\MALER\\REISE.CT4");
}

// With the plain-worksheet box set (or no template chosen) OK makes a plain
// worksheet, and the next new file will be one too.
TEST_F(NewFile, ThePlainWorksheetBoxMakesAPlainFile) {
    MakeTemplate("D:\\MALER\\REISE.CT4", nullptr, nullptr);
    IniPutString("config", "masterset_file", "D:\\MALER\\REISE.CT4");
    for (bool box : {true, false}) {
        SCOPED_TRACE(box ? "box set" : "nothing chosen");
        int files = FileCount();
        FakeControls ok(2);
        ok.texts[0] = box ? "D:\\MALER\\REISE.CT4" : "";
        ok.values[1] = box ? 1 : 0;
        EXPECT_EQ(FrameDialogAction(1777, ok), 1);
        EXPECT_EQ(FileCount(), files + 1);
        EXPECT_TRUE(wstest::Cells(FileCurrent()).empty());
        EXPECT_EQ(Config("masterset_file"), "");
    }
}

}  // namespace
