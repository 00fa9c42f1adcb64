// The journal table: a known sequence of calls is recorded through the
// formatting module's journal and read back by a small Python reader; the
// state-changing calls also keep the drawing state, the output calls draw
// nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "display/device/journaltable.h"
#include "display/device/tests/canvas.h"
#include "display/layer/fmtmodule.h"
#include "print/journal.h"

namespace {

// Sends the device's journal to memory for the length of one test. The services found at set-up
// are kept in saved_, because both this fixture and one of its tests replace them.
class DeviceJournal : public DeviceCanvas {
protected:
    void SetUp() override {
        DeviceCanvas::SetUp();
        saved_ = FmtModuleServicesGet();
        FmtModuleServices s = saved_;
        // Only this slot changes, in a copy of the current services, so the other slots stay as
        // the base fixture left them.
        s.journalWrite = JournalMemWrite;
        FmtModuleServicesSet(s);
        JournalClear();
        GfxDeviceSelect(0, 1);
    }
    void TearDown() override {
        // The device selection is turned back before the services, and the base fixture ends last
        // because its SetUp ran first.
        GfxDeviceSelect(1, 0);
        FmtModuleServicesSet(saved_);
        JournalClear();
        DeviceCanvas::TearDown();
    }
    FmtModuleServices saved_;
};

// Two tests share this sequence. A call changed here must also be changed in the expected listing,
// and in the state checks if it touches the transform or the attributes.
void KnownSequence() {
    GfxDeviceVector& v = GfxDevice();
    v.reset();
    v.translate(10, 20);
    v.scale(DevPt(2, 3), 1, 1);
    v.save();
    v.clipSet(0, 0, 50, 40);
    v.fillColour(129);
    v.fillColour(129);   // unchanged: not recorded again
    v.lineColour(255);
    v.lineStyle(-2);     // recorded, not applied
    v.pathBegin();
    v.moveTo(DevPt(1, 2));
    v.lineTo(DevPt(5, 2));
    v.lineTo(DevPt(5, 6));
    // Only the second argument shows in the listing, as "PathEnd 4".
    v.pathEnd(0, 4);
    v.rectangle(DevPt(0, 0), DevPt(8, 8), 1);
    // The negative coordinate checks that a sign survives recording and decoding.
    v.bezier(DevPt(1, 1), DevPt(2, 3), DevPt(-4, 5));
    DevTextAttrs attrs;
    attrs.font = 2;
    v.text(DevPt(3, 4), &attrs, "Sum");
    // The attributes are the same as for the text before, so the listing has one TextAttrs line
    // for both texts.
    v.text(DevPt(3, 9), &attrs, "Total");
    v.fillColour(129);   // a text forgets the attributes
    v.restore();
    v.pageNext();
    v.pageEnd();
}

// The whole decoded output is compared as one string, so a missing, extra or reordered record
// fails the test.
TEST_F(DeviceJournal, AKnownSequenceIsRecordedAsThePythonReaderDecodesIt) {
    if (std::system("python3 -c 0 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    KnownSequence();
    std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "device_journal.bin";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(JournalBytes()), static_cast<std::streamsize>(JournalSize()));
    // Error output is joined to the normal output, so a failing reader's message appears in the
    // assertion below.
    std::string command = "python3 " DEVICE_TESTS_DIR "/journal_reader.py " + file.string() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string decoded;
    char line[512];
    while (fgets(line, sizeof line, pipe) != nullptr) decoded += line;
    ASSERT_EQ(pclose(pipe), 0) << decoded;
    EXPECT_EQ(decoded,
              "Reset\n"
              "Translate 10 20\n"
              "Scale (2,3) 1 1\n"
              "Save\n"
              "ClipSet 0 0 50 40\n"
              "FillColour 129\n"
              "LineColour 255\n"
              "LineStyle -2\n"
              "PathBegin\n"
              "MoveTo (1,2)\n"
              "LineTo (5,2)\n"
              "LineTo (5,6)\n"
              "PathEnd 4\n"
              "Rectangle (0,0) (8,8) 1\n"
              "Bezier (1,1) (2,3) (-4,5)\n"
              "TextAttrs 2 0 255 0 0 0\n"
              "Text (3,4) 'Sum'\n"
              "Text (3,9) 'Total'\n"
              "FillColour 129\n"
              "Restore\n"
              "PageNext\n"
              "PageEnd\n");
}

TEST_F(DeviceJournal, TheStateFollowsTheJournalButNothingIsDrawn) {
    KnownSequence();
    EXPECT_EQ(Ink(), 0);
    // The scale came back with the restore; the translation stayed before it.
    EXPECT_EQ(Dev().g.t.kind, kDevKindScale);
    // The expected values are fixed-point: the 10 of translate(10, 20) and the 3 of DevPt(2, 3)
    // are each multiplied by kFixOne.
    EXPECT_EQ(Dev().g.t.tx, 10 * kFixOne);
    EXPECT_EQ(Dev().g.t.d, 3 * kFixOne);
    EXPECT_EQ(PaintAttrs().fillColour, 129);
    EXPECT_EQ(PaintAttrs().lineStyle, 1);   // the negative style was not applied
}

TEST_F(DeviceJournal, TheJournalIsEmptyWithoutTheFormattingModule) {
    // Default services replace the memory writer that SetUp installed; TearDown still restores
    // saved_.
    FmtModuleServicesSet(FmtModuleServices{});
    GfxDevice().reset();
    GfxDevice().point(DevPt(1, 1));
    EXPECT_EQ(JournalSize(), 0u);
}

}  // namespace
