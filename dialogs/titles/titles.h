// Short messages in the frame's caption instead of a status line: the prompt
// of the menu item under the mouse, and notices that stay until cleared.
// Two texts can be stored (text 2 wins over text 1 when the caption falls
// back); a third kind is drawn once without being stored. A message is drawn
// white on dark gray over the caption's title area; repainting the frame's
// non-client area brings the caption back.
#pragma once

#include <cstdint>

#include "platform/types.h"

constexpr int kTitleTextMax = 80;

enum : uint16_t {
    kTitleSet = 0x0001,     // set the text, else clear it
    kTitleSecond = 0x0004,  // text 2, else text 1
};

// The frame whose caption carries the texts; its metrics are read here.
void TitleBarAttach(HWND frame);
// Shows a text (in the Windows character set); null falls back to stored
// text 2, then text 1, then the caption. Answers 0.
int TitleBarShow(const char* text);
// Sets or clears a text given in the internal character set; keep 0 draws
// it once without storing it.
int TitleBarSetText(uint16_t flags, const char* text, int keep);
// 1 when a stored text is set or a text is on show (the frame then paints
// the caption and draws the text again); 0 while a quick menu is tracked.
int TitleBarTextActive();
// The text on show, null when the caption is.
const char* TitleBarOnShow();
// The title area within the frame's window rectangle.
void TitleBarArea(int width, RECT* area);
