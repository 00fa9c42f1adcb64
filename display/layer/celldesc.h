// Two services between the renderer and the format layer. The first
// describes the current cell's formatting in braces on the control panel's
// cell line, in the words of the formatting module's text file: font, bold,
// italic, underline, colours, pattern, alignment, borders, flags and a
// custom row height. The second keeps the eight standard fonts of a layer
// in step with the font settings: the names the font menus show, their
// character-set and family bytes (symbol faces draw with the symbol
// set), and the realised fonts dropped when the layer changes.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "model/attrs/fonttable.h"

// ---- the description ----
constexpr int kPanelFormatLineMax = 512;
constexpr int kPanelFormatStopAfter = 60;

// The description being written: "{" before the first item, a blank before
// every other, "..." once 60 characters are passed, "} " at the end.
struct PanelFormatLine {
    char text[kPanelFormatLineMax + 1] = {};
    int length = 0;
    bool started = false;
    bool stopped = false;
};
// Writes one item; its length, 0 when nothing was written.
int PanelFormatItem(PanelFormatLine* line, const char* text);
// n as two decimal digits ("07").
void PanelTwoDigits(int n, char out[3]);
// The description of the cell (nothing, not even braces, for a cell without
// formatting); its length. Only while a format layer with fonts holds the
// cell's sheet.
int PanelCellFormatText(CellAddr cell, char* out, int size);

// ---- layer font upkeep ----
constexpr int kStandardFontCount = 8;
constexpr int kStandardFontNameBytes = 38;
// Entry n of the standard font names := face, a blank and the size of
// layer font n; null for n outside 0-7.
const char* LayerFontNameSet(int n, const char* face);
const char* LayerFontName(int n);
void LayerFontNamesAll();
// Font n of the current layer brought in step with the settings: its name
// entry, its flags and colour cleared, its character set and family.
void LayerFontRefresh(int n);
void LayerFontRefreshAll();
// The character-set class (2 for symbol faces and kind 3, else 0) and the
// pitch-and-family byte of a font from its face and kind; the size copy.
void FontClassify(FmtFontDesc* entry);
// The current layer's realised fonts go (they are made again on demand).
void FmtLayerReset();
// FmtLayerReset for the layer of every sheet whose layer changes.
void FmtLayerResetAllSheets();
int ScaleFourFifths(int v);
