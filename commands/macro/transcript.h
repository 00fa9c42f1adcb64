// The transcript: the macro text the recorder writes, as the user edits it
// in the transcript window. Its commands cut, copy and paste through the
// clipboard, clear the selection or everything, play the selected lines
// back as a macro, and hand them to a macro button. While the user types
// in it, recording is suspended, so that editing the transcript is not
// itself recorded; the recorder's positions follow the edits.
#pragma once

#include <cstdint>
#include <string>

#include "core/errcode.h"

// The window's commands (the control messages the menu commands become).
constexpr uint16_t kTranscriptCut = 3028;
constexpr uint16_t kTranscriptCopy = 3029;
constexpr uint16_t kTranscriptPaste = 3030;
constexpr uint16_t kTranscriptClear = 3031;
constexpr uint16_t kTranscriptClearAll = 3032;
constexpr uint16_t kTranscriptMinimizeToggle = 3033;
constexpr uint16_t kTranscriptPlayBack = 3037;
constexpr uint16_t kTranscriptMakeButton = 3038;

constexpr int kErrClipboard = -18;

struct TranscriptWindow {
    uint32_t selectionStart = 0;
    uint32_t selectionEnd = 0;
    uint16_t minimizeWhilePlaying = 0;
    uint16_t textRequested = 0;
};
TranscriptWindow& TranscriptWindowRecord();

// The selection of the transcript text (byte offsets, start <= end).
void TranscriptSelect(uint32_t start, uint32_t end);
// Runs a command of the window; 0 or an error (-18 clipboard, -1 memory).
int TranscriptCommand(uint16_t command);
// The selected text as macro text: the lines of the selection, each
// zero-terminated, an empty line at the end; empty when nothing is
// selected. Recording is switched on again (after a button took it).
std::string TranscriptSelectedLines();
// The control gains (1) or loses (0) the focus.
void TranscriptFocus(int gaining);
// Enter typed in the control at the caret.
void TranscriptEnterAt(uint32_t caret);
void TranscriptWindowReset();
