// The value prompts: a number (kind 7), a whole number between limits
// (kind 8) and a key (kind 12). Each offers its current answer on the edit
// line (a typed character replaces it), keeps its answer in its entry of
// the prompt stack and, when the descriptor names one, in its variable,
// whose old value goes to the undo log so that undo takes the answer back.
// (Text prompts log nothing: a password never reaches the log.)
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app/restext.h"
#include "core/text/tmbcs.h"
#include "core/undo/undo.h"
#include "frame/editline/editkeys.h"
#include "frame/keys/dispatch.h"
#include "frame/modes/prompts.h"
#include "frame/modes/services.h"
#include "frame/modes/status.h"
#include "frame/panel/panel.h"

namespace {

// The x87 extended format fills 10 bytes, while sizeof(long double) also counts padding. Spelling
// the size out keeps that padding out of the entry, the variable and the undo log.
constexpr size_t kRealBytes = 10;
// Stored in place of a parsed format when the answer came from evaluating or converting the text.
constexpr uint8_t kFormatComputed = 0x7E;

// The settings of the current value prompt, filled from its descriptor by Prepare or directly by
// ValuePromptSetUp. The routine fields go through ModeRoutineCommandOf before a call; where that
// gives null, the step is left out or a default takes its place.
struct ValuePrompt {
    ModeRecord header;
    uint16_t variable = 0;
    uint32_t display = 0;      // number: writes the shown text
    uint32_t conversion = 0;   // number: a text that is no number
    int16_t maximum = 0;
    int16_t minimum = 0;
    uint32_t change = 0;       // integer: told of each new value
    uint16_t errorCode = 0;
    uint32_t filter = 0;       // key: refuses keys
    uint16_t keyFlags = 0;
    ModeRoutineRecord done;
    // The mode these settings belong to; 0 makes the next Prepare read the descriptor again.
    ModeId prepared = 0;
    uint32_t shownKey = 0;
    uint32_t nextKey = 0;      // a replacement for the next key (KeyPromptAltText)
    uint16_t Kind() const { return header.Kind(); }
};
ValuePrompt g_v;

PromptEntry* Entry() { return PromptLatest(g_v.Kind()); }

long double RealOf(const uint8_t* p) {
    long double v = 0;
    std::memcpy(&v, p, kRealBytes);
    return v;
}
void RealPut(uint8_t* p, long double v) { std::memcpy(p, &v, kRealBytes); }
int16_t IntOf(const uint8_t* p) {
    int16_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void IntPut(uint8_t* p, int16_t v) { std::memcpy(p, &v, sizeof v); }

// The variable's old bytes into the undo log; a log that does not record
// is no failure.
ErrCode LogOld(void* variable, uint16_t n) {
    ErrCode e = UndoRecordGlobal(variable, n);
    return e == kErrUndoNotRecording ? kErrOk : e;
}

// Offers a text on the edit line; the first typed character replaces it.
void Show(const char* text) {
    EditRecord& r = MainEditRecord();
    EditRecordReset(r, kEditCapacityCell, static_cast<uint16_t>(kEditActive | kEditModeEditing | kEditPrefilled));
    EditTextSet(r, text);
    PanelEditChanged();
}

// Takes the text from the first source there is: the descriptor's display routine, the installed
// service, or plain %.15Lg, which shows 2.50 as 2.5.
void NumberText(long double v, char* out, uint16_t size) {
    void* args[2] = {&v, out};
    if (ModeCommand display = ModeRoutineCommandOf(g_v.display)) {
        display(args, 2);
        return;
    }
    const ModeServices& s = ModeServicesGet();
    if (s.numberText != nullptr) {
        s.numberText(v, out, size);
    } else {
        std::snprintf(out, size, "%.15Lg", v);
    }
}

// The bytes of text read as a number.
int NumberRead(const char* text, long double* v, uint32_t* format, int* currency) {
    const ModeServices& s = ModeServicesGet();
    if (s.numberParse != nullptr) return s.numberParse(text, v, format, currency);
    // For 12abc strtold stops after 2 bytes; for abc end stays at text, so 0 is answered.
    char* end = nullptr;
    *v = std::strtold(text, &end);
    *format = 0;
    *currency = 0;
    return static_cast<int>(end - text);
}

// True when the number takes up the entire text apart from trailing spaces. In "12 x" the loop
// carries used from 2 to 3, short of the length 4, so it fails. A fraction still passes here.
bool WholeNumber(const char* text, long double* v, uint32_t* format, int* currency) {
    int length = static_cast<int>(std::strlen(text));
    int used = NumberRead(text, v, format, currency);
    while (used > 0 && used < length && text[used] == ' ') ++used;
    return used > 0 && used == length;
}

// A mode already prepared keeps its settings and just has its message line set again, which is
// what lets ValuePromptSetUp stand in for a descriptor.
void Prepare(ModeId mode) {
    if (g_v.prepared == mode) {
        if (g_v.header.message != 0) PromptLineSet(g_v.header.message, nullptr, kPromptLineId);
        return;
    }
    g_v = ValuePrompt{};
    size_t at = ModeHeaderParse(mode, true, &g_v.header);
    g_v.variable = ModeWord(at);
    // Each branch reads its fields at offsets from the variable word, then moves at past them,
    // because the done record starts right behind.
    switch (g_v.Kind()) {
        case kModeNumber:
            g_v.display = ModeLong(at + 2);
            g_v.conversion = ModeLong(at + 6);
            at += 10;
            break;
        case kModeInteger:
            g_v.maximum = static_cast<int16_t>(ModeWord(at + 6));
            g_v.minimum = static_cast<int16_t>(ModeWord(at + 8));
            g_v.change = ModeLong(at + 10);
            g_v.errorCode = ModeWord(at + 14);
            at += 16;
            break;
        default:
            g_v.filter = ModeLong(at + 2);
            g_v.keyFlags = ModeWord(at + 10);
            at += 12;
            break;
    }
    ModeRoutineRecordRead(at, false, &g_v.done);
    g_v.prepared = mode;
}

void ShowInteger(int16_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", v);
    Show(text);
}

// A key that is no character code shows as an empty line, though it can still be the answer.
void ShowKey(uint32_t key) {
    if ((g_v.keyFlags & kKeyPromptSilent) != 0) return;
    char text[8] = {};
    if (KeyIsCharacterCode(key)) {
        char* p = text;
        TmbcsPutChar(p, key);
        *p = '\0';
    }
    Show(text);
}

// Opens the prompt and offers a starting value. PromptPush answers 0 when the entry needs a first
// value, taken from the variable if there is one, and 1 when the entry still holds its own, which
// then wins over the variable. Any other answer is reported as an error and nothing is offered.
void Run() {
    ModeCurrentSet(ModeNamed(kNamedValueKeys));
    int pushed = PromptPush(g_v.header);
    if (pushed != 0 && pushed != 1) {
        ModeErrorReport(static_cast<ErrCode>(pushed), g_v.Kind());
        return;
    }
    PromptEntry* e = Entry();
    void* variable = ModeVariableOf(g_v.variable);
    switch (g_v.Kind()) {
        case kModeNumber: {
            if (pushed == 0) RealPut(e->value, variable != nullptr ? *static_cast<long double*>(variable) : 0);
            char text[64];
            NumberText(RealOf(e->value), text, sizeof text);
            ModeIndicatorSet(kModeIndEdit);
            Show(text);
            break;
        }
        case kModeInteger:
            // Without a variable the prompt starts at the minimum, not at 0, which could lie
            // outside the limits.
            if (pushed == 0) IntPut(e->value, variable != nullptr ? *static_cast<int16_t*>(variable) : g_v.minimum);
            ModeIndicatorSet(kModeIndPoint);
            ShowInteger(IntOf(e->value));
            break;
        default: {
            uint32_t key = 0;
            if (pushed == 1) {
                std::memcpy(&key, e->value, sizeof key);
            } else if (variable != nullptr) {
                key = *static_cast<uint32_t*>(variable);
            }
            // Enter alone answers with the offered key, so the key is noted here even when a
            // silent prompt does not display it.
            g_v.shownKey = key;
            KeyPromptFlags() = static_cast<uint16_t>(g_v.keyFlags & ~0x0007u);
            if (!(g_v.keyFlags & kKeyPromptSilent)) ModeIndicatorSet(kModeIndEdit);
            ShowKey(key);
            break;
        }
    }
}

// Refuses with the error, leaving the prompt and its text.
void Refuse(ErrCode code) {
    // -1 is the quiet refusal: a beep and no error report.
    if (static_cast<int16_t>(code) == -1) {
        KeyBeep();
        return;
    }
    ModeErrorReport(code, g_v.Kind());
}

// The last step of an accepted answer for all three kinds. If the text cannot be stored in the
// entry, the done record does not run.
void Done(const char* text) {
    if (PromptAnswerStore(Entry(), text, false) != kErrOk) {
        Refuse(kErrMemFull);
        return;
    }
    ModeRecordRun(g_v.done);
}

// Tries three readings in turn: the text as a number, the result of evaluating it, and the
// descriptor's conversion routine. If none works, the text is refused and stays on the edit line.
void NumberAccept(const char* text) {
    if (text[0] == '\0') {
        KeyBeep();
        return;
    }
    long double v = 0;
    uint32_t format = 0;
    int currency = 0;
    if (!WholeNumber(text, &v, &format, &currency)) {
        // A formula with a number for its value will do.
        char value[kEditBufferSize];
        // The evaluator writes its result over its input, so it gets a copy; text stays as typed
        // for the conversion routine and for the entry.
        std::snprintf(value, sizeof value, "%s", text);
        int stopped = 0;
        const EditLineServices& s = EditLineServicesGet();
        int r = s.evaluateText != nullptr ? s.evaluateText(value, sizeof value, &stopped) : -1;
        format = kFormatComputed;
        currency = 0;
        if (r != 1 || !WholeNumber(value, &v, &format, &currency)) {
            ModeCommand convert = ModeRoutineCommandOf(g_v.conversion);
            void* args[2] = {const_cast<char*>(text), &v};
            // A missing routine counts as -1, which becomes kErrNotNumber. Any other nonzero
            // answer is itself the error code.
            int32_t c = convert != nullptr ? convert(args, 2) : -1;
            if (c != 0) {
                Refuse(c == -1 ? kErrNotNumber : static_cast<ErrCode>(c));
                return;
            }
        }
        format = kFormatComputed;
    }
    // The entry holds the value in bytes 0 to 9, the format in the 4 bytes from 10 and the
    // currency in the 2 bytes from 14.
    PromptEntry* e = Entry();
    RealPut(e->value, v);
    std::memcpy(e->value + kRealBytes, &format, sizeof format);
    uint16_t cur = static_cast<uint16_t>(currency);
    std::memcpy(e->value + kRealBytes + sizeof format, &cur, sizeof cur);
    if (void* variable = ModeVariableOf(g_v.variable)) {
        // The old bytes must be logged before they are overwritten, or undo would bring back the
        // new value. On failure the variable stays unchanged.
        if (ErrCode e = LogOld(variable, kRealBytes)) {
            Refuse(e);
            return;
        }
        RealPut(static_cast<uint8_t*>(variable), v);
    }
    Done(text);
}

// The change routine's verdict on a new value: 0, or its error.
ErrCode Changed(int16_t v) {
    ModeCommand change = ModeRoutineCommandOf(g_v.change);
    if (change == nullptr) return kErrOk;
    const ModeServices& s = ModeServicesGet();
    if (s.cursorKind != nullptr) s.cursorKind(0);
    void* args[1] = {&v};
    return static_cast<ErrCode>(change(args, 1));
}

// Steps from the value in the entry, not from text typed since. With a maximum of 10, a step up
// from 10 just beeps. The change routine is asked before the entry changes, and the variable is
// left alone until Enter.
void IntegerStep(int direction) {
    PromptEntry* e = Entry();
    int16_t v = IntOf(e->value);
    if ((direction > 0 && v >= g_v.maximum) || (direction < 0 && v <= g_v.minimum)) {
        KeyBeep();
        return;
    }
    int16_t next = static_cast<int16_t>(v + direction);
    if (ErrCode c = Changed(next)) {
        ModeErrorReport(c, kModeInteger);
        ShowInteger(v);
        return;
    }
    IntPut(e->value, next);
    ModeIndicatorSet(kModeIndPoint);
    ShowInteger(next);
}

void IntegerAccept(const char* text) {
    if (text[0] == '\0') {
        KeyBeep();
        return;
    }
    long double v = 0;
    uint32_t format = 0;
    int currency = 0;
    ErrCode code = kErrOk;
    // The box names what is wrong with the text: no number at all, or a
    // number with a fraction.
    if (!WholeNumber(text, &v, &format, &currency)) {
        code = kErrNotNumber;
    } else if (v > g_v.maximum) {
        code = kErrValueAboveMaximum;
    } else if (v < g_v.minimum) {
        code = kErrValueBelowMinimum;
    } else if (v != static_cast<long double>(static_cast<int16_t>(v))) {
        // The limit tests come first so that v is within int16_t when it is cast. With limits 1 to
        // 10, 10.5 is refused as above the maximum and 2.5 as not whole.
        code = kErrNotWholeNumber;
    }
    if (code != kErrOk) {
        // A code from the descriptor replaces whichever error was found above.
        Refuse(g_v.errorCode != 0 ? g_v.errorCode : code);
        return;
    }
    int16_t value = static_cast<int16_t>(v);
    if (ErrCode c = Changed(value)) {
        Refuse(c);
        return;
    }
    IntPut(Entry()->value, value);
    if (void* variable = ModeVariableOf(g_v.variable)) {
        if (ErrCode e = LogOld(variable, sizeof value)) {
            Refuse(e);
            return;
        }
        *static_cast<int16_t*>(variable) = value;
    }
    PromptPopAbove(g_v.header.mode);
    Done(text);
}

// A key other than Enter becomes the shown key, and Enter accepts the one shown last. With
// kKeyPromptAtOnce, a key that passes the filter is the answer without Enter.
void KeyAccept(uint32_t key) {
    if (key != kKeyEnter) {
        // Unless the prompt is raw, characters are put in upper case before the filter sees them.
        // 0xFFFF from TmbcsUpperCode leaves the key as it was.
        if (!(g_v.keyFlags & kKeyPromptRaw) && KeyIsCharacterCode(key) && (key >> 16) == 0) {
            TmbcsCode up = TmbcsUpperCode(static_cast<TmbcsCode>(key));
            if (up != 0xFFFF) key = up;
        }
        ModeCommand filter = ModeRoutineCommandOf(g_v.filter);
        void* args[1] = {&key};
        if (filter != nullptr && filter(args, 1) != 0) {
            KeyBeep();
            return;
        }
        // A filter can call KeyPromptAltText, which leaves a replacement here. It takes the place
        // of the typed key and is cleared on use.
        if (g_v.nextKey != 0) {
            key = g_v.nextKey;
            g_v.nextKey = 0;
        }
        ShowKey(key);
        g_v.shownKey = key;
        if (!(g_v.keyFlags & kKeyPromptAtOnce)) return;
    }
    uint32_t answer = g_v.shownKey;
    std::memcpy(Entry()->value, &answer, sizeof answer);
    if (void* variable = ModeVariableOf(g_v.variable)) {
        if (LogOld(variable, sizeof answer) != kErrOk) {
            Refuse(kErrMemFull);
            return;
        }
        *static_cast<uint32_t*>(variable) = answer;
    }
    KeyPromptFlags() = 0;
    char text[8] = {};
    if (KeyIsCharacterCode(answer)) {
        char* p = text;
        TmbcsPutChar(p, answer);
        *p = '\0';
    }
    Done(text);
}

}  // namespace

// The number and integer prompts act on Enter themselves, and the integer prompt on its step keys
// too. Other keys go to the edit line; one it hands back causes a beep, except Escape.
void ValuePromptKey() {
    KeyEvent key = CurrentKeyEvent();
    EditRecord& r = MainEditRecord();
    switch (g_v.Kind()) {
        case kModeNumber:
            if (key == kKeyEnter) {
                NumberAccept(r.text);
            } else if (EditKey k = EditApplyKey(r, key); k != 0 && k != kKeyEscape) {
                KeyBeep();
            }
            break;
        case kModeInteger:
            if (key == kKeyEnter) {
                IntegerAccept(r.text);
            } else if (key == kKeyRight || key == 0x1870) {
                IntegerStep(1);
            } else if (key == kKeyLeft || key == 0x186F) {
                IntegerStep(-1);
            } else if (EditKey k = EditApplyKey(r, key); k != 0 && k != kKeyEscape) {
                KeyBeep();
            }
            break;
        default:
            KeyAccept(key);
            break;
    }
    PanelEditChanged();
}

// Leaves without an answer by running the header's routine and next mode in place of the done
// record.
void ValuePromptCancel() {
    if (g_v.Kind() == kModeKey) KeyPromptFlags() = 0;
    ModeRoutineRecord r;
    r.routine = g_v.header.routine;
    r.next = g_v.header.next;
    ModeRecordRun(r);
}

// Maps the keys from 0x1B01 to 0x1B00 + count onto the texts from textBase on, so 0x1B03 gives
// textBase + 2. The first character of the text is returned and also kept for KeyAccept; a key
// outside the range or an empty text gives 0.
uint32_t KeyPromptAltText(uint32_t key, uint16_t textBase, uint16_t count) {
    if (key <= 0x1B00 || key > 0x1B00u + count) return 0;
    const char* text = ResTextById(static_cast<ResTextId>(textBase + (key - 0x1B00) - 1));
    if (*text == '\0') return 0;
    g_v.nextKey = TmbcsPeekChar(text);
    return g_v.nextKey;
}

// Sets up a prompt without reading a descriptor. Because prepared is set to the header's mode, the
// next Prepare for that mode keeps these settings. The routines and error code not set here stay
// 0, so the defaults apply.
void ValuePromptSetUp(const ModeRecord& header, const ValuePromptSettings& settings, const ModeRoutineRecord& done) {
    g_v = ValuePrompt{};
    g_v.header = header;
    g_v.variable = settings.variable;
    g_v.minimum = settings.minimum;
    g_v.maximum = settings.maximum;
    g_v.filter = settings.filter;
    g_v.keyFlags = settings.keyFlags;
    g_v.done = done;
    g_v.prepared = header.mode;
}

void ValuePromptStale() { g_v.prepared = 0; }

void ValuePromptKindsInstall() {
    g_v.prepared = 0;
    ModeKindSet(kModeNumber, ModeKindRoutines{Prepare, Run});
    ModeKindSet(kModeInteger, ModeKindRoutines{Prepare, Run});
    ModeKindSet(kModeKey, ModeKindRoutines{Prepare, Run});
}
