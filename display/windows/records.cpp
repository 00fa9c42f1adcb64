/*
 * Creates, lists, titles, paints and destroys the MDI child windows, and ties worksheet windows to
 * open files. SheetWindowOpen checks the limit, has SheetWindowCreate place and make the window,
 * takes a slot, registers the window and then sets up its display state. SheetWindowDestroy undoes
 * this, while SheetWindowGone cleans up after a window without sending it a destroy message. All
 * of them share one set of globals: the list of records, newest first, the slot table and the
 * pending record. SheetWindowServiceRun offers the same operations by number and checks the
 * records it is handed.
 */
#include "display/windows/records.h"

#include <algorithm>
#include <cstring>

#include "core/app/config.h"
#include "core/app/mainloop.h"
#include "core/app/restext.h"
#include "core/files/openfiles.h"
#include "core/text/tmbcs.h"
#include "display/panes/layouts.h"
#include "display/services/paneview.h"
#include "display/state/state.h"
#include "display/state/updates.h"
#include "display/tabs/tabs.h"
#include "display/views.h"
#include "display/views/windowview.h"
#include "model/views/fileviews.h"
#include "platform/kernel/system.h"
#include "platform/user/user.h"

namespace {

constexpr int kSlotsMax = 32;

// The list owns its records and count is its length, whatever their kind. The slots cover only
// windows made by SheetWindowOpen, and open is the number in use, so the two counts can differ.
struct Globals {
    SheetWindowRecord* newest = nullptr;
    int count = 0;
    // A record whose window is being created or destroyed. It is not in the list then, yet must
    // still be found.
    SheetWindowRecord* pending = nullptr;
    int limit = kSlotsMax;
    int slotFile[kSlotsMax];
    SheetWindowRecord* slotRecord[kSlotsMax] = {};
    int open = 0;
    int cascade = 1;
    // Style given to new worksheet windows; FirstWindowOpen changes it for the length of one call.
    uint32_t worksheetStyle = 0;
    char defaultTitle[80] = "Untitled";
    bool opening = false;
    Globals() {
        // File 0 is a real file, the one FirstWindowOpen shows, so a free slot needs -1.
        for (int& f : slotFile) f = -1;
    }
};
Globals g;

// The instance that owns the windows: the MDI client's.
HINSTANCE Owner() {
    HWND mdi = AppMdiClientWindow();
    return mdi ? static_cast<HINSTANCE>(GetWindowWord(mdi, GWW_HINSTANCE)) : 0;
}

void Unlink(SheetWindowRecord* r) {
    // Walking the links themselves lets the head be removed like any other record. The count drops
    // only if the record was found.
    for (SheetWindowRecord** at = &g.newest; *at; at = &(*at)->next)
        if (*at == r) {
            *at = r->next;
            --g.count;
            return;
        }
}

void FreeRecord(SheetWindowRecord* r) {
    // Deleting the view alone would leave its regions and chained selection chunks behind, so
    // WindowViewFree goes first.
    if (r->view) {
        WindowViewFree(r->view);
        delete r->view;
    }
    delete r;
}

}  // namespace

// Chooses class, style and position for a request; c is the cascade step, the caption height in
// SheetWindowCreate. Returns false only for an unknown kind.
bool SheetWindowPlace(const SheetWindowCreateRequest& q, int screenW, int screenH, int clientW, int clientH,
                      int c, WindowPlacement* out) {
    switch (q.kind) {
        case kKindWorksheet:
            out->className = kSheetClass;
            out->style = g.worksheetStyle;
            break;
        case kKindCallerClass:
            out->className = q.className;
            out->style = q.style;
            break;
        case kKindKeyEdit:
            out->className = kKeyEditClass;
            out->style = 0;
            break;
        default:
            return false;
    }
    // A client area under six steps either way is too small to measure by, so the size comes from
    // the screen instead.
    if (clientW < 6 * c || clientH < 6 * c) {
        out->x = out->y = c;
        out->cx = screenW * 3 / 4;
        out->cy = screenH / 2;
        return true;
    }
    if (q.kind != kKindWorksheet) {
        out->x = out->y = out->cx = out->cy = CW_USEDEFAULT;
        return true;
    }
    // Each worksheet window sits one step further in, until it would be less than half the screen
    // either way. With c 20, a 1000 by 700 client and a 1024 by 768 screen, step 15 leaves a
    // height of 380, below 384; the second attempt uses step 1, giving position 20, size 960 by
    // 660 and a next step of 2. Step 1 is accepted even if it is too small as well.
    int n = g.newest == nullptr ? 1 : g.cascade;
    for (int attempt = 0; attempt < 2; ++attempt) {
        out->x = out->y = n * c;
        out->cx = clientW - out->x - c;
        out->cy = clientH - out->y - c;
        g.cascade = n + 1;
        if (out->cx >= screenW / 2 && out->cy >= screenH / 2) break;
        n = 1;
    }
    return true;
}

// Returns a record that the list owns, or null with everything it allocated freed again.
SheetWindowRecord* SheetWindowCreate(const SheetWindowCreateRequest* q) {
    HWND mdi = AppMdiClientWindow();
    if (q == nullptr || mdi == 0) return nullptr;
    auto* r = new SheetWindowRecord{};
    r->kind = q->kind;
    if (q->withView) r->view = new WindowView{};
    r->createRoutine = q->kind == kKindCallerClass ? nullptr : q->createRoutine;
    r->noFirstActivation = q->activate == 0;

    RECT client{};
    GetClientRect(mdi, &client);
    WindowPlacement place;
    if (!SheetWindowPlace(*q, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), client.right,
                          client.bottom, GetSystemMetrics(SM_CYCAPTION), &place)) {
        FreeRecord(r);
        return nullptr;
    }
    MDICREATESTRUCT mcs;
    mcs.szClass = place.className;
    mcs.szTitle = q->title ? q->title : "";
    mcs.hOwner = Owner();
    mcs.x = place.x;
    mcs.y = place.y;
    mcs.cx = place.cx;
    mcs.cy = place.cy;
    mcs.style = static_cast<LONG>(place.style);
    // The window's messages during creation can reach the record through this, so kind, view and
    // createRoutine are already set.
    mcs.lParam = reinterpret_cast<LPARAM>(r);

    // Creating an MDI child normally activates it. For a request without activation the client is
    // hidden until the earlier child is active again; if the earlier child was maximized, drawing
    // is held back until the new one is maximized too. Both branches after the creation must undo
    // what was done here, even when it failed.
    HWND before = MdiActiveChild();
    bool beforeMax = before && (GetWindowLong(before, GWL_STYLE) & WS_MAXIMIZE);
    if (before) {
        if (!q->activate) {
            ShowWindow(mdi, SW_HIDE);
        } else if (beforeMax) {
            SendMessage(mdi, WM_SETREDRAW, FALSE, 0);
        }
    }
    HWND w = static_cast<HWND>(SendMessage(mdi, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    if (before) {
        if (!q->activate) {
            SendMessage(mdi, WM_MDIACTIVATE, before, 0);
            ShowWindow(mdi, SW_SHOWNOACTIVATE);
        } else if (beforeMax) {
            if (w) SendMessage(mdi, WM_MDIMAXIMIZE, w, 0);
            SendMessage(mdi, WM_SETREDRAW, TRUE, 0);
        }
    }
    SheetWindowPending(nullptr);
    // lParam went in as the record's address, so a zero here was put there during creation and
    // counts as a failure.
    if (w == 0 || mcs.lParam == 0) {
        FreeRecord(r);
        return nullptr;
    }
    if (before && !q->activate && !IsIconic(before)) {
        SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    } else if (q->activate && beforeMax) {
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
    }
    // Set only now, so messages sent during creation do not reach these routines. The record also
    // joins the list only after success.
    r->sizeRoutine = q->sizeRoutine;
    r->paintRoutine = q->paintRoutine;
    r->activateRoutine = q->activateRoutine;
    r->scrollRoutine = q->scrollRoutine;
    r->destroyRoutine = q->destroyRoutine;
    ++g.count;
    r->next = g.newest;
    g.newest = r;
    return r;
}

int SheetWindowDestroy(SheetWindowRecord* r) {
    if (!r) return 0;
    // The record leaves the list and its slot before the window is destroyed, and loses its size
    // and paint routines, so the messages of the destruction cannot resize or paint through it. It
    // is freed last, because those messages may still look it up.
    Unlink(r);
    r->sizeRoutine = nullptr;
    r->paintRoutine = nullptr;
    for (int i = 0; i < kSlotsMax; ++i)
        if (g.slotRecord[i] == r) {
            g.slotRecord[i] = nullptr;
            g.slotFile[i] = -1;
            --g.open;
        }
    HWND w = r->window;
    // Listed no more but still found while its messages run.
    SheetWindowPending(r);
    HWND mdi = AppMdiClientWindow();
    if (mdi && IsWindow(w)) SendMessage(mdi, WM_MDIDESTROY, w, 0);
    SheetWindowPending(nullptr);
    ViewWindowRemove(w);
    FreeRecord(r);
    return 1;
}

int SheetWindowActivate(SheetWindowRecord* r, int flags) {
    if (!r) return 0;
    HWND mdi = AppMdiClientWindow();
    // Bit 1 brings the window forward if it is not the active child; bit 2 also restores it from
    // an icon. Without bit 1 it only becomes the current window.
    if ((flags & 1) && MdiActiveChild() != r->window && mdi) {
        SendMessage(mdi, (flags & 2) && IsIconic(r->window) ? WM_MDIRESTORE : WM_MDIACTIVATE, r->window, 0);
    }
    WindowMakeCurrent(r);
    return 1;
}

SheetWindowRecord* SheetWindowActive() {
    HWND w = MdiActiveChild();
    return w ? SheetWindowRecordOf(w) : nullptr;
}

int SheetWindowCount() { return g.count; }

SheetWindowRecord* SheetWindowNext(SheetWindowRecord* r) {
    // Null starts the walk. With an empty list it yields the pending record, so a window being
    // created can be found before it is listed.
    if (r == nullptr) return g.newest ? g.newest : g.pending;
    return r->next;
}

void SheetWindowPending(SheetWindowRecord* r) { g.pending = r; }
SheetWindowRecord* SheetWindowPendingGet() { return g.pending; }

void SheetWindowGone(SheetWindowRecord* r) {
    // A pending record belongs to the create or destroy call in progress, which frees it; freeing
    // it here as well would free it twice. An unlisted pointer is only compared, not followed.
    if (!r || r == g.pending) return;
    bool listed = false;
    for (SheetWindowRecord* q = g.newest; q && !listed; q = q->next) listed = q == r;
    if (!listed) return;
    Unlink(r);
    for (int i = 0; i < kSlotsMax; ++i)
        if (g.slotRecord[i] == r) {
            g.slotRecord[i] = nullptr;
            g.slotFile[i] = -1;
            --g.open;
        }
    ViewWindowRemove(r->window);
    FreeRecord(r);
}

int SheetWindowTitleGet(SheetWindowRecord* r, char* buffer, int size) {
    if (!r || !buffer || size <= 0) return 0;
    // The text comes back in the Windows set, without the conversion that SheetWindowTitleSet
    // makes.
    return GetWindowText(r->window, buffer, size);
}

// The title comes in the program's character set; the window shows the
// Windows set (a file named with ø shows ø, not its two internal bytes).
int SheetWindowTitleSet(SheetWindowRecord* r, const char* text) {
    if (!r || !text) return 0;
    char converted[513];
    TmbcsToHost(text, converted, sizeof converted);
    SetWindowText(r->window, converted);
    return 1;
}

namespace {
// The title a window showing file n carries: the file's name with its
// extension once it has one, else the untitled title.
void FileTitle(FileId file, char* out, int size) {
    const char* path = FileGetPath(file);
    if (path == nullptr || path[0] == '\0' || FileNameText(file, out, 1, false, static_cast<uint16_t>(size)) <= 0) {
        std::strncpy(out, g.defaultTitle, static_cast<size_t>(size) - 1);
        out[size - 1] = '\0';
    }
}
}  // namespace

void SheetWindowTitleFollowFile() {
    SheetWindowsFollowFiles();
    for (SheetWindowRecord* r = g.newest; r; r = r->next) {
        if (r->kind != kKindWorksheet || r->window == 0) continue;
        // The current window names the file its active pane shows; the
        // others the file they were opened for.
        FileId file = r == WindowCurrent() ? FileCurrent() : static_cast<FileId>(ViewWindowFile(r->window));
        if (!FileIsOpenNumber(file)) continue;
        char wanted[256];
        FileTitle(file, wanted, sizeof wanted);
        char wantedShown[513];
        TmbcsToHost(wanted, wantedShown, sizeof wantedShown);
        char shown[513] = {};
        GetWindowText(r->window, shown, sizeof shown);
        // Both sides are in the Windows set here. SheetWindowTitleSet converts for itself, so it
        // gets the unconverted name, and an unchanged title is not set again.
        if (std::strcmp(shown, wantedShown) != 0) SheetWindowTitleSet(r, wanted);
    }
}

void SheetWindowsFollowFiles() {
    // A window whose file was closed goes with it; the last window stays,
    // since closing the last file leaves a new untitled one in it.
    for (int guard = 0; guard < kSlotsMax; ++guard) {
        // Destroying a window changes the list, so each pass removes one and starts over. The last
        // match wins, which is the oldest window: if three windows have all lost their files, two
        // passes leave the newest. The guard bounds the passes.
        SheetWindowRecord* gone = nullptr;
        int windows = 0;
        for (SheetWindowRecord* r = g.newest; r; r = r->next) {
            if (r->kind != kKindWorksheet) continue;
            ++windows;
            if (!FileIsOpenNumber(static_cast<FileId>(ViewWindowFile(r->window)))) gone = r;
        }
        if (gone == nullptr || windows <= 1) return;
        SheetWindowDestroy(gone);
    }
}

ErrCode FileWindowShow(FileId file) {
    if (!FileIsOpenNumber(file)) return kErrBadRef;
    SheetWindowsFollowFiles();
    HWND shown = WindowFindByFile(file);
    if (shown != 0) {
        SheetWindowRecord* r = SheetWindowRecordOf(shown);
        // Flags 3 bring the window forward and restore it if it is an icon.
        if (r != nullptr) SheetWindowActivate(r, 3);
        return kErrOk;
    }
    char title[256];
    FileTitle(file, title, sizeof title);
    if (ErrCode e = SheetWindowOpen(file, title)) return e;
    // What the file keeps for the window it is shown in (hidden sheets,
    // layout) goes to it now.
    FileWindowOpened(file);
    return kErrOk;
}

void WindowLimitSet(uint32_t version) {
    // GetVersion keeps the major number in the low byte and the minor in the next: 0x0003 is 3.0
    // and gives 16 windows, 0x0A03 is 3.10 and gives 32.
    int major = version & 0xFF;
    int minor = (version >> 8) & 0xFF;
    g.limit = major == 3 && minor < 10 ? 16 : kSlotsMax;
}

int WindowLimit() { return g.limit; }
int WorksheetWindowsOpen() { return g.open; }

void WindowSlotsInit() {
    char title[80] = {};
    // If the resource gives no text, the title held so far stays.
    if (ResTextCopy(kTextDefaultTitle, title, sizeof title) > 0) std::memcpy(g.defaultTitle, title, sizeof title);
    for (int i = 0; i < kSlotsMax; ++i) {
        g.slotFile[i] = -1;
        g.slotRecord[i] = nullptr;
    }
    g.open = 0;
}

void WindowGridSet(const SheetWindowRecord* r, WindowDisplayState* s) {
    int cw = r->children ? std::max(1, r->children->charWidth) : 8;
    int ch = r->children ? std::max(1, r->children->charHeight) : 16;
    // The cells of one pane lie below the column letters (one grid row) and
    // right of the row numbers (five characters); the grid adds the panel
    // lines above and its four frame columns at both sides.
    int rows = r->height / ch - 1;
    int columns = r->width / cw - 5;
    s->gridRows = static_cast<uint16_t>(std::max(rows, 2) + kPanelLines + 1);
    s->gridColumns = static_cast<uint16_t>(std::max(columns, 2) + 2 * kRowFrameColumns);
}

int SheetWindowSized(SheetWindowRecord* r) {
    if (!r || r->kind != kKindWorksheet) return 0;
    WindowDisplayState* s = ViewWindowState(r->window);
    if (s && r->children) {
        // The panes of another window are fitted in its own state.
        bool lend = r != WindowCurrent();
        if (lend) ViewWindowStateLend(r->window);
        WindowGridSet(r, s);
        PanesFitWindow();
        if (lend) ViewWindowStateReturn();
    }
    RECT client{};
    GetClientRect(r->window, &client);
    // The height goes before the width. The last argument is true when the window has no display
    // state, as while it is still being created.
    WindowChildrenLayout(r, client.bottom, client.right, true, s == nullptr);
    return 0;
}

ErrCode SheetWindowOpen(int file, const char* title) {
    if (g.open >= g.limit) return kErrWindowLimit;
    SheetWindowCreateRequest q;
    q.kind = kKindWorksheet;
    q.activate = 1;
    q.withView = true;
    q.title = title;
    q.paintRoutine = SheetWindowPaint;
    q.sizeRoutine = SheetWindowSized;
    g.opening = true;
    SheetWindowRecord* r = SheetWindowCreate(&q);
    g.opening = false;
    if (!r) return kErrMemFull;
    // The limit test above leaves a free slot below the limit. Slot and count are taken before the
    // registration, so that SheetWindowDestroy can give both back if it fails.
    for (int i = 0; i < g.limit; ++i)
        if (g.slotFile[i] < 0) {
            g.slotFile[i] = file;
            g.slotRecord[i] = r;
            break;
        }
    ++g.open;
    // Asked before the new window is registered and made current, so the answer concerns the
    // windows that were there before.
    bool first = ViewActiveSheetWindow() == 0;
    if (ViewWindowRegister(r->window, file) != kErrOk) {
        SheetWindowDestroy(r);
        return kErrMemFull;
    }
    WindowMakeCurrent(r);
    // The grid the window shows: its sheet area in characters, with the
    // panel lines above and the row-number frame at both sides.
    WindowDisplayState& s = DisplayStateLive();
    WindowGridSet(r, &s);
    s.paneCount = 1;
    s.file = static_cast<int16_t>(file);
    s.panes[0].flags |= kPaneInUse;
    // The pane starts on the file's own first sheet, not on the first
    // sheet of all: what is typed there goes into this file.
    int firstSheet = FileFirstSheet(static_cast<FileId>(file));
    if (firstSheet >= 0) s.panes[0].sheet = static_cast<uint16_t>(firstSheet);
    s.activePane = 0;
    PaneSetFullArea(0);
    s.viewFlags |= first ? kVfFirstWindow : kVfLaterWindow;
    s.horzPos = s.vertPos = kScrollPosUnknown;
    ViewRedrawRequest();
    return TabsNotify(17, 0, 0);
}

ErrCode FirstWindowOpen() {
    WindowLimitSet(GetVersion());
    // The maximized style is meant for the first window alone, so the old style is put back
    // whether or not the window opened. The slots are set up before the opening because that also
    // loads the default title passed to it.
    uint32_t style = g.worksheetStyle;
    if (IniGetInt("START UP", "FileMaximized", 0) != 0) g.worksheetStyle = WS_MAXIMIZE;
    WindowSlotsInit();
    ErrCode rc = SheetWindowOpen(0, g.defaultTitle);
    g.worksheetStyle = style;
    return rc;
}

int SheetWindowPaint(SheetWindowRecord* r) {
    if (!r) return 0;
    SheetWindowRecord* active = WindowCurrent();
    bool lend = r != active;
    // Another window paints with its own state and view options. Both are put back afterwards in
    // reverse order, or the current window would go on with the wrong ones.
    if (lend) ViewWindowStateLend(r->window);
    WindowView* view = WindowViewCurrent();
    if (r->view) WindowViewCurrentSet(r->view);
    SheetAreaPaintDefault(r, SheetAreaPaintDc(r));
    WindowViewCurrentSet(view);
    if (lend) ViewWindowStateReturn();
    return 0;
}

namespace {
// Records handed in by callers of the services (add-ins among them) are
// taken only when they are ours: listed, or the one being created.
bool KnownRecord(const SheetWindowRecord* r) {
    if (r == nullptr) return false;
    if (r == g.pending) return true;
    for (const SheetWindowRecord* q = g.newest; q; q = q->next)
        if (q == r) return true;
    return false;
}
}  // namespace

intptr_t SheetWindowServiceRun(int n, intptr_t a, intptr_t b) {
    auto* r = reinterpret_cast<SheetWindowRecord*>(a);
    // The first switch checks the records, the second does the work. Service 505 lets null through
    // because it starts the walk; 507 and 508 carry the record inside an argument block, so that
    // one is checked.
    switch (n) {
        case 501:
        case 502:
        case 506:
            if (!KnownRecord(r)) return 0;
            break;
        case 505:
            if (r != nullptr && !KnownRecord(r)) return 0;
            break;
        case 507:
        case 508: {
            auto* args = reinterpret_cast<SheetWindowTitleArgs*>(a);
            if (args == nullptr || !KnownRecord(args->record)) return 0;
            break;
        }
        default:
            break;
    }
    switch (n) {
        case 500: return reinterpret_cast<intptr_t>(SheetWindowCreate(reinterpret_cast<const SheetWindowCreateRequest*>(a)));
        case 501: return SheetWindowDestroy(r);
        case 502: return SheetWindowActivate(r, static_cast<int>(b));
        case 503: return reinterpret_cast<intptr_t>(SheetWindowActive());
        case 504: return SheetWindowCount();
        case 505: return reinterpret_cast<intptr_t>(SheetWindowNext(r));
        // Hands out an address inside the record, good only as long as the record lives.
        case 506: return r ? reinterpret_cast<intptr_t>(&r->kind) : 0;
        case 507: {
            auto* args = reinterpret_cast<SheetWindowTitleArgs*>(a);
            return args ? SheetWindowTitleGet(args->record, args->buffer, args->size) : 0;
        }
        case 508: {
            auto* args = reinterpret_cast<SheetWindowTitleArgs*>(a);
            return args ? SheetWindowTitleSet(args->record, args->buffer) : 0;
        }
        default: return 0;
    }
}

void SheetWindowsCloseAll() {
    while (g.newest) SheetWindowDestroy(g.newest);
    // Each destroy takes the head off the list, so the loop above ends. The slots and the cascade
    // then start afresh for the next window.
    WindowSlotsInit();
    g.cascade = 1;
}
