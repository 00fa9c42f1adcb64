// The printer drivers through the entries the program binds by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "platform/screen/testapi.h"
#include "platform/user/testapi.h"
#include "platform/user/user.h"

namespace {

using ExtDeviceModeFn = int (*)(HWND, HINSTANCE, DEVMODE*, LPSTR, LPSTR, DEVMODE*, LPSTR, WORD);
using DeviceCapsFn = DWORD (*)(LPSTR, LPSTR, WORD, LPSTR, DEVMODE*);
using DeviceModeFn = void (*)(HWND, HINSTANCE, LPSTR, LPSTR);

// Runs the same checks on two printer drivers, PDF and PS, calling them only through entry points
// looked up by name. SetUp resets the window state, loads the driver and fills the three function
// pointers; TearDown undoes this in reverse. Current asks the driver for its stored device mode,
// which the tests compare before and after a change. Two of the tests count on that stored mode
// being A4 when they begin.
class DriverTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        UserReset();
        UserSetModalIdleHook(nullptr);
        lib_ = LoadLibrary((std::string(GetParam()) + ".DRV").c_str());
        // Values below 32 are LoadLibrary error codes. A fatal failure here skips the test body
        // but not TearDown, which therefore checks the handle again before freeing it.
        ASSERT_GE(lib_, 32);
        ext_ = reinterpret_cast<ExtDeviceModeFn>(GetProcAddress(lib_, "EXTDEVICEMODE"));
        caps_ = reinterpret_cast<DeviceCapsFn>(GetProcAddress(lib_, "DEVICECAPABILITIES"));
        old_ = reinterpret_cast<DeviceModeFn>(GetProcAddress(lib_, "DEVICEMODE"));
        ASSERT_NE(ext_, nullptr);
        ASSERT_NE(caps_, nullptr);
        ASSERT_NE(old_, nullptr);
    }
    void TearDown() override {
        UserSetModalIdleHook(nullptr);
        if (lib_ >= 32) FreeLibrary(lib_);
        UserReset();
    }
    DEVMODE Current() {
        DEVMODE m;
        EXPECT_EQ(ext_(0, lib_, &m, device_, port_, nullptr, nullptr, DM_OUT_BUFFER), IDOK);
        return m;
    }
    HINSTANCE lib_ = 0;
    ExtDeviceModeFn ext_ = nullptr;
    DeviceCapsFn caps_ = nullptr;
    DeviceModeFn old_ = nullptr;
    char device_[32] = "Skriver";
    char port_[16] = "SPOOL:";
};

TEST_P(DriverTest, TheDeviceModeStartsAtA4AndKeepsWhatIsStored) {
    // Mode 0 asks only for the size of a device mode, the same 68 bytes that DC_SIZE must report.
    EXPECT_EQ(ext_(0, lib_, nullptr, device_, port_, nullptr, nullptr, 0), 68);
    DEVMODE m = Current();
    EXPECT_STREQ(m.dmDeviceName, "Skriver");
    EXPECT_EQ(m.dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(m.dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_NE(m.dmFields & DM_ORIENTATION, 0u);
    EXPECT_NE(m.dmFields & DM_COPIES, 0u);

    DEVMODE in;
    // dmFields marks which members count, so the scale of 20 is ignored and comes back as 100.
    in.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
    in.dmPaperSize = DMPAPER_LETTER;
    in.dmOrientation = DMORIENT_LANDSCAPE;
    in.dmScale = 20;  // not marked: not taken
    DEVMODE out;
    EXPECT_EQ(ext_(0, lib_, &out, device_, port_, &in, nullptr, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(out.dmPaperSize, DMPAPER_LETTER);
    EXPECT_EQ(out.dmScale, 100);
    EXPECT_EQ(Current().dmPaperSize, DMPAPER_A4) << "not stored without DM_UPDATE";
    // The same input as before, now with DM_UPDATE, replaces the stored mode; the later steps
    // build on Letter and landscape.
    EXPECT_EQ(ext_(0, lib_, nullptr, device_, port_, &in, nullptr, DM_IN_BUFFER | DM_UPDATE), IDOK);
    EXPECT_EQ(Current().dmPaperSize, DMPAPER_LETTER);
    EXPECT_EQ(Current().dmOrientation, DMORIENT_LANDSCAPE);
    // A user size: clamped to what the driver takes.
    in.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH;
    in.dmPaperWidth = 1000;
    // Sizes are in tenths of a millimetre, so this asks for 3 m and must be cut to the maximum,
    // while the width of 100 mm passes unchanged.
    in.dmPaperLength = 30000;
    EXPECT_EQ(ext_(0, lib_, &out, device_, port_, &in, nullptr, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(out.dmPaperSize, DMPAPER_USER);
    EXPECT_EQ(out.dmPaperWidth, 1000);
    EXPECT_EQ(out.dmPaperLength, kGdiUserPaperMax);
    // A device mode the driver made gives its DC that paper (turned, as
    // the stored orientation says).
    HDC ic = CreateIC(GetParam(), device_, port_, &out);
    // At 300 dots per inch 100 mm is 1181 dots, and 5100 dots are 17 inches or 4318 tenths.
    // Landscape puts the paper width on the vertical axis.
    EXPECT_EQ(GetDeviceCaps(ic, VERTRES), 1181);
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 5100);
    DeleteDC(ic);
    // Asking for output without a buffer must give a negative result.
    EXPECT_LT(ext_(0, lib_, nullptr, device_, port_, nullptr, nullptr, DM_OUT_BUFFER), 0);
}

TEST_P(DriverTest, DeviceCapabilitiesListTheCommonPapersAndAUserSize) {
    // With no output buffer the call answers just the count, which sizes the three arrays: 2 bytes
    // a number, one POINT a size, 64 bytes a name.
    DWORD n = caps_(device_, port_, DC_PAPERS, nullptr, nullptr);
    ASSERT_GE(n, 5u);
    std::vector<char> numbers(2 * n);
    std::vector<POINT> sizes(n);
    std::vector<char> names(64 * n);
    EXPECT_EQ(caps_(device_, port_, DC_PAPERS, numbers.data(), nullptr), n);
    EXPECT_EQ(caps_(device_, port_, DC_PAPERSIZE, reinterpret_cast<LPSTR>(sizes.data()), nullptr), n);
    EXPECT_EQ(caps_(device_, port_, DC_PAPERNAMES, names.data(), nullptr), n);
    bool a4 = false;
    bool letter = false;
    bool user = false;
    for (DWORD i = 0; i < n; ++i) {
        // Numbers arrive low byte first. The casts keep a byte above 127 from turning negative:
        // bytes 0 and 1 give 256.
        int number = static_cast<uint8_t>(numbers[2 * i]) | (static_cast<uint8_t>(numbers[2 * i + 1]) << 8);
        std::string name = names.data() + 64 * i;
        // The three lists run in parallel, so size and name must match at the index where the
        // number was found.
        if (number == DMPAPER_A4) a4 = sizes[i].x == 2100 && sizes[i].y == 2970 && name == "A4";
        if (number == DMPAPER_LETTER) letter = sizes[i].x == 2159 && sizes[i].y == 2794 && name == "Letter";
        if (number == DMPAPER_USER) user = true;
    }
    EXPECT_TRUE(a4);
    EXPECT_TRUE(letter);
    EXPECT_TRUE(user);
    // Width is in the low word and height in the high word: 254 is one inch, 4318 is 17 inches.
    EXPECT_EQ(caps_(device_, port_, DC_MINEXTENT, nullptr, nullptr), MAKELONG(254, 254));
    EXPECT_EQ(caps_(device_, port_, DC_MAXEXTENT, nullptr, nullptr), MAKELONG(4318, 4318));
    EXPECT_EQ(caps_(device_, port_, DC_COPIES, nullptr, nullptr), 1u);
    EXPECT_EQ(caps_(device_, port_, DC_SIZE, nullptr, nullptr), 68u);
    EXPECT_EQ(caps_(device_, port_, 4242, nullptr, nullptr), static_cast<DWORD>(-1));
}

TEST_P(DriverTest, TheSetUpDialogChangesTheModeOnOkAndNothingOnAvbryt) {
    struct Case {
        WORD key;
        int answer;
        int16_t paper;
        int16_t orientation;
    } cases[] = {
        {VK_RETURN, IDOK, DMPAPER_LETTER, DMORIENT_LANDSCAPE},
        {VK_ESCAPE, IDCANCEL, DMPAPER_A4, DMORIENT_PORTRAIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The hook lambda captures nothing, so the key reaches it through a static that is set
        // anew for each case.
        static WORD key;
        key = c.key;
        UserSetModalIdleHook([](HWND dlg) {
            char title[64] = {};
            GetWindowText(dlg, title, sizeof title);
            EXPECT_STREQ(title, "Skriveroppsett");
            char cancel[32] = {};
            GetDlgItemText(dlg, IDCANCEL, cancel, sizeof cancel);
            EXPECT_STREQ(cancel, "Avbryt");
            // The user picks Letter and Liggende, then answers.
            SendDlgItemMessage(dlg, 101, CB_SETCURSEL, 4, 0);
            CheckRadioButton(dlg, 102, 103, 103);
            HeadlessPostKey(key, true);
            HeadlessPostKey(key, false);
            // Removing the hook from within makes the picks and the key press happen once per
            // dialog.
            UserSetModalIdleHook(nullptr);
        });
        DEVMODE out;
        // The call returns when the dialog is answered, so the hook has to be in place first.
        EXPECT_EQ(ext_(0, lib_, &out, device_, port_, nullptr, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER), c.answer);
        if (c.answer == IDOK) {
            EXPECT_EQ(out.dmPaperSize, c.paper);
            EXPECT_EQ(out.dmOrientation, c.orientation);
        }
        EXPECT_EQ(Current().dmPaperSize, DMPAPER_A4) << "the dialog alone stores nothing";
    }
}

// The parameter serves both as the module's file name and as the driver name for CreateIC.
INSTANTIATE_TEST_SUITE_P(Drivers, DriverTest, ::testing::Values("PDF", "PS"));

}  // namespace
