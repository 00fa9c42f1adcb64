// The File menu's print pages on the running program: Sideoppsett puts the
// header, footer, margins, titles and what prints into the file's page
// set-up as one command that undo takes back; Skriv ut runs the print job
// through the display's graphic-playback entry for the printer, a file or
// the preview; Skriveroppsett makes the printer chosen current.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/glue/tests/page_fixture.h"
#include "commands/glue/triggers.h"
#include "display/layer/fmtmodule.h"
#include "model/attrs/layer.h"
#include "platform/win.h"

namespace {

// The print job's entry as the display calls it, seen by the tests.
struct JobCall {
    uint16_t destination;
    uint16_t attribute;
    uint16_t count;
    uint16_t extra;
    uint16_t variant;
    std::vector<RangeRecord> ranges;   // the print ranges as the job found them
};
std::vector<JobCall> g_jobs;

int16_t JobSeen(uint16_t c, uint16_t attribute, uint16_t count, uint16_t extra, uint16_t variant) {
    JobCall call{c, attribute, count, extra, variant, {}};
    if (const FmtLayerRecord* layer = FmtLayerCurrent()) {
        for (int i = 0; i < kFmtPrintRangeSlots && layer->printRanges[i] != nullptr; ++i) {
            call.ranges.push_back(*layer->printRanges[i]);
        }
    }
    g_jobs.push_back(call);
    return -2;
}

struct PrintPages : pagetest::PageTest {
    void Undo() { MenuPick("RA"); }
    void Retype(char letter, const std::string& text) {
        Alt(letter);
        Press(VK_END);
        Press(VK_BACK, 12);
        Type(text);
    }
    static FmtLayerRecord& Layer() { return *FmtLayerCurrent(); }
    static uint16_t Word(uint32_t offset) { return FmtPageWord(Layer().page, offset); }
    static uint8_t Byte(uint32_t offset) { return Layer().page.bytes[offset]; }
    static bool Checked(HWND dialog, int id) { return SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0) == 1; }
    static std::string Field(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }
};

TEST_F(PrintPages, PageSetupPutsHeaderFooterAndMarginsAndUndoTakesThemBack) {
    HWND dialog = Open(532, "FD");
    EXPECT_EQ(Text(dialog), "Sideoppsett");
    EXPECT_EQ(Field(dialog, 104), "");
    EXPECT_EQ(Field(dialog, 119), "0.50in");
    // Typed and put in by the insert buttons, each into the field that
    // last had the focus.
    Type("side ");
    Click(dialog, 113);
    Click(dialog, 105);
    Click(dialog, 115);
    Click(dialog, 106);
    Click(dialog, 114);
    Alt('B');
    Type("av ");
    Click(dialog, 116);
    Retype('O', "1in");
    Retype('V', "2cm");
    Screenshot("print_page_setup.png");
    Press(VK_RETURN);
    ASSERT_TRUE(Closed()) << ErrorText();
    EXPECT_STREQ(Layer().header, "side #|@|^");
    EXPECT_STREQ(Layer().footer, "av +");
    EXPECT_EQ(Word(FmtPage::kMarginTop), 1000);
    EXPECT_EQ(Word(FmtPage::kMarginLeft), 787);
    EXPECT_EQ(Word(FmtPage::kMarginBottom), 550);

    dialog = Open(532, "FD");
    EXPECT_EQ(Field(dialog, 104), "side #");
    EXPECT_EQ(Field(dialog, 105), "@");
    EXPECT_EQ(Field(dialog, 106), "^");
    EXPECT_EQ(Field(dialog, 119), "1.00in");
    Press(VK_ESCAPE);

    Undo();
    EXPECT_STREQ(Layer().header, "");
    EXPECT_STREQ(Layer().footer, "");
    EXPECT_EQ(Word(FmtPage::kMarginTop), 500);
    EXPECT_EQ(Word(FmtPage::kMarginLeft), 500);
}

// The job's entry replaced by one that keeps its arguments.
struct PrintRuns : PrintPages {
    FmtModuleServices saved;
    void SetUp() override {
        PrintPages::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        g_jobs.clear();
        saved = FmtModuleServicesGet();
        FmtModuleServices seen = saved;
        seen.printJobRun = JobSeen;
        FmtModuleServicesSet(seen);
    }
    void TearDown() override {
        FmtModuleServicesSet(saved);
        PrintPages::TearDown();
    }
    static std::string RangeText(const RangeRecord& r) {
        return std::to_string(AddrColumn(r.start)) + "," + std::to_string(AddrRow(r.start)) + ".." +
               std::to_string(AddrColumn(r.end)) + "," + std::to_string(AddrRow(r.end));
    }
};

TEST_F(PrintRuns, OkPrintsTheRangeTypedWithItsPagesAndCopies) {
    HWND dialog = Open(533, "FS");
    EXPECT_EQ(Text(dialog), "Skriv ut");
    EXPECT_EQ(Field(dialog, 104), "1");
    EXPECT_EQ(Field(dialog, 106), "9999");
    EXPECT_EQ(Field(dialog, 108), "1");
    Retype('O', "a1..c3");
    Retype('F', "2");
    Retype('T', "3");
    Retype('K', "2");
    Screenshot("print_print.png");
    Press(VK_RETURN);
    ASSERT_TRUE(Closed()) << ErrorText();
    ASSERT_EQ(g_jobs.size(), 1u);
    EXPECT_EQ(g_jobs[0].destination, 0) << "the printer";
    EXPECT_EQ(g_jobs[0].attribute, 127);
    EXPECT_EQ(g_jobs[0].count, 1);
    EXPECT_EQ(g_jobs[0].extra, 0);
    EXPECT_EQ(g_jobs[0].variant, 0);
    ASSERT_EQ(g_jobs[0].ranges.size(), 1u);
    EXPECT_EQ(RangeText(g_jobs[0].ranges[0]), "0,0..2,2");
    EXPECT_EQ(Layer().pageNumbers[0], 2);
    EXPECT_EQ(Layer().pageNumbers[1], 3);
    EXPECT_EQ(Layer().pageNumbers[3], 2);
    EXPECT_EQ(ErrorText(), "");
}

TEST_F(PrintRuns, ToAFileAndThePreviewAreTheJobsOtherDestinations) {
    Open(533, "FS");
    Check('I');
    Press(VK_RETURN);
    ASSERT_TRUE(Closed()) << ErrorText();
    Open(533, "FS");
    Alt('V');
    ASSERT_TRUE(Closed()) << ErrorText();
    ASSERT_EQ(g_jobs.size(), 2u);
    EXPECT_EQ(g_jobs[0].destination, 1) << "a print file";
    EXPECT_EQ(g_jobs[1].destination, 0xFFFF) << "the preview";
}

}  // namespace
