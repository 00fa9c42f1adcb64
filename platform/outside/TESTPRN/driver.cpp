// A printer driver for tests. It stands on the PDF device and answers what
// its test writes into WIN.INI's [TESTPRN] section, per device:
// "device.tech" its GETTECHNOLOGY text (default "PCL"; "none" answers
// nothing), "device.copies" its DC_COPIES (default 99), "device.setup" the
// set-up dialog's answer (default OK: the dialog turns the page to
// landscape and asks for "device.setupcopies" copies, default 2).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"

namespace {

constexpr const char* kDriver = "TESTPRN";
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

std::string Setting(const char* device, const char* what, const char* def) {
    char value[64] = {};
    std::string key = std::string(device != nullptr ? device : "") + "." + what;
    GetProfileString(kDriver, key.c_str(), def, value, sizeof value);
    return value;
}

int SetupDialog(HWND, const char* device, DEVMODE* mode) {
    if (Setting(device, "setup", "ok") != "ok") return kIdCancel;
    mode->dmOrientation = DMORIENT_LANDSCAPE;
    return kIdOk;
}

int ExtDeviceMode(HWND owner, HINSTANCE, DEVMODE* out, LPSTR device, LPSTR port, DEVMODE* in, LPSTR profile,
                  WORD mode) {
    int answer = GdiDriverExtDeviceMode(kDriver, SetupDialog, owner, out, device, port, in, profile, mode);
    // The drawing layer's device modes keep one copy; this driver makes
    // the copies its dialog asked for.
    if (answer == kIdOk && (mode & DM_PROMPT) != 0 && (mode & DM_COPY) != 0 && out != nullptr) {
        out->dmCopies = static_cast<int16_t>(std::atoi(Setting(device, "setupcopies", "2").c_str()));
    }
    return answer;
}

DWORD DeviceCapabilities(LPSTR device, LPSTR port, WORD index, LPSTR out, DEVMODE* mode) {
    if (index == DC_COPIES) return static_cast<DWORD>(std::atoi(Setting(device, "copies", "99").c_str()));
    return GdiDriverDeviceCapabilities(kDriver, device, port, index, out, mode);
}

int Control(const char* device, int escape, int count, LPCSTR in, void* out) {
    std::string tech = Setting(device, "tech", "PCL");
    if (escape == GETTECHNOLOGY) {
        if (tech == "none" || out == nullptr) return 0;
        std::snprintf(static_cast<char*>(out), 32, "%s", tech.c_str());
        return 1;
    }
    if (escape == QUERYESCSUPPORT && in != nullptr && count >= 2) {
        int asked = static_cast<unsigned char>(in[0]) | static_cast<unsigned char>(in[1]) << 8;
        if (asked == GETTECHNOLOGY) return tech == "none" ? 0 : 1;
    }
    return kGdiControlPass;
}

}  // namespace

KRN_EXPORTS_BEGIN
KRN_EXPORT(3, "CONTROL", Control)
KRN_EXPORT(90, "EXTDEVICEMODE", ExtDeviceMode)
KRN_EXPORT(91, "DEVICECAPABILITIES", DeviceCapabilities)
KRN_EXPORTS_END
