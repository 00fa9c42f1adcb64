// What the sheet moves need beyond the pointer: the hidden sheets a pane
// shows for the time of pointing, and the width questions about columns
// that the commands and the add-ins ask of the active window.
//
// While point display is on, a sheet move does not skip hidden sheets: the
// pane shows the hidden sheet with its flag 0x40, the sheet is taken out of
// the window's hidden set for that time (so its tab shows and the pointer
// may stand on it), and whatever leaves it again (another sheet, the end
// of pointing) puts it back. A pane left on a sheet that is hidden once
// more moves on to the nearest visible sheet of its file.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

// ---- hidden sheets shown while pointing ----
// Whether a sheet is hidden and not being shown for pointing.
bool SheetHiddenNow(int sheet);
// The hidden sheets among count sheets from first.
int HiddenSheetsCount(int first, int count);
// Takes a hidden sheet out of the hidden set while a pane shows it / puts
// it back unless it is there.
void HiddenSheetTake(int sheet);
void HiddenSheetRestore(int sheet);
// Pane p of the active window goes to show sheet a for pointing: a sheet a
// pane showed for pointing before is hidden again, a hidden a is taken out
// of the set and the pane flagged. Nothing outside point display.
void PaneHiddenSheetFollow(int pane, int previous, int sheet);
// Ends the showing in every pane: flags cleared, sheets back in the hidden
// set, the tabs redrawn. 0, or the tabs' error (posted for the panel).
ErrCode HiddenSheetsEnd();
// Forgets the sheets taken for pointing (a new session, tests).
void HiddenSheetsForget();
// Any hidden sheet in the sheet's file (-1: in the file the active window
// shows).
int FileHasHiddenSheets(int sheet);

// ---- column widths of the active window ----
// The sum of the widths (characters) of count columns from column in the
// sheet's view of the active pane's table; hidden columns add 0.
int ColWidthSumActive(int column, int count);
// Over every sheet and column of a range: the width the visible columns
// share, 0 when every one is hidden, 0xFFFF as soon as two differ.
uint16_t ColWidthsCommon(const RangeRecord& range);
// The leftmost column i such that columns i..column fit in width
// characters (the active view); with fitWhole the columns up to `column`
// fit completely. Hidden columns count 0, or their saved width while point
// display shows them.
int ColumnsFitBack(int column, int width, bool fitWhole);
// The default width byte of the active view.
int DefaultColumnWidth();

// ---- host services of the sheet moves ----
// 89 go to a sheet, 114 the sheet keys, 188 a sheet's view, 357 and 358 the
// saved view state, 487 a file's saved sheet, 864 the top-left cell.
void SheetNavHostServicesInstall();
