// Commands and macros: the macro interpreter's run-state words and the
// services start-up, the frame and the frame glue call. The interpreter
// itself is in commands/macro/interp.h; the operating system command has its
// least form.
#pragma once

#include <cstdint>

#include "core/errcode.h"


// Mode word A.
constexpr uint16_t kMacroSuspended = 0x0008;
constexpr uint16_t kMacroSpecial = 0x4000;
// Mode word B.
constexpr uint16_t kMacroDeferredEntry = 0x0004;
constexpr uint16_t kMacroB40 = 0x0040;
constexpr uint16_t kMacroPaused = 0x0080;
constexpr uint16_t kMacroPausedCursor = 0x0100;
constexpr uint16_t kMacroPausedOther = 0x0200;

struct MacroFrame {
    MacroFrame* next;
    uint16_t resumeFlag;
    uint32_t location;
};

struct MacroRunState {
    uint16_t running;
    uint16_t modeA;
    uint16_t modeB;
    void* pauseObject;
    uint16_t savedCursor;
    MacroFrame* frames;      // head of the frame list
    MacroFrame* frameCursor; // walking cursor
    uint32_t location;       // current location (0: none)
    uint32_t returnLocation;
    uint32_t errorLocation;
};
extern MacroRunState g_macroState;

// Ends the running macro (reason 4 quit, 8 forced: before the automatic
// macro, 16 full).
void MacroEnd(int reason, int flag);
// Ends the macro with the error shown.
void MacroAbort(ErrCode code);
// Looks a macro up by range name or address; 0 when found (location: its
// first cell).
int MacroFindByName(const char* name, uint32_t* location);
ErrCode MacroStart(uint32_t location, int flag);
int MacroLocationValid(uint32_t location);
void MacroResumeFrame(MacroFrame* frame);
int MacroRecalcWanted();
// The command interpreter named by COMSPEC in the DOS environment, with
// " /C " and the command when one is given (at most 128 bytes); clears the
// first word of state. 0, 9376 or 9377.
ErrCode ShellCommandRun(const char* command, uint32_t* state);
// Whether files have unsaved changes (the end of a session).
int UnsavedFilesCheck();
// Opens a worksheet file as a user open (the hand-over of a later start):
// the file shows in its window, and a file that does not open says why in
// the box File Open shows. The last path asked for is kept.
ErrCode WsFileOpen(const char* path);
const char* WsFileOpenLastPath();

// The macro trace window's services (shell services 102 to 104). 102 shows a
// position, its line of macro text and the position's text (b points at a
// TraceUpdateArgs); 103 and 104 (a macro starts, ends) change nothing in it.
constexpr int kShellTraceUpdate = 102;
constexpr int kShellTraceMacroStart = 103;
constexpr int kShellTraceMacroEnd = 104;
struct TraceUpdateArgs {
    const char* line;
    const char* positionText;
};
intptr_t TraceWindowService(int n, intptr_t a, intptr_t b);
void TraceWindowUpdate(uint32_t position, const char* line, const char* positionText);
// What the trace window shows: the position, the line and the position text
// (empty before the first update).
uint32_t TraceWindowPosition();
const char* TraceWindowLine();
const char* TraceWindowPositionText();
void CommandsReset();
