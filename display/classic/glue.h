// Small services the formatting and print modules ask of the display: the
// panel form of keys and the pushing of keys for the classic menus and
// prompts, the prompt-area refresh mark, short texts, predicates on range
// rectangles and a few display marks.
//
// Panel key form: characters as they are (a code 0x01nn with a high-half
// byte comes back as that byte alone), the special keys 0x1800-0x1827
// folded to one-byte codes through a 40-entry table; a special key past
// the table gives 0.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"
#include "frame/keys/keycodes.h"
#include "platform/types.h"

// ---- keys ----
KeyEvent KeyReadTranslated();
// The translation alone, without reading (0 for a code refused).
KeyEvent KeyTranslatePanel(KeyEvent key);
uint16_t& KeyTypeAheadCount();
uint16_t KeyLastPushed();
uint8_t& KeyProgramQueued();
void KeyQueuePush(uint16_t key);
void KeyQueuePushMarked(uint16_t key);
void KeyQueueRepeat(uint16_t key, uint16_t count);

// ---- texts ----
char* IntToText(int32_t value, char* out);
char* ShortToText(int16_t value, char* out);
// '$' when relative is 0, then the sheet's letters within its file.
char* SheetLettersText(int sheet, char* out, int relative);

// ---- prompt marks ----
uint8_t& PromptRefreshMarkByte();
int16_t PromptRefreshMark();
int16_t PromptRefreshRerun(uintptr_t = 0);

// ---- ranges ----
int RangeRecordEmpty(const RangeRect& r);
// 1 when some sheet of the range lies in the current file.
int RangeSheetsInFile(const RangeRect& r);
RangeRecord RangeFromRecord(const RangeRect& r);
int RangeRecordsOverlap(const RangeRect& a, const RangeRect& b);
int RangeOperandWholeKind(const RangeRecord& r);
int16_t ClampShort(int16_t v, int16_t low, int16_t high);
// point: x in the high word, y in the low word.
int PointInRect(uint32_t point, const RECT& rect);

// ---- undo of the formatting layer ----
// Whether the format layer's changes are recorded for undo: only while the
// classic menus are on and the undo log records.
int FmtUndoWanted();
void FmtUndoDiscard();

// ---- the character cell (8 by 8 until the device metrics set it) ----
int CharCellWidth();
int CharCellHeight();
void CharCellSet(int width, int height);

// Whether a range of cells is protected: 0 or the model's error.
ErrCode RangeProtectionCheck(const RangeRect& r);

// ---- update handlers ----
// Pushes the handlers of a kind with the idle display update as routine
// (none for kind 7) even while updates are held or frozen; the two freeze
// bits are as before afterwards.
ErrCode ViewUpdateHandlerPushForced(int kind);
// Pushes and pops all three kinds, so that each restored handler runs.
void ViewUpdatesCatchUp();

// ---- the program's display colours (palette indices, 255 none) ----
struct DisplayColourBytes {
    uint8_t defaultBackground = 255;
    uint8_t defaultText = 255;
    uint8_t frameBackground = 255;
    uint8_t frameText = 15;
};
DisplayColourBytes& DisplayColours();
// Makes the colours consistent for the output: text and background never
// the same, no frame text colour on a display without colour or a
// monochrome output.
void DisplayColoursUpdate(bool hasColour, bool monochrome);
// The same for the screen as the paint context last found it.
void DisplayColoursUpdate();

// ---- zoom ----
// A zoom request of the formatting module: 1 and 2 do nothing, 3 asks for
// a zoom of 25 to 400 percent (-2 when cancelled), any other value in that
// range becomes the current view's zoom and the window is laid out again.
// 0, or -1 for a zoom outside the range (nothing changed).
constexpr int kZoomLeast = 25;
constexpr int kZoomMost = 400;
constexpr int kFmtTextZoomPrompt = 3684;
int ZoomApply(uint16_t request);

// ---- display marks ----
void LayoutChangedMark();
void LayoutChangedSet();
void PanelCellLineReset();

// Tests: back to the start.
void DisplayGlueReset();
