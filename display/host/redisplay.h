// The formatting module's requests to redraw: the whole display after it
// changed the look of cells, the drawn objects linked to a file, the screen
// cleared, and its text lists handed on to the commands. What these call
// in the drawing layer and the drawing device comes through the table of
// display/host/calls.h.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "display/host/calls.h"


// The whole display redrawn later, the extents recomputed, the prompt area
// marked for drawing and the drawn objects placed anew: the answer of the
// last of these.
int FmtRedisplayAll();
// The display's full-redraw flag and the after-command update.
void DisplayRedrawLater();
// The drawn objects linked (kind 3) to the file of the current window, or
// to the current file (without a name) when no window is current.
void FileLinksRefresh();
// The screen cleared through the drawing device. 0.
int ScreenClearAll();

// A list of texts, each ended by its zero, the list by an empty text.
struct FmtTextListRequest {
    uint8_t kind = 0;
    const char* texts = nullptr;
    uint32_t bytes = 0;   // what may be read of texts
};
// Joins the texts into one new block (each with its zero and a final zero)
// and hands it to the receiver of the kind; the busy cursor and the prompt
// task follow (unless a macro runs). Without memory, or a list that does
// not end within its bytes, 9605 is posted for the panel and nothing is
// sent. The receiver's answer, else 0.
int TextListSend(const FmtTextListRequest& request);

// The cursor's shape set to kind 0 with the module's busy bit set
// meanwhile; the previous cursor kind in the high byte of the answer, the
// busy flags' old low byte in its low byte.
uint16_t CursorSetShapeBusy();
