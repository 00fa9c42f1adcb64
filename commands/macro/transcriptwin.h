// The transcript window: a window holding one multi-line text control of
// class ZovTranscript (the standard edit control, superclassed), where the
// user sees and edits what the recorder wrote. The control shows the
// transcript's text; while it has the focus the recorder is suspended, and
// when it loses the focus its text becomes the transcript. It is a document
// window among the sheets: shown, it leaves the sheet in front with the
// keyboard; a click into it brings it in front with its own menu bar. Where
// the toolkit runs, the window is one of the key editor's kind, and the one
// object of that kind's page makes the control and takes the window's
// commands.
#pragma once

#include <cstdint>

#include "platform/types.h"

constexpr const char* kTranscriptControlClass = "ZovTranscript";
constexpr const char* kTranscriptWindowClass = "QzrWTranscript";
constexpr int kTranscriptShowCreate = 5;
constexpr uint16_t kTextTranscriptTitle = 3397;

// Shows the transcript window; code 5 creates it when there is none. The
// window, or 0 when it cannot be made.
HWND TranscriptShow(int code);
HWND TranscriptControlWindow();
// A menu command of the window (cut 539, copy 542, paste 544, clear 547,
// clear all 549, minimise while playing 760, play back 675, make a button
// 676) as its control command; 0 or the command's error.
int TranscriptMenuCommand(uint16_t menuId);
void TranscriptWindowDestroy();
