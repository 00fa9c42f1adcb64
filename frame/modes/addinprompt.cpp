// Prompts that add-ins ask for: the request turned into a prompt of the
// engine in the writable descriptor, the answer block filled when the user
// answers or cancels, and its delivery to the add-in's answer routine at
// the next step of the writable command node.
#include "frame/modes/addinprompt.h"

#include <cstring>
#include <string>

#include "core/addin/host.h"
#include "core/app/mainloop.h"
#include "core/app/restext.h"
#include "frame/editline/editkeys.h"
#include "frame/editline/editline.h"
#include "frame/keys/dispatch.h"
#include "frame/modes/engine.h"
#include "frame/modes/keymenu.h"
#include "frame/modes/prompts.h"
#include "frame/modes/status.h"
#include "frame/panel/lines.h"
#include "frame/panel/panel.h"
#include "platform/kernel/memory.h"

namespace {

constexpr ResTextId kTextAskedByAddin = 7990;
constexpr uint16_t kRequestHasMessageId = 0x2000;
constexpr uint16_t kRequestHasMessageText = 0x1000;
constexpr uint16_t kRequestHasErrorCode = 0x0800;
// The request's size up to the last field of each kind.
constexpr uint16_t kRequestBytesText = 30;
constexpr uint16_t kRequestBytesNumber = 28;
constexpr uint16_t kRequestBytesInteger = 24;
constexpr uint16_t kRequestBytesRange = 27;
constexpr uint16_t kRequestBytesKey = 28;
constexpr uint16_t kRequestBytesMessage = 14;
constexpr size_t kRealBytes = 10;
constexpr uint16_t kTextBufferBytes = kEditBufferSize;

struct AddinPrompt {
    uint8_t block[kAnswerBlockBytes + 2] = {};   // the answer block
    WORD blockSelector = 0;
    // A far text buffer the add-in's init and validate routines read and write.
    char text[kTextBufferBytes] = {};
    WORD textSelector = 0;
    HGLOBAL answerText = 0;      // the text the last answer holds
    bool masked = false;         // it is a password
    bool requestMasked = false;  // the running request's text is one
    uint32_t answerRoutine = 0;  // the requester's routine handle
    uint32_t initRoutine = 0;
    uint32_t validateRoutine = 0;
    uint32_t filterRoutine = 0;
    uint16_t kind = 0;            // the prompt's kind
    uint16_t answerType = 0;      // the answer's type (the request's kind)
    ModeId interrupted = 0;      // the prompt to go back to (the base: ready)
    ModeId before = 0;           // the mode when the request came
    int panelLine = -1;          // the panel line pushed for the request's prompt
    std::string busy;            // a message request's text in status slot 0
    // The host's cells that serve as the value prompts' variables.
    long double real = 0;
    int16_t integer = 0;
    uint32_t key = 0;
};
AddinPrompt g_p;

uint8_t* Block() { return g_p.block; }

AddinFar TextFar() { return MakeFar(g_p.textSelector, 0); }

void AnswerTextFree() {
    if (g_p.answerText == 0) return;
    if (g_p.masked) {
        // A password leaves nothing behind in freed memory.
        auto* p = static_cast<volatile char*>(GlobalLock(g_p.answerText));
        for (DWORD i = 0, n = GlobalSize(g_p.answerText); p != nullptr && i < n; ++i) p[i] = 0;
        GlobalUnlock(g_p.answerText);
    }
    GlobalUnlock(g_p.answerText);
    GlobalFree(g_p.answerText);
    g_p.answerText = 0;
}

// ---- The add-in's routines behind the prompts' own ----------------------------------

// Calls a routine of the requester with a far address (and the word count
// of the arguments): its answer, or the error of a handle that names none.
int32_t CallWithFar(uint32_t handle, AddinFar far, uint32_t extra, uint16_t bytes) {
    uint8_t args[8] = {};
    AbiPutU32(args, far);
    AbiPutU32(args + 4, extra);
    uint32_t result = 0;
    if (ErrCode e = AddinRoutineCall(handle, args, bytes, &result)) return e;
    return static_cast<int32_t>(static_cast<int16_t>(result));
}

// A text prompt's init: the add-in writes the starting text into the host's buffer.
int32_t TextInit(void* const* args, int count) {
    if (count < 1 || g_p.initRoutine == 0) return 0;
    std::memset(g_p.text, 0, sizeof g_p.text);
    CallWithFar(g_p.initRoutine, TextFar(), 0, 4);
    g_p.text[sizeof g_p.text - 1] = '\0';
    std::strcpy(static_cast<char*>(args[0]), g_p.text);
    return 0;
}

// Its validate: 0 accepts, -1 beeps, another answer is the error shown.
int32_t TextValidate(void* const* args, int count) {
    if (count < 1 || g_p.validateRoutine == 0) return 0;
    std::strncpy(g_p.text, static_cast<const char*>(args[0]), sizeof g_p.text - 1);
    return CallWithFar(g_p.validateRoutine, TextFar(), 0, 4);
}

// A key prompt's filter: nonzero refuses the key.
int32_t KeyFilter(void* const* args, int count) {
    if (count < 1 || g_p.filterRoutine == 0) return 0;
    uint8_t a[4];
    AbiPutU32(a, *static_cast<uint32_t*>(args[0]));
    uint32_t result = 0;
    if (AddinRoutineCall(g_p.filterRoutine, a, sizeof a, &result) != kErrOk) return 1;
    return static_cast<int32_t>(result);
}

// ---- Answers ------------------------------------------------------------------------------

void BlockSet(int16_t status, uint16_t type) {
    std::memset(Block(), 0, kAnswerBlockBytes);
    AbiPutU16(Block(), static_cast<uint16_t>(status));
    AbiPutU16(Block() + 2, type);
    AbiPutU32(Block() + 4, CurrentKeyEvent());
}

// The prompt's entry goes, its kind's record is forgotten, and the answer
// waits for the next step of the writable command node, which delivers it
// and goes on at the prompt the request interrupted (or at ready).
void Finish() {
    PromptPopTo(0, ModeNamed(kNamedRequestSlot));
    TextPromptStale();
    ValuePromptStale();
    RangePromptStale();
    // The line under the request's (a menu's, a prompt's) shows again.
    PanelLinesCutTo(g_p.panelLine);
    g_p.panelLine = -1;
    if (KeyMenuPending()) {
        // A menu takes no typing: the question's text leaves the edit line
        // (a prompt that was interrupted sets the line up afresh).
        EditRecord& e = MainEditRecord();
        if (e.masked) std::memset(e.text, 0, sizeof e.text);
        EditLineReset();
        ModeIndicatorSet(kModeIndMenu);
        PanelEditChanged();
    }
    ModeRecord node;
    node.flags = kModeCommand;
    node.next = node.failure = node.result2 = g_p.interrupted;
    ModeSlotCommandSet(node);
    ModeEngineStateSet(kEngineAnswerReady);
    ModeCurrentSet(ModeNamed(kNamedInterruptedSlot));
    // The step loop goes on to the delivery without waiting for a key.
    KeyAvailableSet(1);
    TaskRequest(kTaskPrompt);
}

void Answered() {
    PromptEntry* e = PromptLatest(g_p.kind);
    BlockSet(0, g_p.answerType);
    uint8_t* value = Block() + 8;
    switch (g_p.kind) {
        case kModeText: {
            // The text outlives the prompt's entry: the answer keeps a copy
            // until the add-in is done with it.
            const char* text = e != nullptr && e->answer != nullptr ? e->answer : MainEditRecord().text;
            size_t n = std::strlen(text) + 1;
            AnswerTextFree();
            g_p.masked = g_p.requestMasked;
            g_p.answerText = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(n));
            AddinFar far = g_p.answerText != 0 ? GlobalLockFar(g_p.answerText) : 0;
            if (far == 0) {
                AnswerTextFree();
                AbiPutU16(Block(), static_cast<uint16_t>(kErrMemFull));
            } else {
                std::memcpy(FarPtr(far), text, n);
                AbiPutU32(value, far);
            }
            break;
        }
        case kModeRange:
            // No reference node: the range record says it all.
            if (e != nullptr) std::memcpy(value + 4, e->value, kRangeRecordBytes);
            break;
        case kModeNumber:
            if (e != nullptr) std::memcpy(value, e->value, kRealBytes);
            break;
        case kModeInteger:
            if (e != nullptr) std::memcpy(value, e->value, 2);
            break;
        case kModeKey:
            if (e != nullptr) std::memcpy(value, e->value, 4);
            break;
        default:
            break;
    }
    Finish();
}

void Cancelled() {
    BlockSet(BreakFlagsGet() != 0 ? -2 : -1, kAnswerCancelled);
    // A cancelled masked text leaves nothing in the edit line.
    EditRecord& r = MainEditRecord();
    if (r.masked) std::memset(r.text, 0, sizeof r.text);
    Finish();
}

// The delivery (the writable command node's step with an answer waiting).
int32_t Deliver() {
    ModeEngineStateSet(0);
    uint32_t routine = g_p.answerRoutine;
    g_p.answerRoutine = 0;
    uint8_t args[4];
    AbiPutU32(args, PromptAnswerBlockFar());
    ErrCode e = AddinRoutineCall(routine, args, sizeof args, nullptr);
    if (routine != AddinPromptWaitHandle()) PromptAnswerRelease();
    return e;
}

ModeRoutineRecord AnswerRecord() {
    ModeRoutineRecord r;
    r.flags = kRecordHasRoutine;
    r.routine = ModeRoutineAction(Answered);
    return r;
}

// ---- Set-up ----------------------------------------------------------------------------

// The header of the prompt in the writable descriptor: its escape record
// cancels and goes on where the request found the engine.
ModeRecord SlotHeader(uint16_t kind) {
    ModeRecord h;
    h.mode = ModeNamed(kNamedRequestSlot);
    h.flags = static_cast<uint16_t>(kind | kModeHasRoutine | kModeHasNext);
    h.routine = ModeRoutineAction(Cancelled);
    h.next = g_p.before;
    return h;
}

// The request's prompt goes on a panel line of its own, over whatever it
// interrupted; a panel with every line in use refuses the request.
ErrCode MessageShow(const uint8_t* r, uint16_t kind) {
    uint16_t flags = AbiGetU16(r);
    bool editable = kind == kModeText || kind == kModeNumber || kind == kModeInteger || kind == kModeRange;
    ErrCode e = kErrOk;
    if (flags & kRequestHasMessageId) {
        e = PanelLinePushId(AbiGetU16(r + 2), 0, 0, kPanelLineToEdge, editable);
    } else {
        const char* text = nullptr;
        if (flags & kRequestHasMessageText) text = static_cast<const char*>(FarPtr(AbiGetU32(r + 2)));
        std::string line =
            text != nullptr ? std::string(text, strnlen(text, kTextBufferBytes - 1)) : ResTextById(kTextAskedByAddin);
        e = PanelLinePushText(line.c_str(), 0, 0, kPanelLineToEdge, editable);
    }
    if (e == kErrOk) g_p.panelLine = PanelLineCurrent();
    return e;
}

// Each kind: its settings from the request (the record is long enough).
ErrCode SetUp(uint16_t kind, const uint8_t* r) {
    ModeRecord h = SlotHeader(kind);
    ValuePromptSettings v;
    switch (kind) {
        case kModeText: {
            TextPromptSettings t;
            t.capacity = AbiGetU16(r + 18);
            g_p.initRoutine = AbiGetU32(r + 20);
            g_p.validateRoutine = AbiGetU32(r + 26);
            t.init = g_p.initRoutine != 0 ? ModeRoutineCommand(TextInit) : 0;
            t.promptFlags = r[24];
            g_p.requestMasked = (t.promptFlags & kTextPromptMasked) != 0;
            t.editFlags = r[25];
            t.validate = g_p.validateRoutine != 0 ? ModeRoutineCommand(TextValidate) : 0;
            TextPromptSetUp(h, t, AnswerRecord());
            return kErrOk;
        }
        case kModeNumber:
            g_p.real = 0;
            std::memcpy(&g_p.real, r + 18, kRealBytes);
            v.variable = ModeVariable(&g_p.real);
            ValuePromptSetUp(h, v, AnswerRecord());
            return kErrOk;
        case kModeInteger:
            v.minimum = static_cast<int16_t>(AbiGetU16(r + 18));
            v.maximum = static_cast<int16_t>(AbiGetU16(r + 20));
            g_p.integer = static_cast<int16_t>(AbiGetU16(r + 22));
            if (v.minimum > v.maximum) return kErrValueBelowMinimum;
            v.variable = ModeVariable(&g_p.integer);
            ValuePromptSetUp(h, v, AnswerRecord());
            return kErrOk;
        case kModeKey:
            g_p.key = AbiGetU32(r + 18);
            v.variable = g_p.key != 0 ? ModeVariable(&g_p.key) : 0;
            g_p.filterRoutine = AbiGetU32(r + 22);
            v.filter = g_p.filterRoutine != 0 ? ModeRoutineCommand(KeyFilter) : 0;
            v.keyFlags = AbiGetU16(r + 26);
            ValuePromptSetUp(h, v, AnswerRecord());
            return kErrOk;
        case kModeRange:
            RangePromptSetUp(h, r[26], AnswerRecord());
            // Pointing starts on the corners the add-in gives, -1 for none.
            RangePromptDefaultCornersSet(AbiGetU32(r + 18), AbiGetU32(r + 22));
            return kErrOk;
        default:
            return kErrOk;
    }
}

uint16_t RequestBytes(uint16_t kind) {
    switch (kind) {
        case kModeText: return kRequestBytesText;
        case kModeNumber: return kRequestBytesNumber;
        case kModeInteger: return kRequestBytesInteger;
        case kModeRange: return kRequestBytesRange;
        case kModeKey: return kRequestBytesKey;
        case kRequestMessage: return kRequestBytesMessage;
        default: return 0;
    }
}

// A message: shown as an error is, acknowledged by any key, then answered.
void MessageStart(const uint8_t* r) {
    uint16_t flags = AbiGetU16(r);
    if (flags & kRequestHasErrorCode) {
        ModeErrorShow(AbiGetU16(r + 10), g_p.interrupted);
    } else {
        const char* text = static_cast<const char*>(FarPtr(AbiGetU32(r + 10)));
        g_p.busy = text != nullptr ? std::string(text, strnlen(text, kTextBufferBytes - 1)) : "";
        StatusMessageBusy(g_p.busy.c_str(), false);
        ModeErrorShow(3, g_p.interrupted);
    }
    ModeCurrentSet(ModeNamed(kNamedAddinAck));
}

}  // namespace

int PromptRequest(AddinFar request) {
    if (ModeEngineState() == kEngineRequestRuns || ModeEngineState() == kEngineAnswerReady) return -1;
    const uint8_t* r = AddinFarBytes(request, 2);
    if (r == nullptr) return -1;
    uint16_t kind = AbiGetU16(r) & kModeKindMask;
    uint16_t need = RequestBytes(kind == kRequestRangeTyped ? uint16_t{kModeRange} : kind);
    ModeId slot = ModeNamed(kNamedRequestSlot);
    if (need == 0 || slot == 0 || ModeNamed(kNamedInterruptedSlot) == 0) return -1;
    r = AddinFarBytes(request, need);
    if (r == nullptr) return kErrAddinServiceBad;
    // A handle that names no routine is refused now, not when the answer
    // is ready and the user has done the work.
    uint32_t routine = AbiGetU32(r + 6);
    if (AddinRoutineOf(routine, nullptr) == nullptr) return kErrAddinRoutineUnknown;

    // A range answered with type 16 is a range prompt like any other.
    g_p.answerType = kind;
    if (kind == kRequestRangeTyped) kind = kModeRange;
    g_p.kind = kind;
    g_p.answerRoutine = routine;
    g_p.initRoutine = g_p.validateRoutine = g_p.filterRoutine = 0;
    g_p.requestMasked = false;
    ModeEngineStateSet(kEngineRequestRuns);
    // A prompt under way is left and starts again after the answer (its
    // entry goes, so that it is prepared afresh); a menu keeps its entry.
    // At ready the answer leads back to ready.
    g_p.before = ModeCurrent();
    g_p.interrupted = ModeNamed(kNamedReturnToReady);
    if (PromptCount() > 1) {
        ModeId top = PromptTopMode();
        if (PromptTopKind() != kModeMenu) PromptPopTo(0, top);
        g_p.interrupted = top;
        g_p.before = top;
    } else if (KeyMenuPending()) {
        // A menu asked for from outside the table keeps its state: it goes on.
        g_p.interrupted = g_p.before;
    } else if (ModeIsWritableSlot(g_p.before) || g_p.before == 0) {
        g_p.before = ModeNamed(kNamedReturnToReady);
    }
    if (kind == kRequestMessage) {
        if (ErrCode e = MessageShow(r, kind)) {
            ModeEngineStateSet(0);
            g_p.answerRoutine = 0;
            return e;
        }
        MessageStart(r);
    } else {
        ErrCode e = SetUp(kind, r);
        if (e == kErrOk) e = MessageShow(r, kind);
        if (e != kErrOk) {
            TextPromptStale();
            ValuePromptStale();
            RangePromptStale();
            ModeCurrentSet(g_p.before);
            ModeEngineStateSet(0);
            g_p.answerRoutine = 0;
            return e;
        }
        ModeSlotFlagsWrite(slot, kind);
        ModeCurrentSet(slot);
    }
    // The engine's step loop, not ready's input loop, takes the next keys.
    ReadyStateWord() = 0;
    KeyAvailableSet(1);
    TaskRequest(kTaskPrompt);
    return 0;
}

int PromptRequestFar(AddinFar request) { return PromptRequest(request); }

void AddinPromptAbandon() {
    if (ModeEngineState() != kEngineRequestRuns) return;
    // The prompt's entry went with the rest of the stack: the requester
    // hears that it was cancelled, so that it does not wait for ever and
    // the next request is not refused.
    BlockSet(BreakFlagsGet() != 0 ? -2 : -1, kAnswerCancelled);
    TextPromptStale();
    ValuePromptStale();
    RangePromptStale();
    PanelLinesCutTo(g_p.panelLine);
    g_p.panelLine = -1;
    // Nothing is left of the prompt's modes to go on with.
    ModeCurrentSet(ModeNamed(kNamedReady));
    ModeEngineStateSet(kEngineAnswerReady);
    Deliver();
}

void PromptAnswerRelease() { AnswerTextFree(); }

AddinFar PromptAnswerBlockFar() { return g_p.blockSelector != 0 ? MakeFar(g_p.blockSelector, 0) : 0; }

void AddinMessageAck() {
    ModeErrorAck();
    BlockSet(0, kAnswerMessageSeen);
    Finish();
    ReadyStateWord() = 0;
}

void AddinPromptInstall() {
    AddinPromptReset();
    g_p.blockSelector = AllocSelectorFor(g_p.block, kAnswerBlockBytes);
    g_p.textSelector = AllocSelectorFor(g_p.text, sizeof g_p.text);
    ModeAnswerDeliverySet(Deliver);
}

void AddinPromptReset() {
    PanelLinesCutTo(g_p.panelLine);
    AnswerTextFree();
    if (g_p.blockSelector != 0) FreeSelectorFor(g_p.blockSelector);
    if (g_p.textSelector != 0) FreeSelectorFor(g_p.textSelector);
    g_p = AddinPrompt{};
    ModeEngineStateSet(0);
}
