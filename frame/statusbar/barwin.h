// The status bar's window: a strip along the bottom of the frame that lays
// its panels out, paints them and passes clicks on. It decides nothing about
// what a panel shows: the program (statusbar.h) creates the panels, sets
// their texts or marks them, and the bar asks the program's text callback
// for a marked panel's text. Keeping that seam means the program's side
// never paints and the window never reads program state.
//
// Panels are appended in order; their ids are consecutive from 1. Panels
// stand left to right; a stretch panel takes what the others leave, and
// the panels after it are packed against the right edge.
#pragma once

#include <cstdint>

#include "platform/win.h"

constexpr const char* kStatusBarClass = "ZOVStatusBar";

// Style bits of a panel that the window reads.
constexpr uint16_t kBarStyleBitmap = 0x0002;
constexpr uint16_t kBarStyleStretch = 0x4000;

// What the text callback answers when the panel keeps the text it shows.
constexpr uint16_t kBarKeepText = 0x0800;
constexpr uint16_t kBarTextMax = 256;   // bytes of the callback's buffer

struct BarCallbacks {
    // The text of panel id into a buffer of kBarTextMax bytes (internal
    // character set): 0, or kBarKeepText.
    uint16_t (*text)(uint16_t id, char* buffer) = nullptr;
    void (*click)(uint16_t id) = nullptr;
    // The bar has painted (the program may check its place in the frame).
    void (*painted)() = nullptr;
    // What the program was doing when it asked for BarSettleLater is done.
    void (*settled)() = nullptr;
};

// Creates the bar as a child of the frame (hidden until placed); 0 when the
// window cannot be made.
HWND BarCreate(HWND frame, HINSTANCE instance, const BarCallbacks& callbacks);
void BarDestroy();
HWND BarWindow();
// Calls the settled callback once the messages queued so far have been
// handled (one call however often it is asked for meanwhile).
void BarSettleLater();
// The height the bar wants: its font's line and its frames.
int BarHeight();
// Moves the bar (and shows it).
void BarPlace(int x, int y, int width, int height);
// Width in pixels of a text (internal character set) in the bar's font.
int BarTextWidth(const char* text);

// Appends a panel; its id, 0 when no more fit.
uint16_t BarPanelAdd(uint16_t width, uint16_t style);
void BarPanelsClear();
uint16_t BarPanelCount();
// Sets the panel's text; it repaints only when the text changed.
void BarPanelText(uint16_t id, const char* text);
// Asks the text callback for the panel's text now.
void BarPanelMark(uint16_t id);
void BarPanelShow(uint16_t id, bool on);
bool BarPanelVisible(uint16_t id);
const char* BarPanelTextGet(uint16_t id);   // "" for an unknown id
// Where the panel stands in the bar's client area; false when it is
// hidden or unknown.
bool BarPanelRect(uint16_t id, RECT* out);
