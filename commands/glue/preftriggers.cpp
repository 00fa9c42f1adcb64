// Dialog trigger actions of the preference pages. Angi skjermpreferanser
// keeps what new windows show in the view defaults and puts it on the
// current window; Brukeroppsett sets the default directory, the number of
// recent files and the program's switches through the property layer;
// Standardvalg keeps the default font.
// Every number is checked before anything is kept: one out of range is
// shown and nothing of its page's command changes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/glue/rangeglue.h"
#include "commands/glue/triggers.h"
#include "commands/props/props.h"
#include "commands/props/recalc.h"
#include "core/app/config.h"
#include "display/views.h"
#include "display/views/windowview.h"
#include "frame/menus/recent.h"

namespace {

constexpr uint16_t kActionViewDefaultsSave = 1790;
constexpr uint16_t kActionDefaultDirChoice = 1798;
constexpr uint16_t kActionRecentCount = 1684;
constexpr uint16_t kActionViewDefaultsShow = 1950;
constexpr uint16_t kActionSetupShow = 1951;
constexpr uint16_t kActionSetupApply = 1952;
constexpr uint16_t kActionDefaultFont = 1791;
constexpr uint16_t kActionDefaultFontShow = 1953;
constexpr uint16_t kActionRecalcApply = 1954;

// The view record's controls: six check boxes, the grid colour, the zoom,
// then one choice button per frame kind in the order of their codes.
enum : int { kGrid, kFrame, kScrollBars, kTabs, kDrawings, kBreaks, kColour, kZoom, kFirstKind };
constexpr int kFrameKinds = 5;
constexpr int kColourLast = 255;
constexpr int kZoomFirst = 25;
constexpr int kZoomLast = 400;

void SetNumber(TriggerControls& c, int i, long value) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", value);
    c.SetText(i, text);
}

int32_t ViewDefaultsShow(TriggerControls& c) {
    const ViewDefaultsRecord r = ViewDefaultsLoad();
    const uint8_t checks[] = {r.gridOn, r.worksheetFrame, r.scrollBars, r.worksheetTabs, r.drawings, r.pageBreaks};
    for (int i = 0; i < kColour; ++i) c.SetValue(i, checks[i] != 0 ? 1 : 0);
    SetNumber(c, kColour, r.gridColour);
    SetNumber(c, kZoom, r.screenRatio);
    int kind = r.frameType < kFrameKinds ? r.frameType : 0;
    for (int k = 0; k < kFrameKinds; ++k) c.SetValue(kFirstKind + k, k == kind ? 1 : 0);
    return 1;
}

// The nine values into the view defaults, kept and put on the current
// window, which lays itself out again.
int32_t ViewDefaultsSaveFromDialog(TriggerControls& c) {
    ViewDefaultsRecord r;
    int colour = 0;
    int zoom = 0;
    if (ErrCode e = RangeDlgWholeNumber(RangeDlgText(c, kColour, 16), 0, kColourLast, &colour)) return RangeDlgShown(e);
    if (ErrCode e = RangeDlgWholeNumber(RangeDlgText(c, kZoom, 16), kZoomFirst, kZoomLast, &zoom)) {
        return RangeDlgShown(e);
    }
    r.gridOn = RangeDlgValue(c, kGrid) != 0;
    r.worksheetFrame = RangeDlgValue(c, kFrame) != 0 ? kFrameStandard : kFrameNone;
    r.scrollBars = RangeDlgValue(c, kScrollBars) != 0;
    r.worksheetTabs = RangeDlgValue(c, kTabs) != 0;
    r.drawings = RangeDlgValue(c, kDrawings) != 0;
    r.pageBreaks = RangeDlgValue(c, kBreaks) != 0;
    r.gridColour = static_cast<uint16_t>(colour);
    r.screenRatio = static_cast<uint16_t>(zoom);
    r.frameType = 0;
    for (int k = 0; k < kFrameKinds; ++k) {
        if (RangeDlgValue(c, kFirstKind + k) != 0) r.frameType = static_cast<uint16_t>(k);
    }
    if (ErrCode e = ViewDefaultsSave(r)) return RangeDlgShown(e);
    if (WindowView* view = WindowViewCurrent()) {
        WindowViewInit(view, false);
        WindowRelayout();
    }
    return RangeDlgShown(kErrOk);
}

// ---- Brukeroppsett ----------------------------------------------------------

// The setup's switches, each a check box of the page and a state property.
struct Switch {
    int control;        // in the apply command's controls
    uint16_t property;
};
enum : int { kStartDir, kDir, kBeep, kUndo, kAutoSave, kMinutes, kSkipWelcome, kDragDrop, kRecent };
constexpr Switch kSwitches[] = {{kBeep, 1029}, {kUndo, 1030}, {kAutoSave, 1054}, {kSkipWelcome, 1063},
                                {kDragDrop, 1057}};
constexpr uint16_t kPropDefaultDir = 39;
constexpr uint16_t kPropFollowedDir = 50;
constexpr uint16_t kPropRecentCount = 587;
constexpr uint16_t kPropAutoSaveMinutes = 588;
constexpr PropBounds kRecentBounds{0, kRecentFilesMax};
constexpr PropBounds kMinutesBounds{1, 99};

// A number field's refusal as the user reads it: a text that is no whole
// number is answered as every number field of the pages answers it, not
// with the property layer's own message, whose text speaks of the older
// file format.
int32_t NumberShown(ErrCode e) { return RangeDlgShown(e == kErrPropNotWholeNumber ? kErrNotWholeNumber : e); }

uint16_t ReadWord(uint16_t property) {
    char buffer[8] = {};
    PropAccess(property, kPropState, buffer, sizeof buffer, nullptr, -1);
    return static_cast<uint16_t>(static_cast<uint8_t>(buffer[0]) | static_cast<uint8_t>(buffer[1]) << 8);
}

std::string ReadText(uint16_t property, uint16_t category) {
    char buffer[160] = {};
    PropAccess(property, category, buffer, sizeof buffer, nullptr, -1);
    return buffer;
}

// The page as it opens: the fixed-directory check (0), the directory (1),
// the recent-files count (2), the switches (3-7) and the minutes (8).
int32_t SetupShow(TriggerControls& c) {
    c.SetValue(0, PropDefaultDirFixed() ? 1 : 0);
    c.SetText(1, ReadText(kPropDefaultDir, kPropInfo).c_str());
    c.SetText(2, ReadText(kPropRecentCount, kPropWindow).c_str());
    for (int i = 0; i < 5; ++i) c.SetValue(3 + i, ReadWord(kSwitches[i].property) != 0 ? 1 : 0);
    c.SetText(8, ReadText(kPropAutoSaveMinutes, kPropWindow).c_str());
    return 1;
}

// The fixed-directory check (0) and the directory field (1): set, the
// field shows the built-in directory. The flag itself changes only once
// the setup's directory has been applied.
int32_t DefaultDirChoice(TriggerControls& c) {
    if (RangeDlgValue(c, 0) != 0 && c.Count() > 1) c.SetText(1, PropBuiltInDefaultDir());
    return 1;
}

ErrCode ApplyText(uint16_t property, uint16_t category, const std::string& text) {
    return PropApply(property, category, text.c_str(), nullptr, -1);
}

// The recent-files count as the text typed: the items go and come back
// with the new count when it changed.
ErrCode RecentCountApply(const std::string& text) {
    if (std::atoi(text.c_str()) == RecentFilesCount()) return kErrOk;
    return ApplyText(kPropRecentCount, kPropWindow, text);
}

// The directory (the built-in one with the check set, else the one
// typed), the switches, the minutes between automatic saves and the
// recent-files count. Both numbers are checked before anything changes,
// so a refused one leaves the whole setup as it was; the directory goes
// first, as the one change that can still be refused.
int32_t SetupApply(TriggerControls& c) {
    std::string minutes = RangeDlgText(c, kMinutes, 16);
    if (ErrCode e = PropValidate(kPropAutoSaveMinutes, kPropWindow, minutes.c_str(), &kMinutesBounds)) {
        return NumberShown(e);
    }
    std::string recent = RangeDlgText(c, kRecent, 10);
    bool hasRecent = c.Count() > kRecent;
    if (hasRecent) {
        if (ErrCode e = PropValidate(kPropRecentCount, kPropWindow, recent.c_str(), &kRecentBounds)) {
            return NumberShown(e);
        }
    }
    ErrCode e = RangeDlgValue(c, kStartDir) != 0 ? ApplyText(kPropFollowedDir, kPropInfo, "")
                                                 : ApplyText(kPropDefaultDir, kPropInfo, RangeDlgText(c, kDir, 157));
    if (e != kErrOk) return RangeDlgShown(e);
    for (const Switch& s : kSwitches) {
        // A choice is the value's first byte: 1 on, the terminating 0 off.
        const char* value = RangeDlgValue(c, s.control) != 0 ? "\x01" : "";
        if (ErrCode err = PropApply(s.property, kPropState, value, nullptr, -1)) return RangeDlgShown(err);
    }
    if (ErrCode err = ApplyText(kPropAutoSaveMinutes, kPropWindow, minutes)) return RangeDlgShown(err);
    if (hasRecent) {
        if (ErrCode err = RecentCountApply(recent)) return RangeDlgShown(err);
    }
    // The setup is the user's for every later start: what changed goes to
    // the settings file at once.
    return RangeDlgShown(CfgWriteBackChanged());
}

// The recent-files count (control 0) alone.
int32_t RecentCountFromDialog(TriggerControls& c) {
    std::string text = RangeDlgText(c, 0, 10);
    if (ErrCode e = PropValidate(kPropRecentCount, kPropWindow, text.c_str(), &kRecentBounds)) return NumberShown(e);
    if (std::atoi(text.c_str()) == RecentFilesCount()) return 0;
    return RangeDlgShown(RecentCountApply(text));
}

// ---- Standardvalg: the default font ------------------------------------------

constexpr size_t kFontNameBytes = 32;
constexpr int kFontSizeLast = 999;

int32_t DefaultFontShow(TriggerControls& c) {
    const StyleDefaults& d = StyleDefaultsGet();
    char name[kFontNameBytes + 1] = {};
    std::memcpy(name, d.fontName, kFontNameBytes);
    c.SetText(0, name);
    if (name[0] != 0 && d.size > 0) {
        SetNumber(c, 1, d.size);
    } else {
        c.SetText(1, "");
    }
    return 1;
}

// The face (control 0) and point size (1) as the default font; a face
// left empty keeps the font as it is, a size left empty is 12 points.
int32_t DefaultFontFromDialog(TriggerControls& c) {
    std::string face = RangeDlgText(c, 0, kFontNameBytes + 1);
    if (face.find_first_not_of(' ') == std::string::npos) return 0;
    std::string size = RangeDlgText(c, 1, 33);
    int points = 0;
    if (size.find_first_not_of(' ') != std::string::npos) {
        if (ErrCode e = RangeDlgWholeNumber(size, 1, kFontSizeLast, &points)) return RangeDlgShown(e);
    }
    uint8_t record[kFontNameBytes + 3] = {};
    std::memcpy(record, face.data(), face.size() < kFontNameBytes ? face.size() : kFontNameBytes);
    if (points > 0) {
        char digits[12] = {};
        std::snprintf(digits, sizeof digits, "%d", points);
        std::memcpy(record + kFontNameBytes, digits, std::strlen(digits));
    }
    return RangeDlgShown(StyleDefaultsSave(record));
}

// Omberegning: the mode (controls 0 automatic, 1 manual), the order (2
// natural, 3 by columns, 4 by rows) and the iteration count (5); a count
// out of range is shown and the page stays.
int32_t RecalcApply(TriggerControls& c) {
    int order = RangeDlgValue(c, 3) != 0 ? 1 : RangeDlgValue(c, 4) != 0 ? 2 : 0;
    return NumberShown(RecalcSettingsApply(RangeDlgValue(c, 1) != 0, order, RangeDlgText(c, 5, 8).c_str()));
}

}  // namespace

int32_t FramePrefsDialogAction(uint16_t action, TriggerControls& c) {
    switch (action) {
        case kActionViewDefaultsShow:
            return ViewDefaultsShow(c);
        case kActionViewDefaultsSave:
            return ViewDefaultsSaveFromDialog(c);
        case kActionSetupShow:
            return SetupShow(c);
        case kActionDefaultDirChoice:
            return DefaultDirChoice(c);
        case kActionSetupApply:
            return SetupApply(c);
        case kActionRecentCount:
            return RecentCountFromDialog(c);
        case kActionDefaultFontShow:
            return DefaultFontShow(c);
        case kActionDefaultFont:
            return DefaultFontFromDialog(c);
        case kActionRecalcApply:
            return RecalcApply(c);
        default:
            return kFrameActionUnknown;
    }
}
