// The formatting module's prompts. The module asks the host for a file
// name, a text, a key or a range the way an add-in does: it builds a
// request block and hands it to its host channel (FmtHostRequest), whose
// prompt routine answers with an answer block that is released once read.
//
// The request block, little-endian at fixed offsets:
//   +0  u16 request code: 11 file name, 5 text, 12 key, 6 range
//   +2  u32 the answer (cleared before the request)
//   +6  4 bytes not set here
//   +10 u32 far prompt text (0 for the key request)
//   +14 u8 1, +15 u8 0
//   +16 u16 prompt width: the classic screen's width in characters
//   file name: +18 u32 far default text, +22 u8 1
//   text:      +18 u16 maximum length, +20 u32 the completion routine's
//              handle (it writes the starting text into the far buffer it
//              is given), +24 u8 0, +25 u8 5, +26 u32 0
//   key:       +18 u32 0, +22 u32 0, +26 u16 103 (111 with bit 4 of the
//              display option byte)
//   range:     +18 start corner, +22 end corner (each u16 row, u8 sheet,
//              u8 column: a CellAddr; all bits set for none), +26 u8
//              options (8: offer the default)
//
// The answer block: +0 u16 status (0 answered, -2 a key prompt cancelled,
// else cancelled); +8 u32 the answer (a far text, or the key in its low
// word); a range's corners at +12 and +16, as in the request.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/addr.h"

constexpr uint16_t kFmtRequestText = 5;
constexpr uint16_t kFmtRequestRange = 6;
constexpr uint16_t kFmtRequestFileName = 11;
constexpr uint16_t kFmtRequestKey = 12;
constexpr size_t kFmtRequestBytes = 30;
namespace FmtRequest {
constexpr size_t kCode = 0;
constexpr size_t kAnswer = 2;
constexpr size_t kPrompt = 10;
constexpr size_t kWidth = 16;
constexpr size_t kDefault = 18;        // file name
constexpr size_t kMaxLength = 18;      // text
constexpr size_t kCompletion = 20;     // text
constexpr size_t kKeyFlags = 26;       // key
constexpr size_t kRangeStart = 18;     // range
constexpr size_t kRangeEnd = 22;
constexpr size_t kRangeOptions = 26;
}  // namespace FmtRequest
namespace FmtAnswer {
constexpr size_t kStatus = 0;
constexpr size_t kValue = 8;
constexpr size_t kRangeStart = 12;
constexpr size_t kRangeEnd = 16;
constexpr size_t kBytes = 20;
}  // namespace FmtAnswer
constexpr int16_t kFmtAnswerKeyCancelled = -2;

// Asks for a file name with a default; the answer is copied into out
// (outBytes with the terminator). When the answer's name has no '.', a '.'
// (unless the default begins with one) and the default are appended, so
// the default doubles as the extension. Null when cancelled, and when the
// name and its extension do not fit out (9505 reported).
char* FmtPromptFileName(const char* prompt, uint32_t unused, char* out, size_t outBytes, const char* defaultText);
// Asks for a text of at most maxLength characters into out (maxLength + 1
// bytes); it starts from out's text when useDefault, else empty. Null when
// cancelled.
char* FmtPromptText(int useDefault, uint16_t maxLength, const char* prompt, char* out);
// The text prompt's completion routine: the starting text into the far
// buffer its arguments name.
uint32_t FmtPromptAnswerDefault(const uint8_t* args, uint16_t bytes);
// Asks for a key; the key, or 0 when nothing was answered. The cancelled
// flag of the host state says whether it was cancelled.
uint16_t FmtPromptKey();
// The range prompt: 0 and the answered range in *range, or -1 (cancelled,
// or an error reported: 9323 no range or not in the current file, 9361 the
// file may not be changed, 9274 a protected range of several cells).
// options: bit 1 any file, bit 2 no protection check, bit 3 no lock check.
// A default mode with a high byte offers the given range, 0 the pointer.
int FmtRequestSelection(uint16_t defaultMode, uint16_t options, const char* prompt, RangeRecord* range);
