// Buttons pressed and text blocks edited in place. A clicked button shows
// as a real push button in its pressed state over its own box for the
// length of the click, and its macro runs once the mouse is released, never
// on the press. A double-clicked text block is edited in a multi-line edit
// control placed exactly over it; when the control loses the focus its
// text, with the soft line breaks the control put in, is written back into
// the object in one undoable step.
#pragma once

#include <cstdint>
#include <string>

#include "core/errcode.h"
#include "display/objects/objects.h"
#include "platform/types.h"

// The edit control holds at most this many bytes, soft breaks not counted.
constexpr int kTextEditLimit = 2040;
constexpr uint8_t kTextSubtypeButton = 13;
constexpr uint8_t kTextSubtypeBlock = 14;
constexpr uint8_t kTextSubtypeWindow = 15;

// The windows of the drawing layer that in-place activation uses: each a
// base window and the control inside it. Zero handles: activation does
// nothing.
struct LayerEditWindows {
    HWND buttonBase = 0;
    HWND button = 0;
    HWND editBase = 0;
    HWND edit = 0;
    HWND sheetArea = 0;   // the parent while active
    HWND frame = 0;       // the parent otherwise
};
void LayerEditWindowsSet(const LayerEditWindows& windows);
// Where the windows come from when none were set: asked at each activation
// (the layer's windows are made when the display starts).
void LayerEditWindowsSourceSet(LayerEditWindows (*source)());
LayerEditWindows LayerEditWindowsGet();

// Told the window that had the focus each time a text block takes it:
// the layer's focus hook, which gives it back on a press elsewhere.
void LayerEditFocusWatchSet(void (*watch)(HWND previousFocus));

DrawObject* EditingTextObject();
// When set at activation the caret goes to the end of the text; cleared then.
void LayerSelectAllOnEditSet(bool on);

// Action 1 activates, 2 deactivates; window objects answer their subtype
// (15) untouched; other actions answer action - 2.
int LayerTextObjectActivate(DrawObject* obj, int action);
// The two halves of a button's activation around the wait for the mouse:
// shown pressed, then let go (its macro runs only when released is true).
void LayerButtonPress(DrawObject* button);
void LayerButtonRelease(DrawObject* button, bool released);
// Deactivates the active object unless it is keep.
void LayerEditEnd(const DrawObject* keep);

// The text a control gives back (Windows character set, soft breaks shown
// as CR CR LF) in the program's character set, soft breaks kept as the
// stored text keeps them; sized from the text's real length, so nothing is
// cut however many soft breaks the control added.
std::string TextEditWriteBackConvert(const char* controlText, size_t length);
// The stored text with its soft breaks removed and cut to the control's
// limit, in the Windows character set: what the control is given.
std::string TextEditControlText(const char* stored);

// Runs the button's macro text (its lines joined); 9605 when no memory.
ErrCode ButtonRunMacro(DrawObject* button);
