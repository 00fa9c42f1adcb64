// What the printer drivers answer through their entries: their device
// mode, its storage in the profile and the capabilities of their papers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gdi/printer.h"
#include "platform/kernel/profile.h"

namespace {

// The same mask fills dmFields in Settle and answers DC_FIELDS, so what the driver claims and what
// its modes carry stay equal.
constexpr DWORD kFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE | DM_COPIES |
                          DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_YRESOLUTION;
constexpr int kIdOk = 1;

// A null port gives "device," with the comma kept, so a null and an empty port share one section.
std::string Section(LPCSTR device, LPCSTR port) { return std::string(device) + "," + (port != nullptr ? port : ""); }

// The default goes in as text, so a missing key comes back through the same parse as a stored one.
// Text without a leading number, or a value outside 16 bits, gives the default: 40000 would
// otherwise wrap to a negative number in the casts that Stored makes.
int ReadInt(const std::string& section, const char* key, int def, LPCSTR profile) {
    char buf[16] = {};
    char d[16];
    std::snprintf(d, sizeof d, "%d", def);
    if (profile != nullptr) {
        GetPrivateProfileString(section.c_str(), key, d, buf, sizeof buf, profile);
    } else {
        GetProfileString(section.c_str(), key, d, buf, sizeof buf);
    }
    char* end = nullptr;
    long v = std::strtol(buf, &end, 10);
    return (end == buf || v < -32768 || v > 32767) ? def : static_cast<int>(v);
}

// Chooses between the private and the system profile just as ReadInt does; the two must agree or
// saved settings would not be found again.
void WriteInt(const std::string& section, const char* key, int v, LPCSTR profile) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", v);
    if (profile != nullptr) {
        WritePrivateProfileString(section.c_str(), key, buf, profile);
    } else {
        WriteProfileString(section.c_str(), key, buf);
    }
}

bool KnownPaper(int number) {
    for (const GdiPaper& p : GdiPapers()) {
        if (p.number == number) return true;
    }
    return false;
}

// A mode that the driver can print: anything else is put right.
void Settle(DEVMODE& m) {
    // The caller's field mask is overwritten here, so whoever merges partial input must test the
    // marks on the input itself, before settling.
    m.dmFields = kFields;
    m.dmSize = sizeof(DEVMODE);
    m.dmDriverExtra = 0;
    if (m.dmOrientation != DMORIENT_LANDSCAPE) m.dmOrientation = DMORIENT_PORTRAIT;
    // This must come before the size branch: an unknown number turns into A4 first and then loses
    // its custom size below.
    if (!KnownPaper(m.dmPaperSize)) m.dmPaperSize = DMPAPER_A4;
    if (m.dmPaperSize == DMPAPER_USER) {
        auto fit = [](int16_t v) { return v < kGdiUserPaperMin ? kGdiUserPaperMin : v > kGdiUserPaperMax ? kGdiUserPaperMax : v; };
        m.dmPaperWidth = fit(m.dmPaperWidth);
        m.dmPaperLength = fit(m.dmPaperLength);
    } else {
        // Every settled mode marks both width and length, and GdiCreatePrinterDC tries marked
        // sizes before the paper number. A leftover user size in range would therefore win over
        // the named paper.
        m.dmPaperWidth = 0;
        m.dmPaperLength = 0;
    }
    // A scale out of range goes back to 100, not to the nearest limit: 500 becomes 100, not 400.
    if (m.dmScale < 10 || m.dmScale > 400) m.dmScale = 100;
    m.dmCopies = 1;
    m.dmDefaultSource = DMBIN_AUTO;
    m.dmPrintQuality = 300;
    m.dmYResolution = 300;
}

// Builds the mode from the driver and the saved keys, with Settle last because a profile can hold
// any number. The device must not be null; GdiDriverExtDeviceMode checks that before it calls.
DEVMODE Stored(const char* driver, LPCSTR device, LPCSTR port, LPCSTR profile) {
    DEVMODE m;
    std::snprintf(m.dmDeviceName, sizeof m.dmDeviceName, "%s", device);
    m.dmColor = std::strcmp(driver, "PS") == 0 ? 1 : 2;
    std::string s = Section(device, port);
    m.dmOrientation = static_cast<int16_t>(ReadInt(s, "Orientation", DMORIENT_PORTRAIT, profile));
    m.dmPaperSize = static_cast<int16_t>(ReadInt(s, "PaperSize", DMPAPER_A4, profile));
    m.dmPaperWidth = static_cast<int16_t>(ReadInt(s, "PaperWidth", 0, profile));
    m.dmPaperLength = static_cast<int16_t>(ReadInt(s, "PaperLength", 0, profile));
    m.dmScale = static_cast<int16_t>(ReadInt(s, "Scale", 100, profile));
    Settle(m);
    return m;
}

// Writes exactly the five keys that Stored reads back; a new saved setting needs a line in both.
void Store(const DEVMODE& m, LPCSTR device, LPCSTR port, LPCSTR profile) {
    std::string s = Section(device, port);
    WriteInt(s, "Orientation", m.dmOrientation, profile);
    WriteInt(s, "PaperSize", m.dmPaperSize, profile);
    WriteInt(s, "PaperWidth", m.dmPaperWidth, profile);
    WriteInt(s, "PaperLength", m.dmPaperLength, profile);
    WriteInt(s, "Scale", m.dmScale, profile);
}

}  // namespace

// The mode is built in steps: saved settings, then the caller's marked fields, then the dialog.
// Only a result accepted with kIdOk reaches the caller's buffer or the profile, so a cancelled
// dialog changes neither.
int GdiDriverExtDeviceMode(const char* driver, GdiDriverDialogFn dialog, HWND owner, DEVMODE* out, LPCSTR device,
                           LPCSTR port, const DEVMODE* in, LPCSTR profile, WORD mode) {
    // The size query comes before the argument checks, so a caller may ask it with null pointers.
    if (mode == 0) return sizeof(DEVMODE);
    if (device == nullptr || *device == '\0') return -1;
    if ((mode & DM_COPY) != 0 && out == nullptr) return -1;
    if ((mode & DM_MODIFY) != 0 && in == nullptr) return -1;
    DEVMODE m = Stored(driver, device, port, profile);
    if (mode & DM_MODIFY) {
        // Only the fields the caller marks are taken.
        if (in->dmFields & DM_ORIENTATION) m.dmOrientation = in->dmOrientation;
        if (in->dmFields & DM_PAPERSIZE) m.dmPaperSize = in->dmPaperSize;
        if (in->dmFields & DM_PAPERWIDTH) m.dmPaperWidth = in->dmPaperWidth;
        if (in->dmFields & DM_PAPERLENGTH) m.dmPaperLength = in->dmPaperLength;
        if (in->dmFields & DM_SCALE) m.dmScale = in->dmScale;
        if (in->dmFields & DM_COPIES) m.dmCopies = in->dmCopies;
        // A user size without a paper number is the user paper.
        if ((in->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH)) && !(in->dmFields & DM_PAPERSIZE) &&
            in->dmPaperWidth > 0 && in->dmPaperLength > 0) {
            // Without this, a saved paper such as A4 would stay in force and Settle would zero the
            // size just taken.
            m.dmPaperSize = DMPAPER_USER;
        }
        Settle(m);
    }
    int answer = kIdOk;
    if ((mode & DM_PROMPT) != 0 && dialog != nullptr) {
        // The dialog works on a copy, and what it returns is settled again, since it may leave
        // values the driver cannot print.
        DEVMODE edit = m;
        answer = dialog(owner, device, &edit);
        if (answer == kIdOk) {
            m = edit;
            Settle(m);
        }
    }
    if (answer != kIdOk) return answer;
    // The input is no longer read at this point, so in and out may be the same buffer.
    if (mode & DM_COPY) *out = m;
    if (mode & DM_UPDATE) Store(m, device, port, profile);
    return answer;
}

// For the list queries a null buffer asks only for the count; the caller then sizes the buffer
// from it. The three paper lists follow the order of GdiPapers, so entry i means the same paper in
// each.
DWORD GdiDriverDeviceCapabilities(const char*, LPCSTR, LPCSTR, WORD index, LPSTR out, const DEVMODE*) {
    const auto& papers = GdiPapers();
    DWORD n = static_cast<DWORD>(papers.size());
    switch (index) {
        case DC_FIELDS: return kFields;
        case DC_PAPERS:
            if (out != nullptr) {
                for (DWORD i = 0; i < n; ++i) {
                    // The number is written low byte first, one byte at a time, which needs no
                    // alignment of the caller's buffer.
                    auto v = static_cast<uint16_t>(papers[i].number);
                    out[2 * i] = static_cast<char>(v & 0xFF);
                    out[2 * i + 1] = static_cast<char>(v >> 8);
                }
            }
            return n;
        case DC_PAPERSIZE:
            if (out != nullptr) {
                auto* pts = reinterpret_cast<POINT*>(out);
                for (DWORD i = 0; i < n; ++i) pts[i] = POINT{papers[i].width, papers[i].height};
            }
            return n;
        case DC_PAPERNAMES:
            if (out != nullptr) {
                for (DWORD i = 0; i < n; ++i) {
                    // Each name has a fixed slot of 64 bytes, cleared first, so name i starts at
                    // 64 * i and is cut to 63 characters at most.
                    char* e = out + 64 * i;
                    std::memset(e, 0, 64);
                    std::snprintf(e, 64, "%s", papers[i].name);
                }
            }
            return n;
        case DC_MINEXTENT: return MAKELONG(kGdiUserPaperMin, kGdiUserPaperMin);
        case DC_MAXEXTENT: return MAKELONG(kGdiUserPaperMax, kGdiUserPaperMax);
        case DC_BINS:
            if (out != nullptr) {
                out[0] = static_cast<char>(DMBIN_AUTO);
                out[1] = 0;
            }
            return 1;
        case DC_BINNAMES:
            if (out != nullptr) {
                std::memset(out, 0, 24);
                std::snprintf(out, 24, "%s", "Automatisk");
            }
            return 1;
        case DC_DUPLEX: return 0;
        case DC_SIZE: return sizeof(DEVMODE);
        case DC_EXTRA: return 0;
        case DC_VERSION: return 0x30A;
        case DC_DRIVER: return 0x300;
        case DC_ORIENTATION: return 90;
        case DC_COPIES: return 1;
        case DC_ENUMRESOLUTIONS:
            if (out != nullptr) {
                auto* r = reinterpret_cast<LONG*>(out);
                r[0] = 300;
                r[1] = 300;
            }
            return 1;
        // Unknown queries answer -1 as a DWORD, which keeps them apart from the real zero answers
        // above.
        default: return static_cast<DWORD>(-1);
    }
}
