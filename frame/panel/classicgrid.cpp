/*
 * Writes, erases and reads 16-bit character cells in a buffer borrowed from the installed hooks.
 * Each access to the cells asks the cells hook for the buffer and its size again, clips to that
 * size, and reports written lines through the changed hook. Hooks, cursor, text attribute and glue
 * flag share one state, so the cursor has to be placed before a text, attribute or fill call. Text
 * writes move the cursor on; attribute and fill calls leave it where it was.
 */
#include "frame/panel/classicgrid.h"

#include <cstring>

#include "core/text/tmbcs.h"

namespace {

struct GridState {
    ClassicGridHooks hooks;
    uint8_t glue = 0;
    int column = 0;
    int line = 0;
    uint16_t attribute = 0;
};
GridState g;

// A missing hook, a null buffer or a size of zero or less all end as null with both sizes 0, so
// callers test only the pointer. The result is fetched for one operation and not kept, since the
// hook may answer differently next time.
uint16_t* Cells(int* columns, int* lines) {
    *columns = 0;
    *lines = 0;
    if (g.hooks.cells == nullptr) return nullptr;
    uint16_t* cells = g.hooks.cells(columns, lines);
    if (cells == nullptr || *columns <= 0 || *lines <= 0) {
        *columns = 0;
        *lines = 0;
        return nullptr;
    }
    return cells;
}

void Changed(int first, int count) {
    if (g.hooks.changed != nullptr && count > 0) g.hooks.changed(first, count);
}

}  // namespace

// Only the hooks are replaced; cursor, attribute and glue flag stay. ClassicGridHooksGet returns a
// reference to the live hooks, so copy them before setting others if they are to be put back.
void ClassicGridHooksSet(const ClassicGridHooks& hooks) { g.hooks = hooks; }
const ClassicGridHooks& ClassicGridHooksGet() { return g.hooks; }

int ClassicScreenWidth() { return kClassicScreenWidth; }

void PanelLineWrite(int line, const uint16_t* cells, int count) {
    int columns = 0;
    int lines = 0;
    uint16_t* grid = Cells(&columns, &lines);
    if (grid == nullptr || cells == nullptr || line < 0 || line >= lines || count <= 0) return;
    if (count > columns) count = columns;
    uint16_t* row = grid + static_cast<size_t>(line) * columns;
    // The source must not overlap the row, as memcpy requires. On an 80-column grid a count of 100
    // is cut to 80, while a count of 10 copies ten cells and the loop below clears cells 10 to 79.
    std::memcpy(row, cells, static_cast<size_t>(count) * sizeof(uint16_t));
    for (int i = count; i < columns; ++i) row[i] = 0;
    Changed(line, 1);
}

bool PanelTopLinesEnabled() { return g.hooks.cells != nullptr; }

bool PanelLowerLinesEnabled() {
    int columns = 0;
    int lines = 0;
    return Cells(&columns, &lines) != nullptr && lines > kClassicPanelLines;
}

void PanelGlueFlagSet(uint8_t on) { g.glue = on; }
uint8_t PanelGlueFlag() { return g.glue; }

void PanelLineErase(int first, int count) {
    int columns = 0;
    int lines = 0;
    uint16_t* grid = Cells(&columns, &lines);
    if (grid == nullptr || count <= 0) return;
    for (int line = first < 0 ? 0 : first; line < first + count && line < lines; ++line) {
        bool allowed = line < kClassicPanelLines ? (PanelTopLinesEnabled() && g.glue == 0) : PanelLowerLinesEnabled();
        if (!allowed) continue;
        std::memset(grid + static_cast<size_t>(line) * columns, 0, static_cast<size_t>(columns) * sizeof(uint16_t));
        Changed(line, 1);
    }
}

void PanelTextGoto(int column, int line) {
    g.column = column;
    g.line = line;
}

void PanelTextAttributeSet(uint16_t attribute) { g.attribute = attribute; }

void PanelTextWrite(const char* text) {
    int columns = 0;
    int lines = 0;
    uint16_t* grid = Cells(&columns, &lines);
    if (text == nullptr) return;
    // One character a cell, in the Windows set the panel is drawn with.
    char shown[512];
    // A failed conversion becomes an empty text, which writes no cells and leaves the cursor in
    // place.
    if (TmbcsToSetOrCopy(kTmbcsSetWindows, text, shown, sizeof shown) < 0) shown[0] = 0;
    shown[sizeof shown - 1] = 0;
    text = shown;
    size_t n = std::strlen(text);
    if (grid != nullptr && g.line >= 0 && g.line < lines) {
        uint16_t* row = grid + static_cast<size_t>(g.line) * columns;
        for (size_t i = 0; i < n; ++i) {
            int at = g.column + static_cast<int>(i);
            // The attribute is combined with the character by OR, so its low byte must be 0 or it
            // would alter the character.
            if (at >= 0 && at < columns) row[at] = static_cast<uint16_t>(g.attribute | static_cast<uint8_t>(text[i]));
        }
        Changed(g.line, 1);
    }
    // The cursor moves by the full converted length even when cells were clipped or there is no
    // grid, so a following write keeps its place in the line.
    g.column += static_cast<int>(n);
}

void PanelTextFinish() {}

int PanelLineRead(int line, uint16_t* out, int n) {
    int columns = 0;
    int lines = 0;
    uint16_t* grid = Cells(&columns, &lines);
    if (grid == nullptr || out == nullptr || line < 0 || line >= lines) return 0;
    if (n > columns) n = columns;
    std::memcpy(out, grid + static_cast<size_t>(line) * columns, static_cast<size_t>(n) * sizeof(uint16_t));
    return n;
}

int PanelLineText(int line, char* out, int size) {
    if (out == nullptr || size <= 0) return 0;
    uint16_t cells[512];
    // One byte is held back for the terminator: size 1 reads no cells and gives an empty string.
    // Trailing blanks are kept, so an erased line of 80 cells reads as 80 spaces if the buffer has
    // room.
    int n = PanelLineRead(line, cells, size - 1 < 512 ? size - 1 : 512);
    for (int i = 0; i < n; ++i) {
        uint8_t c = static_cast<uint8_t>(cells[i]);
        out[i] = static_cast<char>(c == 0 ? ' ' : c);
    }
    out[n] = 0;
    return n;
}

void ClassicGridShow(int show) {
    if (g.hooks.shell != nullptr) g.hooks.shell(2, show != 0 ? 1 : 0, 0);
}

void ClassicGridSize(int kind, int lines) {
    if (g.hooks.shell != nullptr) g.hooks.shell(3, kind, lines);
}

// ---- the display vector ----

namespace {

// The whole low half must equal 1 to highlight. For 0x00020001 this gives 0x0700, and HeightOf
// gives 2 rows.
uint16_t CellAttribute(uint32_t attribute) { return (attribute & 0xFFFF) == kPanelAttrHighlight ? kCellHighlight : 0; }

int HeightOf(uint32_t attribute) {
    int h = static_cast<int>(attribute >> 16);
    return h <= 0 ? 1 : h;
}

// Runs f over width cells from the cursor on the height's rows.
template <typename F>
void OverBlock(int width, int height, F f) {
    int columns = 0;
    int lines = 0;
    uint16_t* grid = Cells(&columns, &lines);
    if (grid == nullptr || width <= 0) return;
    for (int line = g.line; line < g.line + height && line < lines; ++line) {
        if (line < 0) continue;
        uint16_t* row = grid + static_cast<size_t>(line) * columns;
        // A block that starts left of the grid loses its hidden part and is not shifted: column -2
        // with width 5 reaches cells 0 to 2.
        for (int at = g.column < 0 ? 0 : g.column; at < g.column + width && at < columns; ++at) f(row[at]);
        Changed(line, 1);
    }
}

}  // namespace

int PanelUnitWidth() { return 1; }

void PanelCursorTo(int column, int row) { PanelTextGoto(column, row); }
void PanelCursorToUnits(int x, int row) { PanelTextGoto(x / PanelUnitWidth(), row); }
int PanelCursorColumn() { return g.column; }
int PanelCursorRow() { return g.line; }

namespace {

// Writes up to n bytes at the cursor; keep: each cell keeps its attribute,
// else the cells take the given one.
void CharsWrite(const char* text, int n, bool keep, uint16_t attribute) {
    if (text == nullptr || n <= 0) return;
    char part[512];
    int m = 0;
    // The text may lack a terminator within n bytes, while the conversion takes a terminated
    // string, so the bytes are first copied out, at most 511 of them.
    while (m < n && m < static_cast<int>(sizeof part) - 1 && text[m] != 0) {
        part[m] = text[m];
        ++m;
    }
    part[m] = 0;
    char shown[512];
    if (TmbcsToSetOrCopy(kTmbcsSetWindows, part, shown, sizeof shown) < 0) shown[0] = 0;
    shown[sizeof shown - 1] = 0;
    const int count = static_cast<int>(std::strlen(shown));
    int columns = 0;
    int lines = 0;
    uint16_t* grid = Cells(&columns, &lines);
    if (grid != nullptr && g.line >= 0 && g.line < lines) {
        uint16_t* row = grid + static_cast<size_t>(g.line) * columns;
        for (int i = 0; i < count; ++i) {
            const int at = g.column + i;
            if (at < 0 || at >= columns) continue;
            // With keep, the old high byte survives and only the character is replaced, so a
            // highlight laid down by PanelAttributeOver outlasts the text written over it.
            const uint16_t a = keep ? static_cast<uint16_t>(row[at] & 0xFF00) : attribute;
            row[at] = static_cast<uint16_t>(a | static_cast<uint8_t>(shown[i]));
        }
        Changed(g.line, 1);
    }
    g.column += count;
}

}  // namespace

void PanelCharsWriteAttr(const char* text, int n, uint32_t attribute) {
    CharsWrite(text, n, false, CellAttribute(attribute));
}

void PanelCharsWrite(const char* text, int n) { CharsWrite(text, n, true, 0); }

void PanelAttributeOver(int width, uint32_t attribute) {
    const uint16_t a = CellAttribute(attribute);
    OverBlock(width, HeightOf(attribute), [a](uint16_t& cell) { cell = static_cast<uint16_t>((cell & 0x00FF) | a); });
}

void PanelSpanFill(int width, uint32_t attribute) {
    const uint16_t a = CellAttribute(attribute);
    // The cell becomes the attribute alone. Its character byte is 0, which PanelLineText reads
    // back as a blank.
    OverBlock(width, HeightOf(attribute), [a](uint16_t& cell) { cell = a; });
}

int PanelTextWidthOf(const char* text, int n) {
    // One cell a character, however many bytes it takes.
    if (text == nullptr || n <= 0) return 0;
    int cells = 0;
    for (int at = 0; at < n && text[at] != 0;) {
        const int len = TmbcsCharLenAt(text + at);
        // A character that would run past n is not counted: a two-byte character followed by a
        // one-byte one is 2 cells for n 3, but 0 cells for n 1.
        if (len <= 0 || at + len > n) break;
        at += len;
        ++cells;
    }
    return cells * PanelUnitWidth();
}

int PanelTextFitIn(int width, const char* text, int n, int* used) {
    // Whole characters only: the bytes of those that fit.
    const int cells = width <= 0 ? 0 : width / PanelUnitWidth();
    int bytes = 0;
    int taken = 0;
    while (text != nullptr && taken < cells && bytes < n && text[bytes] != 0) {
        const int len = TmbcsCharLenAt(text + bytes);
        if (len <= 0 || bytes + len > n) break;
        bytes += len;
        ++taken;
    }
    if (used != nullptr) *used = taken * PanelUnitWidth();
    return bytes;
}

void ClassicGridReset() { g = GridState{}; }
