// The actions of this program's own style, view and macro pages beside the
// numbered ones, and the list fillers that fill a page's lists from the
// program's state as it opens.
#pragma once

#include <cstdint>
#include <string>

#include "commands/glue/triggers.h"

// Style pages: the number format list filled, the font shown as the page
// opens and applied, alignment, borders.
constexpr uint16_t kActionFormatListFill = 1815;
// Numerisk format as it opens: the lists filled as by 1815, and the family
// of the cell pointer's format chosen, so that OK always has a format to put.
constexpr uint16_t kActionNumberFormatShow = 1957;
constexpr uint16_t kActionFontApply = 1816;
constexpr uint16_t kActionFontShow = 1817;
constexpr uint16_t kActionAlignApply = 1818;
constexpr uint16_t kActionBordersApply = 1819;
// Skjul: the columns or the sheets of the range hidden or shown again.
// Each reads its choice button first and does nothing unless it is set, so
// that one button runs the columns' and the sheets' action in turn.
constexpr uint16_t kActionColumnsHide = 1861;
constexpr uint16_t kActionSheetsHide = 1862;
constexpr uint16_t kActionColumnsShow = 1970;
constexpr uint16_t kActionSheetsShow = 1971;
// Sideskift: a page break above the cell pointer's row (on every sheet of
// the file with the check box set); a break between columns, which only
// printing can keep, answers "not available" until printing is built.
constexpr uint16_t kActionRowBreak = 1864;
constexpr uint16_t kActionColumnBreak = 1865;
// View pages: frozen titles and the split window.
constexpr uint16_t kActionTitlesFreeze = 1822;
constexpr uint16_t kActionWindowSplit = 1823;
// Utfør makro: the macro named in the field or picked from the list.
constexpr uint16_t kActionMacroRun = 1824;
// The range names of the current file into the list control 0.
constexpr uint16_t kActionNamesListFill = 1825;
// Navngitt stil: a named style made from the cell pointer's cell, applied,
// and the file's named styles into the list control 0.
constexpr uint16_t kActionStyleDefine = 1826;
constexpr uint16_t kActionStyleApply = 1827;
constexpr uint16_t kActionStylesListFill = 1828;
// Standardvalg: the sheet's default format and column width.
constexpr uint16_t kActionSheetDefaults = 1829;
// Fyll og mønster: background colour, pattern and pattern colour.
constexpr uint16_t kActionFillApply = 1830;
// The sheet's zero display from the text of a zero field (1765), and the
// currency chosen in a currency list: the program's default on the
// international page (1809) or the current sheet's own on the worksheet
// defaults page (1810). Each runs the option lines the recorder keeps.
constexpr uint16_t kActionZeroDisplay = 1765;
constexpr uint16_t kActionCurrencyProgram = 1809;
constexpr uint16_t kActionCurrencySheet = 1810;

// The number format families in list order; their texts are the format
// keywords the number format command takes.
constexpr int kFormatFamilies = 20;
constexpr uint16_t kFormatFamilyText = 7238;
constexpr int kFormatFamilyFixed = 2;

// Fills list control `list` with the range names of the current file
// (hidden names left out) in name order; the count added.
int ListFillRangeNames(TriggerControls& c, int list);
// Fills list control `list` with the countries of the currencies, in the
// order of their numbers (the first is currency 1).
int ListFillCurrencies(TriggerControls& c, int list);
// The name of named style `index` (1-16) of the current file without the
// blanks a loaded file pads it with; empty for a free place.
std::string NamedStyleNameAt(int index);
// Fills list control `list` with the names of the current file's named
// styles, in their order; the count added.
int ListFillNamedStyles(TriggerControls& c, int list);
// Fills list control `list` with the number format families.
int ListFillFormatFamilies(TriggerControls& c, int list);
