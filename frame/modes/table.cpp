// The program's mode table and the routines it names.
#include "frame/modes/table.h"

#include <cstring>

#include "base/addr.h"
#include "core/app/hooks.h"
#include "frame/editline/editkeys.h"
#include "frame/keys/dispatch.h"
#include "frame/modes/addinprompt.h"
#include "frame/modes/engine.h"
#include "frame/modes/keymenu.h"
#include "frame/modes/prompts.h"
#include "frame/modes/services.h"
#include "frame/panel/panel.h"
#include "frame/point/editpoint.h"

namespace {

// The movement keys of the ready mode: plain, Ctrl, Shift and Ctrl+Shift
// forms of the arrows, Tab, the page keys, Home and End, F6 and Enter.
constexpr uint16_t kMoveKeys[] = {
    kKeyEnter, 0x1882, 0x1897, 0x1898,
    kKeyUp, 0x1875, 0x1871, 0x187F,
    kKeyDown, 0x1876, 0x1872, 0x1880,
    kKeyLeft, 0x1891, 0x186F, 0x1893,
    kKeyRight, 0x1890, 0x1870, 0x1892,
    kKeyTab, 0x1881, 0x180A, 0x180B,
    kKeyPageUp, kKeyCtrlPageUp, 0x186B, 0x1879,
    kKeyPageDown, kKeyCtrlPageDown, 0x186C, 0x187A,
    kKeyHome, kKeyCtrlHome, 0x1869, 0x1877,
    kKeyEnd, kKeyCtrlEnd, 0x186A, 0x1878,
    kKeyWindow,
};

void ToReadyNext() { ModeCurrentSet(ModeNamed(kNamedReturnToReady)); }

// A key of a typed cell entry: the edit line takes it; when the entry
// ended (stored or cancelled) the interaction goes back to ready, and a
// key that finished it goes on to move the pointer.
void CellEntryKeyOf(KeyEvent key) {
    bool typing = EditLineActive();
    if (key == kKeyCalc && typing) {
        // Nothing is evaluated while a reference is being pointed at.
        if (EditPointActive()) {
            KeyBeep();
        } else {
            EditLineEvaluate();
        }
        return;
    }
    EditLineAnswer a = EditKeyTaken(key) ? EditLineKey(key) : EditLineAnswer::NotMine;
    if (a == EditLineAnswer::NotMine && typing) return;   // swallowed while typing
    if (a == EditLineAnswer::HandOn) CellPointerKeyMove();
    if (EditLineActive()) return;
    // A store the worksheet refused (a protected cell, no memory) is shown
    // until a key acknowledges it; the interaction then is back at ready.
    int refused = EditLineErrorShown();
    if (refused > 0) {
        ModeErrorRaise(static_cast<ErrCode>(refused), 0, ModeNamed(kNamedReturnToReady));
        return;
    }
    ToReadyNext();
}

void CellEntryKey() { CellEntryKeyOf(CurrentKeyEvent()); }
void CellEntryEscape() { CellEntryKeyOf(kKeyEscape); }

void MoveKey() { CellPointerKeyMove(); }

int (*g_classicMenuKey)(KeyEvent key) = nullptr;

void ClassicMenuKey() {
    KeyEvent key = CurrentKeyEvent();
    if (EventBeforeBit(kEventCellEntryStart)) {
        uint32_t args = key;
        if (EventNotify(kEventCellEntryStart, &args) == 1) {
            ToReadyNext();
            return;
        }
    }
    if (g_classicMenuKey != nullptr && g_classicMenuKey(key) == 1) {
        ToReadyNext();
        return;
    }
    ModeCurrentSet(ModeNamed(kNamedCellEntry));
    CellEntryKeyOf(key);
}

void ReadyEscape() {
    HighlightClear();
    ToReadyNext();
}

int32_t GotoPromptInit(void* const* args, int count) {
    const ModeServices& s = ModeServicesGet();
    if (count < 1 || s.pointerText == nullptr) return 0;
    s.pointerText(static_cast<char*>(args[0]), 32);
    return 0;
}

int32_t GotoPromptAccept(void* const* args, int count) {
    if (count < 1) return -1;
    return GotoRangeText(static_cast<const char*>(args[0]));
}

int32_t CalculateCommand(void* const*, int) {
    const ModeServices& s = ModeServicesGet();
    return s.recalc != nullptr ? s.recalc() : 0;
}

ModeRoutineRecord Entry(uint16_t key, uint32_t routine, ModeId next) {
    ModeRoutineRecord r;
    r.flags = static_cast<uint8_t>(kRecordHasKey | (routine ? kRecordHasRoutine : 0) | (next ? kRecordHasNext : 0));
    r.key = key;
    r.routine = routine;
    r.next = next;
    return r;
}

ModeRecord Header(uint16_t kind, uint32_t routine, ModeId next) {
    ModeRecord r;
    r.flags = static_cast<uint16_t>(kind | (routine ? kModeHasRoutine : 0) | kModeHasNext);
    r.routine = routine;
    r.next = next;
    return r;
}

}  // namespace

void ModeTableBuild() {
    ModeTableWriter w;
    // Return to ready: its next mode (ready) is written once ready exists.
    size_t returnNext = 0;
    ModeId toReady = w.Header(Header(kModeAction, ModeRoutineAction(ModeReturnToReadyAction()), 1), &returnNext);

    // The typed cell entry: every key goes to the edit line.
    ModeId cellEntry = w.Header(Header(kModeKeyList, ModeRoutineAction(CellEntryEscape), 0));
    w.Record(Entry(kKeyListDefault, ModeRoutineAction(CellEntryKey), 0));
    w.EndList();

    // The keys of a text prompt.
    ModeId textKeys = w.Header(Header(kModeKeyList, ModeRoutineAction(TextPromptCancel), 0));
    w.Record(Entry(kKeyListDefault, ModeRoutineAction(TextPromptKey), 0));
    w.EndList();

    // The keys of the value prompts: characters (and the keys a key prompt
    // lets through) and every other key alike.
    ModeId valueKeys = w.Header(Header(kModeKeyList, ModeRoutineAction(ValuePromptCancel), 0));
    w.Record(Entry(kKeyListAnyChar, ModeRoutineAction(ValuePromptKey), 0));
    w.Record(Entry(kKeyListDefault, ModeRoutineAction(ValuePromptKey), 0));
    w.EndList();

    // Pointing at a range for a range prompt, and typing it instead.
    ModeId pointKeys = w.Header(Header(kModeKeyList, ModeRoutineAction(PointEscape), 0));
    w.Record(Entry(kKeyListAnyChar, ModeRoutineAction(PointKey), 0));
    w.Record(Entry(kKeyListDefault, ModeRoutineAction(PointKey), 0));
    w.EndList();
    ModeId rangeTypeKeys = w.Header(Header(kModeKeyList, ModeRoutineAction(RangeTypeLeave), 0));
    w.Record(Entry(kKeyListDefault, ModeRoutineAction(RangeTypeKey), 0));
    w.EndList();

    // A menu asked for from outside the table: every key is its.
    ModeId keyMenu = w.Header(Header(kModeKeyList, ModeRoutineAction(KeyMenuEscape), 0));
    w.Record(Entry(kKeyListAnyChar, ModeRoutineAction(KeyMenuKey), 0));
    w.Record(Entry(kKeyListDefault, ModeRoutineAction(KeyMenuKey), 0));
    w.EndList();

    // Goto: the address, pre-filled with the pointer's and replaced by
    // typing; Escape goes back to ready.
    ModeRecord g = Header(kModeText, 0, toReady);
    g.flags |= kModeHasMessage;
    g.message = kTextGotoPrompt;
    ModeId gotoPrompt = w.Header(g);
    w.U16(kEditCapacityCell);
    w.U16(0);
    w.U32(ModeRoutineCommand(GotoPromptInit));
    w.U8(kTextPromptReplace);
    w.U8(0);
    w.U32(ModeRoutineCommand(GotoPromptAccept));
    w.Record(ModeRoutineRecord{kRecordHasNext, 0, 0, toReady});

    // Calculate: one step later, so that the cursor shows it first.
    ModeRecord c = Header(kModeCommandLater, ModeRoutineCommand(CalculateCommand), toReady);
    ModeId calculate = w.Header(c);
    for (int i = 0; i < 6; ++i) w.U16(0);

    // An error waits for any key.
    ModeId errorAck = w.Header(Header(kModeKeyList, ModeRoutineAction(ModeErrorAck), 0));
    w.Record(Entry(kKeyListDefault, ModeRoutineAction(ModeErrorAck), 0));
    w.EndList();

    // Ready.
    ModeId ready = w.Header(Header(kModeKeyList, ModeRoutineAction(ReadyEscape), 0));
    for (uint16_t k : kMoveKeys) w.Record(Entry(k, ModeRoutineAction(MoveKey), toReady));
    w.Record(Entry(kKeyEdit, ModeRoutineAction(CellEntryKey), cellEntry));
    w.Record(Entry(kKeyGoto, 0, gotoPrompt));
    w.Record(Entry(kKeyCalc, 0, calculate));
    w.Record(Entry(':', ModeRoutineAction(ClassicMenuKey), 0));
    w.Record(Entry('/', ModeRoutineAction(ClassicMenuKey), 0));
    w.Record(Entry(kKeyListAnyChar, ModeRoutineAction(CellEntryKey), cellEntry));
    w.Record(Entry(kKeyListDefault, 0, 0));
    w.EndList();
    w.Patch16(returnNext, ready);

    // An add-in's message waits for any key.
    ModeId addinAck = w.Header(Header(kModeKeyList, ModeRoutineAction(AddinMessageAck), 0));
    w.Record(Entry(kKeyListDefault, ModeRoutineAction(AddinMessageAck), 0));
    w.EndList();

    // The writable descriptors, last: a flags word each (and room behind it,
    // read as absent fields).
    ModeId slots[3] = {};
    for (ModeId& slot : slots) {
        slot = w.Header(ModeRecord{});
        for (int i = 0; i < 4; ++i) w.U16(0);
    }

    ModeTableSet(w.Bytes());
    ModeNamedSet(kNamedReady, ready);
    ModeNamedSet(kNamedReturnToReady, toReady);
    ModeNamedSet(kNamedInitial, toReady);
    ModeNamedSet(kNamedCellEntry, cellEntry);
    ModeNamedSet(kNamedTextKeys, textKeys);
    ModeNamedSet(kNamedValueKeys, valueKeys);
    ModeNamedSet(kNamedPointKeys, pointKeys);
    ModeNamedSet(kNamedRangeTypeKeys, rangeTypeKeys);
    ModeNamedSet(kNamedKeyMenu, keyMenu);
    ModeNamedSet(kNamedGoto, gotoPrompt);
    ModeNamedSet(kNamedCalculate, calculate);
    ModeNamedSet(kNamedErrorAck, errorAck);
    ModeNamedSet(kNamedAddinAck, addinAck);
    ModeNamedSet(kNamedRequestSlot, slots[0]);
    ModeNamedSet(kNamedInterruptedSlot, slots[1]);
    ModeNamedSet(kNamedAnswerSlot, slots[2]);
}

void ClassicMenuKeySet(int (*routine)(KeyEvent key)) { g_classicMenuKey = routine; }

int CellPointerKeyMove() {
    uint16_t key = static_cast<uint16_t>(CurrentKeyEvent());
    uint32_t& count = MoveRepeatCount();
    uint32_t n = count > 0 ? count : 1;
    count = 1;
    if (key != kKeyEnd && key != kKeyEnter && key != 0x1882 && key != 0x1897 && key != 0x1898) HighlightClear();
    const ModeServices& s = ModeServicesGet();
    if (s.pointerKeyMove == nullptr) return -1;
    if (!s.pointerKeyMove(key, n)) {
        KeyBeep();
        return -1;
    }
    return 0;
}

ErrCode GotoRangeText(const char* text) {
    HighlightClear();
    if (text == nullptr || *text == '\0') return kErrBadRef;
    const ModeServices& s = ModeServicesGet();
    // The listener sees the range as its 10-byte record.
    uint8_t range[kRangeRecordBytes] = {};
    bool before = EventBeforeBit(kEventGoto);
    bool after = EventAfterBit(kEventGoto);
    if ((before || after) && s.rangeParse != nullptr) {
        RangeRecord r;
        if (s.rangeParse(text, &r) == kErrOk) RangeRecordWrite(r, range);
    }
    if (before) {
        uint16_t answer = EventNotify(kEventGoto, range);
        if (answer == 1) return kErrOk;
        if (answer != 0) return static_cast<ErrCode>(answer);
    }
    ErrCode e = s.gotoText != nullptr ? s.gotoText(text) : kErrBadRef;
    if (after) e = static_cast<ErrCode>(EventNotifyPost(kEventGoto, static_cast<uint16_t>(e), range));
    return e;
}

int HighlightClear() {
    const ModeServices& s = ModeServicesGet();
    return s.highlightDrop != nullptr ? s.highlightDrop() : 0;
}
