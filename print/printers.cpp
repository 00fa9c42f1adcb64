/*
 * Chooses a printer, loads its driver and turns the page set-up into device contexts. A printer
 * string is looked up in the [devices] section and stored as driver, device and port;
 * PrinterDriverBind loads the driver and its device mode, PrinterInfoContext and PrinterCreateDC
 * bring the page into that mode, and PageMetricsFromDevice writes the measured paper and margins
 * back. All of this shares g_p, so a new choice must release the old driver, mode and lists before
 * new names are stored. WIN.INI changes set flags that later calls settle through
 * PrinterRevalidate. Small drawing and text helpers for the formatting module close the file.
 */
#include "print/printers.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "calc/engine/valstack.h"
#include "core/app/config.h"
#include "core/app/errors.h"
#include "core/app/mainloop.h"
#include "core/text/tmbcs.h"
#include "display/classic/menus.h"
#include "display/layer/fmtmodule.h"
#include "model/numbers/intl.h"
#include "model/numbers/numfmt.h"
#include "print/fmthelpers.h"
#include "platform/dos/dos.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "platform/user/user.h"
#include "print/printjob.h"
#include "print/scale.h"

namespace {

constexpr int kTextConnect = 3689;   // the word between device and port
constexpr int kTextNoPort = 3688;
constexpr int kTextOverwrite = 3404;   // the overwrite menu's two items, each with its help
constexpr int kTextOverwriteHelp = 3405;
constexpr int kTextKeep = 3406;
constexpr int kTextKeepHelp = 3407;
// Printer strings must stay readable without the module's texts.
constexpr const char* kConnectDefault = " p\xe5 ";
constexpr const char* kNoPortDefault = "INGEN";
constexpr int kRequestName = 159;
constexpr int kRequestPort = 902;
constexpr int kKeysStep = 512;
constexpr int kListFirstBytes = 2048;
constexpr int kListStep = 512;
constexpr int kValueStep = 80;
constexpr int kPaperNameBytes = 64;
constexpr int kBinNameBytes = 24;

using ExtDeviceModeFn = int (*)(HWND, HINSTANCE, DEVMODE*, LPSTR, LPSTR, DEVMODE*, LPSTR, WORD);
using DeviceModeFn = void (*)(HWND, HINSTANCE, LPSTR, LPSTR);
using DeviceCapsFn = DWORD (*)(LPSTR, LPSTR, WORD, LPSTR, DEVMODE*);

// Entry i of numbers and entry i of names belong to the same paper or bin. The fetched mark is set
// even when the driver gave nothing, so that it is not asked again until ListsForget.
struct CapsList {
    bool fetched = false;
    std::vector<int16_t> numbers;
    std::vector<std::string> names;
};

// The chosen printer and what was derived from it. Driver, device and port are in the Windows
// character set, as GDI and WIN.INI need them; current and saved are composed printer strings in
// the program's own set.
struct PrinterState {
    char driver[kPrinterDriverBytes] = {};
    char device[kPrinterDeviceBytes] = {};
    char port[kPrinterPortBytes] = {};
    // An array because a driver may ask for more bytes than a plain DEVMODE, for private data
    // behind it; modeSize keeps the byte count it asked for.
    std::unique_ptr<DEVMODE[]> mode;
    uint16_t modeSize = 0;
    void* setupEntry = nullptr;
    // 3 when the driver exports EXTDEVICEMODE, 2 when it has just DEVICEMODE, 0 when neither was
    // found or nothing is bound. A device mode is fetched for 3 alone.
    int setupMode = 0;
    // The cached information context. The three fields after it record the orientation and page
    // size it was made for, and PrinterInfoContext drops it when they differ from the page.
    HDC ic = 0;
    uint8_t icLandscape = 0;
    int16_t icWidth = 0, icHeight = 0;
    // 0 in bin or quality means that no choice was made, and the driver's own value in the device
    // mode stands.
    int16_t bin = 0;
    int16_t quality = 0;
    CapsList bins, papers;
    // Remembers how many papers the driver lists, for one module, device and port together; a
    // change in one of the three makes it invalid.
    struct {
        bool valid = false;
        std::string device, port;
        HINSTANCE module = 0;
        int count = 0;
    } paperCache;
    char current[kPrinterStringBytes] = {};
    char saved[kPrinterStringBytes] = {};
    // Holds the printer's own port while a job prints to another one. When it is not empty, port
    // is the temporary one.
    char overridePort[kPrinterPortBytes] = {};
};

PrinterState g_p;
HINSTANCE g_module = 0;
bool g_postScript = true;
bool g_slowPostScript = false;
bool g_winIniChanged = false;
bool g_listStale = true;
std::vector<char> g_list;   // u16 byte count, the strings, one more NUL
bool g_copiesByDriver = false;
char g_setupName[kPrinterStringBytes] = {};   // the printer FmtPrinterSetup measured against

// Printer strings are texts of the program's own set, as the module's
// texts are; WIN.INI and the driver speak the Windows set.
std::string FromWindows(const char* text) {
    // Twice a printer string, since a character can take more than one byte after the conversion.
    char out[kPrinterStringBytes * 2] = {};
    TmbcsFromHost(text != nullptr ? text : "", out, sizeof out);
    return out;
}

std::string ToWindows(const char* text) {
    char out[kPrinterStringBytes * 2] = {};
    TmbcsToHost(text != nullptr ? text : "", out, sizeof out);
    return out;
}

// A module text is already in the program's set, so just the built-in default is converted.
std::string TextOr(int id, const char* windowsDefault) {
    const char* t = FmtTextById(id);
    return t != nullptr && *t != 0 ? std::string(t) : FromWindows(windowsDefault);
}

// The word brings its own space before and after, and PrinterStringSplit finds device and port by
// these two spaces.
std::string Connect() { return TextOr(kTextConnect, kConnectDefault); }
std::string NoPort() { return TextOr(kTextNoPort, kNoPortDefault); }

// The module's text for the code is used where it is loaded; otherwise the general error report
// finds its own.
void Report(ErrCode code) {
    const char* text = FmtTextById(code);
    if (text != nullptr && *text != 0) {
        ErrReportText(code, text, static_cast<uint16_t>(std::strlen(text)));
    } else {
        ErrReport(code);
    }
}

void CopyText(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text != nullptr ? text : "");
}

// device + connecting word + port (Windows set), when it fits a printer string.
bool ComposeString(const char* device, const char* port, char out[kPrinterStringBytes]) {
    // A string that is too long is refused, not cut, because a cut one would name another port.
    // With 80 bytes the longest text is 79 and its NUL.
    std::string s = FromWindows(device) + Connect() + FromWindows(port);
    if (s.size() >= static_cast<size_t>(kPrinterStringBytes)) return false;
    std::memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

// A driver is a module of the program directory named plainly.
bool PlainDriverName(const char* name) {
    // The name gets ".DRV" added and is loaded as code, so a path, a dot or a drive colon is
    // refused, and so is a name that would not fit its field.
    if (name == nullptr || *name == 0 || std::strlen(name) >= static_cast<size_t>(kPrinterDriverBytes)) return false;
    for (const char* c = name; *c != 0; ++c) {
        auto u = static_cast<unsigned char>(*c);
        if (!(std::isalnum(u) || u == '_' || u == '-')) return false;
    }
    return true;
}

// Read as signed, because page sizes use -1 for the driver's default and -2 for a size that
// follows from the paper number.
int Word(const FmtPageLayout& page, uint32_t offset) { return static_cast<int16_t>(FmtPageWord(page, offset)); }
void WordPut(FmtPageLayout* page, uint32_t offset, int value) {
    FmtPageWordPut(page, offset, static_cast<uint16_t>(static_cast<int16_t>(value)));
}
bool Landscape(const FmtPageLayout& page) { return (page.bytes[FmtPage::kFlags] & FmtPage::kFlagLandscape) != 0; }
void LandscapePut(FmtPageLayout* page, bool on) {
    if (on) {
        page->bytes[FmtPage::kFlags] |= FmtPage::kFlagLandscape;
    } else {
        page->bytes[FmtPage::kFlags] &= static_cast<uint8_t>(~FmtPage::kFlagLandscape);
    }
}
// Both sizes must be -1; a page with one of them set counts as having a size.
bool DriverDefaults(const FmtPageLayout& page) {
    return Word(page, FmtPage::kPageWidth) == -1 && Word(page, FmtPage::kPageHeight) == -1;
}

FmtPageLayout* JobPage() { return &PrintJob().page; }

int JobCopies() { return static_cast<int16_t>(PrintJob().pageNumbers[3]); }
// The count is kept twice, in the job and in the current layer where there is one, and both are
// written together to stay equal.
void JobCopiesPut(int copies) {
    PrintJob().pageNumbers[3] = static_cast<uint16_t>(copies);
    if (FmtLayerRecord* layer = FmtLayerCurrent()) layer->pageNumbers[3] = static_cast<uint16_t>(copies);
}

// Clearing the handle lets this be called twice and makes the next PrinterInfoContext build a new
// context.
void IcDelete() {
    if (g_p.ic != 0) DeleteDC(g_p.ic);
    g_p.ic = 0;
}

// The chosen bin and quality go too, since their numbers mean something to the old driver alone.
void ListsForget() {
    g_p.bins = CapsList{};
    g_p.papers = CapsList{};
    g_p.paperCache.valid = false;
    g_p.bin = 0;
    g_p.quality = 0;
}

// Looked up on each call and not stored, because an address would be stale once another driver is
// loaded.
DeviceCapsFn Caps() {
    return g_module != 0 ? reinterpret_cast<DeviceCapsFn>(GetProcAddress(g_module, "DEVICECAPABILITIES")) : nullptr;
}

// -1 stands both for a driver without the function and for a question it does not support. Callers
// read the answer as a signed 32-bit number to see it.
DWORD AskCaps(WORD index, char* out) {
    DeviceCapsFn caps = Caps();
    if (caps == nullptr) return static_cast<DWORD>(-1);
    return caps(g_p.device, g_p.port, index, out, g_p.mode.get());
}

// A list of the driver (papers or bins) with its names, fetched once.
CapsList& CapsListGet(bool papers) {
    CapsList& l = papers ? g_p.papers : g_p.bins;
    if (l.fetched) return l;
    l.fetched = true;
    WORD numbersIndex = papers ? DC_PAPERS : DC_BINS;
    WORD namesIndex = papers ? DC_PAPERNAMES : DC_BINNAMES;
    int nameBytes = papers ? kPaperNameBytes : kBinNameBytes;
    // Without an output buffer the driver just tells how many entries it has.
    auto n = static_cast<int32_t>(AskCaps(numbersIndex, nullptr));
    auto m = static_cast<int32_t>(AskCaps(namesIndex, nullptr));
    // The upper limit keeps a senseless answer from asking for huge buffers; the list is then left
    // empty.
    if (n <= 0 || m <= 0 || n > 4096 || m > 4096) return l;
    // The two answers may differ, and the shorter one makes sure that each number kept has a name.
    int count = n < m ? n : m;
    std::vector<char> numbers(static_cast<size_t>(2 * n), 0);
    std::vector<char> names(static_cast<size_t>(nameBytes * m), 0);
    AskCaps(numbersIndex, numbers.data());
    AskCaps(namesIndex, names.data());
    for (int i = 0; i < count; ++i) {
        // Joined from unsigned bytes, low byte first, so that a byte above 127 does not spread its
        // sign: 0x09, 0x01 gives 265.
        auto lo = static_cast<uint8_t>(numbers[static_cast<size_t>(2 * i)]);
        auto hi = static_cast<uint8_t>(numbers[static_cast<size_t>(2 * i + 1)]);
        l.numbers.push_back(static_cast<int16_t>(lo | hi << 8));
        const char* e = names.data() + static_cast<size_t>(nameBytes * i);
        // A name that fills its field has no closing NUL, so its length is limited by the field.
        l.names.emplace_back(e, strnlen(e, static_cast<size_t>(nameBytes)));
    }
    return l;
}

// The keys of [devices], read into a buffer that grows while they fill it.
std::vector<std::string> DeviceKeys(bool* readable) {
    std::vector<char> keys;
    int size = kKeysStep;
    int n = 0;
    for (;;) {
        keys.assign(static_cast<size_t>(size), 0);
        n = GetProfileString("devices", nullptr, "", keys.data(), size);
        // For a list of keys GetProfileString returns size - 2 when the buffer was too small: 510
        // of 512 leads to another try with 1024. The upper limit ends the growth.
        if (n != size - 2 || size >= 65536) break;
        size += kKeysStep;
    }
    std::vector<std::string> names;
    // The keys follow one another, each closed by a NUL, and an empty one ends the list.
    for (int i = 0; i < n && keys[static_cast<size_t>(i)] != 0;) {
        std::string name(&keys[static_cast<size_t>(i)]);
        i += static_cast<int>(name.size()) + 1;
        names.push_back(name);
    }
    if (readable != nullptr) *readable = n > 0;
    return names;
}

// A device's [devices] value, read again with a larger block while it
// fills the block.
std::string DeviceValue(const char* device) {
    // An empty result means that the device has no entry, and callers use this as their test for
    // whether it exists.
    int size = kValueStep;
    std::vector<char> v;
    for (;;) {
        v.assign(static_cast<size_t>(size), 0);
        int n = GetProfileString("devices", device, "", v.data(), size);
        // For a single value the sign of a full buffer is size - 1, not size - 2: 79 of 80 leads
        // to another try with 160.
        if (n < size - 1 || size >= 32768) break;
        size += kValueStep;
    }
    return std::string(v.data());
}

std::string Trimmed(const std::string& s) {
    size_t a = 0;
    while (a < s.size() && s[a] == ' ') ++a;
    size_t b = s.size();
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

void StoreNames(const char* driver, const char* device, const char* port) {
    CopyText(g_p.driver, sizeof g_p.driver, driver);
    CopyText(g_p.device, sizeof g_p.device, device);
    CopyText(g_p.port, sizeof g_p.port, port);
}

// Compared with case, so a different spelling counts as a new choice and loads the driver again.
bool SameAsStored(const char* driver, const char* device, const char* port) {
    return std::strcmp(g_p.driver, driver) == 0 && std::strcmp(g_p.device, device) == 0 &&
           std::strcmp(g_p.port, port) == 0;
}

// What the device mode carries, by its fields mask.
bool Carries(const DEVMODE* m, DWORD field) { return m != nullptr && (m->dmFields & field) != 0; }

HDC MakeContext(bool info, const char* port) {
    // Just a driver with EXTDEVICEMODE gets a device mode; for an older one the context is made
    // from the three names.
    const DEVMODE* m = g_p.setupMode == 3 ? g_p.mode.get() : nullptr;
    const char* where = port != nullptr && *port != 0 ? port : g_p.port;
    return info ? CreateIC(g_p.driver, g_p.device, where, m) : CreateDC(g_p.driver, g_p.device, where, m);
}

bool PaperMatches(const FmtPageLayout& page, int number, int width, int height) {
    // With a number given, the paper matches by number alone and the sizes are not looked at. The
    // page returns its number negated, hence the minus.
    if (number != -1) return PagePaperNumber(page) == -number;
    int res = GetDeviceCaps(g_p.ic, LOGPIXELSX);
    // The driver measures in whole dots, so sizes may differ by one dot, rounded up to thousandths
    // of an inch: 4 at 300 dots per inch, and at least 2 at finer resolutions.
    int tolerance = res > 0 ? (1000 + res - 1) / res : 2;
    if (tolerance < 2) tolerance = 2;
    // A wanted size of -2 leaves that side open and matches whatever the page has.
    auto near = [tolerance](int a, int b) { return b == -2 || (a - b <= tolerance && b - a <= tolerance); };
    return near(Word(page, FmtPage::kPageWidth), width) && near(Word(page, FmtPage::kPageHeight), height);
}

void PaperApply(FmtPageLayout* page, int number, int width, int height) {
    if (number != -1) PagePaperNumberPut(page, -number);
    WordPut(page, FmtPage::kPageWidth, width);
    WordPut(page, FmtPage::kPageHeight, height);
    // The order matters: the page goes into the device mode, a context is made from that mode, and
    // the page is measured from it. The old context still has the former paper.
    DevModePaperFromSize(g_p.mode.get(), page);
    IcDelete();
    g_p.ic = MakeContext(true, nullptr);
    if (g_p.ic != 0) PageMetricsFromDevice(g_p.ic, page, nullptr);
}

}  // namespace

// ---- the page set-up's paper number ----
int PagePaperNumber(const FmtPageLayout& page) { return -static_cast<int>(page.bytes[FmtPage::kPaperCode]); }
// Takes the negated code: -9 stores 9 and reads back as -9. A code outside 1 to 255, such as 256
// for a user-defined paper, is stored as 0, which means no number.
void PagePaperNumberPut(FmtPageLayout* page, int number) {
    int n = -number;
    page->bytes[FmtPage::kPaperCode] = n > 0 && n <= 255 ? static_cast<uint8_t>(n) : 0;
}

// ---- printer choice ----
void PrinterStringSplit(const char* name, char* device, char* port) {
    std::string s = name != nullptr ? name : "";
    device[0] = 0;
    port[0] = 0;
    // Split from the right, so that a device name may contain spaces: "HP Laser on LPT1:" gives
    // device "HP Laser" and port "LPT1:". With fewer than two spaces the whole text is the device
    // and the port stays empty.
    size_t last = s.rfind(' ');
    if (last == std::string::npos || last == 0) {
        CopyText(device, kPrinterDeviceBytes, s.c_str());
        return;
    }
    size_t before = s.rfind(' ', last - 1);
    if (before == std::string::npos) {
        CopyText(device, kPrinterDeviceBytes, s.c_str());
        return;
    }
    CopyText(port, kPrinterPortBytes, s.substr(last + 1).c_str());
    CopyText(device, kPrinterDeviceBytes, s.substr(0, before).c_str());
}

// Reads the form device,driver,port, as in "HP Laser,PSCRIPT,LPT1:". With fewer than two commas it
// answers false and leaves the outputs unwritten.
bool PrinterParseDeviceLine(const char* line, char* device, char* driver, char* port) {
    std::string s = line != nullptr ? line : "";
    size_t c1 = s.find(',');
    if (c1 == std::string::npos) return false;
    size_t c2 = s.find(',', c1 + 1);
    if (c2 == std::string::npos) return false;
    std::string dev = s.substr(0, c1);
    std::string drv = s.substr(c1 + 1, c2 - c1 - 1);
    size_t a = drv.find_first_not_of(' ');
    drv = a == std::string::npos ? "" : drv.substr(a);
    std::string prt = s.substr(c2 + 1);
    a = prt.find_first_not_of(' ');
    prt = a == std::string::npos ? "" : prt.substr(a);
    // The port ends at its first space; without one, find returns npos and the whole rest is kept.
    prt = prt.substr(0, prt.find(' '));
    CopyText(device, kPrinterDeviceBytes, dev.c_str());
    // The driver buffer must be 64 bytes longer than the stored field, so that a name that is too
    // long arrives whole and the caller can refuse it.
    CopyText(driver, kPrinterDriverBytes + 64, drv.c_str());
    CopyText(port, kPrinterPortBytes, prt.c_str());
    return true;
}

void PrinterRelease() {
    // The context is deleted before the driver's module is freed, since it works through that
    // module. The device mode and the composed strings are kept; callers that change the printer
    // drop them themselves.
    IcDelete();
    if (g_module != 0) FreeLibrary(g_module);
    g_module = 0;
    g_p.driver[0] = g_p.device[0] = g_p.port[0] = 0;
    ListsForget();
}

// Goes further than PrinterRelease: the device mode, the composed strings, the list and the flags
// return to their starting state as well.
void PrinterForget() {
    PrinterRelease();
    DevModeFree(nullptr);
    g_p.setupMode = 0;
    g_p.setupEntry = nullptr;
    g_p.current[0] = g_p.saved[0] = g_p.overridePort[0] = 0;
    g_setupName[0] = 0;
    g_list.clear();
    g_listStale = true;
    g_winIniChanged = false;
    g_copiesByDriver = false;
}

int PrinterSelectString(const char* name) {
    // The name given comes first, then the current printer, then the DefaultPrt setting. The
    // result is 1 for a choice made, 0 when Windows names no default printer either, and -1 for a
    // malformed or too long entry.
    char wanted[kPrinterStringBytes + 1] = {};
    if (name != nullptr && *name != 0) {
        CopyText(wanted, sizeof wanted, name);
    } else if (g_p.current[0] != 0) {
        CopyText(wanted, sizeof wanted, g_p.current);
    } else {
        IniGetString("Printer", "DefaultPrt", "", wanted, kPrinterStringBytes);
        // Only an empty value means none: a name may well be 14 long.
    }
    char device[kPrinterDeviceBytes] = {};
    char port[kPrinterPortBytes] = {};
    char driver[kPrinterDriverBytes + 64] = {};
    char composed[kPrinterStringBytes] = {};
    bool found = false;
    if (wanted[0] != 0) {
        PrinterStringSplit(wanted, device, port);
        // The split texts are in the program's set, while [devices] is searched in the Windows
        // set. ToWindows returns a copy, so the buffer can be its own source.
        CopyText(device, sizeof device, ToWindows(device).c_str());
        CopyText(port, sizeof port, ToWindows(port).c_str());
        std::string value = DeviceValue(device);
        if (!value.empty()) {
            size_t comma = value.find(',');
            // The value reads driver,port,port and so on. Without a comma the whole value is the
            // driver.
            std::string drv = Trimmed(value.substr(0, comma));
            CopyText(driver, sizeof driver, drv.c_str());
            // A bare device name prints on the device's first port.
            if (port[0] == 0 && comma != std::string::npos) {
                std::string rest = value.substr(comma + 1);
                CopyText(port, sizeof port, Trimmed(rest.substr(0, rest.find(','))).c_str());
            }
            found = true;
        }
    }
    // A name that [devices] does not know falls back to the Windows default printer instead of
    // failing, so 1 does not promise that the printer asked for was chosen.
    if (!found) {
        char line[kPrinterStringBytes] = {};
        GetProfileString("windows", "device", "", line, sizeof line);
        if (line[0] == 0) return 0;
        if (!PrinterParseDeviceLine(line, device, driver, port)) return -1;
    }
    // A driver name that does not fit its field is a malformed entry, and
    // so is a printer string that would not fit its 80 bytes.
    if (std::strlen(driver) >= static_cast<size_t>(kPrinterDriverBytes)) return -1;
    if (!ComposeString(device, port, composed)) return -1;
    // Nothing stored has changed up to here, so a failed choice leaves the former printer in
    // place. Choosing the same printer again keeps its driver, mode and paper lists.
    if (!SameAsStored(driver, device, port)) {
        // The release empties the stored names, so it has to run before StoreNames.
        PrinterRelease();
        DevModeFree(nullptr);
        g_p.setupMode = 0;
        StoreNames(driver, device, port);
        IniPutString("Printer", "DefaultPrt", composed);
        char ps[kPrinterDriverBytes] = {};
        IniGetString("Printer", "POSTSCRIPT", "", ps, sizeof ps);
        g_postScript = strcasecmp(ps, "system") != 0;
        g_slowPostScript = IniGetInt("Printer", "slow_postscript", 0) == 1;
    }
    // Set for an unchanged printer too, because PrinterRevalidate may have emptied the string
    // while the names stayed.
    std::memcpy(g_p.current, composed, sizeof composed);
    return 1;
}

int PrinterPortEntries(const char* device, char* buffer, int size) {
    if (device == nullptr || buffer == nullptr) return 0;
    // A first test against device and connecting word; the exact room is checked for each entry
    // below. 0 stands for a missing device as well as a buffer that is too small, and callers ask
    // DeviceValue which it was.
    if (size <= static_cast<int>(std::strlen(device) + Connect().size())) return 0;
    std::string value = DeviceValue(device);
    if (value.empty()) {
        if (size >= 2) {
            // Two 0xFF bytes mark a device without an entry, while the result stays 0.
            buffer[0] = static_cast<char>(0xFF);
            buffer[1] = static_cast<char>(0xFF);
        }
        return 0;
    }
    std::vector<std::string> ports;
    size_t comma = value.find(',');
    if (comma == std::string::npos) {
        // Converted to the Windows set to be like the ports read from WIN.INI; the loop below
        // converts them all back alike.
        ports.emplace_back(ToWindows(NoPort().c_str()));
    } else {
        std::string rest = value.substr(comma + 1);
        size_t start = 0;
        for (;;) {
            size_t next = rest.find(',', start);
            std::string p = Trimmed(rest.substr(start, next == std::string::npos ? std::string::npos : next - start));
            // Empty pieces are passed over: "LPT1:,,FILE:" gives two ports.
            if (!p.empty()) ports.push_back(p);
            if (next == std::string::npos) break;
            start = next + 1;
        }
        if (ports.empty()) ports.emplace_back(ToWindows(NoPort().c_str()));
    }
    int used = 0;
    for (const std::string& p : ports) {
        std::string entry = FromWindows(device) + Connect() + FromWindows(p.c_str());
        int need = static_cast<int>(entry.size()) + 1;
        // One entry that does not fit makes the whole call fail, though earlier entries may
        // already stand in the buffer.
        if (used + need > size) return 0;
        std::memcpy(buffer + used, entry.c_str(), static_cast<size_t>(need));
        used += need;
    }
    return used;
}

int PrinterListBuild() {
    if (GdiSyncCupsDevices()) {
        // Static because the message is posted: its pointer is read after this function has
        // returned.
        static const char kDevices[] = "devices";
        if (HWND frame = AppFrameWindow()) PostMessage(frame, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(kDevices));
    }
    bool readable = false;
    std::vector<std::string> devices = DeviceKeys(&readable);
    // Unreadable or empty [devices] gives -1 and no list, so that the next request tries to build
    // it again.
    if (!readable) {
        g_list.clear();
        return -1;
    }
    std::vector<char> list(static_cast<size_t>(kListFirstBytes), 0);
    // The first two bytes are kept free for the count, which is known at the end.
    size_t used = 2;
    for (const std::string& d : devices) {
        for (;;) {
            // Each device's entries are converted once, as they are added.
            int space = static_cast<int>(list.size() - used) - 1;
            // One byte is held back for the NUL that closes the list.
            int n = space > 0 ? PrinterPortEntries(d.c_str(), list.data() + used, space) : 0;
            if (n > 0) {
                used += static_cast<size_t>(n);
                break;
            }
            if (n < 0) return 0;
            // Tells the two meanings of 0 apart: a device without a value is passed over, one that
            // did not fit gets a larger list and another try.
            if (DeviceValue(d.c_str()).empty()) break;   // a device without entries
            // The count is a 16-bit number, so growth stops below 65536. A device that still does
            // not fit is left out and the next one is tried.
            if (list.size() >= 65000) break;
            list.resize(list.size() + kListStep, 0);
        }
    }
    list.resize(used + 1);
    list[used] = 0;
    // Counts itself and the closing NUL: the strings "AB" and "C" take 5 bytes, used is 7 and the
    // count is 8.
    auto count = static_cast<uint16_t>(used + 1);
    list[0] = static_cast<char>(count & 0xFF);
    list[1] = static_cast<char>(count >> 8);
    g_list = std::move(list);
    g_listStale = false;
    return count;
}

namespace {
int ListCount() {
    if (g_list.size() < 2) return 0;
    return static_cast<uint8_t>(g_list[0]) | static_cast<uint8_t>(g_list[1]) << 8;
}
}  // namespace

int PrinterListGet(char* buffer, int size) {
    // Remembers the printer in use when the list is asked for, so that PrinterRestoreSaved can
    // undo a choice made from it.
    std::memcpy(g_p.saved, g_p.current, sizeof g_p.saved);
    if (g_list.empty() || g_listStale) {
        int r = PrinterListBuild();
        if (r <= 0) return r;
    }
    if (buffer == nullptr || size <= 0) return 0;
    int count = ListCount() - 2;   // the strings and the closing NUL
    const char* strings = g_list.data() + 2;
    if (count <= size) {
        std::memcpy(buffer, strings, static_cast<size_t>(count));
        return count;
    }
    int copied = 0;
    // When the list is too long for the buffer, whole strings are copied while they fit and a
    // closing NUL is added, so the caller still gets a well-formed list. The result includes that
    // NUL.
    while (strings[copied] != 0) {
        int len = static_cast<int>(std::strlen(strings + copied)) + 1;
        if (copied + len + 2 >= size) break;
        std::memcpy(buffer + copied, strings + copied, static_cast<size_t>(len));
        copied += len;
    }
    if (copied == 0) return 0;
    buffer[copied] = 0;
    return copied + 1;
}

int PrinterListIndex(uint32_t propertyCode, intptr_t* out, char* text, int textSize) {
    // A pending WIN.INI change is settled before the list is read; if the printer is gone, the
    // default is chosen instead.
    if (g_winIniChanged && PrinterRevalidate() == 0) PrinterSelectString(nullptr);
    if (g_list.empty() || g_listStale) {
        int r = PrinterListBuild();
        if (r <= 0) {
            if (r == -1 && out != nullptr) *out = -1;
            return r;
        }
    }
    if (g_p.current[0] == 0) PrinterSelectString(nullptr);
    if (propertyCode == kPrinterStringProperty) {
        // FmtPrinterSetup loads the driver and measures the page, so that a printer whose text is
        // shown has also been bound.
        if (g_module == 0) FmtPrinterSetup(FmtPageLayoutWorking());
        if (text != nullptr && textSize > 0) CopyText(text, static_cast<size_t>(textSize), g_p.current);
        if (out != nullptr) *out = 0;
        return 0;
    }
    // A current printer that is not in the list gives 0, the same as the first entry.
    intptr_t position = 0;
    int index = 0;
    for (const char* s = g_list.data() + 2; *s != 0; s += std::strlen(s) + 1, ++index) {
        if (std::strcmp(s, g_p.current) == 0) {
            position = index;
            break;
        }
    }
    if (out != nullptr) *out = position;
    return 0;
}

int PrinterRestoreSaved() {
    char saved[kPrinterStringBytes];
    std::memcpy(saved, g_p.saved, sizeof saved);
    // With nothing saved the name is empty, and PrinterSelectString stays with the current printer
    // or looks for the default.
    int r = PrinterSelectString(saved);
    g_p.saved[0] = 0;
    return r;
}

const char* PrinterPortName() {
    // While a job prints elsewhere this holds the printer's own port, so the answer does not
    // change during the job.
    if (g_p.overridePort[0] != 0) return g_p.overridePort;
    if (g_p.device[0] == 0 && PrinterSelectString(nullptr) != 1) return nullptr;
    return g_p.port;
}

const char* PrinterStringCurrent() { return g_p.current; }

void PrinterWinIniChanged(const char* section) {
    if (section == nullptr || *section == 0 || strcasecmp(section, "devices") == 0 ||
        strcasecmp(section, "windows") == 0) {
        // Just marked here: the printer itself is checked when it is next used, through
        // PrinterRevalidate.
        g_winIniChanged = true;
        g_listStale = true;
        // CUPS queues come and go with the server: [devices] follows them,
        // and a change is announced once more (the next check finds none).
        if (GdiSyncCupsDevices()) {
            static const char kDevices[] = "devices";
            if (HWND frame = AppFrameWindow()) PostMessage(frame, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(kDevices));
        }
    }
}

// Checks that the chosen device and port still exist and returns 1 when a usable printer is left.
// It may release the driver and the cached context, so callers must not hold on to either across
// the call.
int PrinterRevalidate() {
    g_winIniChanged = false;
    if (g_listStale) PrinterListBuild();
    if (g_p.device[0] == 0 && PrinterSelectString(nullptr) != 1) return 0;
    std::vector<char> entries;
    int size = kKeysStep;
    int n = 0;
    for (;;) {
        entries.assign(static_cast<size_t>(size), 0);
        n = PrinterPortEntries(g_p.device, entries.data(), size);
        // 0 for a device that still has a value means that the buffer was too small; it then grows
        // by 512 bytes.
        if (n != 0 || DeviceValue(g_p.device).empty() || size >= 65536) break;
        size += kKeysStep;
    }
    if (n <= 0) {
        g_p.current[0] = 0;
        return 0;
    }
    const char* last = nullptr;
    for (const char* e = entries.data(); e < entries.data() + n && *e != 0; e += std::strlen(e) + 1) {
        // The port is what follows the last space of the composed entry, and it is compared in the
        // Windows set.
        const char* space = std::strrchr(e, ' ');
        const char* port = space != nullptr ? space + 1 : e;
        if (ToWindows(port) == g_p.port) return 1;
        // Kept in case the stored port is gone: the device then moves to the last port it lists.
        last = e;
    }
    if (last == nullptr) {
        g_p.current[0] = 0;
        return 0;
    }
    std::string chosen = last;
    // Names, mode and current string are emptied first, so that the entry is chosen as a new
    // printer.
    PrinterRelease();
    DevModeFree(nullptr);
    g_p.setupMode = 0;
    g_p.current[0] = 0;
    return PrinterSelectString(chosen.c_str()) == 1 ? 1 : 0;
}

// ---- the older interface ----
int PrinterNames(char* buffer, int size) {
    // Building the list brings [devices] up to date with the CUPS queues.
    if (g_listStale) PrinterListBuild();
    std::vector<std::string> names = DeviceKeys(nullptr);
    if (names.empty()) return -1;
    if (buffer == nullptr || size <= 0) return 0;
    int used = 0;
    for (const std::string& name : names) {
        int need = static_cast<int>(name.size()) + 1;
        // Stops at the first name that does not fit. No closing NUL is added, so the returned byte
        // count is what marks the end.
        if (used + need > size) break;
        std::memcpy(buffer + used, name.c_str(), static_cast<size_t>(need));
        used += need;
    }
    return used;
}

int PrinterSelectByName(const char* name) {
    if (name == nullptr || *name == 0) {
        char line[kPrinterStringBytes] = {};
        GetProfileString("windows", "device", "", line, sizeof line);
        char device[kPrinterDeviceBytes] = {};
        char driver[kPrinterDriverBytes + 64] = {};
        char port[kPrinterPortBytes] = {};
        // The default device must also stand in [devices]; without this test PrinterSelectString
        // would go back to the same default line and accept it.
        if (!PrinterParseDeviceLine(line, device, driver, port) || DeviceValue(device).empty()) return 0;
        char composed[kPrinterStringBytes] = {};
        if (!ComposeString(device, port, composed)) return 0;
        return PrinterSelectString(composed) == 1 ? 1 : 0;
    }
    for (const std::string& n : DeviceKeys(nullptr)) {
        if (strcasecmp(n.c_str(), name) != 0) continue;
        char entries[1024] = {};
        if (PrinterPortEntries(n.c_str(), entries, sizeof entries) <= 0) return 0;
        // The buffer holds several strings in a row, and read as one text it is the first: the
        // device on its first port.
        return PrinterSelectString(entries) == 1 ? 1 : 0;
    }
    return 0;
}

const char* PrinterCurrentName() {
    if (g_p.device[0] == 0) PrinterSelectString(nullptr);
    // A device that has left WIN.INI gives an empty name, although its names are still stored.
    if (g_p.device[0] != 0 && DeviceValue(g_p.device).empty()) return "";
    return g_p.device;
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
        text = DeviceValue(name);
    } else {
        return -1;
    }
    // The text is cut to size - 1 bytes and closed; the result is the length without the NUL. A
    // failure gives -1 with an empty text.
    size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return static_cast<int>(n);
}

// ---- the driver ----
HINSTANCE PrinterDriverLoad(const char* driverName) {
    if (!PlainDriverName(driverName)) return 0;
    std::string module = std::string(driverName) + ".DRV";
    // GetModuleHandle does not raise the module's use count, so nothing has to be freed for this
    // test, and the lists already fetched stay valid.
    if (g_module != 0 && GetModuleHandle(module.c_str()) == g_module) return g_module;
    if (g_module != 0) FreeLibrary(g_module);
    g_module = 0;
    // Papers, bins and the choices among them belong to the driver just freed.
    ListsForget();
    HINSTANCE h = LoadLibrary(module.c_str());
    // In 16-bit Windows LoadLibrary returns an error code below 32 instead of a handle.
    g_module = h >= 32 ? h : 0;
    return g_module;
}

DEVMODE* DevModeAlloc(int size, bool makeCurrent) {
    if (size <= 0 || size > 0x7FFF) return nullptr;
    // Rounded up to whole elements: one byte more than a DEVMODE takes two of them.
    size_t n = (static_cast<size_t>(size) + sizeof(DEVMODE) - 1) / sizeof(DEVMODE);
    auto* block = new (std::nothrow) DEVMODE[n];
    if (block == nullptr) return nullptr;
    // A current block belongs to g_p and replaces the former one; another belongs to the caller,
    // who gives it back through DevModeFree.
    if (makeCurrent) {
        g_p.mode.reset(block);
        g_p.modeSize = static_cast<uint16_t>(size);
    }
    return block;
}

void DevModeFree(DEVMODE* block) {
    // Null means the current mode, not nothing: passing a failed allocation here would drop the
    // mode in use.
    if (block == nullptr || block == g_p.mode.get()) {
        g_p.mode.reset();
        g_p.modeSize = 0;
        return;
    }
    delete[] block;
}

DEVMODE* DevModeCurrent() { return g_p.mode.get(); }

HINSTANCE PrinterDriverBind(const char* portOverride, bool report) {
    // Settled before the driver is looked at, because it may release the module and choose the
    // printer anew.
    if (g_winIniChanged) PrinterRevalidate();
    if (g_module == 0) {
        if (g_p.driver[0] == 0) {
            int r = PrinterSelectString(g_p.current);
            if (r != 1) {
                if (report) Report(r == 0 ? kErrNoPrinter : kErrPrinterEntry);
                return 0;
            }
        }
        if (PrinterDriverLoad(g_p.driver) == 0) {
            if (report) Report(kErrPrinterDriver);
            return 0;
        }
    }
    if (portOverride != nullptr && *portOverride != 0) {
        // A second job on another port before the first closed keeps the
        // printer's own port to go back to.
        if (g_p.overridePort[0] == 0) std::memcpy(g_p.overridePort, g_p.port, sizeof g_p.port);
        // The temporary port stays in force after this call, until PrinterPortRestore or a failed
        // PrinterCreateDC puts the old one back.
        CopyText(g_p.port, sizeof g_p.port, portOverride);
    }
    // EXTDEVICEMODE is preferred since it works on a device mode the program owns; DEVICEMODE just
    // runs the driver's own dialog.
    if (FARPROC ext = GetProcAddress(g_module, "EXTDEVICEMODE")) {
        g_p.setupEntry = reinterpret_cast<void*>(ext);
        g_p.setupMode = 3;
    } else if (FARPROC old = GetProcAddress(g_module, "DEVICEMODE")) {
        g_p.setupEntry = reinterpret_cast<void*>(old);
        g_p.setupMode = 2;
    } else {
        g_p.setupEntry = nullptr;
        g_p.setupMode = 0;
        if (report) Report(kErrPrinterEntry);
        return 0;
    }
    if (g_p.setupMode == 3 && !g_p.mode) {
        auto ext = reinterpret_cast<ExtDeviceModeFn>(g_p.setupEntry);
        // A call with mode 0 tells how many bytes the driver needs; the second one fills the block
        // with the driver's current settings.
        int size = ext(AppFrameWindow(), g_module, nullptr, g_p.device, g_p.port, nullptr, nullptr, 0);
        DEVMODE* block = size > 0 ? DevModeAlloc(size, true) : nullptr;
        if (block == nullptr) return 0;
        if (ext(AppFrameWindow(), g_module, block, g_p.device, g_p.port, nullptr, nullptr, DM_OUT_BUFFER) <= 0) {
            // A block that was not filled is dropped, so that the next bind asks again instead of
            // finding a mode it would trust.
            DevModeFree(nullptr);
            return 0;
        }
    }
    return g_module;
}

int32_t PrinterMaxCopies() {
    // -1 means unknown, both here and when the driver does not support the question.
    if (Caps() == nullptr) return -1;
    return static_cast<int32_t>(AskCaps(DC_COPIES, nullptr));
}

bool PrinterCopiesByDriver() { return g_copiesByDriver; }
int PrinterSetupMode() { return g_p.setupMode; }
bool PrinterPostScriptOn() { return g_postScript; }
bool PrinterListStale() { return g_listStale; }

int PrinterSetupDialog(const char* name) {
    if (PrinterSelectString(name) != 1) return 0;
    FmtPageLayout* page = JobPage();
    // A page that leaves its size to the driver must not meet the mode of earlier settings, so
    // PrinterDriverBind fetches it afresh.
    if (DriverDefaults(*page)) DevModeFree(nullptr);
    if (PrinterDriverBind(nullptr, false) == 0) return 0;
    int result = 0;
    HWND owner = AppFrameWindow();
    if (g_p.setupMode == 3) {
        auto ext = reinterpret_cast<ExtDeviceModeFn>(g_p.setupEntry);
        // The page's settings go in through a block of their own, because the driver writes its
        // answer into the current mode.
        DEVMODE* scratch = DevModeAlloc(g_p.modeSize, false);
        if (scratch == nullptr) return 0;
        DevModeFromSettings(scratch, page);
        int answer = ext(owner, g_module, g_p.mode.get(), g_p.device, g_p.port, scratch, nullptr,
                         DM_COPY | DM_PROMPT | DM_MODIFY);
        DevModeFree(scratch);
        DEVMODE* m = g_p.mode.get();
        // Cancel also answers 0 or more, so 1 means that the dialog was shown, not that something
        // changed.
        if (answer >= 0) {
            result = 1;
            // For a listed paper the number alone decides; a length or width left over would
            // contradict it.
            if (m->dmPaperSize != DMPAPER_USER) m->dmPaperLength = m->dmPaperWidth = 0;
        }
        if (answer == IDOK) {
            int32_t max = PrinterMaxCopies();
            // A maximum of 1 means that the driver makes no copies, so its field is not taken
            // over. An unknown maximum (-1) is accepted.
            if ((max > 1 || max == -1) && Carries(m, DM_COPIES)) {
                if (m->dmCopies < 1) m->dmCopies = 1;
                JobCopiesPut(m->dmCopies);
            }
            IcDelete();
            // The page is measured with the new mode before PageSetupFromDevMode runs; that one
            // goes through PrinterInfoContext, which writes the page's size into the mode and
            // would bring the old paper back.
            HDC ic = CreateIC(g_p.driver, g_p.device, g_p.port, m);
            if (ic != 0) {
                PageMetricsFromDevice(ic, page, nullptr);
                DeleteDC(ic);
            }
            PageSetupFromDevMode(page);
        }
    } else if (g_p.setupMode == 2) {
        HDC ic = CreateIC(g_p.driver, g_p.device, g_p.port, nullptr);
        if (ic != 0) {
            // A driver without a device mode takes orientation and copies through escapes, given
            // before its dialog opens so that it shows them.
            PrinterEscapesApply(ic, page);
            DeleteDC(ic);
        }
        reinterpret_cast<DeviceModeFn>(g_p.setupEntry)(owner, g_module, g_p.device, g_p.port);
        IcDelete();
        PageOrientationRead(0, page);
        result = 1;
    }
    // Another printer may offer other fonts, so the frame is told that the fonts changed.
    if (owner != 0) PostMessage(owner, WM_FONTCHANGE, 0, 0);
    return result;
}

// ---- the device mode and the page set-up ----
int DevModeFromSettings(DEVMODE* block, FmtPageLayout* page) {
    DEVMODE* cur = g_p.mode.get();
    if (cur == nullptr || block == nullptr) return 0;
    if (block != cur) std::memcpy(static_cast<void*>(block), cur, sizeof(DEVMODE));
    if (page == nullptr) return 1;
    if (Carries(cur, DM_ORIENTATION)) {
        block->dmOrientation = static_cast<int16_t>(Landscape(*page) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
    } else {
        // A driver without orientation prints upright, and the page is corrected to say so: this
        // call can change the page as well as the block.
        LandscapePut(page, false);
    }
    // One side at -1 is enough to leave the paper to the driver.
    if (Word(*page, FmtPage::kPageWidth) != -1 && Word(*page, FmtPage::kPageHeight) != -1) DevModePaperFromSize(block, page);
    int copies = JobCopies();
    // An unknown maximum of -1 takes this way as well, so that even a single copy is then not left
    // to the driver.
    if (copies > PrinterMaxCopies()) {
        g_copiesByDriver = false;
    } else {
        block->dmFields |= DM_COPIES;
        block->dmCopies = static_cast<int16_t>(copies);
        g_copiesByDriver = true;
    }
    if (g_p.bin != 0 && Carries(cur, DM_DEFAULTSOURCE)) block->dmDefaultSource = g_p.bin;
    if (g_p.quality != 0 && Carries(cur, DM_PRINTQUALITY)) {
        block->dmPrintQuality = g_p.quality;
        // A positive quality is a resolution in dots per inch and goes to both axes; the negative
        // ones are named levels without a number for the second axis.
        if (g_p.quality > 0 && Carries(cur, DM_YRESOLUTION)) block->dmYResolution = g_p.quality;
    }
    return 1;
}

void DevModePaperFromSize(DEVMODE* block, const FmtPageLayout* page) {
    if (block == nullptr || page == nullptr) return;
    bool landscape = Landscape(*page) && Carries(block, DM_ORIENTATION);
    int pw = Word(*page, FmtPage::kPageWidth);
    int ph = Word(*page, FmtPage::kPageHeight);
    // Thousandths of an inch become tenths of a millimetre: 8268 by 11693 gives 2100 by 2970,
    // which is A4.
    int width = pw * 254 / 1000;
    int height = ph * 254 / 1000;
    int number = PagePaperNumber(*page) < 0 ? -PagePaperNumber(*page) : 0;
    // Set by hand, since -2 * 254 / 1000 is 0 in whole numbers and the mark would be lost.
    if (number != 0 && pw == -2 && ph == -2) width = height = -2;
    // Drivers list their papers upright, so a page lying on its side is turned before the
    // comparison.
    if (landscape && width != -2) std::swap(width, height);
    int count = 0;
    if (g_p.paperCache.valid && g_p.paperCache.module == g_module && g_p.paperCache.device == g_p.device &&
        g_p.paperCache.port == g_p.port) {
        count = g_p.paperCache.count;
    } else {
        count = static_cast<int32_t>(AskCaps(DC_PAPERS, nullptr));
        g_p.paperCache.valid = count > 0;
        g_p.paperCache.module = g_module;
        g_p.paperCache.device = g_p.device;
        g_p.paperCache.port = g_p.port;
        g_p.paperCache.count = count;
    }
    if (count <= 0 || count > 4096) return;
    std::vector<char> numbers(static_cast<size_t>(2 * count), 0);
    std::vector<POINT> sizes(static_cast<size_t>(count));
    // Numbers and sizes come in the same order, so entry i of one describes the paper of entry i
    // of the other.
    AskCaps(DC_PAPERS, numbers.data());
    AskCaps(DC_PAPERSIZE, reinterpret_cast<char*>(sizes.data()));
    // Sizes may differ by 4 tenths of a millimetre at first; each match found narrows this.
    int tolX = 4, tolY = 4;
    int found = 0;
    bool userPossible = false;
    for (int i = 0; i < count; ++i) {
        auto lo = static_cast<uint8_t>(numbers[static_cast<size_t>(2 * i)]);
        auto hi = static_cast<uint8_t>(numbers[static_cast<size_t>(2 * i + 1)]);
        int n = static_cast<int16_t>(lo | hi << 8);
        if (n == DMPAPER_USER) {
            userPossible = true;
            continue;
        }
        int dx = std::abs(static_cast<int>(sizes[static_cast<size_t>(i)].x) - width);
        int dy = std::abs(static_cast<int>(sizes[static_cast<size_t>(i)].y) - height);
        bool bySizeOnly = width == -2 && height == -2;
        // The page's own paper number ends the search at once if its size agrees, even when a
        // nearer size was found before.
        if (n == number && number != 0 && (bySizeOnly || (dx <= tolX && dy <= tolY))) {
            found = n;
            break;
        }
        if (bySizeOnly) continue;
        // A later paper must be nearer on one side and no worse on the other. After differences of
        // 3 and 2, a paper with 1 and 2 takes over, but one with 1 and 3 does not.
        if ((dx < tolX && dy <= tolY) || (dy < tolY && dx <= tolX)) {
            found = n;
            tolX = dx;
            tolY = dy;
        }
    }
    int orientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    if (found != 0) {
        block->dmPaperSize = static_cast<int16_t>(found);
        // Zero length and width leave the size to the paper number.
        block->dmPaperLength = block->dmPaperWidth = 0;
        block->dmOrientation = static_cast<int16_t>(orientation);
        block->dmFields |= DM_PAPERSIZE;
        return;
    }
    // Without a match a free size is possible just when the driver lists the user-defined paper
    // and the page really has a size.
    if (!userPossible || width == -2) return;
    auto mins = static_cast<DWORD>(AskCaps(DC_MINEXTENT, nullptr));
    auto maxs = static_cast<DWORD>(AskCaps(DC_MAXEXTENT, nullptr));
    // The paper's own (portrait) width and length against the driver's limits.
    int paperW = landscape ? height : width;
    int paperH = landscape ? width : height;
    if (paperW < LOWORD(mins) || paperH < HIWORD(mins) || paperW > LOWORD(maxs) || paperH > HIWORD(maxs)) return;
    block->dmPaperSize = DMPAPER_USER;
    block->dmPaperWidth = static_cast<int16_t>(paperW);
    block->dmPaperLength = static_cast<int16_t>(paperH);
    block->dmOrientation = static_cast<int16_t>(orientation);
    block->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
}

int PageMetricsFromDevice(HDC dc, FmtPageLayout* page, bool* changed) {
    if (changed != nullptr) *changed = false;
    if (dc == 0 || page == nullptr) return 0;
    POINT phys{};
    if (Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &phys) <= 0) return 0;
    // Kept to tell at the end whether something changed. The returns of 0 leave the page as it
    // was.
    FmtPageLayout before = *page;
    int32_t resX = GetDeviceCaps(dc, LOGPIXELSX);
    int32_t resY = GetDeviceCaps(dc, LOGPIXELSY);
    if (resX <= 0 || resY <= 0) return 0;
    // Cleared first, because a driver without a device mode has no number to give and an old one
    // would no longer fit the measured size.
    PagePaperNumberPut(page, 0);
    if (g_p.setupMode == 3 && g_p.mode) {
        const DEVMODE* m = g_p.mode.get();
        if (Carries(m, DM_SCALE)) {
            int s = m->dmScale;
            // A scaled page holds more or fewer units on the same paper, so the resolution is
            // changed the opposite way: 300 becomes 600 at 50 percent and 150 at 200 percent, and
            // stays at 100. The divisions are in whole numbers and drop fractions.
            auto rescale = [s](int32_t r) -> int32_t {
                if (s >= 1 && s <= 99) {
                    int32_t v = ((1000 / s) * r) / 10;
                    return v > 32767 ? 32767 : v;   // the metrics are 16-bit values
                }
                if (s > 100) {
                    int32_t t = (s * 10) / 100;
                    int32_t v = (r / t) * 10;
                    return v < 1 ? 1 : v;
                }
                return r;
            };
            resX = rescale(resX);
            resY = rescale(resY);
        }
        PagePaperNumberPut(page, -m->dmPaperSize);
    }
    // Dots become thousandths of an inch: 2550 dots at 300 per inch give 8500. The product is
    // formed in 64 bits so that a large page does not overflow.
    WordPut(page, FmtPage::kPageWidth, static_cast<int>(1000LL * phys.x / resX));
    WordPut(page, FmtPage::kPageHeight, static_cast<int>(1000LL * phys.y / resY));
    int left = ScaleMulDiv(static_cast<int16_t>(FmtPageWord(*page, FmtPage::kMarginLeft)), static_cast<int16_t>(resX), 1000);
    int right = ScaleMulDiv(static_cast<int16_t>(FmtPageWord(*page, FmtPage::kMarginRight)), static_cast<int16_t>(resX), 1000);
    int top = ScaleMulDiv(static_cast<int16_t>(FmtPageWord(*page, FmtPage::kMarginTop)), static_cast<int16_t>(resY), 1000);
    int bottom = ScaleMulDiv(static_cast<int16_t>(FmtPageWord(*page, FmtPage::kMarginBottom)), static_cast<int16_t>(resY), 1000);
    POINT offset{};
    if (Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset) <= 0) offset = POINT{};
    // A margin inside the strip the printer cannot reach is raised to its edge: with an offset of
    // 75 dots at 300 per inch, a left margin of 200 becomes 250.
    if (left < offset.x) WordPut(page, FmtPage::kMarginLeft, ScaleMulDiv(static_cast<int16_t>(offset.x), 1000, static_cast<int16_t>(resX)));
    if (top < offset.y) WordPut(page, FmtPage::kMarginTop, ScaleMulDiv(static_cast<int16_t>(offset.y), 1000, static_cast<int16_t>(resY)));
    // The last printable dot counted from the paper's edge. A paper 2550 dots wide with 2400
    // printable and an offset of 75 ends at 2475, so a right margin below 75 dots is raised to 250
    // thousandths.
    int edgeX = GetDeviceCaps(dc, HORZRES) + offset.x;
    int edgeY = GetDeviceCaps(dc, VERTRES) + offset.y;
    if (phys.x - right > edgeX) WordPut(page, FmtPage::kMarginRight, ScaleMulDiv(static_cast<int16_t>(phys.x - edgeX), 1000, static_cast<int16_t>(resX)));
    if (phys.y - bottom > edgeY) WordPut(page, FmtPage::kMarginBottom, ScaleMulDiv(static_cast<int16_t>(phys.y - edgeY), 1000, static_cast<int16_t>(resY)));
    // The whole record is compared, so a new paper number counts as a change too.
    if (changed != nullptr) *changed = std::memcmp(before.bytes, page->bytes, kFmtPageLayoutBytes) != 0;
    return 1;
}

void PageSetupFromDevMode(FmtPageLayout* page) {
    const DEVMODE* m = g_p.mode.get();
    // The orientation is taken over before the context is asked for, since PrinterInfoContext
    // writes the page's orientation back into the mode.
    LandscapePut(page, Carries(m, DM_ORIENTATION) && m->dmOrientation == DMORIENT_LANDSCAPE);
    HDC ic = PrinterInfoContext(page);
    if (ic == 0) return;
    PageMetricsFromDevice(ic, page, nullptr);
    char tech[64] = {};
    bool postScript = g_postScript && Escape(ic, GETTECHNOLOGY, 0, nullptr, tech) > 0 && std::strcmp(tech, "PostScript") == 0;
    if (postScript && Carries(m, DM_DEFAULTSOURCE)) {
        uint8_t& feed = page->bytes[FmtPage::kFeedModeByte];
        // The bits are cleared first, so that a source other than 4 leaves them at 0.
        feed &= static_cast<uint8_t>(~FmtPage::kFeedModeMask);
        if (m->dmDefaultSource == 4) feed |= m->dmDriverVersion == 0x330 ? 7 : 2;
    }
    // Dropped so that the next request makes a context for the settings just read.
    IcDelete();
}

void PageOrientationRead(HDC dc, FmtPageLayout* page) {
    if (dc == 0) {
        if (g_winIniChanged) PrinterRevalidate();
        if (PrinterDriverBind(nullptr, false) == 0) return;
        dc = PrinterInfoContext(page);
        if (dc == 0) return;
    }
    // Without input the escape changes nothing and returns the orientation in force; an answer of
    // 0 or less leaves the page's flag alone.
    int r = Escape(dc, GETSETPRINTORIENT, 0, nullptr, nullptr);
    if (r > 0) LandscapePut(page, r == DMORIENT_LANDSCAPE);
    PageMetricsFromDevice(dc, page, nullptr);
}

void PageMetricsRefresh() {
    FmtPageLayout* page = JobPage();
    if (HDC ic = PrinterInfoContext(page)) PageMetricsFromDevice(ic, page, nullptr);
}

void PrinterEscapesApply(HDC dc, const FmtPageLayout* page) {
    if (dc == 0 || page == nullptr) return;
    uint8_t orient[16] = {};
    // The rest of the block stays zero; just the first word, low byte first, carries the
    // orientation.
    orient[0] = static_cast<uint8_t>(Landscape(*page) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
    Escape(dc, GETSETPRINTORIENT, sizeof orient, reinterpret_cast<LPCSTR>(orient), nullptr);
    int copies = JobCopies();
    uint8_t in[2] = {static_cast<uint8_t>(copies & 0xFF), static_cast<uint8_t>((copies >> 8) & 0xFF)};
    int16_t got = 0;
    g_copiesByDriver = Escape(dc, SETCOPYCOUNT, 2, reinterpret_cast<LPCSTR>(in), &got) > 0;
    // The driver returns the count it really set. If that is not the one asked for, it is put back
    // to 1 and the flag cleared, so that copies are not made by both driver and program.
    if (got != copies) {
        uint8_t one[2] = {1, 0};
        Escape(dc, SETCOPYCOUNT, 2, reinterpret_cast<LPCSTR>(one), &got);
        g_copiesByDriver = false;
    }
}

// ---- contexts ----
HDC PrinterInfoContext(const FmtPageLayout* pageIn) {
    // The const is cast away because the page can change: a default size is replaced by the
    // measured one, and the landscape flag may be cleared. Without a page the job's own is used.
    FmtPageLayout* page = pageIn != nullptr ? const_cast<FmtPageLayout*>(pageIn) : JobPage();
    if (DriverDefaults(*page)) DevModeFree(nullptr);
    if (g_p.ic != 0) {
        // The revalidation may release the printer and its context, so the handle is tested again
        // after it.
        bool valid = !g_winIniChanged || PrinterRevalidate() != 0;
        if (valid && g_p.ic != 0 && g_p.icLandscape == (page->bytes[FmtPage::kFlags] & FmtPage::kFlagLandscape) &&
            g_p.icWidth == Word(*page, FmtPage::kPageWidth) && g_p.icHeight == Word(*page, FmtPage::kPageHeight)) {
            return g_p.ic;
        }
        IcDelete();
    }
    if (PrinterDriverBind(nullptr, false) == 0) return 0;
    // The page goes into the device mode before the context is made, because a context keeps the
    // mode it was created with.
    if (g_p.setupMode == 3) DevModeFromSettings(g_p.mode.get(), page);
    bool defaults = DriverDefaults(*page);
    g_p.ic = MakeContext(true, nullptr);
    if (g_p.ic == 0) return 0;
    if (defaults) PageMetricsFromDevice(g_p.ic, page, nullptr);
    // Recorded after the measuring, so that the next call with the page now filled in finds this
    // context again. It stays cached here, and callers that delete it must go through
    // PrinterDCDelete.
    g_p.icLandscape = page->bytes[FmtPage::kFlags] & FmtPage::kFlagLandscape;
    g_p.icWidth = Word(*page, FmtPage::kPageWidth);
    g_p.icHeight = Word(*page, FmtPage::kPageHeight);
    return g_p.ic;
}

// The context belongs to the caller, who ends it with PrinterDCDelete. A port given here stays in
// force until PrinterPortRestore. Unlike PrinterInfoContext, this reports its failures to the
// user.
HDC PrinterCreateDC(const FmtPageLayout* pageIn, const char* port) {
    if (PrinterDriverBind(port, true) == 0) return 0;
    FmtPageLayout* page = const_cast<FmtPageLayout*>(pageIn);
    HDC dc = 0;
    if (g_p.setupMode == 2 || page == nullptr) {
        dc = CreateDC(g_p.driver, g_p.device, g_p.port, nullptr);
        // Without a device mode the settings can be given just after the context exists, through
        // escapes.
        if (dc != 0 && page != nullptr) PrinterEscapesApply(dc, page);
    } else if (DevModeFromSettings(g_p.mode.get(), page) == 1) {
        dc = CreateDC(g_p.driver, g_p.device, g_p.port, g_p.mode.get());
    }
    if (dc == 0) {
        Report(kErrPrinterDC);
        // The job will not run: its port goes back at once.
        if (g_p.overridePort[0] != 0) {
            std::memcpy(g_p.port, g_p.overridePort, sizeof g_p.port);
            g_p.overridePort[0] = 0;
        }
    }
    return dc;
}

int PrinterDCDelete(HDC dc) {
    if (dc == 0) return 1;
    // The cached handle is forgotten when it is the one deleted, so that PrinterInfoContext does
    // not hand it out again.
    if (dc == g_p.ic) g_p.ic = 0;
    return DeleteDC(dc);
}

void PrinterPortRestore() {
    // An empty field means that no other port is in use, so a second call does nothing.
    if (g_p.overridePort[0] != 0) {
        std::memcpy(g_p.port, g_p.overridePort, sizeof g_p.port);
        g_p.overridePort[0] = 0;
    }
}

// ---- paper, bin and quality ----
int PaperSelect(int number, int width, int height) {
    FmtPageLayout* page = JobPage();
    if (g_p.ic == 0) PrinterInfoContext(page);
    if (g_p.ic == 0 || !g_p.mode) return 0;
    // -1 keeps that side of the page as it is, while -2 leaves it to the paper number.
    if (width == -1) width = Word(*page, FmtPage::kPageWidth);
    if (height == -1) height = Word(*page, FmtPage::kPageHeight);
    PageMetricsFromDevice(g_p.ic, page, nullptr);
    if (PaperMatches(*page, number, width, height)) return 1;
    // The measured paper is kept, so that a change the driver does not follow can be undone.
    int oldNumber = -PagePaperNumber(*page);
    int oldWidth = Word(*page, FmtPage::kPageWidth);
    int oldHeight = Word(*page, FmtPage::kPageHeight);
    PaperApply(page, number, width, height);
    // The page was measured again after the change, so this tests what the driver really did and
    // not what it was told.
    if (g_p.ic != 0 && PaperMatches(*page, number, width, height)) return 1;
    // A paper without a number goes back by its size, for which -1 stands as the number.
    PaperApply(page, oldNumber != 0 ? oldNumber : -1, oldWidth, oldHeight);
    return 0;
}

int PaperSelectByName(const char* name) {
    if (name == nullptr || PrinterDriverBind(nullptr, false) == 0) return 0;
    CapsList& l = CapsListGet(true);
    for (size_t i = 0; i < l.names.size(); ++i) {
        // -2 for both sides selects by number alone, as the sizes come from the driver afterwards.
        if (std::strcmp(l.names[i].c_str(), name) == 0) return PaperSelect(l.numbers[i], -2, -2);
    }
    return 0;
}

int BinSelectByName(const char* name) {
    if (name == nullptr || PrinterDriverBind(nullptr, false) == 0) return 0;
    CapsList& l = CapsListGet(false);
    for (size_t i = 0; i < l.names.size(); ++i) {
        if (std::strcmp(l.names[i].c_str(), name) != 0) continue;
        // The cached context was made with the old bin, so it goes before the mode changes.
        IcDelete();
        g_p.bin = l.numbers[i];
        DevModeFromSettings(g_p.mode.get(), JobPage());
        return 1;
    }
    return 0;
}

int PrintQualitySet(int quality) {
    if (g_p.ic == 0) PrinterInfoContext(JobPage());
    if (g_p.ic == 0 || !g_p.mode) return 0;
    IcDelete();
    // Values down to -4 are named levels, positive ones are dots per inch. An unchanged value also
    // gives 0, and the cached context is already gone by then.
    if (quality < -4 || quality == g_p.quality) return 0;
    g_p.quality = static_cast<int16_t>(quality);
    DevModeFromSettings(g_p.mode.get(), JobPage());
    return 1;
}

int PrintQualityGet() {
    if (!g_p.mode) return 0;
    int q = g_p.mode[0].dmPrintQuality;
    return q < -4 ? 0 : q;
}

// The buffer must hold 128 bytes. It stays empty without a device mode or driver, or when the
// paper in use is not listed; where a number is listed twice, the later name stands.
void PaperNameGet(char* out) {
    if (out == nullptr) return;
    out[0] = 0;
    if (!g_p.mode || g_module == 0) return;
    CapsList& l = CapsListGet(true);
    for (size_t i = 0; i < l.numbers.size(); ++i) {
        if (l.numbers[i] == g_p.mode[0].dmPaperSize) CopyText(out, 128, l.names[i].c_str());
    }
}

// Works as PaperNameGet does, with a buffer of 48 bytes.
void BinNameGet(char* out) {
    if (out == nullptr) return;
    out[0] = 0;
    if (!g_p.mode || g_module == 0) return;
    CapsList& l = CapsListGet(false);
    for (size_t i = 0; i < l.numbers.size(); ++i) {
        if (l.numbers[i] == g_p.mode[0].dmDefaultSource) CopyText(out, 48, l.names[i].c_str());
    }
}

// ---- the formatting module's printer services ----
int FmtPrinterSetup(FmtPageLayout* page) {
    if (page == nullptr) return 0;
    g_setupName[0] = 0;
    if (g_p.current[0] != 0) {
        // Set before the driver is bound, so the name stands even when the binding or the context
        // then fails.
        CopyText(g_setupName, sizeof g_setupName, g_p.device);
        if (PrinterDriverBind(nullptr, false) == 0) return 0;
        HDC ic = PrinterInfoContext(page);
        if (ic == 0) {
            Report(kErrPrinterDC);
            return 0;
        }
        PageMetricsFromDevice(ic, page, nullptr);
        return 1;
    }
    char name[kPrinterStringBytes] = {};
    IniGetString("Printer", "DefaultPrt", "", name, sizeof name);
    // Only an empty value names no printer.
    if (name[0] == 0) return 1;
    std::string s = name;
    // Connecting word and port are cut off at the second space from the right, as in
    // PrinterStringSplit, to leave the device name.
    if (s.size() > 1) {
        size_t last = s.rfind(' ');
        if (last != std::string::npos && last > 0) {
            size_t before = s.rfind(' ', last - 1);
            if (before != std::string::npos) s.resize(before);
        }
    }
    bool listed = false;
    for (const std::string& d : DeviceKeys(nullptr)) listed = listed || d == s;
    // A default printer found in [devices] becomes the current one by its string alone; on this
    // path no driver is loaded and the page is not measured.
    if (listed) {
        CopyText(g_setupName, sizeof g_setupName, s.c_str());
        std::memcpy(g_p.current, name, sizeof name);
    }
    return 1;
}

const char* FmtPrinterSetupName() { return g_setupName; }

namespace {

// The first item carries -3 and the second 0, and an empty entry closes the table.
ClassicMenuItem g_overwriteMenu[] = {
    {nullptr, kTextOverwrite, nullptr, kTextOverwriteHelp, nullptr, static_cast<uintptr_t>(-3), nullptr},
    {nullptr, kTextKeep, nullptr, kTextKeepHelp, nullptr, 0, nullptr},
    {nullptr, 0, nullptr, 0, nullptr, 0, nullptr},
};

}  // namespace

char* FmtNowText(char* buffer) {
    if (buffer == nullptr) return buffer;
    buffer[0] = 0;
    DosDateRecord date{};
    DosTimeRecord time{};
    DosGetDate(&date);
    DosGetTime(&time);
    int32_t serial = 0;
    // A date that cannot be turned into a day number leaves the text empty.
    if (DateSerialOf(date.year, date.month, date.day, &serial) != 0) return buffer;
    // The time is a fraction of the day added to the day number: 18:00 is 64800 / 86400, or 0.75.
    long double fraction = (time.hour * 3600.0L + time.minute * 60.0L + time.second) / 86400.0L;
    ValPushLongDouble(static_cast<long double>(serial) + fraction);
    int n = NumberFormatText(nullptr, 80, buffer, true, 0, kFmtDateIntlLong);
    // The NUL may land at index 80, so the buffer must hold 81 bytes. A length outside 1 to 80
    // gives an empty text.
    buffer[n > 0 && n <= 80 ? n : 0] = 0;
    return buffer;
}

int FmtMenuRunText(ClassicMenuItem* menu) { return ClassicMenuRun(menu) == kMenuLeaveClassic ? -3 : -2; }

int FmtFileOverwriteMenu(const char* path) {
    if (path == nullptr || *path == 0) return 0;
    DosHandle handle = 0;
    // A file that cannot be opened for reading counts as absent, and there is nothing to ask. The
    // handle is closed before the menu runs, so the file is not held open while the user decides.
    if (DosOpen(path, 0, &handle) != 0) return 0;
    DosClose(handle);
    return static_cast<int16_t>(ClassicMenuRun(g_overwriteMenu));
}

// ---- samples ----
namespace {

// Takes ownership of the pen and brush it is given. The destructor selects the former objects
// back, which returns the ones in use, and these can then be deleted as they are no longer
// selected.
struct GdiSelection {
    HDC dc;
    HGDIOBJ pen, brush;
    GdiSelection(HDC d, HPEN p, HBRUSH b) : dc(d), pen(SelectObject(d, p)), brush(SelectObject(d, b)) {}
    ~GdiSelection() {
        DeleteObject(SelectObject(dc, pen));
        DeleteObject(SelectObject(dc, brush));
    }
};

void ArrowHead(HDC dc, int tipX, int y, int direction, int size) {
    // Direction 1 puts the base to the right of the tip, -1 to the left: a tip at 10,50 with size
    // 6 and direction 1 has its base at x 16, from y 47 to 53.
    POINT pts[3] = {{tipX, y}, {tipX + direction * size, y - size / 2}, {tipX + direction * size, y + size / 2}};
    Polygon(dc, pts, 3);
}

}  // namespace

void FmtDrawShapeSample(HDC dc, const RECT& rect, const FmtShapeSample& sample, POINT* from, POINT* to) {
    int inset = sample.filled ? 15 : 5;
    RECT r{rect.left + inset, rect.top + inset, rect.right - inset, rect.bottom - inset};
    // A rectangle that the inset uses up draws nothing, and from and to are left unwritten.
    if (dc == 0 || r.right <= r.left || r.bottom <= r.top) return;
    int width = sample.lineWidth > 0 ? sample.lineWidth : 1;
    GdiSelection sel(dc, CreatePen(sample.lineStyle, width, sample.line), CreateSolidBrush(sample.filled ? sample.fill : sample.line));
    if (sample.filled || sample.box) {
        if (!sample.filled) SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        // Boxes end here, so from and to are set for lines alone.
        return;
    }
    int y = (r.top + r.bottom) / 2;
    int x1 = r.left;
    int x2 = r.right;
    int head = width + 5;
    if (sample.arrows & 1) {
        ArrowHead(dc, x1, y, 1, head);
        // The line starts at the base of the arrow head, so that a thick one does not cover the
        // tip. The points handed back are these shortened ends.
        x1 += head;
    }
    if (sample.arrows & 2) {
        ArrowHead(dc, x2, y, -1, head);
        x2 -= head;
    }
    MoveTo(dc, x1, y);
    LineTo(dc, x2, y);
    if (from != nullptr) *from = POINT{x1, y};
    if (to != nullptr) *to = POINT{x2, y};
}

void FmtDrawLineSample(HDC dc, const RECT& rect, COLORREF line, int lineStyle, COLORREF marker, bool withLine) {
    RECT r{rect.left + 5, rect.top + 5, rect.right - 5, rect.bottom - 5};
    if (dc == 0 || r.right <= r.left || r.bottom <= r.top) return;
    GdiSelection sel(dc, CreatePen(lineStyle, 1, line), CreateSolidBrush(marker));
    int y = (r.top + r.bottom) / 2;
    int x = (r.left + r.right) / 2;
    if (withLine) {
        MoveTo(dc, r.left, y);
        LineTo(dc, r.right, y);
    }
    // Drawn after the line so that it lies on top. FillRect leaves out the right and bottom edge,
    // so the marker is 4 by 4.
    RECT m{x - 2, y - 2, x + 2, y + 2};
    HBRUSH b = CreateSolidBrush(marker);
    FillRect(dc, &m, b);
    DeleteObject(b);
}
