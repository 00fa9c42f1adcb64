// The range prompt: pointing with the cell pointer, or typing the range.
// Pointing starts on the range the command kept from its last use, or on
// the corners an add-in asked with, highlighted in the sheet: the arrows
// move its free corner, Enter takes it, Escape collapses it and a typed
// character replaces it. Without either it starts at the cell pointer.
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
// Name flags bit 2: the prompt asks for one cell, the end follows the start.
constexpr uint8_t kRangePromptSingleCell = 0x04;

struct RangePrompt {
    ModeRecord header;
    uint8_t nameFlags = 0;
    // The setting the answer is kept under; the first byte 0 when none.
    char setting[kSettingNameBytes] = {};
    ModeRoutineRecord done;
    ModeId prepared = 0;
    bool pointing = false;
    // Where an add-in wants pointing to start (kAddrNone: nowhere given).
    CellAddr defaultStart = kAddrNone;
    CellAddr defaultEnd = kAddrNone;
    // While the display begins pointing: the range it starts on.
    bool starting = false;
    RangeRecord start;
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

void DefaultCornersClear() {
    g_r.defaultStart = kAddrNone;
    g_r.defaultEnd = kAddrNone;
}

// The prompt's escape record: the prompt is left as Escape leaves it.
void EscapeRun() {
    DefaultCornersClear();
    ModeRoutineRecord r;
    r.routine = g_r.header.routine;
    r.next = g_r.header.next;
    ModeRecordRun(r);
}

// The range pointing starts on: the one the command kept from its last
// use, else the add-in's default corners; false when neither is given and
// pointing starts at the cell pointer.
bool StartRangeChoose(RangeRecord* out) {
    if (g_r.setting[0] != '\0' && SettingRangeGet(g_r.setting, out)) {
        if (g_r.nameFlags & kRangePromptSingleCell) out->end = out->start;
        return true;
    }
    if (g_r.defaultStart == kAddrNone) return false;
    CellAddr end = g_r.defaultEnd != kAddrNone ? g_r.defaultEnd : g_r.defaultStart;
    *out = RangeMake(g_r.defaultStart, end);
    out->flags = static_cast<uint8_t>((out->flags & 0xC0) | 0x3F);
    return true;
}

// Pointing begins on the start range, highlighted in the sheet, or at the
// cell pointer; a start range the display cannot reach (its sheet gone) is
// passed over for the cell pointer, and a display that cannot point there
// either cancels the prompt.
void PointStart() {
    ModeCurrentSet(ModeNamed(kNamedPointKeys));
    const EditPointServices& p = EditPointServicesGet();
    bool known = StartRangeChoose(&g_r.start);
    g_r.starting = known;
    int started = p.begin != nullptr ? p.begin() : -1;
    g_r.starting = false;
    if (started == -1 && known && p.begin != nullptr) {
        known = false;
        started = p.begin();
    }
    if (started == -1) {
        EscapeRun();
        return;
    }
    g_r.pointing = true;
    if (!known && (g_r.nameFlags & kRangePromptAnchored) && p.anchored != nullptr && !p.anchored() &&
        p.anchorOrRotate != nullptr)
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
    DefaultCornersClear();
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
    DefaultCornersClear();
    uint8_t block[kSettingNameBytes];
    for (size_t i = 0; i < kSettingNameBytes; ++i) block[i] = ModeByte(at + i);
    SettingNameMake(block, g_r.setting);
    g_r.nameFlags = ModeByte(at + 5);
    ModeRoutineRecordRead(at + 6, false, &g_r.done);
    g_r.prepared = mode;
}

void Run() {
    int pushed = PromptPush(g_r.header);
    if (pushed != 0 && pushed != 1) {
        ModeErrorReport(static_cast<ErrCode>(pushed), kModeRange);
        return;
    }
    if (PromptEntry* e = PromptLatest(kModeRange)) std::memset(e->value, 0, sizeof e->value);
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
    EscapeRun();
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

void RangePromptDefaultCornersSet(CellAddr start, CellAddr end) {
    g_r.defaultStart = start;
    g_r.defaultEnd = start != kAddrNone ? end : kAddrNone;
}

bool RangePromptStartRange(RangeRecord* out) {
    if (!g_r.starting) return false;
    *out = g_r.start;
    return true;
}

void RangePromptKindsInstall() {
    g_r = RangePrompt{};
    ModeKindSet(kModeRange, ModeKindRoutines{Prepare, Run});
}
