// Internal state of the window manager, shared by its source files.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/kernel/handles.h"
#include "platform/screen/screen.h"
#include "platform/user/user.h"

namespace user {

struct WndClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = 0;
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH brush = 0;
    std::string menuName;
    WORD menuId = 0;  // when the menu is named by number
    ATOM atom = 0;
    bool system = false;
    std::vector<uint8_t> extra;
    HDC classDC = 0;
    int windows = 0;  // windows alive of this class
};

struct MdiClientData {
    HMENU windowMenu = 0;
    UINT firstChild = 0;
    HWND active = 0;
    bool maximized = false;
    HMENU frameMenu = 0;
    std::vector<HWND> children;  // in creation order (ids firstChild + index)
    int cascadeStep = 0;
    int windowMenuItems = 0;  // items we appended to the window menu
    // While a child is maximised: the frame's menu bar holds its system-menu
    // box and a restore button, and the frame's title names it.
    HMENU decoratedMenu = 0;
    HWND decoratedChild = 0;
    std::string frameTitle;     // the frame's own title while it is extended
    bool titleDecorated = false;
};

// Range and thumb position of one of a window's own scroll bars.
struct ScrollState {
    int min = 0;
    int max = 100;
    int pos = 0;
};

struct Window {
    HWND hwnd = 0;
    WndClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string title;
    HWND parent = 0;  // the desktop for top-level windows
    HWND owner = 0;
    std::vector<HWND> children;  // top of the z-order first
    RECT window{};               // desktop coordinates
    RECT client{};               // desktop coordinates
    RECT normal{};               // restored position (parent client coordinates)
    bool normalValid = false;
    UINT id = 0;                 // child id
    HMENU menu = 0;              // menu bar of a top-level window
    int menuRows = 0;            // rows of the menu bar when the client area was set
    HMENU sysMenu = 0;
    HINSTANCE instance = 0;
    std::vector<uint8_t> extra;
    RECT update{};               // client coordinates; empty when valid
    bool erase = false;
    bool ncDirty = false;
    bool painting = false;
    bool destroying = false;
    bool created = false;        // WM_NCCREATE answered
    bool activeFrame = false;    // caption drawn active
    bool acceptFiles = false;
    HDC ownDC = 0;
    MdiClientData* mdi = nullptr;
    bool mdiChild = false;
    // A window of another process, reached through ipc.
    bool remote = false;
    int32_t remotePid = 0;
    uint16_t remoteHwnd = 0;
    ScrollState scroll[2];       // SB_HORZ, SB_VERT
};

Window* W(HWND hwnd);       // nullptr for 0, stale or remote handles
Window* WAny(HWND hwnd);    // also remote proxies
HWND Desktop();
// True for a vertical scroll-bar control (of the system class or one made
// from it).
bool IsVerticalScrollBarControl(HWND hwnd);
bool IsTopLevel(const Window* w);
HWND TopLevelOf(HWND hwnd);
// The top-level windows alive now, top of the z-order first (what
// EnumWindows visits), taken before the caller changes any of them.
std::vector<HWND> TopLevelWindows();
bool Visible(const Window* w);  // visible with every ancestor

// Geometry helpers.
RECT Intersect(const RECT& a, const RECT& b);
RECT Union(const RECT& a, const RECT& b);
bool Empty(const RECT& r);
RECT Offset(RECT r, int dx, int dy);
bool Contains(const RECT& r, int x, int y);

// Non-client metrics of a window by style.
int FrameWidth(DWORD style, DWORD exStyle);
bool HasCaption(DWORD style);
bool HasMenuBar(const Window* w);
RECT CaptionRect(const Window* w);  // desktop coordinates, empty if none
RECT MenuBarRect(const Window* w);  // desktop coordinates, empty if none
void RecalcClient(Window* w);       // by WM_NCCALCSIZE
void OffsetTree(Window* w, int dx, int dy);

// The desktop's bound window: the first top-level window with a caption
// shown fills the Linux window; the window manager draws its caption, frame
// and boxes, and its state, size and closing are the Linux window's.
HWND BoundWindow();
bool IsBound(const Window* w);
// Its non-client metrics: no frame and no caption of our own.
int NcFrameWidth(const Window* w);
bool NcHasCaption(const Window* w);
// A top-level window is about to be shown: the first fitting one binds.
void BindOnShow(Window* w);
// ShowWindow's change of state of the bound window, asked of the Linux
// window; false when cmd is not a change of state.
bool BoundShowState(Window* w, int cmd);
// A move or size of the bound window by the program goes to the Linux
// window; answers the flags left for SetWindowPos to apply itself.
UINT BoundSetWindowPos(int x, int y, int cx, int cy, UINT flags);
// True while the binding itself places the bound window.
bool BoundPlacing();
// The Linux window's title: the bound window's, or the text the program
// shows over its caption; nullptr when nothing is bound.
const char* BoundTitle();
void BoundFollowDesktop(int width, int height);
void BoundFollowState(ScreenWindowState state);
// The user closed the Linux window; false when no window is bound.
bool BoundClose();
void BoundHidden(Window* w);
void BoundGone(HWND hwnd);
void ResetBinding();

// Painting.
void InvalidateDesktopRect(const RECT& r);  // everything under r
void InvalidateWindowArea(Window* w, bool nc);
void MarkDirtyScreen(const RECT& r);
void FlushScreen();
void PaintNonClient(Window* w);
bool FindPaintWindow(HWND filter, HWND* out);
void SendPaintMessages(HWND hwnd);
void ReleaseWindowDCs(Window* w);
RECT VisibleClip(const Window* w, bool client);
HDC MakeWindowDC(Window* w, bool client, const RECT* extraClip, RECT* clipOut = nullptr);
void ExcludeOverlaps(HDC hdc, const Window* w, const RECT& origin);
void DrawMenuBarInto(Window* w, HDC hdc, const RECT& bar);

// Messages.
void QueueInputFromScreen();
void PostInternal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void RemoveMessagesFor(HWND hwnd);
bool TimerDue(HWND filter, UINT first, UINT last, MSG* out, bool remove);
void KillTimersOf(HWND hwnd);
int NextTimerWait();

// Focus and activation.
void ActivateWindow(HWND hwnd, UINT how);
void OnWindowGone(HWND hwnd);
void UpdateScreenTitle();

// Menus.
// Items a maximised MDI child puts into its frame's menu bar.
constexpr uint8_t MDI_ITEM_SYSBOX = 1;   // the child's system menu
constexpr uint8_t MDI_ITEM_RESTORE = 2;  // the restore button
struct MenuItem {
    UINT flags = 0;
    UINT id = 0;
    HMENU popup = 0;
    std::string text;
    uint8_t mdiItem = 0;
};
struct Menu {
    bool popupKind = false;
    std::vector<MenuItem> items;
    HWND bar = 0;       // the window whose menu bar this is
    HWND sysOwner = 0;  // the window whose system menu this is
};
Menu* M(HMENU menu);
bool MenuTrackingKey(UINT msg, WPARAM vk, uint8_t ch);
// kind: 0 move, 1 down, 2 up; button: SCREEN_BUTTON_LEFT/RIGHT/MIDDLE.
bool MenuTrackingMouse(UINT kind, int button, int x, int y);
bool MenuActive();
void MenuStartKeyboard(HWND hwnd, uint8_t ch, bool sysMenu);
void MenuStartMouse(HWND hwnd, int x, int y);
void MenuCancel();
// Closes the open menu when the menu is one of its levels.
void MenuCloseIfOpen(HMENU menu);
int MenuBarHitItem(Window* w, int x, int y);
// Rows the window's menu bar takes at the given window width (at least 1).
int MenuBarRows(const Window* w, int windowWidth);
void MenuDestroyAll();
void MenuWindowGone(HWND hwnd);
HMENU BuildSystemMenu(Window* w);
// Puts a maximised MDI child's system-menu box first and the restore
// button last into a menu bar, or takes them out again.
void MenuAddMdiItems(HMENU bar, HMENU childSysMenu);
void MenuRemoveMdiItems(HMENU bar);
bool MenuHasMdiItems(HMENU bar, HMENU childSysMenu);
// kind: MDI_ITEM_SYSBOX or MDI_ITEM_RESTORE; r in the DC's coordinates.
void DrawMdiBarItem(HDC hdc, const RECT& r, uint8_t kind, bool pressed);

// Drag of a caption by the mouse.
bool DragTrackingMouse(UINT kind, int x, int y);
bool DragTrackingKey(UINT msg, WPARAM vk);  // moving or sizing by the keyboard
void DragStart(HWND hwnd, int x, int y);

// MDI.
LRESULT MdiClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void MdiChildDestroyed(Window* child);
// An MDI child that was hidden while active hands the activation to the
// topmost child still shown (none: it stays the active one).
void MdiChildHidden(Window* child);
// A hidden window loses its maximised state and takes back the place it
// had before, without being shown.
void RestoreUnshown(Window* w);
// Brings the frame's menu bar and title up to date with the maximised child.
void MdiSyncMaximized(HWND client);
void RegisterSystemClasses();

// Keyboard.
struct KeyboardState {
    BYTE keys[256] = {};       // as the messages taken so far show them
    BYTE asyncKeys[256] = {};  // as the input that has arrived shows them
    uint8_t keyChar[256] = {};  // the character of each key's key-down taken last
    // The characters of key-downs queued but not yet taken, oldest first:
    // input may be queued well ahead of the program reading it.
    std::deque<std::pair<uint16_t, uint8_t>> pendingChars;
    bool altTyped = false;     // the Alt held down has typed an AltGr character
};
KeyboardState& Kbd();
void ResetKeyboardState();  // keys up and untoggled
void SetKeyDown(uint16_t vk, bool down, bool async);
bool KeyIsDown(uint16_t vk);
uint8_t CharOfKey(uint16_t vk, bool shift, bool ctrl, bool caps);
// A key-down message queued with the character the desktop gave it; the
// character becomes the key's own when that message is taken.
void RememberKeyChar(uint16_t vk, uint8_t ch);
void KeyDownTaken(uint16_t vk);
uint8_t TakeKeyChar(uint16_t vk);
uint8_t Upper1252(uint8_t c);
// The mnemonic character of a label ("&x"), upper case; "&&" stands for a
// plain "&". 0 when the label has none.
uint8_t MnemonicOf(const char* text);

// Hooks.
bool CallMsgFilterHooks(MSG* msg, int code);
void CallGetMessageHooks(MSG* msg);
void ResetHooks();

// Cursors and icons.
void ApplyCursor();
void SetCursorInternal(HCURSOR c);
HCURSOR StandardCursor(WORD idc);
HICON StandardIcon(WORD idi);
void ResetCursorTable();
// The message-box icon of the given MB_ICON kind, 32 x 32 at x, y.
void DrawIconShape(HDC hdc, UINT icon, int x, int y);

// Colours as pixels of the desktop (0x00RRGGBB).
uint32_t Pixel(COLORREF c);
void FillDesktop(const RECT& r, COLORREF c, const RECT& clip);
// Draws text with the system font into hdc (window DC).
void DrawTextIn(HDC hdc, const char* text, RECT r, UINT format, COLORREF color);

// IPC.
void IpcInit();
int IpcFd();
void IpcPumpNow();
// The display's clipboard: its connection for the message wait, and what
// arrived on it.
int ClipboardFd();
void ClipboardPumpNow();
// Waits for input, a message of another process or the display's clipboard
// (up to timeoutMs, -1 without limit).
void WaitForInput(int timeoutMs);
void IpcRegisterTopLevel(Window* w);
void IpcUnregisterTopLevel(Window* w);
bool IpcFindRemote(LPCSTR cls, LPCSTR title, HWND* out);
bool IpcPostRemote(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);
void IpcBroadcastMessage(UINT msg, WPARAM wParam, LPARAM lParam);
// The published IPC_WINDOW_ state of a proxy's window; false when gone.
bool IpcRemoteState(const Window* w, uint16_t* state);
// Asks the proxy's process to bring its window to the front.
bool IpcActivateRemote(const Window* w);
// Proxies of the top-level windows of the user's other processes, in the
// order their registry lists them.
std::vector<HWND> IpcRemoteTopLevels();
// The title a proxy's window registered, as GetWindowText answers it; -1
// when that window is gone.
int IpcRemoteTitle(const Window* w, char* buffer, int size);

// Dialogs and controls.
void RegisterControlClasses();
void RegisterDialogClass();
// Modal loops (dialogs, message boxes) out of input: the test's idle hook
// on the headless desktop (once per idle spell), then a wait for input.
// WaitForModalInput answers false when a headless loop has waited long
// enough in all (*waited, in milliseconds) and must give up: it is then
// counted as abandoned. CallModalIdleHook answers true when a test's hook
// had its turn, after which the loop counts its waiting afresh.
bool CallModalIdleHook(HWND win);
bool WaitForModalInput(uint32_t* waited);
// Message boxes shown on the headless desktop, recorded for tests: the
// index of the record, then the answer the box ended with.
size_t RecordMessageBox(const char* caption, const char* text, UINT style);
void RecordMessageBoxAnswer(size_t index, int answer);
// A click of a button control: auto check boxes and radio buttons change
// their state, then the parent is told BN_CLICKED.
void ButtonClick(HWND hwnd);

// Classes.
ATOM RegisterClassInternal(const WNDCLASS* wc, bool system);
WndClass* FindClass(LPCSTR name, HINSTANCE instance, bool anyInstance);
// Names compared as class names are: letter case ignored.
bool NameEq(const std::string& a, LPCSTR b);
// Little-endian values of `size` bytes in the extra bytes of a class or a
// window: 0 is read and nothing written where they do not lie wholly inside.
uint32_t ReadExtra(const std::vector<uint8_t>& extra, int index, int size);
bool WriteExtra(std::vector<uint8_t>& extra, int index, int size, uint32_t value);
// Forgets the program's classes that no window uses (system ones stay).
void ResetClasses();

// Windows.
void EnsureDesktop();
HWND ProxyFor(int32_t pid, uint16_t remoteHwnd);
void ResetWindows();
void FreeGraveyard();
void DesktopResized(int width, int height);
// Files dropped on the desktop become WM_DROPFILES for the window under the
// point that accepts them.
void DropInput(const ScreenEvent& e);
void ResetDrops();
HWND FocusWindow();

void ResetFocusState();
void ResetQueue();
void SetAltAlone(bool v);
bool AltAlone();
int DispatchDepth();
void BeginIdleRound();
void EndIdleRound();
int HitTest(const Window* w, int x, int y);
RECT DefaultClient(const Window* w, const RECT& win);
UINT GlobalAtomFor(LPCSTR name);  // 0 when there is no global atom table
void ResetMenus();

// Sent-message depth (InSendMessage).
extern int g_sendDepth;
extern HTASK g_task;

// Directory listings (LB_DIR, CB_DIR): the entries a path pattern and the
// DDL_ attributes give, and adding them to a list with its add message;
// answers the index of the last entry added, or `error`.
std::vector<std::string> DirListEntries(const char* spec, UINT attributes);
LRESULT DirListFill(HWND list, UINT addMessage, UINT attributes, const char* spec, LRESULT error);

}  // namespace user
