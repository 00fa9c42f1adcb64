// Commands and macros entry points.
#include "commands/commands.h"

#include <cstring>
#include <string>

#include "commands/glue/filecmds.h"
#include "core/files/filename.h"
#include "commands/glue/textmacro.h"
#include "commands/macro/bodies.h"
#include "commands/macro/helpers.h"
#include "commands/macro/interp.h"
#include "commands/macro/play.h"
#include "commands/macro/recorder.h"
#include "commands/macro/transcript.h"
#include "commands/macro/transcriptwin.h"
#include "commands/runner/runner.h"
#include "platform/kernel/module.h"
#include "platform/kernel/system.h"

// Entry points that pass macro work on to the interpreter, player and recorder, and start DOS
// commands and file opens. The file itself keeps just the path of the last open and the trace
// window's position and texts, which CommandsReset clears along with the state of the macro
// modules.
MacroRunState g_macroState{};

namespace {

std::string g_lastOpen;
uint32_t g_tracePosition = 0;
std::string g_traceLine;
std::string g_tracePositionText;

// The value of a variable of the DOS environment block, or null.
const char* EnvValue(const char* name) {
    const char* p = GetDOSEnvironment();
    size_t n = std::strlen(name);
    while (p != nullptr && *p != 0) {
        // The '=' must follow at once, so COMSPEC does not match an entry such as COMSPEC2=X.
        if (std::strncmp(p, name, n) == 0 && p[n] == '=') {
            return p + n + 1;
        }
        p += std::strlen(p) + 1;
    }
    return nullptr;
}

}  // namespace

void MacroEnd(int reason, int) {
    if (reason == 16) {
        MacroEndFull();
    } else if (reason == 4) {
        MacroEndQuit();
    } else {
        MacroEndForced();
    }
}

void MacroAbort(ErrCode code) {
    // An error can be raised only into a running macro; with none running, the forced end is used
    // instead.
    if (g_macroState.running) {
        MacroErrorRaise(code, 1);
    } else {
        MacroEndForced();
    }
}

// Returns 0 when found and 1 when not, leaving location untouched on failure. A name for a larger
// range gives its first cell.
int MacroFindByName(const char* name, uint32_t* location) {
    RangeRecord r;
    if (MacroRefParse(name, false, &r) != 0) return 1;
    if (location != nullptr) *location = r.start;
    return 0;
}

ErrCode MacroStart(uint32_t location, int) {
    MacroStartAt(location, 0);
    MacroPlaySoon();
    return kErrOk;
}

int MacroLocationValid(uint32_t location) { return location != 0 ? 1 : 0; }

void MacroResumeFrame(MacroFrame* frame) {
    if (frame != nullptr) {
        frame->resumeFlag = 0;
    }
}

int MacroRecalcWanted() { return 0; }

ErrCode ShellCommandRun(const char* command, uint32_t* state) {
    if (state != nullptr) {
        *state &= 0xFFFF0000u;
    }
    const char* comspec = EnvValue("COMSPEC");
    if (comspec == nullptr || *comspec == 0) {
        return kErrNoCommandInterpreter;
    }
    std::string line = comspec;
    // Without a command the interpreter is started alone, with no /C.
    if (command != nullptr && *command != 0) {
        line += " /C ";
        line += command;
    }
    // The limit covers the whole line: C:\COMMAND.COM and " /C " take 18 characters, leaving 110
    // for the command.
    if (line.size() > 128) {
        return kErrCommandTooLong;
    }
    // WinExec reports failure by a value below 32.
    if (WinExec(line.c_str(), 1) < 32) {
        return kErrNoCommandInterpreter;
    }
    return kErrOk;
}

int UnsavedFilesCheck() { return 0; }

ErrCode WsFileOpen(const char* path) {
    // Recorded before the open, so the path stays even when the open fails; null or empty clears
    // it and opens nothing.
    g_lastOpen = path != nullptr ? path : "";
    if (g_lastOpen.empty()) return kErrOk;
    // The open's own copy: the driver may rewrite the name it is given.
    char copy[kFileSpecBytes];
    std::strncpy(copy, g_lastOpen.c_str(), sizeof copy - 1);
    // strncpy adds no NUL when the path fills the buffer; a longer path is cut.
    copy[sizeof copy - 1] = 0;
    return FileOpenDriver(copy, nullptr, kFileCallInteractive, nullptr);
}

const char* WsFileOpenLastPath() { return g_lastOpen.c_str(); }

intptr_t TraceWindowService(int n, intptr_t a, intptr_t b) {
    if (n == kShellTraceUpdate) {
        const TraceUpdateArgs* args = reinterpret_cast<const TraceUpdateArgs*>(b);
        TraceWindowUpdate(static_cast<uint32_t>(a), args != nullptr ? args->line : nullptr,
                          args != nullptr ? args->positionText : nullptr);
    }
    return 0;
}

// Copies both texts, so the caller's buffers need not outlive the call; null becomes empty.
void TraceWindowUpdate(uint32_t position, const char* line, const char* positionText) {
    g_tracePosition = position;
    g_traceLine = line != nullptr ? line : "";
    g_tracePositionText = positionText != nullptr ? positionText : "";
}

uint32_t TraceWindowPosition() { return g_tracePosition; }
const char* TraceWindowLine() { return g_traceLine.c_str(); }
const char* TraceWindowPositionText() { return g_tracePositionText.c_str(); }

void CommandsReset() {
    g_tracePosition = 0;
    g_traceLine.clear();
    g_tracePositionText.clear();
    TranscriptWindowDestroy();
    TextMacrosReset();
    MacroInterpReset();
    RunnerReset();
    RecorderResetAll();
    MacroHelpersReset();
    TranscriptWindowReset();
    MacroPlayReset();
    g_lastOpen.clear();
}
