// The clipboard on an X display. The process owns the display's CLIPBOARD
// selection through a connection and a hidden window of its own (SDL's
// clipboard carries text only): the formats on our clipboard are offered
// as targets, delayed ones included, and each request renders its format
// then, never at copy time. Another owner's targets become formats that
// are fetched when the program asks for their data. A copy by another
// program, or an emptied selection, empties our clipboard; at exit what is
// rendered goes to the clipboard manager when one runs.
//
// It is used on the SDL screen (X11 or XWayland) and wherever
// CALCORA_CLIPBOARD=x11 says so (tests with an X server of their own);
// elsewhere the clipboard stays in memory.
#pragma once

#include <vector>

#include "platform/types.h"

namespace user {

// What the X side asks of the clipboard (clipboard.cpp).
// The formats on the clipboard in their order; with renderedOnly only
// those that hold data.
std::vector<UINT> ClipboardFormatsHeld(bool renderedOnly);
// The data of a format, rendered by the owner first when mayRender; 0 when
// there is none.
HANDLE ClipboardDataFor(UINT format, bool mayRender);
// Another program took the display's clipboard, or it was emptied.
void ClipboardDesktopChanged();

// Whether the clipboard lives on an X display; connects on the first ask.
bool XselActive();
bool XselConnected();
// The connection's descriptor for the message wait, -1 without one.
int XselFd();
// Answers what arrived: requests for our data, another owner's copy; with
// sync, first everything the server sent before now.
void XselPump(bool sync = false);
// Our clipboard changed: owns the selection, or gives it up when empty.
void XselPublish(bool any);
// The formats the present owner offers (another program's); false when
// none can be had.
bool XselOffered(std::vector<UINT>* formats);
// The data of one of them, fetched from the owner (at most 2 s); 0 when it
// does not come, is too large or does not decode.
HANDLE XselFetch(UINT format);
// Hands what our clipboard holds to the clipboard manager; false when we
// own nothing or no manager runs.
bool XselHandOver();
// Gives the selection up and closes the connection (the next use connects
// again).
void XselDisconnect();

}  // namespace user
