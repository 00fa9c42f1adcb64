// The status bar as the program sees it: which panels it has, what each one
// shows and when it is sent again. The bar window (barwin.h) paints; this
// module keeps the indicator word, the mode and message texts, the clock and
// date texts, the bar's on/off state in the configuration file, and the
// throttle that keeps a burst of cell-pointer moves from reading the
// selection's properties at every step: an update within the hold time of
// the last one only marks its panel, and the flush timer sends every marked
// panel at once. The mode and the indicators are not held back: they show
// each change as it happens.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/app/mainloop.h"
#include "core/errcode.h"
#include "platform/win.h"

// What the bar reads from the layers above the frame controls; app/ installs
// the table. A null slot has a quiet answer: a worksheet window, no text,
// no macro, nothing recorded.
struct StatusBarHooks {
    // The active window's kind: 0 worksheet, 1 chart, 2 drawing, 3 query,
    // 4 key-edit window, -1 none.
    int16_t (*windowKind)() = nullptr;
    // A property panel's text for the selection (subtype 0 number format,
    // 1 decimals, 2 style, 4 font face, 5 point size), into a buffer of
    // size bytes; *value receives the entry shown (-1 none), compared with
    // the panel's last one for the number format.
    void (*propertyText)(int subtype, char* buffer, size_t size, int16_t* value) = nullptr;
    // The cell under the pointer: 0 nothing to show, 1 protected on a
    // protected sheet, 2 not protected.
    int (*protectionState)() = nullptr;
    // Height of the selection's first row and the common width of its
    // columns (-1 when they differ).
    bool (*selectionSize)(int* height, int* width) = nullptr;
    int (*recorderRecording)() = nullptr;
    int (*macroRunning)() = nullptr;
};
void StatusBarHooksSet(const StatusBarHooks& hooks);
const StatusBarHooks& StatusBarHooksGet();

// Bits of the indicator word, in the order of their texts in the
// indicator panel (CALC, CIRC, macro recording, END, the two protection
// states, GROUP, ZOOM).
constexpr uint16_t kStatusIndUnprotected = 0x0001;
constexpr uint16_t kStatusIndProtected = 0x0002;
constexpr uint16_t kStatusIndCalc = 0x0004;
constexpr uint16_t kStatusIndCirc = 0x0008;
constexpr uint16_t kStatusIndZoom = 0x0010;
constexpr uint16_t kStatusIndGroup = 0x0020;
constexpr uint16_t kStatusIndEnd = 0x0040;
constexpr uint16_t kStatusIndRecording = 0x0100;

// The panels by role, for the frame and the tests.
enum StatusPanelRole : int {
    kStatusPanelNumberFormat,
    kStatusPanelDecimals,
    kStatusPanelStyle,
    kStatusPanelFont,
    kStatusPanelSize,
    kStatusPanelClock,        // date and time, or the selection's height and width
    kStatusPanelMessage,      // the shown status message
    kStatusPanelIndicators,
    kStatusPanelRangeText,    // shown and hidden by notification 605
    kStatusPanelCalcText,     // shown and hidden by notification 604
    kStatusPanelMode,
    kStatusPanelRoles
};
// The panel's id in the bar window, 0 when the bar is not built.
uint16_t StatusPanelIdOf(StatusPanelRole role);

// The frame's creation: reads [STATUS BAR] and, when the bar is on, makes
// its window. 0 or the error.
ErrCode StatusBarCreate(HWND frame, HINSTANCE instance);
// The frame's client area changed size: places the bar along its bottom
// (building the panels the first time) and answers the height it takes,
// 0 while the bar is off.
int StatusBarPlace(int clientWidth, int clientHeight);
// Switches the bar on or off; with persist the switch can be undone and the
// state is written to the configuration file.
constexpr uint16_t kUndoStatusBar = 97;
void StatusBarShow(bool on, bool persist);
bool StatusBarIsOn();
// At exit: the bar's resources go and its state is written.
void StatusBarClose();

// Brings every panel up to date (unforced updates go through the
// throttle); called after commands and by the flush timer.
ErrCode StatusBarRefresh(bool force);
// An indicator notification: type 604/605 show or hide the two text panels,
// 606 is a clock tick, 610-618 set (on) or clear bits of the indicator word.
void StatusIndicatorNotify(int type, bool on, int force, uint16_t bits);
// The mode indicator changed; with now the mode panel is sent at once.
void StatusModePanelRefresh(bool now);
// The next panel update waits for the flush timer.
void StatusBarDeferNext();
// WIN.INI's [intl] changed: the clock texts are read again.
void StatusBarIntlReset();
uint16_t StatusIndicatorWord();
// The flush timer's tick (tests drive it through the desktop clock).
void StatusPanelFlush();

// The date and time text of the clock panel with the [intl] settings.
struct StatusIntl {
    char sDate[5] = "/";
    int iDate = 0;
    int iTime = 0;
    char s1159[5] = "AM";
    char s2359[5] = "PM";
    char sTime[5] = ":";
};
void StatusDateTimeText(const StatusIntl& intl, const DosDateRecord& date, const DosTimeRecord& time, char* out,
                        size_t size);

// Everything back as before the start.
void StatusBarReset();
