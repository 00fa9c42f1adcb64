// The dialog actions of the file and new-file dialogs and the document
// information, driven through a trigger's controls as the toolkit hands
// them over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/glue/tests/fake_controls.h"
#include "commands/glue/triggers.h"
#include "core/app/config.h"
#include "core/files/openfiles.h"
#include "files/tests/workbook_fixture.h"
#include "testsupport/full_start.h"

namespace {

using gluetest::FakeControls;

// Every test starts the whole program and waits until it has settled, so the actions work on real
// files and configuration. GoogleTest calls TearDown after a skipped or failed SetUp too, so
// FullStartEnd also runs when no start came about.
struct Triggers : ::testing::Test {
    void SetUp() override {
        if (!testsupport::HaveProgramFiles()) GTEST_SKIP() << "program files not built";
        testsupport::FullStartPrepare([](int) {}, wstest::StopWhenIdle);
        ASSERT_EQ(testsupport::FullStart(), 0);
        wstest::Settle();
    }
    void TearDown() override { testsupport::FullStartEnd(); }
};

// The fields are stored by position and not by kind number: the fourth text goes to kind 0 and the
// fifth to kind 4, which is the one action 1796 shows again.
TEST_F(Triggers, DocumentInformationKeepsWhatWasTypedAndShowsTheRevisions) {
    FakeControls fields(5);
    fields.texts = {"Budsjett", "Drift", "lønn; reiser", "Foreløpig", "Første utkast"};
    EXPECT_EQ(FrameDialogAction(1795, fields), 1);
    DocPropsBlock* block = FileGetDocProps(FileCurrent());
    ASSERT_NE(block, nullptr);
    const std::pair<uint16_t, const char*> stored[] = {
        {1, "Budsjett"}, {2, "Drift"}, {3, "lønn; reiser"}, {0, "Foreløpig"}, {4, "Første utkast"}};
    for (const auto& [kind, text] : stored) EXPECT_EQ(block->text[DocPropTextIndex(kind)], text) << kind;
    EXPECT_TRUE(FileIsModified(FileCurrent()));

    FakeControls revisions(1);
    EXPECT_EQ(FrameDialogAction(1796, revisions), 1);
    EXPECT_EQ(revisions.texts[0], "Første utkast");

    // An emptied field clears its text; a trigger with fewer controls is
    // read no further than it goes.
    FakeControls two(2);
    // Only the first two kinds are written this time. The empty second field reaches the store as
    // a null text and reads back as "", while kind 3 keeps its earlier value.
    two.texts = {"Ny tittel", ""};
    EXPECT_EQ(FrameDialogAction(1795, two), 1);
    EXPECT_EQ(block->text[DocPropTextIndex(1)], "Ny tittel");
    EXPECT_EQ(block->text[DocPropTextIndex(2)], "");
    EXPECT_EQ(block->text[DocPropTextIndex(3)], "lønn; reiser");
}

TEST_F(Triggers, TemplateEntriesHideTheirFileBehindAHundredBlanks) {
    std::string entry = TemplateListEntry("Reiseregning", "C:\\MALER\\REISE.CT4");
    EXPECT_EQ(entry, "Reiseregning" + std::string(100, ' ') + "REISE.CT4");
    EXPECT_EQ(TemplateNameOfEntry(entry.c_str()), "REISE.CT4");
    // The X after 99 blanks sets the count back to zero, so no gap is found and the name is empty.
    // With 104 the gap is complete at the hundredth blank and the other four are skipped.
    EXPECT_EQ(TemplateNameOfEntry(("T" + std::string(99, ' ') + "X.CT4").c_str()), "");
    EXPECT_EQ(TemplateNameOfEntry(("T" + std::string(104, ' ') + "X.CT4").c_str()), "X.CT4");

    // The list's choice becomes a path in the configured template directory.
    IniPutString("config", "template_directory", "D:\\MALER");
    // Control 0 is the field that receives the path and control 1 the list.
    FakeControls c(2);
    c.lists[1] = {entry};
    c.chosen[1] = 0;
    EXPECT_EQ(FrameDialogAction(1779, c), 1);
    EXPECT_EQ(c.texts[0], "D:\\MALER\\REISE.CT4");
    c.chosen[1] = -1;
    EXPECT_EQ(FrameDialogAction(1779, c), 1);
    EXPECT_EQ(c.texts[0], "");

    // A template browsed from a folder of its own is found there.
    FakeControls browsed(2);
    // Action 1794 reads the path from control 1 and fills list 0, whereas 1779 reads its choice
    // from list 1; hence the entries are carried over to a second set of controls.
    browsed.texts = {"", "E:\\ARKIV\\FAKTURA.CT4"};
    EXPECT_EQ(FrameDialogAction(1794, browsed), 0);
    ASSERT_EQ(browsed.lists[0].size(), 1u);
    FakeControls chosen(2);
    chosen.lists[1] = browsed.lists[0];
    chosen.chosen[1] = 0;
    EXPECT_EQ(FrameDialogAction(1779, chosen), 1);
    EXPECT_EQ(chosen.texts[0], "E:\\ARKIV\\FAKTURA.CT4");
}

TEST_F(Triggers, WithoutALastTemplateThePlainWorksheetBoxIsSet) {
    IniPutString("config", "masterset_file", "");
    FakeControls c(2);
    EXPECT_EQ(FrameDialogAction(1793, c), 1);
    EXPECT_TRUE(c.lists[0].empty());
    EXPECT_EQ(c.values[1], 1);

    IniPutString("config", "masterset_file", "D:\\MALER\\REISE.CT4");
    FakeControls d(2);
    EXPECT_EQ(FrameDialogAction(1793, d), 1);
    ASSERT_EQ(d.lists[0].size(), 1u);
    EXPECT_EQ(TemplateNameOfEntry(d.lists[0][0].c_str()), "REISE.CT4");
    // The action leaves the box alone when it lists a template, so this is still the value the
    // controls began with.
    EXPECT_EQ(d.values[1], 0);
    // 1792: the next new file is a plain worksheet.
    EXPECT_EQ(FrameDialogAction(1792, d), 0);
    // The "x" and the default "?" differ from the expected text, so an untouched buffer or a
    // missing entry does not pass for a stored empty one.
    char text[16] = "x";
    IniGetString("config", "masterset_file", "?", text, sizeof text);
    EXPECT_STREQ(text, "");
}

TEST_F(Triggers, AGalleryAnswerOutsideTheGalleryChoosesNothing) {
    EXPECT_EQ(GalleryStyleOfListAnswer(3, 14), 3);
    EXPECT_EQ(GalleryStyleOfListAnswer(0x1203, 14), 3);   // only the low byte counts
    EXPECT_EQ(GalleryStyleOfListAnswer(0xFF, 14), -1);    // nothing chosen
    // 14 styles are numbered 0 to 13.
    EXPECT_EQ(GalleryStyleOfListAnswer(14, 14), -1);
    EXPECT_EQ(GalleryStyleOfListAnswer(200, 14), -1);
}

TEST_F(Triggers, ClosingAFileNoOpenFileHasIsAnError) {
    FakeControls c(1);
    c.texts[0] = "D:\\NOSUCH.CW4";
    EXPECT_EQ(FrameDialogAction(1761, c), 0);
    EXPECT_EQ(FileCount(), 1);
}

}  // namespace
