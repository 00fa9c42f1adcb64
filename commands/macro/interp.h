// The macro interpreter's run time. A macro is text: the labels of a
// worksheet column read downward from a start cell, or lines that a
// caller's callbacks hand out (a text macro). The interpreter is a key
// source: whoever reads keys while a macro plays asks MacroKeyFor, and each
// request runs at most one step. A plain character comes out as its key,
// '~' as Enter; a brace command runs during the request and may give keys
// of its own. Subroutine calls, counted loops and nested text macros are
// frames on a heap stack; the run-state words live in g_macroState
// (commands/commands.h), where the rest of the program reads them.
#pragma once

#include <cstdint>

#include "base/addr.h"
#include "commands/commands.h"
#include "core/errcode.h"
#include "frame/keys/keycodes.h"

// Mode word A bits beyond those commands.h names.
constexpr uint16_t kMacroBreakEnds = 0x0001;
constexpr uint16_t kMacroPanelFrozen = 0x0010;
constexpr uint16_t kMacroBreakIgnored = 0x0100;
constexpr uint16_t kMacroScreenFrozen = 0x0200;
constexpr uint16_t kMacroKeepRunning = 0x0400;
constexpr uint16_t kMacroParseOnly = 0x0800;
constexpr uint16_t kMacroCommandBusy = 0x1000;
constexpr uint16_t kMacroWait = 0x4000;   // = kMacroSpecial
// Mode word B.
constexpr uint16_t kMacroLoopBreak = 0x0010;
constexpr uint16_t kMacroFormActive = 0x0020;
constexpr uint16_t kMacroDialogSequence = 0x0100;
constexpr uint16_t kMacroPauseBits = 0x0380;

// Step and trace flags.
constexpr uint16_t kMacroStepMask = 0x0003;
constexpr uint16_t kMacroTraceMask = 0x000C;

// The input of a text macro: TextSource(0) is the current line, (1) the
// next; null ends. EndCallback runs when the text ends.
using MacroTextSource = const char* (*)(int step);
using MacroEndCallback = int (*)(int code);
using MacroNameCallback = int (*)(char* buffer);
struct MacroInputRecord {
    MacroTextSource textSource = nullptr;
    MacroEndCallback endCallback = nullptr;
    MacroNameCallback positionFormatter = nullptr;
    uint32_t endValue = 0;
};

// ---- Starting and ending ----
void MacroStartAt(CellAddr cell, uint16_t position);
// A Ctrl+letter macro: "\A" for Ctrl+A; 1 when one started.
int MacroRunKeyMacro(KeyCode key);
// Starts the macro named (a range name or an address); 0 or an error.
ErrCode MacroRunByName(const char* name);
// A text macro with the callbacks of the record; a running macro becomes
// the caller it returns into. 0 or 9218.
ErrCode MacroStartWithInput(const MacroInputRecord& input);
void MacroEndQuit();
void MacroEndForced();
void MacroEndFull();
// Told when a macro run begins and when it ends: completed when the macro
// came to its end or quit, not when an error or a break stopped it.
struct MacroRunListener {
    void (*started)() = nullptr;
    void (*ended)(bool completed) = nullptr;
};
void MacroRunListenerSet(const MacroRunListener& listener);

// ---- Keys ----
// The next key of the playing macro, 0 for none.
KeyEvent MacroKeyFor(uint32_t context);
// A key the user typed while the macro plays (single-step and break).
void MacroStepKey(KeyEvent key);
// The next character of the macro text, 0 at a command or the end.
KeyEvent MacroPeekChar();
// Keystroke commands: the key repeated count times; a prefixed key plays
// prefix, key, prefix, key ...
void MacroKeystrokePlay(KeyCode key, uint16_t count);
void MacroKeystrokePrefixed(KeyCode prefix, KeyCode key, uint16_t count);

// ---- State ----
int MacroIsPlaying();                 // running, not suspended or waiting
uint16_t MacroStateFlags();
void MacroStateFlagsSet(uint16_t value);
int MacroStepBitFlip();
void MacroStateRestore();             // suspend around a dialog
void MacroStateSave();                // resume
int MacroPause(uint16_t reason);
void MacroResume();                   // a pause resolved
void MacroSetPosition(CellAddr cell, uint16_t position);
void MacroNextLine();
CellAddr MacroCurrentCell();          // kAddrNone in a text macro
// The cell relative addresses of the macro are read against: the current
// macro cell, else the last real one, else the cell pointer.
CellAddr MacroOwnCell();
// The installed input record (text macro callbacks).
MacroInputRecord& MacroInput();
// The text of the current macro position for messages: the cell address,
// or the name a text macro's formatter gives.
void MacroPositionText(char* buffer, int size);
// A wait command installs its key source; null puts the normal one back.
using MacroKeySource = KeyEvent (*)();
void MacroKeySourceSet(MacroKeySource source);

// ---- Frames ----
// The error trap armed by the trap command (kAddrNone: unset).
struct MacroTrap {
    CellAddr branch = kAddrNone;
    CellAddr message = kAddrNone;
};
MacroTrap& MacroErrorTrap();
void MacroFramesClear(int kind);
int MacroReturn();
// Subroutine arguments of the innermost call frame: count, and text i.
int MacroCallArgCount(bool* isCall);
const char* MacroCallArgText(int i);
// Frames on the stack (tests).
int MacroFrameDepth();
// After a structure change (rows, columns or sheets inserted or deleted, a
// range moved): the current and last cells, the cells every frame returns
// to and loops over, and the error trap follow their cells. A cell that went
// away ends the macro with 9323 at its next step.
void MacroCellsAdjust();

// References in macro text: an address or a range name, relative to the
// macro's own cell when relative; 0 or 9323.
ErrCode MacroRefParse(const char* text, bool relative, RangeRecord* out);
// A range name among the open files.
bool MacroNameFind(const char* name, RangeRecord* out);

// Registers the bodies of the interpreter's flow commands.
void MacroFlowBodiesInstall();
void MacroInterpReset();
