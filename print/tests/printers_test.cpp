// The printer the program chooses, the driver it binds and what it learns
// from it: printer strings from WIN.INI and the configuration file, the
// printer list, device modes, papers, copies, the printer's class, and a
// print job that the abort dialog stops.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/app/config.h"
#include "core/app/mainloop.h"
#include "display/classic/tests/classic_fixture.h"
#include "display/paint/paintctx.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/printer.h"
#include "platform/gdi/tests/private_cupsd.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/system.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"
#include "print/print.h"
#include "print/printclass.h"
#include "print/printers.h"
#include "print/printjob.h"
#include "print/fmthelpers.h"
#include "testsupport/shell_output.h"

namespace {
// The printer string as the program shows it: its own texts' set.
std::string Connect(const std::string& device, const std::string& port) { return device + FmtTextById(3689) + port; }

// The list is a run of NUL-ended strings, and the walk steps over each string and its NUL. It
// stops at used or at an empty string, so the second NUL of a closing pair adds no entry: "ab",
// NUL, "c", NUL, NUL with used 5 gives "ab" at 0 and "c" at 3, then stops at 5. The last entry
// must end in a NUL, since strlen does not look at used.
std::vector<std::string> Strings(const char* list, int used) {
    std::vector<std::string> out;
    for (int i = 0; i < used && list[i] != 0; i += static_cast<int>(std::strlen(list + i)) + 1) out.emplace_back(list + i);
    return out;
}

// Reads the same key that SetUp clears, so what comes back is what the test or PrinterSelectString
// put there. A missing key reads as empty.
std::string Stored() {
    char v[128] = {};
    IniGetString("Printer", "DefaultPrt", "", v, sizeof v);
    return v;
}

// Puts the choice of printer, the WIN.INI sections and the job's page into a known state before
// each test. The tests share these through the profile and PrintJob(), so one that plants another
// device or setting must leave it where SetUp or TearDown clears it, or remove it itself.
class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        FormatModuleTexts();
        ASSERT_EQ(IniLoad(nullptr), 0);
        PrinterForget();
        IniPutString("Printer", "DefaultPrt", "");
        WriteProfileString("windows", "device", "PDF Printer,PDF,SPOOL:");
        // A null key deletes the whole section, so devices planted by an earlier test are gone.
        // The list test compares the complete list and would fail on a leftover.
        WriteProfileString("devices", nullptr, nullptr);
        WriteProfileString("devices", "PDF Printer", "PDF,SPOOL:");
        WriteProfileString("devices", "PostScript Printer", "PS,SPOOL:");
        // Two ports on one device and one on the next let the tests tell a change of port from a
        // change of device. The order of these writes is the order the list test expects.
        WriteProfileString("devices", "Laser", "TESTPRN,LPT1:,LPT2:");
        WriteProfileString("devices", "Farge", "TESTPRN,COM1:");
        PrintJob().page = FmtPageLayout{};
        FmtPageLayoutDefault(&PrintJob().page);
        // Element 3 holds the number of copies: DevModeFromSettings carries it into dmCopies, and
        // the driver's set-up dialog writes its answer back here.
        PrintJob().pageNumbers[3] = 1;
    }
    // A null value removes one key, a null key the whole section. TESTPRN goes as a whole because
    // tests plant copies, technology and dialog answers there, and the default device is written
    // back because tests replace it or blank it.
    void TearDown() override {
        PrinterForget();
        WriteProfileString("devices", "Laser", nullptr);
        WriteProfileString("devices", "Farge", nullptr);
        WriteProfileString("TESTPRN", nullptr, nullptr);
        WriteProfileString("windows", "device", "PDF Printer,PDF,SPOOL:");
    }
};

// ---- choosing the printer ----

TEST_F(PrinterTest, ThePrinterComesFromTheStoredStringOrTheDefaultEntry) {
    // 72 letters and the 8 characters of " i LPT1:" make 80, the length asserted below. The device
    // is listed in [devices], so the expected -1 comes from the length and not from an unknown
    // name.
    const std::string longDevice(72, 'D');
    WriteProfileString("devices", longDevice.c_str(), "TESTPRN,LPT1:");
    const std::string fourteen = Connect("Laser", "LPT1:").substr(0, 14);
    // The result tells three outcomes apart: 1 when a printer was chosen, 0 when there is no
    // default entry to fall back on, and -1 when an entry is incomplete or too long. With 0 and -1
    // the current string is left empty.
    struct Case {
        const char* what;
        std::string stored;
        std::string windowsDevice;
        int result;
        std::string current;   // the printer string afterwards
    } cases[] = {
        {"the stored string names a listed device", Connect("Laser", "LPT2:"), "PDF Printer,PDF,SPOOL:", 1,
         Connect("Laser", "LPT2:")},
        {"nothing stored: the default entry, spaces after its commas", "", "Farge, TESTPRN, COM1: ekstra", 1,
         Connect("Farge", "COM1:")},
        {"a device [devices] lacks falls back to the default entry", Connect("Borte", "LPT1:"), "Laser,TESTPRN,LPT1:",
         1, Connect("Laser", "LPT1:")},
        {"a default entry without commas", "", "Laser", -1, ""},
        {"a default entry with one comma", "", "Laser,TESTPRN", -1, ""},
        {"no default entry", "", "", 0, ""},
        {"a bare device name prints on its first port", "Laser", "", 1, Connect("Laser", "LPT1:")},
        {"a device and port too long for a printer string", longDevice + " i LPT1:", "", -1, ""},
        {"a driver name too long for its field", "", "Laser,ABCDEFGHIJKLMNOP,LPT1:", -1, ""},
        {"a stored value of 14 characters is a name like any other", Connect("Farg", "COM1:"), "Laser,TESTPRN,LPT1:", 1,
         Connect("Farg", "COM1:")},
    };
    // Farg must be listed, or the 14-character case would fall back to Laser. The length holds
    // while the connecting text takes five bytes: 4 for Farg, 5 for the text and 5 for COM1: make
    // 14.
    WriteProfileString("devices", "Farg", "TESTPRN,COM1:");
    ASSERT_EQ(Connect("Farg", "COM1:").size(), 14u);
    ASSERT_EQ((longDevice + " i LPT1:").size(), 80u);
    (void)fourteen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the printer of the previous case would still be chosen, and a case
        // expecting an empty string could see it. Both sources are then written before the
        // selection reads them.
        PrinterForget();
        IniPutString("Printer", "DefaultPrt", c.stored.c_str());
        WriteProfileString("windows", "device", c.windowsDevice.c_str());
        EXPECT_EQ(PrinterSelectString(nullptr), c.result);
        EXPECT_EQ(std::string(PrinterStringCurrent()), c.current);
        if (c.result == 1) {
            EXPECT_EQ(Stored(), c.current) << "the choice is stored";
        }
    }
    // TearDown knows only Laser and Farge, so the devices planted here are removed here.
    WriteProfileString("devices", longDevice.c_str(), nullptr);
    WriteProfileString("devices", "Farg", nullptr);
}

// Handles and pointers are compared rather than contents: choosing the same string again has to
// leave the bound module and the device mode block in place, so that a pointer a caller holds
// stays good. Changing only the port, with the same device and driver, drops the block.
TEST_F(PrinterTest, ChoosingTheSamePrinterAgainKeepsItsDriverAndDeviceMode) {
    ASSERT_EQ(PrinterSelectString(Connect("Laser", "LPT1:").c_str()), 1);
    HINSTANCE module = PrinterDriverBind(nullptr, false);
    ASSERT_NE(module, 0);
    EXPECT_EQ(PrinterSetupMode(), 3);
    DEVMODE* mode = DevModeCurrent();
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(PrinterSelectString(Connect("Laser", "LPT1:").c_str()), 1);
    EXPECT_EQ(DevModeCurrent(), mode);
    EXPECT_EQ(PrinterDriverBind(nullptr, false), module);
    ASSERT_EQ(PrinterSelectString(Connect("Laser", "LPT2:").c_str()), 1);
    EXPECT_EQ(DevModeCurrent(), nullptr) << "another port is another printer";
}

// A bad driver name does not stop the choice of printer: PrinterSelectString still answers 1 for
// the listed device, and the refusal shows only when the driver is bound. Code that has chosen a
// printer must therefore still check PrinterDriverBind for 0.
TEST_F(PrinterTest, DriversLoadOnlyByPlainNameFromTheProgramDirectory) {
    for (const char* driver : {"../TESTPRN", "/tmp/TESTPRN", "C:\\TESTPRN", "TEST.PRN", "NOSUCH"}) {
        SCOPED_TRACE(driver);
        PrinterForget();
        // The entry is rewritten for each name so that binding through [devices] meets the same
        // name as the direct load above it.
        WriteProfileString("devices", "Laser", (std::string(driver) + ",LPT1:").c_str());
        EXPECT_EQ(PrinterDriverLoad(driver), 0);
        ASSERT_EQ(PrinterSelectString(Connect("Laser", "LPT1:").c_str()), 1);
        EXPECT_EQ(PrinterDriverBind(nullptr, false), 0);
    }
    // Even the driver itself, named by its path, is not loaded.
    std::string path = std::string(KrnProgramDir()) + "/TESTPRN";
    // The driver's path is tried in both forms, with slashes and as a DOS path where Z: stands for
    // the root, so /a/TESTPRN becomes Z:\a\TESTPRN.
    std::string dosPath = "Z:" + path;
    for (char& ch : dosPath) ch = ch == '/' ? '\\' : ch;
    for (const std::string& named : {path, dosPath}) {
        SCOPED_TRACE(named);
        EXPECT_EQ(PrinterDriverLoad(named.c_str()), 0);
    }
    // The plain name loads, which shows that the two paths above were turned down for their form
    // and not because the driver is absent.
    EXPECT_NE(PrinterDriverLoad("TESTPRN"), 0);
}

// No printer is selected here; FmtPrinterSetup works from the stored string alone and keeps the
// device part. It takes a string with another connecting word, as in "Laser on LPT1:", and a bare
// device name, while a device that [devices] lacks leaves the name empty.
TEST_F(PrinterTest, TheFormatLayerMeasuresAgainstTheStoredPrinterWhenNoneIsChosen) {
    struct Case {
        std::string stored;
        const char* name;   // what the page set-up measures against afterwards
    } cases[] = {
        {Connect("Laser", "LPT1:"), "Laser"},
        {"Laser on LPT1:", "Laser"},
        {Connect("Borte", "LPT1:"), ""},
        {"L", "L"},   // one character: nothing to cut
        {Connect("Farg", "COM1:"), "Farg"},   // 14 characters name a printer too
        {"", ""},
        {"Laser", "Laser"},
    };
    WriteProfileString("devices", "L", "TESTPRN,LPT1:");
    WriteProfileString("devices", "Farg", "TESTPRN,COM1:");
    ASSERT_EQ(Connect("Farg", "COM1:").size(), 14u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        PrinterForget();
        IniPutString("Printer", "DefaultPrt", c.stored.c_str());
        FmtPageLayout page;
        FmtPageLayoutDefault(&page);
        // The answer is 1 even when no printer was found, so only the name tells whether there is
        // one to measure against.
        EXPECT_EQ(FmtPrinterSetup(&page), 1);
        EXPECT_STREQ(FmtPrinterSetupName(), c.name);
    }
    WriteProfileString("devices", "L", nullptr);
    WriteProfileString("devices", "Farg", nullptr);
}

// ---- the printer list ----

TEST_F(PrinterTest, TheListHoldsEveryPortOfEveryDeviceAndIsCutAtAWholeEntry) {
    // A device gives one entry for each of its ports, in the order of [devices]. Laser with LPT1:
    // and LPT2: therefore takes places 2 and 3, counted from 0.
    char list[512] = {};
    int used = PrinterListGet(list, sizeof list);
    ASSERT_GT(used, 0);
    std::vector<std::string> entries = Strings(list, used);
    EXPECT_EQ(entries, (std::vector<std::string>{Connect("PDF Printer", "SPOOL:"), Connect("PostScript Printer", "SPOOL:"),
                                                 Connect("Laser", "LPT1:"), Connect("Laser", "LPT2:"),
                                                 Connect("Farge", "COM1:")}));
    EXPECT_EQ(list[used - 1], 0);

    // Room for two entries with their NULs and three bytes more: the closing NUL fits, but the
    // third entry does not. With a connecting text of five bytes that is 23 + 30 + 3 = 56. The
    // third entry must be left out whole, not cut in the middle.
    const int room = static_cast<int>(entries[0].size() + 1 + entries[1].size() + 1) + 3;
    char small[128];
    // Filled with a letter so that the NULs checked below can only have been written by the call.
    std::memset(small, 'x', sizeof small);
    int cut = PrinterListGet(small, room);
    EXPECT_EQ(Strings(small, cut), (std::vector<std::string>{entries[0], entries[1]}));
    EXPECT_EQ(small[cut - 1], 0);
    EXPECT_EQ(small[cut - 2], 0) << "a double NUL ends the cut list";
    // Five bytes hold no entry at all, so nothing is counted.
    EXPECT_EQ(PrinterListGet(small, 5), 0);

    // An impossible start value shows that the call wrote the index. In the first call the index
    // is the answer, the place of the current printer; in the second, with kPrinterStringProperty,
    // the text of the entry comes back in the buffer.
    intptr_t at = -5;
    ASSERT_EQ(PrinterSelectString(Connect("Laser", "LPT2:").c_str()), 1);
    EXPECT_EQ(PrinterListIndex(0, &at, nullptr, 0), 0);
    EXPECT_EQ(at, 3);
    char text[kPrinterStringBytes] = {};
    EXPECT_EQ(PrinterListIndex(kPrinterStringProperty, &at, text, sizeof text), 0);
    EXPECT_EQ(std::string(text), Connect("Laser", "LPT2:"));
}

// The chosen device is still there but its port is gone, so revalidation keeps the device and
// moves to its last port, LPT3:, rather than to its first. When the device itself is gone the
// answer is 0 and the current string becomes empty.
TEST_F(PrinterTest, APortThatLeavesWinIniGivesTheDevicesLastPort) {
    WriteProfileString("devices", "Laser", "TESTPRN,LPT1:,LPT2:,LPT3:");
    ASSERT_EQ(PrinterSelectString(Connect("Laser", "LPT2:").c_str()), 1);
    WriteProfileString("devices", "Laser", "TESTPRN,LPT1:,LPT3:");
    // The section name travels as an integer, the way a message parameter would carry it. The
    // change is reported before PrinterRevalidate is asked. Further down 0 names no section and
    // the removal is noticed all the same.
    PrinterIniChanged(reinterpret_cast<intptr_t>("devices"));
    EXPECT_EQ(PrinterRevalidate(), 1);
    EXPECT_EQ(std::string(PrinterStringCurrent()), Connect("Laser", "LPT3:"));
    EXPECT_STREQ(PrinterPortName(), "LPT3:");
    WriteProfileString("devices", "Laser", nullptr);
    PrinterIniChanged(0);
    EXPECT_EQ(PrinterRevalidate(), 0);
    EXPECT_STREQ(PrinterStringCurrent(), "");
}

// An entry with only a driver name still gives one line, with INGEN in place of the port. An
// unknown device gives 0 and the mark 0xFF in the first byte, so the buffer must not be read as a
// string after that answer.
TEST_F(PrinterTest, PortEntriesOfADeviceWithoutPortsAndOfAnUnknownOne) {
    WriteProfileString("devices", "Plotter", "TESTPRN");
    char buffer[128] = {};
    int n = PrinterPortEntries("Plotter", buffer, sizeof buffer);
    EXPECT_EQ(Strings(buffer, n), (std::vector<std::string>{Connect("Plotter", "INGEN")}));
    EXPECT_EQ(PrinterPortEntries("Borte", buffer, sizeof buffer), 0);
    // The cast is needed where char is signed: the byte would compare as -1 and not as 0xFF.
    EXPECT_EQ(static_cast<uint8_t>(buffer[0]), 0xFF);
    // Plotter and its NUL fill the 8 bytes exactly, which leaves nothing for the connecting text
    // and the port.
    EXPECT_EQ(PrinterPortEntries("Plotter", buffer, 8), 0) << "no room for even the device";
    WriteProfileString("devices", "Plotter", nullptr);
}

// ---- device modes, papers and copies ----

int16_t PageWord(uint32_t offset) { return static_cast<int16_t>(FmtPageWord(PrintJob().page, offset)); }
// Values are cut to 16 bits here and PageWord reads them back as signed, so only -32768 to 32767
// survive the round trip. The largest width these tests expect, 16533, fits.
void PagePut(uint32_t offset, int v) { FmtPageWordPut(&PrintJob().page, offset, static_cast<uint16_t>(v)); }

// The page is in thousandths of an inch and the device mode in tenths of a millimetre. A width of
// 8280 is 210.3 mm against A4's 210.0, and 11700 is 297.2 mm against 297.0, both within 0.4. A
// width of 6000 is 152.4 mm, which gives 1524 for the user paper.
TEST_F(PrinterTest, PapersAreTakenBySizeWithinFourTenthsOfAMillimetre) {
    ASSERT_EQ(PrinterSelectString(Connect("Laser", "LPT1:").c_str()), 1);
    ASSERT_NE(PrinterDriverBind(nullptr, false), 0);
    struct Case {
        const char* what;
        int width, height;   // thousandths of an inch
        int paper;           // the paper number the device mode gets
        int userWidth;       // tenths of a millimetre, for the user paper
    } cases[] = {
        {"A4 exactly", 8268, 11693, DMPAPER_A4, 0},
        {"A4 within the tolerance", 8280, 11700, DMPAPER_A4, 0},
        {"Letter", 8500, 11000, DMPAPER_LETTER, 0},
        {"a size no paper has", 6000, 9000, DMPAPER_USER, 1524},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DEVMODE* m = DevModeCurrent();
        ASSERT_NE(m, nullptr);
        // A5 is not the answer to any case, so a paper number left untouched cannot pass for a
        // match.
        m->dmPaperSize = DMPAPER_A5;
        PagePut(FmtPage::kPageWidth, c.width);
        PagePut(FmtPage::kPageHeight, c.height);
        DevModePaperFromSize(m, &PrintJob().page);
        EXPECT_EQ(m->dmPaperSize, c.paper);
        if (c.paper == DMPAPER_USER) {
            EXPECT_EQ(m->dmPaperWidth, c.userWidth);
        }
    }
}

// The width goes through whole dots and is cut, not rounded: 2480 x 1000 / 300 is 8266.7 and
// becomes 8266, not the 8268 of exact A4. The scale is a percentage applied to that: 50 gives
// 4133, 200 gives 16533, and 1 gives 82 from 82.67.
TEST_F(PrinterTest, ThePaperOfTheContextFillsThePageSetUpAndTheDeviceModeScaleCounts) {
    ASSERT_EQ(PrinterSelectString(Connect("Laser", "LPT1:").c_str()), 1);
    ASSERT_NE(PrinterDriverBind(nullptr, false), 0);
    struct Case {
        int scale;
        int width;   // thousandths of an inch, of A4's 2,480 dots at 300 per inch
    } cases[] = {{100, 8266}, {50, 4133}, {200, 16533},
                 {1, 82}};   // 1000 x 300 dots passes 16 bits on the way
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        DEVMODE* m = DevModeCurrent();
        m->dmPaperSize = DMPAPER_A4;
        // A driver heeds a DEVMODE field only when its bit in dmFields is set, so without these
        // two the scale and paper set here need not count.
        m->dmFields |= DM_SCALE | DM_PAPERSIZE;
        m->dmScale = static_cast<int16_t>(c.scale);
        HDC ic = CreateIC("TESTPRN", "Laser", "LPT1:", m);
        ASSERT_NE(ic, 0);
        bool changed = false;
        EXPECT_EQ(PageMetricsFromDevice(ic, &PrintJob().page, &changed), 1);
        EXPECT_EQ(PageWord(FmtPage::kPageWidth), c.width);
        // A paper taken from the driver stands in the page as its negated number.
        EXPECT_EQ(PagePaperNumber(PrintJob().page), -DMPAPER_A4);
        DeleteDC(ic);
    }
    // Without a context the call reports failure, and the changed flag may be null there.
    EXPECT_EQ(PageMetricsFromDevice(0, &PrintJob().page, nullptr), 0);
}

TEST_F(PrinterTest, PapersBinsAndQualityAreChosenByTheDriversNames) {
    ASSERT_EQ(PrinterSelectString(Connect("Laser", "LPT1:").c_str()), 1);
    // The driver must be bound and asked before its paper, bin and quality names can be used, and
    // the information context is made for the page that the selections below then alter.
    ASSERT_NE(PrinterInfoContext(&PrintJob().page), 0);
    char name[128] = {};
    PaperNameGet(name);
    EXPECT_STREQ(name, "Letter") << "the new file's letter paper";
    EXPECT_EQ(PaperSelectByName("A4"), 1);
    PaperNameGet(name);
    EXPECT_STREQ(name, "A4");
    // The same cut width as in the test above, since the size is read back from the context's
    // dots.
    EXPECT_EQ(PageWord(FmtPage::kPageWidth), 8266);
    EXPECT_EQ(PagePaperNumber(PrintJob().page), -DMPAPER_A4);
    EXPECT_EQ(PaperSelectByName("Papyrus"), 0);
    EXPECT_EQ(PageWord(FmtPage::kPageWidth), 8266) << "an unknown name changes nothing";

    EXPECT_EQ(BinSelectByName("Automatisk"), 1);
    char bin[48] = {};
    BinNameGet(bin);
    EXPECT_STREQ(bin, "Automatisk");
    EXPECT_EQ(BinSelectByName("Skuff 9"), 0);

    // PrintQualitySet answers 1 only for a change. A refused value and one already chosen both
    // give 0, so a caller cannot tell them apart by the answer.
    EXPECT_EQ(PrintQualitySet(-5), 0) << "below the driver's draft quality";
    EXPECT_EQ(PrintQualitySet(-2), 1);
    EXPECT_EQ(PrintQualitySet(-2), 0) << "already chosen";
}

// The limit itself still goes to the driver: at 5 of 5 copies dmCopies carries the number, at 6
// PrinterCopiesByDriver turns false and the program has to repeat the pages. The flag follows the
// latest DevModeFromSettings, so it must be read after that call.
TEST_F(PrinterTest, CopiesAboveTheDriversMaximumAreLeftToTheProgram) {
    // Planted before the driver is bound, so that the driver finds it when asked for its maximum.
    WriteProfileString("TESTPRN", "Laser.copies", "5");
    ASSERT_EQ(PrinterSelectString(Connect("Laser", "LPT1:").c_str()), 1);
    ASSERT_NE(PrinterDriverBind(nullptr, false), 0);
    EXPECT_EQ(PrinterMaxCopies(), 5);
    DEVMODE block;
    PrintJob().pageNumbers[3] = 5;
    ASSERT_EQ(DevModeFromSettings(&block, &PrintJob().page), 1);
    EXPECT_TRUE(PrinterCopiesByDriver());
    EXPECT_EQ(block.dmCopies, 5);
    PrintJob().pageNumbers[3] = 6;
    ASSERT_EQ(DevModeFromSettings(&block, &PrintJob().page), 1);
    EXPECT_FALSE(PrinterCopiesByDriver());
}

TEST_F(PrinterTest, TheDriversSetUpDialogTurnsThePageAndSetsTheCopies) {
    // Cleared first so that a landscape flag seen afterwards can only have come from the dialog.
    PrintJob().page.bytes[FmtPage::kFlags] &= static_cast<uint8_t>(~FmtPage::kFlagLandscape);
    EXPECT_EQ(PrinterSetupDialog(Connect("Laser", "LPT1:").c_str()), 1);
    EXPECT_NE(PrintJob().page.bytes[FmtPage::kFlags] & FmtPage::kFlagLandscape, 0);
    EXPECT_EQ(PrintJob().pageNumbers[3], 2);
    EXPECT_GT(PageWord(FmtPage::kPageWidth), PageWord(FmtPage::kPageHeight));

    WriteProfileString("TESTPRN", "Farge.setup", "cancel");
    // The dialog above left 2 copies; back at 1, the check after the cancelled dialog shows that
    // nothing was taken over from it.
    PrintJob().pageNumbers[3] = 1;
    EXPECT_EQ(PrinterSetupDialog(Connect("Farge", "COM1:").c_str()), 1) << "Avbryt is no error";
    EXPECT_EQ(PrintJob().pageNumbers[3], 1);
}

TEST_F(PrinterTest, ThePrinterContextAndItsCachedInformationContext) {
    ASSERT_EQ(PrinterSelectString(Connect("Laser", "LPT1:").c_str()), 1);
    HDC ic = PrinterInfoContext(&PrintJob().page);
    ASSERT_NE(ic, 0);
    EXPECT_EQ(PrinterInfoContext(&PrintJob().page), ic) << "the same key: the same context";
    // Turning the page changes the key of the cached context, so the next request has to cope with
    // a stale one. Only a usable context is asked for, not a different handle value.
    PrintJob().page.bytes[FmtPage::kFlags] ^= FmtPage::kFlagLandscape;
    EXPECT_NE(PrinterInfoContext(&PrintJob().page), 0);

    // The file name belongs to this one job. The port name is read both while the job's context is
    // open and after it is closed, because a file name left behind there would send the next job
    // astray.
    HDC dc = PrinterCreateDC(&PrintJob().page, "C:\\UT.PDF");
    ASSERT_NE(dc, 0);
    EXPECT_STREQ(PrinterPortName(), "LPT1:") << "the printer keeps its own port while a job prints to a file";
    PrinterJobClose(dc);
    EXPECT_STREQ(PrinterPortName(), "LPT1:");
    HDC again = PrinterCreateDC(&PrintJob().page, nullptr);
    ASSERT_NE(again, 0);
    PrinterJobClose(again);
    EXPECT_EQ(PrinterDCDelete(0), 1);
}

// ---- the printer's class ----

TEST(PrinterKindTest, TheClassFollowsTheTechnologyTheFontAndTheColours) {
    // PCL5 and PostScript settle the class by themselves. With plain PCL the font, the colours and
    // the device name are looked at in turn. The device name also decides when no technology is
    // given, but not when it is PDF: the same name gives kPrinterPcl in the first case and
    // kPrinterOther in the second.
    struct Case {
        const char* tech;
        const char* face;
        int colours;
        const char* device;
        int kind;
    } cases[] = {
        {"PCL5", nullptr, 2, "", kPrinterPcl5},
        {"PostScript", nullptr, 256, "", kPrinterPostScript},
        {"PCL", "Univers (WN)", 2, "", kPrinterPcl5},
        {"PCL", "Univers (WX)", 2, "", kPrinterPcl5},   // its 11th character does not count
        {"PCL", "Arial", 256, "", kPrinterColourPcl},
        {"PCL", "Arial", 2, "HP LaserJet Series II", kPrinterPcl},
        {"PCL", nullptr, 2, "Annen", kPrinterOther},
        {"PDF", nullptr, 256, "HP LaserJet Series II", kPrinterOther},
        {nullptr, nullptr, 256, "HP LaserJet Series II", kPrinterPcl},
        {nullptr, nullptr, 256, "Annen", kPrinterOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tech != nullptr ? c.tech : "(none)") + " " + (c.face != nullptr ? c.face : ""));
        EXPECT_EQ(PrinterKindFrom(c.tech, c.face, c.colours, c.device), c.kind);
    }
}

TEST_F(PrinterTest, TheClassOfARealPrinterContext) {
    // LoadLibrary answers a value below 32 on failure, so a plain test against 0 would miss
    // errors.
    ASSERT_GE(LoadLibrary("TESTPRN.DRV"), 32);
    struct Case {
        const char* driver;
        const char* tech;
        int kind;
        bool postScript;
    } cases[] = {
        {"TESTPRN", "PCL5", kPrinterPcl5, false},
        {"TESTPRN", "PCL", kPrinterPcl5, false},   // every face is scalable here
        {"TESTPRN", "none", kPrinterOther, false},
        {"PS", nullptr, kPrinterPostScript, true},
        {"PDF", nullptr, kPrinterOther, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + (c.tech != nullptr ? c.tech : ""));
        // The setting stays in the profile for the cases after it. PS and PDF carry no technology
        // here because they answer with their own, and TearDown drops the section.
        if (c.tech != nullptr) WriteProfileString("TESTPRN", "Laser.tech", c.tech);
        HDC dc = CreateIC(c.driver, "Laser", "LPT1:", nullptr);
        ASSERT_NE(dc, 0);
        EXPECT_EQ(PrinterKind(dc), c.kind);
        EXPECT_EQ(PrinterIsPostScript(dc), c.postScript);
        EXPECT_TRUE(PrinterIsColour(dc));
        DeleteDC(dc);
    }
}

// ---- fills and rules ----

TEST(PrinterFillTest, EmptyFillsAndSolidFillsInColourZeroDrawNothing) {
    // Without a bound context every fill that got past its checks would
    // reach the paint context's DC 0; these must not even get there.
    PaintAttrs().pattern = kPatternSolid;
    PaintAttrs().fillColour = 0;
    PrinterFillRect(0, 0, 10, 10);
    PrinterFillRect(0, 0, 0, 10);
    PrinterFillRect(0, 0, 10, 0);
    int x = 0, y = 0, w = 0, h = 0;
    // The corners come in reverse order, (50,40) to (10,20), and leave as a left top corner with a
    // size: 10, 20, then 50 - 10 = 40 and 40 - 20 = 20. The next rectangle begins at x = 100, the
    // clip's right edge, so nothing of it is left and the answer is false.
    PaintClipRequest(0, 0, 100, 100);
    EXPECT_TRUE(PrintClipRect(50, 40, 10, 20, &x, &y, &w, &h));
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{10, 20, 40, 20}));
    EXPECT_FALSE(PrintClipRect(100, 0, 150, 10, &x, &y, &w, &h));
    // The clip is shared state, so it is opened wide again for the tests that follow.
    PaintClipRequest(0, 0, 32767, 32767);
}

// ---- a print job and its abort dialog ----

std::vector<std::string> SpoolPdfs() {
    // CALCORA_HOME must be set, since a string cannot be made from a null pointer. A spool
    // directory that does not exist yet gives an empty list.
    std::string dir = std::string(std::getenv("CALCORA_HOME")) + "/SPOOL";
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.substr(n.size() - 4) == ".pdf") out.push_back(dir + "/" + n);
        }
        closedir(d);
    }
    return out;
}

// Answers -1 when pdfinfo is absent, fails or prints no page count, so a broken file cannot be
// taken for one with no pages. The path stands in single quotes and must not hold one itself.
int PdfPages(const std::string& path) {
    const std::string out =
        testsupport::ShellOutput("pdfinfo '" + path + "' 2>/dev/null | sed -n 's/^Pages: *//p'");
    int pages = -1;
    if (std::sscanf(out.c_str(), "%d", &pages) != 1) pages = -1;
    return pages;
}

class PrintJobAbortTest : public PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        UserReset();
        resources_ = LoadLibrary("QZWHEAP.DLL");
        ASSERT_GE(resources_, 32);
    }
    void TearDown() override {
        // gtest runs TearDown even after a failed SetUp, so only a handle that really came from a
        // successful load is freed.
        if (resources_ >= 32) FreeLibrary(resources_);
        PrinterTest::TearDown();
    }
    HINSTANCE resources_ = 0;
};

// The job goes through its usual steps in order: context, abort dialog, StartDoc, pages, EndDoc,
// close. Cancelling does not undo the page being drawn: PrinterNewFrame answers -1 for page 3, yet
// that page is in the document, and EndDoc must still be called to finish the file.
TEST_F(PrintJobAbortTest, AvbrytWhilePageThreeIsDrawnGivesAThreePageDocument) {
    struct Case {
        const char* how;
        void (*cancel)(HWND dialog);
    } cases[] = {
        {"a click on Avbryt",
         [](HWND d) { PostMessage(d, WM_COMMAND, IDCANCEL, MAKELPARAM(GetDlgItem(d, IDCANCEL), BN_CLICKED)); }},
        {"Esc in the dialog", [](HWND d) { PostMessage(GetDlgItem(d, IDCANCEL), WM_KEYDOWN, VK_ESCAPE, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::vector<std::string> before = SpoolPdfs();
        ASSERT_EQ(PrinterSelectString(Connect("PDF Printer", "SPOOL:").c_str()), 1);
        HDC dc = PrinterCreateDC(&PrintJob().page, nullptr);
        ASSERT_NE(dc, 0);
        // The job record names the context for as long as the job runs. It is set back to 0 after
        // the close, before the sheet area is asked about painting again.
        PrintJob().dc = dc;
        ASSERT_EQ(PrintAbortDialogOpen(dc), 0);
        HWND dialog = PrintAbortDialog();
        ASSERT_NE(dialog, 0);
        char shown[kPrinterStringBytes] = {};
        GetDlgItemText(dialog, 30, shown, sizeof shown);
        EXPECT_EQ(std::string(shown), Connect("PDF Printer", "SPOOL:"));
        HWND area = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20, 0, 0, 0, nullptr);
        EXPECT_EQ(PrintPaintRequest(area), 1) << "while the job prints a sheet area is only blanked";
        ASSERT_GT(PrinterStartDoc(dc), 0);
        int pages = 0;
        int last = 0;
        for (int page = 1; page <= 6; ++page) {
            TextOut(dc, 300, 300, "Side", 4);
            // The message is posted, not sent, so it waits in the queue. Only PrinterNewFrame runs
            // between here and the check of last, so it is there that the dialog gets the message
            // and the job learns that it was stopped.
            if (page == 3) c.cancel(dialog);
            last = PrinterNewFrame();
            // Counted before the break, so the page on which the job stopped is included.
            ++pages;
            if (last < 0) break;
        }
        EXPECT_EQ(last, -1);
        EXPECT_EQ(pages, 3);
        EXPECT_TRUE(PrintCancelled());
        EXPECT_EQ(PrintAbortDialog(), 0) << "Avbryt closed the dialog";
        EXPECT_FALSE(IsWindow(dialog));
        PrinterEndDoc(dc);
        PrinterJobClose(dc);
        PrintJob().dc = 0;
        EXPECT_EQ(PrintPaintRequest(area), 0) << "after it paints as always";
        DestroyWindow(area);
        std::vector<std::string> after = SpoolPdfs();
        ASSERT_EQ(after.size(), before.size() + 1);
        std::string made;
        for (const std::string& f : after) {
            // The directory is read in no fixed order, so the new file is found as the one name
            // missing from the earlier list, not as the last one.
            bool old = false;
            for (const std::string& b : before) old = old || b == f;
            if (!old) made = f;
        }
        EXPECT_EQ(PdfPages(made), 3);
    }
}

// ---- CUPS queues ----

using PrinterCupsTest = private_cupsd::PrivateCupsdTest;

// This fixture is not a PrinterTest, so the texts that Connect needs are loaded here and the
// earlier choice is forgotten by hand. The queue appears as a device whose port is CUPS: and its
// own name, and it can be chosen like a printer from WIN.INI.
TEST_F(PrinterCupsTest, ACupsQueueJoinsThePrinterList) {
    FormatModuleTexts();
    PrinterForget();
    PrinterIniChanged(reinterpret_cast<intptr_t>("devices"));
    char list[1024] = {};
    int used = PrinterListGet(list, sizeof list);
    std::vector<std::string> entries = Strings(list, used);
    bool found = false;
    for (const std::string& e : entries) found = found || e == Connect("Laser_2_etg", "CUPS:Laser_2_etg");
    EXPECT_TRUE(found);
    ASSERT_EQ(PrinterSelectString(Connect("Laser_2_etg", "CUPS:Laser_2_etg").c_str()), 1);
    EXPECT_STREQ(PrinterPortName(), "CUPS:Laser_2_etg");
    PrinterForget();
    WriteProfileString("devices", "Laser_2_etg", nullptr);
}

}  // namespace

// ---- the overwrite question ----

namespace {

// The menu runs against a scripted world: its texts are given by number and its keys come from a
// queue. A real file is put on disk because the question depends on whether the name exists.
class OverwriteMenuTest : public classictest::ClassicTest {
protected:
    void SetUp() override {
        ClassicTest::SetUp();
        world.texts = {{3404, "Avbryt"}, {3405, "La filen v\x01\x86re"}, {3406, "Overskriv"}, {3407, "Erstatt filen"}};
        path_ = std::string(std::getenv("CALCORA_HOME")) + "/UTSKRIFT.PDF";
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("%PDF-", f);
        std::fclose(f);
    }
    void TearDown() override {
        std::remove(path_.c_str());
        ClassicTest::TearDown();
    }
    // The program names files in DOS form: Z: is the root.
    std::string DosPath() const {
        std::string d = "Z:" + path_;
        for (char& ch : d) ch = ch == '/' ? '\\' : ch;
        return d;
    }
    std::string path_;
};

// A letter picks the item that begins with it. The pointer starts on Avbryt, so Right and Enter
// reach Overskriv. The caller has three answers to tell apart: stop, go on, and back to the file
// name.
TEST_F(OverwriteMenuTest, AnExistingFileAsksAndTheAnswerStopsOrOverwrites) {
    struct Case {
        std::initializer_list<KeyEvent> keys;
        int answer;
    } cases[] = {
        {{'a'}, -3},                  // Avbryt: stop
        {{'o'}, 0},                   // Overskriv: go on
        {{kKeyRight, kKeyEnter}, 0},
        {{kKeyEscape}, kMenuLeft},    // ask for the name again
    };
    for (const Case& c : cases) {
        // Keys left over from one case would answer the next one's menu.
        world.keys.clear();
        for (KeyEvent k : c.keys) world.keys.push_back(k);
        EXPECT_EQ(FmtFileOverwriteMenu(DosPath().c_str()), c.answer);
    }
    std::FILE* f = std::fopen(path_.c_str(), "rb");
    ASSERT_NE(f, nullptr) << "asking leaves the file as it was";
    std::fclose(f);
    world.keys.clear();
    world.keys.push_back('a');
    EXPECT_EQ(FmtFileOverwriteMenu((DosPath() + "X").c_str()), 0) << "a file that is not there: no question";
    // The key is still in the queue, which shows that no menu opened to read it.
    EXPECT_EQ(world.keys.size(), 1u);
}

}  // namespace

namespace {

// ---- samples ----

struct SampleCanvas {
    // Members are set up in the order they are declared, so the context and bitmap exist before
    // the bitmap is selected. Moving old above them would select handles not yet made.
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateBitmap(120, 40, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SampleCanvas() {
        RECT all{0, 0, 120, 40};
        HBRUSH white = CreateSolidBrush(0xFFFFFF);
        FillRect(dc, &all, white);
        DeleteObject(white);
    }
    ~SampleCanvas() {
        // GDI does not delete a bitmap that is still selected into a context, so the old one goes
        // back first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // The mask drops the high byte of the colour. A point outside the bitmap, for which GetPixel
    // answers all ones, therefore counts as white and not as ink.
    bool Ink(int x, int y) const { return (GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF; }
};

// The rectangle shrunk by 5 runs from 5 to 115. Each arrow takes the line width and five more, 3 +
// 5 = 8, so the start moves to 13 and the end to 107. In arrows, 1 stands for the start, 2 for the
// end and 3 for both.
TEST(SampleTest, ArrowsShortenTheSampleLineByTheLineWidthAndFiveAtEachEnd) {
    struct Case {
        int arrows;
        int from, to;   // where the line runs, in the rectangle 0-120 shrunk by 5
    } cases[] = {{0, 5, 115}, {1, 13, 115}, {2, 5, 107}, {3, 13, 107}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrows);
        SampleCanvas canvas;
        FmtShapeSample s;
        s.lineWidth = 3;
        s.arrows = c.arrows;
        POINT a{}, b{};
        FmtDrawShapeSample(canvas.dc, RECT{0, 0, 120, 40}, s, &a, &b);
        EXPECT_EQ(a.x, c.from);
        EXPECT_EQ(b.x, c.to);
        EXPECT_TRUE(canvas.Ink(60, 20));
        EXPECT_FALSE(canvas.Ink(2, 20)) << "nothing outside the shrunk rectangle";
    }
}

TEST(SampleTest, AFilledBoxKeepsFifteenFromTheEdgeAndTheLineSampleHasItsMarker) {
    SampleCanvas canvas;
    FmtShapeSample s;
    s.filled = true;
    s.fill = 0x0000FF;
    FmtDrawShapeSample(canvas.dc, RECT{0, 0, 120, 40}, s);
    // A point 10 from the edge lies outside the box, though it is inside the rectangle shrunk by 5
    // that a line would use.
    EXPECT_FALSE(canvas.Ink(10, 20));
    EXPECT_TRUE(canvas.Ink(60, 20));
    SampleCanvas marker;
    FmtDrawLineSample(marker.dc, RECT{0, 0, 120, 40}, 0, PS_SOLID, 0x00FF00, false);
    EXPECT_TRUE(marker.Ink(60, 20));
    EXPECT_FALSE(marker.Ink(20, 20)) << "only the marker";
}

}  // namespace

namespace {

TEST(NowTextTest, TheHeadersDateIsTodaysInTheLongInternationalForm) {
    DosDateRecord today{};
    DosGetDate(&today);
    char text[81];
    FmtNowText(text);
    std::string t = text;
    ASSERT_FALSE(t.empty());
    // The day is sought as plain digits, so a padded form such as 07 also matches 7, and the test
    // does not depend on the order of the date's parts.
    EXPECT_NE(t.find(std::to_string(today.day)), std::string::npos) << t;
    EXPECT_EQ(t.find('*'), std::string::npos) << "the date fits: " << t;
}

}  // namespace

namespace {

// ---- the printer's own fills and rules ----

class PrinterRuleTest : public PrinterTest {
protected:
    // Draws on a PostScript page printed to a file and answers the file.
    std::string PrintPage(void (*draw)()) {
        // The page goes to a file named as the port. The draw function is a plain function
        // pointer, so the lambdas passed in cannot capture anything and must reach the attributes
        // through PaintAttrs().
        std::string path = std::string(std::getenv("CALCORA_HOME")) + "/REGLER.PS";
        std::string dos = "Z:" + path;
        for (char& ch : dos) ch = ch == '/' ? '\\' : ch;
        HDC dc = CreateDC("PS", "PostScript Printer", dos.c_str(), nullptr);
        EXPECT_NE(dc, 0);
        EXPECT_GT(Escape(dc, STARTDOC, 6, "Regler", nullptr), 0);
        // The rule and fill functions take no context; they draw on the one bound here, so binding
        // has to come before draw and release before the context is deleted. The wide clip is the
        // one that counts as no clip.
        PaintContextBind(dc, kDevicePrinting);
        PaintClipRequest(0, 0, 32767, 32767);
        draw();
        Escape(dc, NEWFRAME, 0, nullptr, nullptr);
        PaintContextRelease();
        Escape(dc, ENDDOC, 0, nullptr, nullptr);
        DeleteDC(dc);
        // Read only after ENDDOC and DeleteDC, when the driver has finished writing the file.
        std::string text;
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            char buf[4096];
            size_t n = 0;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
            std::fclose(f);
        }
        std::remove(path.c_str());
        return text;
    }
};

TEST_F(PrinterRuleTest, BlackAndGreyFillsAndStraightRulesGoToThePrinterAsPatternRectangles) {
    std::string page = PrintPage([] {
        DrawAttrs& a = PaintAttrs();
        // The attributes are shared by all drawing, so they are reset before the few that matter
        // are set.
        a = DrawAttrs{};
        a.fillBackground = kPaletteWhite;
        a.pattern = kPatternSolid;
        a.fillColour = kPaletteBlack;
        PrinterFillRect(100, 200, 50, 30);
        a.pattern = 28;   // 30 per cent grey on white
        a.fillBackground = kPaletteWhite;
        PrinterFillRect(300, 200, 40, 20);
        a.lineColour = kPaletteBlack;
        a.lineStyle = 1;
        a.lineWidth = 0;
        PrinterLineRule(10, 500, 60, 500);
    });
    EXPECT_NE(page.find("setgray 100 200 50 30 rectfill"), std::string::npos) << page;
    // In PostScript 0 is black and 1 is white, so 30 per cent grey on white becomes 1 - 0.3 = 0.7.
    EXPECT_NE(page.find("0.7 setgray 300 200 40 20 rectfill"), std::string::npos);
    // Both ends of a rule are drawn, so 10 to 60 is 51 wide, and a line width of 0 still gives a
    // height of 1.
    EXPECT_NE(page.find("setgray 10 500 51 1 rectfill"), std::string::npos);
}

// Each drawing breaks one condition of the pattern path: the first is red, the second has a clip
// set, and the third slopes from 500 to 520. The fills must still reach the page, only without
// setgray.
TEST_F(PrinterRuleTest, UnderAClipOrInColourTheContextDrawsThemItself) {
    std::string page = PrintPage([] {
        DrawAttrs& a = PaintAttrs();
        a = DrawAttrs{};
        a.fillBackground = kPaletteWhite;
        a.pattern = kPatternSolid;
        a.fillColour = kPaletteRed;
        PrinterFillRect(100, 200, 50, 30);
        a.fillColour = kPaletteBlack;
        // The black box lies wholly inside this clip, ending at 340 and 220, so it is the presence
        // of a clip that matters and not whether it cuts anything.
        PaintClipRequest(0, 0, 1000, 1000);
        PrinterFillRect(300, 200, 40, 20);
        a.lineColour = kPaletteBlack;
        PrinterLineRule(10, 500, 60, 520);   // not straight
    });
    EXPECT_EQ(page.find("setgray"), std::string::npos) << "no pattern rectangle";
    EXPECT_NE(page.find("100 200 50 30 rectfill"), std::string::npos) << "drawn all the same";
    EXPECT_NE(page.find("300 200 40 20 rectfill"), std::string::npos);
}

}  // namespace
