// The host services of the screen (see hostservices.h).
#include "app/hostservices.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/addr.h"
#include "commands/glue/framesheet.h"
#include "commands/macro/interp.h"
#include "commands/macro/recorder.h"
#include "commands/macrocmds/macrocmds.h"
#include "core/addin/abi.h"
#include "core/addin/host.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "dialogs/defs/defs.h"
#include "dialogs/dialogs.h"
#include "dialogs/object/object.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/startup/startup.h"
#include "dialogs/windows/windows.h"
#include "display/display.h"
#include "display/nav/pointer.h"
#include "display/paint/cellattrs.h"
#include "display/paint/geometry.h"
#include "display/paint/paintctx.h"
#include "display/point/point.h"
#include "display/props/props.h"
#include "display/props/setter.h"
#include "display/state/panelerr.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "display/tabs/tabs.h"
#include "display/views.h"
#include "display/windows/sheetwin.h"
#include "frame/editline/editline.h"
#include "frame/frame.h"
#include "frame/keys/dispatch.h"
#include "frame/keys/translate.h"
#include "frame/modes/engine.h"
#include "frame/modes/status.h"
#include "frame/modes/table.h"
#include "frame/panel/lines.h"
#include "frame/panel/panel.h"
#include "model/attrs/fonttable.h"
#include "platform/kernel/memory.h"

namespace {

// ---- reading what an add-in hands over -------------------------------------------

// The longest text a service takes from an add-in; longer ones are cut.
constexpr size_t kTextMax = 512;

// A zero-terminated text at a far address, read byte by byte no further than
// the memory behind the address reaches: an add-in's text that runs to the
// end of its block without a terminator is cut there instead of being read
// past it. False for a null or unknown address.
bool FarTextCopy(AddinFar far, std::string* out) {
    out->clear();
    if (far == 0 || FarPtr(far) == nullptr) return false;
    uint16_t selector = static_cast<uint16_t>(far >> 16);
    uint32_t offset = far & 0xFFFF;
    while (out->size() < kTextMax && offset < 0xFFFF) {
        // The byte is readable when the address one past it still resolves.
        if (FarPtr(MakeFar(selector, static_cast<uint16_t>(offset + 1))) == nullptr) break;
        char c = *static_cast<const char*>(FarPtr(MakeFar(selector, static_cast<uint16_t>(offset))));
        if (c == 0) break;
        *out += c;
        ++offset;
    }
    return true;
}

bool TextArg(const uint16_t* w, std::string* out) { return FarTextCopy(AbiFarFromWords(w), out); }

// The bytes of a record at a far address when all n of them are there.
uint8_t* FarBytes(AddinFar far, uint32_t n) {
    uint32_t offset = far & 0xFFFF;
    if (far == 0 || offset + n > 0xFFFF) return nullptr;
    if (FarPtr(MakeFar(static_cast<uint16_t>(far >> 16), static_cast<uint16_t>(offset + n))) == nullptr) return nullptr;
    return static_cast<uint8_t*>(FarPtr(far));
}

uint32_t Long(const uint16_t* w) { return AbiFarFromWords(w); }
// An i16 answer as the 32-bit result word (its low word is the i16).
uint32_t I16(int value) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(value))); }
uint32_t Flag(bool on) { return on ? 1u : 0u; }

// ---- update handlers an add-in installs ------------------------------------------

// An add-in's routine in an update slot is called through the call gate on
// behalf of the add-in that installed it. The slot itself holds a routine
// of ours for each slot kind, which finds the add-in's routine by the slot's
// save depth: a routine saved under another and later restored finds its own
// entry again.
struct AddinHandler {
    AddinRoutine routine = nullptr;
    AddinFar record = 0;
};
constexpr int kSlotKinds[3] = {kHandlerPointer, kHandlerWindow, kHandlerPanel};
AddinHandler g_handlers[3][kHandlerStackDepth + 1];

int SlotOfKind(int kind) {
    for (int i = 0; i < 3; ++i)
        if (kSlotKinds[i] == kind) return i;
    return -1;
}

template <int kSlot>
void AddinHandlerRun() {
    int depth = ViewUpdateStackDepth(kSlotKinds[kSlot]);
    if (depth < 0 || depth > kHandlerStackDepth) return;
    const AddinHandler& h = g_handlers[kSlot][depth];
    if (h.routine != nullptr) AddinCallGate(h.record, h.routine, 0, nullptr);
}

constexpr ViewUpdateHandler kTrampolines[3] = {AddinHandlerRun<0>, AddinHandlerRun<1>, AddinHandlerRun<2>};

// 419: kind, routine (four words). Kinds 1, 2 and 4 put the routine into
// their slot, kind 7 into the window slot; kind 16 takes none. A null
// routine empties the slot. 0, or the refusal.
uint32_t SvcHandlerPush(const uint16_t* w) {
    int kind = w[0];
    AddinRoutine routine = AbiRoutineFromWords(w + 1);
    int slot = SlotOfKind(kind == kHandlerAll ? kHandlerWindow : kind);
    if (slot < 0 || kind == kHandlerPanelOnly) return ViewUpdateHandlerPush(kind, nullptr);
    ErrCode rc = ViewUpdateHandlerPush(kind, routine != nullptr ? kTrampolines[slot] : nullptr);
    if (rc == 0) {
        int depth = ViewUpdateStackDepth(kSlotKinds[slot]);
        if (depth >= 0 && depth <= kHandlerStackDepth) {
            g_handlers[slot][depth] = AddinHandler{routine, AddinCurrentRecord()};
        }
    }
    return rc;
}

// ---- records of the toolkit, as tags ---------------------------------------------

DlgWindowRecord* RecordArg(const uint16_t* w) { return DlgRecordFromTag(Long(w)); }
DlgWindowKind* KindArg(const uint16_t* w) { return DlgKindFromTag(Long(w)); }
uint32_t TagOf(const DlgWindowRecord* r) { return r != nullptr ? r->tag : 0; }
uint32_t TagOf(const DlgWindowKind* k) { return k != nullptr ? k->tag : 0; }

// 613 and 614: the object must be one the add-in can reach; a null object
// only goes to a slot given by number.
uint32_t SvcSendPtr(const uint16_t* w) {
    DlgFar object = Long(w);
    if (FarPtr(object) == nullptr) return 0;
    return I16(DlgSend(object, static_cast<HWND>(w[2]), w[3], w[4], w[5], Long(w + 6)));
}

uint32_t SvcSlotCall(const uint16_t* w) {
    DlgFar object = Long(w + 1);
    if (object != 0 && FarPtr(object) == nullptr) return 0;
    return I16(DlgSlotCall(w[0], object, static_cast<HWND>(w[3]), w[4], w[5], w[6], Long(w + 7)));
}

// 622: record, module, page id, out far page.
uint32_t SvcPageSwitchPage(const uint16_t* w) {
    DlgWindowRecord* record = RecordArg(w);
    uint8_t* out = FarBytes(Long(w + 4), 4);
    if (record == nullptr || out == nullptr) return kErrAddinServiceBad;
    DlgFar page = 0;
    int16_t rc = DlgPageSwitchPage(record, static_cast<HINSTANCE>(w[2]), w[3], &page);
    AbiPutU32(out, page);
    return I16(rc);
}

void DisplayServicesInstall() {
    HostServiceInstall(862, [](const uint16_t*) -> uint32_t { return CellPointerGet(); }, 0);
    HostServiceInstall(85, [](const uint16_t*) -> uint32_t { return static_cast<uint32_t>(PaneActiveIndex()); }, 0);
    HostServiceInstall(118, [](const uint16_t* w) -> uint32_t { return Flag(SheetLockedInView(w[0])); }, 1);
    // 233: the SheetView lives in the display's own memory; the add-in learns
    // whether one was made current.
    HostServiceInstall(233, [](const uint16_t* w) -> uint32_t {
        return Flag(SheetViewSelectIn(w[0], w[1]) != nullptr);
    }, 2);
    HostServiceInstall(225, [](const uint16_t*) -> uint32_t { ViewUpdateNow(); return 0; }, 0);
    HostServiceInstall(419, SvcHandlerPush, 5);
    HostServiceInstall(235, [](const uint16_t* w) -> uint32_t { ViewUpdateHandlersPop(w[0]); return 0; }, 1);
    HostServiceInstall(205, [](const uint16_t*) -> uint32_t { ViewWindowUpdate(); return 0; }, 0);
    HostServiceInstall(331, [](const uint16_t*) -> uint32_t { ViewModeAdvance(); return 0; }, 0);
    HostServiceInstall(82, [](const uint16_t*) -> uint32_t { ViewModeReset(); return 0; }, 0);
    HostServiceInstall(234, [](const uint16_t* w) -> uint32_t { return CursorSetKind(w[0]); }, 1);
    HostServiceInstall(447, [](const uint16_t* w) -> uint32_t {
        uint16_t previous = CursorSetKind(w[0]);
        CursorRefresh(MouseCursorKind());
        return previous;
    }, 1);
    HostServiceInstall(228, [](const uint16_t*) -> uint32_t { return MouseCursorKind(); }, 0);

    // The sheet window and its tabs.
    HostServiceInstall(1124, [](const uint16_t* w) -> uint32_t { return Flag(ScrollBarsShow(w[0] != 0)); }, 1);
    HostServiceInstall(688, [](const uint16_t* w) -> uint32_t { return Flag(TabsShow(w[0] != 0)); }, 1);
    HostServiceInstall(1117, [](const uint16_t* w) -> uint32_t {
        return TabsNotify(w[0], static_cast<int16_t>(w[1]), static_cast<int16_t>(w[2]));
    }, 3);
    // 684: apply, name, sheet (-1 the active pane's), with options 0. Any
    // other sheet must be one an open file holds.
    HostServiceInstall(684, [](const uint16_t* w) -> uint32_t {
        int sheet = static_cast<int16_t>(w[3]);
        std::string name;
        if (!TextArg(w + 1, &name) || (sheet != -1 && (sheet < 0 || FileOfSheet(sheet) < 0))) return 0;
        return static_cast<uint32_t>(SheetRename(w[0] != 0, name.c_str(), sheet, 0));
    }, 4);

    // Colours.
    HostServiceInstall(433, [](const uint16_t* w) -> uint32_t {
        return static_cast<uint32_t>(PaletteNearestRgb(Long(w)));
    }, 2);
    HostServiceInstall(434, [](const uint16_t* w) -> uint32_t {
        return static_cast<uint32_t>(Color16NearestRgb(Long(w)));
    }, 2);
    HostServiceInstall(1181, [](const uint16_t* w) -> uint32_t { return PaintColorByIndex(w[0]); }, 1);
    HostServiceInstall(1182, [](const uint16_t* w) -> uint32_t { return PaintColorRgb(w[0]); }, 1);

    // Format properties set by code: the value is read from the add-in's
    // memory no further than the code's value reaches.
    HostServiceInstall(627, [](const uint16_t* w) -> uint32_t {
        const uint32_t request = Long(w);
        const AddinFar far = Long(w + 2);
        const size_t bytes = FmtPropertyValueBytes(FmtRequestCode(request));
        if (bytes == 0) return FmtPropertySet(request, reinterpret_cast<const void*>(static_cast<uintptr_t>(far & 0xFFFF)));
        if (bytes == kFmtValueText) {
            std::string text;
            if (!FarTextCopy(far, &text)) return kErrAddinServiceBad;
            return FmtPropertySet(request, text.c_str());
        }
        if (bytes == kFmtValueRange) {
            const uint8_t* record = FarBytes(far, kRangeRecordBytes);
            if (record == nullptr) return kErrAddinServiceBad;
            RangeRecord range = RangeRecordRead(record);
            return FmtPropertySet(request, &range);
        }
        const uint8_t* value = FarBytes(far, static_cast<uint32_t>(bytes));
        return value != nullptr ? FmtPropertySet(request, value) : kErrAddinServiceBad;
    }, 4);

    // Cell display attributes of the format-layer sheet.
    HostServiceInstall(361, [](const uint16_t*) -> uint32_t { return 0; }, kServiceAnyWords);
    HostServiceInstall(362, [](const uint16_t* w) -> uint32_t {
        int sheet = FmtCurrentSheet();
        return sheet < 0 ? 0 : static_cast<uint32_t>(RowHeight(sheet, w[0]) & 0xFF);
    }, 1);
    HostServiceInstall(364, [](const uint16_t* w) -> uint32_t {
        int sheet = static_cast<int16_t>(w[0]);
        FmtSheetSelect(sheet);
        return sheet < 0 || FmtCurrentSheet() == sheet ? 0 : I16(-1);
    }, 1);
    HostServiceInstall(422, [](const uint16_t* w) -> uint32_t { return CellAttrWordAt(w[0], w[1]); }, 2);
    HostServiceInstall(439, [](const uint16_t* w) -> uint32_t {
        // Both records are 14 bytes; the second may be left out.
        uint8_t* out = FarBytes(Long(w), 14);
        uint8_t* second = FarBytes(Long(w + 2), 14);
        if (out == nullptr || (second == nullptr && Long(w + 2) != 0)) return kErrAddinServiceBad;
        uint8_t scratch[14] = {};
        FmtAttrsForCell(out, second != nullptr ? second : scratch, Long(w + 4));
        return 0;
    }, 6);
}

void PanelServicesInstall() {
    HostServiceInstall(81, [](const uint16_t*) -> uint32_t { return PanelExpand(); }, 0);
    HostServiceInstall(355, [](const uint16_t*) -> uint32_t { return Flag(BeepEnabled()); }, 0);
    HostServiceInstall(193, [](const uint16_t*) -> uint32_t { return IndicatorsWanted(); }, 0);
    HostServiceInstall(194, [](const uint16_t*) -> uint32_t { return KeyLockWord() & 0xFF; }, 0);
    HostServiceInstall(195, [](const uint16_t*) -> uint32_t { return Flag(EndModeOn()); }, 0);
    HostServiceInstall(196, [](const uint16_t*) -> uint32_t { return Flag(FilePrefixOn()); }, 0);
    // 1002 and 349: the mode text and back. The control panel's indicator
    // box shows the change at once, as the status bar and the caption do:
    // no mode change follows an add-in's call to repaint it.
    HostServiceInstall(1002, [](const uint16_t* w) -> uint32_t {
        std::string text;
        if (!TextArg(w, &text)) return kErrAddinServiceBad;
        ErrCode rc = ModeTextSet(text.c_str());
        StatusChanged();
        return rc;
    }, 2);
    HostServiceInstall(349, [](const uint16_t*) -> uint32_t {
        ErrCode rc = ModeTextClear();
        StatusChanged();
        return rc;
    }, 0);
    HostServiceInstall(84, [](const uint16_t*) -> uint32_t { return PanelClear(); }, 0);
    HostServiceInstall(330, [](const uint16_t*) -> uint32_t { IndicatorsResendAll(); return 0; }, 0);
    HostServiceInstall(1080, [](const uint16_t* w) -> uint32_t { ModeErrorCurrent(w[0]); return 0; }, 1);
    HostServiceInstall(356, [](const uint16_t*) -> uint32_t { PointDisplayOn(); return 0; }, 0);
    HostServiceInstall(884, [](const uint16_t*) -> uint32_t { return PointAnchorGet(); }, 0);
}

void ToolkitServicesInstall() {
    HostServiceInstall(613, SvcSendPtr, 8);
    HostServiceInstall(614, SvcSlotCall, 9);
    HostServiceInstall(624, [](const uint16_t*) -> uint32_t { return DlgAtRest(); }, 0);
    HostServiceInstall(602, [](const uint16_t*) -> uint32_t { return TagOf(DlgTopWindow()); }, 0);
    HostServiceInstall(632, [](const uint16_t* w) -> uint32_t {
        std::string name;
        if (!TextArg(w, &name)) return 0;
        return TagOf(DlgWindowKindFind(name.c_str()));
    }, 2);
    HostServiceInstall(606, [](const uint16_t* w) -> uint32_t {
        DlgWindowKind* kind = KindArg(w);
        return kind != nullptr ? TagOf(DlgWindowRecordCreate(kind)) : 0;
    }, 2);
    HostServiceInstall(607, [](const uint16_t* w) -> uint32_t {
        if (DlgWindowRecord* r = RecordArg(w)) DlgWindowRecordDestroyLater(r);
        return 0;
    }, 2);
    HostServiceInstall(608, [](const uint16_t* w) -> uint32_t {
        // A record the add-in names must exist; 0 detaches.
        DlgWindowRecord* r = RecordArg(w + 1);
        if (r == nullptr && Long(w + 1) != 0) return 0;
        return DlgWindowAttach(static_cast<HWND>(w[0]), r);
    }, 3);
    HostServiceInstall(609, [](const uint16_t* w) -> uint32_t {
        return TagOf(WndGetLong0(static_cast<HWND>(w[0])));
    }, 1);
    HostServiceInstall(610, [](const uint16_t* w) -> uint32_t {
        DlgWindowRecord* r = RecordArg(w);
        return r != nullptr ? I16(DlgWindowActivate(r)) : 0;
    }, 2);
    HostServiceInstall(611, [](const uint16_t* w) -> uint32_t {
        if (DlgWindowRecord* r = RecordArg(w)) DlgWindowRestart(r);
        return 0;
    }, 2);
    HostServiceInstall(612, [](const uint16_t* w) -> uint32_t {
        DlgWindowRecord* r = RecordArg(w);
        if (r == nullptr) return kErrAddinServiceBad;
        return I16(DlgPageSwitch(r, static_cast<HINSTANCE>(w[2]), w[3]));
    }, 4);
    HostServiceInstall(622, SvcPageSwitchPage, 6);
    HostServiceInstall(628, [](const uint16_t* w) -> uint32_t {
        DlgWindowKind* kind = KindArg(w);
        return kind != nullptr ? TagOf(kind->lastWindow) : 0;
    }, 2);
    HostServiceInstall(633, [](const uint16_t*) -> uint32_t { return TagOf(DlgCtx().current); }, 0);
    HostServiceInstall(634, [](const uint16_t* w) -> uint32_t {
        DlgWindowRecord* r = RecordArg(w);
        if (r == nullptr && Long(w) != 0) return 0;
        DlgCtx().current = r;
        return 0;
    }, 2);
    HostServiceInstall(635, [](const uint16_t* w) -> uint32_t {
        DlgWindowRecord* r = RecordArg(w);
        return r != nullptr ? r->window : 0;
    }, 2);
    HostServiceInstall(636, [](const uint16_t* w) -> uint32_t {
        if (DlgWindowRecord* r = RecordArg(w)) r->window = static_cast<HWND>(w[2]);
        return 0;
    }, 3);
    HostServiceInstall(689, [](const uint16_t*) -> uint32_t { return DlgGreatLooking(); }, 0);
    HostServiceInstall(678, [](const uint16_t*) -> uint32_t { return DlgBrushGet(); }, 0);
    HostServiceInstall(687, [](const uint16_t* w) -> uint32_t {
        DlgWindowDecorate(static_cast<HWND>(w[0]), w[1]);
        return 0;
    }, 2);
    HostServiceInstall(694, [](const uint16_t*) -> uint32_t { return DlgInputFilterMode(); }, 0);
    // 673: hit code (two words), window, message, wParam, lParam (two words).
    HostServiceInstall(673, [](const uint16_t* w) -> uint32_t {
        int answer = static_cast<int32_t>(Long(w));
        return static_cast<uint32_t>(DlgInputFilterCheck(static_cast<HWND>(w[2]), answer, w[3], w[4],
                                                         static_cast<LPARAM>(Long(w + 5))));
    }, 7);
    // 382: a text over the frame's caption; null gives the title back.
    HostServiceInstall(382, [](const uint16_t* w) -> uint32_t {
        std::string text;
        TitleBarShowText(TextArg(w, &text) ? text.c_str() : nullptr);
        return 0;
    }, 2);
}

void EntryServicesInstall() {
    // 878: cell, text: 0 handled (the outcome waits in the entry error), -1
    // a formula that did not compile. The cell must be one of an open file's
    // sheets: an add-in's address is not trusted to be.
    HostServiceInstall(878, [](const uint16_t* w) -> uint32_t {
        CellAddr cell = Long(w);
        if (AddrRow(cell) > kMaxRow || FileOfSheet(AddrSheet(cell)) < 0) return kErrBadRef;
        std::string text;
        if (!TextArg(w + 2, &text)) return I16(-1);
        return I16(EntryStore(cell, text.c_str()));
    }, 4);
    HostServiceInstall(699, [](const uint16_t*) -> uint32_t { return EntryErrorTake(); }, 0);
    // 879: buffer, cell: the cell's entry text as editing it would start,
    // and its length. A blank cell leaves the buffer as it was; a text
    // that does not fit in the add-in's memory is refused and nothing is
    // written.
    HostServiceInstall(879, [](const uint16_t* w) -> uint32_t {
        CellAddr cell = Long(w + 2);
        if (AddrRow(cell) > kMaxRow || FileOfSheet(AddrSheet(cell)) < 0) return kErrBadRef;
        char text[kEditBufferSize];
        if (!CellEntryTextForEdit(cell, text, static_cast<int>(sizeof text))) return kErrBadRef;
        uint32_t n = static_cast<uint32_t>(std::strlen(text));
        if (n == 0) return 0;
        uint8_t* out = FarBytes(Long(w), n + 1);
        if (out == nullptr) return kErrAddinServiceBad;
        std::memcpy(out, text, n + 1);
        return n;
    }, 4);
    HostServiceInstall(146, [](const uint16_t*) -> uint32_t { KeyFlushPending(); return 0; }, 0);
    HostServiceInstall(272, [](const uint16_t*) -> uint32_t { KeyHoldOn(); return 0; }, 0);
    HostServiceInstall(273, [](const uint16_t*) -> uint32_t { KeyHoldKeyboard(); return 0; }, 0);
    HostServiceInstall(274, [](const uint16_t*) -> uint32_t { KeyHoldOff(); return 0; }, 0);
    HostServiceInstall(280, [](const uint16_t*) -> uint32_t { RecordTypedEntryStart(); return 0; }, 0);
    HostServiceInstall(373, [](const uint16_t*) -> uint32_t { return BreakFlagsGet(); }, 0);
    HostServiceInstall(952, [](const uint16_t*) -> uint32_t { return KeyPeekNext(); }, 0);
    // 1059: a key event (two words) for the macro recorder.
    HostServiceInstall(1059, [](const uint16_t* w) -> uint32_t { RecordKey(Long(w)); return 0; }, 2);
    HostServiceInstall(275, [](const uint16_t*) -> uint32_t { return static_cast<uint32_t>(EditLevelIsBase()); }, 0);
    HostServiceInstall(372, [](const uint16_t*) -> uint32_t { return static_cast<uint32_t>(HighlightClear()); }, 0);
    HostServiceInstall(934, [](const uint16_t* w) -> uint32_t {
        std::string text;
        if (!TextArg(w, &text)) return 0;
        return TmbcsPeekChar(text.c_str());
    }, 2);
    HostServiceInstall(1202, [](const uint16_t* w) -> uint32_t {
        WindowDestroyIfAny(static_cast<HWND>(w[0]));
        return 0;
    }, 1);
}

void StatusServicesInstall() {
    HostServiceInstall(314, [](const uint16_t*) -> uint32_t { StatusMessageRestore(); return 0; }, 0);
    HostServiceInstall(316, [](const uint16_t* w) -> uint32_t {
        if (w[0] < kStatusSlots) StatusMessageClear(w[0]);
        return 0;
    }, 1);
    HostServiceInstall(1071, [](const uint16_t* w) -> uint32_t { StatusMessageShowCode(w[0]); return 0; }, 1);
    // 1072: text, owner flag. The slot keeps a copy of its own: the add-in's
    // memory is neither kept nor freed by the status line.
    HostServiceInstall(1072, [](const uint16_t* w) -> uint32_t {
        std::string text;
        if (!TextArg(w, &text)) return kErrAddinServiceBad;
        char* copy = static_cast<char*>(std::malloc(text.size() + 1));
        if (copy == nullptr) return kErrMemFull;
        std::memcpy(copy, text.c_str(), text.size() + 1);
        StatusMessageBusy(copy, true);
        return 0;
    }, 3);
}

// A status slot's own copy of an add-in's text: the add-in's memory is
// neither kept nor freed by the status line. Null when the text cannot be
// read or memory is short.
char* OwnedTextArg(const uint16_t* w) {
    std::string text;
    if (!TextArg(w, &text)) return nullptr;
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The longest list of texts a panel line takes from an add-in.
constexpr int kPanelLineTextsMax = 16;

void StatusSlotServicesInstall() {
    // 1073: code, slot; 315: slot, text. Neither changes the indicator.
    HostServiceInstall(1073, [](const uint16_t* w) -> uint32_t {
        if (w[1] < kStatusSlots) StatusErrorShow(w[0], w[1]);
        return 0;
    }, 2);
    HostServiceInstall(315, [](const uint16_t* w) -> uint32_t {
        if (w[0] >= kStatusSlots) return 0;
        char* copy = OwnedTextArg(w + 1);
        if (copy == nullptr) return kErrAddinServiceBad;
        StatusTextShow(w[0], copy, true);
        return 0;
    }, 3);
    HostServiceInstall(313, [](const uint16_t* w) -> uint32_t { StatusPanelLineSet(w[0]); return 0; }, 1);
    // 1045: far list of far texts (null-terminated), owner flag. The texts
    // are read from the add-in's memory and copied; the add-in keeps its
    // own and frees them itself, whatever the flag says.
    HostServiceInstall(1045, [](const uint16_t* w) -> uint32_t {
        AddinFar list = Long(w);
        if (list == 0) {
            StatusPanelLineList(nullptr, false);
            return 0;
        }
        std::vector<std::string> texts;
        for (int i = 0; i < kPanelLineTextsMax; ++i) {
            // The offset must not run into the next selector.
            uint32_t offset = (list & 0xFFFF) + 4u * static_cast<uint32_t>(i);
            if (offset + 4 > 0xFFFF) return kErrAddinServiceBad;
            const uint8_t* entry = FarBytes(MakeFar(static_cast<uint16_t>(list >> 16), static_cast<uint16_t>(offset)), 4);
            if (entry == nullptr) return kErrAddinServiceBad;
            AddinFar far = AbiGetU32(entry);
            if (far == 0) break;
            std::string text;
            if (!FarTextCopy(far, &text)) return kErrAddinServiceBad;
            texts.push_back(std::move(text));
        }
        std::vector<const char*> pointers;
        for (const std::string& t : texts) pointers.push_back(t.c_str());
        pointers.push_back(nullptr);
        StatusPanelLineList(pointers.data(), false);
        return 0;
    }, 3);
}

void MacroServicesInstall() {
    HostServiceInstall(1207, [](const uint16_t*) -> uint32_t { MacroStateRestore(); return 0; }, 0);
    HostServiceInstall(1208, [](const uint16_t*) -> uint32_t { MacroStateSave(); return 0; }, 0);
    HostServiceInstall(1196, [](const uint16_t*) -> uint32_t { RecorderSuspend(); return 0; }, 0);
    HostServiceInstall(1197, [](const uint16_t*) -> uint32_t { RecorderResume(); return 0; }, 0);
    // 686: command id, text, merge flag.
    HostServiceInstall(686, [](const uint16_t* w) -> uint32_t {
        std::string text;
        if (!TextArg(w + 1, &text)) return kErrAddinServiceBad;
        RecordAddinLine(w[0], text.c_str(), w[3]);
        return 0;
    }, 4);
}

}  // namespace

void HostServicesOfTheScreenInstall() {
    DisplayServicesInstall();
    PanelServicesInstall();
    ToolkitServicesInstall();
    EntryServicesInstall();
    StatusServicesInstall();
    StatusSlotServicesInstall();
    MacroServicesInstall();
}

void HostServicesOfTheScreenReset() {
    for (auto& slot : g_handlers)
        for (AddinHandler& h : slot) h = AddinHandler{};
}
