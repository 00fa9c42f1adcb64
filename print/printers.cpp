#include "print/printers.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/kernel/profile.h"

namespace {

constexpr int kListBytes = 4096;
constexpr int kRequestName = 159;
constexpr int kRequestPort = 902;

std::string g_current;

std::vector<std::string> Installed() {
    std::vector<char> list(kListBytes, 0);
    int n = GetProfileString("devices", nullptr, "", list.data(), kListBytes);
    std::vector<std::string> names;
    for (int i = 0; i < n && list[static_cast<size_t>(i)] != 0;) {
        std::string name(&list[static_cast<size_t>(i)]);
        i += static_cast<int>(name.size()) + 1;
        names.push_back(name);
    }
    return names;
}

// The default printer: the name before the first comma of device=.
std::string DefaultName() {
    char device[256] = {};
    GetProfileString("windows", "device", "", device, sizeof device);
    std::string d(device);
    return d.substr(0, d.find(','));
}

}  // namespace

int PrinterNames(char* buffer, int size) {
    std::vector<std::string> names = Installed();
    if (names.empty()) return -1;
    if (buffer == nullptr || size <= 0) return 0;
    int used = 0;
    for (const std::string& name : names) {
        int need = static_cast<int>(name.size()) + 1;
        if (used + need > size) break;
        std::memcpy(buffer + used, name.c_str(), static_cast<size_t>(need));
        used += need;
    }
    return used;
}

int PrinterSelectByName(const char* name) {
    std::string wanted = name != nullptr && *name != 0 ? std::string(name) : DefaultName();
    for (const std::string& n : Installed()) {
        if (strcasecmp(n.c_str(), wanted.c_str()) == 0) {
            g_current = n;
            return 1;
        }
    }
    return 0;
}

const char* PrinterCurrentName() {
    if (g_current.empty()) PrinterSelectByName("");
    return g_current.c_str();
}

int PrinterSettingText(int request, char* out, int size) {
    if (out == nullptr || size <= 0) return -1;
    out[0] = 0;
    const char* name = PrinterCurrentName();
    if (*name == 0) return -1;
    std::string text;
    if (request == kRequestName) {
        text = name;
    } else if (request == kRequestPort) {
        char value[256] = {};
        GetProfileString("devices", name, "", value, sizeof value);
        text = value;
    } else {
        return -1;
    }
    size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return static_cast<int>(n);
}

// ---- least forms until printer device management lands ----
HDC PrinterCreateDC(const FmtPageLayout*, const char*) { return 0; }
HDC PrinterInfoContext(const FmtPageLayout*) { return 0; }
int PrinterDCDelete(HDC) { return 1; }
int PageMetricsFromDevice(HDC, FmtPageLayout*, bool* changed) {
    if (changed != nullptr) *changed = false;
    return 0;
}
bool PrinterCopiesByDriver() { return false; }
