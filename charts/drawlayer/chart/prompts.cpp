/*
 * Runs the classic panel's keyboard dialogue as blocking loops that take one key at a time through
 * g_io, whose function slots are never null. PanelPrompt writes the text and stores the column
 * after it, and the echo of typed characters depends on that column. Number entry and the colour
 * picker keep their state in file-level variables, which stay readable after the loop ends and are
 * cleared when the next run starts. The PromptItem functions wrap these loops, or run small ones
 * of their own, and return 16-bit menu results.
 */
#include "charts/drawlayer/chart/prompts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/classic/glue.h"
#include "display/layer/fmtmodule.h"
#include "display/state/panelerr.h"

namespace {

constexpr int kPromptEnter = 3875;
constexpr int kPromptColour = 3861;
constexpr int kNumberBytes = 10;
constexpr int kGridColumns = 16;
constexpr int kGridRows = 14;
constexpr int kGridCells = kGridColumns * kGridRows;   // 224
constexpr int kPanelLines = 19;
constexpr int kPanelWidthChars = 80;
constexpr uint16_t kKeyPassedOver = 6282;

uint16_t DefaultKey() { return static_cast<uint16_t>(KeyReadTranslated() & 0xFFFF); }
void DefaultBeep() { BeepDefault(); }
void NoWrite(int, int, const char*) {}
void NoErase(int, int) {}
bool NoDirect() { return false; }

PanelPromptIo g_io{DefaultKey, DefaultBeep, NoWrite, NoErase, NoDirect};
int g_promptColumn = 0;
char g_number[kNumberBytes + 1] = {};
ColourPickerState g_picker;

uint16_t Key() { return g_io.key(); }
void Beep() { g_io.beep(); }

// A missing text becomes an empty string, because PanelPrompt takes its length and hands it to the
// writer.
const char* Text(int id) {
    const char* t = FmtText(id);
    return t != nullptr ? t : "";
}

// Erasing first removes the tail of a longer number after Backspace. Note that erase takes line
// then column, while write takes column then line.
void Echo() {
    g_io.erase(1, g_promptColumn);
    g_io.write(g_promptColumn, 1, g_number);
}

}  // namespace

// Each null slot falls back to its own default, so passing an empty PanelPromptIo restores the
// standard input and output.
void PanelPromptIoSet(const PanelPromptIo& io) {
    g_io = PanelPromptIo{io.key ? io.key : DefaultKey, io.beep ? io.beep : DefaultBeep,
                         io.write ? io.write : NoWrite, io.erase ? io.erase : NoErase,
                         io.directColour ? io.directColour : NoDirect};
}
const PanelPromptIo& PanelPromptIoGet() { return g_io; }

void PanelPrompt(int textId) {
    g_io.erase(1, 2);
    const char* t = textId != 0 ? Text(textId) : "";
    g_io.write(0, 1, t);
    // One blank separates prompt and input: a text of 5 characters gives column 6, an empty one
    // column 1.
    g_promptColumn = static_cast<int>(std::strlen(t)) + 1;
}
int PanelPromptColumn() { return g_promptColumn; }

int PanelPromptWait(int textId) {
    PanelPrompt(textId);
    return Key() == kPanelKeyEsc ? -2 : 0;
}

uint16_t PanelNumberEntry(int textId) {
    g_number[0] = 0;
    // With id 0 the column of the previous prompt stays in force, and the echo goes there.
    if (textId != 0) PanelPrompt(textId);
    for (;;) {
        const uint16_t k = Key();
        size_t n = std::strlen(g_number);
        // The range test relies on the four arrow keys being consecutive values; any arrow
        // discards what was typed.
        if (k >= kPanelKeyUp && k <= kPanelKeyRight) {
            g_number[0] = 0;
        } else if (k == kPanelKeyEnter || k == kPanelKeyEsc || k == kPanelKeySpace) {
            // Esc leaves the typed characters in the buffer too, so callers must look at the
            // returned key before they use PanelNumberText.
            return k;
        } else if (k == kPanelKeyBackspace) {
            if (n == 0) Beep();
            else g_number[n - 1] = 0;
        } else if ((k >= '0' && k <= '9') || k == ',' || k == ';') {
            // The tenth character goes to index 9 and its terminator to index 10, the last byte of
            // the buffer.
            if (n < kNumberBytes) {
                g_number[n] = static_cast<char>(k);
                g_number[n + 1] = 0;
            } else {
                Beep();
            }
        } else if (k != kKeyPassedOver) {
            Beep();
        }
        Echo();
    }
}

const char* PanelNumberText() { return g_number; }

// With flag 4 set, Esc and wrong keys are passed over silently; without it Esc returns -2 and
// wrong keys beep.
int PanelWaitEnter(int flags) {
    if (flags & 2) PanelPrompt(kPromptEnter);
    for (;;) {
        const uint16_t k = Key();
        if (k == kPanelKeyEnter) return 0;
        if (k == kPanelKeyEsc) {
            if (flags & 4) continue;
            return -2;
        }
        if ((flags & 4) == 0) Beep();
    }
}

int ColourIndexMap(int n) {
    // Masking would turn the markers -1 and -2 into the colours 255 and 254, so negatives leave
    // first.
    if (n < 0) return n;
    if (g_io.directColour()) return n == 255 ? -1 : n;
    // The grid's cells and typed numbers are the palette's own indices.
    return n & 0xFF;
}

const ColourPickerState& ColourPickerNow() { return g_picker; }

int ColourPicker(int current) {
    g_picker = ColourPickerState{};
    const int w = CharCellWidth(), h = CharCellHeight();
    g_picker.originX = 0;
    g_picker.originY = 3 * h;
    g_picker.cellWidth = (w * kPanelWidthChars) / kGridColumns;
    // Integer division may leave a strip unused: with 16-pixel characters, (304 - 48) / 14 gives
    // rows of 18 pixels and 4 left over.
    g_picker.rowHeight = (kPanelLines * h - 3 * h) / kGridRows;
    // A current colour of 20 puts the cursor on row 1, column 4; one that no cell maps to leaves
    // it on the first cell.
    for (int i = 0; i < kGridCells; ++i) {
        if (ColourIndexMap(i) == current) {
            g_picker.column = i % kGridColumns;
            g_picker.row = i / kGridColumns;
            break;
        }
    }
    g_io.erase(0, 0);
    int result = -2;
    for (;;) {
        char line[8];
        std::snprintf(line, sizeof line, "%-3s", g_picker.typed);
        PanelPrompt(kPromptColour);
        g_io.write(g_promptColumn, 1, line);
        const uint16_t k = Key();
        const size_t typed = std::strlen(g_picker.typed);
        // Adding the grid size before the remainder keeps it from going negative: up from row 0
        // gives 13.
        if (k == kPanelKeyUp) g_picker.row = (g_picker.row + kGridRows - 1) % kGridRows;
        else if (k == kPanelKeyDown) g_picker.row = (g_picker.row + 1) % kGridRows;
        else if (k == kPanelKeyLeft) g_picker.column = (g_picker.column + kGridColumns - 1) % kGridColumns;
        else if (k == kPanelKeyRight) g_picker.column = (g_picker.column + 1) % kGridColumns;
        else if (k == kPanelKeyEnd) g_picker.column = kGridColumns - 1, g_picker.row = kGridRows - 1;
        else if (k == kPanelKeyHome || k == 0) g_picker.column = 0, g_picker.row = 0;
        else if (k >= '0' && k <= '9') {
            if (typed >= 3) {
                Beep();
                continue;
            }
            g_picker.typed[typed] = static_cast<char>(k);
            g_picker.typed[typed + 1] = 0;
            const int value = std::atoi(g_picker.typed);
            // The number is checked after each digit, so a leading 0 is refused, and typing 225
            // stops at 22.
            if (!g_io.directColour() && (value < 1 || value > kGridCells)) {
                g_picker.typed[typed] = 0;
                Beep();
            }
        } else if (k == kPanelKeyBackspace) {
            if (typed > 0) g_picker.typed[typed - 1] = 0;
        } else if (k == kPanelKeyEnter) {
            // Typed numbers count from 1 and win over the cursor: 20 means cell 19.
            const int cell = typed > 0 ? std::atoi(g_picker.typed) - 1 : g_picker.row * kGridColumns + g_picker.column;
            result = cell == kGridColumns ? -1 : ColourIndexMap(cell);
            break;
        } else if (k == kPanelKeyEsc) {
            // The first Esc clears typed digits; with none typed it leaves the picker.
            if (typed > 0) {
                g_picker.typed[0] = 0;
                continue;
            }
            result = -2;
            break;
        } else {
            Beep();
        }
    }
    return result;
}

int16_t PromptItemColour(uintptr_t) { return static_cast<int16_t>(ColourPicker(255)); }
int16_t PromptItemColourOrZero(uintptr_t) { return ColourPicker(255) == -2 ? -2 : 0; }
int16_t PromptItemWaitEnter(uintptr_t) { return static_cast<int16_t>(PanelWaitEnter(2)); }

int16_t PromptItemSwallowArrows(uintptr_t) {
    PanelPrompt(3874);
    for (;;) {
        const uint16_t k = Key();
        if ((k >= kPanelKeyUp && k <= kPanelKeyRight) || k == kPanelKeySpace) continue;
        return k == kPanelKeyEsc ? -2 : 0;
    }
}

// Returns the accepted key itself rather than 0, and beeps at the others until one fits or Esc
// comes.
int16_t PromptItemKeyFilter(uintptr_t) {
    static const uint16_t kPass[] = {1, 2, 9, 15, 19, 20, 23, 26, 42, 43, 45, 46, 64, 6283, 6285};
    for (;;) {
        const uint16_t k = Key();
        if (k == kPanelKeyEsc) return -2;
        for (uint16_t p : kPass)
            if (p == k) return static_cast<int16_t>(k);
        Beep();
    }
}

int16_t PromptItemNone(uintptr_t) { return 0; }
