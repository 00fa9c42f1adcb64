// A printer driver of ours: the entries the program binds by name
// (EXTDEVICEMODE, DEVICEMODE, DEVICECAPABILITIES) over the device modes and
// papers of the drawing layer, and the driver's own set-up dialog. The same
// source makes PDF.DRV and PS.DRV; CALCORA_DRIVER names which.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/kernel/module.h"
#include "platform/user/user.h"

#ifndef CALCORA_DRIVER
#error "CALCORA_DRIVER names the driver"
#endif

namespace {

constexpr const char* kDriver = CALCORA_DRIVER;

// Controls of the set-up dialog.
constexpr int kPaper = 101;
// The two radio ids must stay next to each other, as CheckRadioButton works on the whole range
// from the first to the last.
constexpr int kPortrait = 102;
constexpr int kLandscape = 103;
constexpr int kScale = 104;
constexpr int kWidth = 105;
constexpr int kHeight = 106;

// A dialog template in the bytes the dialog manager reads.
class TemplateWriter {
public:
    void U8(uint8_t v) { b_.push_back(v); }
    // Low byte first, as the template format demands: 0x1234 goes out as 0x34, 0x12. U32 builds on
    // this with the low word first.
    void U16(uint16_t v) {
        b_.push_back(static_cast<uint8_t>(v & 0xFF));
        b_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v & 0xFFFF));
        U16(static_cast<uint16_t>(v >> 16));
    }
    // The closing zero is written even for an empty string, so "" becomes the single 0 byte that
    // means no menu or the default class.
    void Str(const char* s) {
        for (; *s != '\0'; ++s) b_.push_back(static_cast<uint8_t>(*s));
        b_.push_back(0);
    }
    // Fields go out in the order the dialog manager reads them. An id of -1 becomes 0xFFFF through
    // the cast, and the last byte says that no creation data follows.
    void Item(int x, int y, int cx, int cy, int id, uint32_t style, uint8_t cls, const char* text) {
        U16(static_cast<uint16_t>(x));
        U16(static_cast<uint16_t>(y));
        U16(static_cast<uint16_t>(cx));
        U16(static_cast<uint16_t>(cy));
        U16(static_cast<uint16_t>(id));
        U32(style | WS_CHILD | WS_VISIBLE);
        U8(cls);
        Str(text);
        U8(0);
    }
    std::vector<uint8_t>& Bytes() { return b_; }

private:
    std::vector<uint8_t> b_;
};

// Predefined classes are one byte with the high bit set, which tells them from a class given by
// name.
constexpr uint8_t kButton = 0x80;
constexpr uint8_t kEdit = 0x81;
constexpr uint8_t kStatic = 0x82;
constexpr uint8_t kCombo = 0x85;

std::vector<uint8_t> SetupTemplate() {
    TemplateWriter w;
    w.U32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    // Must change together with the Item calls, since the dialog manager reads as many items as
    // this says.
    w.U8(13);  // the items below
    w.U16(20);
    w.U16(20);
    w.U16(200);
    w.U16(132);
    w.Str("");
    w.Str("");
    w.Str("Skriveroppsett");
    w.U16(8);
    w.Str("MS Sans Serif");
    // The order of items is also the tab order, and a label stands right before its field so that
    // its mnemonic leads there.
    w.Item(8, 10, 40, 10, -1, 0, kStatic, "&Papir:");
    w.Item(60, 8, 132, 80, kPaper, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, kCombo, "");
    w.Item(8, 28, 184, 36, -1, BS_GROUPBOX, kButton, "Retning");
    // The literal is split so that the hex escape ends at e5 and does not take in the e that
    // follows.
    w.Item(16, 40, 80, 10, kPortrait, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, kButton, "&St\xe5" "ende");
    // Without WS_GROUP this button stays in the group that kPortrait opens, which is what makes
    // the two exclude each other.
    w.Item(100, 40, 80, 10, kLandscape, BS_AUTORADIOBUTTON, kButton, "&Liggende");
    w.Item(8, 72, 80, 10, -1, 0, kStatic, "S&kalering (%):");
    w.Item(90, 70, 40, 12, kScale, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, kEdit, "");
    w.Item(8, 90, 70, 10, -1, 0, kStatic, "&Bredde (mm):");
    w.Item(90, 88, 36, 12, kWidth, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, kEdit, "");
    w.Item(132, 90, 28, 10, -1, 0, kStatic, "&H\xf8yde:");
    w.Item(160, 88, 32, 12, kHeight, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, kEdit, "");
    w.Item(88, 110, 50, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, kButton, "OK");
    w.Item(142, 110, 50, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, kButton, "Avbryt");
    return w.Bytes();
}

BOOL SetupProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Set at WM_INITDIALOG and used when a command arrives later. Being static, it serves one
    // dialog at a time.
    static DEVMODE* mode = nullptr;
    const auto& papers = GdiPapers();
    switch (msg) {
        case WM_INITDIALOG: {
            mode = reinterpret_cast<DEVMODE*>(lParam);
            // The list is not sorted, so its index is also the index into papers. A size that is
            // not among them leaves the first entry selected, and OK then stores that entry's
            // number unless another is picked.
            int current = 0;
            for (size_t i = 0; i < papers.size(); ++i) {
                SendDlgItemMessage(dlg, kPaper, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(papers[i].name));
                if (papers[i].number == mode->dmPaperSize) current = static_cast<int>(i);
            }
            SendDlgItemMessage(dlg, kPaper, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
            CheckRadioButton(dlg, kPortrait, kLandscape, mode->dmOrientation == DMORIENT_LANDSCAPE ? kLandscape : kPortrait);
            SetDlgItemInt(dlg, kScale, static_cast<UINT>(mode->dmScale), FALSE);
            // Measures are kept in tenths of a millimetre and shown in whole ones: 2970 shows as
            // 297, and 2159 as 215.
            SetDlgItemInt(dlg, kWidth, static_cast<UINT>(mode->dmPaperWidth / 10), FALSE);
            SetDlgItemInt(dlg, kHeight, static_cast<UINT>(mode->dmPaperLength / 10), FALSE);
            return TRUE;
        }
        case WM_COMMAND:
            if (wParam == IDOK) {
                auto sel = static_cast<int>(SendDlgItemMessage(dlg, kPaper, CB_GETCURSEL, 0, 0));
                if (sel >= 0 && sel < static_cast<int>(papers.size())) mode->dmPaperSize = papers[static_cast<size_t>(sel)].number;
                mode->dmOrientation = IsDlgButtonChecked(dlg, kLandscape) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
                BOOL ok = FALSE;
                UINT v = GetDlgItemInt(dlg, kScale, &ok, FALSE);
                if (ok) mode->dmScale = static_cast<int16_t>(v);
                UINT w = GetDlgItemInt(dlg, kWidth, &ok, FALSE);
                // 3276 is the largest value whose tenfold fits a signed 16-bit field: 32760,
                // against a top of 32767. A larger entry, or one that is no number, leaves the old
                // width.
                if (ok && w <= 3276) mode->dmPaperWidth = static_cast<int16_t>(w * 10);
                UINT h = GetDlgItemInt(dlg, kHeight, &ok, FALSE);
                if (ok && h <= 3276) mode->dmPaperLength = static_cast<int16_t>(h * 10);
                EndDialog(dlg, IDOK);
                return TRUE;
            }
            if (wParam == IDCANCEL) {
                EndDialog(dlg, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        default: return FALSE;
    }
}

int SetupDialog(HWND owner, const char*, DEVMODE* mode) {
    std::vector<uint8_t> t = SetupTemplate();
    int r = UserDialogBoxBytes(0, t.data(), static_cast<DWORD>(t.size()), owner, SetupProc, reinterpret_cast<LPARAM>(mode));
    // A result other than IDOK, such as that of a dialog that could not be made, counts as a
    // cancel.
    return r == IDOK ? IDOK : IDCANCEL;
}

int ExtDeviceMode(HWND owner, HINSTANCE, DEVMODE* out, LPSTR device, LPSTR port, DEVMODE* in, LPSTR profile,
                  WORD mode) {
    // SetupDialog goes along as a callback, so the drawing layer can show this driver's dialog
    // when the mode flags ask for it.
    return GdiDriverExtDeviceMode(kDriver, SetupDialog, owner, out, device, port, in, profile, mode);
}

// The older entry: the dialog over the stored settings, which it updates.
void DeviceMode(HWND owner, HINSTANCE module, LPSTR device, LPSTR port) {
    ExtDeviceMode(owner, module, nullptr, device, port, nullptr, nullptr, DM_PROMPT | DM_UPDATE);
}

DWORD DeviceCapabilities(LPSTR device, LPSTR port, WORD index, LPSTR out, DEVMODE* mode) {
    return GdiDriverDeviceCapabilities(kDriver, device, port, index, out, mode);
}

}  // namespace

// Programs look a printer driver's entries up by these names or ordinals, so the functions behind
// them may change but the names and numbers may not.
KRN_EXPORTS_BEGIN
KRN_EXPORT(13, "DEVICEMODE", DeviceMode)
KRN_EXPORT(90, "EXTDEVICEMODE", ExtDeviceMode)
KRN_EXPORT(91, "DEVICECAPABILITIES", DeviceCapabilities)
KRN_EXPORTS_END
