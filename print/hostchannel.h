// The formatting module's channel to its host: the display builds a request
// block (a range, text, key or file-name prompt) and the module hands it on
// as an add-in prompt request, waiting in a nested main loop until the user
// answers. The answer is copied into the module's own answer block (the
// add-in answer is released at once), so it stays valid until the next
// request.
//
// Request block, little-endian: +0 u16 request (5 text, 6 range, 11 file
// name, 12 key), +2 u32 answer (cleared), +10 u32 far address of the prompt
// text (0: none), +16 u16 prompt width, then by request: text +18 u16
// maximum length; range +18 u16 start row, u8 sheet, u8 column, +22 u16 end
// row, u8 sheet, u8 column, +26 u8 options; key +26 u16 key flags. A file
// name is asked for as a text (the module appends its default extension).
//
// Answer block: +0 u16 status (0 answered, -2 a key prompt cancelled, else
// cancelled), +8 u32 the far address of the answered text or the key, +12
// the range corners as in the request.
#pragma once

#include <cstdint>

constexpr uint16_t kFmtHostText = 5;
constexpr uint16_t kFmtHostRange = 6;
constexpr uint16_t kFmtHostFileName = 11;
constexpr uint16_t kFmtHostKey = 12;
constexpr uint16_t kFmtHostRequestBytes = 28;
constexpr uint16_t kFmtHostAnswerBytes = 20;
constexpr uint16_t kFmtHostTextMax = 512;

// The answer block, null when nothing was answered (a text, file-name or
// range prompt cancelled, a request this channel does not run, or no prompt
// could start); a cancelled key prompt answers its status.
const uint8_t* FmtHostRequestRun(const uint8_t* block);
// The module ends: the answered text's block goes back to the pool before
// the pool itself does.
void FmtHostChannelEnd();
