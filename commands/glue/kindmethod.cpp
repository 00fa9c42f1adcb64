// The worksheet kind's method.
#include "commands/glue/kindmethod.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "commands/glue/framemethod.h"
#include "commands/glue/menucmds.h"
#include "commands/glue/textmacro.h"
#include "commands/glue/triggers.h"
#include "commands/macro/recorder.h"
#include "commands/props/values.h"
#include "core/app/errors.h"
#include "core/app/restext.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "dialogs/controls/controls.h"
#include "dialogs/object/object.h"
#include "dialogs/runtime/runtime.h"
#include "display/panes/layouts.h"
#include "display/state/updates.h"
#include "display/views.h"
#include "files/stream/scramble.h"
#include "frame/frame.h"
#include "frame/keys/dispatch.h"
#include "frame/modes/engine.h"
#include "frame/modes/table.h"
#include "platform/win.h"

namespace {

enum : uint16_t {
    kMethodMenuCommand = 1,
    kMethodPageCommand = 3,
    kMethodBeforePageCommands = 6,
    kMethodPageClosing = 13,
    kMethodCalledPageReturned = 14,
    kMethodPageText = 17,
    kMethodMenuText = 18,
    kMethodClose = 22,
    kMethodResourceText = 32,
};

// Toolkit messages to controls (with kDlgMsgGetValue and kDlgMsgSetValue).
enum : uint16_t {
    kMsgSetText = 12,
    kMsgGetText = 2041,
    kMsgTextLength = 2170,
};
constexpr uint16_t kItemTextSize = 514;   // what a list writes for one item
constexpr uint8_t kEsc = 27;

// The controls of a page's command entry, reached by the toolkit's
// messages. Texts travel through a toolkit block: the controls write to a
// far address.
class PageControls : public TriggerControls {
public:
    PageControls(const uint32_t* objects, int count) : objects_(objects), count_(count) {}
    ~PageControls() override {
        // A password may have passed through the block.
        if (work_ != nullptr) WsSecretWipe(work_, MemBlockSize(work_));
        MemFreeBlock(work_);
    }

    int Count() const override { return count_; }

    bool GetText(int i, char* buffer, size_t size) override {
        DlgFar o = Object(i);
        if (o == 0 || size == 0) return false;
        int16_t length = DlgSend(o, 0, kMsgTextLength, 0, 0, 0);
        // An edit copies its whole text; a list or combo writes one item.
        uint32_t room = length > 0 ? static_cast<uint32_t>(length) + 1u : 0u;
        if (room < kItemTextSize + 1u) room = kItemTextSize + 1u;
        char* work = Work(room);
        if (work == nullptr) return false;
        int16_t n = DlgSend(o, 0, kMsgGetText, 0, static_cast<uint16_t>(room - 1u), MemFarOf(work));
        return CopyOut(n, work, buffer, size);
    }

    void SetText(int i, const char* text) override {
        DlgFar o = Object(i);
        if (o == 0) return;
        if (char* work = HostText(text)) DlgSend(o, 0, kMsgSetText, 0, 0, MemFarOf(work));
    }

    int GetValue(int i) override {
        DlgFar o = Object(i);
        return o != 0 ? DlgSend(o, 0, kDlgMsgGetValue, 0, 0, 0) : 0;
    }

    void SetValue(int i, int value) override {
        if (DlgFar o = Object(i)) DlgSend(o, 0, kDlgMsgSetValue, 0, static_cast<uint16_t>(value), 0);
    }

    int ListIndex(int i) override {
        DlgFar o = Object(i);
        if (o == 0) return -1;
        return DlgSend(o, 0, Combo(o) ? CB_GETCURSEL : LB_GETCURSEL, 0, 0, 0);
    }

    bool ListText(int i, int index, char* buffer, size_t size) override {
        DlgFar o = Object(i);
        if (o == 0 || index < 0 || size == 0) return false;
        char* work = Work(kItemTextSize + 1u);
        if (work == nullptr) return false;
        int16_t n = DlgSend(o, 0, Combo(o) ? CB_GETLBTEXT : LB_GETTEXT, 0, static_cast<uint16_t>(index),
                            MemFarOf(work));
        return CopyOut(n, work, buffer, size);
    }

    void ListAdd(int i, const char* text) override {
        DlgFar o = Object(i);
        if (o == 0) return;
        if (char* work = HostText(text)) DlgSend(o, 0, Combo(o) ? CB_ADDSTRING : LB_ADDSTRING, 0, 0, MemFarOf(work));
    }

    void ListChoose(int i, int index) override {
        if (DlgFar o = Object(i)) DlgSend(o, 0, Combo(o) ? CB_SETCURSEL : LB_SETCURSEL, 0, static_cast<uint16_t>(index), 0);
    }

    uint32_t ControlObject(int i) const override { return Object(i); }

private:
    DlgFar Object(int i) const { return i >= 0 && i < count_ ? objects_[i] : 0; }
    // The text a control wrote into the work block, cut to the caller's
    // buffer; false when the control answered an error.
    static bool CopyOut(int16_t answer, const char* work, char* buffer, size_t size) {
        if (answer < 0) return false;
        std::strncpy(buffer, work, size - 1);
        buffer[size - 1] = 0;
        return true;
    }
    static bool Combo(DlgFar o) { return DlgClassOf(o) == kSlotCombo; }

    // The controls take their texts in the Windows set: the text converted
    // into the work block, or nullptr when it does not fit one.
    char* HostText(const char* text) {
        if (text == nullptr) text = "";
        uint32_t room = static_cast<uint32_t>(std::strlen(text)) + 1u;
        if (room > 0xFFF0u) return nullptr;
        char* work = Work(room);
        if (work != nullptr) TmbcsToHost(text, work, static_cast<uint16_t>(room));
        return work;
    }

    // One work block, grown when a text needs more.
    char* Work(uint32_t size) {
        if (size > 0xFFF0u) return nullptr;
        if (work_ != nullptr && MemBlockSize(work_) >= size) {
            std::memset(work_, 0, MemBlockSize(work_));
            return work_;
        }
        MemFreeBlock(work_);
        work_ = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(size)));
        return work_;
    }

    const uint32_t* objects_;
    int count_;
    char* work_ = nullptr;
};

// Method 3's record: {far page, u16 object count, far array of far objects}.
int32_t PageCommand(DlgWindowRecord* record, uint16_t command, uint32_t argument) {
    if (argument == 0) return 0;
    uint16_t count = DlgRd16(argument, 4);
    auto* objects = static_cast<const uint32_t*>(FarPtr(DlgRd32(argument, 6)));
    PageControls controls(objects, objects != nullptr ? count : 0);
    return FrameMethod(record, kFrameQueryDialogAction, command, &controls);
}

// ---- Go To: the worksheet reads the page as it closes ----

constexpr uint16_t kGotoPageId = 563;
constexpr int kGotoReference = 101;
constexpr int kGotoNames = 103;
constexpr uint32_t kExitOk = 2;

// The place Go To read from its page as it closed, until its exit is known.
bool g_gotoRead = false;
char g_gotoText[256] = {};

void GotoPageRead(HWND dialog) {
    char typed[256] = {};
    GetDlgItemText(dialog, kGotoReference, typed, sizeof typed);
    if (typed[0] == '\0') {
        // No reference typed: the name picked in the list.
        HWND names = GetDlgItem(dialog, kGotoNames);
        LRESULT at = names != 0 ? SendMessage(names, LB_GETCURSEL, 0, 0) : LB_ERR;
        if (at != LB_ERR && SendMessage(names, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0) < LRESULT{sizeof typed}) {
            SendMessage(names, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(typed));
        }
    }
    // The page shows Windows-set text; references are read in the internal set.
    g_gotoRead = TmbcsFromSetOrCopy(kTmbcsSetWindows, typed, g_gotoText, sizeof g_gotoText) != 0;
}

void GotoOnReturn(uint32_t exit) {
    if (!g_gotoRead) return;
    g_gotoRead = false;
    if (exit != kExitOk) return;
    const CellAddr from = CellPointerGet();
    ErrCode e = GotoRangeText(g_gotoText);
    if (e != kErrOk) {
        // Shown as the interaction shows its errors: in the status line,
        // until a key acknowledges it.
        ModeErrorByCode(e);
        return;
    }
    // Recorded as the cell the pointer went to: played back, a name or a
    // range lands on the same cell.
    MacroRecordGoto(from, CellPointerGet());
    ViewUpdateRun();
}

// ---- Resource texts by id ----

// The text handed out last: a far address must stay valid until the caller
// has copied it, which it does before it asks again.
char* g_resText = nullptr;

int32_t ResourceText(uint32_t id, uint32_t form) {
    if (form != 1) return 0;
    // A missing text reads as empty: there is none to hand out.
    const char* text = ResTextById(static_cast<ResTextId>(id));
    if (text == nullptr || *text == 0) return 0;
    size_t n = std::strlen(text);
    if (n + 1 > 0xFFF0u) return 0;
    MemFreeBlock(g_resText);
    g_resText = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(n + 1)));
    if (g_resText == nullptr) return 0;
    std::memcpy(g_resText, text, n + 1);
    return static_cast<int32_t>(MemFarOf(g_resText));
}

// The length of a line list handed over by far address: up to its empty
// line, which is not counted.
uint16_t ListLength(const char* lines) {
    size_t at = 0;
    while (at < 0xFFF0u && !(lines[at] == 0 && (at == 0 || lines[at - 1] == 0))) ++at;
    return static_cast<uint16_t>(at == 0 ? 0 : at - 1);
}

}  // namespace

bool MacroTextHasKeystrokes(const char* lines, uint16_t length) {
    for (uint16_t at = 0; at < length; ++at) {
        if (static_cast<uint8_t>(lines[at]) != kEsc) continue;
        uint8_t next = at + 1u < length ? static_cast<uint8_t>(lines[at + 1]) : 0;
        if ((next & 0x80) == 0) return true;
        at = static_cast<uint16_t>(at + 2);   // a keyword token
    }
    return false;
}

namespace {

// Vis > Opphev titler and Opphev deling reach their work only by the keys
// of the classic text menus: without those menus it is done here, and the
// toolkit, which left its loop for the keys to run, goes on as after a run.
bool ClassicKeysItemDone(uint16_t menuCommand) {
    switch (menuCommand) {
        case 581:
            if (ErrCode e = TitlesUnfreeze()) ErrReport(e);
            break;
        case 583:
            SplitClear();
            break;
        default:
            return false;
    }
    ReadyStateWord() = 1;
    DlgRequestContinue();
    return true;
}

}  // namespace

int16_t KindMacroTextRun(DlgWindowRecord*, const char* lines, uint16_t length, uint32_t, uint16_t menuCommand) {
    if (lines == nullptr || length == 0) return 0;
    if (MacroTextHasKeystrokes(lines, length)) {
        if (ClassicKeysItemDone(menuCommand)) return 0;
        // The keys of the classic text menus have no menu to reach.
        ErrReport(kErrCannotLoad);
        return 0;
    }
    // The run owns its copy and frees it at its end.
    char* text = static_cast<char*>(std::malloc(length + 2u));
    if (text == nullptr) {
        ErrReport(kErrMemFull);
        return 0;
    }
    std::memcpy(text, lines, length);
    text[length] = 0;
    text[length + 1] = 0;
    GuiSheetGlueRun(text);
    return 0;
}

int32_t WorksheetKindMethod(DlgWindowRecord* record, uint16_t method, uint32_t a1, uint32_t a2) {
    switch (method) {
        case kMethodMenuCommand:
            // The bound menu id goes as the pointer argument.
            return FrameMethod(record, kFrameQueryMenuAction, a1,
                               reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint16_t>(a2))));
        case kMethodPageCommand:
            return PageCommand(record, static_cast<uint16_t>(a1), a2);
        case kMethodBeforePageCommands:
            return 0;
        case kMethodPageClosing:
            g_gotoRead = false;
            if (a1 != 0 && a2 != 0 && DlgRd16(a2, 2) == kGotoPageId) GotoPageRead(static_cast<HWND>(a1));
            DlgValuesFree(a2);   // the lists its controls were filled from
            return 0;   // the page's window goes
        case kMethodCalledPageReturned:
            GotoOnReturn(a1);
            return 0;
        case kMethodPageText:
        case kMethodMenuText: {
            auto* lines = static_cast<const char*>(FarPtr(a1));
            if (lines != nullptr) KindMacroTextRun(record, lines, ListLength(lines), 0, 0);
            return 0;
        }
        case kMethodResourceText:
            return ResourceText(a1, a2);
        case kMethodClose:
            // The window's close box or Ctrl+F4 is Fil > Lukk, which asks
            // about changes; not while a dialog or an entry is open. The
            // answer 0 leaves no menu command counted as running after it.
            if (DlgRt().dialogOpen == 0 && EditLevelIsBase() != 0) MenuCommandRun(kFileCloseCommand);
            return 0;
        default:
            return 0;
    }
}

void KindMethodReset() {
    MemFreeBlock(g_resText);
    g_resText = nullptr;
    g_gotoRead = false;
}
