#include "frame/statusbar/statusbar.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/app/config.h"
#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "frame/editline/editline.h"
#include "frame/keys/dispatch.h"
#include "frame/modes/engine.h"
#include "frame/modes/status.h"
#include "frame/modes/table.h"
#include "frame/panel/panel.h"
#include "frame/statusbar/barwin.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/resource.h"
#include "platform/kernel/system.h"

namespace {

constexpr const char* kSection = "STATUS BAR";
constexpr const char* kResLibName = "QZWHEAP.DLL";

// Width samples and the height-and-width pattern in the resource library's
// string table.
constexpr UINT kSampleStyle = 308;
constexpr UINT kSampleDigits = 310;
constexpr UINT kSampleMode = 311;
constexpr UINT kSampleFace = 312;
constexpr UINT kSampleFormat = 313;
constexpr UINT kSampleGroup = 314;
constexpr UINT kHeightWidthPattern = 315;

// Texts of the two optional text panels and of the indicators.
constexpr ResTextId kTextCalcPanel = 22;
constexpr ResTextId kTextRangePanel = 23;
constexpr ResTextId kTextCapsLock = 17;
constexpr ResTextId kTextNumLock = 18;
constexpr ResTextId kTextOverwrite = 19;

constexpr uint8_t kFlagGroup = 0x08;
constexpr uint8_t kFlagHidden = 0x10;
constexpr uint16_t kStyleLiveInEdit = 0x0008;

// Sub-item kinds of the groups and kinds of the plain panels.
constexpr int16_t kShowDateTime = 6;
constexpr int16_t kShowHeightWidth = 7;
constexpr int16_t kShowIndicators = 8;
constexpr uint16_t kKindRangeText = 11;
constexpr uint16_t kKindCalcText = 12;
constexpr uint16_t kKindMode = 13;
constexpr uint16_t kKindMessage = 14;

enum PanelForm : uint8_t { kProperty, kGroup, kPlain };

struct PanelRecord {
    PanelForm form;
    uint16_t kind;        // property: subtype; group: sub-item shown at first; plain: kind
    uint8_t flags;
    uint16_t style;
    UINT sample;          // string giving the width, 0 none
    ResTextId fixedText;  // plain panels with a fixed text
};

// Left to right, by role. The message panel takes what the others leave.
constexpr PanelRecord kLayout[kStatusPanelRoles] = {
    {kProperty, 0, 0x24, 0x200D, kSampleFormat, 0},
    {kProperty, 1, 0x01, 0x208D, kSampleDigits, 0},
    {kProperty, 2, 0x24, 0x200D, kSampleStyle, 0},
    {kProperty, 4, 0x21, 0x200D, kSampleFace, 0},
    {kProperty, 5, 0x01, 0x208D, kSampleDigits, 0},
    {kGroup, static_cast<uint16_t>(kShowDateTime), kFlagGroup, 0x2089, kSampleGroup, 0},
    {kPlain, kKindMessage, 0x00, kBarStyleStretch, 0, 0},
    {kGroup, static_cast<uint16_t>(kShowIndicators), kFlagGroup, 0x0091, kSampleGroup, 0},
    {kPlain, kKindRangeText, kFlagHidden | 0x02, 0x2089, 0, kTextRangePanel},
    {kPlain, kKindCalcText, kFlagHidden | 0x02, 0x2089, 0, kTextCalcPanel},
    {kPlain, kKindMode, 0x82, 0x0081, kSampleMode, 0},
};

// The indicator word's texts in the order they appear; some only for
// worksheet and query windows.
struct IndicatorRow {
    uint16_t bit;
    ResTextId text;
    bool sheetOnly;
};
constexpr IndicatorRow kIndicatorTexts[] = {
    {kStatusIndCalc, 25, false},         {kStatusIndCirc, 24, false},
    {kStatusIndRecording, 31, false},    {kStatusIndEnd, 16, false},
    {kStatusIndUnprotected, 1815, true}, {kStatusIndProtected, 32, true},
    {kStatusIndGroup, 28, true},         {kStatusIndZoom, 27, false},
};

// The lock keys and overwrite, shown after the indicator word's texts.
constexpr uint8_t kLockCaps = 0x01;
constexpr uint8_t kLockNum = 0x02;
constexpr uint8_t kLockOverwrite = 0x04;
constexpr struct {
    uint8_t bit;
    ResTextId text;
} kLockTexts[] = {{kLockCaps, kTextCapsLock}, {kLockNum, kTextNumLock}, {kLockOverwrite, kTextOverwrite}};

struct Panel {
    PanelRecord rec;
    uint16_t id = 0;
    uint8_t flags = 0;
    int16_t last = -1;      // property: last value; group: sub-item shown
    bool replaced = false;  // clock group: height and width replaced by the date
};

struct State {
    StatusBarHooks hooks{};
    HWND frame = 0;
    HINSTANCE instance = 0;
    bool on = false;
    bool built = false;
    int height = 0;         // kept from the first placement until switched off
    int placedWidth = 0;    // the frame's client area at the last placement
    int placedHeight = 0;
    int fitAskedWidth = -1; // the client size a layout was last asked for
    int fitAskedHeight = -1;
    Panel panels[kStatusPanelRoles];
    int16_t windowKind = 0;
    uint32_t pending = 0;
    DWORD lastImmediate = 0;
    uint32_t hold = 200;
    uint16_t interval = 250;
    UINT timer = 0;
    bool defer = false;
    int mTimeOut = 1000;
    int iTimeOut = 250;
    int mtHold = 750;
    int itHold = 200;
    uint16_t word = 0;
    uint8_t lockKeys = 0;
    bool intlLoaded = false;
    StatusIntl intl;
    std::string heightWidthPattern;   // internal character set, loaded once
};
State g;

void ResetPanels() {
    for (int i = 0; i < kStatusPanelRoles; ++i) {
        g.panels[i] = Panel{};
        g.panels[i].rec = kLayout[i];
        g.panels[i].flags = kLayout[i].flags;
        g.panels[i].last = kLayout[i].form == kGroup ? static_cast<int16_t>(kLayout[i].kind) : -1;
    }
}

Panel& P(StatusPanelRole role) { return g.panels[role]; }

int16_t WindowKind() { return g.hooks.windowKind != nullptr ? g.hooks.windowKind() : 0; }
bool SheetKind(int16_t kind) { return kind == 0 || kind == 3; }

// A string of the resource library in the internal character set.
std::string LibraryString(UINT id) {
    char windows[kBarTextMax] = {};
    HMODULE lib = GetModuleHandle(kResLibName);
    if (lib == 0 || LoadString(lib, id, windows, sizeof windows) <= 0) return "";
    char internal[2 * kBarTextMax] = {};
    TmbcsFromHost(windows, internal, sizeof internal);
    return internal;
}

// The height-and-width pattern is used as a format: anything but two
// numbers in it gives the plain pattern.
std::string HeightWidthPattern() {
    std::string pattern = LibraryString(kHeightWidthPattern);
    int numbers = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (i + 1 < pattern.size() && pattern[i + 1] == 'd') {
            ++numbers;
            ++i;
        } else {
            numbers = -1;
            break;
        }
    }
    return numbers == 2 ? pattern : "%d %d";
}

void SettingsRead() {
    g.mTimeOut = IniGetInt(kSection, "MTimeOut", 1000);
    g.iTimeOut = IniGetInt(kSection, "ITimeOut", 250);
    g.mtHold = IniGetInt(kSection, "MTHold", 750);
    g.itHold = IniGetInt(kSection, "ITHold", 200);
}

void TimerTick(HWND, UINT, UINT, DWORD) { StatusPanelFlush(); }

void TimerStart(uint16_t interval) {
    if (g.timer != 0) KillTimer(0, g.timer);
    g.interval = interval;
    g.timer = SetTimer(0, 0, interval, TimerTick);
}

void TimerStop() {
    if (g.timer != 0) KillTimer(0, g.timer);
    g.timer = 0;
}

uint8_t LockKeysNow() {
    uint8_t keys = 0;
    if (GetKeyState(VK_CAPITAL) & 1) keys |= kLockCaps;
    if (GetKeyState(VK_NUMLOCK) & 1) keys |= kLockNum;
    if (*EntryFlagsAddress() & kEntryFlagOverwrite) keys |= kLockOverwrite;
    return keys;
}

void Append(std::string& out, ResTextId id) {
    const char* t = ResTextById(id);
    if (t == nullptr || *t == '\0') return;
    out += t;
    out += ' ';
}

std::string IndicatorText() {
    std::string out;
    bool sheet = SheetKind(g.windowKind);
    for (const IndicatorRow& row : kIndicatorTexts) {
        if ((g.word & row.bit) && (sheet || !row.sheetOnly)) Append(out, row.text);
    }
    for (const auto& lock : kLockTexts) {
        if (g.lockKeys & lock.bit) Append(out, lock.text);
    }
    return out;
}

void IntlLoad() {
    if (g.intlLoaded) return;
    StatusIntl in;
    GetProfileString("intl", "sDate", "/", in.sDate, sizeof in.sDate);
    in.iDate = GetProfileInt("intl", "iDate", 0);
    in.iTime = GetProfileInt("intl", "iTime", 0);
    GetProfileString("intl", "s1159", "AM", in.s1159, sizeof in.s1159);
    GetProfileString("intl", "s2359", "PM", in.s2359, sizeof in.s2359);
    GetProfileString("intl", "sTime", ":", in.sTime, sizeof in.sTime);
    g.intl = in;
    g.intlLoaded = true;
}

// The protection state of the cell under the pointer sets one of the two
// protection bits.
void ProtectionBitsTake() {
    int state = g.hooks.protectionState != nullptr ? g.hooks.protectionState() : 0;
    uint16_t want = state == 1 ? kStatusIndProtected : state == 2 ? kStatusIndUnprotected : 0;
    g.word = static_cast<uint16_t>((g.word & ~(kStatusIndProtected | kStatusIndUnprotected)) | want);
}

void RecordingBitTake() {
    bool recording = g.hooks.recorderRecording != nullptr && g.hooks.recorderRecording() != 0;
    g.word = static_cast<uint16_t>(recording ? (g.word | kStatusIndRecording) : (g.word & ~kStatusIndRecording));
}

Panel* PanelById(uint16_t id) {
    for (Panel& p : g.panels)
        if (p.id != 0 && p.id == id) return &p;
    return nullptr;
}

// While a cell entry is typed its own indicator (value, label, edit) is
// the mode shown, unless an error waits for the user's key.
std::string ModeText() {
    bool entry = EditLineActive() && (EditLineRecord().flags & kEditCellEntry) &&
                 ModeIndicatorGet() != kModeIndError;
    const char* t = ModeIndicatorText(entry ? EditLineIndicator() : ModeIndicatorGet());
    return t != nullptr ? t : "";
}

// What the bar shows in a panel it asks about: 0, or kBarKeepText when the
// panel keeps what it shows.
uint16_t PanelTextGet(uint16_t id, char* buffer) {
    buffer[0] = '\0';
    Panel* p = PanelById(id);
    if (p == nullptr) return 0;
    const PanelRecord& r = p->rec;
    if (PanelIceWindow() != 0) {
        bool served = ((r.style & kStyleLiveInEdit) && (r.kind == kKindRangeText || r.kind == kKindCalcText)) ||
                      (r.form == kGroup && p->last == kShowDateTime) || r.kind == kKindMode ||
                      r.kind == kKindMessage;
        if (!served) return kBarKeepText;
    }
    if (p->flags & kFlagHidden) return 0;
    if (r.form == kProperty) {
        int16_t value = -1;
        char text[kBarTextMax] = {};
        if (g.hooks.propertyText != nullptr) g.hooks.propertyText(r.kind, text, sizeof text, &value);
        if (r.kind == 0) {
            if (value == p->last && g.windowKind != 1) return kBarKeepText;
            p->last = value;
        }
        std::snprintf(buffer, kBarTextMax, "%s", text);
        return 0;
    }
    if (r.form == kGroup) {
        if (p->last == kShowIndicators) {
            ProtectionBitsTake();
            std::snprintf(buffer, kBarTextMax, "%s", IndicatorText().c_str());
        } else if (p->last == kShowHeightWidth) {
            int h = -1;
            int w = -1;
            if (g.hooks.selectionSize != nullptr && g.hooks.selectionSize(&h, &w) && h >= 0 && w >= 0) {
                if (g.heightWidthPattern.empty()) g.heightWidthPattern = HeightWidthPattern();
                std::snprintf(buffer, kBarTextMax, g.heightWidthPattern.c_str(), h, w);
            }
        } else if (p->last == kShowDateTime) {
            IntlLoad();
            DosDateRecord d{};
            DosTimeRecord t{};
            DosGetDate(&d);
            DosGetTime(&t);
            StatusDateTimeText(g.intl, d, t, buffer, kBarTextMax);
        }
        return 0;
    }
    if (r.kind == kKindMode) {
        std::snprintf(buffer, kBarTextMax, "%s", ModeText().c_str());
    } else if (r.kind == kKindMessage) {
        bool message = false;
        char line[kBarTextMax];
        if (StatusLineText(line, sizeof line, &message) && message) std::snprintf(buffer, kBarTextMax, "%s", line);
    } else if (r.fixedText != 0) {
        std::snprintf(buffer, kBarTextMax, "%s", ResTextById(r.fixedText));
    }
    return 0;
}

// The panel's bit in the pending mask.
uint32_t MaskOf(const Panel& p) { return 1u << (p.id - g.panels[0].id + 1); }

// The mode panel gets its text; any other is marked and the bar asks for it.
void PanelSend(const Panel& p) {
    if (p.rec.form == kPlain && p.rec.kind == kKindMode) {
        BarPanelText(p.id, ModeText().c_str());
    } else {
        BarPanelMark(p.id);
    }
}

// Sends one panel to the bar: at once unless the last update was within
// the hold time or the panel already waits; else it is marked for the
// flush timer (and a forced update goes out all the same).
void PanelUpdate(Panel& p, bool force) {
    if (p.id == 0) return;
    uint32_t mask = MaskOf(p);
    DWORD now = GetTickCount();
    bool immediate = !g.defer && now - g.lastImmediate >= g.hold && !(g.pending & mask);
    if (immediate) {
        g.pending &= ~mask;
        g.lastImmediate = now;
    } else {
        g.pending |= mask;
        if (!force) return;
    }
    PanelSend(p);
}

// The mode and the indicators follow the state at once: their texts cost
// nothing to make and the bar repaints a panel only when its text changed,
// so holding them back with the property panels would only show a mode or
// an indicator that is no longer true (KLAR while an entry is typed, no
// SIRK after a circle was made) until the next tick.
void PanelFollow(Panel& p) {
    if (p.id == 0) return;
    g.pending &= ~MaskOf(p);
    PanelSend(p);
}

// A key or a command has been handled: the mode it leaves (an entry begun
// or ended) and the indicators show now. The mode panel is served while
// the in-place editor is open; the indicators keep their text then.
void PanelsSettle() {
    if (!g.on || !g.built) return;
    PanelFollow(P(kStatusPanelMode));
    if (WindowKind() != 4) PanelFollow(P(kStatusPanelIndicators));
}

void PanelShow(Panel& p, bool on) {
    if (on) {
        p.flags &= static_cast<uint8_t>(~kFlagHidden);
    } else {
        p.flags |= kFlagHidden;
    }
    if (g.on && g.built) BarPanelShow(p.id, on);
}

void PanelsFree() {
    TimerStop();
    BarPanelsClear();
    for (Panel& p : g.panels) p.id = 0;
    g.heightWidthPattern.clear();
    g.pending = 0;
    g.built = false;
}

// The mode words the mode panel shows (indicators 1 to 15).
constexpr int kModeWordsFirst = 1;
constexpr int kModeWordsLast = 15;

int WidthOf(const Panel& p) {
    if (p.rec.sample != 0) {
        int width = BarTextWidth(LibraryString(p.rec.sample).c_str());
        // The mode panel's sample is sized by blanks, which a proportional
        // font makes narrow: the panel is at least as wide as its longest
        // word and a blank, so that no word is cut.
        if (p.rec.form == kPlain && p.rec.kind == kKindMode) {
            for (int i = kModeWordsFirst; i <= kModeWordsLast; ++i) {
                const char* word = ResTextById(static_cast<ResTextId>(kTextModeIndicatorBase + i));
                if (word == nullptr || *word == 0) continue;
                int w = BarTextWidth((std::string(word) + " ").c_str());
                if (w > width) width = w;
            }
        }
        return width;
    }
    if (p.rec.fixedText != 0) return BarTextWidth(ResTextById(p.rec.fixedText));
    return 0;
}

ErrCode Build() {
    if (BarWindow() == 0) return kErrWindowNotCreated;
    g.windowKind = WindowKind();
    // Without a reader of the selection's properties their panels would
    // stay empty: they give their room to the others.
    if (g.hooks.propertyText == nullptr) {
        for (Panel& p : g.panels)
            if (p.rec.form == kProperty) p.flags |= kFlagHidden;
    }
    for (Panel& p : g.panels) {
        p.id = BarPanelAdd(static_cast<uint16_t>(WidthOf(p)), p.rec.style);
        if (p.id == 0) {
            PanelsFree();
            return kErrMemFull;
        }
        if (p.flags & kFlagHidden) BarPanelShow(p.id, false);
    }
    TimerStart(static_cast<uint16_t>(g.iTimeOut));
    RecordingBitTake();
    g.intlLoaded = false;
    g.built = true;
    for (const Panel& p : g.panels) PanelSend(p);
    return kErrOk;
}

// The active window's kind changed: the panels a worksheet shows come back.
void WindowKindChanged(int16_t kind) {
    g.windowKind = kind;
    if (!SheetKind(kind)) return;
    for (StatusPanelRole role : {kStatusPanelFont, kStatusPanelSize, kStatusPanelDecimals, kStatusPanelNumberFormat,
                                 kStatusPanelIndicators}) {
        bool shows = role == kStatusPanelIndicators || g.hooks.propertyText != nullptr;
        if ((P(role).flags & kFlagHidden) && shows) PanelShow(P(role), true);
    }
    PanelShow(P(kStatusPanelStyle), kind == 0 && g.hooks.propertyText != nullptr);
    P(kStatusPanelNumberFormat).last = -1;
    Panel& clock = P(kStatusPanelClock);
    if (clock.replaced) {
        clock.replaced = false;
        clock.last = kShowHeightWidth;
    }
}

// The size message the frame gets when its client area is r.
WPARAM SizeKind() { return IsZoomed(g.frame) ? SIZE_MAXIMIZED : SIZE_RESTORED; }
LPARAM SizeOf(const RECT& r) { return MAKELPARAM(static_cast<WORD>(r.right), static_cast<WORD>(r.bottom)); }

void Relayout() {
    if (g.frame == 0 || !IsWindow(g.frame)) return;
    RECT r{};
    GetClientRect(g.frame, &r);
    SendMessage(g.frame, WM_SIZE, SizeKind(), SizeOf(r));
}

// The frame's client area can change without a size message (its menu bar
// is replaced at start-up), and the sheets are placed once more after the
// first sizing: when the bar and the sheets no longer fit the client area,
// the frame lays them out again, once for each size of the client area (a
// frame too small for both would ask for ever).
void FrameFitCheck() {
    if (g.frame == 0 || !IsWindow(g.frame) || BarWindow() == 0 || IsIconic(g.frame)) return;
    RECT client{};
    GetClientRect(g.frame, &client);
    if (client.right == g.fitAskedWidth && client.bottom == g.fitAskedHeight) return;
    bool fits = client.right == g.placedWidth && client.bottom == g.placedHeight;
    HWND sheets = AppMdiClientWindow();
    if (fits && sheets != 0 && IsWindow(sheets)) {
        RECT s{};
        RECT b{};
        GetWindowRect(sheets, &s);
        GetWindowRect(BarWindow(), &b);
        fits = s.bottom <= b.top;
    }
    if (fits) return;
    g.fitAskedWidth = client.right;
    g.fitAskedHeight = client.bottom;
    PostMessage(g.frame, WM_SIZE, SizeKind(), SizeOf(client));
}

// Undo of a switch puts the previous state back without writing it.
void UndoShow(void* payload, uint16_t size) {
    if (size < 4) return;
    const auto* b = static_cast<const uint8_t*>(payload);
    uint32_t previous = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    StatusBarShow(previous != 0, false);
}

void PanelClick(uint16_t id) {
    Panel* p = PanelById(id);
    if (p == nullptr) return;
    // The clock panel switches between the date and the selection's size,
    // in worksheet and query windows only.
    if (p == &P(kStatusPanelClock) && SheetKind(g.windowKind)) {
        p->last = p->last == kShowHeightWidth ? kShowDateTime : kShowHeightWidth;
        PanelUpdate(*p, false);
    }
}

BarCallbacks Callbacks() {
    BarCallbacks callbacks;
    callbacks.text = PanelTextGet;
    callbacks.click = PanelClick;
    callbacks.painted = FrameFitCheck;
    callbacks.settled = PanelsSettle;
    return callbacks;
}

}  // namespace

void StatusBarHooksSet(const StatusBarHooks& hooks) { g.hooks = hooks; }
const StatusBarHooks& StatusBarHooksGet() { return g.hooks; }

uint16_t StatusPanelIdOf(StatusPanelRole role) {
    if (role < 0 || role >= kStatusPanelRoles || !g.built) return 0;
    return g.panels[role].id;
}

ErrCode StatusBarCreate(HWND frame, HINSTANCE instance) {
    g.frame = frame;
    g.instance = instance;
    ResetPanels();
    g.word = 0;
    g.lockKeys = 0;
    g.height = 0;
    g.built = false;
    g.pending = 0;
    g.fitAskedWidth = -1;
    g.fitAskedHeight = -1;
    g.on = IniGetInt(kSection, "state", 1) != 0;
    if (!g.on) return kErrOk;
    SettingsRead();
    if (BarCreate(frame, instance, Callbacks()) == 0) {
        g.on = false;
        return kErrWindowNotCreated;
    }
    return kErrOk;
}

int StatusBarPlace(int clientWidth, int clientHeight) {
    if (!g.on || BarWindow() == 0) return 0;
    if (g.height == 0) g.height = BarHeight() - 1;
    BarPlace(-1, clientHeight - g.height, clientWidth + 2, g.height);
    g.placedWidth = clientWidth;
    g.placedHeight = clientHeight;
    if (!g.built && Build() != kErrOk) return g.height;
    return g.height;
}

void StatusBarShow(bool on, bool persist) {
    if (persist) {
        const uint8_t previous[4] = {static_cast<uint8_t>(g.on ? 1 : 0), 0, 0, 0};
        UndoRegisterType(kUndoStatusBar, UndoShow);
        UndoRecordBytes(kUndoStatusBar, previous, sizeof previous);
    }
    if (on && !g.on) {
        if (g.frame == 0 || BarCreate(g.frame, g.instance, Callbacks()) == 0) return;
        SettingsRead();
        g.on = true;
        P(kStatusPanelNumberFormat).last = -1;
        Relayout();
    } else if (!on && g.on) {
        g.on = false;
        g.height = 0;
        PanelsFree();
        BarDestroy();
        Relayout();
    }
    if (persist) IniPutInt(kSection, "state", g.on ? 1 : 0);
}

bool StatusBarIsOn() { return g.on; }

void StatusBarClose() {
    bool wasOn = g.on;
    PanelsFree();
    BarDestroy();
    if (g.frame != 0) IniPutInt(kSection, "state", wasOn ? 1 : 0);
    g.on = false;
    g.height = 0;
    g.frame = 0;
}

ErrCode StatusBarRefresh(bool force) {
    // Called as a key is read or a command begins: what it changes shows
    // once it is done.
    if (g.on && g.built) BarSettleLater();
    if (!force && PanelIceWindow() != 0) return kErrOk;
    // A running macro updates the bar less often.
    bool macro = g.hooks.macroRunning != nullptr && g.hooks.macroRunning() != 0;
    g.hold = static_cast<uint32_t>(macro ? g.mtHold : g.itHold);
    uint16_t interval = static_cast<uint16_t>(macro ? g.mTimeOut : g.iTimeOut);
    if (g.on && g.built && interval != g.interval) TimerStart(interval);
    if (!g.on) return kErrOk;
    if (!g.built) {
        ErrCode rc = Build();
        if (rc != kErrOk) return rc;
    }
    int16_t kind = WindowKind();
    if (kind != g.windowKind) WindowKindChanged(kind);
    if (SheetKind(kind)) {
        PanelUpdate(P(kStatusPanelFont), false);
        PanelUpdate(P(kStatusPanelSize), false);
        if (P(kStatusPanelClock).last == kShowHeightWidth) PanelUpdate(P(kStatusPanelClock), false);
        if (kind == 0) PanelUpdate(P(kStatusPanelStyle), false);
        PanelUpdate(P(kStatusPanelDecimals), false);
        PanelUpdate(P(kStatusPanelNumberFormat), false);
    } else {
        // Charts and drawings have no cell properties to show.
        for (StatusPanelRole role : {kStatusPanelNumberFormat, kStatusPanelDecimals, kStatusPanelStyle,
                                     kStatusPanelFont, kStatusPanelSize}) {
            if (!(P(role).flags & kFlagHidden)) PanelShow(P(role), false);
            PanelUpdate(P(role), false);
        }
        Panel& clock = P(kStatusPanelClock);
        if (clock.last == kShowHeightWidth) {
            clock.last = kShowDateTime;
            clock.replaced = true;
            PanelUpdate(clock, false);
        }
    }
    // Recording may start or pause between refreshes.
    RecordingBitTake();
    if (kind != 4) PanelFollow(P(kStatusPanelIndicators));
    PanelFollow(P(kStatusPanelMode));
    PanelUpdate(P(kStatusPanelMessage), false);
    g.defer = false;
    return kErrOk;
}

void StatusIndicatorNotify(int type, bool on, int force, uint16_t bits) {
    bool live = g.on && g.built;
    switch (type) {
        case 604:
        case 605: {
            Panel& p = P(type == 604 ? kStatusPanelCalcText : kStatusPanelRangeText);
            PanelShow(p, on);
            if (live) PanelFollow(p);
            return;
        }
        case 606:
            if (live && P(kStatusPanelClock).last == kShowDateTime) PanelUpdate(P(kStatusPanelClock), force != 0);
            return;
        case 610:
        case 611:
        case 613:
        case 617:
        case 618:
            break;
        default:
            return;
    }
    if (on) {
        // CALC waits while CIRC is shown; CIRC takes CALC's place.
        if (type == 610 && (g.word & kStatusIndCirc)) return;
        g.word |= bits;
        if (type == 617) g.word &= static_cast<uint16_t>(~kStatusIndCalc);
    } else {
        // A drop told at once comes without its bits: the type names them.
        if (bits == 0) {
            bits = type == 610   ? kStatusIndCalc
                   : type == 611 ? kStatusIndEnd
                   : type == 613 ? kStatusIndGroup
                   : type == 617 ? kStatusIndCirc
                                 : kStatusIndZoom;
        }
        g.word &= static_cast<uint16_t>(~bits);
    }
    if (live) PanelFollow(P(kStatusPanelIndicators));
}

void StatusModePanelRefresh(bool now) {
    if (!g.on || !g.built || !now) return;
    Panel& p = P(kStatusPanelMode);
    BarPanelText(p.id, ModeText().c_str());
}

void StatusBarDeferNext() { g.defer = true; }
void StatusBarIntlReset() { g.intlLoaded = false; }
uint16_t StatusIndicatorWord() { return g.word; }

void StatusPanelFlush() {
    if (!g.on || !g.built) return;
    FrameFitCheck();
    // Nothing tells the bar when a lock key, the message slot or the clock
    // changes: it looks at each tick and sends what differs.
    uint8_t keys = LockKeysNow();
    if (keys != g.lockKeys) {
        g.lockKeys = keys;
        g.pending |= MaskOf(P(kStatusPanelIndicators));
    }
    BarPanelMark(P(kStatusPanelMessage).id);
    if (P(kStatusPanelClock).last == kShowDateTime) BarPanelMark(P(kStatusPanelClock).id);
    StatusBarRefresh(false);
    if (g.pending != 0) {
        for (const Panel& p : g.panels)
            if (g.pending & MaskOf(p)) PanelSend(p);
        g.pending = 0;
    }
    PanelsSettle();
    g.lastImmediate = GetTickCount();
}

void StatusDateTimeText(const StatusIntl& intl, const DosDateRecord& date, const DosTimeRecord& time, char* out,
                        size_t size) {
    int year = date.year % 100;
    int first = date.month;
    int second = date.day;
    int third = year;
    if (intl.iDate == 1) {
        first = date.day;
        second = date.month;
    } else if (intl.iDate != 0) {
        first = year;
        second = date.month;
        third = date.day;
    }
    int hour = time.hour;
    if (intl.iTime == 0) {
        if (hour == 0) {
            hour = 12;
        } else if (hour > 12) {
            hour -= 12;
        }
    }
    const char* half = time.hour < 12 ? intl.s1159 : intl.s2359;
    std::snprintf(out, size, "%02d%s%02d%s%02d %2d%s%02d %s", first, intl.sDate, second, intl.sDate, third, hour,
                  intl.sTime, static_cast<int>(time.minute), half);
}

void StatusBarReset() {
    TimerStop();
    BarDestroy();
    StatusBarHooks hooks = g.hooks;
    g = State{};
    g.hooks = hooks;
    ResetPanels();
}
