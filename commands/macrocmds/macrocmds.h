// Macro command bodies for the user's everyday sheet work: writing and
// moving cells and ranges, inserting rows and columns, naming sheets and
// recalculating a part of a sheet; selecting ranges and scrolling the
// active pane; and changing fonts, alignment, number formats, column
// widths and protection of ranges. Each body reads the parsed arguments of
// the command runner and answers a message number, which the macro error
// path shows or hands to the trap.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "core/errcode.h"

// Puts every body of this folder into the command table.
void MacroCellCommandsInstall();

// What the bodies ask of the application core; app/ installs it. An empty
// slot answers as a command this program does not have.
struct MacroCmdHooks {
    // Runs an operating-system command: 0 or its message.
    ErrCode (*osCommand)(const char* text) = nullptr;
    // The window services of data exchange (exchange/shell/windows.h).
    ErrCode (*appLaunch)(const char* commandLine, int minimized, int show, const char* title) = nullptr;
    ErrCode (*windowSetState)(int main, uint16_t state) = nullptr;
    ErrCode (*windowMoveSize)(int main, uint32_t position, uint32_t size) = nullptr;
    ErrCode (*windowActivate)(const char* name, int file) = nullptr;
    // Plays a sound file: nonzero when played (exchange/shell/sound.h).
    int (*soundPlay)(const char* name) = nullptr;
    // A link at a target to an item of another program (exchange/links).
    ErrCode (*linkCreate)(const RangeRecord& target, const char* application, const char* topic, const char* item,
                          const char* format, bool picture) = nullptr;    // Fill by example of a range, or of the selection when none is given.
    ErrCode (*fillByExample)(const RangeRecord* range) = nullptr;
};
// The table as installed (the application and window commands read it).
const MacroCmdHooks& MacroCmdHooksGet();
void MacroCmdHooksSet(const MacroCmdHooks& hooks);

// The link command (its flags word 528): a link at the target range to
// application, topic and item in the named format, a picture link when
// asked. 9556, 9561, 9548 and the link's other refusals.
constexpr uint16_t kLinkCommandFlags = 528;
ErrCode LinkCommandRun(uint16_t flags, const RangeRecord& target, const char* application, const char* topic,
                       const char* item, const char* format, bool picture);

// The custom mode indicator: a text shown in place of the mode (in the
// status bar, the control panel's indicator box and over the caption), or
// the standard indicator back. Each is one undoable change; 0, or 9218
// when the undo log refused the record (nothing changes then).
ErrCode ModeTextSet(const char* text);
ErrCode ModeTextClear();

// A brace command whose keyword is none of the command table's: when an
// add-in registered a command of that name (upper case), its arguments are
// parsed onto the value stack and the add-in runs it; mode is the character
// that ended the keyword. 1 when taken (its error is in CmdResult), 0 when
// no add-in knows the name.
int AddinMacroCommandRun(const char* keyword, char mode);

// The set-information command names a setting by keyword (texts 6941..
// of the resource store, matched as keyword run 82): the keyword's
// position picks the property id (category word, property word) the
// setting is read and set by. Zero words when no setting has that position.
struct InfoProp {
    uint16_t category = 0;
    uint16_t property = 0;
};
InfoProp InfoPropEntry(int index);
// The keyword run whose texts are the values of a list-valued property;
// 0 when its values are not matched by keyword, -1 when it has no row.
int InfoValueRun(const InfoProp& p);
// The argument type the value of the setting at keyword position `index`
// is parsed as (text 8, range 16, number 4, whole number 132, a keyword of
// the property's value run, measure 12).
uint16_t InfoValueArgKind(int index);
