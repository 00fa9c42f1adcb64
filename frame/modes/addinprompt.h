// Prompts that add-ins ask for. An add-in in the middle of its work wants a
// text, a number, a whole number, a range, a key, or wants a message
// acknowledged; it owns no descriptor of the mode table, so it hands over a
// request record (bytes in its own memory) and the prompt runs in the
// table's writable descriptor. When the user answers or presses Escape, the
// answer block goes to the add-in's answer routine; a prompt that was under
// way when the request came starts again afterwards.
//
// The request record, little-endian at fixed offsets:
//   +0  u16 flags: bits 0-5 the kind (5 text, 6 range, 7 number,
//       8 integer, 12 key, 14 message, 16 range answered as type 16); 0x2000 a message id at +2, 0x1000 a
//       far message text at +2 (neither: the prompt line asks for an answer)
//   +6  u32 the answer routine. Routines here are native entry points of
//       eight bytes, so the field holds a routine handle instead: the
//       add-in registers its routine with the host (service 704) and writes
//       the handle. A handle that names no routine (never registered, or
//       its add-in is gone) is refused, and nothing is called through it.
//       The init, validate and key filter routines below are handles too.
//   +10 message requests: u16 error code (flags 0x0800), else a far busy text
//   by kind from +18: text u16 capacity, u32 init routine handle, u8 prompt
//       flags, u8 edit flags, u32 validate routine handle; number a 10-byte
//       real; integer i16 minimum, i16 maximum, i16 initial value; range
//       start and end CellAddr (-1 none), u8 name flags; key u32 initial
//       key (0 none), u32 key filter handle, u16 key flags.
//
// The answer block (one for the program, 22 bytes, by far address): u16
// status (0 answered, -1 Escape, -2 Escape while a break was flagged, else
// an ErrCode), u16 answer type (the kind, 18 cancelled, 14 message seen),
// u32 the key that ended the prompt, then the answer: a far text (5), a
// reference node (0 here) and a 10-byte range (6), a 10-byte real (7), a
// u16 (8), a u32 key (12).
#pragma once

#include <cstdint>

#include "core/addin/abi.h"

constexpr uint16_t kAnswerBlockBytes = 22;
constexpr uint16_t kAnswerCancelled = 18;
constexpr uint16_t kAnswerMessageSeen = 14;
constexpr uint16_t kRequestMessage = 14;
constexpr uint16_t kRequestRangeTyped = 16;   // a range prompt whose answer has type 16

// Starts the prompt of a request: 0 when it waits for the user, -1 when
// another request is pending or the kind is none of those above (nothing
// changes), or the set-up's error (the engine is back where it was).
int PromptRequest(AddinFar request);
// The host service form: the same.
int PromptRequestFar(AddinFar request);
// The interaction went back to ready under a running request: it is
// answered cancelled at once.
void AddinPromptAbandon();
// Frees what the last answer holds (its text).
void PromptAnswerRelease();
AddinFar PromptAnswerBlockFar();

// Routines of the add-in message's acknowledgement mode.
void AddinMessageAck();

// Into the engine at its reset; back to nothing pending.
void AddinPromptInstall();
void AddinPromptReset();
