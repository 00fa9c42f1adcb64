// The command table: one read-only row for every macro command. A row is
// addressed by its command number n (0..440) or its id 3585 + n, which is
// also the resource text holding the command's keyword. Numbers 0..78 are
// keystroke commands (one key code each), 79..440 have a body routine.
//
// A descriptor packs what the runner needs before the body runs: where the
// argument types come from, how many arguments are required and allowed,
// in which window kinds the command may run.
#pragma once

#include <cstdint>

#include "core/errcode.h"
#include "frame/keys/keycodes.h"

constexpr uint16_t kCmdIdFirst = 3585;
constexpr uint16_t kCmdIdLast = 4025;
constexpr int kCmdCount = 441;
constexpr int kCmdKeystrokeCount = 79;
constexpr uint16_t kCmdIdSubroutine = 4031;   // a brace naming a subroutine

// Descriptor flags (byte 1).
constexpr uint8_t kCmdFlagTypeList = 0x01;
constexpr uint8_t kCmdFlagSuspends = 0x02;
constexpr uint8_t kCmdFlagAddin = 0x04;
constexpr uint8_t kCmdFlagOnStack = 0x08;

// Context mask (byte 5).
constexpr uint8_t kCmdContextArgLets = 0x20;
constexpr uint8_t kCmdContextProtected = 0x80;

struct CommandDescriptor {
    uint8_t typeSelector;
    uint8_t flags;
    uint8_t counts;        // high nibble required, low nibble maximum; 0xFF: 0 and 31
    uint16_t helpTopic;
    uint8_t contextMask;
    uint8_t argNumber;     // 1-based argument of context bits 0x20 and 0x80
};

// Argument type words.
constexpr uint16_t kArgOmitted = 0x0001;
constexpr uint16_t kArgError = 0x0002;
constexpr uint16_t kArgNumber = 0x0004;
constexpr uint16_t kArgText = 0x0008;
constexpr uint16_t kArgRange = 0x0010;
constexpr uint16_t kArgRangeOrText = 0x0020;
constexpr uint16_t kArgOnStack = 0x0040;
constexpr uint16_t kArgInt16 = 0x0080;     // with number: a 16-bit integer
constexpr uint16_t kArgInt32 = 0x0100;     // with number: a 32-bit integer
constexpr uint16_t kArgLiteral = 0x0088;
constexpr uint16_t kArgKeyword = 0x0108;
constexpr uint16_t kArgErrValue = 0x0082;
constexpr uint16_t kArgNaValue = 0x0102;
constexpr uint16_t kArgRelative = 0x0090;  // range relative to the macro's own cell
constexpr uint16_t kArgNodeBits = 0x1E00;
constexpr uint16_t kArgSingleCell = 0x4000;
constexpr uint16_t kArgForced = 0x8000;

inline bool ArgIsKeyword(uint16_t t) { return (t & 0x013F) == kArgKeyword; }
inline int ArgKeywordList(uint16_t t) { return t >> 9; }

// The descriptor of number n (0..440); the subroutine and add-in
// descriptors have no row.
const CommandDescriptor& CmdDescriptorFor(int n);
const CommandDescriptor& CmdSubroutineDescriptor();
const CommandDescriptor& CmdAddinDescriptor();
// Required and maximum counts of a descriptor.
int CmdRequiredCount(const CommandDescriptor& d);
int CmdMaximumCount(const CommandDescriptor& d);
// The declared type of argument i under descriptor d (the single-type
// table or the per-argument list), before the runner's own adjustments.
uint16_t CmdDeclaredType(const CommandDescriptor& d, int i);
KeyCode CmdKeyCodeFor(int n);   // n 0..78

// The dialog or menu id of a dialog-equivalent command (3952..4024); -1 in
// the table means the arguments choose, which the body resolves.
int16_t CmdMenuTableEntry(uint16_t id);
