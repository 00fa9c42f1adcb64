// Jobs to CUPS queues, against a private scheduler that this test starts.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/gdi/tests/private_cupsd.h"
#include "platform/kernel/profile.h"

namespace {

using namespace private_cupsd;
using CupsTest = PrivateCupsdTest;

TEST_F(CupsTest, AJobArrivesAsPdfTitledWithTheDocument) {
    HDC dc = CreateDC("PDF", "Laser_2_etg", "CUPS:Laser_2_etg", nullptr);
    ASSERT_NE(dc, 0);
    const char* doc = "C:\\REGNSKAP\\BUDSJETT.CW4";
    // The length goes in without the terminating zero, and the full path must come back unchanged
    // as the job title.
    ASSERT_GT(Escape(dc, STARTDOC, static_cast<int>(std::strlen(doc)), doc, nullptr), 0);
    TextOut(dc, 300, 300, "Budsjett", 8);
    Escape(dc, NEWFRAME, 0, nullptr, nullptr);
    EXPECT_EQ(Escape(dc, ENDDOC, 0, nullptr, nullptr), 1);
    DeleteDC(dc);
    std::string title;
    std::string data;
    ASSERT_TRUE(Captured(title, data)) << ReadFile(dir_ + "/log/error_log");
    EXPECT_EQ(title, doc);
    // A PDF file begins with these five characters, so the check does not depend on the page
    // contents.
    EXPECT_EQ(data.substr(0, 5), "%PDF-");
}

TEST_F(CupsTest, ATextJobArrivesAsItsText) {
    HDC dc = CreateDC("WINGEN", "Laser_2_etg", "CUPS:Laser_2_etg", nullptr);
    ASSERT_GT(Escape(dc, STARTDOC, 5, "Liste", nullptr), 0);
    // The first two bytes hold the length, low byte first: 14, for 7 letters and digits of the
    // first line, its line break of 2 and the 5 of the last. The array without its final zero is
    // 16 bytes, yet 14 is returned and the prefix must not reach the queue.
    const char raw[] = "\x0e\x00Linje 1\r\nSlutt";
    EXPECT_EQ(Escape(dc, PASSTHROUGH, sizeof raw - 1, raw, nullptr), 14);
    EXPECT_EQ(Escape(dc, ENDDOC, 0, nullptr, nullptr), 1);
    DeleteDC(dc);
    std::string title;
    std::string data;
    ASSERT_TRUE(Captured(title, data)) << ReadFile(dir_ + "/log/error_log");
    EXPECT_EQ(title, "Liste");
    EXPECT_EQ(data, "Linje 1\r\nSlutt");
}

TEST_F(CupsTest, AQueueThatIsNotThereFailsTheJobAndNoShellSeesItsName) {
    std::string marker = dir_ + "/out/shell-ran";
    // A shell given this name would run the part after the semicolon and create the marker file.
    std::string queue = "CUPS:x;touch " + marker;
    HDC dc = CreateDC("PDF", "x", queue.c_str(), nullptr);
    ASSERT_GT(Escape(dc, STARTDOC, 3, "Ark", nullptr), 0);
    Escape(dc, NEWFRAME, 0, nullptr, nullptr);
    // STARTDOC still succeeds for the missing queue; the failure shows up here as a negative
    // result.
    EXPECT_LT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);
    EXPECT_FALSE(Exists(marker));
}

TEST_F(CupsTest, TheQueuesJoinTheDevicesOfWinIni) {
    EXPECT_TRUE(GdiSyncCupsDevices());
    char value[80] = {};
    GetProfileString("devices", "Laser_2_etg", "", value, sizeof value);
    EXPECT_STREQ(value, "PDF,CUPS:Laser_2_etg");
    EXPECT_FALSE(GdiSyncCupsDevices()) << "nothing new the second time";
    // Removing the queue is a change again, so the next sync returns true and drops its entry
    // while the PDF Printer entry stays.
    ASSERT_EQ(Wait(Spawn({"/usr/sbin/lpadmin", "-x", "Laser_2_etg"}, false)), 0);
    EXPECT_TRUE(GdiSyncCupsDevices());
    GetProfileString("devices", "Laser_2_etg", "", value, sizeof value);
    EXPECT_STREQ(value, "");
    GetProfileString("devices", "PDF Printer", "", value, sizeof value);
    EXPECT_STREQ(value, "PDF,SPOOL:");
}

}  // namespace
