// The criteria control: the conditions of a criteria object in a list, the
// current one in three combo boxes. What the companions hold is stored into
// the current condition before the list moves to another one and when the
// dialog is accepted, so that no typed text is lost.
#include "database/criteria/control.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/memory/pool.h"
#include "database/criteria/critlib.h"
#include "database/criteria/querylink.h"
#include "database/criteria/texts.h"
#include "dialogs/controls/controls.h"
#include "dialogs/controls/wndclass.h"
#include "dialogs/runtime/fartext.h"
#include "dialogs/runtime/runtime.h"
#include "platform/user/user.h"

namespace {

// What is kept for one control: the criteria object it owns and the index of the condition shown
// in the combo boxes, -1 for none. With copy set, the combo boxes are disabled and no longer
// refreshed.
struct ControlState {
    CritObject* grid = nullptr;
    bool copy = false;
    int current = -1;
};

// Entries are made when a control is bound and erased when it closes. A map keeps references to
// other entries valid while it grows, so a ControlState can be held across calls that send
// messages.
std::map<DlgFar, ControlState> g_controls;
// The criteria of the last accepted dialog, owned here until CriteriaControlTakeAccepted hands it
// over.
CritGrid* g_accepted = nullptr;

// Longest texts read from the combo boxes, without the terminator: 511 bytes need a buffer of 512.
constexpr uint16_t kValueMax = 511;
constexpr uint16_t kFieldMax = 687;

uint32_t Options(DlgFar o) { return DlgRd32(o, kObjFlagWord); }

// Calls the list class directly and not the control's own procedure, so filling the list does not
// come back through CriteriaControlProc.
int16_t ListCall(DlgFar o, uint16_t message, uint16_t w2 = 0, uint32_t l = 0) {
    return DlgSlotCall(kSlotList, o, 0, message, 0, w2, l);
}

// The link word is an offset that DlgAt turns into an object; zero means that this companion is
// not there.
DlgFar Companion(DlgFar o, uint16_t i) {
    uint16_t at = CtlLinkWord(o, i);
    return at == 0 ? 0 : DlgAt(o, at);
}


// Returns an empty string when the companion or its window is missing, so a caller cannot tell
// that from an empty box.
std::string CompanionText(DlgFar o, uint16_t i, uint16_t most) {
    DlgFar c = Companion(o, i);
    if (c == 0) return "";
    HWND w = DlgRd16(c, kObjWindow);
    if (w == 0) return "";
    std::string buf(static_cast<size_t>(most) + 1, '\0');
    // The size passed counts the terminator, the result does not. With most at 3 the buffer has 4
    // bytes and at most 3 characters come back.
    int n = GetWindowText(w, buf.data(), most + 1);
    buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buf;
}

void CompanionSet(DlgFar o, uint16_t i, const std::string& text) {
    DlgFar c = Companion(o, i);
    if (c == 0) return;
    // The combo's edit shows the text; before the window exists its model
    // keeps it.
    if (HWND w = DlgRd16(c, kObjWindow)) {
        SetWindowText(w, text.c_str());
        return;
    }
    DlgFarText t(text);
    // The text is sent only if its far block could be allocated; otherwise the model keeps what it
    // had.
    if (t.block) DlgSend(c, 0, WM_SETTEXT, 0, 0, t.far());
}

void CompanionsEnable(DlgFar o, bool on) {
    for (uint16_t i = 0; i < 3; ++i) {
        DlgFar c = Companion(o, i);
        if (c == 0) continue;
        HWND w = DlgRd16(c, kObjWindow);
        if (w) EnableWindow(w, on ? TRUE : FALSE);
    }
}

// Walks from the first node, since a null start asks for the first one. Index 2 takes three steps;
// a negative index, or one past the end, gives null.
CritNode* NodeAt(const CritLib* lib, CritObject* grid, int index) {
    CritNode* n = nullptr;
    for (int i = 0; i <= index; ++i) {
        if (lib->nextNode(grid, n, &n) != 0 || !n) return nullptr;
    }
    return n;
}

struct Texts {
    char field[kCriteriaFieldText] = {};
    char op[4] = {};
    char value[kCriteriaTextOperand] = {};
    CritCondition record;
};

// A text too long for its buffer still counts as read. Otherwise one long condition would end the
// loop in Refill and hide all those after it.
bool ReadNode(const CritLib* lib, CritNode* n, Texts* t) {
    uint16_t rc = lib->nodeRead(n, t->field, sizeof t->field, t->op, t->value, sizeof t->value, &t->record,
                                kCritConditionSize);
    return rc == kCritOk || rc == kCritTooLong;
}

// The list's lines from the grid's conditions: "og" before a condition
// that joins its row, "eller" before one that starts a new row.
void Refill(DlgFar o, ControlState& s) {
    const CritLib* lib = CritLibrary();
    ListCall(o, LB_RESETCONTENT);
    // The list has been emptied by now, so without a library or criteria object it stays empty.
    if (!lib || !s.grid) return;
    // Where rows start, from the grid the conditions make.
    std::vector<bool> starts;
    CritGrid* g = nullptr;
    // The built grid serves only to learn the row starts and is freed at once. Two conditions in
    // the first row and one in the second give true, false, true, so the lines get no prefix, "og"
    // and "eller".
    if (lib->build(s.grid, &g) == 0 && g) {
        uint16_t kind = 0;
        for (uint16_t r = 0; lib->cellKind(g, r, 0, &kind) == 0 && kind == kCritCellCondition; ++r)
            for (uint16_t c = 0; lib->cellKind(g, r, c, &kind) == 0 && kind == kCritCellCondition; ++c)
                starts.push_back(c == 0);
        lib->free(g);
    }
    CritNode* n = nullptr;
    int index = 0;
    size_t condition = 0;
    while (lib->nextNode(s.grid, n, &n) == 0 && n) {
        Texts t;
        if (!ReadNode(lib, n, &t)) break;
        // An empty condition gets no prefix and does not advance the count into starts, on the
        // reckoning that the built grid has no cell for it.
        bool empty = !t.field[0] && !t.op[0] && !t.value[0];
        std::string line;
        if (!empty && condition > 0) line = condition < starts.size() && starts[condition] ? "eller  " : "og  ";
        if (!empty) ++condition;
        // Added even for an empty condition, because a line's number in the list is also the index
        // NodeAt uses to find its condition.
        line += std::string(t.field) + " " + t.op + " " + t.value;
        DlgFarText far(line);
        if (far.block) ListCall(o, LB_ADDSTRING, 0, far.far());
        ++index;
    }
    // Keeps the choice inside the list: index 3 of 3 lines becomes 2, and with no lines it becomes
    // -1. If nothing was chosen, the first line is taken.
    if (s.current >= index) s.current = index - 1;
    if (s.current < 0 && index > 0) s.current = 0;
    if (s.current >= 0) ListCall(o, LB_SETCURSEL, static_cast<uint16_t>(s.current));
    // The window shows the lines now, not at the toolkit's next refresh.
    ListCall(o, kDlgMsgRefresh);
    // Set on the window as well, after the refresh, because Selected asks the window first when
    // there is one.
    if (s.current >= 0 && DlgRd16(o, kObjWindow) != 0)
        SendMessage(DlgRd16(o, kObjWindow), LB_SETCURSEL, static_cast<WPARAM>(s.current), 0);
}

// The companions into the current condition (message 2136 with 0).
void Store(DlgFar o, ControlState& s) {
    const CritLib* lib = CritLibrary();
    // With no current condition there is nowhere to put the texts, so they are left in the boxes.
    if (!lib || !s.grid || s.current < 0) return;
    CritNode* n = NodeAt(lib, s.grid, s.current);
    if (!n) return;
    std::string field = CompanionText(o, kCriteriaFieldCombo, kFieldMax);
    std::string op = CompanionText(o, kCriteriaOperatorCombo, 3);
    // A value over 511 bytes is cut there, between characters.
    std::string value = CompanionText(o, kCriteriaValueCombo, kValueMax);
    // The record tells the library how to take the two sides: the left as a field, the right as
    // plain text.
    CritCondition r;
    r.leftKind = kCritField;
    r.rightKind = kCritText;
    lib->nodeRewrite(n, field.c_str(), op.c_str(), value.c_str(), &r, kCritConditionSize);
}

// The companions from the current condition (message 2135).
void Refresh(DlgFar o, ControlState& s) {
    const CritLib* lib = CritLibrary();
    if (!lib || !s.grid || s.copy) return;
    // Without a current condition the texts stay empty, which clears the three boxes. A node that
    // cannot be read leaves them untouched.
    CritNode* n = s.current >= 0 ? NodeAt(lib, s.grid, s.current) : nullptr;
    Texts t;
    if (n && !ReadNode(lib, n, &t)) return;
    CompanionSet(o, kCriteriaFieldCombo, t.field);
    CompanionSet(o, kCriteriaOperatorCombo, t.op);
    CompanionSet(o, kCriteriaValueCombo, t.value);
    CompanionsEnable(o, true);
}

// The line the list shows as current: its window's when it has one.
int16_t Selected(DlgFar o) {
    HWND w = DlgRd16(o, kObjWindow);
    return w ? static_cast<int16_t>(SendMessage(w, LB_GETCURSEL, 0, 0)) : ListCall(o, LB_GETCURSEL);
}

// The list moved to another condition: what was typed stays with the
// condition it was typed for, then the companions show the new one.
void MoveTo(DlgFar o, ControlState& s, int16_t now) {
    // A negative number means the list has no selection. Neither that nor the current line is a
    // move, so nothing is stored.
    if (now < 0 || now == s.current) {
        Refresh(o, s);
        return;
    }
    // Store writes to s.current, so it must run before the index changes. Going from 0 to 2, the
    // typed texts go into condition 0 and only then are those of 2 read. Refill follows because
    // the line for 0 may have changed.
    Store(o, s);
    s.current = now;
    Refill(o, s);
    Refresh(o, s);
}

// Creates the criteria object, loads the query's present criteria if there are any, and shows the
// first condition. If creation fails, grid stays null and the later calls do nothing.
void FirstFill(DlgFar o, HWND window, ControlState& s) {
    const CritLib* lib = CritLibrary();
    if (!lib) return;
    RECT r{};
    if (window) GetClientRect(window, &r);
    if (CriteriaGridCreate(window, r, &s.grid) != kErrOk || !s.grid) return;
    if (s.copy) {
        CompanionsEnable(o, false);
        return;
    }
    if (CritGrid* criteria = QueryLibCriteria()) {
        uint16_t old = 0;
        // Redrawing is held back while the conditions are loaded and must be turned on again
        // afterwards.
        lib->objectMode(s.grid, kCritModeRedrawOff, &old);
        CriteriaLoadTexts(s.grid, criteria);
        lib->objectMode(s.grid, kCritModeRedrawOn, nullptr);
    }
    CritNode* first = nullptr;
    // Called only when no condition was loaded. Should there still be none, Refill turns the index
    // set below into -1.
    if (lib->nextNode(s.grid, nullptr, &first) == 0 && !first) lib->upkeep(s.grid);
    s.current = 0;
    Refill(o, s);
    Refresh(o, s);
}

// Clearing the pointer lets this run twice: once for the release message and again when the
// control closes.
void Release(ControlState& s) {
    const CritLib* lib = CritLibrary();
    if (lib && s.grid) lib->objectFree(s.grid);
    s.grid = nullptr;
    s.current = -1;
}

}  // namespace

// Extends the list class: most messages go to it unchanged, and the control adds its work around
// those that bind, accept, close or select. Messages of its own are answered here and not passed
// on.
int16_t CriteriaControlProc(DlgFar o, HWND window, uint16_t message, uint16_t w1, uint16_t w2, uint32_t l) {
    switch (message) {
        case kDlgMsgBind: {
            // The list class binds first, so that the list is ready when FirstFill puts lines into
            // it.
            int16_t r = DlgSlotCall(kSlotList, o, window, message, w1, w2, l);
            ControlState& s = g_controls[o];
            // A bind-only control still gets an entry, but no criteria object.
            if (!(Options(o) & kCriteriaBindOnly)) FirstFill(o, DlgRd16(o, kObjWindow), s);
            return r;
        }
        case kDlgMsgUnbind:
            return 0;
        case kDlgMsgCreated: {
            int16_t r = DlgSlotCall(kSlotList, o, window, message, w1, w2, l);
            if (l != 0) {
                // Accepted: what the companions hold is the current
                // condition's, and the criteria goes to the query.
                auto it = g_controls.find(o);
                const CritLib* lib = CritLibrary();
                if (it != g_controls.end() && lib && it->second.grid) {
                    Store(o, it->second);
                    if (g_accepted) lib->free(g_accepted);
                    // Cleared before building, so that a failed build does not leave a pointer to
                    // the criteria just freed.
                    g_accepted = nullptr;
                    lib->build(it->second.grid, &g_accepted);
                }
            }
            return r;
        }
        case kDlgMsgClosed: {
            auto it = g_controls.find(o);
            if (it != g_controls.end()) {
                // The criteria object must be freed before the entry is erased, since the entry
                // holds the only pointer to it.
                Release(it->second);
                g_controls.erase(it);
            }
            return DlgSlotCall(kSlotList, o, window, message, w1, w2, l);
        }
        case kCriteriaMsgIsCurrent:
        case kCriteriaMsgHasCriteria:
        case kCriteriaMsgRefresh:
        case kCriteriaMsgStore:
        case kCriteriaMsgRelease: {
            if (Options(o) & kCriteriaBindOnly) return 0;
            auto it = g_controls.find(o);
            if (it == g_controls.end()) return 0;
            ControlState& s = it->second;
            const CritLib* lib = CritLibrary();
            if (message == kCriteriaMsgIsCurrent) return s.grid != nullptr && !s.copy;
            if (message == kCriteriaMsgHasCriteria) {
                CritNode* first = nullptr;
                // Any condition counts, even one whose texts are all empty.
                return lib && s.grid && lib->nextNode(s.grid, nullptr, &first) == 0 && first ? 1 : 0;
            }
            if (message == kCriteriaMsgRefresh) {
                Refresh(o, s);
                return 0;
            }
            if (message == kCriteriaMsgRelease) {
                Release(s);
                return 0;
            }
            // The second word selects the action: 0 stores the combo boxes, 1 follows the list's
            // selection, 2 empties the criteria. Other values do nothing.
            if (w2 == 0) {
                Store(o, s);
                Refill(o, s);
            } else if (w2 == 1) {
                MoveTo(o, s, Selected(o));
            } else if (w2 == 2) {
                // Unlike Release above, this keeps the criteria object, which Refill goes on to
                // read.
                if (lib && s.grid) lib->release(s.grid);
                s.current = -1;
                Refill(o, s);
                CompanionSet(o, kCriteriaFieldCombo, "");
                CompanionSet(o, kCriteriaOperatorCombo, "");
                CompanionSet(o, kCriteriaValueCombo, "");
                CompanionsEnable(o, false);
            }
            return 0;
        }
        case kDlgMsgNotify: {
            // The list class goes first, so that Selected sees the new choice and not the old one.
            int16_t r = DlgSlotCall(kSlotList, o, window, message, w1, w2, l);
            auto it = g_controls.find(o);
            // A line chosen in the list; focus coming and going moves nothing.
            if (w2 == kDlgNotifyValueSet && it != g_controls.end() && !(Options(o) & kCriteriaBindOnly) &&
                it->second.grid)
                MoveTo(o, it->second, Selected(o));
            return r;
        }
        default:
            return DlgSlotCall(kSlotList, o, window, message, w1, w2, l);
    }
}

void CriteriaControlInstall() { DlgClassProcSet(kSlotCriteria, CriteriaControlProc); }

// The caller becomes the owner and must free the result. A second call gives null until another
// dialog is accepted. Criteria left untaken are freed at the next acceptance.
CritGrid* CriteriaControlTakeAccepted() {
    CritGrid* g = g_accepted;
    g_accepted = nullptr;
    return g;
}
