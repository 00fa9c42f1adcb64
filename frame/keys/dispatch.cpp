// The pending-key slot, the key-read events, the edit line's keys, the
// Ctrl+letter macros and the key lists of the key-list modes.
#include "frame/keys/dispatch.h"

#include "core/app/hooks.h"
#include "core/text/tmbcs.h"
#include "frame/keys/hooks.h"
#include "platform/user/user.h"

namespace {

// Turns raw key input into one action per step. KeyReadRaw fills the single pending slot from
// event handlers, hooks or the key ring, KeyTakeFor empties it, KeyReadFor may ask a running macro
// instead, and KeyTranslateEvent uses up Ctrl letters and editing keys. KeyListRun matches what is
// left against the list that KeyListPrepare copied in, so the list must be prepared before a step.
// These layers share the state in g_d. Hooks are optional: a null one is skipped or replaced by a
// default, which is why each call is tested first.
KeyHooks g_hooks;

struct DispatchState {
    KeyEvent pending = 0;
    uint8_t available = 0;
    // 0 is normal reading, 1 turns every translated key into Escape, and -1 only keeps macros out.
    // Macros give and take keys only while this is 0.
    int16_t hold = 0;
    KeyEvent current = 0;
    uint32_t moveRepeat = 1;
    uint8_t breakFlags = 0;
    uint16_t promptFlags = 0;
    uint8_t entryFlags = 0;
    uint16_t readyState = 0;
    // The record of the last KeyReadFor, null when that read had none.
    KeySourceRecord* source = nullptr;
    KeyListSlot list[kKeyListSlots] = {};
};
DispatchState g_d;

// What a null record stands for: no flags, no hook words.
KeySourceRecord g_emptyRecord;

// The arguments of the key-read events: the key's address and the record's
// hook words B and A.
struct KeyReadEventArgs {
    void* slot;
    uint16_t hookB;
    uint16_t hookA;
};

// Answers 0 when the event is not enabled, which callers treat as "no key supplied", so they go on
// to the next source. An answer of 1 means the handler stored a key through args.slot.
uint16_t Before(uint16_t e, const KeyReadEventArgs& args) {
    return EventBeforeBit(e) ? EventNotify(e, &args) : 0;
}
void After(uint16_t e, const KeyReadEventArgs& args) {
    if (EventAfterBit(e)) {
        EventNotifyPost(e, 0, &args);
    }
}

void Select(KeySourceRecord* record) {
    if (g_hooks.editRecordSelect != nullptr) {
        g_hooks.editRecordSelect(record);
    }
}

bool MacroRunning() { return g_hooks.macroRunning != nullptr && g_hooks.macroRunning() != 0; }
bool MacroSuspended() { return g_hooks.macroModeA != nullptr && (g_hooks.macroModeA() & 0x0008) != 0; }

void Indicator(uint16_t id, int on) {
    if (g_hooks.indicatorSet != nullptr) {
        g_hooks.indicatorSet(id, on);
    }
}

// Alt+F2 switches macro single-stepping and never reaches anyone.
void StepToggle() {
    // Sampled once before the flip, so the macro indicator's off and on calls stay paired whatever
    // the hook does.
    bool running = MacroRunning();
    int stepOn = g_hooks.stepBitFlip != nullptr ? g_hooks.stepBitFlip() : 0;
    if (running) Indicator(kIndicatorMacro, 0);
    // The step indicator goes on when the flip hook answers 0 and off otherwise. Without that hook
    // the answer counts as 0.
    Indicator(kIndicatorStep, stepOn ? 0 : 1);
    if (running) Indicator(kIndicatorMacro, 1);
    if (g_hooks.viewUpdateNow != nullptr) {
        g_hooks.viewUpdateNow();
    }
}

bool IsCtrlLetter(KeyEvent key) { return key >= kKeyCtrlA && key <= kKeyCtrlZ; }

bool CtrlMacroTaken() { return g_hooks.toolkitCtrlMacrosTaken != nullptr && g_hooks.toolkitCtrlMacrosTaken() != 0; }

// 0 when the macro of the letter started.
ErrCode CtrlMacroStart(KeyEvent key) {
    // An unset query hook does not block, but a missing start hook does, so the call below never
    // goes through null.
    bool blocked = (g_hooks.drawnObjectsSelected != nullptr && g_hooks.drawnObjectsSelected()) ||
                   (g_hooks.toolkitCanStartMacro != nullptr && !g_hooks.toolkitCanStartMacro()) ||
                   (g_hooks.cursorKind != nullptr && g_hooks.cursorKind() == 10) ||
                   g_hooks.macroStartForLetter == nullptr;
    if (blocked) {
        return 1;
    }
    // Relies on the Ctrl codes running in alphabet order: kKeyCtrlA + 2 gives 'C'.
    return g_hooks.macroStartForLetter(static_cast<uint16_t>('A' + (key - kKeyCtrlA)));
}

// The keys a key prompt lets match any entry, by flag bits 3-6.
constexpr KeyCode kPromptKeys[4] = {kKeyInsert, kKeyHelp, kKeyGraph, kKeyName};

bool PromptKeyAllowed(KeyCode k) {
    for (int i = 0; i < 4; ++i) {
        // Entry i answers to bit 3 + i. With flags 0x28, bits 3 and 5 are set, so Insert and Graph
        // are let through while Help and Name are not.
        if (k == kPromptKeys[i] && (g_d.promptFlags & (1u << (3 + i))) != 0) {
            return true;
        }
    }
    return false;
}

void RunSlot(const KeyListSlot& slot) {
    if (g_hooks.slotRun != nullptr) {
        g_hooks.slotRun(&slot);
    } else if (slot.routine != nullptr) {
        slot.routine();
    }
}

KeySourceRecord* MainRecord() {
    return g_hooks.mainEditRecord != nullptr ? g_hooks.mainEditRecord() : &g_emptyRecord;
}

// Break handling of a key-list step; answers the key to act on.
KeyEvent ListReadKey() {
    KeyEvent key = 0;
    // With a break already noted no key is read, so a key waiting in the pending slot stays there
    // for a later step.
    if (g_d.breakFlags == 0) {
        key = KeyTranslateEvent(MainRecord(), 0);
        if (key == kKeyBreak) {
            g_d.breakFlags |= kBreakRead;
        }
    }
    if (g_d.breakFlags == 0) {
        return key;
    }
    key = kKeyEscape;
    if (g_hooks.modeIsReady == nullptr || !g_hooks.modeIsReady()) {
        return key;   // the mode sees Escape; the flags stay for it
    }
    auto toReady = [&] {
        if (g_hooks.highlightClear != nullptr) g_hooks.highlightClear();
        if (g_hooks.returnToReady != nullptr) g_hooks.returnToReady();
        // A key of 0 makes KeyListRun reshow the edit text instead of running Escape.
        key = 0;
    };
    if (g_hooks.deferredErrorRaise != nullptr && g_hooks.deferredErrorRaise()) {
        toReady();
    }
    // Form mode is entered only for a form break on its own. With flags 0x02 it is entered; with
    // 0x03 the Break key was read as well, and the step just answers Escape unless a deferred
    // error was raised.
    if ((g_d.breakFlags & kBreakToForm) != 0 && (g_d.breakFlags & kBreakRead) == 0) {
        toReady();
        if (g_hooks.formModeEnter != nullptr) g_hooks.formModeEnter();
    }
    g_d.breakFlags = 0;
    return key;
}

}  // namespace

void KeyHooksSet(const KeyHooks& hooks) { g_hooks = hooks; }
const KeyHooks& KeyHooksGet() { return g_hooks; }

// ---- Key sources ------------------------------------------------------------

KeyEvent KeyReadRaw(KeySourceRecord* record) {
    // A key already in the slot is answered again without asking any source, so repeated raw reads
    // see the same key until KeyTakeFor removes it.
    if (g_d.pending == 0) {
        KeySourceRecord* r = record != nullptr ? record : &g_emptyRecord;
        Select(r);
        KeyReadEventArgs args{&g_d.pending, r->hookB, r->hookA};
        uint16_t answer = Before(kEventKeyReadRaw, args);
        // The sources are asked in a fixed order: event, host, toolkit. The first to answer 1 ends
        // the search, but a 1 with an empty slot still falls through to the key ring.
        if (answer != 1 && g_hooks.hostKeyRead != nullptr) {
            answer = g_hooks.hostKeyRead(&g_d.pending);
        }
        if (answer != 1 && g_hooks.toolkitKeyRead != nullptr) {
            answer = g_hooks.toolkitKeyRead(&g_d.pending);
        }
        if (answer == 1 && g_d.pending != 0) {
            // A hook key with the movement bits in its second byte carries a
            // repeat count for the movement.
            if (((g_d.pending >> 8) & 0x1B) == 0x1B) {
                KeyReadEventArgs count{&g_d.moveRepeat, r->hookB, r->hookA};
                uint16_t counted = Before(kEventKeyReadRaw, count);
                if (counted != 1 && g_hooks.hostKeyRead != nullptr) counted = g_hooks.hostKeyRead(&g_d.moveRepeat);
                if (counted == 1) {
                    g_d.moveRepeat &= ~(0x1Bu << 8);
                }
                // Rebuilds the key with a fixed second byte and its own low byte: 0x1B48 becomes
                // 0x1848. The count was fetched separately above, with the same marker bits
                // removed, so 0x1B05 becomes 5.
                g_d.pending = 0x1800 | (g_d.pending & 0xFF);
            }
        } else {
            g_d.pending = KeyQueueRead(r);
        }
        if (g_d.pending != 0 && g_hooks.hostKeyFilter != nullptr) {
            // The filter gets the slot's address and can change or clear the key, hence the second
            // test before the after-event and the notification.
            g_hooks.hostKeyFilter(&g_d.pending);
        }
        if (g_d.pending != 0) {
            After(kEventKeyReadRawAfter, args);
            if (g_hooks.toolkitKeyNotify != nullptr) {
                g_hooks.toolkitKeyNotify(g_d.pending);
            }
        }
        // The overwrite bit belongs to the dispatch and survives; the low seven bits come from the
        // record. Flags 0x85 with entry mode bits 0x02 give 0x82.
        g_d.entryFlags = static_cast<uint8_t>((g_d.entryFlags & kEntryFlagOverwrite) | (r->entryModeBits & 0x7F));
        if (g_hooks.indicatorShow != nullptr) {
            g_hooks.indicatorShow(g_d.entryFlags, r->indicatorRequest);
        }
        // The request holds for one read only, and is dropped even when no hook shows it.
        r->indicatorRequest = 0;
    }
    g_d.available = g_d.pending != 0 ? 1 : 0;
    if (g_d.pending == kKeyStepToggle) {
        StepToggle();
        g_d.pending = 0;
    }
    return g_d.pending;
}

KeyEvent KeyTakeFor(KeySourceRecord* record) {
    if (g_d.pending == 0) {
        KeyReadRaw(record);
    }
    KeyEvent key = g_d.pending;
    g_d.pending = 0;
    return key;
}

KeyEvent KeyTakePending() { return KeyTakeFor(nullptr); }

KeyEvent KeyReadFor(KeySourceRecord* record, int noMacro) {
    KeySourceRecord* r = record != nullptr ? record : &g_emptyRecord;
    KeyEvent key = 0;
    KeyReadEventArgs args{&key, r->hookB, r->hookA};
    // A handler's key counts only with an answer of 1 and a nonzero code; otherwise the key is
    // overwritten by the macro's or the keyboard's. If the macro hook answers 0, the keyboard is
    // not tried in its place.
    if (Before(kEventKeyReadFor, args) != 1 || key == 0) {
        if (noMacro == 0 && g_d.hold == 0 && MacroRunning() && g_hooks.macroKeyFor != nullptr) {
            key = g_hooks.macroKeyFor(record);
        } else {
            key = KeyTakeFor(record);
        }
    }
    g_d.source = record;
    if (key != 0) {
        After(kEventKeyReadForAfter, args);
        if (g_hooks.toolkitKeyNotify != nullptr) {
            g_hooks.toolkitKeyNotify(key);
        }
    }
    return key;
}

KeyEvent KeyPeekNext() {
    if (MacroRunning() && !MacroSuspended()) {
        KeyEvent c = g_hooks.macroPeekChar != nullptr ? g_hooks.macroPeekChar() : 0;
        // An opening brace is reported like no key, not as a character.
        return c == '{' ? 0 : c;
    }
    if (g_d.pending == 0 && KeyReadRaw(nullptr) == 0) {
        // An empty raw read has left the flag at 0; setting it again asks for another run of task
        // 4.
        g_d.available = 1;
    }
    return g_d.pending;
}

void KeyToPending(KeyEvent key) {
    if (MacroRunning() && !MacroSuspended() && g_d.hold == 0 && g_hooks.macroKeyInput != nullptr) {
        g_hooks.macroKeyInput(key);
    } else {
        // The slot holds one key, so a key still waiting there is replaced.
        g_d.pending = key;
    }
}

void KeyFlushPending() {
    while (KeyTakePending() != 0) {
    }
    g_d.available = 1;
}

void KeyHoldOn() { g_d.hold = 1; }
void KeyHoldKeyboard() { g_d.hold = -1; }
void KeyHoldOff() { g_d.hold = 0; }
int16_t KeyHoldWord() { return g_d.hold; }

uint8_t* EntryFlagsAddress() { return &g_d.entryFlags; }
void EntryFlagsClearOverwrite() { g_d.entryFlags &= static_cast<uint8_t>(~kEntryFlagOverwrite); }

uint8_t KeyAvailableFlag() { return g_d.available; }
void KeyAvailableSet(uint8_t on) { g_d.available = on != 0 ? 1 : 0; }
KeyEvent KeyPendingSlot() { return g_d.pending; }
KeyEvent CurrentKeyEvent() { return g_d.current; }
void CurrentKeyEventSet(KeyEvent key) { g_d.current = key; }
uint32_t& MoveRepeatCount() { return g_d.moveRepeat; }
uint8_t& BreakFlags() { return g_d.breakFlags; }
uint8_t BreakFlagsGet() { return g_d.breakFlags; }
uint16_t& KeyPromptFlags() { return g_d.promptFlags; }
uint16_t& ReadyStateWord() { return g_d.readyState; }

// ---- Dispatch ---------------------------------------------------------------

KeyEvent KeyTranslateEvent(KeySourceRecord* record, int noMacro) {
    KeySourceRecord* r = record != nullptr ? record : &g_emptyRecord;
    Select(r);
    bool reused = (r->flags & kEditFlagReuseKey) != 0;
    // The reuse request works once. g_d.current still holds the earlier key, and the insert hook
    // is told that it is a repeat.
    if (reused) {
        r->flags &= static_cast<uint16_t>(~kEditFlagReuseKey);
    } else {
        g_d.current = KeyReadFor(record, noMacro);
    }
    // Selects the record the key was read for, since the read itself may have selected another
    // one, such as the empty record.
    Select(g_d.source != nullptr ? g_d.source : r);
    KeyEvent key = g_d.current;
    if (key == 0) {
        return 0;
    }
    // Comes before the Ctrl letter test, so a held keyboard cannot start a macro. An empty read
    // has already returned 0 and does not become Escape.
    if (g_d.hold == 1) {
        key = kKeyEscape;
    }
    if (IsCtrlLetter(key)) {
        if (CtrlMacroTaken()) {
            RecordKey(key);
            if (CtrlMacroStart(key) != kErrOk) {
                KeyBeep();
            }
        }
        // A Ctrl letter is used up even when no macro is taken for it, so it never reaches the
        // edit line or a key list.
        return 0;
    }
    if ((r->flags & kEditFlagActive) == 0) {
        return key;
    }
    if ((r->flags & kEditFlagPointing) != 0 && (key == '.' || key == ':' || key == kKeyPointAnchor)) {
        r->flags &= static_cast<uint16_t>(~kEditFlagPrefilled);
        if (g_hooks.pointAnchorKey != nullptr) {
            g_hooks.pointAnchorKey(r, key);
        }
        return 0;
    }
    if (KeyIsCharacterCode(key) && TmbcsCharClass(key, kTmbcsBlank | kTmbcsGraphic) != 0) {
        return g_hooks.editInsertChar != nullptr ? g_hooks.editInsertChar(key, reused ? 1 : 0) : key;
    }
    if (g_hooks.editKeyRemap != nullptr) {
        key = g_hooks.editKeyRemap(key);
    }
    return g_hooks.editCommandKey != nullptr ? g_hooks.editCommandKey(key) : key;
}

bool KeyCtrlMacroTry(KeyEvent key) {
    if (!IsCtrlLetter(key)) {
        return false;
    }
    if (CtrlMacroTaken()) {
        CtrlMacroStart(key);
    }
    return true;
}

void KeyListPrepare(const KeyListSlot* slots, uint16_t count) {
    int n = 0;
    for (; slots != nullptr && n < count && n < kKeyListSlots - 1 && slots[n].key != 0; ++n) {
        g_d.list[n] = slots[n];
    }
    // At most 59 entries are copied, so n is at most 59 and the end slot always fits. Null slots
    // or a count of 0 leave an empty list.
    g_d.list[n] = KeyListSlot{};
}

void KeyListRun() {
    KeyEvent key = ListReadKey();
    // Stored before the remap, so ReadyDefaultKey puts back the key as it was read.
    g_d.current = key;
    if (g_hooks.editKeyRemap != nullptr) {
        key = g_hooks.editKeyRemap(key);
    }
    // A code above 16 bits becomes 1 rather than being cut short: 0x12345 would otherwise match a
    // slot for 0x2345. It can still match an any-character slot, because that test uses the full
    // key.
    KeyCode k = (key >> 16) != 0 ? 1 : static_cast<KeyCode>(key);
    KeyCode u = k;
    if (KeyIsCharacterCode(key) && (key >> 16) == 0) {
        TmbcsCode up = TmbcsUpperCode(k);
        if (up != 0xFFFF) {
            u = static_cast<KeyCode>(up);
        }
    }

    switch (k) {
    case kKeyIgnored:
        return;
    case 0:
        if (g_hooks.editTextReshow != nullptr) g_hooks.editTextReshow();
        return;
    case kKeyRefused:
        KeyBeep();
        return;
    case kKeyName:
        if (g_hooks.nameKeySwitch != nullptr && g_hooks.nameKeySwitch()) {
            return;
        }
        break;
    default:
        break;
    }
    // Insert is recorded further down, only when a slot takes it, so switching overwrite leaves no
    // trace in the recording.
    if (!MacroRunning() && k != kKeyAltF4 && k != kKeyInsert) {
        RecordKeyText(MainRecord(), key);
    }
    if (k == kKeyEscape) {
        if (g_hooks.escapeRun != nullptr) g_hooks.escapeRun();
        return;
    }

    bool character = KeyIsCharacterCode(key) && TmbcsCharClass(key, kTmbcsBlank | kTmbcsGraphic) != 0;
    int i = 0;
    // Stops at the default or end slot and keeps i there for the code below. Entries placed after
    // a default are never reached.
    for (; g_d.list[i].key != 0 && g_d.list[i].key != kKeyListDefault; ++i) {
        const KeyListSlot& slot = g_d.list[i];
        // An allowed prompt key matches the first ordinary slot whatever that slot's key is.
        if (PromptKeyAllowed(k) || slot.key == k || slot.key == u ||
            (slot.key == kKeyListAnyChar && (character || k == kKeyEntryEnd))) {
            if (k == kKeyInsert) {
                RecordKeyText(MainRecord(), key);
            }
            RunSlot(slot);
            return;
        }
    }
    if (k == kKeyInsert) {
        g_d.entryFlags ^= kEntryFlagOverwrite;
        return;
    }
    // The list ended without a default entry, so nothing takes the key.
    if (g_d.list[i].key == 0) {
        KeyBeep();
        return;
    }
    // These keys keep their own meaning and are not passed to the default entry.
    switch (k) {
    case kKeyHelp:
        if (g_hooks.helpForMode != nullptr) g_hooks.helpForMode();
        return;
    case kKeyName:
    case 0x1C75:
        KeyBeep();
        return;
    case kKeyGraph:
        if (g_hooks.chartViewKey != nullptr) g_hooks.chartViewKey();
        return;
    default:
        RunSlot(g_d.list[i]);
        return;
    }
}

void ReadyDefaultKey() {
    KeyEvent key = g_d.current;
    KeyCode k = static_cast<KeyCode>(key);
    if ((key >> 16) == 0 && k >= 0x188A && k <= 0x188D) {
        g_d.readyState = 1;
        return;
    }
    if (key == 0) {
        return;
    }
    // The key goes back before the return to ready, so the window that takes the focus finds it
    // waiting.
    KeyToPending(key);
    g_d.readyState = 1;
    // Back to ready without flushing a deferred cell.
    uint16_t saved = g_hooks.macroModeBClear != nullptr ? g_hooks.macroModeBClear(0x04) : 0;
    if (g_hooks.returnToReady != nullptr) g_hooks.returnToReady();
    if (g_hooks.macroModeBRestore != nullptr) g_hooks.macroModeBRestore(saved);
}

void KeyBeep() {
    if (g_hooks.alertSet != nullptr) {
        g_hooks.alertSet();
    }
    if (g_hooks.beep != nullptr) {
        g_hooks.beep();
    } else {
        MessageBeep(0);
    }
}

// ---- Recorder ---------------------------------------------------------------

void RecordSwitchOn() {
    if (g_hooks.recordSwitchOn != nullptr) g_hooks.recordSwitchOn();
}

void RecordKey(KeyEvent key) {
    if (g_hooks.recordText == nullptr) {
        return;
    }
    // Zero-filled, so the bytes written for the key are followed by a terminator.
    char buffer[10] = {};
    char* cursor = buffer;
    TmbcsPutChar(cursor, key);
    g_hooks.recordText(buffer);
}

void RecordKeyText(KeySourceRecord* record, KeyEvent key) {
    // The edit text goes in ahead of the key, keeping the recording in typed order.
    if (g_hooks.recordEditText != nullptr && record != nullptr) {
        g_hooks.recordEditText(record);
    }
    RecordKey(key);
}

void RecordTypedEntryStart() {
    if (!MacroRunning() && g_hooks.recordTypedEntryStart != nullptr) g_hooks.recordTypedEntryStart();
}

void RecordText(const char* text) {
    if (g_hooks.recordText != nullptr && text != nullptr) g_hooks.recordText(text);
}

void KeyDispatchReset() {
    g_d = DispatchState{};
    // Reads without a record write flags and indicator requests into this shared one, so it is
    // cleared too. The hooks stay as they were set.
    g_emptyRecord = KeySourceRecord{};
}
