// Modules: our programs and shared objects, loaded over dlopen.
//
// Each library of ours defines an export table and, when it has resources,
// a resource directory (emitted by the resource compiler):
//
//   KRN_EXPORTS_BEGIN
//       KRN_EXPORT(1, "_XDV_INIT", XdvInit)
//       KRN_EXPORT(2, "_XDV_INVOKE", XdvInvoke)
//   KRN_EXPORTS_END
//
// A program registers itself with KrnInitProgram before it calls anything
// else, handing its own tables (or nullptr/0). HMODULE and HINSTANCE are the
// same 16-bit handle here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

struct KrnExport {
    uint16_t ordinal;
    const char* name;
    void* address;
};

struct KrnResource;

#define KRN_EXPORTS_BEGIN extern "C" const KrnExport CalcoraExports[] = {
#define KRN_EXPORT(ordinal, name, fn) {static_cast<uint16_t>(ordinal), name, reinterpret_cast<void*>(fn)},
#define KRN_EXPORTS_END                                                   \
    }                                                                     \
    ;                                                                     \
    extern "C" const uint16_t CalcoraExportCount =                        \
        static_cast<uint16_t>(sizeof(CalcoraExports) / sizeof(CalcoraExports[0]));

// Registers the running executable as module `name` (upper case, no
// extension, e.g. "MAINQZRW") and records it in the per-user registry of
// running programs. Answers its instance handle (0 on failure).
HINSTANCE KrnInitProgram(const char* name, int argc, char** argv,
                         const KrnExport* exports, uint16_t exportCount,
                         const KrnResource* resources, uint16_t resourceCount);
// The command line after the program name, as the program was started.
const char* KrnCommandLine();

// Win16 results below 32 are errors: 2 file not found, 3 path not found,
// 8 out of memory, 11 invalid format.
HINSTANCE LoadLibrary(LPCSTR name);
BOOL FreeLibrary(HINSTANCE module);
// By name, by "#n" or by MAKEINTRESOURCE(ordinal).
FARPROC GetProcAddress(HINSTANCE module, LPCSTR name);
// A module of this process, else one that another running process of the
// same user has loaded (answered by a proxy handle); 0 if none.
HMODULE GetModuleHandle(LPCSTR name);
int GetModuleUsage(HINSTANCE module);
// The module's file as a DOS path; answers the length.
int GetModuleFileName(HINSTANCE module, LPSTR buffer, int size);

// Starts one of our programs from the program directory as a new process.
// The command line is split like a command line (double quotes group, no
// shell). Answers a value above 31 on success, else a Win16 error value.
UINT WinExec(LPCSTR cmdLine, UINT show);
// The words of a command line as WinExec reads them: blanks and tabs
// separate, double quotes group (and are dropped), \" stands for a quote
// inside a word. No shell. A null line has no words.
std::vector<std::string> KrnSplitCommandLine(const char* cmdLine);
// The environment of a program started with the show command `show`: this
// process's environment with the show command in place of any it had (the
// started program reads it back through KrnStartShow).
std::vector<std::string> KrnStartEnvironment(UINT show);
// The show command (SW_ value of the window manager) a program was started
// with; 1 (normal) by default.
UINT KrnStartShow();
