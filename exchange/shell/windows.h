// Finding, starting, activating, sizing and switching windows for the
// application and window macro commands. A program is found by the title
// of a top-level window, this process's or one of the user's other copies
// of the program; a sheet window by its title or the path of its file
// among the frame's document windows. Every failure is an ErrCode for the
// macro to report; nothing is shown here.
#pragma once

#include <cstdint>

#include "core/errcode.h"

// The window-state keywords; the ids name the state to WindowSetState.
constexpr ResTextId kTextStateMinimize = 4061;
constexpr ResTextId kTextStateMaximize = 4062;
constexpr ResTextId kTextStateRestore = 4063;
// What follows the file name in the title of a file's further windows.
constexpr ResTextId kTextTitleWindowMark = 10022;

// Longest command line WinExec is given (9333 beyond it).
constexpr int kAppCommandLineMax = 157;
// A window title is read into this many bytes; a longer title is compared
// by its first 131 characters.
constexpr int kAppTitleBuffer = 132;
// The omitted coordinate of WindowMoveSize: the window keeps its value.
constexpr uint16_t kWindowKeep = 0x8000;

// Starts a command line (the program's own set) with WinExec, shown with
// SW_SHOWMINNOACTIVE when minimized is set, else with show. With a title
// (not empty) the first top-level window whose title begins with it
// (letter case ignored) is restored when minimised and given the focus
// instead, and nothing is started. 9333 for a command line longer than 157
// bytes; WinExec's refusals: 9218 (memory), 9552 (not found), 9553 (other).
ErrCode AppLaunch(const char* commandLine, int minimized, int show, const char* title);
// Brings the first top-level window whose title begins with the text to
// the front as AppLaunch does; 9552 without a title, without such a
// window, or when the focus cannot be given to it.
ErrCode AppActivate(const char* title);
// Minimises (4061), maximises (4062) or restores (4063) the frame (main
// set) or the active sheet window, and updates it; another id gives 9581.
ErrCode WindowSetState(int main, ResTextId state);
// Moves and sizes the frame (main set) or the active sheet window, restored
// first when minimised or maximised. Position holds x in its high word and
// y in its low word, size the width and the height; a word of 0x8000 keeps
// the window's current value (a sheet window's in its parent's client
// coordinates).
ErrCode WindowMoveSize(int main, uint32_t position, uint32_t size);
// Activates a sheet window: the window of file number `file` when it is not
// -1, else the one sheet window whose title (or, when the name holds a
// path, whose file's path) is the name. 9581 while the toolkit takes no
// input, 9582 without a name or when no window, or more than one, answers
// to it.
ErrCode WindowActivate(const char* name, int file);
