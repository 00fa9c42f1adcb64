// The frame window's method: the dialog toolkit calls it with a query code
// whenever the user picks a menu item, fires a dialog trigger, clicks a
// palette icon, finishes an entry in the control panel's edit line, or when
// the toolkit wants a text, a popup menu updated or a text run as a macro.
// It answers the queries it knows and hands every other one, unchanged, to
// the toolkit's default window method.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// The answer that means: the error is in the current error record.
constexpr int32_t kFrameMethodErrorCurrent = -500;

// Queries the frame answers. For the action queries (1 menu, 3 dialog, 33
// palette) the argument's low word is the action number; query 1's pointer
// argument is the bound menu id itself (no pointer), query 3's the trigger's
// controls (TriggerControls).
enum FrameMethodQuery : uint16_t {
    kFrameQueryMenuAction = 1,
    kFrameQueryGuiText = 2,
    kFrameQueryDialogAction = 3,
    kFrameQueryListData = 4,
    kFrameQueryEntryStore = 7,
    kFrameQueryPopupUpdate = 9,
    kFrameQueryClassFive = 13,
    kFrameQueryIdleAfterDialog = 14,
    kFrameQueryTriggerText = 17,
    kFrameQueryButtonText = 18,
    kFrameQueryRunQuiet = 19,
    kFrameQueryRunQuietOther = 20,
    kFrameQueryUsesIcons = 27,
    kFrameQueryRunText = 28,
    kFrameQueryPaletteAction = 33,
    kFrameQueryMenuMacro = 34,
};

// Query 7's record: the finished entry's text and where its error stands.
struct FrameEntryRecord {
    const char* text;
    int16_t errorPos;
};

using FrameDefaultMethod = int32_t (*)(void* window, uint16_t query, uint32_t argument, void* pointer);

int32_t FrameMethod(void* window, uint16_t query, uint32_t argument, void* pointer);
// The toolkit's default window method (null: every query it would get is
// answered 0, as by a window that does nothing with it).
void FrameDefaultMethodSet(FrameDefaultMethod method);
// The Tools menu's "Diagram": makes a chart from the selection or the data
// at the cell pointer. The charts install it; without it the command is
// not available.
void FrameChartMakeSet(ErrCode (*make)());
// The drawing layer's actions (1661-1683): the frame's answer, -1 for an
// action it does not know.
void FrameDrawLayerActionSet(int32_t (*action)(uint16_t action));
