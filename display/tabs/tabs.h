// Sheet tabs. Every worksheet window has two tab strips (class "QzrWTab")
// along its top edge: strip 0 belongs to pane 0, strip 1 to pane 1 and is
// in use only while the window is split. A strip shows one tab for every
// sheet of the window's file, the new-sheet label and the place of its
// scroll button at the right end; the tab of the sheet its pane shows is
// drawn raised. Whatever changes the sheets or the pane shown tells the
// strips through TabsNotify with a request code; the requests pile up in
// the strip and the next paint pass acts on them and clears them.
//
// Entries are remeasured (request 0x0001) from the sheets of the file; each
// remembers where it was last drawn, which is what a click is tested
// against. The tabs scroll left by a pixel offset; what lies beyond the
// right limit (the strip's right end less the reserve) is the overflow.
#pragma once

#include <cstdint>
#include <vector>

#include "base/addr.h"
#include "core/errcode.h"
#include "platform/types.h"

struct SheetWindowRecord;

constexpr const char* kTabClass = "QzrWTab";
// Sent to a strip by its scroll button: wParam direction (1 towards the
// first tab, 2 towards the last), lParam bit 2 all the way.
constexpr UINT kMsgTabScroll = 2108;

// Request bits of a strip.
constexpr uint16_t kTabReqMeasure = 0x0001;
constexpr uint16_t kTabReqPaintUpdate = 0x0008;
constexpr uint16_t kTabReqWhole = 0x0010;
constexpr uint16_t kTabReqValidate = 0x0040;
constexpr uint16_t kTabReqMarks = 0x0400;
constexpr uint16_t kTabReqUpdate = 0x1000;

// The recorder's lines of the tabs: a click (3802), a Shift-click (3797,
// or 3800 over several ranges), a rename (3901) and a new sheet (3981 with
// the keyword 7175 and a count of 1).
constexpr int kMacroSelect = 3797;
constexpr int kMacroCollectionReplace = 3800;
constexpr int kMacroSelectQuiet = 3802;
constexpr int kMacroSheetName = 3901;
constexpr int kMacroSheetInsert = 3981;
constexpr int kKeywordSheetAfter = 7175;

constexpr uint8_t kTabKindFree = 0;
constexpr uint8_t kTabKindButton = 1;
constexpr uint8_t kTabKindLabel = 2;
constexpr uint8_t kTabKindSheet = 4;
constexpr uint8_t kTabNoSheet = 255;

struct TabEntry {
    uint8_t sheet = kTabNoSheet;
    uint8_t kind = kTabKindFree;
    uint16_t width = 0;
    RECT rect{};   // where last drawn; left = right = 0 when scrolled out of sight
};

struct TabStrip {
    uint16_t requests = 0;
    HWND window = 0;
    HWND button = 0;
    int16_t offset = 0;     // pixels the tabs are scrolled to the left
    int16_t overflow = 0;   // pixels of tabs hidden beyond the right limit
    uint16_t buttonDisabled = 1;
    RECT buttonRect{};      // x, y, width, height within the strip
    RECT strip{};           // (0, 0, width, T); all zero while not in use
    int16_t drawnSheet = -1;   // the sheet whose tab was last drawn raised
    uint32_t labelsDrawn = 0;  // digest of the names and colours last measured
    uint32_t marksDrawn = 0;   // digest of the ranges the marks last showed
    std::vector<TabEntry> entries;
};

// Program-wide tab metrics, made from the tab font when the first strip is
// created (all in pixels).
struct TabMetrics {
    int h = 0;   // text height
    int T = 0;   // strip height
    int p = 0;   // slant of a tab's side, and the label's side margin
    int b = 0;   // baseline inset above the strip's bottom
    int r = 0;   // space above a tab's text
    int m = 0;   // least text width
    int s = 0;   // scroll button size
    int W = 0;   // new-sheet label width (the caption's extent is not cut to a byte)
    int R = 0;   // right-end reserve no tab covers
    bool ready = false;
};

// The tab-scroll button at a strip's right end: an owner-drawn button of
// the frame controls ("ZovODPButton") cut along its diagonal, with the
// faces 225 (upper-left half pressed), 226 and 227 (lower-right half
// pressed). It reports a press to the strip with message 2108: the
// upper-left half scrolls towards the first tab, the lower-right towards
// the last, repeating while held; with Ctrl all the way.
constexpr int kIdTabScrollButton = 1;
constexpr uint16_t kTabScrollFaceFirst = 225;

bool TabClassRegister(HINSTANCE instance);
// Creates a strip's scroll button, disabled (0 when it cannot be made).
HWND TabScrollButtonCreate(HWND strip);
LRESULT TabWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Makes a freshly created strip window answer as a strip (the class may
// have been registered with a plain procedure) and the tab metrics ready.
void TabStripAttach(HWND strip);

const TabMetrics& TabMetricsGet();
HFONT TabFont();            // 0 before the first strip exists
int TabStripHeight();       // T (0 before the metrics are made)

// The strips of a worksheet window (null for another window or index).
TabStrip* TabStripOf(SheetWindowRecord* record, int index);
// Places a strip's scroll button at its right end.
void TabButtonPlace(TabStrip* strip);

// Paints both strips of a window as their requests say; 0 or 9218.
ErrCode TabsPaint(SheetWindowRecord* record);
ErrCode TabsMeasure(SheetWindowRecord* record, int index, HDC dc);
// The sheet's tab entry and its left edge (the widths of the tabs before
// it less the scroll offset); null when the strip has no tab for it.
TabEntry* TabEntryFind(TabStrip* strip, int sheet, int* x);
// Scrolls the tabs one step (or all the way with options bit 2) towards
// the first (direction 1) or the last tab (direction 2).
int TabsScroll(SheetWindowRecord* record, int index, int direction, int options);
// A notification to every worksheet window's strips (requests 1, 16, 17,
// 1024; 128, 144, 2048 for a sheet a; 64 and 4096 select a's tab and
// repaint b's); the last paint pass's answer.
ErrCode TabsNotify(int request, int a, int b);
// The strips of every worksheet window catch up with what their panes show
// and with the sheets of their files, where no notification told them
// (sheet keys, sheets added or removed); run at idle.
void TabsFollowPanes();
// The mouse on a strip; the error code (0 none).
ErrCode TabMouse(HWND strip, UINT msg, WPARAM keys, int x, int y);

// Renames a sheet (-1: the active pane's) as the in-place edit over its tab
// ends: with apply a text names it (a name another sheet of the file has,
// or sheet letters, are refused with 9451), an empty one takes the name
// away; the strips measure the tab again either way. 1, or 0 after an
// error, which is shown in the panel unless options bit 1 is set.
int SheetRename(bool apply, const char* name, int sheet, int options);

// A sheet's label: its own name when it has one (answer 1), else its
// letters within its file (A to Z, then AA, AB ...; answer 0).
int SheetLabelText(int sheet, char* buffer, int size);

// The range marks: a black line above the tabs of every selected range
// that spans several sheets (and, while pointing with an anchor, of the
// range pointed at), drawn into a strip's device context after its tabs.
// Erase draws the lines of the current window's strips back in grey.
void TabRangeMarksDraw(HDC dc, SheetWindowRecord* record, int index);
void TabRangeMarksErase();

// A click on a sheet's tab while a field or the edit line takes a pointed
// reference: the cell's address (relative to the reference base) goes to
// the toolkit as typed text, and Enter follows unless the cell is being
// edited in place. With Ctrl (keys MK_CONTROL) the text is added to what
// the field holds.
void TabClickReference(CellAddr cell, WPARAM keys);

// The routines the outside drag library calls while an OLE drag passes
// over the strips. OLETABFORWARD hit-tests a strip at a point (strip
// coordinates): *out gets the entry's far address (0 over none); hovering
// on one entry for the drag delay + 270 ms clicks it. Answers 1 when the
// point lies on an entry. OLE2INITIALIZETABSCROLL marks the start (flag 1,
// one new sheet may be inserted) and the end (0) of a drag; answers the
// flag. OLE2TABSCROLL scrolls the tabs one step towards the half of the
// scroll button under the point (button coordinates), at most once per
// drag delay + 150 ms; answers 1 when it scrolled.
int OLETABFORWARD(HWND strip, POINT point, uint32_t* out);
int OLE2INITIALIZETABSCROLL(HWND window, int flag, uint32_t object);
int OLE2TABSCROLL(HWND button, POINT point);
// The drag delay (ms) the hover timing adds, from WIN.INI
// [windows] DragScrollDelay; tests set it.
void TabDragDelaySet(int ms);
