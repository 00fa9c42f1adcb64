// The control panel's line stack. A prompt that shows on the panel while
// another one waits under it (an add-in's question over a key menu, a
// prompt over a typed entry) pushes a line of its own and pops it when it
// ends, so that the line under it shows again as it was. Each line holds a
// prompt (a message id or a text) and the text shown after it, with the
// caret; the panel paints the top line.
//
// Positions and widths are display units: the classic character grid
// counts one unit per character, the windowed panel counts pixels and
// measures with its font. The text of a line that does not fit is scrolled
// so that the caret stays in sight with room for one more character; an
// editable line on a panel that can grow wraps over several rows instead.
//
// Eight records are the deepest nesting the interaction reaches; a ninth
// push is refused with an error and nothing is written.
#pragma once

#include <cstdint>

#include "core/errcode.h"

constexpr int kPanelLineRecords = 8;
constexpr uint16_t kPanelRows = 3;
// A width of 255 reaches the panel's right edge.
constexpr uint16_t kPanelLineToEdge = 255;
constexpr uint16_t kPanelPromptMax = 256;
constexpr int kPanelWrapMax = 64;

// Flags of a line record.
constexpr uint8_t kLinePromptToDraw = 0x01;
constexpr uint8_t kLineTextToDraw = 0x02;
constexpr uint8_t kLineToErase = 0x04;
constexpr uint8_t kLineEditable = 0x08;
constexpr uint8_t kLineCallerRedraw = 0x10;

enum PanelPromptKind : uint8_t {
    kPanelPromptNone = 0,
    kPanelPromptTextId = 1,
    kPanelPromptText = 2,
};

struct PanelLineRecord {
    uint16_t column = 0;
    uint16_t row = 0;
    uint8_t promptKind = kPanelPromptNone;
    uint16_t promptId = 0;
    // A text prompt is copied, so the caller's buffer may go.
    char prompt[kPanelPromptMax] = {};
    // The text shown after the prompt (not owned; the caller keeps it while
    // the line is up) and its length in bytes.
    const char* text = nullptr;
    uint16_t length = 0;
    uint16_t firstShown = 0;
    int16_t firstChanged = -1;
    uint16_t promptWidth = 0;
    uint16_t available = 0;
    uint8_t flags = 0;
};

// How the panel that shows the lines measures. measure answers the width
// of a text's first bytes; null counts `unit` per character.
struct PanelLineMetrics {
    uint16_t width = 80;
    uint16_t unit = 1;
    uint16_t (*measure)(const char* text, uint16_t length) = nullptr;
    // Only the character grid grows to more rows; the windowed panel
    // scrolls its one line.
    bool canExpand = true;
};
void PanelLineMetricsSet(const PanelLineMetrics& metrics);
const PanelLineMetrics& PanelLineMetricsGet();

// Pushes a line whose prompt is a message (id 0: no prompt) or a text
// (TMBCS), at a grid position, `width` characters wide. 0, or 9218 when
// all eight records are in use.
ErrCode PanelLinePushId(uint16_t id, uint16_t column, uint16_t row, uint16_t width, bool editable);
ErrCode PanelLinePushText(const char* prompt, uint16_t column, uint16_t row, uint16_t width, bool editable);
// Pops the top line; with none up, an expanded panel collapses.
void PanelLinePop();
// Pops the line at `index` and every line above it: an owner whose line
// ended under others takes them along rather than leave its own up.
// Nothing when the index is not up.
void PanelLinesCutTo(int index);
// The top line's text and caret (-1 none); changed is the first byte that
// differs from what was drawn (-1 unknown). 9218 when no line is up.
ErrCode PanelLineSetText(const char* text, int16_t changed, int16_t caret);
// The whole text anew.
ErrCode PanelLineSetTextPtr(const char* text);
// Sends PanelLineSetText to another display of the text instead; answers
// the routine it replaces.
using PanelTextReplacement = ErrCode (*)(const char* text, int16_t changed, int16_t caret);
PanelTextReplacement PanelTextReplacementSet(PanelTextReplacement routine);

// Lays the changed lines out for painting: prompt widths, the first shown
// byte, wrapping, expanding. 0, also when no line is up.
ErrCode PanelLinesDraw();
// The caret to the wrapped row above (-1) or below (else): its new offset;
// -1 when the panel is not expanded, -2 when there is no such row.
int PanelCaretLineMove(int direction);
ErrCode PanelExpand();
ErrCode PanelCollapse();
bool PanelExpanded();
uint16_t PanelRowCount();

// -1 when no line is up, else the top's index.
int PanelLineCurrent();
const PanelLineRecord* PanelLineAt(int index);
const PanelLineRecord* PanelLineTop();
// The top line's prompt as shown (TMBCS), "" for none.
const char* PanelLinePromptText(const PanelLineRecord& line);
int16_t PanelCaret();
uint16_t PanelSelectionStart();
uint16_t PanelSelectionLength();
// The wrap table of the top editable line: how many rows, and where each
// starts.
int PanelWrapCount();
uint16_t PanelWrapStart(int row);

// Wraps a text (length bytes) into rows for the metrics: the first row
// `first` units wide, every other `width`; a row takes the whole characters
// that fit, at least one. Writes where each row starts (at most max rows)
// and answers how many rows there are (1 for an empty text).
int PanelTextWrap(const char* text, uint16_t length, uint32_t first, uint32_t width, uint16_t* starts, int max);

// Tests and start-up: no line up, the panel collapsed.
void PanelLinesReset();
