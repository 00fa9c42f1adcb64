// The classic formatting commands behind the formatting menus: the
// request routine the menu entries reach, the numbered-font menu with the
// font list shown under it on the enlarged panel, outlines, the colour
// swap, named styles and copying or moving formats. The formatting module
// prompts for the ranges and applies the attribute codes; these commands
// choose the codes and the ranges.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "display/classic/menus.h"

// Attribute codes issued here (high byte the kind, low byte the value).
constexpr uint16_t kCodeNumberedFont = 0x0300;   // + n, font n + 1
constexpr uint16_t kCodeShadowOff = 0xA900;
constexpr uint16_t kCodeShadowOn = 0xA901;
constexpr uint16_t kCodeLineLeft = 0xC200;       // + style 0-3
constexpr uint16_t kCodeLineRight = 0xD200;
constexpr uint16_t kCodeLineTop = 0xE200;
constexpr uint16_t kCodeLineBottom = 0xF200;

// Formatting texts.
constexpr int kTextFmtFailed = 4356;
constexpr int kTextFmtNoRoom = 4404;
constexpr int kTextFmtFileLocked = 4415;
constexpr int kTextCopySource = 3622;
constexpr int kTextCopyTarget = 3623;
constexpr int kTextMoveSource = 3624;
constexpr int kTextMoveTarget = 3625;
constexpr ErrCode kErrEmptyRange = 9323;

// Item and help texts of the format menu and the lines menu.
constexpr int kTextFormatMenuFirst = 2600;   // font, lines, colours: name and help each
constexpr int kTextLinesMenuFirst = 2620;    // single, double, thick, shadow, none

// words[0] the request, then its further words (13: the record's length
// and the record); answers its result (0 for requests not known).
int16_t FmtMenuRequest(const uintptr_t* words, int count);

int16_t FontMenuRun(ClassicMenuItem* menu);
int16_t FontMenuItem(int n);
void FontMenuKey(int index, uint16_t key, ClassicMenuItem* menu);
void FontListShow();
void FontListHide();
bool FontListShown();
int16_t FontListDraw();
int16_t FontPanelExpand();
int16_t FontPanelCollapse();

// Style word: bits 0-1 the line style, bit 2 a drop shadow.
int16_t OutlineCommand(uint16_t style);
ErrCode FmtRangeApplyCurrent(uint16_t code);
int16_t ColourSwapCommand();
uint32_t AttrColoursSwap(uint32_t word);
int16_t NamedStyleUseCommand(int n);
int16_t FormatsCopyCommand(int move);
void FmtUnitsRepaginate();
int16_t FmtCommandFailed();
uint16_t NamedStyleMenuTexts(uint16_t any);

// The display's main classic menu: its result, 0 when the classic menus
// are off.
int16_t ClassicMainMenuRun();
void ClassicMenusEnable(bool on);
// The classic menus stop: the font list is no longer redrawn, the window
// is marked for a new layout and no main menu counts as active.
void ClassicMenusEnd();
bool ClassicMenusEnabled();
bool ClassicMenuActive();

// The menus, for tests and for other menus that lead to them.
ClassicMenuItem* FormatMenu();
ClassicMenuItem* LinesMenu();
ClassicMenuItem* NumberedFontMenu();
ClassicMenuItem* NamedStyleMenu();
// The font names shown in the font list and as the font menu's help.
const char* FontNameBuffer(int n);

void ClassicCommandsReset();
