// The window view record: each worksheet window's view options (grid, page
// breaks, frame, scroll bars, sheet tabs, drawings, zoom), the head of its
// selection list and the regions that show the selection highlight in each
// pane. A new view takes its options from [VIEW DEFAULTS] of the program's
// configuration file; the View Preferences command writes them back.
#pragma once

#include <cstdint>

#include "base/muldiv.h"
#include "core/errcode.h"
#include "platform/types.h"

struct SelEntry {
    uint32_t start = 0xFFFFFFFFu;   // all bits set: a free entry
    uint32_t end = 0xFFFFFFFFu;
};

// The selection list grows in chunks of eight entries; the head chunk lives
// in the view, the others are chained after it (display/select/selection.h).
constexpr int kSelChunkEntries = 8;
struct SelChunk {
    SelChunk* next = nullptr;
    SelChunk* previous = nullptr;
    SelEntry entries[kSelChunkEntries];
};

// Frame styles and ruler kinds.
constexpr uint8_t kFrameNone = 0;
constexpr uint8_t kFrameRuler = 3;
constexpr uint8_t kFrameStandard = 4;
constexpr uint8_t kViewGrid = 0x01;
constexpr uint8_t kViewPageBreaks = 0x02;
constexpr int kTabRecordSize = 126;

struct WindowView {
    SelChunk head;
    SelEntry* lastUsed = nullptr;    // null: the list is empty
    SelEntry* current = nullptr;
    uint16_t selectionFlags = 0;
    // A range is being extended from its start (the anchor) to the cell
    // pointer, by Shift with the movement keys or by a mouse drag.
    uint8_t extending = 0;
    HRGN highlight[3] = {};
    HRGN work[3] = {};
    uint8_t frameStyle = kFrameStandard;
    uint8_t viewBits = 0;
    uint8_t gridColour = 0;
    uint8_t scrollBars = 1;
    uint8_t sheetTabs = 1;
    uint8_t drawings = 1;
    uint16_t zoom = 100;
    uint16_t requestedZoom = 100;
    uint16_t frameKind = 0;
    uint16_t rulerAcross = 800;
    uint16_t rulerDown = 720;
    uint8_t tabRecords[2][kTabRecordSize] = {};
};

// What the View Preferences command hands over.
struct ViewDefaultsRecord {
    uint8_t gridOn = 1;
    uint8_t worksheetFrame = 4;
    uint8_t scrollBars = 1;
    uint8_t worksheetTabs = 1;
    uint8_t drawings = 1;
    uint8_t pageBreaks = 1;
    uint16_t gridColour = 95;
    uint16_t screenRatio = 87;
    uint16_t frameType = 0;
};

// Sets a view from the defaults. With create the regions are made (1 when
// one cannot be; those made stay for WindowViewFree) and the scroll-bar and
// tab switches are read; without, the switches are handed to the active
// window (which lays itself out again). 0 on success.
int WindowViewInit(WindowView* view, bool create);
void WindowViewFree(WindowView* view);
// The current view (the active window's), null when none.
WindowView* WindowViewCurrent();
void WindowViewCurrentSet(WindowView* view);
// Ruler steps of a frame kind (0..4; others as 0).
void FrameKindSteps(int kind, uint16_t* across, uint16_t* down);
ErrCode ViewDefaultsSave(const ViewDefaultsRecord& record);
// The view defaults as [VIEW DEFAULTS] keeps them, the built-in values for
// the keys it lacks.
ViewDefaultsRecord ViewDefaultsLoad();

// ---- style defaults ([STYLE DEFAULTS]) ----
struct StyleDefaults {
    char fontName[32] = {};
    int size = 0;
    int textColour = 255;
    int backgroundColour = 15;
    int useWindowsColours = 1;
    bool fontSaved = false;
};
ErrCode StyleDefaultsLoad();
// A 32-byte font name followed by up to three size digits.
ErrCode StyleDefaultsSave(const uint8_t record[35]);
const StyleDefaults& StyleDefaultsGet();

// ---- font mapping ----
// The font-mapping mode of the start-up: 0 none, 1 PostScript face names
// become TrueType ones, 2 the reverse. It picks which pair of the standard
// face texts the program takes for its sans-serif and serif faces.
int FontMapMode();
void FontMapModeSet(int mode);

