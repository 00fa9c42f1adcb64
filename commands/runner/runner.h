// The command runner: one recognised command at a time. It reads the
// command's arguments from the macro text into the argument block, typed
// as the command's descriptor declares them, checks that the command may
// run where the user is, offers it to the before-command event, then plays
// a keystroke command or calls the body.
//
// The runner is not re-entrant: the argument block, the command state and
// the result are single global values, so a body reads its arguments before
// it does anything that could run another command.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/addr.h"
#include "commands/runner/cmdtable.h"
#include "core/errcode.h"


// One parsed argument. Its type word says which field holds the value.
struct ArgSlot {
    uint16_t type = 0;
    RangeRecord range{};          // ranges
    CellAddr cell = kAddrNone;    // single cells (kArgSingleCell)
    const char* text = nullptr;   // owned for type exactly kArgText, else into the text buffer
    uint16_t keyword = 0;
    int16_t i16 = 0;
    int32_t i32 = 0;
    long double real = 0;
};

constexpr int kArgSlotsOrdinary = 15;
constexpr int kArgSlotsWide = 31;
constexpr size_t kArgTextBuffer = 1028;

// The arguments of the command being run; storage belongs to the caller.
struct CommandArgBlock {
    ArgSlot* slots = nullptr;
    uint16_t* offsets = nullptr;   // of each argument's text in the text buffer
    uint16_t capacity = 0;
    uint16_t count = 0;
    char* text = nullptr;          // every argument's text, zero-terminated, one after the other
    size_t textSize = 0;
    size_t textUsed = 0;
};

// Terminators ';', the locale's argument separator, '}' and ':'; the id of
// the command being parsed or run (0 between commands).
struct CommandState {
    char terminators[4] = {';', ',', '}', ':'};
    uint16_t commandId = 0;
};

CommandArgBlock& CmdArgs();
CommandState& CmdState();
ErrCode& CmdResult();
// The macro text being read: the runner reads arguments from here and
// leaves it after the closing brace.
const char*& CmdArgCursor();

// A command body: reads its arguments from CmdArgs and answers an ErrCode.
using CmdBody = ErrCode (*)();
void CmdBodySet(uint16_t id, CmdBody body);
CmdBody CmdBodyFor(uint16_t id);

// What the runner asks of the frame: the active window kind (0 worksheet,
// 1 chart, 2 drawing, 3 query, 4 key-edit, -1 none) and the protection bits
// of the selection. Unset: a worksheet, unprotected.
struct RunnerHooks {
    int (*windowKind)() = nullptr;
    uint16_t (*selectionProtection)() = nullptr;
};
void RunnerHooksSet(const RunnerHooks& hooks);

// Runs command n (0..440) whose keyword was just read; mode is the
// character that ended the keyword (' ' arguments follow, '}' none). 1 when
// taken (its error is in CmdResult), 0 when not (the dialog-sequence rule).
int CmdRunByNumber(char mode, int number);
// Parses the arguments of the current command into CmdArgs.
ErrCode CmdArgsParse(int required, int maximum, const CommandDescriptor& d);
ErrCode CmdExecute(int number, int parseOnly, ErrCode prior);
ErrCode CmdKeystroke(int number, uint16_t id);
void CmdArgsRelease(int count, ArgSlot* slots);
// Whether argument i (0-based) of the running command was given.
int MacroArgPresent(int i);
// The help topic of a keyword text; 7909 when it is no keyword.
uint16_t CmdHelpTopicForText(const char* text, size_t length);
ErrCode CommandMenuId(uint16_t id, int16_t* menuId);

// The command number of a keyword (upper case), -1 when none. The table of
// the 441 keyword texts is built on first use from the resource texts.
int CmdKeywordFind(const char* upperKeyword, size_t length);
// Rebuilds the keyword table (after the resource texts change).
void CmdKeywordsReset();

// The letters that force an argument's type after ':'.
constexpr char kTypeLetterNumber = 'V';
constexpr char kTypeLetterText = 'T';

// Tests and the add-in service: the type the runner gives argument i of a
// command with descriptor d.
uint16_t CmdArgTypeOf(const CommandDescriptor& d, int i);

// The element a set-information command's list setting names ("NAME[n]"):
// 1 when none was written. The property layer reads it for such settings.
int16_t CmdInfoElementIndex();

void RunnerReset();
