// The prompt stack and the text prompts.
#include "frame/modes/prompts.h"

#include <cstdlib>
#include <cstring>

#include "frame/editline/editkeys.h"
#include "frame/modes/addinprompt.h"
#include "frame/keys/dispatch.h"
#include "frame/modes/status.h"
#include "frame/panel/panel.h"

namespace {

// Entries 0 to count - 1 are in use. latest and ranges are derived from them, so a change to the
// entries must be followed by Recount.
struct Stack {
    PromptEntry entries[kPromptStackSize];
    int count = 0;
    int latest[kModeKinds] = {};   // per kind: index of its latest entry (0 none)
    int ranges = 0;
};
Stack g_s;

// The parsed text prompt.
struct TextPrompt {
    ModeRecord header;
    uint16_t capacity = kEditCapacityCell;
    uint32_t init = 0;
    uint8_t promptFlags = 0;
    uint8_t editFlags = 0;
    uint32_t validate = 0;
    ModeRoutineRecord done;
};
TextPrompt g_text;
// The mode whose settings g_text holds; 0 makes the next prepare parse the table again.
ModeId g_textPrepared = 0;

void Wipe(PromptEntry& e) {
    if (e.answer == nullptr) return;
    if (e.masked) {
        // A password leaves nothing behind in freed memory.
        volatile char* p = e.answer;
        // Writing through the volatile pointer keeps the compiler from dropping stores to memory
        // that is about to be freed.
        for (uint16_t i = 0; i < e.answerSize; ++i) p[i] = 0;
    }
    std::free(e.answer);
    e.answer = nullptr;
    e.answerSize = 0;
}

// Rebuilds the derived fields by scanning upwards, so a later entry of a kind replaces an earlier
// one: text, range, text above the base gives 3 as the latest text entry and one range. The base
// is left out, which frees index 0 to mean none.
void Recount() {
    for (int& k : g_s.latest) k = 0;
    g_s.ranges = 0;
    for (int i = 1; i < g_s.count; ++i) {
        g_s.latest[g_s.entries[i].Kind()] = i;
        if (g_s.entries[i].Kind() == kModeRange) ++g_s.ranges;
    }
}

PromptEntry* Latest(uint16_t kind) {
    int i = kind < kModeKinds ? g_s.latest[kind] : 0;
    return i > 0 ? &g_s.entries[i] : nullptr;
}

void TextPromptPrepare(ModeId mode) {
    // Settings parsed before, or filled in by TextPromptSetUp, are used as they stand; only the
    // message is put on the prompt line again.
    if (g_textPrepared == mode) {
        if (g_text.header.message != 0) PromptLineSet(g_text.header.message, nullptr, kPromptLineId);
        return;
    }
    // The settings start at the offset after the header. The word at offset 2, the result buffer,
    // is not read.
    size_t at = ModeHeaderParse(mode, true, &g_text.header);
    g_text.capacity = ModeWord(at);
    g_text.init = ModeLong(at + 4);
    g_text.promptFlags = ModeByte(at + 8);
    g_text.editFlags = ModeByte(at + 9);
    g_text.validate = ModeLong(at + 10);
    ModeRoutineRecordRead(at + 14, false, &g_text.done);
    if (g_text.capacity == 0 || g_text.capacity > kEditCapacityCell) g_text.capacity = kEditCapacityCell;
    g_textPrepared = mode;
}

void TextPromptRun() {
    ModeCurrentSet(ModeNamed(kNamedTextKeys));
    ModeIndicatorSet(kModeIndEdit);
    int pushed = PromptPush(g_text.header);
    if (pushed != 0 && pushed != 1) {
        ModeErrorReport(static_cast<ErrCode>(pushed), kModeText);
        return;
    }
    EditRecord& e = MainEditRecord();
    uint8_t flags = g_text.promptFlags;
    // Prompts edit their text as F2 edits a cell: the arrows move in it and
    // the last character may go.
    EditRecordReset(e, g_text.capacity, static_cast<uint16_t>(kEditActive | kEditModeEditing | g_text.editFlags));
    e.masked = (flags & kTextPromptMasked) != 0;
    PromptEntry* entry = Latest(kModeText);
    // A prompt met again gets its stored answer and cursor back. The init routine runs only for a
    // new entry, so it cannot overwrite an earlier answer.
    if (pushed == 1 && entry != nullptr && entry->answer != nullptr) {
        EditTextSet(e, entry->answer);
        // The length counts the terminator: "ABC" has length 4, so the cursor can stand at 3 at
        // most, just after the last character.
        e.cursor = entry->cursor < e.length ? entry->cursor : static_cast<uint16_t>(e.length - 1);
    } else if (pushed == 0) {
        void* args[1] = {e.text};
        if (ModeCommand init = ModeRoutineCommandOf(g_text.init)) init(args, 1);
        // The init routine writes straight into the edit buffer, so the last byte is forced to
        // zero before strlen measures the text.
        e.text[e.capacity - 1] = '\0';
        e.length = static_cast<uint16_t>(std::strlen(e.text) + 1);
        // Edit flag 0x20 puts the cursor at the end even when the prompt flags ask for replacing
        // or overwriting.
        bool atStart = (flags & (kTextPromptReplace | kTextPromptOverwrite)) && !(g_text.editFlags & 0x20);
        e.cursor = atStart ? 0 : static_cast<uint16_t>(e.length - 1);
        // Length 1 is the terminator alone, so an empty initial text is not marked as prefilled.
        if (e.length > 1 && (flags & kTextPromptReplace)) e.flags |= kEditPrefilled;
    }
    if (flags & kTextPromptOverwrite) *EntryFlagsAddress() |= kEntryFlagOverwrite;
    e.previousCursor = -1;
    e.changed = 1;
    PanelEditChanged();
}

// Enter: the validate routine decides; a refused text stays with its error.
void TextPromptAccept() {
    EditRecord& e = MainEditRecord();
    void* args[1] = {e.text};
    if (ModeCommand validate = ModeRoutineCommandOf(g_text.validate)) {
        // The routine answers 0 to accept, -1 to refuse with a beep, or an error code to report.
        // After a refusal neither the stored answer nor the mode is changed here.
        int32_t r = validate(args, 1);
        if (r == -1) {
            KeyBeep();
            return;
        }
        if (r != 0) {
            ModeErrorReport(static_cast<ErrCode>(r), kModeText);
            return;
        }
    }
    // The answer is stored before the done record runs, so that the commands it leads to can
    // collect it with PromptAnswerGet. If storing fails, the done record does not run.
    if (PromptEntry* entry = Latest(kModeText)) {
        if (PromptAnswerStore(entry, e.text, e.masked != 0) != kErrOk) {
            ModeErrorReport(kErrMemFull, kModeText);
            return;
        }
        entry->cursor = e.cursor;
    }
    ModeRecordRun(g_text.done);
}

}  // namespace

void TextPromptKey() {
    EditRecord& e = MainEditRecord();
    KeyEvent key = CurrentKeyEvent();
    if (key == kKeyEnter) {
        TextPromptAccept();
    } else {
        EditKey r = EditApplyKey(e, key);
        if (r == kKeyRefused || (r != 0 && r != kKeyEscape)) KeyBeep();
    }
    PanelEditChanged();
}

void TextPromptCancel() {
    // The parsed header: a prompt set up from outside the table has no
    // header there to read.
    ModeRoutineRecord r;
    r.routine = g_text.header.routine;
    r.next = g_text.header.next;
    ModeRecordRun(r);
    // The escape record may already have started another text prompt on the same edit record. The
    // masked text is cleared only when the text keys are no longer current, or the new prompt's
    // text would be lost.
    if (ModeCurrent() != ModeNamed(kNamedTextKeys)) {
        EditRecord& e = MainEditRecord();
        if (e.masked) std::memset(e.text, 0, sizeof e.text);
    }
}

void TextPromptSetUp(const ModeRecord& header, const TextPromptSettings& settings, const ModeRoutineRecord& done) {
    g_text = TextPrompt{};
    g_text.header = header;
    g_text.capacity = settings.capacity;
    if (g_text.capacity == 0 || g_text.capacity > kEditCapacityCell) g_text.capacity = kEditCapacityCell;
    g_text.init = settings.init;
    g_text.promptFlags = settings.promptFlags;
    g_text.editFlags = settings.editFlags;
    g_text.validate = settings.validate;
    g_text.done = done;
    // Naming the mode as prepared makes TextPromptPrepare skip the table and keep these settings.
    g_textPrepared = header.mode;
}

void TextPromptStale() { g_textPrepared = 0; }

// The entries own their answers, so each is wiped and freed before the assignment overwrites its
// pointer.
void PromptStackReset() {
    for (int i = 0; i < g_s.count; ++i) Wipe(g_s.entries[i]);
    g_s = Stack{};
    g_textPrepared = 0;
}

void PromptStackBase(ModeId base) {
    PromptStackReset();
    g_s.entries[0] = PromptEntry{};
    g_s.entries[0].id = base;
    g_s.count = 1;
}

// The search starts above the base. With base, A, B, C on the stack, pushing A drops B and C,
// keeps A with its answer and returns 1.
int PromptPush(const ModeRecord& r) {
    for (int i = 1; i < g_s.count; ++i) {
        if (g_s.entries[i].id == r.mode) {
            PromptPopAbove(r.mode);
            return 1;
        }
    }
    if (g_s.count >= kPromptStackSize) return kErrMemFull;
    PromptEntry& e = g_s.entries[g_s.count];
    e = PromptEntry{};
    e.id = r.mode;
    e.flags = r.flags;
    e.panelId = r.count;
    e.byteA = r.byteA;
    e.byteB = r.byteB;
    e.width = r.width;
    ++g_s.count;
    // The kind comes from the flags word, so the recount has to follow the filling of the entry
    // and the new count.
    Recount();
    return 0;
}

// With base, A, B, C on the stack, cutting to A leaves two entries when keep is set and one when
// it is not. The base can be found too, and without keep the stack is then empty.
int PromptPopTo(int keep, ModeId id) {
    int found = -1;
    for (int i = 0; i < g_s.count; ++i) {
        if (g_s.entries[i].id == id) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        if (g_s.count <= 1) g_s.ranges = 0;
        return 0;
    }
    int newCount = keep ? found + 1 : found;
    for (int i = g_s.count - 1; i >= newCount; --i) {
        Wipe(g_s.entries[i]);
        g_s.entries[i] = PromptEntry{};
    }
    g_s.count = newCount;
    Recount();
    return 1;
}

int PromptPopAbove(ModeId id) { return PromptPopTo(1, id); }

// Searches from the top down, without the base. A text entry gives null until an answer is stored;
// a value entry gives its address at once. The pointer leads into the stack's own storage and must
// not be used after the entry is popped or answered again.
void* PromptAnswerGet(ModeId id) {
    for (int i = g_s.count - 1; i >= 1; --i) {
        PromptEntry& e = g_s.entries[i];
        if (e.id != id) continue;
        switch (e.Kind()) {
            case kModeText:
            case kModeList:
            case kModeFileName:
                return e.answer;
            case kModeRange:
            case kModeNumber:
            case kModeInteger:
            case kModeKey:
                return e.value;
            default:
                return nullptr;
        }
    }
    return nullptr;
}

int PromptCount() { return g_s.count; }
const PromptEntry* PromptAt(int index) { return index >= 0 && index < g_s.count ? &g_s.entries[index] : nullptr; }
uint16_t PromptTopKind() { return g_s.count > 1 ? g_s.entries[g_s.count - 1].Kind() : 0; }
ModeId PromptTopMode() { return g_s.count > 0 ? g_s.entries[g_s.count - 1].id : ModeNamed(kNamedReturnToReady); }
ModeId PromptLatestOfKind(uint16_t kind) {
    PromptEntry* e = Latest(kind);
    return e != nullptr ? e->id : 0;
}
int RangePromptCount() { return g_s.ranges; }
PromptEntry* PromptLatest(uint16_t kind) { return Latest(kind); }

// The old answer is freed before the copy is made, so text must not point into the same entry's
// answer. When memory runs out the entry is left without an answer.
ErrCode PromptAnswerStore(PromptEntry* entry, const char* text, bool masked) {
    if (entry == nullptr) return kErrOk;
    Wipe(*entry);
    size_t n = std::strlen(text) + 1;
    entry->answer = static_cast<char*>(std::malloc(n));
    if (entry->answer == nullptr) return kErrMemFull;
    std::memcpy(entry->answer, text, n);
    // The size includes the terminator, so Wipe clears the whole block of a masked answer.
    entry->answerSize = static_cast<uint16_t>(n);
    entry->masked = masked ? 1 : 0;
    return kErrOk;
}

void PromptKindsInstall() {
    g_textPrepared = 0;
    ModeKindSet(kModeText, ModeKindRoutines{TextPromptPrepare, TextPromptRun});
    ValuePromptKindsInstall();
    RangePromptKindsInstall();
    AddinPromptInstall();
}
