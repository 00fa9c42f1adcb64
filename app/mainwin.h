// The main windows: the resource library QZWHEAP.DLL, the program's window
// classes, the frame window with its MDI client, the client window
// ("QzrWClient") and the classic control-panel window ("QzrWDCP"), their
// window procedures, the shell services by number, the nested modal loop and
// the mail probe.
//
// Start-up reaches this through AppFrameOps (app/startup.h):
// AppInstallFrameOps (app/wiring.h) fills them with ResLibLoad,
// FrameShowInitial and FrameEnd.
// The frame procedure is also the receiver of the launcher's hand-over
// (message 1124), of dropped files, of the task wake-up message 2128 and of
// the frame timers 101 and 102.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "frame/keys/keycodes.h"
#include "platform/types.h"

constexpr const char* kResLibName = "qzwheap.dll";
constexpr const char* kClassFrame = "QzrWParent";
constexpr const char* kClassClient = "QzrWClient";
constexpr const char* kClassPanel = "QzrWDCP";
constexpr const char* kClassSheet = "QzrWSheet";
constexpr const char* kClassDdeClient = "QzrWDDEClient";
constexpr const char* kClassDdeServer = "QzrWDDEServer";
constexpr const char* kClassSheetArea = "QzrWSheetArea";
constexpr const char* kClassSplit = "QzrWSplit";
constexpr const char* kClassTab = "QzrWTab";
constexpr const char* kClassScrollBar = "QzrWScrollBar";
constexpr const char* kClassMdiClient = "QzrWMDIClient";

// Resources of the resource library used here.
constexpr uint16_t kResMenuFrame = 406;
constexpr uint16_t kResAccelFrame = 407;
constexpr uint16_t kResIconFrame = 202;
constexpr uint16_t kResIconSheet = 203;
constexpr uint16_t kResBmpCorner1 = 206;
constexpr uint16_t kResBmpCorner2 = 207;
constexpr uint16_t kResBmpCorner3 = 237;
constexpr uint16_t kResCursorTable5 = 5;
constexpr uint16_t kResDualAccel = 1134;
constexpr int kWindowMenuIndex = 9;        // the MDI window menu in menu 406
constexpr UINT kFirstMdiChildId = 901;

// Messages of the frame.
constexpr UINT kMsgHandOver = 1124;        // wParam: global atom of a path
constexpr UINT kMsgDdeSettings = 992;
constexpr UINT kMsgToolkitHelp = 2173;
constexpr int kHandOverMaxPath = 128;      // bytes of the atom's name read

// Accelerator commands with two meanings (RCDATA 1134).
constexpr UINT kDualAccelFirst = 775;
constexpr int kDualAccelCount = 17;

// Texts.
constexpr ResTextId kTextFrameCaption = 11520;
constexpr ResTextId kTextUnsavedQuery = 11521;
constexpr ResTextId kTextMacroWindowKeyword = 3752;

// Hooks of the host application record that the frame keeps. Each may be
// null: the frame then validates what it would have painted.
struct FrameHostHooks {
    void (*paint)(HWND frame);                                // frame WM_PAINT
    void (*clientPaint)(HWND client, HDC hdc, const RECT* area);  // layer mode
    void (*layerSize)(HWND client, int cx, int cy);
};

// Screen metrics read when the library is loaded.
struct FrameMetrics {
    int16_t screenCx, screenCy;
    int16_t captionCy;
    int16_t borderCx, borderCy;
    int16_t vscrollCx, hscrollCy;
    int16_t mousePresent;
};

// The layer mode (print preview and other full-window views).
struct FrameLayerMode {
    uint16_t active;
    uint16_t flags;            // what entering hid (kLayer... bits)
    char savedTitle[80];
    HWND trackerWindow;        // minimised on entry, restored on leaving
    HWND restoredSheet;        // a maximised sheet restored on entry
};
constexpr uint16_t kLayerHidePanelWindow = 0x0001;
constexpr uint16_t kLayerHideControls = 0x0002;
// Shell service 5 with this argument takes a view record instead of a
// title: the view's title, its three callbacks and four flag bytes. The
// frame calls repaint when the view's size changed (it needs a new
// picture), redraw when its window is to be painted, close when it ends.
constexpr intptr_t kLayerViewRecord = 0x8000;
struct LayerViewRecord {
    const char* title;
    void (*repaint)();
    void (*redraw)();
    void (*close)();
    uint8_t flags[4];
};

// The frame state: one block, zeroed when the resource library is loaded.
struct FrameState {
    HWND frame;
    HWND mdiClient;
    HWND client;
    HDC clientDC;
    HWND panel;                // "QzrWDCP"
    HDC panelDC;
    HDC displayIC;
    HDC memDC;
    HDC cornerDC;
    HBITMAP corners[3];        // 206, 207, 237
    HBITMAP cornerOld;
    HCURSOR arrow;
    int16_t cellCx, cellCy;    // character cell of the control-panel font
    int16_t gridCols, gridLines;
    uint16_t* grid;            // gridCols * gridLines cells: character | attribute << 8
    uint16_t minimisedAtStart;
    uint16_t active;           // AppIsActive
    FrameLayerMode layer;
    FrameMetrics metrics;
    HMENU menu;
    HACCEL accel;
    uint16_t recordMove;       // the user moves or sizes through the system menu
    uint16_t recordSize;
    RECT placement;            // the last normal position and size
};

// ---- Loading and tear-down -------------------------------------------------

// Loads the resource library, registers the classes, reads the metrics and
// creates the frame. hostRecord: a FrameHostHooks (or null). 1 on success,
// 0 on failure (start-up then ends with fatal 9343); on failure what was
// created is destroyed and the classes unregistered.
int ResLibLoad(void* hostRecord);
HINSTANCE ResLibHandle();
ErrCode FrameClassesRegister();
void FrameClassesUnregister();
ErrCode FrameCreate();
void FrameDestroy();
// The ladder's frame end: help, icon palette, menus, frame, classes,
// libraries (the resource library last), PostQuitMessage(0).
void FrameEnd();
// Shell service 12: the initial show ([START UP] Maximized).
void FrameShowInitial(int nCmdShow, int embedding);

// ---- Services --------------------------------------------------------------

LRESULT ShellService(int n, intptr_t a, intptr_t b);

// Shell service 8 (a points at it): the bar of the window gets the range 0 to
// maximum and the position. The window kScrollActiveView stands for the
// active view's window. The service answers the previous position, or 0 when
// there is no such window.
constexpr HWND kScrollActiveView = 0xFFFF;   // -1 in the record's word
struct ScrollBarRecord {
    HWND window;
    uint16_t bar;        // SB_HORZ or SB_VERT
    uint16_t maximum;
    uint16_t position;
};
FrameState* FrameStateGet();
uint16_t AppIsActive();
// The program is ready for a hand-over or a session end: the current toolkit
// window accepts input and the edit line is at its base level.
bool FrameProgramReady();
// A nested message loop for a modeless dialog used as a modal one; 0 when
// WM_QUIT arrived (it is posted again for the main loop), else 1.
int AppModalLoop(HWND dialog);
void AppModalLoopEnd();
// The program's directory as a DOS path with its trailing backslash; the
// length, 0 when it does not fit.
int AppModuleDir(char* buffer, int size);

// The mail system found by MailProbe.
struct MailRecord {
    char application[22];
    char entry[22];            // "SendMail"
    char program[165];
    uint16_t kind;             // 1 Folium, 2 wMail, 3 SMI, 4 MAPI, 0 none
};
uint16_t MailProbe();
const MailRecord& MailInfo();

// The dual accelerator command table (loaded on first use): the command and
// key code of entry id - 775; 0 on success, -1 out of memory, -4 no resource.
int DualAccelLoad();
bool DualAccelEntry(int index, uint16_t* command, KeyCode* keyCode);

// What the frame asks of the layers not built yet; each may be null.
struct FrameHooks {
    // The edit line takes this key code now; true when it consumed it.
    bool (*editLineTakesKey)(KeyCode keyCode);
    // Key translation of the frame controls for a key or character
    // message; true when handled.
    bool (*translateKey)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // The current file is an OLE server document (command 525 becomes 526).
    bool (*currentIsServerDoc)();
    // A command for the frame's own toolkit object (no MDI child active).
    LRESULT (*frameCommand)(HWND frame, WPARAM id, LPARAM lParam);
    // Realises the program's palette into the frame; true when colours
    // changed.
    bool (*realizePalette)(HWND frame);
    // Help for the current toolkit window (message 2173).
    void (*toolkitHelp)(WPARAM wParam, LPARAM lParam);
    // A macro is being recorded; the recorder takes a command text.
    bool (*macroRecording)();
    void (*recordMacroText)(const char* text);
    // Shell service 4: selects display font b into the context a.
    LRESULT (*selectDisplayFont)(HDC dc, int which);
    // Shell service 11: the sheet mouse service.
    LRESULT (*sheetMouse)(intptr_t a, intptr_t b);
    // The macro recorder's trace and key-edit window classes, registered
    // with the frame's classes (0: failure, the load fails) and unregistered
    // with them.
    int (*traceClassesRegister)();
    void (*traceClassesUnregister)();
    // A command of the Database menu's outside connections (623 to 625);
    // true when it ran.
    bool (*databaseCommand)(HWND frame, uint16_t id);
};
void FrameSetHooks(const FrameHooks& hooks);
// The tables as the frame holds them (the wiring's description reads them).
FrameHooks MainWinFrameHooks();
FrameHostHooks MainWinHostHooks();

// The error box's slots while the resource library is loaded: its strings,
// the frame as the owner, its dialogs 258 and 259 (-1 when none can be made).
int MainWinErrorString(uint16_t id, char* buffer, int size);
HWND MainWinErrorOwner();
int MainWinErrorDialog(uint16_t dialog, HWND owner, const char* text, bool hasHelp);

// Forgets everything (tests run several starts in one process).
void MainWinReset();
