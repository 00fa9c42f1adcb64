// Ekstern forbindelse: the user walks from a driver to a database and a
// table, and names the range the table is opened under. Each continue runs
// the step-wise connect toward the range name and shows the list of the
// step it stopped at; a step that needs a login asks for it in the
// password dialog, and the login serves that one step. Past the first
// step the list begins with a way back ("[Vis drivere]" and the like):
// continuing on it goes one step back and lists that step's names again.
//
// Lag tabell walks the same steps toward a table that must not exist yet:
// at the table step the path's table word reads "[Ny tabell]" for the user
// to type over, and the lists show what exists without choosing it. A
// second dialog takes the template range the fields come from, the text
// kept with the new table, and whether the template's records go into it.
#include "database/connect/connectdlg.h"

#include <string>
#include <vector>

#include "core/app/errors.h"
#include "core/app/hooks.h"
#include "core/files/openfiles.h"
#include "database/connect/connect.h"
#include "database/connect/namelists.h"
#include "database/connect/registry.h"
#include "database/connect/tabledef.h"
#include "database/connect/password.h"
#include "commands/glue/rangeglue.h"
#include "database/find/find.h"
#include "database/query/ops.h"
#include "dialogs/startup/startup.h"
#include "model/cells/selection.h"
#include "platform/win.h"

namespace {

constexpr int kLabel = 101;
constexpr int kPath = 102;
constexpr int kList = 103;
constexpr int kRangeLabel = 104;
constexpr int kRange = 105;
constexpr int kContinue = 106;
constexpr uint16_t kTargetRangeName = 4;
constexpr size_t kTextMax = 512;

// The resource library's texts: the label of each step, and the way back
// that leads the list of each step after the first.
constexpr UINT kLabelTexts[] = {225, 226, 227, 228};
constexpr UINT kWayBackTexts[] = {0, 231, 232, 233};
constexpr UINT kNewTableLabel = 235;
// The table word a new table's path shows until the user names it.
constexpr char kNewTable[] = "[Ny tabell]";

// A failure is shown while the dialog is up, over it, not once it has
// closed.
void ShowError(ErrCode rc) { ErrReportText(rc, nullptr, 0); }

std::string LibraryText(UINT id) {
    char text[81] = {};
    LoadString(DlgResourceLibrary(), id, text, sizeof text);
    return text;
}

struct State {
    uint16_t step = 0;
    bool create = false;     // Lag tabell
    std::string rangeName;   // the range name the table is to have
};
State* g_state = nullptr;

void Wipe(char* p, size_t n) {
    volatile char* v = p;
    for (size_t i = 0; i < n; ++i) v[i] = 0;
}

std::string ItemText(HWND dlg, int id) {
    char text[kTextMax + 1] = {};
    GetDlgItemText(dlg, id, text, sizeof text);
    return text;
}

// The words of the path before the step's own word.
std::string Settled(const std::string& path, uint16_t step) {
    size_t at = 0;
    for (uint16_t w = 0; w < step; ++w) {
        while (at < path.size() && path[at] == ' ') ++at;
        while (at < path.size() && path[at] != ' ') ++at;
    }
    std::string s = path.substr(0, at);
    if (!s.empty() && s.back() != ' ') s.push_back(' ');
    return s;
}

int Chosen(HWND dlg) { return static_cast<int>(SendDlgItemMessage(dlg, kList, LB_GETCURSEL, 0, 0)); }

// Whether the chosen item is the way back of a step after the first.
bool WayBackChosen(HWND dlg) { return g_state->step > 0 && Chosen(dlg) == 0; }

// The chosen list item becomes the step's word of the path; the way back
// takes the step's words off it.
void TakeChoice(HWND dlg) {
    HWND list = GetDlgItem(dlg, kList);
    const int i = Chosen(dlg);
    if (i < 0) return;
    // A new table's name is typed, not chosen.
    if (g_state->create && g_state->step == 2 && !WayBackChosen(dlg)) return;
    if (WayBackChosen(dlg)) {
        if (g_state->step >= 3) return;
        std::string path = Settled(ItemText(dlg, kPath), g_state->step);
        while (!path.empty() && path.back() == ' ') path.pop_back();
        SetDlgItemText(dlg, kPath, path.c_str());
        return;
    }
    char item[82] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
    // At the range name the list offers the proposed name.
    if (g_state->step >= 3) {
        SetDlgItemText(dlg, kRange, item);
        return;
    }
    const std::string path = Settled(ItemText(dlg, kPath), g_state->step) + item;
    SetDlgItemText(dlg, kPath, path.c_str());
}

void Show(HWND dlg, const ConnStepAnswer& a, uint16_t step) {
    g_state->step = step > 3 ? 3 : step;
    const bool newTable = g_state->create && g_state->step == 2;
    SetDlgItemText(dlg, kLabel, LibraryText(newTable ? kNewTableLabel : kLabelTexts[g_state->step]).c_str());
    HWND list = GetDlgItem(dlg, kList);
    const bool atRange = g_state->step >= 3;
    EnableWindow(GetDlgItem(dlg, kRange), atRange);
    EnableWindow(GetDlgItem(dlg, kRangeLabel), atRange);
    if (a.rangeWritten) {
        SetDlgItemText(dlg, kRange, a.range.c_str());
        // The way back and the proposed name, neither chosen.
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        const std::string back = LibraryText(kWayBackTexts[3]);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(back.c_str()));
        if (!a.range.empty()) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(a.range.c_str()));
        SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        SetFocus(GetDlgItem(dlg, kRange));
        SendDlgItemMessage(dlg, kRange, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
    }
    if (!a.hasList || a.rangeWritten) return;
    if (a.nameWritten) SetDlgItemText(dlg, kPath, a.name.c_str());
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    const bool wayBack = g_state->step > 0;
    if (wayBack) {
        const std::string back = LibraryText(kWayBackTexts[g_state->step]);
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(back.c_str()));
    }
    for (const ConnNameEntry& e : a.list) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.name.c_str()));
    if (newTable) {
        // The tables that exist are shown, none chosen; the new one's
        // word is selected for typing over.
        const std::string settled = Settled(ItemText(dlg, kPath), 2);
        SetDlgItemText(dlg, kPath, (settled + kNewTable).c_str());
        SetFocus(GetDlgItem(dlg, kPath));
        SendDlgItemMessage(dlg, kPath, EM_SETSEL, 0, MAKELONG(settled.size(), 0xFFFF));
        return;
    }
    if (!a.list.empty()) {
        SendMessage(list, LB_SETCURSEL, wayBack ? 1 : 0, 0);
        TakeChoice(dlg);
    }
    SetFocus(list);
}

// Continue on the way back: the step before is listed again, and what
// was settled from it on is taken off the path. No login is held.
void StepBack(HWND dlg) {
    ConnLoginsWipe();
    const uint16_t back = static_cast<uint16_t>(g_state->step - 1);
    ConnStepRequest r;
    r.name = Settled(ItemText(dlg, kPath), back);
    r.target = back;
    r.reachedValue = back;
    ConnStepAnswer a;
    const ErrCode rc = ExtConnectSteps(r, &a);
    if (rc != kErrOk && rc != kConnNeedsUser && rc != kConnNeedsPassword && rc != kConnNeedsBoth) {
        ShowError(rc);
        return;
    }
    if (!a.nameWritten) {
        a.nameWritten = true;
        a.name = r.name;
    }
    Show(dlg, a, back);
}

// One continue: the steps toward the range name, a login asked for when a
// step needs one. True when the table is open.
bool Continue(HWND dlg) {
    if (WayBackChosen(dlg)) {
        StepBack(dlg);
        return false;
    }
    ConnStepRequest r;
    r.name = ItemText(dlg, kPath);
    r.range = ItemText(dlg, kRange);
    r.target = kTargetRangeName;
    r.reachedValue = kTargetRangeName;
    r.create = g_state->create;
    // A table word the user left as it was names no table yet.
    if (r.create && r.name.size() >= sizeof kNewTable - 1 &&
        r.name.compare(r.name.size() - (sizeof kNewTable - 1), std::string::npos, kNewTable) == 0)
        r.name = Settled(r.name, 2);
    char user[kExtLoginMax + 1] = {};
    char password[kExtLoginMax + 1] = {};
    ConnStepAnswer a;
    ErrCode rc = ExtConnectSteps(r, &a);
    if (rc == kConnNeedsUser || rc == kConnNeedsPassword || rc == kConnNeedsBoth) {
        const bool withUser = rc != kConnNeedsPassword;
        const int answer = PasswordDialogShow(password, withUser ? user : nullptr, withUser ? 1 : 0, r.name.c_str());
        if (answer != 0) {
            // Cancelled: nothing is tried, the dialog stays at its step.
            Wipe(user, sizeof user);
            Wipe(password, sizeof password);
            return false;
        }
        r.user = user;
        r.password = password;
        a = ConnStepAnswer{};
        rc = ExtConnectSteps(r, &a);
        Wipe(user, sizeof user);
        Wipe(password, sizeof password);
    }
    if (rc == kConnNeedsRangeName) rc = kErrOk;
    if (rc != kErrOk && rc != kConnNeedsUser && rc != kConnNeedsPassword && rc != kConnNeedsBoth) {
        ShowError(rc);
        return false;
    }
    if (a.step >= kTargetRangeName && rc == kErrOk) {
        g_state->rangeName = r.range;
        return true;
    }
    Show(dlg, a, a.step);
    return false;
}

BOOL Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        ConnStepRequest r;
        ConnStepAnswer a;
        ErrCode rc = ExtConnectSteps(r, &a);
        if (rc != kErrOk) {
            ShowError(rc);
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        Show(dlg, a, 0);
        return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    const int id = static_cast<int>(wParam);
    if (id == kList && HIWORD(lParam) == LBN_SELCHANGE) {
        TakeChoice(dlg);
        return TRUE;
    }
    if (id == IDOK || id == kContinue) {
        if (Continue(dlg)) EndDialog(dlg, IDOK);
        return TRUE;
    }
    if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// The list box filled with texts, the first chosen and copied into the
// edit.
void FillList(HWND dlg, const std::vector<std::string>& items) {
    HWND list = GetDlgItem(dlg, kList);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& item : items) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    if (items.empty()) return;
    SendMessage(list, LB_SETCURSEL, 0, 0);
    char first[kTextMax + 1] = {};
    SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
    SetDlgItemText(dlg, kPath, first);
    SetFocus(list);
}

void ListToEdit(HWND dlg) {
    HWND list = GetDlgItem(dlg, kList);
    const int i = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
    if (i < 0) return;
    char item[kTextMax + 1] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
    SetDlgItemText(dlg, kPath, item);
}

constexpr uint16_t kEventTableReleased = 224;

// The range names of the current file that stand for outside tables.
std::vector<std::string> OutsideNames() {
    std::vector<std::string> names, out;
    RangeNameListBuild(&names);
    for (const std::string& n : names)
        if (ConnTableOfName(n.c_str(), FileCurrent())) out.push_back(n);
    return out;
}

// A list dialog of the two: its items fill the list, a choice goes into
// the edit field, and OK runs `accept`, which answers false to keep the
// dialog open.
BOOL ListDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam, std::vector<std::string> (*items)(),
                    bool (*accept)(HWND)) {
    if (msg == WM_INITDIALOG) {
        FillList(dlg, items());
        return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    const int id = static_cast<int>(wParam);
    if (id == kList && HIWORD(lParam) == LBN_SELCHANGE) {
        ListToEdit(dlg);
        return TRUE;
    }
    if (id == IDOK) {
        if (accept(dlg)) EndDialog(dlg, IDOK);
        return TRUE;
    }
    if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

bool DisconnectChosen(HWND dlg) {
    const std::string name = ItemText(dlg, kPath);
    ErrCode rc = RangeNameExtLookup(name.c_str());
    if (rc == kConnPartEmpty) return false;
    if (rc == kErrOk) rc = ExtTableRelease(Conn().currentTable);
    if (rc != kErrOk) {
        ShowError(rc);
        return false;
    }
    EventNotify(kEventTableReleased);
    return true;
}

BOOL DisconnectProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ListDialogProc(dlg, msg, wParam, lParam, OutsideNames, DisconnectChosen);
}

// The open connections as "driver database".
std::vector<std::string> OpenConnections() {
    std::vector<std::string> out;
    for (auto& d : ConnRoot().children) {
        if (!d->used) continue;
        for (auto& b : d->children)
            if (b->used) out.push_back(d->name + " " + b->name);
    }
    return out;
}

ErrCode SendChosen(HWND dlg) {
    const std::string path = ItemText(dlg, kPath);
    const std::string command = ItemText(dlg, kRange);
    if (ErrCode rc = ExtNameSplit(path.c_str()); rc != kErrOk && rc != kConnPartEmpty) return rc;
    ExtSelectDriver();
    if (!g_connDriver) return kErrCannotLoad;
    ExtSelectDatabase();
    if (!g_connDatabase) return kErrConnNoDatabase;
    return DatabaseCommandSend(command.c_str());
}

// A refused statement leaves the dialog open for another try; a message
// the driver's report already showed is not shown again.
bool SendAccepted(HWND dlg) {
    ErrCode rc = SendChosen(dlg);
    if (rc == kErrOk) return true;
    if (rc != kConnQuiet && rc != kErrMessageShown) ShowError(rc);
    return false;
}

BOOL SendProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ListDialogProc(dlg, msg, wParam, lParam, OpenConnections, SendAccepted);
}

// The second page of Lag tabell.
constexpr int kTemplate = 102;
constexpr int kCreationText = 104;
constexpr int kInsertRecords = 105;

// The template's records (the rows below its first) into the new table.
ErrCode InsertTemplateRecords(const std::string& rangeName, const RangeRecord& source) {
    TableEntry* table = ConnTableOfName(rangeName.c_str(), FileCurrent());
    if (table == nullptr) return kErrDbInput;
    QueryRequest q;
    q.hasInputs = true;
    q.inputs = {RangeRecord{}};
    q.external = {table};
    q.hasOutput = true;
    q.output = source;
    return ModifyInsert(&q);
}

// The table made from the template: its fields' definitions read, the
// table created and opened under the range name (and the command line
// recorded), then the template's records when the user asked for them.
// False keeps the page open: nothing was created.
bool CreateAccepted(HWND dlg) {
    RangeRecord source;
    ErrCode rc = RangeDlgParse(ItemText(dlg, kTemplate), &source);
    if (rc != kErrOk) {
        ShowError(rc);
        return false;
    }
    RangeOrderCorners(&source);
    const std::string text = ItemText(dlg, kCreationText);
    rc = TableCreateState(g_state->rangeName.c_str(), text.c_str());
    if (rc == kErrOk) {
        // The definitions are collected, not written into the sheet.
        RangeRecord none{};
        none.start = none.end = AddrMake(255, 8191, AddrSheet(RefCellPointer()));
        TableCreateOutputSet(none);
        rc = TableDefinitionsRead(source);
    }
    if (rc == kErrOk) {
        Conn().menuAction = true;
        rc = TableCreate();
        Conn().menuAction = false;
    }
    TableCreateStateDrop();
    if (rc != kErrOk) {
        if (rc != kConnQuiet && rc != kErrMessageShown) ShowError(rc);
        return false;
    }
    if (IsDlgButtonChecked(dlg, kInsertRecords)) {
        rc = InsertTemplateRecords(g_state->rangeName, source);
        if (rc != kErrOk && rc != kConnQuiet && rc != kErrMessageShown) ShowError(rc);
    }
    return true;
}

BOOL CreateTableProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg != WM_COMMAND) return FALSE;
    const int id = static_cast<int>(wParam);
    if (id == IDOK) {
        if (CreateAccepted(dlg)) EndDialog(dlg, IDOK);
        return TRUE;
    }
    if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

ErrCode ExtCreateDialog(HWND owner) {
    State state;
    state.create = true;
    State* previous = g_state;
    g_state = &state;
    int r = static_cast<int>(DialogBoxParam(DlgResourceLibrary(), "ExtCreateDlg", owner, Proc, 0));
    if (r == IDOK)
        r = static_cast<int>(DialogBoxParam(DlgResourceLibrary(), "ExtCreateTableDlg", owner, CreateTableProc, 0));
    g_state = previous;
    return r == IDOK ? kErrOk : kConnCancelled;
}

ErrCode ExtDisconnectDialog(HWND owner) {
    const int r = static_cast<int>(DialogBoxParam(DlgResourceLibrary(), "ExtDisconnectDlg", owner, DisconnectProc, 0));
    return r == IDOK ? kErrOk : kConnCancelled;
}

ErrCode ExtSendDialog(HWND owner) {
    const int r = static_cast<int>(DialogBoxParam(DlgResourceLibrary(), "ExtSendDlg", owner, SendProc, 0));
    return r == IDOK ? kErrOk : kConnCancelled;
}

ErrCode ExtConnectDialog(HWND owner) {
    State state;
    State* previous = g_state;
    g_state = &state;
    // The connect the dialog makes records itself.
    Conn().menuAction = true;
    const int r = static_cast<int>(DialogBoxParam(DlgResourceLibrary(), "ExtConnectDlg", owner, Proc, 0));
    g_state = previous;
    return r == IDOK ? kErrOk : kConnCancelled;
}
