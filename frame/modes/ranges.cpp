// The range prompt: pointing with the cell pointer, or typing the range.
#include <cstring>

#include "frame/editline/editkeys.h"
#include "frame/keys/dispatch.h"
#include "frame/modes/prompts.h"
#include "frame/modes/settings.h"
#include "frame/modes/services.h"
#include "frame/modes/status.h"
#include "frame/panel/panel.h"
#include "frame/point/editpoint.h"

namespace {

constexpr uint16_t kRangeTextCapacity = 97;

struct RangePrompt {
    ModeRecord header;
    uint8_t nameFlags = 0;
    // The setting the answer is kept under; the first byte 0 when none.
    char setting[kSettingNameBytes] = {};
    ModeRoutineRecord done;
    ModeId prepared = 0;
    bool pointing = false;
};
RangePrompt g_r;

// The edit line shows the range as it is pointed, without a cursor of its own.
void ShowPointed() {
    const EditPointServices& p = EditPointServicesGet();
    char text[kEditBufferSize] = {};
    if (p.text != nullptr) p.text(text, sizeof text);
    EditRecord& r = MainEditRecord();
    EditRecordReset(r, kRangeTextCapacity, kEditActive);
    EditTextSet(r, text);
    PanelEditChanged();
}

void PointEnd() {
    if (!g_r.pointing) return;
    g_r.pointing = false;
    const EditPointServices& p = EditPointServicesGet();
    if (p.end != nullptr) p.end();
}

// Pointing begins at the cell pointer; a display that cannot point cancels
// the prompt.
void PointStart() {
    ModeCurrentSet(ModeNamed(kNamedPointKeys));
    const EditPointServices& p = EditPointServicesGet();
    if (p.begin == nullptr || p.begin() == -1) {
        ModeRoutineRecord r;
        r.routine = g_r.header.routine;
        r.next = g_r.header.next;
        ModeRecordRun(r);
        return;
    }
    g_r.pointing = true;
    if ((g_r.nameFlags & kRangePromptAnchored) && p.anchored != nullptr && !p.anchored() && p.anchorOrRotate != nullptr)
        p.anchorOrRotate();
    ModeIndicatorSet(kModeIndPoint);
    ShowPointed();
}

// The typed or pointed text is the answer when it reads as a range.
void Accept(const char* text) {
    const ModeServices& s = ModeServicesGet();
    RangeRecord range;
    ErrCode e = text[0] == '\0' ? kErrBadRef : s.rangeParse != nullptr ? s.rangeParse(text, &range) : kErrBadRef;
    if (e != kErrOk) {
        ModeErrorReport(e, kModeRange);
        return;
    }
    // The command finds the range again next time, in the file.
    if (g_r.setting[0] != '\0') {
        if (ErrCode kept = SettingRangeSet(g_r.setting, range)) {
            ModeErrorReport(kept, kModeRange);
            return;
        }
    }
    PointEnd();
    PromptEntry* entry = PromptLatest(kModeRange);
    if (entry != nullptr) {
        RangeRecordWrite(range, entry->value);
        if (PromptAnswerStore(entry, text, false) != kErrOk) {
            ModeErrorReport(kErrMemFull, kModeRange);
            return;
        }
    }
    ModeRecordRun(g_r.done);
}

// Typing the range instead: the edit line takes the text, the first key
// (when given) typed into it.
void TypingStart(KeyEvent first, bool keepText) {
    PointEnd();
    EditRecord& r = MainEditRecord();
    if (!keepText) EditRecordReset(r, kRangeTextCapacity, static_cast<uint16_t>(kEditActive | kEditModeEditing));
    r.flags |= kEditActive | kEditModeEditing;
    if (first != 0) EditApplyKey(r, first);
    ModeCurrentSet(ModeNamed(kNamedRangeTypeKeys));
    ModeIndicatorSet(kModeIndEdit);
    PanelEditChanged();
}

void Prepare(ModeId mode) {
    if (g_r.prepared == mode) {
        if (g_r.header.message != 0) PromptLineSet(g_r.header.message, nullptr, kPromptLineId);
        return;
    }
    size_t at = ModeHeaderParse(mode, true, &g_r.header);
    uint8_t block[kSettingNameBytes];
    for (size_t i = 0; i < kSettingNameBytes; ++i) block[i] = ModeByte(at + i);
    SettingNameMake(block, g_r.setting);
    g_r.nameFlags = ModeByte(at + 5);
    ModeRoutineRecordRead(at + 6, false, &g_r.done);
    g_r.prepared = mode;
}

// The range the command kept from its last use is offered: its text
// stands in the edit line, Enter takes it, a typed character replaces it
// and Escape points instead. False when the prompt keeps none.
bool OfferKept() {
    RangeRecord kept;
    if (g_r.setting[0] == '\0' || !SettingRangeGet(g_r.setting, &kept)) return false;
    const EditLineServices& s = EditLineServicesGet();
    CellAddr base = s.pointerCell != nullptr ? s.pointerCell() : kept.start;
    uint16_t options = kept.start == kept.end ? 0 : kFmtBothCorners;
    if (AddrSheet(kept.start) != AddrSheet(base)) options |= kFmtSheet;
    char text[kEditBufferSize] = {};
    if (RangeFormatTextIn(kept, base, text, kRangeTextCapacity, options) == 0) return false;
    EditRecord& r = MainEditRecord();
    EditRecordReset(r, kRangeTextCapacity, static_cast<uint16_t>(kEditActive | kEditPrefilled));
    EditTextSet(r, text);
    ModeCurrentSet(ModeNamed(kNamedRangeTypeKeys));
    ModeIndicatorSet(kModeIndEdit);
    PanelEditChanged();
    return true;
}

void Run() {
    int pushed = PromptPush(g_r.header);
    if (pushed != 0 && pushed != 1) {
        ModeErrorReport(static_cast<ErrCode>(pushed), kModeRange);
        return;
    }
    if (PromptEntry* e = PromptLatest(kModeRange)) std::memset(e->value, 0, sizeof e->value);
    if (OfferKept()) return;
    PointStart();
}

}  // namespace

void PointKey() {
    const EditPointServices& p = EditPointServicesGet();
    KeyEvent key = CurrentKeyEvent();
    if (key == kKeyEnter) {
        char text[kEditBufferSize] = {};
        if (p.text != nullptr) p.text(text, sizeof text);
        Accept(text);
        return;
    }
    if (key == '.' || key == ':' || key == kKeyPointAnchor) {
        if (p.anchorOrRotate != nullptr) p.anchorOrRotate();
    } else if (key == kKeyEdit) {
        TypingStart(0, true);
        return;
    } else if (EditKeyIsCharacter(key)) {
        TypingStart(key, false);
        return;
    } else if (key == kKeyBackspace) {
        if (p.collapse != nullptr) p.collapse();
    } else if (p.keyMove == nullptr || !p.keyMove(key)) {
        KeyBeep();
    }
    ShowPointed();
}

void PointEscape() {
    const EditPointServices& p = EditPointServicesGet();
    if (g_r.pointing && p.anchored != nullptr && p.anchored()) {
        if (p.anchorDrop != nullptr) p.anchorDrop();
        ShowPointed();
        return;
    }
    PointEnd();
    ModeRoutineRecord r;
    r.routine = g_r.header.routine;
    r.next = g_r.header.next;
    ModeRecordRun(r);
}

void RangeTypeKey() {
    EditRecord& r = MainEditRecord();
    KeyEvent key = CurrentKeyEvent();
    if (key == kKeyEnter) {
        Accept(r.text);
        return;
    }
    EditKey k = EditApplyKey(r, key);
    if (k != 0 && k != kKeyEscape) KeyBeep();
    PanelEditChanged();
}

void RangeTypeLeave() { PointStart(); }

void RangePromptSetUp(const ModeRecord& header, uint8_t nameFlags, const ModeRoutineRecord& done) {
    PointEnd();
    g_r = RangePrompt{};
    g_r.header = header;
    g_r.nameFlags = nameFlags;
    g_r.done = done;
    g_r.prepared = header.mode;
}

void RangePromptStale() { g_r.prepared = 0; }

void RangePromptKindsInstall() {
    g_r = RangePrompt{};
    ModeKindSet(kModeRange, ModeKindRoutines{Prepare, Run});
}
