// The range-entry edit: the range field of a dialog page. It is the edit
// control with a second state. Typing edits the text as in any field; the
// select button at the field's right end (or the pointing key) starts
// pointing: the range the text names is shown in the sheet (anchored at
// its first corner, the cell pointer on its second; an empty or unreadable
// text starts at the cell pointer), the movement keys move the pointer and
// the field's text follows the range pointed at. '.' turns the free corner
// round the range. Enter and Tab keep the range and go on as they do in the
// field; any other key ends pointing and is typed. Wherever pointing ends,
// the cell pointer goes back to where it stood. While a field points the
// mouse points too: the sheet behind the page takes presses then (the input
// filter asks it instead of refusing it), a press anchors the range at the
// cell pressed and a drag takes the free corner along. Otherwise the sheet
// takes no clicks while a page is up.
//
// A field whose behaviour says so takes a list of ranges, separated by the
// argument separator or ';'. It works on the range under the caret: that
// one is pointed, the others stay as they are. A separator typed at the end
// of a range starts the next one, pointed from the cell pointer; Ctrl+Right
// and Ctrl+Left step from range to range.
//
// Escape edits the field before it leaves the page. While pointing, it puts
// back what the page proposed (a range of a list gets back what it held, a
// new one goes). Otherwise Escape empties a field that holds text, and in
// an empty field brings back the page's proposal when the text had come
// from the page or the sheet; only an empty field the user emptied lets
// Escape go on to cancel the page. After Escape gives a text back, or when
// Delete or Backspace empties the field, the field points: the next
// movement key points in the sheet from there.
//
// The name key (F3) brings up the page of the file's range names over the
// page, the range under the caret selected; the name picked there takes
// its place. A field whose behaviour says so takes the key as Tab instead.
//
// When the focus leaves the field its text is committed: pointing ends and
// the cell pointer is back at its base; a range that covers whole columns
// is written back in its canonical form (a forced commit writes back any
// range); any other text stays as typed. A range in another file than the
// base has the page's single-range fields commit theirs again, forced.
//
// Only one field points at a time: the one with the focus.
#include <cstring>
#include <string>

#include "base/addr.h"
#include "core/app/errors.h"
#include "core/files/openfiles.h"
#include "core/memory/pool.h"
#include "core/text/tmbcs.h"
#include "dialogs/controls/controls.h"
#include "dialogs/defs/defs.h"
#include "dialogs/dialogs.h"
#include "dialogs/hooks.h"
#include "dialogs/logic/logic.h"
#include "dialogs/runtime/runtime.h"
#include "dialogs/startup/startup.h"
#include "frame/keys/dispatch.h"
#include "frame/keys/keycodes.h"
#include "frame/modes/services.h"
#include "frame/point/editpoint.h"
#include "model/cells/selection.h"
#include "platform/user/user.h"

namespace {

// Bits of the edit record's mode byte this control keeps besides the
// edit's overtype bit. Clear typing bit: the field points, so a movement
// key points in the sheet.
constexpr uint8_t kModeTyping = 0x01;
// The text came from the page or the sheet, not from the user's typing.
constexpr uint8_t kModeGiven = 0x08;
// Behaviour bits of a field that takes a list of ranges, and of one whose
// name key moves on as Tab does.
constexpr uint32_t kBehaviourList = 0x02 | 0x08;
constexpr uint8_t kBehaviourNameKeyTabs = 0x04;
// Which names page the name key shows: the word at offset 48 of the field
// (0x02 and 0x04 choose the database names, else the range names).
constexpr uint16_t kObjNamesPage = 48;
constexpr uint16_t kPageRangeNames = 741, kPageBaseNames = 746, kPageBaseNamesOther = 747;
// Message of a text handed to the field (the names page's choice), and the
// one that asks every single-range field of a page to commit again.
constexpr uint16_t kMsgTextHandedIn = 2088;
constexpr uint16_t kMsgRecommit = 2165;
// The page's linked list (the object offset at page offset 54) and the
// room an item's text takes.
constexpr uint16_t kPageLinkedList = 54;
constexpr uint16_t kListItemBytes = 514;
constexpr uint16_t kEventTextChanged = 0x8008;
constexpr uint16_t kBindingSize = 14;
constexpr uint32_t kKeyCtrlRight = 0x1890, kKeyCtrlLeft = 0x1891;
constexpr uint32_t kKeyCtrlShiftRight = 0x1892, kKeyCtrlShiftLeft = 0x1893;
constexpr uint32_t kKeyShiftTab = 0x1881;

// The field that points; the span of its text that pointing writes (the
// whole text, or the range of a list pointed at) and what the span held.
DlgFar g_pointing = 0;
uint16_t g_spanStart = 0;
uint16_t g_spanLength = 0;
std::string g_before;
// The text the page or the sheet gave a field that Escape then emptied: a
// page that binds the field to nothing (its trigger filled it) gets it back
// from here on the next Escape.
struct Escaped {
    DlgFar field = 0;
    std::string text;
};
Escaped g_escaped;
// The field that asked for a names page, and that page, until it returns.
struct Asking {
    DlgFar field = 0;
    uint16_t page = 0;
};
Asking g_asking;
// The input filter in force before pointing, given back when it ends.
uint16_t g_filterBefore = 0;
HWND g_filterWindow = 0;

// The field for which the draw layer points (it takes the clicks on the
// sheet's drawn objects as pointing), 0 when none.
DlgFar g_drawPointing = 0;
RangeEditServices g_services;

void DrawLayerPoint(DlgFar o, bool begin) {
    if (begin && g_drawPointing != 0) {
        g_drawPointing = o;   // already on: this field takes it over
        return;
    }
    if (!begin && g_drawPointing != o) return;
    g_drawPointing = begin ? o : 0;
    if (g_services.drawLayerPoint != nullptr) g_services.drawLayerPoint(begin ? 1 : 0);
}

bool Pointing(DlgFar o) { return o != 0 && g_pointing == o; }

bool TakesList(DlgFar o) { return (DlgRd32(o, kObjBehaviour) & kBehaviourList) != 0; }

void Beep() {
    const DlgHooks& h = DlgHooksGet();
    if (h.beep != nullptr) h.beep();
}

std::string TextOf(const DlgEditRecord* r) { return std::string(r->host != nullptr ? r->host : "", r->hostLength); }

void ModeSet(DlgFar o, uint8_t bits, bool on) {
    if (DlgEditRecord* r = EditRecordOf(o)) r->mode = static_cast<uint8_t>(on ? (r->mode | bits) : (r->mode & ~bits));
}

bool ModeHas(DlgFar o, uint8_t bits) {
    const DlgEditRecord* r = EditRecordOf(o);
    return r != nullptr && (r->mode & bits) == bits;
}

void Select(DlgFar o, uint16_t anchor, uint16_t caret) { DlgSend(o, 0, 1025, 0, 0, MAKELONG(anchor, caret)); }

// The field's text becomes `host` (Windows set). The edit reads a text by
// far address: it travels in a pool block.
void SetWhole(DlgFar o, const std::string& host) {
    auto* block = static_cast<char*>(MemAllocBlock(static_cast<uint16_t>(host.size() + 1)));
    if (block == nullptr) return;
    std::memcpy(block, host.c_str(), host.size() + 1);
    EditClassProc(o, 0, 12, 0, 0, MemFarOf(block));
    MemFreeBlock(block);
    ModeSet(o, kModeGiven, true);
}

// ---- Lists of ranges -----------------------------------------------------------

// Whether the character at i separates two ranges of a list: ';' always,
// the argument separator too, except that with '.' as separator ".." is the
// range operator.
bool SeparatorAt(const std::string& t, size_t i) {
    char c = t[i];
    if (c == ';') return true;
    char s = ArgSeparatorChar();
    if (c != s) return false;
    if (s != '.') return true;
    bool before = i > 0 && t[i - 1] == '.';
    bool after = i + 1 < t.size() && t[i + 1] == '.';
    return !before && !after;
}

// The range of a list that holds the position, or ends just before it.
void ArgAt(const std::string& t, size_t at, uint16_t* start, uint16_t* length) {
    size_t b = at < t.size() ? at : t.size();
    while (b > 0 && !SeparatorAt(t, b - 1)) --b;
    size_t e = at < t.size() ? at : t.size();
    while (e < t.size() && !SeparatorAt(t, e)) ++e;
    *start = static_cast<uint16_t>(b);
    *length = static_cast<uint16_t>(e - b);
}

// The start of the next range, past the rest of this one and the separators.
size_t ArgNext(const std::string& t, size_t at) {
    while (at < t.size() && !SeparatorAt(t, at)) ++at;
    while (at < t.size() && SeparatorAt(t, at)) ++at;
    return at;
}

// The start of this range, or of the one before when standing at a start.
size_t ArgPrev(const std::string& t, size_t at) {
    while (at > 0 && SeparatorAt(t, at - 1)) --at;
    while (at > 0 && !SeparatorAt(t, at - 1)) --at;
    return at;
}

// The span pointing works on: the range of a list under the caret (its
// smaller selection end), else the whole text.
void SpanOf(DlgFar o, const DlgEditRecord* r, uint16_t* start, uint16_t* length) {
    if (!TakesList(o)) {
        *start = 0;
        *length = r->hostLength;
        return;
    }
    ArgAt(TextOf(r), r->anchor < r->caret ? r->anchor : r->caret, start, length);
}

// ---- Pointing ------------------------------------------------------------------

// The range pointed at into the field's span, selected.
void FollowPointer(DlgFar o) {
    const EditPointServices& s = EditPointServicesGet();
    DlgEditRecord* r = EditRecordOf(o);
    if (s.text == nullptr || r == nullptr) return;
    char internal[160] = {};
    s.text(internal, sizeof internal);
    char host[160] = {};
    TmbcsToHost(internal, host, sizeof host);
    std::string t = TextOf(r);
    size_t start = g_spanStart <= t.size() ? g_spanStart : t.size();
    size_t length = start + g_spanLength <= t.size() ? g_spanLength : t.size() - start;
    std::string pointed = host;
    SetWhole(o, t.substr(0, start) + pointed + t.substr(start + length));
    g_spanStart = static_cast<uint16_t>(start);
    g_spanLength = static_cast<uint16_t>(pointed.size());
    Select(o, g_spanStart, static_cast<uint16_t>(g_spanStart + g_spanLength));
}

// Moves the cell pointer to one corner.
bool GotoCorner(CellAddr corner) {
    const ModeServices& m = ModeServicesGet();
    if (m.gotoText == nullptr) return false;
    char text[64] = {};
    RangeFormatTextIn(RangeMake(corner, corner), kAddrNone, text, sizeof text, 0x01);
    return m.gotoText(text) == kErrOk;
}

// Whether a text of the field (Windows set) names a range, and which.
bool ReadsAsRange(const std::string& host, RangeRecord* range) {
    const ModeServices& m = ModeServicesGet();
    if (m.rangeParse == nullptr || host.find_first_not_of(' ') == std::string::npos) return false;
    char internal[512] = {};
    TmbcsFromHost(host.c_str(), internal, sizeof internal);
    return m.rangeParse(internal, range) == kErrOk && range->start != kAddrNone;
}

bool StartPointing(DlgFar o) {
    const EditPointServices& s = EditPointServicesGet();
    DlgEditRecord* r = EditRecordOf(o);
    if (r == nullptr || s.begin == nullptr || s.anchorOrRotate == nullptr) {
        Beep();
        return false;
    }
    if (Pointing(o)) return true;
    uint16_t start = 0, length = 0;
    SpanOf(o, r, &start, &length);
    std::string before = TextOf(r).substr(start, length);
    RangeRecord range{};
    bool named = ReadsAsRange(before, &range);
    if (s.begin() < 0) {
        Beep();
        return false;
    }
    // The range the text names, else the pointer's cell, is the anchor.
    if (named && !GotoCorner(range.start)) named = false;
    s.anchorOrRotate();
    if (named) GotoCorner(range.end);
    g_pointing = o;
    g_spanStart = start;
    g_spanLength = length;
    g_before = before;
    ModeSet(o, kModeTyping, false);
    // Clicks outside the page now go to the window hit when it takes them.
    g_filterBefore = DlgInputFilterGet(&g_filterWindow);
    if (g_filterWindow != 0) DlgInputFilterSetMode(kFilterPointing, g_filterWindow);
    FollowPointer(o);
    return true;
}

void StopPointing(DlgFar o) {
    if (!Pointing(o)) return;
    g_pointing = 0;
    // A filter someone else set meanwhile stays; a page gone takes its
    // filter with it.
    HWND window = 0;
    if (DlgInputFilterGet(&window) == kFilterPointing && window == g_filterWindow && IsWindow(window))
        DlgInputFilterSetMode(g_filterBefore, window);
    g_filterWindow = 0;
    const EditPointServices& s = EditPointServicesGet();
    if (s.end != nullptr) s.end();
}

// The keys that move the cell pointer while a range is pointed: the
// arrows, the page keys, Home and End, the sheet keys, and the same with
// Shift or Ctrl held (the Shift and Ctrl codes of the key translation).
// Tab is not one of them here: it leaves the field.
bool IsMovementKey(uint32_t key) {
    switch (key) {
        case kKeyUp: case kKeyDown: case kKeyLeft: case kKeyRight:
        case kKeyPageUp: case kKeyPageDown: case kKeyHome: case kKeyEnd: case kKeyCtrlHome:
        case kKeyCtrlPageUp: case kKeyCtrlPageDown:
        case 0x1869: case 0x186A: case 0x186B: case 0x186C: case 0x186F: case 0x1870: case 0x1871: case 0x1872:
        case 0x1877: case 0x1879: case 0x187A: case 0x1890: case 0x1891: case 0x1892: case 0x1893:
            return true;
        default:
            return false;
    }
}

// ---- The page's proposal -------------------------------------------------------

// The field's text read again from what the page binds it to; false when
// the page binds it to nothing.
bool RefillFromPage(DlgFar o) {
    DlgFar page = DlgPageOf(o);
    const DlgHooks& h = DlgHooksGet();
    if (page == 0 || h.listBindingRefill == nullptr) return false;
    uint16_t count = DlgRd16(page, kPageBindingCount);
    for (uint16_t i = 0; i < count && i < 256; ++i) {
        DlgFar entry = DlgAt(page, static_cast<uint16_t>(DlgRd16(page, kPageBindings) + i * kBindingSize));
        if (DlgRd16(entry, 0) == FarOffset(o)) {
            h.listBindingRefill(page, static_cast<uint8_t>(i));
            ModeSet(o, kModeGiven, true);
            return true;
        }
    }
    return false;
}

void SelectAll(DlgFar o) {
    if (const DlgEditRecord* r = EditRecordOf(o)) Select(o, 0, r->hostLength);
}

// Escape while pointing: the pointer is back where it stood, a single
// range field shows the page's proposal (the text it had before pointing
// when the page proposes nothing), a range of a list what it held before,
// and a range just begun goes with its separator. The field still points.
void PointingEscape(DlgFar o) {
    std::string before = g_before;
    uint16_t start = g_spanStart, length = g_spanLength;
    StopPointing(o);
    DlgEditRecord* r = EditRecordOf(o);
    if (r == nullptr) return;
    std::string t = TextOf(r);
    if (start > t.size()) start = static_cast<uint16_t>(t.size());
    if (start + length > t.size()) length = static_cast<uint16_t>(t.size() - start);
    if (!TakesList(o)) {
        if (!RefillFromPage(o)) SetWhole(o, before);
        SelectAll(o);
    } else if (!before.empty()) {
        SetWhole(o, t.substr(0, start) + before + t.substr(start + length));
        Select(o, start, static_cast<uint16_t>(start + before.size()));
    } else {
        size_t from = start, to = start + length;
        if (from > 0 && SeparatorAt(t, from - 1)) {
            --from;
        } else if (to < t.size() && SeparatorAt(t, to)) {
            ++to;
        }
        SetWhole(o, t.substr(0, from) + t.substr(to));
        Select(o, static_cast<uint16_t>(from), static_cast<uint16_t>(from));
    }
    ModeSet(o, kModeTyping, false);
}

// A separator typed in a list at the end of a range (or before another
// separator) starts the next range, pointed from the cell pointer; 1 when
// the key was taken so.
int16_t SeparatorTyped(DlgFar o, uint32_t key) {
    DlgEditRecord* r = EditRecordOf(o);
    if (r == nullptr || !TakesList(o) || !KeyIsCharacterCode(key) || (key >> 16) != 0) return 0;
    char c = static_cast<char>(key & 0xFF);
    char s = ArgSeparatorChar();
    if ((c != ';' && c != s) || (c == '.' && s == '.')) return 0;
    std::string t = TextOf(r);
    uint16_t at = r->anchor > r->caret ? r->anchor : r->caret;
    if (at < t.size() && !SeparatorAt(t, at)) return 0;
    SetWhole(o, t.substr(0, at) + c + t.substr(at));
    Select(o, static_cast<uint16_t>(at + 1), static_cast<uint16_t>(at + 1));
    StartPointing(o);
    return 1;
}

// Ctrl+Right and Ctrl+Left in a list: on to the next range or back to the
// previous one; with Shift the selection stretches along.
int16_t ArgStep(DlgFar o, uint32_t key) {
    DlgEditRecord* r = EditRecordOf(o);
    if (r == nullptr || !TakesList(o)) return 0;
    std::string t = TextOf(r);
    bool forward = key == kKeyCtrlRight || key == kKeyCtrlShiftRight;
    bool stretch = key == kKeyCtrlShiftRight || key == kKeyCtrlShiftLeft;
    auto to = static_cast<uint16_t>(forward ? ArgNext(t, r->caret) : ArgPrev(t, r->caret));
    Select(o, stretch ? r->anchor : to, to);
    return 1;
}

// Escape while typing: see the file's opening words. 1 when taken.
int16_t TypingEscape(DlgFar o) {
    DlgEditRecord* r = EditRecordOf(o);
    if (r == nullptr) return 0;
    if (r->hostLength > 0) {
        bool given = ModeHas(o, kModeGiven);
        g_escaped = given ? Escaped{o, TextOf(r)} : Escaped{};
        DlgSend(o, 0, 771, 0, 0, 0);
        ModeSet(o, kModeGiven, given);
        ModeSet(o, kModeTyping, true);
        return 1;
    }
    if (!ModeHas(o, kModeGiven)) return 0;
    if (!RefillFromPage(o)) {
        if (g_escaped.field != o || g_escaped.text.empty()) return 0;
        SetWhole(o, g_escaped.text);
    }
    r = EditRecordOf(o);
    if (r == nullptr || r->hostLength == 0) return 0;
    SelectAll(o);
    ModeSet(o, kModeTyping, false);
    return 1;
}

// A key offered while pointing: 1 when pointing used it.
int16_t PointingKey(DlgFar o, uint32_t key) {
    const EditPointServices& s = EditPointServicesGet();
    if (IsMovementKey(key)) {
        if (s.keyMove != nullptr && s.keyMove(key)) FollowPointer(o);
        return 1;
    }
    if (key == '.') {
        if (s.anchorOrRotate != nullptr) s.anchorOrRotate();
        FollowPointer(o);
        return 1;
    }
    if (key == kKeyEscape) {
        PointingEscape(o);
        return 1;
    }
    // Enter, Tab and typed keys end pointing and go on as the field has
    // them: the range pointed at stays, selected, so a typed key replaces
    // it; in a list a separator goes after it and starts the next range.
    StopPointing(o);
    ModeSet(o, kModeTyping, true);
    if (TakesList(o)) {
        if (DlgEditRecord* r = EditRecordOf(o)) {
            uint16_t end = r->anchor > r->caret ? r->anchor : r->caret;
            uint16_t start = r->anchor > r->caret ? r->caret : r->anchor;
            Select(o, end, end);
            if (SeparatorTyped(o, key) != 0) return 1;
            Select(o, start, end);
        }
    }
    return 0;
}

// A key offered while the field does not point in the sheet: 1 when taken.
int16_t TypingKey(DlgFar o, uint32_t key) {
    if (key == kKeyPointRange) return StartPointing(o) ? 1 : 0;
    if (key == kKeyEscape) return TypingEscape(o);
    // A field that points takes the first movement key to the sheet.
    if (!ModeHas(o, kModeTyping) && IsMovementKey(key)) {
        if (!StartPointing(o)) return 0;
        return PointingKey(o, key);
    }
    if (key == kKeyCtrlRight || key == kKeyCtrlLeft || key == kKeyCtrlShiftRight || key == kKeyCtrlShiftLeft)
        return ArgStep(o, key);
    if (key == kKeyEnter || key == kKeyTab || key == kKeyShiftTab) return 0;
    ModeSet(o, kModeTyping, true);
    return SeparatorTyped(o, key);
}

// A key the field's edit handles: a text the user changed is the user's;
// Delete or Backspace that empties the field leaves it pointing.
int16_t FieldEdits(DlgFar o, HWND window, uint16_t w1, uint16_t w2, uint32_t key) {
    DlgEditRecord* r = EditRecordOf(o);
    std::string before = r != nullptr ? TextOf(r) : std::string();
    int16_t e = EditClassProc(o, window, kDlgMsgKeyUnhandled, w1, w2, key);
    r = EditRecordOf(o);
    if (r == nullptr || TextOf(r) == before) return e;
    ModeSet(o, kModeGiven, false);
    bool erase = key == kKeyDelete || key == kKeyBackspace;
    ModeSet(o, kModeTyping, !(erase && r->hostLength == 0));
    return e;
}

// ---- The names page -------------------------------------------------------------

uint16_t NamesPageOf(DlgFar o) {
    uint16_t which = DlgRd16(o, kObjNamesPage);
    return (which & 0x02) != 0 ? kPageBaseNames : (which & 0x04) != 0 ? kPageBaseNamesOther : kPageRangeNames;
}

// The name key: on as Tab, or the page of names shown for the range under
// the caret (the whole text of a single range field), which it selects.
int16_t NameKey(DlgFar o) {
    if ((DlgRd8(o, kObjBehaviour) & kBehaviourNameKeyTabs) != 0) {
        StopPointing(o);
        DlgFocusStep(o, kKeyTab);
        return 1;
    }
    DlgEditRecord* r = EditRecordOf(o);
    if (r == nullptr) return 0;
    uint16_t start = 0, length = 0;
    SpanOf(o, r, &start, &length);
    Select(o, start, static_cast<uint16_t>(start + length));
    uint16_t page = NamesPageOf(o);
    g_asking = Asking{o, page};
    if (ErrCode e = DlgShowPage(page)) {
        g_asking = Asking{};
        ErrReport(e);
    }
    return 1;
}

// The names page hands its choice to the field that asked through a
// hidden range field of its own, which stands for that field.
bool StandsForAskingField(DlgFar o) {
    return g_asking.field != 0 && o != g_asking.field && (DlgStateOf(o) & kStateInitHidden) != 0 &&
           DlgRd16(DlgPageOf(o), kPageId) == g_asking.page;
}

// A text handed in (Windows set, far) takes the place of the selection: the
// range under the caret the name key selected.
int16_t TextHandedIn(DlgFar o, uint32_t l) {
    const char* text = static_cast<const char*>(FarPtr(l));
    DlgEditRecord* r = EditRecordOf(o);
    if (r == nullptr || text == nullptr) return 0;
    StopPointing(o);
    uint16_t from = r->anchor < r->caret ? r->anchor : r->caret;
    int16_t e = EditClassProc(o, 0, 1042, 0, 0, l);
    r = EditRecordOf(o);
    if (r != nullptr) Select(o, from, r->caret);
    ModeSet(o, kModeTyping | kModeGiven, true);
    DlgSend(o, 0, kDlgMsgRefresh, 0, 0, 0);
    if (DlgRd8(o, kObjTriggerCount) != 0) TriggerFire(o, kEventTextChanged);
    return e;
}

// ---- Committing ------------------------------------------------------------------

// Every single-range field of the page commits its text again, forced.
void RecommitPage(DlgFar o) {
    DlgFar page = DlgPageOf(o);
    if (page == 0) return;
    DlgBroadcast(DlgAt(page, DlgRd16(page, kPageControls)), DlgRd8(page, kPageControlCount),
                 static_cast<HWND>(DlgRd16(page, kPageWindow)), kMsgRecommit, 0, 0, 0);
}

bool InOtherFileThanBase(const RangeRecord& range) {
    CellAddr base = RefBaseGet();
    return base != kAddrNone && FileOfSheet(static_cast<int>(AddrSheet(range.start))) !=
                                    FileOfSheet(static_cast<int>(AddrSheet(base)));
}

// The field's text (the range under the caret of a list) read as a range:
// forced, or covering whole columns, it is written back in canonical form
// relative to the base and selected; any other text stays as it is.
void Commit(DlgFar o, bool force) {
    DlgEditRecord* r = EditRecordOf(o);
    if (r == nullptr) return;
    uint16_t start = 0, length = 0;
    SpanOf(o, r, &start, &length);
    std::string t = TextOf(r);
    RangeRecord range{};
    bool parsed = ReadsAsRange(t.substr(start, length), &range);
    if (parsed && (force || RangeWholeColumns(&range, true) != 0)) {
        uint16_t options = SheetLastInUse() > 0 ? kFmtSheet : 0;
        if (RefPrefixMode(-1) == 1) options |= kFmtPrefix;
        char internal[256] = {};
        RangeFormatTextIn(range, RefBaseGet(), internal, sizeof internal, options);
        char host[256] = {};
        TmbcsToHost(internal, host, sizeof host);
        SetWhole(o, t.substr(0, start) + host + t.substr(start + length));
        Select(o, start, static_cast<uint16_t>(start + std::strlen(host)));
        DlgSend(o, 0, kDlgMsgRefresh, 0, 0, 0);
    }
    if (!force && parsed && InOtherFileThanBase(range)) RecommitPage(o);
}

// The focus left the field: pointing ends with the pointer back at its
// base, and the text is committed unless a macro drives the page.
int16_t FocusLost(DlgFar o, HWND window, uint16_t w1, uint16_t w2, uint32_t l) {
    bool focused = (DlgStateOf(o) & kStateFocus) != 0;
    int16_t e = EditClassProc(o, window, kDlgMsgFocusLost, w1, w2, l);
    StopPointing(o);
    DrawLayerPoint(o, false);
    const DlgHooks& h = DlgHooksGet();
    bool macro = (h.macroActive != nullptr && h.macroActive() != 0) ||
                 (h.macroPausedPlain != nullptr && h.macroPausedPlain() != 0);
    if (focused && !macro) Commit(o, false);
    // Back in the field, the movement keys are the caret's until the user
    // points again.
    ModeSet(o, kModeTyping, true);
    return e;
}

// ---- Messages of the page's logic -------------------------------------------------

// The selection (selected first as the whole text, or the range under the
// caret of a list) or nothing; as start and length.
void ArgumentSpan(DlgFar o, uint16_t* start, uint16_t* length) {
    *start = 0;
    *length = 0;
    DlgEditRecord* r = EditRecordOf(o);
    if (r == nullptr) return;
    SpanOf(o, r, start, length);
    Select(o, *start, static_cast<uint16_t>(*start + *length));
}

// 2115: the argument into the caller's text pair, each text cut to its
// buffer's size less one (a size of 0 takes nothing).
int16_t GiveArgument(DlgFar o, uint32_t pairFar) {
    auto* pair = static_cast<uint8_t*>(FarPtr(pairFar));
    if (pair == nullptr) return 0;
    uint16_t start = 0, length = 0;
    ArgumentSpan(o, &start, &length);
    DlgEditRecord* r = EditRecordOf(o);
    const std::string host = r != nullptr ? TextOf(r).substr(start, length) : std::string();
    char internal[1540] = {};
    if (!host.empty()) TmbcsFromHost(host.c_str(), internal, sizeof internal);
    auto give = [&](uint16_t farAt, uint16_t sizeAt, const char* text, size_t n) {
        char* out = static_cast<char*>(FarPtr(DlgRd32(pairFar, farAt)));
        const uint16_t size = DlgRd16(pairFar, sizeAt);
        if (out == nullptr || size == 0) {
            DlgWr16(pairFar, sizeAt, 0);
            return;
        }
        if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
        std::memcpy(out, text, n);
        out[n] = 0;
        DlgWr16(pairFar, sizeAt, static_cast<uint16_t>(n));
    };
    give(0, 4, host.c_str(), host.size());
    give(6, 10, internal, std::strlen(internal));
    return 0;
}

// 2116: the selection replaced by the pair's text; the anchor at the
// selection's smaller end.
int16_t ReplaceArgument(DlgFar o, HWND window, uint32_t pairFar) {
    if (pairFar == 0 || FarPtr(pairFar) == nullptr) return 0;
    DlgEditRecord* r = EditRecordOf(o);
    if (r == nullptr) return 0;
    const uint16_t from = r->anchor < r->caret ? r->anchor : r->caret;
    int16_t e = EditClassProc(o, window, 2082, HIWORD(pairFar), LOWORD(pairFar), 0);
    r = EditRecordOf(o);
    if (r != nullptr) Select(o, from, r->caret);
    DlgSend(o, 0, kDlgMsgRefresh, 0, 0, 0);
    return e;
}

// 2117: the focus came to the field: its text is selected and committed,
// and a text that names a range leaves the field pointing (the next
// movement key points from it).
int16_t FocusArrived(DlgFar o) {
    DlgEditRecord* r = EditRecordOf(o);
    if (r == nullptr) return 0;
    uint16_t start = 0, length = 0;
    ArgumentSpan(o, &start, &length);
    // Clicks on the sheet's drawn objects point for the field too.
    DrawLayerPoint(o, true);
    Commit(o, false);
    r = EditRecordOf(o);
    RangeRecord range{};
    if (r != nullptr) {
        SpanOf(o, r, &start, &length);
        ModeSet(o, kModeTyping, !ReadsAsRange(TextOf(r).substr(start, length), &range));
    }
    return 0;
}

// 2172: the file of the range the text names, through l.
int16_t FileOfRangeText(DlgFar o, uint32_t l) {
    DlgEditRecord* r = EditRecordOf(o);
    auto* out = static_cast<uint8_t*>(FarPtr(l));
    if (r == nullptr) return 0;
    uint16_t start = 0, length = 0;
    SpanOf(o, r, &start, &length);
    RangeRecord range{};
    if (!ReadsAsRange(TextOf(r).substr(start, length), &range)) return 0;
    const int file = FileOfSheet(static_cast<int>(AddrSheet(range.start)));
    if (file < 0) return 0;
    if (out != nullptr) {
        out[0] = static_cast<uint8_t>(file);
        out[1] = static_cast<uint8_t>(file >> 8);
    }
    return 1;
}

// 2157: the current item of the page's linked list becomes the text.
int16_t TakeListItem(DlgFar o) {
    DlgFar page = DlgPageOf(o);
    if (page == 0) return 0;
    const uint16_t at = DlgRd16(page, kPageLinkedList);
    if (at == 0) return 0;
    DlgFar list = DlgAt(page, at);
    const int16_t current = DlgSend(list, 0, LB_GETCURSEL, 0, 0, 0);
    if (current < 0) return 0;
    auto* text = static_cast<char*>(MemAllocBlock(kListItemBytes));
    if (text == nullptr) return kDlgErrMemory;
    text[0] = 0;
    if (DlgSend(list, 0, LB_GETTEXT, 0, static_cast<uint16_t>(current), MemFarOf(text)) >= 0) {
        text[kListItemBytes - 1] = 0;
        EditClassProc(o, 0, 12, 0, 0, MemFarOf(text));
        DlgSend(o, 0, kDlgMsgRefresh, 0, 0, 0);
    }
    MemFreeBlock(text);
    return 0;
}

}  // namespace

int16_t RangeEditClassProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    switch (message) {
        case kDlgMsgNotify:
            if (w2 == kDlgNotifyKeyOffered && l == kKeyName) return NameKey(o);
            if (w2 == kDlgNotifyKeyOffered) return Pointing(o) ? PointingKey(o, l) : TypingKey(o, l);
            if (w2 == kDlgNotifyFocusAway) StopPointing(o);
            break;
        case kDlgMsgKeyUnhandled:
            return FieldEdits(o, window, w1, w2, l);
        case kEditButtonPressed:
            if (MAKELONG(w2, w1) == kEditSelectButtonId) {
                // The button's click gives the focus back to the field, and
                // the sheet shows the field's range (in a list, the range
                // under the caret).
                if (StartPointing(o)) DlgRequestContinue();
                return 0;
            }
            break;
        case kDlgMsgFocusLost:
            return FocusLost(o, window, w1, w2, l);
        case kDlgMsgClosed:
            if (g_escaped.field == o) g_escaped = Escaped{};
            if (g_asking.field == o) g_asking = Asking{};
            StopPointing(o);
            DrawLayerPoint(o, false);
            ModeSet(o, kModeTyping, true);
            break;
        case kDlgMsgResume:
            // Back from the names page.
            if (g_asking.field == o) g_asking = Asking{};
            break;
        case kMsgTextHandedIn:
            return TextHandedIn(o, l);
        case kDlgMsgPageToShow:
            return static_cast<int16_t>(NamesPageOf(o));
        case kMsgRecommit:
            if (!TakesList(o)) Commit(o, true);
            return 0;
        case kDlgMsgBase3:
            // The field's kind: pointing or typing.
            return Pointing(o) ? 5 : 6;
        case kDlgMsgMouseOutside:
            // Asked with a nonzero word: whether the field points.
            if (w1 != 0 || w2 != 0) return ModeHas(o, kModeTyping) ? 0 : 1;
            return 1;
        case kRangeEditGiveArgument:
            return GiveArgument(o, l);
        case kRangeEditReplaceArgument:
            return ReplaceArgument(o, window, l);
        case kRangeEditFocusArrived:
            return FocusArrived(o);
        case kRangeEditPointFrom: {
            SelectAll(o);
            if ((w1 != 0 || w2 != 0) && TakesList(o)) {
                // A separator typed at the end starts the next range.
                if (DlgEditRecord* r = EditRecordOf(o)) Select(o, r->hostLength, r->hostLength);
                return SeparatorTyped(o, ';');
            }
            ModeSet(o, kModeTyping, false);
            return 0;
        }
        case kRangeEditStateSet:
            if (w1 == 0 && w2 == 0) StopPointing(o);
            ModeSet(o, kModeTyping, w1 == 0 && w2 == 0);
            break;
        case kRangeEditSelectCommit:
            // The whole text, replaced by the property's text, committed.
            SelectAll(o);
            if (l != 0 && g_services.propertyText != nullptr) {
                char text[kListItemBytes] = {};
                if (g_services.propertyText(l, text, sizeof text) == 0) {
                    text[sizeof text - 1] = 0;
                    char host[kListItemBytes] = {};
                    TmbcsToHost(text, host, sizeof host);
                    SetWhole(o, host);
                    SelectAll(o);
                }
            }
            Commit(o, true);
            return 0;
        case kRangeEditTakeListItem:
            return TakeListItem(o);
        case kRangeEditFileOfRange:
            return FileOfRangeText(o, l);
        case 12:
            if (StandsForAskingField(o)) {
                // An empty choice (no name picked) leaves the field as it was.
                const char* text = static_cast<const char*>(FarPtr(l));
                if (text != nullptr && *text != 0) DlgSend(g_asking.field, 0, kMsgTextHandedIn, 0, 0, l);
                return 0;
            }
            [[fallthrough]];
        case 2080: case 2082: {
            // A text the program gives the field. A whole text it proposes
            // is selected, so that what the user types takes its place.
            int16_t e = EditClassProc(o, window, message, w1, w2, l);
            ModeSet(o, kModeGiven, true);
            if (message != 2082) SelectAll(o);
            return e;
        }
        default:
            break;
    }
    return EditClassProc(o, window, message, w1, w2, l);
}

bool RangeEditPointing(DlgFar object) { return Pointing(object); }

bool RangeEditMousePoints() { return g_pointing != 0; }

void RangeEditServicesSet(const RangeEditServices& services) { g_services = services; }
const RangeEditServices& RangeEditServicesGet() { return g_services; }

void RangeEditMousePointed(bool pressed) {
    if (g_pointing == 0) return;
    const EditPointServices& s = EditPointServicesGet();
    if (pressed && s.collapse != nullptr && s.anchorOrRotate != nullptr) {
        // A press starts a range of its own at the cell pressed.
        s.collapse();
        s.anchorOrRotate();
    }
    FollowPointer(g_pointing);
}
